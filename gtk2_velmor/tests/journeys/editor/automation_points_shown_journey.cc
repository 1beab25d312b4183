/* A fader lane shows its points while the pointer is in it, as a mixing
 * engineer reaching for them expects: the tone imported and spread over
 * the timeline, its fader lane shown from the "A" button; with the grab
 * tool a click at 1 s and another at 2.5 s each add a point, and each new
 * point becomes the one selected. With the pointer in the lane the point
 * at 1 s is drawn; with the pointer moved up onto the track it is not,
 * while the selected point at 2.5 s still is; back in the lane it is drawn
 * again. Saved with Ctrl+S, the session holds both points. */

#include <algorithm>
#include <cstdlib>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "../../common/test_support.h"
#include "editor_steps.h"
#include "journey.h"

#include "editing/automation/automation_time_axis_view.h"
#include "editing/editor/editor.h"
#include "editing/rows/route_time_axis_view.h"

using namespace journey;

namespace {

const samplepos_t second = 48000;

} // namespace

TEST (Journeys, AutomationPointsShowInTheirLaneAndAPointAddedIsSelected)
{
	JourneyHome home ("automation-points");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (tone_in_media (home));
	std::string const saved_path = home.home () + "/mix/mix.praxel";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "mix"));
		ASSERT_TRUE (tone_across_the_timeline (u));
		ASSERT_TRUE (the_splash_gone (u));
		ASSERT_TRUE (show_first_track_fader_lane (u));
		const samplepos_t pixel = u.gui ([] { return (samplepos_t) program_editor ()->get_current_zoom (); });
		auto at = [&] (samplepos_t when, double from_top) { return u.gui ([when, from_top] { return lane_point (first_track_fader_lane (), when, from_top); }); };

		/* two clicks with the grab tool, each adding a point that is then
		 * the selection */
		ASSERT_TRUE (u.click (Look::tooltip ("Grab Mode (select/move objects)").in_main_window ()));
		size_t count = u.gui ([] { return fader_times (); }).size ();
		for (samplepos_t when : { second, 5 * second / 2 }) {
			Point const p = at (when, 0.3);
			ASSERT_GE (p.x, 0) << when << " is not on the screen";
			u.move_pointer (Point { p.x + 1, p.y });
			u.move_pointer (p);
			u.click_point (p);
			ASSERT_TRUE (u.wait_until ("a point at " + std::to_string (when), [&] { return u.gui ([] { return fader_times (); }).size () > count; }, 5000));
			count = u.gui ([] { return fader_times (); }).size ();
			ASSERT_TRUE (u.wait_until ("the new point selected", [&] {
				std::vector<samplepos_t> const s = u.gui ([] { return selected_point_times (); });
				return s.size () == 1 && std::llabs (s[0] - when) <= pixel;
			}, 5000)) << u.gui ([] { return selected_point_times (); }).size () << " points selected";
		}

		/* in the lane (away from the points) the unselected point shows */
		Point const inside = at (7 * second / 4, 0.8);
		u.move_pointer (Point { inside.x + 1, inside.y });
		u.move_pointer (inside);
		ASSERT_TRUE (u.wait_until ("the point at 1 s drawn", [&] { return u.gui ([] { return fader_point_drawn (second); }); }, 5000));
		Area const square = u.gui ([] { return around_fader_point (second, 13); });
		ASSERT_FALSE (square.empty ());
		GdkPixbuf* shown = 0;
		ASSERT_TRUE (u.wait_until ("the screen with the point", [&] { return (shown = u.grab (square)) != 0; }, 5000));

		/* up onto the track's own row: only the selected point is left */
		Area const lane = u.gui ([] { return lane_area (first_track_fader_lane ()); });
		u.move_pointer (Point { inside.x, lane.y - 20 });
		u.move_pointer (Point { inside.x + 1, lane.y - 20 });
		EXPECT_TRUE (u.wait_until ("the point at 1 s hidden", [&] { return !u.gui ([] { return fader_point_drawn (second); }); }, 5000));
		EXPECT_TRUE (u.gui ([] { return fader_point_drawn (5 * second / 2); })) << "the selected point stays";
		GdkPixbuf* hidden = 0;
		EXPECT_TRUE (u.wait_until ("the square gone from the screen", [&] {
			if (hidden) {
				g_object_unref (hidden);
			}
			hidden = u.grab (square);
			return pixels_apart (shown, hidden) > 10;
		}, 5000)) << pixels_apart (shown, hidden) << " pixels changed";

		/* and back */
		u.move_pointer (inside);
		u.move_pointer (Point { inside.x + 1, inside.y });
		EXPECT_TRUE (u.wait_until ("the point at 1 s drawn again", [&] { return u.gui ([] { return fader_point_drawn (second); }); }, 5000));
		GdkPixbuf* again = 0;
		EXPECT_TRUE (u.wait_until ("the square back on the screen", [&] {
			if (again) {
				g_object_unref (again);
			}
			again = u.grab (square);
			return pixels_apart (shown, again) >= 0 && pixels_apart (shown, again) <= 2;
		}, 5000));
		for (GdkPixbuf* p : { shown, hidden, again }) {
			if (p) {
				g_object_unref (p);
			}
		}

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "mix" }, steps));

	std::vector<samplepos_t> const saved = saved_fader_times (test_support::read_file (saved_path));
	for (samplepos_t when : { second, 5 * second / 2 }) {
		EXPECT_TRUE (std::any_of (saved.begin (), saved.end (), [&] (samplepos_t t) { return std::llabs (t - when) <= second / 10; })) << when << " not saved";
	}
}
