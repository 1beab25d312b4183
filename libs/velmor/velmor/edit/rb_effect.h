#pragma once

#include <string>

#include "velmor/edit/filter.h"
#include "velmor/edit/timefx_request.h"

namespace VELMOR {

/* Stretches and shifts an audio region through the Rubber Band library, in
 * its offline mode, by the request's time and pitch fractions with the
 * request's option bits: the result, in new files, is the region's length
 * times the time fraction. Stops (and keeps nothing) when the request or
 * the progress is cancelled. */
class RBEffect : public Filter
{
public:
	int run (std::shared_ptr<Region>, ZELT::Progress* progress = 0) override;

protected:
	RBEffect (Session&, TimeFXRequest&, std::string const& suffix);

	TimeFXRequest& _request;
	std::string _suffix;
};

} /* namespace VELMOR */
