/*
 * Plays and records the clips held in the slots of a TriggerBox. Control threads build clip data,
 * then leave pointers, counters and stop codes in atomics and call wake; run takes them up in the
 * process thread, in the order cue input, requests, capture, playback. At most one slot runs and
 * one waits to start, tracked by _running_rt and _waiting_rt. Replaced clips go into _retired,
 * which collect_garbage empties in other threads, so that the process thread need not free them.
 * Settings and file references go to and from XML through get_state and set_state.
 */
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <unistd.h>

#include <samplerate.h>
#include <sndfile.h>

#include "zelt/compose.h"
#include "zelt/file_utils.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

#include "temporal/tempo_map.h"

#include "noktal/smf.h"
#include "noktal/smf_sequence.h"

#include "velmor/media/audiofilesource.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/audiosource.h"
#include "velmor/media/file_source.h"
#include "velmor/media/midi_model.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/smf_source.h"
#include "velmor/backend/audioengine.h"
#include "velmor/backend/port.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"
#include "velmor/session/session_directory.h"
#include "velmor/cues/trigger.h"
#include "velmor/cues/midi_trigger.h"
#include "velmor/util/utils.h"

namespace VELMOR {
namespace Properties {
	// These descriptors name what changed in a PropertyChange; they do not carry the value. That
	// is why they are all bool, even where the setting itself is a number, such as the gain.
	ZELT::PropertyDescriptor<bool> launch_style ("launch-style");
	ZELT::PropertyDescriptor<bool> quantization ("quantization");
	ZELT::PropertyDescriptor<bool> gain ("trigger-gain");
	ZELT::PropertyDescriptor<bool> follow_action0 ("follow-action-0");
	ZELT::PropertyDescriptor<bool> follow_action1 ("follow-action-1");
	ZELT::PropertyDescriptor<bool> follow_action_probability ("follow-action-probability");
	ZELT::PropertyDescriptor<bool> follow_count ("follow-count");
	ZELT::PropertyDescriptor<bool> follow_length ("follow-length");
	ZELT::PropertyDescriptor<bool> use_follow_length ("use-follow-length");
	ZELT::PropertyDescriptor<bool> legato ("legato");
	ZELT::PropertyDescriptor<bool> cue_isolated ("cue-isolated");
	ZELT::PropertyDescriptor<bool> velocity_effect ("velocity-effect");
	ZELT::PropertyDescriptor<bool> allow_patch_changes ("allow-patch-changes");
	ZELT::PropertyDescriptor<bool> tempo_meter ("tempo-meter");
	ZELT::PropertyDescriptor<bool> stretchable ("stretchable");
	ZELT::PropertyDescriptor<bool> stretch_mode ("stretch-mode");
	ZELT::PropertyDescriptor<bool> running ("running");
	ZELT::PropertyDescriptor<bool> clip ("clip");
	ZELT::PropertyDescriptor<bool> midi_binding ("midi-binding");
}
}

using namespace VELMOR;

// The signals are static, so one connection hears of the slots of all boxes; the Trigger pointer
// passed along tells which slot is meant.
ZELT::Signal<void (Trigger*)> Trigger::TriggerArmChanged;
ZELT::Signal<void (Trigger*)> TriggerBox::RegionCaptured;
ZELT::Signal<void (Trigger*)> TriggerBox::TriggerMIDILearned;
std::string const TriggerBox::cue_control_port_name ("cue-control in");
// Learning is handed between threads through these two pointers: a control thread puts a slot in
// learning_slot, the process thread binds it and moves it to learnt_slot, and learning () then
// emits the signals outside the process thread.
std::atomic<Trigger*> TriggerBox::learning_slot { nullptr };
std::atomic<Trigger*> TriggerBox::learnt_slot { nullptr };
// Guards the three members below. The boxes own the port through their shared pointers and the
// static one is weak; the count of users tells which box is the last and has to unregister it.
std::mutex TriggerBox::cue_port_lock;
std::weak_ptr<MidiPort> TriggerBox::cue_port;
AudioEngine* TriggerBox::cue_port_engine = nullptr;
int TriggerBox::cue_port_users = 0;
// Guards the list of living boxes, which the calls that reach across boxes walk through. Signals
// are emitted after it is released, because a handler may come back here and the mutex is not
// recursive.
std::mutex TriggerBox::boxes_lock;
std::vector<TriggerBox*> TriggerBox::boxes;
std::atomic<bool> TriggerBox::_cue_recording { false };
ZELT::Signal<void ()> TriggerBox::CueRecordingChanged;

void
TriggerBox::set_cue_recording (bool yn)
{
	// The exchange compares and writes in one step, so of two threads setting the same value at
	// once just one emits the signal.
	if (_cue_recording.exchange (yn) != yn) {
		CueRecordingChanged ();
	}
}

namespace {

/* samples over which a clip cut short fades out (no click) */
const samplecnt_t stop_fade_samples = 64;

// The largest part that is not zero decides the sign: 1 bar and -1 beat is not negative, while 0
// bars, -1 beat and 500 ticks is.
bool
negative_offset (Temporal::BBT_Offset const& q)
{
	return q.bars < 0 || (q.bars == 0 && q.beats < 0) || (q.bars == 0 && q.beats == 0 && q.ticks < 0);
}

/* Reads [offset, offset + length) of a sound file (all its channels; length
 * < 0: to the end), converted to `rate`. Null when the file holds nothing. */
TriggerData*
read_sound_file (std::string const& path, samplepos_t offset, samplecnt_t length, samplecnt_t rate)
{
	SF_INFO info;
	// libsndfile wants the format field to be zero when a file is opened for reading.
	memset (&info, 0, sizeof (info));
	SNDFILE* sf = sf_open (path.c_str (), SFM_READ, &info);
	if (!sf) {
		return nullptr;
	}
	if (info.channels <= 0 || info.frames <= 0 || offset >= info.frames) {
		sf_close (sf);
		return nullptr;
	}
	// A negative offset reads from the first frame, and the length is counted from there.
	offset = std::max<samplepos_t> (0, offset);
	sf_count_t n = info.frames - offset;
	// With 1000 frames in the file, an offset of 900 and a length of 200, n is 100. A length of 0
	// leaves n at 0 and the result is null.
	if (length >= 0) {
		n = std::min<sf_count_t> (n, length);
	}
	if (n <= 0 || sf_seek (sf, offset, SEEK_SET) < 0) {
		sf_close (sf);
		return nullptr;
	}
	// Output samples per input sample: a 44100 Hz file in a 48000 Hz session gives about 1.088. A
	// session rate of 0 or less means no conversion.
	const double ratio = rate > 0 && info.samplerate != rate ? (double) rate / info.samplerate : 1.0;
	/* a header claiming a rate of 1 Hz once had gigabytes reserved for the conversion
	 * that then failed: such a file is refused before anything is sized from it */
	if (!(ratio >= 1.0 / 256.0 && ratio <= 256.0) || info.channels > 1024) {
		// A header rate of 0 makes the ratio infinite and so ends here too, as does a file with
		// more than 1024 channels.
		ZELT::error << ZELT::string_compose ("cannot load \"%1\" as a clip: its sample rate of %2 Hz is too far from the session's %3 Hz to convert",
		                                     path, info.samplerate, rate)
		            << ZELT::endmsg;
		sf_close (sf);
		return nullptr;
	}
	std::vector<std::vector<Sample>> chans ((size_t) info.channels);
	/* the frames a header announces are a claim (a compressed file may announce any
	 * number): room for more than a few minutes is made as they are read */
	const double expected = std::min ((double) n * ratio + 1.0, (double) (1 << 24));
	for (auto& c : chans) {
		// The cap of 16777216 samples per channel is about 349 seconds at 48 kHz. A longer clip
		// still loads; its vectors just grow while it is read.
		c.reserve ((size_t) expected);
	}
	int64_t not_finite = 0;
	const SoundFileRead r = read_sound_file_channels (
	        sf, info.channels, n, ratio, SRC_SINC_MEDIUM_QUALITY,
	        [&] (int c, float const* data, int64_t k) {
		        const size_t from = chans[c].size ();
		        chans[c].insert (chans[c].end (), data, data + k);
		        /* samples that are not numbers would play as bursts or silence the mix */
		        for (size_t i = from; i < chans[c].size (); ++i) {
			        if (!std::isfinite (chans[c][i])) {
				        // The sample is replaced rather than dropped, so the channel keeps its
				        // length and stays in step with the others.
				        chans[c][i] = 0.f;
				        ++not_finite;
			        }
		        }
		        return true;
	        },
	        [] (int64_t) { return true; });
	sf_close (sf);
	// A read that failed returns null further down, so nothing of it was loaded and there is
	// nothing to warn of.
	if (not_finite > 0 && r == SoundFileRead::Done) {
		ZELT::warning << ZELT::string_compose ("\"%1\": %2 samples that were not numbers or were infinite were loaded as silence", path, not_finite)
		              << ZELT::endmsg;
	}
	// The shortest channel sets the length of the clip. The renderer indexes all channels up to
	// td->length, so they are cut to the same size below.
	size_t len = chans[0].size ();
	for (auto const& c : chans) {
		len = std::min (len, c.size ());
	}
	if (r != SoundFileRead::Done || len == 0) {
		return nullptr;
	}
	TriggerData* td = new TriggerData;
	td->length = (samplecnt_t) len;
	for (auto& c : chans) {
		c.resize (len);
	}
	td->channels.swap (chans);
	return td;
}

} // namespace

// Index 0 gives A, 25 gives Z and 26 gives 27, as the numbers count from one. A negative index or
// INT32_MAX gives an empty string.
std::string
VELMOR::cue_marker_name (int32_t index)
{
	if (index == INT32_MAX || index < 0) {
		/* the cue that stops all cues */
		return std::string ();
	}
	if (index < 26) {
		return std::string (1, (char) ('A' + index));
	}
	return std::to_string (index + 1);
}

/* ---- Trigger */

Trigger::Trigger (TriggerBox& b, uint32_t index)
	: _box (b)
	, _index (index)
	, _launch_style (OneShot)
	, _q_bars (1)
	, _q_beats (0)
	, _q_ticks (0)
	, _gain (1.0f)
	, _color (0)
	, _follow_probability (0)
	, _follow_count (1)
	, _fl_bars (1)
	, _fl_beats (0)
	, _fl_ticks (0)
	, _use_follow_length (false)
	, _legato (false)
	, _cue_isolated (false)
	, _velocity_effect (0.f)
	, _midi_binding (-1)
	, _bang_velocity (1.f)
	, _stretchable (false)
	, _stretch_mode (Crisp)
	, _state (Stopped)
	, _length (0)
	, _nchannels (0)
	, _shown_pos (0)
	, _shown_passes (0)
	, _pending_data (nullptr)
	, _pending_clear (false)
	, _bangs (0)
	, _unbangs (0)
	, _stop_request (0)
	, _armed (false)
	, _pending_capture (nullptr)
	, _capture_duration (0)
	, _cap_bars (0)
	, _cap_beats (0)
	, _cap_ticks (0)
	, _captured_length (0)
	, _data (nullptr)
	, _capture (nullptr)
	, _capture_pos (0)
	, _capturing (false)
	, _play_pos (0)
	, _started_at (-1)
	, _held (false)
	, _rt_state (Stopped)
	, _fade_pos (0)
	, _pass_length (0)
	, _pass_start (0)
	, _passes_done (0)
	, _velocity_gain (1.f)
	, _rt_velocity (1.f)
	, _midi_next (0)
	, _pass_beats (0)
	, _sounding_notes (0)
	, _rendered_to (0)
	, _current (nullptr)
	, _captured (false)
	, _capture_announced (true)
{
	// A null entry means a free place: retire looks for one, and can_retire reports whether there
	// is any.
	for (int i = 0; i < retire_slots; ++i) {
		_retired[i].store (nullptr);
	}
	for (int side = 0; side < 2; ++side) {
		_fa_type[side].store (FollowAction::None);
		_fa_targets[side].store (0);
	}
	memset (_notes_on, 0, sizeof (_notes_on));
}

void
Trigger::changed (ZELT::PropertyChange const& what)
{
	PropertyChanged (what);
}

Trigger::~Trigger ()
{
	/* the box is gone from the process thread by now */
	collect_garbage ();
	// Clips handed over but not picked up by the process thread still belong to the slot. _capture
	// and _data are plain pointers that the process thread works with, so deleting them relies on
	// it having let go of the slot.
	delete _pending_data.exchange (nullptr);
	delete _pending_capture.exchange (nullptr);
	delete _capture;
	delete _data;
}

std::string
Trigger::name () const
{
	std::lock_guard<std::mutex> lm (_settings_lock);
	return _name;
}

void
Trigger::set_name (std::string const& n)
{
	{
		// The lock ends with this block, before changed () runs the handlers. A handler that asks
		// for name () would otherwise wait for a mutex its own thread holds.
		std::lock_guard<std::mutex> lm (_settings_lock);
		if (n == _name) {
			return;
		}
		_name = n;
	}
	changed (Properties::name);
}

// The range test rests on OneShot being the first and Repeat the last value of the enum; a style
// added outside that range would be refused here and in set_state.
void
Trigger::set_launch_style (LaunchStyle s)
{
	if (s < OneShot || s > Repeat || s == _launch_style.load ()) {
		return;
	}
	_launch_style.store (s);
	changed (Properties::launch_style);
}

Temporal::BBT_Offset
Trigger::quantization () const
{
	return Temporal::BBT_Offset (_q_bars.load (), _q_beats.load (), _q_ticks.load ());
}

// Negative offsets are stored as well: quantized_position treats them like a zero grid and returns
// its position unchanged, so such a slot starts without waiting.
void
Trigger::set_quantization (Temporal::BBT_Offset const& q)
{
	/* the process thread may read the three parts of a grid being changed:
	 * each part alone is a usable grid, so it takes effect a cycle later at worst */
	_q_bars.store (q.bars);
	_q_beats.store (q.beats);
	_q_ticks.store (q.ticks);
	changed (Properties::quantization);
}

void
Trigger::set_gain (gain_t g)
{
	if (g < 0 || g == _gain.load ()) {
		return;
	}
	_gain.store (g);
	changed (Properties::gain);
}

void
Trigger::set_color (uint32_t c)
{
	if (_color.exchange (c) != c) {
		changed (Properties::color);
	}
}

// The targets are kept as a 64-bit word in which bit i stands for slot i, so that they fit in one
// atomic.
FollowAction
Trigger::follow_action0 () const
{
	return FollowAction ((FollowAction::Type) _fa_type[0].load (), FollowAction::Targets (_fa_targets[0].load ()));
}

FollowAction
Trigger::follow_action1 () const
{
	return FollowAction ((FollowAction::Type) _fa_type[1].load (), FollowAction::Targets (_fa_targets[1].load ()));
}

// The side is 0 for the first action and 1 for the second and indexes both arrays, so no other
// value may be passed. An unknown type, or an action equal to the present one, changes nothing and
// emits nothing.
void
Trigger::set_follow_action (int side, FollowAction const& fa)
{
	if (fa.type < FollowAction::None || fa.type > FollowAction::JumpTrigger) {
		return;
	}
	const uint64_t tg = fa.targets.to_ullong ();
	if (_fa_type[side].load () == fa.type && _fa_targets[side].load () == tg) {
		return;
	}
	/* targets first: the process thread reads the type, then its targets */
	_fa_targets[side].store (tg);
	_fa_type[side].store (fa.type);
	changed (side ? Properties::follow_action1 : Properties::follow_action0);
}

void
Trigger::set_follow_action0 (FollowAction const& fa)
{
	set_follow_action (0, fa);
}

void
Trigger::set_follow_action1 (FollowAction const& fa)
{
	set_follow_action (1, fa);
}

// The chance in percent that the second action is taken instead of the first. Values outside 0 to
// 100 are clamped, so 130 is stored as 100; the signal depends on the clamped value.
void
Trigger::set_follow_action_probability (int p)
{
	p = std::max (0, std::min (100, p));
	if (_follow_probability.exchange (p) != p) {
		changed (Properties::follow_action_probability);
	}
}

// How many passes a clip plays before its follow action. A count of 0 becomes 1, since one pass
// has been played by the time the count is looked at.
void
Trigger::set_follow_count (uint32_t n)
{
	n = std::max<uint32_t> (1, std::min<uint32_t> (n, 128));
	if (_follow_count.exchange (n) != n) {
		changed (Properties::follow_count);
	}
}

Temporal::BBT_Offset
Trigger::follow_length () const
{
	return Temporal::BBT_Offset (_fl_bars.load (), _fl_beats.load (), _fl_ticks.load ());
}

// A zero length is accepted and does not mean an empty pass: start_pass then falls back to the
// length of the clip.
void
Trigger::set_follow_length (Temporal::BBT_Offset const& l)
{
	if (negative_offset (l) || l == follow_length ()) {
		return;
	}
	_fl_bars.store (l.bars);
	_fl_beats.store (l.beats);
	_fl_ticks.store (l.ticks);
	changed (Properties::follow_length);
}

void
Trigger::set_use_follow_length (bool yn)
{
	if (_use_follow_length.exchange (yn) != yn) {
		changed (Properties::use_follow_length);
	}
}

// True when playing ends with this slot. The second action is left out of account when its
// probability is 0, because follow_target does not pick it then.
bool
Trigger::will_not_follow () const
{
	auto quiet = [] (int t) { return t == FollowAction::None || t == FollowAction::Stop; };
	return quiet (_fa_type[0].load ()) && (quiet (_fa_type[1].load ()) || _follow_probability.load () == 0);
}

void
Trigger::set_legato (bool yn)
{
	if (_legato.exchange (yn) != yn) {
		changed (Properties::legato);
	}
}

void
Trigger::set_cue_isolated (bool yn)
{
	if (_cue_isolated.exchange (yn) != yn) {
		changed (Properties::cue_isolated);
	}
}

// Values that are not finite are dropped before the clamp. A NaN differs from itself, so the
// comparison after the exchange would report a change on each call.
void
Trigger::set_velocity_effect (float v)
{
	if (!std::isfinite (v)) {
		return;
	}
	v = std::max (0.f, std::min (1.f, v));
	if (_velocity_effect.exchange (v) != v) {
		changed (Properties::velocity_effect);
	}
}

// -1 means no binding, and anything lower is stored as -1. Other values are the keys that
// process_cue_input builds from a status byte and a data byte.
void
Trigger::set_midi_binding (int32_t b)
{
	if (b < -1) {
		b = -1;
	}
	if (_midi_binding.exchange (b) != b) {
		changed (Properties::midi_binding);
	}
}

std::string
Trigger::path () const
{
	std::lock_guard<std::mutex> lm (_settings_lock);
	return _path;
}

// The process thread asks this before it replaces a clip. It is also the thread that fills the
// places, while others just empty them, so a place found free here is still free when retire is
// called.
bool
Trigger::can_retire () const
{
	for (int i = 0; i < retire_slots; ++i) {
		if (!_retired[i].load ()) {
			return true;
		}
	}
	return false;
}

// On true the clip has passed to the garbage places and the caller must not touch it again; on
// false it still belongs to the caller. Null needs no place and counts as done.
bool
Trigger::retire (TriggerData* d)
{
	if (!d) {
		return true;
	}
	for (int i = 0; i < retire_slots; ++i) {
		// Set anew in each turn, because a failed exchange writes the value it found into it.
		TriggerData* expected = nullptr;
		if (_retired[i].compare_exchange_strong (expected, d)) {
			return true;
		}
	}
	return false;
}

// Frees what the process thread has let go of. It deletes and takes a mutex, so it belongs in the
// control threads. The lock lets save_capture hold off the freeing of a clip it is still reading.
void
Trigger::collect_garbage ()
{
	std::lock_guard<std::mutex> lm (_garbage_lock);
	for (int i = 0; i < retire_slots; ++i) {
		delete _retired[i].exchange (nullptr);
	}
}

// The common last step of loading a clip. It takes ownership of d, records where the clip came
// from, swaps in a stretched version where asked for, and leaves the pointer for process_requests
// to pick up. The signal comes last, so that handlers find the new settings.
void
Trigger::hand_over (TriggerData* d, std::string const& path, samplepos_t offset, samplecnt_t length, std::vector<std::string> const& region_files,
                    double tempo)
{
	// Empties the garbage places first: process_requests takes a new clip only when there is room
	// to retire the old one.
	_box.collect_garbage ();
	{
		std::lock_guard<std::mutex> lm (_settings_lock);
		_path = path;
		_file_offset = offset;
		_file_length = length;
		_region_files = region_files;
		_region.reset ();
		if (d && _box.data_type () == DataType::AUDIO && !d->channels.empty ()) {
			/* what stretching starts from, at the tempo the clip suggests */
			_unstretched = std::make_shared<std::vector<std::vector<Sample>> const> (d->channels);
			_unstretched_length = d->length;
			// A tempo above 0 is one the caller knows; otherwise it is estimated from the length
			// of the clip.
			_segment_tempo = tempo > 0 ? tempo : estimate_tempo (d->length, _box.session ().sample_rate ());
		} else {
			_unstretched.reset ();
			_unstretched_length = 0;
			_segment_tempo = 0;
		}
	}
	if (d && _stretchable.load ()) {
		// The copy in _unstretched was made above, so the loaded clip can go once there is a
		// stretched one. If the result is null, the clip plays as it was loaded.
		if (TriggerData* st = playable_audio ()) {
			delete d;
			d = st;
		}
	}
	// There is no longer a recording for save_capture to write, and a clear that was asked for but
	// not yet taken up is overruled by the new clip.
	_captured.store (false);
	_pending_clear.store (false);
	/* read before the hand-over: from then on the process thread owns the
	 * clip, and may let it go for another thread to free */
	const samplecnt_t len = d ? d->length : 0;
	const uint32_t nch = d ? (uint32_t) d->channels.size () : 0;
	/* a clip handed over before but never picked up is ours to free */
	delete _pending_data.exchange (d);
	_length.store (len);
	_nchannels.store (nch);
	_box.wake ();
	// One change set covers all that came with the clip, so listeners are called once rather than
	// once for each property.
	ZELT::PropertyChange pc (Properties::clip);
	pc.add (Properties::start);
	pc.add (Properties::length);
	pc.add (Properties::tempo_meter);
	changed (pc);
}

// Builds one audio clip from a single file with all its channels, or from several files that give
// one channel each. Returns 0 when the clip was handed over and -1 when the slot was left as it
// was.
int
Trigger::load_files (std::vector<std::string> const& files, samplepos_t offset, samplecnt_t length)
{
	const samplecnt_t rate = _box.session ().sample_rate ();
	TriggerData* td = nullptr;
	if (files.size () == 1) {
		td = read_sound_file (files.front (), offset, length, rate);
	} else {
		/* one file per channel (a region's sources) */
		for (auto const& f : files) {
			TriggerData* one = read_sound_file (f, offset, length, rate);
			if (!one) {
				// One unreadable file fails the whole load. What was gathered so far is dropped,
				// and the slot keeps its present clip.
				delete td;
				return -1;
			}
			if (!td) {
				td = one;
				// With one file per channel, the first channel of each file is the one that
				// counts.
				td->channels.resize (1);
				continue;
			}
			// The first file sets the length. If it has 48000 samples and the next 47000, that one
			// gets 1000 zeros at its end; a longer one is cut.
			one->channels[0].resize ((size_t) td->length, 0.f);
			td->channels.push_back (std::move (one->channels[0]));
			delete one;
		}
	}
	if (!td) {
		return -1;
	}
	// A single file is remembered as the path, several as the list with an empty path. get_state
	// writes both forms, and set_state tells them apart by the File children.
	hand_over (td, files.size () == 1 ? files.front () : std::string (), offset, length, files.size () == 1 ? std::vector<std::string> () : files);
	return 0;
}

// Loads a whole file into the slot, by the data type of the box. Returns -1 for an empty path, a
// file that does not load or a box of another type.
int
Trigger::set_from_path (std::string const& path)
{
	if (path.empty ()) {
		return -1;
	}
	if (_box.data_type () == DataType::MIDI) {
		/* a MIDI file's first track, whole */
		if (!SMFSource::valid_midi_file (path) || load_midi_file (path, 0, -1)) {
			return -1;
		}
		// The name follows the load, so a file that fails to load leaves the old name in place.
		set_name (basename_nosuffix (path));
		return 0;
	}
	if (_box.data_type () != DataType::AUDIO) {
		return -1;
	}
	if (load_files (std::vector<std::string> (1, path), 0, -1)) {
		return -1;
	}
	set_name (basename_nosuffix (path));
	return 0;
}

// Start and length are in ticks of Temporal::Beats, not in the file's own pulses; a negative start
// counts as 0 and a negative length means up to the end. A file that opens but reports damage is
// refused.
int
Trigger::load_midi_file (std::string const& path, int64_t start_ticks, int64_t length_ticks)
{
	Noktal::SMF smf;
	if (smf.open (path, 1, false) != 0 || !smf.damage ().empty ()) {
		return -1;
	}
	MidiModel model;
	{
		auto lm = model.write_lock ();
		Noktal::read_smf_into_sequence (smf, model);
	}
	const Temporal::Beats start = Temporal::Beats::ticks (std::max<int64_t> (0, start_ticks));
	Temporal::Beats len = Temporal::Beats::ticks (length_ticks);
	if (length_ticks < 0) {
		/* to the end of the file */
		const int64_t ppqn = std::max<int> (1, smf.ppqn ());
		// Turns the file's pulses into ticks: 1920 pulses at 480 per quarter are 4 beats, and a
		// start at beat 1 leaves 3. Multiplying before dividing keeps the fraction of a beat, and
		// the lower bound of 1 on ppqn prevents a division by zero.
		len = Temporal::Beats::ticks ((int64_t) smf.duration_pulses () * Temporal::ticks_per_beat / ppqn) - start;
	}
	uint16_t used = 0;
	TriggerData* td;
	{
		auto lm = model.read_lock ();
		td = midi_clip_data (model, start, len, _box.session ().sample_rate (), used);
	}
	if (!td) {
		return -1;
	}
	if (MIDITrigger* mt = dynamic_cast<MIDITrigger*> (this)) {
		mt->set_used_channels (used);
	}
	hand_over (td, path, start.to_ticks (), len.to_ticks (), std::vector<std::string> ());
	return 0;
}

// Fills the slot with the part of a region that it shows: events for a MIDI box, rendered samples
// for an audio box. A region that does not match the type of the box, or has nothing to give,
// returns -1 before anything of the slot is changed.
int
Trigger::set_region (std::shared_ptr<Region> r)
{
	if (std::shared_ptr<MidiRegion> mr = std::dynamic_pointer_cast<MidiRegion> (r)) {
		if (_box.data_type () != DataType::MIDI) {
			return -1;
		}
		std::shared_ptr<MidiModel> m = mr->model ();
		if (!m) {
			return -1;
		}
		/* the part of the source the region shows, in the source's beats */
		const Temporal::Beats start = mr->start ().beats ();
		const Temporal::Beats len = mr->length ().beats ();
		uint16_t used = 0;
		TriggerData* td;
		{
			auto lm = m->read_lock ();
			td = midi_clip_data (*m, start, len, _box.session ().sample_rate (), used);
		}
		if (!td) {
			return -1;
		}
		if (MIDITrigger* mt = dynamic_cast<MIDITrigger*> (this)) {
			mt->set_used_channels (used);
		}
		/* where the clip lives on disk, so that it comes back with the session */
		std::shared_ptr<SMFSource> smf = std::dynamic_pointer_cast<SMFSource> (mr->midi_source (0));
		// A source that is not an SMF file leaves the path empty. The clip still plays, but
		// get_state then has no file to write down for it.
		std::string path = smf ? smf->path () : std::string ();
		int64_t offset = start.to_ticks ();
		/* a track's region shares its notes with the track: the slot's clip
		 * is a copy of its own, edited on its own */
		const bool on_track = (bool) r->playlist ();
		bool copied = false;
		if (!path.empty () && (on_track || !ZELT::path_is_within (_box.session ().path (), path))) {
			/* a file of the user's own (a clip library's) is never written
			 * either: the clip as it is now goes into a file of the session,
			 * the same one again for the same region */
			std::string own;
			{
				std::lock_guard<std::mutex> lm (_settings_lock);
				// The slot's present file is used again just when it holds this very region and
				// the file lies inside the session folder. In other cases a new name is made, so
				// that no other clip's file is overwritten.
				if (_region && _region == r && ZELT::path_is_within (_box.session ().path (), _path)) {
					own = _path;
				}
			}
			if (own.empty ()) {
				own = new_clip_file_path (true);
			}
			// If the write fails, path and offset still point at the region's source. After a good
			// write the offset is 0, because the new file starts where the clip starts.
			if (write_midi_file (*td, own)) {
				path = own;
				offset = 0;
				copied = true;
			}
		} else if (!path.empty ()) {
			/* (the model may hold edits the file has not seen yet) */
			smf->save_model ();
		}
		hand_over (td, path, offset, len.to_ticks (), std::vector<std::string> ());
		// A clip copied from a region on a track goes its own way and is not tied to that region.
		// The others are, and this has to follow hand_over, which resets _region.
		if (!(copied && on_track)) {
			keep_region (r);
		}
		set_name (mr->name ());
		return 0;
	}
	std::shared_ptr<AudioRegion> ar = std::dynamic_pointer_cast<AudioRegion> (r);
	if (!ar || _box.data_type () != DataType::AUDIO) {
		return -1;
	}
	const samplecnt_t len = ar->length_samples ();
	const uint32_t nch = ar->n_channels ();
	if (len <= 0 || nch == 0) {
		return -1;
	}
	TriggerData* td = new TriggerData;
	td->length = len;
	// The buffers start as zeros, so whatever the region's read leaves untouched is silence.
	td->channels.assign (nch, std::vector<Sample> ((size_t) len, 0.f));
	for (uint32_t c = 0; c < nch; ++c) {
		ar->read (td->channels[c].data (), 0, len, c);
	}
	/* where the clip lives on disk, so that it comes back with the session */
	std::vector<std::string> files;
	for (uint32_t c = 0; c < nch; ++c) {
		std::shared_ptr<FileSource> fs = std::dynamic_pointer_cast<FileSource> (ar->audio_source (c));
		// One channel without a file empties the whole list, since a partial list would bring back
		// a clip with channels missing.
		if (!fs) {
			files.clear ();
			break;
		}
		files.push_back (fs->path ());
	}
	/* the same region again (trimmed): its tempo stays the user's */
	double tempo = 0;
	{
		std::lock_guard<std::mutex> lm (_settings_lock);
		if (_region && _region == r) {
			// Left at 0, the tempo would be estimated again from the new length, and trimming a
			// region would then change the tempo of its clip.
			tempo = _segment_tempo;
		}
	}
	// A single source goes in as the path, as load_files does for one file, so both ways of
	// filling a slot are saved and restored alike.
	if (files.size () == 1) {
		hand_over (td, files.front (), ar->start_sample (), len, std::vector<std::string> (), tempo);
	} else {
		hand_over (td, std::string (), ar->start_sample (), len, files, tempo);
	}
	keep_region (r);
	set_name (ar->name ());
	return 0;
}

// Empties the slot as seen by other threads at once, while the clip being played is let go by
// process_requests in a later cycle. The _current pointer and the playing state change there too.
void
Trigger::clear ()
{
	_box.collect_garbage ();
	{
		std::lock_guard<std::mutex> lm (_settings_lock);
		_path.clear ();
		_region_files.clear ();
		_file_offset = 0;
		_file_length = -1;
		_name.clear ();
		_region.reset ();
		_unstretched.reset ();
		_unstretched_length = 0;
		_segment_tempo = 0;
	}
	// A clip not yet picked up is dropped before the flag goes up. process_requests looks at the
	// flag first and then at the pending clip, so one left here would be installed right after the
	// clearing.
	delete _pending_data.exchange (nullptr);
	_captured.store (false);
	_pending_clear.store (true);
	_length.store (0);
	_nchannels.store (0);
	_box.wake ();
	changed (Properties::clip);
}

// Asks for a launch. Bangs are counted, so several within one cycle are all acted on, while just
// the latest velocity is kept. It is stored before the count, so a cycle that sees the bang finds
// its velocity. The range is 0 to 1, and a value that is not finite counts as 1.
void
Trigger::bang (float velocity)
{
	_bang_velocity.store (std::isfinite (velocity) ? std::max (0.f, std::min (1.f, velocity)) : 1.f);
	_bangs.fetch_add (1);
	_box.wake ();
}

// Releases are counted, but process_requests takes any number of them in one cycle as a single
// release.
void
Trigger::unbang ()
{
	_unbangs.fetch_add (1);
	_box.wake ();
}

// Code 1 asks for a stop on the slot's grid and 2 for a stop at once. The exchange from 0 keeps
// this call from weakening a 2 that is still waiting.
void
Trigger::request_stop ()
{
	int expected = 0;
	_stop_request.compare_exchange_strong (expected, 1);
	_box.wake ();
}

void
Trigger::stop_immediately ()
{
	_stop_request.store (2);
	_box.wake ();
}

// Gives 0 for an empty slot and for one that is stopped or waiting to start. Position and length
// are read one after the other while the process thread may move on, hence the upper bound of 1.
double
Trigger::position_as_fraction () const
{
	const samplecnt_t len = _length.load ();
	if (len <= 0 || state () < Running) {
		return 0.0;
	}
	return std::min (1.0, (double) _shown_pos.load () / len);
}

// Prepares the slot for recording. All the room a capture needs is made here, in the control
// thread, and handed over through _pending_capture; recording starts in capture () once the box is
// record enabled, the transport rolls and the slot's grid is reached.
void
Trigger::arm (Temporal::BBT_Offset const& asked)
{
	const bool midi = _box.data_type () == DataType::MIDI;
	if (_box.data_type () != DataType::AUDIO && !midi) {
		return;
	}
	/* one slot of a box records at a time */
	for (uint32_t i = 0; i < _box.count (); ++i) {
		TriggerPtr t = _box.trigger (i);
		if (t.get () != this && t->armed ()) {
			// The other slot's capture under way is thrown away by this: capture () finds it
			// disarmed and ends it without keeping.
			t->disarm ();
		}
	}
	Route* r = _box.route ();
	// A route without audio inputs, or no route at all, still gives one channel, so channels[0]
	// exists for the code that reads its size.
	const uint32_t nin = std::max<uint32_t> (1, r ? r->n_inputs ().n_audio () : 1);
	const samplecnt_t rate = _box.session ().sample_rate ();
	samplecnt_t dur = 0;
	/* none given: the slot's own */
	const Temporal::BBT_Offset duration = asked.is_zero () ? capture_duration () : asked;
	if (!negative_offset (duration) && !duration.is_zero ()) {
		/* the duration at the present tempo */
		Temporal::TempoMap::SharedPtr tm = Temporal::TempoMap::use ();
		const Temporal::Beats q = tm->meter_at (Temporal::superclock_t (0)).to_quarters (duration);
		// Meter and tempo are taken at the start of the tempo map. With 4/4 and 120 quarters a
		// minute there, 2 bars are 8 quarters of 24000 samples at 48 kHz, so dur is 192000. A dur
		// of 0 means the capture is open ended and bounded by max_capture_seconds.
		dur = (samplecnt_t) llrint (q.to_double () * tm->tempo_at (Temporal::superclock_t (0)).samples_per_quarter_note ((int) rate));
	}
	const samplecnt_t space = dur > 0 ? dur : (samplecnt_t) max_capture_seconds * rate;

	TriggerData* cap = new TriggerData;
	cap->length = 0;
	cap->space = space;
	// The input buffers travel with the capture, so the process thread can collect the route's
	// input without allocating.
	cap->input.reset (new BufferSet);
	if (midi) {
		/* room for what a player sends in the longest capture; more is dropped */
		cap->midi.reserve (midi_capture_events);
		// Three bytes for each event are enough, as capture_midi skips longer messages.
		cap->midi_bytes.reserve (midi_capture_events * 3);
		cap->input->ensure_buffers (DataType::MIDI, 1, 8192);
	} else {
		cap->channels.assign (nin, std::vector<Sample> ((size_t) space, 0.f));
		cap->input->ensure_buffers (ChanCount (DataType::AUDIO, nin), std::max<size_t> (8192, _box.session ().get_block_size ()));
	}

	_box.collect_garbage ();
	_capture_duration.store (dur);
	_captured_length.store (0);
	// The room is published before the armed flag, so a cycle that sees the slot armed also finds
	// the room to record into. A capture from an earlier arming that was not picked up is freed
	// here.
	delete _pending_capture.exchange (cap);
	_armed.store (true);
	_box.wake ();
	TriggerArmChanged (this);
}

Temporal::BBT_Offset
Trigger::capture_duration () const
{
	return Temporal::BBT_Offset (_cap_bars.load (), _cap_beats.load (), _cap_ticks.load ());
}

// The length that arm () uses when it is given none; zero means open ended. A negative one is
// dropped, and no signal is emitted.
void
Trigger::set_capture_duration (Temporal::BBT_Offset const& d)
{
	if (negative_offset (d)) {
		return;
	}
	_cap_bars.store (d.bars);
	_cap_beats.store (d.beats);
	_cap_ticks.store (d.ticks);
}

// The exchange makes a second call do nothing. If the process thread already holds the capture, it
// sees the flag down in its next cycle and discards what was recorded.
void
Trigger::disarm ()
{
	if (!_armed.exchange (false)) {
		return;
	}
	/* a capture space not yet picked up is ours again */
	delete _pending_capture.exchange (nullptr);
	_box.wake ();
	TriggerArmChanged (this);
}

// Writes a fresh recording to a new file in the session and points the slot's settings at it, so
// that get_state has something to refer to. _captured is cleared after success alone: where
// writing fails it stays set, and the next save tries again.
void
Trigger::save_capture () const
{
	if (!_captured.load ()) {
		return;
	}
	/* the process thread may let the clip go meanwhile: it stays until this lock is free */
	std::unique_lock<std::mutex> keep (_garbage_lock);
	TriggerData* d = _current.load ();
	const bool midi = _box.data_type () == DataType::MIDI;
	if (!d || d->length <= 0 || (d->channels.empty () && !midi)) {
		return;
	}
	/* a recorded clip gets a file in the session's sound (or MIDI) folder */
	const std::string path = new_clip_file_path (midi);
	if (midi) {
		// Copied while the garbage lock is held: once it is released, the clip may be freed and d
		// must not be used.
		const int64_t len = d->length_ticks;
		const bool written = write_midi_file (*d, path);
		keep.unlock ();
		if (!written) {
			return;
		}
		std::lock_guard<std::mutex> lm (_settings_lock);
		_path = path;
		_region_files.clear ();
		_file_offset = 0;
		_file_length = len;
		_region.reset ();
		const_cast<std::atomic<bool>&> (_captured).store (false);
		return;
	}
	SF_INFO info;
	memset (&info, 0, sizeof (info));
	info.channels = (int) d->channels.size ();
	info.samplerate = (int) _box.session ().sample_rate ();
	info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
	SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
	if (!sf) {
		return;
	}
	// The samples are interleaved into a copy under the lock, so the slower write to disk needs
	// neither the lock nor the clip. In stereo, frame 3 of channel 1 lands at index 3 * 2 + 1 = 7.
	std::vector<float> inter ((size_t) d->length * info.channels);
	for (samplecnt_t i = 0; i < d->length; ++i) {
		for (int c = 0; c < info.channels; ++c) {
			inter[i * info.channels + c] = d->channels[c][i];
		}
	}
	/* what stretching starts from is the recording now */
	std::shared_ptr<std::vector<std::vector<Sample>> const> raw = std::make_shared<std::vector<std::vector<Sample>> const> (d->channels);
	const samplecnt_t raw_length = d->length;
	keep.unlock ();
	// sf_writef_float counts frames, not samples, hence the division by the channels. A short
	// write counts as a failure, and the incomplete file is removed.
	const bool ok = sf_writef_float (sf, inter.data (), (sf_count_t) (inter.size () / info.channels)) == (sf_count_t) (inter.size () / info.channels);
	sf_close (sf);
	if (!ok) {
		unlink (path.c_str ());
		return;
	}
	std::lock_guard<std::mutex> lm (_settings_lock);
	_path = path;
	_region_files.clear ();
	_file_offset = 0;
	_file_length = -1;
	_region.reset ();
	_unstretched = raw;
	_unstretched_length = raw_length;
	_segment_tempo = estimate_tempo (raw_length, _box.session ().sample_rate ());
	const_cast<std::atomic<bool>&> (_captured).store (false);
}

// Writes the events as the one track of a new file. The file's division is ticks_per_beat, so one
// tick of the clip is one pulse in the file and nothing is rounded.
bool
Trigger::write_midi_file (TriggerData const& d, std::string const& path)
{
	Noktal::SMF smf;
	if (smf.create (path, 1, (uint16_t) Temporal::ticks_per_beat) != 0) {
		return false;
	}
	smf.begin_write ();
	int64_t last = 0;
	for (auto const& e : d.midi) {
		// Deltas are unsigned, so an event earlier than the one before it is moved up to it:
		// events at 100 and 90 give deltas of 100 and 0.
		const int64_t at = std::max (last, e.ticks);
		smf.append_event_delta ((uint32_t) (at - last), e.size, d.midi_bytes.data () + e.offset);
		last = at;
	}
	if (smf.end_write (path) != 0) {
		unlink (path.c_str ());
		return false;
	}
	return true;
}

// Finds an unused name in the session's MIDI or sound folder. For slot 0 of a route called Drums
// it tries Drums-cue-A.wav, then Drums-cue-A-2.wav, and so on. The file itself is made by the
// caller.
std::string
Trigger::new_clip_file_path (bool midi) const
{
	Route* r = _box.route ();
	const std::string base = legalize_for_path ((r ? r->name () : std::string ("cue")) + "-cue-" + cue_marker_name ((int32_t) _index));
	const std::string dir = midi ? _box.session ().session_directory ().midi_path () : _box.session ().session_directory ().sound_path ();
	std::string path;
	for (int n = 1; n < 10000; ++n) {
		path = dir + "/" + base + (n > 1 ? "-" + std::to_string (n) : std::string ()) + (midi ? ".mid" : ".wav");
		if (access (path.c_str (), F_OK) != 0) {
			break;
		}
	}
	return path;
}

XMLNode&
Trigger::get_state () const
{
	// This has to come before the lock further down: save_capture takes _settings_lock itself, and
	// the path written below must already be that of the new file.
	save_capture ();
	XMLNode* node = new XMLNode ("Trigger");
	node->set_property ("index", _index);
	node->set_property ("launch-style", (int) _launch_style.load ());
	node->set_property ("quantization-bars", _q_bars.load ());
	node->set_property ("quantization-beats", _q_beats.load ());
	node->set_property ("quantization-ticks", _q_ticks.load ());
	node->set_property ("gain", _gain.load ());
	node->set_property ("id", _id.to_s ());
	node->set_property ("color", _color.load ());
	node->set_property ("follow-action-0", follow_action0 ().to_string ());
	node->set_property ("follow-action-1", follow_action1 ().to_string ());
	node->set_property ("follow-action-probability", _follow_probability.load ());
	node->set_property ("follow-count", _follow_count.load ());
	node->set_property ("follow-length-bars", _fl_bars.load ());
	node->set_property ("follow-length-beats", _fl_beats.load ());
	node->set_property ("follow-length-ticks", _fl_ticks.load ());
	node->set_property ("use-follow-length", _use_follow_length.load ());
	node->set_property ("legato", _legato.load ());
	node->set_property ("cue-isolated", _cue_isolated.load ());
	node->set_property ("velocity-effect", _velocity_effect.load ());
	node->set_property ("midi-binding", _midi_binding.load ());
	node->set_property ("capture-bars", _cap_bars.load ());
	node->set_property ("capture-beats", _cap_beats.load ());
	node->set_property ("capture-ticks", _cap_ticks.load ());
	node->set_property ("stretchable", _stretchable.load ());
	node->set_property ("stretch-mode", (int) _stretch_mode.load ());
	std::lock_guard<std::mutex> lm (_settings_lock);
	node->set_property ("name", _name);
	if (_segment_tempo > 0) {
		node->set_property ("segment-tempo", _segment_tempo);
	}
	if (!_path.empty () || !_region_files.empty ()) {
		// With several files the path is empty and they follow as File children, in the order of
		// the channels.
		node->set_property ("path", _path);
		node->set_property ("offset", _file_offset);
		node->set_property ("length", _file_length);
		for (auto const& f : _region_files) {
			node->add_child ("File")->set_property ("path", f);
		}
	}
	return *node;
}

// Writes the settings straight into the atomics, without the signals of the setters, and announces
// all properties together at the end. A property that is absent or unusable leaves the present
// value, while numbers with a fixed range, such as the probability, are clamped as in the setters.
// The clip comes after the plain settings.
int
Trigger::set_state (XMLNode const& node, int)
{
	int v;
	if (node.get_property ("launch-style", v) && v >= OneShot && v <= Repeat) {
		_launch_style.store ((LaunchStyle) v);
	}
	int32_t qb = _q_bars.load (), qbe = _q_beats.load (), qt = _q_ticks.load ();
	node.get_property ("quantization-bars", qb);
	node.get_property ("quantization-beats", qbe);
	node.get_property ("quantization-ticks", qt);
	_q_bars.store (qb);
	_q_beats.store (qbe);
	_q_ticks.store (qt);
	float g;
	if (node.get_property ("gain", g) && g >= 0) {
		_gain.store (g);
	}
	std::string txt;
	if (node.get_property ("id", txt) && ZELT::ID (txt) != ZELT::ID (0)) {
		_id = ZELT::ID (txt);
	}
	uint32_t col;
	if (node.get_property ("color", col)) {
		_color.store (col);
	}
	for (int side = 0; side < 2; ++side) {
		if (node.get_property (side ? "follow-action-1" : "follow-action-0", txt)) {
			const FollowAction fa = FollowAction::from_string (txt);
			_fa_targets[side].store (fa.targets.to_ullong ());
			_fa_type[side].store (fa.type);
		}
	}
	int32_t iv;
	if (node.get_property ("follow-action-probability", iv)) {
		_follow_probability.store (std::max (0, std::min (100, iv)));
	}
	uint32_t uv;
	if (node.get_property ("follow-count", uv)) {
		_follow_count.store (std::max<uint32_t> (1, std::min<uint32_t> (128, uv)));
	}
	int32_t fb = _fl_bars.load (), fbe = _fl_beats.load (), ft = _fl_ticks.load ();
	node.get_property ("follow-length-bars", fb);
	node.get_property ("follow-length-beats", fbe);
	node.get_property ("follow-length-ticks", ft);
	// The three parts are judged together, so a saved length that is negative as a whole leaves
	// the present one untouched.
	if (!negative_offset (Temporal::BBT_Offset (fb, fbe, ft))) {
		_fl_bars.store (fb);
		_fl_beats.store (fbe);
		_fl_ticks.store (ft);
	}
	bool yn;
	if (node.get_property ("use-follow-length", yn)) {
		_use_follow_length.store (yn);
	}
	if (node.get_property ("legato", yn)) {
		_legato.store (yn);
	}
	if (node.get_property ("cue-isolated", yn)) {
		_cue_isolated.store (yn);
	}
	float ve;
	if (node.get_property ("velocity-effect", ve) && std::isfinite (ve)) {
		_velocity_effect.store (std::max (0.f, std::min (1.f, ve)));
	}
	if (node.get_property ("midi-binding", iv)) {
		_midi_binding.store (iv < 0 ? -1 : iv);
	}
	int32_t cb = _cap_bars.load (), cbe = _cap_beats.load (), ct = _cap_ticks.load ();
	node.get_property ("capture-bars", cb);
	node.get_property ("capture-beats", cbe);
	node.get_property ("capture-ticks", ct);
	set_capture_duration (Temporal::BBT_Offset (cb, cbe, ct));
	/* the clip is loaded as it is, then stretched once, at its saved tempo */
	bool stretch = false;
	node.get_property ("stretchable", stretch);
	if (node.get_property ("stretch-mode", v) && v >= Crisp && v <= Smooth) {
		_stretch_mode.store ((StretchMode) v);
	}
	double tempo = 0;
	node.get_property ("segment-tempo", tempo);
	// hand_over stretches when this flag is set, so it stays down until the clip is loaded and its
	// saved tempo is in place further below.
	_stretchable.store (false);
	std::string path;
	samplepos_t offset = 0;
	samplecnt_t length = -1;
	node.get_property ("path", path);
	node.get_property ("offset", offset);
	node.get_property ("length", length);
	std::vector<std::string> files;
	for (XMLNode const* c : node.children ("File")) {
		std::string f;
		if (c->get_property ("path", f) && !f.empty ()) {
			files.push_back (f);
		}
	}
	// A state without File children names its single file in the path property.
	if (files.empty () && !path.empty ()) {
		files.push_back (path);
	}
	if (!files.empty () && _box.data_type () == DataType::MIDI) {
		/* a MIDI clip: the part of a MIDI file, in ticks */
		if (load_midi_file (files.front (), offset, length)) {
			// The reference is kept for MIDI too when the file does not load, so saving the
			// session again writes it back instead of losing it.
			std::lock_guard<std::mutex> lm (_settings_lock);
			_path = files.front ();
			_file_offset = offset;
			_file_length = length;
		}
	} else if (!files.empty ()) {
		if (load_files (files, offset, length)) {
			/* a missing file keeps its reference: the slot stays empty until it is back */
			std::lock_guard<std::mutex> lm (_settings_lock);
			_path = files.size () == 1 ? files.front () : std::string ();
			_region_files = files.size () == 1 ? std::vector<std::string> () : files;
			_file_offset = offset;
			_file_length = length;
		}
	} else {
		clear ();
	}
	std::string n;
	// The name is set after the clip, because clear () above would wipe it.
	if (node.get_property ("name", n)) {
		std::lock_guard<std::mutex> lm (_settings_lock);
		_name = n;
	}
	{
		std::lock_guard<std::mutex> lm (_settings_lock);
		// The saved tempo counts just where audio was loaded: for MIDI or a missing file there is
		// no _unstretched to apply it to. It replaces the estimate made by hand_over and is held
		// between 1 and 1000.
		if (std::isfinite (tempo) && tempo > 0 && _unstretched) {
			_segment_tempo = std::max (1.0, std::min (1000.0, tempo));
		}
	}
	_stretchable.store (stretch);
	if (stretch) {
		restretch ();
	}
	changed (TriggerBox::all_trigger_props ());
	return 0;
}

// Copies the settings a user sees on a slot, each through its own getter. The clip, its file, the
// MIDI binding and the capture duration are not part of it.
void
Trigger::get_ui_state (UIState& s) const
{
	s.name = name ();
	s.launch_style = launch_style ();
	s.quantization = quantization ();
	s.gain = gain ();
	s.color = color ();
	s.follow_action0 = follow_action0 ();
	s.follow_action1 = follow_action1 ();
	s.follow_probability = follow_action_probability ();
	s.follow_count = follow_count ();
	s.follow_length = follow_length ();
	s.use_follow_length = use_follow_length ();
	s.legato = legato ();
	s.cue_isolated = cue_isolated ();
	s.velocity_effect = velocity_effect ();
	s.stretchable = stretchable ();
	s.stretch_mode = stretch_mode ();
}

// Goes through the setters, so listeners hear of the changes one by one. A field added to UIState
// has to be copied both here and in get_ui_state.
void
Trigger::set_ui_state (UIState const& s)
{
	set_name (s.name);
	set_launch_style (s.launch_style);
	set_quantization (s.quantization);
	set_gain (s.gain);
	set_color (s.color);
	set_follow_action0 (s.follow_action0);
	set_follow_action1 (s.follow_action1);
	set_follow_action_probability (s.follow_probability);
	set_follow_count (s.follow_count);
	set_follow_length (s.follow_length);
	set_use_follow_length (s.use_follow_length);
	set_legato (s.legato);
	set_cue_isolated (s.cue_isolated);
	set_velocity_effect (s.velocity_effect);
	set_stretch_mode (s.stretch_mode);
	set_stretchable (s.stretchable);
}

/* ---- TriggerBox */

TriggerBox::TriggerBox (Session& s, DataType dt)
	: Processor (s, "TriggerBox")
	, _requests (false)
	, _idle_rt (true)
	, _data_type (dt)
	, _stop_all_request (0)
	, _record_state (Disabled)
	, _finish_request (false)
	, _playing (-1)
	, _current (-1)
	, _waiting_rt (-1)
	, _running_rt (-1)
	, _was_rolling (false)
{
	set_display_to_user (false);
	_cue_port = acquire_cue_port (s);
	{
		std::lock_guard<std::mutex> lm (boxes_lock);
		boxes.push_back (this);
	}
	// Mixing in the address gives boxes different random sequences; otherwise boxes starting from
	// the same value would take the same follow actions side by side.
	_rng ^= (uint32_t) (uintptr_t) this;
	if (dt == DataType::MIDI) {
		// Carries recorded events from the process thread to the display. An audio box has no
		// ring, which get_gui_feed_buffer checks for.
		_gui_feed_ring.reset (new ZELT::RingBuffer<uint8_t> (1 << 16));
	}
	for (uint32_t i = 0; i < default_triggers_per_box; ++i) {
		/* the slots of a MIDI track carry the patches their clips play with */
		_triggers.push_back (dt == DataType::MIDI ? TriggerPtr (new MIDITrigger (*this, i)) : TriggerPtr (new Trigger (*this, i)));
	}
	_pending_active = true;
	/* (the map is changed in the GUI thread, never the process thread) */
	Temporal::TempoMap::MapChanged.connect_same_thread (_tempo_map_connection, [this] () { tempo_map_changed (); });
	s.DropReferences.connect_same_thread (_session_connection, [this] () { session_going_away (); });
}

// Cuts the box off from the tempo map and from the list of boxes when its session ends, though the
// box itself may live on. The destructor does the same again, which is harmless for a box already
// removed.
void
TriggerBox::session_going_away ()
{
	/* the next session's tempo map would otherwise restretch this box's
	 * clips at the rate of a session that is no more */
	_session_gone.store (true);
	_tempo_map_connection.disconnect ();
	_session_connection.disconnect ();
	std::lock_guard<std::mutex> lm (boxes_lock);
	boxes.erase (std::remove (boxes.begin (), boxes.end (), this), boxes.end ());
}

TriggerBox::~TriggerBox ()
{
	_tempo_map_connection.disconnect ();
	for (auto const& t : _triggers) {
		Trigger* expected = t.get ();
		// The exchange clears the pointer just when it refers to this slot, so learning for a slot
		// of another box goes on. A failed exchange overwrites expected, which is why it is set
		// again for the second pointer.
		learning_slot.compare_exchange_strong (expected, nullptr);
		expected = t.get ();
		learnt_slot.compare_exchange_strong (expected, nullptr);
	}
	{
		std::lock_guard<std::mutex> lm (boxes_lock);
		// The box leaves the list before its slots are destroyed, so a walk over the boxes cannot
		// come upon freed slots.
		boxes.erase (std::remove (boxes.begin (), boxes.end (), this), boxes.end ());
	}
	_triggers.clear ();
	release_cue_port (_cue_port);
}

// set_state announces this set after it has replaced the settings without signals of their own. A
// property added there belongs here too, or its listeners miss a restored value.
ZELT::PropertyChange
TriggerBox::all_trigger_props ()
{
	ZELT::PropertyChange pc;
	pc.add (Properties::name);
	pc.add (Properties::color);
	pc.add (Properties::launch_style);
	pc.add (Properties::quantization);
	pc.add (Properties::gain);
	pc.add (Properties::follow_action0);
	pc.add (Properties::follow_action1);
	pc.add (Properties::follow_action_probability);
	pc.add (Properties::follow_count);
	pc.add (Properties::follow_length);
	pc.add (Properties::use_follow_length);
	pc.add (Properties::legato);
	pc.add (Properties::cue_isolated);
	pc.add (Properties::velocity_effect);
	pc.add (Properties::allow_patch_changes);
	pc.add (Properties::tempo_meter);
	pc.add (Properties::stretchable);
	pc.add (Properties::stretch_mode);
	pc.add (Properties::start);
	pc.add (Properties::length);
	pc.add (Properties::running);
	pc.add (Properties::clip);
	pc.add (Properties::midi_binding);
	return pc;
}

void
TriggerBox::set_all_follow_action (FollowAction const& fa, uint32_t side)
{
	for (auto const& t : _triggers) {
		if (side) {
			t->set_follow_action1 (fa);
		} else {
			t->set_follow_action0 (fa);
		}
	}
}

void
TriggerBox::set_all_probability (int p)
{
	for (auto const& t : _triggers) {
		t->set_follow_action_probability (p);
	}
}

void
TriggerBox::set_all_launch_style (Trigger::LaunchStyle ls)
{
	for (auto const& t : _triggers) {
		t->set_launch_style (ls);
	}
}

void
TriggerBox::set_all_quantization (Temporal::BBT_Offset const& q)
{
	for (auto const& t : _triggers) {
		t->set_quantization (q);
	}
}

void
TriggerBox::set_all_colors (uint32_t c)
{
	for (auto const& t : _triggers) {
		t->set_color (c);
	}
}

void
TriggerBox::clear_all_triggers ()
{
	for (auto const& t : _triggers) {
		t->clear ();
	}
}

/* ---- MIDI learn and the cue control input */

void
TriggerBox::begin_midi_learn (uint32_t slot)
{
	if (TriggerPtr t = trigger (slot)) {
		// A finished binding that was not told yet is dropped before the new slot is put up. In
		// the reverse order, a key learnt right away could be wiped.
		learnt_slot.store (nullptr);
		learning_slot.store (t.get ());
	}
}

void
TriggerBox::stop_midi_learn ()
{
	learning_slot.store (nullptr);
}

// Meant to be called again and again from a control thread, since it is here that the signals for
// a finished binding go out. The exchange lets each binding be told once. The result is the slot
// still waiting for a key, or null.
Trigger*
TriggerBox::learning ()
{
	/* a slot the process thread has bound since the last look is told about here */
	if (Trigger* l = learnt_slot.exchange (nullptr)) {
		l->changed (Properties::midi_binding);
		TriggerMIDILearned (l);
	}
	return learning_slot.load ();
}

// end_capture runs in the process thread and just lowers _capture_announced; this call, made from
// another thread, finds such slots in all boxes and emits the signal for them.
void
TriggerBox::announce_captures ()
{
	std::vector<Trigger*> done;
	{
		std::lock_guard<std::mutex> lm (boxes_lock);
		for (TriggerBox* b : boxes) {
			for (auto const& t : b->_triggers) {
				/* recorded (and perhaps saved since), not yet told */
				if (!t->_armed.load () && !t->_capture_announced.exchange (true)) {
					// The exchange in the condition has marked the slot as told already, so a
					// second caller does not report the same capture.
					done.push_back (t.get ());
				}
			}
		}
	}
	/* (told outside the lock: a handler may ask the boxes again) */
	for (Trigger* t : done) {
		RegionCaptured (t);
	}
}

// Ends learning first, so that no slot is bound while the bindings are being removed.
void
TriggerBox::clear_custom_midi_bindings ()
{
	stop_midi_learn ();
	std::vector<TriggerPtr> all;
	{
		std::lock_guard<std::mutex> lm (boxes_lock);
		for (TriggerBox* b : boxes) {
			// Shared pointers are collected, not plain ones, so the slots stay alive after the
			// lock is released even if a box goes away.
			all.insert (all.end (), b->_triggers.begin (), b->_triggers.end ());
		}
	}
	/* (told outside the lock: a handler may look at the boxes) */
	for (auto const& t : all) {
		t->midi_unlearn ();
	}
}

std::shared_ptr<MidiPort>
TriggerBox::cue_control_port ()
{
	std::lock_guard<std::mutex> lm (cue_port_lock);
	return cue_port.lock ();
}

// Gives the box a share in the one cue input, which is registered when the first box asks. The
// result is null if the port could not be registered.
std::shared_ptr<MidiPort>
TriggerBox::acquire_cue_port (Session& s)
{
	std::lock_guard<std::mutex> lm (cue_port_lock);
	std::shared_ptr<MidiPort> p = cue_port.lock ();
	if (!p) {
		p = std::dynamic_pointer_cast<MidiPort> (s.engine ().register_input_port (DataType::MIDI, cue_control_port_name));
		// The connection to the configured input is made when the port is created, so later boxes
		// do not disturb connections changed since.
		if (p && Config && !Config->get_default_trigger_input_port ().empty ()) {
			p->connect (Config->get_default_trigger_input_port ());
		}
		cue_port = p;
		cue_port_engine = &s.engine ();
	}
	// A box that got no port is not counted; release_cue_port returns early for it, so the count
	// stays in balance.
	if (p) {
		++cue_port_users;
	}
	return p;
}

// Gives up the box's share and resets the pointer passed in, so a second call with it does
// nothing.
void
TriggerBox::release_cue_port (std::shared_ptr<MidiPort>& p)
{
	std::lock_guard<std::mutex> lm (cue_port_lock);
	if (!p) {
		return;
	}
	if (--cue_port_users == 0 && cue_port_engine) {
		/* the last box is gone: so is the input (unless the engine went first,
		 * taking its ports with it) */
		if (AudioEngine::instance () == cue_port_engine) {
			cue_port_engine->unregister_port (p);
		}
		cue_port.reset ();
		cue_port_engine = nullptr;
	}
	p.reset ();
}

// True when a cycle has nothing to do for this box. The cue input is looked at as well, because a
// key arriving there can launch a slot of a box that is otherwise idle.
bool
TriggerBox::at_rest (pframes_t nframes)
{
	return idle () && (!_cue_port || _cue_port->get_midi_buffer (nframes).empty ());
}

// Runs in the process thread ahead of the requests, so that a key pressed in this cycle can be
// acted on within it. All boxes read the same port and each looks for its own slots.
void
TriggerBox::process_cue_input (pframes_t nframes)
{
	MidiBuffer& mb = _cue_port->get_midi_buffer (nframes);
	if (mb.empty ()) {
		return;
	}
	// A learning slot of another box is left for that box, which sees the same events.
	Trigger* learner = learning_slot.load ();
	if (learner && &learner->box () != this) {
		learner = nullptr;
	}
	for (auto ev : mb) {
		if (ev.size < 3) {
			continue;
		}
		const uint8_t kind = ev.buffer[0] & 0xf0;
		if (kind != 0x90 && kind != 0x80 && kind != 0xb0) {
			continue;
		}
		/* a note-off names its note as its note-on does */
		const uint8_t status = kind == 0x80 ? (uint8_t) (0x90 | (ev.buffer[0] & 0x0f)) : ev.buffer[0];
		// Note 60 on the first channel gives 0x90 << 8 | 60 = 36924, for its note-off as well. A
		// controller keeps its status of 0xb0, so it cannot be mistaken for a note of the same
		// number.
		const int32_t key = ((int32_t) status << 8) | (ev.buffer[1] & 0x7f);
		// A note-on with velocity 0 and a controller at value 0 count as releases.
		const bool press = kind != 0x80 && ev.buffer[2] > 0;
		if (learner) {
			if (press) {
				learner->_midi_binding.store (key);
				Trigger* expected = learner;
				// The exchange succeeds just when this slot is still the one learning, so a slot
				// put up by another thread in the meantime is not wiped.
				learning_slot.compare_exchange_strong (expected, nullptr);
				learnt_slot.store (learner);
				learner = nullptr;
			}
			continue;
		}
		for (auto const& t : _triggers) {
			// Slots may share a key, and then all of them are banged. process_requests leaves one
			// of a box's slots waiting.
			if (t->_midi_binding.load (std::memory_order_relaxed) != key) {
				continue;
			}
			if (press) {
				// MIDI's 1 to 127 becomes a velocity of up to 1: 127 gives 1.0 and 64 about 0.5.
				t->bang (ev.buffer[2] / 127.f);
			} else {
				t->unbang ();
			}
		}
	}
}

TriggerPtr
TriggerBox::trigger (uint32_t slot) const
{
	if (slot >= _triggers.size ()) {
		return TriggerPtr ();
	}
	return _triggers[slot];
}

int32_t
TriggerBox::currently_playing () const
{
	return _playing.load ();
}

bool
TriggerBox::any_active () const
{
	for (auto const& t : _triggers) {
		if (t->state () != Trigger::Stopped) {
			return true;
		}
	}
	return false;
}

void
TriggerBox::collect_garbage ()
{
	for (auto const& t : _triggers) {
		t->collect_garbage ();
	}
}

int
TriggerBox::set_from_path (uint32_t slot, std::string const& path)
{
	TriggerPtr t = trigger (slot);
	const int ret = t ? t->set_from_path (path) : -1;
	if (ret == 0) {
		TriggerSwapped (slot);
	}
	return ret;
}

// Puts a region into a slot, along with the settings queued for that region by
// enqueue_trigger_state_for_region, if there are any. A queued state is taken off the list when
// found, so it is used at most once.
int
TriggerBox::set_from_selection (uint32_t slot, std::shared_ptr<Region> r)
{
	TriggerPtr t = trigger (slot);
	if (!t || !r) {
		return -1;
	}
	std::shared_ptr<Trigger::UIState> queued;
	{
		std::lock_guard<std::mutex> lm (_queued_states_lock);
		for (auto i = _queued_states.begin (); i != _queued_states.end (); ++i) {
			if (i->first == r->id ()) {
				queued = i->second;
				_queued_states.erase (i);
				break;
			}
		}
	}
	const int ret = t->set_region (r);
	if (ret != 0) {
		return ret;
	}
	if (queued) {
		// Applied after set_region, which gives the slot the region's name; the name in the queued
		// state then replaces it.
		t->set_ui_state (*queued);
	}
	TriggerSwapped (slot);
	return 0;
}

// Keeps settings for a region that is about to be put into a slot. There is one entry for each
// region, and a later state replaces the earlier.
void
TriggerBox::enqueue_trigger_state_for_region (std::shared_ptr<Region> r, std::shared_ptr<Trigger::UIState> state)
{
	if (!r || !state) {
		return;
	}
	std::lock_guard<std::mutex> lm (_queued_states_lock);
	for (auto& q : _queued_states) {
		if (q.first == r->id ()) {
			q.second = state;
			return;
		}
	}
	_queued_states.emplace_back (r->id (), state);
}

void
TriggerBox::bang_trigger_at (uint32_t slot, float velocity)
{
	if (TriggerPtr t = trigger (slot)) {
		t->bang (velocity);
	}
}

void
TriggerBox::unbang_trigger_at (uint32_t slot)
{
	if (TriggerPtr t = trigger (slot)) {
		t->unbang ();
	}
}

// Uses the same codes as a single slot, 1 for a stop on the grid and 2 for one at once. A 2
// already waiting is not weakened.
void
TriggerBox::stop_all_quantized ()
{
	int expected = 0;
	_stop_all_request.compare_exchange_strong (expected, 1);
	wake ();
}

void
TriggerBox::stop_all_immediately ()
{
	_stop_all_request.store (2);
	wake ();
}

void
TriggerBox::set_record_enabled (bool yn)
{
	const int want = yn ? Enabled : Disabled;
	// Recording counts as enabled here, so enabling a box that is already recording changes
	// nothing and does not set its state back.
	if ((_record_state.load () != Disabled) == yn) {
		return;
	}
	if (yn) {
		/* a disable no cycle has seen yet is undone with it: its finish
		 * would end the capture of a slot armed since */
		_finish_request.store (false);
	}
	_record_state.store (want);
	if (!yn) {
		/* a capture under way ends and is kept */
		_finish_request.store (true);
	}
	wake ();
	RecEnableChanged ();
}

bool
TriggerBox::armed () const
{
	for (auto const& t : _triggers) {
		if (t->armed ()) {
			return true;
		}
	}
	return false;
}

void
TriggerBox::finish_recording ()
{
	_finish_request.store (true);
	wake ();
}

// Returns the first point of the grid at or after pos, and pos itself when there is no usable
// grid. Callers subtract the start of the cycle from the result, so it must not lie before pos.
samplepos_t
TriggerBox::quantized_position (samplepos_t pos, Temporal::BBT_Offset const& q, samplecnt_t sample_rate)
{
	if (negative_offset (q) || q.is_zero () || sample_rate <= 0) {
		return pos;
	}
	using namespace Temporal;
	TempoMap::SharedPtr tm = TempoMap::use ();
	const superclock_t sc = samples_to_superclock (pos, (int) sample_rate);
	const BBT_Argument here = tm->bbt_at_superclock (sc);
	superclock_t at;

	if (q.beats == 0 && q.ticks == 0) {
		/* whole bars, counted from the first bar */
		int32_t bar = here.bars;
		// Any position past the start of its bar moves on to the next one. The last test catches a
		// position that reads as beat 1, tick 0 but lies a fraction of a tick after the bar line.
		if (here.beats != 1 || here.ticks != 0 || tm->superclock_at (BBT_Argument (BBT_Time (bar, 1, 0))) < sc) {
			++bar;
		}
		if (q.bars > 1 && bar > 0) {
			// A grid of several bars is counted from bar 1: with 4 bars it falls on 1, 5 and 9.
			// For bar 6, r is 5 % 4 = 1, so 3 is added and the result is bar 9.
			const int32_t r = (bar - 1) % q.bars;
			if (r) {
				bar += q.bars - r;
			}
		}
		at = tm->superclock_at (BBT_Argument (BBT_Time (bar, 1, 0)));
	} else {
		/* a grid of beats and ticks laid from the start of the bar */
		const Beats grid = tm->meter_at (sc).to_quarters (q);
		// Positive and negative parts may cancel out once the meter is known. This also keeps the
		// division below from having a divisor of zero.
		if (grid.to_ticks () <= 0) {
			return pos;
		}
		const Beats bar_start = tm->quarters_at (BBT_Argument (BBT_Time (here.bars, 1, 0)));
		const Beats now = tm->quarters_at_superclock (sc);
		const int64_t into = now.to_ticks () - bar_start.to_ticks ();
		// Rounds up to whole steps: with a grid of 100 ticks, 250 ticks into the bar give (250 +
		// 99) / 100 = 3 steps, that is 300 ticks. Exactly 200 ticks stay at 2 steps.
		int64_t steps = into <= 0 ? 0 : (into + grid.to_ticks () - 1) / grid.to_ticks ();
		at = tm->superclock_at (Beats::ticks (bar_start.to_ticks () + steps * grid.to_ticks ()));
		// Ticks are coarser than the superclock, so the point found may still lie slightly before
		// the position; it then moves on by a step.
		while (at < sc) {
			++steps;
			at = tm->superclock_at (Beats::ticks (bar_start.to_ticks () + steps * grid.to_ticks ()));
		}
	}
	const samplepos_t s = superclock_to_samples (at, (int) sample_rate);
	// The conversion back to samples may round to just before pos, and the bound keeps offsets
	// within the cycle from going negative.
	return std::max (s, pos);
}

// Takes up what other threads asked for, slot by slot: new data, stops, bangs, releases. Requests
// are read with an exchange, so one that arrives meanwhile is kept for a later call. With this
// order, an immediate stop and a bang in the same cycle leave the slot waiting to start.
void
TriggerBox::process_requests (bool rolling)
{
	const int stop_all = _stop_all_request.exchange (0);

	for (uint32_t i = 0; i < _triggers.size (); ++i) {
		Trigger& t = *_triggers[i];

		/* new data, or none */
		if (t._pending_clear.load () && t.can_retire ()) {
			// Reached when there is room to retire the old clip. Without room the flag stays up
			// for a later call, as the clip must not be freed in this thread.
			t._pending_clear.store (false);
			t.retire (t._data);
			t._data = nullptr;
			t._current.store (nullptr);
			t._fade_pos = 0;
			if (t._rt_state != Trigger::Stopped) {
				t.set_rt_state (Trigger::Stopped);
			}
		}
		if (t._pending_data.load () && t.can_retire ()) {
			// The exchange may still give null: a control thread can take its clip back between
			// the test and this line, to replace it or to clear the slot.
			if (TriggerData* nd = t._pending_data.exchange (nullptr)) {
				t.retire (t._data);
				t._data = nd;
				t._current.store (nd);
				t._fade_pos = 0;
				/* a clip swapped while playing stops: its place is gone */
				if (t._rt_state != Trigger::Stopped && t._rt_state != Trigger::WaitingToStart) {
					// A slot still waiting to start is left alone and will start with the new
					// clip.
					t.set_rt_state (Trigger::Stopped);
				}
			}
		}

		/* stops */
		const int stop = std::max (stop_all, t._stop_request.exchange (0));
		// The larger code wins, so a stop at once overrules a quantised one, whether it was asked
		// of the slot or of the whole box.
		if (stop == 2) {
			if (t._rt_state >= Trigger::Running) {
				/* fades out from the start of this cycle */
				t._fade_pos = rolling ? stop_fade_samples : 0;
			}
			if (t._rt_state != Trigger::Stopped) {
				t.set_rt_state (Trigger::Stopped);
			}
		} else if (stop == 1) {
			// A slot that waits has not sounded yet and is dropped without regard to the grid; one
			// that plays goes on until its next grid point.
			if (t._rt_state == Trigger::WaitingToStart) {
				t.set_rt_state (Trigger::Stopped);
			} else if (t._rt_state >= Trigger::Running) {
				t.set_rt_state (Trigger::WaitingToStop);
			}
		}

		/* bangs, then releases */
		for (int n = t._bangs.exchange (0); n > 0; --n) {
			t._held = true;
			t._rt_velocity = t._bang_velocity.load (std::memory_order_relaxed);
			// The bang of an empty slot leaves no trace but the held flag and the velocity.
			if (!t._data || t._data->length <= 0) {
				continue;
			}
			const Trigger::LaunchStyle ls = t._launch_style.load ();
			// With Toggle a bang reverses what is under way: waiting becomes stopped, running
			// becomes waiting to stop, and waiting to stop runs on. Two Toggle bangs in one cycle
			// on a stopped slot thus cancel out. ReTrigger restarts a playing clip at the grid. In
			// the other styles a bang changes the state of a stopped slot alone.
			switch (t._rt_state) {
			case Trigger::Stopped:
				t._fade_pos = 0;
				t.set_rt_state (Trigger::WaitingToStart);
				break;
			case Trigger::WaitingToStart:
				if (ls == Trigger::Toggle) {
					t.set_rt_state (Trigger::Stopped);
				}
				break;
			case Trigger::Running:
				if (ls == Trigger::ReTrigger) {
					t.set_rt_state (Trigger::WaitingForRetrigger);
				} else if (ls == Trigger::Toggle) {
					t.set_rt_state (Trigger::WaitingToStop);
				}
				break;
			case Trigger::WaitingToStop:
				if (ls == Trigger::Toggle) {
					t.set_rt_state (Trigger::Running);
				} else if (ls == Trigger::ReTrigger) {
					t.set_rt_state (Trigger::WaitingForRetrigger);
				}
				break;
			default:
				break;
			}
		}
		// Releases matter for Gate and Repeat alone. They are handled after the bangs, so a Gate
		// slot pressed and released within one cycle goes to waiting and back to stopped.
		if (t._unbangs.exchange (0) > 0) {
			t._held = false;
			const Trigger::LaunchStyle ls = t._launch_style.load ();
			if (ls == Trigger::Gate || ls == Trigger::Repeat) {
				if (t._rt_state == Trigger::WaitingToStart) {
					t.set_rt_state (Trigger::Stopped);
				} else if (t._rt_state >= Trigger::Running) {
					t.set_rt_state (Trigger::WaitingToStop);
				}
			}
		}

		/* one slot waits to start: the one banged last */
		if (t._rt_state == Trigger::WaitingToStart && _waiting_rt != (int32_t) i) {
			// The new one takes the place of the slot that waited before, whichever index is
			// higher. When two are banged in the same cycle, the higher index stays, as the loop
			// reaches it last.
			if (_waiting_rt >= 0 && _triggers[_waiting_rt]->_rt_state == Trigger::WaitingToStart) {
				_triggers[_waiting_rt]->set_rt_state (Trigger::Stopped);
			}
			_waiting_rt = (int32_t) i;
		}
	}
	if (_waiting_rt >= 0 && _triggers[_waiting_rt]->_rt_state != Trigger::WaitingToStart) {
		_waiting_rt = -1;
	}
	// A slot stopped at once stays the running one while its fade is due, since run () renders the
	// fade through _running_rt.
	if (_running_rt >= 0 && _triggers[_running_rt]->_rt_state < Trigger::Running && _triggers[_running_rt]->_fade_pos == 0) {
		_running_rt = -1;
	}
}

// Puts the slot's own patches into the output at sample at, for the channels that have one.
// render_midi calls it before it inserts the clip's events, so that the first notes already sound
// with them.
void
TriggerBox::send_patches (Trigger& t, BufferSet& bufs, uint32_t at)
{
	if (_data_type != DataType::MIDI || bufs.count ().n_midi () == 0) {
		return;
	}
	// The cast holds because a MIDI box fills itself with MIDITrigger slots in its constructor.
	MIDITrigger& mt = static_cast<MIDITrigger&> (t);
	if (!mt.rt_allow_patch_changes ()) {
		return;
	}
	MidiBuffer& mb = bufs.get_midi (0);
	for (uint8_t ch = 0; ch < 16; ++ch) {
		const uint32_t p = mt.rt_patch (ch);
		// The top bit marks a channel that has a patch. Without it the word would read as program
		// 0 with no bank.
		if (!(p & 0x80000000u)) {
			continue;
		}
		// The word holds the bank plus one, so 0 stands for no bank and becomes -1 here. Bank 129
		// is sent as 1 on controller 0 and 1 on controller 32, ahead of the program change,
		// because a synth applies the bank when the program changes.
		const int bank = (int) ((p >> 8) & 0x7fff) - 1;
		if (bank >= 0) {
			const uint8_t msb[3] = { (uint8_t) (0xb0 | ch), 0x00, (uint8_t) ((bank >> 7) & 0x7f) };
			const uint8_t lsb[3] = { (uint8_t) (0xb0 | ch), 0x20, (uint8_t) (bank & 0x7f) };
			mb.insert_event (at, 3, msb);
			mb.insert_event (at, 3, lsb);
		}
		const uint8_t pc[2] = { (uint8_t) (0xc0 | ch), (uint8_t) (p & 0x7f) };
		mb.insert_event (at, 2, pc);
	}
}

// Sends the note-offs for whatever the slot still has sounding. It is needed wherever playing ends
// or jumps, as the clip's own note-offs may lie beyond that point.
void
TriggerBox::end_notes (Trigger& t, BufferSet& bufs, uint32_t at)
{
	if (t._sounding_notes == 0 || bufs.count ().n_midi () == 0) {
		return;
	}
	MidiBuffer& mb = bufs.get_midi (0);
	for (uint8_t c = 0; c < 16; ++c) {
		for (uint8_t n = 0; n < 128; ++n) {
			// A note started twice before it ended gets two note-offs, one for each note-on that
			// was counted.
			while (t._notes_on[c][n] > 0) {
				const uint8_t off[3] = { (uint8_t) (0x80 | c), n, 0 };
				mb.insert_event (at, 3, off);
				--t._notes_on[c][n];
			}
		}
	}
	t._sounding_notes = 0;
}

// Samples from the start of the pass to an event. The place is looked up in the tempo map for each
// event, so tempo changes within the pass are followed. Despite its name, _pass_beats holds ticks,
// which is why ticks can be added to it.
samplecnt_t
TriggerBox::midi_event_offset (Trigger const& t, int64_t ticks) const
{
	using namespace Temporal;
	TempoMap::SharedPtr tm = TempoMap::use ();
	const superclock_t sc = tm->superclock_at (Beats::ticks ((int64_t) llrint (t._pass_beats) + ticks));
	return superclock_to_samples (sc, (int) _session.sample_rate ()) - t._pass_start;
}

// Sets a slot up to play a pass from sample offset of this cycle, beginning at position at in the
// clip, which is above 0 for a legato launch. With first set, the passes are counted from zero;
// play () leaves it unset when it repeats a clip.
void
TriggerBox::start_pass (Trigger& t, samplecnt_t offset, samplecnt_t at, bool first)
{
	using namespace Temporal;
	TriggerData const* d = t._data;
	const int sr = (int) _session.sample_rate ();
	if (first) {
		t._passes_done = 0;
	}
	t._shown_passes.store (t._passes_done);
	at = std::max<samplecnt_t> (0, at);
	// run () compares this with the next grid point, so that a slot is not started again at the
	// sample where it just began.
	t._started_at = _cycle_start + offset;
	// The timeline sample at which position 0 of the clip would lie. It cannot be negative: with a
	// cycle at 1000, an offset of 24 and a position of 4000 it becomes 0, and the position is
	// reduced to 1024 to match.
	t._pass_start = std::max<samplepos_t> (0, _cycle_start + offset - at);
	at = _cycle_start + offset - t._pass_start;
	t._play_pos = at;
	TempoMap::SharedPtr tm = TempoMap::use ();
	const superclock_t sc0 = samples_to_superclock (t._pass_start, sr);
	const Beats b0 = tm->quarters_at_superclock (sc0);
	t._pass_beats = (double) b0.to_ticks ();

	samplecnt_t len = d ? d->length : 0;
	// The length of the pass comes from the follow length where that is in use and not zero, then
	// from the clip's length in ticks at the present tempo, and else from its length in samples.
	const BBT_Offset fl = t.follow_length ();
	if (t._use_follow_length.load () && !negative_offset (fl) && !fl.is_zero ()) {
		/* the follow length at the tempo where the pass plays */
		const Beats q = tm->meter_at (sc0).to_quarters (fl);
		len = superclock_to_samples (tm->superclock_at (b0 + q), sr) - t._pass_start;
	} else if (d && d->length_ticks > 0) {
		len = superclock_to_samples (tm->superclock_at (Beats::ticks (b0.to_ticks () + d->length_ticks)), sr) - t._pass_start;
	}
	// At least one sample, so that the modulo below has a divisor and play () gets on with each
	// pass.
	t._pass_length = std::max<samplecnt_t> (1, len);
	if (t._play_pos >= t._pass_length) {
		/* a legato start past this clip's length: where it would be had it looped */
		t._play_pos %= t._pass_length;
		t._pass_start = _cycle_start + offset - t._play_pos;
	}
	t._midi_next = 0;
	if (d && !d->midi.empty ()) {
		/* the first event at or after the play position */
		size_t lo = 0, hi = d->midi.size ();
		// A binary search, which relies on the events being in order of time. It measures them
		// with midi_event_offset, as render_midi does, so both agree on which event comes next.
		while (lo < hi) {
			const size_t mid = (lo + hi) / 2;
			if (midi_event_offset (t, d->midi[mid].ticks) < t._play_pos) {
				lo = mid + 1;
			} else {
				hi = mid;
			}
		}
		t._midi_next = lo;
	}
}

// Returns 0 to 99, so a chance of p percent is met when the result is below p. The state stays in
// _rng, which follow_target also uses directly.
uint32_t
TriggerBox::random_percent ()
{
	/* xorshift: no locks, no allocation */
	_rng ^= _rng << 13;
	_rng ^= _rng >> 17;
	_rng ^= _rng << 5;
	return _rng % 100;
}

// Chooses the slot that plays after t, or -1 when playing ends. Empty slots are passed over when
// looking for another slot.
int32_t
TriggerBox::follow_target (Trigger& t)
{
	const int p = t._follow_probability.load (std::memory_order_relaxed);
	/* the second action with its probability; 0 never and 100 always */
	const int side = (p >= 100 || (p > 0 && (int) random_percent () < p)) ? 1 : 0;
	const int type = t._fa_type[side].load (std::memory_order_relaxed);
	const int32_t n = (int32_t) _triggers.size ();
	const int32_t me = (int32_t) t._index;
	auto filled = [&] (int32_t i) { return _triggers[i]->_data && _triggers[i]->_data->length > 0; };

	switch (type) {
	case FollowAction::Again:
		return me;
	case FollowAction::ForwardTrigger:
		// Starts with the next slot, wraps around and comes to t itself last. In a box of 8 with
		// slots 7 and 0 empty, slot 6 tries 7, then 0, and settles on 1 if that is filled.
		for (int32_t k = 1; k <= n; ++k) {
			if (filled ((me + k) % n)) {
				return (me + k) % n;
			}
		}
		return -1;
	case FollowAction::ReverseTrigger:
		// Adding n before the modulo keeps the index from going negative: k reaches n at most, so
		// the sum is at least me.
		for (int32_t k = 1; k <= n; ++k) {
			if (filled ((me - k + n) % n)) {
				return (me - k + n) % n;
			}
		}
		return -1;
	case FollowAction::FirstTrigger:
		for (int32_t i = 0; i < n; ++i) {
			if (filled (i)) {
				return i;
			}
		}
		return -1;
	case FollowAction::LastTrigger:
		for (int32_t i = n - 1; i >= 0; --i) {
			if (filled (i)) {
				return i;
			}
		}
		return -1;
	case FollowAction::JumpTrigger: {
		/* one of the filled targets, each as likely */
		const uint64_t tg = t._fa_targets[side].load (std::memory_order_relaxed);
		// The targets are a 64-bit word, so 64 places hold any choice and no memory is allocated.
		int32_t cand[64];
		int nc = 0;
		for (int32_t i = 0; i < n && i < 64; ++i) {
			if ((tg >> i) & 1u && filled (i)) {
				cand[nc++] = i;
			}
		}
		if (nc == 0) {
			return -1;
		}
		if (nc == 1) {
			return cand[0];
		}
		// Draws a fresh number: the last one may have decided between the two actions, and the
		// choice of slot should not hang on it.
		random_percent ();
		return cand[_rng % (uint32_t) nc];
	}
	default:
		/* none, stop */
		return -1;
	}
}

// Plays the running slot over samples from to to of this cycle and carries on across the ends of
// passes, repeating the clip or moving to the slot its follow action names. Afterwards _running_rt
// may be another slot or -1, so callers have to look again.
void
TriggerBox::play (BufferSet& bufs, samplecnt_t from, samplecnt_t to)
{
	/* each turn ends a pass or the range; a follow chain of clips shorter
	 * than a cycle ends after a few turns (the rest plays in later cycles) */
	for (int turns = 0; from < to && _running_rt >= 0 && turns < 64; ++turns) {
		Trigger& t = *_triggers[_running_rt];
		if (!t._data || t._data->length <= 0) {
			t.set_rt_state (Trigger::Stopped);
			_running_rt = -1;
			break;
		}
		// With 512 samples to fill and 200 left in the pass, 200 are rendered and the next pass
		// starts at sample 200 of the same cycle.
		const samplecnt_t n = std::min (to - from, t._pass_length - t._play_pos);
		render (t, bufs, from, from + n, false);
		from += n;
		if (t._play_pos < t._pass_length) {
			break;
		}
		/* the pass ended here */
		const uint32_t at = (uint32_t) std::min<samplecnt_t> (from, _cycle_frames > 0 ? _cycle_frames - 1 : 0);
		end_notes (t, bufs, at);
		// With a count of 3, the first and second pass lead to a repeat, and the third goes on to
		// the follow action.
		if (++t._passes_done < t._follow_count.load (std::memory_order_relaxed)) {
			start_pass (t, from, 0, false);
			continue;
		}
		const int32_t next = follow_target (t);
		if (next < 0) {
			t.set_rt_state (Trigger::Stopped);
			_running_rt = -1;
			break;
		}
		Trigger& nt = *_triggers[next];
		// Read before t is set to Stopped, as it is needed for the slot that follows. That slot
		// also takes over the velocity gain, so a chain keeps the loudness of the bang that
		// started it.
		const int state = t._rt_state;
		if (&nt != &t) {
			t.set_rt_state (Trigger::Stopped);
			t._fade_pos = 0;
			nt._velocity_gain = t._velocity_gain;
			// The slot was waiting for its own grid point. Now that the chain starts it, the wait
			// is over and run () must not launch it again.
			if (_waiting_rt == next) {
				_waiting_rt = -1;
			}
		}
		start_pass (nt, from, 0, true);
		/* a quantised stop asked of the chain holds for the slot that follows */
		nt.set_rt_state (state == Trigger::WaitingToStop ? Trigger::WaitingToStop : Trigger::Running);
		_running_rt = next;
	}
}

// Sends the events that fall into samples from to to, and moves the play position on. _midi_next
// keeps the place in the event list between calls; start_pass sets it.
void
TriggerBox::render_midi (Trigger& t, BufferSet& bufs, samplecnt_t from, samplecnt_t to)
{
	TriggerData const* d = t._data;
	if (!d || bufs.count ().n_midi () == 0 || to <= from) {
		return;
	}
	// The patches go out at the very start of a launch. Repeats have passes behind them, and a
	// legato start inside the clip has a position above 0, so neither sends them.
	if (t._play_pos == 0 && t._passes_done == 0) {
		send_patches (t, bufs, (uint32_t) from);
	}
	MidiBuffer& mb = bufs.get_midi (0);
	MIDITrigger& mt = static_cast<MIDITrigger&> (t);
	const bool allow = mt.rt_allow_patch_changes ();
	const bool allow_ccs = mt.rt_allow_ccs ();
	const samplecnt_t n = std::min (to - from, t._pass_length - t._play_pos);
	const samplecnt_t end = t._play_pos + n;
	for (; t._midi_next < d->midi.size (); ++t._midi_next) {
		TriggerData::MidiEvent const& e = d->midi[t._midi_next];
		// A clip with a length in ticks follows the tempo map; one without uses the sample times
		// stored with its events.
		samplecnt_t off = d->length_ticks > 0 ? midi_event_offset (t, e.ticks) : e.time;
		if (e.ticks >= d->length_ticks) {
			/* the clip's end is its last sample */
			off = std::min (off, t._pass_length - 1);
		}
		// The event stays the next one, and a later call starts with it.
		if (off >= end) {
			break;
		}
		// An event that a tempo change has moved to before the play position is sent now, so that
		// its place in the buffer does not fall before from.
		off = std::max (off, t._play_pos);
		uint8_t b[3];
		uint8_t const* src = d->midi_bytes.data () + e.offset;
		if (e.patch) {
			/* a patch of the clip's own on that channel stands in for the data's */
			if (!allow || (mt.rt_patch (src[0] & 0x0f) & 0x80000000u)) {
				continue;
			}
		} else if (!allow_ccs && e.size == 3 && (src[0] & 0xf0) == 0xb0) {
			continue;
		}
		const uint32_t at = (uint32_t) (from + (off - t._play_pos));
		const uint8_t kind = src[0] & 0xf0;
		if (kind == 0x90 && e.size == 3 && src[2] > 0) {
			// Counts the note-ons per channel and note, so that end_notes can match each with a
			// note-off. The counter is a byte and stops at 255.
			uint8_t& on = t._notes_on[src[0] & 0x0f][src[1] & 0x7f];
			if (on < 255) {
				++on;
				++t._sounding_notes;
			}
			/* the bang's velocity, as far as the slot is sensitive to it */
			b[0] = src[0];
			b[1] = src[1];
			// Velocity 100 with a gain of 0.7 becomes 70. The lower bound is 1 because a note-on
			// with velocity 0 means note-off.
			b[2] = (uint8_t) std::max (1L, std::min (127L, lrintf (src[2] * t._velocity_gain)));
			mb.insert_event (at, 3, b);
			continue;
		} else if ((kind == 0x80 || kind == 0x90) && e.size == 3) {
			uint8_t& on = t._notes_on[src[0] & 0x0f][src[1] & 0x7f];
			if (on == 0) {
				continue; /* (its note-on was before where playing began) */
			}
			--on;
			--t._sounding_notes;
		}
		mb.insert_event (at, e.size, src);
	}
	t._play_pos = end;
	t._rendered_to = (uint32_t) (from + n);
	// Scales the position from the pass to the clip for the display: with a clip of 48000 samples
	// in a pass of 96000, position 24000 shows as 12000.
	t._shown_pos.store (std::min<samplecnt_t> (t._play_pos * std::max<samplecnt_t> (1, d->length) / std::max<samplecnt_t> (1, t._pass_length), d->length));
}

// Adds the slot's sound to the buffers for samples from to to, without replacing what is there.
// With fade_tail, a clip cut short goes on after to for the samples left in its fade. MIDI slots
// are passed on to render_midi.
void
TriggerBox::render (Trigger& t, BufferSet& bufs, samplecnt_t from, samplecnt_t to, bool fade_tail)
{
	if (_data_type == DataType::MIDI) {
		render_midi (t, bufs, from, to);
		return;
	}
	TriggerData const* d = t._data;
	const uint32_t nbufs = bufs.count ().n_audio ();
	if (!d || nbufs == 0 || d->channels.empty () || d->length <= 0) {
		return;
	}
	const gain_t g = t._gain.load () * t._velocity_gain;
	const uint32_t dch = (uint32_t) d->channels.size ();

	auto put = [&] (samplecnt_t at, samplecnt_t n, bool ramp) {
		n = std::min (n, t._pass_length - t._play_pos);
		samplecnt_t done = 0;
		while (done < n) {
			/* a pass longer than the clip (a follow length) loops it */
			const samplecnt_t idx = (t._play_pos + done) % d->length;
			// Each round goes up to the clip's loop point at most: with a clip of 100 samples at
			// position 90 and 30 to fill, it copies 10 samples and then 20 from the start.
			const samplecnt_t k_n = std::min (n - done, d->length - idx);
			for (uint32_t b = 0; b < nbufs; ++b) {
				// A mono clip goes to all outputs. Otherwise channel b goes to output b, and
				// outputs beyond the clip's channels are left as they are.
				const uint32_t c = dch == 1 ? 0 : b;
				if (c >= dch) {
					continue;
				}
				Sample const* src = d->channels[c].data () + idx;
				Sample* dst = bufs.get_audio (b).data () + at + done;
				if (ramp) {
					for (samplecnt_t k = 0; k < k_n; ++k) {
						// With 64 samples of fade left, the first is played at 64/64 and the last
						// at 1/64. Subtracting done keeps the ramp going across a loop point.
						const float f = (float) (t._fade_pos - done - k) / stop_fade_samples;
						dst[k] += src[k] * g * std::max (0.f, f);
					}
				} else {
					for (samplecnt_t k = 0; k < k_n; ++k) {
						dst[k] += src[k] * g;
					}
				}
				bufs.get_audio (b).set_silent (false);
			}
			done += k_n;
		}
		t._play_pos += std::max<samplecnt_t> (0, n);
		if (ramp) {
			t._fade_pos = std::max<samplecnt_t> (0, t._fade_pos - n);
		}
	};

	if (to > from) {
		put (from, to - from, false);
	}
	if (fade_tail && t._fade_pos > 0) {
		const samplecnt_t room = (samplecnt_t) _cycle_frames - to;
		put (to, std::min<samplecnt_t> (t._fade_pos, room), true);
		t._fade_pos = 0;
	}
	// A pass longer than the clip loops it, so the modulo gives the place within the clip.
	t._shown_pos.store (t._play_pos % std::max<samplecnt_t> (1, d->length));
}

// Ends a capture and disarms the slot. With keep, and if anything was recorded, the capture
// becomes the slot's clip; otherwise it is retired. Returns false when there is no room to retire,
// with the capture still in place, so the call can be made again.
bool
TriggerBox::end_capture (Trigger& t, bool keep)
{
	TriggerData* cap = t._capture;
	if (!cap) {
		t._capturing = false;
		return true;
	}
	// An armed slot that has not reached its grid yet has nothing to keep, so its capture goes to
	// the garbage even with keep.
	if (keep && t._capturing && t._capture_pos > 0) {
		if (!t.can_retire ()) {
			return false; /* the next cycle finishes it */
		}
		cap->length = t._capture_pos;
		if (_data_type == DataType::MIDI) {
			/* the events' places in beats, by the tempo they were played at */
			using namespace Temporal;
			TempoMap::SharedPtr tm = TempoMap::use ();
			const int sr = (int) _session.sample_rate ();
			const int64_t b0 = tm->quarters_at_superclock (samples_to_superclock (cap->capture_start, sr)).to_ticks ();
			for (auto& e : cap->midi) {
				e.ticks = tm->quarters_at_superclock (samples_to_superclock (cap->capture_start + e.time, sr)).to_ticks () - b0;
			}
			// At least one tick, since a length of 0 would make the playing code treat the clip as
			// one without a length in beats.
			cap->length_ticks = std::max<int64_t> (1, tm->quarters_at_superclock (samples_to_superclock (cap->capture_start + cap->length, sr)).to_ticks () - b0);
		}
		t.retire (t._data);
		t._data = cap;
		t._current.store (cap);
		t._length.store (cap->length);
		t._nchannels.store ((uint32_t) cap->channels.size ());
		t._captured.store (true);
		// The signal itself is left to announce_captures in another thread. The flag is lowered
		// before _armed, which announce_captures tests first.
		t._capture_announced.store (false);
		if (t._rt_state != Trigger::Stopped) {
			t.set_rt_state (Trigger::Stopped);
		}
	} else if (!t.retire (cap)) {
		return false;
	}
	t._capture = nullptr;
	t._capturing = false;
	t._capture_pos = 0;
	t._captured_length.store (0, std::memory_order_relaxed);
	t._armed.store (false);
	// The box goes back to enabled rather than disabled, so the next armed slot can record without
	// enabling it again.
	if (_record_state.load () == Recording) {
		_record_state.store (Enabled);
	}
	return true;
}

// Adds the incoming events in samples from to from + n to the capture. Later ones are left out
// because the capture ends there, earlier ones because it had not begun.
void
Trigger::capture_midi (BufferSet& in, samplecnt_t from, samplecnt_t n)
{
	TriggerData* cap = _capture;
	if (!cap || n <= 0 || in.count ().n_midi () == 0) {
		return;
	}
	for (auto ev : in.get_midi (0)) {
		if (ev.time < (uint32_t) from || ev.time >= (uint32_t) (from + n) || ev.size == 0 || ev.size > 3) {
			continue; /* (system exclusive is not kept) */
		}
		/* the room was made when armed: nothing is allocated here */
		if (cap->midi.size () >= cap->midi.capacity () || cap->midi_bytes.size () + ev.size > cap->midi_bytes.capacity ()) {
			break;
		}
		const uint8_t kind = ev.buffer[0] & 0xf0;
		// Program changes and the two bank select controllers, 0 and 32, are marked as patches, so
		// that render_midi can leave them out or replace them by the slot's own.
		const bool patch = kind == 0xc0 || (kind == 0xb0 && ev.size == 3 && (ev.buffer[1] == 0x00 || ev.buffer[1] == 0x20));
		// Time counts from the start of the capture: with 1000 samples recorded, from at 24 and an
		// event at 30, it is 1006. The ticks stay 0 until end_capture works them out.
		cap->midi.push_back (TriggerData::MidiEvent { _capture_pos + (samplecnt_t) (ev.time - from), (uint32_t) cap->midi_bytes.size (), ev.size, patch, 0 });
		cap->midi_bytes.insert (cap->midi_bytes.end (), ev.buffer, ev.buffer + ev.size);
		_box.feed_gui (cap->midi.back ().time, ev.buffer, ev.size);
	}
}

// Offers a recorded event to the display through the ring, in the process thread. It uses the ring
// without a check, which holds because just MIDI captures come here and a MIDI box has one.
void
TriggerBox::feed_gui (samplecnt_t time, uint8_t const* msg, uint32_t size)
{
	/* the display may miss what comes while the GUI lags (the clip does not) */
	uint8_t entry[MidiFeedBuffer::header_size + 4];
	// Each entry carries the number of its capture, so that the reader can tell events of an
	// earlier capture from those of the present one.
	const size_t n = MidiFeedBuffer::encode (entry, time, _capture_number.load (std::memory_order_relaxed), size, msg);
	if (n && _gui_feed_ring->write_space () >= n) {
		_gui_feed_ring->write (entry, n);
	}
}

// Returns the events that arrived since the last call. The buffer is a member that is emptied and
// filled again each time, so a caller has to use it before asking again.
MidiFeedBuffer const&
TriggerBox::get_gui_feed_buffer ()
{
	_gui_feed.clear ();
	if (!_gui_feed_ring) {
		return _gui_feed;
	}
	/* whole entries only are published: all that can be read is whole */
	const size_t n = _gui_feed_ring->read_space ();
	if (n == 0) {
		return _gui_feed;
	}
	std::vector<uint8_t> raw (n);
	const size_t got = _gui_feed_ring->read (raw.data (), n);
	MidiFeedBuffer all;
	all.append_raw (raw.data (), got);
	const uint32_t current = _capture_number.load ();
	for (MidiFeedBuffer::Event ev : all) {
		// The type field holds the capture number here. Leftovers of an earlier capture are
		// dropped, and what remains gets the ordinary event type.
		if (ev.type == current) {
			_gui_feed.push_back (ev.time, (uint32_t) Noktal::MIDI_EVENT, ev.size, ev.buffer);
		}
	}
	return _gui_feed;
}

// Records the armed slots. The input is collected from the route's own input, which is why the
// buffers passed in are not used. An end equal to start means that the transport does not roll.
void
TriggerBox::capture (BufferSet&, samplepos_t start, samplepos_t end, pframes_t nframes)
{
	const bool rolling = end > start;
	const bool finish = _finish_request.exchange (false);
	const samplecnt_t rate = _session.sample_rate ();

	for (auto const& tp : _triggers) {
		Trigger& t = *tp;
		if (!t._armed.load ()) {
			// Disarmed by the user while the capture was already here: what was recorded is
			// discarded.
			if (t._capture || t._capturing) {
				end_capture (t, false);
			}
			continue;
		}
		if (!t._capture) {
			// Takes over the room made by arm (). It is kept across cycles, also while the
			// transport stands still, until the capture ends.
			t._capture = t._pending_capture.exchange (nullptr);
			t._capture_pos = 0;
			t._capturing = false;
		}
		if (!t._capture) {
			continue;
		}
		if (finish) {
			if (!end_capture (t, true)) {
				// There was no room to retire the old clip. The request is put up again, and the
				// box is woken so that the next cycle does not pass it by.
				_finish_request.store (true);
				wake ();
			}
			continue;
		}
		if (_record_state.load () == Disabled || !rolling) {
			if (t._capturing) {
				/* the transport stopped: what was recorded is the clip */
				end_capture (t, true);
			}
			continue;
		}
		samplecnt_t from = 0;
		if (!t._capturing) {
			const samplepos_t q = quantized_position (start, t.quantization (), rate);
			// The grid point lies beyond this cycle, so the slot stays armed and is looked at
			// again in the next one.
			if (q >= start + (samplepos_t) nframes) {
				continue;
			}
			from = q - start;
			t._capturing = true;
			t._capture_pos = 0;
			t._capture->capture_start = q;
			// Counted up before any event is recorded, so that the display starts empty for this
			// capture.
			_capture_number.fetch_add (1);
			_record_state.store (Recording);
		}
		BufferSet& in = *t._capture->input;
		Route* r = route ();
		if (!r) {
			continue;
		}
		if (_data_type == DataType::MIDI) {
			// The buffers were made with the capture and are used again in each cycle, so what the
			// last one left is cleared before the input is added.
			in.set_count (ChanCount (DataType::MIDI, 1));
			in.get_midi (0).clear ();
			r->input ()->collect_input (in, nframes);
			const samplecnt_t n = std::min<samplecnt_t> ((samplecnt_t) nframes - from, t._capture->space - t._capture_pos);
			t.capture_midi (in, from, std::max<samplecnt_t> (0, n));
			t._capture_pos += std::max<samplecnt_t> (0, n);
			t._captured_length.store (t._capture_pos, std::memory_order_relaxed);
			// The duration is checked by samples recorded, not by events, so a capture in which
			// nothing is played ends on time too.
			if (t._capture_pos >= t._capture->space || (t._capture_duration.load () > 0 && t._capture_pos >= t._capture_duration.load ())) {
				end_capture (t, true);
			}
			continue;
		}
		if (nframes > in.get_audio (0).capacity ()) {
			continue;
		}
		in.set_count (ChanCount (DataType::AUDIO, in.available ().n_audio ()));
		r->input ()->collect_input (in, nframes);
		const samplecnt_t space = (samplecnt_t) t._capture->channels[0].size ();
		const samplecnt_t dur = t._capture_duration.load ();
		// An open capture ends when its room is full, one with a duration when that is reached.
		const samplecnt_t limit = dur > 0 ? std::min (dur, space) : space;
		const samplecnt_t n = std::min<samplecnt_t> ((samplecnt_t) nframes - from, limit - t._capture_pos);
		// Channels that the route no longer has inputs for keep the zeros they were made with.
		for (uint32_t c = 0; c < t._capture->channels.size () && c < in.count ().n_audio (); ++c) {
			memcpy (t._capture->channels[c].data () + t._capture_pos, in.get_audio (c).data () + from, (size_t) std::max<samplecnt_t> (0, n) * sizeof (Sample));
		}
		t._capture_pos += std::max<samplecnt_t> (0, n);
		t._captured_length.store (t._capture_pos, std::memory_order_relaxed);
		if (t._capture_pos >= limit) {
			end_capture (t, true);
		}
	}
}

// One cycle of the box. It works out where in the cycle the running slot ends or restarts and
// where a waiting one starts, and then renders the stretches in time order. The order of the calls
// matters: requests set the states that capture and playback read, and update_idle comes last, as
// it judges the result.
void
TriggerBox::run (BufferSet& bufs, samplepos_t start, samplepos_t end, double speed, pframes_t nframes, bool)
{
	if (_cue_port) {
		process_cue_input (nframes);
	}
	/* not audio; or nothing plays, waits or records, and nothing was asked for */
	if (idle ()) {
		return;
	}
	const bool asked = _requests.load (std::memory_order_acquire);
	const bool rolling = speed != 0 && end > start;
	_cycle_frames = nframes;
	if (asked) {
		// Lowered before the requests are read: one that arrives during the reading raises it
		// again and is seen in the next cycle, where the reverse order could lose it.
		_requests.store (false, std::memory_order_relaxed);
		process_requests (rolling);
	}
	// Passing start as the end tells capture that the transport does not roll, also when the speed
	// is 0.
	capture (bufs, start, rolling ? end : start, nframes);

	if (!rolling) {
		/* the transport stopped: clips stop with it, banged ones wait for the roll */
		for (auto const& t : _triggers) {
			if (t->_rt_state >= Trigger::Running) {
				t->set_rt_state (Trigger::Stopped);
			}
			t->_fade_pos = 0;
			end_notes (*t, bufs, 0);
		}
		_running_rt = -1;
		_playing.store (-1);
		_was_rolling = false;
		update_idle ();
		return;
	}
	_was_rolling = true;

	const samplecnt_t rate = _session.sample_rate ();
	const samplepos_t cycle_end = start + (samplepos_t) nframes;
	_cycle_start = start;
	for (auto const& t : _triggers) {
		// Set by render_midi as it goes. A slot that plays nothing in this cycle keeps 0, so its
		// note-offs go out at the start.
		t->_rendered_to = 0;
	}
	Trigger* r = _running_rt >= 0 ? _triggers[_running_rt].get () : nullptr;
	Trigger* w = _waiting_rt >= 0 ? _triggers[_waiting_rt].get () : nullptr;

	samplecnt_t w_off = -1;
	if (w) {
		const samplepos_t q = quantized_position (start, w->quantization (), rate);
		if (q < cycle_end) {
			w_off = q - start;
		}
	}

	// The sample up to which the running slot plays. The tests below may move it forward to a stop
	// or to the start of another slot.
	samplecnt_t r_end = nframes;
	samplecnt_t retrig_off = -1;
	bool r_fade = false;
	if (r) {
		if (r->_rt_state == Trigger::Stopped) {
			/* stopped at once: only its fade is left */
			r_end = 0;
			r_fade = r->_fade_pos > 0;
		} else if (r->_rt_state == Trigger::WaitingToStop) {
			const samplepos_t q = quantized_position (start, r->quantization (), rate);
			if (q < cycle_end) {
				r_end = q - start;
				r_fade = true;
			}
		} else if ((w_off < 0 || w == r) && (r->_rt_state == Trigger::WaitingForRetrigger || (r->_rt_state == Trigger::Running && r->_held && r->_launch_style.load () == Trigger::Repeat))) {
			/* (a slot starting in this cycle ends this one instead) */
			const samplepos_t q = quantized_position (start, r->quantization (), rate);
			// A pass that ended exactly with the last cycle has already begun anew at this sample;
			// without the comparison it would be started there a second time.
			if (q < cycle_end && q != r->_started_at) {
				retrig_off = q - start;
			}
		}
		// The waiting slot takes over at its start. In a cycle of 512 with a start at 200, the old
		// clip plays up to 200 and fades until 264, while the new one plays from 200 on.
		if (w_off >= 0 && w != r && w_off < r_end) {
			r_end = w_off;
			r_fade = true;
		}
	}

	/* the clip takes the place of the disk's playback */
	const bool renders = (r && (r_end > 0 || r_fade)) || w_off >= 0;
	if (renders && _data_type == DataType::AUDIO && _session.config.get_triggerbox_overrides_disk_monitoring ()) {
		Route* rt = route ();
		if (rt && rt->monitoring_state () == MonitoringDisk) {
			// With no slot running, the disk is heard until the waiting one starts, and just the
			// rest of the cycle is silenced.
			const samplecnt_t from = r ? 0 : w_off;
			for (uint32_t b = 0; b < bufs.count ().n_audio (); ++b) {
				bufs.get_audio (b).silence (nframes - from, from);
			}
		}
	}

	/* where the clip a legato launch takes over from had got to */
	samplecnt_t legato_pos = -1;
	if (r) {
		if (retrig_off >= 0) {
			play (bufs, 0, retrig_off);
			// A follow action may have ended the slot or moved to another before the grid point;
			// then there is nothing to restart, and whatever runs now plays on.
			if (_running_rt == (int32_t) r->_index) {
				end_notes (*r, bufs, (uint32_t) retrig_off);
				start_pass (*r, retrig_off, 0, true);
				r->set_rt_state (Trigger::Running);
			}
			play (bufs, retrig_off, nframes);
		} else {
			const bool stopped_now = r->_rt_state == Trigger::Stopped;
			if (!stopped_now) {
				play (bufs, 0, r_end);
			}
			/* a follow action may have moved on to another slot meanwhile */
			Trigger* cur = _running_rt >= 0 ? _triggers[_running_rt].get () : (stopped_now ? r : nullptr);
			if (cur && r_end < (samplecnt_t) nframes) {
				// Read before the fade is rendered, since rendering moves the play position. A
				// slot stopped at once has no position to hand on, and the next one starts from
				// its beginning.
				legato_pos = stopped_now ? -1 : cur->_play_pos;
				if (r_fade && !stopped_now) {
					cur->_fade_pos = stop_fade_samples;
				}
				if (r_fade) {
					// An empty range with fade_tail set renders nothing but the fade, beginning at
					// r_end.
					render (*cur, bufs, r_end, r_end, true);
				}
				cur->_fade_pos = 0;
				cur->set_rt_state (Trigger::Stopped);
				_running_rt = -1;
			}
		}
	}

	// The state is tested again because a follow action during play () may already have started
	// this very slot.
	if (w_off >= 0 && w->_rt_state == Trigger::WaitingToStart) {
		if (_running_rt >= 0 && _running_rt != (int32_t) w->_index) {
			/* (a slot a follow action started in this cycle gives way) */
			Trigger& other = *_triggers[_running_rt];
			legato_pos = other._play_pos;
			other.set_rt_state (Trigger::Stopped);
			other._fade_pos = 0;
		}
		w->_fade_pos = 0;
		// An effect of 0 ignores the velocity and gives 1. With an effect of 0.5 and a velocity of
		// 0.4, the gain is 1 - 0.5 * 0.6 = 0.7.
		w->_velocity_gain = 1.f - w->_velocity_effect.load () * (1.f - w->_rt_velocity);
		// A legato slot goes on from the place its predecessor had reached. Without a predecessor
		// legato_pos is -1, and the clip starts from the top.
		start_pass (*w, w_off, (w->_legato.load () && legato_pos >= 0) ? legato_pos : 0, true);
		w->set_rt_state (Trigger::Running);
		_waiting_rt = -1;
		_running_rt = (int32_t) w->_index;
		// play () renders whichever slot _running_rt names, so the lines above have to come first.
		play (bufs, w_off, nframes);
	}
	/* MIDI: a slot that stopped lets go of its notes where its playing ended */
	if (_data_type == DataType::MIDI) {
		for (auto const& t : _triggers) {
			if (t->_sounding_notes && (int32_t) t->_index != _running_rt) {
				end_notes (*t, bufs, std::min<uint32_t> (t->_rendered_to, nframes > 0 ? nframes - 1 : 0));
			}
		}
	}
	_playing.store (_running_rt);
	update_idle ();
}

// Publishes the slot to show as current, a waiting one before the running one, and decides whether
// later cycles can be skipped. A slot that is armed, still fading or has notes sounding keeps the
// box awake, as its work would otherwise be left undone.
void
TriggerBox::update_idle ()
{
	_current.store (_waiting_rt >= 0 ? _waiting_rt : _running_rt, std::memory_order_relaxed);
	bool idle = _running_rt < 0 && _waiting_rt < 0;
	for (size_t i = 0; idle && i < _triggers.size (); ++i) {
		Trigger const& t = *_triggers[i];
		if (t._armed.load (std::memory_order_relaxed) || t._capture || t._rt_state != Trigger::Stopped || t._fade_pos > 0 || t._sounding_notes > 0) {
			idle = false;
		}
	}
	_idle_rt = idle;
}

// Asking for the state can write files: the get_state of a slot saves a recording that is not on
// disk yet.
XMLNode&
TriggerBox::state () const
{
	XMLNode* node = new XMLNode ("TriggerBox");
	node->set_property ("data-type", std::string (_data_type.to_string ()));
	for (auto const& t : _triggers) {
		node->add_child_nocopy (t->get_state ());
	}
	return *node;
}

// Slots are matched by their index, not by their order. An entry without an index or beyond the
// slots of this box is skipped, and slots without an entry stay as they are.
int
TriggerBox::set_state (XMLNode const& node, int version)
{
	for (XMLNode const* c : node.children ("Trigger")) {
		uint32_t index;
		if (!c->get_property ("index", index)) {
			continue;
		}
		if (TriggerPtr t = trigger (index)) {
			t->set_state (*c, version);
		}
	}
	return 0;
}
