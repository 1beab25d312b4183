#include "journey_home.h"

#include <unistd.h>

#include <cstdlib>

#include <glib.h>
#include <glib/gstdio.h>

#include "app/startup/startup_env.h"

#include "praxel_version.h"

#include "../../common/test_support.h"

namespace journey {

namespace {

/* Every journey's home sits in one folder of its own: a path typed into a
 * file chooser is completed from the folders on the way, and the shared
 * temporary folder of a busy machine can hold thousands of entries for the
 * chooser to read and sort while the user waits. */
std::string
journey_home_root (std::string const& name)
{
	g_mkdir_with_parents ((test_support::temp_folder () + "/praxel-journeys").c_str (), 0700);
	return test_support::make_temp_dir ("praxel-journeys/praxel-" + name);
}

} // namespace

JourneyHome::JourneyHome (std::string const& name)
	: _root (journey_home_root (name))
{
	if (_root.empty ()) {
		return;
	}
	for (char const* sub : { "home", "config", "data", "cache", "sessions" }) {
		g_mkdir_with_parents ((_root + "/" + sub).c_str (), 0755);
	}
	/* the journeys' screen is 1000 pixels high, where the program offers a
	 * smaller strip scale at the end of its start: this user said "never ask"
	 * (a journey about that question removes the file) */
	test_support::write_file (strip_scale_answer (),
	                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Velmor>\n  <UI>\n"
	                          "    <Option name=\"praxel-screen-height-warning\" value=\"0\"/>\n  </UI>\n</Velmor>\n");
}

JourneyHome::~JourneyHome ()
{
	if (!_root.empty () && !getenv ("PRAXEL_JOURNEY_KEEP")) {
		test_support::remove_tree (_root);
	}
}

std::string
JourneyHome::media () const
{
	std::string const m = home () + "/media";
	g_mkdir_with_parents (m.c_str (), 0755);
	return m;
}

std::string
JourneyHome::program_folder ()
{
	return "praxel" + std::to_string (PRAXEL_MAJOR_VERSION);
}

std::string
JourneyHome::first_run_marker () const
{
	return program_config () + "/.a" + std::to_string (PRAXEL_MAJOR_VERSION);
}

void
JourneyHome::mark_not_first_run () const
{
	test_support::write_file (first_run_marker (), "");
}

void
JourneyHome::enter () const
{
	setenv ("HOME", home ().c_str (), 1);
	setenv ("XDG_CONFIG_HOME", config ().c_str (), 1);
	setenv ("XDG_DATA_HOME", (_root + "/data").c_str (), 1);
	setenv ("XDG_CACHE_HOME", (_root + "/cache").c_str (), 1);
	/* the program's data and configuration, and the plug-ins built beside
	 * it, as the program run from the build tree finds them */
	setenv ("VELMOR_CONFIG_PATH", PRAXEL_BUILD_DIR "/etc/praxel", 1);
	setenv ("VELMOR_DATA_PATH", PRAXEL_BUILD_DIR "/share/praxel", 1);
	StartupEnv::add_plugin_folders_of_tree (PRAXEL_BUILD_DIR);
	/* no browser opens a page */
	setenv ("PRAXEL_URI_OPENER", "/bin/true", 1);
	unsetenv ("PRAXEL_NO_FAILURE_DIALOGS");
	unsetenv ("NSM_URL");
	if (chdir (home ().c_str ()) != 0) {
		/* the program still runs, from where the test was started */
	}
}

} // namespace journey
