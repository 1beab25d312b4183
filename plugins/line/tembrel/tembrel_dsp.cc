// Graphic equaliser processor: ten octave bands built from a cascade of
// 24 dB/octave low shelves on the band borders, and a trim.
#include "dsp/filter_stage.h"
#include "dsp/lv2_frame.h"

#include <cmath>
#include <cstdlib>

using line_dsp::FilterStage;

namespace {

#define EQ_URI LINE_URI("/lv2/vq-eq")

enum { BANDS = 10, GROUPS = 11, NOISE_LEN = 8192 };
enum { P_TRIM = 0, P_BAND0 = 1, P_IN_L = 11, P_OUT_L = 12, P_IN_R = 13, P_OUT_R = 14, P_COUNT = 15 };

const double GROUP_DAMPING[2] = {0.76536686, 1.84775907};

struct GraphicEq {
	int64_t rate;
	FilterStage group[GROUPS][2];
	float gain[GROUPS];
	float trim;
	float noise[NOISE_LEN];
	float amplitude;
	int32_t noise_state;
	uint32_t counter, wrap_mask, update_mask;
	float* ports[P_COUNT];
};

void create_sections(GraphicEq* p)
{
	const double T = 1.0 / (double)p->rate;
	for (int i = 0; i < GROUPS; ++i) {
		const float f = (float)(44.19417f * std::exp(0.6931472f * i));
		for (int s = 0; s < 2; ++s)
			p->group[i][s].init(line_dsp::STAGE_SYM_LOW_SHELF, 0.0, f, 1.0, GROUP_DAMPING[s], T);
	}
	for (int i = 0; i < BANDS; ++i)
		for (int s = 0; s < 2; ++s)
			p->group[i][s].design_bilinear();
}

LV2_Handle instantiate(const LV2_Descriptor*, double host_rate, const char*, const LV2_Feature* const*)
{
	GraphicEq* p = (GraphicEq*)std::calloc(1, sizeof(GraphicEq));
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
	GraphicEq* p = (GraphicEq*)h;
	if (port < P_COUNT)
		p->ports[port] = (float*)data;
}

void activate(LV2_Handle h)
{
	GraphicEq* p = (GraphicEq*)h;
	p->trim = 0.0f;
	for (int i = 0; i < GROUPS; ++i)
		p->gain[i] = 0.0f;
	create_sections(p);
}

void deactivate(LV2_Handle) {}

void cleanup(LV2_Handle h)
{
	std::free(h);
}

void update(GraphicEq* p)
{
	if (!p->ports[P_BAND0 + BANDS - 1])
		return;
	for (int k = 0; k < BANDS; ++k) {
		const float* port = p->ports[P_BAND0 + k];
		if (!port)
			continue;
		// Non-finite values are ignored without a word: this runs on the audio thread.
		const float v = *port;
		if (std::isfinite(v) && v > -16.0f && v < 16.0f && v != p->gain[k])
			p->gain[k] = v;
	}
	for (int i = 0; i < BANDS; ++i) {
		const double g = (p->gain[i] - p->gain[i + 1]) * 0.5;
		for (int s = 0; s < 2; ++s) {
			p->group[i][s].target_gain = g;
			p->group[i][s].design_bilinear();
		}
	}
	const float trim = p->ports[P_TRIM] ? *p->ports[P_TRIM] : 0.0f;
	p->trim = (float)(0.05 * std::pow(10.0, trim / 20.0) + 0.95 * p->trim + 1e-20);
}

template <bool STEREO>
void run_eq(LV2_Handle h, uint32_t n)
{
	GraphicEq* p = (GraphicEq*)h;
	const float* inL = p->ports[P_IN_L];
	float* outL = p->ports[P_OUT_L];
	const float* inR = STEREO ? p->ports[P_IN_R] : nullptr;
	float* outR = STEREO ? p->ports[P_OUT_R] : nullptr;
	if (!inL || !outL || (STEREO && (!inR || !outR)))
		return;
	for (uint32_t i = 0; i < n; ++i) {
		float& noise = p->noise[i & (NOISE_LEN - 1)];
		for (int c = 0; c < (STEREO ? 2 : 1); ++c) {
			float x = ((c ? inR[i] : inL[i]) + noise) * p->trim;
			for (int g = 0; g < BANDS; ++g)
				for (int s = 0; s < 2; ++s)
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
	{EQ_URI "/mono", instantiate, connect_port, activate, run_eq<false>, deactivate, cleanup, extension_data},
	{EQ_URI "/stereo", instantiate, connect_port, activate, run_eq<true>, deactivate, cleanup, extension_data},
};

} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
	return index < 2 ? &descriptors[index] : nullptr;
}
