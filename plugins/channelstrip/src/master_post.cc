// Master limiter (-2 dBFS lookahead peak limiter) and the master meters.
#include "miltrave.h"

#include <xmmintrin.h>

namespace miltrave {
namespace {

const PortRecord ports[] = {
	{CtlOut, "miltrave12", 0, 0, 0},
	{CtlIn, "Limiter Enable", LADSPA_HINT_TOGGLED | LADSPA_HINT_DEFAULT_1, 0, 0},
	{CtlOut, "lim redux", ranged | LADSPA_HINT_DEFAULT_0, 0, 1},
	{CtlOut, "phase low", ranged | LADSPA_HINT_DEFAULT_0, -1, 1},
	{CtlOut, "phase high", ranged | LADSPA_HINT_DEFAULT_0, -1, 1},
	{CtlOut, "k14", ranged | LADSPA_HINT_DEFAULT_0, 0, 1},
	{CtlOut, "latency", 0, 0, 0},
	{AudioIn, "input", 0, 0, 0},
	{AudioIn, "input", 0, 0, 0},
	{AudioOut, "output", 0, 0, 0},
	{AudioOut, "output", 0, 0, 0},
};

struct Limiter {
	PortSlots slots;
	double fs;
	uint32_t mask;
	uint32_t counter;
	float buffer[2048][2];
	uint32_t write;
	float ring[128];
	int slot;
	int countdown;
	float window[64];
	float older; // the largest weighted value of every slot but the current one
	int slot_length;
	int latency;
	float d;
	float GR;
	float gain;
	float held;
	double msL, msR;
	double phase, phase_high, phase_low;
	double c5, c300;
};

LADSPA_Handle instantiate (const LADSPA_Descriptor*, unsigned long rate)
{
	Limiter* l = allocate_instance<Limiter> (11);
	if (!l) return nullptr;
	l->fs = console_rate (rate);
	l->mask = update_mask_for (l->fs);
	for (int k = 0; k <= 28; ++k) {
		const float w = float (std::sin ((k + 0.5) * M_PI / 58.0));
		l->window[k] = w;
		l->window[63 - k] = w;
	}
	for (int k = 29; k <= 34; ++k) l->window[k] = 1.0f;
	const bool low = l->fs < 67001.0;
	l->slot_length = low ? 8 : 16;
	l->latency = low ? 280 : 560;
	l->d = low ? 0.8824969f : 0.9394131f;
	l->gain = 1.0f;
	l->held = 1.0f;
	l->c5 = std::exp (-1.0 / (0.005 * l->fs));
	l->c300 = std::exp (-1.0 / (0.3 * l->fs));
	return l;
}

void activate (LADSPA_Handle) {}

inline float sign (float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

// The largest weighted value of the slots before the current one (the
// current slot, the only one still growing, weighs window[0]). Every value
// is finite and not negative, so the largest does not depend on the order
// it is taken in: four lanes take it side by side, rather than one chain
// of 63 comparisons each waiting on the one before.
inline float older_slots (const Limiter* l)
{
	const float* r = l->ring + l->slot;
	__m128 v4 = _mm_setzero_ps ();
	int k = 1;
	for (; k + 4 <= 64; k += 4)
		v4 = _mm_max_ps (v4, _mm_mul_ps (_mm_loadu_ps (r + k), _mm_loadu_ps (l->window + k)));
	v4 = _mm_max_ps (v4, _mm_movehl_ps (v4, v4));
	v4 = _mm_max_ss (v4, _mm_shuffle_ps (v4, v4, 1));
	float v = _mm_cvtss_f32 (v4);
	for (; k < 64; ++k) v = std::max (v, r[k] * l->window[k]);
	return v;
}

void run_block (LADSPA_Handle h, unsigned long n)
{
	ScopedFlushDenormals ftz;
	Limiter* l = static_cast<Limiter*> (h);
	const PortSlots& S = l->slots;
	float* inL = S.p[7];
	float* inR = S.p[8];
	float* outL = S.p[9];
	float* outR = S.p[10];
	const bool enabled = control (S, ports, 1) != 0.0f;
	if (S.p[6]) *S.p[6] = enabled ? float (l->latency) : 0.0f;
	if (!inL) return;

	// The slots before the current one change only when the window moves on.
	l->older = older_slots (l);
	for (unsigned long i = 0; i < n; ++i) {
		if ((l->counter & l->mask) == 0) l->held = std::min (l->gain, 0.9856f * l->held + 0.0144f);
		const float nz = noise_at (uint32_t (i));
		const float xL = finite_or_zero (inL[i]) + nz;
		const float xR = finite_or_zero (inR ? inR[i] : inL[i]) + nz;
		l->buffer[l->write][0] = xL;
		l->buffer[l->write][1] = xR;
		const float e = std::max (bits_log2 (std::max (std::fabs (xL), std::fabs (xR))) + 0.33219f, 1e-12f);
		float& cur = l->ring[l->slot];
		cur = std::max (cur, e);
		l->ring[l->slot + 64] = cur;
		const float v = std::max (l->older, cur * l->window[0]);
		l->GR = (1.0f - l->d) * v + l->d * l->GR;
		l->gain = bits_exp2_neg (l->GR);
		float yL, yR;
		if (!enabled) {
			yL = xL;
			yR = xR;
		} else {
			const uint32_t at = (l->write - uint32_t (l->latency)) & 2047u;
			yL = l->buffer[at][0] * l->gain;
			yR = l->buffer[at][1] * l->gain;
		}
		if (inR) {
			if (outL) outL[i] = yL;
			if (outR) outR[i] = yR;
		} else if (outL)
			outL[i] = yR;
		if (l->countdown > 0)
			l->countdown--;
		else {
			l->slot = (l->slot + 63) & 63;
			l->ring[l->slot] = 0.0f;
			l->ring[l->slot + 64] = 0.0f;
			l->countdown = l->slot_length - 1;
			l->older = older_slots (l);
		}
		l->msL = 2.08312e-4 * yL * yL + 0.999791688 * l->msL + 1e-12;
		l->msR = 2.08312e-4 * yR * yR + 0.999791688 * l->msR + 1e-12;
		l->phase = l->c5 * l->phase + (1.0 - l->c5) * sign (yL * yR) + 1e-12;
		l->phase_high = std::max (l->phase, l->c300 * l->phase_high - (1.0 - l->c300));
		l->phase_low = std::min (l->phase, l->c300 * l->phase_low + (1.0 - l->c300));
		l->write = (l->write + 1) & 2047u;
		l->counter++;
	}
	if (S.p[2]) *S.p[2] = enabled ? l->held : 1.0f;
	if (S.p[5]) *S.p[5] = float (std::max (l->msL, l->msR));
	if (S.p[4]) *S.p[4] = float (l->phase_high);
	if (S.p[3]) *S.p[3] = float (l->phase_low);
}

// Nothing that is not finite stays in a filter, a detector, a smoothed setting or a
// gain past the block it came in (audio enters sanitised, so what is delayed is finite).
void keep_state_finite (Limiter* p)
{
	keep_finite (p->ring);
	keep_finite (p->GR);
	keep_finite (p->gain, 1.0f);
	keep_finite (p->held, 1.0f);
	for (double* v : {&p->msL, &p->msR, &p->phase, &p->phase_high, &p->phase_low}) keep_finite (*v);
}

void run (LADSPA_Handle h, unsigned long n)
{
	run_block (h, n);
	keep_state_finite (static_cast<Limiter*> (h));
}

} // namespace

const ProcessorDef def_master_post = {
	9339, "plugin_master_post", "Praxel Limiter", ports, 11,
	instantiate, connect_port, activate, run, nullptr, cleanup_free,
};

} // namespace miltrave
