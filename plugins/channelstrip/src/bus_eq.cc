// Three-band EQs of the buses (with a high-pass) and of the master.
#include "miltrave.h"

namespace miltrave {
namespace {

constexpr int toggled0 = LADSPA_HINT_TOGGLED | LADSPA_HINT_DEFAULT_0;

// run_block reads ports by their place in this list, so the order is fixed: gains at 2 to 4 in
// band order, the filter at 5 and 6, audio from 7. The master list lacks the two filter ports, so
// its audio starts at 5.
const PortRecord bus_ports[] = {
	{CtlOut, "miltrave12", 0, 0, 0},
	{CtlIn, "Enable", toggled0, 0, 0},
	{CtlIn, "Hi Gain", ranged | LADSPA_HINT_DEFAULT_0, -9, 9},
	{CtlIn, "Mid Gain", ranged | LADSPA_HINT_DEFAULT_0, -9, 9},
	{CtlIn, "Lo Gain", ranged | LADSPA_HINT_DEFAULT_0, -9, 9},
	{CtlIn, "Filt Enable", toggled0, 0, 0},
	{CtlIn, "HP Freq", ranged | LADSPA_HINT_LOGARITHMIC | LADSPA_HINT_DEFAULT_MINIMUM, 20, 3150},
	{AudioIn, "input", 0, 0, 0},
	{AudioIn, "input", 0, 0, 0},
	{AudioOut, "output", 0, 0, 0},
	{AudioOut, "output", 0, 0, 0},
};

const PortRecord master_ports[] = {
	{CtlOut, "miltrave12", 0, 0, 0},
	{CtlIn, "Enable", toggled0, 0, 0},
	{CtlIn, "Hi Gain", ranged | LADSPA_HINT_DEFAULT_0, -6, 6},
	{CtlIn, "Mid Gain", ranged | LADSPA_HINT_DEFAULT_0, -6, 6},
	{CtlIn, "Lo Gain", ranged | LADSPA_HINT_DEFAULT_0, -6, 6},
	{AudioIn, "input", 0, 0, 0},
	{AudioIn, "input", 0, 0, 0},
	{AudioOut, "output", 0, 0, 0},
	{AudioOut, "output", 0, 0, 0},
};

enum { Hi, Mid, Lo, HP };

struct BusEq {
	PortSlots slots;
	double fs;
	uint32_t mask;
	uint32_t counter;
	bool has_hp;
	Section band[4];
};

void redesign (Section& s)
{
	// The high-pass has a fixed quality and no gain. Both cases design from the smoothed values,
	// not the targets, so repeated calls follow a change gradually.
	if (s.type == HighPass)
		design_console (s, s.frequency, 0.7071, 0.0);
	else
		design_console (s, s.frequency, s.quality, s.gain);
}

LADSPA_Handle instantiate_with (unsigned long rate, bool bus)
{
	BusEq* e = allocate_instance<BusEq> (bus ? 11 : 9);
	if (!e) return nullptr;
	e->has_hp = bus;
	e->fs = console_rate (rate);
	e->mask = update_mask_for (e->fs);
	// The first row is for the master, the second for the buses.
	const double freqs[2][3] = {{4000.0, 300.0, 90.0}, {2000.0, 800.0, 300.0}};
	const int types[3] = {HighShelf, Peaking, LowShelf};
	for (int b = 0; b < 3; ++b) {
		Section& s = e->band[b];
		s.init (e->fs);
		s.type = types[b];
		s.frequency = s.target_frequency = freqs[bus ? 1 : 0][b];
		s.quality = s.target_quality = b == Mid ? double (0.7f) : 1.0;
		redesign (s);
	}
	// Set up for the master as well, because clearing and keep_state_finite go through all four
	// sections.
	Section& hp = e->band[HP];
	hp.init (e->fs);
	hp.type = HighPass;
	hp.frequency = hp.target_frequency = 20.0;
	redesign (hp);
	return e;
}

LADSPA_Handle instantiate_bus (const LADSPA_Descriptor*, unsigned long rate) { return instantiate_with (rate, true); }
LADSPA_Handle instantiate_master (const LADSPA_Descriptor*, unsigned long rate) { return instantiate_with (rate, false); }
void activate (LADSPA_Handle) {}

void run_block (LADSPA_Handle h, unsigned long n)
{
	ScopedFlushDenormals ftz;
	BusEq* e = static_cast<BusEq*> (h);
	const PortSlots& S = e->slots;
	const PortRecord* R = e->has_hp ? bus_ports : master_ports;
	const int io = e->has_hp ? 7 : 5;
	float* inL = S.p[io];
	float* inR = S.p[io + 1];
	float* outL = S.p[io + 2];
	float* outR = S.p[io + 3];
	const int bands = e->has_hp ? 4 : 3;

	const bool enabled = control (S, R, 1) > 0.5f;
	for (int b = 0; b < 3; ++b) {
		Section& s = e->band[b];
		const double g = control (S, R, 2 + b);
		if (g != s.target_gain) {
			s.target_gain = g;
			// Besides keeping the redesigns going while the gain glides, a positive countdown
			// holds off the early return below, which would otherwise stop the glide from
			// advancing.
			s.countdown = 6000;
		}
		const double wt = enabled ? 1.0 : 0.0;
		if (wt != s.wet_target) {
			s.set_wet_target (enabled);
			s.countdown = 6000;
		}
	}
	if (e->has_hp) {
		Section& s = e->band[HP];
		const double f = control (S, R, 6);
		if (f != s.target_frequency) {
			s.target_frequency = f;
			s.countdown = 6000;
		}
		// The filter follows its own switch and stays active when Enable is off.
		const bool on = control (S, R, 5) > 0.5f;
		if ((on ? 1.0 : 0.0) != s.wet_target) {
			s.set_wet_target (on);
			s.countdown = 6000;
		}
	}
	int sum = 0;
	bool all_dry = true, all_flat = true;
	for (int b = 0; b < 3; ++b) {
		sum += e->band[b].countdown;
		all_dry = all_dry && std::fabs (e->band[b].wet) <= 2e-10;
		all_flat = all_flat && std::fabs (e->band[b].gain) <= 2e-10;
	}
	if (e->has_hp) {
		sum += e->band[HP].countdown;
		const bool hp_dry = std::fabs (e->band[HP].wet) <= 2e-10;
		all_dry = all_dry && hp_dry;
		// The high-pass has no gain to be flat at, so it must be fully dry before the block can be
		// passed through.
		all_flat = all_flat && hp_dry;
	}
	if (sum <= 0 && (all_dry || all_flat)) {
		// When input and output share a buffer the samples are already in place, and copying is
		// skipped.
		if (outL && inL && outL != inL) std::memcpy (outL, inL, n * sizeof (float));
		if (outR && inR && outR != inR) std::memcpy (outR, inR, n * sizeof (float));
		for (Section& s : e->band) s.clear_state ();
		return;
	}
	for (unsigned long i = 0; i < n; ++i) {
		if ((e->counter & e->mask) == 0) {
			for (int b = 0; b < bands; ++b) {
				Section& s = e->band[b];
				s.follow_wet ();
				if (b == HP)
					smooth (s.frequency, s.target_frequency);
				else
					smooth (s.gain, s.target_gain);
				// Each redesign lowers the countdown by 32 and each update raises it by 1, so 6000
				// lasts 194 updates. It then climbs from below 0 back to 1, which redesigns a
				// settled band once every 32 updates.
				if (s.countdown > 0) {
					redesign (s);
					s.countdown -= 32;
				}
				s.countdown += 1;
			}
		}
		const float nz = noise_at (uint32_t (i));
		// Both inputs are read before either output is written, so they may share buffers. An
		// unconnected input counts as silence, and a sample that is not finite becomes 0 before it
		// can enter the filters' memory.
		float x[2] = {nz + (inL ? finite_or_zero (inL[i]) : 0.0f), nz + (inR ? finite_or_zero (inR[i]) : 0.0f)};
		for (int c = 0; c < 2; ++c) {
			for (int b = 0; b < bands; ++b) x[c] = e->band[b].mix (c, x[c]);
		}
		if (outL) outL[i] = x[0];
		if (outR) outR[i] = x[1];
		e->counter++;
	}
}

// Nothing that is not finite stays in a filter, a detector, a smoothed setting or a
// gain past the block it came in (audio enters sanitised, so what is delayed is finite).
void keep_state_finite (BusEq* p)
{
	for (Section& s : p->band) s.keep_finite ();
}

void run (LADSPA_Handle h, unsigned long n)
{
	// The block is a separate function so that the check also follows its early return.
	run_block (h, n);
	keep_state_finite (static_cast<BusEq*> (h));
}

} // namespace

// The port count has to match both the port list and the number passed to allocate_instance: 11
// here and 9 for the master.
const ProcessorDef def_bus_eq = {
	9305, "plugin_praxel_eq", "EQ", bus_ports, 11,
	instantiate_bus, connect_port, activate, run, nullptr, cleanup_free,
};
const ProcessorDef def_master_eq = {
	9337, "plugin_master_eq", "EQ", master_ports, 9,
	instantiate_master, connect_port, activate, run, nullptr, cleanup_free,
};

} // namespace miltrave
