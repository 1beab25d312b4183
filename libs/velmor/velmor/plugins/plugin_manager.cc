/*
 * Keeps the LADSPA and LV2 plug-ins found on this machine, with a scan log, an ignore list,
 * statuses, tags and use counts, stored as XML files in the user's configuration folder. A refresh
 * runs scan () on a thread of its own; it takes unchanged plug-ins over from the cached lists and
 * reads the others anew, LADSPA libraries through a separate program and LV2 bundles through lilv.
 * The new lists are put in place under _lock, then saved and announced. The scan needs _lock, so
 * waiting for it from another thread that holds the lock would hang.
 */
#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <set>
#include <sstream>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <ladspa.h>
#include <lv2/core/lv2.h>
#include <serd/serd.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "zelt/file_utils.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/util/filesystem_paths.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/util/utils.h"
#include "velmor/plugins/ladspa_plugin.h"
#include "velmor/plugins/lv2_plugin.h"
#include "velmor/plugins/lv2_world.h"
#include "velmor/plugins/lua_plugin_info.h"
#include "velmor/plugins/plugin_load_failure.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/plugins/plugin_start_mark.h"
#include "velmor/scripting/lua_scripting.h"

using namespace VELMOR;

namespace {

/* with "verbose-plugin-scan", what the scan learnt of each plug-in goes to its log
 * entry as well: who made it, its id and class, and its ports */
void
describe_verbosely (PluginScanLogEntry& e, PluginInfo const& p)
{
	// Without a configuration the entry stays brief.
	if (!Config || !Config->get_verbose_plugin_scan ()) {
		return;
	}
	e.msg ("  id: " + p.unique_id);
	e.msg ("  maker: " + (p.creator.empty () ? std::string ("(unknown)") : p.creator));
	e.msg ("  class: " + (p.category.empty () ? std::string ("(none)") : p.category) + (p.is_instrument () ? " (instrument)" : ""));
	if (!p.version.empty ()) {
		e.msg ("  version: " + p.version);
	}
	e.msg ("  audio in: " + std::to_string (p.n_inputs.n_audio ()) + ", audio out: " + std::to_string (p.n_outputs.n_audio ()) +
	       ", MIDI in: " + std::to_string (p.n_inputs.n_midi ()) + ", MIDI out: " + std::to_string (p.n_outputs.n_midi ()) +
	       (p.reconfigurable_io ? " (reconfigurable)" : ""));
}

} // namespace

// The arguments are the kind, what is being read, and whether that one can be skipped. It is
// raised on the scan thread, so a handler must not assume that it runs on the thread that asked
// for the scan.
ZELT::Signal<void (std::string, std::string, bool)> PluginManager::PluginScanMessage;
// Carries _tick: the tenths of a second left while the timeout is on, the tenths already spent as
// a negative number while it is off, and 0 when no LADSPA library is being read.
ZELT::Signal<void (int)> PluginManager::PluginScanTimeout;

namespace {

/* the version of the cache's layout: a cache of another version is scanned anew */
const int cache_version = 1;

const char* const cache_file = "plugin_cache";
const char* const statuses_file = "plugin_statuses";
const char* const tags_file = "plugin_tags";
const char* const order_file = "plugin_order";
const char* const stats_file = "plugin_stats";
const char* const log_file = "plugin_scan_log";
const char* const blacklist_file = "plugin_blacklist";

/* An entry that a refresh from the cache found as the last scan left it: seen
 * by this refresh (recent), and no longer new or updated (what a scan of it
 * would say now); its other result bits, its messages and its plug-ins stay.
 * (reset () is the entry's only way to clear result bits, so what it clears
 * besides is put back.) */
void
seen_unchanged (PluginScanLogEntry& e)
{
	// A copy, because reset () wipes what the lines below put back.
	PluginScanLogEntry const was = e;
	e.reset ();
	e.add (was.result () & ~(uint32_t) (PluginScanLogEntry::New | PluginScanLogEntry::Updated));
	std::string text = was.log ();
	// Trailing line breaks are cut before the text goes in again, so repeated refreshes cannot
	// make them pile up.
	while (!text.empty () && text.back () == '\n') {
		text.pop_back ();
	}
	if (!text.empty ()) {
		e.msg (text);
	}
	for (auto const& p : was.nfo ()) {
		e.add_info (p);
	}
}

int64_t
mtime_of (std::string const& path)
{
	struct stat st;
	// -1 stands for a path that cannot be looked at. clear_stale_log () takes it as gone, and
	// scan_ladspa () uses the same value for a library with no known time.
	if (stat (path.c_str (), &st) != 0) {
		return -1;
	}
	return (int64_t) st.st_mtime;
}

/* an LV2 bundle changes with its folder (files added, removed or replaced) or
 * its manifest (written over) */
int64_t
bundle_mtime (std::string const& bundle)
{
	// The later of the two counts: a folder at 100 and a manifest at 250 give 250. Without a
	// manifest its -1 loses and the folder's time stands.
	return std::max (mtime_of (bundle), mtime_of (ZELT::build_path (bundle, "manifest.ttl")));
}

std::string
without_slash (std::string p)
{
	// A lone "/" stays, so the root does not become an empty path.
	while (p.size () > 1 && p.back () == '/') {
		p.pop_back ();
	}
	return p;
}

std::vector<std::string>
split_path (std::string const& p)
{
	std::vector<std::string> out;
	std::stringstream ss (p);
	std::string item;
	while (std::getline (ss, item, ':')) {
		// Empty parts are dropped: "/a::/b" gives two folders, not three.
		if (item.empty ()) continue;
		if (item[0] == '~') {
			// With HOME at /root, "~/.lv2" becomes "/root/.lv2"; without HOME it becomes "/.lv2".
			const char* home = getenv ("HOME");
			item = std::string (home ? home : "") + item.substr (1);
		}
		out.push_back (item);
	}
	return out;
}

/* The scanner that describes a LADSPA library in a process of its own
 * (velmor-ladspa-scan, beside this library): started as a new program, not a
 * copy of this one. A fork of this process could hang in the library's own
 * start-up code, on a lock one of this process's other threads held when it
 * was taken (the library's exit handlers waited on the C library's lock for
 * them), and the scan then waited a minute for it and left it out. */
std::string
ladspa_scanner ()
{
	Dl_info info;
	// dladdr tells which file holds this very function, so the scanner is looked for beside that
	// library wherever it is installed: /opt/v/libx.so gives /opt/v/velmor-ladspa-scan. A name
	// without a slash falls back to the current folder.
	std::string lib = dladdr ((void*) &ladspa_scanner, &info) && info.dli_fname ? info.dli_fname : "";
	const size_t slash = lib.rfind ('/');
	return ZELT::build_path (slash == std::string::npos ? std::string (".") : lib.substr (0, slash), "velmor-ladspa-scan");
}

std::vector<std::string>
split_tabs (std::string const& l)
{
	std::vector<std::string> f;
	size_t s = 0;
	// An empty line still gives one empty field, so a caller can look at f[0] without a check. Two
	// tabs in a row give an empty field between them, which keeps the later fields at their
	// positions.
	while (true) {
		size_t e = l.find ('\t', s);
		f.push_back (l.substr (s, e == std::string::npos ? std::string::npos : e - s));
		if (e == std::string::npos) break;
		s = e + 1;
	}
	return f;
}

std::string
lower (std::string s)
{
	// The unsigned char matters: tolower is undefined for most negative values, which bytes
	// outside ASCII can have as plain char.
	std::transform (s.begin (), s.end (), s.begin (), [] (unsigned char c) { return (char) tolower (c); });
	return s;
}

} /* namespace */

/* ---- the scan log */

XMLNode*
PluginScanLogEntry::state () const
{
	// from_state () reads this back, so the names of the properties and children must stay the
	// same in both.
	XMLNode* n = new XMLNode ("PluginScanLogEntry");
	n->set_property ("type", plugin_type_name (_type));
	n->set_property ("path", _path);
	n->set_property ("result", _result);
	n->add_child ("Log")->add_content (_log);
	for (auto const& i : _info) {
		n->add_child_nocopy (*i->state ());
	}
	return n;
}

std::shared_ptr<PluginScanLogEntry>
PluginScanLogEntry::from_state (XMLNode const& n)
{
	std::string t, path;
	PluginType pt;
	// An entry without a known type or a path is refused whole, since log_entry () finds entries
	// by those two.
	if (!n.get_property ("type", t) || !plugin_type_from_name (t, pt) || !n.get_property ("path", path)) {
		return std::shared_ptr<PluginScanLogEntry> ();
	}
	std::shared_ptr<PluginScanLogEntry> e (new PluginScanLogEntry (pt, path));
	n.get_property ("result", e->_result);
	/* logs written before the ignore list had its own bit marked its entries 0x020 */
	const uint32_t ignored_before = 0x020;
	if (e->_result & ignored_before) {
		// So 0x021 becomes 0x001 with the Ignored bit added; the other bits are kept.
		e->_result = (e->_result & ~ignored_before) | Ignored;
	}
	if (XMLNode const* l = n.child ("Log")) {
		e->_log = l->content ();
	}
	for (auto const* c : n.children ("PluginInfo")) {
		// A plug-in whose description cannot be read is dropped alone; the entry stays.
		if (PluginInfoPtr p = PluginInfo::from_state (*c)) {
			e->_info.push_back (p);
		}
	}
	// Recent means seen by a refresh of this run, and an entry read from disk was not.
	e->_recent = false;
	return e;
}

/* ---- the manager */

PluginManager&
PluginManager::instance ()
{
	static PluginManager m;
	return m;
}

PluginManager::PluginManager ()
{
}

PluginManager::~PluginManager ()
{
	// The scan thread works on this object's members, so it must have ended before they go. The
	// read ahead is waited for as well.
	end_scan ();
	drop_cache_ahead ();
}

void
PluginManager::reset ()
{
	// Done before _lock is taken: the scan thread needs _lock to finish, and waiting for it with
	// the lock held would never end.
	wait_for_scan ();
	std::lock_guard<std::recursive_mutex> lm (_lock);
	drop_cache_ahead ();
	// load_files () reads the files again at the next need, so statuses and tags that were not
	// saved are forgotten.
	_files_loaded = false;
	_scanned = false;
	_ladspa.clear ();
	_lv2.clear ();
	// Makes has_lv2_twin () build its set again.
	++_lv2_serial;
	_log.clear ();
	_statuses.clear ();
	_tags.clear ();
	_stats.clear ();
	_blacklist.clear ();
	_mtimes.clear ();
}

std::string
PluginManager::config_dir ()
{
	return user_config_directory ();
}

std::string
PluginManager::ladspa_search_path ()
{
	const char* p = getenv ("LADSPA_PATH");
	// A variable that is set but empty counts as not set.
	if (p && *p) {
		return p;
	}
	return "~/.ladspa:/usr/local/lib/ladspa:/usr/lib/ladspa";
}

std::string
PluginManager::lv2_search_path ()
{
	const char* p = getenv ("LV2_PATH");
	if (p && *p) {
		return p;
	}
	return "~/.lv2:/usr/local/lib/lv2:/usr/lib/lv2";
}

bool
PluginManager::write (std::string const& name, XMLNode* root) const
{
	XMLTree tree;
	tree.set_root (root);
	std::string err;
	const std::string dir = config_dir ();
	// The folder may not exist yet; if it cannot be made, nothing is written.
	if (!ZELT::make_directories (dir) || !write_file_atomically (ZELT::build_path (dir, name), tree.write_buffer (), &err)) {
		ZELT::error << "cannot write the plug-in file " << name << ": " << err << ZELT::endmsg;
		return false;
	}
	return true;
}

XMLNode*
PluginManager::read (std::string const& name) const
{
	return read_path (ZELT::build_path (config_dir (), name));
}

XMLNode*
PluginManager::read_path (std::string const& path)
{
	// A file that is not there is normal before the first save and gives no warning; one that is
	// there but cannot be read does.
	if (!ZELT::is_regular_file (path)) {
		return nullptr;
	}
	XMLTree tree;
	if (!tree.read (path) || !tree.root ()) {
		ZELT::warning << "the plug-in file " << path << " cannot be read; it is left as it is" << ZELT::endmsg;
		return nullptr;
	}
	// A copy for the caller to own, as the tree ends with this function.
	return new XMLNode (*tree.root ());
}

std::shared_ptr<XMLNode>
PluginManager::file_for_loading (std::string const& name)
{
	// A null found here counts too: the file was read ahead and gave nothing, so it is not looked
	// for again. Each entry is handed out once.
	auto i = _files_ahead.find (name);
	if (i != _files_ahead.end ()) {
		std::shared_ptr<XMLNode> n = i->second;
		_files_ahead.erase (i);
		return n;
	}
	return std::shared_ptr<XMLNode> (read (name));
}

void
PluginManager::load_files ()
{
	// Loading happens once, since a second pass would put the files' values over changes made in
	// memory and add the log entries twice. The caller holds _lock.
	if (_files_loaded) {
		return;
	}
	_files_loaded = true;
	PluginType t;
	if (std::shared_ptr<XMLNode> n = file_for_loading (statuses_file)) {
		for (auto const* c : n->children ("Plugin")) {
			std::string type, id;
			int st;
			// A status outside the range is skipped rather than cast to a value the enum does not
			// name; the plug-in then counts as Normal.
			if (c->get_property ("type", type) && plugin_type_from_name (type, t) && c->get_property ("id", id) && c->get_property ("status", st) && st >= Normal && st <= Concealed) {
				_statuses[Key { t, id }] = (PluginStatusType) st;
			}
		}
	}
	if (std::shared_ptr<XMLNode> n = file_for_loading (tags_file)) {
		for (auto const* c : n->children ("Plugin")) {
			std::string type, id, tags;
			int tt = FromUserFile;
			if (c->get_property ("type", type) && plugin_type_from_name (type, t) && c->get_property ("id", id) && c->get_property ("tags", tags)) {
				c->get_property ("tag-type", tt);
				// A missing tag-type counts as FromUserFile. One out of range is moved to the
				// nearer end, FromPlug or FromGui.
				_tags[Key { t, id }] = std::make_pair (tags, (TagType) std::min<int> (std::max<int> (tt, FromPlug), FromGui));
			}
		}
	}
	if (std::shared_ptr<XMLNode> n = file_for_loading (stats_file)) {
		for (auto const* c : n->children ("Plugin")) {
			std::string type, id;
			Stat s;
			if (c->get_property ("type", type) && plugin_type_from_name (type, t) && c->get_property ("id", id) && c->get_property ("last-use", s.last_use) && c->get_property ("use-count", s.count)) {
				_stats[Key { t, id }] = s;
			}
		}
	}
	if (std::shared_ptr<XMLNode> n = file_for_loading (blacklist_file)) {
		for (auto const* c : n->children ("Ignore")) {
			std::string type, path;
			if (c->get_property ("type", type) && plugin_type_from_name (type, t) && c->get_property ("path", path)) {
				// The key's id is a path here, not a plug-in's id: whole libraries and bundles are
				// ignored.
				_blacklist.insert (Key { t, path });
			}
		}
	}
	if (std::shared_ptr<XMLNode> n = file_for_loading (log_file)) {
		for (auto const* c : n->children ("PluginScanLogEntry")) {
			if (auto e = PluginScanLogEntry::from_state (*c)) {
				_log.push_back (e);
			}
		}
	}
}

bool
PluginManager::cache_valid () const
{
	std::unique_ptr<XMLNode> n { read (cache_file) };
	int v = 0;
	// A file that is missing, cannot be read or carries another version is not valid.
	return n && n->get_property ("version", v) && v == cache_version;
}

bool
PluginManager::read_cache ()
{
	{
		std::lock_guard<std::recursive_mutex> lm (_lock);
		if (_scan_running) {
			return false;
		}
		const bool ahead = _cache_ahead.valid ();
		CacheFile f;
		if (ahead) {
			// get () waits if the read ahead has not finished, and leaves _cache_ahead without a
			// result, so this one is used once.
			f = _cache_ahead.get ();
			_files_ahead = f.files;
		}
		// The other files load even when the cache turns out unusable below, as they do not depend
		// on it.
		load_files ();
		// If the files had been loaded before, the ones read ahead were not used; they are let go
		// here.
		_files_ahead.clear ();
		PluginInfoList l, v;
		if (ahead ? !use_cache_file (f, l, v) : !load_cache (l, v)) {
			return false;
		}
		_ladspa = l;
		_lv2 = v;
		++_lv2_serial;
		/* the log as the last scan left it: nothing new, nothing gone since,
		 * as no scan looked */
		for (auto const& e : _log) {
			seen_unchanged (*e);
		}
	}
	// Raised after _lock is released, so a handler that waits for another thread needing the lock
	// cannot hang.
	PluginListChanged ();
	return true;
}

void
PluginManager::read_cache_ahead ()
{
	std::lock_guard<std::recursive_mutex> lm (_lock);
	// One read ahead at a time, and none during a scan, which may write the cache while it is
	// being read.
	if (_cache_ahead.valid () || _scan_running) {
		return;
	}
	// read_ahead () gets the folder as an argument and touches no members, so it needs no lock
	// while it runs.
	_cache_ahead = std::async (std::launch::async, &PluginManager::read_ahead, config_dir ());
}

PluginManager::CacheFile
PluginManager::read_ahead (std::string const& dir)
{
	CacheFile f = read_cache_file (ZELT::build_path (dir, cache_file));
	for (const char* name : { statuses_file, tags_file, stats_file, blacklist_file, log_file }) {
		// A missing file is kept as a null entry, which tells file_for_loading () that it has been
		// looked for.
		f.files[name] = std::shared_ptr<XMLNode> (read_path (ZELT::build_path (dir, name)));
	}
	return f;
}

void
PluginManager::drop_cache_ahead ()
{
	std::lock_guard<std::recursive_mutex> lm (_lock);
	if (_cache_ahead.valid ()) {
		// Waited for, so nothing still reads the files when a scan goes on to write them.
		_cache_ahead.wait ();
		_cache_ahead = std::future<CacheFile> ();
	}
	_files_ahead.clear ();
}

PluginManager::CacheFile
PluginManager::read_cache_file (std::string const& path)
{
	CacheFile f;
	std::unique_ptr<XMLNode> root { read_path (path) };
	if (!root) {
		return f;
	}
	XMLNode const& n = *root;
	int v = 0;
	// f.valid is still false here, so a cache of another version counts as no cache at all.
	if (!n.get_property ("version", v) || v != cache_version) {
		return f;
	}
	for (auto const* c : n.children ("PluginInfo")) {
		PluginInfoPtr p = PluginInfo::from_state (*c);
		if (!p) continue;
		(p->type == LADSPA ? f.ladspa : f.lv2).push_back (p);
	}
	for (auto const* c : n.children ("File")) {
		std::string path;
		int64_t t;
		if (c->get_property ("path", path) && c->get_property ("mtime", t)) {
			// These are the times that scan_ladspa () and lv2_from_cache () compare with the disk.
			f.mtimes[path] = t;
		}
	}
	f.valid = true;
	return f;
}

bool
PluginManager::use_cache_file (CacheFile& f, PluginInfoList& ladspa, PluginInfoList& lv2)
{
	if (!f.valid) {
		return false;
	}
	// Added to the end, so callers pass empty lists. A file that is not valid has changed nothing
	// by now.
	ladspa.insert (ladspa.end (), f.ladspa.begin (), f.ladspa.end ());
	lv2.insert (lv2.end (), f.lv2.begin (), f.lv2.end ());
	for (auto const& m : f.mtimes) {
		_mtimes[m.first] = m.second;
	}
	return true;
}

bool
PluginManager::load_cache (PluginInfoList& ladspa, PluginInfoList& lv2) const
{
	CacheFile f = read_cache_file (ZELT::build_path (config_dir (), cache_file));
	// Const for its callers, yet it fills _mtimes through use_cache_file (), so _lock must be
	// held.
	return const_cast<PluginManager*> (this)->use_cache_file (f, ladspa, lv2);
}

void
PluginManager::save_cache () const
{
	// The plug-ins are written together with the times of their files; without its time, a library
	// would be read again at the next refresh. The caller holds _lock.
	XMLNode* root = new XMLNode ("PluginCache");
	root->set_property ("version", cache_version);
	for (auto const& l : { &_ladspa, &_lv2 }) {
		for (auto const& p : *l) {
			root->add_child_nocopy (*p->state ());
		}
	}
	for (auto const& m : _mtimes) {
		XMLNode* f = root->add_child ("File");
		f->set_property ("path", m.first);
		f->set_property ("mtime", m.second);
	}
	write (cache_file, root);
}

void
PluginManager::save_scan_log () const
{
	XMLNode* root = new XMLNode ("PluginScanLog");
	for (auto const& e : _log) {
		root->add_child_nocopy (*e->state ());
	}
	write (log_file, root);
}

std::shared_ptr<PluginScanLogEntry>
PluginManager::log_entry (PluginType t, std::string const& path)
{
	// There is one entry for each type and path, so a scan updates the entry the log already has
	// instead of adding a second. The caller holds _lock.
	for (auto const& e : _log) {
		if (e->type () == t && e->path () == path) {
			return e;
		}
	}
	std::shared_ptr<PluginScanLogEntry> e (new PluginScanLogEntry (t, path));
	_log.push_back (e);
	return e;
}

void
PluginManager::scan_log (std::vector<std::shared_ptr<PluginScanLogEntry>>& out) const
{
	std::lock_guard<std::recursive_mutex> lm (_lock);
	// The list is copied, while the entries themselves are shared with the scans.
	out = _log;
}

namespace {

/* whether a file of a bundle holds a text */
bool
bundle_mentions (std::string const& bundle, std::string const& text)
{
	bool found = false;
	if (DIR* d = opendir (bundle.c_str ())) {
		while (!found) {
			struct dirent* de = readdir (d);
			if (!de) {
				break;
			}
			const std::string n = de->d_name;
			std::string content;
			// The length test leaves out a file named just ".ttl".
			if (n.size () > 4 && n.compare (n.size () - 4, 4, ".ttl") == 0 && ZELT::read_file (ZELT::build_path (bundle, n), content)) {
				found = content.find (text) != std::string::npos;
			}
		}
		closedir (d);
	}
	return found;
}

/* the line of a log that holds a text, without its line break */
std::string
line_with (std::string const& log, std::string const& text)
{
	const size_t at = log.find (text);
	if (at == std::string::npos) {
		return std::string ();
	}
	const size_t from = log.rfind ('\n', at);
	const size_t to = log.find ('\n', at);
	// For the log "a\nbad x\nc" and the text "x", from is 1 and to is 7, so b is 2 and the five
	// characters "bad x" are returned.
	const size_t b = from == std::string::npos ? 0 : from + 1;
	return log.substr (b, to == std::string::npos ? std::string::npos : to - b);
}

} // namespace

std::string
PluginManager::scan_failure (PluginType t, std::string const& unique_id, std::string& where) const
{
	// An empty id would be found in any text, since find () of an empty string succeeds at once.
	if (unique_id.empty ()) {
		return std::string ();
	}
	std::vector<std::shared_ptr<PluginScanLogEntry>> log;
	scan_log (log);
	/* a library or bundle that named the plug-in and said what was wrong with it */
	for (auto const& e : log) {
		if (e->type () != t || !(e->result () & PluginScanLogEntry::Error)) continue;
		// LADSPA ids are numbers, so they are looked for in quotes: 104 would otherwise match
		// inside 1043.
		const std::string line = line_with (e->log (), t == LV2 ? unique_id : "\"" + unique_id + "\"");
		if (!line.empty ()) {
			where = e->path ();
			return line;
		}
	}
	/* an LV2 bundle none of whose plug-ins could be read, one of whose files names it */
	if (t == LV2) {
		for (auto const& e : log) {
			// Bundles that gave at least one plug-in are passed over: their messages were searched
			// line by line above.
			if (e->type () != LV2 || !(e->result () & PluginScanLogEntry::Error) || !e->nfo ().empty ()) continue;
			if (bundle_mentions (e->path (), unique_id)) {
				where = e->path ();
				// The whole message is given, as no line of it names the plug-in.
				std::string m = e->log ();
				while (!m.empty () && m.back () == '\n') {
					m.pop_back ();
				}
				return m;
			}
		}
	}
	return std::string ();
}

/* ---- scanning */

bool
PluginManager::scan_ladspa_library (std::string const& path, PluginScanLogEntry& log, PluginInfoList& out)
{
	// Starts the scanner with the library's path, reads its lines from a pipe until the pipe
	// closes, then collects its exit status and turns the lines into plug-ins. Returns whether
	// there were any; what went wrong goes to the log entry.
	int fds[2];
	// Both ends close when another program starts, so a process started elsewhere at the same
	// moment does not keep the pipe open.
	if (pipe2 (fds, O_CLOEXEC) != 0) {
		log.add (PluginScanLogEntry::Error);
		log.msg (std::string ("cannot start the scan: ") + strerror (errno));
		return false;
	}
	/* the scanner writes on its descriptor 3; it keeps its standard output and
	 * error (what a library says as it loads goes to the log as before) and no
	 * other of this process's files */
	if (fds[1] == 3) {
		/* (a descriptor put on itself would keep its close-on-exec) */
		const int moved = fcntl (3, F_DUPFD_CLOEXEC, 4);
		close (3);
		fds[1] = moved;
		if (moved < 0) {
			close (fds[0]);
			log.add (PluginScanLogEntry::Error);
			log.msg (std::string ("cannot start the scan: ") + strerror (errno));
			return false;
		}
	}
	const std::string scanner = ladspa_scanner ();
	posix_spawn_file_actions_t fa;
	posix_spawn_file_actions_init (&fa);
	posix_spawn_file_actions_adddup2 (&fa, fds[1], 3);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 34)
	// The actions run in the order they were added, so descriptor 3 is in place before everything
	// from 4 up is closed in the scanner.
	posix_spawn_file_actions_addclosefrom_np (&fa, 4);
#endif
	/* with the signals as a program starts with them, whatever this thread blocks */
	posix_spawnattr_t attr;
	posix_spawnattr_init (&attr);
	sigset_t all, none;
	sigfillset (&all);
	sigemptyset (&none);
	posix_spawnattr_setsigdefault (&attr, &all);
	posix_spawnattr_setsigmask (&attr, &none);
	posix_spawnattr_setflags (&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
	char* const argv[] = { const_cast<char*> (scanner.c_str ()), const_cast<char*> (path.c_str ()), nullptr };
	pid_t pid = -1;
	// posix_spawn returns its error number instead of relying on errno, hence strerror (spawned)
	// below.
	const int spawned = posix_spawn (&pid, scanner.c_str (), &fa, &attr, argv, environ);
	posix_spawn_file_actions_destroy (&fa);
	posix_spawnattr_destroy (&attr);
	// Our copy of the writing end must go, or read () would never report the end when the scanner
	// exits.
	close (fds[1]);
	if (spawned != 0) {
		close (fds[0]);
		log.add (PluginScanLogEntry::Error);
		log.msg ("cannot start the scan (" + scanner + "): " + strerror (spawned));
		return false;
	}

	// In tenths of a second: 150 is 15 seconds.
	const uint32_t timeout_ds = Config ? Config->get_plugin_scan_timeout () : 150;
	const auto start = std::chrono::steady_clock::now ();
	std::string text;
	bool timed_out = false;
	bool cancelled = false;
	while (true) {
		struct pollfd pfd = { fds[0], POLLIN, 0 };
		// Waits a tenth of a second at most, so a cancel is noticed soon even when the library
		// says nothing.
		const int r = poll (&pfd, 1, 100);
		const int elapsed_ds = (int) (std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now () - start).count () / 100);
		if (r > 0) {
			char buf[4096];
			const ssize_t n = ::read (fds[0], buf, sizeof (buf));
			if (n > 0) {
				text.append (buf, n);
				continue;
			}
			// 0 is the end of the text: the scanner closed its end or exited. An interrupted read
			// is tried again on the next round.
			if (n == 0 || (n < 0 && errno != EINTR)) {
				break;
			}
		}
		// With a timeout of 150 and 20 spent, _tick is 130; with the timeout off it is -20. max
		// keeps it away from 0, which means that no library is being read.
		_tick = _enable_scan_timeout ? std::max (1, (int) timeout_ds - elapsed_ds) : -std::max (1, elapsed_ds);
		if (_cancel_scan_one || _cancel_scan_all) {
			cancelled = true;
			break;
		}
		if (_enable_scan_timeout && elapsed_ds >= (int) timeout_ds) {
			timed_out = true;
			break;
		}
		/* a library that never answers is given up after a minute at most */
		if (elapsed_ds > 600) {
			// Reached with the timeout off or set above 600 tenths; a shorter one has ended the
			// loop above.
			timed_out = true;
			break;
		}
	}
	close (fds[0]);
	// Killed outright, since a library that hangs may not react to a milder signal. When the text
	// ended normally, the scanner is left to exit by itself.
	if (timed_out || cancelled) {
		kill (pid, SIGKILL);
	}
	int status = 0;
	// The scanner is collected whichever way the loop ended, or it would stay behind as a zombie.
	// A wait broken by a signal is taken up again.
	while (waitpid (pid, &status, 0) < 0 && errno == EINTR) {
	}
	_tick = 0;
	// Tested before the signal below: the scanner was killed from here, so WIFSIGNALED would call
	// a skipped or late library crashed.
	if (cancelled) {
		log.add (PluginScanLogEntry::Skipped);
		log.msg ("skipped");
		return false;
	}
	if (timed_out) {
		log.add (PluginScanLogEntry::TimeOut);
		log.msg ("the library did not finish describing itself in time");
		return false;
	}
	// What the library listed before it crashed is not used.
	if (WIFSIGNALED (status)) {
		log.add (PluginScanLogEntry::Error | PluginScanLogEntry::Crashed);
		log.msg (std::string ("the library crashed while being scanned (") + strsignal (WTERMSIG (status)) + "); it is left out");
		return false;
	}
	std::stringstream ss (text);
	std::string line;
	bool any = false;
	while (std::getline (ss, line)) {
		std::vector<std::string> f = split_tabs (line);
		if (f[0] == "E") {
			log.add (PluginScanLogEntry::Error);
			log.msg ("cannot load the library: " + (f.size () > 1 ? f[1] : std::string ()));
			continue;
		}
		// The fields are the tag, index, id, one not read here, name, maker, audio inputs and
		// audio outputs. So "P", 0, 1043, x, Amp, Me, 1, 2 is plug-in 1043 with one input and two
		// outputs. Lines of another shape are passed over.
		if (f[0] != "P" || f.size () != 8) {
			continue;
		}
		PluginInfoPtr p (new LadspaPluginInfo);
		p->path = path;
		p->index = (uint32_t) strtoul (f[1].c_str (), nullptr, 10);
		p->unique_id = f[2];
		p->name = f[4];
		p->creator = f[5];
		p->n_inputs.set_audio ((uint32_t) strtoul (f[6].c_str (), nullptr, 10));
		p->n_outputs.set_audio ((uint32_t) strtoul (f[7].c_str (), nullptr, 10));
		p->category = "Unknown";
		out.push_back (p);
		log.add_info (p);
		log.msg ("found \"" + p->name + "\" (" + p->unique_id + ")");
		describe_verbosely (log, *p);
		any = true;
	}
	// An "E" line has already told why, so a bad exit status adds nothing then. Plug-ins listed
	// before the failure are kept.
	if (WIFEXITED (status) && WEXITSTATUS (status) != 0 && !(log.result () & PluginScanLogEntry::Error)) {
		log.add (PluginScanLogEntry::Error);
		log.msg ("the scan ended with status " + std::to_string (WEXITSTATUS (status)));
	}
	if (!any && !(log.result () & PluginScanLogEntry::Error)) {
		log.add (PluginScanLogEntry::Incompatible);
		log.msg ("the library holds no LADSPA plug-in");
	}
	return any;
}

void
PluginManager::scan_ladspa (bool cache_only, std::vector<std::shared_ptr<PluginScanLogEntry>>& log, PluginInfoList& out)
{
	// Each library goes one of three ways: ignored, taken over from the cached list, or described
	// anew by the scanner. _lock is held for the look-ups but not while a library is scanned, so
	// others can read the lists meanwhile.
	for (std::string const& dir : split_path (ladspa_search_path ())) {
		DIR* d = opendir (dir.c_str ());
		if (!d) continue;
		std::vector<std::string> files;
		while (struct dirent* e = readdir (d)) {
			const std::string n = e->d_name;
			if (n.size () > 3 && n.compare (n.size () - 3, 3, ".so") == 0) {
				files.push_back (ZELT::build_path (dir, n));
			}
		}
		closedir (d);
		// readdir gives no fixed order; sorting makes the lists and the log come out the same each
		// time.
		std::sort (files.begin (), files.end ());
		for (std::string const& f : files) {
			if (_cancel_scan_all) {
				return;
			}
			std::shared_ptr<PluginScanLogEntry> e;
			PluginInfoList cached;
			bool blacklisted;
			int64_t known;
			{
				std::lock_guard<std::recursive_mutex> lm (_lock);
				e = log_entry (LADSPA, f);
				blacklisted = _blacklist.count (Key { LADSPA, f }) > 0;
				auto m = _mtimes.find (f);
				// -1 marks a library with no known time: a new one, or one whose time was erased
				// to have it scanned again.
				known = m == _mtimes.end () ? -1 : m->second;
				for (auto const& p : _ladspa) {
					if (p->path == f) cached.push_back (p);
				}
			}
			// Nothing goes to out, so the library's plug-ins leave the list when the scan ends.
			if (blacklisted) {
				e->reset ();
				e->add (PluginScanLogEntry::Ignored);
				e->msg ("ignored (on the ignore list)");
				log.push_back (e);
				continue;
			}
			const int64_t mt = mtime_of (f);
			// A library that gave no plug-in is scanned again even when its time is unchanged,
			// because cached is empty for it.
			if (cache_only && known == mt && !cached.empty ()) {
				out.insert (out.end (), cached.begin (), cached.end ());
				seen_unchanged (*e);
				// The log may have been lost or hold no plug-ins for this library; the entry then
				// gets them from the cached list.
				if (e->nfo ().empty ()) {
					for (auto const& p : cached) e->add_info (p);
				}
				log.push_back (e);
				continue;
			}
			tell_scan ("LADSPA", f, true);
			// Cleared for each library, so a skip does not carry over to the next one.
			_cancel_scan_one = false;
			const bool was_known = known >= 0;
			e->reset ();
			// The results gather in an entry of their own and then join e, together with New or
			// Updated.
			PluginScanLogEntry fresh (LADSPA, f);
			PluginInfoList found;
			scan_ladspa_library (f, fresh, found);
			// No known time gives New. A known time of 100 against 200 on disk gives Updated. The
			// same time, as in a full scan of an unchanged library, gives neither.
			e->add (fresh.result () | (was_known ? (known != mt ? PluginScanLogEntry::Updated : 0) : PluginScanLogEntry::New));
			e->msg (fresh.log ());
			for (auto const& p : found) e->add_info (p);
			out.insert (out.end (), found.begin (), found.end ());
			{
				std::lock_guard<std::recursive_mutex> lm (_lock);
				// Noted even when nothing was found, so the next scan does not call the library
				// new.
				_mtimes[f] = mt;
			}
			log.push_back (e);
		}
	}
}

bool
PluginManager::lv2_from_cache (std::vector<std::shared_ptr<PluginScanLogEntry>>& log, PluginInfoList& out)
{
	// All or nothing: a bundle that is new or changed, or a cached plug-in whose bundle went,
	// sends scan_lv2 () to read all of them. log and out are untouched when this returns false.
	std::lock_guard<std::recursive_mutex> lm (_lock);
	if (_lv2.empty ()) {
		return false;
	}
	std::map<std::string, int64_t> now;
	for (std::string const& dir : split_path (lv2_search_path ())) {
		DIR* d = opendir (dir.c_str ());
		if (!d) continue;
		while (struct dirent* de = readdir (d)) {
			const std::string n = de->d_name;
			if (n.size () >= 5 && n.compare (n.size () - 4, 4, ".lv2") == 0) {
				// The slash at the end is dropped here and from the cached paths below, so that
				// the two can be compared.
				const std::string b = without_slash (ZELT::build_path (dir, n));
				now[b] = bundle_mtime (b);
			}
		}
		closedir (d);
	}
	/* each bundle there as the last scan saw it, and every cached plug-in's bundle still there */
	for (auto const& b : now) {
		auto m = _mtimes.find (b.first);
		if (m == _mtimes.end ()) {
			// The scan can store a bundle with a slash at the end, so "/a/b.lv2" is also looked
			// for as "/a/b.lv2/".
			m = _mtimes.find (b.first + "/");
		}
		if (m == _mtimes.end () || m->second != b.second) {
			return false;
		}
	}
	for (auto const& p : _lv2) {
		if (!now.count (without_slash (p->path))) {
			return false;
		}
	}
	/* (each of them looked at now, and found as the scan left it) */
	for (auto const& e : _log) {
		if (e->type () == LV2 && now.count (without_slash (e->path ()))) {
			seen_unchanged (*e);
			log.push_back (e);
		}
	}
	out = _lv2;
	return true;
}

namespace {

struct TurtleErrors {
	std::string first;
};

SerdStatus
note_turtle_error (void* handle, SerdError const* err)
{
	TurtleErrors* t = static_cast<TurtleErrors*> (handle);
	// Only the first error is kept, since those after it often follow from it.
	if (t->first.empty ()) {
		char text[512];
		va_list args;
		// vsnprintf uses up the list it is given, and this one belongs to the caller.
		va_copy (args, *err->args);
		vsnprintf (text, sizeof (text), err->fmt, args);
		va_end (args);
		std::string m = text;
		while (!m.empty () && (m.back () == '\n' || m.back () == ' ')) {
			m.pop_back ();
		}
		// Gives file, line, column and text, as in "/a/x.ttl:12:5: bad verb".
		t->first = std::string (err->filename ? (char const*) err->filename : "") + ":" + std::to_string (err->line) + ":"
		         + std::to_string (err->col) + ": " + m;
	}
	// The kept text is what lv2_bundle_data_fault () looks at, so success here does not hide the
	// error.
	return SERD_SUCCESS;
}

/* Why a bundle that gave no plug-in is faulty, or "" when it is plain data:
 * a bundle needs its manifest, and every Turtle file in it must read. */
std::string
lv2_bundle_data_fault (std::string const& bundle)
{
	const std::string manifest = ZELT::build_path (bundle, "manifest.ttl");
	if (!ZELT::is_regular_file (manifest)) {
		return "it has no manifest.ttl";
	}
	std::vector<std::string> files;
	if (DIR* d = opendir (bundle.c_str ())) {
		while (struct dirent* de = readdir (d)) {
			const std::string n = de->d_name;
			if (n.size () > 4 && n.compare (n.size () - 4, 4, ".ttl") == 0) {
				files.push_back (ZELT::build_path (bundle, n));
			}
		}
		closedir (d);
	}
	// Sorted, so that of two faulty files the same one is named each time.
	std::sort (files.begin (), files.end ());
	for (std::string const& f : files) {
		TurtleErrors errors;
		SerdReader* reader = serd_reader_new (SERD_TURTLE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
		serd_reader_set_error_sink (reader, note_turtle_error, &errors);
		// Stays as it is when the file cannot be opened, which then counts as a fault.
		SerdStatus st = SERD_ERR_UNKNOWN;
		if (FILE* fh = fopen (f.c_str (), "rb")) {
			st = serd_reader_read_file_handle (reader, fh, (uint8_t const*) f.c_str ());
			fclose (fh);
		}
		serd_reader_free (reader);
		// Either sign is enough: note_turtle_error () answers success, so the status alone could
		// miss an error that the reader got past.
		if (st != SERD_SUCCESS || !errors.first.empty ()) {
			return errors.first.empty () ? f + " cannot be read" : errors.first;
		}
	}
	return std::string ();
}

} // namespace

void
PluginManager::scan_lv2 (bool cache_only, std::vector<std::shared_ptr<PluginScanLogEntry>>& log, PluginInfoList& out)
{
	/* with the cache read, bundles that did not change need no reading again */
	if (cache_only && lv2_from_cache (log, out)) {
		return;
	}
	/* LV2 bundles are data: lilv reads them (no plug-in code runs); lilv itself
	 * follows LV2_PATH or its standard folders */
	tell_scan ("LV2", "LV2 bundles", false);
	std::shared_ptr<LV2World> w = LV2World::reload ();
	// Held for the whole pass, as everything read through lilv below belongs to this world.
	std::lock_guard<std::recursive_mutex> wl (w->lock);
	LilvPlugins const* plugins = lilv_world_get_all_plugins (w->world);
	std::map<std::string, std::shared_ptr<PluginScanLogEntry>> bundles;
	LilvNode* rdf_type = lilv_new_uri (w->world, LILV_NS_RDF "type");
	LilvNode* lv2_plugin = lilv_new_uri (w->world, LV2_CORE__Plugin);
	LILV_FOREACH (plugins, i, plugins)
	{
		if (_cancel_scan_all) {
			break;
		}
		LilvPlugin const* p = lilv_plugins_get (plugins, i);
		char* bpath = lilv_file_uri_parse (lilv_node_as_uri (lilv_plugin_get_bundle_uri (p)), nullptr);
		// lilv_file_uri_parse gives null for a bundle that is not a local file; its URI then
		// serves as the path.
		const std::string bundle = bpath ? bpath : lilv_node_as_uri (lilv_plugin_get_bundle_uri (p));
		lilv_free (bpath);
		// A reference into the map, so setting e also fills the map. The plug-ins of one bundle
		// share one entry, which is reset at the first of them and not again, or the messages of
		// the earlier ones would be lost.
		std::shared_ptr<PluginScanLogEntry>& e = bundles[bundle];
		if (!e) {
			std::lock_guard<std::recursive_mutex> lm (_lock);
			e = log_entry (LV2, bundle);
			const bool was_known = _mtimes.count (bundle) > 0;
			e->reset ();
			e->add (was_known ? 0 : PluginScanLogEntry::New);
			// Noted for the next lv2_from_cache (), whatever becomes of the bundle's plug-ins.
			_mtimes[bundle] = bundle_mtime (bundle);
			log.push_back (e);
		}
		const std::string uri = lilv_node_as_uri (lilv_plugin_get_uri (p));
		{
			std::lock_guard<std::recursive_mutex> lm (_lock);
			if (_blacklist.count (Key { LV2, bundle })) {
				e->add (PluginScanLogEntry::Ignored);
				continue;
			}
		}
		LilvNode* name = lilv_plugin_get_name (p);
		if (!name || !lilv_plugin_verify (p)) {
			/* malformed data: a plug-in without the statements every plug-in has */
			e->add (PluginScanLogEntry::Error | PluginScanLogEntry::Incompatible);
			// lilv says that the data cannot be used but not why; reading the files with serd can
			// give the place.
			const std::string fault = lv2_bundle_data_fault (bundle);
			e->msg ("the description of " + uri + " is incomplete or malformed" + (fault.empty () ? std::string () : " (" + fault + ")") + "; it is left out");
			lilv_node_free (name);
			continue;
		}
		{
			/* the code the data describes must be there, or the plug-in cannot run */
			LilvNode const* lib = lilv_plugin_get_library_uri (p);
			char* lpath = lib ? lilv_file_uri_parse (lilv_node_as_uri (lib), nullptr) : nullptr;
			// Empty when the data names no library, or names one that is not a local file.
			const std::string binary = lpath ? lpath : std::string ();
			lilv_free (lpath);
			struct stat st;
			if (binary.empty () || ::stat (binary.c_str (), &st) != 0 || !S_ISREG (st.st_mode)) {
				e->add (PluginScanLogEntry::Error | PluginScanLogEntry::Incompatible);
				e->msg (binary.empty () ? "the description of " + uri + " names no binary; it is left out"
				                        : "the binary of " + uri + " is missing from the bundle (\"" + binary + "\"); it is left out");
				lilv_node_free (name);
				continue;
			}
		}
		PluginInfoPtr info (new LV2PluginInfo);
		info->unique_id = uri;
		info->name = lilv_node_as_string (name);
		lilv_node_free (name);
		info->path = bundle;
		if (LilvNode* a = lilv_plugin_get_author_name (p)) {
			info->creator = lilv_node_as_string (a);
			lilv_node_free (a);
		}
		/* the most telling class: the plug-in's own (an EQ) rather than "Plugin" */
		LilvPluginClass const* cls = lilv_plugin_get_class (p);
		std::string category;
		if (LilvNodes* types = lilv_plugin_get_value (p, rdf_type)) {
			// The first type that lilv knows as a class wins and ends the search, even over a
			// short name taken from an earlier type.
			LILV_FOREACH (nodes, t, types)
			{
				LilvNode const* type = lilv_nodes_get (types, t);
				if (lilv_node_equals (type, lv2_plugin)) continue;
				if (LilvPluginClass const* c = lilv_plugin_classes_get_by_uri (lilv_world_get_plugin_classes (w->world), type)) {
					cls = c;
					category = lilv_node_as_string (lilv_plugin_class_get_label (c));
					break;
				}
				/* a class whose description is not installed: its name ("EQPlugin" is "EQ") */
				std::string u = lilv_node_as_uri (type);
				// Keeps what follows the last "#" or "/". With neither, npos + 1 is 0 and the
				// whole text stays.
				u = u.substr (u.find_last_of ("#/") + 1);
				// More than 6, so a class named just "Plugin" does not become empty.
				if (u.size () > 6 && u.compare (u.size () - 6, 6, "Plugin") == 0) {
					u.resize (u.size () - 6);
				}
				if (category.empty () && !u.empty ()) {
					category = u;
				}
			}
			lilv_nodes_free (types);
		}
		if (category.empty ()) {
			category = cls ? lilv_node_as_string (lilv_plugin_class_get_label (cls)) : "Unknown";
		}
		info->category = category;
		uint32_t ain = 0, aout = 0, min = 0, mout = 0;
		// Audio ports and atom ports that take MIDI are counted; control and other ports leave the
		// numbers as they are.
		for (uint32_t k = 0; k < lilv_plugin_get_num_ports (p); ++k) {
			LilvPort const* port = lilv_plugin_get_port_by_index (p, k);
			const bool in = lilv_port_is_a (p, port, w->lv2_InputPort);
			if (lilv_port_is_a (p, port, w->lv2_AudioPort)) {
				(in ? ain : aout)++;
			} else if (lilv_port_is_a (p, port, w->atom_AtomPort) && lilv_port_supports_event (p, port, w->midi_MidiEvent)) {
				(in ? min : mout)++;
			}
		}
		info->n_inputs = ChanCount (DataType::AUDIO, ain);
		info->n_inputs.set_midi (min);
		info->n_outputs = ChanCount (DataType::AUDIO, aout);
		info->n_outputs.set_midi (mout);
		LilvNode const* cls_uri = cls ? lilv_plugin_class_get_uri (cls) : nullptr;
		info->instrument = cls_uri && lilv_node_equals (cls_uri, w->lv2_InstrumentPlugin);
		if (!info->instrument) {
			/* the class object needs the core vocabulary loaded; the plug-in's
			 * own data says it as well */
			if (LilvNodes* types = lilv_plugin_get_value (p, rdf_type)) {
				info->instrument = lilv_nodes_contains (types, w->lv2_InstrumentPlugin);
				lilv_nodes_free (types);
			}
		}
		out.push_back (info);
		e->add_info (info);
		e->msg ("found \"" + info->name + "\"");
		describe_verbosely (*e, *info);
	}
	lilv_node_free (rdf_type);
	lilv_node_free (lv2_plugin);
	/* bundles that gave no plug-in: data only, or data that could not be read */
	for (std::string const& dir : split_path (lv2_search_path ())) {
		DIR* d = opendir (dir.c_str ());
		if (!d) continue;
		while (struct dirent* de = readdir (d)) {
			const std::string n = de->d_name;
			// At least five characters, so a folder named just ".lv2" is not taken for a bundle.
			if (n.size () < 5 || n.compare (n.size () - 4, 4, ".lv2") != 0) continue;
			// The slash gives the path the form of lilv's own bundle paths, so that the log and
			// _mtimes keep one key for a bundle.
			const std::string bundle = ZELT::build_path (dir, n) + "/";
			if (bundles.count (bundle) || bundles.count (ZELT::build_path (dir, n))) continue;
			std::lock_guard<std::recursive_mutex> lm (_lock);
			std::shared_ptr<PluginScanLogEntry> e = log_entry (LV2, bundle);
			e->reset ();
			const std::string fault = lv2_bundle_data_fault (bundle);
			if (fault.empty ()) {
				/* a vocabulary, presets or other data other plug-ins use: nothing wrong */
				e->msg ("this bundle holds data only (no plug-in)");
			} else {
				e->add (PluginScanLogEntry::Error | PluginScanLogEntry::Incompatible);
				e->msg ("no plug-in could be read from this bundle: " + fault);
			}
			// Bundles without plug-ins get a time as well. Otherwise lv2_from_cache () would find
			// them unknown at each refresh and have every bundle read again.
			_mtimes[bundle] = bundle_mtime (bundle);
			log.push_back (e);
		}
		closedir (d);
	}
}

void
PluginManager::scan (bool cache_only)
{
	{
		// Works in three steps: load what the disk knows, scan into lists of its own, then put the
		// results in place under _lock. Until that last step, those who ask for the lists get the
		// old ones and not a mixture.
		std::lock_guard<std::recursive_mutex> lm (_lock);
		load_files ();
		// A full scan takes no plug-ins from the cached lists, so it does not load them.
		if (cache_only && _ladspa.empty () && _lv2.empty ()) {
			PluginInfoList l, v;
			if (load_cache (l, v)) {
				_ladspa = l;
				_lv2 = v;
				++_lv2_serial;
			}
		}
	}
	std::vector<std::shared_ptr<PluginScanLogEntry>> log;
	PluginInfoList ladspa, lv2;
	scan_ladspa (cache_only, log, ladspa);
	if (!_cancel_scan_all) {
		scan_lv2 (cache_only, log, lv2);
	}
	std::lock_guard<std::recursive_mutex> lm (_lock);
	if (_cancel_scan_all) {
		/* what was found so far replaces nothing: the lists stay whole */
		if (_ladspa.empty () && _lv2.empty ()) {
			// With nothing listed before, the part that was found is used.
			_ladspa = ladspa;
			_lv2 = lv2;
			++_lv2_serial;
		}
	} else {
		_ladspa = ladspa;
		_lv2 = lv2;
		++_lv2_serial;
		/* what this scan did not come across is stale: its file went, or
		 * is off the search path now */
		std::set<PluginScanLogEntry const*> seen;
		for (auto const& e : log) {
			seen.insert (e.get ());
		}
		for (auto const& e : _log) {
			if (!seen.count (e.get ())) {
				e->set_recent (false);
			}
		}
	}
	// Set after a cancelled scan too, so find_plugin () does not start a scan for each unknown id.
	_scanned = true;
	// While the manager is ending the scan, nothing is written and the files on disk stay as they
	// were.
	if (!_ending) {
		save_cache ();
		save_scan_log ();
	}
}

void
PluginManager::tell_scan (std::string const& kind, std::string const& plugin, bool can_cancel)
{
	if (!_ending) {
		PluginScanMessage (kind, plugin, can_cancel);
	}
}

void
PluginManager::refresh (bool cache_only)
{
	// Another scan is already running, so this one waits for it instead. cache_only has no effect
	// then, as that scan runs with its own setting.
	if (!start_refresh (cache_only)) {
		wait_for_scan ();
		return;
	}
	/* a tick every 100 ms while it runs; a quick scan (from the cache) returns at once */
	std::unique_lock<std::mutex> lm (_scan_end_lock);
	while (!_scan_end.wait_for (lm, std::chrono::milliseconds (100), [this] { return !_scan_running.load (); })) {
		// Unlocked while the handlers run: the scan thread takes this lock to report its end and
		// would have to wait for them.
		lm.unlock ();
		PluginScanTimeout (_tick.load ());
		lm.lock ();
	}
	lm.unlock ();
	// Joins the thread, so the handlers of PluginListChanged, which it calls after the scan has
	// ended, are done before this returns.
	wait_for_scan ();
}

bool
PluginManager::start_refresh (bool cache_only)
{
	bool expected = false;
	// The test and the change are one atomic step, so of two threads asking at once one starts a
	// scan and the other gets false.
	if (!_scan_running.compare_exchange_strong (expected, true)) {
		return false;
	}
	if (_scan_thread.joinable ()) {
		// The last scan's thread must be joined even when its work is done: assigning a new thread
		// to one still joinable ends the program.
		_scan_thread.join ();
	}
	/* the scan reads the cache itself, and may write it */
	drop_cache_ahead ();
	/* a cancel asked for before this scan does not end it */
	_cancel_scan_all = false;
	_cancel_scan_one = false;
	_ending = false;
	_scan_thread = std::thread ([this, cache_only] () {
		scan (cache_only);
		_cancel_scan_all = false;
		_cancel_scan_one = false;
		tell_scan ("closeme", "", false);
		{
			// Changed under the lock, so a waiter that has just tested the flag and is about to
			// sleep cannot miss the notice.
			std::lock_guard<std::mutex> lm (_scan_end_lock);
			_scan_running = false;
		}
		_scan_end.notify_all ();
		/* (the next scan joins this thread before it starts) */
		if (!_ending) {
			// By now the flag is cleared and no lock is held, so a handler can fetch the new
			// lists.
			PluginListChanged ();
		}
	});
	return true;
}

void
PluginManager::end_scan ()
{
	{
		std::lock_guard<std::mutex> lm (_scan_end_lock);
		if (_scan_running) {
			// _ending keeps the cut-off scan from saving and from calling the handlers;
			// _cancel_scan_all makes its loops stop at the next library or plug-in.
			_ending = true;
			_cancel_scan_all = true;
		}
	}
	wait_for_scan ();
}

void
PluginManager::wait_for_scan ()
{
	{
		std::unique_lock<std::mutex> lm (_scan_end_lock);
		_scan_end.wait (lm, [this] { return !_scan_running.load (); });
	}
	// A handler of PluginListChanged can come here on the scan thread itself, and a thread cannot
	// join itself.
	if (_scan_thread.joinable () && _scan_thread.get_id () != std::this_thread::get_id ()) {
		_scan_thread.join ();
	}
}

PluginInfoList
PluginManager::ladspa_plugin_info ()
{
	std::lock_guard<std::recursive_mutex> lm (_lock);
	// A copy, so the caller needs no lock while a scan puts a new list in place.
	return _ladspa;
}

PluginInfoList
PluginManager::lv2_plugin_info ()
{
	std::lock_guard<std::recursive_mutex> lm (_lock);
	return _lv2;
}

PluginInfoList
PluginManager::lua_plugin_info ()
{
	PluginInfoList l;
	for (LuaScriptInfoPtr const& s : LuaScripting::instance ().scripts (LuaScriptInfo::DSP)) {
		std::shared_ptr<LuaPluginInfo> i (new LuaPluginInfo ());
		i->path = s->path;
		// Scripts are read anew at each call, and one that cannot be read is left out.
		if (i->read_script ()) {
			l.push_back (i);
		}
	}
	// Drops any reasons noted while reading the scripts, so that they do not appear as the reason
	// of a later load.
	PluginLoadFailure::clear ();
	return l;
}

PluginInfoPtr
PluginManager::find_plugin (PluginType t, std::string const& id)
{
	if (t == Lua) {
		for (PluginInfoPtr const& p : lua_plugin_info ()) {
			if (p->unique_id == id) {
				return p;
			}
		}
		return PluginInfoPtr ();
	}
	// The first pass looks in the lists, filled from the cache file if both are empty. If the id
	// is not there and no scan has been made, a refresh follows and the second pass looks once
	// more.
	for (int attempt = 0; attempt < 2; ++attempt) {
		{
			// Held for this block alone: refresh () below waits for the scan thread, which needs
			// the lock.
			std::lock_guard<std::recursive_mutex> lm (_lock);
			if (attempt == 0 && !_scanned && _ladspa.empty () && _lv2.empty ()) {
				load_files ();
				load_cache (_ladspa, _lv2);
				++_lv2_serial;
			}
			for (auto const& p : t == LADSPA ? _ladspa : _lv2) {
				if (p->unique_id == id) {
					return p;
				}
			}
			if (_scanned || attempt == 1) {
				return PluginInfoPtr ();
			}
		}
		/* not known yet: look (the cache is kept up to date from then on) */
		refresh (true);
	}
	return PluginInfoPtr ();
}

PluginInfoPtr
PluginManager::shipped_ladspa_plugin (std::string const& file, uint32_t id)
{
	std::string path;
	int64_t mt = -1;
	for (std::string const& dir : split_path (ladspa_search_path ())) {
		const std::string p = ZELT::build_path (dir, file);
		// The first folder on the search path that has the file wins.
		if (ZELT::is_regular_file (p)) {
			path = p;
			mt = mtime_of (p);
			break;
		}
	}
	if (path.empty ()) {
		return PluginInfoPtr ();
	}
	std::lock_guard<std::mutex> lm (_shipped_lock);
	auto i = _shipped.find (path);
	if (i == _shipped.end () || i->second.first != mt) {
		/* our own library describes itself here, in this process; it stays loaded
		 * (its instances keep it loaded anyway) */
		std::map<uint32_t, PluginInfoPtr> found;
		void* h = dlopen (path.c_str (), RTLD_NOW | RTLD_LOCAL);
		LADSPA_Descriptor_Function df = h ? (LADSPA_Descriptor_Function) dlsym (h, "ladspa_descriptor") : nullptr;
		if (!df) {
			const char* e = dlerror ();
			ZELT::error << "cannot read the LADSPA library " << path << ": " << (e ? e : "no ladspa_descriptor function") << ZELT::endmsg;
		}
		// A library ends its list with a null descriptor; the limit of 4096 stops one that never
		// does.
		for (unsigned long k = 0; df && k < 4096; ++k) {
			LADSPA_Descriptor const* d = df (k);
			if (!d) {
				break;
			}
			uint32_t ain = 0, aout = 0;
			for (unsigned long q = 0; q < d->PortCount; ++q) {
				if (LADSPA_IS_PORT_AUDIO (d->PortDescriptors[q])) {
					(LADSPA_IS_PORT_INPUT (d->PortDescriptors[q]) ? ain : aout)++;
				}
			}
			/* what a scan of the library would have listed */
			PluginInfoPtr info (new LadspaPluginInfo);
			info->path = path;
			info->index = (uint32_t) k;
			info->unique_id = std::to_string (d->UniqueID);
			info->name = d->Name ? d->Name : "";
			info->creator = d->Maker ? d->Maker : "";
			info->n_inputs.set_audio (ain);
			info->n_outputs.set_audio (aout);
			info->category = "Unknown";
			// If two plug-ins share an id, the later one stays.
			found[(uint32_t) d->UniqueID] = info;
		}
		// An empty map is stored when the library could not be read, so it is not tried again
		// until the file's time changes.
		i = _shipped.insert_or_assign (path, std::make_pair (mt, found)).first;
	}
	auto p = i->second.second.find (id);
	return p == i->second.second.end () ? PluginInfoPtr () : p->second;
}

void
PluginManager::rescan_faulty ()
{
	{
		std::lock_guard<std::recursive_mutex> lm (_lock);
		for (auto const& e : _log) {
			if (e->result () & (PluginScanLogEntry::Error | PluginScanLogEntry::TimeOut)) {
				// Without a known time, the cached refresh below reads the file again. For LV2,
				// one missing time has all bundles read.
				_mtimes.erase (e->path ());
			}
		}
	}
	refresh (true);
}

void
PluginManager::rescan_plugin (PluginType t, std::string const& path)
{
	/* the user asks for it again: one of its plug-ins that crashed the program
	 * while it was started gets another try */
	PluginStartMark::forget_from (t, path);
	{
		std::lock_guard<std::recursive_mutex> lm (_lock);
		// Erasing the time makes the cached refresh read this path again, while other LADSPA
		// libraries keep theirs.
		_mtimes.erase (path);
	}
	refresh (true);
}

void
PluginManager::blacklist (PluginType t, std::string const& path)
{
	{
		std::lock_guard<std::recursive_mutex> lm (_lock);
		// Loaded first: the save below writes the whole list, and entries that were still on disk
		// alone would be lost.
		load_files ();
		_blacklist.insert (Key { t, path });
		/* scanned again, so that the lists follow */
		_mtimes.erase (path);
		save_blacklist ();
	}
	// Called after the lock is released, as the scan needs it.
	refresh (true);
}

void
PluginManager::clear_blacklist (PluginType t)
{
	std::lock_guard<std::recursive_mutex> lm (_lock);
	load_files ();
	for (auto i = _blacklist.begin (); i != _blacklist.end ();) {
		if (i->type == t) {
			// Comes before erase (), which destroys the key that i points to. Without a known time
			// the next refresh reads the path again; none is started here.
			_mtimes.erase (i->id);
			i = _blacklist.erase (i);
		} else {
			++i;
		}
	}
	save_blacklist ();
}

void
PluginManager::save_blacklist () const
{
	// Replaces the file with the whole list; the caller holds _lock.
	XMLNode* root = new XMLNode ("PluginIgnoreList");
	for (auto const& k : _blacklist) {
		XMLNode* c = root->add_child ("Ignore");
		c->set_property ("type", plugin_type_name (k.type));
		c->set_property ("path", k.id);
	}
	write (blacklist_file, root);
}

void
PluginManager::clear_stale_log ()
{
	std::lock_guard<std::recursive_mutex> lm (_lock);
	load_files ();
	// mtime_of () gives -1 for a path that is gone. Those entries go, and the others stay whatever
	// their result.
	_log.erase (std::remove_if (_log.begin (), _log.end (), [] (std::shared_ptr<PluginScanLogEntry> const& e) { return mtime_of (e->path ()) < 0; }), _log.end ());
	save_scan_log ();
}

/* ---- statuses */

PluginManager::PluginStatusType
PluginManager::get_status (PluginInfoPtr const& p) const
{
	std::lock_guard<std::recursive_mutex> lm (_lock);
	const_cast<PluginManager*> (this)->load_files ();
	auto i = _statuses.find (Key { p->type, p->unique_id });
	const PluginStatusType s = i == _statuses.end () ? Normal : i->second;
	/* a LADSPA plug-in that also comes as LV2 (same name and maker) is left out of
	 * the lists, so that the lists offer it once, where the user asks for that */
	if (s != Hidden && p->type == LADSPA && Config && Config->get_conceal_lv1_if_lv2_exists () && const_cast<PluginManager*> (this)->has_lv2_twin (*p)) {
		// Worked out at each call and not stored. A plug-in the user hid stays Hidden; any other
		// status gives way to Concealed while a twin exists.
		return Concealed;
	}
	return s;
}

namespace {

std::string
twin_key (PluginInfo const& p)
{
	// The line break keeps the two apart: "ab" by "c" and "a" by "bc" would otherwise give the
	// same key. Upper and lower case count as the same.
	std::string k = p.name + '\n' + p.creator;
	std::transform (k.begin (), k.end (), k.begin (), [] (unsigned char c) { return (char) std::tolower (c); });
	return k;
}

} // namespace

bool
PluginManager::has_lv2_twin (PluginInfo const& p)
{
	std::lock_guard<std::recursive_mutex> lm (_lock);
	// The set is built again when _lv2_serial has moved on. So code that changes _lv2 must raise
	// the serial, or twins are looked up in an old list.
	if (_lv2_twins_of != _lv2_serial) {
		_lv2_twins.clear ();
		for (auto const& v : _lv2) {
			_lv2_twins.insert (twin_key (*v));
		}
		_lv2_twins_of = _lv2_serial;
	}
	return _lv2_twins.count (twin_key (p)) > 0;
}

void
PluginManager::set_status (PluginType t, std::string const& id, PluginStatusType s)
{
	{
		std::lock_guard<std::recursive_mutex> lm (_lock);
		load_files ();
		if (s == Normal) {
			// Normal is the default, so it is kept as no entry at all.
			_statuses.erase (Key { t, id });
		} else {
			_statuses[Key { t, id }] = s;
		}
	}
	// Raised without the lock. The change is in memory so far; save_statuses () writes it.
	PluginStatusChanged (t, id, s);
}

void
PluginManager::save_statuses ()
{
	std::lock_guard<std::recursive_mutex> lm (_lock);
	XMLNode* root = new XMLNode ("PluginStatuses");
	for (auto const& s : _statuses) {
		XMLNode* c = root->add_child ("Plugin");
		c->set_property ("type", plugin_type_name (s.first.type));
		c->set_property ("id", s.first.id);
		c->set_property ("status", (int) s.second);
	}
	write (statuses_file, root);
}

/* ---- tags */

std::vector<std::string>
PluginManager::get_tags (PluginInfoPtr const& p) const
{
	std::lock_guard<std::recursive_mutex> lm (_lock);
	const_cast<PluginManager*> (this)->load_files ();
	std::string text;
	auto i = _tags.find (Key { p->type, p->unique_id });
	// A stored text wins even when it is empty, so a plug-in can be left without tags; its class
	// counts when nothing is stored.
	if (i != _tags.end ()) {
		text = i->second.first;
	} else if (!p->category.empty () && p->category != "Unknown") {
		/* the plug-in's own class */
		text = lower (p->category);
	}
	std::vector<std::string> tags;
	std::string t;
	// The added space ends the last word, which would otherwise be lost. "eq, filter eq" gives
	// "eq" and "filter".
	for (char c : text + " ") {
		if (c == ' ' || c == ',' || c == '\t' || c == '\n') {
			if (!t.empty () && std::find (tags.begin (), tags.end (), t) == tags.end ()) {
				tags.push_back (t);
			}
			t.clear ();
		} else {
			t += c;
		}
	}
	std::sort (tags.begin (), tags.end ());
	return tags;
}

std::string
PluginManager::get_tags_as_string (PluginInfoPtr const& p) const
{
	std::string s;
	for (auto const& t : get_tags (p)) {
		if (!s.empty ()) s += " ";
		s += t;
	}
	return s;
}

std::vector<std::string>
PluginManager::get_all_tags (TagFilter f) const
{
	std::set<std::string> all;
	PluginInfoList l;
	{
		std::lock_guard<std::recursive_mutex> lm (_lock);
		// Copied, so the lock is not held through the whole walk below.
		l = _ladspa;
		l.insert (l.end (), _lv2.begin (), _lv2.end ());
	}
	for (auto const& p : l) {
		const PluginStatusType s = get_status (p);
		if (f == OnlyFavorites && s != Favorite) continue;
		// Concealed plug-ins count as hidden here, so a tag that they alone have is not offered.
		if (f == NoHidden && (s == Hidden || s == Concealed)) continue;
		for (auto const& t : get_tags (p)) all.insert (t);
	}
	return std::vector<std::string> (all.begin (), all.end ());
}

void
PluginManager::set_tags (PluginType t, std::string const& id, std::string const& tags, std::string const&, TagType tt)
{
	// Kept in lower case, like the tags taken from a plug-in's class, so that the two match.
	const std::string text = lower (tags);
	{
		std::lock_guard<std::recursive_mutex> lm (_lock);
		load_files ();
		_tags[Key { t, id }] = std::make_pair (text, tt);
	}
	PluginTagChanged (t, id, text);
}

void
PluginManager::reset_tags (PluginInfoPtr const& p)
{
	{
		std::lock_guard<std::recursive_mutex> lm (_lock);
		load_files ();
		_tags.erase (Key { p->type, p->unique_id });
	}
	// With the stored text gone, get_tags_as_string () falls back to the plug-in's class, and the
	// handlers get those tags.
	PluginTagChanged (p->type, p->unique_id, get_tags_as_string (p));
}

void
PluginManager::save_tags ()
{
	std::lock_guard<std::recursive_mutex> lm (_lock);
	XMLNode* root = new XMLNode ("PluginTags");
	for (auto const& t : _tags) {
		// Tags that came from the plug-in itself are not written to the user's file.
		if (t.second.second == FromPlug) continue;
		XMLNode* c = root->add_child ("Plugin");
		c->set_property ("type", plugin_type_name (t.first.type));
		c->set_property ("id", t.first.id);
		c->set_property ("tags", t.second.first);
		// Tags set in the GUI are written as FromUserFile, so that is what they are after the next
		// load.
		c->set_property ("tag-type", (int) (t.second.second == FromGui ? FromUserFile : t.second.second));
	}
	write (tags_file, root);
}

/* ---- order */

void
PluginManager::save_plugin_order_file (XMLNode& elem) const
{
	std::lock_guard<std::recursive_mutex> lm (_lock);
	write (order_file, new XMLNode (elem));
}

bool
PluginManager::load_plugin_order_file (XMLNode& n) const
{
	std::unique_ptr<XMLNode> r { read (order_file) };
	if (!r) {
		return false;
	}
	// Changed only when the file could be read; otherwise n keeps what the caller put in.
	n = *r;
	return true;
}

/* ---- statistics */

bool
PluginManager::stats (PluginInfoPtr const& p, int64_t& last_use, uint64_t& use_count) const
{
	std::lock_guard<std::recursive_mutex> lm (_lock);
	const_cast<PluginManager*> (this)->load_files ();
	auto i = _stats.find (Key { p->type, p->unique_id });
	if (i == _stats.end ()) {
		// Both values are set here as well, so a caller that ignores the result does not read old
		// numbers.
		last_use = 0;
		use_count = 0;
		return false;
	}
	last_use = i->second.last_use;
	use_count = i->second.count;
	return true;
}

void
PluginManager::stats_use_plugin (PluginInfoPtr const& p)
{
	{
		std::lock_guard<std::recursive_mutex> lm (_lock);
		load_files ();
		Stat& s = _stats[Key { p->type, p->unique_id }];
		s.last_use = (int64_t) time (nullptr);
		++s.count;
		// Written at each use, so the count does not depend on an orderly end of the program.
		save_stats ();
	}
	PluginStatsChanged ();
}

void
PluginManager::reset_stats ()
{
	{
		std::lock_guard<std::recursive_mutex> lm (_lock);
		load_files ();
		_stats.clear ();
		save_stats ();
	}
	PluginStatsChanged ();
}

void
PluginManager::save_stats () const
{
	// Replaces the file with all the counts; the caller holds _lock.
	XMLNode* root = new XMLNode ("PluginStats");
	for (auto const& s : _stats) {
		XMLNode* c = root->add_child ("Plugin");
		c->set_property ("type", plugin_type_name (s.first.type));
		c->set_property ("id", s.first.id);
		c->set_property ("last-use", s.second.last_use);
		c->set_property ("use-count", s.second.count);
	}
	write (stats_file, root);
}
