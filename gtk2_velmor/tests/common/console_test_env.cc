/* The test environment of the programs testing routes' views (strips,
 * mixer, panners, plug-ins): search paths into the build tree, a fresh
 * home, and the GUI's own event loop. PRAXEL_TEST_PROGRAM names the
 * program; PRAXEL_TEST_LADSPA_PATH and PRAXEL_TEST_LV2_PATH, where the
 * program defines them, are the plug-ins it sees (by default none but the
 * build tree's console strip). */

#include <cstdlib>

#include <glib.h>
#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/session/session.h"
#include "velmor/util/velmor.h"

#include "zedor2ezu/gtk_ui.h"

#include "app/startup/gtk_velmor_enums.h"
#include "config/ui_config.h"

#include "test_home.h"
#include "test_support.h"

namespace {

class Environment : public ::testing::Environment
{
public:
	void SetUp () override
	{
		setenv ("VELMOR_CONFIG_PATH", PRAXEL_BUILD_DIR "/etc/praxel", 1);
		setenv ("VELMOR_DATA_PATH", PRAXEL_BUILD_DIR "/share/praxel", 1);
		setenv ("PRAXEL_NO_FAILURE_DIALOGS", "1", 1);
		/* (a death test's own program makes its home inside this one's) */
		_home = test_support::make_program_home ("praxel-" PRAXEL_TEST_PROGRAM "-test");
		test_support::make_home_in (_home);
#ifdef PRAXEL_TEST_LADSPA_PATH
		setenv ("LADSPA_PATH", PRAXEL_TEST_LADSPA_PATH, 1);
#else
		setenv ("LADSPA_PATH", PRAXEL_BUILD_DIR "/plugins/ladspa", 1);
#endif
#ifdef PRAXEL_TEST_LV2_PATH
		setenv ("LV2_PATH", PRAXEL_TEST_LV2_PATH, 1);
#else
		setenv ("LV2_PATH", (_home + "/no-lv2").c_str (), 1);
#endif

		static std::string arg0 ("gtk2_velmor_" PRAXEL_TEST_PROGRAM "_tests");
		static char* argv_store[] = { &arg0[0], nullptr };
		static int argc = 1;
		static char** argv = argv_store;
		/* the GUI's own event loop, as the program has it */
		_ui = new Zedor2ezu::UI ("praxel-" PRAXEL_TEST_PROGRAM "-tests", "gui", &argc, &argv);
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
