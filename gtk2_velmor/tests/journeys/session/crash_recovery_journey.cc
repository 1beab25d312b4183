/* A crash while recording, as a user lives it: a take is recording when the
 * program is killed; the next start asks about the crash data ("Crash
 * Recovery"), and "Recover from crash" brings the take back into the saved
 * session.
 * And a termination signal (a log-out, a kill from a terminal) or an
 * interrupt (Ctrl+C in the terminal that started it) ends the program as
 * its quit does without a question: what was not saved, a take under way
 * too, comes back the same way. */

#include <csignal>
#include <functional>
#include <unistd.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/media/playlist.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include <gtkmm/label.h>
#include <gtkmm/menuitem.h>

#include "zedor2ezu/actions.h"

#include "app/ui/velmor_ui.h"

#include "editor_steps.h"

using namespace journey;

namespace {

/* the crash recovery question is up; it is answered with "Recover from crash" */
void
recover (User& u, std::string const& picture)
{
	ASSERT_TRUE (u.wait_for_window ("Crash Recovery", 30000));
	ASSERT_TRUE (u.wait_for (Look::text ("Ignore crash data").in ("Crash Recovery")));
	u.save_screen (picture);
	ASSERT_TRUE (u.click (Look::text ("Recover from crash").in ("Crash Recovery")));
	ASSERT_TRUE (u.wait_for_window_gone ("Crash Recovery"));
}

/* the next start, answered: the crash data recovered (its question saved as
 * `picture`), the session up under `title`, then quit */
Steps
recovering (std::string const& picture, std::string const& title)
{
	return [picture, title] (User& u) {
		recover (u, picture);
		ASSERT_FALSE (::testing::Test::HasFatalFailure ());
		ASSERT_TRUE (title_starts_with (u, title));
		ASSERT_TRUE (u.quit ());
	};
}

/* the signal of a log-out or a kill from a terminal, and the end of the
 * program it brings */
void
end_by_signal (User& u, int sig = SIGTERM)
{
	kill (getpid (), sig);
	ASSERT_TRUE (u.wait_until ("the program to end", [&] { return !u.program_running (); }, 20000));
}

/* in the new session "song": a mark added ("Marker+") and not saved */
void
mark_without_saving (User& u)
{
	ASSERT_TRUE (title_starts_with (u, "song"));
	ASSERT_TRUE (u.click (Look::text ("Marker+").in_main_window ()));
	ASSERT_TRUE (title_starts_with (u, "*song"));
}

/* A first run on the new session "song" in the home's folder: a mark added
 * and not saved, then (after `before`, when given) a termination signal. */
::testing::AssertionResult
marked_then_terminated (JourneyHome const& home, std::function<void (User&)> before = nullptr)
{
	Steps const changed = [&] (User& u) {
		mark_without_saving (u);
		ASSERT_FALSE (::testing::Test::HasFatalFailure ());
		if (before) {
			before (u);
			ASSERT_FALSE (::testing::Test::HasFatalFailure ());
		}
		end_by_signal (u);
	};
	return run_program (home, { "-N", "song" }, changed);
}

/* the mark of `mark_without_saving` is kept for recovery, and the session's
 * state file does not hold it */
void
expect_mark_only_in_the_crash_data (std::string const& folder)
{
	EXPECT_EQ (std::string::npos, test_support::read_file (folder + "/song.praxel").find ("mark1")) << "the change was saved without asking";
	EXPECT_NE (std::string::npos, test_support::read_file (folder + "/song.pending").find ("mark1")) << "no recovery save of the change";
}

/* both channels of the take being recorded in `folder`, each at least
 * `frames` long on disk */
::testing::AssertionResult
take_on_disk (User& u, std::string const& folder, long long frames, std::string const& what)
{
	return u.wait_until (what, [&] {
		std::vector<std::string> const f = files_in (folder + "/interchange", ".wav");
		return f.size () == 2 && SoundFile::read (f[0]).frames >= frames && SoundFile::read (f[1]).frames >= frames;
	}, 15000);
}

/* the take's files after their recovery: whole, at least `frames` long and
 * as long as the saved take */
void
expect_files_as_the_take (std::vector<std::string> const& files, long long frames, long long take)
{
	for (std::string const& f : files) {
		SoundFile const s = SoundFile::read (f);
		ASSERT_TRUE (s.ok) << f;
		EXPECT_GE (s.frames, frames) << f;
		EXPECT_EQ (s.frames, take) << "the take is not as long as its file " << f;
	}
}

/* A run of the program on a new session "take" in the home's folder that
 * records and is killed (SIGKILL) two seconds into the take, once the take
 * is named beside the session. */
::testing::AssertionResult
killed_during_a_take (JourneyHome const& home)
{
	std::string const folder = home.home () + "/take";
	std::string const pending = folder + "/take.pending";
	Steps const recording = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "take"));
		ASSERT_TRUE (start_recording_with_the_buttons (u));
		ASSERT_FALSE (::testing::Test::HasFatalFailure ());
		long long const start = u.gui ([] { return (long long) program_session ()->transport_sample (); });
		ASSERT_TRUE (u.wait_until ("two seconds of recording", [&] {
			return u.gui ([] { return (long long) program_session ()->transport_sample (); }) > start + 2 * 48000;
		}, 10000));
		ASSERT_TRUE (take_on_disk (u, folder, 2 * 48000, "two seconds of the take on disk"));
		ASSERT_TRUE (u.wait_until ("the take named beside the session", [&] {
			return test_support::read_file (pending).find ("<Capture") != std::string::npos;
		}, 10000));
		kill (getpid (), SIGKILL);
	};
	RunOptions killed;
	killed.expected_signal = SIGKILL;
	return run_program (home, { "-N", "take" }, recording, killed);
}

} // namespace

TEST (Journeys, ATakeRecordingWhenTheProgramWasKilledComesBack)
{
	JourneyHome home ("crash");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const folder = home.home () + "/take";
	std::string const pending = folder + "/take.pending";

	/* the first run records and is killed in the middle of the take */
	ASSERT_TRUE (killed_during_a_take (home));
	std::vector<std::string> files = files_in (folder + "/interchange", ".wav");
	ASSERT_EQ (files.size (), 2u) << "the take is not a file per channel on disk";
	EXPECT_TRUE (saved_take_lengths (folder + "/take.praxel").empty ()) << "the take was saved before the crash";

	/* the next start asks, and the take comes back, saved with the session */
	Steps const reopening = [&] (User& u) {
		recover (u, home.path ("crash-recovery.png"));
		ASSERT_FALSE (::testing::Test::HasFatalFailure ());
		ASSERT_TRUE (title_starts_with (u, "take"));
		ASSERT_TRUE (u.wait_until ("the take on its track", [&] {
			return u.gui ([] {
				for (auto const& r : *program_session ()->get_routes ()) {
					std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (r);
					if (t && t->playlist () && t->playlist ()->n_regions () == 1) {
						return true;
					}
				}
				return false;
			});
		}, 5000));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { folder }, reopening));
	std::vector<long long> const takes = saved_take_lengths (folder + "/take.praxel");
	ASSERT_EQ (takes.size (), 1u) << "the saved session does not hold the take";
	EXPECT_FALSE (test_support::exists (pending)) << "the crash data stayed after it was recovered";
	expect_files_as_the_take (files, 2 * 48000, takes[0]);
	for (std::string const& f : files) {
		bool const left = f.find ("L.wav") != std::string::npos;
		EXPECT_NEAR (SoundFile::read (f).peak[0], left ? 0.5 : 0.25, 0.03) << f << " does not hold its input's tone";
	}

	/* the third start: nothing to recover */
	Steps const third = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "take"));
		EXPECT_FALSE (u.window_shown ("Crash Recovery"));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { folder }, third));
}

/* A take recovered after a crash shows its waveform as soon as the session is
 * up, as a take that ended does, and the undo steps saved before the crash are
 * still there to undo. Once the recovered take showed no waveform until the
 * session was opened again (no peaks were made of it), and the recovery left
 * the undo history empty. */
TEST (Journeys, ARecoveredTakeShowsItsWaveformAndTheUndoStepsBeforeTheCrashStay)
{
	JourneyHome home ("crash-waveform");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const folder = home.home () + "/take";
	std::string const pending = folder + "/take.pending";
	auto transport = [] { return (long long) program_session ()->transport_sample (); };
	/* what the Edit menu's undo entry offers (empty while it cannot be picked) */
	auto undo_label = [] {
		Gtk::MenuItem* item = dynamic_cast<Gtk::MenuItem*> (ActionManager::get_widget ("/Main/Edit/undo"));
		Gtk::Label* l = item ? dynamic_cast<Gtk::Label*> (item->get_child ()) : nullptr;
		return l && item->is_sensitive () ? std::string (l->get_text ()) : std::string ();
	};

	/* a take that ends and is saved (an undo step), then a second one during which
	 * the program is killed */
	Steps const recording = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "take"));
		ASSERT_TRUE (start_recording_with_the_buttons (u));
		ASSERT_TRUE (u.wait_until ("a second recorded", [&] { return u.gui (transport) > 48000; }, 10000));
		ASSERT_TRUE (u.click (Look::action ("Transport/Stop").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("the first take on its track", [&] { return u.gui ([] { return first_track_regions ().size (); }) == 1; }, 10000));
		ASSERT_TRUE (u.wait_until ("the take an undo step", [&] { return u.gui (undo_label) == "Undo (capture)"; }, 5000)) << u.gui (undo_label);
		ASSERT_TRUE (save_with_the_keys (u));
		long long const second = u.gui (transport);
		if (u.gui ([] { return program_session ()->record_status () != VELMOR::Session::Enabled; })) {
			ASSERT_TRUE (u.click (Look::action ("Transport/Record").in_main_window ()));
		}
		ASSERT_TRUE (u.wait_until ("the transport armed", [&] { return u.gui ([] { return program_session ()->record_status () == VELMOR::Session::Enabled; }); }, 5000));
		ASSERT_TRUE (u.click (Look::action ("Transport/Roll").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("two seconds of the second take", [&] { return u.gui (transport) > second + 2 * 48000; }, 10000));
		ASSERT_TRUE (u.wait_until ("the take named beside the session", [&] {
			return test_support::read_file (pending).find ("<Capture") != std::string::npos;
		}, 10000));
		kill (getpid (), SIGKILL);
	};
	RunOptions killed;
	killed.expected_signal = SIGKILL;
	ASSERT_TRUE (run_program (home, { "-N", "take" }, recording, killed));
	ASSERT_EQ (saved_take_lengths (folder + "/take.praxel").size (), 1u);
	/* (no peaks of the take cut short by the kill: it was never finished) */
	ASSERT_EQ (files_in (folder + "/peaks", ".peak").size (), 2u);

	Steps const reopening = [&] (User& u) {
		recover (u, home.path ("crash-waveform-recovery.png"));
		ASSERT_FALSE (::testing::Test::HasFatalFailure ());
		ASSERT_TRUE (title_starts_with (u, "take"));
		ASSERT_TRUE (u.wait_until ("both takes on the track", [&] { return u.gui ([] { return first_track_regions ().size (); }) == 2; }, 10000));
		ASSERT_TRUE (u.click (Look::tooltip ("Zoom to Session").in_main_window ()));
		ASSERT_TRUE (u.wait_until ("both takes across the timeline", [&] {
			std::vector<PlacedRegion> const r = u.gui ([] { return first_track_regions (); });
			return r.size () == 2 && r[0].area.width > 200 && r[1].area.width > 200;
		}));
		/* the recovered take is drawn as the one that ended before the crash */
		double ended = 0, recovered = 0;
		bool const drawn = u.wait_until ("the recovered take's waveform", [&] {
			std::vector<PlacedRegion> const r = u.gui ([] { return first_track_regions (); });
			ended = u.drawn_fraction (r[0].area);
			recovered = u.drawn_fraction (r[1].area);
			return ended > 0.1 && recovered > 0.75 * ended;
		}, 10000);
		u.save_screen (home.path ("recovered-take.png"));
		EXPECT_TRUE (drawn) << "the take that ended shows " << ended << " of its area drawn, the recovered take " << recovered;
		EXPECT_EQ (files_in (folder + "/peaks", ".peak").size (), 4u) << "the recovered take has no peak files";
		/* undo reaches the take saved before the crash */
		EXPECT_TRUE (u.wait_until ("the undo step of the first take", [&] { return u.gui (undo_label) == "Undo (capture)"; }, 5000))
		    << "the undo history went with the crash: " << u.gui (undo_label);
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { folder }, reopening));
	EXPECT_EQ (saved_take_lengths (folder + "/take.praxel").size (), 2u);
}

/* "Ignore crash data": the session opens as it was saved, without the take,
 * and the take's files stay where they were recorded, untouched. Nothing
 * was decided for good: the next start offers the take again. */
TEST (Journeys, IgnoringTheCrashDataOpensTheSessionAsSavedAndLeavesTheFiles)
{
	JourneyHome home ("crash-ignored");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const folder = home.home () + "/take";
	std::string const state = folder + "/take.praxel";
	ASSERT_TRUE (killed_during_a_take (home));
	std::string const saved = test_support::read_file (state);
	std::vector<std::string> const files = files_in (folder + "/interchange", ".wav");
	ASSERT_EQ (files.size (), 2u);
	std::vector<long long> frames;
	for (std::string const& f : files) {
		frames.push_back (SoundFile::read (f).frames);
	}

	Steps const ignoring = [&] (User& u) {
		ASSERT_TRUE (u.wait_for_window ("Crash Recovery", 30000));
		ASSERT_TRUE (u.click (Look::text ("Ignore crash data").in ("Crash Recovery")));
		ASSERT_TRUE (u.wait_for_window_gone ("Crash Recovery"));
		ASSERT_TRUE (title_starts_with (u, "take"));
		EXPECT_EQ (u.gui ([] {
			size_t n = 0;
			for (auto const& r : *program_session ()->get_routes ()) {
				std::shared_ptr<VELMOR::Track> t = std::dynamic_pointer_cast<VELMOR::Track> (r);
				n += t && t->playlist () ? t->playlist ()->n_regions () : 0;
			}
			return n;
		}), 0u) << "the take came back although the crash data was ignored";
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { folder }, ignoring));
	EXPECT_EQ (saved, test_support::read_file (state)) << "ignoring the crash data changed the saved session";
	ASSERT_EQ (files_in (folder + "/interchange", ".wav"), files) << "the take's files were moved or removed";
	for (size_t i = 0; i < files.size (); ++i) {
		EXPECT_EQ (SoundFile::read (files[i]).frames, frames[i]) << files[i];
	}

	ASSERT_TRUE (run_program (home, { folder }, recovering (home.path ("offered-again.png"), "take")));
	EXPECT_EQ (saved_take_lengths (state).size (), 1u) << "the take offered again did not come back";
}

TEST (Journeys, ATerminationSignalQuitsWithoutAQuestionAndKeepsTheChanges)
{
	JourneyHome home ("sigterm");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const folder = home.home () + "/song";

	/* a change not saved, then SIGTERM: the program ends by itself, status 0 */
	ASSERT_TRUE (marked_then_terminated (home));
	expect_mark_only_in_the_crash_data (folder);

	ASSERT_TRUE (run_program (home, { folder }, recovering (home.path ("sigterm-recovery.png"), "song")));
	EXPECT_NE (std::string::npos, test_support::read_file (folder + "/song.praxel").find ("mark1")) << "the recovered change is not in the session";
	EXPECT_FALSE (test_support::exists (folder + "/song.pending"));
}

/* Ctrl+C in the terminal while a take records: the take ends as a stop ends
 * it, the program quits by itself with a recovery save, and the next start
 * offers the take back. */
TEST (Journeys, AnInterruptDuringATakeEndsTheProgramAndTheTakeComesBack)
{
	JourneyHome home ("sigint");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const folder = home.home () + "/take";

	Steps const recording = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "take"));
		ASSERT_TRUE (start_recording_with_the_buttons (u));
		ASSERT_TRUE (take_on_disk (u, folder, 48000, "a second of the take on disk"));
		end_by_signal (u, SIGINT);
	};
	ASSERT_TRUE (run_program (home, { "-N", "take" }, recording));
	std::vector<std::string> const files = files_in (folder + "/interchange", ".wav");
	ASSERT_EQ (files.size (), 2u);
	EXPECT_TRUE (saved_take_lengths (folder + "/take.praxel").empty ()) << "the take was saved without asking";
	EXPECT_TRUE (test_support::exists (folder + "/take.pending")) << "no recovery save of the take";

	ASSERT_TRUE (run_program (home, { folder }, recovering (home.path ("sigint-recovery.png"), "take")));
	std::vector<long long> const takes = saved_take_lengths (folder + "/take.praxel");
	ASSERT_EQ (takes.size (), 1u) << "the saved session does not hold the take";
	EXPECT_FALSE (test_support::exists (folder + "/take.pending"));
	expect_files_as_the_take (files, 48000, takes[0]);
}

/* A termination signal while a dialog waits for an answer (the user left a
 * prompt up, or had asked to quit and the question about the changes is up,
 * then logged out): the dialog goes, and the program ends as above, the
 * change kept for recovery and the state file as it was. */
TEST (Journeys, ATerminationSignalWhileADialogWaitsEndsTheProgram)
{
	struct Waiting {
		char const* what;
		std::vector<std::string> menu; /* what opens the dialog */
		char const* title;
	};
	Waiting const cases[] = {
		{ "the snapshot name prompt", { "Session", "Snapshot (& keep working on current version) ..." }, "Take Snapshot" },
		{ "the question about unsaved changes on quitting", { "Session", "Quit" }, "Unsaved Session" },
	};
	for (Waiting const& c : cases) {
		SCOPED_TRACE (c.what);
		JourneyHome home ("sigterm-dialog");
		ASSERT_TRUE (home.ok ());
		home.mark_not_first_run ();
		std::string const folder = home.home () + "/song";

		ASSERT_TRUE (marked_then_terminated (home, [&] (User& u) {
			ASSERT_TRUE (u.menu (c.menu));
			ASSERT_TRUE (u.wait_for_window (c.title));
		}));
		expect_mark_only_in_the_crash_data (folder);
	}
}

/* A termination signal while the crash recovery question waits for an
 * answer at the start: nobody answered, so nothing is decided. The program
 * ends, and the crash data stays for the next start to offer again. */
TEST (Journeys, ATerminationSignalAtTheCrashRecoveryQuestionKeepsTheCrashData)
{
	JourneyHome home ("sigterm-question");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const folder = home.home () + "/song";

	ASSERT_TRUE (marked_then_terminated (home));
	std::string const pending = test_support::read_file (folder + "/song.pending");
	ASSERT_NE (std::string::npos, pending.find ("mark1"));

	Steps const asked = [&] (User& u) {
		ASSERT_TRUE (u.wait_for_window ("Crash Recovery", 30000));
		end_by_signal (u);
	};
	ASSERT_TRUE (run_program (home, { folder }, asked));
	EXPECT_EQ (std::string::npos, test_support::read_file (folder + "/song.praxel").find ("mark1"));
	EXPECT_NE (std::string::npos, test_support::read_file (folder + "/song.pending").find ("mark1")) << "the crash data went without an answer";

	ASSERT_TRUE (run_program (home, { folder }, recovering (home.path ("asked-again.png"), "song")));
	EXPECT_NE (std::string::npos, test_support::read_file (folder + "/song.praxel").find ("mark1"));
}
