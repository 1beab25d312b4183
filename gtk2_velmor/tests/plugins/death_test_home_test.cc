/* The home of a death test's own program (the "threadsafe" style starts the
 * test program again and ends it without its tear-down): made inside the
 * home of the program that started it, which removes it with its own (once
 * each such program left its home in the temporary folder). */

#include <cstdlib>
#include <string>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtest/gtest.h>

namespace {

/* the homes of this program's kind directly inside `dir` */
int
homes_in (std::string const& dir)
{
	int n = 0;
	for (std::string const& name : Glib::Dir (dir)) {
		n += name.compare (0, 20, "praxel-plugins-test-") == 0 ? 1 : 0;
	}
	return n;
}

} // namespace

TEST (DeathTestHomeDeathTest, ADeathTestsProgramMakesItsHomeInsideThisOnesHome)
{
	GTEST_FLAG_SET (death_test_style, "threadsafe");
	/* HOME is "home" in this program's home */
	std::string const mine = Glib::path_get_dirname (Glib::getenv ("HOME"));
	ASSERT_TRUE (Glib::file_test (mine, Glib::FILE_TEST_IS_DIR)) << mine;
	int const before = homes_in (mine);
	EXPECT_EXIT (std::exit (0), testing::ExitedWithCode (0), "");
	EXPECT_EQ (homes_in (mine), before + 1) << "the death test's program made its home elsewhere";
}
