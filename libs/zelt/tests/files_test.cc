/*
 * Runs the path, copy, write, remove and environment helpers of the ZELT library against real
 * files, and checks both what a call returns and what it leaves on disk. Tests that touch the disk
 * make a TempDir and build names in it with file(); several then count what get_paths finds, so
 * that a stray file shows up. A MessageCatcher is put in place before calls that are meant to
 * fail. Some tests change state of the whole process (environment variables, the file size limit,
 * a signal's handling), so the order of setting and restoring matters.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "test_util.h"
#include "zelt/epa.h"
#include "zelt/file_utils.h"
#include "zelt/search_path.h"

using namespace ZELT;

namespace {
// Must return void, because a fatal gtest assertion returns from the function it stands in. That
// leaves touch only: the calling test goes on after a failed write.
void touch(const std::string& p, const std::string& text = "x")
{
	ASSERT_TRUE(write_file_atomically(p, text));
}
} // namespace

TEST(Files, SearchpathText)
{
	// The empty element and the second /a are dropped and the first /a keeps its place, so five
	// elements become three folders.
	Searchpath sp("/a:/b::/a:/c");
	EXPECT_EQ(sp.to_string(), "/a:/b:/c");
	sp.add_subdirectory_to_paths("themes");
	EXPECT_EQ(sp.to_string(), "/a/themes:/b/themes:/c/themes");
	Searchpath one("/only");
	EXPECT_EQ(one.size(), 1u);
	one += Searchpath("/x:/only");
	EXPECT_EQ(one.to_string(), "/only:/x");
	// /x is already in the list, at its end; prepending moves it to the front instead of listing
	// it twice.
	one.prepend("/x");
	EXPECT_EQ(one.to_string(), "/x:/only");
}

TEST(Files, FindInSearchOrderAndByPattern)
{
	TempDir d;
	std::string a = d.file("a"), b = d.file("b");
	ASSERT_TRUE(make_directories(a));
	ASSERT_TRUE(make_directories(b));
	// At first only the second folder has ui_config, so the search has to go past the first one to
	// find it.
	touch(build_path(b, "ui_config"));
	touch(build_path(a, "dark.colors"));
	touch(build_path(b, "light.colors"));
	touch(build_path(b, "notes.txt"));

	Searchpath sp(a + ":" + b);
	std::string found;
	EXPECT_TRUE(find_file(sp, "ui_config", found));
	EXPECT_EQ(found, build_path(b, "ui_config"));
	touch(build_path(a, "ui_config"));
	EXPECT_TRUE(find_file(sp, "ui_config", found));
	EXPECT_EQ(found, build_path(a, "ui_config")); /* first folder wins */
	EXPECT_FALSE(find_file(sp, "missing", found));

	std::vector<std::string> colors;
	find_files_matching_pattern(colors, sp, "*.colors");
	EXPECT_EQ(colors, (std::vector<std::string>{build_path(a, "dark.colors"), build_path(b, "light.colors")}));
	std::vector<std::string> rx;
	// The expression has no leading wildcard: it is searched for within the name and need not
	// match all of it.
	find_files_matching_regex(rx, sp, "\\.txt$");
	EXPECT_EQ(rx, (std::vector<std::string>{build_path(b, "notes.txt")}));
	std::vector<std::string> all;
	get_paths(all, Searchpath(d.path()), true, true);
	// dark.colors and ui_config in a, plus ui_config, light.colors and notes.txt in b. The folders
	// themselves are not counted, and both files named ui_config are.
	EXPECT_EQ(all.size(), 5u);
}

TEST(Files, AtomicWriteReplacesWholeFilesOnly)
{
	TempDir d;
	std::string p = d.file("state");
	touch(p, "old contents");
	// With the common umask 022 a new file would get 0644, so 0600 tells a kept mode from a fresh
	// one.
	chmod(p.c_str(), 0600);
	ASSERT_TRUE(write_file_atomically(p, "new contents"));
	std::string got;
	ASSERT_TRUE(read_file(p, got));
	EXPECT_EQ(got, "new contents");
	struct stat st;
	ASSERT_EQ(stat(p.c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 0777, 0600u); /* mode kept */

	MessageCatcher mc;
	EXPECT_FALSE(write_file_atomically(d.file("no/such/folder/file"), "x"));
	EXPECT_FALSE(mc.errors.empty());
	std::vector<std::string> left;
	get_paths(left, Searchpath(d.path()), true, true);
	EXPECT_EQ(left.size(), 1u); /* no temporary files left behind */
}

TEST(Files, CopyAndCopyRecurse)
{
	TempDir d;
	ASSERT_TRUE(make_directories(d.file("src/sub")));
	touch(d.file("src/one"), "1");
	touch(d.file("src/sub/two"), "22");
	// The target is a regular file, so a copy that followed the link would leave a regular file at
	// dst/link.
	symlink("/etc/passwd", d.file("src/link").c_str());
	ASSERT_TRUE(copy_recurse(d.file("src"), d.file("dst")));
	std::string t;
	ASSERT_TRUE(read_file(d.file("dst/sub/two"), t));
	EXPECT_EQ(t, "22");
	EXPECT_FALSE(is_regular_file(d.file("dst/link"))); /* links are not followed */
	EXPECT_TRUE(copy_file(d.file("src/one"), d.file("copy")));
	MessageCatcher mc;
	EXPECT_FALSE(copy_file(d.file("nothing"), d.file("copy2")));
}

/* A copy or a write that the disk cannot hold (a file size limit stands in
 * for the full disk) fails with the system's reason, and the file it was to
 * replace is as it was, with nothing of the attempt beside it. */
TEST(Files, ACopyOrWriteTheDiskCannotHoldLeavesTheFileItWasToReplace)
{
	TempDir d;
	// Both this size and the 100000 bytes written later are above the limit of 40960, so each
	// attempt gets some way and then fails.
	touch(d.file("big"), std::string(200000, 'n'));
	touch(d.file("kept"), "what was there");
	struct rlimit old;
	ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
	// By default SIGXFSZ ends the process. While it is ignored, a write past the limit fails with
	// EFBIG instead.
	void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
	struct rlimit lim = old;
	// Only the soft limit goes down. The hard limit stays, so the old value can be put back
	// without privileges.
	lim.rlim_cur = 40960;
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
	std::string why;
	const bool copied = copy_file(d.file("big"), d.file("kept"), &why);
	// Saved at once, since the calls that follow may overwrite errno.
	const int copy_errno = errno;
	MessageCatcher mc;
	const bool written = write_file_atomically(d.file("kept"), std::string(100000, 'w'));
	// Nothing asserts between lowering the limit and this line, so no early return can leave the
	// rest of the program under it.
	setrlimit(RLIMIT_FSIZE, &old);
	signal(SIGXFSZ, old_handler);

	EXPECT_FALSE(copied) << "a copy cut short was said to be made";
	EXPECT_EQ(copy_errno, EFBIG);
	EXPECT_NE(why.find(strerror(EFBIG)), std::string::npos) << why;
	EXPECT_FALSE(written) << "a write cut short was said to be made";
	EXPECT_FALSE(mc.errors.empty());
	std::string t;
	ASSERT_TRUE(read_file(d.file("kept"), t));
	EXPECT_TRUE(t == "what was there") << t.size() << " bytes";
	std::vector<std::string> left;
	get_paths(left, Searchpath(d.path()), true, true);
	EXPECT_EQ(left.size(), 2u) << "something of the attempts was left beside the file";

	/* with room the copy takes the file's place */
	ASSERT_TRUE(copy_file(d.file("big"), d.file("kept")));
	ASSERT_TRUE(read_file(d.file("kept"), t));
	EXPECT_EQ(t.size(), 200000u);
}

TEST(Files, RemoveDirectoryIsConfinedAndDoesNotFollowLinks)
{
	TempDir d;
	TempDir outside;
	touch(outside.file("precious"), "keep me");
	ASSERT_TRUE(make_directories(d.file("session/interchange/a")));
	touch(d.file("session/interchange/a/f"));
	// A removal that went through this link would empty the other folder; the link alone must go.
	symlink(outside.path().c_str(), d.file("session/interchange/link-out").c_str());

	MessageCatcher mc;
	EXPECT_FALSE(remove_directory(outside.path(), d.file("session"))); /* not inside */
	EXPECT_FALSE(remove_directory(d.file("session"), d.file("session"))); /* the folder itself */
	// The three steps up lead from interchange to session, to d, and to the folder above d. The
	// text still begins with the allowed folder, so comparing prefixes would not be enough.
	EXPECT_FALSE(remove_directory(d.file("session/interchange/../../.."), d.file("session")));
	EXPECT_FALSE(remove_directory("/"));
	EXPECT_FALSE(remove_directory(""));

	EXPECT_TRUE(remove_directory(d.file("session/interchange"), d.file("session")));
	EXPECT_FALSE(is_directory(d.file("session/interchange")));
	EXPECT_TRUE(is_directory(d.file("session")));
	std::string t;
	ASSERT_TRUE(read_file(outside.file("precious"), t));
	EXPECT_EQ(t, "keep me");
}

TEST(Files, PathHelpers)
{
	EXPECT_EQ(basename_nosuffix("/a/b/take.1.wav"), "take.1");
	EXPECT_EQ(basename_nosuffix("noext"), "noext");
	// A leading dot is part of the name, not the start of a suffix.
	EXPECT_EQ(basename_nosuffix("/a/.hidden"), ".hidden");
	TempDir d;
	ASSERT_TRUE(make_directories(d.file("x/y")));
	EXPECT_TRUE(path_is_within(d.path(), d.file("x/y")));
	EXPECT_TRUE(path_is_within(d.path(), d.file("x/../x")));
	EXPECT_FALSE(path_is_within(d.file("x"), d.file("x/../..")));
	// xy starts with the same text as x but is a sibling, so the comparison has to end at a folder
	// boundary.
	EXPECT_FALSE(path_is_within(d.file("x"), d.file("xy")));
	EXPECT_TRUE(exists_and_writable(d.path()));
	EXPECT_FALSE(exists_and_writable(d.file("none")));
	setenv("ZELT_TEST_DIR", d.path().c_str(), 1);
	// Both ways of writing a variable are expanded, and the element that does not exist is left
	// out.
	auto p = parse_path("$ZELT_TEST_DIR/x:${ZELT_TEST_DIR}/nothing:/");
	EXPECT_EQ(p, (std::vector<std::string>{d.file("x"), "/"}));
}

TEST(Files, EnvironmentKeeperAndExportedPaths)
{
	setenv("ZELT_EPA_A", "1", 1);
	// Takes its snapshot here, so ZELT_EPA_A has to be set before. Restoring puts back the changed
	// variable and removes the one added since.
	EnvironmentalProtectionAgency epa(true);
	setenv("ZELT_EPA_A", "changed", 1);
	setenv("ZELT_EPA_B", "new", 1);
	epa.restore();
	EXPECT_STREQ(getenv("ZELT_EPA_A"), "1");
	EXPECT_EQ(getenv("ZELT_EPA_B"), nullptr);

	// One variable per line, split at the first equals sign, so ZELT_Y keeps "two=2". The final
	// newline adds no third entry.
	setenv("ZELT_SAVED_ENV", "ZELT_X=1\nZELT_Y=two=2\n", 1);
	EnvironmentalProtectionAgency saved(true, "ZELT_SAVED_ENV");
	EXPECT_EQ(saved.saved().at("ZELT_Y"), "two=2");
	EXPECT_EQ(saved.saved().size(), 2u);

	setenv("ZELT_PATH_VAR", "/usr/lib", 1);
	export_search_path("/opt/app", "ZELT_PATH_VAR", "lib");
	EXPECT_STREQ(getenv("ZELT_PATH_VAR"), "/opt/app/lib:/usr/lib");
}

TEST(Files, ShortPathsAndHomeFolders)
{
	EXPECT_EQ(short_path("/short", 40), "/short");
	std::string p = "/home/user/Sessions/My Big Session/interchange/My Big Session/audiofiles/take.wav";
	std::string s = short_path(p, 32);
	EXPECT_LE(s.size(), 32u);
	EXPECT_EQ(s.substr(0, 4), ".../");
	EXPECT_EQ(s.substr(s.size() - 8), "take.wav");
	// The name alone is too long, so its end is kept: three dots and the seven characters
	// "ame.wav" make 10.
	EXPECT_EQ(short_path("/x/averyveryverylongfilename.wav", 10), "...ame.wav");
	const char* old_home = getenv("HOME");
	// Copied because setenv may invalidate the text getenv pointed to. Afterwards old_home only
	// tells whether HOME was set at all.
	std::string saved = old_home ? old_home : "";
	setenv("HOME", "/home/tester", 1);
	EXPECT_EQ(poor_mans_glob("~/Sessions"), "/home/tester/Sessions");
	EXPECT_EQ(poor_mans_glob("/abs/~x"), "/abs/~x");
	EXPECT_EQ(poor_mans_glob("~other/x"), "~other/x");
	if (old_home) {
		setenv("HOME", saved.c_str(), 1);
	} else {
		unsetenv("HOME");
	}
}

/* A death test run in a program of its own (the "threadsafe" style) runs the
 * test again there up to the statement and ends without removing what it
 * made: the folder it made for the test went inside the test's own here,
 * and goes with it (once it was left in the temporary folder). */
TEST(FilesDeathTest, TheFolderADeathTestsProgramMadeGoesWithTheTestsOwn)
{
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	TempDir d;
	ASSERT_FALSE(d.path().empty());
	EXPECT_EXIT(std::exit(0), testing::ExitedWithCode(0), "");
	std::vector<std::string> inside;
	if (DIR* dir = opendir(d.path().c_str())) {
		while (struct dirent* e = readdir(dir)) {
			const std::string n = e->d_name;
			if (n != "." && n != "..") {
				inside.push_back(n);
			}
		}
		closedir(dir);
	}
	// Fatal, because the next line reads inside[0].
	ASSERT_EQ(inside.size(), 1u) << "the death test's program made its folder elsewhere";
	EXPECT_EQ(inside[0].compare(0, 10, "zelt-test-"), 0) << inside[0];
}
