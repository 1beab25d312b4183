#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zelt/progress.h"

#include "velmor/media/region.h"

namespace VELMOR {

class AudioRegion;
class Session;
class TimeFXRequest;

/* An operation that computes new regions from a region: reversing, stripping
 * silence, stretching, shifting the pitch. `run` leaves what it made in
 * `results` (the first takes the place of the region, the others go beside
 * it) and returns 0, or non-zero when it failed or was cancelled, with
 * everything it made taken away again. New audio is written to new files
 * in the session's sound folder, so that the session keeps it.
 * GUI thread or one worker thread per filter; never the process thread. */
class Filter
{
public:
	virtual ~Filter () {}

	virtual int run (std::shared_ptr<Region>, ZELT::Progress* progress = 0) = 0;

	std::vector<std::shared_ptr<Region>> results;

protected:
	explicit Filter (Session& s) : _session (s) {}

	/* One new, empty, writable mono file per channel of `region`, named after
	 * it with `suffix`, made known to the session; -1 when one cannot be made
	 * (none are left then). */
	int make_new_sources (std::shared_ptr<Region> region, Region::SourceList& nsrcs, std::string const& suffix);
	/* Closes the new files and adds a region over all of each to `results`,
	 * taking over the properties of `region` but its name, start and length;
	 * placed at `region`'s position unless `position` says otherwise. */
	int finish (std::shared_ptr<Region> region, Region::SourceList& nsrcs, std::string const& suffix, Temporal::timepos_t const* position = 0);
	/* The region of [start, start + length) of files that `finish` already
	 * closed (the later pieces of one run), added to `results`. */
	std::shared_ptr<Region> add_piece (std::shared_ptr<Region> region, Region::SourceList const& nsrcs, samplepos_t start, samplecnt_t length,
	                                   samplepos_t position, std::string const& name);
	/* Takes away files that are not to be kept (a failed or cancelled run). */
	static void abandon (Region::SourceList& nsrcs);
	/* what `run` does with everything it made when it gives up */
	void discard_results ();
	/* `r` as the audio region a stretch or pitch shift by `request` works on:
	 * null when it is not audio, has no channels, or a ratio of the request
	 * is not usable (outside 0 to 1000, told as an error) */
	static std::shared_ptr<AudioRegion> region_for_timefx (std::shared_ptr<Region> const& r, TimeFXRequest const& request);

	Session& _session;
};

} /* namespace VELMOR */
