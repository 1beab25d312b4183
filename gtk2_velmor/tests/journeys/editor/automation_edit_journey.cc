/* A track's fader automation edited with the mouse, as a mixing engineer
 * does it: the tone imported and spread over the timeline, its fader lane
 * shown from the "A" button; the draw tool clicks three points into the
 * lane (high at 1 s, low at 2 s, high at 3.5 s); with the grab tool a band
 * drawn over the lane's empty part around the low point selects it alone
 * and Delete takes it away; with the range tool a sweep along the lane
 * from 0.5 s to 1.5 s selects that time on the lane alone, Ctrl+X cuts the
 * high point out, and Ctrl+V with the pointer at 2.25 s pastes it at
 * 2.75 s; Ctrl+Z takes the paste back and Ctrl+R brings it again. With
 * the grab tool a click selects the pasted point and a Shift+click on it
 * puts it back at unity gain, leaving the last point as it was. Saved
 * with Ctrl+S, the session holds the pasted point at unity and neither the
 * cut nor the deleted one. */

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "../../common/test_support.h"
#include "editor_steps.h"
#include "journey.h"

#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/mixer/route.h"

#include "canvas/container.h"
#include "editing/automation/automation_line.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/automation/control_point.h"
#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "editing/rows/route_time_axis_view.h"

using namespace journey;

namespace {

const samplepos_t second = 48000;

/* GUI thread: the fader's value at a time */
double
fader_at (samplepos_t when)
{
	RouteTimeAxisView* row = first_track_row ();
	return row ? row->route ()->gain_control ()->alist ()->eval (Temporal::timepos_t (when)) : -1;
}

/* GUI thread: the fader's events after a time, as (time, value) */
std::vector<std::pair<samplepos_t, double>>
fader_events_after (samplepos_t when)
{
	std::vector<std::pair<samplepos_t, double>> out;
	if (RouteTimeAxisView* row = first_track_row ()) {
		for (auto const* e : *row->route ()->gain_control ()->alist ()) {
			if (e->when.samples () > when) {
				out.push_back (std::make_pair (e->when.samples (), e->value));
			}
		}
	}
	return out;
}

/* GUI thread: an event of the fader within `near` samples of a time (in
 * seconds) */
bool
fader_event_near (double seconds, samplepos_t near)
{
	const samplepos_t when = (samplepos_t) (seconds * second);
	std::vector<samplepos_t> const t = fader_times ();
	return std::any_of (t.begin (), t.end (), [&] (samplepos_t e) { return std::llabs (e - when) <= near; });
}

/* GUI thread: the time selection as "start-end" in samples, and whether
 * the fader lane is the one selected row */
std::string
time_selection ()
{
	Selection const& s = program_editor ()->get_selection ();
	if (s.time.empty ()) {
		return "";
	}
	std::ostringstream o;
	o << s.time.start_time ().samples () << "-" << s.time.end_time ().samples ();
	return o.str ();
}

/* GUI thread: the value of the fader's event nearest a time (in seconds) */
double
fader_event_value_near (double seconds)
{
	const samplepos_t when = (samplepos_t) (seconds * second);
	double value = -1;
	samplepos_t best = -1;
	if (RouteTimeAxisView* row = first_track_row ()) {
		for (auto const* e : *row->route ()->gain_control ()->alist ()) {
			const samplepos_t d = std::llabs (e->when.samples () - when);
			if (best < 0 || d < best) {
				best = d;
				value = e->value;
			}
		}
	}
	return value;
}

/* GUI thread: where the fader lane's point nearest a time (in seconds) is
 * drawn on the screen */
Point
drawn_point_near (double seconds)
{
	std::shared_ptr<AutomationTimeAxisView> lane = first_track_fader_lane ();
	std::shared_ptr<AutomationLine> line = lane ? lane->line () : std::shared_ptr<AutomationLine> ();
	if (!line || line->npoints () == 0) {
		return Point { -1, -1 };
	}
	const double x = seconds * second / (double) program_editor ()->get_current_zoom ();
	ControlPoint* best = line->nth (0);
	for (uint32_t n = 1; n < line->npoints (); ++n) {
		if (std::fabs (line->nth (n)->get_x () - x) < std::fabs (best->get_x () - x)) {
			best = line->nth (n);
		}
	}
	VelmorCanvas::Duple const w = line->canvas_group ()->item_to_window (VelmorCanvas::Duple (best->get_x (), best->get_y ()));
	Area const at = on_screen (editor_canvas (), Area { (int) w.x, (int) w.y, 1, 1 });
	return Point { at.x, at.y };
}

bool
lane_alone_selected ()
{
	Selection const& s = program_editor ()->get_selection ();
	return s.tracks.size () == 1 && s.tracks.front () == first_track_fader_lane ().get ();
}

} // namespace

TEST (Journeys, FaderAutomationDrawnSelectedCutAndPastedWithTheMouse)
{
	JourneyHome home ("automation-edit");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (tone_in_media (home));
	std::string const saved_path = home.home () + "/mix/mix.praxel";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "mix"));
		ASSERT_TRUE (tone_across_the_timeline (u));
		ASSERT_TRUE (the_splash_gone (u));
		/* on a busy machine the first start's plug-in scan (its window over
		 * the middle of the canvas) and the editor's first idle (its "Please
		 * wait" notice, with the master's row and the track's) may come only
		 * now: the clicks and the band follow them */
		ASSERT_TRUE (the_plugin_scan_over (u));
		ASSERT_TRUE (u.wait_until ("the editor's first idle", [&] { return u.gui ([] { return program_editor ()->first_idle_done (); }); }));
		ASSERT_TRUE (show_first_track_fader_lane (u));
		auto at = [&] (double seconds, double from_top) {
			const samplepos_t when = (samplepos_t) (seconds * second);
			return u.gui ([when, from_top] { return lane_point (first_track_fader_lane (), when, from_top); });
		};
		const samplepos_t pixel = u.gui ([] { return (samplepos_t) program_editor ()->get_current_zoom (); });

		/* three points clicked in with the draw tool (the first comes with
		 * one at the start holding its value) */
		ASSERT_TRUE (u.click (Look::tooltip ("Draw Mode (draw and edit gain/notes/automation)").in_main_window ()));
		struct Drawn {
			double seconds;
			double from_top;
		} const drawn[] = { { 1.0, 0.2 }, { 2.0, 0.8 }, { 3.5, 0.2 } };
		size_t count = 1;
		for (Drawn const& d : drawn) {
			Point const p = at (d.seconds, d.from_top);
			ASSERT_GE (p.x, 0) << d.seconds << " s is not on the screen";
			u.move_pointer (Point { p.x + 1, p.y });
			u.move_pointer (p);
			u.click_point (p);
			++count;
			ASSERT_TRUE (u.wait_until ("a point at " + std::to_string (d.seconds) + " s", [&] { return u.gui ([] { return fader_times (); }).size () == count; }, 5000))
			        << u.gui ([] { return fader_times (); }).size () << " events";
		}
		const double high = u.gui ([] { return fader_at (second); });
		const double low = u.gui ([] { return fader_at (2 * second); });
		auto const last = u.gui ([] { return fader_events_after (3 * second); });
		ASSERT_EQ (1u, last.size ()) << "the point at 3.5 s";
		ASSERT_GT (high, low * 2) << "the points drawn high and low";

		/* the grab tool: a band over the empty part of the lane below the
		 * line, around the low point, selects it alone; Delete takes it away */
		ASSERT_TRUE (u.click (Look::tooltip ("Grab Mode (select/move objects)").in_main_window ()));
		u.drag_points (at (1.7, 0.97), at (2.3, 0.6));
		ASSERT_TRUE (u.wait_until ("the low point selected", [&] {
			std::vector<samplepos_t> const s = u.gui ([] { return selected_point_times (); });
			return s.size () == 1 && std::llabs (s[0] - 2 * second) <= pixel;
		}, 5000)) << u.gui ([] { return selected_point_times (); }).size () << " points selected";
		EXPECT_FALSE (u.gui ([&] { return fader_event_near (1.7, 2 * pixel); })) << "the band's press added a point";
		ASSERT_TRUE (u.key ("Delete"));
		ASSERT_TRUE (u.wait_until ("the low point gone", [&] { return !u.gui ([&] { return fader_event_near (2.0, pixel); }); }, 5000));

		/* the range tool: a sweep along the lane selects that time on the
		 * lane alone; Ctrl+X cuts the high point at 1 s out */
		ASSERT_TRUE (u.click (Look::tooltip ("Range Mode (select time ranges)").in_main_window ()));
		u.drag_points (at (0.5, 0.9), at (1.5, 0.9));
		ASSERT_TRUE (u.wait_until ("a time selected on the lane", [&] { return !u.gui ([] { return time_selection (); }).empty (); }, 5000));
		EXPECT_TRUE (u.gui ([] { return lane_alone_selected (); })) << "the lane is not the one selected row";
		{
			std::istringstream range (u.gui ([] { return time_selection (); }));
			long long from = 0, to = 0;
			char dash;
			range >> from >> dash >> to;
			EXPECT_NEAR (0.5 * second, from, 2 * pixel);
			EXPECT_NEAR (1.5 * second, to, 2 * pixel);
		}
		ASSERT_TRUE (u.key ("<Control>x"));
		ASSERT_TRUE (u.wait_until ("the high point cut", [&] { return !u.gui ([&] { return fader_event_near (1.0, pixel); }); }, 5000));
		EXPECT_EQ (last, u.gui ([] { return fader_events_after (3 * second); })) << "the point after the range moved";

		/* pasted with the pointer at 2.25 s: the high point half a second on */
		Point const paste_at = at (2.25, 0.9);
		u.move_pointer (Point { paste_at.x + 1, paste_at.y });
		u.move_pointer (paste_at);
		ASSERT_TRUE (u.wait_until ("the pointer in the lane", [&] { return u.gui ([] { return program_editor ()->entered_track () == first_track_fader_lane ().get (); }); }));
		ASSERT_TRUE (u.key ("<Control>v"));
		ASSERT_TRUE (u.wait_until ("the point pasted at 2.75 s", [&] { return u.gui ([&] { return fader_event_near (2.75, 2 * pixel); }); }, 5000));
		EXPECT_NEAR (high, u.gui ([] { return fader_at ((samplepos_t) (2.75 * second)); }), 0.02 * high);
		ASSERT_TRUE (u.key ("<Control>z"));
		ASSERT_TRUE (u.wait_until ("the paste undone", [&] { return !u.gui ([&] { return fader_event_near (2.75, 2 * pixel); }); }, 5000));
		ASSERT_TRUE (u.key ("<Control>r"));
		ASSERT_TRUE (u.wait_until ("the paste redone", [&] { return u.gui ([&] { return fader_event_near (2.75, 2 * pixel); }); }, 5000));

		/* the pasted point selected with a click, and reset with a Shift+click */
		ASSERT_TRUE (u.click (Look::tooltip ("Grab Mode (select/move objects)").in_main_window ()));
		auto const last_before = u.gui ([] { return fader_events_after (3 * second); });
		Point const pasted = u.gui ([] { return drawn_point_near (2.75); });
		u.move_pointer (Point { pasted.x + 1, pasted.y });
		u.move_pointer (pasted);
		u.click_point (pasted);
		ASSERT_TRUE (u.wait_until ("the pasted point selected", [&] {
			std::vector<samplepos_t> const s = u.gui ([] { return selected_point_times (); });
			return s.size () == 1 && std::llabs (s[0] - (samplepos_t) (2.75 * second)) <= 2 * pixel;
		}, 5000)) << u.gui ([] { return selected_point_times (); }).size () << " points selected";
		u.click_point (u.gui ([] { return drawn_point_near (2.75); }), 1, 1, "<Shift>");
		ASSERT_TRUE (u.wait_until ("the pasted point at unity", [&] { return std::fabs (u.gui ([] { return fader_event_value_near (2.75); }) - 1.0) < 1e-6; }, 5000))
		        << u.gui ([] { return fader_event_value_near (2.75); });
		EXPECT_EQ (last_before, u.gui ([] { return fader_events_after (3 * second); })) << "the last point changed";

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "mix" }, steps));

	std::vector<std::pair<samplepos_t, double>> const saved = saved_fader_events (test_support::read_file (saved_path));
	ASSERT_FALSE (saved.empty ()) << "no fader automation saved";
	auto near = [&] (double seconds, samplepos_t within) {
		return std::find_if (saved.begin (), saved.end (), [&] (std::pair<samplepos_t, double> const& e) {
			return std::llabs (e.first - (samplepos_t) (seconds * second)) <= within;
		});
	};
	EXPECT_EQ (saved.end (), near (1.0, 200)) << "the cut point is saved";
	EXPECT_EQ (saved.end (), near (2.0, 200)) << "the deleted point is saved";
	ASSERT_NE (saved.end (), near (2.75, 2000)) << "the pasted point is not saved";
	EXPECT_NEAR (1.0, near (2.75, 2000)->second, 1e-6) << "the pasted point is not saved at unity";
	EXPECT_NE (saved.end (), near (3.5, 2000)) << "the last drawn point is not saved";
}
