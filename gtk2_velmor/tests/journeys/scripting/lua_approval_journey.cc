/* A session received with a script that writes a file, opened as a user
 * opens it: the program names the script and its session and asks once
 * whether it may run. "Don't Run": nothing ran (no file), the script stays in
 * the session and is saved with it. Opened again, "Run" with files and
 * programs: it runs and writes its file, and the answer is kept in the
 * user's configuration by the hash of the script's text (not in the
 * session); opened again, it is not asked about. Its text changed, it is
 * asked about again; not run at first, it is let run later from Window >
 * Run the Session's Scripts. */

#include <glib.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "zelt/xml.h"

#include <gtkmm/button.h>

#include "velmor/backend/audioengine.h"
#include "velmor/session/session.h"


using namespace journey;

namespace {

std::string
sha256 (std::string const& text)
{
	gchar* h = g_compute_checksum_for_string (G_CHECKSUM_SHA256, text.c_str (), text.size ());
	const std::string r (h);
	g_free (h);
	return r;
}

/* puts the session script into the saved session, by hand */
::testing::AssertionResult
hold_script (std::string const& state, std::string const& text)
{
	XMLTree tree;
	if (!tree.read (state) || !tree.root ()) {
		return ::testing::AssertionFailure () << "cannot read " << state;
	}
	XMLNode* scripts = tree.root ()->child ("Scripts");
	if (!scripts) {
		scripts = tree.root ()->add_child ("Scripts");
	}
	scripts->remove_nodes_and_delete ("Script");
	XMLNode* s = scripts->add_child ("Script");
	s->set_property ("name", std::string ("Session Writer"));
	s->add_child ("Text")->add_content (text);
	if (!tree.write ()) {
		return ::testing::AssertionFailure () << "cannot write " << state;
	}
	return ::testing::AssertionSuccess ();
}

} // namespace

TEST (Journeys, AReceivedSessionsScriptRunsOnlyOnceTheUserSaysYes)
{
	JourneyHome home ("lua-approval");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	const std::string folder = home.home () + "/song";
	const std::string state = folder + "/song.praxel";
	const std::string written = home.home () + "/written-by-the-session";
	const std::string store = home.program_config () + "/lua_approvals";
	const std::string question = "Run Lua Scripts";
	const std::string files_box = "Let them read and write files and start programs";
	auto script = [&] (std::string const& tag) {
		return "-- " + tag + "\nfunction factory () local f = io.open ('" + written + "', 'w') f:write ('" + tag +
		       "') f:close () return function () end end";
	};
	auto the_script_is_there = [&] (User& u) {
		return u.gui ([] { return program_session ()->registered_lua_functions () == std::vector<std::string> { "Session Writer" }; });
	};

	Steps const making = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "song" }, making));
	ASSERT_TRUE (hold_script (state, script ("first")));

	/* asked, "Don't Run": nothing ran, the script kept and saved */
	Steps const refusing = [&] (User& u) {
		ASSERT_TRUE (u.wait_for_window (question));
		ASSERT_TRUE (u.wait_for (Look::text ("Don't Run").in (question)));
		bool named = false;
		for (std::string const& t : shown_texts (u, question)) {
			named = named || (t.find ("\"Session Writer\"") != std::string::npos && t.find ("The session \"song\"") != std::string::npos);
		}
		EXPECT_TRUE (named) << "the question names neither the script nor its session";
		EXPECT_TRUE (u.shows (Look::text (files_box).in (question)));
		u.save_screen (home.path ("question.png"));
		u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/lua-approval.png");
		ASSERT_TRUE (u.click (Look::text ("Don't Run").in (question)));
		ASSERT_TRUE (u.wait_for_window_gone (question));
		ASSERT_TRUE (title_starts_with (u, "song"));
		/* the engine runs its cycles; the script is there, waiting */
		const int64_t from = u.gui ([] { return program_session ()->engine ().processed_samples (); });
		ASSERT_TRUE (u.wait_until ("a second of cycles", [&] {
			return u.gui ([] { return program_session ()->engine ().processed_samples (); }) > from + 48000;
		}, 20000));
		EXPECT_TRUE (the_script_is_there (u));
		EXPECT_EQ (u.gui ([] { return program_session ()->held_scripts ().size (); }), 1u);
		EXPECT_FALSE (g_file_test (written.c_str (), G_FILE_TEST_EXISTS)) << "the script ran";
		ASSERT_TRUE (u.gui ([] { program_session ()->set_dirty (); return true; }));
		ASSERT_TRUE (save_with_the_keys (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { folder }, refusing));
	EXPECT_FALSE (g_file_test (written.c_str (), G_FILE_TEST_EXISTS)) << "the script ran";
	EXPECT_NE (test_support::read_file (state).find ("Session Writer"), std::string::npos) << "the script was not saved with the session";
	EXPECT_EQ (test_support::read_file (store).find (sha256 (script ("first"))), std::string::npos) << "a refusal was kept as an approval";

	/* asked again, "Run" with files and programs */
	Steps const allowing = [&] (User& u) {
		ASSERT_TRUE (u.wait_for_window (question));
		ASSERT_TRUE (u.click (Look::text (files_box).in (question)));
		ASSERT_TRUE (u.wait_until ("the box ticked", [&] { return checked (Look::text (files_box).in (question)); }));
		ASSERT_TRUE (u.click (Look::text ("Run").is<Gtk::Button> ().in (question)));
		ASSERT_TRUE (u.wait_for_window_gone (question));
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (u.wait_until ("the script's file", [&] { return test_support::read_file (written) == "first"; }));
		EXPECT_TRUE (the_script_is_there (u));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { folder }, allowing));
	const std::string kept = test_support::read_file (store);
	EXPECT_NE (kept.find (sha256 (script ("first"))), std::string::npos) << kept;
	EXPECT_EQ (test_support::read_file (state).find (sha256 (script ("first"))), std::string::npos) << "the approval went into the session";

	/* the same script: no question, it runs */
	g_unlink (written.c_str ());
	Steps const again = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (u.wait_until ("the script's file", [&] { return test_support::read_file (written) == "first"; }));
		EXPECT_FALSE (u.window_shown (question)) << "asked again about an approved script";
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { folder }, again));

	/* changed: asked again; not run at first, then let run from the Window menu */
	g_unlink (written.c_str ());
	ASSERT_TRUE (hold_script (state, script ("changed")));
	Steps const later = [&] (User& u) {
		ASSERT_TRUE (u.wait_for_window (question));
		ASSERT_TRUE (u.click (Look::text ("Don't Run").in (question)));
		ASSERT_TRUE (u.wait_for_window_gone (question));
		ASSERT_TRUE (title_starts_with (u, "song"));
		EXPECT_FALSE (g_file_test (written.c_str (), G_FILE_TEST_EXISTS));
		ASSERT_TRUE (u.menu ({ "Window", "Run the Session's Scripts..." }));
		ASSERT_TRUE (u.wait_for_window (question));
		ASSERT_TRUE (u.click (Look::text (files_box).in (question)));
		ASSERT_TRUE (u.wait_until ("the box ticked", [&] { return checked (Look::text (files_box).in (question)); }));
		ASSERT_TRUE (u.click (Look::text ("Run").is<Gtk::Button> ().in (question)));
		ASSERT_TRUE (u.wait_for_window_gone (question));
		ASSERT_TRUE (u.wait_until ("the script's file", [&] { return test_support::read_file (written) == "changed"; }));
		EXPECT_EQ (u.gui ([] { return program_session ()->held_scripts ().size (); }), 0u);
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { folder }, later));
	EXPECT_NE (test_support::read_file (store).find (sha256 (script ("changed"))), std::string::npos);
}
