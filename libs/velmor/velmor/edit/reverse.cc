/*
 * Writes the region's samples in reverse order into new sources, reading blocks from the end
 * towards the start and appending each one turned round, so that only one block is in memory at a
 * time.
 */
#include "velmor/edit/reverse.h"

#include <algorithm>

#include "velmor/media/audioregion.h"

using namespace VELMOR;

int
Reverse::run (std::shared_ptr<Region> r, ZELT::Progress* progress)
{
	results.clear ();
	std::shared_ptr<AudioRegion> region = std::dynamic_pointer_cast<AudioRegion> (r);
	if (!region) {
		return -1;
	}
	Region::SourceList nsrcs;
	if (make_new_sources (region, nsrcs, "reversed") != 0) {
		return -1;
	}
	const samplecnt_t len = region->length_samples ();
	const samplepos_t start = region->start_sample ();
	const samplecnt_t block = 65536;
	std::vector<Sample> buf (block);
	/* from the region's last block to its first, each block turned round */
	for (samplecnt_t done = 0; done < len;) {
		if (progress && progress->cancelled ()) {
			abandon (nsrcs);
			return -1;
		}
		const samplecnt_t n = std::min (block, len - done);
		// With start 1000 and 100000 samples, the first pass reads 65536 from 35464 and the second
		// the remaining 34464 from 1000.
		const samplepos_t from = start + len - done - n;
		for (uint32_t c = 0; c < nsrcs.size (); ++c) {
			std::shared_ptr<AudioSource> src = region->audio_source (c);
			// Whatever the read leaves unfilled is then silence, not the previous channel's
			// samples.
			std::fill (buf.begin (), buf.begin () + n, 0.f);
			src->read (buf.data (), from, n);
			std::reverse (buf.begin (), buf.begin () + n);
			std::shared_ptr<AudioSource> dst = std::dynamic_pointer_cast<AudioSource> (nsrcs[c]);
			if (!dst || dst->write (buf.data (), n) != n) {
				abandon (nsrcs);
				return -1;
			}
		}
		done += n;
		if (progress) {
			progress->set_progress ((float) done / (float) len);
		}
	}
	return finish (region, nsrcs, "reversed");
}
