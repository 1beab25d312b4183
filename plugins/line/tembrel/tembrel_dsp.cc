// Graphic equaliser processor: ten octave bands built from a cascade of
// 24 dB/octave low shelves on the band borders, and a trim.
#include "dsp/lv2_frame.h"
#include "dsp/shelf_eq.h"
#include "tembrel/tembrel_bands.h"

#include <cstdlib>

namespace {

#define EQ_URI LINE_URI("/lv2/vq-eq")

using tembrel::BANDS;
enum { P_TRIM = 0, P_BAND0 = 1, P_IN_L = 11, P_OUT_L = 12, P_IN_R = 13, P_OUT_R = 14, P_COUNT = 15 };

struct GraphicEq {
	line_dsp::ShelfEq<BANDS, tembrel::STAGES> eq;
	float* ports[P_COUNT];
};

LV2_Handle instantiate(const LV2_Descriptor*, double host_rate, const char*, const LV2_Feature* const*)
{
	GraphicEq* p = (GraphicEq*)std::calloc(1, sizeof(GraphicEq));
	if (!p)
		return nullptr;
	p->eq.instantiate(host_rate);
	p->eq.create_sections(tembrel::BAND_LAYOUT);
	return p;
}

void activate(LV2_Handle h)
{
	GraphicEq* p = (GraphicEq*)h;
	p->eq.reset();
	p->eq.create_sections(tembrel::BAND_LAYOUT);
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
	p->eq.run<STEREO>(inL, outL, inR, outR, n, [](float x, int) { return x; },
	                  [p] { p->eq.update(p->ports + P_BAND0, p->ports[P_TRIM]); });
}

const LV2_Descriptor descriptors[2] = {
	{EQ_URI "/mono", instantiate, line_dsp::connect_float_port<GraphicEq>, activate, run_eq<false>,
	 line_dsp::no_activation, line_dsp::free_instance, line_dsp::no_extension_data},
	{EQ_URI "/stereo", instantiate, line_dsp::connect_float_port<GraphicEq>, activate, run_eq<true>,
	 line_dsp::no_activation, line_dsp::free_instance, line_dsp::no_extension_data},
};

} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
	return index < 2 ? &descriptors[index] : nullptr;
}
