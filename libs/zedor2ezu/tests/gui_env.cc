/*
 * Starts the toolkit and the one UI object before the first test and deletes that object after the
 * last, and also makes and removes temporary folders. main() hands the environment to the test
 * framework, which takes ownership and calls SetUp() and TearDown().
 */
#include "gui_env.h"

#include <cstdlib>

#include <gtk/gtk.h>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

namespace Zedor2ezuTest {

Zedor2ezu::UI* GuiEnvironment::ui = nullptr;

void
GuiEnvironment::SetUp()
{
	static int argc = 1;
	// Static, writable storage: the toolkit may alter the arguments it is given.
	static char arg0[] = "zedor2ezu_gui_tests";
	static char* argv_storage[] = { arg0, nullptr };
	static char** argv = argv_storage;
	/* with many test programs starting at once the X server may turn a connection away
	 * for a moment: try again before giving up */
	for (int attempt = 0; attempt < 50; ++attempt) {
		// At most 50 tries 0.1 seconds apart, about five seconds.
		if (gtk_init_check(&argc, &argv)) {
			break;
		}
		g_usleep(100 * 1000);
	}
	ui = new Zedor2ezu::UI("ZedorTest", "gui", &argc, &argv);
}

void
GuiEnvironment::TearDown()
{
	delete ui;
	ui = nullptr;
}

namespace {

// Children go first, as rmdir needs an empty folder. A symbolic link is unlinked, never followed.
void
remove_tree(std::string const& path)
{
	if (Glib::file_test(path, Glib::FILE_TEST_IS_DIR) && !Glib::file_test(path, Glib::FILE_TEST_IS_SYMLINK)) {
		Glib::Dir dir(path);
		for (std::string const& name : dir) {
			remove_tree(Glib::build_filename(path, name));
		}
		g_rmdir(path.c_str());
	} else {
		g_unlink(path.c_str());
	}
}

} // namespace

TempDir::TempDir()
{
	std::string tmpl = Glib::build_filename(Glib::get_tmp_dir(), "zedor2ezu-test-XXXXXX");
	// Writes the unique name over the X characters, so tmpl then holds the real path.
	char* p = g_mkdtemp(&tmpl[0]);
	if (!p) {
		ADD_FAILURE() << "cannot make a temporary folder";
	}
	_path = tmpl;
}

TempDir::~TempDir()
{
	if (!_path.empty()) {
		remove_tree(_path);
	}
}

std::string
TempDir::file(std::string const& name) const
{
	return Glib::build_filename(_path, name);
}

} // namespace Zedor2ezuTest

int
main(int argc, char** argv)
{
	::testing::InitGoogleTest(&argc, argv);
	::testing::AddGlobalTestEnvironment(new Zedor2ezuTest::GuiEnvironment);
	return RUN_ALL_TESTS();
}
