#pragma once

#include <algorithm>
#include <atomic>
#include <vector>

#include "velmor/process/processor.h"
#include "velmor/process/zeroed_buffer.h"

namespace VELMOR {

/* Delays every channel (latency compensation). */
class DelayLine : public Processor
{
public:
	DelayLine (Session&, std::string const& name);
	~DelayLine ();
	bool display_to_user () const override { return false; }
	bool can_support_io_configuration (ChanCount const& in, ChanCount& out) override;
	bool configure_io (ChanCount in, ChanCount out) override;
	void run (BufferSet& bufs, samplepos_t start, samplepos_t end, double speed, pframes_t nframes, bool) override;
	/* what is still in the line comes out within the longer of the delay in
	 * effect and the one the next cycle takes */
	samplecnt_t rest_tail () const override { return std::max<samplecnt_t> (_pending_delay.load (std::memory_order_relaxed), _delay); }
	/* GUI thread: the delay the next cycle applies; false when unchanged or out of range
	 * (0 up to 2^17 samples) */
	bool set_delay (samplecnt_t signal_delay);
	samplecnt_t delay () const { return _pending_delay; }
	/* the next cycle starts from silence */
	void flush ();
	XMLNode& state () const override;

private:
	std::atomic<samplecnt_t> _pending_delay;
	samplecnt_t _delay;
	/* room for the longest delay, which costs memory only once a delay is run */
	std::vector<ZeroedBuffer> _buf;
	std::vector<size_t> _woff;
	bool _written = false; /* process thread: the rings hold more than silence */
	std::atomic<bool> _pending_flush;
};

} /* namespace VELMOR */
