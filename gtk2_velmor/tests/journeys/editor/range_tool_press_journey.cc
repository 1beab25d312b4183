/* The range tool's presses on a range, as a user sweeps one over a track and
 * then works on it: an Alt drag inside the range moves it, a plain drag
 * inside it makes a new range where the drag went, the middle button does
 * nothing, and a drag on the range's edge handle moves that edge. */

#include <cstdlib>

#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "common_steps.h"
#include "editor_steps.h"
#include "journey.h"

using namespace journey;

namespace {

/* GUI thread: the time selection's start and end in samples ({0, 0}: none) */
std::pair<long long, long long>
selected_time ()
{
	Selection& sel = program_editor ()->get_selection ();
	if (sel.time.empty ()) {
		return { 0, 0 };
	}
	return { (long long) sel.time.start_sample (), (long long) sel.time.end_sample () };
}

/* GUI thread: how many ranges the time selection holds */
size_t
ranges_selected ()
{
	return program_editor ()->get_selection ().time.size ();
}

} // namespace

TEST (Journeys, TheRangeToolMovesARangeWithAltAndMakesANewOneWithAPlainDragInside)
{
	JourneyHome home ("range-tool-press");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (tone_in_media (home));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (tone_across_the_timeline (u));
		Area const frame = u.gui ([] { return region_view_area (only_region_view ()); });
		ASSERT_FALSE (frame.empty ());
		int const y = frame.y + frame.height / 2;
		long long const spp = u.gui ([] { return (long long) program_editor ()->samples_per_pixel (); });
		/* a pixel or two of the pointer's rounding, either way */
		long long const near = 3 * spp;
		auto at = [&u, y] (long long sample) { return Point { u.gui ([sample] { return timeline_x (sample); }), y }; };
		auto close_to = [near] (long long a, long long b) { return std::llabs (a - b) <= near; };

		/* the range tool: a sweep on the track from about 1 s to 3 s */
		ASSERT_TRUE (u.click (Look::tooltip ("Range Mode (select time ranges)").in_main_window ()));
		u.drag_points (at (48000), at (3 * 48000));
		ASSERT_TRUE (u.wait_until ("a range selected", [&] { return u.gui ([] { return selected_time ().second; }) > 0; }, 5000));
		std::pair<long long, long long> const swept = u.gui ([] { return selected_time (); });
		ASSERT_TRUE (close_to (swept.first, 48000) && close_to (swept.second, 3 * 48000)) << swept.first << " to " << swept.second;

		/* Alt inside it: the range goes a second later, as long as it was */
		u.drag_points (at (2 * 48000), at (3 * 48000), 1, "<Alt>");
		ASSERT_TRUE (u.wait_until ("the range moved", [&] { return close_to (u.gui ([] { return selected_time ().first; }), swept.first + 48000); }, 5000))
		        << "the Alt drag inside the range left it at " << u.gui ([] { return selected_time ().first; });
		std::pair<long long, long long> const moved = u.gui ([] { return selected_time (); });
		EXPECT_EQ (swept.second - swept.first, moved.second - moved.first) << "the moved range changed its length";
		EXPECT_EQ (1u, u.gui ([] { return ranges_selected (); }));

		/* the middle button inside it: nothing */
		u.drag_points (at (5 * 48000 / 2), at (4 * 48000), 2);
		EXPECT_EQ (moved, u.gui ([] { return selected_time (); })) << "the middle button changed the range";

		/* a plain drag inside it: a new range where the drag went, in its place */
		u.drag_points (at (5 * 48000 / 2), at (7 * 48000 / 2));
		ASSERT_TRUE (u.wait_until ("a new range", [&] { return close_to (u.gui ([] { return selected_time ().first; }), 5 * 48000 / 2); }, 5000))
		        << "the plain drag inside the range left it at " << u.gui ([] { return selected_time ().first; }) << " to "
		        << u.gui ([] { return selected_time ().second; });
		std::pair<long long, long long> const made = u.gui ([] { return selected_time (); });
		EXPECT_TRUE (close_to (made.second, 7 * 48000 / 2)) << made.second;
		EXPECT_EQ (1u, u.gui ([] { return ranges_selected (); }));

		/* its start edge, taken a little inside the range, pulled a second earlier */
		Point const edge { u.gui ([made] { return timeline_x (made.first); }) + 3, y };
		u.drag_points (edge, Point { edge.x - (int) (48000 / spp), y });
		ASSERT_TRUE (u.wait_until ("the start moved", [&] { return close_to (u.gui ([] { return selected_time ().first; }), made.first - 48000); }, 5000))
		        << "the drag on the start edge left the range at " << u.gui ([] { return selected_time ().first; });
		EXPECT_EQ (made.second, u.gui ([] { return selected_time ().second; })) << "the drag on the start edge moved the end";

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}
