/* "Save and quit" as a user meets it: a track's row made the largest from
 * its header's menu after the session was last saved with the keys, a
 * marker added, then Ctrl+Q and "Save and quit" in the question about the
 * unsaved changes. The saved session keeps the row as tall as it was left,
 * not as it was at the last save. */

#include <string>

#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/time_axis_view.h"
#include "zelt/string_convert.h"

#include "../../common/test_support.h"
#include "common_steps.h"
#include "editor_steps.h"
#include "journey.h"

using namespace journey;

TEST (Journeys, SaveAndQuitKeepsARowMadeTallerSinceTheLastSave)
{
	JourneyHome home ("save-and-quit");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	/* the row's id in the GUI's state and its largest height, told through
	 * files (the steps run in the program's process) */
	std::string const told_id = home.path ("row-id");
	std::string const told_height = home.path ("row-height");
	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		std::string track;
		ASSERT_TRUE (add_audio_track (u, track));
		ASSERT_TRUE (u.wait_for (track_row_name (track)));
		uint32_t const largest = TimeAxisView::preset_height (TimeAxisView::HeightLargest);
		ASSERT_NE (largest, u.gui ([] { return first_track_row ()->current_height (); })) << "the row starts as the largest";
		test_support::write_file (told_id, u.gui ([] { return first_track_row ()->state_id (); }));
		test_support::write_file (told_height, std::to_string (largest));
		ASSERT_TRUE (save_with_the_keys (u));

		/* the row's header menu, below its buttons: "Height", "Largest" */
		Area const header = u.gui ([] { return on_screen (GTK_WIDGET (first_track_row ()->get_controls_table ().gobj ())); });
		ASSERT_FALSE (header.empty ()) << "no header of the track's row on the screen";
		u.click_point (header.at (0.5, 0.9), 3);
		ASSERT_TRUE (u.popup_entry ({ "Height" }));
		ASSERT_TRUE (u.popup_entry ({ "Largest" }));
		ASSERT_TRUE (u.wait_until ("the row the largest", [&] { return u.gui ([] { return first_track_row ()->current_height (); }) == largest; }));

		/* a change to the session too, so that quitting asks */
		ASSERT_TRUE (u.click (Look::text ("Marker+").in_main_window ()));
		ASSERT_TRUE (title_starts_with (u, "*song"));

		ASSERT_TRUE (u.key ("<Control>q"));
		ASSERT_TRUE (u.wait_for_window ("Unsaved Session", 30000));
		ASSERT_TRUE (u.click (Look::text ("Save and quit").in ("Unsaved Session")));
		ASSERT_TRUE (u.wait_for_exit (30000));
	};
	ASSERT_TRUE (run_program (home, { "-N", "song" }, steps));

	std::string const id = test_support::read_file (told_id);
	ASSERT_FALSE (id.empty ()) << "the steps did not get to the track";
	std::string const xml = test_support::read_file (home.home () + "/song/song.praxel");
	std::string::size_type const at = xml.find ("<Object id=\"" + id + "\"");
	ASSERT_NE (std::string::npos, at) << "the saved session keeps no GUI state of the row";
	EXPECT_EQ (test_support::read_file (told_height), attribute_at (xml, at, "height")) << "the row was saved as it was at the last save";
}
