// Console EQ: four bands and two filters modelled on an RC circuit with
// potentiometer tapers and gain-stage laws.
#include "miltrave.h"

namespace miltrave {
namespace {

constexpr int toggled0 = LADSPA_HINT_TOGGLED | LADSPA_HINT_DEFAULT_0;
constexpr int toggled1 = LADSPA_HINT_TOGGLED | LADSPA_HINT_DEFAULT_1;

const PortRecord ports[] = {
	{CtlOut, "miltrave12", 0, 0, 0},
	{CtlIn, "EQ Enable", toggled0, 0, 0},
	{CtlIn, "Filt Enable", toggled0, 0, 0},
	{CtlIn, "Hi Bell Enable", toggled0, 0, 0},
	{CtlIn, "Lo Bell Enable", toggled0, 0, 0},
	{CtlIn, "HP Freq", ranged | LADSPA_HINT_DEFAULT_MINIMUM, 0, 1},
	{CtlIn, "LP Freq", ranged | LADSPA_HINT_DEFAULT_MAXIMUM, 0, 1},
	{CtlIn, "Hi Freq", ranged | LADSPA_HINT_DEFAULT_MIDDLE, 0, 1},
	{CtlIn, "Hi Gain", ranged | LADSPA_HINT_DEFAULT_MIDDLE, 0, 1},
	{CtlIn, "Hi Mid Freq", ranged | LADSPA_HINT_DEFAULT_MIDDLE, 0, 1},
	{CtlIn, "Hi Mid Gain", ranged | LADSPA_HINT_DEFAULT_MIDDLE, 0, 1},
	{CtlIn, "Lo Mid Freq", ranged | LADSPA_HINT_DEFAULT_MIDDLE, 0, 1},
	{CtlIn, "Lo Mid Gain", ranged | LADSPA_HINT_DEFAULT_MIDDLE, 0, 1},
	{CtlIn, "Lo Freq", ranged | LADSPA_HINT_DEFAULT_MIDDLE, 0, 1},
	{CtlIn, "Lo Gain", ranged | LADSPA_HINT_DEFAULT_MIDDLE, 0, 1},
	{CtlIn, "hidden", toggled1, 0, 0},
	{AudioIn, "input", 0, 0, 0},
	{AudioIn, "input", 0, 0, 0},
	{AudioOut, "output", 0, 0, 0},
	{AudioOut, "output", 0, 0, 0},
};

enum Band { Hi, HiMid, LoMid, Lo, LP, HP, NumBands };

struct BandConst {
	double capacitor;
	double b, c; // gain law
	double series;
};

const BandConst bell_consts[4] = {
	{3.8884442332687286e-9, 1.7873471254275393, 1.4401645843175306, 2400.0},
	{8.197560852352126e-9, 1.8054151171165453, 1.4638500861555288, 2400.0},
	{1.624807666189554e-8, 1.723280884382403, 1.3540064154463092, 2400.0},
	{7.483315300760296e-8, 1.7104719436516727, 1.3363062031901174, 2400.0},
};
constexpr double hi_shelf_c = 1.12e-8;
constexpr double lo_shelf_c = 2.8e-8;
constexpr double lp_c = 2.3748684796487396e-8;
constexpr double hp_c = 1e-7;

struct ConsoleEq {
	PortSlots slots;
	double fs;
	uint32_t mask;
	uint32_t counter;
	Section band[NumBands];
};

// Pot fraction for knob k (1 at knob 0, 0 at knob 1).
float pot_fraction (float k)
{
	const float x = 1.0f - k;
	if (x < 0.85f) return 0.009110787f * (std::exp (5.148097086f * x) - 1.0f);
	const float t = (x - 0.85f) / 0.15f;
	return 3.729273742f * x - 2.45459481f - 0.274678762f * t * t;
}

double taper_resistance (float k, double series)
{
	return float (pot_fraction (k) * 50000.0 + series);
}

double taper_frequency (float k, double series, double cap)
{
	return 1.0 / (2.0 * M_PI * taper_resistance (k, series) * cap);
}

double gain_law (float k, double b, double c)
{
	const float d = (1.0f - k) * 0.98f + 0.01f;
	return 20.0 * std::log10 (std::fabs ((b - d * c) / ((d - 1.0) * c + b)));
}

// First-order shelves of the Hi and Lo bands in shelf mode.
void design_rc_shelf (Section& s, bool high, float fk, float gk, double cap)
{
	const double c = float ((1.0f - gk) * 0.78f + 0.11f);
	const double R = taper_resistance (fk, 2400.0);
	const double omega = 1.0 / (R * cap);
	const double w = std::tan (omega * s.inverse_rate / 2.0);
	double b0, b1, a1;
	if (high) {
		const double n = 1.0 / (w + c);
		b0 = (1.0 + w - c) * n;
		b1 = (w + c - 1.0) * n;
		a1 = -(c - w) * n;
	} else {
		const double n = 1.0 / (w * c + 1.0);
		b0 = (1.0 + w - c * w) * n;
		b1 = (w - c * w - 1.0) * n;
		a1 = -(1.0 - w * c) * n;
	}
	s.b0 = b0;
	s.b1 = b1;
	s.b2 = 0.0;
	s.A1 = -a1;
	s.A2 = 0.0;
}

void design_rc_high_pass (Section& s, float k)
{
	const double R = taper_resistance (k, 390.0);
	const double omega = 1.0 / (R * hp_c);
	const double w = std::tan (omega * s.inverse_rate / 2.0);
	const double n = 1.0 / (w * w + w + 1.0);
	s.b0 = 2.0 * n;
	s.b1 = -4.0 * n;
	s.b2 = 2.0 * n;
	s.A1 = -((2.0 * w * w - 2.0) * n);
	s.A2 = -((w * w - w + 1.0) * n);
}

void redesign (ConsoleEq* e, int b)
{
	Section& s = e->band[b];
	const float fk = float (s.frequency);
	const float gk = float (s.gain);
	switch (b) {
	case Hi:
		if (control (e->slots, ports, 3) != 0.0f) {
			s.type = Peaking;
			design_console (s, taper_frequency (fk, 2400.0, bell_consts[0].capacitor), 0.0,
			                gain_law (gk, bell_consts[0].b, bell_consts[0].c));
		} else
			design_rc_shelf (s, true, fk, gk, hi_shelf_c);
		break;
	case HiMid:
	case LoMid:
		s.type = Peaking;
		design_console (s, taper_frequency (fk, 2400.0, bell_consts[b].capacitor), 0.0,
		                gain_law (gk, bell_consts[b].b, bell_consts[b].c));
		break;
	case Lo:
		if (control (e->slots, ports, 4) != 0.0f) {
			s.type = Peaking;
			design_console (s, taper_frequency (fk, 2400.0, bell_consts[3].capacitor), 0.0,
			                gain_law (gk, bell_consts[3].b, bell_consts[3].c));
		} else
			design_rc_shelf (s, false, fk, gk, lo_shelf_c);
		break;
	case LP:
		s.type = LowPass;
		design_console (s, taper_frequency (fk, 390.0, lp_c), 0.0, 0.0);
		break;
	case HP:
		design_rc_high_pass (s, fk);
		break;
	}
}

void reset_sections (ConsoleEq* e)
{
	for (int b = 0; b < NumBands; ++b) {
		Section& s = e->band[b];
		s.init (e->fs);
		s.gain = 0.0;
		s.frequency = 0.5;
		s.quality = 0.5;
		s.target_gain = 0.0;
		s.target_frequency = 0.5;
		s.target_quality = 0.5;
		s.pass_through ();
	}
}

void activate (LADSPA_Handle h)
{
	reset_sections (static_cast<ConsoleEq*> (h));
}

LADSPA_Handle instantiate (const LADSPA_Descriptor*, unsigned long rate)
{
	ConsoleEq* e = allocate_instance<ConsoleEq> (20);
	if (!e) return nullptr;
	e->fs = console_rate (rate);
	e->mask = update_mask_for (e->fs);
	activate (e);
	return e;
}

// Runs one section over both channels' buffers, the two recursions in the two
// lanes of one vector with the per-lane arithmetic of Section::mix, the state
// and the coefficients held in registers for the run.
void mix_stereo (Section& s, float* a, float* b, int len)
{
	const lanes k0 = {s.b0, s.b0}, k1 = {s.b1, s.b1}, k2 = {s.b2, s.b2};
	const lanes kA1 = {s.A1, s.A1}, kA2 = {s.A2, s.A2};
	const lanes wet = {s.wet, s.wet}, dry = {s.dry, s.dry};
	lanes v0 = {s.s[0][0], s.s[1][0]}, v1 = {s.s[0][1], s.s[1][1]};
	for (int k = 0; k < len; ++k) {
		const lanes x = {double (a[k]), double (b[k])};
		const lanes y = k0 * x + v0;
		v0 = v1 + k1 * x + kA1 * y;
		v1 = k2 * x + kA2 * y;
		const lanes o = wet * y + dry * x;
		a[k] = float (o[0]);
		b[k] = float (o[1]);
	}
	s.s[0][0] = v0[0];
	s.s[1][0] = v0[1];
	s.s[0][1] = v1[0];
	s.s[1][1] = v1[1];
}

inline float clamp01 (float v) { return std::min (1.0f, std::max (0.0f, v)); }

void run_block (LADSPA_Handle h, unsigned long n)
{
	ScopedFlushDenormals ftz;
	ConsoleEq* e = static_cast<ConsoleEq*> (h);
	float* inL = e->slots.p[16];
	float* inR = e->slots.p[17];
	float* outL = e->slots.p[18];
	float* outR = e->slots.p[19];
	if (!inL || !outL) return;
	const bool stereo = inR && outR;

	// 1. targets
	const int gain_port[4] = {8, 10, 12, 14};
	const int freq_port[4] = {7, 9, 11, 13};
	for (int b = 0; b < 4; ++b) {
		Section& s = e->band[b];
		const float g = clamp01 (control (e->slots, ports, gain_port[b]));
		const float f = clamp01 (control (e->slots, ports, freq_port[b]));
		if (g != s.target_gain || f != s.target_frequency) {
			s.target_gain = g;
			s.target_frequency = f;
			s.countdown = 6000;
			if (b == HiMid) s.quality = 0.5 + 0.0111111 * g * g;
		}
	}
	{
		const float lp = clamp01 (control (e->slots, ports, 6));
		const float hp = clamp01 (control (e->slots, ports, 5));
		if (lp != e->band[LP].target_frequency) {
			e->band[LP].target_frequency = lp;
			e->band[LP].countdown = 6000;
		}
		if (hp != e->band[HP].target_frequency) {
			e->band[HP].target_frequency = hp;
			e->band[HP].countdown = 6000;
		}
	}
	// 2. switches
	const bool present = control (e->slots, ports, 15) > 0.5f;
	const bool eq_on = present && control (e->slots, ports, 1) > 0.5f;
	const bool filt_on = present && control (e->slots, ports, 2) > 0.5f;
	for (int b = 0; b < 4; ++b) e->band[b].set_wet_target (eq_on);
	e->band[LP].set_wet_target (filt_on);
	e->band[HP].set_wet_target (filt_on);

	// Runs from tick to tick; within a run every stage processes the run
	// for both channels (section by section, so the two channels' filter
	// recursions overlap), with exactly the per-sample arithmetic of a
	// sample-by-sample chain.
	const int chans = stereo ? 2 : 1;
	float buf[2][256];
	for (unsigned long i = 0; i < n;) {
		if ((e->counter & e->mask) == 0) {
			for (int b = 0; b < NumBands; ++b) {
				Section& s = e->band[b];
				s.follow_wet ();
				smooth (s.gain, s.target_gain);
				smooth (s.frequency, s.target_frequency);
				if (s.countdown > 0) {
					redesign (e, b);
					s.countdown -= 32;
				}
				s.countdown += 1;
			}
		}
		const unsigned long to_tick = (e->mask + 1) - (e->counter & e->mask);
		const int len = int (std::min (n - i, to_tick));
		for (int c = 0; c < chans; ++c) {
			const float* in = (c == 0 ? inL : inR) + i;
			for (int k = 0; k < len; ++k) buf[c][k] = noise_at (uint32_t (i + k)) + finite_or_zero (in[k]);
		}
		for (int b = Hi; b <= LP; ++b) {
			Section& s = e->band[b];
			if (chans == 2)
				mix_stereo (s, buf[0], buf[1], len);
			else
				for (int k = 0; k < len; ++k) buf[0][k] = s.mix (0, buf[0][k]);
		}
		Section& hp = e->band[HP];
		for (int c = 0; c < chans; ++c) {
			float* out = (c == 0 ? outL : outR) + i;
			for (int k = 0; k < len; ++k) {
				const float x = buf[c][k];
				const double hv = hp.process (c, x);
				out[k] = float (0.5 * hp.wet * hv + hp.dry * x);
			}
		}
		e->counter += uint32_t (len);
		i += static_cast<unsigned long> (len);
	}
}

// Nothing that is not finite stays in a filter, a detector, a smoothed setting or a
// gain past the block it came in (audio enters sanitised, so what is delayed is finite).
void keep_state_finite (ConsoleEq* p)
{
	for (Section& s : p->band) s.keep_finite ();
}

void run (LADSPA_Handle h, unsigned long n)
{
	run_block (h, n);
	keep_state_finite (static_cast<ConsoleEq*> (h));
}

} // namespace

const ProcessorDef def_channel_eq = {
	9399, "plugin_channel_eq", "K7W EQ", ports, 20,
	instantiate, connect_port, activate, run, nullptr, cleanup_free,
};

} // namespace miltrave
