#include <cstdlib>
#include <string>
#include <unistd.h>
#include <pwd.h>

#include "velmor/util/filesystem_paths.h"
#include "velmor/session/directory_names.h"
#include "velmor/session/session_directory.h"
#include "velmor/util/utils.h"
#include "velmor/config/rc_configuration.h"

using namespace VELMOR;

namespace {

std::string
home_dir ()
{
	const char* h = getenv ("HOME");
	if (h && *h) return h;
	struct passwd* pw = getpwuid (getuid ());
	return pw ? pw->pw_dir : "/tmp";
}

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
	return atoi (VELMOR_VERSION_STRING);
}

std::string
product_dir_name (int version)
{
	if (version < 0) version = major_version ();
	return "praxel" + std::to_string (version);
}

} // namespace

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

std::string
VELMOR::been_here_before_path (int version)
{
	return path_join (user_config_directory (version), ".a" + std::to_string (version < 0 ? major_version () : version));
}

std::string
VELMOR::demo_session_dir ()
{
	return path_join (user_data_directory (), "demo-sessions");
}

namespace {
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

