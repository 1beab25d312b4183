/* Exporting a range selected on a track, as a user does who sweeps the part
 * to send with the range tool: a right click inside the range opens the
 * range's menu (a click there opened no menu at all), its "Export Range..."
 * opens the selection's export dialog (the menu had no such entry), and its
 * Export writes a file as long as the range; Session > Export > "Export
 * Range" exports the same selection (it did nothing without a range marker
 * selected), and with nothing selected says why nothing opens. */

#include <sstream>

#include "velmor/session/session.h"

#include "editing/context/selection.h"
#include "editing/editor/editor.h"
#include "common_steps.h"
#include "editor_steps.h"
#include "journey.h"

using namespace journey;

TEST (Journeys, ARangeSelectedOnATrackIsExportedFromItsMenuAndTheSessionMenu)
{
	JourneyHome home ("export-selection");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	ASSERT_TRUE (tone_in_media (home));
	std::string const export_dir = home.home () + "/song/export";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (tone_across_the_timeline (u));
		Area const frame = u.gui ([] { return region_view_area (only_region_view ()); });
		ASSERT_FALSE (frame.empty ());
		int const y = frame.y + frame.height / 2;

		/* the range tool: a sweep on the track from about 1 s to 3 s */
		ASSERT_TRUE (u.click (Look::tooltip ("Range Mode (select time ranges)").in_main_window ()));
		u.drag_points (Point { u.gui ([] { return timeline_x (48000); }), y }, Point { u.gui ([] { return timeline_x (3 * 48000); }), y });
		ASSERT_TRUE (u.wait_until ("a range selected", [&] { return u.gui ([] { return selected_time ().second; }) > 0; }, 5000));
		std::pair<long long, long long> const range = u.gui ([] { return selected_time (); });
		ASSERT_GT (range.second, range.first);

		/* a right click inside it: the range's menu, with its export */
		u.click_point (Point { u.gui ([] { return timeline_x (2 * 48000); }), y }, 3);
		ASSERT_TRUE (u.popup_entry ({ "Export Range..." })) << "the right click inside the range opened no menu with \"Export Range...\"";
		ASSERT_TRUE (u.wait_for_window ("Export Selection", 10000)) << "\"Export Range...\" opened no dialog";
		EXPECT_EQ (range, u.gui ([] { return selected_time (); })) << "the right click changed the range";
		ASSERT_TRUE (u.click (Look::text ("Export").is<Gtk::Button> ().in ("Export Selection")));
		ASSERT_TRUE (u.wait_until ("the exported file", [&] { return !wav_files_in (export_dir).empty (); }, 60000));
		ASSERT_TRUE (u.wait_for_window_gone ("Export Selection", 60000));
		std::vector<std::string> const files = wav_files_in (export_dir);
		ASSERT_EQ (1u, files.size ());
		SoundFile const out = SoundFile::read (files.front ());
		ASSERT_TRUE (out.ok);
		EXPECT_EQ (range.second - range.first, out.frames * 48000 / out.rate) << files.front ();
		ASSERT_EQ (2u, out.peak.size ());
		EXPECT_NEAR (0.5, out.peak[0], 0.01);

		/* the Session menu's entry takes the same range */
		ASSERT_TRUE (u.menu ({ "Session", "Export", "Export Range" }));
		ASSERT_TRUE (u.wait_for_window ("Export Selection", 10000)) << "Session > Export > Export Range opened nothing for the range selected";
		ASSERT_TRUE (u.close_window ("Export Selection"));
		ASSERT_TRUE (u.wait_for_window_gone ("Export Selection", 10000));

		/* with nothing selected it says why nothing opens */
		ASSERT_TRUE (u.key ("Escape"));
		ASSERT_TRUE (u.wait_until ("the range let go", [&] { return u.gui ([] { return selected_time ().second; }) == 0; }, 5000));
		ASSERT_TRUE (u.menu ({ "Session", "Export", "Export Range" }));
		ASSERT_TRUE (u.wait_until ("the reason shown", [&] { return u.gui ([] { return message_showing ("There is no range to export.") != nullptr; }); }, 10000));
		ASSERT_TRUE (u.click (Look::text ("OK").is<Gtk::Button> ()));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
}
