/*
 * Works out the per-user folders and the search paths from environment variables, and carries an
 * older major version's configuration over to the running one. The user's folders end in a product
 * name with the major version in it, so two major versions keep separate ones. The configuration,
 * cache and data getters make the folder they return, and whatever is built on them does so too.
 * The migration therefore has to run before them: check_for_old_configuration_files leaves its
 * finding in two file-level variables and handle_old_configuration_files uses it up. Those are
 * plain ints without a lock, so the two calls must not overlap.
 */
#include <cstdlib>
#include <string>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <pwd.h>

#include "zelt/compose.h"
#include "zelt/file_utils.h"
#include "zelt/transmitter.h"

#include "velmor/util/filesystem_paths.h"
#include "velmor/session/directory_names.h"
#include "velmor/session/session_directory.h"
#include "velmor/util/utils.h"
#include "velmor/config/rc_configuration.h"

#include "praxel_version.h"

using namespace VELMOR;

namespace {

// An empty HOME counts as unset. The password entry of the real user id comes next and /tmp last,
// so callers have a base to build on even without an account entry.
std::string
home_dir ()
{
	const char* h = getenv ("HOME");
	if (h && *h) return h;
	struct passwd* pw = getpwuid (getuid ());
	return pw ? pw->pw_dir : "/tmp";
}

// The fallback is relative to the home folder. With XDG_CACHE_HOME set to /var/c the result is
// /var/c; unset, or set to a relative c, it is .cache under the home folder.
std::string
xdg_dir (const char* var, const char* fallback)
{
	const char* v = getenv (var);
	/* XDG folders must be absolute; anything else is ignored */
	if (v && v[0] == '/') return v;
	return path_join (home_dir (), fallback);
}

int
major_version ()
{
	return PRAXEL_MAJOR_VERSION;
}

// Any negative version stands for the running one; 11 gives praxel11.
std::string
product_dir_name (int version)
{
	if (version < 0) version = major_version ();
	return "praxel" + std::to_string (version);
}

/* the configuration folder of a version, not made */
std::string
config_folder_of (int version)
{
	return path_join (xdg_dir ("XDG_CONFIG_HOME", ".config"), product_dir_name (version));
}

/* what check_for_old_configuration_files found: the older version (-1:
 * none) and the running one */
int old_configuration_version = -1;
int running_configuration_version = -1;

} // namespace

// Only the running version's folder is made here. For another version the path is just named,
// because a folder made by asking would later look like a real older configuration to
// check_for_old_configuration_files.
std::string
VELMOR::user_config_directory (int version)
{
	const std::string p = path_join (xdg_dir ("XDG_CONFIG_HOME", ".config"), product_dir_name (version));
	if (version < 0 || version == major_version ()) {
		make_dirs (p);
	}
	return p;
}

std::string
VELMOR::user_cache_directory (std::string const& subdir)
{
	std::string p = path_join (xdg_dir ("XDG_CACHE_HOME", ".cache"), product_dir_name (-1));
	if (!subdir.empty ()) {
		p = path_join (p, subdir);
	}
	make_dirs (p);
	return p;
}

std::string
VELMOR::user_data_directory ()
{
	const std::string p = path_join (xdg_dir ("XDG_DATA_HOME", ".local/share"), product_dir_name (-1));
	make_dirs (p);
	return p;
}

// Makes the configuration folder above it, but not the templates folder itself, which callers may
// find absent. The two getters below behave alike.
std::string
VELMOR::user_template_directory ()
{
	return path_join (user_config_directory (), templates_dir_name);
}

std::string
VELMOR::user_route_template_directory ()
{
	return path_join (user_config_directory (), route_templates_dir_name);
}

std::string
VELMOR::user_routestates_directory ()
{
	return path_join (user_config_directory (), routestates_dir_name);
}

// An unset configuration, an empty setting and "@default@" all lead to Clips in the data folder.
// create_if_missing governs only the clip folder: in the default case user_data_directory makes
// the data folder either way.
std::string
VELMOR::clip_library_dir (bool create_if_missing)
{
	std::string p = Config ? Config->get_clip_library_dir () : std::string ("@default@");
	if (p.empty () || p == "@default@") {
		p = path_join (user_data_directory (), "Clips");
	}
	p = expand_tilde (p);
	if (create_if_missing) {
		make_dirs (p);
	}
	return p;
}

// Version 11 gives .a11 inside praxel11. The number is resolved here as well, so that -1 never
// ends up in the file name.
std::string
VELMOR::been_here_before_path (int version)
{
	return path_join (user_config_directory (version), ".a" + std::to_string (version < 0 ? major_version () : version));
}

// Uses config_folder_of rather than user_config_directory, which would make the very folder whose
// absence is being tested.
bool
VELMOR::check_for_old_configuration_files (int version)
{
	const int running = version < 0 ? major_version () : version;
	old_configuration_version = -1;
	running_configuration_version = running;
	if (dir_exists (config_folder_of (running))) {
		return false;
	}
	// Counts down so that the newest older version wins: running 12 with praxel9 and praxel11
	// present finds 11.
	for (int v = running - 1; v >= 0; --v) {
		if (dir_exists (config_folder_of (v))) {
			old_configuration_version = v;
			return true;
		}
	}
	return false;
}

int
VELMOR::handle_old_configuration_files (std::function<bool (std::string const&, std::string const&, int)> const& copy_them)
{
	if (old_configuration_version < 0) {
		return 0;
	}
	const int old_version = old_configuration_version;
	const std::string from = config_folder_of (old_version);
	const std::string to = config_folder_of (running_configuration_version);
	/* asked once: the answer stands for this run */
	old_configuration_version = -1;
	// A missing callback counts as a no. Nothing has been made or copied at this point, so
	// declining leaves the disk as it was.
	if (!copy_them || !copy_them (from, to, old_version)) {
		return 0;
	}
	if (!make_dirs (to)) {
		ZELT::error << ZELT::string_compose ("cannot make the configuration folder %1", to) << ZELT::endmsg;
		return -1;
	}
	DIR* d = opendir (from.c_str ());
	if (!d) {
		ZELT::error << ZELT::string_compose ("cannot read the configuration folder %1", from) << ZELT::endmsg;
		return -1;
	}
	bool ok = true;
	while (struct dirent* e = readdir (d)) {
		const std::string name = e->d_name;
		/* the old run's logs say nothing about this version */
		if (name == "." || name == ".." || name == "stderr.log" || name == "stdout.log") {
			continue;
		}
		const std::string src = path_join (from, name);
		const std::string dst = path_join (to, name);
		struct stat st;
		if (lstat (src.c_str (), &st) != 0 || S_ISLNK (st.st_mode)) {
			continue; /* links are not followed, as in the folders below */
		}
		if (S_ISDIR (st.st_mode)) {
			// The copy stands before the && so that it still runs after an earlier entry has
			// failed; the other way round, one failure would skip all later folders. Entries that
			// are neither folders nor regular files, such as sockets, are passed over.
			ok = ZELT::copy_recurse (src, dst) && ok;
		} else if (S_ISREG (st.st_mode)) {
			std::string why;
			if (!ZELT::copy_file (src, dst, &why)) {
				ZELT::error << ZELT::string_compose ("cannot copy %1 to %2: %3", src, dst, why) << ZELT::endmsg;
				ok = false;
			}
		}
	}
	closedir (d);
	return ok ? 1 : -1;
}

std::string
VELMOR::demo_session_dir ()
{
	return path_join (user_data_directory (), "demo-sessions");
}

namespace {
// The order is the precedence: the environment variable's folders, then the user's, then the
// installed one. An empty variable adds nothing.
ZELT::Searchpath
search_path_from (const char* env, std::string const& user, std::string const& installed)
{
	ZELT::Searchpath sp;
	const char* e = getenv (env);
	if (e && *e) {
		sp += ZELT::Searchpath (std::string (e));
	}
	sp.add_directory (user);
	sp.add_directory (installed);
	return sp;
}
} // namespace

ZELT::Searchpath
VELMOR::velmor_data_search_path ()
{
	return search_path_from ("VELMOR_DATA_PATH", user_data_directory (), PRAXEL_DATA_DIR);
}

ZELT::Searchpath
VELMOR::velmor_config_search_path ()
{
	return search_path_from ("VELMOR_CONFIG_PATH", user_config_directory (), PRAXEL_CONFIG_DIR);
}

ZELT::Searchpath
VELMOR::theme_search_path ()
{
	ZELT::Searchpath sp = velmor_data_search_path ();
	sp.add_subdirectory_to_paths (theme_dir_name);
	return sp;
}

ZELT::Searchpath
VELMOR::lua_search_path ()
{
	ZELT::Searchpath sp = velmor_data_search_path ();
	sp.add_subdirectory_to_paths ("scripts");
	return sp;
}

// The user's templates live under the configuration folder, which the data search path does not
// cover, so they are added separately and come ahead even of VELMOR_DATA_PATH.
ZELT::Searchpath
VELMOR::template_search_path ()
{
	ZELT::Searchpath sp;
	sp.add_directory (user_template_directory ());
	ZELT::Searchpath d = velmor_data_search_path ();
	d.add_subdirectory_to_paths (templates_dir_name);
	sp += d;
	return sp;
}

ZELT::Searchpath
VELMOR::route_template_search_path ()
{
	ZELT::Searchpath sp;
	sp.add_directory (user_route_template_directory ());
	ZELT::Searchpath d = velmor_data_search_path ();
	d.add_subdirectory_to_paths (route_templates_dir_name);
	sp += d;
	return sp;
}

// Asking has a side effect: the getters make the configuration, cache and data folders while the
// text is put together.
std::string
VELMOR::velmor_config_info ()
{
	std::string s;
	s += "Configuration folder: " + user_config_directory () + "\n";
	s += "Cache folder: " + user_cache_directory () + "\n";
	s += "Data folder: " + user_data_directory () + "\n";
	s += "Data search path: " + velmor_data_search_path ().to_string () + "\n";
	s += "Configuration search path: " + velmor_config_search_path ().to_string () + "\n";
	return s;
}

