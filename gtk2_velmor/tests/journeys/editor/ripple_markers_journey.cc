/* Rippling every track through the Edit menu, then the tone's region
 * dragged later: the mark after the region's start goes along with it on
 * the marker bar while the drag goes on and stays there after the release,
 * the region and the mark having moved by the same time, as the saved
 * session holds them. */

#include <string>

#include "../../common/test_support.h"
#include "common_steps.h"
#include "editor_steps.h"
#include "journey.h"

#include "velmor/session/location.h"
#include "velmor/session/session.h"

using namespace journey;

namespace {

/* GUI thread: the one plain mark's name and start ("" and -1 without one) */
std::pair<std::string, long long>
the_mark ()
{
	VELMOR::Session* s = program_session ();
	if (!s || !s->locations ()) {
		return std::make_pair (std::string (), -1LL);
	}
	for (VELMOR::Location* l : s->locations ()->list_copy ()) {
		if (l->is_mark () && !l->is_section () && !l->is_cue_marker ()) {
			return std::make_pair (l->name (), (long long) l->start_sample ());
		}
	}
	return std::make_pair (std::string (), -1LL);
}

/* the saved start of the location named `name` (-1 without it) */
long long
saved_location_start (std::string const& state, std::string const& name)
{
	for (std::string::size_type at = state.find ("<Location "); at != std::string::npos; at = state.find ("<Location ", at + 1)) {
		if (attribute_at (state, at, "name") == name) {
			return samples_of (attribute_at (state, at, "start"));
		}
	}
	return -1;
}

} // namespace

TEST (Journeys, ARegionDraggedRipplingAllTakesTheMarkAlong)
{
	JourneyHome home ("rippleall");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (tone_in_media (home));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "rippleall"));
		ASSERT_TRUE (tone_across_the_timeline (u));
		std::vector<PlacedRegion> const regions = u.gui ([] { return first_track_regions (); });
		ASSERT_EQ (1u, regions.size ());
		Area const frame = regions.front ().area;
		Area const bar = u.gui ([] { return ruler_bar (Editor::RulerMarker); });
		ASSERT_FALSE (bar.empty ());
		/* a mark over the region's second half, by Ctrl+click on the bar */
		u.click_point (Point { frame.x + frame.width * 3 / 5, bar.y + bar.height / 2 }, 1, 1, "<Control>");
		ASSERT_TRUE (u.wait_until ("a mark", [&] { return u.gui ([] { return marks (Marks::Plain); }) == 1; }, 5000));
		std::pair<std::string, long long> const mark = u.gui ([] { return the_mark (); });
		ASSERT_FALSE (mark.first.empty ());
		ASSERT_GT (mark.second, regions.front ().start);
		Point const grip = u.gui ([&] { return marker_grip (mark.first); });
		ASSERT_GE (grip.x, 0);

		ASSERT_TRUE (u.menu ({ "Editor", "Edit Point", "Ripple" }));
		ASSERT_TRUE (u.menu ({ "Editor", "Edit Point", "All" }));

		/* the region 80 pixels later, held there a moment: the mark goes along on the bar */
		Point const body { frame.x + frame.width / 3, frame.y + frame.height * 7 / 10 };
		Point const to { body.x + 80, body.y };
		u.press_and_move (body, to);
		EXPECT_TRUE (u.wait_until ("the mark going along", [&] { return u.gui ([&] { return marker_grip (mark.first).x; }) >= grip.x + 76; }, 5000));
		EXPECT_EQ (mark.second, u.gui ([] { return the_mark ().second; })) << "the location waits for the release";
		u.release_button ();

		ASSERT_TRUE (u.wait_until ("the region moved", [&] { return u.gui ([] { return first_track_regions (); }).front ().start > regions.front ().start; }, 5000));
		long long const moved = u.gui ([] { return first_track_regions (); }).front ().start - regions.front ().start;
		ASSERT_TRUE (u.wait_until ("the mark moved as much", [&] { return u.gui ([] { return the_mark ().second; }) == mark.second + moved; }, 5000));
		EXPECT_NEAR (grip.x + 80, u.gui ([&] { return marker_grip (mark.first).x; }), 2) << "the mark stays where it went";
		u.save_screen (home.path ("ripple-all-mark.png"));

		ASSERT_TRUE (save_with_the_keys (u));
		std::string const state = test_support::read_file (home.home () + "/rippleall/rippleall.praxel");
		EXPECT_EQ (mark.second + moved, saved_location_start (state, mark.first));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "rippleall" }, steps));
}
