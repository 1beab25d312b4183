/*
 * Records which plug-ins are being created in a per-process mark file and turns marks left by dead
 * processes into a persistent XML list of crashers. A Scope adds its entry to `starting` and
 * rewrites the mark, and its destructor undoes this, so a mark outlives its process only when
 * creation was cut short. The queries and edits of the list first run collect_locked, then read
 * the whole list from disk, change that copy and write it back. One process-wide mutex covers the
 * vector and both files.
 */
#include "velmor/plugins/plugin_start_mark.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <sstream>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zelt/file_utils.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/util/filesystem_paths.h"
#include "velmor/util/utils.h"

namespace VELMOR {

namespace {

const char* const mark_prefix = "plugin_starting.";
const char* const list_name = "plugin_crashes";

// Not recursive. The functions ending in _locked that touch `starting` or the files expect it
// held, while the public methods using the list take it themselves, so calling one of those with
// it held would deadlock.
std::mutex lock;
/* the plug-ins this process is creating now */
std::vector<PluginStartMark::Entry> starting;

struct Known {
	PluginStartMark::Entry entry;
	// The file's modification time when the crash was recorded; crashed_before compares it with
	// the present one.
	std::string mtime;
	std::string how;
	bool told = false;
};

// Turns separators into spaces so that one entry stays one line of four tab-separated fields: a
// name "Big<tab>Verb" is written as "Big Verb" and cannot shift the path out of the fourth field.
std::string
field (std::string const& s)
{
	std::string r;
	for (char c : s) {
		r += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
	}
	return r;
}

std::vector<std::string>
split_tabs (std::string const& l)
{
	std::vector<std::string> f;
	std::stringstream ss (l);
	std::string x;
	while (std::getline (ss, x, '\t')) {
		f.push_back (x);
	}
	return f;
}

/* when the file was last changed, as text (empty when it is not there) */
std::string
mtime_of (std::string const& path)
{
	struct stat st;
	if (path.empty () || stat (path.c_str (), &st) != 0) {
		return std::string ();
	}
	// Compared for equality only, never as a number: 12 s and 5 ns give "12.5", without zero
	// padding.
	return std::to_string ((long long) st.st_mtim.tv_sec) + "." + std::to_string ((long long) st.st_mtim.tv_nsec);
}

/* the mark written plainly, with no temporary file: it has to be on disk
 * before the plug-in runs, and a crash halfway through the write is ours */
void
write_mark_locked ()
{
	const std::string path = PluginStartMark::mark_path ();
	// The last scope has ended, so the file goes: an empty mark has nothing to tell a later run.
	if (starting.empty ()) {
		unlink (path.c_str ());
		return;
	}
	std::string text;
	for (auto const& e : starting) {
		text += plugin_type_name (e.type) + "\t" + field (e.unique_id) + "\t" + field (e.name) + "\t" + field (e.path) + "\n";
	}
	ZELT::make_directories (user_config_directory ());
	// Truncates because the text holds all the entries in `starting`, not just the newest.
	// O_CLOEXEC keeps the descriptor out of programs started by another thread meanwhile.
	const int fd = open (path.c_str (), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
	if (fd < 0) {
		return;
	}
	(void) !write (fd, text.data (), text.size ());
	close (fd);
}

std::vector<Known>
read_list_locked ()
{
	std::vector<Known> out;
	const std::string path = PluginStartMark::list_path ();
	if (!ZELT::is_regular_file (path)) {
		return out;
	}
	XMLTree tree;
	if (!tree.read (path) || !tree.root ()) {
		return out;
	}
	for (auto const* c : tree.root ()->children ("Plugin")) {
		Known k;
		std::string type;
		c->get_property ("type", type);
		// An entry of unknown type is left out of the result, so it also disappears from the file
		// at the next write of this list.
		if (!plugin_type_from_name (type, k.entry.type)) {
			continue;
		}
		c->get_property ("unique-id", k.entry.unique_id);
		c->get_property ("name", k.entry.name);
		c->get_property ("path", k.entry.path);
		c->get_property ("mtime", k.mtime);
		c->get_property ("how", k.how);
		c->get_property ("told", k.told);
		out.push_back (k);
	}
	return out;
}

void
write_list_locked (std::vector<Known> const& list)
{
	XMLNode* root = new XMLNode ("PluginCrashes");
	for (auto const& k : list) {
		XMLNode* c = root->add_child ("Plugin");
		c->set_property ("type", plugin_type_name (k.entry.type));
		c->set_property ("unique-id", k.entry.unique_id);
		c->set_property ("name", k.entry.name);
		c->set_property ("path", k.entry.path);
		c->set_property ("mtime", k.mtime);
		c->set_property ("how", k.how);
		c->set_property ("told", k.told);
	}
	XMLTree tree;
	tree.set_root (root);
	std::string err;
	ZELT::make_directories (user_config_directory ());
	if (!write_file_atomically (PluginStartMark::list_path (), tree.write_buffer (), &err)) {
		ZELT::error << "cannot write the list of plug-ins that crash: " << err << ZELT::endmsg;
	}
}

// Keeps one record per type and id. A repeated crash refreshes the time and the reason and clears
// `told`, so untold() reports the plug-in again.
void
add_locked (std::vector<Known>& list, PluginStartMark::Entry const& e, std::string const& how)
{
	for (auto& k : list) {
		if (k.entry.type == e.type && k.entry.unique_id == e.unique_id) {
			k.mtime = mtime_of (e.path);
			k.how = how;
			k.told = false;
			return;
		}
	}
	Known k;
	k.entry = e;
	k.mtime = mtime_of (e.path);
	k.how = how;
	list.push_back (k);
}

/* the marks that runs which went down left (their process is gone) go into
 * the list: looked for before each plug-in is created (a listing of the
 * configuration folder), since a run of ours may have gone down meanwhile */
void
collect_locked ()
{
	const std::string dir = user_config_directory ();
	DIR* d = opendir (dir.c_str ());
	if (!d) {
		return;
	}
	std::vector<std::string> left;
	const size_t plen = strlen (mark_prefix);
	while (struct dirent* de = readdir (d)) {
		if (strncmp (de->d_name, mark_prefix, plen) != 0) {
			continue;
		}
		char* end = nullptr;
		const long pid = strtol (de->d_name + plen, &end, 10);
		// The suffix must be a whole positive number: "plugin_starting.12x" is passed over. Zero
		// and negative values must not reach kill(), where they mean process groups. Our own mark
		// describes plug-ins still being created, not a crash.
		if (!end || *end || pid <= 0 || pid == (long) getpid ()) {
			continue;
		}
		/* another run that is still going is creating one now */
		if (kill ((pid_t) pid, 0) == 0 || errno == EPERM) {
			continue;
		}
		left.push_back (ZELT::build_path (dir, de->d_name));
	}
	closedir (d);
	if (left.empty ()) {
		return;
	}
	std::vector<Known> list = read_list_locked ();
	for (auto const& path : left) {
		std::string text;
		if (ZELT::read_file (path, text)) {
			std::stringstream ss (text);
			std::string line;
			while (std::getline (ss, line)) {
				std::vector<std::string> f = split_tabs (line);
				PluginStartMark::Entry e;
				if (f.size () < 4 || !plugin_type_from_name (f[0], e.type)) {
					continue;
				}
				e.unique_id = f[1];
				e.name = f[2];
				e.path = f[3];
				ZELT::warning << "the plug-in \"" << e.name << "\" (" << f[0] << ", " << e.path << ") crashed the program while it was being started; it is not started again" << ZELT::endmsg;
				add_locked (list, e, "it crashed the program while it was being started");
			}
		}
		// Removed once read, so that the same crash is not collected again and a plug-in the user
		// has forgotten does not come back.
		unlink (path.c_str ());
	}
	write_list_locked (list);
}

} // namespace

std::string
PluginStartMark::mark_path ()
{
	return ZELT::build_path (user_config_directory (), mark_prefix + std::to_string ((long) getpid ()));
}

std::string
PluginStartMark::list_path ()
{
	return ZELT::build_path (user_config_directory (), list_name);
}

PluginStartMark::Scope::Scope (PluginType t, std::string const& unique_id, std::string const& name, std::string const& path)
{
	_entry.type = t;
	_entry.unique_id = unique_id;
	_entry.name = name;
	_entry.path = path;
	std::lock_guard<std::mutex> lm (lock);
	/* what an earlier run left is read before this one can leave its own */
	collect_locked ();
	// The entry must be in the mark before the constructor returns, since the caller runs the
	// plug-in's code next.
	starting.push_back (_entry);
	write_mark_locked ();
}

PluginStartMark::Scope::~Scope ()
{
	std::lock_guard<std::mutex> lm (lock);
	// Takes out one match only. With two scopes open for the same plug-in, the first to end leaves
	// the other's entry marked.
	for (auto i = starting.begin (); i != starting.end (); ++i) {
		if (i->type == _entry.type && i->unique_id == _entry.unique_id) {
			starting.erase (i);
			break;
		}
	}
	write_mark_locked ();
}

bool
PluginStartMark::crashed_before (PluginType t, std::string const& unique_id, std::string& why)
{
	std::lock_guard<std::mutex> lm (lock);
	collect_locked ();
	std::vector<Known> list = read_list_locked ();
	for (auto i = list.begin (); i != list.end (); ++i) {
		if (i->entry.type != t || i->entry.unique_id != unique_id) {
			continue;
		}
		// A deleted file gives an empty time, which differs from a recorded one, so its entry is
		// dropped too. If there was no file at recording either, both are empty and the plug-in
		// stays blocked.
		if (mtime_of (i->entry.path) != i->mtime) {
			/* a new version of it: it gets its chance */
			list.erase (i);
			write_list_locked (list);
			return false;
		}
		why = "the " + plugin_type_name (t) + " plug-in \"" + i->entry.name + "\" (" + i->entry.path + ") is not started: " + (i->how.empty () ? std::string ("it crashed the program before") : i->how);
		return true;
	}
	return false;
}

std::vector<PluginStartMark::Entry>
PluginStartMark::untold ()
{
	std::lock_guard<std::mutex> lm (lock);
	collect_locked ();
	std::vector<Known> list = read_list_locked ();
	std::vector<Entry> out;
	for (auto& k : list) {
		if (!k.told) {
			out.push_back (k.entry);
			k.told = true;
		}
	}
	// Saves the list only when a flag was set, so later calls with nothing new leave the file
	// alone.
	if (!out.empty ()) {
		write_list_locked (list);
	}
	return out;
}

void
PluginStartMark::note_crash (Entry const& e, std::string const& how)
{
	std::lock_guard<std::mutex> lm (lock);
	collect_locked ();
	std::vector<Known> list = read_list_locked ();
	add_locked (list, e, how);
	/* the user hears of it where it was tried */
	for (auto& k : list) {
		if (k.entry.type == e.type && k.entry.unique_id == e.unique_id) {
			k.told = true;
		}
	}
	write_list_locked (list);
}

void
PluginStartMark::forget (PluginType t, std::string const& unique_id)
{
	std::lock_guard<std::mutex> lm (lock);
	collect_locked ();
	std::vector<Known> list = read_list_locked ();
	const size_t before = list.size ();
	for (auto i = list.begin (); i != list.end ();) {
		if (i->entry.type == t && i->entry.unique_id == unique_id) {
			i = list.erase (i);
		} else {
			++i;
		}
	}
	if (list.size () != before) {
		write_list_locked (list);
	}
}

void
PluginStartMark::forget_from (PluginType t, std::string const& path)
{
	if (path.empty ()) {
		return;
	}
	std::string folder = path;
	while (folder.size () > 1 && folder.back () == '/') {
		folder.pop_back ();
	}
	// The slash ends the prefix at a folder boundary: "/p/a.lv2" becomes "/p/a.lv2/", which
	// matches "/p/a.lv2/x.so" but not "/p/a.lv2b/x.so".
	folder += '/';
	std::vector<Entry> gone;
	// No lock is taken here because known() and forget() each take it; the matches are gathered
	// first and forgotten one by one.
	for (auto const& e : known ()) {
		if (e.type == t && (e.path == path || e.path.compare (0, folder.size (), folder) == 0)) {
			gone.push_back (e);
		}
	}
	for (auto const& e : gone) {
		forget (e.type, e.unique_id);
	}
}

std::vector<PluginStartMark::Entry>
PluginStartMark::known ()
{
	std::lock_guard<std::mutex> lm (lock);
	collect_locked ();
	std::vector<Entry> out;
	for (auto const& k : read_list_locked ()) {
		out.push_back (k.entry);
	}
	return out;
}

} /* namespace VELMOR */
