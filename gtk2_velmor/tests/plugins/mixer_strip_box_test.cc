/* The processor box in the mixer's strips: every strip shows its route's
 * processors, and the strips share one clipboard, so a plug-in copied in one
 * strip pastes into another. */

#include "plugin_test_util.h"

#include "velmor/backend/audioengine.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/track.h"

#include "mixer/window/mixer_strip.h"
#include "mixer/window/mixer_ui.h"

using namespace VELMOR;
using namespace PluginsTest;

namespace {

class MixerStripBoxTest : public PluginFixture
{
protected:
	void TearDown () override
	{
		Mixer_UI::instance ()->set_session (0);
		drain ();
		PluginFixture::TearDown ();
	}
};

} // namespace

TEST_F (MixerStripBoxTest, StripsShowTheirProcessorsAndShareTheClipboard)
{
	std::shared_ptr<Route> a = input_bus ("A");
	std::shared_ptr<Route> b = input_bus ("B");
	Mixer_UI* mixer = Mixer_UI::instance ();
	mixer->set_session (_session.get ());
	drain ();
	MixerStrip* sa = mixer->strip_by_route (a);
	MixerStrip* sb = mixer->strip_by_route (b);
	ASSERT_TRUE (sa && sb);
	ProcessorBox* box_a = sa->processor_box ();
	ProcessorBox* box_b = sb->processor_box ();
	ASSERT_TRUE (box_a && box_b);
	EXPECT_EQ (box_a->route (), a);
	EXPECT_EQ (box_a->get_parent (), &sa->processor_box_place ());

	ASSERT_FALSE (box_a->use_plugins (SelectedPlugins { load (LV2, eq_uri) }));
	drain ();
	std::shared_ptr<PluginInsert> pi = inserts (a).at (0);
	ASSERT_TRUE (box_a->entry_of (pi));
	box_a->copy_processors (std::vector<std::shared_ptr<Processor>> { pi });
	box_b->paste_processors ();
	ASSERT_EQ (inserts (b).size (), 1u);
	EXPECT_EQ (inserts (b)[0]->plugin ()->unique_id (), eq_uri);
	drain ();
	EXPECT_TRUE (box_b->entry_of (inserts (b)[0]));
}

/* The mixer's processor keys act on what the strips' boxes have selected. */
TEST_F (MixerStripBoxTest, MixerProcessorActionsSeeTheBoxesSelection)
{
	std::shared_ptr<Route> a = input_bus ("A");
	Mixer_UI* mixer = Mixer_UI::instance ();
	mixer->set_session (_session.get ());
	drain ();
	MixerStrip* sa = mixer->strip_by_route (a);
	ASSERT_TRUE (sa && sa->processor_box ());
	ProcessorBox* box = sa->processor_box ();
	ASSERT_FALSE (box->use_plugins (SelectedPlugins { load (LV2, eq_uri), load (LV2, geq_uri) }));
	drain ();
	std::vector<std::shared_ptr<PluginInsert>> const pis = inserts (a);
	ASSERT_EQ (pis.size (), 2u);
	std::vector<std::shared_ptr<Processor>> sel;
	box->get_selected_processors (sel);
	EXPECT_TRUE (sel.empty ());
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_PRESS;
	ev.button = 1;
	box->display ().button_press (&ev, box->entry_of (pis[1]));
	box->get_selected_processors (sel);
	ASSERT_EQ (sel.size (), 1u);
	EXPECT_EQ (sel.front (), pis[1]);
	/* the mixer's "select none" empties the boxes' selections too */
	mixer->select_none ();
	EXPECT_TRUE (box->display ().selected_rows ().empty ());
}

/* Fanning out an instrument: one bus per port group the plug-in describes,
 * named after the group and the route, each fed the group's outputs on its
 * channels, gathered in a group named after the plug-in; the instrument's
 * own outputs cut off. A second fan-out finds the busses it made. */
TEST_F (MixerStripBoxTest, FanOutMakesOneRoutePerPortGroup)
{
	std::shared_ptr<Route> drums = add_bus ("Drums", 1);
	drums->set_strict_io (false);
	std::shared_ptr<Plugin> box = load (LV2, "urn:peer-audio:lv2:drums");
	ASSERT_TRUE (box);
	ASSERT_EQ (drums->add_processor (std::make_shared<PluginInsert> (*_session, box), PreFader), 0);
	drums->output ()->ensure_io (ChanCount (DataType::AUDIO, 4), false, this);
	std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (drums->the_instrument ());
	ASSERT_TRUE (pi);
	ASSERT_EQ (pi->output_streams ().n_audio (), 4u);
	Mixer_UI* mixer = Mixer_UI::instance ();
	mixer->set_session (_session.get ());
	drain ();

	size_t const before = _session->get_routes ()->size ();
	mixer->fan_out (drums, true, true);
	drain ();
	EXPECT_EQ (_session->get_routes ()->size (), before + 2);
	struct Case {
		char const* name;
		uint32_t first_output;
	} const cases[] = { { "Kick (Drums)", 0 }, { "Snare (Drums)", 2 } };
	RouteGroup* group = nullptr;
	for (RouteGroup* g : _session->route_groups ()) {
		if (g->name () == pi->name ()) {
			group = g;
		}
	}
	ASSERT_TRUE (group) << "a group named after the plug-in";
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		std::shared_ptr<Route> t = _session->route_by_name (c.name);
		ASSERT_TRUE (t);
		EXPECT_FALSE (std::dynamic_pointer_cast<Track> (t)) << "a bus";
		ASSERT_EQ (t->n_inputs ().n_audio (), 2u);
		for (uint32_t ch = 0; ch < 2; ++ch) {
			EXPECT_TRUE (drums->output ()->audio (c.first_output + ch)->connected_to (t->input ()->audio (ch)->name ())) << ch;
		}
		EXPECT_EQ (t->route_group (), group);
	}
	EXPECT_FALSE (drums->output ()->audio (0)->connected_to (_session->master_out ()->input ()->audio (0)->name ()));

	mixer->fan_out (drums, true, true);
	drain ();
	EXPECT_EQ (_session->get_routes ()->size (), before + 2) << "the busses are found by name";
}

/* Fanning out needs the engine: with it stopped the user is told so and
 * nothing is made or cut off. */
TEST_F (MixerStripBoxTest, FanOutWithTheEngineStoppedWarnsAndChangesNothing)
{
	std::shared_ptr<Route> drums = add_bus ("Drums", 1);
	drums->set_strict_io (false);
	std::shared_ptr<Plugin> box = load (LV2, "urn:peer-audio:lv2:drums");
	ASSERT_TRUE (box);
	ASSERT_EQ (drums->add_processor (std::make_shared<PluginInsert> (*_session, box), PreFader), 0);
	drums->output ()->ensure_io (ChanCount (DataType::AUDIO, 4), false, this);
	Mixer_UI* mixer = Mixer_UI::instance ();
	mixer->set_session (_session.get ());
	drain ();
	std::vector<std::string> connected;
	drums->output ()->audio (0)->get_connections (connected);
	size_t const before = _session->get_routes ()->size ();

	_engine->stop ();
	DialogScript script ({ { "audio engine needs to be running", [] (Gtk::Dialog& d) { d.response (Gtk::RESPONSE_CANCEL); } } });
	mixer->fan_out (drums, true, true);
	EXPECT_TRUE (run_until ([&] () { return script.done () == 1; })) << "no warning";
	EXPECT_EQ (_session->get_routes ()->size (), before);
	EXPECT_FALSE (_session->route_by_name ("Kick (Drums)"));
	std::vector<std::string> after;
	drums->output ()->audio (0)->get_connections (after);
	EXPECT_EQ (after, connected) << "the instrument's outputs are left as they were";
}
