/*
 * Multiplies the audio of a buffer set by a gain read from a control once per cycle, and on
 * request scales MIDI note-on velocities too. The gain reached is remembered between cycles, and
 * the next cycle ramps from it to the control's new value. Without a control the target is unity.
 */
#include <cmath>

#include "velmor/mixer/amp.h"
#include "velmor/process/buffer.h"
#include "velmor/session/session.h"

using namespace VELMOR;

namespace {
/* gains this close count as equal: no ramp needed */
const gain_t gain_epsilon = 1e-6f;
}

Amp::Amp (Session& s, std::string const& name, std::shared_ptr<GainControl> gc, bool control_midi_also)
	: Processor (s, "Amp")
	, _display_name (name)
	, _midi_amp (control_midi_also)
	, _current_gain (1.0f)
	, _gain_control (gc)
{
	set_display_to_user (false);
	if (gc) {
		/* the control belongs to the owner (route, send); the amp only reads it */
		_current_gain = gc->effective_gain ();
	}
}

bool
Amp::can_support_io_configuration (ChanCount const& in, ChanCount& out)
{
	out = in;
	return true;
}

bool
Amp::configure_io (ChanCount in, ChanCount out)
{
	if (out != in) {
		return false;
	}
	return Processor::configure_io (in, out);
}

void
Amp::apply_gain (AudioBuffer& buf, samplecnt_t sample_rate, samplecnt_t nframes, gain_t initial, gain_t target, sampleoffset_t offset)
{
	if (nframes == 0) {
		return;
	}
	Sample* const d = buf.data (offset);
	if (fabsf (initial - target) < gain_epsilon) {
		if (target == 0.f) {
			buf.silence (nframes, offset);
		} else if (target != 1.f) {
			apply_gain_to_buffer (d, nframes, target);
		}
		return;
	}
	/* a linear ramp over the cycle: no zipper noise from gain steps */
	const gain_t delta = (target - initial) / (gain_t) nframes;
	gain_t g = initial;
	// Stepping before multiplying puts the last sample on the target, where the next cycle begins.
	// From 0 to 1 over 4 samples the factors are 0.25, 0.5, 0.75 and 1.
	for (samplecnt_t i = 0; i < nframes; ++i) {
		g += delta;
		d[i] *= g;
	}
	(void) sample_rate;
}

gain_t
Amp::apply_gain (BufferSet& bufs, samplecnt_t sample_rate, samplecnt_t nframes, gain_t initial, gain_t target, bool midi_amp)
{
	// Returning the initial gain leaves the change still to be made, so the ramp happens in the
	// next cycle that has something to process.
	if (nframes == 0 || bufs.count ().n_total () == 0) {
		return initial;
	}
	if (midi_amp) {
		/* scale note-on velocities */
		for (uint32_t i = 0; i < bufs.count ().n_midi (); ++i) {
			MidiBuffer& mb = bufs.get_midi (i);
			for (auto ev : mb) {
				uint8_t* b = const_cast<uint8_t*> (ev.buffer);
				// Velocity 0 means note-off, so such events are passed over and scaled ones never
				// fall below 1. Velocity 100 becomes 50 at gain 0.5 and 127 at gain 2. Velocities
				// take the target directly, without the ramp.
				if (ev.size == 3 && (b[0] & 0xf0) == 0x90 && b[2] > 0) {
					const int v = (int) lrintf (b[2] * target);
					b[2] = (uint8_t) std::max (1, std::min (127, v));
				}
			}
		}
	}
	for (uint32_t i = 0; i < bufs.count ().n_audio (); ++i) {
		apply_gain (bufs.get_audio (i), sample_rate, nframes, initial, target);
	}
	return target;
}

void
Amp::apply_simple_gain (BufferSet& bufs, samplecnt_t nframes, gain_t target, bool midi_amp)
{
	for (uint32_t i = 0; i < bufs.count ().n_audio (); ++i) {
		bufs.get_audio (i).apply_gain (target, nframes);
	}
}

void
Amp::run (BufferSet& bufs, samplepos_t, samplepos_t, double, pframes_t nframes, bool)
{
	if (!_pending_active) {
		return;
	}
	const gain_t target = _gain_control ? _gain_control->effective_gain () : 1.f;
	// Both must be unity: with only the target at 1, the ramp back from the old gain is still due.
	if (target == 1.f && _current_gain == 1.f) {
		/* unity and steady (a trim left alone): nothing to do, MIDI velocities included */
		return;
	}
	_current_gain = apply_gain (bufs, _session.nominal_sample_rate (), nframes, _current_gain, target, _midi_amp);
}

// Jumps to the control's present value, so the next run does not ramp from an older gain.
void
Amp::start_at_control ()
{
	_current_gain = _gain_control ? _gain_control->effective_gain () : 1.f;
}

// Does nothing, as run takes a single value per cycle from the control.
void
Amp::set_gain_automation_buffer (gain_t*)
{
}

void
Amp::setup_gain_automation (samplepos_t, samplepos_t, samplecnt_t)
{
}

XMLNode&
Amp::state () const
{
	XMLNode& node = Processor::state ();
	// An amp without a control is saved as "amp".
	node.set_property ("type", std::string (_gain_control && _gain_control->parameter ().type () == TrimAutomation ? "trim" : (_gain_control && _gain_control->parameter ().type () == MainOutVolume ? "main-volume" : "amp")));
	return node;
}

int
Amp::set_state (XMLNode const& node, int version)
{
	Processor::set_state (node, version);
	if (_gain_control) {
		_current_gain = _gain_control->effective_gain ();
	}
	return 0;
}
