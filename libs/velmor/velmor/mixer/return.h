#pragma once

#include <memory>

#include "velmor/mixer/io_processor.h"

namespace VELMOR {

class GainControl;

/* A return from outside: adds its input ports to the route's signal.
 * Owned by its route's processor list; run in the process thread. */
class Return : public IOProcessor
{
public:
	/* `internal`: no ports of its own (an InternalReturn, fed by sends) */
	Return (Session&, bool internal = false);
	~Return ();

	/* the number in the return's name ("return 3") */
	uint32_t bit_slot () const { return _bitslot; }
	void run (BufferSet& bufs, samplepos_t start, samplepos_t end, double speed, pframes_t nframes, bool) override;
	bool can_support_io_configuration (ChanCount const& in, ChanCount& out) override;
	bool configure_io (ChanCount in, ChanCount out) override;

	/* its level (with its amp) and meter, owned by the return */
	std::shared_ptr<GainControl> gain_control () const { return _gain_control; }
	std::shared_ptr<class Amp> amp () const { return _amp; }
	std::shared_ptr<class PeakMeter> meter () const { return _meter; }
	bool metering () const { return _metering; }
	void set_metering (bool yn) { _metering = yn; }

	XMLNode& state () const override;
	int set_state (XMLNode const&, int version) override;

	static std::string name_and_id_new_return (Session&, uint32_t&);

private:
	std::shared_ptr<GainControl> _gain_control;
	std::shared_ptr<class Amp> _amp;
	std::shared_ptr<class PeakMeter> _meter;
	uint32_t _bitslot;
	bool _metering;
};

} /* namespace VELMOR */
