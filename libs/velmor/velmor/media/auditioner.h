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

#include "velmor/util/types.h"

namespace VELMOR {

class AudioRegion;
class PluginInfo;
class Region;
class Session;

/* Plays one region on its own, outside the timeline, through the outputs of
 * the master bus (the sound-file browser, the region list and the clip
 * picker preview with it). A reader thread of its own reads ahead from the
 * region (with its gain, envelope and fades); the process thread adds the
 * material to the master's output ports after the routes ran.
 *
 * The session reports the start and end of every audition through
 * Session::AuditionActive; AuditionProgress tells where it is. */
class Auditioner
{
public:
	Auditioner (Session&);
	~Auditioner ();

	/* Starts playing the region from its start (an audition already running
	 * ends first). Regions that hold no audio are refused (false). */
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

	/* process thread: adds the audition to the master's outputs */
	void process (pframes_t nframes);

private:
	void thread_main ();
	void stop_locked ();
	void fill ();

	Session& _session;
	std::thread _thread;
	std::mutex _lock; /* region, rings: taken by the reader; the process thread only tries it */
	std::condition_variable _cond;
	bool _quit;

	std::shared_ptr<AudioRegion> _region;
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
	mutable std::mutex _patch_lock;
	std::array<Patch, 16> _patches;
};

} /* namespace VELMOR */
