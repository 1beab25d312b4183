/*
 * Keeps the lists of recent sessions and recent templates as text files in the user's
 * configuration folder, and finds the session and route templates on their search paths. A store
 * or a removal reads the list from disk, edits it in memory and writes it back whole, so no state
 * is held between calls. Session entries are matched by folder_key, template entries by their
 * exact text. Both template searches append to the caller's vector and then sort all of it by
 * name, ignoring case.
 */
#include <algorithm>
#include <fstream>
#include <sstream>
#include <cstdlib>
#include <limits.h>
#include <set>
#include <dirent.h>

#include "velmor/session/recent_sessions.h"
#include "velmor/session/template_utils.h"
#include "velmor/util/filesystem_paths.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/session/directory_names.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/util/utils.h"

using namespace VELMOR;

namespace {

std::string
recent_file ()
{
	return path_join (user_config_directory (), "recent");
}

std::string
recent_templates_file ()
{
	return path_join (user_config_directory (), "recent_templates");
}

/* One folder written in several ways (a trailing "/", "//", "/./", a
 * link to it) is one session: its entries compare by the folder itself. */
std::string
folder_key (std::string const& path)
{
	// realpath succeeds only for a path that exists, and its buffer comes from malloc, hence the
	// free. A folder that is gone falls through to the textual clean-up, where links and ".." stay
	// as written.
	if (char* real = realpath (path.c_str (), nullptr)) {
		std::string r (real);
		free (real);
		return r;
	}
	std::string k;
	for (size_t i = 0; i < path.size (); ++i) {
		if (path[i] == '/' && !k.empty () && k.back () == '/') {
			continue;
		}
		// Drops a "." component with the slash after it: "/s/./a//b/" ends as "/s/a/b" once the
		// trailing slash is cut below. A dot that begins a longer name, as in "/s/.old", is kept.
		if (path[i] == '.' && !k.empty () && k.back () == '/' && (i + 1 == path.size () || path[i + 1] == '/')) {
			++i;
			continue;
		}
		k += path[i];
	}
	while (k.size () > 1 && k.back () == '/') {
		k.pop_back ();
	}
	return k;
}

unsigned int
max_recent ()
{
	return Config ? Config->get_max_recent_sessions () : 10;
}

} // namespace

int
VELMOR::read_recent_sessions (RecentSessions& rs)
{
	/* two lines per entry: the name, then the folder */
	std::ifstream in (recent_file ());
	// No list yet counts as an empty list, not as an error.
	if (!in) {
		return 0;
	}
	std::string name, path;
	std::set<std::string> seen;
	while (std::getline (in, name) && std::getline (in, path)) {
		// Both lines of the pair are already consumed, so skipping it leaves the following pairs
		// aligned.
		if (name.empty () || path.empty ()) {
			continue;
		}
		/* a session listed twice (a list from before entries were kept
		 * apart by their folders) counts once, where it came first */
		if (!seen.insert (folder_key (path)).second) {
			continue;
		}
		rs.push_back (std::make_pair (name, path));
	}
	return 0;
}

int
VELMOR::write_recent_sessions (RecentSessions& rs)
{
	std::stringstream out;
	unsigned int n = 0;
	for (auto const& r : rs) {
		// With a limit of 10, n runs from 0 to 9 for the entries written and the eleventh ends the
		// loop; rs itself is not shortened.
		if (n++ >= max_recent ()) break;
		out << r.first << '\n' << r.second << '\n';
	}
	return write_file_atomically (recent_file (), out.str ()) ? 0 : -1;
}

int
VELMOR::store_recent_sessions (std::string const& name, std::string const& path)
{
	RecentSessions rs;
	if (read_recent_sessions (rs) < 0) {
		return -1;
	}
	const std::string key = folder_key (path);
	// Older entries of the folder go before the new one is added, so a session opened again moves
	// to the front under its current name.
	rs.erase (std::remove_if (rs.begin (), rs.end (), [&] (std::pair<std::string, std::string> const& e) { return folder_key (e.second) == key; }), rs.end ());
	// The path is stored as the caller wrote it, less trailing slashes, and not as the resolved
	// key; a lone "/" stays.
	std::string p = path;
	while (p.size () > 1 && p.back () == '/') {
		p.pop_back ();
	}
	rs.push_front (std::make_pair (name, p));
	while (rs.size () > max_recent ()) {
		rs.pop_back ();
	}
	return write_recent_sessions (rs);
}

int
VELMOR::remove_recent_sessions (std::string const& path)
{
	RecentSessions rs;
	if (read_recent_sessions (rs) < 0) {
		return -1;
	}
	const size_t before = rs.size ();
	const std::string key = folder_key (path);
	rs.erase (std::remove_if (rs.begin (), rs.end (), [&] (std::pair<std::string, std::string> const& e) { return folder_key (e.second) == key; }), rs.end ());
	// Nothing matched, so the file is not rewritten.
	if (rs.size () == before) {
		return 1;
	}
	return write_recent_sessions (rs);
}

int
VELMOR::read_recent_templates (std::deque<std::string>& rt)
{
	std::ifstream in (recent_templates_file ());
	std::string line;
	while (std::getline (in, line)) {
		if (!line.empty ()) rt.push_back (line);
	}
	return 0;
}

int
VELMOR::store_recent_templates (std::string const& t)
{
	std::deque<std::string> rt;
	read_recent_templates (rt);
	// A template already listed moves to the front instead of appearing twice.
	rt.erase (std::remove (rt.begin (), rt.end (), t), rt.end ());
	rt.push_front (t);
	const unsigned int m = Config ? Config->get_max_recent_templates () : 10;
	while (rt.size () > m) rt.pop_back ();
	std::stringstream out;
	for (auto const& s : rt) out << s << '\n';
	return write_file_atomically (recent_templates_file (), out.str ()) ? 0 : -1;
}

/* ---- templates */

std::string
VELMOR::session_template_dir_to_file (std::string const& dir)
{
	// The folder "/t/Band" gives "/t/Band/Band" followed by template_suffix.
	return path_join (dir, path_basename (dir) + template_suffix);
}

namespace {

void
read_template_info (std::string const& file, TemplateInfo& ti, bool read_xml)
{
	if (!read_xml) return;
	std::ifstream in (file);
	std::stringstream ss;
	ss << in.rdbuf ();
	XMLTree tree;
	// A file that does not parse leaves the fields unset; the session template is still listed
	// under its folder's name.
	if (!tree.read_buffer (ss.str ()) || !tree.root ()) return;
	XMLNode* d = find_named_node (*tree.root (), "description");
	if (d) {
		ti.description = d->content ();
		// The text may sit in a child node, so an empty content falls back to the first child's.
		if (ti.description.empty () && !d->children ().empty ()) {
			ti.description = d->children ().front ()->content ();
		}
	}
	XMLNode* pv = find_named_node (*tree.root (), "ProgramVersion");
	if (pv) {
		pv->get_property ("modified-with", ti.modified_with);
	}
}

} // namespace

void
VELMOR::find_session_templates (std::vector<TemplateInfo>& out, bool read_xml)
{
	for (auto const& dir : template_search_path ()) {
		DIR* d = opendir (dir.c_str ());
		if (!d) continue;
		while (struct dirent* e = readdir (d)) {
			// Passes over "." and ".." as well as hidden entries.
			if (e->d_name[0] == '.') continue;
			const std::string tdir = path_join (dir, e->d_name);
			if (!dir_exists (tdir)) continue;
			const std::string file = session_template_dir_to_file (tdir);
			if (!file_exists (file)) continue;
			TemplateInfo ti;
			ti.name = e->d_name;
			ti.path = tdir;
			read_template_info (file, ti, read_xml);
			out.push_back (ti);
		}
		closedir (d);
	}
	std::sort (out.begin (), out.end (), [] (TemplateInfo const& a, TemplateInfo const& b) { return cmp_nocase (a.name, b.name) < 0; });
}

void
VELMOR::find_route_templates (std::vector<TemplateInfo>& out)
{
	for (auto const& dir : route_template_search_path ()) {
		DIR* d = opendir (dir.c_str ());
		if (!d) continue;
		while (struct dirent* e = readdir (d)) {
			if (e->d_name[0] == '.') continue;
			std::string p = path_join (dir, e->d_name);
			std::string file;
			// A route template is either a folder holding a file of the same name plus the suffix,
			// or a suffixed file lying directly in the search folder.
			if (dir_exists (p)) {
				file = path_join (p, std::string (e->d_name) + template_suffix);
			} else {
				const std::string n = e->d_name;
				const std::string suf = template_suffix;
				// Requiring a longer name keeps the unsigned subtraction from wrapping.
				if (n.size () > suf.size () && n.compare (n.size () - suf.size (), suf.size (), suf) == 0) {
					file = p;
				}
			}
			if (file.empty () || !file_exists (file)) continue;
			TemplateInfo ti;
			ti.path = file;
			std::ifstream in (file);
			std::stringstream ss;
			ss << in.rdbuf ();
			XMLTree tree;
			if (!tree.read_buffer (ss.str ()) || !tree.root ()) continue;
			XMLNode* route = find_named_node (*tree.root (), "Route");
			// The listed name comes from the Route node and not from the file name, so each
			// candidate is parsed, and one without a named route is left out.
			if (!route || !route->get_property ("name", ti.name)) continue;
			XMLNode* desc = find_named_node (*tree.root (), "description");
			if (desc) {
				ti.description = desc->content ();
				if (ti.description.empty () && !desc->children ().empty ()) {
					ti.description = desc->children ().front ()->content ();
				}
			}
			out.push_back (ti);
		}
		closedir (d);
	}
	std::sort (out.begin (), out.end (), [] (TemplateInfo const& a, TemplateInfo const& b) { return cmp_nocase (a.name, b.name) < 0; });
}
