// Pan, amp and sum: linear gain with a quarter-sine pan law and a "silent" flag.
#include "miltrave.h"

namespace miltrave {
namespace {

const PortRecord ports[] = {
	{CtlIn, "stereo", LADSPA_HINT_TOGGLED | LADSPA_HINT_DEFAULT_0, 0, 0},
	{CtlIn, "gain", ranged | LADSPA_HINT_DEFAULT_0, 0, 20},
	{CtlIn, "pan", ranged | LADSPA_HINT_DEFAULT_0, 0, 1},
	{CtlOut, "silent", LADSPA_HINT_TOGGLED | LADSPA_HINT_DEFAULT_0, 0, 0},
	{AudioIn, "input", 0, 0, 0},
	{AudioIn, "input", 0, 0, 0},
	{AudioOut, "output", 0, 0, 0},
	{AudioOut, "output", 0, 0, 0},
};

struct Pan {
	PortSlots slots;
	double fs;
	uint32_t mask;
	float gL, gR;
};

void activate (LADSPA_Handle h)
{
	Pan* p = static_cast<Pan*> (h);
	p->gL = 0.0f;
	p->gR = 0.0f;
}

LADSPA_Handle instantiate (const LADSPA_Descriptor*, unsigned long rate)
{
	Pan* p = allocate_instance<Pan> (8);
	if (!p) return nullptr;
	p->fs = console_rate (rate);
	p->mask = update_mask_for (p->fs);
	activate (p);
	return p;
}

void apply (float* out, const float* in, unsigned long n)
{
	if (out && in && out != in) std::memcpy (out, in, n * sizeof (float));
}

void run_block (LADSPA_Handle h, unsigned long n)
{
	ScopedFlushDenormals ftz;
	Pan* p = static_cast<Pan*> (h);
	const PortSlots& S = p->slots;
	const float pan = control (S, ports, 2);
	const float gain = control (S, ports, 1);
	const float wl = quarter_sine (int ((1.0f - pan) * 1024.0f + 0.5f));
	const float wr = quarter_sine (int (pan * 1024.0f + 0.5f));
	const float k = control (S, ports, 0) > 0.5f ? gain * 1.4142135f : gain;
	const float tL = k * wl;
	const float tR = k * wr;
	if (tL < 1e-6f && tR < 1e-6f && p->gL < 1e-6f && p->gR < 1e-6f) {
		if (S.p[3]) *S.p[3] = 1.0f;
		return;
	}
	if (S.p[3]) *S.p[3] = 0.0f;
	float* inL = S.p[4];
	float* inR = S.p[5];
	float* outL = S.p[6];
	float* outR = S.p[7];
	apply (outL, inL, n);
	apply (outR, inR, n);
	const unsigned long chunk = p->mask + 1;
	for (unsigned long s = 0; s < n; s += chunk) {
		p->gL = p->gL + (tL - p->gL) * 0.05f + 1e-12f;
		p->gR = p->gR + (tR - p->gR) * 0.05f + 1e-12f;
		const unsigned long e = std::min (n, s + chunk);
		for (unsigned long i = s; i < e; ++i) {
			if (outL) outL[i] = finite_or_zero (outL[i]) * p->gL;
			if (outR) outR[i] = finite_or_zero (outR[i]) * p->gR;
		}
	}
}

// Nothing that is not finite stays in a filter, a detector, a smoothed setting or a
// gain past the block it came in (audio enters sanitised, so what is delayed is finite).
void keep_state_finite (Pan* p)
{
	keep_finite (p->gL);
	keep_finite (p->gR);
}

void run (LADSPA_Handle h, unsigned long n)
{
	run_block (h, n);
	keep_state_finite (static_cast<Pan*> (h));
}

} // namespace

const ProcessorDef def_pan = {
	9396, "plugin_pan_amp_sum", "PAN", ports, 8,
	instantiate, connect_port, activate, run, nullptr, cleanup_free,
};

} // namespace miltrave
