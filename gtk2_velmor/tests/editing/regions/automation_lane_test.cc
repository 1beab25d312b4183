/* Automation lanes in the editor on a session of the dummy backend: a
 * click on a lane adds a point with the value under the pointer as one
 * undo step, a lane's mode selector and its control's automation state
 * follow each other, every automatable control of a route (its own and
 * its plug-ins') has a lane, a point drawn on a plug-in's lane plays
 * back, and a click on a lane's line selects the two points beside it. */

#include <algorithm>
#include <cmath>
#include <atomic>
#include <limits>
#include <thread>
#include <cstdlib>
#include <functional>
#include <set>

#include <glibmm/miscutils.h>

#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menu.h>

#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/control/event_type_map.h"
#include "velmor/mixer/route.h"
#include "velmor/plugins/plugin.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/session.h"

#include "zedor2ezu/keyboard.h"
#include "zelt/memento_command.h"

#include "canvas/canvas.h"
#include "canvas/container.h"
#include "canvas/poly_line.h"
#include "canvas/rectangle.h"

#include "app/ui/velmor_ui.h"
#include "widgets/tabbable.h"

#include "shared_widgets/automation_controller.h"
#include "shared_widgets/automation_controller.h"
#include "config/ui_config.h"
#include "editing/automation/automation_line.h"
#include "editing/automation/automation_text_entry.h"
#include "editing/automation/control_point_dialog.h"
#include "widgets/velmor_button.h"
#include "widgets/velmor_dropdown.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/automation/control_point.h"
#include "editing/drags/drag_manager.h"
#include "editing/editor/editor.h"
#include "editing/rows/route_time_axis_view.h"
#include "config/gui_object_state.h"
#include "editing/midi/mergeable_line.h"
#include "editing/context/selection.h"
#include "shared_widgets/note_select_dialog.h"

#include "../../common/program_fixture.h"
#include "../../common/test_support.h"
#include "../editor_suite.h"

using namespace Editing;
using namespace Temporal;
using VelmorCanvas::Duple;

namespace {

/* Chooses the item of a drop-down's menu that shows `text`, as clicking
 * it does; false when there is none. */
bool
choose (VelmorWidgets::VelmorDropdown& d, std::string const& text)
{
	for (Gtk::Widget* w : d.menu ().get_children ()) {
		Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
		if (i && i->get_label () == text) {
			i->activate ();
			return true;
		}
	}
	return false;
}

RouteTimeAxisView*
import_stereo (std::string const& name)
{
	const std::string path = Glib::build_filename (tmpdir, name + ".wav");
	if (!editor_test::write_stereo_wav (path, session->sample_rate (), 2.0, 0.5, 0.25)) {
		return nullptr;
	}
	editor ()->do_import (std::vector<std::string> (1, path), ImportAsTrack, nullptr, timepos_t ((samplepos_t) 0));
	RouteTimeAxisView* rtv = nullptr;
	wait_for ([&rtv, &name] { return (rtv = row_of (name)) != nullptr; });
	settle ();
	return rtv;
}

guint32 event_time = 1000;

void
click (Duple const& w, guint state = 0)
{
	GdkEvent ev = {};
	ev.button.type = GDK_BUTTON_PRESS;
	ev.button.time = (event_time += 500);
	ev.button.x = w.x;
	ev.button.y = w.y;
	ev.button.button = 1;
	ev.button.state = state;
	editor ()->get_canvas ()->handle_event (&ev);
	ev.button.type = GDK_BUTTON_RELEASE;
	ev.button.time = (event_time += 10);
	ev.button.state = state | GDK_BUTTON1_MASK;
	editor ()->get_canvas ()->handle_event (&ev);
}

void
pointer (GdkEventType type, Duple const& w, guint state = 0)
{
	editor_test::canvas_pointer (type, w, state, event_time);
}

class AutomationLaneTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		/* the build tree's own plug-ins, nothing of the system's */
		setenv ("LV2_PATH", PRAXEL_BUILD_DIR "/plugins/lv2", 1);
		setenv ("LADSPA_PATH", PRAXEL_BUILD_DIR "/plugins/ladspa", 1);
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-lanes", "praxel-lanes-test", tmpdir, app, session, 1200, 900));
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	void SetUp () override
	{
		ASSERT_TRUE (editor_test::start_view (MouseObject));
	}
};

} // namespace

TEST_F (AutomationLaneTest, ClickOnGainLaneAddsThePointUnderThePointer)
{
	RouteTimeAxisView* rtv = import_stereo ("Clicked");
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::AutomationList> list = rtv->route ()->gain_control ()->alist ();
	list->clear ();
	std::shared_ptr<AutomationTimeAxisView> atv = rtv->gain_automation_row ();
	ASSERT_TRUE (atv);
	rtv->show_gain_automation (true);
	ASSERT_TRUE (settle ());
	const uint32_t depth = session->undo_depth ();
	const samplepos_t spp = editor ()->samples_per_pixel ();
	const double h = atv->line ()->height () - 4.0;

	/* a quarter of the way down the lane, 100 px in: the gain at that
	 * height of the fader law, at that sample */
	const double y = 2.0 + 0.25 * h;
	const Duple w = atv->line ()->canvas_group ()->item_to_window (Duple (100, y));
	/* the first point of an empty list holds the fader where it is, wherever the click */
	rtv->route ()->gain_control ()->set_value (0.5, ZELT::Controllable::NoGroup);
	const double fader = rtv->route ()->gain_control ()->get_value ();
	ASSERT_GT (std::fabs (atv->line ()->model_to_view_fraction (fader) - 0.75), 0.05);
	PointSelection const& picked = editor ()->get_selection ().points;
	click (w);
	/* an empty list also holds the value from the start */
	ASSERT_EQ (2u, list->events ().size ());
	/* the point clicked in is the selection; the one the list holds from
	 * the start is not */
	ASSERT_EQ (1u, picked.size ());
	EXPECT_EQ (list->events ().back (), picked.front ()->model ());
	EXPECT_EQ (0, list->events ().front ()->when.samples ());
	EXPECT_EQ (100 * spp, list->events ().back ()->when.samples ());
	const double first = list->events ().back ()->value;
	EXPECT_DOUBLE_EQ (fader, first);
	EXPECT_EQ (first, list->events ().front ()->value);

	EXPECT_EQ (depth + 1, session->undo_depth ());
	/* a lane in Manual goes to Play with its first point */
	EXPECT_EQ (VELMOR::Play, rtv->route ()->gain_control ()->automation_state ());
	ASSERT_TRUE (wait_for ([&atv] { return atv->line ()->npoints () == 2; }));

	/* a second click lower and later: a smaller gain after the first */
	const Duple w2 = atv->line ()->canvas_group ()->item_to_window (Duple (300, 2.0 + 0.75 * h));
	click (w2);
	ASSERT_EQ (3u, list->events ().size ());
	EXPECT_EQ (300 * spp, list->events ().back ()->when.samples ());
	/* to the pixel: the pointer's position is a whole pixel of the window */
	EXPECT_NEAR (0.25, atv->line ()->model_to_view_fraction (list->events ().back ()->value), 1.0 / h);
	EXPECT_LT (list->events ().back ()->value, first);
	EXPECT_EQ (depth + 2, session->undo_depth ());
	ASSERT_EQ (1u, picked.size ()) << "the point added takes the selection over";
	EXPECT_EQ (list->events ().back (), picked.front ()->model ());
	EXPECT_TRUE (picked.front ()->visible ()) << "a selected point shows";

	/* a click on a point is the point's (a drag), not a new point */
	ASSERT_TRUE (wait_for ([&atv] { return atv->line ()->npoints () == 3; }));
	click (w2);
	EXPECT_EQ (3u, list->events ().size ());
	EXPECT_EQ (depth + 2, session->undo_depth ());

	/* each addition undoes on its own */
	editor ()->undo ();
	EXPECT_EQ (2u, list->events ().size ());
	editor ()->undo ();
	EXPECT_TRUE (list->events ().empty ());

	/* the range tool selects time on a lane rather than adding points */
	editor ()->set_mouse_mode (MouseRange, true);
	click (w);
	EXPECT_TRUE (list->events ().empty ());
	editor ()->set_mouse_mode (MouseObject, true);
	rtv->route ()->gain_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
	rtv->show_gain_automation (false);
}

/* The header's state selector is a drop-down like the other header
 * buttons, sized by a fixed sample text so that it keeps its width whatever
 * state it shows; choosing one of its items sets the control's state. */
TEST_F (AutomationLaneTest, ModeSelectorAndControlStateFollowEachOther)
{
	RouteTimeAxisView* rtv = import_stereo ("Modes");
	ASSERT_TRUE (rtv);
	std::shared_ptr<AutomationTimeAxisView> atv = rtv->gain_automation_row ();
	ASSERT_TRUE (atv);
	std::shared_ptr<VELMOR::AutomationControl> gc = rtv->route ()->gain_control ();
	VelmorWidgets::VelmorDropdown& selector = atv->auto_mode_selector ();
	EXPECT_EQ ("route button", std::string (selector.get_name ()));
	EXPECT_FALSE (selector.get_flags () & Gtk::CAN_FOCUS);
	EXPECT_EQ (std::vector<std::string> ({ "Manual", "Play", "Write", "Touch", "Latch" }), selector.item_texts ());
	/* as wide as a drop-down sized by the sample, whatever it shows */
	VelmorWidgets::VelmorDropdown sample;
	sample.set_name ("route button");
	sample.set_sizing_text ("Mgnual");
	sample.set_text ("Latch");
	const int wanted = sample.size_request ().width;

	struct {
		char const* label;
		VELMOR::AutoState state;
	} const modes[] = {
		{ "Play", VELMOR::Play }, { "Write", VELMOR::Write }, { "Touch", VELMOR::Touch }, { "Latch", VELMOR::Latch }, { "Manual", VELMOR::Off },
	};
	EXPECT_EQ ("Manual", selector.get_active ());
	for (auto const& m : modes) {
		ASSERT_TRUE (choose (selector, m.label)) << m.label;
		EXPECT_EQ (m.state, gc->automation_state ()) << m.label;
		EXPECT_EQ (m.label, selector.get_active ()) << m.label;
		EXPECT_EQ (wanted, selector.size_request ().width) << m.label;
	}
	/* the engine's state changed elsewhere (a mixer strip, a surface) shows on the lane */
	for (auto const& m : modes) {
		gc->set_automation_state (m.state);
		EXPECT_TRUE (wait_for ([&] { return selector.get_active () == m.label; })) << m.label;
	}
}

/* A state that names none of the five (a session written elsewhere may
 * hold one) shows "???" on the lane and leaves the "State" menu's ticks as
 * they were; only the low four bits of a state count, so a known state with
 * higher bits shows as that state; the selector's items stay the offered
 * states throughout. */
TEST_F (AutomationLaneTest, AStateOfNoKnownKindShowsQuestionMarks)
{
	RouteTimeAxisView* rtv = import_stereo ("Unknown");
	ASSERT_TRUE (rtv);
	std::shared_ptr<AutomationTimeAxisView> atv = rtv->gain_automation_row ();
	ASSERT_TRUE (atv);
	std::shared_ptr<VELMOR::AutomationControl> gc = rtv->route ()->gain_control ();
	VelmorWidgets::VelmorDropdown& selector = atv->auto_mode_selector ();
	auto rows = [&selector] { return (int) selector.n_items (); };
	ASSERT_EQ (5, rows ());
	gc->set_automation_state (VELMOR::Touch);
	ASSERT_TRUE (wait_for ([&] { return selector.get_active () == "Touch"; }));
	atv->build_display_menu ();
	std::vector<Gtk::CheckMenuItem*> ticks;
	for (Gtk::Widget* w : atv->display_menu_widget ()->get_children ()) {
		Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
		if (i && i->get_label () == "State" && i->get_submenu ()) {
			for (Gtk::Widget* t : i->get_submenu ()->get_children ()) {
				if (Gtk::CheckMenuItem* c = dynamic_cast<Gtk::CheckMenuItem*> (t)) {
					ticks.push_back (c);
				}
			}
		}
	}
	ASSERT_EQ (5u, ticks.size ());
	auto ticked = [&ticks] {
		int n = -1;
		for (size_t i = 0; i < ticks.size (); ++i) {
			if (ticks[i]->get_active ()) {
				n = n == -1 ? (int) i : -2;
			}
		}
		return n;
	};
	EXPECT_EQ (3, ticked ());

	struct Case {
		const char* what;
		int state;
		const char* text;
		int tick;
	};
	const Case cases[] = {
		{ "write and touch at once", VELMOR::Write | VELMOR::Touch, "???", 3 },
		{ "bits above a state's", 0x10 | VELMOR::Play, "Play", 1 },
		{ "no bit of a state", 0x30, "Manual", 0 },
		{ "a bit of none", 0x3, "???", 0 },
		{ "latch", VELMOR::Latch, "Latch", 4 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		gc->set_automation_state ((VELMOR::AutoState) c.state);
		EXPECT_TRUE (wait_for ([&] { return selector.get_active () == c.text; })) << selector.get_active ();
		EXPECT_EQ (5, rows ());
		EXPECT_EQ (c.tick, ticked ());
		EXPECT_EQ (c.state, (int) gc->automation_state ()) << "only shown, never changed";
	}
	gc->set_automation_state ((VELMOR::AutoState) 0x3);
	ASSERT_TRUE (wait_for ([&] { return selector.get_active () == "???"; }));
	gc->set_automation_state (VELMOR::Off);
	EXPECT_TRUE (wait_for ([&] { return rows () == 5 && selector.get_active () == "Manual"; }));
	EXPECT_EQ (0, ticked ());
}

/* A lane's header is made when the lane first shows: what the control
 * did while its lane was hidden (its automation state, its value) is what
 * the header shows then, and the header works from the first show on. */
TEST_F (AutomationLaneTest, LaneShownLateShowsWhatItsControlDidWhileHidden)
{
	RouteTimeAxisView* rtv = import_stereo ("Late");
	ASSERT_TRUE (rtv);
	std::shared_ptr<AutomationTimeAxisView> atv = rtv->gain_automation_row ();
	ASSERT_TRUE (atv);
	std::shared_ptr<VELMOR::AutomationControl> gc = rtv->route ()->gain_control ();
	rtv->show_gain_automation (false);
	ASSERT_TRUE (wait_for ([&] { return !atv->marked_for_display (); }));
	/* changed while the lane is hidden */
	gc->set_automation_state (VELMOR::Latch);
	gc->set_value (0.5, ZELT::Controllable::NoGroup);

	rtv->show_gain_automation (true);
	VelmorWidgets::VelmorDropdown& selector = atv->auto_mode_selector ();
	ASSERT_TRUE (wait_for ([&] { return selector.get_mapped (); }));
	EXPECT_EQ ("Latch", selector.get_active ());
	std::shared_ptr<AutomationController> ctrl = atv->controller ();
	ASSERT_TRUE (ctrl);
	EXPECT_TRUE (ctrl->get_mapped ());
	EXPECT_NEAR (gc->internal_to_interface (0.5), ctrl->adjustment ()->get_value (), 1e-6);
	/* every mode is there, and choosing one sets the control */
	const char* labels[] = { "Manual", "Play", "Write", "Touch", "Latch" };
	const VELMOR::AutoState states[] = { VELMOR::Off, VELMOR::Play, VELMOR::Write, VELMOR::Touch, VELMOR::Latch };
	for (int i = 0; i < 5; ++i) {
		ASSERT_TRUE (choose (selector, labels[i])) << labels[i];
		EXPECT_EQ (labels[i], selector.get_active ());
		EXPECT_EQ (states[i], gc->automation_state ()) << labels[i];
	}
	/* hidden and shown again: one header, as it was left */
	rtv->show_gain_automation (false);
	ASSERT_TRUE (wait_for ([&] { return !selector.get_mapped (); }));
	gc->set_automation_state (VELMOR::Play);
	rtv->show_gain_automation (true);
	ASSERT_TRUE (wait_for ([&] { return selector.get_mapped (); }));
	EXPECT_EQ (&selector, &atv->auto_mode_selector ());
	EXPECT_EQ ("Play", selector.get_active ());
	gc->set_automation_state (VELMOR::Off);
	rtv->show_gain_automation (false);
}

TEST_F (AutomationLaneTest, EveryAutomatableControlHasALaneAndPluginAutomationPlays)
{
	RouteTimeAxisView* rtv = import_stereo ("Lanes");
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::Route> route = rtv->route ();

	/* the route's own controls, in menu order */
	{
		std::vector<std::shared_ptr<VELMOR::AutomationControl>> expected = { route->gain_control (), route->trim_control (),
			                                                             route->mute_control (), route->pan_azimuth_control (),
			                                                             route->pan_width_control () };
		std::vector<RouteTimeAxisView::AutomatableParameter> ps = rtv->automatable_parameters ();
		ASSERT_EQ (expected.size (), ps.size ());
		for (size_t i = 0; i < expected.size (); ++i) {
			ASSERT_TRUE (expected[i]) << i;
			EXPECT_EQ (expected[i], ps[i].control) << ps[i].name;
			EXPECT_TRUE (ps[i].group.empty ()) << ps[i].name;
			std::shared_ptr<AutomationTimeAxisView> row = rtv->automation_row (expected[i]);
			ASSERT_TRUE (row) << ps[i].name;
			EXPECT_FALSE (row->marked_for_display ()) << ps[i].name;
		}
	}

	/* a trim's lane moves evenly in dB: unity sits where 0 dB falls in its range */
	{
		std::shared_ptr<AutomationLine> line = rtv->automation_row (route->trim_control ())->line ();
		VELMOR::ParameterDescriptor const& td = route->trim_control ()->desc ();
		ASSERT_GT (td.lower, 0.f);
		const double lo = 20.0 * std::log10 (td.lower), hi = 20.0 * std::log10 (td.upper);
		EXPECT_NEAR (-lo / (hi - lo), line->model_to_view_fraction (1.0), 1e-6);
		for (double g : { (double) td.lower, 0.5, 1.0, 2.0, (double) td.upper }) {
			EXPECT_NEAR (g, line->view_to_model_fraction (line->model_to_view_fraction (g)), 1e-6 * g) << g;
		}
	}

	/* a click on the mute lane sets mute on or off by the half clicked, never
	 * between; the first point of the empty list holds the control as it is */
	{
		std::shared_ptr<AutomationTimeAxisView> mute = rtv->automation_row (route->mute_control ());
		ASSERT_TRUE (mute);
		std::shared_ptr<VELMOR::AutomationList> ml = route->mute_control ()->alist ();
		ml->clear ();
		const double mh = mute->line ()->height () - 4.0;
		struct {
			double x, fraction, expected;
		} const clicks[] = { { 40, 0.7, 0.0 }, { 80, 0.7, 1.0 }, { 120, 0.3, 0.0 }, { 160, 0.55, 1.0 } };
		ASSERT_EQ (0.0, route->mute_control ()->get_value ());
		for (auto const& c : clicks) {
			ASSERT_TRUE (mute->add_automation_event (timepos_t ((samplepos_t) (c.x * editor ()->samples_per_pixel ())), 2.0 + (1.0 - c.fraction) * mh));
			EXPECT_EQ (c.expected, ml->events ().back ()->value) << c.fraction;
		}
		ml->clear ();
	}

	/* a plug-in's parameters come with it */
	if (!VELMOR::PluginManager::instance ().find_plugin (VELMOR::LV2, "urn:praxel:lv2/lv2/vq-eq/mono")) {
		VELMOR::PluginManager::instance ().refresh ();
	}
	VELMOR::PluginInfoPtr info = VELMOR::PluginManager::instance ().find_plugin (VELMOR::LV2, "urn:praxel:lv2/lv2/vq-eq/mono");
	ASSERT_TRUE (info);
	VELMOR::PluginPtr plugin = info->load (*session);
	ASSERT_TRUE (plugin);
	std::shared_ptr<VELMOR::PluginInsert> insert (new VELMOR::PluginInsert (*session, plugin));
	ASSERT_EQ (0, route->add_processor (insert, VELMOR::PreFader));
	std::shared_ptr<VELMOR::AutomationControl> trim;
	for (uint32_t i = 0; i < plugin->parameter_count (); ++i) {
		if (plugin->parameter_is_control (i) && plugin->parameter_symbol (i) == "trim") {
			trim = insert->plugin_control (i);
		}
	}
	ASSERT_TRUE (trim);
	bool listed = false;
	for (RouteTimeAxisView::AutomatableParameter const& p : rtv->automatable_parameters ()) {
		if (p.control == trim) {
			listed = true;
			EXPECT_EQ (insert->display_name (), p.group);
		}
	}
	EXPECT_TRUE (listed);

	/* shown from the menu's item: a row of its own under the track */
	rtv->show_automation (trim, true);
	ASSERT_TRUE (settle ());
	std::shared_ptr<AutomationTimeAxisView> atv = rtv->automation_child (trim->id ());
	ASSERT_TRUE (atv);
	EXPECT_TRUE (atv->marked_for_display ());
	EXPECT_FALSE (atv->hidden ());
	EXPECT_EQ (trim, atv->control ());
	/* its header names the plug-in above the parameter (so that a long
	 * plug-in name leaves the parameter in view); the tip says both; the
	 * route's own lanes name their parameter alone */
	{
		std::string param;
		for (RouteTimeAxisView::AutomatableParameter const& p : rtv->automatable_parameters ()) {
			if (p.control == trim) {
				param = p.name;
			}
		}
		ASSERT_FALSE (param.empty ());
		EXPECT_EQ (insert->display_name () + "\n" + param, atv->name ());
		gchar* tip = gtk_widget_get_tooltip_text (GTK_WIDGET (atv->controls_event_box ().gobj ()));
		EXPECT_EQ (insert->display_name () + ": " + param, std::string (tip ? tip : ""));
		g_free (tip);
		std::shared_ptr<AutomationTimeAxisView> fader = rtv->automation_row (route->gain_control ());
		ASSERT_TRUE (fader);
		EXPECT_EQ (std::string::npos, fader->name ().find ('\n'));
		EXPECT_EQ (std::string::npos, fader->name ().find (": "));
	}

	/* the first click on the empty lane: the parameter where it is now,
	 * wherever the click */
	std::shared_ptr<VELMOR::AutomationList> list = trim->alist ();
	list->clear ();
	VELMOR::ParameterDescriptor const& d = trim->desc ();
	trim->set_value (d.lower + (d.upper - d.lower) / 3.0, ZELT::Controllable::NoGroup);
	const double h = atv->line ()->height () - 4.0;
	click (atv->line ()->canvas_group ()->item_to_window (Duple (50, 2.0 + 0.1 * h)));
	ASSERT_FALSE (list->events ().empty ());
	const double drawn = list->events ().back ()->value;
	EXPECT_NEAR (d.lower + (d.upper - d.lower) / 3.0, drawn, 1e-6);
	/* the first point put the lane in Play; back in Manual the control can sit elsewhere */
	EXPECT_EQ (VELMOR::Play, trim->automation_state ());
	EXPECT_TRUE (wait_for ([&] { return atv->auto_mode_selector ().get_active () == "Play"; }));
	ASSERT_TRUE (choose (atv->auto_mode_selector (), "Manual"));
	EXPECT_EQ (VELMOR::Off, trim->automation_state ());
	trim->set_value (d.lower + (d.upper - d.lower) * 0.9, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (wait_for ([&] { return std::fabs (drawn - trim->get_value ()) > 1e-3; }));

	/* Play on the lane's selector, roll: the control follows the list */
	ASSERT_TRUE (choose (atv->auto_mode_selector (), "Play"));
	EXPECT_EQ (VELMOR::Play, trim->automation_state ());
	session->request_locate (0, false, VELMOR::MustRoll);
	EXPECT_TRUE (wait_for ([&] { return session->transport_rolling () && session->audible_sample () > 4800; }, 10000));
	EXPECT_TRUE (wait_for ([&] { return std::fabs (trim->get_value () - drawn) < 1e-4; }, 10000));
	session->request_stop ();
	EXPECT_TRUE (wait_for ([&] { return !session->transport_rolling (); }, 10000));

	/* show existing: the plug-in's lane with its points, not the empty ones */
	rtv->hide_all_automation ();
	ASSERT_TRUE (settle ());
	EXPECT_FALSE (atv->marked_for_display ());
	rtv->show_existing_automation ();
	ASSERT_TRUE (settle ());
	EXPECT_TRUE (atv->marked_for_display ());
	{
		/* (a lane never shown need not have been made) */
		std::shared_ptr<AutomationTimeAxisView> route_trim = rtv->automation_child (route->trim_control ()->id ());
		EXPECT_FALSE (route_trim && route_trim->marked_for_display ());
	}
	rtv->show_all_automation ();
	ASSERT_TRUE (settle ());
	for (RouteTimeAxisView::AutomatableParameter const& p : rtv->automatable_parameters ()) {
		std::shared_ptr<AutomationTimeAxisView> row = rtv->automation_child (p.control->id ());
		ASSERT_TRUE (row) << p.name;
		EXPECT_TRUE (row->marked_for_display ()) << p.name;
	}

	/* the plug-in removed: its lanes go */
	trim->set_automation_state (VELMOR::Off);
	const ZELT::ID trim_id = trim->id ();
	trim.reset ();
	atv.reset ();
	ASSERT_EQ (0, route->remove_processor (insert));
	insert.reset ();
	EXPECT_TRUE (wait_for ([&] { return !rtv->automation_child (trim_id); }));
	rtv->hide_all_automation ();
	ASSERT_TRUE (settle ());
}

TEST_F (AutomationLaneTest, LaneFollowsAWritePass)
{
	RouteTimeAxisView* rtv = import_stereo ("Written");
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::AutomationControl> gc = rtv->route ()->gain_control ();
	std::shared_ptr<VELMOR::AutomationList> list = gc->alist ();
	list->clear ();
	std::shared_ptr<AutomationTimeAxisView> atv = rtv->gain_automation_row ();
	ASSERT_TRUE (atv);
	rtv->show_gain_automation (true);
	ASSERT_TRUE (settle ());
	EXPECT_EQ (0u, atv->line ()->npoints ());

	/* with nothing written the lane's line shows the fader where it is */
	auto line_at = [&atv] (double value) {
		/* is the lane's line drawn at the height of `value`, away from the points? */
		const double y = 2.0 + std::round ((1.0 - atv->line ()->model_to_view_fraction (value)) * (atv->line ()->height () - 4.0));
		const Duple w = atv->line ()->canvas_group ()->item_to_window (Duple (600, y));
		const Duple far = atv->line ()->canvas_group ()->item_to_window (Duple (600, value > 0.5 ? atv->line ()->height () - 3.0 : 3.0));
		Cairo::RefPtr<Cairo::ImageSurface> img = editor_test::render (*editor ()->get_canvas (), 1200, 900);
		const uint32_t bg = editor_test::rgb_at (img, (int) far.x, (int) far.y);
		return editor_test::differing_in_column (img, (int) w.x, (int) w.y - 1, (int) w.y + 2, bg) > 0;
	};
	gc->set_value (0.25, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (wait_for ([&] { return line_at (0.25); }));
	gc->set_value (1.0, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (wait_for ([&] { return line_at (1.0) && !line_at (0.25); }));

	ASSERT_TRUE (choose (atv->auto_mode_selector (), "Write"));
	ASSERT_EQ (VELMOR::Write, gc->automation_state ());
	session->request_locate (0, false, VELMOR::MustRoll);
	ASSERT_TRUE (wait_for ([&] { return session->transport_rolling () && session->audible_sample () > 4800; }, 10000));
	const double moves[] = { 0.5, 0.25, 1.0 };
	for (double g : moves) {
		const samplepos_t at = session->audible_sample ();
		gc->set_value (g, ZELT::Controllable::NoGroup);
		ASSERT_TRUE (wait_for ([&] { return session->audible_sample () > at + 9600; }, 10000));
	}
	session->request_stop ();
	ASSERT_TRUE (wait_for ([&] { return !session->transport_rolling (); }, 10000));

	/* what the pass wrote is on the lane: one point per event, the last at the last value */
	ASSERT_TRUE (wait_for ([&] { return !list->events ().empty (); }));
	ASSERT_TRUE (wait_for ([&] { return atv->line ()->npoints () == list->events ().size (); }));
	const double lowest = atv->line ()->model_to_view_fraction (0.25);
	bool reached_lowest = false;
	for (uint32_t i = 0; i < atv->line ()->npoints (); ++i) {
		const double f = 1.0 - (atv->line ()->nth (i)->get_y () - 2.0) / (atv->line ()->height () - 4.0);
		reached_lowest = reached_lowest || std::fabs (f - lowest) < 0.05;
	}
	EXPECT_TRUE (reached_lowest);
	gc->set_automation_state (VELMOR::Off);
	list->clear ();
	rtv->show_gain_automation (false);
}

/* The lane header's bar writes automation in Touch only while it is held
 * (let go, the line goes back) and in Latch from the grab until the
 * transport stops; what it writes is read back from the engine's list. */
TEST_F (AutomationLaneTest, HeaderBarRecordsInTouchAndLatch)
{
	RouteTimeAxisView* rtv = import_stereo ("Touched");
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::AutomationControl> gc = rtv->route ()->gain_control ();
	std::shared_ptr<VELMOR::AutomationList> list = gc->alist ();
	std::shared_ptr<AutomationTimeAxisView> atv = rtv->gain_automation_row ();
	ASSERT_TRUE (atv);
	rtv->show_gain_automation (true);
	ASSERT_TRUE (settle ());
	std::shared_ptr<AutomationController> ctrl = atv->controller ();
	ASSERT_TRUE (ctrl);
	AutomationBarController* bar = dynamic_cast<AutomationBarController*> (ctrl->widget ());
	ASSERT_TRUE (bar);
	EXPECT_EQ ("ProcessorControlSlider", bar->get_name ());

	/* the bar shows the engine's value, and moving it sets the gain */
	gc->set_value (0.5, ZELT::Controllable::NoGroup);
	EXPECT_TRUE (wait_for ([&] { return std::fabs (ctrl->adjustment ()->get_value () - gc->internal_to_interface (0.5, true)) < 1e-9; }));
	auto move_bar_to = [&] (double gain) { ctrl->adjustment ()->set_value (gc->internal_to_interface (gain, true)); };
	move_bar_to (0.25);
	EXPECT_NEAR (0.25, gc->get_value (), 1e-6);

	auto roll_on = [&] (samplepos_t samples) {
		const samplepos_t at = session->audible_sample ();
		return wait_for ([&] { return session->audible_sample () > at + samples; }, 10000);
	};
	auto values_between = [&] (samplepos_t from, samplepos_t to) {
		std::vector<double> v;
		for (Noktal::ControlEvent* ev : list->events ()) {
			if (ev->when.samples () >= from && ev->when.samples () <= to) {
				v.push_back (ev->value);
			}
		}
		return v;
	};
	auto holds = [] (std::vector<double> const& v, double x) {
		return std::any_of (v.begin (), v.end (), [x] (double e) { return std::fabs (e - x) < 1e-6; });
	};

	struct {
		VELMOR::AutoState state;
		char const* name;
		bool writes_after_release;
	} const modes[] = { { VELMOR::Touch, "touch", false }, { VELMOR::Latch, "latch", true } };

	for (auto const& m : modes) {
		list->clear ();
		gc->set_automation_state (m.state);
		move_bar_to (1.0);
		session->request_locate (0, false, VELMOR::MustRoll);
		ASSERT_TRUE (wait_for ([&] { return session->transport_rolling () && session->audible_sample () > 4800; }, 10000)) << m.name;

		/* moved before any grab: nothing is written */
		move_bar_to (0.9);
		ASSERT_TRUE (roll_on (4800)) << m.name;
		EXPECT_TRUE (list->events ().empty ()) << m.name;

		/* grabbed, moved twice, released */
		bar->StartGesture (0);
		EXPECT_TRUE (ctrl->grabbed ()) << m.name;
		EXPECT_TRUE (list->touching ()) << m.name;
		const samplepos_t grabbed_at = session->audible_sample ();
		move_bar_to (0.5);
		ASSERT_TRUE (roll_on (4800)) << m.name;
		move_bar_to (0.125);
		ASSERT_TRUE (roll_on (4800)) << m.name;
		bar->StopGesture (0);
		EXPECT_FALSE (ctrl->grabbed ()) << m.name;
		const samplepos_t released_at = session->audible_sample ();
		ASSERT_TRUE (roll_on (4800)) << m.name;

		/* moved after the release */
		move_bar_to (0.75);
		ASSERT_TRUE (roll_on (9600)) << m.name;
		const samplepos_t moved_after_release = session->audible_sample ();
		session->request_stop ();
		ASSERT_TRUE (wait_for ([&] { return !session->transport_rolling (); }, 10000)) << m.name;
		/* the stop lets go of a latch (after the transport has stopped) */
		EXPECT_TRUE (wait_for ([&] { return !list->touching () && !list->in_write_pass (); })) << m.name;

		ASSERT_FALSE (list->events ().empty ()) << m.name;
		/* nothing before the grab; the held values between grab and release */
		EXPECT_TRUE (values_between (0, grabbed_at - 2400).empty ()) << m.name;
		const std::vector<double> held = values_between (grabbed_at - 2400, released_at + 2400);
		EXPECT_TRUE (holds (held, 0.5)) << m.name;
		EXPECT_TRUE (holds (held, 0.125)) << m.name;
		/* after the release only a latch goes on writing */
		const std::vector<double> later = values_between (released_at + 2400, moved_after_release + 48000);
		EXPECT_EQ (m.writes_after_release, holds (later, 0.75)) << m.name;
		/* the value the bar had when grabbed starts the written line; held, only
		 * the moves are written; let go in Touch, the line goes back to it */
		EXPECT_NEAR (0.9, list->events ().front ()->value, 1e-6) << m.name;
		EXPECT_FALSE (holds (values_between (grabbed_at + 2400, released_at - 2400), 0.9)) << m.name;
		if (!m.writes_after_release) {
			EXPECT_NEAR (0.9, list->eval (Temporal::timepos_t (released_at + 2400)), 1e-6) << m.name;
		}
	}
	gc->set_automation_state (VELMOR::Off);
	list->clear ();
	rtv->show_gain_automation (false);
}

/* The header's widget by kind of control: a button named for what it
 * toggles, whose press writes the flipped value inside a touch, and a bar
 * that goes grey while automation plays. */
TEST_F (AutomationLaneTest, HeaderControllerKinds)
{
	RouteTimeAxisView* rtv = import_stereo ("Kinds");
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::Route> route = rtv->route ();
	std::shared_ptr<AutomationTimeAxisView> mute = rtv->automation_row (route->mute_control ());
	ASSERT_TRUE (mute && mute->controller ());
	VelmorWidgets::VelmorButton* but = dynamic_cast<VelmorWidgets::VelmorButton*> (mute->controller ()->widget ());
	ASSERT_TRUE (but);
	EXPECT_EQ ("mute button", but->get_name ());

	std::shared_ptr<VELMOR::AutomationControl> mc = route->mute_control ();
	mc->set_value (0.0, ZELT::Controllable::NoGroup);
	ASSERT_TRUE (wait_for ([&] { return !but->get_active (); }));
	GdkEventButton ev = {};
	ev.type = GDK_BUTTON_PRESS;
	ev.button = 1;
	for (double expected : { 1.0, 0.0 }) {
		mute->controller ()->button_press (&ev);
		EXPECT_EQ (expected, mc->get_value ());
		EXPECT_TRUE (mc->touching ());
		mute->controller ()->button_release (&ev);
		EXPECT_FALSE (mc->touching ());
		EXPECT_TRUE (wait_for ([&] { return but->get_active () == (expected > 0.5); })) << expected;
	}

	/* Play greys the gain bar, anything else gives it back */
	std::shared_ptr<AutomationController> gain = rtv->gain_automation_row ()->controller ();
	ASSERT_TRUE (gain);
	struct {
		VELMOR::AutoState state;
		bool sensitive;
	} const states[] = { { VELMOR::Play, false }, { VELMOR::Off, true }, { VELMOR::Touch, true }, { VELMOR::Play, false }, { VELMOR::Latch, true } };
	for (auto const& s : states) {
		route->gain_control ()->set_automation_state (s.state);
		EXPECT_TRUE (wait_for ([&] { return gain->widget ()->get_sensitive () == s.sensitive; })) << s.state;
	}
	route->gain_control ()->set_automation_state (VELMOR::Off);
}

/* On/off lanes and lists that do not interpolate are drawn as steps,
 * everything else as straight lines between the points. */
TEST_F (AutomationLaneTest, TogglesAndDiscreteListsDrawSteps)
{
	RouteTimeAxisView* rtv = import_stereo ("Steps");
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::Route> route = rtv->route ();
	struct {
		std::shared_ptr<VELMOR::AutomationControl> control;
		Noktal::ControlList::InterpolationStyle style;
		bool steps;
		char const* what;
	} const cases[] = {
		{ route->mute_control (), route->mute_control ()->alist ()->interpolation (), true, "mute" },
		{ route->gain_control (), Noktal::ControlList::Linear, false, "gain" },
		{ route->gain_control (), Noktal::ControlList::Discrete, true, "discrete gain" },
		{ route->trim_control (), Noktal::ControlList::Linear, false, "trim" },
	};
	for (auto const& c : cases) {
		std::shared_ptr<VELMOR::AutomationList> list = c.control->alist ();
		list->clear ();
		list->set_interpolation (c.style);
		list->add (timepos_t ((samplepos_t) 48000), c.control->desc ().upper, false, false);
		list->add (timepos_t ((samplepos_t) 96000), c.control->desc ().lower, false, false);
		std::shared_ptr<AutomationTimeAxisView> atv = rtv->automation_row (c.control);
		ASSERT_TRUE (atv) << c.what;
		ASSERT_TRUE (wait_for ([&] { return atv->line ()->npoints () == 2; })) << c.what;
		EXPECT_EQ (c.steps, atv->line ()->line_item ()->steps ()) << c.what;
		list->clear ();
		list->set_interpolation (Noktal::ControlList::Linear);
	}
}

/* Range edits on a selected lane: cut takes the range's automation into
 * the cut buffer (times from the range's start) and undoes as one step;
 * copy leaves the list and the history alone; delete removes without
 * keeping; a paste puts the cut shape back at another place, a second
 * paste at the same place after the first, each one undo step. */
TEST_F (AutomationLaneTest, RangeCutCopyPasteOfALane)
{
	RouteTimeAxisView* rtv = import_stereo ("Ranges");
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::AutomationList> list = rtv->route ()->gain_control ()->alist ();
	std::shared_ptr<AutomationTimeAxisView> atv = rtv->gain_automation_row ();
	ASSERT_TRUE (atv);
	rtv->show_gain_automation (true);
	ASSERT_TRUE (settle ());
	const samplepos_t sr = 48000;
	auto fill = [&] () {
		list->clear ();
		const double values[] = { 1.0, 0.5, 0.25, 0.75, 1.0 };
		for (int i = 0; i < 5; ++i) {
			list->add (timepos_t ((samplepos_t) (i + 1) * sr), values[i], false, false);
		}
	};
	auto events = [&] () {
		std::vector<std::pair<samplepos_t, double>> e;
		for (Noktal::ControlEvent* ev : list->events ()) {
			e.push_back (std::make_pair (ev->when.samples (), ev->value));
		}
		return e;
	};
	auto select_range = [&] (samplepos_t from, samplepos_t to) {
		Selection& sel = editor ()->get_selection ();
		sel.clear ();
		sel.set (atv.get ());
		sel.set (timepos_t (from), timepos_t (to));
		return wait_for ([&] { return sel.tracks.size () == 1 && sel.tracks.front () == atv.get (); });
	};
	fill ();
	const auto original = events ();
	Selection& buffer = editor ()->get_cut_buffer ();

	/* copy 1.5 s .. 3.5 s: the list and the history stay */
	uint32_t depth = session->undo_depth ();
	ASSERT_TRUE (select_range (sr * 3 / 2, sr * 7 / 2));
	editor ()->cut_copy (Editing::Copy);
	EXPECT_EQ (original, events ());
	EXPECT_EQ (depth, session->undo_depth ());
	ASSERT_EQ (1u, buffer.lines.size ());

	/* cut the same range: the points inside go, the line keeps its shape at the edges */
	editor ()->cut_copy (Editing::Cut);
	EXPECT_EQ (depth + 1, session->undo_depth ());
	ASSERT_EQ (1u, buffer.lines.size ());
	std::shared_ptr<VELMOR::AutomationList> cut = buffer.lines.front ();
	/* times from the range's start: 1.5 s (interpolated), 2 s, 3 s, 3.5 s (interpolated) */
	std::vector<samplepos_t> cut_times;
	for (Noktal::ControlEvent* ev : cut->events ()) {
		cut_times.push_back (ev->when.samples ());
	}
	EXPECT_EQ ((std::vector<samplepos_t> { 0, sr / 2, sr * 3 / 2, sr * 2 }), cut_times);
	EXPECT_DOUBLE_EQ (0.5, (*std::next (cut->begin (), 1))->value);
	EXPECT_DOUBLE_EQ (0.25, (*std::next (cut->begin (), 2))->value);
	for (auto const& e : events ()) {
		EXPECT_TRUE (e.first <= sr * 3 / 2 || e.first >= sr * 7 / 2) << e.first;
	}
	editor ()->undo ();
	EXPECT_EQ (original, events ());
	editor ()->redo ();
	EXPECT_NE (original, events ());

	/* paste at 6 s, twice: the cut shape after 6 s, then after it again */
	const auto after_cut = events ();
	Selection& sel = editor ()->get_selection ();
	sel.clear ();
	sel.set (atv.get ());
	ASSERT_TRUE (wait_for ([&] { return sel.tracks.size () == 1; }));
	depth = session->undo_depth ();
	struct {
		samplepos_t at;
	} const pastes[] = { { 6 * sr }, { 6 * sr + 2 * sr } };
	for (auto const& p : pastes) {
		ASSERT_TRUE (editor ()->paste_internal (timepos_t (6 * sr), 1)) << p.at;
		EXPECT_DOUBLE_EQ (0.5, list->eval (timepos_t (p.at + sr / 2))) << p.at;
		EXPECT_DOUBLE_EQ (0.25, list->eval (timepos_t (p.at + sr * 3 / 2))) << p.at;
	}
	EXPECT_EQ (depth + 2, session->undo_depth ());
	editor ()->undo ();
	editor ()->undo ();
	EXPECT_EQ (after_cut, events ());

	/* delete a range: gone, one undo step, nothing kept: the cut buffer
	 * still holds what the cut above put there */
	fill ();
	depth = session->undo_depth ();
	ASSERT_TRUE (select_range (sr * 3 / 2, sr * 7 / 2));
	ASSERT_EQ (1u, buffer.lines.size ());
	const std::shared_ptr<VELMOR::AutomationList> kept = buffer.lines.front ();
	editor ()->cut_copy (Editing::Delete);
	EXPECT_EQ (depth + 1, session->undo_depth ());
	ASSERT_EQ (1u, buffer.lines.size ());
	EXPECT_EQ (kept, buffer.lines.front ());
	EXPECT_NE (original, events ());
	editor ()->undo ();
	EXPECT_EQ (original, events ());

	/* a lane of another parameter takes the buffer's gain only when it is the one lane pasted into */
	ASSERT_TRUE (select_range (sr * 3 / 2, sr * 7 / 2));
	editor ()->cut_copy (Editing::Copy);
	std::shared_ptr<AutomationTimeAxisView> trim = rtv->automation_row (rtv->route ()->trim_control ());
	ASSERT_TRUE (trim);
	std::shared_ptr<VELMOR::AutomationList> trim_list = rtv->route ()->trim_control ()->alist ();
	trim_list->clear ();
	sel.clear ();
	sel.set (atv.get ());
	sel.add (trim.get ());
	ASSERT_TRUE (wait_for ([&] { return sel.tracks.size () == 2; }));
	ASSERT_TRUE (editor ()->paste_internal (timepos_t (20 * sr), 1));
	EXPECT_TRUE (trim_list->empty ());
	editor ()->undo ();
	sel.clear ();
	sel.set (trim.get ());
	ASSERT_TRUE (wait_for ([&] { return sel.tracks.size () == 1 && sel.tracks.front () == trim.get (); }));
	ASSERT_TRUE (editor ()->paste_internal (timepos_t (30 * sr), 1));
	EXPECT_FALSE (trim_list->empty ());
	editor ()->undo ();
	EXPECT_TRUE (trim_list->empty ());

	sel.clear ();
	list->clear ();
	rtv->show_gain_automation (false);
}

/* A dense lane draws a square for every point, however close its
 * neighbour: 1,000 events over 100 pixels each show theirs, centred on the
 * point, and the line passes through both values of the ride; away from
 * the lane only a selected point shows. Five points two pixels apart (closer
 * than half a square) at distinct heights each put their square on the
 * screen: the canvas drawn with the pointer in the lane differs from the one
 * drawn without inside every one of them. */
TEST_F (AutomationLaneTest, DenseLaneDrawsASquareForEveryPoint)
{
	RouteTimeAxisView* rtv = import_stereo ("Dense");
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::AutomationList> list = rtv->route ()->gain_control ()->alist ();
	std::shared_ptr<AutomationTimeAxisView> atv = rtv->gain_automation_row ();
	rtv->show_gain_automation (true);
	ASSERT_TRUE (settle ());
	const samplepos_t spp = editor ()->samples_per_pixel ();
	/* 1,000 events over 100 pixels */
	list->freeze ();
	list->clear ();
	for (int i = 0; i < 1000; ++i) {
		list->add (timepos_t ((samplepos_t) (i * spp / 10)), 0.25 + 0.5 * (i % 2), false, false);
	}
	list->thaw ();
	std::shared_ptr<AutomationLine> line = atv->line ();
	ASSERT_TRUE (wait_for ([&] { return line->npoints () == 1000 && !line->reset_pending (); }));
	/* the pointer in the lane, where its points show */
	editor ()->set_entered_track (atv.get ());
	auto shown = [&] () {
		uint32_t n = 0;
		for (uint32_t i = 0; i < line->npoints (); ++i) {
			n += line->nth (i)->visible ();
		}
		return n;
	};
	EXPECT_EQ (shown (), 1000u) << "a square for every point";
	for (uint32_t i = 0; i < line->npoints (); ++i) {
		ControlPoint* cp = line->nth (i);
		ASSERT_TRUE (cp->item ()) << i;
		const VelmorCanvas::Rect r = cp->item ()->get ();
		if (cp->shape () == ControlPoint::Full) {
			/* centred on a point that lies between pixels, to the double's precision */
			EXPECT_NEAR ((r.x0 + r.x1) / 2, cp->get_x (), 1e-9) << i;
		}
		EXPECT_DOUBLE_EQ ((r.y0 + r.y1) / 2, cp->get_y ()) << i;
		EXPECT_GT (r.width (), 0) << i;
	}
	/* the line itself still passes through both values of the ride */
	bool low = false, high = false;
	for (VelmorCanvas::Duple const& d : line->line_item ()->get ()) {
		low = low || std::fabs (line->fraction_of_y (d.y) - line->model_to_view_fraction (0.25)) < 0.02;
		high = high || std::fabs (line->fraction_of_y (d.y) - line->model_to_view_fraction (0.75)) < 0.02;
	}
	EXPECT_TRUE (low && high);
	/* away from the lane, a selected one shows, alone */
	editor ()->set_entered_track (0);
	EXPECT_EQ (shown (), 0u);
	editor ()->get_selection ().set (line->nth (501));
	EXPECT_TRUE (wait_for ([&] { return line->nth (501)->visible (); }));
	EXPECT_EQ (shown (), 1u);
	editor ()->get_selection ().clear_points ();

	/* five points two pixels apart, each at its own height */
	const double size = line->nth (0)->size ();
	ASSERT_GT (size / 2, 2.0) << "two pixels apart they crowd each other";
	list->freeze ();
	list->clear ();
	const double values[] = { 0.1, 0.3, 0.5, 0.7, 0.9 };
	for (int i = 0; i < 5; ++i) {
		list->add (timepos_t ((samplepos_t) (100 + 2 * i) * spp), line->view_to_model_fraction (values[i]), false, false);
	}
	list->thaw ();
	ASSERT_TRUE (wait_for ([&] { return line->npoints () == 5 && !line->reset_pending (); }));
	VelmorCanvas::GtkCanvas& canvas = *editor ()->get_canvas ();
	const int w = canvas.get_allocation ().get_width (), h = canvas.get_allocation ().get_height ();
	editor ()->set_entered_track (0);
	Cairo::RefPtr<Cairo::ImageSurface> without = editor_test::render (canvas, w, h);
	editor ()->set_entered_track (atv.get ());
	ASSERT_EQ (shown (), 5u);
	Cairo::RefPtr<Cairo::ImageSurface> with = editor_test::render (canvas, w, h);
	for (uint32_t i = 0; i < 5; ++i) {
		const VelmorCanvas::Rect r = line->nth (i)->item ()->item_to_window (line->nth (i)->item ()->get ());
		int differ = 0;
		for (int y = std::max (0, (int) r.y0); y < std::min (h, (int) r.y1); ++y) {
			for (int x = std::max (0, (int) r.x0); x < std::min (w, (int) r.x1); ++x) {
				differ += editor_test::rgb_at (with, x, y) != editor_test::rgb_at (without, x, y);
			}
		}
		EXPECT_GT (differ, 0) << "the square of point " << i << " is on the screen";
	}
	editor ()->set_entered_track (0);
	list->clear ();
	rtv->show_gain_automation (false);
}

/* A lane's points show while the pointer is in the lane, and only the
 * selected ones while it is elsewhere; a drag that leaves the lane keeps
 * the points it moves in sight until it ends; points made again by an
 * undo show as those before them did. */
TEST_F (AutomationLaneTest, PointsShowWhileThePointerIsInTheLane)
{
	RouteTimeAxisView* rtv = import_stereo ("Entered");
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::AutomationList> list = rtv->route ()->gain_control ()->alist ();
	std::shared_ptr<AutomationTimeAxisView> atv = rtv->gain_automation_row ();
	ASSERT_TRUE (atv);
	rtv->show_gain_automation (true);
	ASSERT_TRUE (settle ());
	std::shared_ptr<AutomationLine> line = atv->line ();
	Selection& sel = editor ()->get_selection ();
	const samplepos_t spp = editor ()->samples_per_pixel ();
	editor ()->set_entered_track (0);
	sel.clear ();
	list->clear ();
	for (int px : { 100, 200, 300 }) {
		list->add (timepos_t ((samplepos_t) px * spp), 0.5, false, false);
	}
	ASSERT_TRUE (wait_for ([&] { return line->npoints () == 3 && !line->reset_pending (); }));
	auto shown = [&] () {
		std::string v;
		for (uint32_t i = 0; i < line->npoints (); ++i) {
			v += line->nth (i)->visible () ? "o" : ".";
		}
		return v;
	};
	EXPECT_EQ ("...", shown ()) << "the pointer is not in the lane";
	sel.set (line->nth (1));
	EXPECT_EQ (".o.", shown ()) << "a selected point shows wherever the pointer is";

	struct {
		TimeAxisView* row;
		const char* points;
		const char* what;
	} const moves[] = {
		{ atv.get (), "ooo", "into the lane" },
		{ rtv, ".o.", "up onto the track" },
		{ atv.get (), "ooo", "back into the lane" },
		{ 0, ".o.", "off the rows" },
	};
	for (auto const& m : moves) {
		SCOPED_TRACE (m.what);
		editor ()->set_entered_track (m.row);
		EXPECT_EQ (m.points, shown ());
	}

	/* an unselected point dragged out of the lane stays in sight */
	sel.clear_points ();
	editor ()->set_entered_track (atv.get ());
	ControlPoint* first = line->nth (0);
	const float f = line->model_to_view_fraction (first->model ()->value);
	line->start_drag_single (first, first->get_x (), f);
	line->drag_motion (timecnt_t ((samplepos_t) 0), f + 0.2f, true, false);
	editor ()->set_entered_track (rtv);
	EXPECT_TRUE (first->visible ()) << "the point being dragged went out of sight";
	line->end_drag (false);
	EXPECT_EQ ("...", shown ()) << "the drag over, the pointer is not in the lane";

	/* back in the lane, an undo makes the points anew: they show (the
	 * undo puts the tool back, and the canvas looks again at what is under
	 * the pointer: the lane, where the user's pointer is) */
	ASSERT_TRUE (editor_test::pointer_over (line->canvas_group ()->item_to_window (Duple (50, line->height () * 0.8))));
	editor ()->set_entered_track (atv.get ());
	ASSERT_TRUE (wait_for ([&] { return !line->reset_pending (); }));
	const uint32_t depth = session->undo_depth ();
	VELMOR::Session* s = session;
	XMLNode* before = &list->get_state ();
	list->add (timepos_t ((samplepos_t) 400 * spp), 0.25, false, false);
	s->begin_reversible_command ("add automation event");
	s->add_command (new ZELT::MementoCommand<VELMOR::AutomationList> (*list, before, &list->get_state ()));
	s->commit_reversible_command ();
	ASSERT_EQ (depth + 1, session->undo_depth ());
	editor ()->undo ();
	ASSERT_TRUE (wait_for ([&] { return line->npoints () == 3 && !line->reset_pending (); }));
	EXPECT_EQ ("ooo", shown ());

	editor ()->set_entered_track (0);
	sel.clear ();
	list->clear ();
	rtv->show_gain_automation (false);
}

/* The draw tool over a lane: a hand-drawn line replaces the lane's events
 * in the drawn range with the line (thinned: a straight stroke keeps few
 * points), leaves the events outside alone, is one undo step, and drawn
 * right to left gives the same line, at any height of the lane.
 *
 * A pointer moves in whole pixels, so a stroke is straight to the thinning
 * only when it climbs the same number of rows at each step: one at another
 * slope is a staircase, each row a step of the line's range divided by its
 * height, and the thinning (in values) keeps its corners, more or fewer as
 * the lane's rows fall. This stroke climbs one row per step. */
TEST_F (AutomationLaneTest, FreehandLineReplacesTheRangeWithThinnedEvents)
{
	RouteTimeAxisView* rtv = import_stereo ("Drawn");
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::AutomationControl> pan = rtv->route ()->pan_azimuth_control ();
	ASSERT_TRUE (pan);
	std::shared_ptr<AutomationTimeAxisView> atv = rtv->automation_row (pan);
	ASSERT_TRUE (atv);
	rtv->show_automation (pan, true);
	ASSERT_TRUE (settle ());
	std::shared_ptr<VELMOR::AutomationList> list = pan->alist ();
	std::shared_ptr<AutomationLine> line = atv->line ();
	const samplepos_t spp = editor ()->samples_per_pixel ();
	editor ()->set_mouse_mode (MouseDraw, true);

	/* 50 steps of 4 pixels, one row up at each */
	const int steps = 50;
	struct {
		TimeAxisView::Height height;
		char const* what;
	} const heights[] = { { TimeAxisView::HeightNormal, "normal lane" }, { TimeAxisView::HeightLarge, "large lane" } };
	struct {
		double from_x, to_x;
		char const* what;
	} const strokes[] = { { 100, 300, "rightwards" }, { 300, 100, "leftwards" } };
	for (auto const& lh : heights) {
		atv->set_height (TimeAxisView::preset_height (lh.height));
		ASSERT_TRUE (settle ());
		ASSERT_GE (line->height () - 4.0, steps + 2.0) << lh.what << ": the stroke's rows fit in the line";
		/* the stroke's rows, centred on the line's middle */
		const double first_row = std::round (line->y_of_fraction (0.5) + steps / 2);
		auto y_at = [&] (double x) { return first_row - (x - 100) / 4.0; };
		auto at = [&] (double x) { return line->canvas_group ()->item_to_window (Duple (x, y_at (x))); };

		for (auto const& st : strokes) {
			SCOPED_TRACE (std::string (lh.what) + ", " + st.what);
			list->clear ();
			pan->set_automation_state (VELMOR::Off);
			/* before, inside and after the stroke's range */
			list->add (timepos_t (50 * spp), 0.5, false, false);
			list->add (timepos_t (200 * spp), 0.9, false, false);
			list->add (timepos_t (400 * spp), 0.5, false, false);
			ASSERT_TRUE (wait_for ([&] { return line->npoints () == 3; }));
			const uint32_t depth = session->undo_depth ();

			pointer (GDK_BUTTON_PRESS, at (st.from_x));
			for (int i = 1; i <= steps; ++i) {
				const double x = st.from_x + (st.to_x - st.from_x) * i / (double) steps;
				pointer (GDK_MOTION_NOTIFY, at (x));
			}
			pointer (GDK_BUTTON_RELEASE, at (st.to_x));

			EXPECT_EQ (depth + 1, session->undo_depth ());
			/* outside the range: untouched */
			auto value_at = [&] (samplepos_t s) {
				for (Noktal::ControlEvent* ev : list->events ()) {
					if (ev->when.samples () == s) {
						return ev->value;
					}
				}
				return -1.0;
			};
			EXPECT_DOUBLE_EQ (0.5, value_at (50 * spp));
			EXPECT_DOUBLE_EQ (0.5, value_at (400 * spp));
			/* inside: the old point gone, the line's few points in its place
			 * (its ends, and the corner the press leaves: the first point
			 * is where the button went down, at the height of the first
			 * move); unthinned, the stroke keeps a point per step */
			EXPECT_EQ (-1.0, value_at (200 * spp));
			size_t inside = 0;
			for (Noktal::ControlEvent* ev : list->events ()) {
				inside += (ev->when.samples () >= 100 * spp && ev->when.samples () <= 300 * spp) ? 1 : 0;
			}
			EXPECT_GE (inside, 2u);
			EXPECT_LE (inside, 3u);
			/* the line's heights: a quarter and three quarters of the way along */
			const double h = line->height () - 4.0;
			const double rows = line->y_of_fraction (0.0) - line->y_of_fraction (1.0);
			for (double x : { 150.0, 250.0 }) {
				const double expected = 0.5 + (line->y_of_fraction (0.5) - y_at (x)) / rows;
				EXPECT_NEAR (expected, line->model_to_view_fraction (list->eval (timepos_t ((samplepos_t) (x * spp)))), 2.0 / h) << x;
			}
			/* a lane in Manual goes to Play */
			EXPECT_EQ (VELMOR::Play, pan->automation_state ());

			editor ()->undo ();
			EXPECT_EQ (3u, list->size ());
			EXPECT_DOUBLE_EQ (0.9, value_at (200 * spp));
		}
	}

	/* a click without a stroke adds one point, also on the line itself */
	list->clear ();
	const Duple c = line->canvas_group ()->item_to_window (Duple (120, line->y_of_fraction (0.5)));
	pointer (GDK_BUTTON_PRESS, c);
	pointer (GDK_BUTTON_RELEASE, c);
	EXPECT_FALSE (list->empty ());
	EXPECT_NEAR (0.5, line->model_to_view_fraction (list->eval (timepos_t (120 * spp))), 2.0 / (line->height () - 4.0));

	editor ()->set_mouse_mode (MouseObject, true);
	pan->set_automation_state (VELMOR::Off);
	list->clear ();
	rtv->show_automation (pan, false);
}

/* The popup for typing a point's value: number and unit apart, only
 * numeric keys, Enter, Tab and Shift-Tab report the text with their
 * direction, Escape reports nothing; it always goes, once. */
TEST_F (AutomationLaneTest, ValueEntrySplitsUnitsAndReportsOnce)
{
	struct {
		char const* text;
		char const* number;
		char const* unit;
	} const splits[] = { { "-6.0 dB", "-6.0", "dB" }, { "100%", "100", "%" }, { "1.5 kHz", "1.5", "kHz" }, { "1,5 dB", "1,5", "dB" },
		             { "440", "440", "" },          { "-inf", "", "-inf" },  { "", "", "" } };
	for (auto const& sp : splits) {
		std::string n, u;
		AutomationTextEntry::split_units (sp.text, n, u);
		EXPECT_EQ (sp.number, n) << sp.text;
		EXPECT_EQ (sp.unit, u) << sp.text;
		AutomationTextEntry* e = new AutomationTextEntry (nullptr, sp.text);
		EXPECT_EQ (sp.number, e->entry ().get_text ()) << sp.text;
		EXPECT_EQ (*sp.unit != 0, e->has_units ()) << sp.text;
		e->idle_delete_self ();
	}

	GdkEventKey key = {};
	key.type = GDK_KEY_PRESS;
	struct {
		guint keyval;
		bool swallowed;
	} const keys[] = { { GDK_KEY_a, true }, { GDK_KEY_space, true }, { GDK_KEY_5, false }, { GDK_KEY_minus, false }, { GDK_KEY_Escape, true }, { GDK_KEY_Tab, true } };
	{
		AutomationTextEntry* e = new AutomationTextEntry (nullptr, "-6.0 dB");
		for (auto const& k : keys) {
			key.keyval = k.keyval;
			EXPECT_EQ (k.swallowed, e->key_press (&key)) << k.keyval;
		}
		e->idle_delete_self ();
	}

	struct {
		guint keyval; /* 0: Enter */
		bool commits;
		int direction;
	} const exits[] = { { 0, true, 0 }, { GDK_KEY_Tab, true, 1 }, { GDK_KEY_ISO_Left_Tab, true, -1 }, { GDK_KEY_Escape, false, 0 } };
	for (auto const& x : exits) {
		AutomationTextEntry* e = new AutomationTextEntry (nullptr, "-6.0 dB");
		int commits = 0, direction = 99, gone = 0;
		std::string text;
		e->text_committed.connect ([&] (std::string t, int d) {
			++commits;
			text = t;
			direction = d;
		});
		e->entry_gone.connect ([&] (AutomationTextEntry* g) { gone += (g == e) ? 1 : 0; });
		e->show ();
		e->entry ().set_text ("-12");
		if (x.keyval == 0) {
			e->entry ().activate ();
		} else {
			key.type = GDK_KEY_RELEASE;
			key.keyval = x.keyval;
			e->key_release (&key);
		}
		EXPECT_TRUE (wait_for ([&] { return gone == 1; })) << x.keyval;
		EXPECT_EQ (x.commits ? 1 : 0, commits) << x.keyval;
		if (x.commits) {
			EXPECT_EQ ("-12", text) << x.keyval;
			EXPECT_EQ (x.direction, direction) << x.keyval;
		}
		program_fixture::iterate_for (20);
		EXPECT_EQ (1, gone) << x.keyval;
	}
}

/* Typing a value for a point: in place beside the selected point, and in
 * the control point dialog; each change one undo step. */
TEST_F (AutomationLaneTest, PointValueTypedInPlaceAndInTheDialog)
{
	RouteTimeAxisView* rtv = import_stereo ("Typed");
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::Route> route = rtv->route ();
	std::shared_ptr<VELMOR::AutomationList> list = route->gain_control ()->alist ();
	std::shared_ptr<AutomationTimeAxisView> atv = rtv->gain_automation_row ();
	rtv->show_gain_automation (true);
	ASSERT_TRUE (settle ());
	list->clear ();
	list->add (timepos_t ((samplepos_t) 48000), 0.5, false, false);
	list->add (timepos_t ((samplepos_t) 96000), 1.0, false, false);
	std::shared_ptr<AutomationLine> line = atv->line ();
	ASSERT_TRUE (wait_for ([&] { return line->npoints () == 2; }));

	/* in place: the entry opens with the value's number, a typed -12 dB lands on the point */
	editor ()->get_selection ().set (line->nth (0));
	line->begin_edit ();
	AutomationTextEntry* e = line->text_entry ();
	ASSERT_TRUE (e);
	EXPECT_TRUE (e->has_units ());
	EXPECT_NEAR (-6.02, std::atof (e->entry ().get_text ().c_str ()), 0.05);
	const uint32_t depth = session->undo_depth ();
	e->entry ().set_text ("-12");
	e->entry ().activate ();
	EXPECT_NEAR (std::pow (10.0, -12.0 / 20.0), list->events ().front ()->value, 1e-4);
	EXPECT_EQ (48000, list->events ().front ()->when.samples ());
	EXPECT_EQ (depth + 1, session->undo_depth ());
	EXPECT_TRUE (wait_for ([&] { return !line->text_entry (); }));
	editor ()->undo ();
	EXPECT_DOUBLE_EQ (0.5, list->events ().front ()->value);

	/* the dialog: number and unit apart, the choice ticked and greyed without a selection of many */
	ASSERT_TRUE (wait_for ([&] { return line->npoints () == 2; }));
	{
		ControlPointDialog d (line->nth (0), false);
		EXPECT_NEAR (-6.02, std::atof (d.value_entry ().get_text ().c_str ()), 0.05);
		EXPECT_EQ ("dB", d.unit ());
		EXPECT_TRUE (d.all_selected_points ());
		EXPECT_FALSE (d.apply_to_selected ().get_sensitive ());
		d.value_entry ().set_text ("-20");
		EXPECT_NEAR (line->model_to_view_fraction (0.1), d.get_y_fraction (), 1e-4);
	}
	/* a toggle's point: "on" reads as 1, no unit */
	std::shared_ptr<VELMOR::AutomationList> ml = route->mute_control ()->alist ();
	std::shared_ptr<AutomationTimeAxisView> mute = rtv->automation_row (route->mute_control ());
	ml->clear ();
	ml->add (timepos_t ((samplepos_t) 48000), 1.0, false, false);
	ASSERT_TRUE (wait_for ([&] { return mute->line ()->npoints () == 1; }));
	{
		ControlPointDialog d (mute->line ()->nth (0), true);
		EXPECT_EQ ("1", d.value_entry ().get_text ());
		EXPECT_EQ ("", d.unit ());
		EXPECT_TRUE (d.apply_to_selected ().get_sensitive ());
	}
	ml->clear ();
	list->clear ();
	editor ()->get_selection ().clear_points ();
	rtv->show_gain_automation (false);
}

/* A value typed in place is for one point: choosing more points of the
 * line closes the open entry; choosing one point, or points of another
 * lane only, leaves it open. */
TEST_F (AutomationLaneTest, ChoosingMorePointsOfTheLineClosesItsValueEntry)
{
	RouteTimeAxisView* rtv = import_stereo ("Retyped");
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::Route> route = rtv->route ();
	std::shared_ptr<VELMOR::AutomationList> list = route->gain_control ()->alist ();
	std::shared_ptr<VELMOR::AutomationList> ml = route->mute_control ()->alist ();
	std::shared_ptr<AutomationTimeAxisView> atv = rtv->gain_automation_row ();
	std::shared_ptr<AutomationTimeAxisView> mute = rtv->automation_row (route->mute_control ());
	ASSERT_TRUE (atv && mute);
	rtv->show_gain_automation (true);
	rtv->show_automation (route->mute_control (), true);
	ASSERT_TRUE (settle ());
	for (std::shared_ptr<VELMOR::AutomationList> const& l : { list, ml }) {
		l->clear ();
		l->add (timepos_t ((samplepos_t) 48000), l == list ? 0.5 : 0.0, false, false);
		l->add (timepos_t ((samplepos_t) 96000), 1.0, false, false);
	}
	std::shared_ptr<AutomationLine> line = atv->line ();
	std::shared_ptr<AutomationLine> other = mute->line ();
	ASSERT_TRUE (wait_for ([&] { return line->npoints () == 2 && other->npoints () == 2; }));

	struct {
		const char* what;
		std::vector<ControlPoint*> chosen;
		bool stays_open;
	} const cases[] = {
		{ "the entry's point alone", { line->nth (0) }, true },
		{ "the other point alone", { line->nth (1) }, true },
		{ "two points of another lane", { other->nth (0), other->nth (1) }, true },
		{ "one point here and one on another lane", { line->nth (1), other->nth (0) }, false },
		{ "both points of the line", { line->nth (0), line->nth (1) }, false },
	};
	for (auto const& k : cases) {
		SCOPED_TRACE (k.what);
		editor ()->get_selection ().set (line->nth (0));
		line->begin_edit ();
		ASSERT_TRUE (line->text_entry ());
		editor ()->get_selection ().clear_points ();
		std::vector<ControlPoint*> chosen = k.chosen;
		editor ()->get_selection ().add (chosen);
		if (k.stays_open) {
			program_fixture::iterate_for (50);
			EXPECT_TRUE (line->text_entry ());
			line->end_edit ();
		} else {
			EXPECT_TRUE (wait_for ([&] { return !line->text_entry (); }));
		}
		ASSERT_TRUE (wait_for ([&] { return !line->text_entry (); }));
	}
	/* the values were never touched */
	EXPECT_DOUBLE_EQ (0.5, list->events ().front ()->value);
	editor ()->get_selection ().clear_points ();
	list->clear ();
	ml->clear ();
	rtv->show_gain_automation (false);
	rtv->show_automation (route->mute_control (), false);
}

/* While the transport rolls and a lane's list is being written from
 * outside the GUI, the lane rebuilds its line at most every 250 ms however
 * often the value moves, and shows everything once the transport stops. */
TEST_F (AutomationLaneTest, WrittenLaneRebuildsAtMostFourTimesASecond)
{
	RouteTimeAxisView* rtv = import_stereo ("Throttled");
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::AutomationControl> gc = rtv->route ()->gain_control ();
	std::shared_ptr<VELMOR::AutomationList> list = gc->alist ();
	list->clear ();
	std::shared_ptr<AutomationTimeAxisView> atv = rtv->gain_automation_row ();
	rtv->show_gain_automation (true);
	ASSERT_TRUE (settle ());
	std::shared_ptr<AutomationLine> line = atv->line ();
	gc->set_automation_state (VELMOR::Write);
	session->request_locate (0, false, VELMOR::MustRoll);
	ASSERT_TRUE (wait_for ([&] { return session->transport_rolling () && session->audible_sample () > 4800; }, 10000));

	const uint64_t before = line->rebuilds ();
	const gint64 t0 = g_get_monotonic_time ();
	/* a hundred moves from a control surface's thread, the GUI running meanwhile */
	std::atomic<bool> done (false);
	std::thread surface ([&] {
		for (int i = 0; i < 100; ++i) {
			gc->set_value (0.25 + 0.5 * (i % 2), ZELT::Controllable::NoGroup);
			g_usleep (5000);
		}
		done = true;
	});
	wait_for ([&] { return done.load (); }, 20000);
	surface.join ();
	const double elapsed_ms = (g_get_monotonic_time () - t0) * 1e-3;
	const uint64_t rebuilt = line->rebuilds () - before;
	EXPECT_LE (rebuilt, (uint64_t) (elapsed_ms / 250.0) + 2) << elapsed_ms << " ms";
	EXPECT_GE (rebuilt, 1u);

	session->request_stop ();
	ASSERT_TRUE (wait_for ([&] { return !session->transport_rolling (); }, 10000));
	EXPECT_TRUE (wait_for ([&] { return !list->events ().empty () && line->npoints () == list->events ().size (); }));
	gc->set_automation_state (VELMOR::Off);
	list->clear ();
	rtv->show_gain_automation (false);
}

/* The lane's context menu: Hide, Clear, the State submenu and an
 * Interpolation submenu where the parameter offers one; its items set
 * what they say, Clear is one undo step that also goes back to Manual. */
TEST_F (AutomationLaneTest, LaneContextMenu)
{
	RouteTimeAxisView* rtv = import_stereo ("Menu");
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::Route> route = rtv->route ();
	auto labels = [] (Gtk::Menu* m) {
		std::vector<std::string> r;
		for (Gtk::Widget* w : m->get_children ()) {
			Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
			r.push_back (i ? std::string (i->get_label ()) : std::string ("-"));
		}
		return r;
	};
	auto item = [] (Gtk::Menu* m, std::string const& label) -> Gtk::MenuItem* {
		for (Gtk::Widget* w : m->get_children ()) {
			Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
			if (i && i->get_label () == label) {
				return i;
			}
		}
		return nullptr;
	};
	struct {
		std::shared_ptr<VELMOR::AutomationControl> control;
		std::vector<std::string> top;
	} const lanes[] = {
		{ route->gain_control (), { "Hide", "", "Clear", "", "State", "Interpolation" } },
		{ route->pan_azimuth_control (), { "Hide", "", "Clear", "", "State" } },
	};
	for (auto const& l : lanes) {
		std::shared_ptr<AutomationTimeAxisView> atv = rtv->automation_row (l.control);
		ASSERT_TRUE (atv);
		atv->build_display_menu ();
		std::vector<std::string> got = labels (atv->display_menu_widget ());
		for (std::string& g : got) {
			g = g == "-" ? "" : g;
		}
		EXPECT_EQ (l.top, got) << l.control->name ();
		Gtk::MenuItem* state = item (atv->display_menu_widget (), "State");
		ASSERT_TRUE (state && state->get_submenu ());
		EXPECT_EQ ((std::vector<std::string> { "Manual", "Play", "Write", "Touch", "Latch" }), labels (state->get_submenu ()));
		/* Touch from the menu */
		item (state->get_submenu (), "Touch")->activate ();
		EXPECT_EQ (VELMOR::Touch, l.control->automation_state ());
		/* the ticks follow the engine's state (through the GUI's loop) */
		EXPECT_TRUE (wait_for ([&] {
			return dynamic_cast<Gtk::CheckMenuItem*> (item (state->get_submenu (), "Touch"))->get_active ()
			       && !dynamic_cast<Gtk::CheckMenuItem*> (item (state->get_submenu (), "Manual"))->get_active ();
		}));
	}

	/* the gain's interpolation: linear or exponential */
	std::shared_ptr<AutomationTimeAxisView> gain = rtv->gain_automation_row ();
	gain->build_display_menu ();
	Gtk::MenuItem* interp = item (gain->display_menu_widget (), "Interpolation");
	ASSERT_TRUE (interp && interp->get_submenu ());
	EXPECT_EQ ((std::vector<std::string> { "Linear", "Exponential" }), labels (interp->get_submenu ()));
	item (interp->get_submenu (), "Exponential")->activate ();
	EXPECT_EQ (Noktal::ControlList::Exponential, route->gain_control ()->alist ()->interpolation ());
	item (interp->get_submenu (), "Linear")->activate ();
	EXPECT_EQ (Noktal::ControlList::Linear, route->gain_control ()->alist ()->interpolation ());

	/* Clear: empty, Manual, one undo step */
	std::shared_ptr<VELMOR::AutomationList> list = route->gain_control ()->alist ();
	list->add (timepos_t ((samplepos_t) 48000), 0.5, false, false);
	const uint32_t depth = session->undo_depth ();
	item (gain->display_menu_widget (), "Clear")->activate ();
	EXPECT_TRUE (list->empty ());
	EXPECT_EQ (VELMOR::Off, route->gain_control ()->automation_state ());
	EXPECT_EQ (depth + 1, session->undo_depth ());
	editor ()->undo ();
	EXPECT_FALSE (list->empty ());

	/* Hide */
	rtv->show_gain_automation (true);
	ASSERT_TRUE (settle ());
	EXPECT_TRUE (gain->marked_for_display ());
	gain->build_display_menu ();
	item (gain->display_menu_widget (), "Hide")->activate ();
	EXPECT_FALSE (gain->marked_for_display ());
	list->clear ();
	route->gain_control ()->set_automation_state (VELMOR::Off);
	route->pan_azimuth_control ()->set_automation_state (VELMOR::Off);
}

/* Where a lane keeps its GUI properties: the route's own parameters by the
 * route and the parameter, a panner's by its control; and read back. */
TEST_F (AutomationLaneTest, StateIdsNameTheOwnerAndParameter)
{
	RouteTimeAxisView* rtv = import_stereo ("Ids");
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::Route> route = rtv->route ();
	const std::string rid = route->id ().to_s ();
	struct {
		std::shared_ptr<VELMOR::AutomationControl> control;
		std::string expected;
	} const cases[] = {
		{ route->gain_control (), "automation " + rid + " " + std::to_string (route->gain_control ()->parameter ().type ()) + "/0/0" },
		{ route->mute_control (), "automation " + rid + " " + std::to_string (route->mute_control ()->parameter ().type ()) + "/0/0" },
		{ route->pan_azimuth_control (), "automation " + route->pan_azimuth_control ()->id ().to_s () },
	};
	for (auto const& c : cases) {
		std::shared_ptr<AutomationTimeAxisView> atv = rtv->automation_row (c.control);
		ASSERT_TRUE (atv);
		EXPECT_EQ (c.expected, atv->state_id ());
	}
	EXPECT_EQ ("automation " + rid + " 1/0/0", rtv->gain_automation_row ()->state_id ());

	struct {
		char const* text;
		bool ok;
		bool has_parameter;
		uint32_t type, id;
		uint8_t channel;
	} const parses[] = {
		{ "automation 1234 13/7/3", true, true, 13, 7, 3 },
		{ "automation 1234", true, false, 0, 0, 0 },
		{ "route 1234 1/0/0", false, false, 0, 0, 0 },
	};
	for (auto const& p : parses) {
		ZELT::ID id;
		bool has = false;
		Noktal::Parameter param;
		EXPECT_EQ (p.ok, AutomationTimeAxisView::parse_state_id (p.text, id, has, param)) << p.text;
		if (!p.ok) {
			continue;
		}
		EXPECT_EQ ("1234", id.to_s ()) << p.text;
		EXPECT_EQ (p.has_parameter, has) << p.text;
		if (has) {
			EXPECT_EQ (p.type, param.type ()) << p.text;
			EXPECT_EQ (p.id, param.id ()) << p.text;
			EXPECT_EQ (p.channel, param.channel ()) << p.text;
		}
	}
}

/* Dragging the automation of a lane's time selection up: the points
 * inside the range rise together, guard points keep the line outside it
 * as it was, and the whole is one undo step. */
TEST_F (AutomationLaneTest, RangeDragRaisesThePointsInsideTheRange)
{
	RouteTimeAxisView* rtv = import_stereo ("Raised");
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::AutomationList> list = rtv->route ()->gain_control ()->alist ();
	std::shared_ptr<AutomationTimeAxisView> atv = rtv->gain_automation_row ();
	rtv->show_gain_automation (true);
	ASSERT_TRUE (settle ());
	const samplepos_t sr = 48000;
	list->clear ();
	list->add (timepos_t (sr / 2), 0.5, false, false);
	list->add (timepos_t (sr * 3 / 2), 0.5, false, false);
	list->add (timepos_t (sr * 5 / 2), 0.25, false, false);
	std::shared_ptr<AutomationLine> line = atv->line ();
	ASSERT_TRUE (wait_for ([&] { return line->npoints () == 3; }));
	const double outer_end = list->eval (timepos_t (2 * sr));

	Selection& sel = editor ()->get_selection ();
	sel.clear ();
	sel.set (atv.get ());
	ASSERT_TRUE (wait_for ([&] { return sel.tracks.size () == 1 && sel.tracks.front () == atv.get (); }));
	sel.set (timepos_t (sr), timepos_t (2 * sr));
	ASSERT_TRUE (settle ());
	const uint32_t depth = session->undo_depth ();

	const double spp = editor ()->samples_per_pixel ();
	/* on the range, away from the point, at its height */
	const Duple from = line->canvas_group ()->item_to_window (Duple (1.25 * sr / spp, line->y_of_fraction (line->model_to_view_fraction (0.5))));
	pointer (GDK_BUTTON_PRESS, from);
	for (int i = 1; i <= 4; ++i) {
		pointer (GDK_MOTION_NOTIFY, Duple (from.x, from.y - 2.5 * i));
	}
	pointer (GDK_BUTTON_RELEASE, Duple (from.x, from.y - 10));

	auto value_at = [&] (samplepos_t s) {
		for (Noktal::ControlEvent* ev : list->events ()) {
			if (ev->when.samples () == s) {
				return ev->value;
			}
		}
		return -1.0;
	};
	/* outside the range, and at its ends: as before */
	EXPECT_DOUBLE_EQ (0.5, value_at (sr / 2));
	EXPECT_DOUBLE_EQ (0.25, value_at (sr * 5 / 2));
	EXPECT_NEAR (0.5, value_at (sr), 1e-6);
	EXPECT_NEAR (outer_end, value_at (2 * sr), 1e-6);
	/* inside: the point and the inner guard points rose together, by one
	 * common factor (a gain moves by a ratio) */
	const double raised = value_at (sr * 3 / 2);
	EXPECT_GT (line->model_to_view_fraction (raised), line->model_to_view_fraction (0.5) + 1.0 / (line->height () - 4.0));
	EXPECT_NEAR (raised / 0.5, value_at (sr + 64) / 0.5, 1e-3);
	EXPECT_GT (value_at (2 * sr - 64), outer_end);
	EXPECT_EQ (depth + 1, session->undo_depth ());

	editor ()->undo ();
	EXPECT_EQ (3u, list->size ());
	EXPECT_DOUBLE_EQ (0.5, value_at (sr * 3 / 2));
	sel.clear ();
	list->clear ();
	rtv->show_gain_automation (false);
}

/* Nudging selected points moves them by the nudge distance, never onto or
 * past a neighbour; a nudge that moves no point records nothing, and one
 * point moved takes the playhead with it. */
TEST_F (AutomationLaneTest, NudgedPointsKeepTheirOrder)
{
	RouteTimeAxisView* rtv = import_stereo ("Nudged");
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::AutomationList> list = rtv->route ()->gain_control ()->alist ();
	std::shared_ptr<AutomationTimeAxisView> atv = rtv->gain_automation_row ();
	rtv->show_gain_automation (true);
	ASSERT_TRUE (settle ());
	const samplecnt_t sr = session->sample_rate ();
	const samplecnt_t d = editor ()->region_nudge_distance ().samples ();
	ASSERT_EQ (5 * sr, d);
	list->clear ();
	for (int s : { 1, 3, 10 }) {
		list->add (timepos_t ((samplepos_t) (s * sr)), 0.5, false, false);
	}
	std::shared_ptr<AutomationLine> line = atv->line ();
	ASSERT_TRUE (wait_for ([&] { return line->npoints () == 3; }));
	auto times = [&] () {
		std::vector<long> v;
		for (auto const& e : list->events ()) {
			v.push_back (lrint ((double) e->when.samples () / sr));
		}
		return v;
	};
	struct Case {
		const char* what;
		uint32_t point;
		bool forward;
		std::vector<long> expected; /* seconds */
		const char* undo;           /* null: no step */
	};
	const Case cases[] = {
		{ "onto its successor", 0, true, { 1, 3, 10 }, nullptr },
		{ "short of its successor", 1, true, { 1, 8, 10 }, "nudge automation forward" },
		{ "back past its predecessor", 1, false, { 1, 3, 10 }, nullptr },
		{ "back, clear of its predecessor", 2, false, { 1, 3, 5 }, "nudge automation backward" },
	};
	for (Case const& c : cases) {
		ASSERT_TRUE (wait_for ([&] { return line->npoints () == 3; }));
		editor ()->get_selection ().clear ();
		editor ()->get_selection ().set (line->nth (c.point));
		const uint32_t depth = session->undo_depth ();
		if (c.forward) {
			editor ()->nudge_forward (false, false);
		} else {
			editor ()->nudge_backward (false, false);
		}
		EXPECT_EQ (c.expected, times ()) << c.what;
		EXPECT_EQ (depth + (c.undo ? 1 : 0), session->undo_depth ()) << c.what;
		if (c.undo) {
			EXPECT_EQ (c.undo, session->next_undo ()) << c.what;
			const samplepos_t at = (samplepos_t) (c.expected[c.point] * sr);
			EXPECT_TRUE (wait_for ([&] { return session->transport_sample () == at; })) << c.what << ": the playhead follows the point";
			session->undo (1);
			EXPECT_EQ ((std::vector<long> { 1, 3, 10 }), times ()) << c.what;
		}
	}
	editor ()->get_selection ().clear ();
	list->clear ();
}

/* A click on a lane's line between two points, in the tools that select by
 * clicks (grab and internal edit, not range or draw), selects those two
 * points (a "Button Selection" step); the toggle modifier flips them, a
 * plain click sets them (the point it adds between them stays out), and a
 * double press changes nothing. */
TEST_F (AutomationLaneTest, ClickOnTheLineSelectsThePointsBesideIt)
{
	RouteTimeAxisView* rtv = import_stereo ("Picked");
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::AutomationList> list = rtv->route ()->gain_control ()->alist ();
	std::shared_ptr<AutomationTimeAxisView> atv = rtv->gain_automation_row ();
	ASSERT_TRUE (atv);
	rtv->show_gain_automation (true);
	ASSERT_TRUE (settle ());
	std::shared_ptr<AutomationLine> line = atv->line ();
	Selection& sel = editor ()->get_selection ();
	const samplepos_t spp = editor ()->samples_per_pixel ();
	const samplepos_t a = 100 * spp, b = 200 * spp, c = 300 * spp;
	auto fill = [&] () {
		list->clear ();
		for (samplepos_t s : { a, b, c }) {
			list->add (timepos_t (s), 0.5, false, false);
		}
		sel.clear ();
		return wait_for ([&] { return line->npoints () == 3 && !line->reset_pending (); });
	};
	/* the times of the selected points' events */
	auto selected = [&] () {
		std::vector<samplepos_t> v;
		for (ControlPoint* cp : sel.points) {
			v.push_back (cp->model ()->when.samples ());
		}
		std::sort (v.begin (), v.end ());
		return v;
	};
	/* the drawn line (flat, through the points) x px into the lane */
	auto on_line = [&] (double x) { return line->canvas_group ()->item_to_window (Duple (x, line->nth (0)->get_y ())); };
	using Times = std::vector<samplepos_t>;

	struct {
		MouseMode mode;
		bool selects;
		const char* what;
	} const modes[] = {
		{ MouseObject, true, "grab" },
		{ MouseContent, true, "internal edit" },
		{ MouseRange, false, "range" },
		{ MouseDraw, false, "draw" },
	};
	/* the time of the one event of the list that is none of a, b and c */
	auto added = [&] () {
		Times v;
		for (Noktal::ControlEvent* e : list->events ()) {
			if (e->when.samples () != a && e->when.samples () != b && e->when.samples () != c) {
				v.push_back (e->when.samples ());
			}
		}
		return v;
	};
	for (auto const& m : modes) {
		SCOPED_TRACE (m.what);
		editor ()->set_mouse_mode (m.mode, true);
		ASSERT_TRUE (fill ());
		/* the press selects the two beside it (a drag would move them) */
		pointer (GDK_BUTTON_PRESS, on_line (150));
		EXPECT_EQ (m.selects ? (Times { a, b }) : Times (), selected ());
		pointer (GDK_BUTTON_RELEASE, on_line (150), GDK_BUTTON1_MASK);
		if (m.selects) {
			/* a click without a move adds a point between the two, and
			 * that new point is then the selection */
			EXPECT_EQ (4u, list->size ());
			ASSERT_EQ (1u, added ().size ());
			EXPECT_EQ (added (), selected ());
		}
	}

	editor ()->set_mouse_mode (MouseObject, true);
	ASSERT_TRUE (fill ());
	const guint primary = Zedor2ezu::Keyboard::PrimaryModifier;
	/* (a click that adds a point is an undo step, which starts the
	 * selection's history afresh: only the toggles count its steps) */
	struct {
		double x;
		guint state;
		Times expected;
		const char* what;
	} const clicks[] = {
		{ 250, primary, { b, c }, "toggled on" },
		{ 150, primary, { a, c }, "the first on, the middle off" },
		{ 250, primary, { a, b }, "the middle on, the last off" },
		{ 250, 0, {}, "a plain click adds a point and selects it" },
	};
	for (auto const& k : clicks) {
		SCOPED_TRACE (k.what);
		const size_t history = editor ()->selection_history_size ();
		click (on_line (k.x), k.state);
		EXPECT_EQ (k.state ? k.expected : added (), selected ());
		if (k.state) {
			EXPECT_EQ (history + 1, editor ()->selection_history_size ());
		}
		ASSERT_TRUE (wait_for ([&] { return !line->reset_pending (); }));
	}
	/* only the plain click added a point */
	EXPECT_EQ (4u, list->size ());

	/* the second press of a double click */
	{
		const size_t history = editor ()->selection_history_size ();
		const Duple w = on_line (150);
		GdkEvent ev = {};
		ev.button.type = GDK_2BUTTON_PRESS;
		ev.button.time = (event_time += 100);
		ev.button.x = w.x;
		ev.button.y = w.y;
		ev.button.button = 1;
		editor ()->get_canvas ()->handle_event (&ev);
		ev.button.type = GDK_BUTTON_RELEASE;
		ev.button.time = (event_time += 10);
		ev.button.state = GDK_BUTTON1_MASK;
		editor ()->get_canvas ()->handle_event (&ev);
		EXPECT_EQ (added (), selected ());
		EXPECT_EQ (4u, list->size ());
		EXPECT_EQ (history, editor ()->selection_history_size ());
	}
	sel.clear ();
	list->clear ();
	rtv->show_gain_automation (false);
}

/* A drag over a lane's empty part: with the grab and internal edit tools
 * a band that selects the points inside it (and adds none), with the range
 * tool a time range on that lane alone. */
TEST_F (AutomationLaneTest, DragOverALaneSelectsItsPointsOrItsTime)
{
	RouteTimeAxisView* rtv = import_stereo ("Swept");
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::AutomationList> list = rtv->route ()->gain_control ()->alist ();
	std::shared_ptr<AutomationTimeAxisView> atv = rtv->gain_automation_row ();
	ASSERT_TRUE (atv);
	rtv->show_gain_automation (true);
	ASSERT_TRUE (settle ());
	std::shared_ptr<AutomationLine> line = atv->line ();
	Selection& sel = editor ()->get_selection ();
	const samplepos_t spp = editor ()->samples_per_pixel ();
	const samplepos_t a = 100 * spp, b = 200 * spp, c = 300 * spp;
	using Times = std::vector<samplepos_t>;
	auto selected = [&] () {
		Times v;
		for (ControlPoint* cp : sel.points) {
			v.push_back (cp->model ()->when.samples ());
		}
		std::sort (v.begin (), v.end ());
		return v;
	};
	auto at = [&] (double x, double y) { return line->canvas_group ()->item_to_window (Duple (x, y)); };

	struct {
		MouseMode mode;
		Times points;
		bool range;
		const char* what;
	} const tools[] = {
		{ MouseObject, { b }, false, "grab" },
		{ MouseContent, { b }, false, "internal edit" },
		{ MouseRange, {}, true, "range" },
	};
	for (auto const& t : tools) {
		SCOPED_TRACE (t.what);
		editor ()->set_mouse_mode (t.mode, true);
		list->clear ();
		for (samplepos_t s : { a, b, c }) {
			list->add (timepos_t (s), 0.5, false, false);
		}
		sel.clear ();
		ASSERT_TRUE (wait_for ([&] { return line->npoints () == 3 && !line->reset_pending (); }));
		/* from near the bottom, well below the flat line, over the middle
		 * point to above it */
		const double low = line->height () - 3.0;
		const double high = line->nth (1)->get_y () - 6.0;
		pointer (GDK_BUTTON_PRESS, at (150, low));
		for (int i = 1; i <= 10; ++i) {
			pointer (GDK_MOTION_NOTIFY, at (150 + 10 * i, t.range ? low : low + (high - low) * i / 10));
		}
		pointer (GDK_BUTTON_RELEASE, at (250, t.range ? low : high));
		ASSERT_TRUE (settle ());
		EXPECT_EQ (3u, list->size ()) << "the press added a point";
		EXPECT_EQ (t.points, selected ());
		if (t.range) {
			ASSERT_FALSE (sel.time.empty ());
			EXPECT_NEAR ((double) (150 * spp), (double) sel.time.start_time ().samples (), (double) spp);
			EXPECT_NEAR ((double) (250 * spp), (double) sel.time.end_time ().samples (), (double) spp);
			ASSERT_EQ (1u, sel.tracks.size ());
			EXPECT_EQ (atv.get (), sel.tracks.front ()) << "the range is not the lane's alone";
		} else {
			EXPECT_TRUE (sel.time.empty ());
		}
	}
	editor ()->set_mouse_mode (MouseObject, true);
	sel.clear ();
	list->clear ();
	rtv->show_gain_automation (false);
}

/* A drag of the segment between two points still moves those two, as one
 * undo step, and leaves them selected. */
TEST_F (AutomationLaneTest, DraggedSegmentKeepsItsPointsSelected)
{
	RouteTimeAxisView* rtv = import_stereo ("Dragged");
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::AutomationList> list = rtv->route ()->gain_control ()->alist ();
	std::shared_ptr<AutomationTimeAxisView> atv = rtv->gain_automation_row ();
	ASSERT_TRUE (atv);
	rtv->show_gain_automation (true);
	ASSERT_TRUE (settle ());
	std::shared_ptr<AutomationLine> line = atv->line ();
	const samplepos_t spp = editor ()->samples_per_pixel ();
	list->clear ();
	for (int px : { 100, 200, 300 }) {
		list->add (timepos_t ((samplepos_t) px * spp), 0.5, false, false);
	}
	ASSERT_TRUE (wait_for ([&] { return line->npoints () == 3 && !line->reset_pending (); }));
	const uint32_t depth = session->undo_depth ();

	const Duple from = line->canvas_group ()->item_to_window (Duple (150, line->nth (0)->get_y ()));
	const Duple to (from.x, from.y + 20);
	pointer (GDK_BUTTON_PRESS, from);
	pointer (GDK_MOTION_NOTIFY, Duple (from.x, from.y + 10));
	pointer (GDK_MOTION_NOTIFY, to);
	pointer (GDK_BUTTON_RELEASE, to);

	ASSERT_EQ (3u, list->size ());
	auto value_of = [&] (int n) { return (*std::next (list->begin (), n))->value; };
	EXPECT_LT (value_of (0), 0.5);
	EXPECT_NEAR (value_of (0), value_of (1), 1e-6);
	EXPECT_EQ (0.5, value_of (2));
	EXPECT_EQ (depth + 1, session->undo_depth ());
	EXPECT_EQ ("automation range move", session->next_undo ());

	PointSelection const& points = editor ()->get_selection ().points;
	ASSERT_EQ (2u, points.size ());
	std::vector<Noktal::ControlEvent*> events;
	for (ControlPoint* cp : points) {
		events.push_back (cp->model ());
	}
	std::sort (events.begin (), events.end (), [] (Noktal::ControlEvent* x, Noktal::ControlEvent* y) { return x->when < y->when; });
	EXPECT_EQ (*list->begin (), events[0]);
	EXPECT_EQ (*std::next (list->begin ()), events[1]);

	editor ()->get_selection ().clear ();
	list->clear ();
	rtv->show_gain_automation (false);
}

/* The right button on the bar of a frequency or note control offers what
 * suits its range: halve and double a frequency, pick a note on a keyboard
 * for an audible range (above 40 Hz) or for a MIDI-note control, and
 * tempo-synced rates for a range reaching below 1 Hz. A note picked sets
 * its frequency (equal temperament from 440 Hz at note 69) or its number,
 * within the range; a cancelled dialog changes nothing. */
TEST_F (AutomationLaneTest, BarMenuOffersNotesForFrequenciesAndNotes)
{
	auto control = [] (VELMOR::ParameterDescriptor::Unit unit, float lower, float upper, float normal) {
		VELMOR::ParameterDescriptor d;
		d.unit = unit;
		d.lower = lower;
		d.upper = upper;
		d.normal = normal;
		d.logarithmic = unit == VELMOR::ParameterDescriptor::HZ;
		d.update_steps ();
		Noktal::Parameter p (VELMOR::PluginAutomation, 0, 0);
		return std::shared_ptr<VELMOR::AutomationControl> (new VELMOR::AutomationControl (*session, p, d, std::shared_ptr<VELMOR::AutomationList> (), "freq"));
	};
	/* the menu the press put on the screen, with its items' labels */
	auto shown_menu = [] () -> Gtk::Menu* {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			Gtk::Menu* m = dynamic_cast<Gtk::Menu*> (w->get_child ());
			if (m && w->get_mapped ()) {
				return m;
			}
		}
		return nullptr;
	};
	auto labels = [] (Gtk::Menu* m) {
		std::vector<std::string> out;
		for (Gtk::Widget* w : m->get_children ()) {
			if (Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w)) {
				out.push_back (i->get_label ());
			}
		}
		return out;
	};
	std::vector<std::string> beats;
	for (int n = 1; n <= 16; ++n) {
		beats.push_back (n == 1 ? "Set to 1 beat" : "Set to " + std::to_string (n) + " beats");
	}
	auto with = [] (std::vector<std::string> a, std::vector<std::string> const& b) {
		a.insert (a.end (), b.begin (), b.end ());
		return a;
	};
	struct Case {
		const char* what;
		VELMOR::ParameterDescriptor::Unit unit;
		float lower, upper;
		std::vector<std::string> items;
	};
	const Case cases[] = {
		{ "a slow rate", VELMOR::ParameterDescriptor::HZ, 0.1f, 20.f, with ({ "Halve", "Double" }, beats) },
		{ "an audible range", VELMOR::ParameterDescriptor::HZ, 20.f, 20000.f, { "Halve", "Double", "Select Note..." } },
		{ "both", VELMOR::ParameterDescriptor::HZ, 0.01f, 20000.f, with ({ "Halve", "Double", "Select Note..." }, beats) },
		{ "a MIDI note", VELMOR::ParameterDescriptor::MIDI_NOTE, 0.f, 127.f, { "Select Note..." } },
		{ "no unit", VELMOR::ParameterDescriptor::NONE, 0.f, 1.f, {} },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		std::shared_ptr<VELMOR::AutomationControl> ac = control (c.unit, c.lower, c.upper, c.lower);
		std::shared_ptr<AutomationController> ctl = AutomationController::create (ac->parameter (), ac->desc (), ac, false);
		GdkEventButton ev = {};
		ev.type = GDK_BUTTON_RELEASE;
		ev.button = 3;
		/* (the menu's grab at the server's present time) */
		ev.time = GDK_CURRENT_TIME;
		EXPECT_EQ (!c.items.empty (), ctl->on_button_release (&ev));
		if (c.items.empty ()) {
			continue;
		}
		Gtk::Menu* m = nullptr;
		ASSERT_TRUE (wait_for ([&] { return (m = shown_menu ()) != nullptr; }));
		EXPECT_EQ (c.items, labels (m));
		m->popdown ();
		ev.button = 1;
		EXPECT_FALSE (ctl->on_button_release (&ev)) << "the first button shows no menu";
	}

	/* the note picked: its frequency, its number, clamped, or nothing when cancelled */
	struct Pick {
		const char* what;
		VELMOR::ParameterDescriptor::Unit unit;
		float lower, upper;
		int note;
		int response;
		double value;
	};
	const Pick picks[] = {
		{ "A4", VELMOR::ParameterDescriptor::HZ, 20.f, 20000.f, 69, Gtk::RESPONSE_OK, 440.0 },
		{ "middle C", VELMOR::ParameterDescriptor::HZ, 20.f, 20000.f, 60, Gtk::RESPONSE_OK, 261.6256 },
		{ "below the range", VELMOR::ParameterDescriptor::HZ, 100.f, 20000.f, 12, Gtk::RESPONSE_OK, 100.0 },
		{ "a note number", VELMOR::ParameterDescriptor::MIDI_NOTE, 0.f, 127.f, 64, Gtk::RESPONSE_OK, 64.0 },
		{ "cancelled", VELMOR::ParameterDescriptor::HZ, 20.f, 20000.f, 69, Gtk::RESPONSE_CANCEL, 1000.0 },
	};
	for (Pick const& p : picks) {
		SCOPED_TRACE (p.what);
		std::shared_ptr<VELMOR::AutomationControl> ac = control (p.unit, p.lower, p.upper, p.lower);
		ac->set_value (p.unit == VELMOR::ParameterDescriptor::HZ ? 1000.0 : 10.0, ZELT::Controllable::NoGroup);
		const double before = ac->get_value ();
		std::shared_ptr<AutomationController> ctl = AutomationController::create (ac->parameter (), ac->desc (), ac, false);
		bool answered = false;
		/* once the dialog is up: a key of its keyboard, then the answer */
		sigc::connection tick = Glib::signal_timeout ().connect ([&] () {
			NoteSelectDialog* d = test_support::find_toplevel<NoteSelectDialog> ([] (NoteSelectDialog* d) { return d->is_visible (); });
			if (!d) {
				return true;
			}
			d->keyboard ().NoteOn (p.note, 100);
			answered = true;
			d->response (p.response);
			return false;
		}, 20);
		ctl->run_note_select_dialog ();
		tick.disconnect ();
		ASSERT_TRUE (answered);
		if (p.response == Gtk::RESPONSE_OK) {
			EXPECT_NEAR (p.value, ac->get_value (), 1e-3);
		} else {
			EXPECT_EQ (before, ac->get_value ());
		}
		EXPECT_FALSE (test_support::find_toplevel<NoteSelectDialog> ([] (NoteSelectDialog* d) { return d->is_visible (); })) << "the dialog went";
	}
}

/* A line maps values through its parameter's own law (a logarithmic
 * frequency puts its geometric middle half way up), sizes its squares
 * by the row's height, offers the value entry only for parameters whose
 * values can be typed, draws its edges at the list's value there when
 * events lie outside the part shown, and skips (with a warning) an event
 * that has no place on it. */
TEST_F (AutomationLaneTest, LineFollowsTheLawHeightAndEdgesOfItsList)
{
	RouteTimeAxisView* rtv = import_stereo ("Law");
	ASSERT_TRUE (rtv);
	std::shared_ptr<AutomationTimeAxisView> gain = rtv->gain_automation_row ();
	ASSERT_TRUE (gain);
	VelmorCanvas::Container& parent = *gain->line ()->canvas_group ();

	VELMOR::ParameterDescriptor freq;
	freq.type = VELMOR::PluginAutomation;
	freq.lower = 20;
	freq.upper = 20000;
	freq.logarithmic = true;
	auto flist = std::make_shared<VELMOR::AutomationList> (Noktal::Parameter (VELMOR::PluginAutomation, 0, 3), freq);
	EditorAutomationLine fl ("freq", rtv, parent, flist, freq);
	EXPECT_NEAR (0.5, fl.model_to_view_fraction (sqrt (20.0 * 20000.0)), 1e-4);
	EXPECT_NEAR (1000.0, fl.view_to_model_fraction (fl.model_to_view_fraction (1000.0)), 0.05);
	EXPECT_FALSE (fl.value_typeable ()) << "a plug-in parameter";
	EXPECT_TRUE (gain->line ()->value_typeable ()) << "the fader";
	/* which kinds of value a point's entry takes, by the parameter's kind:
	 * every kind the engine knows, those listed typeable and no other */
	const std::set<VELMOR::AutomationType> typeable = {
		VELMOR::GainAutomation, VELMOR::PanAzimuthAutomation, VELMOR::PanElevationAutomation,
		VELMOR::PanWidthAutomation, VELMOR::PanFrontBackAutomation, VELMOR::PanLFEAutomation,
		VELMOR::MidiCCAutomation, VELMOR::MidiPitchBenderAutomation, VELMOR::MidiChannelPressureAutomation,
		VELMOR::MidiNotePressureAutomation, VELMOR::FadeInAutomation, VELMOR::FadeOutAutomation,
		VELMOR::EnvelopeAutomation, VELMOR::TrimAutomation, VELMOR::PhaseAutomation,
		VELMOR::MonitoringAutomation, VELMOR::BusSendLevel, VELMOR::BusSendEnable,
		VELMOR::MainOutVolume, VELMOR::SurroundSendLevel, VELMOR::InsertReturnLevel,
		VELMOR::PanSurroundX, VELMOR::PanSurroundY, VELMOR::PanSurroundZ,
		VELMOR::PanSurroundSize, VELMOR::PanSurroundSnap, VELMOR::PanSurroundElevationEnable,
		VELMOR::SendLevelAutomation, VELMOR::SendEnableAutomation, VELMOR::SendAzimuthAutomation,
		VELMOR::BusSendPanEnable, VELMOR::BusSendPoint, VELMOR::MasterSendEnable,
		VELMOR::PanSurroundStereoMode,
	};
	/* the velocity lane edits velocities; the zones and the ramp are
	 * chosen, not typed */
	for (VELMOR::AutomationType t : { VELMOR::MidiVelocityAutomation, VELMOR::PanSurroundZones, VELMOR::PanSurroundRamp, VELMOR::SoloAutomation, VELMOR::MuteAutomation, VELMOR::MidiPgmChangeAutomation, VELMOR::RecEnableAutomation }) {
		EXPECT_EQ (0u, typeable.count (t));
	}
	for (int k = VELMOR::NullAutomation; k <= VELMOR::MidiVelocityAutomation; ++k) {
		const VELMOR::AutomationType t = (VELMOR::AutomationType) k;
		VELMOR::ParameterDescriptor d;
		d.type = t;
		auto klist = std::make_shared<VELMOR::AutomationList> (Noktal::Parameter (t), d);
		EditorAutomationLine kl ("kind", rtv, parent, klist, d);
		EXPECT_EQ (typeable.count (t) == 1, kl.value_typeable ()) << k << " " << VELMOR::EventTypeMap::instance ().to_symbol (Noktal::Parameter (t));
	}

	struct {
		uint32_t height;
		double side;
	} const sizes[] = {
		{ TimeAxisView::preset_height (TimeAxisView::HeightLarger) + 1, 10 },
		{ TimeAxisView::preset_height (TimeAxisView::HeightLarger), 8 },
		{ TimeAxisView::preset_height (TimeAxisView::HeightNormal) + 1, 8 },
		{ TimeAxisView::preset_height (TimeAxisView::HeightNormal), 6 },
	};
	ASSERT_EQ (1.f, UIConfiguration::instance ().get_ui_scale ());
	for (auto const& c : sizes) {
		fl.set_height (c.height);
		EXPECT_EQ (c.side, fl.control_point_box_size ()) << c.height;
	}

	/* 0 at 0, 1 at 1 s, 0 at 2 s, 1 at 3 s; shown from 0.5 s for 2 s */
	VELMOR::ParameterDescriptor pan (Noktal::Parameter (VELMOR::PanAzimuthAutomation));
	auto plist = std::make_shared<VELMOR::AutomationList> (Noktal::Parameter (VELMOR::PanAzimuthAutomation), pan);
	for (int k = 0; k < 4; ++k) {
		plist->fast_simple_add (timepos_t ((samplepos_t) (48000 * k)), (k % 2) ? pan.upper : pan.lower);
	}
	EditorAutomationLine pl ("pan", rtv, parent, plist, pan);
	pl.set_height (100);
	pl.set_offset (timepos_t ((samplepos_t) 24000));
	pl.set_maximum_time (timepos_t ((samplepos_t) 96000));
	ASSERT_EQ (2u, pl.npoints ());
	const double mid = pl.y_of_fraction (pl.model_to_view_fraction ((pan.lower + pan.upper) / 2));
	VelmorCanvas::Points const& pts = pl.line_item ()->get ();
	ASSERT_GE (pts.size (), 4u);
	EXPECT_EQ (0.0, pts.front ().x);
	EXPECT_NEAR (mid, pts.front ().y, 1.0) << "the list's value at the left edge";
	EXPECT_NEAR (pl.x_of_time (timepos_t ((samplepos_t) 120000)), pts.back ().x, 0.5);
	EXPECT_NEAR (mid, pts.back ().y, 1.0) << "the list's value at the right edge";
	/* a point dragged right stops a sample short of the part's end */
	ControlPoint* last = pl.nth (1);
	const float f = pl.model_to_view_fraction (last->model ()->value);
	pl.start_drag_single (last, last->get_x (), f);
	pl.drag_motion (timecnt_t ((samplepos_t) 100000), f, false, false);
	EXPECT_EQ (120000 - 1, last->drag_when ().samples ());
	pl.end_drag_aborted ();

	/* points less than a pixel apart keep their order and their own
	 * places, and each place leads back to its point's time */
	const double zoom = 300;
	auto clist = std::make_shared<VELMOR::AutomationList> (Noktal::Parameter (VELMOR::PanAzimuthAutomation), pan);
	for (samplepos_t at : { 48000, 48100, 48200, 48299 }) {
		clist->fast_simple_add (timepos_t (at), pan.lower);
	}
	EditorAutomationLine cl ("close", rtv, parent, clist, pan);
	cl.set_height (100);
	cl.set_samples_per_pixel (zoom);
	ASSERT_EQ (4u, cl.npoints ());
	for (uint32_t n = 0; n < 4; ++n) {
		const samplepos_t at = cl.nth (n)->model ()->when.samples ();
		EXPECT_DOUBLE_EQ (at / zoom, cl.nth (n)->get_x ()) << n;
		EXPECT_EQ (at, cl.time_of_x (cl.nth (n)->get_x ()).samples ()) << n;
		if (n) {
			EXPECT_LT (cl.nth (n - 1)->get_x (), cl.nth (n)->get_x ()) << n;
		}
	}

	/* a list switched to linear from its logarithmic default is drawn
	 * evenly over its range; a range of no width leaves its values
	 * nowhere to go */
	VELMOR::ParameterDescriptor flat = freq;
	flat.upper = flat.lower;
	auto nlist = std::make_shared<VELMOR::AutomationList> (Noktal::Parameter (VELMOR::PluginAutomation, 0, 4), freq);
	ASSERT_TRUE (nlist->set_interpolation (Noktal::ControlList::Linear));
	nlist->fast_simple_add (timepos_t ((samplepos_t) 0), 20);
	nlist->fast_simple_add (timepos_t ((samplepos_t) 48000), 20);
	EditorAutomationLine linear ("linear", rtv, parent, nlist, freq);
	EXPECT_NEAR (0.5, linear.model_to_view_fraction (10010.0), 1e-6);
	test_support::Messages msgs;
	EditorAutomationLine nl ("broken", rtv, parent, nlist, flat);
	nl.set_height (100);
	EXPECT_EQ (0u, nl.npoints ());
	EXPECT_TRUE (msgs.any_warning_contains ("Ignoring illegal points on EditorAutomationLine \"broken\""));
}

/* While points are dragged they keep the size the row's height gives
 * them, at any UI scale, the points pushed along included; and the line
 * keeps its ends: on a line showing part of its list, at the list's own
 * values at the part's edges, the right one where the part ends. */
TEST_F (AutomationLaneTest, DraggedPointsKeepTheirSizeAndTheLineItsEnds)
{
	RouteTimeAxisView* rtv = import_stereo ("Sizes");
	ASSERT_TRUE (rtv);
	std::shared_ptr<AutomationTimeAxisView> gain = rtv->gain_automation_row ();
	ASSERT_TRUE (gain);
	VelmorCanvas::Container& parent = *gain->line ()->canvas_group ();
	UIConfiguration& ui (UIConfiguration::instance ());
	const int32_t scale_was = ui.get_font_scale ();

	VELMOR::ParameterDescriptor pan (Noktal::Parameter (VELMOR::PanAzimuthAutomation));
	for (double scale : { 1.0, 2.0 }) {
		ui.set_font_scale ((int32_t) (102400 * scale));
		const uint32_t heights[] = {
			TimeAxisView::preset_height (TimeAxisView::HeightNormal),
			TimeAxisView::preset_height (TimeAxisView::HeightLarge),
			TimeAxisView::preset_height (TimeAxisView::HeightLarger) + 1,
		};
		for (uint32_t h : heights) {
			SCOPED_TRACE (testing::Message () << "scale " << scale << ", height " << h);
			/* 0 at 0, 1 at 1 s, 0 at 2 s, 1 at 3 s; shown from 0.5 s for 2 s */
			auto list = std::make_shared<VELMOR::AutomationList> (Noktal::Parameter (VELMOR::PanAzimuthAutomation), pan);
			for (int k = 0; k < 4; ++k) {
				list->fast_simple_add (timepos_t ((samplepos_t) (48000 * k)), (k % 2) ? pan.upper : pan.lower);
			}
			EditorAutomationLine line ("sizes", rtv, parent, list, pan);
			line.set_height (h);
			line.set_offset (timepos_t ((samplepos_t) 24000));
			line.set_maximum_time (timepos_t ((samplepos_t) 96000));
			ASSERT_EQ (2u, line.npoints ());
			const double side = line.control_point_box_size ();
			ASSERT_EQ (side, line.nth (0)->size ());
			ASSERT_EQ (side, line.nth (1)->size ());
			const double mid = line.y_of_fraction (line.model_to_view_fraction ((pan.lower + pan.upper) / 2));
			const double right = line.x_of_time (timepos_t ((samplepos_t) 120000));

			/* the first point a quarter of a second later and lower, the
			 * second one pushed along */
			ControlPoint* cp = line.nth (0);
			const float f = line.model_to_view_fraction (cp->model ()->value);
			line.start_drag_single (cp, cp->get_x (), f);
			line.drag_motion (timecnt_t ((samplepos_t) 12000), f - 0.3f, false, true);
			ASSERT_EQ (60000, cp->drag_when ().samples ());
			ASSERT_EQ (108000, line.nth (1)->drag_when ().samples ()) << "pushed";
			EXPECT_EQ (side, cp->size ()) << "the dragged point";
			EXPECT_EQ (side, line.nth (1)->size ()) << "the pushed point";
			VelmorCanvas::Points const& pts = line.line_item ()->get ();
			ASSERT_EQ (4u, pts.size ());
			EXPECT_EQ (0.0, pts.front ().x);
			EXPECT_NEAR (mid, pts.front ().y, 1.0) << "the list's value at the left edge, as before the drag";
			EXPECT_NEAR (cp->get_y (), pts[1].y, 1e-9);
			EXPECT_NEAR (right, pts.back ().x, 0.5) << "the line ends where the part does";
			EXPECT_NEAR (mid, pts.back ().y, 1.0);
			line.end_drag_aborted ();
		}
	}
	ui.set_font_scale (scale_was);
	ASSERT_TRUE (settle ());
}

/* A point added on a lane goes on the grid; with "new points on the
 * lane" it takes the value the line already has there; adding to the
 * control just touched keeps its lanes from hiding. */
TEST_F (AutomationLaneTest, PointAddedOnALaneSnapsFollowsTheLineAndKeepsLanesUp)
{
	RouteTimeAxisView* rtv = import_stereo ("Added");
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::AutomationControl> gain = rtv->route ()->gain_control ();
	std::shared_ptr<VELMOR::AutomationList> list = gain->alist ();
	std::shared_ptr<AutomationTimeAxisView> atv = rtv->gain_automation_row ();
	ASSERT_TRUE (atv);
	rtv->show_gain_automation (true);
	ASSERT_TRUE (settle ());
	list->clear ();
	list->set_interpolation (Noktal::ControlList::Linear);
	list->fast_simple_add (timepos_t ((samplepos_t) 0), 1.0);
	list->fast_simple_add (timepos_t ((samplepos_t) 4 * 48000), 0.5);

	std::vector<bool> touched;
	sigc::connection c = RouteTimeAxisView::signal_ctrl_touched.connect ([&] (bool yn) { touched.push_back (yn); });
	auto controls = std::make_shared<VELMOR::AutomationControlList> ();
	controls->push_back (gain);
	session->set_controls (controls, gain->get_value (), ZELT::Controllable::NoGroup);
	ASSERT_EQ (std::dynamic_pointer_cast<ZELT::Controllable> (gain), session->recently_touched_controllable ());
	touched.clear ();

	editor ()->set_grid_type (GridTypeBar);
	editor ()->set_snap_mode (SnapNormal);
	UIConfiguration::instance ().set_new_automation_points_on_lane (true);
	/* near the third bar's start (at 120 bpm, 4/4: 2 s a bar), at the top of the lane */
	ASSERT_TRUE (atv->add_automation_event (timepos_t ((samplepos_t) (2 * 48000 + 300)), 2.0));
	UIConfiguration::instance ().set_new_automation_points_on_lane (false);
	editor ()->set_snap_mode (SnapOff);
	c.disconnect ();

	ASSERT_EQ (3u, list->events ().size ());
	auto mid = std::next (list->events ().begin ());
	EXPECT_EQ (2 * 48000, (*mid)->when.samples ()) << "on the bar line";
	EXPECT_NEAR (0.75, (*mid)->value, 1e-6) << "on the line, not at the pointer";
	EXPECT_EQ (std::vector<bool> { false }, touched);
	EXPECT_TRUE (session->dirty ());
}

/* A point clicked onto a lane with the snap modifier held has its
 * snapping turned around: with the grid on it stays where the pointer is. */
TEST_F (AutomationLaneTest, TheSnapModifierTurnsAClickedPointsSnappingAround)
{
	RouteTimeAxisView* rtv = import_stereo ("Snapped");
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::AutomationList> list = rtv->route ()->gain_control ()->alist ();
	std::shared_ptr<AutomationTimeAxisView> atv = rtv->gain_automation_row ();
	ASSERT_TRUE (atv);
	rtv->show_gain_automation (true);
	ASSERT_TRUE (settle ());
	editor ()->set_grid_type (GridTypeBar);
	/* near the third bar's start (at 120 bpm, 4/4: 2 s a bar) */
	samplepos_t const pointer = 2 * 48000 + 300;
	samplepos_t const bar = 2 * 48000;
	GdkEventButton plain = {};
	plain.type = GDK_BUTTON_PRESS;
	plain.button = 1;
	GdkEventButton held = plain;
	held.state = Zedor2ezu::Keyboard::snap_mod;
	struct Case {
		char const* what;
		SnapMode mode;
		GdkEventButton const* ev;
		samplepos_t at;
	} const cases[] = {
		{ "grid on", SnapNormal, &plain, bar },
		{ "grid on, snap modifier held", SnapNormal, &held, pointer },
		{ "grid off", SnapOff, &plain, pointer },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		list->clear ();
		editor ()->set_snap_mode (c.mode);
		ASSERT_TRUE (atv->add_automation_event (timepos_t (pointer), 2.0, reinterpret_cast<GdkEvent const*> (c.ev)));
		ASSERT_FALSE (list->events ().empty ());
		EXPECT_EQ (list->events ().back ()->when.samples (), c.at);
	}
	editor ()->set_snap_mode (SnapOff);
	list->clear ();
	rtv->show_gain_automation (false);
}

/* A line drawn into the lane of the control last touched (whose lane the
 * touch may have shown for a while) keeps that lane shown: the rows hear
 * that the touch ended; with the option off, or another control touched
 * last, they hear nothing. */
TEST_F (AutomationLaneTest, ALineDrawnIntoATouchedLaneCancelsItsAutoHide)
{
	RouteTimeAxisView* rtv = import_stereo ("DrawnTouched");
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::AutomationControl> gain = rtv->route ()->gain_control ();
	std::shared_ptr<VELMOR::AutomationControl> pan = rtv->route ()->pan_azimuth_control ();
	ASSERT_TRUE (pan);
	std::shared_ptr<AutomationTimeAxisView> atv = rtv->gain_automation_row ();
	ASSERT_TRUE (atv);
	rtv->show_gain_automation (true);
	ASSERT_TRUE (settle ());
	UIConfiguration& ui = UIConfiguration::instance ();
	bool const option_was = ui.get_automation_edit_cancels_auto_hide ();
	samplepos_t const spp = editor ()->samples_per_pixel ();
	double const h = atv->line ()->height ();

	struct Case {
		char const* what;
		bool option;
		std::shared_ptr<VELMOR::AutomationControl> touched;
		std::vector<bool> heard;
	} const cases[] = {
		{ "the lane's control touched last", true, gain, { false } },
		{ "the option off", false, gain, {} },
		{ "another control touched last", true, pan, {} },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		gain->alist ()->clear ();
		ui.set_automation_edit_cancels_auto_hide (c.option);
		auto controls = std::make_shared<VELMOR::AutomationControlList> ();
		controls->push_back (c.touched);
		session->set_controls (controls, c.touched->get_value (), ZELT::Controllable::NoGroup);
		ASSERT_EQ (std::dynamic_pointer_cast<ZELT::Controllable> (c.touched), session->recently_touched_controllable ());
		std::vector<bool> heard;
		sigc::connection con = RouteTimeAxisView::signal_ctrl_touched.connect ([&] (bool yn) { heard.push_back (yn); });
		std::unique_ptr<MergeableLine> merger (atv->make_merger ());
		ASSERT_TRUE (merger);
		Noktal::ControlList::OrderedPoints points;
		points.push_back (Noktal::ControlList::OrderedPoint (timepos_t (100 * spp), 0.25 * h));
		points.push_back (Noktal::ControlList::OrderedPoint (timepos_t (300 * spp), 0.75 * h));
		merger->merge_drawn_line (*editor (), *session, points, false);
		con.disconnect ();
		EXPECT_FALSE (gain->alist ()->events ().empty ()) << "the line was drawn";
		EXPECT_EQ (heard, c.heard);
	}
	ui.set_automation_edit_cancels_auto_hide (option_was);
	gain->alist ()->clear ();
	rtv->show_gain_automation (false);
}

/* A lane's line is drawn 2 px wide and takes the pointer within 4 px of it. */
TEST_F (AutomationLaneTest, LaneLineIsTwoPixelsWideAndReachesFourPixels)
{
	RouteTimeAxisView* rtv = import_stereo ("Wide");
	ASSERT_TRUE (rtv);
	std::shared_ptr<AutomationTimeAxisView> atv = rtv->gain_automation_row ();
	ASSERT_TRUE (atv);
	VelmorCanvas::PolyLine* item = atv->line ()->line_item ();
	ASSERT_TRUE (item);
	EXPECT_EQ (2.0, item->outline_width ());
	EXPECT_EQ (4.0, item->covers_threshold ());
}

/* A track removed takes what its lanes kept of themselves (their height
 * and whether they show) out of the saved GUI state. */
TEST_F (AutomationLaneTest, ARemovedTracksLanesLeaveNothingSaved)
{
	RouteTimeAxisView* rtv = import_stereo ("Removed");
	ASSERT_TRUE (rtv);
	std::shared_ptr<AutomationTimeAxisView> atv = rtv->gain_automation_row ();
	ASSERT_TRUE (atv);
	rtv->show_gain_automation (true);
	ASSERT_TRUE (settle ());
	std::string const id = atv->state_id ();
	ASSERT_FALSE (id.empty ());
	auto saved = [&id] {
		std::list<std::string> const ids = AxisView::gui_object_state ().all_ids ();
		return std::find (ids.begin (), ids.end (), id) != ids.end ();
	};
	ASSERT_TRUE (saved ()) << id << " was never saved";
	std::shared_ptr<VELMOR::Route> r = rtv->route ();
	atv.reset ();
	session->remove_route (r);
	r.reset ();
	ASSERT_TRUE (wait_for ([] { return !row_of ("Removed"); }));
	settle ();
	EXPECT_FALSE (saved ()) << id << " outlived its track";
}

/* A plug-in's lane goes with the plug-in, while its track stays: what the
 * lane kept in the GUI state goes with it; the track's own lanes keep
 * theirs. */
TEST_F (AutomationLaneTest, ARemovedPluginsLanesLeaveNothingSaved)
{
	RouteTimeAxisView* rtv = import_stereo ("Plugin gone");
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::Route> route = rtv->route ();
	if (!VELMOR::PluginManager::instance ().find_plugin (VELMOR::LV2, "urn:praxel:lv2/lv2/vq-eq/mono")) {
		VELMOR::PluginManager::instance ().refresh ();
	}
	VELMOR::PluginInfoPtr info = VELMOR::PluginManager::instance ().find_plugin (VELMOR::LV2, "urn:praxel:lv2/lv2/vq-eq/mono");
	ASSERT_TRUE (info);
	VELMOR::PluginPtr plugin = info->load (*session);
	ASSERT_TRUE (plugin);
	std::shared_ptr<VELMOR::PluginInsert> insert (new VELMOR::PluginInsert (*session, plugin));
	ASSERT_EQ (0, route->add_processor (insert, VELMOR::PreFader));
	std::shared_ptr<VELMOR::AutomationControl> trim;
	for (uint32_t i = 0; i < plugin->parameter_count (); ++i) {
		if (plugin->parameter_is_control (i) && plugin->parameter_symbol (i) == "trim") {
			trim = insert->plugin_control (i);
		}
	}
	ASSERT_TRUE (trim);
	rtv->show_automation (trim, true);
	rtv->show_gain_automation (true);
	ASSERT_TRUE (settle ());
	std::shared_ptr<AutomationTimeAxisView> atv = rtv->automation_child (trim->id ());
	ASSERT_TRUE (atv);
	std::string const id = atv->state_id ();
	std::string const gain_id = rtv->gain_automation_row ()->state_id ();
	auto saved = [] (std::string const& i) {
		std::list<std::string> const ids = AxisView::gui_object_state ().all_ids ();
		return std::find (ids.begin (), ids.end (), i) != ids.end ();
	};
	ASSERT_TRUE (saved (id)) << id << " was never saved";
	ASSERT_TRUE (saved (gain_id)) << gain_id << " was never saved";

	const ZELT::ID trim_id = trim->id ();
	trim.reset ();
	atv.reset ();
	ASSERT_EQ (0, route->remove_processor (insert));
	insert.reset ();
	ASSERT_TRUE (wait_for ([&] { return !rtv->automation_child (trim_id); }));
	settle ();
	EXPECT_FALSE (saved (id)) << id << " outlived its plug-in";
	EXPECT_TRUE (saved (gain_id)) << "the track's own lane";
	rtv->hide_all_automation ();
	ASSERT_TRUE (settle ());
}

/* The lanes of a track take their base colour from the theme's automation
 * colour of the kind of track (and follow a theme change); a MIDI track's
 * are the MIDI one's. */
TEST_F (AutomationLaneTest, LaneBaseTakesTheAutomationColourOfItsTrack)
{
	RouteTimeAxisView* rtv = import_stereo ("Coloured");
	ASSERT_TRUE (rtv);
	std::shared_ptr<AutomationTimeAxisView> atv = rtv->gain_automation_row ();
	ASSERT_TRUE (atv);
	rtv->show_gain_automation (true);
	ASSERT_TRUE (settle ());
	VelmorCanvas::Rectangle* base = dynamic_cast<VelmorCanvas::Rectangle*> (atv->base_item ());
	ASSERT_TRUE (base);
	UIConfiguration& ui = UIConfiguration::instance ();
	char const* const name = "audio automation track fill";
	uint32_t const was = ui.color (name);
	EXPECT_EQ (base->fill_color (), ui.color_mod (name, "automation track fill"));

	/* the theme's colour behind the name (through its alias) */
	std::string target = name;
	auto const alias = ui.alias_table ().find (name);
	if (alias != ui.alias_table ().end ()) {
		target = alias->second;
	}
	uint32_t const now = (was ^ 0x40808000) | 0xff;
	ui.set_color (target, now);
	ASSERT_EQ (now, ui.color (name)) << "the theme took no new colour";
	EXPECT_EQ (base->fill_color (), ui.color_mod (name, "automation track fill")) << "the base keeps the old theme's colour";
	ui.set_color (target, was);
	EXPECT_EQ (base->fill_color (), ui.color_mod (name, "automation track fill"));
	rtv->show_gain_automation (false);
}

/* A lane answers with its track's colour (the overview paints a row in
 * it), whichever the track takes next. */
TEST_F (AutomationLaneTest, LaneAnswersWithItsTracksColour)
{
	RouteTimeAxisView* rtv = import_stereo ("Tinted");
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::Route> route = rtv->route ();
	std::vector<std::shared_ptr<AutomationTimeAxisView>> lanes;
	for (std::shared_ptr<VELMOR::AutomationControl> c : std::vector<std::shared_ptr<VELMOR::AutomationControl>> { route->gain_control (), route->pan_azimuth_control () }) {
		ASSERT_TRUE (c);
		std::shared_ptr<AutomationTimeAxisView> atv = rtv->automation_row (c);
		ASSERT_TRUE (atv);
		lanes.push_back (atv);
	}
	for (uint32_t colour : { 0x2266aaffu, 0xc0401080u, 0x808080ffu ^ 0x01010100u }) {
		route->presentation_info ().set_color (colour);
		ASSERT_EQ (colour, route->presentation_info ().color ());
		for (std::shared_ptr<AutomationTimeAxisView> const& atv : lanes) {
			EXPECT_EQ (colour, atv->color ()) << std::hex << colour << " on the lane of " << atv->control ()->name ();
		}
	}
}

/* Renamed from its parameter, a lane of a track takes the name the track
 * gives that parameter, as its name, its header's label and its tip. */
TEST_F (AutomationLaneTest, LaneRenamedFromItsParameterTakesTheTracksName)
{
	RouteTimeAxisView* rtv = import_stereo ("Renamed");
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::Route> route = rtv->route ();
	for (std::shared_ptr<VELMOR::AutomationControl> c : std::vector<std::shared_ptr<VELMOR::AutomationControl>> {
	             route->gain_control (), route->trim_control (), route->mute_control (), route->pan_azimuth_control () }) {
		ASSERT_TRUE (c);
		std::shared_ptr<AutomationTimeAxisView> atv = rtv->automation_row (c);
		ASSERT_TRUE (atv);
		const std::string described = route->describe_parameter (atv->parameter ());
		SCOPED_TRACE (described);
		ASSERT_FALSE (described.empty ());
		atv->set_lane_name ("Stale");
		ASSERT_EQ ("Stale", atv->name ());
		atv->update_name_from_param ();
		EXPECT_EQ (described, atv->name ());
		EXPECT_EQ (described, std::string (atv->name_label.get_text ()));
		EXPECT_EQ (described, std::string (atv->controls_event_box ().get_tooltip_text ()));
	}
}

namespace {
/* a line whose ends stay put in time, as a region's envelope is */
class FixedEndsLine : public EditorAutomationLine
{
public:
	using EditorAutomationLine::EditorAutomationLine;
	void fix_ends () { set_sliding_ends (false); }
};
} // namespace

/* The squares of a line's points: half squares at the ends of a line
 * whose ends stay put, sides rounded to even, drawn in the line's
 * colours (or their own, or the selection's); a line in an explicit or
 * insensitive colour, and one that is insensitive shows no points. */
TEST_F (AutomationLaneTest, PointShapesAndLineColours)
{
	RouteTimeAxisView* rtv = import_stereo ("Shapes");
	ASSERT_TRUE (rtv);
	std::shared_ptr<AutomationTimeAxisView> gain = rtv->gain_automation_row ();
	ASSERT_TRUE (gain);
	VelmorCanvas::Container& parent = *gain->line ()->canvas_group ();
	UIConfiguration const& ui = UIConfiguration::instance ();

	VELMOR::ParameterDescriptor pan (Noktal::Parameter (VELMOR::PanAzimuthAutomation));
	auto list = std::make_shared<VELMOR::AutomationList> (Noktal::Parameter (VELMOR::PanAzimuthAutomation), pan);
	for (int k = 0; k < 3; ++k) {
		list->fast_simple_add (timepos_t ((samplepos_t) (48000 * k)), 0.5);
	}
	FixedEndsLine line ("shapes", rtv, parent, list, pan);
	line.fix_ends ();
	line.set_height (100);
	line.add_visibility (AutomationLine::ControlPoints);
	ASSERT_EQ (3u, line.npoints ());

	struct {
		uint32_t n;
		ControlPoint::ShapeType shape;
		bool slides;
	} const ends[] = {
		{ 0, ControlPoint::Start, false },
		{ 1, ControlPoint::Full, true },
		{ 2, ControlPoint::End, false },
	};
	for (auto const& c : ends) {
		ControlPoint* cp = line.nth (c.n);
		ASSERT_TRUE (cp && cp->item ()) << c.n;
		EXPECT_EQ (c.shape, cp->shape ()) << c.n;
		EXPECT_EQ (c.slides, cp->can_slide ()) << c.n;
		EXPECT_EQ ("Control Point", cp->item ()->name);
		VelmorCanvas::Rect const r = cp->item ()->get ();
		const double half = rint (cp->size () * 0.5);
		EXPECT_DOUBLE_EQ (c.shape == ControlPoint::Start ? cp->get_x () : cp->get_x () - half, r.x0) << c.n;
		EXPECT_DOUBLE_EQ (c.shape == ControlPoint::End ? cp->get_x () : cp->get_x () + half, r.x1) << c.n;
	}
	EXPECT_EQ (0.0, line.nth (0)->get_x ());

	/* sides round to even around the point, which stays where it is */
	ControlPoint* mid = line.nth (1);
	const double cx = mid->get_x (), cy = mid->get_y ();
	for (auto const& s : { std::make_pair (4.0, 4.0), std::make_pair (5.0, 4.0), std::make_pair (7.0, 8.0), std::make_pair (33.0, 32.0) }) {
		mid->set_size (s.first);
		VelmorCanvas::Rect const r = mid->item ()->get ();
		EXPECT_DOUBLE_EQ (s.second, r.x1 - r.x0) << s.first;
		EXPECT_DOUBLE_EQ (s.second, r.y1 - r.y0) << s.first;
		EXPECT_DOUBLE_EQ (cx, (r.x0 + r.x1) / 2) << s.first;
		EXPECT_DOUBLE_EQ (cy, (r.y0 + r.y1) / 2) << s.first;
	}

	/* points take the line's colour, the fill its colour at the alpha of
	 * the modifier named (none known: transparent) */
	line.set_line_color ("region automation line", "automation track fill");
	const uint32_t c = ui.color ("region automation line");
	EXPECT_EQ (c, line.get_line_color ());
	EXPECT_EQ ((c & 0xffffff00) + (uint32_t) std::trunc (ui.modifier ("automation track fill").a () * 255.0), line.get_line_fill_color ());
	EXPECT_NE (0u, line.get_line_fill_color () & 0xff);
	EXPECT_EQ (c, mid->item ()->outline_color ());
	EXPECT_EQ (line.get_line_fill_color (), mid->item ()->fill_color ());
	line.set_colors ();
	EXPECT_EQ (c & 0xffffff00, line.get_line_fill_color ()) << "the default fill modifier, unknown to the theme";
	/* selecting alone keeps the colours; the line's colour pass, or the
	 * line marking a selection, shows it */
	mid->set_selected (true);
	EXPECT_EQ (c, mid->item ()->outline_color ());
	EXPECT_EQ (line.get_line_fill_color (), mid->item ()->fill_color ());
	mid->set_color ();
	EXPECT_EQ (ui.color ("control point selected outline"), mid->item ()->outline_color ());
	EXPECT_EQ (ui.color ("control point selected fill"), mid->item ()->fill_color ());
	mid->set_selected (false);
	EXPECT_EQ (ui.color ("control point selected outline"), mid->item ()->outline_color ());
	line.set_selected_points (PointSelection ());
	EXPECT_EQ (c, mid->item ()->outline_color ()) << "deselected by the line";
	PointSelection just_mid;
	just_mid.push_back (mid);
	line.set_selected_points (just_mid);
	EXPECT_TRUE (mid->selected ());
	EXPECT_EQ (ui.color ("control point selected outline"), mid->item ()->outline_color ()) << "selected by the line";
	EXPECT_EQ (ui.color ("control point selected fill"), mid->item ()->fill_color ());
	EXPECT_EQ (c, line.nth (0)->item ()->outline_color ());
	line.set_selected_points (PointSelection ());
	line.set_control_points_inherit_color (false);
	EXPECT_EQ (ui.color ("control point outline"), mid->item ()->outline_color ());
	EXPECT_EQ (ui.color ("control point fill"), mid->item ()->fill_color ());

	/* explicit colours take effect at the next set_line_color; an
	 * insensitive line hides its points until it is sensitive again */
	line.set_sensitive_line_color (0x11223344);
	line.set_insensitive_line_color (0x55667788);
	EXPECT_EQ (c, line.get_line_color ());
	line.set_line_color ("automation line");
	EXPECT_EQ (0x11223344u, line.get_line_color ());
	line.set_sensitive (false);
	EXPECT_FALSE (line.sensitive ());
	EXPECT_EQ (0x55667788u, line.get_line_color ());
	for (uint32_t n = 0; n < 3; ++n) {
		EXPECT_FALSE (line.nth (n)->visible ()) << n;
	}
	line.set_sensitive (true);
	EXPECT_EQ (0x11223344u, line.get_line_color ());
	for (uint32_t n = 0; n < 3; ++n) {
		EXPECT_TRUE (line.nth (n)->visible ()) << n;
	}
}

/* A change of the colour theme recolours a lane's line and its points at
 * once, and drops a fill modifier the line was given for the theme's own. */
TEST_F (AutomationLaneTest, ThemeChangeRecoloursLinesAndPoints)
{
	RouteTimeAxisView* rtv = import_stereo ("Themed");
	ASSERT_TRUE (rtv);
	std::shared_ptr<AutomationTimeAxisView> gain = rtv->gain_automation_row ();
	ASSERT_TRUE (gain);
	std::shared_ptr<AutomationLine> line = gain->line ();
	std::shared_ptr<VELMOR::AutomationList> list = rtv->route ()->gain_control ()->alist ();
	list->clear ();
	list->add (timepos_t ((samplepos_t) 0), 0.5, false, false);
	list->add (timepos_t ((samplepos_t) 48000), 0.25, false, false);
	ASSERT_TRUE (wait_for ([&] { return line->npoints () == 2 && !line->reset_pending (); }));
	line->add_visibility (AutomationLine::ControlPoints);
	ControlPoint* cp = line->nth (1);
	ASSERT_TRUE (cp && cp->item ());

	UIConfiguration& ui = UIConfiguration::instance ();
	const std::string name = line->line_color_name ();
	const uint32_t was = ui.color (name);
	ASSERT_EQ (was, line->get_line_color ());
	line->set_line_color (name, "automation track fill");
	ASSERT_NE (0u, line->get_line_fill_color () & 0xff);

	/* the theme's colour behind the line's name (through its alias) */
	std::string target = name;
	auto const alias = ui.alias_table ().find (name);
	if (alias != ui.alias_table ().end ()) {
		target = alias->second;
	}
	const uint32_t now = (was ^ 0x40808000) | 0xff;
	ui.set_color (target, now);
	ASSERT_EQ (now, ui.color (name)) << "the theme took no new colour";
	EXPECT_EQ (now, line->get_line_color ()) << "the line keeps the old theme's colour";
	EXPECT_EQ (now, cp->item ()->outline_color ()) << "a point keeps the old theme's colour";
	const double a = ui.modifier ("automation line fill").a ();
	EXPECT_EQ ((now & 0xffffff00) + (uint32_t) std::trunc (a * 255.0), line->get_line_fill_color ());
	EXPECT_EQ (line->get_line_fill_color (), cp->item ()->fill_color ());

	ui.set_color (target, was);
	EXPECT_EQ (was, line->get_line_color ());
	line->remove_visibility (AutomationLine::ControlPoints);
	list->clear ();
}

/* A point taken out of a panner's lane, saved with the session's history
 * and read back from it, still undoes and redoes: the step finds the list
 * it was made on by the list's id. */
TEST_F (AutomationLaneTest, PanLaneStepUndoesAfterTheHistoryIsReadBack)
{
	RouteTimeAxisView* rtv = import_stereo ("Reread");
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::AutomationControl> pan = rtv->route ()->pan_azimuth_control ();
	ASSERT_TRUE (pan);
	std::shared_ptr<AutomationTimeAxisView> atv = rtv->automation_row (pan);
	ASSERT_TRUE (atv);
	rtv->show_automation (pan, true);
	ASSERT_TRUE (settle ());
	std::shared_ptr<VELMOR::AutomationList> list = pan->alist ();
	std::shared_ptr<AutomationLine> line = atv->line ();
	ASSERT_TRUE (line);
	const samplepos_t spp = editor ()->samples_per_pixel ();
	list->add (timepos_t (50 * spp), 0.5, false, false);
	list->add (timepos_t (200 * spp), 0.9, false, false);
	list->add (timepos_t (400 * spp), 0.5, false, false);
	ASSERT_TRUE (wait_for ([&] { return line->npoints () == 3; }));
	const double at_middle = list->eval (timepos_t (200 * spp));

	session->history ().clear ();
	ASSERT_TRUE (line->nth (1));
	line->remove_point (*line->nth (1));
	ASSERT_EQ (2u, list->size ());
	ASSERT_EQ ("remove control point", session->next_undo ());
	const double without = list->eval (timepos_t (200 * spp));
	ASSERT_NE (at_middle, without);

	for (int pass = 0; pass < 2; ++pass) {
		SCOPED_TRACE (pass == 0 ? "first reading" : "second reading");
		ASSERT_EQ (0, session->save_state ());
		ASSERT_EQ (0, session->restore_history (""));
		ASSERT_EQ (1u, session->undo_depth ()) << "the lane's step did not come back";
		EXPECT_EQ ("remove control point", session->next_undo ());
		editor ()->undo (1);
		EXPECT_EQ (3u, list->size ());
		EXPECT_DOUBLE_EQ (at_middle, list->eval (timepos_t (200 * spp)));
		EXPECT_TRUE (wait_for ([&] { return line->npoints () == 3; }));
		editor ()->redo (1);
		EXPECT_EQ (2u, list->size ());
		EXPECT_DOUBLE_EQ (without, list->eval (timepos_t (200 * spp)));
	}
	session->history ().clear ();
	list->clear ();
	rtv->show_automation (pan, false);
	ASSERT_TRUE (settle ());
}

/* A lane's line keeps clear of the lane's bottom edge; a height change (and
 * the first height a lane is given) asks the editor to lay its rows out
 * again, a height given again unchanged or to a hidden lane does not; the
 * point dialog shows the point's value as the list holds it, whatever the
 * height the point is drawn at. */
TEST_F (AutomationLaneTest, LaneHeightKeepsTheLineClearAndAsksForALayout)
{
	RouteTimeAxisView* rtv = import_stereo ("Tall");
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::Route> route = rtv->route ();
	std::shared_ptr<AutomationTimeAxisView> atv = rtv->gain_automation_row ();
	ASSERT_TRUE (atv);
	rtv->show_gain_automation (true);
	ASSERT_TRUE (settle ());
	std::shared_ptr<AutomationLine> line = atv->line ();
	ASSERT_TRUE (line);

	int layouts = 0;
	ZELT::ScopedConnection counted;
	route->gui_changed.connect_same_thread (counted, [&layouts] (std::string what, void* src) {
		if (what == "visible_tracks" && !src) {
			++layouts;
		}
	});
	struct Case {
		uint32_t height;
		uint32_t line_height;
		int layouts;
	};
	const uint32_t start = atv->current_height ();
	for (Case const& c : { Case { start, start - 3, 0 }, Case { 101, 98, 1 }, Case { 101, 98, 1 }, Case { 160, 157, 2 } }) {
		atv->set_height (c.height);
		EXPECT_EQ (c.height, atv->current_height ());
		EXPECT_EQ (c.line_height, line->height ()) << c.height;
		EXPECT_EQ (c.layouts, layouts) << c.height;
	}
	rtv->show_gain_automation (false);
	ASSERT_TRUE (settle ());
	layouts = 0;
	atv->set_height (140);
	EXPECT_EQ (0, layouts) << "a hidden lane asked for a layout";
	rtv->show_gain_automation (true);
	ASSERT_TRUE (settle ());

	/* the dialog reads the list, not the pixel the point is drawn at */
	std::shared_ptr<VELMOR::AutomationList> list = route->gain_control ()->alist ();
	list->clear ();
	for (double v : { 0.3, 0.71, 1.37 }) {
		list->clear ();
		list->add (timepos_t ((samplepos_t) 48000), v, false, false);
		ASSERT_TRUE (wait_for ([&] { return line->npoints () == 1; }));
		for (uint32_t h : { 37u, 52u, 101u }) {
			atv->set_height (h);
			ControlPointDialog d (line->nth (0), false);
			const std::string shown = d.value_entry ().get_text () + (d.unit ().empty () ? "" : " " + d.unit ());
			EXPECT_EQ (line->fraction_to_string (line->model_to_view_fraction (v)), shown) << v << " at " << h;
		}
	}
	list->clear ();
	rtv->show_gain_automation (false);
}

/* An older session's "gain" node shows the fader lane when its "shown" says
 * so, leaves it alone when it says no, and records it as not visible when
 * it says nothing readable; other nodes and other lanes take nothing. */
TEST_F (AutomationLaneTest, OlderSessionsFaderLaneNodeSetsItsVisibility)
{
	RouteTimeAxisView* rtv = import_stereo ("Older");
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::Route> route = rtv->route ();
	std::shared_ptr<AutomationTimeAxisView> gain = rtv->gain_automation_row ();
	std::shared_ptr<AutomationTimeAxisView> mute = rtv->automation_row (route->mute_control ());
	ASSERT_TRUE (gain);
	ASSERT_TRUE (mute);
	struct Case {
		const char* node;
		const char* shown; /* null: no property */
		bool visible_before;
		bool on_mute;
		std::string visible_after;
		bool group_shown;
	};
	for (Case const& c : {
	             Case { "gain", "yes", false, false, "1", true },
	             Case { "gain", "1", false, false, "1", true },
	             Case { "gain", "no", true, false, "1", true },
	             Case { "gain", "no", false, false, "0", false },
	             Case { "gain", nullptr, true, false, "0", true },
	             Case { "gain", "sometimes", true, false, "0", true },
	             Case { "pan", nullptr, true, false, "1", true },
	             Case { "gain", nullptr, true, true, "1", true },
	     }) {
		std::shared_ptr<AutomationTimeAxisView> lane = c.on_mute ? mute : gain;
		lane->set_gui_property ("visible", c.visible_before);
		if (c.visible_before) {
			lane->canvas_display ()->show ();
		} else {
			lane->canvas_display ()->hide ();
		}
		XMLNode n (c.node);
		if (c.shown) {
			n.set_property ("shown", std::string (c.shown));
		}
		EXPECT_EQ (0, lane->set_state_2X (n, 0));
		EXPECT_EQ (c.visible_after, lane->gui_property ("visible")) << c.node << " " << (c.shown ? c.shown : "(none)");
		EXPECT_EQ (c.group_shown, lane->canvas_display ()->visible ()) << c.node << " " << (c.shown ? c.shown : "(none)");
	}
	gain->set_gui_property ("visible", false);
	mute->set_gui_property ("visible", false);
}

/* A lane's header: the strip in the colour of its track's kind first, the
 * line beside it, then the header itself; the strip as wide as the hide
 * button; the parameter's name styled as a parameter's. */
TEST_F (AutomationLaneTest, LaneHeaderStartsWithTheTracksColourStrip)
{
	RouteTimeAxisView* rtv = import_stereo ("Striped");
	ASSERT_TRUE (rtv);
	std::shared_ptr<AutomationTimeAxisView> atv = rtv->gain_automation_row ();
	ASSERT_TRUE (atv);
	rtv->show_gain_automation (true);
	ASSERT_TRUE (settle ());
	Gtk::DrawingArea& base = atv->header_base ();
	Gtk::VSeparator& sep = atv->header_separator ();
	EXPECT_EQ ("AudioTrackControlsBaseUnselected", base.get_name ());
	EXPECT_EQ ("TrackSeparator", sep.get_name ());
	EXPECT_EQ ("TrackParameterName", atv->name_label.get_name ());
	int w = 0, h = 0;
	sep.get_size_request (w, h);
	EXPECT_EQ (1, w);
	Gtk::Box* box = dynamic_cast<Gtk::Box*> (base.get_parent ());
	ASSERT_TRUE (box);
	std::vector<Gtk::Widget*> const kids = box->get_children ();
	ASSERT_EQ (3u, kids.size ());
	EXPECT_EQ (&base, kids[0]);
	EXPECT_EQ (&sep, kids[1]);
	EXPECT_EQ (box, sep.get_parent ());
	EXPECT_TRUE (base.get_visible ());
	EXPECT_TRUE (sep.get_visible ());
	EXPECT_GT (base.get_allocation ().get_width (), 1);
	EXPECT_EQ (atv->hide_button ().get_allocation ().get_width (), base.get_allocation ().get_width ());
	rtv->show_gain_automation (false);
}

namespace {

/* where a widget sits in a table, with its options and padding */
struct Placement {
	guint left, right, top, bottom;
	int xoptions, yoptions;
	guint xpadding, ypadding;
};

bool
placement_in (Gtk::Table& t, Gtk::Widget& w, Placement& p)
{
	if (w.get_parent () != &t) {
		return false;
	}
	GtkAttachOptions xo, yo;
	gtk_container_child_get (GTK_CONTAINER (t.gobj ()), w.gobj (), "left-attach", &p.left, "right-attach", &p.right, "top-attach", &p.top,
	                         "bottom-attach", &p.bottom, "x-options", &xo, "y-options", &yo, "x-padding", &p.xpadding, "y-padding",
	                         &p.ypadding, nullptr);
	p.xoptions = xo;
	p.yoptions = yo;
	return true;
}

} // namespace

/* A lane's header: the hide button at the head of the top row beside the
 * value widget, the name under the value widget and the state selector
 * at the foot; the name carries no renaming hint, is cut at its end and
 * sized for a parameter; the table has no border; the colour strip is
 * as large as the hide button. The lane's line is named
 * by its parameter's symbol, drawn in the automation line colour and
 * filled down to the lane's bottom. */
TEST_F (AutomationLaneTest, LaneHeaderPlacesItsWidgetsAndNamesItsLine)
{
	RouteTimeAxisView* rtv = import_stereo ("Placed");
	ASSERT_TRUE (rtv);
	std::shared_ptr<VELMOR::Route> route = rtv->route ();
	const int fill = Gtk::EXPAND | Gtk::FILL;
	for (std::shared_ptr<VELMOR::AutomationControl> c : std::vector<std::shared_ptr<VELMOR::AutomationControl>> { route->gain_control (), route->mute_control () }) {
		std::shared_ptr<AutomationTimeAxisView> atv = rtv->automation_row (c);
		ASSERT_TRUE (atv);
		rtv->show_automation (c, true);
		ASSERT_TRUE (settle ());
		std::shared_ptr<AutomationController> ctrl = atv->controller ();
		ASSERT_TRUE (ctrl);
		Gtk::Table& table = atv->get_controls_table ();
		struct Case {
			const char* what;
			Gtk::Widget* w;
			Placement want;
		} const cases[] = {
			{ "hide button", &atv->hide_button (), { 1, 2, 0, 1, Gtk::SHRINK, Gtk::SHRINK, 0, 0 } },
			{ "name", &atv->name_label, { 2, 3, 1, 3, fill, fill, 2, 0 } },
			{ "state selector", &atv->auto_mode_selector (), { 3, 4, 2, 3, Gtk::SHRINK, Gtk::SHRINK, 0, 0 } },
			{ "value widget", ctrl.get (), { 2, 4, 0, 1, fill, fill, 0, 0 } },
		};
		for (Case const& k : cases) {
			Placement p = {};
			ASSERT_TRUE (placement_in (table, *k.w, p)) << k.what << " of " << c->name () << " is not in the header";
			EXPECT_EQ (k.want.left, p.left) << k.what;
			EXPECT_EQ (k.want.right, p.right) << k.what;
			EXPECT_EQ (k.want.top, p.top) << k.what;
			EXPECT_EQ (k.want.bottom, p.bottom) << k.what;
			EXPECT_EQ (k.want.xoptions, p.xoptions) << k.what;
			EXPECT_EQ (k.want.yoptions, p.yoptions) << k.what;
			EXPECT_EQ (k.want.xpadding, p.xpadding) << k.what;
			EXPECT_EQ (k.want.ypadding, p.ypadding) << k.what;
		}
		EXPECT_EQ (4u, table.get_children ().size ()) << c->name ();
		EXPECT_EQ (0u, table.get_border_width ());
		EXPECT_EQ ("", atv->name_label.get_tooltip_text ()) << "a lane's name is not renamed from its header";
		EXPECT_FALSE (atv->name_label.get_has_tooltip ());
		EXPECT_EQ (Pango::ELLIPSIZE_END, atv->name_label.get_ellipsize ());
		int w = 0, h = 0;
		atv->name_label.get_size_request (w, h);
		EXPECT_EQ ((int) std::floor (UIConfiguration::instance ().get_ui_scale () * 50), w);
		EXPECT_EQ (-1, h);
		/* the strip asks for nothing of its own: its size is the button's, both ways */
		const Gtk::Requisition button = atv->hide_button ().size_request ();
		const Gtk::Requisition strip = atv->header_base ().size_request ();
		EXPECT_GT (button.height, 0);
		EXPECT_EQ (button.width, strip.width);
		EXPECT_EQ (button.height, strip.height);

		std::shared_ptr<AutomationLine> line = atv->line ();
		ASSERT_TRUE (line);
		EXPECT_EQ (VELMOR::EventTypeMap::instance ().to_symbol (c->parameter ()), line->name ());
		EXPECT_NE (atv->name (), line->name ());
		/* the canvas's debug names of the lane's items */
		const std::string owned = route->name () + "/" + atv->name ();
		EXPECT_EQ ("base rect for " + atv->name (), atv->base_item ()->name);
		EXPECT_EQ ("main for auto " + owned, atv->canvas_display ()->name);
		EXPECT_EQ ("selections for auto " + owned, atv->selection_display ()->name);
		EXPECT_EQ ("ghosts for auto " + owned, atv->ghost_display ()->name);
		EXPECT_EQ ("processor automation line", line->line_color_name ());
		EXPECT_EQ (UIConfiguration::instance ().color ("processor automation line"), line->get_line_color ());
		EXPECT_TRUE (line->fill ());
		rtv->show_automation (c, false);
		ASSERT_TRUE (settle ());
	}
}

/* A lane shrunk below the normal height loses its header's controls; grown
 * back to the normal height it has them again, mapped on screen: the
 * table, the hide button, the name, the state selector and the value
 * widget, and they still set the control. */
TEST_F (AutomationLaneTest, LaneGrownBackToNormalHeightShowsItsControlsAgain)
{
	RouteTimeAxisView* rtv = import_stereo ("Regrown");
	ASSERT_TRUE (rtv);
	std::shared_ptr<AutomationTimeAxisView> atv = rtv->gain_automation_row ();
	ASSERT_TRUE (atv);
	std::shared_ptr<VELMOR::AutomationControl> gc = rtv->route ()->gain_control ();
	rtv->show_gain_automation (true);
	ASSERT_TRUE (settle ());
	std::shared_ptr<AutomationController> ctrl = atv->controller ();
	ASSERT_TRUE (ctrl);
	const uint32_t small = TimeAxisView::preset_height (TimeAxisView::HeightSmall);
	const uint32_t normal = TimeAxisView::preset_height (TimeAxisView::HeightNormal);
	ASSERT_LT (small, normal);
	struct Part {
		const char* what;
		Gtk::Widget* w;
	} const parts[] = {
		{ "table", &atv->get_controls_table () }, { "hide button", &atv->hide_button () }, { "name", &atv->name_label },
		{ "state selector", &atv->auto_mode_selector () }, { "value widget", ctrl.get () },
	};
	auto all_mapped = [&] {
		for (Part const& p : parts) {
			if (!p.w->get_mapped ()) {
				return false;
			}
		}
		return true;
	};
	atv->set_height (normal);
	ASSERT_TRUE (wait_for (all_mapped)) << "the header at the normal height as made";
	/* each shrink between the small and the normal height, grown back to
	 * the normal height and above it */
	const uint32_t shrunk[] = { small, normal - 1 };
	const uint32_t grown[] = { normal, normal + 40 };
	for (uint32_t s : shrunk) {
		for (uint32_t g : grown) {
			atv->set_height (s);
			ASSERT_TRUE (wait_for ([&] { return !atv->get_controls_table ().get_mapped (); })) << "shrunk to " << s;
			atv->set_height (g);
			EXPECT_TRUE (wait_for (all_mapped)) << "shrunk to " << s << ", grown to " << g;
			for (Part const& p : parts) {
				EXPECT_TRUE (p.w->get_visible ()) << p.what << " after " << s << " then " << g;
				EXPECT_TRUE (p.w->get_mapped ()) << p.what << " after " << s << " then " << g;
			}
		}
	}
	/* the controls grown back still work */
	ASSERT_TRUE (choose (atv->auto_mode_selector (), "Touch"));
	EXPECT_EQ (VELMOR::Touch, gc->automation_state ());
	gc->set_automation_state (VELMOR::Off);
	rtv->show_gain_automation (false);
}
