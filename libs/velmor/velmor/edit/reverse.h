#pragma once

#include "velmor/edit/filter.h"

namespace VELMOR {

/* Plays an audio region backwards: new files hold the region's stretch of
 * its sources, last sample first; the result lies where the region lay, with
 * its gain, envelope and fades. */
class Reverse : public Filter
{
public:
	explicit Reverse (Session& s) : Filter (s) {}
	int run (std::shared_ptr<Region>, ZELT::Progress* progress = 0) override;
};

} /* namespace VELMOR */
