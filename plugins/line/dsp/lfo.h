// The LFO evaluators of the phaser and the tremolo/panner: pure functions
// of a time in beats and an LfoParams record, shared by the processors and
// by their GUIs' LFO displays, so what is drawn is what is heard.
#pragma once

#include <cmath>

namespace line_dsp {

// One LFO's settings as its owner copies them from the ports at the start
// of a run (processor, audio thread) or from the port events (GUI thread);
// each side keeps its own record, the evaluators write only `phase`.
template <int STEPS>
struct LfoParamsOf {
	float phase;     // out: cycle position (0..1) of the last evaluation
	int shape;
	float bias;      // shape parameter, 0..1
	float offset;    // phase offset, 0..1
	float period;    // cycle length in beats
	int step_count;  // tremolo/panner: steps in use, 1..STEPS
	float steps[STEPS];  // Freeform/Stepped (phaser), Swells/Linear/Gated (tremolo) levels, 0..1
};

using PhaserLfo = LfoParamsOf<8>;
using TremoloLfo = LfoParamsOf<16>;

namespace lfo_detail {

// v^p with the sign of v kept (the shaped sine and triangle).
inline float signed_pow(float v, float p)
{
	return v < 0 ? -std::pow(-v, p) : std::pow(v, p);
}

// Cycle position with the offsets applied (x = 1 exactly stays 1).
template <class L>
float position(L& l, double t, float extra)
{
	const double period = l.period;
	double a = period > 0 ? std::fmod(t, period) : 0.0;
	if (!std::isfinite(a))
		a = 0.0;
	l.phase = period > 0 ? (float)(a / period) : 0.0f;
	const float e = extra < 0 ? 0.0f : (extra > 1 ? 1.0f : extra);
	float x = e + std::fmod(l.offset + l.phase, 1.0f);
	if (x > 1.0f)
		x -= 1.0f;
	return x;
}

inline float sine(float x, float bias)
{
	const float v = (float)std::sin(2.0 * M_PI * x + 4.71238898038469);
	return 0.5f + 0.5f * signed_pow(v, (1 - bias) * 4 + 0.05f);
}
inline float tri_saw(float x, float bias)
{
	if (x < bias)
		return x / bias;
	if (bias != 1.0f)
		return 1 - (x - bias) / (1 - bias);
	return 1 - x;
}
inline float triangle(float x, float bias)
{
	const float u = x < 0.5f ? 2 * x : 1 - 2 * (x - 0.5f);
	return 0.5f + 0.5f * signed_pow((u - 0.5f) * 2, (1 - bias) * 4 + 0.2f);
}
inline int limit(int i, int n)
{
	return i < 0 ? 0 : (i > n - 1 ? n - 1 : i);
}

} // namespace lfo_detail

// Phaser: 0 Sine, 1 Tri-Saw, 2 Triangle, 3 Freeform, 4 Stepped, 5 Manual,
// 6 saw up, 7 saw down (the barber-pole stages). t is the time in beats;
// extra a further phase offset (0..1, the right channel's in stereo). The
// value is 0..1 for steps in 0..1 (Manual: 0; an unknown shape: 0.5).
// No allocation, no state but `phase`: safe on the audio thread.
inline float lfo_value(PhaserLfo& l, double t, float extra)
{
	using namespace lfo_detail;
	const float x = position(l, t, extra);
	switch (l.shape) {
	case 0: return sine(x, l.bias);
	case 1: return tri_saw(x, l.bias);
	case 2: return triangle(x, l.bias);
	case 3: {
		const float y = 8 * x - 0.5f;
		const int i = y < 0 ? 7 : limit((int)std::floor(y), 8);
		float y1 = y + 1;
		if (y1 > 8)
			y1 -= 8;
		const int j = limit((int)std::floor(y1), 8);
		return l.steps[i] + (y - std::floor(y)) * (l.steps[j] - l.steps[i]);
	}
	case 4: return l.steps[limit((int)std::floor(8 * x), 8)];
	case 5: return 0.0f;
	case 6: return x;
	case 7: return 1 - x;
	default: return 0.5f;
	}
}

// Tremolo/panner: 0 Swell, 1 Sine, 2 Triangle, 3 Tri-Saw, 4 Swells,
// 5 Linear, 6 Gated; the step count is held to 1..16. Arguments and value
// as lfo_value's.
inline float tremolo_lfo_value(TremoloLfo& l, double t, float extra)
{
	using namespace lfo_detail;
	if (l.shape < 0 || l.shape > 6)
		return 0.5f;
	const float x = position(l, t, extra);
	const int n = l.step_count < 1 ? 1 : (l.step_count > 16 ? 16 : l.step_count);
	const float power = (1 - l.bias) * 4 + 0.05f;
	switch (l.shape) {
	case 0: return signed_pow((float)std::sin(M_PI * x), power);
	case 1: return sine(x, l.bias);
	case 2: return triangle(x, l.bias);
	case 3: return tri_saw(x, l.bias);
	case 4: {
		float y = x * n;
		if (y < 0)
			y = (float)(n - 1);
		const int k = limit((int)std::floor(y), n);
		return l.steps[k] * std::pow((float)std::sin(M_PI * (y - std::floor(y))), power);
	}
	default: {
		const float y = x * n - 0.5f;
		const int k = y < 0 ? n - 1 : limit((int)std::floor(y), n);
		const float f = y - std::floor(y);
		float y1 = y + 1;
		if (y1 > n)
			y1 -= n;
		const int j = limit((int)std::floor(y1), n);
		if (l.shape == 5) {
			const float h = l.bias / 2;
			if (f < h)
				return l.steps[k];
			if (f > 1 - h)
				return l.steps[j];
			return l.steps[k] + (l.steps[j] - l.steps[k]) * (f - h) / (1 - l.bias + 1e-6f);
		}
		const float r = l.steps[k];
		if (f < l.bias)
			return r;
		const float g = r - r * (f - l.bias) / (1 - l.bias + 1e-6f);
		return g * g + 1e-16f;
	}
	}
}

} // namespace line_dsp
