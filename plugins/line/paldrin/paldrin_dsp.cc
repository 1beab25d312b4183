// Vocal character EQ processor: a 50-note pitch tracker places a "Body" and a
// "Clarity" filter at multiples of the tracked fundamental, behind a
// look-ahead delay. The stereo variant tracks the sum of both channels and
// applies the same filter bank to each channel.
#include "dsp/character_eq.h"
#include "dsp/filter_stage.h"
#include "dsp/lv2_frame.h"

#include <cmath>
#include <cstdlib>

using line_dsp::FilterStage;

namespace {

#define VOCAL_URI LINE_URI("/lv2/VocalEq")

enum { NOTES = 50 };
// The Body/Clarity ports come first (line_dsp::CharacterPort).
enum {
	P_LEVEL0 = line_dsp::CHAR_PORTS, P_NOTE = 60, P_LATENCY = 61,
	P_IN_L = 62, P_OUT_L = 63, P_IN_R = 64, P_OUT_R = 65,
	P_COUNT = 66
};

struct NoteState {
	float freq, energy, envelope, level, tilted, salience;
};

struct VocalEq {
	int rate;
	int32_t noise_state;
	float noise;
	uint32_t coef_mask, publish_mask, delay_mask;
	line_dsp::CharacterBank<NOTES, 8192> bank;
	FilterStage detector[NOTES];
	FilterStage envelope[NOTES];
	NoteState note[NOTES];
	int detected;
	uint32_t counter;
	float threshold, tilt;
	float a60, b60, a20, b20;
	float* ports[P_COUNT];
};

LV2_Handle instantiate(const LV2_Descriptor*, double host_rate, const char*, const LV2_Feature* const*)
{
	VocalEq* p = (VocalEq*)std::calloc(1, sizeof(VocalEq));
	if (!p)
		return nullptr;
	p->rate = (int)line_dsp::usable_rate(host_rate);
	const bool high = p->rate > 60000;
	p->coef_mask = high ? 255 : 127;
	p->publish_mask = high ? 2047 : 1023;
	p->delay_mask = high ? 8191 : 4095;
	const double T = 1.0 / p->rate;
	for (int k = 0; k < NOTES; ++k) {
		const float f = (float)(440.0 * std::pow(2.0, (k - 34) / 12.0));
		p->note[k].freq = f;
		p->detector[k].init(line_dsp::STAGE_BAND_PASS, 0.0, f, 8.65, 1.41213562, T);
		p->detector[k].design_bilinear();
		p->envelope[k].init(line_dsp::STAGE_LP12, 0.0, 20.0, 1.0, -1.41213562, 16.0 / p->rate);
		p->envelope[k].design_bilinear();
	}
	p->bank.init(T);
	p->noise_state = 1;
	p->threshold = 5.0f;
	p->tilt = 24.0f;
	p->a60 = (float)std::exp(-1.0 / (p->rate * 0.06));
	p->b60 = 1.0f - p->a60;
	p->a20 = (float)std::exp(-1.0 / (p->rate * 0.02));
	p->b20 = 1.0f - p->a20;
	return p;
}

void interpolate_coeffs(VocalEq* p)
{
	// Parameters are applied once the host has connected the control ports.
	if (!p->ports[line_dsp::CHAR_CLAR_Q])
		return;
	p->bank.retune(p->ports, [p](int k) { return p->note[k].freq; });
}

inline float salience_at(const VocalEq* p, int k)
{
	return (k < 0 || k >= NOTES) ? 0.0f : p->note[k].salience;
}

void analyse(VocalEq* p)
{
	for (int k = 0; k < NOTES; ++k) {
		NoteState& ns = p->note[k];
		ns.envelope = p->envelope[k].process(ns.energy, 0);
		ns.level = line_dsp::approx_log2(ns.envelope);
		ns.tilted = ns.level + k * (-0.013842f) * p->tilt;
		ns.energy = 0.0f;
	}
	int j = 0;
	float best = 0.0f;
	for (int k = 0; k < NOTES; ++k)
		if (p->note[k].envelope > best) {
			best = p->note[k].envelope;
			j = k;
		}
	p->note[0].salience = 0.0f;
	for (int k = 1; k < NOTES; ++k) {
		const float e = p->note[k].envelope;
		const float up = k + 1 < NOTES ? p->note[k + 1].envelope : 0.0f;
		float s = 0.0f;
		if (e > p->note[k - 1].envelope && e > up) {
			s = p->threshold - p->note[j].tilted + p->note[k].tilted;
			if (s < 0.0f)
				s = 0.0f;
		}
		p->note[k].salience = s;
	}
	const int cand = line_dsp::vote_fundamental(j, [p](int k) { return salience_at(p, k); });
	if (cand >= 0)
		p->detected = cand;
	if ((p->counter & p->publish_mask) == 0) {
		for (int k = 0; k < NOTES; ++k)
			if (p->ports[P_LEVEL0 + k])
				*p->ports[P_LEVEL0 + k] = p->note[k].level;
		if (p->ports[P_NOTE])
			*p->ports[P_NOTE] = (float)p->detected;
	}
	if ((p->counter & p->coef_mask) == 0)
		interpolate_coeffs(p);
}

template <bool STEREO>
void run_eq(LV2_Handle h, uint32_t n)
{
	VocalEq* p = (VocalEq*)h;
	if (p->ports[P_LATENCY])
		*p->ports[P_LATENCY] = (float)(p->delay_mask + 1);
	const float* inL = p->ports[P_IN_L];
	float* outL = p->ports[P_OUT_L];
	const float* inR = STEREO ? p->ports[P_IN_R] : nullptr;
	float* outR = STEREO ? p->ports[P_OUT_R] : nullptr;
	if (!inL || !outL || (STEREO && (!inR || !outR)))
		return;
	const bool body_in = line_dsp::port_value(p->ports, line_dsp::CHAR_BODY_IN) != 0.0f;
	const bool clar_in = line_dsp::port_value(p->ports, line_dsp::CHAR_CLAR_IN) != 0.0f;
	for (uint32_t i = 0; i < n; ++i) {
		const float xl = inL[i] + p->noise;
		const float xr = STEREO ? inR[i] + p->noise : 0.0f;
		const float x = STEREO ? 0.5f * (xl + xr) : xl;
		for (int k = 0; k < NOTES; ++k) {
			const float y = p->detector[k].process(x, 0);
			p->note[k].energy += y * y;
		}
		if ((p->counter & 15) == 0)
			analyse(p);
		p->bank.follow(p->detected, p->a60, p->b60, p->a20, p->b20, body_in, clar_in);
		float yl = xl, yr = xr;
		p->bank.process<STEREO>(yl, yr, p->counter);
		outL[i] = yl;
		if (STEREO)
			outR[i] = yr;
		p->noise = line_dsp::next_character_noise(&p->noise_state);
		p->counter = (p->counter + 1) & p->delay_mask;
	}
}

const LV2_Descriptor descriptors[2] = {
	{VOCAL_URI "/mono", instantiate, line_dsp::connect_float_port<VocalEq>, line_dsp::no_activation, run_eq<false>,
	 nullptr, line_dsp::free_instance, line_dsp::no_extension_data},
	{VOCAL_URI "/stereo", instantiate, line_dsp::connect_float_port<VocalEq>, line_dsp::no_activation, run_eq<true>,
	 nullptr, line_dsp::free_instance, line_dsp::no_extension_data},
};

} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
	return index < 2 ? &descriptors[index] : nullptr;
}
