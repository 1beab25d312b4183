/* The recording page without a track yet, as a user meets it: a left click
 * in the empty area under the track rows does nothing, a right click there
 * opens the add-track dialog; "Add and Close" gives a track whose row
 * shows up with its take summary; a click on the summary moves the
 * playhead to the time under the pointer; a double click on the row's name
 * opens it for typing, and a click away from it (on the empty area, which
 * opens nothing then) applies the new name; Ctrl+S keeps the track under
 * that name. */

#include <string>

#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"
#include "pages/recorder_ui.h"
#include "pages/track_record_axis.h"
#include "pages/track_summary.h"

#include "../../common/test_support.h"
#include "common_steps.h"
#include "journey.h"

using namespace journey;

TEST (Journeys, TheRecorderTabsEmptyAreaAddsATrackWhoseSummaryLocates)
{
	JourneyHome home ("recadd");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const dialog = "Add Track/Bus/VCA";
	std::string const file = home.home () + "/song/song.praxel";
	std::string track;

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (u.menu ({ "Window", "Show Recorder" }));
		Area area;
		ASSERT_TRUE (u.wait_until ("the area under the track rows", [&] {
			area = u.gui ([] {
				RecorderUI* r = recorder_page ();
				return r && r->scroller_base ().get_mapped () ? on_screen (GTK_WIDGET (r->scroller_base ().gobj ())) : Area ();
			});
			return area.height > 10 && area.width > 100;
		}));

		/* a left click there: nothing */
		u.click_point (area.at (0.5, 0.5), 1);
		ASSERT_TRUE (u.gui ([] { return true; }));
		EXPECT_FALSE (u.window_shown (dialog)) << "a single left click opens nothing";

		/* a right click: the dialog */
		u.click_point (area.at (0.5, 0.5), 3);
		ASSERT_TRUE (u.wait_for_window (dialog));
		ASSERT_TRUE (u.click (Look::text ("Add and Close").in (dialog)));
		ASSERT_TRUE (u.wait_for_window_gone (dialog));

		/* the track's row, with its summary on the screen */
		Area summary;
		ASSERT_TRUE (u.wait_until ("the new track's row and its summary", [&] {
			summary = u.gui ([&] {
				RecorderUI* r = recorder_page ();
				if (!r || r->visible_recorders ().size () != 1) {
					return Area ();
				}
				TrackRecordAxis* ra = r->visible_recorders ().front ();
				track = ra->name ();
				return ra->summary ().get_mapped () ? on_screen (GTK_WIDGET (ra->summary ().gobj ())) : Area ();
			});
			return summary.width > 100 && summary.height > 4;
		}));

		/* a click three quarters along it: the playhead goes there */
		Point const p = summary.at (0.75, 0.5);
		int64_t want = -1;
		ASSERT_TRUE (u.gui ([&] {
			RecorderUI* r = recorder_page ();
			TrackRecordAxis* ra = r->visible_recorders ().front ();
			int ox = 0, oy = 0;
			ra->summary ().get_window ()->get_origin (ox, oy);
			if (!ra->summary ().get_has_window ()) {
				ox += ra->summary ().get_allocation ().get_x ();
			}
			int const w = ra->summary ().get_width ();
			want = r->extent_start () + (int64_t) ((p.x - ox) * (double) (r->extent_end () - r->extent_start ()) / w);
			return want > 0;
		}));
		u.click_point (p, 1);
		ASSERT_TRUE (u.wait_until ("the playhead where the summary was clicked", [&] {
			return u.gui ([] { return program_session ()->transport_sample (); }) == want;
		})) << "wanted " << want << ", at " << u.gui ([] { return program_session ()->transport_sample (); });

		/* renamed in place, the name applied by a click elsewhere */
		Area const name = u.gui ([] {
			TrackRecordAxis* ra = recorder_page ()->visible_recorders ().front ();
			return on_screen (GTK_WIDGET (ra->name_box ().gobj ()));
		});
		ASSERT_FALSE (name.empty ());
		u.click_point (name.centre (), 1, 2);
		ASSERT_TRUE (u.wait_until ("the name open for typing", [&] { return u.gui ([] { return recorder_page ()->visible_recorders ().front ()->renaming (); }); }));
		ASSERT_TRUE (u.type ("Lead Vox"));
		ASSERT_TRUE (u.wait_until ("the new name typed", [&] {
			return u.gui ([] { return std::string (recorder_page ()->visible_recorders ().front ()->name_entry ().get_text ()); }) == "Lead Vox";
		}));
		u.click_point (area.at (0.5, 0.5), 1);
		ASSERT_TRUE (u.wait_until ("the track renamed", [&] { return u.gui ([] { return recorder_page ()->visible_recorders ().front ()->name (); }) == "Lead Vox"; }));
		EXPECT_FALSE (u.gui ([] { return recorder_page ()->visible_recorders ().front ()->renaming (); }));
		EXPECT_FALSE (u.window_shown (dialog)) << "the click that applied the name also opened the dialog";
		track = "Lead Vox";

		ASSERT_TRUE (save_with_the_keys (u));
		/* (the steps run in the program's process: the file is read here) */
		ASSERT_FALSE (track.empty ());
		ASSERT_TRUE (u.wait_until ("the new track in the session file", [&] {
			return test_support::read_file (file).find ("name=\"" + track + "\"") != std::string::npos;
		}));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "song" }, steps));
	EXPECT_NE (test_support::read_file (file).find ("<Route"), std::string::npos) << "the session was saved with its routes";
}
