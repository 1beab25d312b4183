// Channel pre stage: mono soft clipper with a ramped DC bias.
#include "miltrave.h"

namespace miltrave {
namespace {

const PortRecord ports[] = {
	{CtlIn, "hidden", ranged | LADSPA_HINT_DEFAULT_0, 0.0f, 2.0f},
	{AudioIn, "input", 0, 0, 0},
	{AudioOut, "output", 0, 0, 0},
};

struct Pre {
	PortSlots slots;
	double fs;
	uint32_t mask;
	uint32_t counter;
	Section hp;
	double wet, wet_target, dry, dry_target;
	float bias;
	float bias_step;
};

LADSPA_Handle instantiate (const LADSPA_Descriptor*, unsigned long rate)
{
	Pre* p = allocate_instance<Pre> (3);
	if (!p) return nullptr;
	p->fs = console_rate (rate);
	p->mask = update_mask_for (p->fs);
	p->hp.init (p->fs);
	p->hp.type = HighPass;
	p->hp.frequency = 10.0;
	p->hp.quality = 0.7071;
	design_general (p->hp);
	p->dry = 1.0;
	p->dry_target = 1.0;
	p->bias = 0.0f;
	p->bias_step = float (2.0 / p->fs);
	return p;
}

void activate (LADSPA_Handle) {}

void run_block (LADSPA_Handle h, unsigned long n)
{
	ScopedFlushDenormals ftz;
	Pre* p = static_cast<Pre*> (h);
	const float* in = p->slots.p[1];
	float* out = p->slots.p[2];
	if (!in || !out) return;
	const int m = int (control (p->slots, ports, 0));

	for (unsigned long i = 0; i < n; ++i) {
		float x = in[i];
		if (std::isnan (x)) x = 0.0f;
		x = std::min (10.0f, std::max (-10.0f, x));
		out[i] = noise_at (uint32_t (i)) + x;
	}
	if (m == 0 && p->bias == 0.0f && p->wet < 1e-8) {
		p->hp.clear_state ();
		return;
	}
	p->wet_target = (m > 0 || p->bias > 0.0f) ? 1.0 : 0.0;
	p->dry_target = 1.0 - p->wet_target;

	// The state lives in locals for the block: a store to the output may alias
	// any float of the instance, which would make the compiler reload the bias
	// and the smoothed weights after each sample.
	const uint32_t mask = p->mask;
	const float bias_step = p->bias_step;
	const float t = m > 0 ? 0.25f : 0.0f;
	const double wet_target = p->wet_target, dry_target = p->dry_target;
	uint32_t counter = p->counter;
	double wet = p->wet, dry = p->dry;
	float bias = p->bias;
	Section& hp = p->hp;
	const double b0 = hp.b0, b1 = hp.b1, b2 = hp.b2, A1 = hp.A1, A2 = hp.A2;
	double s0 = hp.s[0][0], s1 = hp.s[0][1];
	for (unsigned long i = 0; i < n; ++i) {
		const uint32_t c = counter;
		if ((c & mask) == 0) {
			smooth (wet, wet_target);
			smooth (dry, dry_target);
			if (dry_target == 0.0 && wet < 1e-8) s0 = s1 = 0.0;
		}
		if ((c & 3) == 0) {
			if (t > bias && wet > 0.95)
				bias += bias_step;
			else if (t == 0.0f && bias > bias_step)
				bias -= bias_step;
			else if (t == 0.0f)
				bias = 0.0f;
		}
		const float d = out[i];
		const float r = bias + d * 3.16227766f;
		const float y = std::min (1.5f, std::max (-1.5f, r));
		const float sc = y - 4.0f * bias * 0.148148148f * y * y * y;
		// Section::process on the high-pass's first state pair
		const double x = sc;
		const double hpv = b0 * x + s0;
		s0 = s1 + b1 * x + A1 * hpv;
		s1 = b2 * x + A2 * hpv;
		const double v = hpv * 0.316227766;
		out[i] = float (dry * d + wet * v);
		counter = c + 1;
	}
	hp.s[0][0] = s0;
	hp.s[0][1] = s1;
	p->counter = counter;
	p->wet = wet;
	p->dry = dry;
	p->bias = bias;
}

// Nothing that is not finite stays in a filter, a detector, a smoothed setting or a
// gain past the block it came in (audio enters sanitised, so what is delayed is finite).
void keep_state_finite (Pre* p)
{
	p->hp.keep_finite ();
	keep_finite (p->wet_target);
	keep_finite (p->dry_target, 1.0);
	keep_finite (p->wet, p->wet_target);
	keep_finite (p->dry, p->dry_target);
	keep_finite (p->bias);
}

void run (LADSPA_Handle h, unsigned long n)
{
	run_block (h, n);
	keep_state_finite (static_cast<Pre*> (h));
}

} // namespace

const ProcessorDef def_channel_pre = {
	9300, "plugin_channel_pre", "PRE", ports, 3,
	instantiate, connect_port, activate, run, nullptr, cleanup_free,
};

} // namespace miltrave
