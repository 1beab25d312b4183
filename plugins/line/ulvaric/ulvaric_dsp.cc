// Pitch doubler: beside the dry signal, voices detuned a few cents up and
// down from a rotating-tap pitch shifter. Four overlapping triangular
// windows per channel each read one voice falling behind and one catching
// up on a 32 times oversampled delay line (zero-stuffed through an
// eighth-order Butterworth interpolation low-pass), with a little jitter
// on where each window restarts.
#include "dsp/lv2_plugin.h"
#include "dsp/smoothed_biquad.h"
#include "ulvaric/ulvaric_ports.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using namespace ulvaric;

enum : uint32_t { FRAMES = 1u << 19, FRAME_MASK = FRAMES - 1, OVERSAMPLE = 32, READ_OFFSET = 512 };
// The longest window whose far read (up to about 1.1 windows back, the
// restart jitter included) stays inside the line behind the read offset.
const double MAX_FRACTION = (FRAMES - READ_OFFSET) / 1.1 / FRAMES;

uint32_t power_16807(int k)
{
	uint32_t v = 1;
	for (int i = 0; i < k; ++i)
		v *= 16807u;
	return v;
}

struct Doubler : line_dsp::Processor<P_COUNT, P_IN_L, P_OUT_L, P_IN_R, P_OUT_R> {
	static const line_dsp::PluginDef& info() { return INFO; }
	bool init(double rate, const char*, const LV2_Feature* const*);
	void recover();
	template <bool STEREO>
	void process(const line_dsp::Audio& io, uint32_t n);

	float line[FRAMES][2];
	uint16_t counter;
	float window[1024];
	float P[8], r[8];
	float jitter_c, jitter_d;
	uint32_t mult[10];   // 16807^k
	int32_t seed;
	float noise;
	int W;
	float fraction, offset, e;
	float wet, dry;
	float hold, ceiling, decay;
	int rate;
	uint32_t block_frames;   // line frames written in the last block
	line_dsp::SmoothedBiquad interp[4];
};

bool Doubler::init(double host_rate, const char*, const LV2_Feature* const*)
{
	rate = (int)host_rate;
	for (int i = 0; i < 1024; ++i)
		window[i] = i < 64 || i >= 960 ? 0.0f : (i < 512 ? (i - 64) / 448.0f : (959 - i) / 448.0f);
	const float phases[8] = {0, 0, 0.75f, 0.75f, 0.5f, 0.5f, 0.25f, 0.25f};
	std::memcpy(P, phases, sizeof P);
	jitter_d = (float)std::exp(-1.0 / rate);
	jitter_c = (1 - jitter_d) * 4.6566e-9f;
	for (int k = 0; k < 10; ++k)
		mult[k] = power_16807(k);
	seed = 1;
	W = 1000;
	fraction = 0.1f;
	e = (float)std::exp(-1.0 / (0.25 * rate));
	decay = (float)std::exp(-4.0 / (0.4 * rate));
	for (int k = 0; k < 4; ++k) {
		interp[k].init(line_dsp::SmoothedBiquad::LOWPASS2, 562.5, 0, 1, -2 * std::sin((2 * k + 1) * M_PI / 16), rate);
		interp[k].update();
	}
	return true;
}

// Only the frames the last block wrote can hold what was not finite.
void Doubler::recover()
{
	const uint32_t frames = std::min<uint32_t>(block_frames, FRAMES);
	for (uint32_t i = 1; i <= frames; ++i) {
		const uint32_t at = (((uint32_t)(uint16_t)counter & 0x3FFF) * OVERSAMPLE - i) & FRAME_MASK;
		line[at][0] = line[at][1] = 0.0f;
	}
	for (auto& s : interp)
		s.clear();
	hold = ceiling = 0;
	noise = 0;
}

template <bool STEREO>
void Doubler::process(const line_dsp::Audio& io, uint32_t n)
{
	auto rd = [&](unsigned p) { return INFO.read(p, ports); };
	const double theta = rd(P_MIX) * 0.01 * M_PI / 2;
	const float wet_t = (float)std::sin(theta), dry_t = (float)std::cos(theta);
	const float ratio = std::pow(1.00057779f, rd(P_DETUNE));
	const float window_t = (float)std::min(rate * 0.001 * rd(P_DELAY) / 16384.0, MAX_FRACTION);
	const int lanes = STEREO ? 2 : 1;
	block_frames = (uint32_t)std::min<uint64_t>((uint64_t)n * OVERSAMPLE, FRAMES);
	for (uint32_t j = 0; j < n; ++j) {
		float x[2];
		x[0] = io.in[0][j] + noise;
		x[1] = STEREO ? io.in[1][j] + noise : x[0];
		if (counter % 4 == 0) {
			wet = 0.05f * wet_t + 0.95f * wet + 1e-24f;
			dry = 0.05f * dry_t + 0.95f * dry + 1e-24f;
			ceiling = ceiling * decay + 1e-24f;
			hold = std::min(hold, ceiling);
		}
		const float a = STEREO ? std::max(std::fabs(x[0]), std::fabs(x[1])) : std::fabs(x[0]);
		hold = std::max(hold, a);
		ceiling = std::max(ceiling, 1.414f * a);
		const uint32_t f = (uint32_t)(counter & 0x3FFF) * OVERSAMPLE;
		for (int lane = 0; lane < lanes; ++lane)
			for (uint32_t s = 0; s < OVERSAMPLE; ++s) {
				float v = s == 0 ? x[lane] : 0.0f;
				for (auto& section : interp)
					v = (float)section.process(v, lane);
				line[f + s][lane] = v;
			}
		for (int k = 0; k < 8; ++k)
			r[k] = jitter_c * (float)(int32_t)((uint32_t)seed * mult[k + 1]) + jitter_d * r[k];
		fraction = (1 - e) * window_t + e * fraction + 1e-24f;
		offset = (1 - e) * (ratio - 1) + e * offset + 1e-24f;
		const int t = (int)(fraction * FRAMES + 0.5f);
		if (t > W + 16)
			W += 16;
		else if (t < W - 16)
			W -= 16;
		const float step = offset * OVERSAMPLE / W;
		P[0] += step;
		if (P[0] > 1)
			P[0] -= 1;
		for (int k = 1; k < 8; ++k) {
			P[k] += step;
			if (P[k] > 1)
				P[k] = P[0] - 0.25f * (k / 2) + r[k];
		}
		const uint32_t base = f - READ_OFFSET;
		float tap[2] = {0, 0};
		for (int k = 0; k < 8; ++k) {
			const int lane = k & 1;
			if (lane >= lanes)
				continue;
			const float w = window[(int)(1024 * P[k]) & 0x3FF];
			const uint32_t near = (base - (uint32_t)(int32_t)(P[k] * W)) & FRAME_MASK;
			const uint32_t far = (base - (uint32_t)(int32_t)((1 - P[k]) * W)) & FRAME_MASK;
			tap[lane] += OVERSAMPLE * w * (line[near][lane] + line[far][lane]);
		}
		io.out[0][j] = x[0] * dry + tap[0] * wet;
		if (STEREO)
			io.out[1][j] = x[1] * dry + tap[1] * wet;
		++counter;
		seed = (int32_t)((uint32_t)seed * mult[9]);
		noise = seed * 4.6566e-16f;
	}
	// Huge (finite) input can drive the interpolation filters past the range
	// of doubles: then what they wrote in this block goes with their state.
	bool sane = std::isfinite(hold) && std::isfinite(ceiling);
	for (const auto& section : interp)
		for (int c = 0; c < 2; ++c)
			sane = sane && std::isfinite(section.s1[c]) && std::isfinite(section.s2[c]);
	if (!sane)
		recover();
	publish(P_LEVEL, hold);
}

} // namespace

LINE_EXPORT_PROCESSOR(Doubler)
