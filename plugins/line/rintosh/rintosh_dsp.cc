// Bass character EQ processor: 64 quadrature note detectors track the
// fundamental; 36 pre-computed Body/Clarity filter pairs are cross-faded in
// behind a look-ahead delay. The stereo variant tracks the sum of both
// channels and applies the same filter bank to each channel.
#include "dsp/character_eq.h"
#include "dsp/lv2_frame.h"

#include <cmath>
#include <cstdlib>

namespace {

#define BASS_URI LINE_URI("/lv2/BassEq")

enum { NOTES = 64, PAIRS = 36, TABLE = 2048 };
// The Body/Clarity ports come first (line_dsp::CharacterPort).
enum {
	P_LEVEL0 = line_dsp::CHAR_PORTS, P_NOTE = 74, P_LATENCY = 75,
	P_IN_L = 76, P_OUT_L = 77, P_IN_R = 78, P_OUT_R = 79,
	P_COUNT = 80
};

struct Detector {
	float in_weight, feedback;
	float freq, step, phase;
	float re, im;
	float energy, level, salience;
};

struct BassEq {
	int rate;
	int32_t noise_state;
	float noise;
	uint32_t coef_mask, publish_mask, delay_mask;
	float table[TABLE + 1][2];    // sin, cos
	line_dsp::CharacterBank<PAIRS, 4096> bank;
	Detector det[NOTES];
	int detected;
	uint32_t counter;
	float threshold;
	float a20, b20;
	float* ports[P_COUNT];
};

LV2_Handle instantiate(const LV2_Descriptor*, double host_rate, const char*, const LV2_Feature* const*)
{
	BassEq* p = (BassEq*)std::calloc(1, sizeof(BassEq));
	if (!p)
		return nullptr;
	p->rate = (int)line_dsp::usable_rate(host_rate);
	const bool high = p->rate > 60000;
	p->coef_mask = high ? 255 : 127;
	p->publish_mask = high ? 2047 : 1023;
	p->delay_mask = high ? 4095 : 2047;
	for (int k = 0; k <= TABLE; ++k) {
		const double th = 2.0 * M_PI * k / TABLE;
		p->table[k][0] = (float)std::sin(th);
		p->table[k][1] = (float)std::cos(th);
	}
	const double T = 1.0 / p->rate;
	for (int k = 0; k < NOTES; ++k) {
		Detector& d = p->det[k];
		d.freq = (float)(440.0 * std::pow(2.0, (k - 44) / 12.0));
		d.step = (float)(d.freq * 2.0 * M_PI / p->rate);
	}
	p->bank.init(T);
	p->noise_state = 1;
	p->threshold = 5.0f;
	p->a20 = (float)std::exp(-1.0 / (p->rate * 0.02));
	p->b20 = 1.0f - p->a20;
	return p;
}

void interpolate_coeffs(BassEq* p)
{
	if (!p->ports[line_dsp::CHAR_CLAR_Q])
		return;
	for (int k = 0; k < NOTES; ++k) {
		Detector& d = p->det[k];
		d.feedback = (float)std::exp(-1.0 / (4.0 * p->rate / d.freq));
		d.in_weight = 1.0f - d.feedback;
	}
	p->bank.retune(p->ports, [p](int k) { return p->det[k].freq; });
}

inline float salience_at(const BassEq* p, int k)
{
	return (k < 0 || k >= NOTES) ? 0.0f : p->det[k].salience;
}

void analyse(BassEq* p)
{
	int j = 0;
	float best = 0.0f;
	for (int k = 0; k < NOTES; ++k) {
		p->det[k].level = line_dsp::approx_log2(p->det[k].energy);
		if (p->det[k].energy > best) {
			best = p->det[k].energy;
			j = k;
		}
	}
	p->det[0].salience = 0.0f;
	p->det[NOTES - 1].salience = 0.0f;
	for (int k = 1; k < NOTES - 1; ++k) {
		const float e = p->det[k].energy;
		float s = 0.0f;
		if (e > p->det[k - 1].energy && e > p->det[k + 1].energy) {
			s = p->threshold - p->det[j].level + p->det[k].level;
			if (s < 0.0f)
				s = 0.0f;
		}
		p->det[k].salience = s;
	}
	const int cand = line_dsp::vote_fundamental(j, [p](int k) { return salience_at(p, k); });
	if (cand >= 0)
		p->detected = cand;
}

template <bool STEREO>
void run_eq(LV2_Handle h, uint32_t n)
{
	BassEq* p = (BassEq*)h;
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
	const double two_pi = 2.0 * M_PI;
	for (uint32_t i = 0; i < n; ++i) {
		if ((p->counter & p->coef_mask) == 0)
			interpolate_coeffs(p);
		const float xl = inL[i] + p->noise;
		const float xr = STEREO ? inR[i] + p->noise : 0.0f;
		const float x = STEREO ? 0.5f * (xl + xr) : xl;
		for (int k = 0; k < NOTES; ++k) {
			Detector& d = p->det[k];
			d.phase += d.step;
			if ((double)d.phase >= two_pi)
				d.phase = (float)(d.phase - two_pi);
			int j = (int)(d.phase * 0.159154943f * TABLE);
			if (j < 0)
				j = 0;
			else if (j > TABLE)
				j = TABLE;
			const float xi = x * d.in_weight;
			d.re = xi * p->table[j][0] + d.re * d.feedback;
			d.im = xi * p->table[j][1] + d.im * d.feedback;
			d.energy = d.re * d.re + d.im * d.im;
		}
		if ((p->counter & 15) == 0)
			analyse(p);
		p->bank.follow(p->detected, p->a20, p->b20, p->a20, p->b20, body_in, clar_in);
		if ((p->counter & p->publish_mask) == 0) {
			for (int k = 0; k < NOTES; ++k)
				if (p->ports[P_LEVEL0 + k])
					*p->ports[P_LEVEL0 + k] = p->det[k].level;
			if (p->ports[P_NOTE])
				*p->ports[P_NOTE] = (float)p->detected;
		}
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
	{BASS_URI "/mono", instantiate, line_dsp::connect_float_port<BassEq>, line_dsp::no_activation, run_eq<false>,
	 nullptr, line_dsp::free_instance, line_dsp::no_extension_data},
	{BASS_URI "/stereo", instantiate, line_dsp::connect_float_port<BassEq>, line_dsp::no_activation, run_eq<true>,
	 nullptr, line_dsp::free_instance, line_dsp::no_extension_data},
};

} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
	return index < 2 ? &descriptors[index] : nullptr;
}
