/* Saves that fail, as a user meets them: the session's disk is full, or its
 * folder turned read-only after it was opened. Each failed save (the
 * periodic backup, Ctrl+S, a snapshot, a copy saved as another session)
 * says why in the file system's words and leaves the session marked
 * modified; once the disk takes writes again the same keys save it.
 * A disk that fills up while a take records stops the take at once and says
 * so; what was recorded until then stays in the session. */

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include <gtkmm/entry.h>
#include <gtkmm/treeview.h>

#include "velmor/media/playlist.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"
#include "zedor2ezu/actions.h"

#include "../../common/test_support.h"
#include "journey.h"

using namespace journey;

namespace {

/* GUI thread: the regions on the session's tracks */
size_t
regions_on_tracks ()
{
	size_t n = 0;
	for (auto const& r : *program_session ()->get_routes ()) {
		std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (r);
		if (t && t->playlist ()) {
			n += t->playlist ()->n_regions ();
		}
	}
	return n;
}

/* The texts of the labels of the window titled `title` */
std::string
texts_of (User& u, std::string const& title)
{
	return u.gui ([&] {
		std::string all;
		for (GtkWidget* l : Look::of_type (GTK_TYPE_LABEL).in (title).find_all ()) {
			all += widget_text (l) + "\n";
		}
		return all;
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
	std::string const text = texts_of (u, "Session not saved");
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
		ASSERT_TRUE (title_starts_with (u, "song"));
		std::string const saved = test_support::read_file (state);
		ASSERT_FALSE (saved.empty ());

		/* a change, then the disk fills up */
		ASSERT_TRUE (u.click (Look::text ("Marker+").in_main_window ()));
		ASSERT_TRUE (title_starts_with (u, "*song"));
		ASSERT_GT (fill_disk (disk), 0);

		/* the periodic backup fails first, and says so */
		ASSERT_TRUE (told_why (u, no_space));
		EXPECT_TRUE (title_starts_with (u, "*song"));

		/* Ctrl+S */
		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (told_why (u, no_space));
		EXPECT_TRUE (title_starts_with (u, "*song"));
		EXPECT_EQ (saved, test_support::read_file (state)) << "a failed save changed the state file";

		/* a quick snapshot */
		ASSERT_TRUE (u.menu ({ "Session", "Quick Snapshot (& keep working on current version) ..." }));
		ASSERT_TRUE (told_why (u, no_space));
		EXPECT_TRUE (title_starts_with (u, "*song"));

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
		EXPECT_TRUE (title_starts_with (u, "*song"));
		EXPECT_FALSE (test_support::exists (disk + "/copy")) << "the failed copy left its folder behind";

		/* room again: Ctrl+S saves the change */
		free_disk (disk);
		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (title_starts_with (u, "song"));
		EXPECT_FALSE (u.window_shown ("Session not saved"));
		EXPECT_NE (std::string::npos, test_support::read_file (state).find ("mark1")) << "the marker was not saved";
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", disk + "/song" }, steps, options));
}

/* Ctrl+S onto a disk with less room than the state needs (another program
 * took the rest), once with no change since the last save and once with a
 * marker added: each save says why, once, and says whether changes are
 * unsaved; the state file and its backup are the two saved before, whole
 * (the backup is not a copy the full disk cut short). With room again the
 * save goes through, the backup is the state it replaced, and the session
 * opened again holds the marker. */
TEST (Journeys, ASaveOntoANearlyFullDiskSaysWhyAndKeepsTheBackup)
{
	JourneyHome home ("backup");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	RunOptions options;
	options.small_disk = home.path ("disk");
	options.small_disk_kb = 8 * 1024;
	options.limit_s = 90;
	std::string const disk = options.small_disk;
	std::string const state = disk + "/song/song.praxel";
	std::string const backup = state + ".bak";

	Steps const steps = [&] (User& u) {
		std::string const no_space = full_disk_reason ();
		ASSERT_TRUE (title_starts_with (u, "song"));
		/* a state saved, and the one before it as its backup */
		std::string track;
		ASSERT_TRUE (add_audio_track (u, track));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.click (Look::text ("Marker+").in_main_window ()));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (title_starts_with (u, "song"));
		std::string const saved = test_support::read_file (state);
		std::string const kept = test_support::read_file (backup);
		ASSERT_FALSE (saved.empty ());
		ASSERT_FALSE (kept.empty ());
		ASSERT_NE (saved, kept);

		/* room for a third of the state */
		ASSERT_GT (fill_disk (disk, (long long) saved.size () / 3), 0);

		/* no change since the last save: Ctrl+S says why all the same */
		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.wait_for_window ("Session not saved", 30000));
		EXPECT_NE (texts_of (u, "Session not saved").find ("no unsaved changes"), std::string::npos) << texts_of (u, "Session not saved");
		ASSERT_TRUE (told_why (u, no_space));
		EXPECT_TRUE (title_starts_with (u, "song"));
		EXPECT_TRUE (saved == test_support::read_file (state)) << "a failed save changed the state file";
		EXPECT_TRUE (kept == test_support::read_file (backup)) << "a failed save changed the backup (" << test_support::read_file (backup).size () << " bytes, " << kept.size () << " before)";

		/* a marker added, a little later than the first */
		ASSERT_TRUE (u.key ("space"));
		ASSERT_TRUE (u.wait_until ("the playhead past half a second", [&] { return u.gui ([] { return program_session ()->transport_sample () > 24000; }); }));
		ASSERT_TRUE (u.key ("space"));
		ASSERT_TRUE (u.wait_until ("the transport stopped", [&] { return u.gui ([] { return program_session ()->transport_stopped (); }); }));
		ASSERT_TRUE (u.click (Look::text ("Marker+").in_main_window ()));
		ASSERT_TRUE (title_starts_with (u, "*song"));
		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.wait_for_window ("Session not saved", 30000));
		EXPECT_NE (texts_of (u, "Session not saved").find ("changes are still here, unsaved"), std::string::npos) << texts_of (u, "Session not saved");
		ASSERT_TRUE (told_why (u, no_space));
		EXPECT_TRUE (title_starts_with (u, "*song"));
		EXPECT_TRUE (saved == test_support::read_file (state)) << "a failed save changed the state file";
		EXPECT_TRUE (kept == test_support::read_file (backup)) << "a failed save changed the backup (" << test_support::read_file (backup).size () << " bytes, " << kept.size () << " before)";

		/* room again: the save goes through, and the backup is the state it replaced */
		free_disk (disk);
		ASSERT_TRUE (save_with_the_keys_by_title (u));
		EXPECT_FALSE (u.window_shown ("Session not saved")) << "a failed save was told more than once";
		EXPECT_TRUE (saved == test_support::read_file (backup)) << "the backup is not the state the save replaced";
		EXPECT_NE (std::string::npos, test_support::read_file (state).find ("mark2")) << "the marker was not saved";

		/* closed and opened again, the session holds the track and both markers */
		ASSERT_TRUE (u.menu ({ "Session", "Close" }));
		ASSERT_TRUE (u.wait_for_window ("Recent Sessions", 30000));
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in ("Recent Sessions"), "song", 2));
		ASSERT_TRUE (u.wait_for_window_gone ("Recent Sessions", 30000));
		ASSERT_TRUE (title_starts_with (u, "song"));
		EXPECT_EQ (2, u.gui ([] { return marks (); }));
		EXPECT_TRUE (u.gui ([&] { return (bool) program_session ()->route_by_name (track); })) << track;
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", disk + "/song" }, steps, options));
}

/* Ctrl+S into a session folder that turned read-only after the session was
 * opened (a share or disk remounted read-only): the message gives the file
 * system's reason, the state file is as it was and the session stays
 * marked modified; once the folder takes writes again Ctrl+S saves. */
TEST (Journeys, CtrlSIntoAReadOnlySessionFolderSaysWhyAndKeepsTheChanges)
{
	JourneyHome home ("read-only-save");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	RunOptions options;
	options.small_disk = home.path ("disk");
	std::string const disk = options.small_disk;
	std::string const folder = disk + "/song";
	std::string const state = folder + "/song.praxel";

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		std::string const saved = test_support::read_file (state);
		ASSERT_FALSE (saved.empty ());
		ASSERT_TRUE (u.click (Look::text ("Marker+").in_main_window ()));
		ASSERT_TRUE (title_starts_with (u, "*song"));

		ASSERT_TRUE (make_read_only (folder)) << "the session folder could not be made read-only";
		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (u.wait_for_window ("Session not saved", 30000));
		u.save_screen (home.path ("read-only-save.png"));
		ASSERT_TRUE (told_why (u, read_only_reason ()));
		EXPECT_TRUE (title_starts_with (u, "*song"));
		EXPECT_EQ (saved, test_support::read_file (state)) << "a failed save changed the state file";

		make_writable_again (folder);
		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (title_starts_with (u, "song"));
		EXPECT_FALSE (u.window_shown ("Session not saved"));
		/* (the run's file system is seen only from inside the run) */
		EXPECT_NE (std::string::npos, test_support::read_file (state).find ("mark1")) << "the marker was not saved";
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", folder }, steps, options));
}

/* The disk fills up while a take records: at once a message says that the
 * recording stopped and why, the transport stands still, and the take so far
 * is on its track. The save that follows says why it fails; with room again
 * the session is saved holding the take, as long as what its files hold. */
TEST (Journeys, ADiskThatFillsUpWhileRecordingStopsTheTakeAndSaysSo)
{
	JourneyHome home ("full-disk-take");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	RunOptions options;
	options.small_disk = home.path ("disk");
	options.small_disk_kb = 32 * 1024;
	options.limit_s = 120;
	std::string const disk = options.small_disk;
	std::string const folder = disk + "/song";
	std::string const state = folder + "/song.praxel";
	std::string const no_room_to_fill = home.path ("no-room-to-fill");

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		if (full_disk_reason () != strerror (ENOSPC)) {
			/* a folder made read-only does not stop a file already open for writing */
			test_support::write_file (no_room_to_fill, "");
			ASSERT_TRUE (u.quit ());
			return;
		}
		std::string const no_space = full_disk_reason ();
		ASSERT_TRUE (start_recording_with_the_buttons (u));
		ASSERT_TRUE (u.wait_until ("a second of the take on disk", [&] {
			std::vector<std::string> const f = files_in (folder + "/interchange", ".wav");
			return f.size () == 2 && SoundFile::read (f[0]).frames >= 48000 && SoundFile::read (f[1]).frames >= 48000;
		}, 15000));
		ASSERT_GT (fill_disk (disk), 0);

		ASSERT_TRUE (u.wait_for_window ("Recording stopped", 20000));
		ASSERT_TRUE (u.wait_until ("the transport to stand still", [&] {
			return u.gui ([] { return program_session ()->transport_stopped () && !program_session ()->actively_recording (); });
		}, 5000));
		ASSERT_TRUE (u.wait_until ("the take on its track", [&] { return u.gui ([] { return regions_on_tracks () == 1; }); }, 10000));
		/* the transport is no longer armed: a roll plays, it records nothing more onto the full disk */
		EXPECT_TRUE (u.wait_until ("the transport disarmed", [&] {
			return u.gui ([] { return program_session ()->record_status () == VELMOR::Session::Disabled; });
		}, 5000)) << "record status " << u.gui ([] { return (int) program_session ()->record_status (); });
		u.save_screen (home.path ("recording-stopped.png"));
		std::string const text = texts_of (u, "Recording stopped");
		EXPECT_NE (text.find ("Recording stopped"), std::string::npos) << text;
		EXPECT_NE (text.find (no_space), std::string::npos) << "the message does not say why: " << text;
		EXPECT_EQ (text.find (no_space + ".."), std::string::npos) << "the reason ends in two full stops: " << text;
		EXPECT_NE (text.find ("Audio 1"), std::string::npos) << "the message does not name the track: " << text;
		ASSERT_TRUE (u.click (Look::text ("OK").in ("Recording stopped")));
		ASSERT_TRUE (u.wait_for_window_gone ("Recording stopped"));
		ASSERT_TRUE (title_starts_with (u, "*song"));

		/* the disk is still full: the save says so */
		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (told_why (u, no_space));
		EXPECT_TRUE (title_starts_with (u, "*song"));

		free_disk (disk);
		ASSERT_TRUE (u.key ("<Control>s"));
		ASSERT_TRUE (title_starts_with (u, "song"));
		EXPECT_EQ (u.gui ([] { return regions_on_tracks (); }), 1u);

		/* the saved session holds the take, as long as its files (read here:
		 * the run's file system is seen only from inside the run) */
		std::vector<long long> const takes = saved_take_lengths (state);
		ASSERT_EQ (takes.size (), 1u) << "the saved session does not hold the take";
		std::vector<std::string> const files = files_in (folder + "/interchange", ".wav");
		ASSERT_EQ (files.size (), 2u);
		/* (a channel whose last write went in part holds a little more
		 * than the other: the take is what both hold) */
		long long shortest = -1;
		for (std::string const& f : files) {
			SoundFile const s = SoundFile::read (f);
			ASSERT_TRUE (s.ok) << f;
			EXPECT_GE (s.frames, 48000) << f;
			shortest = shortest < 0 ? s.frames : std::min<long long> (shortest, s.frames);
		}
		EXPECT_EQ (shortest, takes[0]) << "the take is not as long as its files";
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", folder }, steps, options));
	if (test_support::exists (no_room_to_fill)) {
		GTEST_SKIP () << "no file system of the run's own to fill";
	}
}

/* A session opened from a folder that cannot be written (a share or disk
 * mounted read-only): the load says so, its Save is greyed out, so Ctrl+S
 * does nothing, and the menu's Save says why in its tooltip and how to keep
 * the changes; "Save Session Copy As..." does keep them, elsewhere. */
TEST (Journeys, ASessionOpenedReadOnlyGreysItsSaveOutAndSaysWhy)
{
	JourneyHome home ("read-only-open");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	RunOptions options;
	options.small_disk = home.path ("disk");
	std::string const disk = options.small_disk;
	std::string const folder = disk + "/song";
	std::string const no_mount = home.path ("no-mount");

	Steps const steps = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		if (read_only_reason () != strerror (EROFS) && getuid () == 0) {
			/* a folder made read-only does not stop the superuser */
			test_support::write_file (no_mount, "");
			ASSERT_TRUE (u.quit ());
			return;
		}
		ASSERT_TRUE (make_read_only (folder)) << "the session folder could not be made read-only";
		ASSERT_TRUE (u.menu ({ "Session", "Close" }));
		ASSERT_TRUE (u.wait_for_window ("Recent Sessions", 30000));
		ASSERT_TRUE (u.click_row (Look::of<Gtk::TreeView> ().in ("Recent Sessions"), "song", 2));
		ASSERT_TRUE (u.wait_for_window ("Read-only Session", 30000));
		ASSERT_TRUE (u.click (Look::text ("OK").in ("Read-only Session")));
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_FALSE (u.gui ([] { return program_session ()->writable (); }));

		/* a change, and Ctrl+S: Save is greyed out, nothing is written */
		ASSERT_TRUE (u.click (Look::text ("Marker+").in_main_window ()));
		ASSERT_TRUE (title_starts_with (u, "*song"));
		EXPECT_FALSE (u.gui ([] { return ActionManager::get_action ("Common", "Save")->get_sensitive (); })) << "Save is offered in a read-only session";
		ASSERT_TRUE (u.key ("<Control>s"));
		EXPECT_TRUE (title_starts_with (u, "*song"));

		/* the menu's Save says why */
		ASSERT_TRUE (u.menu ({ "Session" }));
		Area const save = u.area_of (Look::action ("Common/Save"));
		ASSERT_FALSE (save.empty ()) << "Save is not in the Session menu";
		u.move_pointer (save.at (0.4, 0.5));
		u.move_pointer (save.at (0.5, 0.5));
		ASSERT_TRUE (u.wait_until ("Save's tooltip", [&] { return !shown_tooltip (u).empty (); }));
		std::string const tip = shown_tooltip (u);
		u.save_screen (home.path ("read-only-save.png"));
		EXPECT_NE (tip.find ("opened read-only"), std::string::npos) << tip;
		EXPECT_NE (tip.find (folder), std::string::npos) << tip;
		EXPECT_NE (tip.find ("Save Session Copy As..."), std::string::npos) << tip;
		ASSERT_TRUE (u.key ("Escape"));
		ASSERT_TRUE (u.key ("Escape"));
		EXPECT_FALSE (u.window_shown ("Session not saved"));

		/* what it says to do keeps the change */
		ASSERT_TRUE (u.menu ({ "Session", "Save Session Copy As..." }));
		ASSERT_TRUE (u.click (Look::text ("Don't save now, just save-as").in ("Unsaved Session")));
		ASSERT_TRUE (u.wait_for_window ("Save As"));
		ASSERT_TRUE (u.fill (Look::of<Gtk::Entry> ().in ("Save As"), "copy"));
		ASSERT_TRUE (u.click (Look::text ("OK").in ("Save As")));
		ASSERT_TRUE (u.wait_for_window_gone ("Save As", 30000));
		ASSERT_TRUE (u.wait_until ("the copy opened", [&] { return u.gui ([] { return program_session () ? program_session ()->name () : std::string (); }) == "copy"; }, 30000));
		EXPECT_NE (std::string::npos, test_support::read_file (home.home () + "/copy/copy.praxel").find ("mark1")) << "the copy does not hold the marker";
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", folder }, steps, options));
	if (test_support::exists (no_mount)) {
		GTEST_SKIP () << "no file system of the run's own to make read-only";
	}
}
