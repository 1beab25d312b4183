#pragma once

#include <cstdint>

#include "temporal/types.h"

#include "velmor/media/import_status.h"

namespace VELMOR {

/* What a time-stretch or pitch shift asks of its filter, and the state the
 * worker thread running it and the GUI share (done, cancel, progress). */
class TimeFXRequest : public InterThreadInfo
{
public:
	TimeFXRequest () {}

	/* new length over old length */
	Temporal::ratio_t time_fraction;
	/* frequency factor; 1 keeps the pitch */
	float pitch_fraction = 1.0f;
	/* the Rubber Band stretcher's option bits */
	uint32_t opts = 0;
	/* 1: stretch with SPStretch instead of RBStretch */
	int use_alternative_stretcher = 0;
};

} /* namespace VELMOR */
