#pragma once

/* What the timecode masters (MTC, LTC) share: the timecode format they see in
 * their input, and the choice between the two ways of counting 29.97 fps. */

#include <atomic>

#include "temporal/timecode.h"

#include "velmor/transport/transport_master.h"

namespace VELMOR {

class TimecodeTransportMaster : public TransportMaster
{
public:
	/* The format the input shows (frame rate and drop-frame flag). */
	Timecode::TimecodeFormat apparent_timecode_format () const { return (Timecode::TimecodeFormat) _apparent_format.load (); }

	/* Whether drop-frame 29.97 timecode counts at exactly 29.97 frames a second
	 * instead of 30000/1001. */
	bool fr2997 () const { return _fr2997; }
	void set_fr2997 (bool);

	std::string position_string () const override;

	/* Added to the received timecode before the session follows it
	 * (negative: taken off), in samples; set from the session's
	 * "slave-timecode-offset" by the manager. Any thread. */
	void set_timecode_offset (samplecnt_t o) { _timecode_offset.store (o, std::memory_order_relaxed); }
	samplecnt_t timecode_offset () const { return _timecode_offset.load (std::memory_order_relaxed); }

	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;

protected:
	TimecodeTransportMaster (SyncSource, std::string const& name);

	/* The format for a nominal rate and drop-frame flag, with the 29.97 choice applied. */
	Timecode::TimecodeFormat format_for (int nominal_fps, bool drop) const;

	std::atomic<int> _apparent_format;
	std::atomic<bool> _fr2997;
	std::atomic<int64_t> _timecode_offset { 0 };
};

} // namespace VELMOR
