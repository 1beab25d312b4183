/* The editor's nudge clock counts frames at the session's timecode rate: a
 * new session nudges by five seconds, shown at 30 fps as 00:00:04:29 (its
 * last frame); the session set to 25 fps in its properties, the clock shows
 * the same distance in frames of 25, 00:00:04:24, not a 29th frame that a
 * second of 25 frames has not. */

#include "journey.h"

#include "editor_steps.h"

#include "app/ui/velmor_ui.h"
#include "shared_widgets/audio_clock.h"
#include "editing/editor/editor.h"

using namespace journey;

namespace {

/* GUI thread: what the nudge clock shows */
std::string
nudge_shown ()
{
	Editor* e = program_editor ();
	return e ? e->nudge_clock ().text () : std::string ();
}

} // namespace

TEST (Journeys, TheNudgeClockFollowsTheSessionsFrameRate)
{
	JourneyHome home ("nudge-rate");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "nudge"));
		ASSERT_TRUE (u.wait_until ("the nudge clock at 30 fps", [&] { return u.gui ([] { return nudge_shown (); }).find ("00:00:04:29") != std::string::npos; }))
		    << u.gui ([] { return nudge_shown (); });

		ASSERT_TRUE (u.menu ({ "Session", "Properties" }));
		ASSERT_TRUE (u.wait_for_window ("Session Properties"));
		Area tc;
		ASSERT_TRUE (u.wait_until ("the frame-rate list on the screen", [&] {
			tc = u.gui ([] { return session_option_on_screen ("timecode-format"); });
			return !tc.empty ();
		}));
		/* the wheel over the list steps through it: three up from "30" is "25" */
		for (int i = 0; i < 3; ++i) {
			u.click_point (tc.centre (), 4);
		}
		ASSERT_TRUE (u.wait_until ("the TC indicator at 25 fps", [&] {
			return u.gui ([] { return std::string (VELMOR_UI::theVelmorUI->status_label ("TCFormat").get_text ()); }).find ("25") != std::string::npos;
		}));
		ASSERT_TRUE (u.menu ({ "Session", "Properties" }));
		ASSERT_TRUE (u.wait_until ("the properties closed", [&] { return !u.window_shown ("Session Properties"); }));
		EXPECT_TRUE (u.wait_until ("the nudge clock at 25 fps", [&] { return u.gui ([] { return nudge_shown (); }).find ("00:00:04:24") != std::string::npos; }, 5000))
		    << "the clock shows " << u.gui ([] { return nudge_shown (); });
		u.save_screen (home.path ("nudge-25.png"));
		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.wait_until ("the session saved", [&] { return u.main_window_title ().compare (0, 1, "*") != 0; }));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "nudge" }, steps));
}
