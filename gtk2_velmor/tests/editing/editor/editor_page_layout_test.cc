/* The editor page laid out as a user sees it at the program's own window
 * size, with both of its sides open: the toolbar keeps its controls whole,
 * the side pane shows one page selector per page it can choose, and the
 * editor mixer strip fills its column from top to bottom. */

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <glibmm/miscutils.h>
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/notebook.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <gtest/gtest.h>

#include "zelt/xml.h"

#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "zedor2ezu/actions.h"

#include "widgets/containers.h"
#include "widgets/tabbable.h"
#include "widgets/velmor_button.h"
#include "widgets/velmor_dropdown.h"

#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "editing/context/mouse_cursors.h"
#include "editing/editor/editor.h"
#include "editing/midi_tools/midi_tools_panel.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "mixer/window/mixer_strip.h"
#include "mixer/window/mixer_ui.h"
#include "pages/cues/trigger_clip_picker.h"
#include "plugins/processors/processor_box.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"

using namespace Temporal;

namespace {

/* the program's own window on a 1600 by 1000 screen */
constexpr int window_width = 1440;
constexpr int window_height = 900;

/* the rectangle of `w` in the coordinates of `in` */
Gdk::Rectangle
box_in (Gtk::Widget& w, Gtk::Widget& in)
{
	int x = 0, y = 0;
	w.translate_coordinates (in, 0, 0, x, y);
	return Gdk::Rectangle (x, y, w.get_allocation ().get_width (), w.get_allocation ().get_height ());
}

/* the page's sides as the two actions set them, and the layout settled */
void
open_sides (bool left, bool right)
{
	Glib::RefPtr<Gtk::ToggleAction> mixer = ActionManager::get_toggle_action ("Editor", "show-editor-mixer");
	Glib::RefPtr<Gtk::ToggleAction> list = ActionManager::get_toggle_action ("Editor", "show-editor-list");
	ASSERT_TRUE (mixer && list);
	mixer->set_active (left);
	list->set_active (right);
	VelmorWidgets::Tabbable* page = app->tabbable_by_name ("editor");
	ASSERT_TRUE (page);
	ASSERT_TRUE (program_fixture::wait_for ([&] {
		return page->att_left_visible () == left && page->att_right_visible () == right
		       && (!right || editor ()->editor_list_column ().get_mapped ())
		       && (!left || (editor ()->editor_mixer_strip () && editor ()->editor_mixer_strip ()->get_mapped ()));
	}, 5000));
	/* the toolbar fits its groups when idle, after the new width came */
	program_fixture::iterate_for (200);
}

class EditorPageLayoutTest : public ::testing::Test
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (program_fixture::start_with_session ("praxel-page-layout", "praxel-page-layout-test", tmpdir, app, session));
		ASSERT_TRUE (editor ());
		app->main_window_ref ().resize (window_width, window_height);
		app->show_tabbable (app->tabbable_by_name ("editor"));
		program_fixture::iterate_for (300);
		const std::string path = Glib::build_filename (tmpdir, "Layout.wav");
		ASSERT_TRUE (editor_test::write_stereo_wav (path, session->sample_rate (), 1.0, 0.25, 0.25));
		editor ()->do_import (std::vector<std::string> (1, path), Editing::ImportAsTrack, nullptr, timepos_t ());
		ASSERT_TRUE (program_fixture::wait_for ([] { return row_of ("Layout"); }, 5000));
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }
};

} // namespace

TEST_F (EditorPageLayoutTest, ToolbarSpansThePageAndKeepsItsControlsWithBothSidesOpen)
{
	Editor& e = *editor ();
	VelmorWidgets::Tabbable* page = app->tabbable_by_name ("editor");
	ASSERT_TRUE (page);
	Gtk::Window& win = app->main_window_ref ();
	open_sides (false, false);
	const int closed_width = win.get_allocation ().get_width ();

	open_sides (true, true);
	/* the sides do not widen the window */
	EXPECT_EQ (closed_width, win.get_allocation ().get_width ());
	/* the toolbar runs over the whole page, above both sides */
	Gtk::Widget& bar = e.toolbar_area ();
	EXPECT_FALSE (bar.is_ancestor (page->content_att_left));
	EXPECT_FALSE (bar.is_ancestor (page->content_att_right));
	const Gdk::Rectangle bar_box = box_in (bar, page->contents ());
	EXPECT_EQ (page->contents ().get_allocation ().get_width (), bar_box.get_width ());
	for (Gtk::Widget* side : { static_cast<Gtk::Widget*> (&page->content_att_left), static_cast<Gtk::Widget*> (&page->content_att_right) }) {
		EXPECT_GE (box_in (*side, page->contents ()).get_y (), bar_box.get_y () + bar_box.get_height ());
	}
	/* the zoom buttons and both follow buttons are there, whole and inside
	 * the toolbar's width */
	struct Control {
		char const* what;
		Gtk::Widget* w;
	} const controls[] = {
		{ "zoom out", &e.zoom_out_button },
		{ "zoom in", &e.zoom_in_button },
		{ "zoom to session", &e.full_zoom_button },
		{ "follow playhead", &e.follow_playhead_button },
		{ "follow range", &e.follow_range_button },
	};
	for (Control const& c : controls) {
		SCOPED_TRACE (c.what);
		EXPECT_TRUE (c.w->get_mapped ());
		const Gdk::Rectangle r = box_in (*c.w, bar);
		GtkRequisition req;
		gtk_widget_get_child_requisition (c.w->gobj (), &req);
		EXPECT_GE (r.get_width (), req.width);
		EXPECT_GE (r.get_x (), 0);
		EXPECT_LE (r.get_x () + r.get_width (), bar_box.get_width ());
	}
	EXPECT_EQ ("Follow Range", e.follow_range_button.get_text ());
	open_sides (false, false);
}

/* The side pane's nine pages, in order, each with its item in both
 * selectors (a short name, the tab's text), the clip picker the fourth;
 * the second selector starts on the arrangement, which is shown. */
TEST_F (EditorPageLayoutTest, SidePaneHasItsNinePagesAndStartsOnTheArrangement)
{
	Editor& e = *editor ();
	Gtk::Notebook& nb = e.editor_list_notebook ();
	struct Page {
		const char* item;
		const char* tab;
		Gtk::Widget* widget;
	};
	const Page pages[] = {
		{ "Tracks", "Tracks & Busses", nullptr },
		{ "Sources", "Sources", nullptr },
		{ "Regions", "Regions", nullptr },
		{ "Clips", "Clips", e.clip_picker_page () },
		{ "Arrange", "Arrangement", nullptr },
		{ "Snaps", "Snapshots", nullptr },
		{ "Groups", "Track & Bus Groups", nullptr },
		{ "Marks", "Ranges & Marks", nullptr },
		{ "MIDI Tools", "MIDI Tools", nullptr },
	};
	const int n = (int) (sizeof (pages) / sizeof (pages[0]));
	ASSERT_EQ (n, nb.get_n_pages ());
	ASSERT_TRUE (e.clip_picker_page ());
	for (int i = 0; i < n; ++i) {
		SCOPED_TRACE (pages[i].tab);
		EXPECT_EQ (pages[i].tab, nb.get_tab_label_text (*nb.get_nth_page (i)));
		for (int sel : { 1, 2 }) {
			std::vector<std::string> const names = e.editor_list_selector (sel).item_names ();
			ASSERT_EQ ((size_t) n, names.size ());
			EXPECT_EQ (pages[i].item, names[i]) << "selector " << sel;
		}
		if (pages[i].widget) {
			EXPECT_EQ (pages[i].widget, nb.get_nth_page (i));
		}
	}
	EXPECT_EQ (4, nb.get_current_page ()) << "the arrangement shown first";
	EXPECT_EQ (4u, e.editor_list_selector (2).index ());
	EXPECT_EQ ("Arrangement", e.editor_list_selector (2).get_text ());
	EXPECT_FALSE (e.midi_tools_shown ());
	/* the clips page lists as the cue page's picker does */
	open_sides (false, true);
	e.editor_list_selector (1).set_index (3);
	EXPECT_TRUE (program_fixture::wait_for ([&e] { return e.clip_picker_page ()->view ().get_mapped (); }, 5000));
	EXPECT_EQ ("Clips", e.editor_list_selector (2).get_text ());
	e.editor_list_selector (2).set_index (4);
	open_sides (false, false);
}

/* The side pane's two selectors each offer every page; a page chosen in
 * either is shown and both selectors then show it, lit; hiding and showing
 * the pane again keeps both. */
TEST_F (EditorPageLayoutTest, SidePaneSelectorsShowThePageShown)
{
	Editor& e = *editor ();
	open_sides (false, true);
	Gtk::Notebook& nb = e.editor_list_notebook ();
	const int n = nb.get_n_pages ();
	ASSERT_GE (n, 6);
	VelmorWidgets::MetaButton& first = e.editor_list_selector (1);
	VelmorWidgets::MetaButton& second = e.editor_list_selector (2);
	EXPECT_TRUE (first.get_mapped ());
	EXPECT_TRUE (second.get_mapped ());
	EXPECT_EQ ((size_t) n, first.n_items ());
	EXPECT_EQ ((size_t) n, second.n_items ());
	EXPECT_EQ ("Arrangement", second.get_text ()) << "the second shows the page shown";
	EXPECT_FALSE (e.midi_tools_shown ());
	/* the two share the row */
	Gtk::Widget* row = first.get_parent ();
	ASSERT_TRUE (row);
	EXPECT_EQ (row, second.get_parent ());
	EXPECT_LE (first.get_allocation ().get_width () + second.get_allocation ().get_width (), row->get_allocation ().get_width ());
	auto index_of = [&nb] (const char* tab) {
		for (int i = 0; i < nb.get_n_pages (); ++i) {
			if (nb.get_tab_label_text (*nb.get_nth_page (i)) == tab) {
				return (uint32_t) i;
			}
		}
		return 0u;
	};
	struct Choice {
		VelmorWidgets::MetaButton* by;
		const char* shown;
	};
	const Choice choices[] = {
		{ &second, "Snapshots" },
		{ &first, "MIDI Tools" },
		{ &first, "Regions" },
		{ &second, "Sources" },
		{ &first, "Snapshots" },
		{ &second, "MIDI Tools" },
	};
	for (Choice const& c : choices) {
		SCOPED_TRACE (std::string (c.by == &first ? "first: " : "second: ") + c.shown);
		VelmorWidgets::MetaButton* other = c.by == &first ? &second : &first;
		c.by->set_index (index_of (c.shown));
		Gtk::Widget* page = nb.get_nth_page (nb.get_current_page ());
		ASSERT_TRUE (page);
		EXPECT_EQ (c.shown, nb.get_tab_label_text (*page));
		EXPECT_EQ (c.shown, c.by->get_text ());
		EXPECT_EQ (c.shown, other->get_text ()) << "the other selector shows the page shown too";
		EXPECT_EQ (Zedor2ezu::ExplicitActive, c.by->active_state ());
		EXPECT_EQ (Zedor2ezu::ExplicitActive, other->active_state ());
	}
	/* a page shown by other means (a command, a saved state): both follow */
	nb.set_current_page (index_of ("Regions"));
	EXPECT_EQ ("Regions", first.get_text ());
	EXPECT_EQ ("Regions", second.get_text ());
	nb.set_current_page (index_of ("MIDI Tools"));
	EXPECT_EQ (nb.get_current_page (), nb.page_num (*e.midi_tools ().get_parent ()->get_parent ()));
	/* hiding and showing the pane again (its column shows all its
	 * children) keeps both */
	open_sides (false, false);
	open_sides (false, true);
	EXPECT_TRUE (first.get_mapped ());
	EXPECT_TRUE (second.get_mapped ());
	open_sides (false, false);
}

/* The side pane's selectors: one while there is one page to choose, a
 * second once there are more; each offers every page, and both show the
 * page now shown. */
TEST_F (EditorPageLayoutTest, SidePaneShowsASecondSelectorOnlyWithMoreThanOnePage)
{
	Editor& e = *editor ();
	open_sides (false, true);
	Gtk::Notebook& pages = e.editor_list_notebook ();
	const int n = pages.get_n_pages ();
	ASSERT_GE (n, 1);
	VelmorWidgets::MetaButton& first = e.editor_list_selector (1);
	VelmorWidgets::MetaButton& second = e.editor_list_selector (2);
	EXPECT_TRUE (first.get_mapped ());
	EXPECT_EQ ((size_t) n, first.n_items ());
	EXPECT_EQ ((size_t) n, second.n_items ());
	/* a second selector with one page would only repeat the first */
	EXPECT_EQ (n > 1, second.get_visible ());
	EXPECT_EQ (n > 1, second.get_mapped ());
	Gtk::Widget* row = first.get_parent ();
	ASSERT_TRUE (row);
	if (n == 1) {
		/* the one selector takes the row's width */
		EXPECT_EQ (row->get_allocation ().get_width (), first.get_allocation ().get_width ());
	}
	/* every page shown in turn: both selectors name it */
	for (int i = 0; i < n; ++i) {
		pages.set_current_page (i);
		const std::string tab = pages.get_tab_label_text (*pages.get_nth_page (i));
		SCOPED_TRACE (tab);
		EXPECT_EQ (tab, first.get_text ());
		EXPECT_EQ (tab, second.get_text ());
	}
	/* hiding and showing the pane again (its column shows all its
	 * children) leaves the selectors as they were */
	open_sides (false, false);
	open_sides (false, true);
	EXPECT_EQ (n > 1, second.get_visible ());
	EXPECT_TRUE (first.get_mapped ());
	EXPECT_TRUE (second.get_mapped ());
	open_sides (false, false);
}

TEST_F (EditorPageLayoutTest, EditorMixerStripFillsItsColumnWithTheProcessorList)
{
	Editor& e = *editor ();
	RouteTimeAxisView* row = row_of ("Layout");
	ASSERT_TRUE (row);
	e.get_selection ().set (row);
	open_sides (true, true);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return e.current_mixer_stripable () == row->route (); }, 5000));
	MixerStrip& strip = *e.editor_mixer_strip ();
	VelmorWidgets::Tabbable* page = app->tabbable_by_name ("editor");
	/* the strip takes the whole height of the page's left side */
	EXPECT_EQ (page->content_att_left.get_allocation ().get_height (), strip.get_allocation ().get_height ());

	Gtk::Container* column = dynamic_cast<Gtk::Container*> (strip.get_child ());
	ASSERT_TRUE (column);
	Gtk::Widget* list = strip.processor_box ()->get_parent ();
	ASSERT_TRUE (list);
	/* the sections follow one another from top to bottom with no gap */
	std::vector<Gtk::Widget*> shown;
	for (Gtk::Widget* w : column->get_children ()) {
		if (w->get_visible ()) {
			shown.push_back (w);
		}
	}
	std::sort (shown.begin (), shown.end (), [] (Gtk::Widget* a, Gtk::Widget* b) { return a->get_allocation ().get_y () < b->get_allocation ().get_y (); });
	ASSERT_FALSE (shown.empty ());
	EXPECT_EQ (list, shown.front ());
	int y = 0;
	int others = 0;
	for (Gtk::Widget* w : shown) {
		EXPECT_EQ (y, w->get_allocation ().get_y () - column->get_allocation ().get_y ()) << G_OBJECT_TYPE_NAME (w->gobj ());
		y += w->get_allocation ().get_height ();
		if (w != list) {
			others += w->get_allocation ().get_height ();
		}
	}
	EXPECT_EQ (column->get_allocation ().get_height (), y);
	/* the input controls of a lone strip are no taller than what they
	 * hold; the room left goes to the processor list */
	Gtk::Widget& controls = strip.controls_section ();
	ASSERT_TRUE (controls.get_visible ());
	EXPECT_EQ (strip.controls_minimum (), controls.get_allocation ().get_height ());
	EXPECT_EQ (column->get_allocation ().get_height () - others, list->get_allocation ().get_height ());
	/* (the gain and peak row under the fader takes 23 of what was 215) */
	EXPECT_GT (list->get_allocation ().get_height (), 180);

	/* the mixer window's strip of the same track keeps its controls'
	 * full height, so that its sections line up with its neighbours' */
	MixerStrip* in_mixer = Mixer_UI::instance ()->strip_by_route (row->route ());
	ASSERT_TRUE (in_mixer);
	GtkRequisition req;
	gtk_widget_size_request (GTK_WIDGET (in_mixer->controls_section ().gobj ()), &req);
	EXPECT_GT (req.height, in_mixer->controls_minimum ());
	open_sides (false, false);
}

/* The strip asked for while the editor has no session yet (the page opens
 * with its left side shown, before the session's rows come): it appears
 * with the rows, on the page's left side. */
TEST_F (EditorPageLayoutTest, EditorMixerStripAskedForBeforeTheRowsComesWithThem)
{
	Editor& e = *editor ();
	VelmorWidgets::Tabbable* page = app->tabbable_by_name ("editor");
	ASSERT_TRUE (page);
	Glib::RefPtr<Gtk::ToggleAction> mixer = ActionManager::get_toggle_action ("Editor", "show-editor-mixer");
	ASSERT_TRUE (mixer);
	open_sides (false, false);
	/* the session comes back with the editor state it was saved with (a
	 * page switched to saves it, with the strip hidden): saved with the
	 * strip shown, as a session whose editor showed it is */
	std::unique_ptr<XMLNode> saved (&e.get_state ());
	saved->set_property ("show-editor-mixer", "1");
	session->add_instant_xml (*saved, false);
	e.get_selection ().clear ();
	e.set_session (nullptr);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return e.get_track_views ().empty () && !e.pending_idle_work (); }, 5000));
	mixer->set_active (true);
	EXPECT_TRUE (page->att_left_visible ());
	EXPECT_FALSE (e.editor_mixer_strip ());

	e.set_session (session);
	ASSERT_TRUE (program_fixture::wait_for ([&] { return e.editor_mixer_strip () && e.editor_mixer_strip ()->get_mapped (); }, 5000));
	EXPECT_TRUE (e.editor_mixer_strip ()->is_ancestor (page->content_att_left));
	/* nothing selected: the master bus */
	EXPECT_TRUE (session->master_out () == e.editor_mixer_strip ()->route ());
	/* and a row selected then shows its own */
	RouteTimeAxisView* row = row_of ("Layout");
	ASSERT_TRUE (row);
	e.get_selection ().set (row);
	EXPECT_TRUE (program_fixture::wait_for ([&] { return e.current_mixer_stripable () == row->route (); }, 5000));
	open_sides (false, false);
}

/* The divider between the rows and the session overview shows the cursor
 * set's up-down cursor, and after a change of the cursor set the new set's
 * one (not a cursor of the set that went). */
TEST_F (EditorPageLayoutTest, TheTimelineDividerFollowsTheCursorSet)
{
	Editor& e = *editor ();
	VelmorWidgets::Pane* pane = e.timeline_pane ();
	ASSERT_TRUE (pane);
	/* the divider: the pane's own child that is neither of its two panes */
	std::vector<Gtk::Widget*> inner;
	gtk_container_forall (GTK_CONTAINER (pane->gobj ()), [] (GtkWidget* w, gpointer v) {
		static_cast<std::vector<Gtk::Widget*>*> (v)->push_back (Glib::wrap (w));
	}, &inner);
	Gtk::Widget* divider = nullptr;
	for (Gtk::Widget* w : inner) {
		if (dynamic_cast<Gtk::EventBox*> (w) && w->get_realized ()) {
			divider = w;
		}
	}
	ASSERT_TRUE (divider) << "no divider among " << inner.size () << " children";
	auto shown_cursor = [divider] () {
		GdkEvent ev = {};
		ev.type = GDK_ENTER_NOTIFY;
		ev.crossing.window = divider->get_window ()->gobj ();
		ev.crossing.detail = GDK_NOTIFY_ANCESTOR;
		gtk_widget_event (divider->gobj (), &ev);
		return gdk_window_get_cursor (divider->get_window ()->gobj ());
	};
	UIConfiguration& ui = UIConfiguration::instance ();
	std::string const was = ui.get_icon_set ();
	const char* const sets[] = { "none-such", "" };
	for (const char* set : sets) {
		SCOPED_TRACE (set);
		ui.set_icon_set (*set ? std::string (set) : was);
		program_fixture::iterate_for (50);
		ASSERT_TRUE (e.cursors ().expand_up_down);
		EXPECT_EQ (e.cursors ().expand_up_down->gobj (), shown_cursor ());
	}
	ui.set_icon_set (was);
	program_fixture::iterate_for (50);
}

/* A track removed while the editor mixer strip shows it: the strip is never
 * left on the route that went. It moves to the master bus's row, and with
 * none (a session's rows are its tracks, busses and VCAs) the strip is
 * hidden and its toggle unchecked; removing another track leaves the strip
 * where it is. */
TEST_F (EditorPageLayoutTest, EditorMixerStripLeavesARemovedTrackForTheMasterBus)
{
	Editor& e = *editor ();
	struct Case {
		const char* what;
		bool remove_shown;
	};
	const Case cases[] = { { "the shown track removed", true }, { "another track removed", false } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		auto shown_t = session->new_audio_track (1, 2, 0, 1, "Shown", VELMOR::PresentationInfo::max_order);
		auto other_t = session->new_audio_track (1, 2, 0, 1, "Other", VELMOR::PresentationInfo::max_order);
		ASSERT_EQ (1u, shown_t.size ());
		ASSERT_EQ (1u, other_t.size ());
		std::shared_ptr<VELMOR::Route> shown = shown_t.front ();
		std::shared_ptr<VELMOR::Route> other = other_t.front ();
		ASSERT_TRUE (program_fixture::wait_for ([&] { return e.axis_view_by_stripable (shown) && e.axis_view_by_stripable (other); }, 5000));
		e.get_selection ().set (dynamic_cast<TimeAxisView*> (e.axis_view_by_stripable (shown)));
		open_sides (true, false);
		ASSERT_TRUE (program_fixture::wait_for ([&] { return e.current_mixer_stripable () == shown; }, 5000));

		std::shared_ptr<VELMOR::Route> gone = c.remove_shown ? shown : other;
		std::shared_ptr<VELMOR::Route> kept = c.remove_shown ? other : shown;
		session->remove_route (gone);
		ASSERT_TRUE (program_fixture::wait_for ([&] { return !e.axis_view_by_stripable (gone); }, 5000));
		program_fixture::iterate_for (100);
		ASSERT_TRUE (e.editor_mixer_strip ());
		const bool master_row = e.axis_view_by_stripable (session->master_out ());
		Glib::RefPtr<Gtk::ToggleAction> toggle = ActionManager::get_toggle_action ("Editor", "show-editor-mixer");
		if (!c.remove_shown) {
			EXPECT_TRUE (shown == e.current_mixer_stripable ());
			EXPECT_TRUE (e.editor_mixer_strip ()->get_mapped ());
			EXPECT_TRUE (toggle->get_active ());
		} else if (master_row) {
			EXPECT_TRUE (session->master_out () == e.current_mixer_stripable ());
			EXPECT_TRUE (e.editor_mixer_strip ()->get_mapped ());
			EXPECT_TRUE (toggle->get_active ());
		} else {
			EXPECT_FALSE (toggle->get_active ());
			EXPECT_FALSE (e.editor_mixer_strip ()->get_mapped ()) << "no strip of a route that is gone";
			EXPECT_FALSE (app->tabbable_by_name ("editor")->att_left_visible ());
		}
		gone.reset ();
		session->remove_route (kept);
		ASSERT_TRUE (program_fixture::wait_for ([&] { return !e.axis_view_by_stripable (kept); }, 5000));
		open_sides (false, false);
	}
}

/* The side pane and the properties row as a saved editor state asks, from
 * either state before: the actions, the page's sides and the column follow,
 * and the column is shown only when the state asks for it and it was
 * hidden, never on the way to staying hidden (showing it measures every
 * page of the pane). */
TEST_F (EditorPageLayoutTest, SavedStateShowsTheSidesItAsksForAndNoneOnTheWay)
{
	Editor& e = *editor ();
	VelmorWidgets::Tabbable* page = app->tabbable_by_name ("editor");
	ASSERT_TRUE (page);
	const bool props_was = e.editor_props_shown ();
	int shows = 0;
	sigc::connection counted = e.editor_list_column ().signal_show ().connect ([&shows] { ++shows; });
	struct Case {
		bool list_before, props_before, list, props;
	};
	const Case cases[] = {
		{ false, false, false, false }, { false, false, true, true }, { true, true, true, true },
		{ true, true, false, false },   { false, true, true, false }, { true, false, false, true },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (::testing::Message () << "list " << k.list_before << " to " << k.list << ", props " << k.props_before << " to " << k.props);
		e.show_editor_list (k.list_before);
		e.show_editor_props (k.props_before);
		program_fixture::iterate_for (50);
		std::unique_ptr<XMLNode> state (&e.get_state ());
		state->set_property ("show-editor-list", k.list ? "1" : "0");
		state->set_property ("show-editor-props", k.props ? "1" : "0");
		shows = 0;
		e.set_state (*state, 0);
		EXPECT_EQ (k.list && !k.list_before ? 1 : 0, shows);
		EXPECT_EQ (k.list, e.editor_list_shown ());
		EXPECT_EQ (k.list, e.editor_list_column ().get_visible ());
		EXPECT_EQ (k.list, page->att_right_visible ());
		EXPECT_EQ (k.props, e.editor_props_shown ());
		EXPECT_EQ (k.props, page->att_bottom_visible ());
	}
	counted.disconnect ();
	e.show_editor_list (false);
	e.show_editor_props (props_was);
	program_fixture::iterate_for (50);
}
