#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "zelt/signals.h"

#include "velmor/plugins/plugin_info.h"
#include "velmor/plugins/plugin_types.h"

class XMLNode;

namespace VELMOR {

/* One line of the scan log: what scanning one library (LADSPA) or bundle
 * (LV2) gave. Equal when type and path are. */
class PluginScanLogEntry
{
public:
	enum PluginScanResult {
		OK = 0x000,
		New = 0x001,
		Updated = 0x002,
		Error = 0x004,
		Incompatible = 0x008,
		TimeOut = 0x010,
		Crashed = 0x040,
		Skipped = 0x080,
		Ignored = 0x100 /* on the ignore list: not scanned, nothing offered */
	};

	PluginScanLogEntry (PluginType t, std::string const& p) : _type (t), _path (p) {}

	/* the library or bundle, the result bits of its scan, the scan's messages and the
	 * plug-ins it described */
	PluginType type () const { return _type; }
	std::string const& path () const { return _path; }
	uint32_t result () const { return _result; }
	std::string const& log () const { return _log; }
	PluginInfoList const& nfo () const { return _info; }
	/* found or changed by the last scan */
	bool recent () const { return _recent; }

	/* for the scanner: start over, add result bits, a message, a plug-in found */
	void reset () { _result = OK; _log.clear (); _info.clear (); _recent = true; }
	void add (uint32_t r) { _result |= r; }
	void msg (std::string const& text) { _log += text + "\n"; }
	void add_info (PluginInfoPtr p) { _info.push_back (p); }
	void set_recent (bool yn) { _recent = yn; }

	bool operator== (PluginScanLogEntry const& o) const { return _type == o._type && _path == o._path; }

	/* the entry as the scan log file keeps it, and back (null for a damaged node) */
	XMLNode* state () const;
	static std::shared_ptr<PluginScanLogEntry> from_state (XMLNode const&);

private:
	PluginType _type;
	std::string _path;
	uint32_t _result = OK;
	std::string _log;
	PluginInfoList _info;
	bool _recent = true;
};

/* The one plug-in manager of the process: finds the LADSPA libraries (on
 * LADSPA_PATH and the standard folders) and LV2 bundles (through lilv, on
 * LV2_PATH and the standard folders), keeps their descriptions in a cache,
 * and keeps what people say about plug-ins (status, tags, order) and how
 * often they use them. Everything is kept in files of the user's
 * configuration folder, each written whole (a temporary file renamed over
 * the old one).
 *
 * Scanning runs LADSPA libraries' code in a child process each, so that a
 * library that crashes or hangs while describing itself takes nothing with
 * it: it is logged and left out. LV2 bundles are read as data (no code runs).
 *
 * Threads: the lists, statuses, tags and files are guarded by one lock, so
 * any non-real-time thread may ask; start_refresh() scans on a thread of its
 * own and never holds the caller. Signals are emitted on the thread that
 * does the work (the scanning thread for scan messages and for the list's
 * change at the end of a background scan): GUI receivers connect through
 * their event loop, and the scan must end (end_scan) before that loop goes. */
class PluginManager
{
public:
	/* made at first use */
	static PluginManager& instance ();

	/* ---- lists (copies; any non-real-time thread) */
	PluginInfoList ladspa_plugin_info ();
	/* the LADSPA and LV2 plug-ins the last scan (or the cache) found */
	PluginInfoList lv2_plugin_info ();
	/* the DSP scripts of the script folders (read again at each call) */
	PluginInfoList lua_plugin_info ();
	/* formats that do not exist on this system, or that are not hosted here: empty */
	PluginInfoList au_plugin_info () { return PluginInfoList (); }
	PluginInfoList mac_vst_plugin_info () { return PluginInfoList (); }
	PluginInfoList windows_vst_plugin_info () { return PluginInfoList (); }
	PluginInfoList lxvst_plugin_info () { return PluginInfoList (); }
	PluginInfoList vst3_plugin_info () { return PluginInfoList (); }
	/* VST2 on Linux is not hosted: nothing is turned into a generic VST */
	PluginInfoList to_generic_vst (PluginInfoList const&) { return PluginInfoList (); }

	/* The plug-in of that type and id: from the lists, from the cache when there are
	 * none yet, else after a scan of that type. Empty when it is not there. */
	PluginInfoPtr find_plugin (PluginType, std::string const& unique_id);

	/* A plug-in of a LADSPA library that comes with the program (the console
	 * strip's), by the library's file name on the LADSPA search path and the
	 * plug-in's id: read from the library itself, without a scan and without
	 * waiting for one. Empty when the library or the id is not there. */
	PluginInfoPtr shipped_ladspa_plugin (std::string const& file, uint32_t id);

	/* ---- scanning */
	/* Scans (or, with cache_only, reads the cache and scans only what is not in it)
	 * and returns when done. The scan itself runs on a thread of its own; the calling
	 * thread meanwhile emits PluginScanTimeout ticks every 100 ms, so a GUI that
	 * connects to it directly can keep drawing. */
	void refresh (bool cache_only = false);
	/* The same without waiting: PluginListChanged follows from the scanning thread.
	 * False when a scan is running already. */
	bool start_refresh (bool cache_only = false);
	bool scan_running () const { return _scan_running.load (); }
	/* The lists from the cache alone, nothing scanned: a start that looks for no
	 * new plug-ins ("discover-plugins-on-start" off). PluginListChanged follows on
	 * this thread. False (the lists as they were) without a valid cache. */
	bool read_cache ();
	/* The cache read (its file parsed, the lists made) in a thread of its own,
	 * for a start that will read it while it builds its windows: read_cache
	 * then takes what was read (PluginListChanged still follows on its own
	 * thread). A scan or a reset drops what was read ahead. The cache's path
	 * is taken on the calling thread. */
	void read_cache_ahead ();
	/* what PluginScanTimeout would say now (for a dialog that follows a scan it did not wait for) */
	int scan_tick () const { return _tick.load (); }
	/* waits for a background scan to end */
	void wait_for_scan ();
	/* The program ends: a scan under way is cancelled and waited for. It tells
	 * nobody any more (its receivers and their event loops are going) and
	 * leaves the cache and the scan log as they were, so that the next start
	 * scans again. Whoever owns an event loop that the scan's signals are
	 * delivered through calls this before the loop goes. */
	void end_scan ();
	/* stop the whole scan, or skip the library being scanned */
	void cancel_scan_all () { _cancel_scan_all = true; }
	void cancel_scan_one () { _cancel_scan_one = true; }
	bool cancelled () const { return _cancel_scan_all || _cancel_scan_one; }
	bool cancel_all_pending () const { return _cancel_scan_all; }
	bool cancel_one_pending () const { return _cancel_scan_one; }
	/* from now on a library that takes longer than the configured time-out is skipped */
	void enable_scan_timeout () { _enable_scan_timeout = true; }
	/* the cache exists and was written by this version */
	bool cache_valid () const;
	/* scans again what failed last time / one library or bundle */
	void rescan_faulty ();
	void rescan_plugin (PluginType, std::string const& path);
	/* never scan that library or bundle again (until cleared) */
	void blacklist (PluginType, std::string const& path);
	void clear_blacklist (PluginType);
	/* forgets log entries of libraries and bundles that are gone */
	void clear_stale_log ();
	void scan_log (std::vector<std::shared_ptr<PluginScanLogEntry>>&) const;
	/* Why the scan left out a plug-in that is not among the plug-ins, as its log says:
	 * the message of the library or bundle that names it (an LV2 bundle that gave no
	 * plug-in names it when one of its files does), with that library's or bundle's
	 * path in `where`. Empty when the log tells nothing of it (it is not installed). */
	std::string scan_failure (PluginType, std::string const& unique_id, std::string& where) const;

	/* The folders scanned (search paths, colon-separated). */
	static std::string ladspa_search_path ();
	static std::string lv2_search_path ();

	/* ---- statuses */
	enum PluginStatusType {
		Normal = 0,
		Favorite,
		Hidden,
		Concealed
	};
	/* what the user made of a plug-in (a favourite, hidden); save_statuses writes the
	 * file, PluginStatusChanged tells of a change */
	PluginStatusType get_status (PluginInfoPtr const&) const;
	void set_status (PluginType, std::string const& unique_id, PluginStatusType);
	void save_statuses ();

	/* ---- tags */
	enum TagType {
		FromPlug,        /* the plug-in's own class */
		FromFactoryFile, /* tags that came with the program */
		FromUserFile,    /* the user's file */
		FromGui          /* set just now */
	};
	enum TagFilter {
		All,
		OnlyFavorites,
		NoHidden
	};
	/* a plug-in's tags (those set for it, else its own class, in lower case), and all
	 * tags in use */
	std::vector<std::string> get_tags (PluginInfoPtr const&) const;
	std::string get_tags_as_string (PluginInfoPtr const&) const;
	std::vector<std::string> get_all_tags (TagFilter) const;
	/* `tags` is a space- or comma-separated list; stored in lower case */
	void set_tags (PluginType, std::string const& unique_id, std::string const& tags, std::string const& name, TagType);
	void reset_tags (PluginInfoPtr const&);
	void save_tags ();

	/* ---- order of the plug-ins in the mixer's lists */
	void save_plugin_order_file (XMLNode&) const;
	bool load_plugin_order_file (XMLNode&) const;

	/* ---- use statistics */
	/* `last_use` in seconds since the epoch; false when never used */
	bool stats (PluginInfoPtr const&, int64_t& last_use, uint64_t& use_count) const;
	/* counts one use now (the plug-in selector made an instance) */
	void stats_use_plugin (PluginInfoPtr const&);
	void reset_stats ();

	static std::string plugin_type_name (PluginType t, bool short_name = true) { return VELMOR::plugin_type_name (t, short_name); }

	/* the list changed (after a scan) */
	ZELT::Signal<void ()> PluginListChanged;
	/* statuses changed: (type, id, status) */
	ZELT::Signal<void (PluginType, std::string, PluginStatusType)> PluginStatusChanged;
	/* tags changed: (type, id, tags) */
	ZELT::Signal<void (PluginType, std::string, std::string)> PluginTagChanged;
	/* use statistics changed */
	ZELT::Signal<void ()> PluginStatsChanged;

	/* for a scan dialog: (kind, plug-in, can cancel); the kind "closeme" ends a scan */
	static ZELT::Signal<void (std::string, std::string, bool)> PluginScanMessage;
	/* while one library is scanned: the time-out's time left in deciseconds, or the
	 * negated time spent when no time-out applies; 0 when nothing is being scanned */
	static ZELT::Signal<void (int)> PluginScanTimeout;

	/* the folder of the manager's files (tests point it elsewhere) */
	static std::string config_dir ();

	/* Forgets everything in memory (tests; not the files). */
	void reset ();

private:
	PluginManager ();
	~PluginManager ();
	PluginManager (PluginManager const&) = delete;

	struct Key {
		PluginType type;
		std::string id;
		bool operator< (Key const& o) const { return type != o.type ? type < o.type : id < o.id; }
	};
	struct Stat {
		int64_t last_use = 0;
		uint64_t count = 0;
	};

	void scan (bool cache_only);
	/* PluginScanMessage, unless the scan is being ended */
	void tell_scan (std::string const& kind, std::string const& plugin, bool can_cancel);
	void scan_ladspa (bool cache_only, std::vector<std::shared_ptr<PluginScanLogEntry>>& log, PluginInfoList& out);
	void scan_lv2 (bool cache_only, std::vector<std::shared_ptr<PluginScanLogEntry>>& log, PluginInfoList& out);
	/* the cached LV2 descriptions when no bundle came, went or changed since the scan that made them */
	bool lv2_from_cache (std::vector<std::shared_ptr<PluginScanLogEntry>>& log, PluginInfoList& out);
	/* runs the library's descriptor function in a process of its own (the
	 * scanner, velmor-ladspa-scan, beside this library); the descriptions in `out` */
	bool scan_ladspa_library (std::string const& path, PluginScanLogEntry& log, PluginInfoList& out);
	void load_files ();
	bool load_cache (PluginInfoList& ladspa, PluginInfoList& lv2) const;
	/* what a cache file holds; `valid` false when there is none or another
	 * version wrote it (touches no member: read_cache_ahead runs it in a thread) */
	struct CacheFile {
		bool valid = false;
		PluginInfoList ladspa;
		PluginInfoList lv2;
		std::map<std::string, int64_t> mtimes;
		/* the other files load_files reads, by name, as read parses them (null: none) */
		std::map<std::string, std::shared_ptr<XMLNode>> files;
	};
	static CacheFile read_cache_file (std::string const& path);
	/* read_cache_file with the files of load_files in `dir` as well */
	static CacheFile read_ahead (std::string const& dir);
	static XMLNode* read_path (std::string const& path);
	/* the files read ahead that load_files has not taken yet (under _lock) */
	std::map<std::string, std::shared_ptr<XMLNode>> _files_ahead;
	/* a file for load_files: the one read ahead, else read now */
	std::shared_ptr<XMLNode> file_for_loading (std::string const& name);
	/* the lists of a cache file read, its modification times kept; false when it is not valid */
	bool use_cache_file (CacheFile&, PluginInfoList& ladspa, PluginInfoList& lv2);
	/* the read ahead waited for and let go (under _lock) */
	void drop_cache_ahead ();
	void save_cache () const;
	void save_scan_log () const;
	void save_stats () const;
	void save_blacklist () const;
	bool write (std::string const& name, XMLNode* root) const;
	XMLNode* read (std::string const& name) const;
	std::shared_ptr<PluginScanLogEntry> log_entry (PluginType, std::string const& path);

	mutable std::recursive_mutex _lock;
	bool _files_loaded = false;
	bool _scanned = false;
	PluginInfoList _ladspa;
	PluginInfoList _lv2;
	/* the LV2 plug-ins' names and makers, for "conceal-lv1-if-lv2-exists", made
	 * again when the LV2 list changed (its serial moved) */
	uint64_t _lv2_serial = 0;
	uint64_t _lv2_twins_of = UINT64_MAX;
	std::set<std::string> _lv2_twins;
	bool has_lv2_twin (PluginInfo const&);
	std::vector<std::shared_ptr<PluginScanLogEntry>> _log;
	std::map<Key, PluginStatusType> _statuses;
	std::map<Key, std::pair<std::string, TagType>> _tags; /* user and GUI tags */
	std::map<Key, Stat> _stats;
	std::set<Key> _blacklist; /* (type, path) */
	std::map<std::string, int64_t> _mtimes; /* library or bundle -> modification time at the last scan */

	/* the shipped libraries read so far: path -> (modification time, plug-ins by id) */
	std::mutex _shipped_lock;
	std::map<std::string, std::pair<int64_t, std::map<uint32_t, PluginInfoPtr>>> _shipped;

	/* what read_cache_ahead reads (under _lock) */
	std::future<CacheFile> _cache_ahead;

	std::thread _scan_thread;
	std::atomic<bool> _scan_running { false };
	std::atomic<bool> _cancel_scan_all { false };
	std::atomic<bool> _cancel_scan_one { false };
	std::atomic<bool> _enable_scan_timeout { false };
	/* the scan under way is being ended with the program (end_scan) */
	std::atomic<bool> _ending { false };
	std::atomic<int> _tick { 0 };
	/* told when a scan ends */
	std::mutex _scan_end_lock;
	std::condition_variable _scan_end;
};

} /* namespace VELMOR */
