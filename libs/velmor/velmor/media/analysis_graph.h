#pragma once

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "zelt/signals.h"

#include "audiographer/export_analysis.h"
#include "velmor/util/timeline_range.h"
#include "velmor/util/types.h"

namespace VELMOR {

class AudioPlaylist;
class AudioRegion;
class Route;
class Session;

/* Loudness, levels and spectrum of regions or of time ranges of a track's
 * playlist, measured offline (on the calling thread) as an export would.
 * Each analysed item adds one named result. */
class AnalysisGraph
{
public:
	/* one per analysis, used in one thread at a time; results are
	 * shared pointers the caller may keep */
	AnalysisGraph (Session*);
	~AnalysisGraph ();

	/* `raw`: the source material without the region's gain, envelope and fades */
	void analyze_region (std::shared_ptr<AudioRegion>, bool raw = false);
	/* every range of the track's playlist, each a result of its own */
	void analyze_range (std::shared_ptr<Route>, std::shared_ptr<AudioPlaylist>, std::list<TimelineRange> const&);

	typedef std::map<std::string, ExportAnalysisPtr> AnalysisResults;
	/* by item name (the region's, or the track's with the range) */
	AnalysisResults const& results () const { return _results; }

	/* stops the running analysis; later ones do nothing */
	void cancel () { _canceled = true; }
	bool canceled () const { return _canceled.load (); }

	/* the work announced for the progress (samples); 0 counts only what was done */
	void set_total_samples (samplecnt_t n) { _samples_total = n; }
	/* (done, total) samples, from the calling thread */
	ZELT::Signal<void (samplecnt_t, samplecnt_t)> Progress;

private:
	Session* _session;
	std::atomic<bool> _canceled;
	samplecnt_t _samples_read;
	samplecnt_t _samples_total;
	AnalysisResults _results;

	void add_result (std::string name, ExportAnalysisPtr);
	void progress (samplecnt_t n);
};

} /* namespace VELMOR */
