#include "plugin_fixture.h"

#include "velmor/mixer/io.h"
#include "velmor/backend/port.h"
#include "velmor/plugins/io_plug.h"

using namespace VELMOR;

/* I/O plug-ins: a mono EQ of the build tree's bundles, with its trim, on ports of its
 * own, before the routes (between the hardware input and a bus) and after them
 * (between the master and the hardware output). */
class IOPlugTest : public PluginEngineTest
{
protected:
	std::shared_ptr<IOPlug> make (bool pre)
	{
		PluginInfoPtr info = PluginManager::instance ().find_plugin (LV2, line_eq_uri (false));
		EXPECT_TRUE (info);
		PluginPtr p = info ? info->load (*_session) : PluginPtr ();
		EXPECT_TRUE (p);
		std::shared_ptr<IOPlug> io (new IOPlug (*_session, p, pre));
		EXPECT_TRUE (_session->load_io_plugin (io));
		return io;
	}
	static uint32_t trim_port (std::shared_ptr<IOPlug> const& io)
	{
		for (uint32_t i = 0; i < io->plugin ()->parameter_count (); ++i) {
			if (io->plugin ()->parameter_is_control (i) && io->plugin ()->parameter_symbol (i) == "trim") return i;
		}
		ADD_FAILURE () << "no trim";
		return 0;
	}
};

TEST_F (IOPlugTest, PreAndPostPluginsProcessWhatPassesThroughThem)
{
	const float dry = level (0);
	ASSERT_GT (dry, 0.1f);
	struct Case {
		bool pre;
	};
	for (Case c : { Case { true }, Case { false } }) {
		SCOPED_TRACE (c.pre ? "pre" : "post");
		std::shared_ptr<IOPlug> io = make (c.pre);
		ASSERT_TRUE (io->input () && io->output ());
		EXPECT_EQ (io->io_name (), io->name () + (c.pre ? " (Pre)" : " (Post)"));
		EXPECT_EQ (_session->io_plugs ()->size (), 1u);
		std::shared_ptr<Route> bus;
		std::shared_ptr<Route> master = _session->master_out ();
		if (c.pre) {
			/* hardware in -> plug-in -> a bus -> master (the track silent) */
			_track->gain_control ()->set_value (0, ZELT::Controllable::NoGroup);
			io->input ()->audio (0)->connect ("system:capture_1");
			RouteList rl = _session->new_audio_route (1, 2, nullptr, 1, "From Plug", PresentationInfo::AudioBus, PresentationInfo::max_order);
			bus = rl.front ();
			bus->input ()->disconnect (nullptr);
			bus->input ()->audio (0)->connect (io->output ()->audio (0)->full_name ());
		} else {
			/* the track again, master out 1 -> plug-in -> hardware out 1 */
			_track->gain_control ()->set_value (1, ZELT::Controllable::NoGroup);
			master->output ()->audio (0)->disconnect ("system:playback_1");
			io->input ()->audio (0)->connect (master->output ()->audio (0)->full_name ());
			io->output ()->audio (0)->connect ("system:playback_1");
		}
		EXPECT_NEAR (level (0), dry, 0.02f);
		set (io->plugin_control (trim_port (io)), -6.0);
		EXPECT_NEAR (level (0), dry * 0.501f, 0.02f);
		/* the plug-in's input meter */
		run_cycles (4);
		EXPECT_GT (io->input_peak (0), 0.1f);
		io->reset_input_meters ();
		run_cycles (2);
		EXPECT_LE (io->input_peak (0), 0.26f);

		EXPECT_TRUE (_session->unload_io_plugin (io));
		EXPECT_FALSE (_session->unload_io_plugin (io));
		EXPECT_TRUE (_session->io_plugs ()->empty ());
		/* the path through it is gone */
		EXPECT_LT (level (0), 1e-6f);
		io.reset ();
		if (bus) {
			std::shared_ptr<RouteList> gone (new RouteList);
			gone->push_back (bus);
			_session->remove_routes (gone);
		} else {
			master->output ()->audio (0)->connect ("system:playback_1");
		}
	}
}

/* An I/O plug-in, its values and its connections come back with the session. */
TEST_F (IOPlugTest, SurvivesSaveAndReload)
{
	_track->gain_control ()->set_value (0, ZELT::Controllable::NoGroup);
	std::shared_ptr<IOPlug> io = make (false);
	io->input ()->audio (0)->connect ("system:capture_1");
	io->output ()->audio (0)->connect ("system:playback_2");
	_session->master_out ()->output ()->audio (1)->disconnect ("system:playback_2");
	set (io->plugin_control (trim_port (io)), -12.0);
	const float expect = level (1);
	ASSERT_GT (expect, 0.01f);
	ASSERT_EQ (_session->save_state (), 0);
	const std::string path = _session->path ();
	const ZELT::ID id = io->id ();
	io.reset ();
	_track.reset ();
	_session.reset ();

	_session.reset (new Session (*_engine, path, "plugins"));
	ASSERT_EQ (_session->io_plugs ()->size (), 1u);
	std::shared_ptr<IOPlug> l = _session->io_plugs ()->front ();
	EXPECT_EQ (l->id (), id);
	EXPECT_FALSE (l->is_pre ());
	EXPECT_NEAR (l->plugin_control (trim_port (l))->get_value (), -12.0, 1e-6);
	EXPECT_TRUE (l->input ()->connected_to ("system:capture_1"));
	EXPECT_NEAR (level (1), expect, 0.01f);
}
