/*
 * Prepares the process before the toolkit starts: log files, search paths, locale variables and
 * the program's own fonts. fixup_bundle_environment derives the install prefix from the running
 * executable and sets variables from it, with further ones for a bundle. Font loading is split in
 * two: the files are looked up in the calling thread and registered with fontconfig in another,
 * and a shared future links start_loading_custom_fonts to wait_for_custom_fonts. The environment
 * has to be fixed up before the fonts are looked up, since the data search path is set there.
 */
#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "velmor/plugins/plugin_manager.h"
#include "zelt/epa.h"
#include "zelt/file_utils.h"

#include "velmor/util/filesystem_paths.h"
#include "velmor/util/velmor.h"

#include "program/program.h"
#include "app/startup/startup_env.h"

using namespace std;

namespace StartupEnv {

// Works on the path text alone: /opt/app/bin/praxel gives /opt/app, while /opt/app/lib/praxel
// gives an empty string because its folder is not bin. The caller takes empty to mean that there
// is no tree to search.
std::string
install_prefix_of (std::string const& exe)
{
	if (exe.empty ()) {
		return std::string ();
	}
	std::string bindir = Glib::path_get_dirname (exe);
	if (Glib::path_get_basename (bindir) != "bin") {
		return std::string ();
	}
	return Glib::path_get_dirname (bindir);
}

namespace {

// Points target_fd at a log file in the configuration folder, emptied at each start. The two
// failure codes come from the caller, so that the exit status tells which step failed on which
// stream.
int
redirect (const char* name, int target_fd, int open_failure, int dup_failure)
{
	char path[1025];
	snprintf (path, sizeof (path), "%s/%s", VELMOR::user_config_directory (-1).c_str (), name);
	int fd = ::open (path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
	if (fd < 0) {
		return open_failure;
	}
	// After dup2 the target descriptor refers to the file on its own, so the first descriptor can
	// be closed.
	if (dup2 (fd, target_fd) < 0) {
		::close (fd);
		return dup_failure;
	}
	::close (fd);
	return 0;
}

std::string
running_executable ()
{
	// readlink writes no terminating zero, hence the byte held back. Where /proc is absent the
	// call fails and the result is empty.
	char buf[4096];
	ssize_t n = readlink ("/proc/self/exe", buf, sizeof (buf) - 1);
	if (n <= 0) {
		return std::string ();
	}
	buf[n] = '\0';
	return buf;
}

} // namespace

void
add_plugin_folders_of_tree (std::string const& prefix)
{
	struct PluginFolder {
		char const* var;
		char const* folder;
		std::string standard;
	};
	for (PluginFolder const& f : { PluginFolder { "LADSPA_PATH", "/plugins/ladspa", VELMOR::PluginManager::ladspa_search_path () },
	                               PluginFolder { "LV2_PATH", "/plugins/lv2", VELMOR::PluginManager::lv2_search_path () },
	                               PluginFolder { "VAMP_PATH", "/plugins/vamp", "~/vamp:/usr/local/lib/vamp:/usr/lib/vamp" } }) {
		// A folder that the tree lacks leaves its variable untouched, so the standard folders are
		// not written into it either.
		if (!Glib::file_test (prefix + f.folder, Glib::FILE_TEST_IS_DIR)) {
			continue;
		}
		const char* cur = getenv (f.var);
		if (!cur || !*cur) {
			/* the standard folders stay searched after ours */
			setenv (f.var, f.standard.c_str (), 1);
		}
		ZELT::export_search_path (prefix, f.var, f.folder);
	}
}

int
fixup_bundle_environment (int /*argc*/, char* argv[], std::string& localedir)
{
	// Comes first so that later messages reach the logs. VELMOR_NOLOG_STD overrides both of the
	// other variables. A result of 11 to 14 goes back to praxel_main, which exits with it.
	if ((getenv ("VELMOR_BUNDLED") || getenv ("VELMOR_LOGGING")) && !getenv ("VELMOR_NOLOG_STD")) {
		int r = redirect ("stderr.log", 2, 11, 12);
		if (r) {
			return r;
		}
		r = redirect ("stdout.log", 1, 13, 14);
		if (r) {
			return r;
		}
	}

	/* An installed program (or one run from its build tree) finds its
	 * data and configuration next to its executable. */
	const std::string prefix = install_prefix_of (running_executable ());
	if (!prefix.empty ()) {
		if (Glib::file_test (Glib::build_filename (prefix, "share", "praxel"), Glib::FILE_TEST_IS_DIR)) {
			ZELT::export_search_path (prefix, "VELMOR_DATA_PATH", "/share/praxel");
		}
		if (Glib::file_test (Glib::build_filename (prefix, "etc", "praxel"), Glib::FILE_TEST_IS_DIR)) {
			ZELT::export_search_path (prefix, "VELMOR_CONFIG_PATH", "/etc/praxel");
		}
		/* run from its build tree, the program finds the plug-ins built beside
		 * it (the console strip's among them) before the system's */
		add_plugin_folders_of_tree (prefix);
	}

	// What follows is for a bundle only; an installed program or a build tree is finished here and
	// keeps the caller's localedir.
	if (!getenv ("VELMOR_BUNDLED")) {
		return 0;
	}

	if (getenv ("VELMOR_SELF") && argv && argv[0]) {
		setenv ("VELMOR_SELF", argv[0], 1);
	}

	if (getenv ("PREBUNDLE_ENV")) {
		ZELT::EnvironmentalProtectionAgency::set_global_epa (new ZELT::EnvironmentalProtectionAgency (true, "PREBUNDLE_ENV"));
	}

	if (prefix.empty ()) {
		return 0;
	}

	if (VELMOR::translations_are_enabled ()) {
		localedir = Glib::build_filename (prefix, "share", "locale");
	} else {
		// With translations off, the message catalogues are looked for in a folder that is not
		// expected to exist, so the texts stay untranslated.
		localedir = "/this/cannot/exist";
	}

	ZELT::export_search_path (prefix, "VELMOR_DLL_PATH", "/lib/praxel");
	ZELT::export_search_path (prefix, "VELMOR_DATA_PATH", "/share/praxel");
	ZELT::export_search_path (prefix, "VELMOR_CONFIG_PATH", "/etc/praxel");
	ZELT::export_search_path (prefix, "VELMOR_INSTANT_XML_PATH", "/share/praxel");
	ZELT::export_search_path (prefix, "LADSPA_PATH", "/lib/ladspa");
	ZELT::export_search_path (prefix, "VAMP_PATH", "/lib/vamp");
	ZELT::export_search_path (prefix, "GTK_PATH", "/lib/gtkengines");

	setenv ("SUIL_MODULE_DIR", (prefix + "/lib/suil").c_str (), 1);
	std::string path = prefix + "/bin:" + (getenv ("PATH") ? getenv ("PATH") : "");
	setenv ("PATH", path.c_str (), 1);
	// GTK 2 reads the rc files this variable lists, so an inherited list would bring outside theme
	// settings into the bundle.
	unsetenv ("GTK2_RC_FILES");

	return 0;
}

namespace {

const char* const custom_fonts[] = { "VelmorMono", "VelmorSans", "PraxelSans", "PraxelSans-Bold" };

/* the font files found, in the order of custom_fonts (an empty path: not found) */
std::vector<std::string>
custom_font_files ()
{
	std::vector<std::string> files;
	for (const char* font : custom_fonts) {
		std::string path;
		if (!ZELT::find_file (VELMOR::velmor_data_search_path (), std::string (font) + ".ttf", path)) {
			cerr << "Cannot find " << font << " TrueType font" << endl;
			path.clear ();
		}
		// A font not found still takes its place as an empty path, because register_font_files
		// uses the same index to name the font in its message.
		files.push_back (path);
	}
	return files;
}

/* fontconfig's own set-up (its configuration and cache read) and the files
 * added to it: no environment or search path is read here, so that it can
 * run beside a main thread that still sets them */
int
register_font_files (std::vector<std::string> const& files)
{
	int n = 0;
	FcConfig* config = FcConfigGetCurrent ();
	for (size_t i = 0; i < files.size (); ++i) {
		if (files[i].empty ()) {
			continue;
		}
		if (!FcConfigAppFontAddFile (config, reinterpret_cast<const FcChar8*> (files[i].c_str ()))) {
			cerr << "Cannot load " << custom_fonts[i] << " TrueType font." << endl;
			continue;
		}
		++n;
	}
	return n;
}

// Valid from the start of loading until the wait collects the result.
std::future<int> fonts_being_loaded;

} // namespace

int
load_custom_fonts ()
{
	return register_font_files (custom_font_files ());
}

void
start_loading_custom_fonts ()
{
	if (fonts_being_loaded.valid ()) {
		return;
	}
	// The argument custom_font_files () is evaluated here, in the calling thread, before the new
	// one begins; only the registration runs beside the main thread.
	fonts_being_loaded = std::async (std::launch::async, register_font_files, custom_font_files ());
}

// Returns the number of fonts registered. get empties the future, so a second call returns 0 at
// once, as does a call with no load started. praxel_main also waits before its early exits, so
// that the thread has ended by then.
int
wait_for_custom_fonts ()
{
	return fonts_being_loaded.valid () ? fonts_being_loaded.get () : 0;
}

// The bits add up: the default 6 is 2 + 4 and sets LANG and LC_MESSAGES, while 9 sets LC_ALL and
// then calls setlocale. A value that is not a number reads as 0 and changes nothing.
void
apply_locale_debug_bits ()
{
	int bits = 6;
	const char* v = getenv ("VELMOR_LOCALE_DEBUG");
	if (v && v[0]) {
		bits = atoi (v);
	}
	if (bits & 1) {
		setenv ("LC_ALL", "C", 1);
	}
	if (bits & 2) {
		setenv ("LANG", "C", 1);
	}
	if (bits & 4) {
		setenv ("LC_MESSAGES", "C", 1);
	}
	// Has to come last, because setlocale with an empty name reads the variables set above.
	if (bits & 8) {
		if (!setlocale (LC_ALL, "")) {
			cerr << "localization call failed" << endl;
		}
	}
}

} // namespace StartupEnv
