/* The corners on the lowest time ruler mark the ends of the selection: an
 * imported region clicked to select it, then dragged later along its track,
 * the move undone and redone; after each step the corners stand at the
 * selected region's start and end, where it is now. */

#include <utility>

#include "common_steps.h"
#include "editor_steps.h"
#include "journey.h"

#include "velmor/media/region.h"

#include "canvas/container.h"

#include "editing/context/selection.h"
#include "editing/markers/selection_marker.h"
#include "editing/regions/region_view.h"

using namespace journey;

namespace {

/* GUI thread: where the selected region starts and ends, in samples */
std::pair<long long, long long>
selected_region_bounds ()
{
	Selection& sel = program_editor ()->get_selection ();
	if (sel.regions.size () != 1) {
		return { -1, -1 };
	}
	std::shared_ptr<VELMOR::Region> r = sel.regions.front ()->region ();
	return { (long long) r->position ().samples (), (long long) r->end_position ().samples () };
}

/* GUI thread: where the two corners stand, in samples ({-1, -1} while
 * they are hidden) */
std::pair<long long, long long>
corners ()
{
	Editor* e = program_editor ();
	SelectionMarker* s = e->selection_start_marker ();
	SelectionMarker* f = e->selection_end_marker ();
	if (!s || !f || !s->the_item ().visible () || !f->the_item ().visible ()) {
		return { -1, -1 };
	}
	return { (long long) s->position ().samples (), (long long) f->position ().samples () };
}

/* the corners stand at the selected region's ends */
::testing::AssertionResult
corners_at_the_region (User& u, std::string const& after)
{
	std::pair<long long, long long> want, have;
	bool const ok = (bool) u.wait_until ("the selection's corners at the region's ends " + after, [&] {
		return u.gui ([&] {
			want = selected_region_bounds ();
			have = corners ();
			return want.first >= 0 && have == want;
		});
	}, 5000);
	if (ok) {
		return ::testing::AssertionSuccess ();
	}
	return ::testing::AssertionFailure () << "after " << after << " the corners stand at " << have.first << " and " << have.second
	                                      << ", the selected region runs from " << want.first << " to " << want.second;
}

} // namespace

TEST (Journeys, TheSelectionCornersFollowASelectedRegionThatIsMovedAndTheMoveUndone)
{
	JourneyHome home ("corners");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (tone_in_media (home));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "corners"));
		ASSERT_TRUE (import_the_tone (u));
		Area const frame = u.gui ([] { return region_view_area (only_region_view ()); });
		ASSERT_FALSE (frame.empty ());

		/* selected with a click in its body */
		Point const body { frame.x + frame.width / 4, frame.y + frame.height * 7 / 10 };
		u.click_point (body);
		ASSERT_TRUE (u.wait_until ("the region selected", [&] { return u.gui ([] { return selected_region_bounds ().first; }) >= 0; }, 5000));
		long long const at_first = u.gui ([] { return selected_region_bounds ().first; });
		ASSERT_TRUE (corners_at_the_region (u, "the click"));

		/* dragged later along its track */
		u.drag_points (body, Point { body.x + 200, body.y });
		ASSERT_TRUE (u.wait_until ("the region moved", [&] { return u.gui ([] { return selected_region_bounds ().first; }) > at_first; }, 5000));
		EXPECT_TRUE (corners_at_the_region (u, "the drag"));

		/* the move undone, then done again */
		ASSERT_TRUE (u.key ("<Control>z"));
		ASSERT_TRUE (u.wait_until ("the move undone", [&] { return u.gui ([] { return selected_region_bounds ().first; }) == at_first; }, 5000));
		EXPECT_TRUE (corners_at_the_region (u, "the undo"));
		ASSERT_TRUE (u.key ("<Control>r"));
		ASSERT_TRUE (u.wait_until ("the move redone", [&] { return u.gui ([] { return selected_region_bounds ().first; }) > at_first; }, 5000));
		EXPECT_TRUE (corners_at_the_region (u, "the redo"));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "corners" }, steps));
}
