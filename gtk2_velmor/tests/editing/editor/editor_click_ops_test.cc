/* The editor's single-click operations on a session of the dummy backend:
 * the double click on a region (a zoom to the selection, or the region
 * edited in the bottom pane or a window of its own), renaming a region from
 * its name bar, the display order of the shown rows, and Escape ending a
 * drag, or else the selection, its play range and its solo. */

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/togglebutton.h>

#include <gtest/gtest.h>

#include "velmor/control/controls.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "canvas/container.h"

#include "config/ui_config.h"
#include "editing/drags/drag_manager.h"
#include "editing/editor/editor.h"
#include "editing/properties/region_editor.h"
#include "editing/regions/region_view.h"
#include "editing/regions/time_axis_view_item.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"

#include "../../common/program_fixture.h"
#include "../editor_suite.h"

using namespace Editing;
using namespace Temporal;
using VelmorCanvas::Duple;

namespace {

guint32 event_time = 1000;

void
button (GdkEventType type, Duple const& w, guint b, guint state)
{
	editor_test::canvas_button (type, w, b, state, event_time, type == GDK_BUTTON_RELEASE ? 10 : 300);
}

/* a point of a region view, fractions of its width and height */
Duple
on_view (RegionView* rv, double fx, double fy)
{
	return rv->get_canvas_group ()->item_to_window (Duple (rv->width () * fx, rv->height () * fy));
}

/* the region editor window of the view, shown */
bool
window_shown (RegionView* rv)
{
	return rv->region_editor_window () && rv->region_editor_window ()->get_visible ();
}

/* every label's text in a widget tree, in order */
void
labels_in (Gtk::Widget& w, std::vector<std::string>& out)
{
	if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (&w)) {
		out.push_back (l->get_text ());
	}
	if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&w)) {
		for (Gtk::Widget* k : c->get_children ()) {
			labels_in (*k, out);
		}
	}
}

template <typename T>
T*
first_in (Gtk::Widget& w)
{
	if (T* t = dynamic_cast<T*> (&w)) {
		return t;
	}
	if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&w)) {
		for (Gtk::Widget* k : c->get_children ()) {
			if (T* t = first_in<T> (*k)) {
				return t;
			}
		}
	}
	return nullptr;
}

class EditorClickOpsTest : public editor_test::TrackRowTest
{
public:
	static void SetUpTestSuite ()
	{
		ASSERT_TRUE (editor_test::start_with_editor ("praxel-clickops", "praxel-clickops-test", tmpdir, app, session));
		ASSERT_TRUE (editor_test::import_stereo_track (tmpdir, "Click", session->sample_rate ()));
	}
	static void TearDownTestSuite () { program_fixture::stop_and_remove_home (tmpdir); }

	void SetUp () override
	{
		ASSERT_NO_FATAL_FAILURE (take_row ("Click"));
		ASSERT_TRUE (editor_test::start_view (MouseObject));
		/* one second at one second */
		pl->clear ();
		a = cut (0, sr, sr);
		ASSERT_TRUE (shows_views (1));
	}

	void TearDown () override
	{
		UIConfiguration::instance ().set_use_double_click_to_zoom_to_selection (false);
		UIConfiguration::instance ().set_region_edit_disposition (PreferBottomPane);
		editor ()->show_editor_props (false);
		editor ()->dialog_answer = nullptr;
	}

	/* a double click of the first button at the middle of the region's view */
	void double_click (RegionView* rv)
	{
		const Duple w = on_view (rv, 0.5, 0.4);
		editor_test::canvas_pointer (GDK_MOTION_NOTIFY, w, 0, event_time);
		button (GDK_BUTTON_PRESS, w, 1, 0);
		button (GDK_BUTTON_RELEASE, w, 1, GDK_BUTTON1_MASK);
		button (GDK_BUTTON_PRESS, w, 1, 0);
		button (GDK_2BUTTON_PRESS, w, 1, 0);
		button (GDK_BUTTON_RELEASE, w, 1, GDK_BUTTON1_MASK);
		program_fixture::iterate_for (50);
	}
};

} // namespace

/* What a double click on a region does, by the two preferences: the zoom
 * comes first; else the bottom pane, opened or not, or the region's own
 * window when the pane is not to be used or is not there. */
TEST_F (EditorClickOpsTest, DoubleClickEditsWhereThePreferenceSays)
{
	struct Case {
		bool zoom;
		RegionEditDisposition where;
		bool pane_before;
		bool window;
		bool pane_after;
	};
	const Case cases[] = {
		{ true, NeverBottomPane, false, false, false },
		{ false, BottomPaneOnly, false, false, false },
		{ false, OpenBottomPane, false, false, true },
		{ false, PreferBottomPane, true, false, true },
		{ false, PreferBottomPane, false, true, false },
		{ false, NeverBottomPane, true, true, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (testing::Message () << "zoom " << c.zoom << " disposition " << c.where << " pane " << c.pane_before);
		ASSERT_TRUE (editor_test::start_view (MouseObject));
		RegionView* rv = view_of (a);
		ASSERT_TRUE (rv);
		if (rv->region_editor_window ()) {
			rv->region_editor_window ()->hide ();
		}
		UIConfiguration::instance ().set_use_double_click_to_zoom_to_selection (c.zoom);
		UIConfiguration::instance ().set_region_edit_disposition (c.where);
		editor ()->show_editor_props (c.pane_before);
		double_click (rv);
		EXPECT_TRUE (editor ()->get_selection ().selected (rv));
		EXPECT_EQ (c.window, window_shown (rv));
		EXPECT_EQ (c.pane_after, editor ()->editor_props_shown ());
		/* the zoom fits the selected second into the canvas: far fewer samples a pixel */
		EXPECT_EQ (c.zoom, editor ()->samples_per_pixel () < 240) << editor ()->samples_per_pixel ();
	}
	if (RegionView* rv = view_of (a)) {
		if (rv->region_editor_window ()) {
			rv->region_editor_window ()->hide ();
		}
	}
}

/* The edit click (the third button with primary) on a region's name bar
 * asks for its new name; an accepted name is one undo step, an empty one
 * or a cancelled prompt keeps the old name. */
TEST_F (EditorClickOpsTest, EditClickOnTheNameBarRenamesTheRegion)
{
	/* region views with a name bar */
	UIConfiguration::instance ().set_show_name_highlight (true);
	TimeAxisViewItem::set_constant_heights ();
	pl->clear ();
	ASSERT_TRUE (shows_views (0));
	a = cut (0, sr, sr);
	ASSERT_TRUE (shows_views (1));
	ASSERT_GT (TimeAxisViewItem::NAME_HIGHLIGHT_SIZE, 0);
	struct Case {
		const char* typed;
		int response;
		const char* name;
	};
	const Case cases[] = {
		{ "Verse", Gtk::RESPONSE_ACCEPT, "Verse" },
		{ "   ", Gtk::RESPONSE_ACCEPT, "piece" },
		{ "Chorus", Gtk::RESPONSE_CANCEL, "piece" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.typed);
		a->set_name ("piece");
		RegionView* rv = view_of (a);
		ASSERT_TRUE (rv);
		int asked = 0;
		std::vector<std::string> labels;
		bool accept_at_first = true;
		editor ()->dialog_answer = [&] (Gtk::Dialog& d) {
			++asked;
			labels.clear ();
			labels_in (d, labels);
			Gtk::Entry* e = first_in<Gtk::Entry> (d);
			EXPECT_TRUE (e);
			if (!e) {
				return (int) Gtk::RESPONSE_CANCEL;
			}
			EXPECT_EQ ("piece", e->get_text ());
			Gtk::Widget* accept = nullptr;
			for (Gtk::Widget* w : d.get_action_area ()->get_children ()) {
				if (d.get_response_for_widget (*w) == Gtk::RESPONSE_ACCEPT) {
					accept = w;
				}
			}
			EXPECT_TRUE (accept);
			accept_at_first = accept && accept->is_sensitive ();
			e->set_text (c.typed);
			return c.response;
		};
		const uint32_t depth = session->undo_depth ();
		const Duple w = on_view (rv, 0.5, 1.0 - 0.5 * TimeAxisViewItem::NAME_HIGHLIGHT_SIZE / rv->height ());
		editor_test::canvas_pointer (GDK_MOTION_NOTIFY, w, 0, event_time);
		button (GDK_BUTTON_PRESS, w, 3, GDK_CONTROL_MASK);
		button (GDK_BUTTON_RELEASE, w, 3, GDK_CONTROL_MASK | GDK_BUTTON3_MASK);
		program_fixture::iterate_for (20);
		EXPECT_EQ (1, asked);
		EXPECT_NE (labels.end (), std::find (labels.begin (), labels.end (), "Name for region:"));
		EXPECT_NE (labels.end (), std::find (labels.begin (), labels.end (), "Rename"));
		EXPECT_FALSE (accept_at_first);
		EXPECT_EQ (c.name, a->name ());
		if (std::string (c.name) != "piece") {
			ASSERT_EQ (depth + 1, session->undo_depth ());
			EXPECT_EQ ("rename region", session->next_undo ());
			session->undo (1);
			EXPECT_EQ ("piece", a->name ());
		} else {
			EXPECT_EQ (depth, session->undo_depth ());
		}
	}
	/* the views made again without one; the row keeps its material */
	UIConfiguration::instance ().set_show_name_highlight (false);
	TimeAxisViewItem::set_constant_heights ();
	pl->clear ();
	ASSERT_TRUE (shows_views (0));
	a = cut (0, sr, sr);
	ASSERT_TRUE (shows_views (1));
}

/* The lowest and highest display order of the shown route rows: hidden
 * rows count for nothing. */
TEST_F (EditorClickOpsTest, VisibleOrderRangeSpansTheShownRows)
{
	std::vector<RouteTimeAxisView*> rows = editor_test::add_audio_rows (*session, true, 2, "Order");
	ASSERT_EQ (2u, rows.size ());
	ASSERT_TRUE (editor_test::settle ());
	/* the master bus's row is the top one */
	TimeAxisView* top = editor_test::master_row ();
	ASSERT_TRUE (top);
	ASSERT_LT (top->order (), rtv->order ());
	int low = -1, high = -1;
	editor ()->visible_order_range (&low, &high);
	EXPECT_EQ (top->order (), low);
	EXPECT_EQ (rows[1]->order (), high);
	ASSERT_LT (low, high);

	editor ()->hide_track_in_display (rows[1], false);
	ASSERT_TRUE (editor_test::settle ());
	editor ()->visible_order_range (&low, &high);
	EXPECT_EQ (rows[0]->order (), high);

	std::vector<std::shared_ptr<VELMOR::Route>> gone;
	for (RouteTimeAxisView* r : rows) {
		gone.push_back (r->route ());
	}
	for (auto const& r : gone) {
		session->remove_route (r);
	}
	ASSERT_TRUE (editor_test::settle ());
}

/* Escape in a drag ends the drag alone (the region pressed on stays where
 * it was, and selected); otherwise it clears the selection,
 * stops the selection's play range and ends its solo, giving back the
 * solos the selection's solo took over. */
TEST_F (EditorClickOpsTest, EscapeEndsTheDragElseTheSelectionItsPlayAndSolo)
{
	std::vector<RouteTimeAxisView*> rows = editor_test::add_audio_rows (*session, true, 1, "Esc");
	ASSERT_EQ (1u, rows.size ());
	std::shared_ptr<VELMOR::Route> other = rows[0]->route ();
	for (bool in_drag : { true, false }) {
		SCOPED_TRACE (in_drag ? "in a drag" : "no drag");
		ASSERT_TRUE (editor_test::start_view (MouseObject));
		/* the other track soloed, then the selection's solo and play range over it */
		other->solo_control ()->set_value (1.0, ZELT::Controllable::NoGroup);
		ASSERT_TRUE (program_fixture::wait_for ([&] { return other->solo_control ()->self_soloed (); }, 5000));
		editor_test::select_rows ({ rtv });
		editor ()->get_selection ().set (timepos_t (20 * sr), timepos_t (60 * sr));
		editor ()->play_solo_selection (true);
		ASSERT_TRUE (program_fixture::wait_for ([] { return session->transport_rolling () && session->get_play_range (); }, 10000));
		ASSERT_TRUE (session->solo_selection_active ());
		ASSERT_TRUE (program_fixture::wait_for ([&] { return rtv->route ()->solo_control ()->self_soloed () && !other->solo_control ()->self_soloed (); }, 5000));
		if (in_drag) {
			const Duple from = on_view (view_of (a), 0.5, 0.4);
			editor_test::canvas_pointer (GDK_MOTION_NOTIFY, from, 0, event_time);
			button (GDK_BUTTON_PRESS, from, 1, 0);
			editor_test::canvas_pointer (GDK_MOTION_NOTIFY, Duple (from.x + 40, from.y), 0, event_time);
			editor_test::canvas_pointer (GDK_MOTION_NOTIFY, Duple (from.x + 80, from.y), 0, event_time);
			ASSERT_TRUE (editor ()->drags ()->active ());
		}
		editor ()->escape ();
		program_fixture::iterate_for (50);
		EXPECT_FALSE (editor ()->drags ()->active ());
		if (in_drag) {
			/* the press selected the region: that stays, and the solo (now of its track) too */
			EXPECT_TRUE (editor ()->get_selection ().selected (view_of (a)));
			EXPECT_TRUE (session->solo_selection_active ());
			EXPECT_EQ (sr, a->position_sample ());
		} else {
			EXPECT_TRUE (program_fixture::wait_for ([] { return editor ()->get_selection ().tracks.empty (); }, 5000));
			EXPECT_TRUE (editor ()->get_selection ().time.empty ());
			EXPECT_FALSE (session->solo_selection_active ());
			EXPECT_TRUE (program_fixture::wait_for ([] { return !session->get_play_range (); }, 5000));
			EXPECT_TRUE (program_fixture::wait_for ([&] { return !rtv->route ()->solo_control ()->self_soloed () && other->solo_control ()->self_soloed (); }, 5000));
		}
		session->request_stop ();
		ASSERT_TRUE (program_fixture::wait_for ([] { return !session->transport_rolling (); }, 10000));
		VELMOR::StripableList none;
		session->solo_selection (none, false);
		for (auto const& r : *session->get_routes ()) {
			r->solo_control ()->set_value (0.0, ZELT::Controllable::NoGroup);
		}
	}
	session->remove_route (other);
	ASSERT_TRUE (editor_test::settle ());
}

/* While the session is being taken down no canvas item acts on what the
 * pointer does: a click on a region selects nothing; once the session is
 * whole again the same click selects it. */
TEST_F (EditorClickOpsTest, CanvasIgnoresThePointerWhileTheSessionGoes)
{
	RegionView* rv = view_of (a);
	ASSERT_TRUE (rv);
	editor ()->get_selection ().clear ();
	const Duple w = on_view (rv, 0.5, 0.4);
	auto click = [&w] () {
		editor_test::canvas_pointer (GDK_MOTION_NOTIFY, w, 0, event_time);
		button (GDK_BUTTON_PRESS, w, 1, 0);
		button (GDK_BUTTON_RELEASE, w, 1, GDK_BUTTON1_MASK);
		program_fixture::iterate_for (50);
	};

	session->set_deletion_in_progress ();
	EXPECT_FALSE (editor ()->get_canvas ()->items_take_events ());
	click ();
	const bool selected_while_going = editor ()->get_selection ().selected (rv);
	session->clear_deletion_in_progress ();
	EXPECT_FALSE (selected_while_going) << "a click acted while the session was going";
	EXPECT_TRUE (editor ()->get_canvas ()->items_take_events ());

	/* the pointer leaves and comes back so that the region is entered anew */
	editor_test::canvas_pointer (GDK_MOTION_NOTIFY, Duple (w.x, 1), 0, event_time);
	click ();
	EXPECT_TRUE (editor ()->get_selection ().selected (rv));
	editor ()->get_selection ().clear ();
}

/* A zoom step belongs to the GUI thread: from any other it stops the
 * program rather than change the view under the GUI's feet. */
TEST_F (EditorClickOpsTest, AZoomStepFromAnotherThreadStopsTheProgram)
{
	const samplecnt_t spp = editor ()->get_current_zoom ();
	editor ()->temporal_zoom_step_scale (true, 2.0);
	program_fixture::iterate_for (50);
	EXPECT_NE (spp, editor ()->get_current_zoom ()) << "a step from the GUI thread zooms";
	editor ()->temporal_zoom (spp);
	program_fixture::iterate_for (50);

	::testing::FLAGS_gtest_death_test_style = "fast";
	ASSERT_DEATH (
	    {
		    std::thread th ([] { editor ()->temporal_zoom_step_scale (true, 2.0); });
		    th.join ();
	    },
	    "programming error: EditingContext::temporal_zoom_step_scale called outside the GUI thread");
}
