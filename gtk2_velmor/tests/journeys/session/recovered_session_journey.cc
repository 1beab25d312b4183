/* A session recovered after a crash reads as the session it is: the status
 * bar's plug-in latency ("PDC") is the session's own right after the
 * recovery, as it is when the session is opened plainly, and the session
 * dialog's recent sessions show the session once. */

#include <csignal>
#include <unistd.h>

#include <gtkmm/label.h>
#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "velmor/session/session.h"

#include "app/ui/velmor_ui.h"

using namespace journey;

namespace {

std::string
pdc_shown (User& u)
{
	return u.gui ([] { return VELMOR_UI::theVelmorUI ? std::string (VELMOR_UI::theVelmorUI->status_label ("PDC").get_text ()) : std::string (); });
}

/* the status bar shows the session's compensation (the master's limiter
 * looks ahead: never 0) once the engine has measured it */
::testing::AssertionResult
pdc_of_the_session (User& u, std::string& shown)
{
	::testing::AssertionResult r = u.wait_until ("the session's compensation in the status bar", [&] {
		long long const worst = u.gui ([] { return program_session () ? (long long) program_session ()->worst_route_latency () : -1LL; });
		shown = pdc_shown (u);
		return worst > 0 && shown.find ("PDC: ") == 0 && shown != "PDC: 0" && shown != "PDC: --";
	}, 10000);
	return r;
}

} // namespace

TEST (Journeys, ARecoveredSessionShowsItsLatencyAndIsRecentOnce)
{
	JourneyHome home ("recovered");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	std::string const folder = home.home () + "/song";

	/* the first run: killed two seconds into a take (its crash data kept
	 * for recovery) */
	Steps const first = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		std::string shown;
		ASSERT_TRUE (pdc_of_the_session (u, shown));
		ASSERT_TRUE (start_recording_with_the_buttons (u));
		ASSERT_FALSE (::testing::Test::HasFatalFailure ());
		long long const start = u.gui ([] { return (long long) program_session ()->transport_sample (); });
		ASSERT_TRUE (u.wait_until ("two seconds of recording", [&] {
			return u.gui ([] { return (long long) program_session ()->transport_sample (); }) > start + 2 * 48000;
		}, 10000));
		ASSERT_TRUE (u.wait_until ("the take named beside the session", [&] {
			return test_support::read_file (folder + "/song.pending").find ("<Capture") != std::string::npos;
		}, 10000));
		kill (getpid (), SIGKILL);
	};
	RunOptions killed;
	killed.expected_signal = SIGKILL;
	ASSERT_TRUE (run_program (home, { "-N", "song" }, first, killed));
	ASSERT_TRUE (test_support::exists (folder + "/song.pending")) << "no crash data to recover";

	/* the next start recovers: the same compensation shows, and the
	 * session is one row among the recent sessions */
	Steps const recovering = [&] (User& u) {
		ASSERT_TRUE (u.wait_for_window ("Crash Recovery", 30000));
		ASSERT_TRUE (u.click (Look::text ("Recover from crash").in ("Crash Recovery")));
		ASSERT_TRUE (u.wait_for_window_gone ("Crash Recovery"));
		ASSERT_TRUE (title_starts_with (u, "song"));
		std::string shown;
		EXPECT_TRUE (pdc_of_the_session (u, shown)) << "shown: " << shown << ", the session's: "
		                                             << u.gui ([] { return (long long) program_session ()->worst_route_latency (); }) << " samples";
		ASSERT_TRUE (u.quit ());
	};
	/* (the folder as a user may type it, with a doubled slash) */
	EXPECT_TRUE (run_program (home, { home.home () + "//song" }, recovering));

	/* from another session, the recent sessions: "song" is one row, and it
	 * opens from there */
	Steps const reopening = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "other"));
		ASSERT_TRUE (u.menu ({ "Session", "Recent..." }));
		ASSERT_TRUE (u.wait_for_window ("Recent Sessions", 30000));
		Look const list = Look::of<Gtk::TreeView> ().in ("Recent Sessions");
		ASSERT_TRUE (u.wait_for (list));
		u.save_screen (home.path ("recent-sessions.png"));
		EXPECT_EQ (1, u.gui ([&] {
			GtkWidget* w = list.find ();
			Gtk::TreeView* v = w ? dynamic_cast<Gtk::TreeView*> (Glib::wrap (w)) : nullptr;
			if (!v || !v->get_model ()) {
				return -1;
			}
			int songs = 0;
			for (Gtk::TreeModel::Row const& r : v->get_model ()->children ()) {
				std::string name;
				r.get_value (0, name);
				songs += name == "song" ? 1 : 0;
			}
			return songs;
		})) << "the recovered session is listed more than once";
		ASSERT_TRUE (u.click_row (list, "song", 2));
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, { "-N", "other" }, reopening));
}
