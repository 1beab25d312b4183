// De-esser processor: fourth-order Butterworth band splits follow the
// level of the sibilance band (between the Ess and High crossovers) and of
// the band below 1200 Hz; while the sibilance band is louder than the low
// band and above the threshold a steep shelving cut of the sibilance band
// (and optionally of the band above it) fades in. The stereo variant
// detects on both channels together and cuts both alike.
#include "dsp/avx_loops.h"
#include "dsp/filter_stage.h"
#include "dsp/float_round.h"
#include "dsp/lv2_plugin.h"
#include "hilbrek/hilbrek_ports.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

using namespace hilbrek;
using line_dsp::FilterStage;
using line_dsp::v4d;

const double BUTTERWORTH4[2] = {-0.7653668647, -1.847759065};
const double SHELF_DAMPING[6] = {0.261052384, 0.765366865, 1.217522858, 1.586706681, 1.847759065, 1.982889723};

struct DeEsser : line_dsp::Processor<P_COUNT, P_IN_L, P_OUT_L, P_IN_R, P_OUT_R> {
	static const line_dsp::PluginDef& info() { return INFO; }
	bool init(double rate, const char*, const LV2_Feature* const*);
	void recover();
	void update();
	template <bool STEREO>
	void process(const line_dsp::Audio& io, uint32_t n);

	uint32_t rate;
	uint32_t counter, wrap_mask, update_mask;
	FilterStage low[2];        // band A: below 1200 Hz
	FilterStage ess[4];        // band C: high-passes at the Ess crossover, low-passes at the High one
	FilterStage high[2];       // band D: above the High crossover
	FilterStage shelf[12];     // six at the Ess crossover, six at the High crossover
	float envA, envC, env_release;
	float activity, target, c, one_minus_c;
	float threshold;
	float held_activity, held_reserved, held_ess, held_input;
	float meter_decay, activity_decay;
	float w_normal, w_solo_ess, w_solo_hi, fade;
	int32_t seed;
	float dither;
	// Samples of the block whose shelves are still to run (see process):
	// input, detector activity, solo bands and the mix weights.
	struct Pending {
		uint32_t count, first;
		float x[2][1024], C[2][1024], D[2][1024], y[2][1024], act[1024];
		float mix[1024][4];   // fade, normal, ess solo, high solo
	} pending;
};

bool DeEsser::init(double host_rate, const char*, const LV2_Feature* const*)
{
	rate = (uint32_t)host_rate;
	const bool high_rate = rate > 64000;
	wrap_mask = high_rate ? 2047 : 1023;
	update_mask = high_rate ? 127 : 63;
	seed = 123454;
	meter_decay = (float)std::pow(10.0, -1024.0 / rate);
	activity_decay = (float)std::exp(-1024.0 / (0.1 * rate));
	const double T = (float)(1.0 / rate);
	for (int k = 0; k < 2; ++k) {
		low[k].init(line_dsp::STAGE_LP12, 0, 100, 1, BUTTERWORTH4[k], T);
		ess[k].init(line_dsp::STAGE_HP12, 0, 1000, 1, BUTTERWORTH4[k], T);
		ess[2 + k].init(line_dsp::STAGE_LP12, 0, 10000, 1, BUTTERWORTH4[k], T);
		high[k].init(line_dsp::STAGE_HP12, 0, 10000, 1, BUTTERWORTH4[k], T);
	}
	for (int k = 0; k < 6; ++k) {
		shelf[k].init(line_dsp::STAGE_HIGH_SHELF_ZERO, 0, 100, 1, SHELF_DAMPING[k], T);
		shelf[6 + k].init(line_dsp::STAGE_HIGH_SHELF_ZERO, 0, 1000, 1, SHELF_DAMPING[k], T);
	}
	return true;
}

void DeEsser::recover()
{
	for (FilterStage* group : {low, high})
		for (int k = 0; k < 2; ++k)
			group[k].clear();
	line_dsp::clear_stages(ess);
	line_dsp::clear_stages(shelf);
	envA = envC = 0.0f;
	held_ess = held_input = 0.0f;
	if (!std::isfinite(activity))
		activity = held_activity = 0.0f;
}

void DeEsser::update()
{
	if (!ports[P_ATTACK])
		return;
	auto v = [this](unsigned port) { return INFO.read(port, ports); };
	const float t = v(P_ATTACK) * 0.001f * (float)rate;
	if (t > 0.0f) {
		c = std::exp(-1.0f / t);
		one_minus_c = 1.0f - c;
	}
	env_release = (float)std::exp(-1.0 / (0.002 * rate));
	threshold = (float)std::pow(10.0, 0.05 * v(P_THRESHOLD));
	const float fe = v(P_ESS_FREQ), fh = v(P_HIGH_FREQ);
	for (int k = 0; k < 2; ++k) {
		low[k].target_freq = 1200;
		ess[k].target_freq = fe;
		ess[2 + k].target_freq = fh;
		high[k].target_freq = fh;
	}
	const float depth = v(P_ESS_DEPTH);
	const float restore = v(P_HF_IN) != 0.0f ? depth - v(P_HI_DEPTH) : depth;
	for (int k = 0; k < 6; ++k) {
		shelf[k].target_freq = fe;
		shelf[k].target_gain = -depth / 6.0f;
		shelf[6 + k].target_freq = fh;
		shelf[6 + k].target_gain = restore / 6.0f;
	}
	for (FilterStage* group : {low, high})
		for (int k = 0; k < 2; ++k)
			group[k].design_bilinear();
	for (FilterStage& st : ess)
		st.design_bilinear();
	for (FilterStage& st : shelf)
		st.design_bilinear();
	const float solo_ess = v(P_SOLO_ESS), solo_hi = v(P_SOLO_HI);
	const bool normal = (int)solo_ess == 0 && (int)solo_hi == 0;
	w_normal = (float)(0.95f * w_normal + (normal ? 0.05 : 1e-24));
	w_solo_ess = (float)(0.05f * solo_ess + 0.95f * w_solo_ess + 1e-24);
	w_solo_hi = (float)(0.05f * solo_hi + 0.95f * w_solo_hi + 1e-24);
	fade = (float)(0.05 + 0.95f * fade + 1e-24);
}

typedef double v2d __attribute__((vector_size(16)));
typedef float v2f __attribute__((vector_size(8)));

// Both channels of a stereo block side by side in one register pair (V is
// v2d), or the one channel of a mono block (V is double).
template <class V>
struct Lanes;
template <>
struct Lanes<double> {
	static double to_float(double v) { return (double)(float)v; }
	static double splat(double v) { return v; }
	static double get(const FilterStage& st, int k) { return st.s[0][k]; }
	static void put(FilterStage& st, int k, double v) { st.s[0][k] = v; }
	static double load(const float* const* x, uint32_t i) { return x[0][i]; }
	static void store(float* const* y, uint32_t i, double v) { y[0][i] = (float)v; }
};
template <>
struct Lanes<v2d> {
	static v2d to_float(v2d v) { return __builtin_convertvector(__builtin_convertvector(v, v2f), v2d); }
	static v2d splat(double v) { return v2d{v, v}; }
	static v2d get(const FilterStage& st, int k) { return v2d{st.s[0][k], st.s[1][k]}; }
	static void put(FilterStage& st, int k, v2d v)
	{
		st.s[0][k] = v[0];
		st.s[1][k] = v[1];
	}
	static v2d load(const float* const* x, uint32_t i) { return v2d{x[0][i], x[1][i]}; }
	static void store(float* const* y, uint32_t i, v2d v)
	{
		y[0][i] = (float)v[0];
		y[1][i] = (float)v[1];
	}
};

// One stage's coefficients and memory in registers for a stretch; step is
// FilterStage::filter, on values that are single-precision numbers.
template <class V>
struct Running {
	V b0, b1, b2, a1, a2, s0, s1;
	FilterStage* st;
	explicit Running(FilterStage& from)
	    : b0(Lanes<V>::splat(from.b0)), b1(Lanes<V>::splat(from.b1)), b2(Lanes<V>::splat(from.b2)),
	      a1(Lanes<V>::splat(from.a1)), a2(Lanes<V>::splat(from.a2)), s0(Lanes<V>::get(from, 0)),
	      s1(Lanes<V>::get(from, 1)), st(&from)
	{
	}
	~Running()
	{
		Lanes<V>::put(*st, 0, s0);
		Lanes<V>::put(*st, 1, s1);
	}
	inline V step(V x)
	{
		const V y = Lanes<V>::to_float(b0 * x + s0);
		s0 = s1 + b1 * x + a1 * y;
		s1 = b2 * x + a2 * y;
		return y;
	}
};

// Longest stretch between two settings updates (at the highest rate).
constexpr uint32_t STRETCH = 128;

// The twelve shelves in series, each cross-faded in by the detector's
// activity of the sample (FilterStage::process_unless_idle with wet =
// act[i], dry = 1 - act[i]). They run skewed as the bands do: at step t
// shelf k works on sample t - k.
constexpr int SHELVES = 12;

template <class V>
struct ShelfRun {
	V b0[SHELVES], b1[SHELVES], b2[SHELVES], a1[SHELVES], a2[SHELVES], s0[SHELVES], s1[SHELVES];
	V out[SHELVES];   // what each shelf gave at the last step
};

// One step of the skew with the shelves that have a sample to work on.
template <class V>
inline void shelf_step(ShelfRun<V>& r, const float* const* x, const float* act, float* const* y, uint32_t m, uint32_t t)
{
	typedef Lanes<V> L;
	for (int k = SHELVES - 1; k >= 0; --k) {
		if (t < (uint32_t)k || t - k >= m)
			continue;
		const uint32_t i = t - k;
		const V in = k == 0 ? L::load(x, i) : r.out[k - 1];
		const double wet = act[i], dry = 1.0f - act[i];
		V out;
		if (wet < 1e-7 && dry > 1.0 - 1e-7) {
			r.s0[k] = r.s1[k] = V();
			out = in;
		} else {
			const V f = L::to_float(r.b0[k] * in + r.s0[k]);
			r.s0[k] = r.s1[k] + r.b1[k] * in + r.a1[k] * f;
			r.s1[k] = r.b2[k] * in + r.a2[k] * f;
			out = L::to_float(L::splat(wet) * f + L::splat(dry) * in);
		}
		if (k == SHELVES - 1)
			L::store(y, i, out);
		else
			r.out[k] = out;
	}
}

typedef long long v4i __attribute__((vector_size(32)));
__attribute__((always_inline)) inline v4d pair_of(const v2d* a, int p)
{
	return v4d{a[2 * p][0], a[2 * p][1], a[2 * p + 1][0], a[2 * p + 1][1]};
}
__attribute__((always_inline)) inline void unpair(v2d* a, int p, v4d v)
{
	a[2 * p] = v2d{v[0], v[1]};
	a[2 * p + 1] = v2d{v[2], v[3]};
}

// Steps t0 to t1 of a stereo run at which every shelf has a sample to work
// on and none of those samples leaves its shelf idle: the shelves two at a
// time in four lanes (shelf 2p low, 2p + 1 high), lane for lane the
// arithmetic of shelf_step (AVX: inlined into code built for it).
template <bool AVX>
__attribute__((always_inline)) inline void shelf_steps_paired(ShelfRun<v2d>& r, const float* const* x, const float* act,
                                                              float* const* y, uint32_t t0, uint32_t t1)
{
	constexpr int P = SHELVES / 2;
	v4d b0[P], b1[P], b2[P], a1[P], a2[P], s0[P], s1[P], out[P];
	for (int p = 0; p < P; ++p) {
		b0[p] = pair_of(r.b0, p);
		b1[p] = pair_of(r.b1, p);
		b2[p] = pair_of(r.b2, p);
		a1[p] = pair_of(r.a1, p);
		a2[p] = pair_of(r.a2, p);
		s0[p] = pair_of(r.s0, p);
		s1[p] = pair_of(r.s1, p);
		out[p] = pair_of(r.out, p);
	}
	for (uint32_t t = t0; t < t1; ++t) {
		v4d in[P];
		in[0] = __builtin_shuffle(v4d{x[0][t], x[1][t], 0.0, 0.0}, out[0], v4i{0, 1, 4, 5});
#pragma GCC unroll 6
		for (int p = 1; p < P; ++p)
			in[p] = __builtin_shuffle(out[p - 1], out[p], v4i{2, 3, 4, 5});
#pragma GCC unroll 6
		for (int p = 0; p < P; ++p) {
			const float ea = act[t - 2 * p], eb = act[t - 2 * p - 1];
			const double wa = ea, wb = eb, da = 1.0f - ea, db = 1.0f - eb;
			const v4d wet = {wa, wa, wb, wb}, dry = {da, da, db, db};
			const v4d f = line_dsp::round_to_float4<AVX>(b0[p] * in[p] + s0[p]);
			s0[p] = s1[p] + b1[p] * in[p] + a1[p] * f;
			s1[p] = b2[p] * in[p] + a2[p] * f;
			out[p] = line_dsp::round_to_float4<AVX>(wet * f + dry * in[p]);
		}
		const uint32_t i = t - (SHELVES - 1);
		y[0][i] = (float)out[P - 1][2];
		y[1][i] = (float)out[P - 1][3];
	}
	for (int p = 0; p < P; ++p) {
		unpair(r.s0, p, s0[p]);
		unpair(r.s1, p, s1[p]);
		unpair(r.out, p, out[p]);
	}
}

__attribute__((target("avx"))) void shelf_steps_avx(ShelfRun<v2d>& r, const float* const* x, const float* act,
                                                    float* const* y, uint32_t t0, uint32_t t1)
{
	shelf_steps_paired<true>(r, x, act, y, t0, t1);
}

void shelf_steps_plain(ShelfRun<v2d>& r, const float* const* x, const float* act, float* const* y, uint32_t t0,
                       uint32_t t1)
{
	shelf_steps_paired<false>(r, x, act, y, t0, t1);
}

inline bool idle_at(const float* act, uint32_t i)
{
	const double wet = act[i], dry = 1.0f - act[i];
	return wet < 1e-7 && dry > 1.0 - 1e-7;
}

// The detection bands over a stretch: low (two stages), ess (four) and high
// (two), each a chain fed by the input. The stages run skewed, each a sample
// behind the one before it in its chain, so the eight recurrences of one step
// are independent and overlap instead of waiting on one another. carry: what
// l0, e0, e1, e2 and h0 gave at the last step.
template <class V>
void band_steps(Running<V>* s, V (&carry)[5], const float* const* x, float* const* A, float* const* C, float* const* D,
                uint32_t m, uint32_t t0, uint32_t t1)
{
	typedef Lanes<V> L;
	Running<V>&l0 = s[0], &l1 = s[1], &e0 = s[2], &e1 = s[3], &e2 = s[4], &e3 = s[5], &h0 = s[6], &h1 = s[7];
	V &a = carry[0], &c0 = carry[1], &c1 = carry[2], &c2 = carry[3], &d = carry[4];
	for (uint32_t t = t0; t < t1; ++t) {
		if (t >= 3 && t - 3 < m)
			L::store(C, t - 3, e3.step(c2));
		if (t >= 2 && t - 2 < m)
			c2 = e2.step(c1);
		if (t >= 1 && t - 1 < m) {
			L::store(A, t - 1, l1.step(a));
			c1 = e1.step(c0);
			L::store(D, t - 1, h1.step(d));
		}
		if (t < m) {
			const V in = L::load(x, t);
			a = l0.step(in);
			c0 = e0.step(in);
			d = h0.step(in);
		}
	}
}

// Two stages of a chain side by side in four lanes (the first low, the
// second high); step is Running::step lane for lane.
template <bool AVX>
struct StagePair {
	v4d b0, b1, b2, a1, a2, s0, s1;
	__attribute__((always_inline)) inline void take(const Running<v2d>& p, const Running<v2d>& q)
	{
		b0 = v4d{p.b0[0], p.b0[1], q.b0[0], q.b0[1]};
		b1 = v4d{p.b1[0], p.b1[1], q.b1[0], q.b1[1]};
		b2 = v4d{p.b2[0], p.b2[1], q.b2[0], q.b2[1]};
		a1 = v4d{p.a1[0], p.a1[1], q.a1[0], q.a1[1]};
		a2 = v4d{p.a2[0], p.a2[1], q.a2[0], q.a2[1]};
		s0 = v4d{p.s0[0], p.s0[1], q.s0[0], q.s0[1]};
		s1 = v4d{p.s1[0], p.s1[1], q.s1[0], q.s1[1]};
	}
	__attribute__((always_inline)) inline void give(Running<v2d>& p, Running<v2d>& q) const
	{
		p.s0 = v2d{s0[0], s0[1]};
		q.s0 = v2d{s0[2], s0[3]};
		p.s1 = v2d{s1[0], s1[1]};
		q.s1 = v2d{s1[2], s1[3]};
	}
	__attribute__((always_inline)) inline v4d step(v4d x)
	{
		const v4d y = line_dsp::round_to_float4<AVX>(b0 * x + s0);
		s0 = s1 + b1 * x + a1 * y;
		s1 = b2 * x + a2 * y;
		return y;
	}
};

__attribute__((always_inline)) inline v4d with_low(const float* const* x, uint32_t t, v4d o)
{
	// {x[t] in both channels, the low stage's last output}
	return __builtin_shuffle(v4d{x[0][t], x[1][t], 0.0, 0.0}, o, v4i{0, 1, 4, 5});
}

// The steps t0 to t1 of a stereo stretch at which every band stage works,
// the stages of each chain two at a time.
template <bool AVX>
__attribute__((always_inline)) inline void band_steps_paired(Running<v2d>* s, v2d (&carry)[5], const float* const* x,
                                                             float* const* A, float* const* C, float* const* D,
                                                             uint32_t t0, uint32_t t1)
{
	StagePair<AVX> L, E1, E2, H;
	L.take(s[0], s[1]);
	E1.take(s[2], s[3]);
	E2.take(s[4], s[5]);
	H.take(s[6], s[7]);
	const v2d zero = {0.0, 0.0};
	auto join = [](v2d p, v2d q) { return v4d{p[0], p[1], q[0], q[1]}; };
	v4d oL = join(carry[0], zero), oE1 = join(carry[1], carry[2]), oE2 = join(carry[3], zero), oH = join(carry[4], zero);
	for (uint32_t t = t0; t < t1; ++t) {
		const v4d iL = with_low(x, t, oL), iE1 = with_low(x, t, oE1), iH = with_low(x, t, oH);
		const v4d iE2 = __builtin_shuffle(oE1, oE2, v4i{2, 3, 4, 5});
		oL = L.step(iL);
		oE1 = E1.step(iE1);
		oE2 = E2.step(iE2);
		oH = H.step(iH);
		A[0][t - 1] = (float)oL[2];
		A[1][t - 1] = (float)oL[3];
		C[0][t - 3] = (float)oE2[2];
		C[1][t - 3] = (float)oE2[3];
		D[0][t - 1] = (float)oH[2];
		D[1][t - 1] = (float)oH[3];
	}
	L.give(s[0], s[1]);
	E1.give(s[2], s[3]);
	E2.give(s[4], s[5]);
	H.give(s[6], s[7]);
	carry[0] = v2d{oL[0], oL[1]};
	carry[1] = v2d{oE1[0], oE1[1]};
	carry[2] = v2d{oE1[2], oE1[3]};
	carry[3] = v2d{oE2[0], oE2[1]};
	carry[4] = v2d{oH[0], oH[1]};
}

__attribute__((target("avx"))) void band_steps_avx(Running<v2d>* s, v2d (&carry)[5], const float* const* x,
                                                   float* const* A, float* const* C, float* const* D, uint32_t t0,
                                                   uint32_t t1)
{
	band_steps_paired<true>(s, carry, x, A, C, D, t0, t1);
}

void band_steps_plain(Running<v2d>* s, v2d (&carry)[5], const float* const* x, float* const* A, float* const* C,
                      float* const* D, uint32_t t0, uint32_t t1)
{
	band_steps_paired<false>(s, carry, x, A, C, D, t0, t1);
}

template <class V>
void run_bands(FilterStage* low, FilterStage* ess, FilterStage* high, const float* const* x, float* const* A,
               float* const* C, float* const* D, uint32_t m)
{
	Running<V> s[8] = {Running<V>(low[0]), Running<V>(low[1]), Running<V>(ess[0]),  Running<V>(ess[1]),
	                   Running<V>(ess[2]), Running<V>(ess[3]), Running<V>(high[0]), Running<V>(high[1])};
	V carry[5] = {V(), V(), V(), V(), V()};
	uint32_t t = 0;
	if constexpr (std::is_same<V, v2d>::value) {
		// every stage works from step 3 to step m - 1
		if (m > 3) {
			const bool avx = line_dsp::avx_loops();
			band_steps<V>(s, carry, x, A, C, D, m, 0, 3);
			(avx ? band_steps_avx : band_steps_plain)(s, carry, x, A, C, D, 3, m);
			t = m;
		}
	}
	band_steps<V>(s, carry, x, A, C, D, m, t, m + 3);
}

// The shelves over m samples none of which leaves them idle, skewed from
// an empty start to an empty end (shelf k's first step is step k).
template <class V>
void run_active(ShelfRun<V>& r, const float* const* x, const float* act, float* const* y, uint32_t m)
{
	const uint32_t total = m + SHELVES - 1;
	uint32_t t = 0;
	if constexpr (std::is_same<V, v2d>::value) {
		// Pairs run where every shelf has a sample to work on.
		const bool avx = line_dsp::avx_loops();
		if (m > SHELVES - 1) {
			for (; t < SHELVES - 1; ++t)
				shelf_step(r, x, act, y, m, t);
			(avx ? shelf_steps_avx : shelf_steps_plain)(r, x, act, y, t, m);
			t = m;
		}
	}
	for (; t < total; ++t)
		shelf_step(r, x, act, y, m, t);
}

// A sample that leaves the shelves idle passes all twelve as it is and
// silences their memory (FilterStage::process_unless_idle), so a stretch of
// them is copied and the samples after it start from rest: the shelves run
// skewed over each stretch of samples that are not idle.
template <class V>
void run_shelves(FilterStage* shelf, const float* const* x, const float* act, float* const* y, uint32_t m)
{
	typedef Lanes<V> L;
	constexpr int CHANNELS = std::is_same<V, v2d>::value ? 2 : 1;
	ShelfRun<V> r;
	for (int k = 0; k < SHELVES; ++k) {
		r.b0[k] = L::splat(shelf[k].b0);
		r.b1[k] = L::splat(shelf[k].b1);
		r.b2[k] = L::splat(shelf[k].b2);
		r.a1[k] = L::splat(shelf[k].a1);
		r.a2[k] = L::splat(shelf[k].a2);
		r.s0[k] = L::get(shelf[k], 0);
		r.s1[k] = L::get(shelf[k], 1);
		r.out[k] = V();
	}
	for (uint32_t t = 0; t < m;) {
		uint32_t end = t;
		while (end < m && idle_at(act, end))
			++end;
		if (end > t) {
			for (int ch = 0; ch < CHANNELS; ++ch)
				std::memcpy(y[ch] + t, x[ch] + t, (end - t) * sizeof(float));
			for (int k = 0; k < SHELVES; ++k)
				r.s0[k] = r.s1[k] = V();
			t = end;
			continue;
		}
		while (end < m && !idle_at(act, end))
			++end;
		const float* const xs[2] = {x[0] + t, CHANNELS > 1 ? x[1] + t : nullptr};
		float* const ys[2] = {y[0] + t, CHANNELS > 1 ? y[1] + t : nullptr};
		run_active(r, xs, act + t, ys, end - t);
		t = end;
	}
	for (int k = 0; k < SHELVES; ++k) {
		L::put(shelf[k], 0, r.s0[k]);
		L::put(shelf[k], 1, r.s1[k]);
		shelf[k].wet = m ? act[m - 1] : shelf[k].wet;
		shelf[k].dry = m ? 1.0f - act[m - 1] : shelf[k].dry;
	}
}

template <bool STEREO>
void DeEsser::process(const line_dsp::Audio& io, uint32_t n)
{
	typedef typename std::conditional<STEREO, v2d, double>::type V;
	const int channels = STEREO ? 2 : 1;
	// The block runs in stretches between two settings updates, over which
	// every coefficient and mix weight holds: first the detection bands for
	// the whole stretch, then the detector sample by sample. The shelves
	// (and the mix after them) run later over every sample since their
	// coefficients last changed, so their skewed run starts and ends seldom.
	// Each step does the arithmetic of one sample loop, in the same order.
	float xb[2][STRETCH], Ab[2][STRETCH], Cb[2][STRETCH], Db[2][STRETCH];
	float* const X[2] = {xb[0], xb[1]};
	float* const A[2] = {Ab[0], Ab[1]};
	float* const C[2] = {Cb[0], Cb[1]};
	float* const D[2] = {Db[0], Db[1]};
	Pending& P = pending;
	P.count = 0;
	P.first = 0;
	auto run_pending = [&] {
		float* const px[2] = {P.x[0], P.x[1]};
		float* const py[2] = {P.y[0], P.y[1]};
		run_shelves<V>(shelf, px, P.act, py, P.count);
		for (int ch = 0; ch < channels; ++ch)
			for (uint32_t j = 0; j < P.count; ++j) {
				const float* w = P.mix[j];
				io.out[ch][P.first + j] = w[0] * (P.y[ch][j] * w[1] + P.C[ch][j] * w[2] + P.D[ch][j] * w[3]);
			}
		P.first += P.count;
		P.count = 0;
	};
	for (uint32_t i0 = 0; i0 < n;) {
		counter = (counter + 1) & wrap_mask;
		// this sample and those up to the next update (which falls on every meter update too)
		const uint32_t left = update_mask - (counter & update_mask) + 1;
		const uint32_t m = left < n - i0 ? left : n - i0;
		if (P.count + m > 1024)
			run_pending();
		if ((counter & update_mask) == 0) {
			// The shelves still to run do so with the coefficients they had.
			line_dsp::update_stages_after_pending(shelf, P.count != 0, [&] { update(); }, [&] { run_pending(); });
		}
		if (counter == 0) {
			publish(P_ACTIVITY, held_activity);
			held_activity = (float)(held_activity * activity_decay + 1e-24);
			publish(P_RESERVED, held_reserved);
			held_reserved = (float)(held_reserved * activity_decay + 1e-24);
			publish(P_ESS_LEVEL, held_ess);
			held_ess = (float)(held_ess * meter_decay + 1e-24);
			publish(P_IN_LEVEL, held_input);
			held_input = (float)(held_input * meter_decay + 1e-24);
		}
		for (uint32_t j = 0; j < m; ++j) {
			for (int ch = 0; ch < channels; ++ch) {
				const float x = io.in[ch][i0 + j] + dither;
				held_input = std::fabs(x) > held_input ? std::fabs(x) : held_input;
				xb[ch][j] = x;
			}
			seed = line_dsp::next_noise_state(seed);
			dither = (float)seed * 4.6566e-16f;
		}
		run_bands<V>(low, ess, high, X, A, C, D, m);
		const uint32_t at = P.count;
		for (uint32_t j = 0; j < m; ++j) {
			float peakA = 0.0f, peakC = 0.0f;
			for (int ch = 0; ch < channels; ++ch) {
				peakA = std::fabs(Ab[ch][j]) > peakA ? std::fabs(Ab[ch][j]) : peakA;
				peakC = std::fabs(Cb[ch][j]) > peakC ? std::fabs(Cb[ch][j]) : peakC;
			}
			// One detector for both channels: they are cut alike.
			const float ra = (float)(envA * env_release + 1e-24), rc = (float)(envC * env_release + 1e-24);
			envA = peakA > ra ? peakA : ra;
			envC = peakC > rc ? peakC : rc;
			held_ess = envC > held_ess ? envC : held_ess;
			activity = (float)(one_minus_c * target + c * activity + 1e-24);
			held_activity = activity > held_activity ? activity : held_activity;
			if (envC > envA && envC > threshold)
				target = 1.0f;
			else if (envA * 0.707f > envC)
				target = 0.0f;
			else if (envC < threshold && envA < threshold)
				target = 0.0f;
			P.act[at + j] = activity;
		}
		for (int ch = 0; ch < channels; ++ch) {
			std::memcpy(P.x[ch] + at, xb[ch], m * sizeof(float));
			std::memcpy(P.C[ch] + at, Cb[ch], m * sizeof(float));
			std::memcpy(P.D[ch] + at, Db[ch], m * sizeof(float));
		}
		for (uint32_t j = 0; j < m; ++j) {
			float* w = P.mix[at + j];
			w[0] = fade;
			w[1] = w_normal;
			w[2] = w_solo_ess;
			w[3] = w_solo_hi;
		}
		P.count += m;
		// the counter has counted this stretch's first sample
		counter = (counter + m - 1) & wrap_mask;
		i0 += m;
	}
	run_pending();
}

} // namespace

LINE_EXPORT_PROCESSOR(DeEsser)
