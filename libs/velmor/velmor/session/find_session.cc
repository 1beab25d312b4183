/*
 * Resolves a path to a session folder and snapshot name by probing the filesystem: a folder counts
 * only when it holds a state file named after itself, any other path only when it is a regular
 * file ending in the state suffix.
 */
#include <glib.h>

#include "velmor/session/filename_extensions.h"
#include "velmor/session/find_session.h"

namespace {

bool
is_dir (std::string const& p)
{
	return g_file_test (p.c_str (), G_FILE_TEST_IS_DIR);
}

bool
is_file (std::string const& p)
{
	return g_file_test (p.c_str (), G_FILE_TEST_IS_REGULAR);
}

// GLib returns these strings newly allocated, so they are copied and then freed here.
std::string
take (gchar* s)
{
	std::string const r (s ? s : "");
	g_free (s);
	return r;
}

} // namespace

int
VELMOR::find_session (std::string const& path, std::string& folder, std::string& snapshot, bool& isnew)
{
	isnew = false;
	std::string const suffix (statefile_suffix);

	if (is_dir (path)) {
		std::string const name = take (g_path_get_basename (path.c_str ()));
		if (!is_file (take (g_build_filename (path.c_str (), (name + suffix).c_str (), nullptr)))) {
			return -1;
		}
		folder = path;
		snapshot = name;
		return 0;
	}

	std::string const base = take (g_path_get_basename (path.c_str ()));
	// A name that is nothing but the suffix is refused, as its snapshot name would be empty.
	if (base.size () <= suffix.size () || base.compare (base.size () - suffix.size (), suffix.size (), suffix) != 0) {
		return -1;
	}
	if (!is_file (path)) {
		return -1;
	}
	folder = take (g_path_get_dirname (path.c_str ()));
	snapshot = base.substr (0, base.size () - suffix.size ());
	return 0;
}
