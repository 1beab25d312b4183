/* After an import through the import window (its progress window opens
 * under the pointer), the edit actions that work at the pointer work at
 * once: with the pointer on the new region, "s" splits it there, and the
 * session saved with Ctrl+S holds the two parts. */

#include <algorithm>

#include <glib/gstdio.h>

#include "../../common/test_support.h"
#include "editor_steps.h"
#include "journey.h"

#include "velmor/media/region.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "editing/editor/editor.h"
#include "editing/regions/region_view.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/stream_view.h"

using namespace journey;

TEST (Journeys, APointerActionWorksRightAfterAnImport)
{
	JourneyHome home ("ptrimport");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (tone_in_media (home));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "ptr"));
		ASSERT_TRUE (tone_across_the_timeline (u));

		/* "s" with the pointer a third into the region */
		std::vector<PlacedRegion> r = u.gui ([] { return first_track_regions (); });
		Point const at = r[0].area.at (0.33, 0.5);
		u.move_pointer (Point { at.x - 1, at.y });
		u.move_pointer (at);
		ASSERT_TRUE (u.key ("s"));
		ASSERT_TRUE (u.wait_until ("two regions", [&] { return u.gui ([] { return first_track_regions (); }).size () == 2; }, 5000));
		r = u.gui ([] { return first_track_regions (); });
		EXPECT_EQ (0, r[0].start);
		EXPECT_EQ (r[0].start + r[0].length, r[1].start);
		EXPECT_NEAR ((double) r[0].length / (double) (r[0].length + r[1].length), 0.33, 0.05) << "not split at the pointer";

		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "ptrimport" }, steps));

	/* the saved playlists hold the two parts */
	std::string const saved = test_support::read_file (home.home () + "/ptrimport/ptrimport.praxel");
	size_t const from = saved.find ("<Playlists");
	size_t const to = saved.find ("</Playlists>");
	ASSERT_NE (from, std::string::npos);
	ASSERT_NE (to, std::string::npos);
	std::string const playlists = saved.substr (from, to - from);
	size_t regions_saved = 0;
	for (size_t at = playlists.find ("<Region "); at != std::string::npos; at = playlists.find ("<Region ", at + 1)) {
		++regions_saved;
	}
	EXPECT_EQ (regions_saved, 2u) << "the split is not in the saved session";
}
