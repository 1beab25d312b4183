#pragma once

#include <functional>
#include <vector>

#include "velmor/edit/filter.h"
#include "velmor/edit/timefx_request.h"

namespace VELMOR {

/* The alternative stretcher: waveform-similarity overlap-add. Each output
 * frame is taken from near its nominal place in the input where it best
 * continues the frame before, so the pitch stays while the length changes by
 * the request's time fraction; a pitch fraction other than 1 is applied by
 * stretching further and resampling. Works on the region in memory. */
class SPStretch : public Filter
{
public:
	SPStretch (Session&, TimeFXRequest&);
	int run (std::shared_ptr<Region>, ZELT::Progress* progress = 0) override;

	/* The stretch itself, over channels of one length: `out` gets
	 * llround (length × factor) samples per channel. False when stopped. */
	static bool stretch (std::vector<std::vector<float>> const& in, double factor, std::vector<std::vector<float>>& out,
	                     std::function<bool (float)> const& progress);

private:
	TimeFXRequest& _request;
};

} /* namespace VELMOR */
