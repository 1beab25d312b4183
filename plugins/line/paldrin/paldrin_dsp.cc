// Vocal character EQ processor: a 50-note pitch tracker places a "Body" and a
// "Clarity" filter at multiples of the tracked fundamental, behind a
// look-ahead delay. The stereo variant tracks the sum of both channels and
// applies the same filter bank to each channel.
#include "dsp/filter_stage.h"
#include "dsp/lv2_frame.h"

#include <cmath>
#include <cstdlib>

using line_dsp::FilterStage;

namespace {

#define VOCAL_URI LINE_URI("/lv2/VocalEq")

enum { NOTES = 50 };
enum {
	P_BODY_IN = 0, P_BODY_BELL, P_BODY_GAIN, P_BODY_RATIO, P_BODY_Q,
	P_CLAR_IN, P_CLAR_BELL, P_CLAR_GAIN, P_CLAR_RATIO, P_CLAR_Q,
	P_LEVEL0 = 10, P_NOTE = 60, P_LATENCY = 61,
	P_IN_L = 62, P_OUT_L = 63, P_IN_R = 64, P_OUT_R = 65,
	P_COUNT = 66
};

struct NoteState {
	float freq, energy, envelope, level, tilted, salience;
};

struct VocalEq {
	int rate;
	float period;
	int32_t noise_state;
	float noise;
	uint32_t coef_mask, publish_mask, delay_mask;
	FilterStage pair[NOTES][2];      // Body, Clarity
	FilterStage detector[NOTES];
	FilterStage envelope[NOTES];
	NoteState note[NOTES];
	float u[NOTES], v[NOTES], w[NOTES];
	int detected;
	float delay[2][8192];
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
	p->period = 1.0f / p->rate;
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
		for (int s = 0; s < 2; ++s) {
			p->pair[k][s].init(line_dsp::STAGE_BELL, 0.0, 100.0, 1.0, 1.41213562, T);
			// A flat design until the parameters arrive: never a muted section.
			p->pair[k][s].design_bilinear();
		}
	}
	p->noise_state = 1;
	p->threshold = 5.0f;
	p->tilt = 24.0f;
	p->a60 = (float)std::exp(-1.0 / (p->rate * 0.06));
	p->b60 = 1.0f - p->a60;
	p->a20 = (float)std::exp(-1.0 / (p->rate * 0.02));
	p->b20 = 1.0f - p->a20;
	return p;
}

void connect_port(LV2_Handle h, uint32_t port, void* data)
{
	VocalEq* p = (VocalEq*)h;
	if (port < P_COUNT)
		p->ports[port] = (float*)data;
}

void activate(LV2_Handle) {}

void cleanup(LV2_Handle h)
{
	std::free(h);
}

inline float pv(const VocalEq* p, int port)
{
	return p->ports[port] ? *p->ports[port] : 0.0f;
}

void interpolate_coeffs(VocalEq* p)
{
	// Parameters are applied once the host has connected the control ports.
	if (!p->ports[P_CLAR_Q])
		return;
	const bool body_bell = pv(p, P_BODY_BELL) != 0.0f;
	const bool clar_bell = pv(p, P_CLAR_BELL) != 0.0f;
	for (int k = 0; k < NOTES; ++k) {
		FilterStage& b = p->pair[k][0];
		b.type = body_bell ? line_dsp::STAGE_BELL : line_dsp::STAGE_LOW_SHELF;
		b.target_gain = pv(p, P_BODY_GAIN);
		b.target_freq = pv(p, P_BODY_RATIO) * p->note[k].freq;
		b.target_q = pv(p, P_BODY_Q);
		FilterStage& c = p->pair[k][1];
		c.type = clar_bell ? line_dsp::STAGE_BELL : line_dsp::STAGE_HIGH_SHELF;
		c.target_gain = pv(p, P_CLAR_GAIN);
		c.target_freq = pv(p, P_CLAR_RATIO) * p->note[k].freq;
		c.target_q = pv(p, P_CLAR_Q);
		b.design_bilinear();
		c.design_bilinear();
	}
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
	const float F1 = salience_at(p, j) + salience_at(p, j + 12) + salience_at(p, j + 19) + salience_at(p, j + 24);
	const float F2 = salience_at(p, j - 12) + salience_at(p, j) + salience_at(p, j + 7) + salience_at(p, j + 12);
	const float F3 = salience_at(p, j - 19) + salience_at(p, j - 7) + salience_at(p, j) + salience_at(p, j + 5);
	float m = F1 > -1.0f ? F1 : -1.0f;
	int cand = j;
	if (F2 > m) {
		cand = j - 12;
		m = F2;
	}
	if (F3 > m)
		cand = j - 19;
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
	const bool body_in = pv(p, P_BODY_IN) != 0.0f;
	const bool clar_in = pv(p, P_CLAR_IN) != 0.0f;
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
		for (int k = 0; k < NOTES; ++k) {
			p->u[k] = p->a60 * p->u[k] + (k == p->detected ? p->b60 : 1e-15f);
			if (p->u[k] > 0.66f)
				p->v[k] = p->b20;
			else if (p->u[k] < 0.33f)
				p->v[k] = 1e-15f;
			p->w[k] = p->a20 * p->w[k] + p->v[k];
			const float bw = body_in ? p->w[k] : 0.0f;
			const float cw = clar_in ? p->w[k] : 0.0f;
			p->pair[k][0].wet = bw;
			p->pair[k][0].dry = 1.0f - bw;
			p->pair[k][1].wet = cw;
			p->pair[k][1].dry = 1.0f - cw;
		}
		float yl = p->delay[0][p->counter];
		p->delay[0][p->counter] = xl;
		float yr = 0.0f;
		if (STEREO) {
			yr = p->delay[1][p->counter];
			p->delay[1][p->counter] = xr;
		}
		for (int k = 0; k < NOTES; ++k) {
			yl = p->pair[k][0].process(yl, 0);
			yl = p->pair[k][1].process(yl, 0);
			if (STEREO) {
				yr = p->pair[k][0].process(yr, 1);
				yr = p->pair[k][1].process(yr, 1);
			}
		}
		outL[i] = yl;
		if (STEREO)
			outR[i] = yr;
		p->noise_state = (int32_t)((uint32_t)p->noise_state * 16807u);
		p->noise = (float)((double)(float)p->noise_state * 4.6566e-16);
		p->counter = (p->counter + 1) & p->delay_mask;
	}
}

const void* extension_data(const char*)
{
	return nullptr;
}

const LV2_Descriptor descriptors[2] = {
	{VOCAL_URI "/mono", instantiate, connect_port, activate, run_eq<false>, nullptr, cleanup, extension_data},
	{VOCAL_URI "/stereo", instantiate, connect_port, activate, run_eq<true>, nullptr, cleanup, extension_data},
};

} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
	return index < 2 ? &descriptors[index] : nullptr;
}
