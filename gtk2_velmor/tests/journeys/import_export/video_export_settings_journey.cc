/* The video export dialog's settings belong to the session: set in the
 * dialog, saved with the session and opened again after a restart, the
 * dialog shows them as the user left them. */

#include <gtkmm/checkbutton.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "video/video_tool_paths.h"

using namespace journey;

namespace {

std::string const dialog = "Export Video File";
std::string const normalize = "Normalize audio";
std::string const metadata = "Include session metadata";

/* GUI thread: whether the dialog's check box with that label is ticked */
bool
ticked (std::string const& label)
{
	// A box that is not found counts as unticked, so a false answer means something only once the
	// box is known to be there; open_the_dialog waits for the first one.
	GtkWidget* w = Look::text (label).in (dialog).find ();
	return w && gtk_toggle_button_get_active (GTK_TOGGLE_BUTTON (w));
}

::testing::AssertionResult
open_the_dialog (User& u)
{
	::testing::AssertionResult r = u.menu ({ "Session", "Export", "Export to Video File..." });
	// Each step runs only if the one before it succeeded, so the result returned carries the
	// message of the first step that failed.
	if (r) {
		r = u.wait_for_window (dialog);
	}
	if (r) {
		r = u.wait_for (Look::text (normalize).in (dialog));
	}
	return r;
}

} // namespace

TEST (Journeys, TheVideoExportSettingsComeBackWithTheSession)
{
	std::string ffmpeg, ffprobe;
	if (!VideoToolPaths::transcoder_exe (ffmpeg, ffprobe)) {
		GTEST_SKIP () << "no ffmpeg here: the dialog offers no settings";
	}
	JourneyHome home ("video-settings");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();

	Steps const first = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "film"));
		ASSERT_TRUE (open_the_dialog (u));
		// The click below toggles, so the box has to start unticked for it to end up ticked.
		EXPECT_FALSE (u.gui ([] { return ticked (normalize); }));
		ASSERT_TRUE (u.click (Look::text (normalize).in (dialog)));
		ASSERT_TRUE (u.click (Look::text (metadata).in (dialog)));
		ASSERT_TRUE (u.wait_until ("both ticked", [&] { return u.gui ([] { return ticked (normalize) && ticked (metadata); }); }));
		// Left with Cancel, not an export: the ticks are expected to reach the session all the
		// same.
		ASSERT_TRUE (u.click (Look::text ("Cancel").in (dialog)));
		ASSERT_TRUE (u.wait_for_window_gone (dialog));
		ASSERT_TRUE (save_with_the_keys_by_title (u));
		ASSERT_TRUE (u.quit ());
	};
	// The second run opens what this one saved, so a failure here ends the test.
	ASSERT_TRUE (run_program (home, { "-N", "film" }, first));
	EXPECT_NE (std::string::npos, test_support::read_file (home.home () + "/film/film.praxel").find ("NormalizeAudio=\"1\""));

	Steps const again = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "film"));
		ASSERT_TRUE (open_the_dialog (u));
		EXPECT_TRUE (u.gui ([] { return ticked (normalize); }));
		EXPECT_TRUE (u.gui ([] { return ticked (metadata); }));
		ASSERT_TRUE (u.click (Look::text ("Cancel").in (dialog)));
		ASSERT_TRUE (u.wait_for_window_gone (dialog));
		ASSERT_TRUE (u.quit ());
	};
	// Opened by its folder this time, in the same home, so the ticks can come only from what the
	// first run left on disk.
	EXPECT_TRUE (run_program (home, { home.home () + "/film" }, again));
}
