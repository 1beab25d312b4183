/* A region dragged on the timecode grid, as a user does it: the tone
 * imported, the "Timecode" grid chosen with snapping on and the whole
 * session in view (the timecode ruler then counts seconds); the region
 * dragged to a little after the first second lands on that second, not on
 * the timecode frame nearest the pointer. Read from the saved session. */

#include "../../common/test_support.h"
#include "editor_steps.h"
#include "journey.h"

#include "editing/context/editing.h"
#include "editing/editor/editor.h"

using namespace journey;

TEST (Journeys, ARegionDraggedOnTheTimecodeGridSnapsToTheRulersSeconds)
{
	JourneyHome home ("tcgrid");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (tone_in_media (home));
	const long long rate = 48000;

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "tcgrid"));
		ASSERT_TRUE (tone_across_the_timeline (u));

		ASSERT_TRUE (u.click (Look::text ("No Grid").in_main_window ()));
		ASSERT_TRUE (u.popup_entry ({ "Timecode" }));
		ASSERT_TRUE (u.wait_until ("the timecode grid", [&] { return u.gui ([] { return program_editor ()->grid_type () == Editing::GridTypeTimecode; }); }));
		if (u.gui ([] { return program_editor ()->snap_mode () == Editing::SnapOff; })) {
			ASSERT_TRUE (u.click (Look::text ("Snap").in_main_window ()));
		}
		ASSERT_TRUE (u.wait_until ("snapping on", [&] { return u.gui ([] { return program_editor ()->snap_mode () != Editing::SnapOff; }); }));
		ASSERT_TRUE (u.wait_until ("the ruler counting seconds", [&] { return u.gui ([] { return program_editor ()->timecode_ruler_scale () == 2; }); }));

		/* the region's start dragged to 20 pixels after the first second:
		 * within the snap's reach of the second, and more than a timecode
		 * frame past it */
		std::vector<PlacedRegion> const before = u.gui ([] { return first_track_regions (); });
		ASSERT_EQ (1u, before.size ());
		ASSERT_EQ (0, before[0].start);
		const double spp = u.gui ([] { return (double) program_editor ()->samples_per_pixel (); });
		ASSERT_GT (20 * spp, rate / 30.0) << "a timecode frame is less than the way past the second";
		const int dx = (int) (rate / spp + 20);
		Point const from { before[0].area.x + before[0].area.width / 4, before[0].area.y + before[0].area.height * 7 / 10 };
		u.drag_points (from, Point { from.x + dx, from.y });
		ASSERT_TRUE (u.wait_until ("the region moved", [&] {
			std::vector<PlacedRegion> const r = u.gui ([] { return first_track_regions (); });
			return r.size () == 1 && r[0].start != 0;
		}));
		EXPECT_EQ (rate, u.gui ([] { return first_track_regions (); })[0].start) << "on the first second";
		ASSERT_TRUE (save_with_the_keys_by_title (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "tcgrid" }, steps));

	std::vector<long long> starts;
	for (std::string const& l : saved_region_lengths (home.home () + "/tcgrid/tcgrid.praxel")) {
		std::string::size_type const at = l.find ('@');
		ASSERT_NE (std::string::npos, at) << l;
		starts.push_back (samples_of (l.substr (at + 1)));
	}
	EXPECT_EQ ((std::vector<long long> { rate }), starts);
}
