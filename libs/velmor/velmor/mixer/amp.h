#pragma once

#include "velmor/process/processor.h"
#include "velmor/control/controls.h"
#include "velmor/process/buffer.h"

namespace VELMOR {

/* Applies a gain control (fader or trim) to all audio channels, ramping
 * smoothly from the gain of the last cycle. */
class Amp : public Processor
{
public:
	/* `control_midi_also`: MIDI velocities are scaled by the gain too. Owned by its route;
	 * run in the process thread */
	Amp (Session&, std::string const& display_name, std::shared_ptr<GainControl> gc, bool control_midi_also);

	std::string display_name () const override { return _display_name; }
	bool visible () const { return true; }

	bool can_support_io_configuration (ChanCount const& in, ChanCount& out) override;
	bool configure_io (ChanCount in, ChanCount out) override;

	void run (BufferSet& bufs, samplepos_t start, samplepos_t end, double speed, pframes_t nframes, bool) override;
	/* silence at any gain is silence */
	samplecnt_t rest_tail () const override { return 0; }
	/* the gain the run starts from and the control it reads; the control's value ahead */
	void const* run_state () const override { return &_current_gain; }
	void prefetch_run () const override
	{
		if (GainControl const* c = _gain_control.get ()) {
			c->prefetch_effective_value ();
		}
	}

	/* the buffer the gain automation of a cycle is written into (the session's, one
	 * per process thread), and its filling for [start, end) */
	void set_gain_automation_buffer (gain_t*);
	void setup_gain_automation (samplepos_t start, samplepos_t end, samplecnt_t nframes);

	std::shared_ptr<GainControl> gain_control () const { return _gain_control; }
	/* the gain the last cycle ended at */
	gain_t current_gain () const { return _current_gain; }
	/* Not the process thread, while it is kept off the amp (a render): the next run
	 * applies the control's value from its first sample, with no ramp from the gain
	 * the last cycle ended at */
	void start_at_control ();

	/* Ramps the buffer from initial to target over its length; returns target. */
	static gain_t apply_gain (BufferSet& bufs, samplecnt_t sample_rate, samplecnt_t nframes, gain_t initial, gain_t target, bool midi_amp = true);
	static void apply_simple_gain (BufferSet& bufs, samplecnt_t nframes, gain_t target, bool midi_amp = true);
	static void apply_gain (AudioBuffer& buf, samplecnt_t sample_rate, samplecnt_t nframes, gain_t initial, gain_t target, sampleoffset_t offset = 0);

	XMLNode& state () const override;
	int set_state (XMLNode const&, int version) override;

	void set_display_name (std::string const& n) { _display_name = n; }

private:
	std::string _display_name;
	/* what a run reads, together */
	bool _midi_amp;
	gain_t _current_gain;
	std::shared_ptr<GainControl> _gain_control;
};

} /* namespace VELMOR */
