#pragma once

#include <memory>
#include <vector>

#include "velmor/process/processor.h"

namespace VELMOR {

class PhaseControl;

/* Inverts the polarity of the channels its phase control selects, with a short
 * gain ramp on each change so that a flip does not click. */
class PolarityProcessor : public Processor
{
public:
	/* the route's own (not shown in the strip); its control is shared with the route.
	 * run: process thread */
	PolarityProcessor (Session&, std::shared_ptr<PhaseControl>);
	bool display_to_user () const override { return false; }
	bool can_support_io_configuration (ChanCount const& in, ChanCount& out) override;
	bool configure_io (ChanCount in, ChanCount out) override;
	void run (BufferSet& bufs, samplepos_t start, samplepos_t end, double speed, pframes_t nframes, bool) override;
	samplecnt_t rest_tail () const override { return 0; }
	std::shared_ptr<PhaseControl> phase_control () const { return _control; }
	/* Not the process thread, while it is kept off the processor (a render): the
	 * next run inverts what the control says from its first sample, with no fade
	 * from the polarity the last cycle ended at */
	void start_at_control ();
	XMLNode& state () const override;

private:
	std::shared_ptr<PhaseControl> _control;
	std::vector<gain_t> _current_gain;
};

} /* namespace VELMOR */
