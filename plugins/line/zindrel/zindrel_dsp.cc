// The host's compressor (and, built with DYN_EXPANDER, its expander): a
// feed-forward gain computer on the static law of dynamics_law.h. The
// detector is the mean square of the input (or of the external sidechain)
// over 5 ms, calibrated so a sine reads at its peak level; the reduction
// the law asks for follows with the attack time while it grows and the
// release time while it shrinks.
#include "dsp/lv2_plugin.h"
#include "zindrel/dynamics_law.h"
#ifdef DYN_EXPANDER
#include "cavrolt/cavrolt_ports.h"
#define DYN_INFO cavrolt::INFO
#else
#include "zindrel/zindrel_ports.h"
#define DYN_INFO zindrel::INFO
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

using namespace zindrel;

#ifdef DYN_EXPANDER
const bool EXPANDER = true;
#else
const bool EXPANDER = false;
#endif

// log10(x) for a positive normal x, to within a few units of the last place
// of a double: the exponent, and the logarithm of the mantissa (brought
// within a factor sqrt(2) of one) from its series in (m - 1) / (m + 1).
// Inline and free of branches, so the detector's levels of a stretch
// overlap where calls to the library's log10 would follow one another.
inline double log10_of_positive(double x)
{
	uint64_t b;
	std::memcpy(&b, &x, sizeof b);
	double e = (double)((int64_t)(b >> 52) - 1023);
	b = (b & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull;
	double m;
	std::memcpy(&m, &b, sizeof m);
	const bool high = m > 1.4142135623730951;
	m = high ? 0.5 * m : m;
	e = high ? e + 1.0 : e;
	const double t = (m - 1.0) / (m + 1.0), t2 = t * t;
	const double series =
	    1.0 + t2 * (1.0 / 3 + t2 * (1.0 / 5 + t2 * (1.0 / 7 + t2 * (1.0 / 9 + t2 * (1.0 / 11 + t2 * (1.0 / 13))))));
	return (e * 0.6931471805599453 + 2.0 * t * series) * 0.4342944819032518;
}

// 10^v rounded to single precision, as std::pow(10.0f, v) gives it but for
// a last bit now and then: 2^n times e^z for z = (v log2(10) - n) ln(2)
// within +-0.35, its series to z^10. Levels far outside the law's reach
// (beyond +-3000 dB, or not a number) are held at those bounds.
inline float pow10_of(float v)
{
	double y = v * 3.321928094887362;
	y = y > -1000.0 ? y : -1000.0;
	y = y < 1000.0 ? y : 1000.0;
	const int n = (int)(y + (y >= 0.0 ? 0.5 : -0.5));
	const double z = (y - n) * 0.6931471805599453;
	double p = 1.0 / 3628800;
	p = p * z + 1.0 / 362880;
	p = p * z + 1.0 / 40320;
	p = p * z + 1.0 / 5040;
	p = p * z + 1.0 / 720;
	p = p * z + 1.0 / 120;
	p = p * z + 1.0 / 24;
	p = p * z + 1.0 / 6;
	p = p * z + 0.5;
	p = p * z + 1.0;
	p = p * z + 1.0;
	const uint64_t bits = (uint64_t)(n + 1023) << 52;
	double scale;
	std::memcpy(&scale, &bits, sizeof scale);
	return (float)(p * scale);
}

struct Dynamics : line_dsp::Processor<P_COUNT, P_IN_L, P_OUT_L, P_IN_R, P_OUT_R> {
	static const line_dsp::PluginDef& info() { return DYN_INFO; }
	// The mono variant's sidechain (its port 12) is kept where the stereo one has it.
	static unsigned slot(unsigned port, bool stereo) { return !stereo && port == 12 ? (unsigned)P_SC : port; }
	bool init(double r, const char*, const LV2_Feature* const*)
	{
		rate = r;
		return true;
	}
	void activate() { recover(); }
	void recover()
	{
		env = 1e-12;
		reduction = 0;
	}
	template <bool STEREO>
	void process(const line_dsp::Audio& io, uint32_t n);

	double rate;
	double env;         // mean square of the detector signal
	double reduction;   // smoothed gain reduction, dB
};

template <bool STEREO>
void Dynamics::process(const line_dsp::Audio& io, uint32_t n)
{
	const line_dsp::PluginDef& def = info();
	auto rd = [&](unsigned p) { return def.read(p, ports); };
	const double attack = 1 - std::exp(-1.0 / (rd(P_ATTACK) * 0.001 * rate));
	const double release = 1 - std::exp(-1.0 / (rd(P_RELEASE) * 0.001 * rate));
	const float knee = rd(P_KNEE), ratio = rd(P_RATIO), threshold = rd(P_THRESHOLD), gain = rd(P_GAIN);
	const float* sc = rd(P_SIDECHAIN) != 0.0f ? ports[P_SC] : nullptr;
	const double avg = 1 - std::exp(-1.0 / (0.005 * rate));
	float level = -120, out_level = -120;
	// In passes over each stretch, so the level's logarithms and the gains'
	// powers of one pass, independent of each other, overlap: the detector,
	// the levels, then the law and the smoothed reduction, then the gain.
	constexpr uint32_t STRETCH = 256;
	double power[STRETCH];
	float levels[STRETCH], gains_db[STRETCH];
	double env = this->env, reduction = this->reduction;
	for (uint32_t from = 0; from < n; from += STRETCH) {
		const uint32_t m = n - from < STRETCH ? n - from : STRETCH;
		for (uint32_t j = 0; j < m; ++j) {
			const uint32_t i = from + j;
			double s;
			if (sc)
				s = (double)sc[i] * sc[i];
			else if (STEREO)
				s = std::max((double)io.in[0][i] * io.in[0][i], (double)io.in[1][i] * io.in[1][i]);
			else
				s = (double)io.in[0][i] * io.in[0][i];
			env += avg * (s - env) + 1e-24;
			// Twice the mean square: a sine reads at its peak.
			power[j] = 2 * env + 1e-24;
		}
		for (uint32_t j = 0; j < m; ++j)
			levels[j] = (float)std::max(10 * log10_of_positive(power[j]), -120.0);
		for (uint32_t j = 0; j < m; ++j) {
			level = levels[j];
			const float y = static_law(EXPANDER, level, knee, ratio, threshold, 0);
			const double target = std::min(std::max(level - y, 0.0f), 120.0f);
			reduction += (target > reduction ? attack : release) * (target - reduction);
			gains_db[j] = (float)(gain - reduction);
			out_level = (float)(level - reduction + gain);
		}
		for (uint32_t j = 0; j < m; ++j) {
			const float g = pow10_of(gains_db[j] / 20);
			for (int ch = 0; ch < (STEREO ? 2 : 1); ++ch)
				io.out[ch][from + j] = io.in[ch][from + j] * g;
		}
	}
	this->env = env;
	this->reduction = reduction;
	publish(P_REDUCTION, (float)reduction);
	publish(P_IN_LEVEL, level);
	publish(P_OUT_LEVEL, std::min(std::max(out_level, -120.0f), 40.0f));
}

} // namespace

LINE_EXPORT_PROCESSOR(Dynamics)
