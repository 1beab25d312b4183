/*
 * Runs the cycle of a track that records and plays: roll takes the input, gives it to the disk
 * writer, lets the disk reader add to it or replace it as monitoring_state decides, runs the clip
 * slots and hands the buffers to the route's processing. MIDI tracks hook into that last step to
 * filter, copy and inject events. The rest keeps the rules for arming, playlists, alignment and
 * saved state. init must succeed before state or set_state is called, as both use the controls and
 * clip slots it makes.
 */
#include <cmath>
#include <algorithm>

#include "velmor/mixer/track.h"
#include "velmor/media/disk_io.h"
#include "velmor/media/playlist.h"
#include "velmor/media/audio_playlist.h"
#include "velmor/media/playlist_factory.h"
#include "velmor/media/session_playlists.h"
#include "velmor/mixer/amp.h"
#include "velmor/mixer/meter.h"
#include "velmor/mixer/delivery.h"
#include "velmor/mixer/pannable.h"
#include "velmor/session/session.h"
#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/control/event_type_map.h"
#include "velmor/mixer/midi_track_control.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/cues/trigger.h" /* cue launching */

#include "zelt/enumwriter.h"

using namespace VELMOR;

// A request for a Destructive track gives a Normal one. The alignment pair starts out consistent:
// set_align_choice also resolves Automatic to ExistingMaterial. The controls stay null until init,
// which is why record_enabled, record_safe and monitoring_state test theirs before use.
Track::Track (Session& s, std::string const& name, PresentationInfo::Flag f, TrackMode m, DataType dt)
	: Route (s, name, f, dt)
	, _mode (m == Destructive ? Normal : m)
	, _alignment_style (ExistingMaterial)
	, _alignment_choice (Automatic)
	, _freeze_state (NoFreeze)
	, _saved_meter_point_set (false)
	, _saved_meter_point (MeterPostFader)
{
}

Track::~Track ()
{
}

int
Track::init ()
{
	// The route's part comes first; if it fails, nothing of the track is made and the controls
	// stay null.
	if (Route::init ()) {
		return -1;
	}
	_record_enable_control.reset (new RecordEnableControl (_session, "recenable", *this));
	_record_safe_control.reset (new RecordSafeControl (_session, "recsafe", *this));
	_monitoring_control.reset (new MonitorControl (_session, "monitoring", *this));
	add_control (_record_enable_control);
	add_control (_record_safe_control);
	add_control (_monitoring_control);
	// Reacts to the control's value however it was set, so the writer is prepared even when
	// prep_record_enabled was never asked. Disarming only passes the signal on to the session.
	_record_enable_control->Changed.connect_same_thread (_route_connections, [this] (bool, ZELT::Controllable::GroupControlDisposition) {
		/* (armed without the control's own path, as by a loaded state) */
		if (record_enabled () && _disk_writer) {
			_disk_writer->prepare_to_record ();
		}
		_session.RecordArmStateChanged ();
	});
	/* media layer: disk reader and writer, first playlist */
	_session.setup_track_media (*this);
	/* cue launching: the clip slots */
	_triggerbox.reset (new TriggerBox (_session, _default_type));
	_triggerbox->set_owner (this);
	return 0;
}

// Refused only while the track is armed and the session is recording; an armed track in a session
// that is not recording can still be renamed.
bool
Track::set_name (std::string const& str)
{
	/* a track that records may not change the name its files get */
	if (record_enabled () && _session.actively_recording ()) {
		return false;
	}
	return Route::set_name (str);
}

// On refusal the current mode stays as it was. set_state does not come through here, because a
// saved Destructive mode has to load as Normal rather than fail.
bool
Track::set_mode (TrackMode m)
{
	if (m == Destructive) {
		/* tape tracks are no longer made */
		return false;
	}
	_mode = m;
	return true;
}

// Tells whether the arm switch may be moved at all. Record-safe locks it either way; the option
// against disarming during a roll locks it only for a track that is already armed, so another
// track can still be armed while rolling.
bool
Track::rec_enable_control_writable () const
{
	if (_record_safe_control && _record_safe_control->get_value () > 0) {
		return false;
	}
	if (Config && Config->get_disable_disarm_during_roll () && _session.transport_rolling () && record_enabled ()) {
		return false;
	}
	return true;
}

// Ports of all data types are counted together, so one MIDI input is enough even on an audio
// track.
bool
Track::can_record ()
{
	return _input->n_ports ().n_total () > 0;
}

bool
Track::record_enabled () const
{
	return _record_enable_control && _record_enable_control->get_value () > 0;
}

bool
Track::record_safe () const
{
	return _record_safe_control && _record_safe_control->get_value () > 0;
}

// Arming and record-safe exclude each other: this asks for record-safe to be off, and
// can_be_record_safe asks for the track to be disarmed. Of the freeze states only Frozen blocks
// either one.
bool
Track::can_be_record_enabled ()
{
	return !record_safe () && _session.writable () && _freeze_state != Frozen;
}

bool
Track::can_be_record_safe ()
{
	return !record_enabled () && _freeze_state != Frozen;
}

// Called with the wanted state before the control takes it. All refusals come before the first
// side effect, so after -1 neither the writer nor the meter point has been touched. Disarming is
// never refused here.
int
Track::prep_record_enabled (bool yn)
{
	if (yn && record_safe ()) {
		return -1;
	}
	if (!can_be_record_enabled () && yn) {
		return -1;
	}
	if (yn && _disk_writer) {
		_disk_writer->prepare_to_record ();
	}
	/* while armed the meter follows the input when monitoring by hardware */
	if (yn && Config && Config->get_monitoring_model () == HardwareMonitoring) {
		// Saved only on the first arming: a second one before a disarm would otherwise put
		// MeterInput in place of the point the user had chosen.
		if (!_saved_meter_point_set) {
			_saved_meter_point = _pending_meter_point;
			_saved_meter_point_set = true;
		}
		set_meter_point (MeterInput);
	} else if (!yn && _saved_meter_point_set) {
		// Depends on the saved flag and not on the monitoring model, so the user's meter point
		// comes back even if the model was changed while the track was armed.
		set_meter_point (_saved_meter_point);
		_saved_meter_point_set = false;
	}
	return 0;
}

void
Track::record_enable_changed (bool, ZELT::Controllable::GroupControlDisposition)
{
	_session.RecordArmStateChanged ();
	_session.set_dirty ();
}

void
Track::record_safe_changed (bool, ZELT::Controllable::GroupControlDisposition)
{
	_session.set_dirty ();
}

// The second argument has no influence: recording gives input, anything else silence.
MonitorState
Track::get_input_monitoring_state (bool recording, bool) const
{
	return recording ? MonitoringInput : MonitoringSilence;
}

// Decides in three stages: the track's own choice, then the session's if that is automatic, then
// the transport, arming and auto-input if both are. roll asks once per cycle and uses the answer
// throughout, so a change in the middle of a cycle takes effect in the next.
MonitorState
Track::monitoring_state () const
{
	/* an explicit choice of the track wins, then the session's */
	MonitorChoice mc = _monitoring_control ? _monitoring_control->monitoring_choice () : MonitorAuto;
	if (mc == MonitorAuto) {
		mc = _session.session_monitoring ();
	}
	switch (mc) {
	case MonitorInput:
		return MonitoringInput;
	case MonitorDisk:
		return MonitoringDisk;
	case MonitorCue:
		return MonitoringCue;
	default:
		break;
	}
	/* automatic: armed tracks hear their input unless playing back with auto-input;
	   unarmed ones hear it while stopped with auto-input, an audio track only
	   as talkback (a MIDI track's player hears the instrument, and step entry
	   reads what comes in) */
	const bool roll = _session.transport_rolling ();
	const bool armed = record_enabled ();
	const bool auto_input = _session.config.get_auto_input ();
	if (armed) {
		// With auto-input on, an armed track that rolls without recording plays its disk, as in
		// the run-up to a punch-in; once the session records it switches to its input. With
		// auto-input off it hears the input throughout.
		if (!roll || !auto_input || _session.actively_recording ()) {
			return MonitoringInput;
		}
		return MonitoringDisk;
	}
	if (roll) {
		return MonitoringDisk;
	}
	// For a stopped, unarmed track with auto-input on: a MIDI track gets its input, and an audio
	// track gets it only with the talkback option, otherwise the disk.
	const bool talkback = _default_type != DataType::AUDIO || Config->get_auto_input_does_talkback ();
	return (auto_input && talkback) ? MonitoringInput : MonitoringDisk;
}

// Only swaps the pointer and signals; the data type and the flag are not looked at, so a caller
// must bring a playlist of the right type. set_state compares the types itself before it calls
// this.
int
Track::use_playlist (DataType, std::shared_ptr<Playlist> p, bool)
{
	_playlist = p;
	PlaylistChanged ();
	return 0;
}

// This and the four capture queries below answer 0 while the track has no disk writer, so a 0 does
// not by itself mean that a capture began at sample 0.
samplepos_t
Track::current_capture_start () const
{
	return _disk_writer ? _disk_writer->current_capture_start () : 0;
}

samplepos_t
Track::current_capture_end () const
{
	return _disk_writer ? _disk_writer->current_capture_end () : 0;
}

size_t
Track::capture_pass_count () const
{
	return _disk_writer ? _disk_writer->capture_pass_count () : 0;
}

samplepos_t
Track::capture_pass_start (size_t n) const
{
	return _disk_writer ? _disk_writer->capture_pass_start (n) : 0;
}

samplecnt_t
Track::captured_in_pass (size_t n) const
{
	return _disk_writer ? _disk_writer->captured_in_pass (n) : 0;
}

// Without a playlist a newly allocated, empty node is returned on each call. It has no id, so
// set_state refuses it if it is handed back.
XMLNode&
Track::playlist_state () const
{
	return _playlist ? _playlist->get_state () : *new XMLNode ("Playlist");
}

// Fails with -1 when there is nothing to copy or the factory gives nothing, and the track then
// keeps its playlist. The copy gets its name and this track's id before it joins the session's
// playlists, and only then does the track switch to it.
int
Track::use_copy_playlist ()
{
	if (!_playlist) {
		return -1;
	}
	const std::string name = Playlist::bump_name (_playlist->name (), _session);
	std::shared_ptr<Playlist> pl = PlaylistFactory::create (std::shared_ptr<const Playlist> (_playlist), name, false);
	if (!pl) {
		return -1;
	}
	pl->set_orig_track_id (id ());
	_session.playlists ()->add (pl);
	return use_playlist (pl->data_type (), pl);
}

int
Track::use_new_playlist (DataType dt)
{
	// A track without a playlist lends its own name as the base. The bumped name keeps the new
	// playlist apart from those the session has.
	const std::string base = _playlist ? _playlist->name () : name ();
	const std::string name = Playlist::bump_name (base, _session);
	std::shared_ptr<Playlist> pl = PlaylistFactory::create (dt, _session, name, false);
	if (!pl) {
		return -1;
	}
	pl->set_orig_track_id (id ());
	_session.playlists ()->add (pl);
	return use_playlist (dt, pl);
}

// Signals only on a real change, so set_align_choice may call it freely with the style already in
// use.
void
Track::set_align_style (AlignStyle s, bool)
{
	if (s != _alignment_style) {
		_alignment_style = s;
		AlignmentStyleChanged ();
	}
}

// Keeps the choice and derives the style from it. Only the choice is saved, so loading has to come
// through here to get the style back; Automatic stays Automatic in the session file although it
// acts as ExistingMaterial.
void
Track::set_align_choice (AlignChoice c, bool)
{
	_alignment_choice = c;
	switch (c) {
	case UseCaptureTime: set_align_style (CaptureTime); break;
	case UseExistingMaterial: set_align_style (ExistingMaterial); break;
	case Automatic: set_align_style (ExistingMaterial); break;
	}
}

// A standing cycle takes the same path as a rolling one; roll reads the transport speed itself and
// handles 0. The flag that roll takes by reference is dropped.
int
Track::no_roll (pframes_t nframes, samplepos_t start, samplepos_t end, bool state_changing)
{
	bool nb = false;
	return roll (nframes, start, end, nb);
}

// roll takes its reader and writer from the process block and not from these members, so the list
// is published again after the change. Both are set under one lock, which keeps a new reader from
// being paired with an old writer.
void
Track::set_disk_io (std::shared_ptr<DiskReader> r, std::shared_ptr<DiskWriter> w)
{
	std::unique_lock<std::shared_mutex> lm (_processor_lock);
	_disk_reader = r;
	_disk_writer = w;
	publish_process_list ();
}

// The order within a cycle matters: the writer sees the buffers before the reader replaces their
// content, clips play over the result, and the route's processing comes last. The early returns
// for an inactive track or inputs that do not fit leave silence and touch neither disk nor clips.
int
Track::roll (pframes_t nframes, samplepos_t start, samplepos_t end, bool&)
{
	/* what the cycle needs of the track comes from its process block */
	ProcessBlock const& b = *_rt_block.load (std::memory_order_acquire);
	if (!b.active || !b.input) {
		silence (nframes);
		return 0;
	}
	if (!inputs_fit (b)) {
		silence (nframes);
		return 0;
	}
	DiskReader* const reader = b.disk_reader;
	/* at rest, whatever the track monitors: the disk gives silence while the
	 * transport stands, the input is silent, nothing records, no clip plays */
	if (resting () && _default_type == DataType::AUDIO && (!reader || reader->standing_silent (start)) && (!b.disk_writer || !b.disk_writer->capturing ())
	    && (!_triggerbox || _triggerbox->at_rest (nframes)) && stays_at_rest (b, nframes)) {
		// Automation keeps moving while the audio work is skipped, so the controls stand at the
		// right values when the track wakes.
		Automatable::automation_run (start, nframes);
		b.pannable->automation_run (start, nframes);
		return 0;
	}
	BufferSet& bufs = _session.get_route_buffers (b.max_streams, false);
	const double speed = _session.transport_speed ();
	const MonitorState ms = monitoring_state ();
	/* an audio track that plays from disk and records nothing (neither to the
	 * timeline nor into a cue) hears none of its input: skip reading it */
	if (ms == MonitoringDisk && reader && _default_type == DataType::AUDIO && !record_enabled ()
	    && !(_triggerbox && _triggerbox->record_enabled () != TriggerBox::Disabled)) {
		const ChanCount ins = b.input->n_ports ();
		// An input without ports still gets one buffer of the track's type, so the disk has
		// somewhere to play: no ports gives one audio buffer, two audio ports give two.
		bufs.set_count (ChanCount::max (ins, ChanCount (_default_type, ins.n_total () ? 0 : 1)));
		/* the disk reader below fills (or silences) every audio buffer; before it the disk
		 * writer might still take them: while a capture ends, or when the track is armed
		 * just now while the session records */
		if (b.disk_writer && (b.disk_writer->capturing () || _session.record_status () != Session::Disabled)) {
			bufs.silence (nframes);
		} else {
			for (uint32_t i = 0; i < bufs.count ().n_midi (); ++i) {
				// The reader is relied on for the audio buffers only, so events left in the MIDI
				// buffers from an earlier use have to be removed here.
				bufs.get_midi (i).clear ();
			}
		}
	} else {
		fill_buffers_with_input (bufs, b.input, nframes);
	}
	/* media layer: capture the input, play the playlist */
	if (b.disk_writer) {
		// Has to come before the reader: after it the buffers may hold playback, and the track
		// would record its own disk.
		b.disk_writer->run (bufs, start, end, speed, nframes, true);
	}
	// Cue monitoring mixes the disk onto the input that is already in the buffers; in the other
	// states that play the disk, run puts playback in the input's place.
	if (ms == MonitoringCue && reader) {
		reader->run_adding (bufs, start, end, speed, nframes); /* media layer */
	} else if (ms != MonitoringInput) {
		if (reader) {
			reader->run (bufs, start, end, speed, nframes, true);
			// Applied straight after the reader, so that only disk playback is turned down and not
			// the clips that are added below.
			quieten_winding (bufs, speed, nframes);
		} else {
			bufs.silence (nframes);
		}
	} else if (reader) {
		reader->end_notes (bufs); /* media layer: playback notes still on end with it */
		if (speed == 0) {
			/* hearing the input while standing: the roll still starts from disk */
			reader->prepare_position (start);
		}
	}
	/* cue launching: clips play after the disk reader */
	if (_triggerbox) {
		_triggerbox->run (bufs, start, end, speed, nframes, true);
	}
	// Tested only now, after the writer, reader and clips have run: a render holds back the
	// processing, while capture and playback positions go on as usual.
	if (_rendering.load (std::memory_order_seq_cst)) {
		/* a render runs the processing elsewhere just now: the track is silent */
		_output->silence (nframes);
		return 0;
	}
	Automatable::automation_run (start, nframes);
	b.pannable->automation_run (start, nframes);
	process_output_buffers (bufs, start, end, nframes, true, false);
	return 0;
}

// Record-safe is not among the two handled here; asking for it goes on to the route.
std::shared_ptr<SlavableAutomationControl>
Track::slavable_control (uint32_t t) const
{
	if (t == RecEnableAutomation) {
		return _record_enable_control;
	}
	if (t == MonitoringAutomation) {
		return _monitoring_control;
	}
	return Route::slavable_control (t);
}

// Uses the record controls and the clip slots without a test, so init must have run. The freeze
// state is tied to this track's own media and is left out of a template.
XMLNode&
Track::state (bool save_template) const
{
	XMLNode& node = Route::state (save_template);
	node.set_property ("saved-meter-point", (int) _saved_meter_point);
	node.set_property ("alignment-choice", (int) _alignment_choice);
	node.set_property ("mode", (int) _mode);
	node.add_child_nocopy (_record_enable_control->get_state ());
	node.add_child_nocopy (_record_safe_control->get_state ());
	node.add_child_nocopy (_triggerbox->get_state ()); /* cue launching */
	if (_freeze_state != NoFreeze && !save_template) {
		node.add_child_nocopy (freeze_state_node ());
	}
	return node;
}

// Takes two kinds of node: a lone Playlist node, which only switches the playlist and returns, or
// the full track state. For the latter the order counts: clips, media, freeze state and, last of
// all, arming.
int
Track::set_state (XMLNode const& node, int version)
{
	if (node.name () == "Playlist") {
		/* a playlist switch's step: the playlist the track used then */
		std::string id;
		if (!node.get_property ("id", id)) {
			return -1;
		}
		std::shared_ptr<Playlist> pl = _session.playlists ()->by_id (ZELT::ID (id));
		// An unknown id or a playlist of the other data type is refused, and the track keeps the
		// one it has. A track without a playlist accepts either type.
		if (!pl || (_playlist && pl->data_type () != _playlist->data_type ())) {
			return -1;
		}
		if (pl != _playlist) {
			use_playlist (pl->data_type (), pl, false);
		}
		return 0;
	}
	if (Route::set_state (node, version)) {
		return -1;
	}
	int v;
	// The choice brings its style with it. A state without this property leaves both as they are.
	if (node.get_property ("alignment-choice", v)) {
		set_align_choice ((AlignChoice) v, true);
	}
	if (node.get_property ("mode", v)) {
		if (v == Destructive) {
			/* tape tracks are loaded as normal tracks */
			_mode = Normal;
		} else {
			_mode = (TrackMode) v;
		}
	}
	bool armed = false;
	for (auto c : node.children ()) {
		if (c->name () != "Controllable") continue;
		std::string pn;
		c->get_property ("parameter", pn);
		if (pn == "rec-enable") {
			/* armed once the track has its media (below), the way a click arms it */
			_record_enable_control->set_id (*c);
			// Only noted here: a missing value counts as disarmed, and 0.5 or more as armed.
			double v;
			armed = c->get_property ("value", v) && v >= 0.5;
		} else if (pn == "rec-safe") {
			// Applied at once, unlike arming, so record-safe already holds when the arm control is
			// set at the end.
			_record_safe_control->set_state (*c, version);
		}
	}
	/* cue launching: the slots' clips and settings */
	if (XMLNode const* tb = node.child ("TriggerBox")) {
		_triggerbox->set_state (*tb, version);
	}
	/* media layer: the playlist it had */
	_session.set_track_media_state (*this, node);
	if (XMLNode const* fi = node.child ("FreezeInfo")) {
		set_freeze_state_node (*fi);
	}
	// Limited to opening a session: a state applied at another time, such as by undo, must not arm
	// the track by surprise.
	if (armed && _session.loading () && !record_enabled ()) {
		/* a session opened again has the tracks armed that were armed when it was saved */
		_record_enable_control->set_value (1.0, ZELT::Controllable::NoGroup);
	}
	return 0;
}

/* ---- AudioTrack */

AudioTrack::AudioTrack (Session& s, std::string const& name, TrackMode m)
	: Track (s, name, PresentationInfo::AudioTrack, m, DataType::AUDIO)
{
}

AudioTrack::~AudioTrack ()
{
}

// A track without a playlist writes an empty id, so the property is present in either case.
XMLNode&
AudioTrack::state (bool save_template) const
{
	XMLNode& node = Track::state (save_template);
	node.set_property ("audio-playlist", _playlist ? _playlist->id ().to_s () : std::string ());
	return node;
}

std::shared_ptr<AudioFileSource>
AudioTrack::write_source (uint32_t n) const
{
	return _disk_writer ? _disk_writer->write_source (n) : std::shared_ptr<AudioFileSource> ();
}

/* ---- MidiTrack */

MidiTrack::MidiTrack (Session& s, std::string const& name, TrackMode m)
	: Track (s, name, PresentationInfo::MidiTrack, m, DataType::MIDI)
	, _have_immediate (false)
	, _input_active (true)
	, _note_mode (Sustained)
	, _playback_channel_mode (AllChannels)
	, _playback_channel_mask (0xffff)
	, _capture_channel_mode (AllChannels)
	, _capture_channel_mask (0xffff)
	, _step_editing (false)
	, _step_edit_ring (64 * 1024)
	, _chase_notes (true)
	, _restore_pgm_on_load (true)
	, _brush_pitch (-1)
{
}

MidiTrack::~MidiTrack ()
{
}

int
MidiTrack::init ()
{
	if (Track::init ()) {
		return -1;
	}
	/* the note velocities' lane edits the notes themselves; the control only
	 * gives the lane its parameter (nothing of it is saved or played) */
	const Noktal::Parameter vp (MidiVelocityAutomation, 0, 0);
	_velocity_control = std::make_shared<AutomationControl> (_session, vp, ParameterDescriptor (vp), std::make_shared<AutomationList> (vp, ParameterDescriptor (vp)));
	add_control (_velocity_control);
	return 0;
}

// Queues a copy of the message for the next cycles, so the caller's buffer may go once this
// returns. Refused with false: a null or empty message, one over 3072 bytes, one that starts with
// a data byte (0x3c is refused, 0x90 passes), and anything while more than 1024 messages wait.
// process_output_buffers empties the queue.
bool
MidiTrack::write_immediate_event (uint32_t size, uint8_t const* buf)
{
	if (!buf || size == 0 || size > 3 * 1024) {
		return false;
	}
	/* only complete messages that start with a status byte */
	if (!(buf[0] & 0x80)) {
		return false;
	}
	std::lock_guard<std::mutex> lm (_immediate_lock);
	if (_immediate_events.size () > 1024) {
		return false;
	}
	_immediate_events.push_back (std::vector<uint8_t> (buf, buf + size));
	_have_immediate = true;
	return true;
}

bool
MidiTrack::write_user_immediate_event (uint32_t size, uint8_t const* buf)
{
	return write_immediate_event (size, buf);
}

void
MidiTrack::set_input_active (bool yn)
{
	if (yn != _input_active) {
		_input_active = yn;
		InputActiveChanged ();
	}
}

// Both values are stored before either signal goes out, so a listener to the mode change already
// reads the new mask. Each signal is sent only if its own value changed.
void
MidiTrack::set_playback_channel_mode (ChannelMode m, uint16_t mask)
{
	const bool mode_changed = m != _playback_channel_mode;
	const bool mask_changed = mask != _playback_channel_mask;
	_playback_channel_mode = m;
	_playback_channel_mask = mask;
	if (mode_changed) {
		PlaybackChannelModeChanged ();
	}
	if (mask_changed) {
		PlaybackChannelMaskChanged ();
	}
}

// Changes the mask under the current mode, which stays as it is.
void
MidiTrack::set_playback_channel_mask (uint16_t mask)
{
	if (mask != _playback_channel_mask) {
		_playback_channel_mask = mask;
		PlaybackChannelMaskChanged ();
	}
}

// Works like its playback counterpart: store both, then signal what changed. filter_input uses the
// pair in the next cycle.
void
MidiTrack::set_capture_channel_mode (ChannelMode m, uint16_t mask)
{
	const bool mode_changed = m != _capture_channel_mode;
	const bool mask_changed = mask != _capture_channel_mask;
	_capture_channel_mode = m;
	_capture_channel_mask = mask;
	if (mode_changed) {
		CaptureChannelModeChanged ();
	}
	if (mask_changed) {
		CaptureChannelMaskChanged ();
	}
}

void
MidiTrack::set_capture_channel_mask (uint16_t mask)
{
	if (mask != _capture_channel_mask) {
		_capture_channel_mask = mask;
		CaptureChannelMaskChanged ();
	}
}

// While this is on, process_output_buffers copies the MIDI events of each cycle into the step edit
// ring.
void
MidiTrack::set_step_editing (bool yn)
{
	if (yn != _step_editing) {
		_step_editing = yn;
		StepEditStatusChange (yn);
	}
}

/* The MIDI 1.0 names of the controllers (null: undefined, named by number). */
static const char* const midi_controller_names[128] = {
	"Bank Select", "Modulation Wheel or Lever", "Breath Controller", nullptr, "Foot Controller", "Portamento Time", "Data Entry MSB",
	"Channel Volume", "Balance", nullptr, "Pan", "Expression Controller", "Effect Control 1", "Effect Control 2", nullptr, nullptr,
	"General Purpose Controller 1", "General Purpose Controller 2", "General Purpose Controller 3", "General Purpose Controller 4",
	nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
	/* 32 */
	"LSB for Control 0 (Bank Select) (Fine)", "LSB for Control 1 (Modulation Wheel or Lever) (Fine)",
	"LSB for Control 2 (Breath Controller) (Fine)", "LSB for Control 3 (Undefined) (Fine)", "LSB for Control 4 (Foot Controller) (Fine)",
	"LSB for Control 5 (Portamento Time) (Fine)", "LSB for Control 6 (Data Entry) (Fine)", "LSB for Control 7 (Channel Volume) (Fine)",
	"LSB for Control 8 (Balance) (Fine)", "LSB for Control 9 (Undefined) (Fine)", "LSB for Control 10 (Pan) (Fine)",
	"LSB for Control 11 (Expression Controller) (Fine)", "LSB for Control 12 (Effect control 1) (Fine)",
	"LSB for Control 13 (Effect control 2) (Fine)", "LSB for Control 14 (Undefined) (Fine)", "LSB for Control 15 (Undefined) (Fine)",
	"LSB for Control 16 (General Purpose Controller 1) (Fine)", "LSB for Control 17 (General Purpose Controller 2) (Fine)",
	"LSB for Control 18 (General Purpose Controller 3) (Fine)", "LSB for Control 19 (General Purpose Controller 4) (Fine)",
	"LSB for Control 20 (Undefined) (Fine)", "LSB for Control 21 (Undefined) (Fine)", "LSB for Control 22 (Undefined) (Fine)",
	"LSB for Control 23 (Undefined) (Fine)", "LSB for Control 24 (Undefined) (Fine)", "LSB for Control 25 (Undefined) (Fine)",
	"LSB for Control 26 (Undefined) (Fine)", "LSB for Control 27 (Undefined) (Fine)", "LSB for Control 28 (Undefined) (Fine)",
	"LSB for Control 29 (Undefined) (Fine)", "LSB for Control 30 (Undefined) (Fine)", "LSB for Control 31 (Undefined) (Fine)",
	/* 64 */
	"Damper Pedal on/off (Sustain) \u226463 off, \u226564 on", "Portamento On/Off \u226463 off, \u226564 on",
	"Sostenuto On/Off \u226463 off, \u226564 on", "Soft Pedal On/Off \u226463 off, \u226564 on",
	"Legato Footswitch \u226463 Normal, \u226564 Legato", "Hold 2 \u226463 off, \u226564 on",
	"Sound Controller 1 (default: Sound Variation) (Fine)", "Sound Controller 2 (default: Timbre/Harmonic Intens.) (Fine)",
	"Sound Controller 3 (default: Release Time) (Fine)", "Sound Controller 4 (default: Attack Time) (Fine)",
	"Sound Controller 5 (default: Brightness) (Fine)", "Sound Controller 6 (default: Decay Time) (Fine)",
	"Sound Controller 7 (default: Vibrato Rate) (Fine)", "Sound Controller 8 (default: Vibrato Depth) (Fine)",
	"Sound Controller 9 (default: Vibrato Delay) (Fine)", "Sound Controller 10 (default undefined) (Fine)",
	/* 80 */
	"General Purpose Controller 5 (Fine)", "General Purpose Controller 6 (Fine)", "General Purpose Controller 7 (Fine)",
	"General Purpose Controller 8 (Fine)", "Portamento Control (Fine)", nullptr, nullptr, nullptr,
	"High Resolution Velocity Prefix (Velocity LSB)", nullptr, nullptr, "Effects 1 Depth (default: Reverb Send Level)",
	"Effects 2 Depth (formerly Tremolo Depth)", "Effects 3 Depth (default: Chorus Send Level)",
	"Effects 4 Depth (formerly Celeste [Detune] Depth)", "Effects 5 Depth (formerly Phaser Depth)",
	/* 96 */
	"Data Increment (Data Entry +1)", "Data Decrement (Data Entry -1)", "Non-Registered Parameter Number LSB",
	"Non-Registered Parameter Number MSB", "Registered Parameter Number LSB", "Registered Parameter Number MSB",
	nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
	/* 112 */
	nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
	"All Sound Off", "Reset All Controllers", "Local Control On/Off", "All Notes Off", "Omni Mode Off", "Omni Mode On", "Mono Mode On",
	"Poly Mode On",
};

std::string
MidiTrack::get_parameter_name (Noktal::Parameter const& p) const
{
	// Large enough for the longest result: "Controller " has 11 characters and a 32-bit number at
	// most 10 digits, which with the closing zero makes 22 bytes.
	char buf[32];
	switch ((AutomationType) p.type ()) {
	case MidiCCAutomation:
		// The range test comes first and keeps the table index valid. Controller 10 gives "Pan";
		// controller 3 has no entry and becomes "Controller 3".
		if (p.id () < 128 && midi_controller_names[p.id ()]) {
			return midi_controller_names[p.id ()];
		}
		snprintf (buf, sizeof (buf), "Controller %u", p.id ());
		return buf;
	case MidiPgmChangeAutomation: return "Program Change";
	case MidiPitchBenderAutomation: return "Bender";
	case MidiChannelPressureAutomation: return "Pressure";
	case MidiNotePressureAutomation: return "Polyphonic Pressure";
	case MidiVelocityAutomation: return "Velocity";
	default: return automation_type_to_symbol ((AutomationType) p.type ());
	}
}

// Controllers and program changes on a valid channel and number get a control of the track's own
// kind. state and set_state look for that kind, so parameters that go to the base factory are not
// saved as MidiControl nodes.
std::shared_ptr<AutomationControl>
MidiTrack::control_factory (Noktal::Parameter const& p)
{
	switch ((AutomationType) p.type ()) {
	case MidiCCAutomation:
	case MidiPgmChangeAutomation:
		if (p.channel () < 16 && p.id () < 128) {
			return std::make_shared<MidiTrackControl> (*this, p);
		}
		break;
	default:
		break;
	}
	return Track::control_factory (p);
}

void
MidiTrack::filter_input (BufferSet& bufs)
{
	// With all channels let through there is nothing to drop or rewrite, so the copying below is
	// skipped.
	if (_capture_channel_mode == AllChannels || bufs.count ().n_midi () == 0) {
		return;
	}
	MidiBuffer& mb = bufs.get_midi (0);
	// The surviving events are gathered in order in a second buffer and copied back at the end, so
	// the buffer being walked does not change under the loop.
	MidiBuffer keep (mb.capacity ());
	/* the rule the note player follows too; it reads and rewrites only the
	 * status byte (a forced channel is only ever a channel message's, of at
	 * most three bytes) */
	MidiChannelFilter const rule (_capture_channel_mode, _capture_channel_mask);
	for (auto ev : mb) {
		if (ev.size == 0) continue;
		uint8_t st = ev.buffer[0];
		// The rule works on a copy of the status byte: true drops the event, otherwise the copy
		// may hold a new channel. A note-on 0x93 forced to the first channel comes back as 0x90.
		if (rule.filter (&st, 1)) continue;
		if (st == ev.buffer[0] || ev.size > 3) {
			keep.push_back (ev.time, ev.size, ev.buffer);
		} else {
			// The message is patched in a local copy, which leaves the source event as it was. The
			// size test above keeps it within these three bytes.
			uint8_t b[3];
			std::copy (ev.buffer, ev.buffer + ev.size, b);
			b[0] = st;
			keep.push_back (ev.time, ev.size, b);
		}
	}
	mb.read_from (keep);
}

// Runs between roll's disk and clip work and the route's processors. Immediate events are added
// last, so they pass neither the channel filter nor the step edit ring, but the processors do get
// them.
void
MidiTrack::process_output_buffers (BufferSet& bufs, samplepos_t start, samplepos_t end, pframes_t nframes, bool gain_ok, bool run_disk)
{
	if (!_input_active && bufs.count ().n_midi () > 0) {
		bufs.get_midi (0).clear ();
	}
	filter_input (bufs);
	if (_step_editing.load (std::memory_order_relaxed) && bufs.count ().n_midi () > 0) {
		for (auto ev : bufs.get_midi (0)) {
			_step_edit_ring.write (ev.time, 0, ev.size, ev.buffer);
		}
	}
	if (_have_immediate && bufs.count ().n_midi () > 0) {
		// The process thread must not wait for a thread that is queueing a message. If the lock is
		// taken, the events and the flag stay, and the next cycle tries again.
		std::unique_lock<std::mutex> lm (_immediate_lock, std::try_to_lock);
		if (lm.owns_lock ()) {
			for (auto const& e : _immediate_events) {
				// Time 0 places the events at the start of the cycle, whenever they were queued.
				bufs.get_midi (0).insert_event (0, (uint32_t) e.size (), e.data ());
			}
			_immediate_events.clear ();
			_have_immediate = false;
		}
	}
	Route::process_output_buffers (bufs, start, end, nframes, gain_ok, run_disk);
}

XMLNode&
MidiTrack::state (bool save_template) const
{
	XMLNode& node = Track::state (save_template);
	// Written by name, whereas the channel modes and masks below are written as numbers; set_state
	// reads each in its own form.
	node.set_property ("note-mode", ZELT::enum_2_string (_note_mode));
	node.set_property ("input-active", _input_active);
	node.set_property ("playback-channel-mode", (int) _playback_channel_mode);
	node.set_property ("playback-channel-mask", (int) _playback_channel_mask);
	node.set_property ("capture-channel-mode", (int) _capture_channel_mode);
	node.set_property ("capture-channel-mask", (int) _capture_channel_mask);
	node.set_property ("restore-pgm", _restore_pgm_on_load);
	node.set_property ("midi-playlist", _playlist ? _playlist->id ().to_s () : std::string ());
	/* the banks and programs (and other controllers) set on the channels */
	for (auto const& c : controls ()) {
		auto mc = std::dynamic_pointer_cast<MidiTrackControl> (c.second);
		// Controls that were never given a value are left out, so loading does not send the
		// instrument a 0 nobody set.
		if (!mc || !mc->has_value ()) {
			continue;
		}
		XMLNode* child = node.add_child ("MidiControl");
		child->set_property ("parameter", EventTypeMap::instance ().to_symbol (mc->parameter ()));
		// Rounded to the nearest whole number: 63.6 is saved as 64.
		child->set_property ("value", (int) std::lrint (mc->get_value ()));
	}
	return node;
}

int
MidiTrack::set_state (XMLNode const& node, int version)
{
	if (Track::set_state (node, version)) {
		return -1;
	}
	int v;
	bool yn;
	std::string mode;
	/* by name, or by the number earlier versions wrote; any other value
	 * leaves the mode as it is */
	if (node.get_property ("note-mode", mode)) {
		try {
			const NoteMode m = ZELT::string_2_enum (mode, _note_mode);
			if (m == Sustained || m == Percussive) {
				_note_mode = m;
			}
		} catch (ZELT::unknown_enumeration const&) {
		}
	}
	if (node.get_property ("input-active", yn)) _input_active = yn;
	// The fields are written directly, so loading sends none of the change signals that the
	// setters would.
	if (node.get_property ("playback-channel-mode", v)) _playback_channel_mode = (ChannelMode) v;
	if (node.get_property ("playback-channel-mask", v)) _playback_channel_mask = (uint16_t) v;
	if (node.get_property ("capture-channel-mode", v)) _capture_channel_mode = (ChannelMode) v;
	if (node.get_property ("capture-channel-mask", v)) _capture_channel_mask = (uint16_t) v;
	if (node.get_property ("restore-pgm", yn)) _restore_pgm_on_load = yn;
	for (auto c : node.children ()) {
		if (c->name () != "MidiControl") {
			continue;
		}
		std::string sym;
		// A node that lacks either property is skipped and the others are still restored.
		if (!c->get_property ("parameter", sym) || !c->get_property ("value", v)) {
			continue;
		}
		const Noktal::Parameter p = EventTypeMap::instance ().from_symbol (sym);
		// Creates the control if the track has none yet. The cast gives null for a parameter that
		// control_factory does not make a MidiTrackControl for, and that node is passed over.
		auto mc = std::dynamic_pointer_cast<MidiTrackControl> (automation_control (p, true));
		if (!mc) {
			continue;
		}
		// Held to the 7-bit range of a MIDI data byte: 200 becomes 127 and -5 becomes 0.
		mc->restore_value (std::max (0, std::min (127, v)));
		/* bank selects come before programs in the order of the parameters */
		if (_restore_pgm_on_load) {
			mc->resend ();
		}
	}
	return 0;
}

// Queues the configured program for the first channel; a negative setting means none. The setting
// holds bank and program in one number, with the program in the low 7 bits.
void
MidiTrack::send_initial_program ()
{
	const int v = Config ? Config->get_initial_program_change () : -1;
	if (v < 0) {
		return;
	}
	/* a program the track keeps (set by the user or loaded) wins */
	auto pc = std::dynamic_pointer_cast<MidiTrackControl> (automation_control (Noktal::Parameter (MidiPgmChangeAutomation, 0, 0), false));
	if (pc && pc->has_value ()) {
		return;
	}
	// Up to 127 there is no bank to select. A setting of 300 gives bank 300 >> 7 = 2, sent as MSB
	// 0 and LSB 2, and program 300 & 127 = 44. The bank is held to 14 bits, the most the two data
	// bytes can carry. It is queued ahead of the program because a bank select takes effect with
	// the next program change.
	if (v > 127) {
		const int bank = std::min (v >> 7, 0x3fff);
		const uint8_t msb[3] = { 0xb0, 0x00, (uint8_t) (bank >> 7) };
		const uint8_t lsb[3] = { 0xb0, 0x20, (uint8_t) (bank & 0x7f) };
		write_immediate_event (3, msb);
		write_immediate_event (3, lsb);
	}
	const uint8_t pgm[2] = { 0xc0, (uint8_t) (v & 0x7f) };
	write_immediate_event (2, pgm);
}

// A MIDI track writes to a single source, so only index 0 can give one.
std::shared_ptr<MidiSource>
MidiTrack::write_source (uint32_t n)
{
	if (n != 0 || !disk_writer ()) {
		return std::shared_ptr<MidiSource> ();
	}
	return disk_writer ()->midi_write_source ();
}

// The reference is to a member that is filled anew on each call, so what a caller reads through it
// lasts only until the next one. Without a writer the feed is emptied, which keeps old notes from
// showing.
MidiFeedBuffer const&
MidiTrack::get_gui_feed_buffer ()
{
	if (disk_writer ()) {
		disk_writer ()->read_gui_feed (_gui_feed);
	} else {
		_gui_feed.clear ();
	}
	return _gui_feed;
}

/* Audio played fast sounds louder than it is (its energy moves up to where the
 * ear is most sensitive): while winding the disk's playback is turned down by
 * 12 dB, the change ramped over a cycle so that it does not click. */
void
Track::quieten_winding (BufferSet& bufs, double speed, pframes_t nframes)
{
	// The speed counts in either direction, so rewinding is quietened too. Exactly 1.5 is still
	// treated as normal play.
	const bool winding = std::fabs (speed) > 1.5 && Config && Config->get_quieten_at_speed ();
	const float target = winding ? 0.25118864f : 1.f; /* -12 dB */
	const float from = _wind_gain;
	// Remembered before the early return and whatever the number of channels, so the next cycle
	// starts its ramp where this one ends.
	_wind_gain = target;
	if (from == 1.f && target == 1.f) {
		return;
	}
	const uint32_t n = bufs.count ().n_audio ();
	for (uint32_t c = 0; c < n; ++c) {
		Sample* d = bufs.get_audio (c).data ();
		// After the ramp the gain is steady, and a plain gain over the whole buffer is enough.
		if (from == target) {
			apply_gain_to_buffer (d, nframes, target);
			continue;
		}
		// Going into winding over 1024 samples the step is (0.251 - 1) / 1024, about -0.00073. The
		// lower bound of 1 prevents a division by zero in an empty cycle.
		const float step = (target - from) / (float) std::max<pframes_t> (1, nframes);
		// Begins again at the old gain for each channel, so all channels follow the same ramp and
		// the balance between them holds.
		float g = from;
		for (pframes_t i = 0; i < nframes; ++i) {
			// Stepping before multiplying makes the last sample land on the target, up to
			// rounding, where the next cycle goes on.
			g += step;
			d[i] *= g;
		}
	}
}
