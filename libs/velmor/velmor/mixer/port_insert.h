#pragma once

#include "velmor/mixer/io_processor.h"
#include "velmor/backend/mtdm.h"
#include "velmor/control/controls.h"

namespace VELMOR {

class Delivery;
class Amp;
class MuteMaster;
class Pannable;
class PeakMeter;
class PhaseControl;
class PolarityProcessor;

/* A hardware insert: the signal leaves through the output ports and comes
 * back on the input ports; the round trip can be measured.
 * Owned by its route's processor list; run in the process thread, where the
 * measurement's signal takes the place of the route's while it lasts. */
class PortInsert : public IOProcessor
{
public:
	PortInsert (Session&, std::shared_ptr<Pannable>, std::shared_ptr<MuteMaster>);
	~PortInsert ();

	/* the number in the insert's name ("insert 2") */
	uint32_t bit_slot () const { return _bitslot; }

	void run (BufferSet& bufs, samplepos_t start, samplepos_t end, double speed, pframes_t nframes, bool) override;
	void flush_buffers (samplecnt_t nframes) override;
	bool can_support_io_configuration (ChanCount const& in, ChanCount& out) override;
	bool configure_io (ChanCount in, ChanCount out) override;
	void activate () override;
	void deactivate () override;

	samplecnt_t signal_latency () const override;
	/* The measured round trip (0: use the ports' latencies). */
	samplecnt_t measured_latency () const { return _measured_latency; }
	void set_measured_latency (samplecnt_t n) { _measured_latency = n; LatencyChanged (); }
	samplecnt_t latency () const;

	/* start and stop a measurement of the round trip (the signal goes out in place of
	 * the route's; the result comes from mtdm ()) */
	void start_latency_detection ();
	void stop_latency_detection ();
	MTDM* mtdm () const { return _mtdm.get (); }

	/* the level of what is sent and of what comes back, owned by the insert */
	std::shared_ptr<GainControl> send_gain_control () const { return _send_gain_control; }
	std::shared_ptr<GainControl> return_gain_control () const { return _return_gain_control; }
	/* the polarity of what is sent, per channel (all channels by its value);
	 * saved with the insert */
	std::shared_ptr<PhaseControl> send_polarity_control () const { return _send_polarity_control; }
	/* meters of what is sent and what returns, running while metering is on */
	std::shared_ptr<PeakMeter> send_meter () const { return _send_meter; }
	std::shared_ptr<PeakMeter> return_meter () const { return _return_meter; }
	bool metering () const { return _metering; }
	void set_metering (bool yn) { _metering = yn; }

	XMLNode& state () const override;
	int set_state (XMLNode const&, int version) override;

	static std::string name_and_id_new_insert (Session&, uint32_t&);

private:
	std::unique_ptr<MTDM> _mtdm;
	std::atomic<bool> _latency_detect;
	samplecnt_t _latency_flush_samples;
	samplecnt_t _measured_latency;
	uint32_t _bitslot;
	bool _metering;
	std::shared_ptr<GainControl> _send_gain_control;
	std::shared_ptr<GainControl> _return_gain_control;
	std::shared_ptr<PhaseControl> _send_polarity_control;
	std::unique_ptr<PolarityProcessor> _send_polarity;
	std::shared_ptr<PeakMeter> _send_meter;
	std::shared_ptr<PeakMeter> _return_meter;
	gain_t _send_gain, _return_gain;
};

} /* namespace VELMOR */
