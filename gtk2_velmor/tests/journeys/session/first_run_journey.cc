/* A new user's first runs: the first-run question, a session named on the
 * command line, one made through the session dialog, and reopening one
 * from the list of recent sessions. */

#include <gtkmm/treeview.h>

#include "../../common/test_support.h"
#include "journey.h"

using namespace journey;

namespace {

/* The main window shows the session (its title starts with the session's
 * name) and its editor page. */
::testing::AssertionResult
shows_session (User& u, std::string const& name)
{
	return u.wait_until ("the main window showing the session \"" + name + "\"", [&] {
		std::string const t = u.main_window_title ();
		return t.compare (0, name.size (), name) == 0 && u.shows (Look::text ("Edit").in_main_window ());
	});
}

} // namespace

TEST (Journeys, FirstRun)
{
	JourneyHome home ("first-run");
	ASSERT_TRUE (home.ok ());

	/* the first start, with a new session named on the command line: the
	 * first-run question comes first, then the session */
	Steps const first_start = [&] (User& u) {
		ASSERT_TRUE (u.wait_for (Look::text ("Default session location:")));
		EXPECT_FALSE (u.window_shown ("Session Setup")) << "the session dialog came with the first-run question";
		ASSERT_TRUE (u.click (Look::text ("Apply").kind (GTK_TYPE_BUTTON)));
		ASSERT_TRUE (shows_session (u, "first"));
		ASSERT_TRUE (u.quit ());
	};
	std::string output;
	RunOptions with_output;
	with_output.output = &output;
	EXPECT_TRUE (run_program (home, { "-N", "first" }, first_start, with_output));
	/* a clean start says nothing of the toolkit's misuse */
	EXPECT_EQ (std::string::npos, output.find ("-CRITICAL **")) << "the start-up printed toolkit criticals";
	EXPECT_TRUE (test_support::exists (home.home () + "/first/first.praxel")) << "the session was not made where the new user chose";
	EXPECT_TRUE (test_support::exists (home.program_config () + "/.a0")) << "the first run was not noted";
	ASSERT_FALSE (::testing::Test::HasFailure ());

	/* the second start, without a session: the session dialog lists the
	 * recent one and makes a new one */
	Steps const second_start = [&] (User& u) {
		ASSERT_TRUE (u.wait_for_window ("Recent Sessions"));
		EXPECT_FALSE (u.shows (Look::text ("Default session location:"))) << "the first-run question came again";
		ASSERT_TRUE (u.wait_for (Look::of<Gtk::TreeView> ().in ("Recent Sessions")));
		ASSERT_TRUE (u.click (Look::text ("NEW").in ("Recent Sessions")));
		ASSERT_TRUE (u.wait_for (Look::text ("Session name:").in ("Recent Sessions")));
		ASSERT_TRUE (u.type ("second\n", "Recent Sessions"));
		ASSERT_TRUE (u.wait_for_window_gone ("Recent Sessions"));
		ASSERT_TRUE (shows_session (u, "second"));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, {}, second_start));
	EXPECT_TRUE (test_support::exists (home.home () + "/second/second.praxel"));
	ASSERT_FALSE (::testing::Test::HasFailure ());

	/* the third start: both are recent; a double click on one opens it */
	Steps const third_start = [&] (User& u) {
		ASSERT_TRUE (u.wait_for_window ("Recent Sessions"));
		Look const recent = Look::of<Gtk::TreeView> ().in ("Recent Sessions");
		ASSERT_TRUE (u.click_row (recent, "first", 2));
		ASSERT_TRUE (u.wait_for_window_gone ("Recent Sessions"));
		ASSERT_TRUE (shows_session (u, "first"));
		ASSERT_TRUE (u.quit ());
	};
	EXPECT_TRUE (run_program (home, {}, third_start));
}
