/*
 * Multiplies each audio channel by 1 or -1 as the phase control says, remembering the gain each
 * channel ended the last cycle at so that a flip becomes a ramp.
 */
#include <algorithm>

#include "velmor/mixer/polarity_processor.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/amp.h"
#include "velmor/process/buffer.h"
#include "velmor/session/session.h"

using namespace VELMOR;

PolarityProcessor::PolarityProcessor (Session& s, std::shared_ptr<PhaseControl> pc)
	: Processor (s, "Polarity")
	, _control (pc)
{
	activate ();
}

bool
PolarityProcessor::can_support_io_configuration (ChanCount const& in, ChanCount& out)
{
	out = in;
	return true;
}

bool
PolarityProcessor::configure_io (ChanCount in, ChanCount out)
{
	if (in != out) {
		return false;
	}
	_control->resize (in.n_audio ());
	// Gains restart at 1 with each configuration, so a channel already inverted ramps from 1 to -1
	// in the next run unless start_at_control is called in between.
	_current_gain.assign (in.n_audio (), 1.f);
	return Processor::configure_io (in, out);
}

void
PolarityProcessor::run (BufferSet& bufs, samplepos_t, samplepos_t, double, pframes_t nframes, bool)
{
	const uint32_t n = std::min ((uint32_t) _current_gain.size (), bufs.count ().n_audio ());
	for (uint32_t c = 0; c < n; ++c) {
		const gain_t target = _control->inverted (c) ? -1.f : 1.f;
		// Only channels resting at 1 are skipped: one resting at -1 still needs the multiply, as
		// each cycle brings new samples.
		if (target == 1.f && _current_gain[c] == 1.f) {
			continue;
		}
		/* fade through zero over the cycle when the polarity flips */
		Amp::apply_gain (bufs.get_audio (c), _session.nominal_sample_rate (), nframes, _current_gain[c], target);
		_current_gain[c] = target;
	}
}

void
PolarityProcessor::start_at_control ()
{
	for (uint32_t c = 0; c < _current_gain.size (); ++c) {
		_current_gain[c] = _control->inverted (c) ? -1.f : 1.f;
	}
}

XMLNode&
PolarityProcessor::state () const
{
	XMLNode& node = Processor::state ();
	node.set_property ("type", std::string ("polarity"));
	return node;
}
