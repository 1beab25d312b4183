#pragma once

/* Clip launching: each track holds a TriggerBox, a column of slots. A slot's
 * Trigger holds a clip (a sound file or a region, loaded into memory) and
 * plays it on the track when banged, starting at the next quantisation point
 * of the tempo map while the transport rolls.
 *
 * Threads: the setters, bang/unbang/stop requests and loading run in any
 * non-process thread (normally the GUI). The process thread only reads
 * requests and hands over data through atomics; it never locks, allocates,
 * frees or does I/O. Data the process thread has let go of is freed by the
 * next non-process call on the box (or when the box goes away). */

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "temporal/bbt_time.h"
#include "temporal/tempo_map.h"

#include "zelt/id.h"
#include "zelt/ringbuffer.h"
#include "zelt/properties.h"

#include "velmor/cues/follow_action.h"
#include "velmor/media/midi_feed_buffer.h"

#include "velmor/process/buffer.h"
#include "velmor/process/data_type.h"
#include "velmor/process/processor.h"
#include "velmor/util/types.h"

namespace RubberBand {
class RubberBandStretcher;
}

namespace VELMOR {

class MidiPort;
class Region;
class TriggerBox;

namespace Properties {
	/* what changed of a slot (name and colour are the objects' own) */
	extern ZELT::PropertyDescriptor<std::string> name;
	extern ZELT::PropertyDescriptor<uint32_t> color;
	extern ZELT::PropertyDescriptor<bool> launch_style;
	extern ZELT::PropertyDescriptor<bool> quantization;
	extern ZELT::PropertyDescriptor<bool> gain;
	extern ZELT::PropertyDescriptor<bool> follow_action0;
	extern ZELT::PropertyDescriptor<bool> follow_action1;
	extern ZELT::PropertyDescriptor<bool> follow_action_probability;
	extern ZELT::PropertyDescriptor<bool> follow_count;
	extern ZELT::PropertyDescriptor<bool> follow_length;
	extern ZELT::PropertyDescriptor<bool> use_follow_length;
	extern ZELT::PropertyDescriptor<bool> legato;
	extern ZELT::PropertyDescriptor<bool> cue_isolated;
	extern ZELT::PropertyDescriptor<bool> velocity_effect;
	extern ZELT::PropertyDescriptor<bool> allow_patch_changes;
	extern ZELT::PropertyDescriptor<bool> tempo_meter;
	extern ZELT::PropertyDescriptor<bool> stretchable;
	extern ZELT::PropertyDescriptor<bool> stretch_mode;
	/* the clip was loaded, recorded or cleared */
	extern ZELT::PropertyDescriptor<bool> running;
	extern ZELT::PropertyDescriptor<bool> clip;
	extern ZELT::PropertyDescriptor<bool> midi_binding;
}

/* The display name of cue row `index`: "A" for 0, "B" for 1 ... "P" for 15;
 * further rows are numbered; the stop-all cue has no name. */
std::string cue_marker_name (int32_t index);

/* Clip data in memory: one vector per channel, all of `length` samples;
 * a MIDI clip holds its events instead, in samples from the clip's start. */
struct TriggerData {
	std::vector<std::vector<Sample>> channels;
	samplecnt_t length = 0;
	struct MidiEvent {
		samplecnt_t time;
		uint32_t offset; /* into midi_bytes */
		uint32_t size;
		bool patch;      /* a bank select or program change of the clip's own */
		/* where it is in the clip in ticks of a beat: MIDI is placed by the
		 * tempo where the clip plays */
		int64_t ticks;
	};
	/* MIDI: the clip's length in ticks of a beat (0 for audio) */
	int64_t length_ticks = 0;
	std::vector<MidiEvent> midi;
	std::vector<uint8_t> midi_bytes;
	/* while capturing: the track's input for one cycle (capture space is the
	 * channels' size, what was written lives in [0, length)) */
	std::unique_ptr<BufferSet> input;
	/* while capturing MIDI: the most samples to record, and where the
	 * capture began on the timeline */
	samplecnt_t space = 0;
	samplepos_t capture_start = 0;
};

class Trigger
{
public:
	enum LaunchStyle {
		OneShot = 0,  /* "Trigger": starts the clip, further bangs do nothing while it plays */
		ReTrigger = 1, /* each bang restarts it at the next quantisation point */
		Gate = 2,      /* plays while held (bang .. unbang) */
		Toggle = 3,    /* a bang starts it, the next one stops it */
		Repeat = 4     /* while held, restarts at every quantisation point */
	};

	/* How a stretched audio clip is stretched: for drum loops (transients
	 * kept sharp), for material with both, for sustained notes. */
	enum StretchMode {
		Crisp = 0,
		Mixed = 1,
		Smooth = 2
	};

	/* Below Running the clip is not playing. */
	enum State {
		Stopped = 0,
		WaitingToStart = 1,
		Running = 2,
		WaitingForRetrigger = 3,
		WaitingToStop = 4
	};

	/* slot `index` of its box, which owns it; settings any thread but the process
	 * thread, playing requests any thread (the box's process run carries them out) */
	Trigger (TriggerBox&, uint32_t index);
	virtual ~Trigger ();

	Trigger (Trigger const&) = delete;
	Trigger& operator= (Trigger const&) = delete;

	uint32_t index () const { return _index; }
	TriggerBox& box () const { return _box; }

	/* ---- settings (non-process threads) */
	std::string name () const;
	/* each setter announces a change through PropertyChanged (a negative gain is refused) */
	void set_name (std::string const&);
	LaunchStyle launch_style () const { return _launch_style.load (); }
	void set_launch_style (LaunchStyle);
	/* Where a bang takes effect: a grid of this many bars (beats, ticks) of
	 * the tempo map. Negative bars (or all zero) start at once. */
	Temporal::BBT_Offset quantization () const;
	void set_quantization (Temporal::BBT_Offset const&);
	gain_t gain () const { return _gain.load (); }
	void set_gain (gain_t);
	uint32_t color () const { return _color.load (); }
	void set_color (uint32_t rgba);
	ZELT::ID const& id () const { return _id; }

	/* ---- following: after the clip has played follow_count passes (of its
	 * own length, or of the follow length when that is used), one of the
	 * two follow actions runs: the second with the probability (0 .. 100),
	 * else the first. */
	FollowAction follow_action0 () const;
	FollowAction follow_action1 () const;
	void set_follow_action0 (FollowAction const&);
	void set_follow_action1 (FollowAction const&);
	int follow_action_probability () const { return _follow_probability.load (); }
	void set_follow_action_probability (int);
	uint32_t follow_count () const { return _follow_count.load (); }
	void set_follow_count (uint32_t);
	Temporal::BBT_Offset follow_length () const;
	void set_follow_length (Temporal::BBT_Offset const&);
	bool use_follow_length () const { return _use_follow_length.load (); }
	void set_use_follow_length (bool);
	/* true when the clip ends without starting another (both actions none or stop) */
	bool will_not_follow () const;

	/* A legato clip that takes over from the track's playing clip carries on
	 * from that clip's position, not from its start. */
	bool legato () const { return _legato.load (); }
	void set_legato (bool);
	/* An isolated slot ignores cue launches (it is banged alone). */
	bool cue_isolated () const { return _cue_isolated.load (); }
	void set_cue_isolated (bool);
	/* How much the bang's velocity sets the clip's level: 0 not at all, 1
	 * fully (a bang of velocity v plays at v times the gain). */
	float velocity_effect () const { return _velocity_effect.load (); }
	void set_velocity_effect (float);

	/* ---- MIDI learn: a slot bound to a controller (or note) of the cue
	 * control input is banged whenever that input sends it */
	bool midi_bound () const { return _midi_binding.load () >= 0; }
	/* status byte (0xb0 or 0x90 with its channel) << 8 | controller or note; -1 unbound */
	int32_t midi_binding () const { return _midi_binding.load (); }
	void set_midi_binding (int32_t);
	void midi_unlearn () { set_midi_binding (-1); }

	/* ---- the clip */
	bool has_data () const { return _length.load () > 0; }
	samplecnt_t data_length () const { return _length.load (); }
	uint32_t data_channels () const { return _nchannels.load (); }
	/* The file the clip came from (empty for a captured clip not yet saved). */
	std::string path () const;
	/* Loads a sound file. 0 on success; -1 (and nothing changed) when the file
	 * cannot be read or holds no audio. */
	int set_from_path (std::string const& path);
	/* Loads a region: an audio region's audio (with its gain and fades) into
	 * the slot of an audio track, a MIDI region's events into the slot of a
	 * MIDI track. -1 for a region without either, or of the other kind. */
	int set_region (std::shared_ptr<Region>);
	/* Empties the slot (a playing clip stops at once). */
	void clear ();

	/* ---- the clip as a region, for an editor of it: the region it was
	 * loaded from (a copy of one on a track's playlist), or one over the
	 * part of its file(s) it plays, made when first asked for; none for an
	 * empty slot or a recording not yet saved. Trimming that region and
	 * loading it again (set_region) plays the trimmed clip. */
	std::shared_ptr<Region> region () const;
	/* The tempo map the clip lives in: for audio one tempo, the clip's
	 * (segment_tempo), in 4/4; for MIDI the session's. */
	Temporal::TempoMap::SharedPtr tempo_map () const;

	/* ---- stretching (audio clips): a stretchable clip of segment_tempo
	 * beats per minute is played stretched (pitch kept) to the tempo of the
	 * timeline, so that its beats fall on the timeline's beats. The clip is
	 * stretched again when the tempo map changes. */
	bool stretchable () const { return _stretchable.load (); }
	void set_stretchable (bool);
	StretchMode stretch_mode () const { return _stretch_mode.load (); }
	void set_stretch_mode (StretchMode);
	/* the clip's tempo, quarter notes per minute (0 for an empty slot) */
	double segment_tempo () const;
	void set_segment_tempo (double bpm);
	/* the tempo the clip's length suggests: a power of two of beats in
	 * 80 to 160 beats per minute (0 for an empty slot) */
	double estimated_tempo () const;
	/* the clip's length in beats at its tempo; setting it sets the tempo */
	double segment_beatcnt () const;
	void set_segment_beatcnt (double beats);
	/* the clip's length in samples as it was loaded, before stretching */
	samplecnt_t unstretched_length () const;

	/* ---- playing (requests, carried out by the process thread) */
	/* velocity 0 .. 1 (a MIDI note's velocity / 127) */
	void bang (float velocity = 1.0f);
	/* the bang's key was let go (Gate and Repeat clips stop at the next quantisation
	 * point); request_stop stops at the next quantisation point, stop_immediately
	 * fades out from the next cycle on */
	void unbang ();
	void request_stop ();
	void stop_immediately ();
	State state () const { return (State) _state.load (); }
	/* How far the clip has played, 0 .. 1 (0 while stopped). */
	double position_as_fraction () const;
	/* The passes of the clip played since it was launched (0 in the first). */
	uint32_t loop_count () const { return _shown_passes.load (); }

	/* ---- cue recording */
	bool armed () const { return _armed.load (); }
	/* Arms the slot to record the track's input: capture starts at the next
	 * quantisation point while the box is record-enabled and the transport
	 * rolls. A zero duration records until the box's finish_recording (or the
	 * capture space runs out). */
	void arm (Temporal::BBT_Offset const& duration = Temporal::BBT_Offset ());
	void disarm ();
	/* How long an armed slot records when arm () is given no duration
	 * (zero: until finish_recording); kept with the slot. */
	Temporal::BBT_Offset capture_duration () const;
	void set_capture_duration (Temporal::BBT_Offset const&);
	/* The samples recorded so far by the capture under way (0 without one). */
	samplecnt_t captured_length () const { return _captured_length.load (); }

	/* Longest capture, in seconds, when no duration is given. */
	static constexpr int max_capture_seconds = 120;
	/* The most MIDI events one capture keeps. */
	static constexpr size_t midi_capture_events = 32768;

	/* the slot's node: its settings and where its clip came from */
	virtual XMLNode& get_state () const;
	virtual int set_state (XMLNode const&, int version);

	/* The settings of a slot apart from its clip: what a clip copied from
	 * one slot to another keeps. */
	struct UIState {
		std::string name;
		LaunchStyle launch_style = OneShot;
		Temporal::BBT_Offset quantization = Temporal::BBT_Offset (1, 0, 0);
		gain_t gain = 1.0f;
		uint32_t color = 0;
		FollowAction follow_action0;
		FollowAction follow_action1;
		int follow_probability = 0;
		uint32_t follow_count = 1;
		Temporal::BBT_Offset follow_length = Temporal::BBT_Offset (1, 0, 0);
		bool use_follow_length = false;
		bool legato = false;
		bool cue_isolated = false;
		float velocity_effect = 0.f;
		bool stretchable = false;
		StretchMode stretch_mode = Crisp;
	};
	void get_ui_state (UIState&) const;
	void set_ui_state (UIState const&);

	/* Emitted (in a non-process thread) when a setting or the clip changed,
	 * with what changed. */
	ZELT::Signal<void (ZELT::PropertyChange const&)> PropertyChanged;
	/* Emitted (in a non-process thread) when a trigger is armed or disarmed. */
	static ZELT::Signal<void (Trigger*)> TriggerArmChanged;

private:
	friend class TriggerBox;

	TriggerBox& _box;
	const uint32_t _index;

	mutable std::mutex _settings_lock; /* never taken by the process thread */
	std::string _name;
	mutable std::string _path;
	/* where a region's clip sits in its file(s), for reloading */
	mutable samplepos_t _file_offset = 0;
	mutable samplecnt_t _file_length = -1;
	mutable std::vector<std::string> _region_files;

	std::atomic<LaunchStyle> _launch_style;
	std::atomic<int32_t> _q_bars;
	std::atomic<int32_t> _q_beats;
	std::atomic<int32_t> _q_ticks;
	std::atomic<gain_t> _gain;
	std::atomic<uint32_t> _color;
	ZELT::ID _id;
	std::atomic<int> _fa_type[2];
	std::atomic<uint64_t> _fa_targets[2];
	std::atomic<int> _follow_probability;
	std::atomic<uint32_t> _follow_count;
	std::atomic<int32_t> _fl_bars;
	std::atomic<int32_t> _fl_beats;
	std::atomic<int32_t> _fl_ticks;
	std::atomic<bool> _use_follow_length;
	std::atomic<bool> _legato;
	std::atomic<bool> _cue_isolated;
	std::atomic<float> _velocity_effect;
	std::atomic<int32_t> _midi_binding;
	std::atomic<float> _bang_velocity;
	std::atomic<bool> _stretchable;
	std::atomic<StretchMode> _stretch_mode;
	/* under _settings_lock: the clip's tempo, its audio as loaded (what
	 * stretching starts from), the region it is */
	mutable double _segment_tempo = 0;
	mutable std::shared_ptr<std::vector<std::vector<Sample>> const> _unstretched;
	mutable samplecnt_t _unstretched_length = 0;
	mutable std::shared_ptr<Region> _region;
	/* the audio to play from what was loaded: stretched, or a copy */
	TriggerData* playable_audio () const;
	static void retrieve_stretched (RubberBand::RubberBandStretcher&, TriggerData*);
	/* hands the process thread the clip stretched anew (audio) */
	void restretch ();
	/* the tempo of the timeline the clip is stretched to */
	static double timeline_tempo ();
	static double estimate_tempo (samplecnt_t length, samplecnt_t rate);
	std::shared_ptr<Region> make_region () const;
	/* after loading a region: the one the clip is (a copy of one on a playlist) */
	void keep_region (std::shared_ptr<Region> const&);
	void set_follow_action (int side, FollowAction const&);
	void changed (ZELT::PropertyChange const&);

	/* what readers see */
	std::atomic<int> _state;
	std::atomic<samplecnt_t> _length;
	std::atomic<uint32_t> _nchannels;
	std::atomic<samplecnt_t> _shown_pos;
	std::atomic<uint32_t> _shown_passes;

	/* non-process -> process */
	std::atomic<TriggerData*> _pending_data;
	std::atomic<bool> _pending_clear;
	std::atomic<int> _bangs;
	std::atomic<int> _unbangs;
	std::atomic<int> _stop_request; /* 1 at the next quantisation point, 2 at once */
	std::atomic<bool> _armed;
	std::atomic<TriggerData*> _pending_capture;
	std::atomic<samplecnt_t> _capture_duration; /* samples; 0 open-ended */
	std::atomic<int32_t> _cap_bars;
	std::atomic<int32_t> _cap_beats;
	std::atomic<int32_t> _cap_ticks;
	std::atomic<samplecnt_t> _captured_length;

	/* process thread only */
	TriggerData* _data;
	TriggerData* _capture;
	samplecnt_t _capture_pos;
	bool _capturing;
	samplecnt_t _play_pos;
	samplepos_t _started_at;
	bool _held;
	int _rt_state;
	samplecnt_t _fade_pos; /* > 0 while a stop fades out */
	samplecnt_t _pass_length; /* of the pass under way: the clip's or the follow length */
	samplepos_t _pass_start;  /* where on the timeline the pass's sample 0 is */
	uint32_t _passes_done;
	float _velocity_gain;
	float _rt_velocity;       /* of the last bang */
	size_t _midi_next;        /* the next event of a MIDI pass */
	double _pass_beats;       /* MIDI: the beat (quarters) of the pass's start */

	/* what the process thread let go of, freed by collect_garbage () */
	static constexpr int retire_slots = 4;
	std::atomic<TriggerData*> _retired[retire_slots];
	/* held while freeing them, and by a save that reads the current clip meanwhile */
	mutable std::mutex _garbage_lock;
	bool retire (TriggerData*);
	bool can_retire () const;
	void collect_garbage ();

	/* `tempo`: the clip's tempo to keep (a trimmed clip); 0 estimates one */
	void hand_over (TriggerData*, std::string const& path, samplepos_t offset, samplecnt_t length, std::vector<std::string> const& region_files,
	                double tempo = 0);
	void set_rt_state (int s) { _rt_state = s; _state.store (s); }
	/* MIDI: [start, start + length) of a MIDI file, in ticks */
	int load_midi_file (std::string const& path, int64_t start_ticks, int64_t length_ticks);
	/* process thread, MIDI: the notes the clip holds on, and where in the
	 * cycle its playing ended (the notes end there once it stops) */
	uint8_t _notes_on[16][128];
	uint32_t _sounding_notes;
	uint32_t _rendered_to;
	int load_files (std::vector<std::string> const& files, samplepos_t offset, samplecnt_t length);
	void save_capture () const;
	/* a MIDI clip's events into a new MIDI file (false, and no file, when it cannot be written) */
	static bool write_midi_file (TriggerData const&, std::string const& path);
	/* a file name not yet taken for a clip of this slot in the session's sound or MIDI folder */
	std::string new_clip_file_path (bool midi) const;
	std::atomic<TriggerData*> _current; /* the data the process thread plays
	 * MIDI capture: events in samples from the capture's start, made ticks at its end */
	void capture_midi (BufferSet&, samplecnt_t from, samplecnt_t n);
	std::atomic<bool> _captured;        /* _current was recorded and has no file yet */
	std::atomic<bool> _capture_announced;
};

typedef std::shared_ptr<Trigger> TriggerPtr;

class TriggerBox : public Processor
{
public:
	/* The number of slots a box has. */
	static constexpr uint32_t default_triggers_per_box = 16;

	/* Cue recording: while set, each cue launched with the transport rolling
	 * leaves a cue marker on the timeline where it was launched. */
	static std::atomic<bool> _cue_recording;
	static void set_cue_recording (bool);
	/* Emitted (in the thread that changed it) when cue recording is switched. */
	static ZELT::Signal<void ()> CueRecordingChanged;

	TriggerBox (Session&, DataType);
	~TriggerBox ();

	/* Every property a slot has, for a widget that shows them all. */
	static ZELT::PropertyChange all_trigger_props ();

	/* Emitted (in a non-process thread: the one that asks announce_captures)
	 * when an armed slot has recorded a clip. */
	static ZELT::Signal<void (Trigger*)> RegionCaptured;
	/* Tells RegionCaptured about every slot that has recorded a clip since
	 * the last call (once each); a GUI calls it periodically. */
	static void announce_captures ();

	/* ---- settings of every slot at once */
	void set_all_follow_action (FollowAction const&, uint32_t side);
	void set_all_probability (int);
	void set_all_launch_style (Trigger::LaunchStyle);
	void set_all_quantization (Temporal::BBT_Offset const&);
	void set_all_colors (uint32_t);
	/* Empties every slot. */
	void clear_all_triggers ();

	/* ---- MIDI learn. While a slot learns, the first controller or note-on
	 * that reaches the cue control input binds it. Learning one slot ends
	 * learning another. */
	void begin_midi_learn (uint32_t slot);
	static void stop_midi_learn ();
	/* the slot learning now, or none */
	static Trigger* learning ();
	/* Emitted (in the thread that asked, or the one that polls learning ())
	 * when a slot was bound. */
	static ZELT::Signal<void (Trigger*)> TriggerMIDILearned;
	/* Forgets the binding of every slot of every box. */
	static void clear_custom_midi_bindings ();
	/* The MIDI input whose controllers and notes bang bound slots, "cue-control in"
	 * of this program (made with the first box and gone with the last). */
	static std::shared_ptr<MidiPort> cue_control_port ();
	static std::string const cue_control_port_name;

	DataType data_type () const { return _data_type; }
	uint32_t count () const { return (uint32_t) _triggers.size (); }
	/* The trigger of a slot, or none beyond the last slot. */
	TriggerPtr trigger (uint32_t slot) const;
	/* The slot playing now, or -1. */
	int32_t currently_playing () const;
	/* The box's current slot: the one about to play (banged, waiting for its
	 * start, as while the transport is stopped), else the one playing; -1. */
	int32_t current_slot () const { return _current.load (std::memory_order_relaxed); }
	/* True when some slot plays or waits to start. */
	bool any_active () const;

	int set_from_path (uint32_t slot, std::string const& path);
	int set_from_selection (uint32_t slot, std::shared_ptr<Region>);
	/* The next clip made from `region` in a slot of this box
	 * (set_from_selection) takes these settings. */
	void enqueue_trigger_state_for_region (std::shared_ptr<Region>, std::shared_ptr<Trigger::UIState>);
	/* Emitted (in the thread that loaded it) when set_from_path or
	 * set_from_selection put a new clip into a slot, with the slot. */
	ZELT::Signal<void (uint32_t)> TriggerSwapped;

	void bang_trigger_at (uint32_t slot, float velocity = 1.0f);
	void unbang_trigger_at (uint32_t slot);
	/* Stops every slot at its next quantisation point, or at once. */
	void stop_all_quantized ();
	void stop_all_immediately ();
	void stop_all (bool now) { if (now) stop_all_immediately (); else stop_all_quantized (); }

	/* ---- cue recording: 0 disabled, 1 enabled, 2 capturing */
	enum RecordState { Disabled = 0, Enabled = 1, Recording = 2 };
	RecordState record_enabled () const { return (RecordState) _record_state.load (); }
	void set_record_enabled (bool);
	/* A slot is armed to record into. */
	bool armed () const;
	/* Ends the capture under way: the recorded audio becomes the armed slot's
	 * clip and the slot is disarmed (carried out in the next process cycle). */
	void finish_recording ();
	ZELT::Signal<void ()> RecEnableChanged;
	/* GUI thread: the MIDI events the capture under way (or the last one)
	 * recorded since the last call, timed in samples from the capture's
	 * start, for a clip editor to draw as they come; empty for an audio box.
	 * What a capture records while nobody reads is dropped when the feed is
	 * full, and what an earlier capture left unread is never handed out. */
	MidiFeedBuffer const& get_gui_feed_buffer ();

	/* The next quantisation point at or after `pos` for a grid of `q`. */
	static samplepos_t quantized_position (samplepos_t pos, Temporal::BBT_Offset const& q, samplecnt_t sample_rate);

	void run (BufferSet& bufs, samplepos_t start_sample, samplepos_t end_sample, double speed, pframes_t nframes, bool result_required) override;
	/* process thread: run () would return at once (nothing plays, waits or records, nothing asked) */
	bool idle () const { return !_requests.load (std::memory_order_acquire) && _idle_rt; }
	/* process thread: run () would do nothing this cycle (idle, and no cue
	 * launched from the MIDI input) */
	bool at_rest (pframes_t nframes);

	XMLNode& state () const override;
	int set_state (XMLNode const&, int version) override;

	/* Frees what the process thread has let go of. */
	void collect_garbage ();
	/* the stretchable slots play stretched to the new tempo (nothing once
	 * the box's session has gone) */
	void tempo_map_changed ();

private:
	friend class Trigger;

	/* set after every request from outside: an idle box with nothing asked of
	 * it costs the process thread one load per cycle */
	std::atomic<bool> _requests;
	bool _idle_rt;
	void wake () { _requests.store (true, std::memory_order_release); }

	DataType _data_type;
	std::vector<TriggerPtr> _triggers;
	std::atomic<int> _stop_all_request; /* 1 quantised, 2 at once */
	std::atomic<int> _record_state;
	std::atomic<bool> _finish_request;
	std::atomic<int32_t> _playing;
	std::atomic<int32_t> _current;

	/* process thread */
	int32_t _waiting_rt; /* slot that waits to start, -1 */
	int32_t _running_rt; /* slot that plays, -1 */
	BufferSet _capture_bufs;
	bool _was_rolling;

	void process_requests (bool rolling);
	static std::atomic<Trigger*> learning_slot;
	static std::atomic<Trigger*> learnt_slot; /* bound by the process thread, not yet told */
	static std::mutex cue_port_lock;
	static std::weak_ptr<MidiPort> cue_port;
	static class AudioEngine* cue_port_engine;
	static int cue_port_users;
	static std::mutex boxes_lock;
	static std::vector<TriggerBox*> boxes; /* every box there is */
	static std::shared_ptr<MidiPort> acquire_cue_port (Session&);
	static void release_cue_port (std::shared_ptr<MidiPort>&);
	/* process thread: bindings and learning from the cue control input */
	void process_cue_input (pframes_t nframes);
	std::shared_ptr<MidiPort> _cue_port;
	/* process thread: the timeline sample of the cycle's first sample */
	samplepos_t _cycle_start = 0;
	uint32_t _rng = 0x9e3779b9u;
	uint32_t random_percent ();
	/* Renders the playing slot from `from` to `to` of the cycle, running the
	 * follow action at the end of each pass (which may start another slot). */
	void play (BufferSet&, samplecnt_t from, samplecnt_t to);
	/* Starts a pass of the slot at a cycle offset (its first pass: passes
	 * counted from 0; `at` the clip position to begin at). */
	void start_pass (Trigger&, samplecnt_t offset, samplecnt_t at, bool first);
	/* The slot the follow action of the slot leads to, or -1 to stop. */
	int32_t follow_target (Trigger&);
	void update_idle ();
	void render (Trigger&, BufferSet&, samplecnt_t from, samplecnt_t to, bool fade_tail);
	void render_midi (Trigger&, BufferSet&, samplecnt_t from, samplecnt_t to);
	/* MIDI: where in the pass an event of the clip falls, by the tempo map */
	samplecnt_t midi_event_offset (Trigger const&, int64_t ticks) const;
	/* MIDI: the patches of the clip's own, sent where it starts */
	void send_patches (Trigger&, BufferSet&, uint32_t at);
	/* MIDI: ends the notes of a slot that no longer plays */
	void end_notes (Trigger&, BufferSet&, uint32_t at);
	void capture (BufferSet&, samplepos_t start, samplepos_t end, pframes_t nframes);
	/* false when it has to wait for a later cycle */
	bool end_capture (Trigger&, bool keep);
	pframes_t _cycle_frames = 0;
	/* the live display of MIDI captures: entries written by the process
	 * thread, their type the number of the capture they belong to */
	std::unique_ptr<ZELT::RingBuffer<uint8_t>> _gui_feed_ring;
	std::atomic<uint32_t> _capture_number {0};
	MidiFeedBuffer _gui_feed;
	void feed_gui (samplecnt_t time, uint8_t const* msg, uint32_t size);
	ZELT::ScopedConnection _tempo_map_connection;
	/* A box can outlive its session (a view or a script still holds the
	 * track): once the session has gone, the box no longer answers tempo
	 * map changes or cue announcements, which would reach the session
	 * through a dangling reference. */
	ZELT::ScopedConnection _session_connection;
	std::atomic<bool> _session_gone { false };
	void session_going_away ();
	/* settings waiting for the next clip made from a region, by its ID */
	std::mutex _queued_states_lock;
	std::vector<std::pair<ZELT::ID, std::shared_ptr<Trigger::UIState>>> _queued_states;
};

} /* namespace VELMOR */
