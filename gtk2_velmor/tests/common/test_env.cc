/* The environment the program's test programs run in: the build tree's
 * configuration and data folders, no blocking dialogs, no browser. */

#include <cstdlib>

namespace {

struct TestEnvironment {
	TestEnvironment ()
	{
		setenv ("VELMOR_CONFIG_PATH", PRAXEL_BUILD_DIR "/etc/praxel", 1);
		setenv ("VELMOR_DATA_PATH", PRAXEL_BUILD_DIR "/share/praxel", 1);
		setenv ("PRAXEL_NO_FAILURE_DIALOGS", "1", 1);
		setenv ("PRAXEL_URI_OPENER", "/bin/true", 1);
		setenv ("PRAXEL_BINARY", PRAXEL_BUILD_DIR "/bin/praxel", 0);
	}
};

TestEnvironment test_environment;

} // namespace
