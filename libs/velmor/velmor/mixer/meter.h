#pragma once

#include <atomic>
#include <vector>

#include "velmor/process/processor.h"

namespace VELMOR {

/* Reads the level of every channel. meter_level() gives a level in dBFS for
 * the kind of meter asked for; a steady sine of amplitude A reads 20 log10 A
 * on every kind (RMS kinds are calibrated to a sine), after its rise time.
 * Owned by its route (or send, insert); run measures in the process thread, the GUI
 * thread reads the levels without locks and asks for resets that the next run makes. */
class PeakMeter : public Processor
{
public:
	PeakMeter (Session&, std::string const& name);
	~PeakMeter ();

	/* (nothing: levels are computed in run); reset sets the levels back to silence and
	 * reset_max the maxima, at the next run */
	void meter ();
	void reset ();
	void reset_max ();

	/* passes its input through unchanged, with one meter per channel */
	bool can_support_io_configuration (ChanCount const& in, ChanCount& out) override;
	bool configure_io (ChanCount in, ChanCount out) override;

	/* Process thread. */
	void run (BufferSet& bufs, samplepos_t start, samplepos_t end, double speed, pframes_t nframes, bool) override;
	/* a meter passes its input through; its reading has settled once it has
	 * fallen below anything a meter shows, -120 dBFS (and no reset waits) */
	samplecnt_t rest_tail () const override { return 0; }
	bool settled () const override;
	void const* run_state () const override { return &_meter_type; }
	/* the held and the highest peaks, which live apart from the meter */
	void prefetch_run () const override
	{
		__builtin_prefetch (_peak_buffer.data ());
		__builtin_prefetch (_max_peak_signal.data ());
	}
	/* as many channels as `in`, and announces it */
	void reflect_inputs (ChanCount const& in);
	void emit_configuration_changed ();

	/* MIDI channels come first (MIDI velocity 0..1 as a linear level), then audio. */
	float meter_level (uint32_t n, MeterType type);
	/* the highest absolute sample since reset_max (linear) */
	float max_peak_signal (uint32_t n) const;
	/* from reset_max until the run that makes it: the maxima read until
	 * then are still those from before */
	bool max_reset_pending () const { return _reset_max.load (std::memory_order_relaxed); }

	/* the kind of meter its strip shows; announced by MeterTypeChanged */
	void set_meter_type (MeterType t);
	MeterType meter_type () const { return (MeterType) _meter_type.load (); }
	void set_type (MeterType t) { set_meter_type (t); }

	/* Peak hold falls at this many dB per second (0: holds until reset). */
	static void set_meter_falloff (float db_per_second) { _falloff_db_per_second = db_per_second; }
	static float meter_falloff () { return _falloff_db_per_second; }

	XMLNode& state () const override;

	ZELT::Signal<void (ChanCount)> ConfigurationChanged;
	ZELT::Signal<void (MeterType)> MeterTypeChanged;

	struct Ballistics;

private:
	void reset_ballistics ();

	/* what a run reads, together (right after the processor's own flags) */
	std::atomic<int> _meter_type;
	std::atomic<bool> _reset_dpm;
	std::atomic<bool> _reset_max;
	uint32_t _n_channels;
	/* the held peak's fall per cycle, worked out again only when the cycle or the rate of fall changes */
	float _decay;
	ChanCount _bufs_count;
	float _decay_falloff;
	pframes_t _decay_nframes;
	std::vector<float> _peak_buffer;      /* held peak, linear */
	std::vector<float> _max_peak_signal;  /* absolute maximum since reset, linear */
	std::vector<Ballistics*> _ballistics; /* per audio channel */

	std::vector<float> _peak_power;       /* this display interval's peak, dB */
	samplecnt_t _sample_rate;
	static std::atomic<float> _falloff_db_per_second;
};

} /* namespace VELMOR */
