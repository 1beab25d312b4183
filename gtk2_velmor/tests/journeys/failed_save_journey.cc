/* Saves that fail, as a user meets them: the session's disk is full. Each
 * failed save (the periodic backup, Ctrl+S, a snapshot, a copy saved as
 * another session) says why in the file system's words and leaves the
 * session marked modified; once there is room again the same keys save it. */

#include <gtkmm/entry.h>

#include "../common/test_support.h"
#include "journey.h"

using namespace journey;

namespace {

::testing::AssertionResult
title_is (User& u, std::string const& title_start)
{
	return u.wait_until ("the main window's title to start with \"" + title_start + "\"", [&] {
		std::string const t = u.main_window_title ();
		return t.compare (0, title_start.size (), title_start) == 0;
	});
}

/* The message about a failed save is up and gives `reason`; it is closed
 * with its OK. */
::testing::AssertionResult
told_why (User& u, std::string const& reason)
{
	::testing::AssertionResult r = u.wait_for_window ("Session not saved", 30000);
	if (!r) {
		return r;
	}
	std::string const text = u.gui ([] {
		std::string all;
		for (GtkWidget* l : Look::of_type (GTK_TYPE_LABEL).in ("Session not saved").find_all ()) {
			all += widget_text (l) + "\n";
		}
		return all;
	});
	if (text.find (reason) == std::string::npos) {
		return ::testing::AssertionFailure () << "the message does not say \"" << reason << "\": " << text;
	}
	r = u.click (Look::text ("OK").in ("Session not saved"));
	if (!r) {
		return r;
	}
	return u.wait_for_window_gone ("Session not saved");
}

} // namespace

TEST (Journeys, AFailedSaveSaysWhyAndKeepsTheChanges)
{
	JourneyHome home ("failed-save");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	RunOptions options;
	options.small_disk = home.path ("disk");
	/* a user who has the periodic backup made every 10 seconds, and new
	 * sessions made on the session's disk */
	test_support::write_file (home.program_config () + "/config",
	                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Praxel>\n  <Config>\n"
	                          "    <Option name=\"periodic-safety-backup-interval\" value=\"10\"/>\n"
	                          "    <Option name=\"default-session-parent-dir\" value=\"" + options.small_disk + "\"/>\n"
	                          "  </Config>\n</Praxel>\n");
	options.small_disk_kb = 32 * 1024;
	options.limit_s = 90;
	std::string const disk = options.small_disk;
	std::string const state = disk + "/song/song.praxel";

	Steps const steps = [&] (User& u) {
		/* "No space left on device" (where the run has a disk of its own) */
		std::string const no_space = full_disk_reason ();
		ASSERT_TRUE (title_is (u, "song"));
		std::string const saved = test_support::read_file (state);
		ASSERT_FALSE (saved.empty ());

		/* a change, then the disk fills up */
		ASSERT_TRUE (u.click (Look::text ("Marker+").in_main_window ()));
		ASSERT_TRUE (title_is (u, "*song"));
		ASSERT_GT (fill_disk (disk), 0);

		/* the periodic backup fails first, and says so */
		ASSERT_TRUE (told_why (u, no_space));
		EXPECT_TRUE (title_is (u, "*song"));

		/* Ctrl+S */
		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (told_why (u, no_space));
		EXPECT_TRUE (title_is (u, "*song"));
		EXPECT_EQ (saved, test_support::read_file (state)) << "a failed save changed the state file";

		/* a quick snapshot */
		ASSERT_TRUE (u.menu ({ "Session", "Quick Snapshot (& keep working on current version) ..." }));
		ASSERT_TRUE (told_why (u, no_space));
		EXPECT_TRUE (title_is (u, "*song"));

		/* a copy saved as another session, on the same disk */
		ASSERT_TRUE (u.menu ({ "Session", "Save Session Copy As..." }));
		ASSERT_TRUE (u.click (Look::text ("Don't save now, just save-as").in ("Unsaved Session")));
		ASSERT_TRUE (u.wait_for_window ("Save As"));
		ASSERT_TRUE (u.fill (Look::of<Gtk::Entry> ().in ("Save As"), "copy"));
		ASSERT_TRUE (u.click (Look::text ("OK").in ("Save As")));
		Look const save_as_failed = Look::of_type (GTK_TYPE_LABEL).within (Look::of_type (GTK_TYPE_MESSAGE_DIALOG));
		ASSERT_TRUE (u.wait_until ("the message that the copy failed", [&] {
			return u.gui ([&] {
				for (GtkWidget* l : save_as_failed.find_all ()) {
					std::string const t = widget_text (l);
					if (t.find ("Save As failed") != std::string::npos) {
						return t.find (no_space) != std::string::npos;
					}
				}
				return false;
			});
		})) << "no message of the failed copy with the reason \"" << no_space << "\"";
		ASSERT_TRUE (u.click (Look::text ("OK").within (Look::of_type (GTK_TYPE_MESSAGE_DIALOG))));
		EXPECT_TRUE (title_is (u, "*song"));
		EXPECT_FALSE (test_support::exists (disk + "/copy")) << "the failed copy left its folder behind";

		/* room again: Ctrl+S saves the change */
		free_disk (disk);
		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (title_is (u, "song"));
		EXPECT_FALSE (u.window_shown ("Session not saved"));
		EXPECT_NE (std::string::npos, test_support::read_file (state).find ("mark1")) << "the marker was not saved";
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", disk + "/song" }, steps, options));
}
