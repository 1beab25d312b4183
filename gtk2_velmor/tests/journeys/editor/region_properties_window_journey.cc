/* A region's properties window as a tool window of the program: closed by
 * its frame's close button it opens again from the region's menu, and the
 * program's keys work while it has the keyboard (Ctrl+S saves the session
 * from there, as from the editor). */

#include "editor_steps.h"
#include "journey.h"

#include "velmor/media/region.h"
#include "velmor/session/session.h"

#include "editing/properties/region_editor.h"
#include "editing/regions/region_view.h"

using namespace journey;

TEST (Journeys, RegionPropertiesClosedByItsFrameOpenAgainAndTakeTheProgramsKeys)
{
	JourneyHome home ("regionprops-window");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (write_stereo_tone (home.media () + "/tone.wav", 2.0, 440, 0.5, 0.5));

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "props"));
		ASSERT_TRUE (import_files (u, "media", { "tone.wav" }));
		ASSERT_TRUE (u.wait_until ("the region", [&] { return u.gui ([] { return only_region_view () != nullptr; }); }));
		ASSERT_TRUE (u.click (Look::tooltip ("Zoom to Session").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the region across the timeline", [&] { return u.gui ([] { return region_view_area (only_region_view ()); }).width > 400; }));

		for (int opening = 0; opening < 2; ++opening) {
			SCOPED_TRACE (opening == 0 ? "first opening" : "opened again after its close button");
			Area const region = u.gui ([] { return region_view_area (only_region_view ()); });
			if (opening == 0) {
				/* a double click opens it ... */
				u.click_point (region.at (0.4, 0.7), 1, 2);
			} else {
				/* ... and the region's context menu again */
				std::string const name = u.gui ([] { return only_region_view ()->region ()->name (); });
				u.click_point (region.at (0.5, 0.7), 3);
				ASSERT_TRUE (u.popup_entry ({ name }));
				ASSERT_TRUE (u.popup_entry ({ "Properties..." }));
			}
			ASSERT_TRUE (u.wait_for_window ("Region Properties"));
			EXPECT_TRUE (u.gui ([] {
				RegionView* rv = only_region_view ();
				return rv && rv->region_editor_window () && rv->region_editor_window ()->session () == program_session ();
			})) << "the window does not hold the session";

			if (opening == 1) {
				/* the import left the session modified: the program's Ctrl+S saves it from here */
				ASSERT_TRUE (u.gui ([] { return program_session ()->dirty (); }));
				ASSERT_TRUE (u.key ("<Control>s", "Region Properties"));
				ASSERT_TRUE (u.wait_until ("saved from the region's window", [&] { return u.gui ([] { return !program_session ()->dirty (); }); }, 5000));
			}
			ASSERT_TRUE (u.close_window ("Region Properties"));
		}
		ASSERT_TRUE (u.quit ());
	};
	RunOptions o;
	o.limit_s = 90;
	EXPECT_TRUE (run_program (home, { "-N", "props" }, steps, o));
}
