#pragma once

#include "velmor/edit/filter.h"
#include "velmor/edit/timefx_request.h"

namespace VELMOR {

/* Stretches a MIDI region by the request's time fraction: a new source holds
 * the notes, patch changes and system-exclusive messages of the region's
 * stretch of its source, each time and note length measured from the
 * region's start and scaled by the fraction; the new region is as long as
 * the old one times the fraction. Controller data is carried over scaled too. */
class MidiStretch : public Filter
{
public:
	MidiStretch (Session&, TimeFXRequest const&);
	int run (std::shared_ptr<Region>, ZELT::Progress* progress = 0) override;

private:
	TimeFXRequest const& _request;
};

} /* namespace VELMOR */
