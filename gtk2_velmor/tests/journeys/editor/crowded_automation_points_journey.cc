/* Two points of a fader lane zoomed out until they are closer than half
 * their squares, as a fast ride seen whole shows them: each draws its
 * square. The tone spread over the timeline and its fader lane shown; with
 * the grab tool a click low in the lane 24 pixels after 1 s, then one high
 * at 1 s, each adding a point (the last one selected); then "-" until the
 * two are less than half a square apart. With the pointer in the lane
 * both points are drawn, and the square of the unselected one, crowded by
 * its neighbour, is on the screen: its pixels change when the pointer goes
 * up onto the track and the lane's unselected points hide. Saved with
 * Ctrl+S, the session holds both. */

#include <algorithm>
#include <cstdlib>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "../../common/test_support.h"
#include "editor_steps.h"
#include "journey.h"

#include "editing/automation/automation_time_axis_view.h"
#include "editing/automation/control_point.h"
#include "editing/editor/editor.h"

using namespace journey;

namespace {

const samplepos_t second = 48000;

} // namespace

TEST (Journeys, AutomationPointsCloserThanHalfASquareEachDrawTheirSquare)
{
	JourneyHome home ("crowded-points");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (tone_in_media (home));
	std::string const saved_path = home.home () + "/mix/mix.praxel";
	samplepos_t pixel = 0;
	samplepos_t later = 0;

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "mix"));
		ASSERT_TRUE (tone_across_the_timeline (u));
		/* on a busy machine the first start's plug-in scan (its window over
		 * the middle of the canvas) and the editor's first idle (its "Please
		 * wait" notice) may come only now: the clicks and grabs follow them */
		ASSERT_TRUE (the_plugin_scan_over (u));
		ASSERT_TRUE (u.wait_until ("the editor's first idle", [&] { return u.gui ([] { return program_editor ()->first_idle_done (); }); }));
		ASSERT_TRUE (show_first_track_fader_lane (u));
		pixel = u.gui ([] { return (samplepos_t) program_editor ()->get_current_zoom (); });
		auto at = [&] (samplepos_t when, double from_top) { return u.gui ([when, from_top] { return lane_point (first_track_fader_lane (), when, from_top); }); };

		ASSERT_TRUE (u.click (Look::tooltip ("Grab Mode (select/move objects)").in_main_window ()));
		size_t count = u.gui ([] { return fader_times (); }).size ();
		Point const first = at (second, 0.25);
		ASSERT_GE (first.x, 0) << "1 s is not on the screen";
		/* the later point first, low in the lane; then the earlier one, high
		 * (apart on the screen, so that the toolkit does not join the clicks) */
		for (Point const p : { Point { first.x + 24, at (second, 0.75).y }, first }) {
			u.move_pointer (Point { p.x + 1, p.y });
			u.move_pointer (p);
			u.click_point (p);
			ASSERT_TRUE (u.wait_until ("a point added", [&] { return u.gui ([] { return fader_times (); }).size () > count; }, 5000));
			count = u.gui ([] { return fader_times (); }).size ();
		}
		later = second + 24 * pixel;
		/* zoomed out until they are closer on the screen than half a square */
		auto apart = [&] () { return u.gui ([&] { return fader_point_near (later)->get_x () - fader_point_near (second)->get_x (); }); };
		const double size = u.gui ([] { return fader_point_near (second)->size (); });
		for (int k = 0; k < 8 && apart () >= size / 2; ++k) {
			const double was = apart ();
			ASSERT_TRUE (u.key ("minus"));
			ASSERT_TRUE (u.wait_until ("zoomed out", [&] { return apart () < was; }, 5000));
		}
		ASSERT_GT (apart (), 0);
		ASSERT_LT (apart (), size / 2) << "the points are not crowded";
		ASSERT_TRUE (u.wait_until ("the earlier point selected", [&] {
			std::vector<samplepos_t> const s = u.gui ([] { return selected_point_times (); });
			return s.size () == 1 && std::llabs (s[0] - second) <= pixel;
		}, 5000));

		/* in the lane, away from them: both drawn, the crowded one too */
		Point const mid = at (second, 0.5);
		Point const inside { mid.x + 60, mid.y };
		u.move_pointer (Point { inside.x + 1, inside.y });
		u.move_pointer (inside);
		ASSERT_TRUE (u.wait_until ("both points drawn", [&] { return u.gui ([later] { return fader_point_drawn (second) && fader_point_drawn (later); }); }, 5000));
		Area const square = u.gui ([later] { return fader_point_square (later); });
		ASSERT_FALSE (square.empty ());
		GdkPixbuf* shown = 0;
		ASSERT_TRUE (u.wait_until ("the screen with its square", [&] { return (shown = u.grab (square)) != 0; }, 5000));

		/* up onto the track: the unselected point hides, its pixels change */
		Area const lane = u.gui ([] { return lane_area (first_track_fader_lane ()); });
		u.move_pointer (Point { inside.x, lane.y - 20 });
		u.move_pointer (Point { inside.x + 1, lane.y - 20 });
		EXPECT_TRUE (u.wait_until ("the crowded point hidden", [&] { return !u.gui ([later] { return fader_point_drawn (later); }); }, 5000));
		GdkPixbuf* hidden = 0;
		EXPECT_TRUE (u.wait_until ("its square gone from the screen", [&] {
			if (hidden) {
				g_object_unref (hidden);
			}
			hidden = u.grab (square);
			return pixels_apart (shown, hidden) > 6;
		}, 5000)) << pixels_apart (shown, hidden) << " pixels changed";
		for (GdkPixbuf* p : { shown, hidden }) {
			if (p) {
				g_object_unref (p);
			}
		}
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "mix" }, steps));

	std::vector<samplepos_t> const saved = saved_fader_times (test_support::read_file (saved_path));
	for (samplepos_t when : { second, later }) {
		EXPECT_TRUE (std::any_of (saved.begin (), saved.end (), [&] (samplepos_t t) { return std::llabs (t - when) <= second / 40; })) << when << " not saved";
	}
}
