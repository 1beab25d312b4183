// Mastering EQ processor: 31 third-octave bands built from a cascade of
// 48 dB/octave low shelves on the band borders, a high-pass, a low-pass and
// an output trim.
#include "dsp/filter_stage.h"
#include "dsp/lv2_frame.h"

#include <cmath>
#include <cstdlib>

using line_dsp::FilterStage;

namespace {

#define ME_URI LINE_URI("/lv2/vq-me")

enum { BANDS = 31, GROUPS = 32, NOISE_LEN = 8192 };
enum {
	P_TRIM = 0, P_LP_IN = 1, P_LP_FREQ = 2, P_HP_IN = 3, P_HP_FREQ = 4, P_BAND0 = 5,
	P_IN_L = 36, P_OUT_L = 37, P_IN_R = 38, P_OUT_R = 39, P_COUNT = 40
};

const double GROUP_DAMPING[4] = {1.961570561, 1.662939225, 1.111140466, 0.390180644};

struct MasteringEq {
	int64_t rate;
	FilterStage group[GROUPS][4];
	FilterStage lp, hp;
	float gain[GROUPS];
	float trim, lp_wet, lp_dry, hp_wet, hp_dry;
	float noise[NOISE_LEN];
	float amplitude;
	int32_t noise_state;
	uint32_t counter, wrap_mask, update_mask;
	float* ports[P_COUNT];
};

void create_sections(MasteringEq* p)
{
	const double T = 1.0 / (double)p->rate;
	for (int i = 0; i < GROUPS; ++i) {
		const float f = (float)(22.38721f * std::exp(0.2302585f * i));
		for (int s = 0; s < 4; ++s)
			p->group[i][s].init(line_dsp::STAGE_SYM_LOW_SHELF, 0.0, f, 1.0, GROUP_DAMPING[s], T);
	}
	p->lp.init(line_dsp::STAGE_LP12, 0.0, 1000.0, 1.0, -1.4142135624, T);
	p->hp.init(line_dsp::STAGE_HP12, 0.0, 1000.0, 1.0, -1.4142135624, T);
	for (int i = 0; i < BANDS; ++i)
		for (int s = 0; s < 4; ++s)
			p->group[i][s].design_bilinear();
	p->lp.design_bilinear();
	p->hp.design_bilinear();
}

LV2_Handle instantiate(const LV2_Descriptor*, double host_rate, const char*, const LV2_Feature* const*)
{
	MasteringEq* p = (MasteringEq*)std::calloc(1, sizeof(MasteringEq));
	if (!p)
		return nullptr;
	p->rate = (int64_t)line_dsp::usable_rate(host_rate);
	p->amplitude = 9.99999994e-09f;
	p->noise_state = 123456;
	const bool high = p->rate > 60000;
	p->wrap_mask = high ? 2047 : 1023;
	p->update_mask = high ? 127 : 63;
	create_sections(p);
	return p;
}

void connect_port(LV2_Handle h, uint32_t port, void* data)
{
	MasteringEq* p = (MasteringEq*)h;
	if (port < P_COUNT)
		p->ports[port] = (float*)data;
}

void activate(LV2_Handle h)
{
	MasteringEq* p = (MasteringEq*)h;
	p->trim = 0.0f;
	p->lp_wet = 0.0f;
	p->hp_wet = 0.0f;
	for (int i = 0; i < GROUPS; ++i)
		p->gain[i] = 0.0f;
	create_sections(p);
}

void deactivate(LV2_Handle) {}

void cleanup(LV2_Handle h)
{
	std::free(h);
}

void update(MasteringEq* p)
{
	if (!p->ports[P_BAND0 + BANDS - 1])
		return;
	for (int k = 0; k < BANDS; ++k) {
		const float* port = p->ports[P_BAND0 + k];
		if (!port)
			continue;
		const float v = *port;
		if (std::isfinite(v) && v > -16.0f && v < 16.0f && v != p->gain[k])
			p->gain[k] = v;
	}
	for (int i = 0; i < BANDS; ++i) {
		const double g = (p->gain[i] - p->gain[i + 1]) * 0.25;
		for (int s = 0; s < 4; ++s) {
			p->group[i][s].target_gain = g;
			p->group[i][s].design_bilinear();
		}
	}
	const float trim = p->ports[P_TRIM] ? *p->ports[P_TRIM] : 0.0f;
	p->trim = (float)(0.05 * std::pow(10.0, trim / 20.0) + 0.95 * p->trim + 1e-20);
	const float lp_in = p->ports[P_LP_IN] ? *p->ports[P_LP_IN] : 0.0f;
	const float hp_in = p->ports[P_HP_IN] ? *p->ports[P_HP_IN] : 0.0f;
	p->lp_wet = (float)(0.05 * lp_in + 0.95 * p->lp_wet + 1e-20);
	p->lp_dry = (float)(0.05 * (1.0 - lp_in) + 0.95 * p->lp_dry + 1e-20);
	p->hp_wet = (float)(0.05 * hp_in + 0.95 * p->hp_wet + 1e-20);
	p->hp_dry = (float)(0.05 * (1.0 - hp_in) + 0.95 * p->hp_dry + 1e-20);
	if (p->ports[P_LP_FREQ])
		p->lp.target_freq = *p->ports[P_LP_FREQ];
	if (p->ports[P_HP_FREQ])
		p->hp.target_freq = *p->ports[P_HP_FREQ];
	p->lp.design_bilinear();
	p->hp.design_bilinear();
}

template <bool STEREO>
void run_eq(LV2_Handle h, uint32_t n)
{
	MasteringEq* p = (MasteringEq*)h;
	const float* inL = p->ports[P_IN_L];
	float* outL = p->ports[P_OUT_L];
	const float* inR = STEREO ? p->ports[P_IN_R] : nullptr;
	float* outR = STEREO ? p->ports[P_OUT_R] : nullptr;
	if (!inL || !outL || (STEREO && (!inR || !outR)))
		return;
	for (uint32_t i = 0; i < n; ++i) {
		// The noise buffer holds one value per sample index; longer blocks wrap.
		float& noise = p->noise[i & (NOISE_LEN - 1)];
		for (int c = 0; c < (STEREO ? 2 : 1); ++c) {
			float x = ((c ? inR[i] : inL[i]) + noise) * p->trim;
			float y = p->lp.filter(x, c);
			x = x * p->lp_dry + p->lp_wet * y;
			y = p->hp.filter(x, c);
			x = x * p->hp_dry + p->hp_wet * y;
			for (int g = 0; g < BANDS; ++g)
				for (int s = 0; s < 4; ++s)
					x = p->group[g][s].filter(x, c);
			(c ? outR : outL)[i] = x;
		}
		p->noise_state = (int32_t)((uint32_t)p->noise_state * 16807u);
		noise = (float)(p->amplitude * 4.6566e-10 * p->noise_state);
		p->counter = (p->counter + 1) & p->wrap_mask;
		if ((p->counter & p->update_mask) == 0)
			update(p);
	}
}

const void* extension_data(const char*)
{
	return nullptr;
}

const LV2_Descriptor descriptors[2] = {
	{ME_URI "/mono", instantiate, connect_port, activate, run_eq<false>, deactivate, cleanup, extension_data},
	{ME_URI "/stereo", instantiate, connect_port, activate, run_eq<true>, deactivate, cleanup, extension_data},
};

} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
	return index < 2 ? &descriptors[index] : nullptr;
}
