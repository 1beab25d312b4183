// Sustain shaper processor: two peak envelopes that decay at different
// speeds follow the signal, and their ratio, scaled by the "Sustain" amount
// (-1 shorter to 1 longer), is the gain applied sample by sample. A
// threshold adds a noise floor to the detector so quiet material is left
// alone; an output trim, an optional 5 ms lookahead and an input meter
// complete it.
#include "dsp/lv2_plugin.h"
#include "varnost/varnost_ports.h"

#include <cmath>
#include <cstring>

namespace {

using namespace varnost;

enum { LINE = 8192 };

struct Sustain : line_dsp::Processor<P_COUNT, P_IN_L, P_OUT_L, P_IN_R, P_OUT_R> {
	static const line_dsp::PluginDef& info() { return INFO; }
	bool init(double rate, const char*, const LV2_Feature* const*);
	void activate();
	void recover();
	void unconnected(uint32_t) { end_block(); }
	void end_block();
	template <bool STEREO>
	void process(const line_dsp::Audio& io, uint32_t n);

	uint32_t rate;
	uint32_t lookahead;   // floor(rate / 200), held inside the line
	float m, h, l;
	float delay[2][LINE];
	uint32_t read, write;
	double r, o;
	uint16_t counter;
	float C, B, meter_decay;
	float trim;
	int32_t seed;
	float k;
	bool delaying;        // the lookahead was on in the last block
};

bool Sustain::init(double host_rate, const char*, const LV2_Feature* const*)
{
	rate = (uint32_t)host_rate;
	// A rate so high that 5 ms would not fit in the line is held at its end.
	lookahead = rate / 200 < LINE ? rate / 200 : LINE - 1;
	r = std::exp(-1.0 / (rate * 2.267562358));
	o = std::exp(-1.0 / (rate * 0.206131725));
	trim = 1.0f;
	seed = 1;
	k = (float)std::exp(-1.0 / (rate * 0.0004));
	activate();
	return true;
}

void Sustain::activate()
{
	std::memset(delay, 0, sizeof delay);
	read = 0;
	write = lookahead;
	m = 1.0f;
	h = l = 0.1f;
	C = B = 0.0f;
	meter_decay = (float)std::exp(-4.0 / ((float)rate * 0.4f));
}

void Sustain::recover()
{
	std::memset(delay, 0, sizeof delay);
	m = 1.0f;
	h = l = 0.1f;
	C = B = 0.0f;
}

void Sustain::end_block()
{
	if (!std::isfinite(m))
		m = 1.0f;
	if (!std::isfinite(h))
		h = 0.1f;
	if (!std::isfinite(l))
		l = 0.1f;
	if (!std::isfinite(C))
		C = 0.0f;
	if (!std::isfinite(B))
		B = 0.0f;
	publish(P_LATENCY, delaying ? (float)lookahead : 0.0f);
	publish(P_GAIN, m);
	publish(P_IN_LEVEL, B);
}

template <bool STEREO>
void Sustain::process(const line_dsp::Audio& io, uint32_t n)
{
	auto v = [this](unsigned port) { return INFO.read(port, ports); };
	const float a = v(P_SUSTAIN);
	const float thr = v(P_THRESHOLD), tr = v(P_TRIM);
	const float c = thr > -90.0f ? (float)std::pow(10.0, 0.05 * thr) : 0.0f;
	const bool d = v(P_LOOKAHEAD) != 0.0f, e = v(P_COUPLING) != 0.0f;
	const double g = tr > -90.0f ? 0.05 * std::pow(10.0, 0.05 * tr) : 0.0;
	const double aa = std::fabs(a);
	const double vf = a > 0 ? (1 - aa) * r + aa : (1 - aa) * r + o * aa;
	const double uf = a > 0 ? (1 - aa) * r + o * aa : (1 - aa) * r + aa;
	const float s = a < 0 ? 1.0f - a : 1.0f;
	delaying = d;
	for (uint32_t i = 0; i < n; ++i) {
		if ((counter & 3) == 0) {
			C = (float)(C * meter_decay + 1e-24);
			B = B < C ? B : C;
			trim = (float)(g + 0.95 * trim + 1e-24);
		}
		const float xl = io.in[0][i], xr = STEREO ? io.in[1][i] : 0.0f;
		const float ax = STEREO ? std::max(std::fabs(xl), std::fabs(xr)) : std::fabs(xl);
		B = ax > B ? ax : B;
		C = 1.414f * ax > C ? 1.414f * ax : C;
		seed = line_dsp::next_noise_state(seed);
		const float noise = c * (float)(seed * 4.6566e-10);
		const float y = STEREO ? std::max(std::fabs(xl + noise), std::fabs(xr + noise)) : std::fabs(xl + noise);
		l = l > y ? (float)(vf * l) : y;
		h = h > y ? (float)(uf * h) : y;
		if (e) {
			if (a > 0)
				l = (float)(l + (1 - r) * (h - l));
			else
				h = (float)(h + (1 - r) * (l - h));
		}
		const double q = l / (h + 1e-6);
		double M = a > 0 ? 1 + (q - 1) * a : 1 - (q - 1) * a;
		M = M < 10 ? M : 10;
		if (M < 0.01)
			M = 0.01;
		M *= s;
		m = (float)(M + k * (m - M));
		// The line runs all the time, so switching the lookahead on plays the
		// last 5 ms of this input, never audio left from an earlier on-period.
		delay[0][write] = xl;
		if (STEREO)
			delay[1][write] = xr;
		const float dl = delay[0][read], dr = STEREO ? delay[1][read] : 0.0f;
		read = (read + 1) & (LINE - 1);
		write = (write + 1) & (LINE - 1);
		io.out[0][i] = m * (d ? dl : xl) * trim;
		if (STEREO)
			io.out[1][i] = m * (d ? dr : xr) * trim;
		++counter;
	}
	end_block();
}

} // namespace

LINE_EXPORT_PROCESSOR(Sustain)
