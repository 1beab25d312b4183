/* The session's media housekeeping: clean-up of unused files, the
 * wastebasket, peak files, recording room, and auditioning. */

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "zelt/compose.h"
#include "zelt/file_utils.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/media/audiofilesource.h"
#include "velmor/media/auditioner.h"
#include "velmor/media/cleanup_report.h"
#include "velmor/media/disk_io.h"
#include "velmor/session/filename_extensions.h"
#include "velmor/media/midi_source.h"
#include "velmor/mixer/track.h"
#include "velmor/util/utils.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/media/region_factory.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"
#include "velmor/media/session_media.h"
#include "velmor/media/session_playlists.h"
#include "velmor/media/source_factory.h"

using namespace VELMOR;

namespace {

// "a/b.wav" gives "b.wav"; a path without a slash comes back whole.
std::string
base_name (std::string const& p)
{
	const std::string::size_type s = p.find_last_of ('/');
	return s == std::string::npos ? p : p.substr (s + 1);
}

/* the plain files of a folder (no sub-folders, no links) */
std::vector<std::string>
files_in (std::string const& dir)
{
	std::vector<std::string> ret;
	DIR* d = opendir (dir.c_str ());
	if (!d) {
		// A folder that cannot be opened looks the same as an empty one to the callers.
		return ret;
	}
	while (struct dirent* e = readdir (d)) {
		const std::string name = e->d_name;
		if (name == "." || name == "..") {
			continue;
		}
		struct stat st;
		const std::string p = dir + "/" + name;
		// lstat does not follow links, so a link fails the test even if it points to a plain file,
		// and the clean-ups built on this list never touch it.
		if (::lstat (p.c_str (), &st) == 0 && S_ISREG (st.st_mode)) {
			ret.push_back (p);
		}
	}
	closedir (d);
	std::sort (ret.begin (), ret.end ());
	return ret;
}

uint64_t
file_size (std::string const& p)
{
	struct stat st;
	return ::stat (p.c_str (), &st) == 0 ? (uint64_t) st.st_size : 0;
}

/* every "Source" name an XML tree mentions */
void
collect_source_names (XMLNode const& node, std::set<std::string>& names)
{
	// Only the last part of the name is kept, because callers compare it with base names. A file
	// of the same name in another folder therefore counts as named too, which errs towards keeping
	// it.
	if (node.name () == "Source") {
		std::string n;
		if (node.get_property ("name", n) && !n.empty ()) {
			names.insert (base_name (n));
		}
	}
	for (auto const* c : node.children ()) {
		collect_source_names (*c, names);
	}
}

/* moves a file to `dir`, under a free name; the new path or "" */
std::string
move_into (std::string const& path, std::string const& dir)
{
	const std::string base = base_name (path);
	std::string dest = dir + "/" + base;
	struct stat st;
	// "take.wav" becomes "take.wav.1" if the name is taken, then "take.wav.2". Using lstat, a
	// dangling link counts as taken too; rename would silently replace it.
	for (int n = 1; ::lstat (dest.c_str (), &st) == 0 && n < 10000; ++n) {
		dest = dir + "/" + base + "." + std::to_string (n);
	}
	// rename works only within one file system. When it fails the file stays where it was and the
	// caller gets an empty path.
	if (::rename (path.c_str (), dest.c_str ()) != 0) {
		ZELT::error << "cannot move " << path << " to " << dir << ": " << strerror (errno) << ZELT::endmsg;
		return std::string ();
	}
	return dest;
}

} // namespace

// Whether a file lies in the session's folder, judged after both paths are resolved, so a link
// that leads out of the folder does not pass. The folder itself does not count as held.
bool
Session::holds_file (std::string const& path) const
{
	if (path.empty () || _path.empty ()) {
		return false;
	}
	const std::string root = ZELT::canonical_path (_path);
	const std::string p = ZELT::canonical_path (path);
	/* a path that does not resolve is taken as it was given: only a resolved one counts */
	if (root.empty () || root[0] != '/' || p.empty () || p[0] != '/' || p == root) {
		return false;
	}
	// The added slash matters: with the root "/s/song", the file "/s/song2/a.wav" begins with the
	// root but not with "/s/song/".
	return p.compare (0, root.size () + 1, root + "/") == 0;
}

// True means that the file is not there any more, whether or not this call removed it. An empty
// path, or a file outside the session's folder, gives false and nothing is deleted.
bool
Session::remove_own_file (std::string const& path) const
{
	if (path.empty ()) {
		return false;
	}
	struct stat st;
	if (::lstat (path.c_str (), &st) != 0) {
		// Asked before holds_file (), which refuses paths that do not resolve; a file already gone
		// would otherwise be reported as lying outside.
		return errno == ENOENT;
	}
	if (!holds_file (path)) {
		ZELT::warning << ZELT::string_compose ("\"%1\" is not inside the session's folder and was not removed", path) << ZELT::endmsg;
		return false;
	}
	// The file may vanish between the test above and the unlink; that counts as removed too.
	return ::unlink (path.c_str ()) == 0 || errno == ENOENT;
}

// Room for a single channel, not divided among the tracks. With 1,000,000 free blocks of 4096
// bytes and 24-bit files it is 4,096,000,000 / 3, so 1,365,333,333 samples. No value means that
// the room is unknown, which is not the same as zero.
std::optional<samplecnt_t>
Session::available_capture_duration () const
{
	struct statvfs st;
	const std::string dir = session_directory ().sound_path ();
	if (statvfs (dir.c_str (), &st) != 0) {
		return std::nullopt;
	}
	int bytes_per_sample = 4;
	switch (config.get_native_file_data_format ()) {
	case FormatInt16: bytes_per_sample = 2; break;
	case FormatInt24: bytes_per_sample = 3; break;
	default: break;
	}
	// Worked out in floating point, as the product of blocks and block size could overflow an
	// integer; the result is capped before it is cast back.
	const long double samples = (long double) st.f_bavail * (long double) st.f_frsize / bytes_per_sample;
	if (samples >= (long double) max_samplepos) {
		return max_samplepos;
	}
	return (samplecnt_t) samples;
}

// Works in stages, each resting on the last: unused playlists, then what the remaining ones use,
// then what other snapshots name, then the sources, and last the files. Returns -1 while
// recording, when the user cancels or when a step fails. Playlists deleted before a cancel are not
// brought back.
int
Session::cleanup_sources (CleanupReport& rep)
{
	rep.paths.clear ();
	rep.space = 0;
	if (actively_recording ()) {
		return -1;
	}
	cancel_audition ();

	/* Each playlist no track uses is asked about first: one deleted here
	 * lets the sources only it used be cleaned below. Without anyone to
	 * ask, every playlist stays. */
	{
		bool delete_rest = false;
		for (std::shared_ptr<Playlist> const& pl : playlists ()->get_unused ()) {
			// The answers: 1 deletes this playlist, 0 keeps it, 2 deletes it and all that follow
			// without asking, -1 cancels the clean-up, and -2 keeps this one and the rest but lets
			// the clean-up go on. No answer counts as 0.
			int answer = 0;
			if (delete_rest) {
				answer = 1;
			} else if (std::optional<int> a = AskAboutPlaylistDeletion (pl)) {
				answer = *a;
			}
			if (answer == -1) {
				/* the clean-up is cancelled */
				return -1;
			}
			if (answer == -2) {
				break;
			}
			if (answer == 2) {
				delete_rest = true;
				answer = 1;
			}
			if (answer == 1) {
				playlists ()->remove (pl);
				pl->drop_references ();
			}
		}
	}

	/* what the playlists use, directly or through compound regions */
	std::set<std::shared_ptr<Source>> used;
	// Only regions that lie in a playlist count. A source known just to the region list is not in
	// use and can go.
	for (auto const& pl : playlists ()->all ()) {
		for (auto const& r : pl->region_list ()) {
			for (auto const& s : r->sources ()) {
				used.insert (s);
			}
			for (auto const& s : r->master_sources ()) {
				used.insert (s);
			}
		}
	}

	/* what the other snapshots of the session name */
	std::set<std::string> named_elsewhere;
	// The snapshot now open is passed over: what it uses was just gathered from memory, and its
	// file may still name sources that are to go.
	const std::string me = snap_name () + statefile_suffix;
	for (auto const& f : files_in (path ())) {
		const std::string b = base_name (f);
		// The length is compared first, since the subtraction in the last test would wrap round
		// for a name shorter than the suffix.
		if (b == me || b.size () <= strlen (statefile_suffix) || b.compare (b.size () - strlen (statefile_suffix), std::string::npos, statefile_suffix) != 0) {
			continue;
		}
		XMLTree tree;
		if (tree.read (f) && tree.root ()) {
			collect_source_names (*tree.root (), named_elsewhere);
		}
	}

	/* sources nothing uses leave the session, with their whole-file regions */
	std::set<std::string> kept_files;
	std::vector<std::shared_ptr<Source>> gone;
	for (auto const& s : get_sources ()) {
		std::shared_ptr<FileSource> fs = std::dynamic_pointer_cast<FileSource> (s.second);
		// A source stays if any one of these holds: a playlist uses it, it is no file source, its
		// file is outside the session, or another snapshot names the file. The paths of those kept
		// are noted so that the file pass below leaves them alone.
		if (used.count (s.second) || !fs || !fs->within_session () || named_elsewhere.count (base_name (fs->path ()))) {
			if (fs) {
				kept_files.insert (fs->path ());
			}
			continue;
		}
		gone.push_back (s.second);
	}
	for (auto const& s : gone) {
		// The regions leave the factory's map before their source leaves the session, so that none
		// stays listed for a source that is gone.
		std::set<std::shared_ptr<Region>> regions;
		RegionFactory::get_regions_using_source (s, regions);
		for (auto const& r : regions) {
			RegionFactory::map_remove (r);
		}
		/* what its analysis found goes with it */
		if (std::shared_ptr<AudioSource> as = std::dynamic_pointer_cast<AudioSource> (s)) {
			remove_own_file (as->analysis_file ());
		}
		remove_source (s, true);
	}

	/* undo history may refer to what went away */
	history ().clear ();

	/* every file of the media folders that no kept source holds goes to the dead folder */
	const std::string dead = session_directory ().dead_path ();
	// This also catches a folder that exists but cannot be written to: mkdir then fails because it
	// is there already.
	if (::access (dead.c_str (), W_OK) != 0 && ::mkdir (dead.c_str (), 0755) != 0) {
		ZELT::error << "cannot make the dead-files folder " << dead << ZELT::endmsg;
		return -1;
	}
	// Only after the folder has been made, because holds_file () refuses a path that does not
	// resolve. A dead folder linked to some other place is turned down here, before anything is
	// moved.
	if (!holds_file (dead + "/.")) {
		ZELT::error << "the dead-files folder " << dead << " is not inside the session's folder" << ZELT::endmsg;
		return -1;
	}
	int ret = 0;
	for (std::string const& dir : { session_directory ().sound_path (), session_directory ().midi_path () }) {
		for (auto const& f : files_in (dir)) {
			// Paths are compared as text. files_in () joins folder and name with one slash, just
			// as the functions that name new sources do, and the two must keep agreeing or a file
			// in use would be moved.
			if (kept_files.count (f) || named_elsewhere.count (base_name (f))) {
				continue;
			}
			/* a media folder linked elsewhere: what lies there is not ours to move */
			if (!holds_file (f)) {
				ZELT::warning << "\"" << f << "\" is not inside the session's folder and was left where it is" << ZELT::endmsg;
				continue;
			}
			// Taken before the move, while the file is still under this path.
			const uint64_t sz = file_size (f);
			const std::string moved = move_into (f, dead);
			if (moved.empty ()) {
				ret = -1;
				continue;
			}
			rep.paths.push_back (moved);
			rep.space += sz;
			/* its peak file is of no use any more */
			for (auto const& pf : files_in (session_directory ().peak_path ())) {
				// Matches any peak file whose name starts with the whole name of the sound file,
				// so "take-1.wav" does not catch the peaks of "take-10.wav".
				if (base_name (pf).rfind (base_name (f), 0) == 0) {
					remove_own_file (pf);
				}
			}
		}
	}

	/* the state on disk must not name the files that left */
	if (save_state ()) {
		ret = -1;
	}
	return ret;
}

// Deletes for good what cleanup_sources () moved to the dead folder. The report lists only files
// that are really gone; one that fails makes the result -1, but the others are still tried.
int
Session::cleanup_trash_sources (CleanupReport& rep)
{
	rep.paths.clear ();
	rep.space = 0;
	int ret = 0;
	for (auto const& f : files_in (session_directory ().dead_path ())) {
		const uint64_t sz = file_size (f);
		if (!remove_own_file (f)) {
			ZELT::error << "cannot delete " << f << ": " << strerror (errno) << ZELT::endmsg;
			ret = -1;
			continue;
		}
		rep.paths.push_back (f);
		rep.space += sz;
	}
	return ret;
}

bool
Session::can_cleanup_peakfiles () const
{
	return !actively_recording ();
}

int
Session::cleanup_peakfiles ()
{
	if (!can_cleanup_peakfiles ()) {
		return -1;
	}
	// Builds under way are cancelled before the files go, or one could write into a file that is
	// being deleted. New ones are set up only after the whole folder has been gone through.
	SourceFactory::cancel_peak_builds (*this);
	int ret = 0;
	for (auto const& f : files_in (session_directory ().peak_path ())) {
		if (!remove_own_file (f)) {
			ret = -1;
		}
	}
	for (auto const& s : get_sources ()) {
		if (std::shared_ptr<AudioSource> as = std::dynamic_pointer_cast<AudioSource> (s.second)) {
			if (SourceFactory::setup_peakfile (as, true)) {
				ret = -1;
			}
		}
	}
	return ret;
}

std::shared_ptr<Auditioner>
Session::the_auditioner () const
{
	return media ().auditioner ();
}

void
Session::audition_region (std::shared_ptr<Region> r)
{
	media ().auditioner ()->audition_region (r);
}

void
Session::cancel_audition ()
{
	// Asks with false, so that cancelling does not make an auditioner only to silence it.
	if (std::shared_ptr<Auditioner> a = media ().auditioner (false)) {
		a->cancel_audition ();
	}
}

bool
Session::is_auditioning () const
{
	std::shared_ptr<Auditioner> a = media ().auditioner (false);
	return a && a->auditioning ();
}

/* ---- the last capture */

std::list<std::shared_ptr<Source>>
Session::last_capture_sources () const
{
	return media ().last_capture_sources ();
}

bool
Session::have_last_capture_sources () const
{
	return !media ().last_capture_sources ().empty ();
}

/* ---- cue markers added while recording */

void
Session::add_pending_cue_marker (CueMarker const& m)
{
	std::lock_guard<std::mutex> lm (_pending_cue_lock);
	_pending_cue_markers.insert (m);
}

CueMarkers
Session::pending_cue_markers () const
{
	std::lock_guard<std::mutex> lm (_pending_cue_lock);
	return _pending_cue_markers;
}

void
Session::maybe_drop_pending_cue_markers ()
{
	{
		// Held just for this test and taken again for the clearing, so that other threads can add
		// or read markers while the tracks are asked about their captures.
		std::lock_guard<std::mutex> lm (_pending_cue_lock);
		if (_pending_cue_markers.empty ()) {
			return;
		}
	}
	/* a capture ends in the cycle after the one that stopped recording, and
	 * is finished later still: while any writer is at either, its takes
	 * may yet want the markers */
	if (actively_recording ()) {
		return;
	}
	auto const held = get_tracks ();
	for (auto const& r : *held) {
		std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (r);
		std::shared_ptr<DiskWriter> dw = t ? t->disk_writer () : std::shared_ptr<DiskWriter> ();
		// One unfinished writer is enough to keep all the markers; they stay until a later call
		// finds every writer done.
		if (dw && dw->capture_unfinished ()) {
			return;
		}
	}
	std::lock_guard<std::mutex> lm (_pending_cue_lock);
	_pending_cue_markers.clear ();
}

// Takes the last recording pass out of playlists, the region list and the session, and deletes its
// files outright instead of moving them to the dead folder. Does nothing while recording.
void
Session::remove_last_capture ()
{
	if (actively_recording ()) {
		return;
	}
	std::list<std::shared_ptr<Source>> srcs = media ().last_capture_sources ();
	// Forgotten at once, so a second call finds an empty list. The local copy keeps the sources
	// alive through the loop.
	media ().forget_last_capture ();
	std::vector<std::shared_ptr<Playlist>> pls = playlists ()->all ();
	for (auto const& s : srcs) {
		std::set<std::shared_ptr<Region>> regions;
		RegionFactory::get_regions_using_source (s, regions);
		for (auto const& r : regions) {
			for (auto const& pl : pls) {
				// Looks through all playlists, including those no track plays at the moment, so
				// that none keeps a region whose file is gone.
				if (pl->region_by_id (r->id ())) {
					pl->remove_region (r);
				}
			}
			RegionFactory::map_remove (r);
		}
		std::string path;
		std::string peaks;
		std::string analysis;
		if (std::shared_ptr<FileSource> fs = std::dynamic_pointer_cast<FileSource> (s)) {
			path = fs->path ();
		}
		if (std::shared_ptr<AudioSource> as = std::dynamic_pointer_cast<AudioSource> (s)) {
			peaks = as->peak_path ();
			analysis = as->analysis_file ();
		}
		remove_source (s, true);
		// If dropping the source has already taken its file away, remove_own_file () still reports
		// success, so no error is shown.
		if (!path.empty () && !remove_own_file (path)) {
			ZELT::error << "cannot delete " << path << ZELT::endmsg;
		}
		if (!peaks.empty ()) {
			remove_own_file (peaks);
		}
		if (!analysis.empty ()) {
			remove_own_file (analysis);
		}
	}
	/* the edits that made the takes cannot be undone into files that are gone */
	history ().clear ();
	set_dirty ();
}

/* ---- playlists and tracks */

std::shared_ptr<RouteList>
Session::get_routes_with_regions_at (Temporal::timepos_t const& pos) const
{
	// A fresh list for the caller, empty but never null when no track matches. Only the playlist
	// each track plays now is looked at.
	std::shared_ptr<RouteList> ret (new RouteList);
	std::shared_ptr<RouteList> tracks = const_cast<Session*> (this)->get_tracks ();
	for (auto const& r : *tracks) {
		std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (r);
		if (!t || !t->playlist ()) {
			continue;
		}
		if (t->playlist ()->count_regions_at (pos) > 0) {
			ret->push_back (r);
		}
	}
	return ret;
}

bool
Session::playlist_is_active (std::shared_ptr<Playlist> pl) const
{
	if (!pl) {
		return false;
	}
	std::shared_ptr<RouteList> tracks = const_cast<Session*> (this)->get_tracks ();
	for (auto const& r : *tracks) {
		std::shared_ptr<Track> t = std::dynamic_pointer_cast<Track> (r);
		// Only a track's current playlist counts; another one kept for the same track is not
		// active.
		if (t && t->playlist () == pl) {
			return true;
		}
	}
	return false;
}

/* ---- new MIDI files */

std::shared_ptr<MidiSource>
Session::create_midi_source_for_session (std::string const& name)
{
	// The name is made legal here because new_midi_source_path () uses it as given. An empty one
	// becomes "MIDI", so the first file is "MIDI-1.mid".
	const std::string path = media ().new_midi_source_path (legalize_for_path (name.empty () ? std::string ("MIDI") : name));
	if (path.empty ()) {
		return std::shared_ptr<MidiSource> ();
	}
	std::shared_ptr<MidiSource> ms = std::dynamic_pointer_cast<MidiSource> (SourceFactory::createWritable (DataType::MIDI, *this, path, sample_rate ()));
	if (ms) {
		// Being in the map also reserves the path: the next search for a free name sees it there
		// even if the file has not been written yet.
		add_source (ms);
	}
	return ms;
}

std::shared_ptr<MidiSource>
Session::create_midi_source_by_stealing_name (std::shared_ptr<Track> t)
{
	return create_midi_source_for_session (t ? t->name () : std::string ());
}

/* ---- external media into the session, unused regions */

int
Session::bring_all_sources_into_session (std::function<void (uint32_t, uint32_t, std::string)> progress)
{
	/* the files outside the session, each once (its channels share it) */
	std::map<std::string, std::vector<std::shared_ptr<FileSource>>> outside;
	std::vector<std::string> order;
	for (auto const& s : get_sources ()) {
		std::shared_ptr<FileSource> fs = std::dynamic_pointer_cast<FileSource> (s.second);
		/* temporary sources (previews, scratch) are never kept, so never copied in */
		if (!fs || fs->within_session () || fs->is_stub () || fs->path ().empty () || s.second->missing () || s.second->temporary ()) {
			continue;
		}
		// For "/x/a.wav" held as two channels, order gets one entry and outside two sources under
		// it, so the file is copied once and progress counts files, not sources.
		if (!outside.count (fs->path ())) {
			order.push_back (fs->path ());
		}
		outside[fs->path ()].push_back (fs);
	}
	int ret = 0;
	uint32_t n = 0;
	for (auto const& from : order) {
		++n;
		const std::string name = base_name (from);
		if (progress) {
			progress (n, (uint32_t) order.size (), name);
		}
		const bool midi = std::dynamic_pointer_cast<MidiSource> (std::dynamic_pointer_cast<Source> (outside[from].front ())) != 0;
		const std::string dir = midi ? session_directory ().midi_path () : session_directory ().sound_path ();
		std::string dest = dir + "/" + legalize_for_path (name);
		struct stat st;
		// The number goes in front, "1-kick.wav", so that the file extension stays at the end.
		for (int k = 1; ::lstat (dest.c_str (), &st) == 0 && k < 10000; ++k) {
			dest = dir + "/" + std::to_string (k) + "-" + legalize_for_path (name);
		}
		std::ifstream in (from, std::ios::binary);
		std::ofstream out (dest, std::ios::binary | std::ios::trunc);
		if (in && out) {
			out << in.rdbuf ();
			// Flushed before the sizes are compared, since the last bytes may still be in the
			// stream's buffer.
			out.flush ();
		}
		if (!in || !out || file_size (dest) != file_size (from)) {
			ZELT::error << "cannot copy " << from << " into the session" << ZELT::endmsg;
			out.close ();
			::unlink (dest.c_str ());
			ret = -1;
			continue;
		}
		// Reached only after a complete copy, and then all channels of the file move together.
		// After a failure they keep pointing to the file outside, which is left untouched either
		// way.
		for (auto const& fs : outside[from]) {
			fs->set_path (dest, true);
		}
	}
	if (!order.empty ()) {
		set_dirty ();
	}
	return ret;
}

// Takes unused regions out of the region list; sources and files are not touched.
void
Session::cleanup_regions ()
{
	std::set<std::shared_ptr<Region>> in_use;
	std::set<std::shared_ptr<Source>> sources_in_use;
	for (auto const& pl : playlists ()->all ()) {
		for (auto const& r : pl->region_list ()) {
			in_use.insert (r);
			for (auto const& s : r->sources ()) {
				sources_in_use.insert (s);
			}
		}
	}
	for (auto const& r : RegionFactory::regions_of_session (*this)) {
		if (in_use.count (r)) {
			continue;
		}
		// A whole-file region that lies in no playlist still stays while some region in a playlist
		// uses one of its sources. If a take was trimmed to a short piece that is in use, the
		// entry for the full take remains; it goes once no playlist uses that source.
		if (r->whole_file ()) {
			bool keep = false;
			for (auto const& s : r->sources ()) {
				keep = keep || sources_in_use.count (s);
			}
			if (keep) {
				continue;
			}
		}
		RegionFactory::map_remove (r);
	}
	set_dirty ();
}
