/* A lane's context menu as a user works with it: the tone imported and
 * selected, its right-click menu's "Edit" > "Copy", then a right click on
 * the empty lane after it and that menu's "Edit" > "Paste" puts a copy
 * where the lane was clicked (the edit point is the mouse); "Select" >
 * "Select All After Edit Point" from the lane before the copy then selects
 * the copy alone. Read from the saved session: the tone and its copy. */

#include "../../common/test_support.h"
#include "editor_steps.h"
#include "journey.h"

#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "editing/regions/region_view.h"

#include "velmor/media/region.h"

using namespace journey;

namespace {

int
selected_regions ()
{
	Editor* e = program_editor ();
	return e ? (int) e->get_selection ().regions.size () : -1;
}

} // namespace

TEST (Journeys, ALanesMenuPastesWhereTheLaneWasClickedAndSelectsAfterIt)
{
	JourneyHome home ("lanemenu");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (tone_in_media (home));
	const long long rate = 48000;

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "lanemenu"));
		ASSERT_TRUE (tone_across_the_timeline (u));
		/* room after the tone: the view twice as long */
		ASSERT_TRUE (u.click (Look::tooltip ("Zoom Out").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the tone on the left half", [&] {
			std::vector<PlacedRegion> const r = u.gui ([] { return first_track_regions (); });
			Area const canvas = u.gui ([] { return on_screen (editor_canvas ()); });
			return r.size () == 1 && r[0].area.x + r[0].area.width < canvas.x + canvas.width * 2 / 3;
		}));
		PlacedRegion const tone = u.gui ([] { return first_track_regions (); })[0];
		Point const on_tone { tone.area.x + tone.area.width / 2, tone.area.y + tone.area.height * 7 / 10 };
		u.click_point (on_tone);
		ASSERT_TRUE (u.wait_until ("the tone selected", [&] { return u.gui ([] { return selected_regions (); }) == 1; }));
		u.click_point (on_tone, 3);
		ASSERT_TRUE (u.popup_entry ({ "Edit", "Copy" }));

		/* half a tone's length after its end, on the lane */
		Point const after { tone.area.x + tone.area.width * 3 / 2, on_tone.y };
		u.click_point (after, 3);
		ASSERT_TRUE (u.popup_entry ({ "Edit", "Paste" }));
		ASSERT_TRUE (u.wait_until ("the copy", [&] { return u.gui ([] { return first_track_regions (); }).size () == 2; }));
		std::vector<PlacedRegion> const both = u.gui ([] { return first_track_regions (); });
		double const spp = u.gui ([] { return (double) program_editor ()->samples_per_pixel (); });
		EXPECT_NEAR ((double) both[1].start, 6.0 * rate, 3 * spp) << "where the lane was clicked";

		/* everything after a point between the two: the copy */
		u.click_point (Point { (both[0].area.x + both[0].area.width + both[1].area.x) / 2, on_tone.y }, 3);
		ASSERT_TRUE (u.popup_entry ({ "Select", "Select All After Edit Point" }));
		ASSERT_TRUE (u.wait_until ("the copy selected alone", [&] {
			return u.gui ([] {
				Editor* e = program_editor ();
				return e->get_selection ().regions.size () == 1 && e->get_selection ().regions.front ()->region ()->position_sample () > 4 * 48000;
			});
		}));
		ASSERT_TRUE (save_with_the_keys_by_title (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "lanemenu" }, steps));

	std::vector<long long> starts;
	for (std::string const& l : saved_region_lengths (home.home () + "/lanemenu/lanemenu.praxel")) {
		std::string::size_type const at = l.find ('@');
		ASSERT_NE (std::string::npos, at) << l;
		starts.push_back (samples_of (l.substr (at + 1)));
	}
	std::sort (starts.begin (), starts.end ());
	ASSERT_EQ (2u, starts.size ());
	EXPECT_EQ (0, starts[0]);
	EXPECT_NEAR ((double) starts[1], 6.0 * rate, rate / 10.0);
}
