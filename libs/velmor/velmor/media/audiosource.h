#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "zelt/event_loop.h"
#include "zelt/progress.h"
#include "zelt/signals.h"

#include "waveview/peak_source.h"

#include "velmor/media/source.h"

namespace VELMOR {

typedef VelmorWaveView::PeakData PeakData;

/* One channel of audio. Reading and writing are sample accurate; peaks (min
 * and max per block of samples) are kept in a peak file of the session and
 * built in the background. */
class AudioSource : public Source
{
public:
	static const samplecnt_t samples_per_file_peak = 256;

	/* a new source; one from its saved state. Made by SourceFactory */
	AudioSource (Session&, std::string const& name, Flag flags = Flag (0));
	AudioSource (Session&, XMLNode const&);
	virtual ~AudioSource ();

	/* the length at the tempo map in use, its rate and its channels (one: a source
	 * is one channel of a file) */
	samplecnt_t length_samples () const { return _length.samples (); }
	virtual float sample_rate () const = 0;
	virtual uint32_t n_channels () const { return 1; }

	/* Reads `cnt` samples from `start` (source-relative); past the end the
	 * rest stays untouched. Returns the number of samples read. Any thread. */
	samplecnt_t read (Sample* dst, samplepos_t start, samplecnt_t cnt) const;
	/* Appends to a writable source. Returns the number written (less when
	 * the disk is full or the file broke; see write_error()). */
	samplecnt_t write (Sample const* src, samplecnt_t cnt);
	std::string write_error () const { return _write_error; }

	/* Peaks. `peaks_ready` answers true when the peaks can be read now;
	 * otherwise `slot` is called (from any thread, or through `loop`) once
	 * they are, through a connection stored in *connection (owned by the
	 * caller). */
	bool peaks_ready (std::function<void ()> slot, ZELT::ScopedConnection** connection, ZELT::EventLoop* loop) const;
	bool peaks_built () const { return _peaks_built.load (); }
	/* Fills npeaks entries covering [start, start + cnt): entry i holds the
	 * extremes of samples_per_visual_peak samples. Returns 0, or -1 when the
	 * data could not be read. */
	int read_peaks (PeakData* peaks, samplecnt_t npeaks, samplepos_t start, samplecnt_t cnt, double samples_per_visual_peak) const;

	/* where its peak file lies: "<id>.peak" in the session's peak folder */
	std::string peak_path () const;
	/* Loads a valid peak file or queues a build (async) / builds now. */
	int setup_peakfile (bool async);
	/* Builds the peak data by reading the whole source. Returns 0, -1 when
	 * the source could not be read or the build was cancelled. */
	int build_peaks (ZELT::Progress* p = 0);
	void cancel_peak_build () { _cancel_peak_build = true; }
	/* Takes the peaks of a valid peak file; false when there is none. */
	bool load_peakfile ();

	/* The largest absolute sample value in [start, start + cnt). A progress
	 * reporter's cancel() stops the scan: the result is then -1. */
	double maximum_amplitude (samplepos_t start, samplecnt_t cnt, ZELT::Progress* p = 0) const;

	mutable ZELT::Signal<void ()> PeaksReady;
	ZELT::Signal<void (samplepos_t, samplepos_t)> PeakRangeReady;

	/* Peak files are built at all (off for tools and tests that never draw). */
	static bool _build_peakfiles;
	/* Missing peak files are built when a session loads. */
	static bool _build_missing_peakfiles;

	/* Transients (onsets) the background analysis found in it, as positions
	 * in it, at a sensitivity (percent, "transient-sensitivity") over its
	 * length then. Kept here and in "<id>.onsets" in the session's analysis
	 * folder. */
	struct Onsets {
		float sensitivity = -1.f;
		samplecnt_t length = -1;
		std::vector<samplepos_t> positions;
	};
	/* What was found, when it was found at `sensitivity` over the length the
	 * source has now: from memory, or (once) from its analysis file. Any thread. */
	bool analysed_transients (float sensitivity, std::vector<samplepos_t>&) const;
	/* whether an analysis is known (in memory or in its file) that no longer fits */
	bool stale_analysis (float sensitivity) const;
	/* keeps what the analysis found and writes its analysis file; false when
	 * the file could not be written (what was found is kept all the same) */
	bool set_analysed_transients (Onsets const&);
	/* where its analysis file lies */
	std::string analysis_file () const;
	/* the analysis finished (from the analysis thread) */
	ZELT::Signal<void ()> TransientsAnalysed;

	/* a capture into it ended: its peaks are built in the background (peaks_ready
	 * tells when) */
	void mark_streaming_write_completed () override;

protected:
	/* The file access of a source, called by read and write with the source's lock
	 * held: `cnt` samples from `start` into `dst` (0 past the end), or appended from
	 * `src`. Returns how many were read or written. The butler's thread, an import
	 * or an export; never the process thread (they touch files). */
	virtual samplecnt_t read_unlocked (Sample* dst, samplepos_t start, samplecnt_t cnt) const = 0;
	virtual samplecnt_t write_unlocked (Sample const* src, samplecnt_t cnt) = 0;
	/* modification time of the underlying data, 0 when unknown */
	virtual time_t data_mtime () const { return 0; }

	void update_length (samplecnt_t len);
	int write_peakfile () const;

	mutable std::mutex _io_lock;
	std::string _write_error;

	mutable std::shared_mutex _peak_lock;
	std::vector<PeakData> _peaks;
	std::atomic<bool> _peaks_built;
	std::atomic<bool> _cancel_peak_build;

private:
	/* the analysis in memory, its file read at most once */
	void load_analysis () const;
	mutable std::mutex _onset_lock;
	mutable Onsets _onsets;
	mutable bool _onsets_looked_up = false;
};

} /* namespace VELMOR */
