/* The editor following the engine's presentation info on a session of
 * twenty tracks, a bus and a VCA: the rows shown as selected (an automation
 * control marks only its lane), scrolling to the last selected row unless
 * the command asked for no scrolling, the actions on selected tracks,
 * busses and VCAs, the control surfaces told the selection, the editor's
 * mixer strip leaving a route that goes hidden, and the rows laid out
 * again in a new order. Changes made in the GUI thread are followed before
 * the call that made them returns; changes made elsewhere come through the
 * GUI loop. */

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <gtkmm/action.h>
#include <gtkmm/toggleaction.h>

#include "velmor/mixer/core_selection.h"
#include "velmor/mixer/presentation_info.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/session/session.h"

#include "velmorcp/control_protocol.h"
#include "velmorcp/control_protocol_manager.h"

#include "widgets/fastmeter.h"
#include "widgets/tabbable.h"
#include "zedor2ezu/actions.h"

#include "program/actions.h"
#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/editor/editor.h"
#include "editing/properties/selection_properties_box.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "editing/rows/vca_time_axis_view.h"
#include "mixer/window/mixer_strip.h"
#include "strips/meters/gain_meter.h"
#include "strips/meters/level_meter.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"

namespace {

std::vector<std::shared_ptr<VELMOR::Route>> tracks; /* twenty */
std::shared_ptr<VELMOR::Route> bus;
std::shared_ptr<VELMOR::VCA> vca;

constexpr int n_tracks = 20;

TimeAxisView*
row_of (std::shared_ptr<VELMOR::Stripable> const& s)
{
	return editor ()->time_axis_view_from_stripable (s);
}

RouteTimeAxisView*
track_row (int n)
{
	return dynamic_cast<RouteTimeAxisView*> (row_of (tracks[n]));
}

Selection&
sel ()
{
	return editor ()->get_selection ();
}

bool
in_view (TimeAxisView const& tv)
{
	Gtk::Adjustment& v = editor ()->vertical_adjustment;
	return tv.y_position () >= v.get_value () && tv.y_position () + tv.current_height () <= v.get_value () + v.get_page_size ();
}

/* a surface that keeps the last selection it was told */
class SelectionSurface : public VELMOR::ControlProtocol
{
public:
	SelectionSurface (VELMOR::Session& s) : ControlProtocol (s, "Selection Surface") {}
	void stripable_selection_changed (std::vector<std::weak_ptr<VELMOR::Stripable>> const& s) override
	{
		told.clear ();
		for (auto const& w : s) {
			told.push_back (w.lock ());
		}
		++times;
	}
	std::vector<std::shared_ptr<VELMOR::Stripable>> told;
	int times = 0;
};

class EditorPresentationTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-presentation", "praxel-presentation-test", tmpdir, app, session, 1200, 800));
		for (auto const& t : session->new_audio_track (1, 2, 0, n_tracks, "Row", VELMOR::PresentationInfo::max_order)) {
			tracks.push_back (t);
		}
		ASSERT_EQ ((size_t) n_tracks, tracks.size ());
		for (auto const& b : session->new_audio_route (2, 2, 0, 1, "Bus", VELMOR::PresentationInfo::AudioBus, VELMOR::PresentationInfo::max_order)) {
			bus = b;
		}
		VELMOR::VCAList vl = session->vca_manager ().create_vca (1, "Level");
		ASSERT_EQ (1u, vl.size ());
		vca = vl.front ();
		ASSERT_TRUE (bus && vca);
		ASSERT_TRUE (wait_for ([] {
			for (auto const& t : tracks) {
				if (!row_of (t)) {
					return false;
				}
			}
			return row_of (bus) && row_of (vca) && editor_test::settle ();
		}));
		/* one probe action in each list the selection switches */
		for (ActionManager::ActionList* l : lists ()) {
			l->push_back (Gtk::Action::create ("presentation-probe"));
		}
	}

	static void TearDownTestSuite ()
	{
		for (ActionManager::ActionList* l : lists ()) {
			l->erase (std::remove_if (l->begin (), l->end (), [] (Glib::RefPtr<Gtk::Action> const& a) { return a->get_name () == "presentation-probe"; }), l->end ());
		}
		program_fixture::stop_and_remove_home (tmpdir);
	}

	/* stripable, track, bus, route, VCA */
	static std::vector<ActionManager::ActionList*> lists ()
	{
		return { &ActionManager::stripable_selection_sensitive_actions, &ActionManager::track_selection_sensitive_actions,
		         &ActionManager::bus_selection_sensitive_actions, &ActionManager::route_selection_sensitive_actions,
		         &ActionManager::vca_selection_sensitive_actions };
	}

	/* "10110": which of the five lists are sensitive, by their probes */
	static std::string sensitivity ()
	{
		std::string s;
		for (ActionManager::ActionList* l : lists ()) {
			auto i = std::find_if (l->begin (), l->end (), [] (Glib::RefPtr<Gtk::Action> const& a) { return a->get_name () == "presentation-probe"; });
			s += (i != l->end () && (*i)->get_sensitive ()) ? '1' : '0';
		}
		return s;
	}

	void SetUp () override
	{
		sel ().clear ();
		ASSERT_TRUE (wait_for ([] { return sel ().tracks.empty () && editor_test::settle (); }));
		top ();
	}

	static void top ()
	{
		editor ()->vertical_adjustment.set_value (0);
		ASSERT_TRUE (wait_for ([] { return editor ()->get_y_origin () == 0; }));
	}
};

} // namespace

TEST_F (EditorPresentationTest, SelectingARowFarBelowScrollsItIntoView)
{
	TimeAxisView* last = track_row (n_tracks - 1);
	ASSERT_TRUE (last);
	ASSERT_FALSE (in_view (*last)) << "the session must be taller than the editor";

	sel ().set (last);
	/* followed before the call returns */
	ASSERT_EQ (1u, sel ().tracks.size ());
	EXPECT_EQ (last, sel ().tracks.front ());
	EXPECT_TRUE (last->selected ());
	/* the view moves at idle */
	ASSERT_TRUE (editor_test::settle ());
	EXPECT_TRUE (in_view (*last)) << "row at " << last->y_position () << ", view from " << editor ()->get_y_origin ();

	/* a row above the view comes back into it */
	sel ().set (track_row (0));
	ASSERT_TRUE (editor_test::settle ());
	EXPECT_TRUE (in_view (*track_row (0)));
	EXPECT_FALSE (last->selected ());
	EXPECT_TRUE (track_row (0)->selected ());
}

/* A row's header meter follows its track only while the row is in the
 * editor's view: scrolled out of it, the meter is left as it was (hundreds
 * of rows cost what the screen shows); scrolled back, it shows the track's
 * level as it is then, with no peak held from before it left. */
TEST_F (EditorPresentationTest, HeaderMetersFollowOnlyRowsInView)
{
	RouteTimeAxisView* last = track_row (n_tracks - 1);
	ASSERT_TRUE (last && last->level_meter ());
	VelmorWidgets::FastMeter* meter = last->level_meter ()->bar (0);
	ASSERT_TRUE (meter);
	ASSERT_FALSE (in_view (*last)) << "the session must be taller than the editor";
	ASSERT_TRUE (meter->is_mapped ()) << "a header out of view stays mapped";

	/* a full-scale reading from before the row left the view (no track of
	 * this session is that loud) */
	meter->set (1.f);
	last->update_meter ();
	EXPECT_FLOAT_EQ (1.f, meter->get_level ()) << "a row out of view is not metered";
	EXPECT_FLOAT_EQ (1.f, meter->get_peak ());

	editor ()->vertical_adjustment.set_value (last->y_position ());
	ASSERT_TRUE (wait_for ([last] { return in_view (*last); }));
	last->update_meter ();
	EXPECT_LT (meter->get_level (), 1.f) << "in view, the meter shows the track's level";
	EXPECT_LT (meter->get_peak (), 1.f) << "and holds no peak from before";

	/* a row in view all along keeps its held peak */
	meter->set (1.f);
	last->update_meter ();
	EXPECT_FLOAT_EQ (1.f, meter->get_peak ());

	/* with "no-strobe" no meter moves, in view or not */
	UIConfiguration& ui (UIConfiguration::instance ());
	const bool strobe_was = ui.get_no_strobe ();
	ui.set_no_strobe (true);
	meter->set (1.f);
	last->update_meter ();
	EXPECT_FLOAT_EQ (1.f, meter->get_level ()) << "a meter moved with \"no-strobe\" on";
	ui.set_no_strobe (false);
	last->update_meter ();
	EXPECT_LT (meter->get_level (), 1.f) << "the track's level once the option is off";
	ui.set_no_strobe (strobe_was);
	top ();
}

/* The editor mixer strip's meter follows the editor's tick, unless
 * "no-strobe" is on. */
TEST_F (EditorPresentationTest, TheEditorMixerStripMetersOnTheEditorsTick)
{
	Glib::RefPtr<Gtk::ToggleAction> toggle = ActionManager::get_toggle_action ("Editor", "show-editor-mixer", false);
	ASSERT_TRUE (toggle);
	RouteTimeAxisView* row = track_row (0);
	ASSERT_TRUE (row);
	sel ().set (row);
	toggle->set_active (true);
	ASSERT_TRUE (wait_for ([row] {
		return editor ()->editor_mixer_strip () && editor ()->editor_mixer_strip ()->get_mapped () && editor ()->current_mixer_stripable () == row->route ();
	}));
	VelmorWidgets::FastMeter* meter = editor ()->editor_mixer_strip ()->send_gain_meter ().level_meter_widget ().bar (0);
	ASSERT_TRUE (meter);
	UIConfiguration& ui (UIConfiguration::instance ());
	const bool strobe_was = ui.get_no_strobe ();
	struct Case {
		bool no_strobe;
		bool moves;
	} const cases[] = { { true, false }, { false, true } };
	for (Case const& c : cases) {
		ui.set_no_strobe (c.no_strobe);
		/* a full-scale reading no track of this session makes */
		meter->set (1.f);
		editor ()->super_rapid_screen_update ();
		if (c.moves) {
			EXPECT_LT (meter->get_level (), 1.f) << "the strip's meter shows the track's level";
		} else {
			EXPECT_FLOAT_EQ (1.f, meter->get_level ()) << "a meter moved with \"no-strobe\" on";
		}
	}
	ui.set_no_strobe (strobe_was);
	toggle->set_active (false);
}

TEST_F (EditorPresentationTest, CommandsThatAskForNoScrollingKeepTheView)
{
	struct Case {
		const char* what;
		std::function<void ()> run;
	};
	const Case cases[] = {
		{ "select all tracks", [] { editor ()->select_all_tracks (); } },
		{ "select all visible lanes", [] { editor ()->select_all_visible_lanes (); } },
		{ "a row selected by a click on its contents",
		  [] {
			  editor ()->set_clicked_items (0, track_row (n_tracks - 1), 0);
			  editor ()->set_selected_track_as_side_effect (VELMOR::SelectionSet);
		  } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		sel ().clear ();
		top ();
		c.run ();
		ASSERT_FALSE (sel ().tracks.empty ());
		EXPECT_TRUE (sel ().tracks.back ()->selected ());
		ASSERT_TRUE (editor_test::settle ());
		EXPECT_EQ (0, editor ()->get_y_origin ());
		EXPECT_FALSE (in_view (*sel ().tracks.back ())) << "the last selected row stays where it is";
	}
}

TEST_F (EditorPresentationTest, AChangeFromAnotherThreadComesThroughTheLoop)
{
	TimeAxisView* last = track_row (n_tracks - 1);
	std::thread ([] { session->selection ().select_stripable_and_maybe_group (tracks[n_tracks - 1], VELMOR::SelectionSet, false, false, nullptr); }).join ();
	/* not followed in the other thread */
	EXPECT_TRUE (sel ().tracks.empty ());
	EXPECT_FALSE (last->selected ());
	ASSERT_TRUE (wait_for ([last] { return last->selected (); }));
	EXPECT_EQ (last, sel ().tracks.back ());
	ASSERT_TRUE (editor_test::settle ());
	EXPECT_TRUE (in_view (*last));
}

TEST_F (EditorPresentationTest, ActionsFollowTracksBussesAndVCAs)
{
	struct Case {
		const char* what;
		std::function<TrackViewList ()> rows;
		const char* lists; /* stripable, track, bus, route, VCA */
	};
	const Case cases[] = {
		{ "a track", [] { return TrackViewList (std::list<TimeAxisView*> { track_row (3) }); }, "11010" },
		{ "a bus", [] { return TrackViewList (std::list<TimeAxisView*> { row_of (bus) }); }, "10110" },
		{ "a VCA", [] { return TrackViewList (std::list<TimeAxisView*> { row_of (vca) }); }, "10001" },
		{ "a track and a VCA", [] { return TrackViewList (std::list<TimeAxisView*> { track_row (1), row_of (vca) }); }, "11011" },
		{ "a track's fader lane", [] { return TrackViewList (std::list<TimeAxisView*> { track_row (2)->gain_automation_row ().get () }); }, "11010" },
		{ "nothing", [] { return TrackViewList (); }, "00000" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		TrackViewList rows = c.rows ();
		for (TimeAxisView* tv : rows) {
			ASSERT_TRUE (tv);
		}
		if (rows.empty ()) {
			sel ().clear ();
		} else {
			sel ().set (rows);
		}
		EXPECT_EQ (c.lists, sensitivity ());
	}
}

TEST_F (EditorPresentationTest, ASelectedControlMarksOnlyItsLane)
{
	RouteTimeAxisView* rtv = track_row (2);
	rtv->show_gain_automation (true);
	std::shared_ptr<AutomationTimeAxisView> lane = rtv->gain_automation_row ();
	ASSERT_TRUE (lane);
	ASSERT_TRUE (wait_for ([&lane] { return !lane->hidden () && editor_test::settle (); }));

	sel ().set (lane.get ());
	EXPECT_TRUE (lane->selected ());
	EXPECT_FALSE (rtv->selected ()) << "the row itself is not selected";
	ASSERT_EQ (1u, sel ().tracks.size ());
	EXPECT_EQ (lane.get (), sel ().tracks.front ());

	/* and the other way round */
	sel ().set (rtv);
	EXPECT_TRUE (rtv->selected ());
	EXPECT_FALSE (lane->selected ());

	/* both */
	sel ().add (lane.get ());
	EXPECT_TRUE (rtv->selected ());
	EXPECT_TRUE (lane->selected ());
	sel ().clear ();
	EXPECT_FALSE (rtv->selected ());
	EXPECT_FALSE (lane->selected ());
	rtv->show_gain_automation (false);
}

TEST_F (EditorPresentationTest, ControlSurfacesAreToldTheSelection)
{
	VELMOR::ControlProtocolManager& m = VELMOR::ControlProtocolManager::instance ();
	VELMOR::ControlProtocolDescriptor d;
	d.name = "Selection Surface";
	d.id = "presentation-selection-surface";
	d.initialize = [] (VELMOR::Session& s) { return new SelectionSurface (s); };
	ASSERT_TRUE (m.register_protocol (d));
	m.set_session (session);
	VELMOR::ControlProtocolInfo* info = m.info_by_id (d.id);
	ASSERT_TRUE (info);
	ASSERT_EQ (0, m.activate (*info, d.name));
	SelectionSurface* surface = dynamic_cast<SelectionSurface*> (info->protocol);
	ASSERT_TRUE (surface);

	sel ().set (TrackViewList (std::list<TimeAxisView*> { track_row (4), row_of (bus) }));
	EXPECT_EQ (std::vector<std::shared_ptr<VELMOR::Stripable>> ({ tracks[4], bus }), surface->told);
	sel ().add (row_of (vca));
	EXPECT_EQ (std::vector<std::shared_ptr<VELMOR::Stripable>> ({ tracks[4], bus, vca }), surface->told);
	const int before = surface->times;
	sel ().clear ();
	EXPECT_TRUE (surface->told.empty ());
	EXPECT_GT (surface->times, before);

	m.drop_protocols ();
	m.set_session (nullptr);
}

TEST_F (EditorPresentationTest, SelectionHandlersThatSelectAgainAreFollowedAfterwards)
{
	/* a handler of the editor's row selection that adds a second row when
	 * the first is selected alone */
	int depth = 0, deepest = 0, runs = 0;
	sigc::connection c = sel ().TracksChanged.connect ([&] {
		++depth;
		++runs;
		deepest = std::max (deepest, depth);
		if (sel ().tracks.size () == 1 && sel ().tracks.front () == track_row (5)) {
			sel ().add (track_row (6));
		}
		--depth;
	});
	sel ().set (track_row (5));
	c.disconnect ();
	EXPECT_EQ (1, deepest) << "the change made by the handler is followed after its own run";
	EXPECT_EQ (2, runs);
	EXPECT_TRUE (track_row (5)->selected ());
	EXPECT_TRUE (track_row (6)->selected ());
	EXPECT_EQ (2u, sel ().tracks.size ());

	/* one that keeps changing the selection: the rest comes through the loop */
	int toggles = 0;
	c = sel ().TracksChanged.connect ([&] {
		if (toggles < 40) {
			++toggles;
			sel ().toggle (track_row (7));
		}
	});
	sel ().set (track_row (5));
	EXPECT_LT (toggles, 40) << "the call returned before every round was followed";
	EXPECT_TRUE (wait_for ([&] { return toggles == 40 && editor_test::settle (); }));
	c.disconnect ();
	/* even number of toggles: the row is where it started */
	EXPECT_FALSE (track_row (7)->selected ());
	EXPECT_TRUE (track_row (5)->selected ());
}

TEST_F (EditorPresentationTest, AHiddenRouteLeavesTheEditorMixerStrip)
{
	Glib::RefPtr<Gtk::ToggleAction> mixer = ActionManager::get_toggle_action ("Editor", "show-editor-mixer");
	ASSERT_TRUE (mixer);
	mixer->set_active (true);
	VelmorWidgets::Tabbable* page = app->tabbable_by_name ("editor");
	ASSERT_TRUE (page);
	ASSERT_TRUE (wait_for ([page] { return page->att_left_visible () && editor ()->editor_mixer_strip (); }));

	/* the strip follows the last selected row */
	sel ().set (TrackViewList (std::list<TimeAxisView*> { track_row (1), track_row (8) }));
	EXPECT_EQ (tracks[8], editor ()->current_mixer_stripable ());
	/* and stays when nothing is selected */
	sel ().clear ();
	EXPECT_EQ (tracks[8], editor ()->current_mixer_stripable ());

	/* another route going hidden changes nothing */
	tracks[9]->presentation_info ().set_hidden (true);
	EXPECT_EQ (tracks[8], editor ()->current_mixer_stripable ());
	/* the strip's own: the strip shows the master bus */
	tracks[8]->presentation_info ().set_hidden (true);
	EXPECT_EQ (session->master_out (), editor ()->current_mixer_stripable ());
	ASSERT_TRUE (wait_for ([] { return track_row (8)->hidden () && track_row (9)->hidden (); }));

	tracks[8]->presentation_info ().set_hidden (false);
	tracks[9]->presentation_info ().set_hidden (false);
	mixer->set_active (false);
	ASSERT_TRUE (wait_for ([page] { return !page->att_left_visible () && !track_row (8)->hidden () && !track_row (9)->hidden (); }));
}

/* The strip put back on the page by a selection shows the last selected row,
 * and a route gone hidden is never the one shown, selected or not. */
TEST_F (EditorPresentationTest, TheEditorMixerStripShowsTheLastVisibleSelection)
{
	Glib::RefPtr<Gtk::ToggleAction> mixer = ActionManager::get_toggle_action ("Editor", "show-editor-mixer");
	ASSERT_TRUE (mixer);
	mixer->set_active (true);
	VelmorWidgets::Tabbable* page = app->tabbable_by_name ("editor");
	ASSERT_TRUE (page);
	ASSERT_TRUE (wait_for ([page] { return page->att_left_visible () && editor ()->editor_mixer_strip (); }));
	MixerStrip* strip = editor ()->editor_mixer_strip ();

	/* off the page: the selection brings it back with its last row */
	ASSERT_TRUE (strip->get_parent ());
	strip->get_parent ()->remove (*strip);
	sel ().set (TrackViewList (std::list<TimeAxisView*> { track_row (2), track_row (6) }));
	EXPECT_TRUE (strip->get_parent ());
	EXPECT_EQ (tracks[6], editor ()->current_mixer_stripable ());

	/* both selected routes go hidden: the strip shows neither */
	tracks[2]->presentation_info ().set_hidden (true);
	EXPECT_EQ (tracks[6], editor ()->current_mixer_stripable ());
	tracks[6]->presentation_info ().set_hidden (true);
	std::shared_ptr<VELMOR::Stripable> shown = editor ()->current_mixer_stripable ();
	ASSERT_TRUE (shown);
	EXPECT_FALSE (shown->is_hidden ()) << shown->name ();

	tracks[2]->presentation_info ().set_hidden (false);
	tracks[6]->presentation_info ().set_hidden (false);
	mixer->set_active (false);
	ASSERT_TRUE (wait_for ([page] { return !page->att_left_visible () && !track_row (2)->hidden () && !track_row (6)->hidden (); }));
}

/* Shown again with nothing selected, the strip takes the route the selection's
 * properties last showed, not the master bus; the master only when that route
 * is hidden. */
TEST_F (EditorPresentationTest, TheEditorMixerStripWithoutASelectionShowsThePropertiesRoute)
{
	Glib::RefPtr<Gtk::ToggleAction> mixer = ActionManager::get_toggle_action ("Editor", "show-editor-mixer");
	ASSERT_TRUE (mixer);
	VelmorWidgets::Tabbable* page = app->tabbable_by_name ("editor");
	ASSERT_TRUE (page);
	/* the properties follow the selection while they are shown */
	editor ()->show_editor_props (true);
	ASSERT_TRUE (wait_for ([] { return editor ()->selection_properties_box ().get_mapped (); }));
	sel ().set (track_row (3));
	sel ().clear ();
	ASSERT_TRUE (wait_for ([this] { return editor ()->selection_properties_box ().route () == tracks[3]; }));
	struct Case {
		bool hidden;
		bool master;
	} const table[] = { { false, false }, { true, true } };
	for (Case const& c : table) {
		SCOPED_TRACE (c.hidden ? "hidden" : "shown");
		tracks[3]->presentation_info ().set_hidden (c.hidden);
		mixer->set_active (true);
		ASSERT_TRUE (wait_for ([page] { return page->att_left_visible () && editor ()->editor_mixer_strip (); }));
		EXPECT_EQ (c.master ? std::shared_ptr<VELMOR::Stripable> (session->master_out ()) : std::shared_ptr<VELMOR::Stripable> (tracks[3]),
		           editor ()->current_mixer_stripable ());
		mixer->set_active (false);
		ASSERT_TRUE (wait_for ([page] { return !page->att_left_visible (); }));
	}
	tracks[3]->presentation_info ().set_hidden (false);
	editor ()->show_editor_props (false);
	ASSERT_TRUE (wait_for ([] { return !track_row (3)->hidden () && !editor ()->selection_properties_box ().get_mapped (); }));
}

TEST_F (EditorPresentationTest, ANewOrderLaysTheRowsOutAgain)
{
	RouteTimeAxisView* a = track_row (0);
	RouteTimeAxisView* b = track_row (1);
	ASSERT_LT (a->y_position (), b->y_position ());
	const VELMOR::PresentationInfo::order_t oa = tracks[0]->presentation_info ().order ();
	const VELMOR::PresentationInfo::order_t ob = tracks[1]->presentation_info ().order ();
	VELMOR::PresentationInfo::suspend_change_signal ();
	tracks[0]->set_presentation_order (ob);
	tracks[1]->set_presentation_order (oa);
	VELMOR::PresentationInfo::unsuspend_change_signal ();
	/* the rows are in the new order at once, laid out at idle */
	TrackViewList const& rows = editor ()->get_track_views ();
	EXPECT_LT (std::distance (rows.begin (), std::find (rows.begin (), rows.end (), b)), std::distance (rows.begin (), std::find (rows.begin (), rows.end (), a)));
	EXPECT_TRUE (wait_for ([a, b] { return b->y_position () < a->y_position () && editor_test::settle (); }));

	VELMOR::PresentationInfo::suspend_change_signal ();
	tracks[0]->set_presentation_order (oa);
	tracks[1]->set_presentation_order (ob);
	VELMOR::PresentationInfo::unsuspend_change_signal ();
	EXPECT_TRUE (wait_for ([a, b] { return a->y_position () < b->y_position () && editor_test::settle (); }));
}
