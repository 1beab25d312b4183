#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <map>
#include <shared_mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include "zelt/compose.h"
#include "zelt/failed_constructor.h"
#include "zelt/stateful_diff_command.h"
#include "zelt/transmitter.h"

#include "velmor/media/audio_playlist.h"
#include "velmor/media/midi_playlist.h"
#include "velmor/backend/audioengine.h"
#include "velmor/backend/port.h"
#include "velmor/media/audiofilesource.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/midi_feed_buffer.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/midi_source.h"
#include "velmor/mixer/track.h"
#include "velmor/process/buffer.h"
#include "velmor/media/disk_io.h"
#include "velmor/session/location.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/media/region_factory.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"
#include "velmor/media/session_media.h"
#include "velmor/media/source_factory.h"
#include "velmor/media/source_take.h"
#include "velmor/util/utils.h"

using namespace VELMOR;

namespace {

/* butler: the take id of the recording pass that began in `cycle`: every
 * track's files of one pass share it. It is the local time at which the
 * first of them asked, to the second. */
std::string
take_id_of_pass (uint64_t cycle)
{
	static std::mutex lock;
	static uint64_t last_cycle = 0;
	static std::string last_id;
	std::lock_guard<std::mutex> lm (lock);
	if (last_id.empty () || cycle != last_cycle) {
		const time_t now = time (nullptr);
		struct tm tm;
		char buf[32];
		if (localtime_r (&now, &tm) && strftime (buf, sizeof (buf), "%Y-%m-%d %H:%M:%S", &tm) > 0) {
			last_id = buf;
		} else {
			last_id = std::to_string ((long long) now);
		}
		last_cycle = cycle;
	}
	return last_id;
}

/* what a track's recorded files are named after: the track's name,
 * after its number among the tracks ("3-Bass") with "track-name-number" on,
 * and after the session's take name ("Vox_3-Bass") with "track-name-take"
 * on and a take name set; the file's own number and channel follow */
std::string
capture_file_base (Session& session, Track& track, std::string const& fallback)
{
	std::string base = track.name ().empty () ? fallback : track.name ();
	if (session.config.get_track_name_number ()) {
		const RouteList tracks = session.get_routelist (false, PresentationInfo::Flag (PresentationInfo::AudioTrack | PresentationInfo::MidiTrack));
		size_t number = 1;
		for (auto const& r : tracks) {
			if (r.get () == &track) {
				base = ZELT::string_compose ("%1-%2", number, base);
				break;
			}
			++number;
		}
	}
	const std::string take = session.config.get_take_name ();
	if (session.config.get_track_name_take () && !take.empty ()) {
		base = ZELT::string_compose ("%1_%2", take, base);
	}
	return legalize_for_path (base);
}

} // namespace
using ZELT::string_compose;
using namespace Temporal;

ZELT::Signal<void (DiskReader*)> DiskReader::Underrun;
void (*DiskReader::freewheel_wait_hook) (DiskReader&) = nullptr;
void (*DiskReader::request_taken_hook) (DiskReader&) = nullptr;
void (*DiskReader::channel_played_hook) (DiskReader&, size_t) = nullptr;
void (*DiskReader::loop_jump_hook) (DiskReader&) = nullptr;
void (*DiskReader::wrap_hook) (DiskReader&) = nullptr;

namespace {
/* the longest cycle whose input cue monitoring keeps */
const pframes_t cue_capacity = 8192;

/* `n` rings of `size` each, beginning with room for `initial` (0: all of it) */
std::vector<std::unique_ptr<ZELT::RingBuffer<Sample>>>
make_rings (uint32_t n, samplecnt_t size, samplecnt_t initial = 0)
{
	std::vector<std::unique_ptr<ZELT::RingBuffer<Sample>>> rings;
	for (uint32_t i = 0; i < n; ++i) {
		rings.emplace_back (new ZELT::RingBuffer<Sample> ((size_t) size, (size_t) initial));
	}
	return rings;
}

/* What a reader needs while it reads its playlist into its buffers: the
 * playlist's mixing and gain room, and a backwards read before it is turned
 * round. Kept per thread, not per reader: a large session would otherwise
 * hold this for every track while one thread at a time uses it. */
struct RefillScratch {
	std::vector<Sample> mix;
	std::vector<float> gain;
	std::vector<Sample> reverse;
};

RefillScratch&
refill_scratch (size_t chunk, size_t reverse = 0)
{
	thread_local RefillScratch s;
	if (s.mix.size () < chunk) {
		s.mix.assign (chunk, 0.f);
		s.gain.assign (chunk, 1.f);
	}
	if (s.reverse.size () < reverse) {
		s.reverse.assign (reverse, 0.f);
	}
	return s;
}

/* the loop's fades, at the session's rate (about 10 ms: long enough not to
 * click, short enough to keep the beat) */
samplecnt_t
loop_fade_length (samplecnt_t rate)
{
	return std::max<samplecnt_t> (1, rate / 100);
}

/* the gain of the loop's fade-out at p, over [le - len, le), and of its
 * fade-in at p, over [ls, ls + len) */
inline float
fade_out_gain (samplepos_t p, samplepos_t le, samplecnt_t len)
{
	return (float) (le - p - 1) / (float) len;
}

inline float
fade_in_gain (samplepos_t p, samplepos_t ls, samplecnt_t len)
{
	return (float) (p - ls) / (float) len;
}

/* Butler: the loop's fades on `n` samples of each channel just read for
 * [pos, pos + n) while looping over [ls, le): a fade-out before the loop end,
 * a fade-in after the loop start, or (cross-fade) the material past the loop
 * end faded out over the loop start's fade-in, so that the wrap does not click. */
void
apply_loop_fades (AudioPlaylist* pl, std::vector<Sample*> const& ptrs, uint32_t nch, samplepos_t pos, samplecnt_t n, samplepos_t ls, samplepos_t le, LoopFadeChoice choice, samplecnt_t len)
{
	len = std::min<samplecnt_t> (len, (le - ls) / 2);
	if (choice == NoLoopFade || len <= 0 || n <= 0) {
		return;
	}
	if (choice != XFadeLoop) {
		/* out over [le - len, le) */
		const samplepos_t a = std::max (pos, le - len), b = std::min (pos + n, le);
		for (samplepos_t p = a; p < b; ++p) {
			const float g = fade_out_gain (p, le, len);
			for (uint32_t c = 0; c < nch; ++c) {
				ptrs[c][p - pos] *= g;
			}
		}
	}
	if (choice == BothLoopFade || choice == XFadeLoop) {
		/* in over [ls, ls + len) */
		const samplepos_t a = std::max (pos, ls), b = std::min (pos + n, ls + len);
		if (a >= b) {
			return;
		}
		thread_local std::vector<Sample> tail, mix;
		thread_local std::vector<float> gain;
		thread_local std::vector<Sample*> tails;
		const samplecnt_t cnt = b - a;
		if (choice == XFadeLoop) {
			tail.assign ((size_t) cnt * nch, 0.f);
			mix.assign ((size_t) cnt, 0.f);
			gain.assign ((size_t) cnt, 1.f);
			tails.resize (nch);
			for (uint32_t c = 0; c < nch; ++c) {
				tails[c] = &tail[(size_t) c * (size_t) cnt];
			}
			if (pl) {
				pl->read (tails.data (), nch, mix.data (), gain.data (), le + (a - ls), cnt);
			}
		}
		for (samplepos_t p = a; p < b; ++p) {
			const float g = fade_in_gain (p, ls, len);
			for (uint32_t c = 0; c < nch; ++c) {
				Sample& v = ptrs[c][p - pos];
				v = v * g + (choice == XFadeLoop ? tails[c][p - a] * (1.f - g) : 0.f);
			}
		}
	}
}

/* `avail` samples of material in the order they are heard (at (i) gives the
 * i-th) into a cycle of `nframes`, as they are (at vari-speed the cycle's
 * VarispeedResampler plays them) */
template <typename At>
void
render (Sample* dst, At const& at, size_t avail, pframes_t nframes)
{
	const size_t n = std::min<size_t> (avail, nframes);
	for (size_t k = 0; k < n; ++k) {
		dst[k] = at (k);
	}
	std::fill (dst + n, dst + nframes, 0.f);
}

/* at vari-speed through the channel's interpolation; a channel without one
 * (no set made for it yet) through the straight line */
template <typename At>
void
vari_process (VarispeedResampler* r, Sample* dst, At const& at, size_t avail, size_t ahead, samplecnt_t advance, pframes_t nframes, samplepos_t start, samplepos_t next)
{
	if (r) {
		r->process (dst, at, avail, ahead, advance, nframes, start, next);
	} else {
		VarispeedResampler::linear (dst, at, avail, advance, nframes);
	}
}

/* what every buffer can give, up to `most`: the channels stay aligned */
size_t
readable (std::vector<std::unique_ptr<ZELT::RingBuffer<Sample>>> const& rings, size_t most)
{
	for (auto const& r : rings) {
		most = std::min (most, r->read_space ());
	}
	return most;
}

/* the room every buffer has: the butler writes the same to each, and the
 * process thread gives back one channel after another (within a cycle the
 * first has more room than the last), and a buffer that grew before the
 * others has more room than they */
size_t
writable (std::vector<std::unique_ptr<ZELT::RingBuffer<Sample>>> const& rings)
{
	size_t most = rings.empty () ? 0 : rings[0]->write_space ();
	for (auto const& r : rings) {
		most = std::min (most, r->write_space ());
	}
	return most;
}
}
ZELT::Signal<void (DiskWriter*)> DiskWriter::Overrun;
ZELT::Signal<void (DiskWriter*, std::string, std::string)> DiskWriter::WriteFailed;

/* ---- DiskIOProcessor */

DiskIOProcessor::DiskIOProcessor (Session& s, Track& t, std::string const& name)
	: Processor (s, name)
	, _track (t)
	, _butler (s.media ().butler ())
	, _n_channels (0)
	, _buffer_size (0)
	, _chunk (0)
{
	set_display_to_user (false);
}

DiskIOProcessor::~DiskIOProcessor ()
{
}

/* ---- DiskReader */

DiskReader::DiskReader (Session& s, Track& t, std::string const& name)
	: DiskIOProcessor (s, t, name)
	, _valid (false)
	, _pending_seek (-1)
	, _read_pos (0)
	, _refill_requested (false)
	, _file_pos (0)
	, _underruns (0)
	, _underrun_pending (false)
{
	/* a new quality, or cycles of another length: a set made for them */
	Port::ResamplerQualityChanged.connect_same_thread (_varispeed_connections, [this] () {
		uint32_t n;
		{
			std::lock_guard<std::mutex> lm (_varispeed_lock);
			n = _varispeed_channels;
		}
		make_varispeed (n, 0);
	});
	s.engine ().BufferSizeChanged.connect_same_thread (_varispeed_connections, [this] (pframes_t cycle) {
		uint32_t n;
		{
			std::lock_guard<std::mutex> lm (_varispeed_lock);
			n = _varispeed_channels;
		}
		make_varispeed (n, cycle);
	});
}

DiskReader::~DiskReader ()
{
	_varispeed_connections.drop_connections ();
	_playlist_connections.drop_connections ();
	delete _varispeed_ready.exchange (nullptr);
	delete _varispeed_done.exchange (nullptr);
}

/* not the process thread: a set of interpolations for `channels` at the
 * ports' quality, for cycles of `cycle` samples (0: those of the last set) or
 * the engine's, if longer, handed to the process thread */
void
DiskReader::make_varispeed (uint32_t channels, pframes_t cycle)
{
	std::lock_guard<std::mutex> lm (_varispeed_lock);
	_varispeed_channels = channels;
	if (cycle > 0) {
		_varispeed_cycle = cycle;
	}
	const pframes_t longest = std::max (_varispeed_cycle, _session.engine ().samples_per_cycle ());
	drop_done_varispeed ();
	std::unique_ptr<VarispeedSet> set (new VarispeedSet);
	set->channels.resize (channels);
	/* (vari-speed moves at most 16 cycles' worth a cycle) */
	const size_t most = 16 * (size_t) std::max<pframes_t> (longest, 1);
	const uint32_t q = Port::resampler_quality ();
	for (VarispeedResampler& r : set->channels) {
		r.prepare (q, most);
	}
	delete _varispeed_ready.exchange (set.release ());
}

void
DiskReader::drop_done_varispeed ()
{
	delete _varispeed_done.exchange (nullptr);
}

samplecnt_t
DiskReader::refill_step () const
{
	if (_rings.empty ()) {
		return _chunk;
	}
	return std::min<samplecnt_t> (_chunk, std::max<samplecnt_t> (1024, (samplecnt_t) _rings[0]->bufsize () / 4));
}

samplecnt_t
DiskReader::buffer_reach () const
{
	return _rings.empty () ? 0 : (samplecnt_t) _rings[0]->bufsize () - 1;
}

/* butler, the track moving: the buffers double when this round found them
 * less than a quarter full (the butler came late for their size: a loaded
 * machine, a slow disk, many tracks), the track ran dry since the last
 * round, or an export reads (it waits for the butler, and reads best in
 * long steps). A ring grows only while its material does not wrap round
 * its end; one that could not now grows at a later round. */
void
DiskReader::grow_if_short (bool just_sought)
{
	const uint32_t u = _underruns.load ();
	const bool ran_dry = u != _underruns_seen;
	_underruns_seen = u;
	ZELT::RingBuffer<Sample>& first = *_rings[0];
	const size_t size = first.bufsize ();
	if (size >= first.max_bufsize () && !_grow_wanted) {
		return;
	}
	if (!_grow_wanted) {
		const bool short_of_material = !just_sought && first.read_space () < size / 4;
		_grow_wanted = ran_dry || short_of_material || _session.engine ().freewheeling ();
		_grow_to = std::min (first.max_bufsize (), 2 * size);
	}
	if (!_grow_wanted) {
		return;
	}
	bool all = true;
	for (auto& r : _rings) {
		if (r->bufsize () < _grow_to && !r->grow ()) {
			all = false;
		}
	}
	_grow_wanted = !all;
}

samplecnt_t
DiskReader::standing_fill () const
{
	const samplecnt_t start_play = std::max<samplecnt_t> (_session.sample_rate () / 4, 4 * (samplecnt_t) _session.engine ().samples_per_cycle ());
	return std::min (_buffer_size, start_play);
}

void
DiskReader::set_channels (uint32_t n)
{
	std::lock_guard<std::mutex> lm (_butler_lock);
	const float secs = Config ? Config->get_audio_playback_buffer_seconds () : 5.0f;
	_buffer_size = std::max<samplecnt_t> (8192, (samplecnt_t) (secs * _session.sample_rate ()));
	_chunk = std::max<samplecnt_t> (4096, _buffer_size / 8);
	_valid = false;
	/* the buffers begin with room for twice what a start needs and grow
	 * as the butler shows it needs more (grow_if_short) */
	_grow_wanted = false;
	std::vector<std::unique_ptr<ZELT::RingBuffer<Sample>>> rings = make_rings (n, _buffer_size, std::min (_buffer_size, 2 * standing_fill ()));
	/* (the history is made by the butler once the track plays) */
	std::vector<std::vector<Sample>> history;
	/* A freewheeling cycle may hold the buffers' lock while it waits for
	 * the butler, and the butler waits for the lock held here: the cycle
	 * lets go of the buffers when it sees this (and waits for them to be
	 * ready again without the lock). */
	_remaking = true;
	if (_waiting_for_refill.load ()) {
		std::lock_guard<std::mutex> lk (_refill_lock);
		_refilled.notify_all ();
	}
	{
		std::lock_guard<std::mutex> rl (_rings_lock);
		_rings.swap (rings);
		{
			std::lock_guard<std::mutex> hl (_history_lock);
			_history.swap (history);
		}
		_history_stale = true;
		_history_made = false;
		_n_channels = n;
		/* (its pages only once the track cue-monitors) */
		_cue_buf = ZeroedBuffer ((size_t) cue_capacity * std::max<uint32_t> (1, n));
		/* The new buffers are empty: read again from where playback is, as a
		 * reread, unless a seek is already asked for (it fills them instead).
		 * Not a seek of its own: the process thread may ask for one at any
		 * moment, and its position and direction must not be replaced by
		 * older ones. Under the buffers' lock the butler cannot take a
		 * request between the look and the asking, nor find these buffers
		 * valid. */
		_valid = false;
		if (_pending_seek.load () < 0) {
			_refill_requested = true;
		}
		_remaking = false;
	}
	_read_ptrs.assign (n, nullptr);
	make_varispeed (n, 0);
	_butler.summon ();
}

int
DiskReader::use_playlist (std::shared_ptr<Playlist> pl)
{
	_playlist_connections.drop_connections ();
	std::atomic_store (&_playlist, pl);
	if (pl) {
		pl->ContentsChanged.connect_same_thread (_playlist_connections, [this] () { playlist_changed (); });
	}
	playlist_changed ();
	return 0;
}

void
DiskReader::playlist_changed ()
{
	std::shared_ptr<Playlist> pl = std::atomic_load (&_playlist);
	if (pl && pl->data_type () == DataType::MIDI) {
		_midi_dirty = true;
		_butler.summon ();
		return;
	}
	refill ();
}

namespace {

/* a controller value as its MIDI message (pitch bend 14 bits, the rest 7) */
std::vector<uint8_t>
controller_message (uint8_t status, uint32_t number, double value)
{
	const uint8_t kind = status & 0xf0;
	const long lim = kind == 0xe0 ? 16383 : 127;
	const long v = std::max (0L, std::min (lim, std::lround (value)));
	switch (kind) {
	case 0xe0:
		return { status, (uint8_t) (v & 0x7f), (uint8_t) ((v >> 7) & 0x7f) };
	case 0xc0:
	case 0xd0:
		return { status, (uint8_t) v };
	default:
		return { status, (uint8_t) (number & 0x7f), (uint8_t) v };
	}
}

bool
is_controller_status (uint8_t status)
{
	const uint8_t kind = status & 0xf0;
	return kind >= 0xa0 && kind <= 0xe0;
}

} /* namespace */

void
DiskReader::rebuild_midi_cache ()
{
	std::shared_ptr<MidiPlaylist> pl = std::dynamic_pointer_cast<MidiPlaylist> (std::atomic_load (&_playlist));
	std::shared_ptr<MidiCache> cache (new MidiCache);
	_model_connections.drop_connections ();
	struct Ev {
		samplepos_t time;
		int order; /* offs before patch changes before ons at one time */
		std::vector<uint8_t> bytes;
		bool controller = false;
	};
	std::vector<Ev> evs;
	if (pl) {
		for (auto const& r : pl->region_list ()) {
			std::shared_ptr<MidiRegion> mr = std::dynamic_pointer_cast<MidiRegion> (r);
			if (!mr || mr->muted ()) {
				continue;
			}
			std::shared_ptr<MidiModel> m = mr->model ();
			if (!m) {
				continue;
			}
			m->ContentsChanged.connect_same_thread (_model_connections, [this] () {
				_midi_dirty = true;
				_butler.summon ();
			});
			m->ControlListChanged.connect_same_thread (_model_connections, [this] (Noktal::Parameter const&) {
				_midi_dirty = true;
				_butler.summon ();
			});
			const samplepos_t rs = mr->position_sample ();
			const samplepos_t re = rs + mr->length_samples ();
			auto lm = m->read_lock ();
			for (auto const& n : m->notes ()) {
				const samplepos_t on = mr->source_beats_to_absolute_time (n->time ()).samples ();
				if (on < rs || on >= re) {
					continue;
				}
				const samplepos_t off = std::max (on, std::min (re, mr->source_beats_to_absolute_time (n->end_time ()).samples ()));
				const uint8_t ch = n->channel () & 0xf;
				evs.push_back (Ev { on, 2, { (uint8_t) (0x90 | ch), n->note (), std::max<uint8_t> (1, n->velocity ()) } });
				if (off > on) {
					cache->notes.push_back (MidiCache::Note { on, off, { (uint8_t) (0x90 | ch), n->note (), std::max<uint8_t> (1, n->velocity ()) } });
					cache->longest_note = std::max<samplecnt_t> (cache->longest_note, off - on);
				}
				evs.push_back (Ev { off, 0, { (uint8_t) (0x80 | ch), n->note (), n->off_velocity () } });
			}
			for (auto const& p : m->patch_changes ()) {
				const samplepos_t t = mr->source_beats_to_absolute_time (p->time ()).samples ();
				if (t < rs || t >= re) {
					continue;
				}
				const uint8_t ch = p->channel () & 0xf;
				if (p->bank () >= 0) {
					evs.push_back (Ev { t, 1, { (uint8_t) (0xb0 | ch), 0x00, p->bank_msb () } });
					evs.push_back (Ev { t, 1, { (uint8_t) (0xb0 | ch), 0x20, p->bank_lsb () } });
				}
				evs.push_back (Ev { t, 1, { (uint8_t) (0xc0 | ch), (uint8_t) (p->program () & 0x7f) } });
			}
			add_region_controllers (*mr, *m, [&] (samplepos_t t, std::vector<uint8_t>&& bytes) {
				evs.push_back (Ev { t, 1, std::move (bytes), true });
			});
			for (auto const& x : m->sysexes ()) {
				const samplepos_t t = mr->source_beats_to_absolute_time (x->time ()).samples ();
				if (t < rs || t >= re || x->size () == 0) {
					continue;
				}
				evs.push_back (Ev { t, 1, std::vector<uint8_t> (x->buffer (), x->buffer () + x->size ()) });
			}
		}
	}
	std::stable_sort (evs.begin (), evs.end (), [] (Ev const& a, Ev const& b) { return a.time != b.time ? a.time < b.time : a.order < b.order; });
	std::map<uint32_t, std::vector<uint32_t>> lanes;
	for (auto const& e : evs) {
		if (e.controller && (e.bytes[0] & 0xf0) != 0xa0) {
			/* (polyphonic pressure belongs to a sounding note: nothing to
			 * pick up after a locate, which ends every note) */
			const uint32_t key = ((uint32_t) e.bytes[0] << 8) | ((e.bytes[0] & 0xf0) == 0xb0 ? e.bytes[1] : 0);
			lanes[key].push_back ((uint32_t) cache->events.size ());
		}
		cache->events.push_back (MidiEvent { e.time, (uint32_t) cache->data.size (), (uint32_t) e.bytes.size () });
		cache->data.insert (cache->data.end (), e.bytes.begin (), e.bytes.end ());
	}
	for (auto& l : lanes) {
		cache->chase.push_back (std::move (l.second));
	}
	std::stable_sort (cache->notes.begin (), cache->notes.end (), [] (MidiCache::Note const& a, MidiCache::Note const& b) { return a.on < b.on; });
	{
		std::lock_guard<std::mutex> rl (_rings_lock);
		_midi_cache.swap (cache);
	}
	/* the old cache goes here, outside the process thread */
}

/* butler: the controller messages of a region's model (read lock held), at
 * timeline samples inside the region. Discrete lists give their points,
 * other lines a message whenever the value sent changes. A list that already
 * holds a value where the (trimmed) region begins sends it there. */
void
DiskReader::add_region_controllers (MidiRegion const& mr, MidiModel const& m, std::function<void (samplepos_t, std::vector<uint8_t>&&)> const& add)
{
	const samplepos_t rs = mr.position_sample ();
	const samplepos_t re = rs + mr.length_samples ();
	const Temporal::Beats b0 = mr.absolute_time_to_source_beats (mr.position ());
	Noktal::TypeMap const& tm = m.type_map ();

	bool with_data = false;
	for (auto const& pl : m.control_lists ()) {
		const uint8_t st = tm.parameter_midi_type (pl.first);
		if (!is_controller_status (st)) {
			continue;
		}
		Noktal::ControlList const& l = *pl.second;
		std::shared_lock<std::shared_mutex> ll (l.lock ());
		if (l.empty ()) {
			continue;
		}
		with_data = true;
		if (!(l.front ()->when.beats () < b0)) {
			continue;
		}
		auto next = l.begin ();
		while (next != l.end () && (*next)->when.beats () < b0) {
			++next;
		}
		if (next != l.end () && (l.interpolation () != Noktal::ControlList::Discrete || (*next)->when.beats () == b0)) {
			continue; /* the walk below starts with the value here */
		}
		add (rs, controller_message ((uint8_t) ((st & 0xf0) | (pl.first.channel () & 0x0f)), pl.first.id (), l.unlocked_eval (Temporal::timepos_t (b0))));
	}
	if (!with_data) {
		return;
	}
	for (auto i = m.begin (b0); i != m.end (); ++i) {
		/* controller messages only: notes, patch changes (which carry their
		 * own ids) and system exclusive are read apart */
		if (i->size () < 2 || !is_controller_status (i->buffer ()[0]) || i->id () >= 0) {
			continue;
		}
		/* (the walk starts at the region's start: a message there that
		 * rounds to a sample before it still belongs to it) */
		const samplepos_t t = std::max (rs, mr.source_beats_to_absolute_time (i->time ()).samples ());
		if (t >= re) {
			break;
		}
		add (t, std::vector<uint8_t> (i->buffer (), i->buffer () + i->size ()));
	}
}

void
DiskReader::resolve_notes (BufferSet& bufs, uint32_t at, bool replace)
{
	if (_sounding.load () == 0 || bufs.count ().n_midi () == 0) {
		return;
	}
	MidiBuffer& mb = bufs.get_midi (0);
	for (uint8_t c = 0; c < 16; ++c) {
		for (uint8_t n = 0; n < 128; ++n) {
			while (_notes_on[c][n] > 0) {
				const uint8_t off[3] = { (uint8_t) (0x80 | c), n, 0 };
				if (replace) {
					mb.push_back (at, 3, off);
				} else {
					mb.insert_event (at, 3, off);
				}
				--_notes_on[c][n];
			}
		}
	}
	_sounding = 0;
}

void
DiskReader::loop_panic (BufferSet& bufs, uint32_t at, bool replace)
{
	if (bufs.count ().n_midi () == 0 || !Config || !Config->get_midi_panic_when_looping ()) {
		return;
	}
	/* sustain off, all sound off and all notes off on every channel, so that
	 * whatever the loop's end left sounding (a sustained note, an instrument's
	 * own tails) stops before the loop plays again */
	MidiBuffer& mb = bufs.get_midi (0);
	for (uint8_t c = 0; c < 16; ++c) {
		for (uint8_t cc : { 64, 120, 123 }) {
			const uint8_t ev[3] = { (uint8_t) (0xb0 | c), cc, 0 };
			if (replace) {
				mb.push_back (at, 3, ev);
			} else {
				mb.insert_event (at, 3, ev);
			}
		}
	}
}

void
DiskReader::end_notes (BufferSet& bufs)
{
	if (_sounding.load () > 0) {
		resolve_notes (bufs, 0, false);
	}
	_midi_expected = -1;
}

void
DiskReader::midi_run (BufferSet& bufs, samplepos_t start, samplepos_t end, double speed, pframes_t nframes, bool replace)
{
	if (bufs.count ().n_midi () == 0) {
		return;
	}
	MidiBuffer& mb = bufs.get_midi (0);
	if (replace) {
		mb.clear ();
	}
	if (speed <= 0) {
		/* stopped, or playing backwards (where MIDI plays nothing: a note
		 * heard backwards would begin at its end): nothing may go on sounding */
		resolve_notes (bufs, 0, replace);
		_midi_expected = -1;
		_loop_ended = false;
		return;
	}
	const bool jumped = start != _midi_expected;
	if (jumped) {
		/* located or looped: what sounded ends here */
		resolve_notes (bufs, 0, replace);
		if (_loop_ended) {
			/* the last cycle ended on the loop's end: the jump back is here */
			loop_panic (bufs, 0, replace);
		}
	}
	_loop_ended = false;
	samplepos_t wls = 0, wle = 0;
	const bool wrap = _session.loop_wrap_in_cycle (start, start + (samplepos_t) nframes, wls, wle);
	if (!wrap && _session.loop_wrap_in_cycle (start, start + (samplepos_t) nframes + 1, wls, wle) && wle == start + (samplepos_t) nframes) {
		_loop_ended = true;
	}
	/* varispeed: the events of the samples the transport passes, placed in
	 * the cycle where it passes them (looping and freewheeling cycles play
	 * at the engine's own speed, as the audio does) */
	const samplecnt_t advance = end - start;
	const bool vari = !wrap && !_session.engine ().freewheeling () && advance > 0 && advance != (samplecnt_t) nframes && advance <= 16 * (samplecnt_t) nframes;
	const samplecnt_t span = vari ? advance : (samplecnt_t) nframes;
	_midi_expected = wrap ? wls + (start + (samplepos_t) nframes - wle) : start + span;
	if (!_midi_cache) {
		return;
	}
	if (jumped) {
		/* and the controllers take the values they have here, before the
		 * notes held over this point start again */
		chase_controllers (bufs, start, 0, replace);
		chase_notes (bufs, start, 0, replace);
	}
	if (wrap) {
		/* up to the loop's end, then from its start: notes end at the jump,
		 * controllers go back to their values at the loop's start */
		play_midi_span (bufs, start, wle, 0, replace);
		resolve_notes (bufs, (uint32_t) (wle - start), replace);
		loop_panic (bufs, (uint32_t) (wle - start), replace);
		chase_controllers (bufs, wls, (uint32_t) (wle - start), replace);
		chase_notes (bufs, wls, (uint32_t) (wle - start), replace);
		play_midi_span (bufs, wls, wls + (start + (samplepos_t) nframes - wle), (uint32_t) (wle - start), replace);
		return;
	}
	play_midi_span (bufs, start, start + span, 0, replace, vari ? (double) nframes / (double) span : 1.0);
}

/* process thread: for every controller, its last message before `pos` */
void
DiskReader::chase_controllers (BufferSet& bufs, samplepos_t pos, uint32_t at, bool replace)
{
	MidiBuffer& mb = bufs.get_midi (0);
	std::vector<MidiEvent> const& ev = _midi_cache->events;
	for (auto const& lane : _midi_cache->chase) {
		auto i = std::lower_bound (lane.begin (), lane.end (), pos, [&] (uint32_t idx, samplepos_t t) { return ev[idx].time < t; });
		if (i == lane.begin ()) {
			continue;
		}
		MidiEvent const& e = ev[*(i - 1)];
		if (replace) {
			mb.push_back (at, e.size, &_midi_cache->data[e.offset]);
		} else {
			mb.insert_event (at, e.size, &_midi_cache->data[e.offset]);
		}
	}
}

void
DiskReader::chase_notes (BufferSet& bufs, samplepos_t pos, uint32_t at, bool replace)
{
	MidiTrack const* mt = dynamic_cast<MidiTrack const*> (&_track);
	if (!Config || !Config->get_midi_chase () || !mt || !mt->chase_notes ()) {
		return;
	}
	MidiBuffer& mb = bufs.get_midi (0);
	std::vector<MidiCache::Note> const& notes = _midi_cache->notes;
	const samplepos_t earliest = pos - _midi_cache->longest_note;
	auto i = std::lower_bound (notes.begin (), notes.end (), earliest, [] (MidiCache::Note const& n, samplepos_t t) { return n.on < t; });
	for (; i != notes.end () && i->on < pos; ++i) {
		if (i->off <= pos) {
			continue;
		}
		/* counted as played, so that its own note-off ends it */
		if (_notes_on[i->bytes[0] & 0xf][i->bytes[1] & 0x7f]++ == 0) {
			++_sounding;
		}
		if (replace) {
			mb.push_back (at, 3, i->bytes);
		} else {
			mb.insert_event (at, 3, i->bytes);
		}
	}
}

void
DiskReader::play_midi_span (BufferSet& bufs, samplepos_t start, samplepos_t end, uint32_t offset, bool replace, double scale)
{
	MidiBuffer& mb = bufs.get_midi (0);
	std::vector<MidiEvent> const& ev = _midi_cache->events;
	auto i = std::lower_bound (ev.begin (), ev.end (), start, [] (MidiEvent const& e, samplepos_t t) { return e.time < t; });
	for (; i != ev.end () && i->time < end; ++i) {
		uint8_t const* d = &_midi_cache->data[i->offset];
		const uint32_t at = offset + (scale == 1.0 ? (uint32_t) (i->time - start) : (uint32_t) ((double) (i->time - start) * scale));
		if (i->size == 3 && (d[0] & 0xf0) == 0x90) {
			if (_notes_on[d[0] & 0xf][d[1] & 0x7f]++ == 0) {
				++_sounding;
			}
		} else if (i->size == 3 && (d[0] & 0xf0) == 0x80) {
			uint8_t& c = _notes_on[d[0] & 0xf][d[1] & 0x7f];
			if (c == 0) {
				continue; /* its note-on was not played (it began before the roll) */
			}
			if (--c == 0) {
				--_sounding;
			}
		}
		if (replace) {
			mb.push_back (at, i->size, d);
		} else {
			mb.insert_event (at, i->size, d);
		}
	}
}

void
DiskReader::refill ()
{
	/* what was played may have changed as well */
	_history_stale = true;
	_refill_requested = true;
	_butler.summon ();
}

void
DiskReader::ask_seek (samplepos_t pos, bool reverse)
{
	_pending_reverse = reverse;
	_pending_seek = pos;
}

void
DiskReader::seek (samplepos_t pos)
{
	_valid = false;
	ask_seek (pos, false);
	_butler.summon ();
}

/* Looks at the requests before the buffers' state: the butler marks the
 * buffers invalid before it takes a request, so a request already taken
 * shows here as invalid buffers until its material is read. */
bool
DiskReader::ready_at (samplepos_t pos) const
{
	std::shared_ptr<Playlist> pl = std::atomic_load (&_playlist);
	if (pl && pl->data_type () == DataType::MIDI) {
		/* MIDI plays from its events in memory, wherever the transport goes:
		 * ready once they are built */
		return !_midi_dirty.load ();
	}
	if (_pending_seek.load () >= 0 || _refill_requested.load ()) {
		return false;
	}
	return _valid.load () && !_rings_reverse.load () && _read_pos.load () == pos;
}

/* the buffers are ready to play from `start`, or reading from there is
 * asked for already (seen without the buffers' lock) */
bool
DiskReader::ready_or_asked_at (samplepos_t start) const
{
	return (_valid.load () && !_rings_reverse.load () && _read_pos.load () == start) || (_pending_seek.load () == start && !_pending_reverse.load ());
}

size_t
DiskReader::buffered () const
{
	std::lock_guard<std::mutex> rl (const_cast<std::mutex&> (_rings_lock));
	return _rings.empty () ? 0 : readable (_rings, _rings[0]->bufsize ());
}

/* process thread: the buffers are ready for a cycle from `start` in the
 * direction given; while the history plays they may be ready a little way
 * back, and `skip` says how much of them was played from it */
bool
DiskReader::rings_ready (samplepos_t start, bool reverse, size_t wanted, size_t& skip) const
{
	skip = 0;
	if (!_valid.load () || _pending_seek.load () >= 0 || _rings_reverse.load () != reverse) {
		return false;
	}
	const samplepos_t r = _read_pos.load ();
	if (r == start) {
		return true;
	}
	if (!_handover) {
		return false;
	}
	const samplecnt_t d = reverse ? r - start : start - r;
	if (d <= 0 || readable (_rings, (size_t) d + wanted) < (size_t) d + wanted) {
		return false;
	}
	skip = (size_t) d;
	return true;
}

/* process thread: plays the cycle from the history when it holds the
 * material. The direction changed (or playback went back a little): what
 * comes next was just played, and plays from the history while the butler
 * reads on from here in the new direction; the buffers take over as soon as
 * they hold the material. */
bool
DiskReader::play_history (BufferSet& bufs, samplepos_t start, bool reverse, size_t wanted, bool vari, samplecnt_t advance, pframes_t nframes)
{
	std::unique_lock<std::mutex> hl (_history_lock, std::try_to_lock);
	if (!hl.owns_lock () || !history_covers (start, reverse, wanted)) {
		return false;
	}
	if (!_handover) {
		_handover = true;
		_valid = false;
		ask_seek (start, reverse);
		_butler.summon ();
	}
	const samplecnt_t hmask = history_size - 1;
	const uint32_t nbufs = bufs.count ().n_audio ();
	const uint32_t n = std::min<uint32_t> (nbufs, (uint32_t) _history.size ());
	for (uint32_t c = 0; c < n; ++c) {
		Sample const* h = _history[c].data ();
		AudioBuffer& ab = bufs.get_audio (c);
		/* (the history holds nothing beyond what it plays for the filter to
		 * look ahead into) */
		const samplepos_t next = reverse ? start - (samplepos_t) wanted : start + (samplepos_t) wanted;
		if (reverse) {
			auto at = [&] (size_t i) { return h[(start - 1 - (samplepos_t) i) & hmask]; };
			if (vari) {
				vari_process (varispeed (c), ab.data (), at, wanted, 0, advance, nframes, start, next);
			} else {
				render (ab.data (), at, wanted, nframes);
			}
		} else {
			auto at = [&] (size_t i) { return h[(start + (samplepos_t) i) & hmask]; };
			if (vari) {
				vari_process (varispeed (c), ab.data (), at, wanted, 0, advance, nframes, start, next);
			} else {
				render (ab.data (), at, wanted, nframes);
			}
		}
		ab.set_silent (false);
	}
	for (uint32_t c = n; c < nbufs; ++c) {
		bufs.get_audio (c).silence (nframes);
	}
	_history_cycles.fetch_add (1, std::memory_order_relaxed);
	return true;
}

VarispeedResampler*
DiskReader::varispeed (size_t c)
{
	/* the set played before goes only where nobody has yet taken the one
	 * before it (it is deleted outside this thread) */
	if (c == 0 && _varispeed_ready.load () && !_varispeed_done.load ()) {
		if (VarispeedSet* fresh = _varispeed_ready.exchange (nullptr)) {
			_varispeed_done.store (_varispeed.release ());
			_varispeed.reset (fresh);
			_butler.summon ();
		}
	}
	if (!_varispeed || c >= _varispeed->channels.size ()) {
		return nullptr;
	}
	return &_varispeed->channels[c];
}

bool
DiskReader::history_covers (samplepos_t start, bool reverse, size_t n) const
{
	const samplepos_t a = reverse ? start - (samplepos_t) n : start;
	const samplepos_t b = reverse ? start : start + (samplepos_t) n;
	return _hist_hi > _hist_lo && !_history.empty () && a >= _hist_lo && b <= _hist_hi;
}

/* process thread: the history now holds the n samples played from `start`
 * (their slots are written): joined to what it held where they touch it,
 * keeping the newest */
void
DiskReader::keep_history (samplepos_t start, bool reverse, size_t n)
{
	const samplepos_t a = reverse ? start - (samplepos_t) n : start;
	const samplepos_t b = reverse ? start : start + (samplepos_t) n;
	if (_hist_hi > _hist_lo && a <= _hist_hi && b >= _hist_lo) {
		_hist_lo = std::min (_hist_lo, a);
		_hist_hi = std::max (_hist_hi, b);
		if (_hist_hi - _hist_lo > history_size) {
			if (reverse) {
				_hist_hi = _hist_lo + history_size;
			} else {
				_hist_lo = _hist_hi - history_size;
			}
		}
	} else {
		_hist_lo = a;
		_hist_hi = b;
	}
}

void
DiskReader::standing_at (samplepos_t start)
{
	/* standing: get ready to play from here */
	if (!ready_or_asked_at (start)) {
		_valid = false;
		ask_seek (start, false);
		_butler.summon ();
	}
}

void
DiskReader::prepare_position (samplepos_t start)
{
	/* every cycle while standing: mostly the buffers are ready (or asked
	 * for) here already, and that needs no lock to see */
	if (ready_or_asked_at (start)) {
		return;
	}
	/* (the buffers held elsewhere: ask all the same, the one who holds them
	 * may be taking an older request, and the roll may start before the
	 * next cycle here) */
	std::unique_lock<std::mutex> rl (_rings_lock, std::try_to_lock);
	if (!rl.owns_lock () || !_rings.empty ()) {
		standing_at (start);
	}
}

void
DiskReader::run (BufferSet& bufs, samplepos_t start, samplepos_t end, double speed, pframes_t nframes, bool)
{
	const uint32_t nbufs = bufs.count ().n_audio ();
	/* (the butler fills the buffers to their size only for a track that moves) */
	const bool freewheeling = _session.engine ().freewheeling ();
	const bool moving = speed != 0 || freewheeling;
	if (moving && !_moving.exchange (true, std::memory_order_relaxed) && !_history_made.load (std::memory_order_relaxed)) {
		/* the butler makes what a moving track needs (the history of what
		 * it plays, buffers that read far ahead) on its next pass; a pass
		 * that ran as the roll was asked for still saw the track stand, and
		 * the next may come only once the buffers run low: a turn before
		 * then would find no history and play silence */
		_butler.summon ();
	} else if (!moving) {
		_moving.store (false, std::memory_order_relaxed);
	}
	if (speed == 0 && bufs.count ().n_midi () == 0 && ready_or_asked_at (start)) {
		/* standing, ready (or asked) to play from here: silence, and
		 * nothing that needs the lock */
		for (uint32_t c = 0; c < nbufs; ++c) {
			bufs.get_audio (c).silence (nframes);
		}
		return;
	}
	/* freewheeling has no deadline: a cycle waits for buffers being remade
	 * rather than leaving a hole */
	std::unique_lock<std::mutex> rl (_rings_lock, std::defer_lock);
	if (freewheeling) {
		rl.lock ();
	} else {
		rl.try_lock ();
	}
	if (rl.owns_lock () && bufs.count ().n_midi () > 0 && _midi_cache) {
		midi_run (bufs, start, end, speed, nframes, !_adding);
	}
	const bool reverse = speed < 0;
	if (speed != 0) {
		_play_reverse.store (reverse, std::memory_order_relaxed);
	}
	if (_history_stale.exchange (false)) {
		_hist_lo = _hist_hi = 0;
	}
	/* where the next cycle starts: after a loop's end, back at its start
	 * (backwards there is no loop) */
	samplepos_t wls = 0, wle = 0;
	/* (a cycle that ends on the loop's end wraps too: the next one starts at
	 * the loop's start, as the transport does) */
	const bool wrap = speed > 0 && _session.loop_wrap_in_cycle (start, start + (samplepos_t) nframes + 1, wls, wle);
	/* varispeed: the transport moves `advance` samples this cycle (more or fewer
	 * than the cycle has), and they are played in the cycle's length. Looping
	 * and freewheeling cycles play at the engine's own speed. */
	const samplecnt_t advance = reverse ? start - end : end - start;
	const bool vari = speed != 0 && !wrap && !freewheeling && advance > 0 && advance != (samplecnt_t) nframes && advance <= 16 * (samplecnt_t) nframes;
	const size_t wanted = vari ? (size_t) advance : (size_t) nframes;
	/* where the next cycle starts, in the transport's direction */
	const samplepos_t next = wrap ? wls + (start + (samplepos_t) nframes - wle) : reverse ? start - (samplepos_t) wanted : start + (samplepos_t) wanted;
	/* what was just played again (the direction changed): it needs only the history */
	auto from_history = [&] () {
		return speed != 0 && !wrap && !freewheeling && play_history (bufs, start, reverse, wanted, vari, advance, nframes);
	};
	if (!rl.owns_lock ()) {
		/* the buffers are being remade (or the butler empties them for a
		 * new read): silence for this cycle, unless the history has it */
		if (!_adding && bufs.count ().n_midi () > 0) {
			bufs.get_midi (0).clear ();
		}
		if (!from_history ()) {
			for (uint32_t c = 0; c < nbufs; ++c) {
				bufs.get_audio (c).silence (nframes);
			}
			/* Whoever holds the buffers may be taking an older request (a
			 * locate, the other direction): what they are read for then is
			 * not what the transport needs. Ask for it now (the requests are
			 * atomics) rather than leave it to a cycle that may not come
			 * before everything waits for the buffers; the buffers cannot
			 * play this cycle, so even ready ones are not at the next one. */
			if (!freewheeling && bufs.count ().n_midi () == 0) {
				if (speed == 0) {
					standing_at (start);
				} else {
					_handover = false;
					if (_pending_seek.load () != next || _pending_reverse.load () != reverse) {
						_valid = false;
						ask_seek (next, reverse);
						_butler.summon ();
					}
				}
			}
		}
		return;
	}
	/* the buffers the read below does not fill are silent */
	auto silence_from = [&] (uint32_t first) {
		for (uint32_t c = first; c < nbufs; ++c) {
			bufs.get_audio (c).silence (nframes);
		}
	};
	if (_rings.empty ()) {
		silence_from (0);
		return; /* no audio to play (a MIDI track) */
	}
	if (speed == 0) {
		silence_from (0);
		standing_at (start);
		return;
	}
	/* the butler's loop jump is the one this cycle makes (or none falls inside it) */
	auto wrap_matches = [&] () {
		const int64_t butler_wrap = _wrap_at.load ();
		return wrap ? (butler_wrap == wle && _wrap_to.load () == wls)
		            : !(butler_wrap >= start && butler_wrap < start + (samplepos_t) nframes);
	};
	if (wrap && wrap_hook) {
		wrap_hook (*this);
	}
	const bool wrap_ok = wrap_matches ();
	/* Loop play began at the loop's start where the transport stood, and
	 * this cycle (the loop about a cycle long) wraps before the butler, which
	 * saw no loop yet, put the jump in the buffers: they hold the loop read
	 * straight on from its start, and so both of its passes here (the butler
	 * takes back only what lies past the loop's end). So too while the
	 * butler takes over from them: it has taken back what lay past the end
	 * and made the jump, but not yet read all that follows it (it makes the
	 * jump first, so that a cross-fade's tail is never taken from what it is
	 * writing). The loop's first pass is there all the same, and the second
	 * begins where the buffers do. */
	const samplecnt_t first_pass = wrap ? wle - start : 0;
	const bool jump_unread = wrap_ok && readable (_rings, wanted) < wanted;
	const bool straight_wrap = wrap && start == wls && (wrap_ok ? jump_unread : _wrap_at.load () < 0) && !freewheeling && (samplecnt_t) nframes - first_pass < first_pass;
	size_t skip = 0;
	bool ready = (wrap_ok || straight_wrap) && rings_ready (start, reverse, wanted, skip);
	if (straight_wrap && (skip > 0 || readable (_rings, (size_t) first_pass) < (size_t) first_pass)) {
		ready = false;
	}
	if (!ready && freewheeling && !reverse && !(_read_pos.load () == start && !wrap_ok)) {
		/* no deadline: read from here and wait for it. Skipping ahead to the
		 * next cycle would never catch up with a process thread that does not
		 * wait, and everything up to then would be silence. */
		if (!wait_until_ready (rl, start)) {
			silence_from (0);
			return;
		}
		ready = wrap_matches ();
		skip = 0;
	}
	const size_t nrings = _rings.size ();
	const uint32_t n = std::min<uint32_t> (nbufs, (uint32_t) nrings);
	const samplecnt_t hmask = history_size - 1;
	if (!ready && from_history ()) {
		return;
	}
	if (!ready) {
		silence_from (0);
		_handover = false;
		/* not ready for this position (located, looped, the loop changed, the
		 * direction changed): start reading where the next cycle starts */
		if (_pending_seek.load () != next || _pending_reverse.load () != reverse) {
			_valid = false;
			ask_seek (next, reverse);
			_butler.summon ();
		}
		return;
	}
	_handover = false;
	if (skip > 0) {
		/* (what the history played meanwhile) */
		for (auto& r : _rings) {
			r->increment_read_idx (skip);
		}
	}
	/* every buffer gives the same amount, so that the channels stay aligned */
	size_t avail = straight_wrap ? (size_t) nframes : readable (_rings, wanted);
	if (freewheeling && !reverse && avail < nframes) {
		/* a reread or a seek that comes in while waiting makes the butler
		 * remake the buffers first, from here, rather than this cycle
		 * playing short; it can come in again during the next wait, as
		 * often as it likes: only a long while without material ends the
		 * wait (once the buffers are ready here they hold a cycle, unless
		 * the cycle is longer than the butler's chunk) */
		const auto until = std::chrono::steady_clock::now () + std::chrono::seconds (5);
		while (!wait_for_material (nframes) && std::chrono::steady_clock::now () < until) {
			if (!wait_until_ready (rl, start)) {
				break;
			}
		}
		avail = readable (_rings, nframes);
	}
	/* the history keeps what this cycle plays (not a loop's jump, nor
	 * what an export reads) */
	std::unique_lock<std::mutex> hl (_history_lock, std::try_to_lock);
	const bool keep = hl.owns_lock () && !wrap && !freewheeling && avail <= (size_t) history_size && _history.size () >= nrings;
	/* the loop's fade-out the butler left to this thread: on the samples of
	 * this cycle before the jump that lie in its stretch, [fade_a, fade_b) */
	const int64_t fade_at = _fade_out_at.load ();
	const samplecnt_t fade_len = fade_at >= 0 ? (samplecnt_t) _fade_out_len.load () : 0;
	const size_t before_jump = wrap ? std::min<size_t> (avail, (size_t) first_pass) : avail;
	size_t fade_a = 0, fade_b = 0;
	if (fade_at >= 0 && fade_len > 0 && !straight_wrap) {
		fade_a = (size_t) std::max<samplecnt_t> (0, fade_at - fade_len - start);
		fade_b = (size_t) std::max<samplecnt_t> (0, std::min<samplecnt_t> ((samplecnt_t) before_jump, fade_at - start));
	}
	auto fade_gain = [&] (size_t i) { return fade_out_gain (start + (samplepos_t) i, fade_at, fade_len); };
	/* the straight wrap's fades, as the butler makes them at the jump */
	const LoopFadeChoice choice = straight_wrap && Config ? Config->get_loop_fade_choice () : NoLoopFade;
	const samplecnt_t loop_fade = straight_wrap ? std::min<samplecnt_t> (loop_fade_length (_session.sample_rate ()), (wle - wls) / 2) : 0;
	/* (what follows the loop's end is in the buffers, read straight on, only
	 * while the butler has not made the jump: it takes it back first) */
	const size_t tail_end = (size_t) (first_pass + loop_fade);
	const bool cross_tail = choice == XFadeLoop && loop_fade > 0 && !wrap_ok && readable (_rings, std::max<size_t> (nframes, tail_end)) >= std::max<size_t> (nframes, tail_end);
	/* the second pass's fade-in goes on past this cycle: the cycles that
	 * follow play the rest of it from the same buffers, read without it, so
	 * it is made in them here, [fade_in_from, loop_fade) of the pass */
	const size_t fade_in_from = straight_wrap ? std::min<size_t> ((size_t) loop_fade, nframes - (size_t) first_pass) : 0;
	/* what the cycle takes from the buffers (the straight wrap took its
	 * second pass from their start again: they go on after it) */
	const size_t taken = straight_wrap ? (size_t) (nframes - first_pass) : avail;
	for (size_t c = 0; c < nrings; ++c) {
		ZELT::RingBuffer<Sample>& ring = *_rings[c];
		ZELT::RingBuffer<Sample>::rw_vector v;
		ring.get_read_vector (&v);
		auto at = [&v] (size_t i) { return i < v.len[0] ? v.buf[0][i] : v.buf[1][i - v.len[0]]; };
		if (c < n && vari && fade_b > fade_a) {
			AudioBuffer& ab = bufs.get_audio ((uint32_t) c);
			auto faded = [&] (size_t i) { return i >= fade_a && i < fade_b ? at (i) * fade_gain (i) : at (i); };
			vari_process (varispeed (c), ab.data (), faded, avail, v.len[0] + v.len[1] - avail, advance, nframes, start, next);
			ab.set_silent (false);
		} else if (c < n && vari) {
			AudioBuffer& ab = bufs.get_audio ((uint32_t) c);
			/* (what follows in the buffer is what the filter looks ahead into) */
			vari_process (varispeed (c), ab.data (), at, avail, v.len[0] + v.len[1] - avail, advance, nframes, start, next);
			ab.set_silent (false);
		} else if (c < n && straight_wrap) {
			/* up to the loop's end, then again from its start, which is where
			 * the buffers begin */
			AudioBuffer& ab = bufs.get_audio ((uint32_t) c);
			Sample* dst = ab.data ();
			const size_t fp = (size_t) first_pass;
			for (size_t i = 0; i < fp; ++i) {
				dst[i] = at (i);
			}
			for (size_t i = fp; i < nframes; ++i) {
				dst[i] = at (i - fp);
			}
			if (choice == EndLoopFade || choice == BothLoopFade) {
				for (size_t i = (size_t) std::max<samplecnt_t> (0, first_pass - loop_fade); i < fp; ++i) {
					dst[i] *= fade_out_gain (start + (samplepos_t) i, wle, loop_fade);
				}
			}
			if (choice == BothLoopFade || choice == XFadeLoop) {
				/* (the cross-fade's tail: what follows the loop's end, read
				 * straight on after it) */
				const size_t in = fade_in_from;
				for (size_t j = 0; j < in; ++j) {
					const float g = fade_in_gain (wls + (samplepos_t) j, wls, loop_fade);
					dst[fp + j] = dst[fp + j] * g + (cross_tail ? at (fp + j) * (1.f - g) : 0.f);
				}
				/* (the rest lies in the first pass, before its own fade-out:
				 * nothing but this thread touches what it has still to play) */
				for (size_t j = in; j < (size_t) loop_fade; ++j) {
					const float g = fade_in_gain (wls + (samplepos_t) j, wls, loop_fade);
					Sample& later = j < v.len[0] ? v.buf[0][j] : v.buf[1][j - v.len[0]];
					later = dst[j] * g + (cross_tail ? at (fp + j) * (1.f - g) : 0.f);
				}
			}
			ab.set_silent (false);
		} else if (c < n) {
			/* one copy from the buffer (two where it wraps) */
			AudioBuffer& ab = bufs.get_audio ((uint32_t) c);
			Sample* dst = ab.data ();
			const size_t first = std::min (avail, v.len[0]);
			memcpy (dst, v.buf[0], first * sizeof (Sample));
			if (avail > first) {
				memcpy (dst + first, v.buf[1], (avail - first) * sizeof (Sample));
			}
			if (avail < nframes) {
				std::fill (dst + avail, dst + nframes, 0.f);
			}
			for (size_t i = fade_a; i < fade_b; ++i) {
				dst[i] *= fade_gain (i);
			}
			ab.set_silent (false);
		}
		if (keep) {
			Sample* h = _history[c].data ();
			if (reverse) {
				for (size_t i = 0; i < avail; ++i) {
					h[(start - 1 - (samplepos_t) i) & hmask] = at (i);
				}
			} else {
				/* in pieces: the buffer's two parts, the history's end */
				size_t i = 0;
				while (i < avail) {
					const size_t slot = (size_t) ((start + (samplepos_t) i) & hmask);
					const size_t seg = i < v.len[0] ? v.len[0] - i : avail - i;
					const size_t len = std::min ({ avail - i, seg, (size_t) history_size - slot });
					memcpy (h + slot, i < v.len[0] ? v.buf[0] + i : v.buf[1] + (i - v.len[0]), len * sizeof (Sample));
					i += len;
				}
				for (size_t i = fade_a; i < fade_b; ++i) {
					h[(start + (samplepos_t) i) & hmask] *= fade_gain (i);
				}
			}
		}
		ring.increment_read_idx (taken);
		if (channel_played_hook) {
			channel_played_hook (*this, c);
		}
		/* the next cycle's material was written long ago by another
		 * thread: have it on its way while the rest of this cycle runs */
		const size_t ahead = std::min<size_t> (nframes, v.len[0] + v.len[1] - taken);
		for (size_t k = 0; k < ahead; k += 64 / sizeof (Sample)) {
			const size_t at = taken + k;
			__builtin_prefetch (at < v.len[0] ? v.buf[0] + at : v.buf[1] + (at - v.len[0]), 0, 2);
		}
	}
	if (cross_tail) {
		/* (the butler may have taken back what follows the loop's end while
		 * the tail was read: then the fade-in goes without it) */
		std::atomic_thread_fence (std::memory_order_acquire);
		if (_wrap_at.load (std::memory_order_relaxed) >= 0) {
			const size_t fp = (size_t) first_pass;
			const size_t in = fade_in_from;
			for (uint32_t c = 0; c < n; ++c) {
				Sample* dst = bufs.get_audio (c).data ();
				for (size_t j = 0; j < in; ++j) {
					dst[fp + j] = dst[j] * fade_in_gain (wls + (samplepos_t) j, wls, loop_fade);
				}
				/* (the rest of it, in the buffers: the read index has moved on by `in`) */
				ZELT::RingBuffer<Sample>::rw_vector v;
				_rings[c]->get_read_vector (&v);
				for (size_t j = in; j < (size_t) loop_fade; ++j) {
					const size_t i = j - in;
					Sample& later = i < v.len[0] ? v.buf[0][i] : v.buf[1][i - v.len[0]];
					later = dst[j] * fade_in_gain (wls + (samplepos_t) j, wls, loop_fade);
				}
			}
		}
	}
	if (keep) {
		keep_history (start, reverse, avail);
	} else {
		_hist_lo = _hist_hi = 0;
	}
	/* channels the track has beyond the playlist's buffers stay silent */
	silence_from (n);
	if (wrap && !straight_wrap) {
		_wrap_at = -1; /* the butler may wrap again */
	}
	if (fade_at >= 0 && !straight_wrap && start + (samplepos_t) before_jump >= fade_at) {
		/* (played up to the loop's end: its next pass was read with the fade.
		 * Not after a straight wrap, which made the fade itself: the next
		 * pass plays from the same buffers, read without it.) */
		int64_t f = fade_at;
		_fade_out_at.compare_exchange_strong (f, -1);
	}
	_read_pos = next;
	if (avail < wanted) {
		_underruns++;
		_underrun_pending = true;
		_valid = false;
		ask_seek (next, reverse);
	}
	if (nrings > 0 && _rings[0]->write_space () >= (size_t) refill_step ()) {
		_butler.summon ();
	}
}

/* process thread, freewheeling: wakes the butler and waits for it until
 * `done`, or `give_up`, or a long while went by. In short steps: a wake-up
 * may cross the look. */
template <typename Done, typename GiveUp>
bool
DiskReader::wait_for_butler (Done const& done, GiveUp const& give_up)
{
	const auto until = std::chrono::steady_clock::now () + std::chrono::seconds (5);
	std::unique_lock<std::mutex> lk (_refill_lock);
	_waiting_for_refill = true;
	bool ok = false;
	bool gave_up = false;
	while (!(ok = done ()) && !(gave_up = give_up ()) && std::chrono::steady_clock::now () < until) {
		_butler.summon ();
		_refilled.wait_for (lk, std::chrono::milliseconds (2));
	}
	_waiting_for_refill = false;
	if (!ok && !gave_up) {
		_timed_out_waits.fetch_add (1);
	}
	return ok;
}

/* process thread, freewheeling: waits until every buffer holds a cycle's
 * material (a freewheeling export has no deadline, and material missing
 * would be a hole in what it writes). Gives up when the butler has to
 * remake the buffers first or another thread remakes them (both need the
 * buffers' lock, held here), or after a long while. */
bool
DiskReader::wait_for_material (pframes_t nframes)
{
	return wait_for_butler ([&] { return readable (_rings, nframes) == nframes; }, [&] { return _pending_seek.load () >= 0 || _refill_requested.load () || _remaking.load (); });
}

/* process thread, freewheeling: asks for reading from pos and waits
 * (without the buffers' lock, which the butler needs) until the buffers
 * hold the material from there. False when that did not happen in a long
 * while: then this cycle stays silent. */
bool
DiskReader::wait_until_ready (std::unique_lock<std::mutex>& rings, samplepos_t pos)
{
	const auto until = std::chrono::steady_clock::now () + std::chrono::seconds (5);
	for (;;) {
		if (_pending_seek.load () != pos || _read_pos.load () != pos || !_valid.load () || _rings_reverse.load () || _pending_reverse.load ()) {
			_valid = false;
			ask_seek (pos, false);
		}
		rings.unlock ();
		wait_for_butler ([&] { return ready_at (pos); }, [] { return false; });
		if (freewheel_wait_hook) {
			freewheel_wait_hook (*this);
		}
		rings.lock ();
		if (_rings.empty ()) {
			return false;
		}
		if (ready_at (pos)) {
			return true;
		}
		/* Between the butler's answer and taking the lock again, another
		 * thread remade the buffers or had the material read again: what
		 * the butler read is gone. Ask again, rather than leave the cycle
		 * silent (a hole in the export). */
		if (std::chrono::steady_clock::now () >= until) {
			_timed_out_waits.fetch_add (1);
			return false;
		}
	}
}

void
DiskReader::run_adding (BufferSet& bufs, samplepos_t start, samplepos_t end, double speed, pframes_t nframes)
{
	const uint32_t nbufs = bufs.count ().n_audio ();
	uint32_t keep = 0;
	{
		std::unique_lock<std::mutex> rl (_rings_lock, std::try_to_lock);
		if (rl.owns_lock () && nframes <= cue_capacity) {
			keep = std::min<uint32_t> (nbufs, (uint32_t) (_cue_buf.size () / cue_capacity));
			for (uint32_t c = 0; c < keep; ++c) {
				memcpy (_cue_buf.data () + c * cue_capacity, bufs.get_audio (c).data (), nframes * sizeof (Sample));
			}
		}
	}
	_adding = true;
	run (bufs, start, end, speed, nframes, true);
	_adding = false;
	for (uint32_t c = 0; c < keep; ++c) {
		Sample* d = bufs.get_audio (c).data ();
		Sample const* in = _cue_buf.data () + c * cue_capacity;
		for (pframes_t i = 0; i < nframes; ++i) {
			d[i] += in[i];
		}
		bufs.get_audio (c).set_silent (false);
	}
}

bool
DiskReader::butler_work ()
{
	std::lock_guard<std::mutex> lm (_butler_lock);
	drop_done_varispeed ();
	if (_underrun_pending.exchange (false)) {
		Underrun (this);
	}
	if (_midi_dirty.exchange (false)) {
		rebuild_midi_cache ();
	}
	if (_rings.empty ()) {
		return false;
	}
	int64_t target = -1;
	if (_pending_seek.load () >= 0 || _refill_requested.load ()) {
		/* the process thread must not read while the buffers are emptied.
		 * The buffers are invalid before a request is taken: between taking
		 * it and reading the new material nobody may see the old material
		 * as ready (a waiting export would start on it). */
		std::lock_guard<std::mutex> rl (_rings_lock);
		_valid = false;
		target = _pending_seek.exchange (-1);
		/* (a seek says its direction; a reread keeps the buffers') */
		const bool reverse = target >= 0 ? _pending_reverse.load () : _rings_reverse.load ();
		/* A seek reads everything afresh, so it answers a reread asked
		 * before it as well. Left standing, that reread would empty the
		 * buffers a round later, under a playback already under way. */
		const bool reread = _refill_requested.exchange (false);
		const bool refill = target < 0 && reread;
		if (refill) {
			/* the material changed: read again from where playback is */
			target = _read_pos.load ();
		}
		if (target >= 0) {
			for (auto& r : _rings) {
				r->reset ();
			}
			_file_pos = target;
			_read_end = target;
			_read_pos = target;
			_wrap_at = -1;
			_fade_out_at = -1;
			_rings_reverse = reverse;
		}
		if (request_taken_hook) {
			request_taken_hook (*this);
		}
	}
	/* A track that stands holds only what a start needs (a large session
	 * mostly stands, and most of its tracks may never play before it closes);
	 * one that moves is read ahead as far as its buffers go, and keeps what
	 * it played for a change of direction. */
	const bool moving = _moving.load (std::memory_order_relaxed) || _session.engine ().freewheeling ();
	if (moving && _history.size () < _rings.size ()) {
		std::vector<std::vector<Sample>> history (_rings.size (), std::vector<Sample> ((size_t) history_size, 0.f));
		std::lock_guard<std::mutex> hl (_history_lock);
		_history.swap (history);
		_history_stale = true;
		_history_made = true;
	}
	if (moving) {
		grow_if_short (target >= 0);
	}
	const size_t step = (size_t) refill_step ();
	/* (what all the buffers can take: reading more than one of them can
	 * would leave that one short, and the position moves on all the same,
	 * a jump in what plays) */
	auto room = [&] () -> size_t {
		const size_t space = writable (_rings);
		if (moving) {
			return space;
		}
		const size_t held = readable (_rings, _rings[0]->bufsize ());
		const size_t fill = (size_t) standing_fill ();
		return held >= fill ? 0 : std::min (space, fill - held);
	};
	/* (material taken back: the jump back at the loop's end is read now,
	 * however little room there is) */
	const bool taken_back = !_rings_reverse.load () && (take_back_old_loop_jump () || take_back_past_loop_end ());
	samplepos_t ls = -1, le = -1;
	const bool have_loop = _session.get_play_loop () && _session.loop_range (ls, le) && le > ls;
	const size_t space = room ();
	const bool due = space >= step || (target >= 0 && space > 0) || taken_back;
	if (!due && target < 0) {
		/* (most rounds of a standing session: what a start needs is there) */
		return false;
	}
	std::shared_ptr<AudioPlaylist> pl = std::dynamic_pointer_cast<AudioPlaylist> (std::atomic_load (&_playlist));
	bool more = false;
	if (_rings_reverse.load () && due) {
		read_backwards (pl.get (), std::min<samplecnt_t> (_chunk, (samplecnt_t) space));
		more = room () >= step;
		if (_waiting_for_refill.load ()) {
			std::lock_guard<std::mutex> lk (_refill_lock);
			_refilled.notify_all ();
		}
	} else if (due) {
		samplecnt_t cnt = std::min<samplecnt_t> (_chunk, (samplecnt_t) space);
		/* looping: the material goes on at the loop start after the loop end
		 * (one jump at a time: the next waits until this one was played). A
		 * read that reaches the end makes the jump, even one ending on it:
		 * the cycle that ends there goes on at the loop start. While a jump
		 * waits, the reads stop a sample short of the end, so that the one
		 * reaching it makes the next jump rather than read on past it. */
		samplecnt_t first = cnt;
		samplepos_t jump_to = -1;
		if (have_loop && _file_pos <= le && _file_pos + cnt >= le) {
			if (_wrap_at.load () < 0) {
				first = le - _file_pos;
				jump_to = ls;
				_wrap_to = jump_to;
				_wrap_at = le;
				if (loop_jump_hook) {
					loop_jump_hook (*this);
				}
			} else {
				first = cnt = std::max<samplecnt_t> (0, le - 1 - _file_pos);
			}
		}
		const LoopFadeChoice fades = Config ? Config->get_loop_fade_choice () : XFadeLoop;
		const samplecnt_t fade_len = loop_fade_length (_session.sample_rate ());
		auto read_into_rings = [&] (samplepos_t pos, samplecnt_t n) -> samplecnt_t {
			const samplecnt_t asked = n;
			/* every channel in one read of the playlist, straight into the
			 * buffers' free space (in two steps where a buffer wraps) */
			const uint32_t nch = (uint32_t) std::min (_rings.size (), _read_ptrs.size ());
			while (n > 0) {
				samplecnt_t step = n;
				for (uint32_t c = 0; c < nch; ++c) {
					ZELT::RingBuffer<Sample>::rw_vector v;
					_rings[c]->get_write_vector (&v);
					const size_t len = v.len[0] ? v.len[0] : v.len[1];
					_read_ptrs[c] = v.len[0] ? v.buf[0] : v.buf[1];
					step = std::min (step, (samplecnt_t) len);
				}
				if (step <= 0) {
					break; /* (no room: the caller asked for at most the free space) */
				}
				if (pl) {
					RefillScratch& scratch = refill_scratch ((size_t) _chunk);
					pl->read (_read_ptrs.data (), nch, scratch.mix.data (), scratch.gain.data (), pos, step);
					if (have_loop) {
						apply_loop_fades (pl.get (), _read_ptrs, nch, pos, step, ls, le, fades, fade_len);
					}
				} else {
					for (uint32_t c = 0; c < nch; ++c) {
						std::fill (_read_ptrs[c], _read_ptrs[c] + step, 0.f);
					}
				}
				for (uint32_t c = 0; c < nch; ++c) {
					_rings[c]->increment_write_idx ((size_t) step);
				}
				pos += step;
				n -= step;
			}
			return asked - n;
		};
		const samplecnt_t got = first > 0 ? read_into_rings (_file_pos, first) : 0;
		if (jump_to >= 0) {
			/* (up to a sample short of the end again: the jump just made waits) */
			_file_pos = jump_to + read_into_rings (jump_to, std::min<samplecnt_t> (cnt - first, le - 1 - jump_to));
		} else {
			/* (the buffers hold what was read: the next read goes on from there) */
			_file_pos += got;
		}
		_read_end = _file_pos;
		more = (first > 0 || jump_to >= 0) && room () >= step;
		if (_waiting_for_refill.load ()) {
			std::lock_guard<std::mutex> lk (_refill_lock);
			_refilled.notify_all ();
		}
	}
	if (target >= 0) {
		/* another seek may have come in meanwhile: then stay invalid */
		if (_pending_seek.load () < 0) {
			_valid = true;
		}
		more = true;
	}
	return more;
}

/* butler: the `cnt` samples before _file_pos into the buffers, last first
 * (before the session's start, silence); true when more room is left */
bool
DiskReader::read_backwards (AudioPlaylist* pl, samplecnt_t cnt)
{
	const uint32_t nch = (uint32_t) std::min (_rings.size (), _read_ptrs.size ());
	if (cnt <= 0 || nch == 0 || cnt > _chunk) {
		return false;
	}
	RefillScratch& scratch = refill_scratch ((size_t) _chunk, (size_t) _chunk * nch);
	const samplepos_t lo = _file_pos - cnt;
	const samplepos_t from = std::max<samplepos_t> (0, lo);
	const samplecnt_t real = std::max<samplepos_t> (0, _file_pos) - from;
	const samplecnt_t zeros = cnt - real;
	for (uint32_t c = 0; c < nch; ++c) {
		Sample* b = &scratch.reverse[(size_t) c * (size_t) _chunk];
		std::fill (b, b + zeros, 0.f);
		_read_ptrs[c] = b + zeros;
	}
	if (real > 0) {
		if (pl) {
			pl->read (_read_ptrs.data (), nch, scratch.mix.data (), scratch.gain.data (), from, real);
		} else {
			for (uint32_t c = 0; c < nch; ++c) {
				std::fill (_read_ptrs[c], _read_ptrs[c] + real, 0.f);
			}
		}
	}
	for (uint32_t c = 0; c < nch; ++c) {
		Sample const* b = &scratch.reverse[(size_t) c * (size_t) _chunk];
		ZELT::RingBuffer<Sample>::rw_vector v;
		_rings[c]->get_write_vector (&v);
		size_t k = 0;
		for (size_t i = 0; i < v.len[0] && k < (size_t) cnt; ++i, ++k) {
			v.buf[0][i] = b[cnt - 1 - (samplecnt_t) k];
		}
		for (size_t i = 0; i < v.len[1] && k < (size_t) cnt; ++i, ++k) {
			v.buf[1][i] = b[cnt - 1 - (samplecnt_t) k];
		}
		_rings[c]->increment_write_idx (k);
	}
	_file_pos = lo;
	_read_end = lo;
	return _rings[0]->write_space () >= (size_t) refill_step ();
}

bool
DiskReader::buffers_ready (bool reverse) const
{
	return _valid.load () && _pending_seek.load () < 0 && _rings_reverse.load () == reverse && !straight_past_loop_end (_read_end.load ()) && !holds_old_loop_jump ();
}

bool
DiskReader::holds_old_loop_jump () const
{
	samplepos_t ls = -1, le = -1;
	const int64_t at = _wrap_at.load ();
	return !_rings_reverse.load () && at >= 0 && _session.get_play_loop () && _session.loop_range (ls, le) && le > ls && (at != le || _wrap_to.load () != ls);
}

/* butler: looping, and the loop was moved while the buffers held the jump
 * at its old end. The buffers keep what the transport plays up to where the
 * two ranges part (the new end, the old one, or the fade-out before either,
 * which was read for the other range or not at all); the rest is taken back,
 * and the read goes on from there, making the new range's jump. A cycle
 * under way takes at most `reach` (sixteen cycles at vari-speed, and what
 * its filter looks ahead into; and one more, the transport's position being
 * seen a cycle late): with the transport nearer than that to where the
 * ranges part, under the buffers' lock, so that no cycle plays meanwhile. A
 * cycle that began with the old range wants the old jump, which is no
 * longer there, and plays nothing it would have taken from past it. */
bool
DiskReader::take_back_old_loop_jump ()
{
	if (!holds_old_loop_jump ()) {
		return false;
	}
	samplepos_t ls = -1, le = -1;
	if (!_session.loop_range (ls, le)) {
		return false;
	}
	const LoopFadeChoice fades = Config ? Config->get_loop_fade_choice () : XFadeLoop;
	const bool fade_out = fades == EndLoopFade || fades == BothLoopFade;
	const samplecnt_t fl = loop_fade_length (_session.sample_rate ());
	const samplecnt_t new_len = fade_out ? std::min<samplecnt_t> (fl, (le - ls) / 2) : 0;
	/* the buffers hold [r, at), then [to, _file_pos); what they keep ends at keep_to */
	int64_t at = -1, to = -1;
	samplepos_t r = 0, keep_to = 0;
	bool fade_here = false;
	auto look = [&] () {
		at = _wrap_at.load ();
		to = _wrap_to.load ();
		r = _read_pos.load ();
		const samplecnt_t old_len = fade_out ? std::min<samplecnt_t> (fl, (at - to) / 2) : 0;
		keep_to = at - old_len;
		fade_here = false;
		if (r < le - new_len) {
			keep_to = std::min (keep_to, le - new_len);
		} else if (r < le) {
			/* (inside the new fade-out already: what is left of it fades as it plays) */
			keep_to = std::min (keep_to, (samplepos_t) le);
			fade_here = fade_out && keep_to == le;
		}
		keep_to = std::max (keep_to, r);
	};
	look ();
	const samplecnt_t reach = 18 * (samplecnt_t) _session.engine ().samples_per_cycle ();
	std::unique_lock<std::mutex> rl (_rings_lock, std::defer_lock);
	if (at < 0 || keep_to - r < reach) {
		rl.lock ();
		look ();
		if (at < 0 || _rings_reverse.load ()) {
			return false; /* (played, or a seek came in meanwhile) */
		}
	}
	const size_t back = (size_t) ((_file_pos - to) + (at - keep_to));
	if (readable (_rings, back) < back) {
		return false;
	}
	for (auto& ring : _rings) {
		ring->take_back (back);
	}
	_file_pos = keep_to;
	_read_end = keep_to;
	_wrap_at = -1;
	if (fade_here) {
		_fade_out_len = new_len;
		_fade_out_at = le;
	} else {
		_fade_out_at = -1;
	}
	return true;
}

bool
DiskReader::straight_past_loop_end (samplepos_t upto) const
{
	samplepos_t ls = -1, le = -1;
	return !_rings_reverse.load () && _wrap_at.load () < 0 && _session.get_play_loop () && _session.loop_range (ls, le) && le > ls && upto >= le && _read_pos.load () < le;
}

/* butler: looping, and the buffers were read straight on past the loop's
 * end (the track stood at the loop's start, or inside the loop, while no
 * loop played, and so read on past its end). What lies past the end is
 * taken back, and the read goes on at the end, where it jumps to the loop's
 * start. The process thread takes nothing from past the loop's end until
 * the jump is in the buffers (the cycle that wraps waits for _wrap_at, or,
 * starting at the loop's start, plays its second pass from there, and a
 * cross-fade's tail only while no jump was made), so nothing taken back is
 * being played meanwhile. */
bool
DiskReader::take_back_past_loop_end ()
{
	if (!straight_past_loop_end (_file_pos)) {
		return false;
	}
	samplepos_t ls = -1, le = -1;
	if (!_session.loop_range (ls, le)) {
		return false;
	}
	const size_t past = (size_t) (_file_pos - le);
	if (readable (_rings, past) < past) {
		/* (the buffers begin past the end: the transport is there, and no jump comes) */
		return false;
	}
	for (auto& r : _rings) {
		r->take_back (past);
	}
	_file_pos = le;
	/* A fade-out before the loop's end: the stretch before it was read
	 * without it, and the process thread may be playing it already (a loop
	 * started a little way before it): it fades there as it plays. */
	const LoopFadeChoice fades = Config ? Config->get_loop_fade_choice () : XFadeLoop;
	const samplecnt_t len = std::min<samplecnt_t> (loop_fade_length (_session.sample_rate ()), (le - ls) / 2);
	if ((fades == EndLoopFade || fades == BothLoopFade) && len > 0) {
		_fade_out_len = len;
		_fade_out_at = le;
	}
	_read_end = _file_pos;
	return true;
}

/* ---- DiskWriter */

namespace {
/* captures (and their loop passes) that may wait for the butler at once */
const size_t capture_queue_size = 256;
const size_t segment_queue_size = 8192;
/* xruns noted while the butler has still to finish their capture */
const size_t xrun_queue_size = 1024;
}

DiskWriter::DiskWriter (Session& s, Track& t, std::string const& name)
	: DiskIOProcessor (s, t, name)
	, _xrun_queue (xrun_queue_size)
	, _midi (dynamic_cast<MidiTrack*> (&t) != 0)
	, _capturing (false)
	, _failed (false)
	, _capture_start (0)
	, _captured (0)
	, _capture_cycle (0)
	, _expected (-1)
	, _capture_seq (0)
	, _ring_written (0)
	, _begin_queue (capture_queue_size)
	, _end_queue (capture_queue_size)
	, _segment_queue (segment_queue_size)
	, _current ()
	, _have_current (false)
	, _ending ()
	, _have_ending (false)
	, _ring_read (0)
	, _finished_count (0)
	, _capture_ends (0)
	, _overrun_pending (false)
{
	if (_midi) {
		_midi_ring.reset (new ZELT::RingBuffer<uint8_t> (1 << 18));
		_gui_feed.reset (new ZELT::RingBuffer<uint8_t> (1 << 16));
	}
	/* (the capture's segment list and its takes come with the capture buffers) */
}

DiskWriter::~DiskWriter ()
{
}

void
DiskWriter::set_channels (uint32_t n)
{
	std::lock_guard<std::mutex> lm (_lock);
	_n_channels = n;
	make_capture_buffers ();
}

void
DiskWriter::prepare_to_record ()
{
	std::lock_guard<std::mutex> lm (_lock);
	if (_rings_wanted) {
		return;
	}
	_rings_wanted = true;
	make_capture_buffers ();
}

bool
DiskWriter::has_capture_buffers () const
{
	std::lock_guard<std::mutex> rl (const_cast<std::mutex&> (_rings_lock));
	return !_rings.empty ();
}

/* A few seconds of every channel per track add up over a large session, so
 * only a track that has been armed holds them, and the room for a capture's
 * loop passes (a segment and a take each) likewise. */
void
DiskWriter::make_capture_buffers ()
{
	std::vector<Segment> segments;
	std::unique_ptr<LiveTake[]> live_takes;
	if (_rings_wanted && !_live_takes) {
		segments.reserve (segment_queue_size);
		live_takes.reset (new LiveTake[max_live_takes]);
	}
	const float secs = Config ? Config->get_audio_capture_buffer_seconds () : 5.0f;
	_buffer_size = std::max<samplecnt_t> (8192, (samplecnt_t) (secs * _session.sample_rate ()));
	_chunk = std::max<samplecnt_t> (2048, _buffer_size / 16);
	std::vector<std::unique_ptr<ZELT::RingBuffer<Sample>>> rings;
	if (_rings_wanted) {
		rings = make_rings (_n_channels, _buffer_size);
	}
	{
		std::lock_guard<std::mutex> rl (_rings_lock);
		_rings.swap (rings);
		/* the new buffers start empty on both sides */
		_ring_written = 0;
		_ring_read = 0;
		if (live_takes) {
			/* (no capture runs yet: the process thread has not been armed) */
			_segments.swap (segments);
			_live_takes.swap (live_takes);
		}
	}
	_write_buf = _rings_wanted ? ZeroedBuffer ((size_t) _buffer_size) : ZeroedBuffer ();
}

/* process thread: the engine's count of xruns grew since the last cycle;
 * during a capture the dropout lies where it had got to in its files */
void
DiskWriter::note_xruns ()
{
	AudioEngine* e = AudioEngine::instance ();
	if (!e) {
		return;
	}
	const uint32_t n = e->xrun_count ();
	if (n == _xruns_seen) {
		return;
	}
	if (n > _xruns_seen && _capturing.load (std::memory_order_relaxed) && _xrun_queue.write_space () > 0) {
		/* several in one period are one gap */
		_xrun_queue.write_one (XrunNote { _capture_seq, _captured.load () });
	}
	_xruns_seen = n;
}

/* butler: the xruns of capture `seq`, as positions in its files; notes of
 * later captures stay for them */
XrunPositions
DiskWriter::take_xruns_of (uint32_t seq)
{
	XrunNote n;
	while (_xrun_queue.read_one (n)) {
		_xrun_notes.push_back (n);
	}
	XrunPositions out;
	std::vector<XrunNote> later;
	for (XrunNote const& x : _xrun_notes) {
		if (x.seq == seq) {
			out.push_back (x.in_files);
		} else if ((int32_t) (x.seq - seq) > 0) {
			later.push_back (x);
		}
	}
	_xrun_notes.swap (later);
	return out;
}

void
DiskWriter::run (BufferSet& bufs, samplepos_t start, samplepos_t, double speed, pframes_t nframes, bool)
{
	note_xruns ();
	/* nothing runs and nothing can start (stopped, or the track is not
	 * armed): the same as below without the lock. (Only this thread starts
	 * and ends captures.) */
	if (!_capturing.load (std::memory_order_relaxed) && (speed <= 0 || !_track.record_enabled ())) {
		_expected = -1;
		return;
	}
	std::unique_lock<std::mutex> rl (_rings_lock, std::try_to_lock);
	if (!rl.owns_lock ()) {
		return;
	}
	const bool punch_in = _session.config.get_punch_in ();
	const bool punch_out = _session.config.get_punch_out ();
	samplepos_t pin = -1, pout = -1;
	const bool punching = (punch_in || punch_out) && _session.punch_range (pin, pout);
	const Session::RecordState rs = _session.record_status ();
	const bool armed = !_failed.load () && speed > 0 && _track.record_enabled () && (!_rings.empty () || _midi) && _live_takes;
	/* punching: the punch range decides what is taken while recording is
	 * enabled (the session leaves recording at the start of the cycle that
	 * holds the punch-out point, and a later loop pass punches in again) */
	const bool rec = punching ? (armed && rs != Session::Disabled) : (armed && rs == Session::Recording);
	/* recording that began inside this cycle (a count-in's end) takes the
	 * cycle from there on */
	const samplepos_t rec_from = punching ? -1 : _session.record_start_in_cycle ();

	/* what of this cycle is taken: up to a loop's end, then (the rest of the
	 * cycle, at the loop start) the beginning of the next pass */
	struct Part {
		samplepos_t from;
		samplecnt_t skip;
		samplecnt_t take;
	};
	Part parts[2];
	int nparts = 0;
	auto add_part = [&] (samplepos_t from, samplecnt_t skip, samplecnt_t take) {
		samplepos_t s = from;
		samplepos_t e = from + take;
		if (punching && punch_in && s < pin) {
			s = pin;
		}
		if (punching && punch_out && e > pout) {
			e = pout;
		}
		if (rec_from >= 0 && s < rec_from && rec_from < e) {
			s = rec_from;
		}
		if (e > s) {
			parts[nparts++] = Part { s, skip + (s - from), e - s };
		}
	};
	samplepos_t wrap_ls = 0, wrap_le = 0;
	if (rec) {
		if (_session.loop_wrap_in_cycle (start, start + (samplepos_t) nframes, wrap_ls, wrap_le)) {
			const samplecnt_t first = wrap_le - start;
			add_part (start, 0, first);
			add_part (wrap_ls, first, (samplecnt_t) nframes - first);
		} else {
			add_part (start, 0, nframes);
		}
	}
	if (nparts == 0) {
		/* looping over a punch range: the take stays open from one pass's
		 * punch range to the next, each pass becoming a region */
		const bool between_passes = rec && punching && _session.get_play_loop ();
		if (_capturing.load () && !between_passes) {
			end_capture ();
		}
		if (!between_passes) {
			_expected = -1;
		}
		return;
	}
	for (int i = 0; i < nparts; ++i) {
		capture_part (bufs, parts[i].from, parts[i].skip, parts[i].take);
	}
	bool feed_due = false;
	if (_midi && _gui_feed_pending.load ()) {
		/* the GUI hears of new events some 25 times a second */
		_since_feed_notice += nframes;
		if (_since_feed_notice >= _session.sample_rate () / 25) {
			_since_feed_notice = 0;
			feed_due = true;
		}
	}
	if (feed_due || (!_rings.empty () && _rings[0]->read_space () >= (size_t) _chunk) || (_midi && _midi_ring->read_space () > 4096)) {
		_butler.summon ();
	}
}

/* process thread: a take of the running capture begins at `from`, where
 * the capture has got to in its files */
void
DiskWriter::publish_take (samplepos_t from)
{
	const size_t n = _live_count.load (std::memory_order_relaxed);
	if (n >= max_live_takes) {
		return;
	}
	_live_takes[n].timeline_start.store (from, std::memory_order_relaxed);
	_live_takes[n].offset.store (_captured.load (), std::memory_order_relaxed);
	_live_count.store (n + 1, std::memory_order_release);
}

/* process thread: the capture ends here; the butler gets its segments, and
 * how much of the buffers' material belongs to it */
void
DiskWriter::end_capture ()
{
	const size_t nseg = std::min (_segments.size (), _segment_queue.write_space ());
	_segment_queue.write (_segments.data (), nseg);
	_end_queue.write_one (CaptureEnd { _capture_seq, (uint32_t) nseg, _ring_written });
	/* counted before the capture shows as over: whoever sees it over also
	 * sees that it has still to be finished */
	++_capture_ends;
	_capturing = false;
	_expected = -1;
	_butler.summon ();
}

void
DiskWriter::end_capture_after_halt ()
{
	if (_capturing.load ()) {
		end_capture ();
	}
	_expected = -1;
}

/* process thread: records `take` samples of the buffers from `skip` on, as
 * timeline material from `from` (a jump of the timeline starts a new take) */
void
DiskWriter::capture_part (BufferSet& bufs, samplepos_t from, samplecnt_t skip, samplecnt_t take)
{
	if (!_capturing.load ()) {
		if (_begin_queue.write_space () == 0 || _end_queue.write_space () == 0) {
			/* the butler is far behind: this capture cannot be handed over */
			_overrun_pending = true;
			return;
		}
		++_capture_seq;
		_segments.clear ();
		_capture_start = from;
		_captured = 0;
		_capture_cycle = _session.cycle_count ();
		_live_count.store (0, std::memory_order_release);
		_live_seq.store (_capture_seq, std::memory_order_release);
		_begin_queue.write_one (CaptureBegin { _capture_seq, from, _capture_cycle.load () });
		_capturing = true;
		_segments.push_back (Segment { from, 0 });
		publish_take (from);
	} else if (_expected != from) {
		/* the transport jumped (a loop pass ended): a new take in the same files */
		if (_segments.size () < _segments.capacity ()) {
			_segments.push_back (Segment { from, 0 });
			publish_take (from);
		}
	}
	const uint32_t nb = bufs.count ().n_audio ();
	bool overrun = false;
	if (!_rings.empty ()) {
		/* every buffer takes the same amount, so that the channels stay aligned */
		size_t n = (size_t) take;
		for (auto const& r : _rings) {
			n = std::min (n, r->write_space ());
		}
		if (n < (size_t) take) {
			overrun = true;
		}
		for (size_t c = 0; c < _rings.size (); ++c) {
			if (c < nb) {
				_rings[c]->write (bufs.get_audio (c).data () + skip, n);
			} else {
				/* a channel without a buffer of its own records silence,
				 * put straight into its ring (n fits: it is the least room) */
				ZELT::RingBuffer<Sample>::rw_vector v;
				_rings[c]->get_write_vector (&v);
				const size_t first = std::min (n, v.len[0]);
				std::fill (v.buf[0], v.buf[0] + first, 0.f);
				std::fill (v.buf[1], v.buf[1] + (n - first), 0.f);
				_rings[c]->increment_write_idx (n);
			}
		}
		_ring_written += n;
	}
	if (_midi && bufs.count ().n_midi () > 0) {
		const uint32_t seg = (uint32_t) _segments.size () - 1;
		for (auto ev : bufs.get_midi (0)) {
			if (ev.time < (uint32_t) skip || ev.time >= (uint32_t) (skip + take) || ev.size == 0 || ev.size > 65535) {
				continue;
			}
			/* active sensing and clock are not part of a performance */
			if (ev.size == 1 && (ev.buffer[0] == 0xfe || ev.buffer[0] == 0xf8)) {
				continue;
			}
			const int64_t when = from + (ev.time - skip);
			const uint32_t size = ev.size;
			if (_midi_ring->write_space () < sizeof (when) + 2 * sizeof (uint32_t) + sizeof (size) + size) {
				overrun = true;
				break;
			}
			_midi_ring->write ((uint8_t const*) &when, sizeof (when));
			_midi_ring->write ((uint8_t const*) &_capture_seq, sizeof (_capture_seq));
			_midi_ring->write ((uint8_t const*) &seg, sizeof (seg));
			_midi_ring->write ((uint8_t const*) &size, sizeof (size));
			_midi_ring->write (ev.buffer, size);
			/* the live display gets the channel and short system
			 * messages; when the GUI lags it misses some (the file
			 * does not) */
			uint8_t entry[MidiFeedBuffer::header_size + 4];
			if (size <= 3) {
				const size_t n = MidiFeedBuffer::encode (entry, when, (uint32_t) Noktal::MIDI_EVENT, size, ev.buffer);
				if (n && _gui_feed->write_space () >= n) {
					_gui_feed->write (entry, n);
					_gui_feed_pending = true;
				}
			}
		}
	}
	if (overrun) {
		_overrun_pending = true;
	}
	_segments.back ().length += take;
	_captured += take;
	_expected = from + take;
}

void
DiskWriter::drain_midi ()
{
	if (!_midi) {
		return;
	}
	int64_t when;
	uint32_t seq, seg, size;
	const size_t head = sizeof (when) + sizeof (seq) + sizeof (seg) + sizeof (size);
	while (_midi_ring->read_space () >= head) {
		_midi_ring->read ((uint8_t*) &when, sizeof (when));
		_midi_ring->read ((uint8_t*) &seq, sizeof (seq));
		_midi_ring->read ((uint8_t*) &seg, sizeof (seg));
		_midi_ring->read ((uint8_t*) &size, sizeof (size));
		CapturedMidi c { when, seq, seg, std::vector<uint8_t> (size) };
		_midi_ring->read (c.bytes.data (), size);
		std::lock_guard<std::mutex> lm (_lock);
		_midi_captured.push_back (std::move (c));
		/* what a crash would lose grows: the pending state is to hear of it */
		_midi_grew = true;
	}
}

/* butler: the capture whose material comes next */
bool
DiskWriter::take_capture_begin ()
{
	if (!_have_current) {
		_have_current = _begin_queue.read_one (_current);
	}
	return _have_current;
}

/* butler: the next capture that ended, with its segments */
bool
DiskWriter::take_capture_end ()
{
	if (!_have_ending && _end_queue.read_one (_ending)) {
		_ending_segments.resize (_ending.n_segments);
		const size_t got = _ending.n_segments ? _segment_queue.read (_ending_segments.data (), _ending.n_segments) : 0;
		_ending_segments.resize (got);
		_have_ending = true;
	}
	return _have_ending;
}

std::shared_ptr<MidiSource>
DiskWriter::last_midi_capture_source () const
{
	std::lock_guard<std::mutex> lm (_lock);
	return _last_midi_source;
}

std::vector<DiskWriter::TakeMarker>
DiskWriter::pending_cue_markers_in (std::vector<Segment> const& segs) const
{
	std::vector<TakeMarker> out;
	for (CueMarker const& m : _session.pending_cue_markers ()) {
		const samplepos_t t = m.position ().samples ();
		for (size_t k = 0; k < segs.size (); ++k) {
			if (t >= segs[k].timeline_start && t - segs[k].timeline_start < segs[k].length) {
				out.push_back (TakeMarker { m.text (), k, t - segs[k].timeline_start });
			}
		}
	}
	return out;
}

/* butler: the captured MIDI of the ending capture becomes a new MIDI file
 * of the session and a region per capture segment (loop pass) */
void
DiskWriter::finish_midi_capture ()
{
	drain_midi ();
	std::vector<CapturedMidi> evs;
	{
		/* the events of later captures stay for them */
		std::lock_guard<std::mutex> lm (_lock);
		std::vector<CapturedMidi> later;
		for (auto& e : _midi_captured) {
			if (e.seq == _ending.seq) {
				evs.push_back (std::move (e));
			} else {
				later.push_back (std::move (e));
			}
		}
		_midi_captured.swap (later);
		/* the take goes into the session now: no longer the pending state's */
		_live_open = false;
	}
	std::vector<Segment> const& segs = _ending_segments;
	if (segs.empty ()) {
		return;
	}
	std::shared_ptr<MidiSource> src;
	{
		std::lock_guard<std::mutex> lm (_lock);
		src.swap (_midi_write_source);
	}
	std::shared_ptr<FileSource> fs = std::dynamic_pointer_cast<FileSource> (src);
	struct stat st;
	if (fs && ::stat (fs->path ().c_str (), &st) != 0) {
		/* the file the GUI showed the capture in becomes the take's */
		_session.add_source (src);
	} else {
		/* none made, or its name has been taken meanwhile */
		src = _session.create_midi_source_for_session (capture_file_base (_session, _track, "MIDI"));
	}
	if (src) {
		src->set_captured_xruns (take_xruns_of (_ending.seq));
	}
	place_midi_takes (src, evs, segs, _current.start, _current.cycle, false);
}

namespace {

/* butler: a MIDI take's file could not be written; the user hears of it as
 * of an audio take's (the take itself stays in the session) */
void
tell_midi_write_failed (DiskWriter* dw, std::string const& track)
{
	const std::string why = dw->write_error ();
	ZELT::error << string_compose ("the MIDI recording of %1 could not be written: %2", track, why) << ZELT::endmsg;
	DiskWriter::WriteFailed (dw, why, track);
}

} // namespace

void
DiskWriter::place_midi_takes (std::shared_ptr<MidiSource> src, std::vector<CapturedMidi> const& evs, std::vector<Segment> const& segs, samplepos_t start, uint64_t cycle, bool recovered)
{
	if (src) {
		src->set_captured_for (_track.name ());
		src->set_natural_position (timepos_t (start));
		if (!recovered) {
			set_take_id (*src, take_id_of_pass (cycle));
		}
	}
	if (!src) {
		{
			std::lock_guard<std::mutex> lm (_lock);
			_write_error = "no MIDI file could be made for the capture";
		}
		if (!recovered) {
			tell_midi_write_failed (this, _track.name ());
		}
		return;
	}
	std::shared_ptr<MidiModel> model = src->model ();
	if (!model) {
		model.reset (new MidiModel ());
		src->set_model (model);
	}

	/* one region per segment, laid end to end in the source */
	std::vector<std::shared_ptr<MidiRegion>> regions;
	/* the markers go in before any region shows the file */
	const std::vector<TakeMarker> marks = pending_cue_markers_in (segs);
	const std::string take_name = region_name_from_path (src->name (), false, false, 0, 0);
	Beats offset;
	for (auto const& seg : segs) {
		const timepos_t pos (seg.timeline_start);
		const Beats len = timecnt_t (seg.length, pos).beats ();
		for (TakeMarker const& m : marks) {
			if (m.take == regions.size ()) {
				src->add_cue_marker (CueMarker (m.name, timepos_t (offset + timecnt_t (m.offset, pos).beats ())));
			}
		}
		ZELT::PropertyList plist;
		plist.add (Properties::start, timepos_t (offset));
		plist.add (Properties::length, timecnt_t (len, pos));
		plist.add (Properties::name, RegionFactory::region_name (take_name, false));
		std::shared_ptr<MidiRegion> r = std::dynamic_pointer_cast<MidiRegion> (
		        RegionFactory::create (std::static_pointer_cast<Source> (src), plist, true));
		if (r) {
			r->set_position (pos);
		}
		regions.push_back (r);
		offset += len;
	}

	{
		auto lm = model->write_lock ();
		struct Open {
			Beats time;
			uint8_t velocity;
			uint32_t segment;
			bool on;
		};
		Open open[16][128] = {};
		int bank[16];
		std::fill (bank, bank + 16, 0);
		auto source_beats = [&] (samplepos_t t, uint32_t seg) {
			return regions[seg] ? regions[seg]->absolute_time_to_source_beats (timepos_t (t)) : Beats ();
		};
		auto segment_end = [&] (uint32_t seg) {
			return regions[seg] ? regions[seg]->start ().beats () + regions[seg]->length ().beats () : Beats ();
		};
		auto close = [&] (uint8_t ch, uint8_t note, Beats end, uint8_t offvel) {
			Open& o = open[ch][note];
			if (!o.on) {
				return;
			}
			if (end < o.time) {
				end = o.time;
			}
			MidiModel::NotePtr n (new Noktal::Note<Beats> (ch, o.time, end - o.time, note, o.velocity));
			n->set_off_velocity (offvel);
			model->add_note_unlocked (n);
			o.on = false;
		};
		for (auto const& e : evs) {
			if (e.segment >= regions.size () || e.bytes.empty ()) {
				continue;
			}
			const Beats b = source_beats (e.time, e.segment);
			const uint8_t st = e.bytes[0] & 0xf0;
			const uint8_t ch = e.bytes[0] & 0x0f;
			if ((st == 0x90 || st == 0x80) && e.bytes.size () >= 3) {
				const uint8_t note = e.bytes[1] & 0x7f;
				if (st == 0x90 && e.bytes[2] > 0) {
					/* a second note-on of a sounding note ends the first */
					close (ch, note, b, 64);
					open[ch][note] = Open { b, e.bytes[2], e.segment, true };
				} else {
					/* a note that began in an earlier loop pass ends with that pass */
					Open const& o = open[ch][note];
					close (ch, note, o.on && o.segment != e.segment ? segment_end (o.segment) : b, st == 0x80 ? e.bytes[2] : 64);
				}
			} else if (st == 0xb0 && e.bytes.size () >= 3 && (e.bytes[1] == 0x00 || e.bytes[1] == 0x20)) {
				bank[ch] = e.bytes[1] == 0x00 ? ((e.bytes[2] & 0x7f) << 7) | (bank[ch] & 0x7f) : (bank[ch] & ~0x7f) | (e.bytes[2] & 0x7f);
			} else if (st == 0xc0 && e.bytes.size () >= 2) {
				model->add_patch_change_unlocked (MidiModel::PatchChangePtr (new Noktal::PatchChange<Beats> (b, ch, e.bytes[1] & 0x7f, bank[ch])));
			} else if (is_controller_status (st) && e.bytes.size () >= (st == 0xd0 ? 2u : 3u)) {
				/* controllers, pitch bend and pressure: points of the
				 * model's controller lists (in time order: the passes lie
				 * end to end in the source) */
				model->append (Noktal::Event<Beats> (Noktal::MIDI_EVENT, b, st == 0xd0 ? 2 : 3, e.bytes.data ()));
			} else if (e.bytes[0] == 0xf0) {
				model->add_sysex_unlocked (MidiModel::SysExPtr (new Noktal::Event<Beats> (Noktal::MIDI_EVENT, b, (uint32_t) e.bytes.size (), e.bytes.data ())));
			}
		}
		/* notes still held when the capture ended end with their pass */
		for (uint8_t ch = 0; ch < 16; ++ch) {
			for (uint8_t note = 0; note < 128; ++note) {
				if (open[ch][note].on) {
					close (ch, note, segment_end (open[ch][note].segment), 64);
				}
			}
		}
	}
	/* what was played is a series of steps: drawing lines between the
	 * recorded values would play back something that was never sent */
	for (auto const& l : model->control_lists ()) {
		l.second->set_interpolation (Noktal::ControlList::Discrete);
	}
	/* a file the system refused says why in its words ("No space left on
	 * device"); the notes stay in the model, which the next save writes */
	errno = 0;
	if (src->save_model ()) {
		const int why = errno;
		{
			std::lock_guard<std::mutex> lm (_lock);
			_write_error = why ? std::string (strerror (why)) : std::string ("the MIDI file of the capture could not be written");
		}
		if (!recovered) {
			tell_midi_write_failed (this, _track.name ());
		}
	}
	src->mark_streaming_write_completed ();
	if (!recovered) {
		{
			std::lock_guard<std::mutex> lm (_lock);
			_last_midi_source = src;
		}
		_session.media ().note_capture (std::vector<std::shared_ptr<Source>> { src }, cycle);
	}
	std::shared_ptr<Playlist> pl = _track.playlist ();
	if (pl) {
		pl->clear_changes ();
		pl->freeze ();
		for (size_t k = 0; k < regions.size (); ++k) {
			if (regions[k]) {
				pl->add_region (regions[k], timepos_t (segs[k].timeline_start), 1, false);
				regions[k]->raise_to_top ();
				_session.widen_session_range (regions[k]->position (), regions[k]->end_position ());
			}
		}
		pl->thaw ();
		if (!recovered) {
			_session.add_capture_command (new ZELT::StatefulDiffCommand (pl), cycle);
		}
	}
	model->ContentsChanged ();
}

std::shared_ptr<MidiSource>
DiskWriter::midi_write_source ()
{
	if (!_midi) {
		return std::shared_ptr<MidiSource> ();
	}
	std::lock_guard<std::mutex> lm (_lock);
	if (!_midi_write_source) {
		const std::string path = _session.media ().new_midi_source_path (capture_file_base (_session, _track, "MIDI"));
		if (!path.empty ()) {
			try {
				_midi_write_source = std::dynamic_pointer_cast<MidiSource> (SourceFactory::createWritable (DataType::MIDI, _session, path, _session.sample_rate ()));
			} catch (failed_constructor&) {
			}
		}
		if (_midi_write_source) {
			_midi_write_source->set_captured_for (_track.name ());
		}
	}
	return _midi_write_source;
}

/* butler: the running capture's file knows where the capture began (the
 * live display measures from there) */
void
DiskWriter::prepare_midi_write_source ()
{
	if (!take_capture_begin () || _current.seq == _write_source_seq) {
		return;
	}
	_write_source_seq = _current.seq;
	std::shared_ptr<MidiSource> src = midi_write_source ();
	if (src) {
		src->set_natural_position (timepos_t (_current.start));
		set_take_id (*src, take_id_of_pass (_current.cycle));
	}
	{
		std::lock_guard<std::mutex> lm (_lock);
		_live_open = true;
		_live_files_seq = _current.seq;
		_live_files.clear ();
	}
	_live_count_told = 0;
	_session.capture_state_changed ();
}

/* butler: tells the GUI that live events wait in the feed */
void
DiskWriter::announce_gui_feed ()
{
	if (!_gui_feed_pending.exchange (false)) {
		return;
	}
	MidiTrack* mt = dynamic_cast<MidiTrack*> (&_track);
	std::shared_ptr<MidiSource> src;
	{
		std::lock_guard<std::mutex> lm (_lock);
		src = _midi_write_source;
	}
	if (mt) {
		mt->DataRecorded (src);
	}
}

void
DiskWriter::read_gui_feed (MidiFeedBuffer& out)
{
	out.clear ();
	if (!_gui_feed) {
		return;
	}
	/* the writer publishes whole entries, so all that can be read is whole */
	const size_t n = _gui_feed->read_space ();
	if (n == 0) {
		return;
	}
	std::vector<uint8_t> raw (n);
	const size_t got = _gui_feed->read (raw.data (), n);
	out.append_raw (raw.data (), got);
}

int
DiskWriter::make_sources ()
{
	_sources.clear ();
	const uint32_t n = (uint32_t) _rings.size ();
	/* one name for all the take's channels */
	const std::string base = capture_file_base (_session, _track, std::string ());
	for (uint32_t c = 0; c < n; ++c) {
		const std::string path = _session.new_audio_source_path (base, n, c, true);
		if (path.empty ()) {
			return -1;
		}
		try {
			std::shared_ptr<Source> s = SourceFactory::createWritable (DataType::AUDIO, _session, path, _session.sample_rate ());
			std::shared_ptr<AudioFileSource> afs = std::dynamic_pointer_cast<AudioFileSource> (s);
			afs->set_captured_for (_track.name ());
			afs->set_natural_position (timepos_t (_current.start));
			set_take_id (*afs, take_id_of_pass (_current.cycle));
			_sources.push_back (afs);
		} catch (failed_constructor&) {
			std::lock_guard<std::mutex> lm (_lock);
			_write_error = SndFileSource::last_open_error ();
			return -1;
		}
	}
	{
		/* from now on a crash leaves these files: the pending state names them */
		std::lock_guard<std::mutex> lm (_lock);
		_live_files.clear ();
		for (auto const& s : _sources) {
			_live_files.push_back (path_basename (s->path ()));
		}
		_live_files_seq = _current.seq;
		_live_open = true;
		_write_sources = _sources;
	}
	_live_count_told = 0;
	_session.capture_state_changed ();
	return 0;
}

/* butler: moves `cnt` samples of each buffer to the capture's files (made
 * with its first material) */
void
DiskWriter::write_from_rings (size_t cnt)
{
	if (_rings.empty () || cnt == 0) {
		return;
	}
	take_capture_begin ();
	if (_sources.empty () && !_failed.load ()) {
		if (make_sources ()) {
			_failed = true;
		}
	}
	bool failed_now = false;
	/* where each file stood before this write, for the ranges it gains */
	std::vector<samplepos_t> from;
	from.reserve (_sources.size ());
	for (auto const& s : _sources) {
		from.push_back (s->length_samples ());
	}
	while (cnt > 0) {
		const size_t n = std::min (cnt, _write_buf.size ());
		size_t got0 = 0;
		for (size_t c = 0; c < _rings.size (); ++c) {
			const size_t got = _rings[c]->read (_write_buf.data (), n);
			if (c == 0) {
				got0 = got;
			}
			if (_failed.load () || c >= _sources.size ()) {
				continue;
			}
			const samplecnt_t wrote = _sources[c]->write (_write_buf.data (), (samplecnt_t) got);
			if (wrote < (samplecnt_t) got) {
				{
					std::lock_guard<std::mutex> lm (_lock);
					_write_error = _sources[c]->write_error ();
				}
				_failed = true;
				failed_now = true;
			}
		}
		_ring_read += got0;
		if (got0 < n) {
			break;
		}
		cnt -= n;
	}
	for (size_t c = 0; c < _sources.size () && c < from.size (); ++c) {
		const samplecnt_t gained = _sources[c]->length_samples () - from[c];
		if (gained > 0) {
			_sources[c]->PeakRangeReady (from[c], gained); /* EMIT SIGNAL */
		}
	}
	if (failed_now) {
		std::string why = write_error ();
		ZELT::error << string_compose ("recording of %1 stopped: %2", _track.name (), why) << ZELT::endmsg;
		WriteFailed (this, why, _track.name ());
		_session.disable_record (false, true);
		/* the transport stops as well: rolling on would record nothing and play on unheard */
		_session.request_stop ();
	}
}

/* butler: the ending capture's files are complete; its takes become regions */
void
DiskWriter::finish_capture ()
{
	take_capture_begin ();
	if (_midi) {
		{
			std::lock_guard<std::recursive_mutex> handover (take_handover_lock ());
			finish_midi_capture ();
		}
		_have_current = false;
		_failed = false;
		_finished_count++;
		_session.maybe_drop_pending_cue_markers ();
		_session.capture_part_done ();
		CaptureFinished ();
		return;
	}
	std::vector<std::shared_ptr<AudioFileSource>> srcs;
	srcs.swap (_sources);
	{
		std::lock_guard<std::mutex> lm (_lock);
		_write_sources.clear ();
	}
	_have_current = false;
	for (auto const& s : srcs) {
		/* closes the file (the pending state still names it); its peaks are
		 * built by the sources' background worker */
		s->mark_streaming_write_completed ();
	}
	{
		/* the take goes into the session now: no longer the pending state's,
		 * and no pending state is put together before it is in the playlist */
		std::lock_guard<std::recursive_mutex> handover (take_handover_lock ());
		{
			std::lock_guard<std::mutex> lm (_lock);
			_live_open = false;
			_live_files.clear ();
		}
		if (!srcs.empty ()) {
			place_takes (srcs, _ending_segments, false);
		}
	}
	for (auto const& s : srcs) {
		_session.media ().analyse_new_source (s);
	}
	if (srcs.empty ()) {
		_failed = false;
		_finished_count++;
		_session.maybe_drop_pending_cue_markers ();
		_session.capture_part_done ();
		return;
	}
	_failed = false;
	_finished_count++;
	_session.maybe_drop_pending_cue_markers ();
	_session.capture_part_done ();
	CaptureFinished ();
	/* the pending state is written again, with the take in its playlist */
	_session.capture_state_changed ();
}

samplecnt_t
DiskWriter::place_takes (std::vector<std::shared_ptr<AudioFileSource>> const& srcs, std::vector<Segment> const& segs, bool recovered)
{
	/* what is on the disk is what the takes get, even when the disk filled up */
	samplecnt_t on_disk = INT64_MAX;
	for (auto const& s : srcs) {
		on_disk = std::min (on_disk, s->length_samples ());
	}
	samplecnt_t placed = 0;
	if (!recovered) {
		/* the markers go in before anything shows the files; the takes lie
		 * end to end in them, as far as the disk took them */
		std::vector<Segment> kept;
		std::vector<samplecnt_t> starts;
		samplecnt_t at = 0;
		for (auto const& seg : segs) {
			const samplecnt_t len = std::min (seg.length, on_disk - at);
			if (len <= 0) {
				break;
			}
			kept.push_back (Segment { seg.timeline_start, len });
			starts.push_back (at);
			at += seg.length;
		}
		for (TakeMarker const& m : pending_cue_markers_in (kept)) {
			for (auto const& s : srcs) {
				s->add_cue_marker (CueMarker (m.name, timepos_t (starts[m.take] + m.offset)));
			}
		}
		XrunPositions xruns;
		for (samplepos_t x : take_xruns_of (_ending.seq)) {
			if (x < on_disk) {
				xruns.push_back (x);
			}
		}
		for (auto const& s : srcs) {
			s->set_captured_xruns (xruns);
		}
	}
	for (auto const& s : srcs) {
		_session.add_source (s);
	}
	if (!recovered) {
		{
			std::lock_guard<std::mutex> lm (_lock);
			_last_sources = srcs;
		}
		_session.media ().note_capture (std::vector<std::shared_ptr<Source>> (srcs.begin (), srcs.end ()), _current.cycle);
	}
	std::shared_ptr<Playlist> pl = _track.playlist ();
	Region::SourceList sl (srcs.begin (), srcs.end ());
	/* the region list shows the new files as a whole */
	/* regions take the files' name without extension or channel suffix:
	 * what the per-channel names share, less the separator before the channel */
	std::string take_name = region_name_from_path (srcs.front ()->name (), false, false, 0, 0);
	for (auto const& s : srcs) {
		const std::string n = region_name_from_path (s->name (), false, false, 0, 0);
		size_t k = 0;
		while (k < take_name.size () && k < n.size () && take_name[k] == n[k]) {
			++k;
		}
		take_name.resize (k);
	}
	if (srcs.size () > 1) {
		while (!take_name.empty () && (take_name.back () == '-' || take_name.back () == '%')) {
			take_name.pop_back ();
		}
	}
	if (take_name.empty ()) {
		take_name = srcs.front ()->name ();
	}
	RegionFactory::ensure_whole_file_region (sl, take_name);
	if (pl && on_disk > 0) {
		pl->clear_changes ();
		pl->freeze ();
		samplecnt_t offset = 0;
		for (auto const& seg : segs) {
			samplecnt_t len = std::min (seg.length, on_disk - offset);
			if (len <= 0) {
				break;
			}
			ZELT::PropertyList plist;
			plist.add (Properties::start, timepos_t (offset));
			plist.add (Properties::length, timecnt_t (timepos_t (len), timepos_t (seg.timeline_start)));
			plist.add (Properties::name, RegionFactory::region_name (take_name, false));
			std::shared_ptr<Region> r = RegionFactory::create (sl, plist, true);
			if (r) {
				pl->add_region (r, timepos_t (seg.timeline_start), 1, false);
				r->raise_to_top ();
				_session.widen_session_range (r->position (), r->end_position ());
				placed++;
			}
			offset += seg.length;
		}
		pl->thaw ();
		/* the take is one undo step with the other tracks' parts of it */
		if (!recovered) {
			_session.add_capture_command (new ZELT::StatefulDiffCommand (pl), _current.cycle);
		}
	}
	return placed;
}

bool
DiskWriter::butler_work ()
{
	if (_overrun_pending.exchange (false)) {
		Overrun (this);
	}
	drain_midi ();
	if (_midi) {
		prepare_midi_write_source ();
		announce_gui_feed ();
	}
	{
		bool news = false;
		{
			std::lock_guard<std::mutex> lm (_lock);
			if (_live_open) {
				const size_t n = _live_count.load (std::memory_order_acquire);
				news = n != _live_count_told || _midi_grew;
				_live_count_told = n;
				_midi_grew = false;
			}
		}
		if (news) {
			_session.capture_state_changed ();
		}
	}
	for (;;) {
		/* measured before looking for an end: material of a capture that
		 * began after the last end seen cannot be part of it */
		const size_t avail = _rings.empty () ? 0 : _rings[0]->read_space ();
		if (take_capture_end ()) {
			/* a capture ended: the rest of its material, then its takes */
			const size_t left = (size_t) (_ending.ring_mark - _ring_read);
			if (left > 0 && !_rings.empty ()) {
				write_from_rings (std::min (left, _rings[0]->read_space ()));
			}
			finish_capture ();
			_have_ending = false;
			continue;
		}
		/* the running capture, a chunk at a time */
		if (avail < (size_t) _chunk) {
			return false;
		}
		write_from_rings ((size_t) _chunk);
		return _rings[0]->read_space () >= (size_t) _chunk;
	}
}

bool
DiskWriter::wait_until_finished (int timeout_ms)
{
	for (int i = 0; i < timeout_ms; i += 5) {
		if (!_capturing.load () && _finished_count.load () >= _capture_ends.load ()) {
			return true;
		}
		_butler.summon ();
		std::this_thread::sleep_for (std::chrono::milliseconds (5));
	}
	return false;
}

namespace {

std::string
hex_bytes (std::vector<uint8_t> const& b)
{
	static const char digits[] = "0123456789abcdef";
	std::string out;
	out.reserve (b.size () * 2);
	for (uint8_t c : b) {
		out += digits[c >> 4];
		out += digits[c & 0xf];
	}
	return out;
}

bool
bytes_of_hex (std::string const& h, std::vector<uint8_t>& out)
{
	out.clear ();
	if (h.empty () || h.size () % 2 || h.size () > 2 * 65535) {
		return false;
	}
	for (size_t i = 0; i < h.size (); i += 2) {
		int v = 0;
		for (size_t k = 0; k < 2; ++k) {
			const char c = h[i + k];
			int d;
			if (c >= '0' && c <= '9') {
				d = c - '0';
			} else if (c >= 'a' && c <= 'f') {
				d = c - 'a' + 10;
			} else if (c >= 'A' && c <= 'F') {
				d = c - 'A' + 10;
			} else {
				return false;
			}
			v = v * 16 + d;
		}
		out.push_back ((uint8_t) v);
	}
	return true;
}

} // namespace

std::recursive_mutex&
DiskWriter::take_handover_lock ()
{
	static std::recursive_mutex* m = new std::recursive_mutex;
	return *m;
}

XMLNode*
DiskWriter::pending_capture_state () const
{
	std::lock_guard<std::mutex> lm (_lock);
	if (!_live_open) {
		return nullptr;
	}
	/* the takes the process thread has begun, read while it goes on: a
	 * capture that began meanwhile is not this one */
	const uint32_t seq = _live_seq.load (std::memory_order_acquire);
	const size_t n = std::min (_live_count.load (std::memory_order_acquire), max_live_takes);
	const samplecnt_t captured = _captured.load ();
	std::vector<std::pair<samplepos_t, samplecnt_t>> takes;
	for (size_t k = 0; k < n; ++k) {
		takes.emplace_back (_live_takes[k].timeline_start.load (std::memory_order_relaxed), _live_takes[k].offset.load (std::memory_order_relaxed));
	}
	if (seq != _live_files_seq || _live_seq.load (std::memory_order_acquire) != seq || takes.empty ()) {
		return nullptr;
	}
	XMLNode* node = new XMLNode ("Capture");
	node->set_property ("route", _track.id ().to_s ());
	node->set_property ("track", _track.name ());
	node->set_property ("type", std::string (_midi ? "midi" : "audio"));
	node->set_property ("captured", (int64_t) captured);
	for (auto const& t : takes) {
		XMLNode* c = node->add_child ("Take");
		c->set_property ("position", (int64_t) t.first);
		c->set_property ("offset", (int64_t) t.second);
	}
	for (size_t c = 0; c < _live_files.size (); ++c) {
		XMLNode* f = node->add_child ("File");
		f->set_property ("name", _live_files[c]);
		f->set_property ("channel", (uint32_t) c);
	}
	for (auto const& e : _midi_captured) {
		if (e.seq != seq || e.bytes.empty ()) {
			continue;
		}
		XMLNode* ev = node->add_child ("Event");
		ev->set_property ("time", (int64_t) e.time);
		ev->set_property ("take", e.segment);
		ev->set_property ("data", hex_bytes (e.bytes));
	}
	return node;
}

size_t
DiskWriter::recover_capture (XMLNode const& node, std::string& report)
{
	const std::string what = string_compose ("track \"%1\": the take recorded when the session was left", _track.name ());
	/* the takes, in the order they lie in the files */
	std::vector<std::pair<samplecnt_t, samplepos_t>> starts; /* offset, position */
	for (XMLNode const* t : node.children ("Take")) {
		int64_t pos = -1, off = -1;
		if (t->get_property ("position", pos) && t->get_property ("offset", off) && pos >= 0 && off >= 0) {
			starts.emplace_back (off, pos);
		}
	}
	std::sort (starts.begin (), starts.end ());
	int64_t captured = 0;
	node.get_property ("captured", captured);
	if (starts.empty ()) {
		report = what + " names no takes: nothing was recovered";
		return 0;
	}
	std::vector<Segment> segs;
	for (size_t k = 0; k < starts.size (); ++k) {
		const samplecnt_t next = k + 1 < starts.size () ? starts[k + 1].first : std::max<samplecnt_t> (captured, starts[k].first);
		segs.push_back (Segment { starts[k].second, next - starts[k].first });
	}
	const samplepos_t start = starts.front ().second;

	if (!_midi) {
		/* the files stand in the session's sound folder, named without any folder */
		const std::string folder = _session.session_directory ().sound_path ();
		std::vector<std::pair<uint32_t, std::string>> names;
		for (XMLNode const* f : node.children ("File")) {
			std::string name;
			uint32_t chn = 0;
			if (!f->get_property ("name", name) || !f->get_property ("channel", chn)) {
				continue;
			}
			if (name.empty () || name.find ('/') != std::string::npos || name == "." || name == "..") {
				report = string_compose ("%1 names a file outside the session's sound folder (\"%2\"): nothing was recovered", what, name);
				return 0;
			}
			names.emplace_back (chn, name);
		}
		std::sort (names.begin (), names.end ());
		if (names.empty ()) {
			report = what + " names no files: nothing was recovered";
			return 0;
		}
		std::vector<std::shared_ptr<AudioFileSource>> srcs;
		for (auto const& n : names) {
			const std::string path = path_join (folder, n.second);
			try {
				std::shared_ptr<AudioFileSource> s (new SndFileSource (_session, path, 0, Source::Flag (Source::Removable | Source::RemovableIfEmpty | Source::CanRename)));
				s->set_captured_for (_track.name ());
				s->set_natural_position (timepos_t (start));
				srcs.push_back (s);
			} catch (failed_constructor&) {
				report = string_compose ("%1 could not be read from \"%2\" (%3): nothing was recovered", what, path, SndFileSource::last_open_error ());
				return 0;
			}
		}
		/* a last take whose end is not known reaches as far as the files do */
		segs.back ().length = std::numeric_limits<samplecnt_t>::max () / 2;
		samplecnt_t on_disk = std::numeric_limits<samplecnt_t>::max ();
		for (auto const& s : srcs) {
			on_disk = std::min (on_disk, s->length_samples ());
		}
		if (on_disk <= 0) {
			report = what + " left no audio in its files: nothing was recovered";
			return 0;
		}
		const size_t placed = place_takes (srcs, segs, true);
		/* the files were never finished, so no peaks were made of them: the waveform
		 * comes with them now, not at the next opening of the session */
		for (auto const& s : srcs) {
			SourceFactory::setup_peakfile (s, true);
			/* analysed in the background like any finished capture */
			_session.media ().analyse_new_source (s);
		}
		report = string_compose ("%1 was put back (%2 %3, %4 samples)", what, placed, placed == 1 ? "take" : "takes", on_disk);
		return placed;
	}

	std::vector<CapturedMidi> evs;
	for (XMLNode const* e : node.children ("Event")) {
		int64_t when = -1;
		uint32_t take = 0;
		std::string data;
		CapturedMidi c { 0, 0, 0, {} };
		if (!e->get_property ("time", when) || !e->get_property ("take", take) || !e->get_property ("data", data) || when < 0
		    || take >= segs.size () || !bytes_of_hex (data, c.bytes)) {
			continue;
		}
		c.time = when;
		c.segment = take;
		evs.push_back (std::move (c));
	}
	/* takes end where the state last saw the capture */
	while (!segs.empty () && segs.back ().length <= 0) {
		segs.pop_back ();
	}
	if (segs.empty ()) {
		report = what + " had not got under way: nothing was recovered";
		return 0;
	}
	std::shared_ptr<MidiSource> src = _session.create_midi_source_for_session (capture_file_base (_session, _track, "MIDI"));
	if (!src) {
		report = what + ": no MIDI file could be made for it";
		return 0;
	}
	place_midi_takes (src, evs, segs, start, 0, true);
	report = string_compose ("%1 was put back (%2 %3, %4 events)", what, segs.size (), segs.size () == 1 ? "take" : "takes", evs.size ());
	return segs.size ();
}

std::shared_ptr<AudioFileSource>
DiskWriter::write_source (uint32_t n) const
{
	std::lock_guard<std::mutex> lm (_lock);
	return n < _write_sources.size () ? _write_sources[n] : std::shared_ptr<AudioFileSource> ();
}

size_t
DiskWriter::capture_pass_count () const
{
	return std::min (_live_count.load (std::memory_order_acquire), max_live_takes);
}

samplepos_t
DiskWriter::capture_pass_start (size_t n) const
{
	if (n >= capture_pass_count ()) {
		return 0;
	}
	return _live_takes[n].timeline_start.load (std::memory_order_relaxed);
}

samplecnt_t
DiskWriter::captured_in_pass (size_t n) const
{
	const size_t count = capture_pass_count ();
	if (n >= count) {
		return 0;
	}
	const samplecnt_t from = _live_takes[n].offset.load (std::memory_order_relaxed);
	const samplecnt_t to = n + 1 < count ? (samplecnt_t) _live_takes[n + 1].offset.load (std::memory_order_relaxed) : _captured.load ();
	return std::max<samplecnt_t> (0, to - from);
}

std::vector<std::shared_ptr<AudioFileSource>>
DiskWriter::last_capture_sources () const
{
	std::lock_guard<std::mutex> lm (_lock);
	return _last_sources;
}

std::string
DiskWriter::write_error () const
{
	std::lock_guard<std::mutex> lm (_lock);
	return _write_error;
}

samplecnt_t
DiskWriter::available_capture_duration () const
{
	struct statvfs st;
	const std::string dir = _session.session_directory ().sound_path ();
	if (statvfs (dir.c_str (), &st) != 0) {
		return max_samplepos;
	}
	const double bytes = (double) st.f_bavail * (double) st.f_frsize;
	int bytes_per_sample = 4;
	switch (_session.config.get_native_file_data_format ()) {
	case FormatInt16: bytes_per_sample = 2; break;
	case FormatInt24: bytes_per_sample = 3; break;
	default: break;
	}
	const uint32_t n = std::max<uint32_t> (1, _n_channels);
	return (samplecnt_t) (bytes / (bytes_per_sample * n));
}
