// Tape input stages of the buses and of the master: emphasis, soft cubic
// clipper with program-dependent drive, bias and high-frequency loss.
#include "miltrave.h"

namespace miltrave {
namespace {

// Colour and meter sit at ports 2 and 3 here but at 1 and 2 on the master, so run_block chooses
// those indices by t->master. The audio ports are 4 to 7 in both lists.
const PortRecord bus_ports[] = {
	{CtlIn, "Tape Drive", ranged | LADSPA_HINT_DEFAULT_MIDDLE, -40, 20},
	{CtlIn, "Stereo Width", ranged | LADSPA_HINT_DEFAULT_1, 0, 1},
	{CtlIn, "Tape Color", ranged | LADSPA_HINT_DEFAULT_1, 0, 2},
	{CtlOut, "sat_meter", ranged | LADSPA_HINT_DEFAULT_0, 0, 1},
	{AudioIn, "input", 0, 0, 0},
	{AudioIn, "input", 0, 0, 0},
	{AudioOut, "output", 0, 0, 0},
	{AudioOut, "output", 0, 0, 0},
};

const PortRecord master_ports[] = {
	{CtlIn, "Tape Drive", ranged | LADSPA_HINT_DEFAULT_MIDDLE, -40, 0},
	{CtlIn, "Tape Color", ranged | LADSPA_HINT_DEFAULT_1, 0, 2},
	{CtlOut, "sat_meter", ranged | LADSPA_HINT_DEFAULT_0, 0, 1},
	{CtlOut, "latency", 0, 0, 0},
	{AudioIn, "input", 0, 0, 0},
	{AudioIn, "input", 0, 0, 0},
	{AudioOut, "output", 0, 0, 0},
	{AudioOut, "output", 0, 0, 0},
};

// The order must match the init table in setup, and Loss1 to Loss4 must stay consecutive because
// run_block counts through them. It is not the signal order, which is PreLow, PreHigh, clipper,
// DcBlock, DeLow, DeHigh, then the losses.
enum Sec { PreHigh, DeHigh, DcBlock, PreLow, DeLow, Loss1, Loss2, Loss3, Loss4, NumSec };

struct Tape {
	PortSlots slots;
	double fs;
	uint32_t mask;
	uint32_t counter;
	bool master;
	Section sec[NumSec];
	double drive, inv_drive;
	double width;
	float bias;
	double sat_meter;
	// env follows the emphasised peak, hold keeps its recent maximum, gc is the gain derived from
	// that, and sat_held is the recent maximum of what the clipper's cubic removes.
	double env, hold, gc, sat_held;
	double c80, k15, c5;
	float bias_step;
	float prev_noise;
};

void setup (Tape* t, double fs)
{
	struct Init { int type; double f; double g; } init[NumSec] = {
		{HighShelf, 4000.0, -20.0}, {HighShelf, 4000.0, -20.0}, {HighPass, 10.0, 0.0},
		{LowShelf, 350.0, 0.0}, {LowShelf, 350.0, 0.0},
		{HighShelf, 14000.0, -3.0}, {HighShelf, 11111.8076171875, -3.0},
		{HighShelf, 8819.447265625, -3.0}, {HighShelf, 7000.0, -3.0},
	};
	for (int i = 0; i < NumSec; ++i) {
		Section& s = t->sec[i];
		s.init (fs);
		s.type = init[i].type;
		s.frequency = init[i].f;
		s.target_frequency = init[i].f;
		s.gain = init[i].g;
		s.target_gain = init[i].g;
		s.quality = 1.0;
		// The high-pass uses the general design; all the others are shelves and use the console
		// design.
		if (i == DcBlock)
			design_general (s);
		else
			design_console (s, s.frequency, s.quality, s.gain);
		// emphasis shelves are in the chain at full weight
		if (i == PreHigh || i == DeHigh || i == PreLow || i == DeLow) {
			s.wet = 1.0;
			s.dry = 0.0;
		}
	}
	t->drive = 1.0;
	t->inv_drive = 1.0;
	t->width = 0.5;
	// 1.5 is the clipper's limit and the floor of hold, so gc starts at 1.5 / 1.5 = 1.
	t->hold = 1.5;
	t->gc = 1.0;
	// Per-sample factors for 80, 15 and 5 ms. At 48 kHz the 80 ms one spans 3840 samples, giving
	// about 0.99974.
	t->c80 = std::exp (-1.0 / (0.08 * fs));
	t->k15 = 1.0 - std::exp (-1.0 / (0.015 * fs));
	t->c5 = std::exp (-1.0 / (0.005 * fs));
	// The bias moves by 2 per second, so reaching 0.25 takes an eighth of a second, 6000 samples
	// at 48 kHz.
	t->bias_step = float (2.0 / fs);
}

LADSPA_Handle instantiate_bus (const LADSPA_Descriptor*, unsigned long rate)
{
	Tape* t = allocate_instance<Tape> (8);
	if (!t) return nullptr;
	t->fs = console_rate (rate);
	t->mask = update_mask_for (t->fs);
	setup (t, t->fs);
	return t;
}

void activate_master (LADSPA_Handle h)
{
	Tape* t = static_cast<Tape*> (h);
	t->sat_meter = 0.0;
	// Refills the table shared by the whole library, so the bus stages also read the new noise.
	noise_fill ();
}

LADSPA_Handle instantiate_master (const LADSPA_Descriptor*, unsigned long rate)
{
	Tape* t = allocate_instance<Tape> (8);
	if (!t) return nullptr;
	t->master = true;
	t->fs = console_rate (rate);
	t->mask = update_mask_for (t->fs);
	setup (t, t->fs);
	activate_master (t);
	return t;
}

void activate_bus (LADSPA_Handle) {}

inline double clamp (double v, double lo, double hi) { return std::min (hi, std::max (lo, v)); }

void run_block (LADSPA_Handle h, unsigned long n)
{
	ScopedFlushDenormals ftz;
	Tape* t = static_cast<Tape*> (h);
	const PortRecord* R = t->master ? master_ports : bus_ports;
	const PortSlots& S = t->slots;
	float* inL = S.p[4];
	float* inR = S.p[5];
	float* outL = S.p[6];
	float* outR = S.p[7];

	double drive_db = control (S, R, 0);
	// Rounds down to 0, 1 or 2: 1.9 still selects 1. Colour 0 leaves the clipper out.
	const int colour = int (std::floor (control (S, R, t->master ? 1 : 2)));
	double hp_target, g = 0.0, e = 0.0, beta = 0.0;
	if (colour == 2) {
		hp_target = 1.0;
		g = -7.0;
		e = -10.0;
		// On a bus the bias grows with the knob, before the 10 dB below are added: 2.5 dB gives
		// 0.125, 5 dB or more gives 0.25.
		beta = t->master ? 0.25 : 0.25 * clamp (drive_db, 0.0, 5.0) / 5.0;
		if (!t->master) drive_db += 10.0;
	} else {
		// Keeps the high-pass in while a bias left over from colour 2 fades, so that its offset is
		// still blocked.
		hp_target = t->bias > 2e-8f ? 1.0 : 0.0;
		g = colour == 1 ? 7.0 : 0.0;
	}
	const bool sat = colour == 1 || colour == 2;
	t->sec[PreLow].target_gain = g;
	// The shelves after the clipper take the opposite gains, undoing the emphasis around it.
	t->sec[DeLow].target_gain = -g;
	t->sec[PreHigh].target_gain = e;
	t->sec[DeHigh].target_gain = -e;
	const double drive_target = std::pow (10.0, drive_db / 20.0);
	t->sec[DcBlock].wet_target = hp_target;
	t->sec[DcBlock].dry_target = 1.0 - hp_target;
	double D = 1.0;
	if (!t->master) {
		const float w = std::min (1.0f, std::max (0.0f, control (S, R, 1)));
		D = quarter_sine_at (w);
	}
	float* const outs[2] = {outL, outR};
	const int emph[4] = {PreLow, PreHigh, DeLow, DeHigh};

	for (unsigned long i = 0; i < n; ++i) {
		// The counter runs on across blocks, so the pace of updates does not depend on the host's
		// block size.
		if ((t->counter & t->mask) == 0) {
			smooth (t->drive, drive_target);
			t->inv_drive = 1.0 / t->drive;
			// Settles at half of D: 0.5 for full width, 0 for mono.
			if (!t->master) t->width = 0.05 * 0.5 * D + 0.95 * t->width;
			t->sec[DcBlock].follow_wet ();
			for (int k : emph) {
				Section& s = t->sec[k];
				// Stops redesigning once settled. The 1e-12 in smooth leaves a rest of about
				// 2e-11, well under this limit.
				if (std::fabs (s.target_gain - s.gain) > 2e-9) {
					smooth (s.gain, s.target_gain);
					design_console (s, s.frequency, s.quality, s.gain);
				}
			}
			// At 48 kHz there are 750 updates a second, so the meter falls to about 0.036 of its
			// value in that time.
			t->sat_meter *= 0.9955654;
		}
		double x[2];
		const float l = inL ? finite_or_zero (inL[i]) : 0.0f;
		const float r = inR ? finite_or_zero (inR[i]) : 0.0f;
		if (!t->master) {
			const float nz = noise_at (uint32_t (i));
			const double v = t->width;
			// A width of 0.5 gives l alone, and 0 gives the mean of l and r in both channels.
			x[0] = (nz + l * (v + 0.5) + r * (0.5 - v)) * t->drive;
			x[1] = (nz + r * (v + 0.5) + l * (0.5 - v)) * t->drive;
		} else {
			// Must be read before noise_refresh replaces the same entry.
			const float prev = noise_at (uint32_t (i));
			const float fresh = noise_refresh (uint32_t (i));
			x[0] = ((l + prev) + 10.0f * fresh) * t->drive;
			x[1] = ((r + prev) + 10.0f * fresh) * t->drive;
		}
		double A[2], B[2], sv[2];
		for (int c = 0; c < 2; ++c) {
			float a = float (t->sec[PreLow].process (c, x[c]));
			a = float (t->sec[PreHigh].process (c, a));
			A[c] = a;
			// gc comes from the previous sample, since this sample's level is only known
			// afterwards.
			B[c] = a * t->gc;
			const double y = clamp (B[c], -1.5, 1.5);
			// The part the cubic takes away, at most 0.5, reached at 1.5.
			sv[c] = std::fabs (y * y * y * 4.0 / 27.0);
		}
		// The louder channel steers both, which keeps the stereo balance. Without saturation the
		// level is 0, so gc drifts back to 1.
		const double F = sat ? std::max (std::fabs (A[0]), std::fabs (A[1])) : 0.0;
		if (sat) t->sat_meter = std::max (t->sat_meter, std::max (sv[0], sv[1]));
		for (int c = 0; c < 2; ++c) {
			double H = t->bias + B[c];
			if (sat) {
				// The clamp has to come first: the cubic peaks at 1.5, where it gives 1, and turns
				// down beyond it, so 3 would give -1.
				H = clamp (H, -1.5, 1.5);
				H = H - (4.0 / 27.0) * H * H * H;
			}
			float y = t->sec[DcBlock].mix (c, float (H));
			y = float (t->sec[DeLow].process (c, y));
			y = float (t->sec[DeHigh].process (c, y));
			// Takes back the drive but not gc, so the program-dependent reduction stays in the
			// output.
			y = float (y * t->inv_drive);
			for (int k = Loss1; k <= Loss4; ++k) y = t->sec[k].mix (c, y);
			if (outs[c]) outs[c][i] = y;
		}
		t->env = t->env + t->k15 * (F - t->env) + 1e-12;
		// Rises at once with env, falls over 80 ms and never goes below 1.5, so gc stays at or
		// below 1; an env of 3 gives 0.5.
		t->hold = std::max (std::max (t->env, t->c80 * t->hold), 1.5);
		t->gc = 1.5 / t->hold;
		t->sat_held = std::max (std::max (sv[0], sv[1]), t->c80 * t->sat_held + 1e-12);
		const double S0 = t->sat_held;
		// The losses come in one after another: the first starts near 0.0078 and is full near
		// 0.022, where the second starts, and the fourth is full at 0.5. At 0.02 the first target
		// is about 0.85 and the rest are 0.
		const double targets[4] = {
			colour == 1 ? clamp (S0 * 70.00552457 - 0.54691816, 0, 1) : 0.0,
			colour == 1 ? clamp (S0 * 24.75069057 - 0.54691816, 0, 1) : 0.0,
			colour == 1 ? clamp (S0 * 8.75069057 - 0.54691816, 0, 1) : 0.0,
			colour == 1 ? clamp (S0 * 3.09383632 - 0.54691816, 0, 1) : 0.0,
		};
		for (int k = 0; k < 4; ++k) {
			Section& s = t->sec[Loss1 + k];
			s.wet = t->c5 * s.wet + (1.0 - t->c5) * targets[k] + 1e-12;
			s.dry = t->c5 * s.dry + (1.0 - t->c5) * (1.0 - targets[k]) + 1e-12;
		}
		// The bias rises only once the high-pass is almost fully in, so its offset does not reach
		// the output unblocked.
		if (beta > t->bias && t->sec[DcBlock].wet > 0.95)
			t->bias += t->bias_step;
		else if (beta == 0.0 && t->bias > t->bias_step)
			t->bias -= t->bias_step;
		else if (beta == 0.0)
			t->bias = 0.0f;
		t->counter++;
	}
	// Doubled because the stored peak ends at 0.5, while the port runs from 0 to 1.
	if (S.p[t->master ? 2 : 3]) *S.p[t->master ? 2 : 3] = float (2.0 * t->sat_meter);
	if (t->master && S.p[3]) *S.p[3] = 0.0f;
}

// Nothing that is not finite stays in a filter, a detector, a smoothed setting or a
// gain past the block it came in (audio enters sanitised, so what is delayed is finite).
void keep_state_finite (Tape* p)
{
	for (Section& s : p->sec) s.keep_finite ();
	// The fallbacks are the neutral values from setup. A NaN left in a smoothed value would
	// otherwise feed itself back at every later update.
	keep_finite (p->drive, 1.0);
	keep_finite (p->inv_drive, 1.0);
	keep_finite (p->width, 0.5);
	keep_finite (p->bias);
	keep_finite (p->prev_noise);
	for (double* v : {&p->sat_meter, &p->env, &p->sat_held}) keep_finite (*v);
	keep_finite (p->hold, 1.5);
	keep_finite (p->gc, 1.0);
}

void run (LADSPA_Handle h, unsigned long n)
{
	run_block (h, n);
	keep_state_finite (static_cast<Tape*> (h));
}

} // namespace

// The count of 8 must agree with the one passed to allocate_instance, which connect_port checks
// indices against. LADSPA allows a null deactivate.
const ProcessorDef def_bus_pre = {
	9304, "plugin_praxel_pre", "Input Stage", bus_ports, 8,
	instantiate_bus, connect_port, activate_bus, run, nullptr, cleanup_free,
};
const ProcessorDef def_master_pre = {
	9336, "plugin_master_pre", "Input Stage", master_ports, 8,
	instantiate_master, connect_port, activate_master, run, nullptr, cleanup_free,
};

} // namespace miltrave
