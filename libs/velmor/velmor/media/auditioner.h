#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <array>

#include "noktal/patch_change.h"
#include "temporal/beats.h"
#include "zelt/ringbuffer.h"
#include "zelt/signals.h"

#include "velmor/process/buffer.h"
#include "velmor/util/types.h"

namespace VELMOR {

class Amp;
class AudioRegion;
class GainControl;
class IO;
class MidiRegion;
class PeakMeter;
class Plugin;
class PluginInfo;
class PluginInsert;
class Region;
class Session;

/* Plays one region on its own, outside the timeline, through outputs of its
 * own, at first connected as the master bus's are (the sound-file browser, the region list and the clip
 * picker preview with it). A reader thread of its own reads ahead from the
 * region (with its gain, envelope and fades); the process thread writes
 * the material to the auditioner's output ports after the routes ran,
 * through the auditioner's own gain and meter.
 *
 * A MIDI region is heard through an instrument plug-in hosted here: the
 * one chosen with set_audition_synth_info, else the first instrument the
 * plug-in manager lists. The reader thread plays the region's notes and
 * programs into it ahead of time, as it reads an audio region, and the
 * instrument's outputs take the place of the region's channels.
 *
 * The session reports the start and end of every audition through
 * Session::AuditionActive; AuditionProgress tells where it is. */
class Auditioner
{
public:
	Auditioner (Session&);
	~Auditioner ();

	/* Starts playing the region from its start (an audition already running
	 * ends first). A region with nothing to play, and a MIDI region when no
	 * instrument can be made, are refused (false). GUI thread. */
	bool audition_region (std::shared_ptr<Region>);
	/* Stops the audition (harmless when none runs). */
	void cancel_audition ();
	bool auditioning () const { return _active.load (); }
	std::shared_ptr<Region> region () const;

	/* Moves the running audition to a share (0..100) of the region. */
	void seek_to_percent (float percent);
	void seek_to_sample (samplepos_t region_offset);
	/* Region-relative position of what is heard now. */
	samplepos_t position () const { return _play_pos.load (); }
	samplecnt_t length () const { return _length.load (); }

	/* (position, length), a few times a second while an audition runs
	 * (from the auditioner's thread) */
	ZELT::Signal<void (samplecnt_t, samplecnt_t)> AuditionProgress;

	/* The patch (bank and program) chosen per MIDI channel for MIDI clips
	 * heard here: a clip put into a slot from the preview takes them
	 * along. A channel without one has none set. Non-process threads. */
	typedef Noktal::PatchChange<Temporal::Beats> PatchChange;
	bool patch_change_set (uint8_t channel) const;
	PatchChange patch_change (uint8_t channel) const;
	void set_patch_change (PatchChange const&);
	void unset_patch_change (uint8_t channel);

	/* The instrument MIDI material is heard through (none: the default
	 * synthesizer). GUI thread. */
	void set_audition_synth_info (std::shared_ptr<PluginInfo>);
	std::shared_ptr<PluginInfo> audition_synth_info () const;

	/* The instrument the last MIDI audition played through (empty before the
	 * first one, or when none could be made). */
	std::shared_ptr<Plugin> synth () const;
	/* That instrument as an insert a plug-in window can show and edit: its
	 * controls set the instrument's parameters. It is not run; a new
	 * instrument gets a new insert, the old one drops its references.
	 * Empty while there is no instrument. GUI thread. */
	std::shared_ptr<PluginInsert> synth_insert ();
	/* The instrument changed (GUI thread, after the audition that made it
	 * started). */
	ZELT::Signal<void ()> SynthChanged;
	/* While nothing is auditioned: one block of silence through the
	 * instrument, so that its window keeps showing what it does (meters,
	 * released notes). GUI thread. */
	void idle_synth_update ();
	/* how many blocks idle_synth_update ran */
	uint64_t idle_updates () const { return _idle_updates.load (); }

	/* What a gain meter binds to: the level of what is heard (a fader's
	 * control), the amplifier applying it and the meter after it, one
	 * channel per output of the master bus. */
	std::shared_ptr<GainControl> gain_control () const { return _gain_control; }
	std::shared_ptr<Amp> amp () const { return _amp; }
	std::shared_ptr<PeakMeter> peak_meter () const { return _meter; }

	/* The auditioner's own outputs ("Auditioner"): one per output of the
	 * master bus when it was made, at first connected where the master's
	 * outputs go. The routing grid offers them; the session keeps their
	 * connections. */
	std::shared_ptr<IO> output () const { return _output; }

	/* process thread: the audition into the auditioner's outputs */
	void process (pframes_t nframes);

private:
	void thread_main ();
	void stop_locked ();
	void fill ();
	/* GUI thread: the instrument for `info` (the one kept when it is the
	 * same plug-in), activated; empty when it cannot be made */
	std::shared_ptr<Plugin> load_synth (std::shared_ptr<PluginInfo>);
	/* the region's notes and programs, region-relative, in time order */
	void collect_midi (MidiRegion const&);
	/* reader: `cnt` samples of the instrument from `_read_pos` into the rings */
	void render_midi (samplecnt_t cnt);
	void configure_output (uint32_t nports);
	void make_output ();

	struct MidiEvent {
		samplepos_t time;
		uint8_t size;
		uint8_t bytes[3];
	};

	Session& _session;
	std::thread _thread;
	std::mutex _lock; /* region, rings: taken by the reader; the process thread only tries it */
	std::condition_variable _cond;
	bool _quit;

	std::shared_ptr<Region> _region;
	std::shared_ptr<AudioRegion> _audio_region;
	/* a MIDI audition: its instrument, events and where they stand */
	std::shared_ptr<Plugin> _synth;
	std::shared_ptr<PluginInfo> _synth_loaded_for;
	bool _midi;
	std::vector<MidiEvent> _events;
	std::vector<MidiEvent> _chase; /* programs re-sent after a seek */
	size_t _next_event;
	bool _notes_off_pending;
	/* the notes the instrument was given and not yet ended, per channel */
	std::array<std::array<bool, 128>, 16> _sounding {};
	MidiBuffer _midi_in;
	MidiBuffer _midi_out;
	std::vector<std::vector<float>> _synth_in;
	std::vector<std::vector<float>> _synth_out;

	/* gain and meter of what is heard; the process thread's buffers */
	std::shared_ptr<GainControl> _gain_control;
	std::shared_ptr<Amp> _amp;
	std::shared_ptr<PeakMeter> _meter;
	std::shared_ptr<IO> _output;
	BufferSet _out_bufs;
	uint32_t _out_ports;
	std::vector<std::unique_ptr<ZELT::RingBuffer<Sample>>> _rings;
	std::vector<Sample> _buf;
	samplepos_t _read_pos;

	std::atomic<bool> _active;
	std::atomic<bool> _all_read;
	std::atomic<bool> _finished;   /* set by the process thread: everything played */
	std::atomic<int64_t> _pending_seek;
	std::atomic<samplepos_t> _play_pos;
	std::atomic<samplecnt_t> _length;
	std::atomic<uint32_t> _nchans;

	struct Patch {
		bool set = false;
		uint8_t program = 0;
		int bank = -1;
	};
	std::shared_ptr<PluginInfo> _synth_info;
	/* GUI thread: the window's view of _synth */
	std::shared_ptr<PluginInsert> _synth_insert;
	std::atomic<uint64_t> _idle_updates { 0 };
	mutable std::mutex _patch_lock;
	std::array<Patch, 16> _patches;
};

} /* namespace VELMOR */
