#include "plugins_test_env.h"

#include <cstdlib>

#include <glib.h>
#include <gtkmm/main.h>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/session/session.h"
#include "velmor/util/velmor.h"

#include "zedor2ezu/gtk_ui.h"

#include "app/startup/gtk_velmor_enums.h"
#include "config/ui_config.h"

#include "../common/test_support.h"

namespace PluginsTest {

namespace {

class Environment : public ::testing::Environment
{
public:
	void SetUp () override
	{
		setenv ("VELMOR_CONFIG_PATH", PRAXEL_BUILD_DIR "/etc/praxel", 1);
		setenv ("VELMOR_DATA_PATH", PRAXEL_BUILD_DIR "/share/praxel", 1);
		setenv ("PRAXEL_NO_FAILURE_DIALOGS", "1", 1);
		_home = test_support::make_temp_dir ("praxel-plugins-test");
		test_support::make_home_in (_home);
		/* the build tree's plug-ins, a LADSPA library that cannot be instantiated, a
		 * stand-in for somebody else's LV2 plug-in and one with an inline display;
		 * nothing of the system's */
		setenv ("LADSPA_PATH", PRAXEL_BUILD_DIR "/plugins/ladspa:" PRAXEL_TEST_LADSPA_DIR, 1);
		setenv ("LV2_PATH", PRAXEL_BUILD_DIR "/plugins/lv2:" PRAXEL_BUILD_DIR "/libs/velmor/test-lv2:" PRAXEL_TEST_LV2_DIR, 1);

		static std::string arg0 ("gtk2_velmor_plugins_tests");
		static char* argv_store[] = { &arg0[0], nullptr };
		static int argc = 1;
		static char** argv = argv_store;
		/* the GUI's own event loop, as the program has it */
		_ui = new Zedor2ezu::UI ("praxel-plugins-tests", "gui", &argc, &argv);
		VELMOR::setup_enum_writer ();
		setup_gtk_velmor_enums ();
		UIConfiguration::instance ().load_state ();
		UIConfiguration::instance ().load_color_theme (false);
	}
	void TearDown () override { test_support::remove_tree (_home); }

private:
	std::string _home;
	Zedor2ezu::UI* _ui = nullptr;
};

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment (new Environment);

} // namespace

} // namespace PluginsTest
