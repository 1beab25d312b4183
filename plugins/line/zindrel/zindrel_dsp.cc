// The host's compressor (and, built with DYN_EXPANDER, its expander): a
// feed-forward gain computer on the static law of dynamics_law.h. The
// detector is the mean square of the input (or of the external sidechain)
// over 5 ms, calibrated so a sine reads at its peak level; the reduction
// the law asks for follows with the attack time while it grows and the
// release time while it shrinks.
#include "dsp/control_glide.h"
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
#include <emmintrin.h>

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

// The two above, two at a time in SSE2 registers: the same operations in
// the same order, so each lane's result is the scalar one to the last bit.
// The exponents go in and out of doubles through 2^52, exactly.
inline __m128d log10_of_positive2(__m128d x)
{
	const __m128d two52 = _mm_set1_pd(4503599627370496.0);
	const __m128i b = _mm_castpd_si128(x);
	const __m128i biased = _mm_or_si128(_mm_srli_epi64(b, 52), _mm_castpd_si128(two52));
	__m128d e = _mm_sub_pd(_mm_sub_pd(_mm_castsi128_pd(biased), two52), _mm_set1_pd(1023.0));
	const __m128i mant = _mm_or_si128(_mm_and_si128(b, _mm_set1_epi64x(0x000FFFFFFFFFFFFFll)),
	                                  _mm_set1_epi64x(0x3FF0000000000000ll));
	__m128d m = _mm_castsi128_pd(mant);
	const __m128d high = _mm_cmpgt_pd(m, _mm_set1_pd(1.4142135623730951));
	m = _mm_or_pd(_mm_and_pd(high, _mm_mul_pd(_mm_set1_pd(0.5), m)), _mm_andnot_pd(high, m));
	e = _mm_or_pd(_mm_and_pd(high, _mm_add_pd(e, _mm_set1_pd(1.0))), _mm_andnot_pd(high, e));
	const __m128d one = _mm_set1_pd(1.0);
	const __m128d t = _mm_div_pd(_mm_sub_pd(m, one), _mm_add_pd(m, one)), t2 = _mm_mul_pd(t, t);
	__m128d series = _mm_set1_pd(1.0 / 13);
	for (double c : {1.0 / 11, 1.0 / 9, 1.0 / 7, 1.0 / 5, 1.0 / 3, 1.0})
		series = _mm_add_pd(_mm_set1_pd(c), _mm_mul_pd(t2, series));
	const __m128d sum = _mm_add_pd(_mm_mul_pd(e, _mm_set1_pd(0.6931471805599453)),
	                               _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(2.0), t), series));
	return _mm_mul_pd(sum, _mm_set1_pd(0.4342944819032518));
}

inline __m128d pow10_of2(__m128d v)
{
	__m128d y = _mm_mul_pd(v, _mm_set1_pd(3.321928094887362));
	y = _mm_max_pd(y, _mm_set1_pd(-1000.0));
	y = _mm_min_pd(y, _mm_set1_pd(1000.0));
	const __m128d up = _mm_cmpge_pd(y, _mm_setzero_pd());
	const __m128d half = _mm_or_pd(_mm_and_pd(up, _mm_set1_pd(0.5)), _mm_andnot_pd(up, _mm_set1_pd(-0.5)));
	const __m128d n = _mm_cvtepi32_pd(_mm_cvttpd_epi32(_mm_add_pd(y, half)));
	const __m128d z = _mm_mul_pd(_mm_sub_pd(y, n), _mm_set1_pd(0.6931471805599453));
	__m128d p = _mm_set1_pd(1.0 / 3628800);
	for (double c : {1.0 / 362880, 1.0 / 40320, 1.0 / 5040, 1.0 / 720, 1.0 / 120, 1.0 / 24, 1.0 / 6, 0.5, 1.0, 1.0})
		p = _mm_add_pd(_mm_mul_pd(p, z), _mm_set1_pd(c));
	const __m128d biased = _mm_add_pd(_mm_add_pd(n, _mm_set1_pd(1023.0)), _mm_set1_pd(4503599627370496.0));
	const __m128d scale = _mm_castsi128_pd(_mm_slli_epi64(_mm_castpd_si128(biased), 52));
	return _mm_mul_pd(p, scale);
}

// The law's four settings as the processor uses them.
struct Law {
	float knee, ratio, threshold, gain;
	bool operator==(const Law& o) const
	{
		return knee == o.knee && ratio == o.ratio && threshold == o.threshold && gain == o.gain;
	}
};

struct Dynamics : line_dsp::Processor<P_COUNT, P_IN_L, P_OUT_L, P_IN_R, P_OUT_R> {
	static const line_dsp::PluginDef& info() { return DYN_INFO; }
	// The mono variant's sidechain (its port 12) is kept where the stereo one has it.
	static unsigned slot(unsigned port, bool stereo) { return !stereo && port == 12 ? (unsigned)P_SC : port; }
	bool init(double r, const char*, const LV2_Feature* const*)
	{
		rate = r;
		update_mask = r <= 67000 ? 63 : (r <= 135000 ? 127 : 255);
		return true;
	}
	void activate()
	{
		recover();
		counter = 0;
		settled = false;
	}
	void recover()
	{
		env = 1e-12;
		reduction = 0;
	}
	void update();
	template <bool STEREO, bool GLIDING>
	void stretch(const line_dsp::Audio& io, uint32_t from, uint32_t m, const float* sc);
	template <bool STEREO>
	void process(const line_dsp::Audio& io, uint32_t n);

	double rate;
	double env;         // mean square of the detector signal
	double reduction;   // smoothed gain reduction, dB
	// The law's settings glide to their ports' values one step every
	// update_mask + 1 samples (whatever the host's blocks), 5 % of the way
	// at each, from `was` at one update to `law` at the next, sample by
	// sample in between.
	line_dsp::ControlGlide knee, ratio, threshold, gain;
	Law was, law;
	uint32_t update_mask, counter;
	bool settled;   // the settings have been taken from the ports since activation
	// per block: the detector's and the reduction's coefficients
	double attack_k, release_k, avg;
	float level, out_level;   // the last sample's, for the outputs
};

void Dynamics::update()
{
	const line_dsp::PluginDef& def = info();
	auto rd = [&](unsigned p) { return def.read(p, ports); };
	knee.target = rd(P_KNEE);
	ratio.target = rd(P_RATIO);
	threshold.target = rd(P_THRESHOLD);
	gain.target = rd(P_GAIN);
	if (!settled) {
		// a fresh instance starts at its settings
		knee.jump(knee.target);
		ratio.jump(ratio.target);
		threshold.jump(threshold.target);
		gain.jump(gain.target);
		law = {knee.value, ratio.value, threshold.value, gain.value};
		settled = true;
	}
	was = law;
	const float share = 0.05f;
	knee.step(share, 1e-3f);
	ratio.step(share, 1e-4f);
	threshold.step(share, 1e-3f);
	gain.step(share, 1e-3f);
	law = {knee.value, ratio.value, threshold.value, gain.value};
}

// Samples from..from + m of one update's stretch, its first at the
// stretch's position counter & update_mask. In passes, so the level's
// logarithms and the gains' powers of one pass, independent of each other,
// overlap: the detector, the levels, then the law and the smoothed
// reduction, then the gain. GLIDING: the settings move from `was` to `law`
// over the stretch.
template <bool STEREO, bool GLIDING>
void Dynamics::stretch(const line_dsp::Audio& io, uint32_t from, uint32_t m, const float* sc)
{
	constexpr uint32_t STRETCH = 256;   // the longest update stretch (above 135 kHz)
	double power[STRETCH];
	float levels[STRETCH], gains_db[STRETCH];
	double env = this->env, reduction = this->reduction;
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
	uint32_t j2 = 0;
	for (; j2 + 2 <= m; j2 += 2) {
		const __m128d l = _mm_max_pd(_mm_mul_pd(_mm_set1_pd(10.0), log10_of_positive2(_mm_loadu_pd(power + j2))),
		                             _mm_set1_pd(-120.0));
		_mm_storel_pi((__m64*)(levels + j2), _mm_cvtpd_ps(l));
	}
	for (; j2 < m; ++j2)
		levels[j2] = (float)std::max(10 * log10_of_positive(power[j2]), -120.0);
	Law w = law;
	const float step = 1.0f / (float)(update_mask + 1);
	const uint32_t at = counter & update_mask;
	for (uint32_t j = 0; j < m; ++j) {
		if (GLIDING) {
			const float t = (float)(at + j + 1) * step;
			w.knee = was.knee + t * (law.knee - was.knee);
			w.ratio = was.ratio + t * (law.ratio - was.ratio);
			w.threshold = was.threshold + t * (law.threshold - was.threshold);
			w.gain = was.gain + t * (law.gain - was.gain);
		}
		const float y = static_law(EXPANDER, levels[j], w.knee, w.ratio, w.threshold, 0);
		const double target = std::min(std::max(levels[j] - y, 0.0f), 120.0f);
		reduction += (target > reduction ? attack_k : release_k) * (target - reduction);
		gains_db[j] = (float)(w.gain - reduction);
	}
	float gains[STRETCH];
	uint32_t k = 0;
	for (; k + 2 <= m; k += 2) {
		const __m128d v = _mm_set_pd(gains_db[k + 1] / 20, gains_db[k] / 20);
		_mm_storel_pi((__m64*)(gains + k), _mm_cvtpd_ps(pow10_of2(v)));
	}
	for (; k < m; ++k)
		gains[k] = pow10_of(gains_db[k] / 20);
	for (int ch = 0; ch < (STEREO ? 2 : 1); ++ch)
		for (uint32_t j = 0; j < m; ++j)
			io.out[ch][from + j] = io.in[ch][from + j] * gains[j];
	if (m) {
		level = levels[m - 1];
		out_level = (float)(level - reduction + w.gain);
	}
	this->env = env;
	this->reduction = reduction;
}

template <bool STEREO>
void Dynamics::process(const line_dsp::Audio& io, uint32_t n)
{
	const line_dsp::PluginDef& def = info();
	auto rd = [&](unsigned p) { return def.read(p, ports); };
	attack_k = 1 - std::exp(-1.0 / (rd(P_ATTACK) * 0.001 * rate));
	release_k = 1 - std::exp(-1.0 / (rd(P_RELEASE) * 0.001 * rate));
	avg = 1 - std::exp(-1.0 / (0.005 * rate));
	const float* sc = rd(P_SIDECHAIN) != 0.0f ? ports[P_SC] : nullptr;
	level = out_level = -120;
	for (uint32_t from = 0; from < n;) {
		if ((counter & update_mask) == 0)
			update();
		const uint32_t left = update_mask + 1 - (counter & update_mask);
		const uint32_t m = n - from < left ? n - from : left;
		if (was == law)
			stretch<STEREO, false>(io, from, m, sc);
		else
			stretch<STEREO, true>(io, from, m, sc);
		from += m;
		counter += m;
	}
	publish(P_REDUCTION, (float)reduction);
	publish(P_IN_LEVEL, level);
	publish(P_OUT_LEVEL, std::min(std::max(out_level, -120.0f), 40.0f));
}

} // namespace

LINE_EXPORT_PROCESSOR(Dynamics)
