// Lookahead compressor processor: the audio is delayed by 1120 samples; a
// gain reduction is computed for every input sample, the largest of each
// 32-sample slot is kept in a history of 64 slots, and each output sample
// gets the largest of those 64 reductions weighted by a window that rises
// over the slots still in the delay and falls over those already played.
// Reductions are in log2 units (one unit is 6.02 dB).
#include "dsp/float_bits.h"
#include "dsp/lv2_plugin.h"
#include "welkran/welkran_ports.h"

#include <cmath>
#include <cstring>

namespace {

using namespace welkran;

const float DB_TO_LOG2 = 0.166096404f;

struct LookaheadCompressor : line_dsp::Processor<P_COUNT, P_IN_L, P_OUT_L, P_IN_R, P_OUT_R> {
	static const line_dsp::PluginDef& info() { return INFO; }
	bool init(double rate, const char*, const LV2_Feature* const*);
	void recover();
	void unconnected(uint32_t) { end_block(); }
	void end_block();
	void update();
	template <bool STEREO>
	void process(const line_dsp::Audio& io, uint32_t n);

	float delay[4096][2];
	uint32_t f;
	float hist[128];
	uint32_t h;
	float w[64];
	float older;   // the largest weighted reduction of the slots before the current one
	float G, T, K, b, r;
	float t, g;
	float m, p;
	int countdown;
	int32_t seed;
	float noise;
	uint32_t counter;
};

bool LookaheadCompressor::init(double, const char*, const LV2_Feature* const*)
{
	for (int i = 0; i <= 28; ++i)
		w[i] = w[63 - i] = (float)std::sin((i + 0.5) * M_PI / 58.0);
	for (int i = 29; i <= 34; ++i)
		w[i] = 1.0f;
	G = 1.0f;
	seed = 1;
	return true;
}

void LookaheadCompressor::recover()
{
	std::memset(delay, 0, sizeof delay);
	std::memset(hist, 0, sizeof hist);
	t = 0.0f;
	p = 0.0f;
	if (!std::isfinite(m))
		m = 1.0f;
}

void LookaheadCompressor::end_block()
{
	publish(P_IN_LEVEL, p);
	publish(P_REDUX, m);
	publish(P_LATENCY, (float)DELAY);
}

void LookaheadCompressor::update()
{
	auto v = [this](unsigned port) { return INFO.read(port, ports); };
	const float ratio = v(P_RATIO);
	const float rho = ratio > 1.0f ? 1.0f - 1.0f / ratio : 1.0f;
	r = (float)(0.05 * rho + 0.95 * r + 1e-12);
	T = (float)(0.05 * (v(P_THRESHOLD) * DB_TO_LOG2) + 0.95 * T + 1e-12);
	G = (float)(0.05 * std::pow(10.0, 0.05 * v(P_OUTPUT)) + 0.95 * G + 1e-12);
	K = (float)(0.05 * (v(P_KNEE) * DB_TO_LOG2) + 0.95 * K + 1e-12);
	b = (float)(r / (4.0 * K + 0.0001));
	const float recovered = (float)(0.999093381 * m + 0.000906619);
	m = g < recovered ? g : recovered;
}

// The largest weighted reduction of the slots before the current one (the
// current slot, the only one still growing, weighs w[0]). A value that is
// not a number is never the largest, so the largest does not depend on the
// order it is taken in.
float older_slots(const float* w, const float* hist)
{
	float e = 0.0f;
	for (int k = 1; k < 64; ++k) {
		const float wk = w[k] * hist[k];
		e = wk > e ? wk : e;
	}
	return e;
}

template <bool STEREO>
void LookaheadCompressor::process(const line_dsp::Audio& io, uint32_t n)
{
	// The slots before the current one change only when the window moves on.
	older = older_slots(w, hist + h);
	for (uint32_t i = 0; i < n; ++i) {
		if ((counter & 63) == 0)
			update();
		const float xl = io.in[0][i] + noise, xr = STEREO ? io.in[1][i] + noise : 0.0f;
		const float ax = STEREO ? std::max(std::fabs(xl), std::fabs(xr)) : std::fabs(xl);
		const float decayed = (float)(0.999791688 * p + 1e-12);
		p = ax > decayed ? ax : decayed;
		delay[f][0] = xl;
		if (STEREO)
			delay[f][1] = xr;
		const float L = (float)line_dsp::float_bits(ax) * 1.192092896e-7f - 127.0f;
		const float over = L - T;
		const float vv = over > 1e-12f ? over : 1e-12f;
		const float line = r * (over - K > K ? over - K : K);
		const float knee = b * vv * vv;
		const float R = knee < line ? knee : line;
		hist[h] = hist[h] > R ? hist[h] : R;
		hist[h + 64] = hist[h];
		const float current = w[0] * hist[h];
		const float e = current > older ? current : older;
		t = 0.1175031f * e + 0.8824969f * t;
		g = line_dsp::bits_float((int32_t)((127.0 - t) * 8388608.0));
		const uint32_t at = (f - DELAY) & 4095;
		io.out[0][i] = delay[at][0] * (G * g);
		if (STEREO)
			io.out[1][i] = delay[at][1] * (G * g);
		if (countdown > 0)
			--countdown;
		else {
			countdown = 31;
			h = (h - 1) & 63;
			hist[h] = 0.0f;
			older = older_slots(w, hist + h);
		}
		f = (f + 1) & 4095;
		seed = line_dsp::next_noise_state(seed);
		noise = (float)(seed * 4.6566e-16);
		++counter;
	}
	end_block();
}

} // namespace

LINE_EXPORT_PROCESSOR(LookaheadCompressor)
