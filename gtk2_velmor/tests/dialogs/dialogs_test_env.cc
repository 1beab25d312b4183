#include "dialogs_test_env.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "velmor/plugins/plugin_manager.h"

#include "../common/program_fixture.h"

namespace dialogs_test {

namespace {

class ProgramEnvironment : public ::testing::Environment
{
public:
	void TearDown () override
	{
		if (!program ().dir.empty ()) {
			program_fixture::stop_and_remove_home (program ().dir);
		}
	}
};

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment (new ProgramEnvironment);

} // namespace

Program&
program ()
{
	static Program p;
	static bool tried = false;
	if (!tried) {
		tried = true;
		/* the plug-ins found are the build tree's test instruments, nothing
		 * of the system's: the instrument choices are known in every run */
		setenv ("LV2_PATH", PRAXEL_BUILD_DIR "/libs/velmor/test-lv2", 1);
		setenv ("LADSPA_PATH", PRAXEL_BUILD_DIR "/libs/velmor/test-lv2", 1);
		if (!program_fixture::start_with_session ("praxel-dialogs", "praxel-dialogs-test", p.dir, p.app, p.session)) {
			p.app = nullptr;
			p.session = nullptr;
		} else {
			VELMOR::PluginManager::instance ().refresh (true);
		}
	}
	return p;
}

} // namespace dialogs_test
