/* The pointer and the keys over the timeline, as a user meets them: an
 * imported region shows the trim cursor at its edges and the grab cursor
 * over its body, its fade-in handle takes the region's colour while the
 * pointer is on it; the track's fader lane, shown from its "A" button, gets a
 * point with Insert under the pointer, the point is clicked and raised by
 * a tenth of the fader's range with Shift+Up; a click on the line between
 * it and a point further on adds a point there, the one then selected, and
 * Delete takes it away. Ctrl+S: the saved session holds the two points
 * either side, the last at the raised value, and not the deleted one. */

#include <glib/gstdio.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>

#include "../../common/test_support.h"
#include "editor_steps.h"
#include "journey.h"

#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "canvas/container.h"
#include "canvas/rectangle.h"
#include "editing/context/mouse_cursors.h"
#include "editing/automation/automation_line.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/automation/control_point.h"
#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "editing/regions/audio_region_view.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"

using namespace journey;

namespace {

/* GUI thread: where the row's region is on the screen */
Area
region_area ()
{
	RouteTimeAxisView* row = first_track_row ();
	if (!row || row->view ()->region_views ().empty ()) {
		return Area ();
	}
	RegionView* rv = row->view ()->region_views ().front ();
	VelmorCanvas::Rect const r = rv->get_canvas_group ()->item_to_window (VelmorCanvas::Rect (0, 0, rv->width (), rv->height ()));
	return on_screen (editor_canvas (), Area { (int) r.x0, (int) r.y0, (int) r.width (), (int) r.height () });
}

/* GUI thread: the cursor the canvas shows, by the name of the set's member */
std::string
canvas_cursor ()
{
	MouseCursors& mc = MouseCursors::shared ();
	Gdk::Cursor* c = program_editor ()->get_canvas_cursor ();
	const std::pair<Gdk::Cursor*, const char*> names[] = {
		{ mc.trim_left, "trim left" },
		{ mc.trim_left_right_only, "trim left" },
		{ mc.trim_right, "trim right" },
		{ mc.trim_right_left_only, "trim right" },
		{ mc.grabber, "grabber" },
		{ mc.i_beam, "i-beam" },
	};
	for (auto const& n : names) {
		if (c && c == n.first) {
			return n.second;
		}
	}
	return c ? "other" : "none";
}

/* GUI thread: where the region's fade-in handle is on the screen, and
 * whether it has the region's colour (as the pointer over it gives it) */
struct Handle {
	Area area;
	bool lit = false;
	bool shown = false;
};

Handle
fade_in_handle ()
{
	Handle h;
	RouteTimeAxisView* row = first_track_row ();
	if (!row || row->view ()->region_views ().empty ()) {
		return h;
	}
	AudioRegionView* arv = dynamic_cast<AudioRegionView*> (row->view ()->region_views ().front ());
	VelmorCanvas::Rectangle* r = arv && arv->fade_items_made () ? arv->fade_in_handle_item () : nullptr;
	if (!r) {
		return h;
	}
	VelmorCanvas::Rect const b = r->item_to_window (r->get ());
	h.area = on_screen (editor_canvas (), Area { (int) b.x0, (int) b.y0, std::max (1, (int) b.width ()), std::max (1, (int) b.height ()) });
	h.lit = r->fill_color () == arv->get_fill_color ();
	h.shown = r->visible ();
	return h;
}

/* the screen's colour at a point, as 0xRRGGBB (-1 when it cannot be read) */
long
colour_at (User& u, Point p)
{
	GdkPixbuf* pb = u.grab (Area { p.x, p.y, 1, 1 });
	if (!pb) {
		return -1;
	}
	guchar const* px = gdk_pixbuf_get_pixels (pb);
	long const c = ((long) px[0] << 16) | ((long) px[1] << 8) | px[2];
	g_object_unref (pb);
	return c;
}

/* GUI thread: the fader lane's points, as interface fractions */
std::vector<double>
fader_points ()
{
	std::vector<double> out;
	RouteTimeAxisView* row = first_track_row ();
	if (!row) {
		return out;
	}
	std::shared_ptr<VELMOR::AutomationControl> gain = row->route ()->gain_control ();
	for (auto const* e : *gain->alist ()) {
		out.push_back (gain->internal_to_interface (e->value, false));
	}
	return out;
}

/* GUI thread: where the lane's n-th point is on the screen (the last with
 * n -1) */
Point
point_on_screen (int n)
{
	std::shared_ptr<AutomationTimeAxisView> lane = first_track_fader_lane ();
	const int count = lane && lane->line () ? (int) lane->line ()->npoints () : 0;
	if (n < 0) {
		n = count - 1;
	}
	if (n < 0 || n >= count || !lane->line ()->nth (n)->item ()) {
		return Point { -1, -1 };
	}
	VelmorCanvas::Item* item = lane->line ()->nth (n)->item ();
	VelmorCanvas::Rect const r = item->item_to_window (item->bounding_box ());
	Area const a = on_screen (editor_canvas (), Area { (int) r.x0, (int) r.y0, std::max (1, (int) r.width ()), std::max (1, (int) r.height ()) });
	return a.centre ();
}

} // namespace

TEST (Journeys, TrimCursorAndAutomationPointKeys)
{
	JourneyHome home ("cursors");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const media = home.media ();
	ASSERT_TRUE (write_stereo_tone (media + "/tone.wav", 4.0, 440, 0.5, 0.5));

	double raised = -1;
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "cursors"));
		ASSERT_TRUE (import_files (u, "media", { "tone.wav" }));
		ASSERT_TRUE (u.wait_until ("the region", [&] { return !u.gui ([] { return region_area (); }).empty (); }));
		ASSERT_TRUE (u.click (Look::tooltip ("Zoom to Session").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the region across the timeline", [&] { return u.gui ([] { return region_area (); }).width > 400; }));
		Area r = u.gui ([] { return region_area (); });

		/* in the lower half (the grab tool's half in smart mode): the trim
		 * cursors at the edges, the grab cursor over the body */
		struct Spot {
			const char* what;
			Point at;
			const char* cursor;
		};
		const int y = r.y + r.height * 2 / 3;
		const Spot spots[] = {
			{ "the left edge", Point { r.x + 3, y }, "trim left" },
			{ "the body", r.at (0.5, 0.66), "grabber" },
			{ "the right edge", Point { r.x + r.width - 4, y }, "trim right" },
		};
		for (Spot const& s : spots) {
			u.move_pointer (Point { s.at.x, s.at.y - 1 });
			u.move_pointer (s.at);
			EXPECT_TRUE (u.wait_until (std::string ("the cursor over ") + s.what, [&] { return u.gui ([] { return canvas_cursor (); }) == s.cursor; }, 5000))
			        << "over " << s.what << " the cursor is " << u.gui ([] { return canvas_cursor (); });
		}

		/* the fade-in handle, shown while the pointer is over the region,
		 * takes the region's colour while the pointer is on it, and gives
		 * it back when the pointer moves on */
		{
			ASSERT_TRUE (u.wait_until ("the fade handles shown", [&] { return u.gui ([] { return fade_in_handle (); }).shown; }, 5000));
			Handle const h = u.gui ([] { return fade_in_handle (); });
			ASSERT_FALSE (h.area.empty ()) << "the fade-in handle is not on the screen";
			Point const on = h.area.centre ();
			long const before = colour_at (u, on);
			EXPECT_FALSE (h.lit) << "lit before the pointer came";
			u.move_pointer (Point { on.x + 1, on.y });
			u.move_pointer (on);
			EXPECT_TRUE (u.wait_until ("the handle in the region's colour", [&] { return u.gui ([] { return fade_in_handle (); }).lit; }, 5000));
			EXPECT_TRUE (u.wait_until ("the handle drawn anew", [&] { return colour_at (u, on) != before; }, 5000)) << std::hex << "still " << before;
			u.move_pointer (r.at (0.5, 0.66));
			EXPECT_TRUE (u.wait_until ("the handle inactive again", [&] { return !u.gui ([] { return fade_in_handle (); }).lit; }, 5000));
			EXPECT_TRUE (u.wait_until ("the handle drawn as before", [&] { return colour_at (u, on) == before; }, 5000))
			        << std::hex << colour_at (u, on) << " for " << before;
		}

		/* the fader lane, from the track's "A" button */
		ASSERT_TRUE (show_first_track_fader_lane (u, 10));

		/* a point under the pointer with Insert (the first point of a
		 * lane comes with one at the start that holds the value before it) */
		Area const lane = u.gui ([] { return lane_area (first_track_fader_lane ()); });
		Point const in_lane = Point { r.x + r.width / 4, lane.y + lane.height / 2 };
		u.move_pointer (Point { in_lane.x + 1, in_lane.y });
		u.move_pointer (in_lane);
		ASSERT_TRUE (u.wait_until ("the pointer in the lane", [&] { return u.gui ([] { return program_editor ()->entered_track () == first_track_fader_lane ().get (); }); }));
		ASSERT_TRUE (u.key ("Insert"));
		ASSERT_TRUE (u.wait_until ("a point", [&] { return !u.gui ([] { return fader_points (); }).empty (); }, 5000));
		const size_t points = u.gui ([] { return fader_points (); }).size ();
		const double made = u.gui ([] { return fader_points (); }).back ();

		/* clicked, then raised with its key */
		Point const p = u.gui ([] { return point_on_screen (-1); });
		ASSERT_GE (p.x, 0) << "the point is not shown";
		u.click_point (p);
		ASSERT_TRUE (u.wait_until ("the point selected", [&] { return u.gui ([] { return program_editor ()->get_selection ().points.size (); }) == 1; }, 5000));
		u.move_pointer (Point { p.x + 2, p.y });
		ASSERT_TRUE (u.key ("<Shift>Up"));
		ASSERT_TRUE (u.wait_until ("the point raised", [&] {
			std::vector<double> const v = u.gui ([] { return fader_points (); });
			return v.size () == points && v.back () > made + 0.05;
		}, 5000));
		raised = u.gui ([] { return fader_points (); }).back ();
		EXPECT_NEAR (std::min (1.0, made + 0.1), raised, 1e-3) << "a tenth of the fader's range";

		/* a point further on with Insert (at the raised value, the line's
		 * there); a click on the line between the two adds one where it
		 * is, which is then the selection (the press selected the two for a
		 * drag), and Delete takes it away */
		Point const later = Point { r.x + r.width * 3 / 4, in_lane.y };
		u.move_pointer (Point { later.x + 1, later.y });
		u.move_pointer (later);
		ASSERT_TRUE (u.key ("Insert"));
		ASSERT_TRUE (u.wait_until ("a point further on", [&] { return u.gui ([] { return fader_times (); }).size () == points + 1; }, 5000));
		std::vector<samplepos_t> const all = u.gui ([] { return fader_times (); });
		std::vector<samplepos_t> const pair (all.end () - 2, all.end ());
		Point const a = u.gui ([] { return point_on_screen ((int) fader_times ().size () - 2); });
		Point const b = u.gui ([] { return point_on_screen (-1); });
		ASSERT_GE (a.x, 0) << "the raised point is not shown";
		ASSERT_GT (b.x, a.x + 20) << "the point further on is not shown after it";
		u.click_point (Point { (a.x + b.x) / 2, (a.y + b.y) / 2 });
		ASSERT_TRUE (u.wait_until ("the point clicked in selected", [&] {
			std::vector<samplepos_t> const s = u.gui ([] { return selected_point_times (); });
			return s.size () == 1 && s[0] > pair[0] && s[0] < pair[1];
		}, 5000)) << "selected: " << u.gui ([] { return selected_point_times (); }).size () << " points";
		const samplepos_t clicked = u.gui ([] { return selected_point_times (); }).front ();
		ASSERT_EQ (points + 2, u.gui ([] { return fader_times (); }).size ());
		ASSERT_TRUE (u.key ("Delete"));
		ASSERT_TRUE (u.wait_until ("the clicked point gone", [&] { return u.gui ([] { return fader_times (); }) == all; }, 5000));

		ASSERT_TRUE (save_with_the_keys (u));
		std::vector<samplepos_t> const saved = saved_fader_times (test_support::read_file (home.home () + "/cursors/cursors.praxel"));
		EXPECT_EQ (points + 1, saved.size ()) << "the start's point and the two Insert made";
		for (samplepos_t t : pair) {
			EXPECT_NE (saved.end (), std::find (saved.begin (), saved.end (), t)) << "the point at " << t << " is not saved";
		}
		EXPECT_EQ (saved.end (), std::find (saved.begin (), saved.end (), clicked)) << "the deleted point is saved";
		ASSERT_TRUE (u.quit ());
	};
	std::string said;
	RunOptions run;
	run.output = &said;
	EXPECT_TRUE (run_program (home, { "-N", "cursors" }, steps, run));
	/* the editors' one cursor set, made once and named where a report of a
	 * cursor drawn wrongly is read */
	size_t const first = said.find ("Set cursor set to default\n");
	EXPECT_NE (std::string::npos, first) << "the cursor set is not named";
	EXPECT_EQ (std::string::npos, said.find ("Set cursor set to ", first + 1)) << "the cursor set was made twice";

	/* the saved session: the fader's points, the last at the raised value */
	std::string const saved = test_support::read_file (home.home () + "/cursors/cursors.praxel");
	std::regex const gain_events ("automation-id=\"gain\"[^>]*>\\s*<events>([^<]*)</events>");
	int lists = 0, n = 0;
	double value = 0;
	for (std::sregex_iterator i (saved.begin (), saved.end (), gain_events), end; i != end; ++i) {
		std::istringstream events ((*i)[1].str ());
		std::string when;
		double v;
		int here = 0;
		while (events >> when >> v) {
			++here;
			value = v;
		}
		if (here > 0) {
			++lists;
			n = here;
		}
	}
	ASSERT_EQ (1, lists) << "not one fader with automation in the saved session";
	EXPECT_LE (1, n);
	EXPECT_GT (value, 1.0) << "the raised point is not above unity gain";
}
