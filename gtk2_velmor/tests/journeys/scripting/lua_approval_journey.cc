/* A session that holds a script wanting the files, opened as a user opens
 * it: the program asks whether the script may have files and programs,
 * naming it and its session; "Allow" is clicked, the script runs with them
 * and writes its file, and the answer is kept in the user's configuration
 * by the hash of the script's text (not in the session). Opened again, the
 * same script is not asked about; once its text changed it is asked about
 * again, and kept sandboxed it writes nothing and is taken out. */

#include <glib.h>

#include "../../common/test_support.h"
#include "journey.h"

#include "zelt/xml.h"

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

TEST (Journeys, ASessionsScriptAsksForTheFilesOnceAndTheAnswerIsTheUsers)
{
	JourneyHome home ("lua-approval");
	ASSERT_TRUE (home.ok ());
	home.mark_not_first_run ();
	const std::string folder = home.home () + "/song";
	const std::string state = folder + "/song.praxel";
	const std::string written = home.home () + "/written-by-the-session";
	const std::string store = home.program_config () + "/lua_approvals";
	const std::string question = "Allow Lua Script";
	auto script = [&] (std::string const& tag) {
		return "-- " + tag + "\nfunction factory () local f = io.open ('" + written + "', 'w') f:write ('" + tag +
		       "') f:close () return function () end end";
	};

	Steps const making = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { "-N", "song" }, making));
	ASSERT_TRUE (hold_script (state, script ("first")));

	/* asked, allowed */
	Steps const allowing = [&] (User& u) {
		ASSERT_TRUE (u.wait_for_window (question));
		ASSERT_TRUE (u.wait_for (Look::text ("Allow").in (question)));
		/* it names the script and its session */
		bool named = false;
		for (std::string const& t : shown_texts (u, question)) {
			named = named || (t.find ("\"Session Writer\"") != std::string::npos && t.find ("the session \"song\"") != std::string::npos);
		}
		EXPECT_TRUE (named);
		EXPECT_TRUE (u.gui ([] { return !program_session (); })) << "the session runs before its scripts are settled";
		u.save_screen (home.path ("question.png"));
		u.save_screen (std::string (PRAXEL_BUILD_DIR) + "/tests/journey-screens/lua-approval.png");
		ASSERT_TRUE (u.click (Look::text ("Allow").in (question)));
		ASSERT_TRUE (u.wait_for_window_gone (question));
		ASSERT_TRUE (title_starts_with (u, "song"));
		ASSERT_TRUE (u.wait_until ("the script's file", [&] { return test_support::read_file (written) == "first"; }));
		EXPECT_TRUE (u.gui ([] { return program_session ()->registered_lua_functions () == std::vector<std::string> { "Session Writer" }; }));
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

	/* changed: asked again; kept sandboxed it cannot write and is not loaded */
	g_unlink (written.c_str ());
	ASSERT_TRUE (hold_script (state, script ("changed")));
	Steps const keeping = [&] (User& u) {
		ASSERT_TRUE (u.wait_for_window (question));
		ASSERT_TRUE (u.click (Look::text ("Keep Sandboxed").in (question)));
		ASSERT_TRUE (u.wait_for_window_gone (question));
		ASSERT_TRUE (title_starts_with (u, "song"));
		/* it starts in the engine's cycle, where, without files, it fails and goes */
		EXPECT_TRUE (u.wait_until ("the sandboxed script gone", [&] { return u.gui ([] { return program_session ()->registered_lua_functions ().empty (); }); }));
		ASSERT_TRUE (u.quit ());
	};
	ASSERT_TRUE (run_program (home, { folder }, keeping));
	EXPECT_FALSE (g_file_test (written.c_str (), G_FILE_TEST_EXISTS));
	EXPECT_EQ (test_support::read_file (store).find (sha256 (script ("changed"))), std::string::npos);
}
