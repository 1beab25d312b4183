#pragma once

#include <map>
#include <utility>
#include <vector>

#include "velmor/edit/filter.h"

namespace VELMOR {

/* Cuts the silent stretches out of audio regions: each region becomes the
 * pieces between its silences, over the same sources, each faded in and out
 * over `fade_length` samples. The silences are given per region as [start,
 * end) timeline samples (as AudioRegion::find_silence finds them). A region
 * without silences, or silent all through, gives no results (it stays). */
class StripSilence : public Filter
{
public:
	typedef std::vector<std::pair<samplepos_t, samplepos_t>> Silences;
	typedef std::map<std::shared_ptr<Region>, Silences> SilenceMap;

	StripSilence (Session& s, SilenceMap const& silences, samplecnt_t fade_length)
	        : Filter (s), _silences (silences), _fade_length (fade_length) {}

	int run (std::shared_ptr<Region>, ZELT::Progress* progress = 0) override;

	/* The stretches of [pos, pos + len) between the silences, as [start, end). */
	static Silences audible_pieces (samplepos_t pos, samplecnt_t len, Silences const& silences);

private:
	SilenceMap _silences;
	samplecnt_t _fade_length;
};

} /* namespace VELMOR */
