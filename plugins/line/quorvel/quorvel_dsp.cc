// Mastering EQ processor: 31 third-octave bands built from a cascade of
// 48 dB/octave low shelves on the band borders, a high-pass, a low-pass and
// an output trim.
#include "dsp/filter_stage.h"
#include "dsp/lv2_frame.h"
#include "dsp/shelf_eq.h"
#include "quorvel/quorvel_bands.h"

#include <cstdlib>

using line_dsp::FilterStage;

namespace {

#define ME_URI LINE_URI("/lv2/vq-me")

using quorvel::BANDS;
enum {
	P_TRIM = 0, P_LP_IN = 1, P_LP_FREQ = 2, P_HP_IN = 3, P_HP_FREQ = 4, P_BAND0 = 5,
	P_IN_L = 36, P_OUT_L = 37, P_IN_R = 38, P_OUT_R = 39, P_COUNT = 40
};

struct MasteringEq {
	line_dsp::ShelfEq<BANDS, quorvel::STAGES> eq;
	FilterStage lp, hp;
	float lp_wet, lp_dry, hp_wet, hp_dry;
	float* ports[P_COUNT];
};

void create_sections(MasteringEq* p)
{
	p->eq.create_sections(quorvel::BAND_LAYOUT);
	const double T = 1.0 / (double)p->eq.rate;
	p->lp.init(line_dsp::STAGE_LP12, 0.0, 1000.0, 1.0, -1.4142135624, T);
	p->hp.init(line_dsp::STAGE_HP12, 0.0, 1000.0, 1.0, -1.4142135624, T);
	p->lp.design_bilinear();
	p->hp.design_bilinear();
}

LV2_Handle instantiate(const LV2_Descriptor*, double host_rate, const char*, const LV2_Feature* const*)
{
	MasteringEq* p = (MasteringEq*)std::calloc(1, sizeof(MasteringEq));
	if (!p)
		return nullptr;
	p->eq.instantiate(host_rate);
	create_sections(p);
	return p;
}

void activate(LV2_Handle h)
{
	MasteringEq* p = (MasteringEq*)h;
	p->lp_wet = 0.0f;
	p->hp_wet = 0.0f;
	p->eq.reset();
	create_sections(p);
}

void update(MasteringEq* p)
{
	if (!p->eq.update(p->ports + P_BAND0, p->ports[P_TRIM]))
		return;
	const float lp_in = line_dsp::port_value(p->ports, P_LP_IN);
	const float hp_in = line_dsp::port_value(p->ports, P_HP_IN);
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
	// The low-pass and the high-pass cross-fade in ahead of the bands.
	auto pre = [p](float x, int c) {
		float y = p->lp.filter(x, c);
		x = x * p->lp_dry + p->lp_wet * y;
		y = p->hp.filter(x, c);
		return x * p->hp_dry + p->hp_wet * y;
	};
	p->eq.run<STEREO>(inL, outL, inR, outR, n, pre, [p] { update(p); });
}

const LV2_Descriptor descriptors[2] = {
	{ME_URI "/mono", instantiate, line_dsp::connect_float_port<MasteringEq>, activate, run_eq<false>,
	 line_dsp::no_activation, line_dsp::free_instance, line_dsp::no_extension_data},
	{ME_URI "/stereo", instantiate, line_dsp::connect_float_port<MasteringEq>, activate, run_eq<true>,
	 line_dsp::no_activation, line_dsp::free_instance, line_dsp::no_extension_data},
};

} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
	return index < 2 ? &descriptors[index] : nullptr;
}
