#pragma once

#include <atomic>
#include <memory>
#include "velmor/mixer/route.h"
#include "velmor/media/midi_feed_buffer.h"
#include "velmor/process/midi_event_ring.h"
#include "velmor/mixer/midi_channel_filter.h"

namespace VELMOR {

class Playlist;
class DiskReader;
class DiskWriter;
class TriggerBox;
class Source;
class MidiSource;
class AudioFileSource;
class Region;
class InterThreadInfo;

/* A route that records and plays back: record-enable and monitoring
 * controls, and the slot of its playlist and disk processors (which the media
 * layer fills). */
class Track : public Route
{
public:
	/* a Destructive mode is taken as Normal; init makes the record controls */
	Track (Session&, std::string const& name, PresentationInfo::Flag f = PresentationInfo::Flag (0), TrackMode m = Normal, DataType default_type = DataType::AUDIO);
	virtual ~Track ();

	int init () override;
	bool is_track () const override { return true; }

	/* false while the track is armed and the session records (its files keep their names) */
	virtual bool set_name (std::string const& str) override;

	TrackMode mode () const { return _mode; }
	/* false for Destructive (tape tracks are no longer made) */
	virtual bool set_mode (TrackMode m);

	/* Recording */
	std::shared_ptr<RecordEnableControl> rec_enable_control () const override { return _record_enable_control; }
	std::shared_ptr<RecordSafeControl> rec_safe_control () const override { return _record_safe_control; }
	/* false while record safe, or while armed and rolling with "disable-disarm-during-roll" */
	bool rec_enable_control_writable () const;
	/* whether the track has inputs to record from */
	bool can_record ();
	bool record_enabled () const;
	bool record_safe () const;
	/* Called by the arm control before it changes: -1 refuses (record safe, a
	 * read-only session, a frozen track); arming readies the disk writer, and with
	 * hardware monitoring the meter follows the input while armed. */
	int prep_record_enabled (bool);
	/* after the change: the session announces RecordArmStateChanged and is dirty */
	void record_enable_changed (bool, ZELT::Controllable::GroupControlDisposition);
	void record_safe_changed (bool, ZELT::Controllable::GroupControlDisposition);
	bool can_be_record_enabled ();
	bool can_be_record_safe ();

	/* the track's own choice, else the session's. Automatic: an armed track hears its
	 * input unless it plays back with auto-input; others the disk while rolling and,
	 * stopped, the input with auto-input */
	MonitorState monitoring_state () const override;
	MonitorState get_input_monitoring_state (bool recording, bool talkback) const override;

	/* The playlist slot (filled by the media layer). */
	std::shared_ptr<Playlist> playlist () const { return _playlist; }
	/* plays `p` from now on and announces PlaylistChanged (the media layer hands it to
	 * the disk reader); 0 */
	virtual int use_playlist (DataType, std::shared_ptr<Playlist>, bool set_orig = true);
	/* Switch to a copy of the current playlist, or to a new empty one (each named after
	 * the playlist it follows, kept by the session). Return 0, or -1 when nothing changed. */
	virtual int use_copy_playlist ();
	virtual int use_new_playlist (DataType);
	/* the disk processors, owned by the track (in its chain); null until the media layer set them */
	std::shared_ptr<DiskReader> disk_reader () const { return _disk_reader; }
	std::shared_ptr<DiskWriter> disk_writer () const { return _disk_writer; }
	/* Where the capture under way started and has got to (0 without one). */
	samplepos_t current_capture_start () const;
	samplepos_t current_capture_end () const;
	/* The passes of the running (or last) capture (one per loop pass): how
	 * many have begun, where pass n began and how much of it was captured. */
	size_t capture_pass_count () const;
	samplepos_t capture_pass_start (size_t n) const;
	samplecnt_t captured_in_pass (size_t n) const;
	/* A new node: the state of the track's playlist (an empty "Playlist" without one).
	 * Given back to `set_state` (undoing or redoing a playlist switch), it makes the
	 * track use that playlist again, found by its id. */
	XMLNode& playlist_state () const;
	/* the media layer gives the track its disk reader and writer */
	void set_disk_io (std::shared_ptr<DiskReader> r, std::shared_ptr<DiskWriter> w);

	/* where new takes are placed (see AlignStyle); automatic aligns to existing material */
	AlignStyle alignment_style () const { return _alignment_style; }
	AlignChoice alignment_choice () const { return _alignment_choice; }
	void set_align_style (AlignStyle, bool force = false);
	void set_align_choice (AlignChoice, bool force = false);

	enum FreezeState {
		NoFreeze,
		Frozen,
		UnFrozen
	};
	/* frozen: the track plays its rendered playlist, the processors the render holds bypassed */
	FreezeState freeze_state () const { return _freeze_state; }

	/* ---- rendering (track_bounce.cc). GUI thread or a worker of its own; while a
	 * render runs the track's processing is not run by the process thread (the track
	 * is silent). */
	/* Whether the track's processing up to `endpoint` (none: no processing) gives as
	 * many channels as the track plays back: only then can it be rendered into
	 * material for this track. The processing rendered is what lies before the fader,
	 * up to the endpoint (included or not) and at most to the first external send,
	 * insert or return. */
	bool bounceable (std::shared_ptr<Processor> endpoint, bool include_endpoint) const;
	/* The same for a freeze, whose render runs through the whole chain up to the main
	 * outputs (stopping at the first external send, insert or return): the processors
	 * before the fader and after it, and the fader itself when active processing
	 * follows it (that processing hears the fader's level). */
	bool freezable () const;
	/* a freeze would render the fader's level: while frozen, the fader changes nothing */
	bool freeze_renders_fader () const;
	/* Renders [start, end) of the playlist through the processing up to `endpoint`
	 * into new files in the session's audio folder (named after `name`, or the track),
	 * reporting progress and polling cancel through `itt`. The region covers the new
	 * files whole, at `start`; `announce` shows it in the source list. Null when
	 * cancelled, when there is nothing to render or it cannot be rendered. */
	std::shared_ptr<Region> bounce_range (samplepos_t start, samplepos_t end, InterThreadInfo& itt, std::shared_ptr<Processor> endpoint,
	                                      bool include_endpoint, std::string const& name = std::string (), bool announce = true);
	/* Renders the whole playlist through the freeze's processing (see freezable) onto
	 * a new playlist that the track then plays, with those processors bypassed. Returns 0,
	 * or -1 when nothing changed (cancelled, not an audio track, nothing to render). */
	int freeze_me (InterThreadInfo& itt);
	/* The two halves of freeze_me: the render (which a worker thread may run; it
	 * changes nothing of the track), then, in the GUI thread, playing it. */
	std::shared_ptr<Region> render_for_freeze (InterThreadInfo& itt);
	int apply_freeze (std::shared_ptr<Region> rendered);
	/* Back to the playlist and processors as they were before freezing. */
	void unfreeze ();
	/* the playlist the track played before it was frozen (none unless frozen) */
	std::shared_ptr<Playlist> freeze_original_playlist () const { return _freeze_record.playlist; }

	ChanCount n_channels () const { return n_inputs (); }

	/* process thread: as Route's, with the disk reader, the writer and the trigger box in the chain */
	int no_roll (pframes_t nframes, samplepos_t start, samplepos_t end, bool state_changing) override;
	int roll (pframes_t nframes, samplepos_t start, samplepos_t end, bool& need_butler) override;

	XMLNode& state (bool save_template) const override;
	int set_state (XMLNode const&, int version) override;

	/* GUI-thread signals of the track's state */
	ZELT::Signal<void ()> FreezeChange;
	ZELT::Signal<void ()> PlaylistChanged;
	ZELT::Signal<void ()> SpeedChanged;
	ZELT::Signal<void ()> AlignmentStyleChanged;
	ZELT::Signal<void ()> ChanCountChanged;

	/* cue launching: the track's clip slots, played after the disk reader */
	std::shared_ptr<TriggerBox> triggerbox () const { return _triggerbox; }
protected:
	std::shared_ptr<TriggerBox> _triggerbox;

protected:
	std::shared_ptr<SlavableAutomationControl> slavable_control (uint32_t automation_type) const override;
	void disk_processors (std::shared_ptr<DiskReader>& r, std::shared_ptr<DiskWriter>& w) const override
	{
		r = _disk_reader;
		w = _disk_writer;
	}

	TrackMode _mode;
	std::shared_ptr<RecordEnableControl> _record_enable_control;
	std::shared_ptr<RecordSafeControl> _record_safe_control;
	std::shared_ptr<Playlist> _playlist;
	std::shared_ptr<DiskReader> _disk_reader;
	std::shared_ptr<DiskWriter> _disk_writer;
	AlignStyle _alignment_style;
	AlignChoice _alignment_choice;
	FreezeState _freeze_state;
	/* what a freeze changed: the playlist before it and the processors it bypassed,
	 * with whether each was active */
	struct FreezeRecord {
		std::shared_ptr<Playlist> playlist;
		std::vector<std::pair<ZELT::ID, bool>> processors;
	};
	FreezeRecord _freeze_record;
	/* non-zero while a render runs the track's processors outside the process thread */
	std::atomic<int> _rendering { 0 };
	/* the gain of the disk's playback while winding (1 at play speed), ramped
	 * from cycle to cycle; process thread only */
	float _wind_gain = 1.f;
	void quieten_winding (BufferSet&, double speed, pframes_t nframes);
	/* the processors a render runs, in order, and their latency */
	ProcessorList render_chain (std::shared_ptr<Processor> endpoint, bool include_endpoint, bool past_fader = false) const;
	ProcessorList freeze_chain () const;
	bool chain_keeps_channels (ProcessorList const&) const;
	std::shared_ptr<Region> render_range (samplepos_t start, samplepos_t end, InterThreadInfo&, ProcessorList const& chain, std::string const& name,
	                                      bool announce);
	XMLNode& freeze_state_node () const;
	void set_freeze_state_node (XMLNode const&);
	bool _saved_meter_point_set;
	MeterPoint _saved_meter_point;
};

/* A track of audio: its playlist an AudioPlaylist, its sources audio files. */
class AudioTrack : public Track
{
public:
	AudioTrack (Session&, std::string const& name, TrackMode m = Normal);
	~AudioTrack ();
	XMLNode& state (bool save_template) const override;
	/* The file channel n of the running capture is written to (null before
	 * its first material, or while none runs); see DiskWriter::write_source. */
	std::shared_ptr<AudioFileSource> write_source (uint32_t n) const;
};

/* A track of MIDI: a MidiPlaylist, SMF sources, the channel filters of its input and
 * playback, step editing, and the controllers and programs it keeps per channel. */
class MidiTrack : public Track
{
public:
	MidiTrack (Session&, std::string const& name, TrackMode m = Normal);
	~MidiTrack ();

	int init () override;

	/* Events written here go out of the track in the next cycle (virtual keyboard, panic).
	 * Any thread: false for an empty or unstarted message (no status byte), one over
	 * 3 KiB, or when over 1024 wait already */
	bool write_immediate_event (uint32_t size, uint8_t const* buf);
	bool write_user_immediate_event (uint32_t size, uint8_t const* buf);

	/* an inactive MIDI input passes nothing into the track */
	bool input_active () const { return _input_active; }
	void set_input_active (bool);
	ZELT::Signal<void ()> InputActiveChanged;

	NoteMode note_mode () const { return _note_mode; }
	void set_note_mode (NoteMode m) { _note_mode = m; }

	/* which channels pass (see ChannelMode); the mask has one bit per channel */
	ChannelMode playback_channel_mode () const { return _playback_channel_mode; }
	uint16_t playback_channel_mask () const { return _playback_channel_mask; }
	void set_playback_channel_mode (ChannelMode, uint16_t mask);
	void set_playback_channel_mask (uint16_t);
	/* the rule events leaving the track for playback follow */
	MidiChannelFilter playback_filter () const { return MidiChannelFilter (_playback_channel_mode, _playback_channel_mask); }
	ChannelMode capture_channel_mode () const { return _capture_channel_mode; }
	uint16_t capture_channel_mask () const { return _capture_channel_mask; }
	void set_capture_channel_mode (ChannelMode, uint16_t mask);
	void set_capture_channel_mask (uint16_t);
	/* each emitted when its value changed; a mode setter that also changes
	 * the mask emits both */
	ZELT::Signal<void ()> PlaybackChannelModeChanged;
	ZELT::Signal<void ()> PlaybackChannelMaskChanged;
	ZELT::Signal<void ()> CaptureChannelModeChanged;
	ZELT::Signal<void ()> CaptureChannelMaskChanged;

	bool step_editing () const { return _step_editing; }
	void set_step_editing (bool yn);
	ZELT::Signal<void (bool)> StepEditStatusChange;
	/* While the track is step editing, every message that reaches it (after
	 * the capture channel filter) goes here, with its time in the cycle and
	 * type 0, for the step editor to read in the GUI thread. */
	MidiEventRing& step_edit_ring_buffer () { return _step_edit_ring; }

	/* chase notes: the user's setting, kept by the track (not saved); restore programs:
	 * the track's banks and programs are sent again when its state is loaded */
	bool chase_notes () const { return _chase_notes; }
	void set_chase_notes (bool yn) { _chase_notes = yn; }
	bool restore_pgm_on_load () const { return _restore_pgm_on_load; }
	/* "initial-program-change" (0 and up; past 127 the bank number times
	 * 128 plus the program): sent on the first channel when the track has no
	 * program of its own there, at the session's start, when the track is
	 * made and when the option is set */
	void send_initial_program ();
	void set_restore_pgm_on_load (bool yn) { _restore_pgm_on_load = yn; }

	/* the pitch a note brush paints while Caps Lock is held, or -1 for the
	 * pitch under the pointer; the editor passes it on as it is */
	int brush_pitch () const { return _brush_pitch; }
	void set_brush_pitch (int p) { _brush_pitch = p; }

	std::string get_parameter_name (Noktal::Parameter const&) const;
	/* controllers and programs of a channel are MidiTrackControls: they
	 * send what they are set to, and the track keeps them */
	std::shared_ptr<AutomationControl> control_factory (Noktal::Parameter const&) override;
	/* the parameter of the track's note-velocity lane (type MidiVelocityAutomation) */
	std::shared_ptr<AutomationControl> velocity_control () const { return _velocity_control; }

	/* Recording, for the live display of what comes in. The file the
	 * running (or next) capture is written to; n > 0 gives none (a MIDI
	 * track records one stream). */
	std::shared_ptr<MidiSource> write_source (uint32_t n = 0);
	/* The events recorded since the last call (GUI thread). */
	MidiFeedBuffer const& get_gui_feed_buffer ();
	/* New events wait in the feed, while recording into this file (emitted
	 * in the butler thread). */
	ZELT::Signal<void (std::weak_ptr<MidiSource>)> DataRecorded;

	XMLNode& state (bool save_template) const override;
	int set_state (XMLNode const&, int version) override;

protected:
	void process_output_buffers (BufferSet& bufs, samplepos_t start_sample, samplepos_t end_sample, pframes_t nframes, bool gain_automation_ok, bool run_disk_processors) override;

private:
	void filter_input (BufferSet& bufs);

	MidiFeedBuffer _gui_feed;
	std::shared_ptr<AutomationControl> _velocity_control;
	std::mutex _immediate_lock;
	std::vector<std::vector<uint8_t>> _immediate_events;
	std::vector<std::vector<uint8_t>> _immediate_swap;
	std::atomic<bool> _have_immediate;
	bool _input_active;
	NoteMode _note_mode;
	ChannelMode _playback_channel_mode;
	uint16_t _playback_channel_mask;
	ChannelMode _capture_channel_mode;
	uint16_t _capture_channel_mask;
	std::atomic<bool> _step_editing;
	MidiEventRing _step_edit_ring;
	bool _chase_notes;
	bool _restore_pgm_on_load;
	int _brush_pitch;
};

} /* namespace VELMOR */
