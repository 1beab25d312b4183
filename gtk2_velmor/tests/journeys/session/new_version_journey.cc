/* A user of an earlier version starts this one for the first time: the
 * program offers the earlier version's configuration, copies it on "Yes"
 * and ends so that the next start reads it; that start asks nothing again.
 * Started from a terminal without the splash screen (-n), the program says
 * who holds the rights and that there is no warranty, after its banner. */

#include "../../common/test_support.h"
#include "journey.h"

#include "praxel_version.h"

using namespace journey;

TEST (Journeys, ANewVersionTakesTheEarlierVersionsConfiguration)
{
	JourneyHome home ("new-version");
	ASSERT_TRUE (home.ok ());
	/* the earlier version's folder (the builds numbered 0 wrote "praxel0"),
	 * set up and holding the user's GUI options; none of this version yet */
	std::string const earlier = home.config () + "/praxel0";
	std::string const options = test_support::read_file (home.strip_scale_answer ());
	ASSERT_FALSE (options.empty ());
	test_support::remove_tree (home.program_config ());
	test_support::write_file (earlier + "/ui_config", options);
	test_support::write_file (earlier + "/.a0", "");

	std::string const question = "Praxel " + std::to_string (PRAXEL_MAJOR_VERSION) + ".x has discovered configuration files from Praxel 0.x.";
	Steps const upgrade = [&] (User& u) {
		ASSERT_TRUE (u.wait_until ("the question about the earlier configuration", [&] {
			return u.gui ([&] { return message_showing (question) != nullptr; });
		}));
		EXPECT_FALSE (u.window_shown ("Session Setup")) << "the session dialog came before the question";
		ASSERT_TRUE (u.click (Look::text ("Yes")));
		ASSERT_TRUE (u.wait_until ("the word that the files were copied", [&] {
			return u.gui ([&] { return message_showing ("Your configuration files were copied. You can now restart Praxel.") != nullptr; });
		}));
		ASSERT_TRUE (u.click (Look::text ("OK")));
	};
	std::string output;
	RunOptions first;
	first.output = &output;
	EXPECT_TRUE (run_program (home, { "-N", "song" }, upgrade, first));
	EXPECT_EQ (options, test_support::read_file (home.program_config () + "/ui_config")) << "the options were not copied";
	EXPECT_TRUE (test_support::exists (home.first_run_marker ())) << "this version was not marked as set up";
	EXPECT_TRUE (test_support::exists (earlier + "/ui_config")) << "the earlier version lost its files";
	EXPECT_EQ (std::string::npos, output.find ("ABSOLUTELY NO WARRANTY")) << "the splash screen's start printed the rights";
	ASSERT_FALSE (::testing::Test::HasFailure ());

	/* the restart: no question, no first-run wizard, straight to the session */
	Steps const restart = [&] (User& u) {
		ASSERT_TRUE (title_starts_with (u, "song"));
		EXPECT_FALSE (u.gui ([&] { return message_showing ("has discovered configuration files") != nullptr; }));
		EXPECT_FALSE (u.shows (Look::text ("Default session location:")));
		ASSERT_TRUE (u.quit ());
	};
	output.clear ();
	EXPECT_TRUE (run_program (home, { "-n", "-N", "song" }, restart, first));
	std::string const banner = std::string ("Praxel") + PRAXEL_VERSION + " (built using " + PRAXEL_VERSION + " and GCC version ";
	std::string::size_type const at = output.find (banner);
	ASSERT_NE (std::string::npos, at) << output;
	std::string::size_type const eol = output.find ('\n', at);
	ASSERT_NE (std::string::npos, eol);
	EXPECT_EQ (eol + 1, output.find ("Copyright (C) the Praxel developers\n"
	                                 "Praxel comes with ABSOLUTELY NO WARRANTY.", eol))
	        << "the rights and the warranty do not follow the banner:\n" << output;
}
