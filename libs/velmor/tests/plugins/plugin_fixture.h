#pragma once

#include <cmath>
#include <memory>
#include <string>

#include "fixture.h"

#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/channel_strip.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_manager.h"

/* The engine on the dummy backend with a session whose mono track hears a sine on
 * capture 1 and goes to the master (playback 1 and 2). The plug-ins hosted are the
 * build tree's own: the channel-strip library and the line's LV2 bundles. */
class PluginEngineTest : public EngineTest
{
protected:
	void SetUp () override
	{
		EngineTest::SetUp ();
		/* a fresh configuration folder per test: a fresh manager too */
		VELMOR::PluginManager::instance ().reset ();
		_dummy->set_generator (0, VELMOR::DummyBackend::SineWave, 1000.f, 0.25f);
		for (uint32_t i = 1; i < _dummy->input_channels (); ++i) {
			_dummy->set_generator (i, VELMOR::DummyBackend::Silence);
		}
		new_session ("plugins");
		VELMOR::AudioTrackList tl = _session->new_audio_track (1, 2, nullptr, 1, "Track", VELMOR::PresentationInfo::max_order);
		ASSERT_EQ (tl.size (), 1u);
		_track = tl.front ();
		/* the master's tape stage colours what passes by default: these tests
		 * measure the plug-ins, so it is set plain, and the console processors are
		 * given the time to glide to their settings */
		if (auto colour = _session->master_out ()->strip_control (13, 0)) {
			colour->set_value (0, ZELT::Controllable::NoGroup);
		}
		run_cycles (64);
	}

	void TearDown () override
	{
		_track.reset ();
		EngineTest::TearDown ();
		VELMOR::PluginManager::instance ().reset ();
	}

	/* a plug-in insert of the given plug-in before the track's fader */
	std::shared_ptr<VELMOR::PluginInsert> add_insert (std::shared_ptr<VELMOR::Route> r, VELMOR::PluginType t, std::string const& id)
	{
		VELMOR::PluginInfoPtr info = VELMOR::PluginManager::instance ().find_plugin (t, id);
		if (!info) {
			ADD_FAILURE () << "plug-in " << id << " not found";
			return std::shared_ptr<VELMOR::PluginInsert> ();
		}
		VELMOR::PluginPtr p = info->load (*_session);
		if (!p) {
			ADD_FAILURE () << "plug-in " << id << " did not load";
			return std::shared_ptr<VELMOR::PluginInsert> ();
		}
		std::shared_ptr<VELMOR::PluginInsert> pi (new VELMOR::PluginInsert (*_session, p));
		EXPECT_EQ (r->add_processor (pi, VELMOR::PreFader), 0);
		run_cycles (64);
		return pi;
	}

	/* the port of the plug-in whose symbol (LV2) or name (LADSPA) this is */
	static uint32_t port (std::shared_ptr<VELMOR::PluginInsert> const& pi, std::string const& name)
	{
		std::shared_ptr<VELMOR::Plugin> p = pi->plugin ();
		for (uint32_t i = 0; i < p->parameter_count (); ++i) {
			if (p->parameter_is_control (i) && (p->parameter_symbol (i) == name || p->parameter_name (i) == name)) {
				return i;
			}
		}
		ADD_FAILURE () << "no port " << name;
		return 0;
	}

	static void set (std::shared_ptr<VELMOR::AutomationControl> const& c, double v)
	{
		ASSERT_TRUE (c);
		c->set_value (v, ZELT::Controllable::NoGroup);
	}

	/* Peak of a playback channel once plug-ins have glided to new settings (plug-ins
	 * smooth their parameters over a good part of a second) */
	float level (uint32_t ch, uint64_t settle = 64, uint64_t measure = 16)
	{
		return settled_peak (ch, settle, measure);
	}

	/* RMS of a playback channel over a fresh stretch of cycles */
	float settled_rms (uint32_t ch, uint64_t settle = 16, uint64_t measure = 16)
	{
		run_cycles (settle);
		_dummy->playback_rms (ch, true);
		run_cycles (measure);
		return _dummy->playback_rms (ch, true);
	}

	/* a bus that hears capture 1 (a bus passes its input whether the transport rolls or not) */
	std::shared_ptr<VELMOR::Route> input_bus (std::string const& name, int channels = 1)
	{
		VELMOR::RouteList rl = _session->new_audio_route (channels, 2, nullptr, 1, name, VELMOR::PresentationInfo::AudioBus, VELMOR::PresentationInfo::max_order);
		EXPECT_EQ (rl.size (), 1u);
		std::shared_ptr<VELMOR::Route> b = rl.front ();
		b->input ()->disconnect (nullptr);
		b->input ()->audio (0)->connect ("system:capture_1");
		return b;
	}

	/* The session opened again from its file at path, once the caller has let
	 * go of what it held of it, with its route "Track" and the plug-in insert
	 * of the given id on it (call it in ASSERT_NO_FATAL_FAILURE). */
	void reopen_with_insert (std::string const& path, ZELT::ID const& id, std::shared_ptr<VELMOR::Route>& track, std::shared_ptr<VELMOR::PluginInsert>& insert)
	{
		_session.reset ();
		_session.reset (new VELMOR::Session (*_engine, path, "plugins"));
		VELMOR::AutomationWatch::instance ()->set_session (_session.get ());
		track = _session->route_by_name ("Track");
		ASSERT_TRUE (track);
		insert = std::dynamic_pointer_cast<VELMOR::PluginInsert> (track->processor_by_id (id));
		ASSERT_TRUE (insert);
	}

	static std::string line_eq_uri (bool stereo) { return std::string ("urn:praxel:lv2/lv2/vq-eq/") + (stereo ? "stereo" : "mono"); }

	std::shared_ptr<VELMOR::AudioTrack> _track;
};
