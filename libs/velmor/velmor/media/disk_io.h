#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "zelt/ringbuffer.h"
#include "zelt/signals.h"

#include "velmor/process/zeroed_buffer.h"
#include "velmor/media/butler.h"
#include "velmor/media/varispeed_resampler.h"
#include "velmor/process/processor.h"

namespace VELMOR {

class AudioPlaylist;
class AudioFileSource;
class MidiModel;
class MidiRegion;
class MidiSource;
class Playlist;
class Track;

/* What disk readers and writers share: one ring buffer per channel between
 * the process thread and the butler. */
class DiskIOProcessor : public Processor, public ButlerClient
{
public:
	/* Owned by its track (in its processor chain, not shown in the strip) and
	 * serviced by the session's butler, which holds it weakly. */
	DiskIOProcessor (Session&, Track&, std::string const& name);
	virtual ~DiskIOProcessor ();

	Track& track () const { return _track; }
	/* (re)makes the buffers for n channels; not while the process thread uses them */
	virtual void set_channels (uint32_t n) = 0;
	/* the channels the buffers were made for */
	uint32_t n_channels () const { return _n_channels; }
	bool display_to_user () const override { return false; }

	/* the size of a buffer in samples (the configured seconds at the session rate) */
	samplecnt_t buffer_size () const { return _buffer_size; }

protected:
	Track& _track;
	/* the session's butler, looked up once: the process thread wakes it
	 * without taking the media layer's locks */
	Butler& _butler;
	/* held only while the buffers are swapped; the process thread tries it */
	std::mutex _rings_lock;
	uint32_t _n_channels;
	samplecnt_t _buffer_size;
	samplecnt_t _chunk;
};

/* Plays the track's playlist: the butler reads ahead from the playlist into
 * the buffers, the process thread takes one cycle at a time from them.
 * Playing backwards (a negative speed) the butler reads the playlist
 * backwards from the playhead, so the buffers hold the material in the
 * order it is heard; a cycle from `start` back to `end` plays the samples
 * start-1 down to end. */
class DiskReader : public DiskIOProcessor
{
public:
	DiskReader (Session&, Track&, std::string const& name);
	~DiskReader ();

	/* buffers of "playback-buffer-seconds" at the session rate (at least 8192 samples) */
	void set_channels (uint32_t n) override;
	/* GUI thread: plays `pl` from now on (the buffers are read again from it); 0.
	 * playlist () may be read from any thread */
	int use_playlist (std::shared_ptr<Playlist>);
	std::shared_ptr<Playlist> playlist () const { return std::atomic_load (&_playlist); }

	/* Writes the material for [start, end) into the audio buffers (replacing
	 * them); silence while the transport stands or the buffers are not ready. */
	void run (BufferSet&, samplepos_t start, samplepos_t end, double speed, pframes_t nframes, bool result_required) override;

	/* As run, but adds the material to what the buffers hold (the input):
	 * cue monitoring hears both. */
	void run_adding (BufferSet&, samplepos_t start, samplepos_t end, double speed, pframes_t nframes);

	/* Re-reads from the current position (the playlist changed) */
	void refill ();
	/* Prepares the buffers for playback forwards from `pos` (done by the butler) */
	void seek (samplepos_t pos);
	/* True when the buffers hold material for playing forwards from `pos` (a
	 * MIDI reader: when its events are built) */
	bool ready_at (samplepos_t pos) const;
	/* While the transport stands and the track hears its input instead: have
	 * the butler get the buffers ready to play from `start` (process thread;
	 * asks even while another thread holds the buffers). */
	void prepare_position (samplepos_t start);
	/* process thread, the transport standing at `start`: a cycle of the
	 * reader gives silence and has nothing to ask (ready or asked for from
	 * there, no note left on) */
	bool standing_silent (samplepos_t start) const { return _sounding.load (std::memory_order_relaxed) == 0 && ready_or_asked_at (start); }

	/* the butler thread: reads ahead (or seeks) as the process thread asked */
	bool butler_work () override;

	/* ran out of buffered material while playing */
	static ZELT::Signal<void (DiskReader*)> Underrun;

	/* Tests: called on the process thread each time a freewheeling cycle
	 * was answered by the butler, before it takes the buffers again (where
	 * another thread may remake them). */
	static void (*freewheel_wait_hook) (DiskReader&);
	/* Tests: called on the butler thread when it has taken a request and
	 * holds the buffers' lock (cycles meanwhile find them taken) */
	static void (*request_taken_hook) (DiskReader&);
	/* Tests: called on the process thread, the buffers' lock held, once a
	 * cycle has given channel c's material back to the butler (before the
	 * next channel's) */
	static void (*channel_played_hook) (DiskReader&, size_t c);
	/* Tests: called on the butler thread once it has made a loop's jump
	 * (the buffers are to go on at the loop's start after its end), before
	 * it reads the material on either side of it */
	static void (*loop_jump_hook) (DiskReader&);
	/* Tests: called on the process thread, the buffers' lock held, when a
	 * cycle that wraps at the loop's end is about to look for the jump */
	static void (*wrap_hook) (DiskReader&);
	/* how often playback ran out of buffered material */
	uint32_t underruns () const { return _underruns.load (); }
	/* Tests: the buffers hold material read in this direction, for
	 * wherever playback last asked; and the cycles played from what was
	 * played before (the history) while the buffers were read for a new
	 * direction (looping forwards: with the jump back at the loop's end in
	 * them, where the transport has it still to come) */
	bool buffers_ready (bool reverse) const;
	uint64_t history_cycles () const { return _history_cycles.load (); }
	/* the material the buffers hold now, in samples */
	size_t buffered () const;
	/* While the track stands the buffers are filled only this far: what a
	 * start plays while the butler's first round after it reads on for
	 * every track (a quarter of a second, at least four of the engine's
	 * cycles); once it plays they fill to their size. A large session
	 * standing holds little. */
	samplecnt_t standing_fill () const;
	/* Once it plays, the buffers hold what the butler needs to stay ahead
	 * of the track: they begin with room for twice the standing fill and
	 * double, up to the playback buffer's size, where the butler comes late
	 * for them (grow_if_short): a large session's readers need a fraction
	 * of the whole. The samples they can hold now, and how much room the
	 * butler waits for before it reads on (a quarter of that, at most the
	 * reading step). */
	samplecnt_t buffer_reach () const;
	samplecnt_t refill_step () const;
	/* Freewheeling waits for the butler that ran out of time instead of
	 * ending when the material was there or the buffers were being remade
	 * (each one a cycle that blocked everything for seconds). */
	uint64_t freewheel_waits_timed_out () const { return _timed_out_waits.load (); }

	/* MIDI: the events of the playlist, in timeline samples (rebuilt by the
	 * butler when the playlist or a region's model changes) */
	struct MidiEvent {
		samplepos_t time;
		uint32_t offset; /* into data */
		uint32_t size;
	};
	struct MidiCache {
		std::vector<MidiEvent> events;
		std::vector<uint8_t> data;
		/* per controller (status and channel, and the number of a control
		 * change): the indices of its events, in time order; what playback
		 * sends after a locate so the instrument starts in the right state */
		std::vector<std::vector<uint32_t>> chase;
		/* every note, by its start: what a locate into the middle of one
		 * plays again ("midi-chase"); the longest bounds the search back */
		struct Note {
			samplepos_t on;
			samplepos_t off;
			uint8_t bytes[3];
		};
		std::vector<Note> notes;
		samplecnt_t longest_note = 0;
	};
	/* process thread: ends the notes playback left on (the track went over to its input) */
	void end_notes (BufferSet&);
	/* the notes a MIDI playback holds on */
	size_t sounding_notes () const { return _sounding.load (); }

private:
	void playlist_changed ();
	void rebuild_midi_cache ();
	void midi_run (BufferSet&, samplepos_t start, samplepos_t end, double speed, pframes_t nframes, bool replace);
	void resolve_notes (BufferSet&, uint32_t at, bool replace);
	/* with "midi-panic-when-looping": the panic messages at the jump back to a loop's start */
	void loop_panic (BufferSet&, uint32_t at, bool replace);
	/* the last cycle ended exactly at the loop's end (the jump comes with the next) */
	bool _loop_ended = false;
	/* the events of [start, end) into the cycle from `offset`, their distances times `scale` */
	void play_midi_span (BufferSet&, samplepos_t start, samplepos_t end, uint32_t offset, bool replace, double scale = 1.0);
	void chase_controllers (BufferSet&, samplepos_t pos, uint32_t at, bool replace);
	/* with "midi-chase" and the track's own chase on: the notes that began
	 * before `pos` and still sound there start at `at` */
	void chase_notes (BufferSet&, samplepos_t pos, uint32_t at, bool replace);
	static void add_region_controllers (MidiRegion const&, MidiModel const&, std::function<void (samplepos_t, std::vector<uint8_t>&&)> const&);

	std::shared_ptr<MidiCache> _midi_cache;      /* swapped under _rings_lock */
	std::atomic<bool> _midi_dirty {false};
	bool _adding = false; /* process thread: run_adding is running */
	samplepos_t _midi_expected = -1;
	uint8_t _notes_on[16][128] = {};
	std::atomic<size_t> _sounding {0};
	ZELT::ScopedConnectionList _model_connections;

	std::shared_ptr<Playlist> _playlist;
	std::vector<std::unique_ptr<ZELT::RingBuffer<Sample>>> _rings;
	std::atomic<bool> _valid;
	std::atomic<int64_t> _pending_seek;
	std::atomic<int64_t> _read_pos;
	std::atomic<bool> _refill_requested;
	/* the direction the buffers were read in (set by the butler with the
	 * buffers' lock held) and that of the seek asked for (written before
	 * _pending_seek) */
	std::atomic<bool> _rings_reverse {false};
	std::atomic<bool> _pending_reverse {false};
	/* the direction playback last went (process thread) */
	std::atomic<bool> _play_reverse {false};
	void ask_seek (samplepos_t pos, bool reverse);
	bool rings_ready (samplepos_t start, bool reverse, size_t wanted, size_t& skip) const;
	/* Process thread: the material the last cycles played, by timeline
	 * position, [_hist_lo, _hist_hi) of it, in slots pos & (history_size - 1).
	 * When the direction changes the material just played is what comes
	 * next: these cycles play it while the butler reads in the new direction. */
	static const samplecnt_t history_size = 32768;
	/* swapped under _history_lock (the process thread tries it); made by the
	 * butler once the track plays */
	std::vector<std::vector<Sample>> _history;
	/* process thread: the last cycle moved the transport (or freewheeled) */
	std::atomic<bool> _moving {false};
	std::mutex _history_lock;
	bool play_history (BufferSet&, samplepos_t start, bool reverse, size_t wanted, bool vari, samplecnt_t advance, pframes_t nframes);
	samplepos_t _hist_lo = 0;
	samplepos_t _hist_hi = 0;
	std::atomic<bool> _history_stale {false};
	/* the butler has made the history for the buffers there are now */
	std::atomic<bool> _history_made {false};
	/* the history plays while the buffers are read for its end: they may
	 * then be taken up a little way in */
	bool _handover = false;
	std::atomic<uint64_t> _history_cycles {0};
	void keep_history (samplepos_t start, bool reverse, size_t n);
	bool history_covers (samplepos_t start, bool reverse, size_t n) const;
	/* Each channel's vari-speed interpolation, at the ports' resampler
	 * quality; it keeps what the cycle before played. A set is made for the
	 * channels, the quality and the engine's cycle outside the process
	 * thread (make_varispeed: the channels' setup, a change of the quality
	 * or of the cycle's length) and handed over in _varispeed_ready; the
	 * process thread takes it up at the start of a cycle and leaves the one
	 * it played before in _varispeed_done for whoever makes the next set
	 * (or the butler) to delete. */
	struct VarispeedSet {
		std::vector<VarispeedResampler> channels;
	};
	std::unique_ptr<VarispeedSet> _varispeed; /* process thread */
	std::atomic<VarispeedSet*> _varispeed_ready {nullptr};
	std::atomic<VarispeedSet*> _varispeed_done {nullptr};
	/* held while a set is made; never by the process thread */
	std::mutex _varispeed_lock;
	uint32_t _varispeed_channels = 0;
	pframes_t _varispeed_cycle = 0;
	ZELT::ScopedConnectionList _varispeed_connections;
	void make_varispeed (uint32_t channels, pframes_t cycle);
	void drop_done_varispeed ();
	/* process thread: the channel's interpolation, none beyond the set's
	 * channels (channel 0 first takes up a set made since) */
	VarispeedResampler* varispeed (size_t channel);
	bool read_backwards (AudioPlaylist*, samplecnt_t cnt);
	/* the read-ahead went from _wrap_at (a loop end) on at _wrap_to (its start); -1: no jump in the buffers */
	std::atomic<int64_t> _wrap_at {-1};
	std::atomic<int64_t> _wrap_to {-1};
	/* The loop's fade-out before _fade_out_at (over _fade_out_len) is the
	 * process thread's to make as it plays that stretch: the buffers hold it
	 * as read while no loop played. -1: none. */
	std::atomic<int64_t> _fade_out_at {-1};
	std::atomic<int64_t> _fade_out_len {0};
	/* looping forwards, the jump in the buffers is not the loop's (the loop
	 * was moved since it was read) */
	bool holds_old_loop_jump () const;
	/* butler: takes back what the old range put in the buffers, from where
	 * it parts from what the loop plays now (the read goes on from there);
	 * true when it did */
	bool take_back_old_loop_jump ();
	samplepos_t _file_pos;
	/* _file_pos as others may see it (the butler sets it) */
	std::atomic<int64_t> _read_end {0};
	/* Looping forwards: the buffers hold what follows the loop's end
	 * straight on (read while no loop played) though the transport has the
	 * loop's end still to come, and so the jump back still to be made
	 * there. `upto`: where the read-ahead has got to. */
	bool straight_past_loop_end (samplepos_t upto) const;
	/* butler: takes that material back from the buffers (the read goes on
	 * from the loop's end, where it makes the jump; a fade-out before the
	 * end is left to the process thread); true when it did */
	bool take_back_past_loop_end ();
	/* butler: the buffers are to grow to _grow_to (some could not yet);
	 * the count of dry cycles at its last look */
	void grow_if_short (bool just_sought);
	bool _grow_wanted = false;
	size_t _grow_to = 0;
	uint32_t _underruns_seen = 0;
	std::vector<Sample*> _read_ptrs; /* butler: where each channel's read goes */
	ZeroedBuffer _cue_buf; /* process thread: the input while cue monitoring */
	std::atomic<uint32_t> _underruns;
	std::atomic<bool> _underrun_pending;
	/* freewheeling (no deadline) the process thread waits for the butler
	 * instead of running dry */
	bool wait_for_material (pframes_t nframes);
	bool wait_until_ready (std::unique_lock<std::mutex>& rings, samplepos_t pos);
	template <typename Done, typename GiveUp>
	bool wait_for_butler (Done const& done, GiveUp const& give_up);
	bool ready_or_asked_at (samplepos_t start) const;
	void standing_at (samplepos_t start);
	std::mutex _refill_lock;
	std::condition_variable _refilled;
	std::atomic<bool> _waiting_for_refill {false};
	std::atomic<uint64_t> _timed_out_waits {0};
	/* set_channels is about to swap the buffers */
	std::atomic<bool> _remaking {false};
	std::mutex _butler_lock;
	ZELT::ScopedConnectionList _playlist_connections;
};

/* Records the track's input: the process thread writes into the buffers,
 * the butler writes them to new files; when the capture ends the takes
 * become regions of the track's playlist. */
class MidiFeedBuffer;

class DiskWriter : public DiskIOProcessor
{
public:
	DiskWriter (Session&, Track&, std::string const& name);
	~DiskWriter ();

	void set_channels (uint32_t n) override;
	/* The capture buffers, made the first time the track is armed (a track
	 * that never records holds none) and kept from then on. Not the process
	 * thread; before the arming shows to it. */
	void prepare_to_record ();
	/* the capture buffers exist (the track was armed once) */
	bool has_capture_buffers () const;

	void run (BufferSet&, samplepos_t start, samplepos_t end, double speed, pframes_t nframes, bool result_required) override;
	/* the butler thread: writes what was captured and finishes the captures that ended */
	bool butler_work () override;

	/* a capture runs now */
	bool capturing () const { return _capturing.load (); }
	/* The sources of the last finished capture */
	std::vector<std::shared_ptr<AudioFileSource>> last_capture_sources () const;
	/* The MIDI file of the last finished capture of a MIDI track */
	std::shared_ptr<MidiSource> last_midi_capture_source () const;
	/* MIDI track: the file the running capture is written to, or the next
	 * capture will be (made when first asked for); GUI thread or butler */
	std::shared_ptr<MidiSource> midi_write_source ();
	/* MIDI track: the events recorded since the last call, for the GUI's
	 * live display (single reader: the GUI thread) */
	void read_gui_feed (MidiFeedBuffer&);
	/* Audio: the file channel n of the running capture is written to, or
	 * null (none made yet: the butler makes them with the capture's first
	 * material; or no capture runs). Every pass of a loop writes on in the
	 * same files. Any thread. While the butler writes into them, each file
	 * reports the range it gained through its PeakRangeReady (butler
	 * thread). */
	std::shared_ptr<AudioFileSource> write_source (uint32_t n) const;
	/* The passes of the running (or last) capture: how many have begun,
	 * where pass n began on the timeline and how much of it was captured
	 * (the last one still growing while the capture runs). Any thread;
	 * 0 for a pass that has not begun. */
	size_t capture_pass_count () const;
	samplepos_t capture_pass_start (size_t n) const;
	samplecnt_t captured_in_pass (size_t n) const;
	/* What can still be recorded (free space of the capture folder), in samples */
	samplecnt_t available_capture_duration () const;
	/* Where the last capture started and how long it ran */
	samplepos_t capture_start_sample () const { return _capture_start.load (); }
	samplecnt_t capture_captured () const { return _captured.load (); }
	/* Where the running capture began and where it has got to (its start while none runs) */
	samplepos_t current_capture_start () const { return _capture_start.load (); }
	samplepos_t current_capture_end () const { return _capture_start.load () + (_capturing.load () ? _captured.load () : 0); }
	/* why the last write to disk failed (empty when none did) */
	std::string write_error () const;

	/* A capture runs, or one that ended has still to become regions */
	bool capture_unfinished () const { return _capturing.load () || _finished_count.load () < _capture_ends.load (); }
	/* Waits until a finished capture has become regions */
	bool wait_until_finished (int timeout_ms = 5000);
	/* The engine halted (no process cycle runs any more): the running capture
	 * ends where the last cycle left it, as the next cycle of a stop would
	 * have ended it, and the butler finishes it. Only while no process thread runs. */
	void end_capture_after_halt ();

	/* The running capture as a crash would leave it (its files, the takes
	 * begun so far, the MIDI taken so far), as a "Capture" node for the
	 * pending state; none while no capture runs. Any thread. */
	XMLNode* pending_capture_state () const;
	/* Held while a pending state is put together (the session's state and
	 * the running captures) and while an ending capture's takes go from the
	 * pending state into their playlists: a pending state then holds a take
	 * either as under way or as regions, never neither. Any thread; the
	 * butler may take it again inside (a save from a handler). */
	static std::recursive_mutex& take_handover_lock ();
	/* Loading: puts the takes a "Capture" node of a pending state names in
	 * the playlist at their positions, as far as their files hold material
	 * (audio) or the node its events (MIDI); what became of them in
	 * `report`. The number of takes placed. */
	size_t recover_capture (XMLNode const&, std::string& report);

	static ZELT::Signal<void (DiskWriter*)> Overrun;
	/* the disk could not take the data: recording stopped; the text says why,
	 * then the track's name (the writer is not to be used past the call) */
	static ZELT::Signal<void (DiskWriter*, std::string, std::string)> WriteFailed;
	ZELT::Signal<void ()> CaptureFinished;

private:
	struct Segment {
		samplepos_t timeline_start;
		samplecnt_t length;
	};
	/* where a take of the running capture begins on the timeline and in its
	 * files: the process thread publishes them (count last), the pending
	 * state reads them */
	struct LiveTake {
		std::atomic<int64_t> timeline_start {0};
		std::atomic<int64_t> offset {0};
	};
	static constexpr size_t max_live_takes = 1024;
	/* made with the capture buffers, under the buffers' lock (none until the
	 * track is first armed: no capture starts without them) */
	std::unique_ptr<LiveTake[]> _live_takes;
	std::atomic<size_t> _live_count {0};
	std::atomic<uint32_t> _live_seq {0};
	size_t _live_count_told = 0; /* butler: the takes the session last heard of */
	void publish_take (samplepos_t from);
	/* under _lock: the files of the running capture (butler-made) */
	std::vector<std::string> _live_files;
	uint32_t _live_files_seq = 0;
	/* under _lock: a capture the session has not got yet (files made, or
	 * MIDI begun), and MIDI of it drained since the session last heard */
	bool _live_open = false;
	bool _midi_grew = false;
	/* The process thread hands the butler each capture through two queues:
	 * a record when it begins (before any of its material) and one when it
	 * ends (after all of it, its segments queued just before). */
	struct CaptureBegin {
		uint32_t seq;
		samplepos_t start;
		uint64_t cycle;
	};
	struct CaptureEnd {
		uint32_t seq;
		uint32_t n_segments;
		uint64_t ring_mark; /* samples written to each buffer up to the end */
	};
	/* process thread */
	void capture_part (BufferSet&, samplepos_t from, samplecnt_t skip, samplecnt_t take);
	void end_capture ();
	/* butler */
	bool take_capture_begin ();
	bool take_capture_end ();
	void write_from_rings (size_t cnt);
	void finish_capture ();
	void finish_midi_capture ();
	/* the takes of a capture in `srcs`, laid end to end in them from `start`:
	 * regions of the playlist as far as the files hold material (a
	 * recovered capture is no undo step nor the last capture) */
	samplecnt_t place_takes (std::vector<std::shared_ptr<AudioFileSource>> const& srcs, std::vector<Segment> const& segs, bool recovered);
	void drain_midi ();
	int make_sources ();
	/* the session's cue markers added while recording that fall inside the
	 * ending capture's takes, each with the take it falls in (every pass of
	 * a loop holds the positions of the loop) and its distance from the
	 * take's start, in samples */
	struct TakeMarker {
		std::string name;
		size_t take;
		samplecnt_t offset;
	};
	std::vector<TakeMarker> pending_cue_markers_in (std::vector<Segment> const&) const;

	/* Xruns during a capture: the process thread sees the engine's count
	 * grow and queues where the capture had got to in its files; the
	 * butler gives the positions of an ending capture to its files */
	struct XrunNote {
		uint32_t seq;
		samplepos_t in_files;
	};
	ZELT::RingBuffer<XrunNote> _xrun_queue;
	uint32_t _xruns_seen = 0; /* process thread */
	std::vector<XrunNote> _xrun_notes; /* butler: taken from the queue, not yet given */
	void note_xruns (); /* process thread, at the start of a cycle */
	std::vector<samplepos_t> take_xruns_of (uint32_t seq); /* butler */

	/* MIDI capture: the process thread writes (time, capture, segment, size,
	 * bytes) records, the butler collects them until their capture ends */
	struct CapturedMidi {
		samplepos_t time;
		uint32_t seq;
		uint32_t segment;
		std::vector<uint8_t> bytes;
	};
	bool _midi;
	std::unique_ptr<ZELT::RingBuffer<uint8_t>> _midi_ring;
	/* the live feed: the process thread writes whole entries, the GUI
	 * reads them; the butler tells the GUI that some came in */
	std::unique_ptr<ZELT::RingBuffer<uint8_t>> _gui_feed;
	std::atomic<bool> _gui_feed_pending {false};
	samplecnt_t _since_feed_notice = 0;
	std::shared_ptr<MidiSource> _midi_write_source; /* under _lock */
	uint32_t _write_source_seq = 0;
	void prepare_midi_write_source ();
	void announce_gui_feed ();
	std::vector<CapturedMidi> _midi_captured; /* under _lock
	 * the captured events of one capture become the notes, controllers and
	 * regions of `src`, a region per segment */
	void place_midi_takes (std::shared_ptr<MidiSource> src, std::vector<CapturedMidi> const& evs, std::vector<Segment> const& segs, samplepos_t start, uint64_t cycle, bool recovered);
	std::shared_ptr<MidiSource> _last_midi_source;

	std::vector<std::unique_ptr<ZELT::RingBuffer<Sample>>> _rings;
	bool _rings_wanted = false; /* under _lock: armed once, so the buffers exist */
	void make_capture_buffers (); /* under _lock */
	std::vector<std::shared_ptr<AudioFileSource>> _sources;
	/* under _lock: _sources as others may see them */
	std::vector<std::shared_ptr<AudioFileSource>> _write_sources;
	std::vector<std::shared_ptr<AudioFileSource>> _last_sources;
	std::atomic<bool> _capturing;
	std::atomic<bool> _failed;
	std::atomic<samplepos_t> _capture_start;
	std::atomic<samplecnt_t> _captured;
	std::atomic<uint64_t> _capture_cycle;
	/* process thread: where the next cycle continues the capture, the
	 * segments (loop passes) of the running capture, its number and the
	 * samples written to each buffer (the segments' room is reserved with
	 * the capture buffers) */
	samplepos_t _expected;
	std::vector<Segment> _segments;
	uint32_t _capture_seq;
	uint64_t _ring_written;
	ZELT::RingBuffer<CaptureBegin> _begin_queue;
	ZELT::RingBuffer<CaptureEnd> _end_queue;
	ZELT::RingBuffer<Segment> _segment_queue;
	/* butler: the capture whose material it writes, the end it finishes,
	 * and the samples taken from each buffer */
	CaptureBegin _current;
	bool _have_current;
	CaptureEnd _ending;
	bool _have_ending;
	std::vector<Segment> _ending_segments;
	uint64_t _ring_read;
	/* what a flush writes from (memory once a capture uses it) */
	ZeroedBuffer _write_buf;
	mutable std::mutex _lock;
	std::string _write_error;
	std::atomic<uint64_t> _finished_count;
	std::atomic<uint64_t> _capture_ends;
	std::atomic<bool> _overrun_pending;
};

} /* namespace VELMOR */
