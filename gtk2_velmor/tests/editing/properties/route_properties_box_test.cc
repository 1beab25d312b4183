/* The route pane below the editor on a session of the dummy backend with
 * the build tree's LADSPA plug-ins: each plug-in's editor in a frame whose
 * collapse button hides the editor and is remembered per route and plug-in
 * (also after the editors are rebuilt), and whose bypass indicator switches
 * the plug-in and follows it; the console sections the kind of route
 * shows, the slate's menu and messages, and the master bus in the place of
 * a route that went. */

#include <cstdlib>
#include <string>

#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/toggleaction.h>
#include <gtest/gtest.h>

#include "zelt/xml.h"

#include "velmor/control/controls.h"
#include "velmor/mixer/route.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/session.h"

#include "zedor2ezu/actions.h"

#include "app/ui/velmor_ui.h"
#include "config/gui_object_state.h"
#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "editing/properties/processor_ui_frame.h"
#include "editing/properties/route_properties_box.h"
#include "editing/properties/selection_properties_box.h"
#include "editing/rows/route_time_axis_view.h"
#include "mixer/sections/praxel_comp.h"
#include "mixer/sections/praxel_deesser.h"
#include "mixer/sections/praxel_denoiser.h"
#include "mixer/sections/praxel_k_meter.h"
#include "mixer/sections/praxel_srnd.h"
#include "mixer/sections/praxel_strip_fader.h"
#include "plugins/windows/generic_pluginui.h"
#include "strips/console/praxel_spill_slate.h"

#include "../../common/program_fixture.h"
#include "../../common/test_support.h"
#include "../editor_test_util.h"

using editor_test::editor;
using editor_test::row_of;
using editor_test::wait_for;

namespace {

std::string tmpdir;

/* a press and release of the first button in the middle of the widget */
void
click (Gtk::Widget& w)
{
	const int x = w.get_allocation ().get_width () / 2;
	const int y = w.get_allocation ().get_height () / 2;
	test_support::send_pointer (w, GDK_BUTTON_PRESS, x, y);
	test_support::send_pointer (w, GDK_BUTTON_RELEASE, x, y);
}

VELMOR_UI* app = nullptr;
VELMOR::Session* session = nullptr;

class RoutePropertiesBoxTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		/* only the build tree's plug-ins */
		setenv ("LADSPA_PATH", PRAXEL_BUILD_DIR "/plugins/ladspa", 1);
		setenv ("LV2_PATH", PRAXEL_BUILD_DIR "/plugins/lv2", 1);
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-routeprops", "praxel-routeprops-test", tmpdir, app, session, 1400, 900));
		ASSERT_EQ (1u, session->new_audio_track (1, 2, 0, 1, "Props", VELMOR::PresentationInfo::max_order).size ());
		ASSERT_TRUE (wait_for ([] { return row_of ("Props") != nullptr; }));
		ActionManager::get_toggle_action ("Editor", "show-editor-props", false)->set_active (true);
		editor ()->get_selection ().set (row_of ("Props"));
		ASSERT_TRUE (wait_for ([] { return box ().route () && box ().route ()->name () == "Props"; }));
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	static RoutePropertiesBox& box () { return *editor ()->selection_properties_box ().route_box (); }

	std::shared_ptr<VELMOR::PluginInsert> add_plugin ()
	{
		VELMOR::PluginInfoPtr info = VELMOR::PluginManager::instance ().find_plugin (VELMOR::LADSPA, "9339");
		if (!info) {
			return std::shared_ptr<VELMOR::PluginInsert> ();
		}
		std::shared_ptr<VELMOR::PluginInsert> pi (new VELMOR::PluginInsert (*session, info->load (*session)));
		if (box ().route ()->add_processor (pi, VELMOR::PreFader) != 0) {
			return std::shared_ptr<VELMOR::PluginInsert> ();
		}
		return pi;
	}

	/* the frame of the insert's editor, once the pane has made it */
	ProcessorUIFrame* frame_of (std::shared_ptr<VELMOR::PluginInsert> const& pi)
	{
		if (box ().refill_pending ()) {
			return nullptr;
		}
		for (GenericPluginUI* ui : box ().panels ()) {
			for (Gtk::Widget* w = ui->get_parent (); w; w = w->get_parent ()) {
				ProcessorUIFrame* f = dynamic_cast<ProcessorUIFrame*> (w);
				if (f && f->frame_id () == "procuiframe " + pi->id ().to_s ()) {
					return f;
				}
			}
		}
		return nullptr;
	}
};

} // namespace

/* Collapsing hides the editor, says so in the GUI object state, and comes
 * back collapsed when the editors are rebuilt; a frame never collapsed
 * comes up open. */
TEST_F (RoutePropertiesBoxTest, ACollapsedFrameStaysCollapsed)
{
	std::shared_ptr<VELMOR::PluginInsert> pi = add_plugin ();
	ASSERT_TRUE (pi);
	ASSERT_TRUE (wait_for ([&] { return frame_of (pi) != nullptr; }));
	ProcessorUIFrame* f = frame_of (pi);
	EXPECT_EQ ("strip " + box ().route ()->id ().to_s (), f->strip_id ());
	EXPECT_EQ (pi->display_name (), f->name_label ().get_text ());
	EXPECT_TRUE (f->plugin_ui ()->get_visible ()) << "never collapsed: open";
	EXPECT_FALSE (f->collapse_button ().get_active ());

	ASSERT_TRUE (wait_for ([f] { return f->collapse_button ().get_mapped (); }));
	click (f->collapse_button ());
	EXPECT_TRUE (f->collapse_button ().get_active ());
	EXPECT_FALSE (f->plugin_ui ()->get_visible ());
	GUIObjectState& st = *app->gui_object_state_object ();
	XMLNode* saved = GUIObjectState::get_node (st.get_or_add_node (f->strip_id ()), f->frame_id ());
	ASSERT_TRUE (saved);
	std::string v;
	EXPECT_TRUE (saved->get_property ("visible", v));
	EXPECT_EQ ("0", v);

	/* another plug-in: the editors are made again; this one stays collapsed */
	std::shared_ptr<VELMOR::PluginInsert> second = add_plugin ();
	ASSERT_TRUE (second);
	ASSERT_TRUE (wait_for ([&] { return frame_of (pi) && frame_of (second) && box ().panels ().size () == 2; }));
	EXPECT_FALSE (frame_of (pi)->plugin_ui ()->get_visible ());
	EXPECT_TRUE (frame_of (pi)->collapse_button ().get_active ());
	EXPECT_TRUE (frame_of (second)->plugin_ui ()->get_visible ());

	box ().route ()->remove_processor (second);
	box ().route ()->remove_processor (pi);
	ASSERT_TRUE (wait_for ([&] { return box ().panels ().empty () && !box ().refill_pending (); }));
}

/* The bypass indicator switches the plug-in off and on, and shows what the
 * plug-in says, whoever switched it. */
TEST_F (RoutePropertiesBoxTest, TheBypassIndicatorSwitchesThePlugInAndFollowsIt)
{
	std::shared_ptr<VELMOR::PluginInsert> pi = add_plugin ();
	ASSERT_TRUE (pi);
	ASSERT_TRUE (wait_for ([&] { return frame_of (pi) != nullptr; }));
	ProcessorUIFrame* f = frame_of (pi);
	ASSERT_TRUE (pi->enabled ());
	EXPECT_TRUE (f->bypass_button ().get_active ());
	ASSERT_TRUE (wait_for ([f] { return f->bypass_button ().get_mapped (); }));
	click (f->bypass_button ());
	EXPECT_FALSE (pi->enabled ());
	EXPECT_TRUE (wait_for ([&] { return !frame_of (pi) || !frame_of (pi)->bypass_button ().get_active (); }));
	ASSERT_TRUE (frame_of (pi));
	ASSERT_TRUE (wait_for ([&] { return frame_of (pi)->bypass_button ().get_mapped (); }));
	click (frame_of (pi)->bypass_button ());
	EXPECT_TRUE (pi->enabled ());
	pi->enable (false);
	EXPECT_TRUE (wait_for ([&] { return frame_of (pi) && !frame_of (pi)->bypass_button ().get_active (); }));
	pi->enable (true);
	EXPECT_TRUE (wait_for ([&] { return frame_of (pi) && frame_of (pi)->bypass_button ().get_active (); }));

	box ().route ()->remove_processor (pi);
	ASSERT_TRUE (wait_for ([&] { return box ().panels ().empty () && !box ().refill_pending (); }));
}

/* What the strip shows by the kind of route: the master bus its fader
 * column, processor list, bus section and the master's meter and
 * compressor (the master's own short one); a mix bus its compressor at the
 * end of the fixed part; a track its EQ, compressor, gate, de-esser and
 * denoiser in the section row. The master's sections watch the master
 * whatever is shown, and a track after a mix bus has its compressor back in
 * the row. */
TEST_F (RoutePropertiesBoxTest, TheStripShowsTheSectionsOfItsKindOfRoute)
{
	if (!session->get_praxel (0)) {
		ASSERT_FALSE (session->add_praxel_busses (1).empty ());
	}
	std::shared_ptr<VELMOR::Route> track = session->route_by_name ("Props");
	std::shared_ptr<VELMOR::Route> master = session->master_out ();
	std::shared_ptr<VELMOR::Route> mix = session->get_praxel (0);
	ASSERT_TRUE (track && master && mix);
	enum Kind { Master, Mix, Other };
	struct Case {
		std::shared_ptr<VELMOR::Route> route;
		Kind kind;
	} const cases[] = { { master, Master }, { track, Other }, { mix, Mix }, { track, Other }, { mix, Mix }, { master, Master } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.route->name ());
		box ().set_route (c.route, false);
		ASSERT_TRUE (box ().slate ());
		bool const m = c.kind == Master, other = c.kind == Other;
		EXPECT_EQ (m, box ().k_meter ()->get_visible ());
		EXPECT_EQ (m, box ().master_comp ()->get_visible ());
		EXPECT_EQ (m, box ().master_column ().get_visible ());
		EXPECT_EQ (other, box ().eq_slot ().get_visible ());
		EXPECT_EQ (other, box ().gate_slot ().get_visible ());
		EXPECT_EQ (!m, box ().comp_slot ().get_visible ());
		EXPECT_EQ (other, box ().deesser ()->get_visible ());
		EXPECT_EQ (other, box ().denoiser ()->get_visible ());
		EXPECT_FALSE (box ().surround ()->get_visible ()) << "no surround master";
		/* a mix bus carries its compressor and surround section after the master column */
		Gtk::Widget* comp_parent = box ().comp_slot ().get_parent ();
		Gtk::Widget* srnd_parent = box ().surround ()->get_parent ();
		EXPECT_EQ (comp_parent, c.kind == Mix ? static_cast<Gtk::Widget*> (&box ().strip_row ()) : &box ().comp_holder ());
		EXPECT_EQ (srnd_parent, c.kind == Mix ? static_cast<Gtk::Widget*> (&box ().strip_row ()) : &box ().srnd_holder ());
		EXPECT_EQ (c.kind != Mix, box ().comp_holder ().get_visible ());
		EXPECT_EQ (c.kind != Mix, box ().srnd_holder ().get_visible ());
		if (c.kind == Mix) {
			std::vector<Gtk::Widget*> const row = box ().strip_row ().get_children ();
			ASSERT_GE (row.size (), 2u);
			EXPECT_EQ (row[row.size () - 2], &box ().comp_slot ());
			EXPECT_EQ (row.back (), box ().surround ());
		}
		EXPECT_TRUE (box ().insert_box ());
		EXPECT_EQ (master, box ().k_meter ()->strip ()->route ());
		EXPECT_EQ (master, box ().master_comp ()->strip ()->route ());
		EXPECT_EQ (c.route, box ().fader ()->strip ()->route ());
		/* the master's compressor: the master's short variant, whatever is shown */
		EXPECT_TRUE (box ().master_comp ()->comp ()->is_master ());
		EXPECT_FLOAT_EQ (box ().master_comp ()->natural_height (), 187.f);
		EXPECT_FLOAT_EQ (box ().comp ()->natural_height (), m ? 187.f : 267.f);
		EXPECT_EQ (c.kind == Mix, box ().comp ()->comp ()->is_mix_bus ());
	}
	/* at a strip scale of 1 a section is 1.4 x 104 wide */
	EXPECT_EQ (145, box ().fader ()->size_request ().width);
	box ().set_route (track, false);
}

/* "Rename..." on the slate's menu: not for the master bus, nor for an
 * armed track; for the track otherwise. */
TEST_F (RoutePropertiesBoxTest, RenameIsOfferedOnlyWhereItMayBeDone)
{
	std::shared_ptr<VELMOR::Route> track = session->route_by_name ("Props");
	struct Case {
		const char* what;
		std::shared_ptr<VELMOR::Route> route;
		bool arm;
		bool offered;
	} const cases[] = {
		{ "master", session->master_out (), false, false },
		{ "armed track", track, true, false },
		{ "track", track, false, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		if (c.route->rec_enable_control ()) {
			c.route->rec_enable_control ()->set_value (c.arm ? 1.0 : 0.0, ZELT::Controllable::NoGroup);
		}
		box ().set_route (c.route, false);
		box ().build_route_ops_menu ();
		Gtk::Menu* m = box ().route_ops_menu ();
		ASSERT_TRUE (m);
		EXPECT_EQ ("VelmorContextMenu", m->get_name ());
		ASSERT_EQ (3u, m->items ().size ());
		Gtk::Label* l = dynamic_cast<Gtk::Label*> (m->items ()[0].get_child ());
		ASSERT_TRUE (l);
		EXPECT_EQ ("Rename...", l->get_text ());
		EXPECT_EQ (c.offered, m->items ()[0].is_sensitive ());
	}
	box ().set_route (track, false);
}

/* A section's message for the shown route replaces the slate's name for a
 * while; one for another route, of another kind or empty does nothing. */
TEST_F (RoutePropertiesBoxTest, SlateMessagesForTheShownRouteOnly)
{
	std::shared_ptr<VELMOR::Route> track = session->route_by_name ("Props");
	box ().set_route (track, false);
	ASSERT_FALSE (box ().slate_text_shown ());
	struct Case {
		ZELT::ID id;
		PraxelMessageReflector::MMRSignal kind;
		std::string text;
		bool shown;
	} const cases[] = {
		{ session->master_out ()->id (), PraxelMessageReflector::SlateText, "other", false },
		{ track->id (), PraxelMessageReflector::ToggleEQ, "kind", false },
		{ track->id (), PraxelMessageReflector::SlateText, "", false },
		{ track->id (), PraxelMessageReflector::SlateText, "-6.0 dB", true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.text);
		PraxelMessageReflector::MMRSignalReflector (c.id, c.kind, c.text);
		EXPECT_EQ (c.shown, box ().slate_text_shown ());
	}
	/* the name comes back */
	EXPECT_TRUE (wait_for ([] { return !box ().slate_text_shown (); }, 3000));
}

/* The shown route going away brings up the master bus. */
TEST_F (RoutePropertiesBoxTest, TheMasterBusTakesThePlaceOfARemovedRoute)
{
	ASSERT_EQ (1u, session->new_audio_track (1, 2, 0, 1, "Gone", VELMOR::PresentationInfo::max_order).size ());
	std::shared_ptr<VELMOR::Route> gone = session->route_by_name ("Gone");
	ASSERT_TRUE (gone);
	box ().set_route (gone, false);
	session->remove_route (gone);
	gone.reset ();
	EXPECT_TRUE (wait_for ([] { return box ().route () == session->master_out (); }));
	EXPECT_TRUE (box ().slate ());
	box ().set_route (session->route_by_name ("Props"), false);
}
