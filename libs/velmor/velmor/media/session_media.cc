/*
 * Keeps the sources, playlists, butler, analysis, auditioner and export objects of one session,
 * and gives the session thin calls that pass through to them. Session::media () makes the
 * SessionMedia on first use and ties its drop () to the session's DropReferences. One mutex guards
 * the source map and the objects made on demand, while the process thread takes no lock here and
 * works with two atomic pointers and a counter. Whoever takes one of those pointers away must then
 * wait for the counter to reach zero. On loading, sources come before regions and regions before
 * playlists, and a track gets its media through setup_track () before set_track_media_state ()
 * picks its saved playlist.
 */
#include <algorithm>
#include <mutex>
#include <set>
#include <thread>
#include <sys/stat.h>

#include "zelt/compose.h"
#include "zelt/failed_constructor.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "velmor/media/audio_playlist.h"
#include "velmor/media/playlist_factory.h"
#include "velmor/media/audiofilesource.h"
#include "velmor/media/auditioner.h"
#include "velmor/media/butler.h"
#include "velmor/media/disk_io.h"
#include "velmor/export/export_handler.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/track.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"
#include "velmor/media/session_media.h"
#include "velmor/media/session_playlists.h"
#include "velmor/media/source_analysis.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/media/source_factory.h"

using namespace VELMOR;
using ZELT::string_compose;

/* ---- SessionMedia */

SessionMedia::SessionMedia (Session& s)
	: _session (s)
	, _playlists (new SessionPlaylists (s))
	, _skip_missing (false)
	, _active_export (0)
	, _in_process (0)
{
}

// DropReferences may have run drop () already, so this can be the second pass; the auditioner and
// the source map were swapped out by the first one and are then found empty.
SessionMedia::~SessionMedia ()
{
	drop ();
}

// Takes things down from their users to what they use: analysis, export, auditioner, butler and
// peak builds stop first, then playlists, regions and finally sources go. Turning the order round
// would leave a running worker with media that is already being dropped.
void
SessionMedia::drop ()
{
	{
		/* first, while every source is still there: nothing is analysed from now on */
		SourceAnalysis* a;
		{
			std::lock_guard<std::mutex> lm (_lock);
			// Set under the lock that source_analysis () takes, so an analysis made after this
			// point is stopped at birth. The stop () below runs without the lock, so it does not
			// hold up other callers.
			_analysis_stopped = true;
			a = _analysis.get ();
		}
		if (a) {
			a->stop ();
		}
	}
	// Clears the active export and waits until no cycle is inside it, which is what allows the
	// handler to be reset further down.
	set_export_handler (0);
	std::shared_ptr<Auditioner> aud;
	{
		std::lock_guard<std::mutex> lm (_lock);
		aud.swap (_auditioner);
	}
	if (aud) {
		// A cycle that starts after this sees null, and one that loaded the pointer earlier is
		// still counted in _in_process. Waiting for zero therefore proves that nobody in the
		// process thread uses the auditioner when it is let go.
		_rt_auditioner = nullptr;
		while (_in_process.load () > 0) {
			std::this_thread::yield ();
		}
		aud->cancel_audition ();
		aud.reset ();
	}
	if (_export_handler) {
		_export_handler->reset ();
	}
	if (_butler) {
		_butler->stop ();
	}
	SourceFactory::cancel_peak_builds (_session);
	if (_playlists) {
		_playlists->clear ();
	}
	// Regions refer to sources, so they leave before the sources are told to drop their
	// references.
	RegionFactory::remove_regions_of_session (_session);
	SourceMap gone;
	{
		std::lock_guard<std::mutex> lm (_lock);
		// The map is emptied under the lock, but drop_references () is called on the local copy
		// after it is released. A handler that came back into remove_source () would otherwise
		// lock the same non-recursive mutex twice.
		gone.swap (_sources);
	}
	for (auto& s : gone) {
		s.second->drop_references ();
	}
}

Butler&
SessionMedia::butler ()
{
	std::lock_guard<std::mutex> lm (_lock);
	// Made and started under the lock, so two first callers get the same butler and it is started
	// once. It is not replaced later, so the reference holds as long as this object does.
	if (!_butler) {
		_butler.reset (new Butler (_session));
		_butler->start ();
	}
	return *_butler;
}

SourceAnalysis&
SessionMedia::source_analysis ()
{
	std::lock_guard<std::mutex> lm (_lock);
	if (!_analysis) {
		_analysis.reset (new SourceAnalysis);
		// After drop () a caller still needs a reference to something, so an object is made, but
		// stopped before anyone can queue work to it.
		if (_analysis_stopped) {
			_analysis->stop ();
		}
	}
	return *_analysis;
}

void
SessionMedia::analyse_new_source (std::shared_ptr<Source> const& s)
{
	std::shared_ptr<AudioSource> as = std::dynamic_pointer_cast<AudioSource> (s);
	// The preference is asked before source_analysis (), so with it off no analysis object is made
	// for this. A source that is not audio gives a null cast and is passed over.
	if (as && SourceAnalysis::wanted ()) {
		source_analysis ().queue (as);
	}
}

void
SessionMedia::add_source (std::shared_ptr<Source> s)
{
	if (!s) {
		return;
	}
	std::lock_guard<std::mutex> lm (_lock);
	// A source with an id already in the map takes the place of the earlier one.
	_sources[s->id ()] = s;
}

void
SessionMedia::remove_source (std::weak_ptr<Source> w)
{
	// The map holds its sources strongly, so a pointer that has expired cannot be one of them. The
	// local pointer is declared before the lock guard and so outlives it: if it is the last
	// holder, the source is destroyed after the mutex is released.
	std::shared_ptr<Source> s = w.lock ();
	if (!s) {
		return;
	}
	std::lock_guard<std::mutex> lm (_lock);
	_sources.erase (s->id ());
}

std::shared_ptr<Source>
SessionMedia::source_by_id (ZELT::ID const& id) const
{
	std::lock_guard<std::mutex> lm (_lock);
	auto i = _sources.find (id);
	return i == _sources.end () ? std::shared_ptr<Source> () : i->second;
}

std::shared_ptr<AudioFileSource>
SessionMedia::audio_source_by_path_and_channel (std::string const& path, uint16_t chn) const
{
	std::lock_guard<std::mutex> lm (_lock);
	// A walk over the whole map, as it is keyed by id. The path must match as text, and the
	// channel tells apart the sources that share one file.
	for (auto const& s : _sources) {
		std::shared_ptr<AudioFileSource> afs = std::dynamic_pointer_cast<AudioFileSource> (s.second);
		if (afs && afs->path () == path && afs->channel () == chn) {
			return afs;
		}
	}
	return std::shared_ptr<AudioFileSource> ();
}

SessionMedia::SourceMap
SessionMedia::sources () const
{
	std::lock_guard<std::mutex> lm (_lock);
	// The copy lets callers walk the sources without the lock and keeps each one alive meanwhile,
	// even if another thread removes it from the session.
	return _sources;
}

uint32_t
SessionMedia::count_sources_by_origin (std::string const& origin) const
{
	uint32_t n = 0;
	std::lock_guard<std::mutex> lm (_lock);
	for (auto const& s : _sources) {
		// Counts sources, not files: a stereo file held as two sources of the same origin adds 2.
		FileSource* fs = dynamic_cast<FileSource*> (s.second.get ());
		if (fs && fs->origin () == origin) {
			++n;
		}
	}
	return n;
}

void
SessionMedia::note_missing_source (std::string const& name, DataType t)
{
	std::lock_guard<std::mutex> lm (_lock);
	_missing.push_back (std::make_pair (name, t));
}

std::string
SessionMedia::missing_file_replacement () const
{
	std::lock_guard<std::mutex> lm (_lock);
	return _missing_file_replacement;
}

void
SessionMedia::set_missing_file_replacement (std::string const& folder)
{
	std::lock_guard<std::mutex> lm (_lock);
	_missing_file_replacement = folder;
}

std::list<std::string>
SessionMedia::missing_filesources (DataType t) const
{
	std::list<std::string> ret;
	std::lock_guard<std::mutex> lm (_lock);
	for (auto const& m : _missing) {
		if (m.second == t) {
			ret.push_back (m.first);
		}
	}
	return ret;
}

static bool
path_exists (std::string const& p)
{
	struct stat st;
	return ::stat (p.c_str (), &st) == 0;
}

/* the paths of the file sources held: a new source writes its file only
 * once it has data (a MIDI source), or after it is made, so a path that no
 * file has yet may still be another source's, whose file would be
 * overwritten (or, removed with that source while empty, taken away) */
static std::set<std::string>
held_paths (SessionMedia::SourceMap const& sources, std::mutex& lock)
{
	std::set<std::string> held;
	// The map comes by reference, so it may be read only from here on. The lock ends with this
	// function, before the caller starts asking the disk about names.
	std::lock_guard<std::mutex> lm (lock);
	for (auto const& s : sources) {
		if (FileSource* fs = dynamic_cast<FileSource*> (s.second.get ())) {
			held.insert (fs->path ());
		}
	}
	return held;
}

/* whether a new source may not take path @p p */
static bool
path_taken (std::string const& p, std::set<std::string> const& held)
{
	return path_exists (p) || held.count (p) != 0;
}

// The number comes before the channel. With base "Gtr" and nothing taken, one channel gives
// "Gtr-1.wav", channel 1 of 2 gives "Gtr-1R.wav" and channel 2 of 4 gives "Gtr-1-3.wav". Nothing
// is reserved: until the file exists or a source with that path is added, a second call with the
// same arguments returns the same path.
std::string
SessionMedia::new_audio_source_path (std::string const& base, uint32_t nchans, uint32_t chan, bool)
{
	const std::string dir = _session.session_directory ().sound_path ();
	std::string legal = base;
	// Separators would put the file in another folder, so a base of "a/b" becomes "a_b".
	for (auto& c : legal) {
		if (c == '/' || c == '\\' || c == ':' || c == '\0') {
			c = '_';
		}
	}
	// Gathered once for the whole search; each number tried then costs one set lookup and at most
	// one stat.
	const std::set<std::string> held = held_paths (_sources, _lock);
	for (uint32_t n = 1; n < 100000; ++n) {
		std::string name;
		if (nchans > 2) {
			name = string_compose ("%1-%2-%3.wav", legal, n, chan + 1);
		} else if (nchans == 2) {
			name = string_compose ("%1-%2%3.wav", legal, n, chan == 0 ? "L" : "R");
		} else {
			name = string_compose ("%1-%2.wav", legal, n);
		}
		const std::string p = dir + "/" + name;
		if (!path_taken (p, held)) {
			return p;
		}
	}
	// All numbers up to 99999 were taken; callers must check for the empty path.
	return std::string ();
}

std::string
SessionMedia::new_midi_source_path (std::string const& base)
{
	uint32_t next = 1;
	return new_midi_source_path (base, next);
}

// The base goes into the name unchanged, so the caller must have made it fit for a file name. With
// base "Bass", next at 5 and numbers 5 and 6 taken, the result is "Bass-7.mid" and next becomes 8.
// A next of 0 counts as 1, and when no number is free next stays as it was.
std::string
SessionMedia::new_midi_source_path (std::string const& base, uint32_t& next)
{
	const std::string dir = _session.session_directory ().midi_path ();
	const std::set<std::string> held = held_paths (_sources, _lock);
	for (uint32_t n = std::max<uint32_t> (1, next); n < 100000; ++n) {
		const std::string p = dir + "/" + string_compose ("%1-%2.mid", base, n);
		if (!path_taken (p, held)) {
			next = n + 1;
			return p;
		}
	}
	return std::string ();
}

// The node is allocated here and handed out by reference; it is not freed here, so the caller has
// to put it in a tree or delete it.
XMLNode&
SessionMedia::get_state (bool only_used, std::set<ZELT::ID> const& leave_out) const
{
	XMLNode* node = new XMLNode ("Media");
	XMLNode* srcs = node->add_child ("Sources");
	for (auto const& s : sources ()) {
		/* an empty recording goes with the session's clean-up; a MIDI file
		 * without events that a region plays (drawn and left empty, a take
		 * of no events) is the user's and is kept, to be made again on load */
		const bool kept_empty = s.second->type () == DataType::MIDI && s.second->used () && !(s.second->flags () & Source::RemoveAtDestroy);
		// Temporary sources are left out whatever else holds. A removable empty audio source is
		// left out even when a region uses it, while an empty MIDI source in use is written unless
		// it carries RemoveAtDestroy.
		if ((s.second->removable () && s.second->empty () && !kept_empty) || s.second->temporary ()) {
			continue;
		}
		if (only_used && !s.second->used ()) {
			continue;
		}
		srcs->add_child_nocopy (s.second->get_state ());
	}
	XMLNode* regions = node->add_child ("Regions");
	for (auto const& r : RegionFactory::regions_of_session (_session)) {
		// Only whole-file regions are listed here. One over a temporary source is left out because
		// that source was not written above, and loading could not find it again.
		if (r->whole_file () && !r->uses_temporary_source ()) {
			regions->add_child_nocopy (r->get_state ());
		}
	}
	node->add_child_nocopy (_playlists->get_state (true, only_used, leave_out));
	return *node;
}

// Each part builds on the one before: regions need their sources, playlists their regions. A
// source that cannot be made or a playlist failure ends the load with -1, and what was added until
// then stays; a region that fails only gives a warning.
int
SessionMedia::set_state (XMLNode const& node, int version)
{
	// A choice to skip missing files made during an earlier load must not carry over to this one.
	_skip_missing = false;
	if (XMLNode* srcs = node.child ("Sources")) {
		for (auto const* c : srcs->children ("Source")) {
			try {
				std::shared_ptr<Source> s = SourceFactory::create (_session, *c, true);
				add_source (s);
			} catch (failed_constructor&) {
				ZELT::error << "loading stopped: a media file is missing" << ZELT::endmsg;
				return -1;
			}
		}
	}
	if (XMLNode* regions = node.child ("Regions")) {
		for (auto const* c : regions->children ("Region")) {
			if (!RegionFactory::create (_session, *c, false)) {
				ZELT::warning << "a region of the region list could not be restored" << ZELT::endmsg;
			}
		}
	}
	if (XMLNode* pls = node.child ("Playlists")) {
		if (_playlists->load (*pls, version)) {
			return -1;
		}
	}
	// Done last, when the sources are all in the map. The sensitivity is read once, so every
	// source is judged by the same value.
	if (SourceAnalysis::wanted ()) {
		/* an analysis kept from before that no longer fits its source (a
		 * file of another length, another sensitivity) is made again */
		const float sensitivity = Config->get_transient_sensitivity ();
		for (auto const& s : sources ()) {
			std::shared_ptr<AudioSource> as = std::dynamic_pointer_cast<AudioSource> (s.second);
			if (as && !as->empty () && as->stale_analysis (sensitivity)) {
				source_analysis ().queue (as);
			}
		}
	}
	return 0;
}

// Order matters here: reader and writer get their channels and owner before the butler sees them,
// and the track has its playlist before the change handlers are connected.
void
SessionMedia::setup_track (Track& t)
{
	const bool midi = dynamic_cast<MidiTrack*> (&t) != 0;
	std::shared_ptr<DiskReader> dr (new DiskReader (_session, t, t.name () + " reader"));
	std::shared_ptr<DiskWriter> dw (new DiskWriter (_session, t, t.name () + " writer"));
	// An audio track gets at least one channel even with no inputs yet; a MIDI track without audio
	// inputs gets none.
	const uint32_t n = std::max<uint32_t> (midi ? 0 : 1, t.n_inputs ().n_audio ());
	dr->set_channels (n);
	dw->set_channels (n);
	dr->set_owner (&t);
	dw->set_owner (&t);
	butler ().add_client (dr);
	butler ().add_client (dw);
	t.set_disk_io (dr, dw);

	// A track that comes with a playlist keeps it. Otherwise it gets one with its own name, bumped
	// if a playlist of the session has that name already.
	if (!t.playlist ()) {
		std::string name = t.name ();
		if (_playlists->by_name (name)) {
			name = Playlist::bump_name (name, _session);
		}
		std::shared_ptr<Playlist> pl = PlaylistFactory::create (midi ? DataType::MIDI : DataType::AUDIO, _session, name, false);
		pl->set_orig_track_id (t.id ());
		_playlists->add (pl);
		t.use_playlist (pl->data_type (), pl);
	}
	std::shared_ptr<Playlist> current = t.playlist ();
	if (current) {
		// Counted by hand, because the PlaylistChanged handler is connected only further down and
		// did not hear the use_playlist () above.
		current->use ();
	}
	dr->use_playlist (current);
	/* the buffers follow the track's inputs */
	std::weak_ptr<DiskWriter> wdw (dw);
	// The connections live in this object and not in the track, so the handler holds reader and
	// writer weakly and does nothing once they are gone. Channels are set again only if the audio
	// count really changed, so adding a MIDI port leaves the buffers alone.
	t.input ()->PortCountChanged.connect_same_thread (_track_connections, [wdr = std::weak_ptr<DiskReader> (dr), wdw, midi] (ChanCount c) {
		const uint32_t n = std::max<uint32_t> (midi ? 0 : 1, c.n_audio ());
		if (std::shared_ptr<DiskReader> r = wdr.lock ()) {
			if (r->n_channels () != n) {
				r->set_channels (n);
				r->refill ();
			}
		}
		if (std::shared_ptr<DiskWriter> w = wdw.lock ()) {
			if (w->n_channels () != n) {
				w->set_channels (n);
			}
		}
	});
	std::weak_ptr<DiskReader> wdr (dr);
	// The playlist last counted for this track, shared so that copies of the handler see the same
	// one, and weak so that it does not keep a removed playlist alive.
	std::shared_ptr<std::weak_ptr<Playlist>> held (new std::weak_ptr<Playlist> (current));
	Track* tp = &t;
	t.PlaylistChanged.connect_same_thread (_track_connections, [wdr, held, tp] () {
		std::shared_ptr<Playlist> now = tp->playlist ();
		if (std::shared_ptr<Playlist> old = held->lock ()) {
			// Keeps use () and release () paired. Going from A to B releases A and uses B; a
			// signal that comes with A still in place does neither, so the count does not drift.
			if (old != now) {
				old->release ();
			}
		}
		if (now && now != held->lock ()) {
			now->use ();
		}
		*held = now;
		if (std::shared_ptr<DiskReader> r = wdr.lock ()) {
			r->use_playlist (now);
		}
	});
}

ExportHandler&
SessionMedia::export_handler ()
{
	{
		std::lock_guard<std::mutex> lm (_lock);
		if (_export_handler) {
			return *_export_handler;
		}
	}
	/* made outside the lock: it asks for the status */
	std::unique_ptr<ExportHandler> h (new ExportHandler (_session));
	std::lock_guard<std::mutex> lm (_lock);
	// Two threads may both have built a handler; the first to get here wins. The other one is
	// destroyed when h goes, after the lock is released, since h was declared before it.
	if (!_export_handler) {
		_export_handler = std::move (h);
	}
	return *_export_handler;
}

std::shared_ptr<ExportStatus>
SessionMedia::export_status ()
{
	std::lock_guard<std::mutex> lm (_lock);
	if (!_export_status) {
		_export_status.reset (new ExportStatus);
	}
	return _export_status;
}

void
SessionMedia::set_export_handler (ExportHandler* h)
{
	// The pointer is cleared before the wait, so cycles that begin later do not pick the old
	// handler up. Never call this with null from inside process_cycle (): the counter would not
	// reach zero and the loop would not end.
	_active_export = h;
	if (!h) {
		/* the process thread may be inside the old one: wait it out */
		while (_in_process.load () > 0) {
			std::this_thread::yield ();
		}
	}
}

void
SessionMedia::process_cycle (pframes_t nframes, samplepos_t start, bool rolling)
{
	// Raised before either pointer is loaded. The other way round, a waiting thread could see zero
	// while this cycle already held a pointer that is about to be freed.
	++_in_process;
	if (ExportHandler* h = _active_export.load ()) {
		h->process_cycle (nframes, start, rolling);
	}
	if (Auditioner* a = _rt_auditioner.load ()) {
		a->process (nframes);
	}
	--_in_process;
}

// Say tracks report a pass begun in cycle 100: their sources gather in one list. A report for
// cycle 250 replaces the list, and one for 100 that comes after it is ignored. Once the list is
// empty, as after forget_last_capture (), a report for any cycle is accepted.
void
SessionMedia::note_capture (std::vector<std::shared_ptr<Source>> const& srcs, uint64_t cycle)
{
	std::lock_guard<std::mutex> lm (_lock);
	if (cycle != _last_capture_cycle || _last_capture.empty ()) {
		if (cycle < _last_capture_cycle && !_last_capture.empty ()) {
			return; /* an older pass finishing late */
		}
		_last_capture.clear ();
		_last_capture_cycle = cycle;
	}
	for (auto const& s : srcs) {
		_last_capture.push_back (s);
	}
}

std::list<std::shared_ptr<Source>>
SessionMedia::last_capture_sources () const
{
	std::lock_guard<std::mutex> lm (_lock);
	return _last_capture;
}

void
SessionMedia::forget_last_capture ()
{
	std::lock_guard<std::mutex> lm (_lock);
	_last_capture.clear ();
}

std::shared_ptr<Auditioner>
SessionMedia::auditioner (bool create) const
{
	std::lock_guard<std::mutex> lm (_lock);
	if (!_auditioner && create) {
		_auditioner.reset (new Auditioner (_session));
		// Published only once the auditioner is fully made, as the process thread may use it from
		// its next cycle on.
		_rt_auditioner = _auditioner.get ();
	}
	return _auditioner;
}

/* ---- Session, media part */

/* (made in the session's constructor, before the engine has the session: never
 * changed while cycles run) */
void
Session::media_process_cycle (pframes_t nframes, samplepos_t start, bool rolling)
{
	if (_media) {
		_media->process_cycle (nframes, start, rolling);
	}
}

static std::mutex media_create_lock;

SessionMedia&
Session::media () const
{
	// Held while the SessionMedia is made, so nothing in its construction may call media (): that
	// would lock this mutex again in the same thread.
	std::lock_guard<std::mutex> lm (media_create_lock);
	if (!_media) {
		std::shared_ptr<SessionMedia> m (new SessionMedia (const_cast<Session&> (*this)));
		_media = m;
		// The session's own signal holds it weakly, so the connection does not keep the media
		// alive.
		std::weak_ptr<SessionMedia> w (m);
		const_cast<Session*> (this)->DropReferences.connect_same_thread (const_cast<Session*> (this)->_session_connections, [w] () {
			if (std::shared_ptr<SessionMedia> sm = w.lock ()) {
				sm->drop ();
			}
		});
	}
	return *_media;
}

std::shared_ptr<SessionPlaylists>
Session::playlists () const
{
	return media ().playlists ();
}

Session::SourceMap
Session::get_sources () const
{
	return media ().sources ();
}

void
Session::add_source (std::shared_ptr<Source> s)
{
	media ().add_source (s);
}

void
Session::remove_source (std::weak_ptr<Source> s, bool drop_refs)
{
	// Locked first to keep the source alive once the map has let go of it. It leaves the map
	// before SourceRemoved is sent, so listeners no longer find it by its id.
	std::shared_ptr<Source> src = s.lock ();
	media ().remove_source (s);
	if (src) {
		SourceRemoved (src);
	}
	if (src && drop_refs) {
		src->drop_references ();
	}
}

std::shared_ptr<Source>
Session::source_by_id (ZELT::ID const& id) const
{
	return media ().source_by_id (id);
}

std::shared_ptr<AudioFileSource>
Session::audio_source_by_path_and_channel (std::string const& path, uint16_t chn) const
{
	return media ().audio_source_by_path_and_channel (path, chn);
}

uint32_t
Session::count_sources_by_origin (std::string const& origin)
{
	return media ().count_sources_by_origin (origin);
}

std::list<std::string>
Session::missing_filesources (DataType t) const
{
	return media ().missing_filesources (t);
}

std::string
Session::new_audio_source_path (std::string const& base, uint32_t nchans, uint32_t chan, bool take_required)
{
	return media ().new_audio_source_path (base, nchans, chan, take_required);
}

XMLNode&
Session::media_state (bool save_template) const
{
	if (save_template) {
		// Present but empty on purpose: set_track_media_state () tells a template from a session
		// that lost its media by this node.
		return *new XMLNode ("Media");
	}
	/* tracks that exist only for now take their playlists with them */
	std::set<ZELT::ID> transient_tracks;
	for (auto const& r : *get_routes ()) {
		if (r->presentation_info ().transient ()) {
			transient_tracks.insert (r->id ());
		}
	}
	return media ().get_state (false, transient_tracks);
}

int
Session::load_media_state (XMLNode const& session_node, int version)
{
	XMLNode* m = session_node.child ("Media");
	if (!m) {
		// Not a failure of the load; each track that names a playlist reports the loss in
		// set_track_media_state ().
		return 0;
	}
	return media ().set_state (*m, version);
}

void
Session::setup_track_media (Track& t)
{
	media ().setup_track (t);
}

// Expects the media to be loaded and the track to have been through setup_track_media (). If no
// playlist is named or the named one is not found, the track keeps the one it has.
void
Session::set_track_media_state (Track& t, XMLNode const& node)
{
	std::string id;
	if (!node.get_property ("audio-playlist", id) || id.empty ()) {
		if (!node.get_property ("midi-playlist", id) || id.empty ()) {
			return;
		}
	}
	std::shared_ptr<Playlist> pl = playlists ()->by_id (ZELT::ID (id));
	if (!pl) {
		/* a template keeps its tracks but none of their media: that is no damage */
		XMLNode const* media_state = _state_tree && _state_tree->root () ? _state_tree->root ()->child ("Media") : nullptr;
		if (_state_tree && _state_tree->root () && !media_state) {
			/* no list of media at all (a template has an empty one): it was lost */
			note_load_problem ("track \"" + t.name () + "\": its playlist (id " + id + ") is not in the session, whose list of media (sources, regions, playlists) is missing; it was given an empty one");
			return;
		}
		if (!media_state || media_state->children ().empty ()) {
			return;
		}
		note_load_problem ("track \"" + t.name () + "\": its playlist (id " + id + ") is not in the session; it was given an empty one");
		return;
	}
	if (pl == t.playlist ()) {
		return;
	}
	std::shared_ptr<Playlist> made = t.playlist ();
	// This sets off the PlaylistChanged handler from setup_track (), which releases the old
	// playlist; that is why the test below can find it unused.
	t.use_playlist (pl->data_type (), pl);
	/* the empty playlist the track got when it was made is not wanted */
	if (made && made->empty () && !made->used ()) {
		playlists ()->remove (made);
	}
}
