#include "dsp/cascade.h"
#include "dsp/avx_loops.h"
#include "dsp/float_round.h"

#include <cmath>


namespace line_dsp {

namespace {

typedef double v2d __attribute__((vector_size(16)));
typedef float v2f __attribute__((vector_size(8)));

// Rounding of a stage's result to single precision, one or two lanes.
inline double to_float(double v)
{
	return (double)(float)v;
}
inline v2d to_float(v2d v)
{
	return __builtin_convertvector(__builtin_convertvector(v, v2f), v2d);
}

template <class V>
struct Lane {
	static V load(const float* l, const float* r, uint32_t i);
	static void store(float* l, float* r, uint32_t i, V v);
};
template <>
struct Lane<double> {
	static double load(const float* l, const float*, uint32_t i) { return l[i]; }
	static void store(float* l, float*, uint32_t i, double v) { l[i] = (float)v; }
	static double splat(double v) { return v; }
	static double state(const FilterStage& st, int k) { return st.s[0][k]; }
	static void set_state(FilterStage& st, int k, double v) { st.s[0][k] = v; }
};
template <>
struct Lane<v2d> {
	static v2d load(const float* l, const float* r, uint32_t i) { return v2d{l[i], r[i]}; }
	static void store(float* l, float* r, uint32_t i, v2d v)
	{
		l[i] = (float)v[0];
		r[i] = (float)v[1];
	}
	static v2d splat(double v) { return v2d{v, v}; }
	static v2d state(const FilterStage& st, int k) { return v2d{st.s[0][k], st.s[1][k]}; }
	static void set_state(FilterStage& st, int k, v2d v)
	{
		st.s[0][k] = v[0];
		st.s[1][k] = v[1];
	}
};

// One stage's coefficients and memory in registers for the run of a block.
template <class V, bool FADE>
struct Running {
	V b0, b1, b2, a1, a2, wet, dry, s0, s1;
	FilterStage* st;

	void take(FilterStage* from)
	{
		st = from;
		b0 = Lane<V>::splat(from->b0);
		b1 = Lane<V>::splat(from->b1);
		b2 = Lane<V>::splat(from->b2);
		a1 = Lane<V>::splat(from->a1);
		a2 = Lane<V>::splat(from->a2);
		wet = Lane<V>::splat(from->wet);
		dry = Lane<V>::splat(from->dry);
		s0 = Lane<V>::state(*from, 0);
		s1 = Lane<V>::state(*from, 1);
	}
	void give_back()
	{
		Lane<V>::set_state(*st, 0, s0);
		Lane<V>::set_state(*st, 1, s1);
	}
	// The stage's sample step (FilterStage::process / filter) on a value
	// that is already a single-precision number.
	inline V step(V x)
	{
		const V y = to_float(b0 * x + s0);
		s0 = s1 + b1 * x + a1 * y;
		s1 = b2 * x + a2 * y;
		return FADE ? to_float(wet * y + dry * x) : y;
	}
};

// G stages in a wavefront over buf: at time t stage j works on sample t - j.
template <class V, bool FADE, int G>
void run_group(FilterStage* const* stages, float* l, float* r, uint32_t n)
{
	Running<V, FADE> run[G];
	for (int j = 0; j < G; ++j)
		run[j].take(stages[j]);
	V buf[G];   // buf[j]: the value stage j works on next
	const uint32_t total = n + G - 1;
	for (uint32_t t = 0; t < total; ++t) {
		// Stages from last to first, so each takes its predecessor's value
		// of the previous time step before it is overwritten.
		for (int j = G - 1; j >= 0; --j) {
			const uint32_t i = t - (uint32_t)j;
			if (t < (uint32_t)j || i >= n)
				continue;
			const V x = j == 0 ? Lane<V>::load(l, r, i) : buf[j - 1];
			const V y = run[j].step(x);
			if (j == G - 1)
				Lane<V>::store(l, r, i, y);
			else
				buf[j] = y;
		}
	}
	for (int j = 0; j < G; ++j)
		run[j].give_back();
}

// Two stages side by side in four lanes: the first in the low two (its two
// channels), the second in the high two.
typedef long long v4i __attribute__((vector_size(32)));

template <bool FADE, bool AVX>
struct RunningPair {
	v4d b0, b1, b2, a1, a2, wet, dry, s0, s1;
	__attribute__((always_inline)) inline void take(const Running<v2d, FADE>& p, const Running<v2d, FADE>& q)
	{
		b0 = v4d{p.b0[0], p.b0[1], q.b0[0], q.b0[1]};
		b1 = v4d{p.b1[0], p.b1[1], q.b1[0], q.b1[1]};
		b2 = v4d{p.b2[0], p.b2[1], q.b2[0], q.b2[1]};
		a1 = v4d{p.a1[0], p.a1[1], q.a1[0], q.a1[1]};
		a2 = v4d{p.a2[0], p.a2[1], q.a2[0], q.a2[1]};
		wet = v4d{p.wet[0], p.wet[1], q.wet[0], q.wet[1]};
		dry = v4d{p.dry[0], p.dry[1], q.dry[0], q.dry[1]};
		s0 = v4d{p.s0[0], p.s0[1], q.s0[0], q.s0[1]};
		s1 = v4d{p.s1[0], p.s1[1], q.s1[0], q.s1[1]};
	}
	__attribute__((always_inline)) inline void give(Running<v2d, FADE>& p, Running<v2d, FADE>& q) const
	{
		p.s0 = v2d{s0[0], s0[1]};
		q.s0 = v2d{s0[2], s0[3]};
		p.s1 = v2d{s1[0], s1[1]};
		q.s1 = v2d{s1[2], s1[3]};
	}
	// Running::step, lane for lane
	__attribute__((always_inline)) inline v4d round(v4d v) { return round_to_float4<AVX>(v); }
	__attribute__((always_inline)) inline v4d step(v4d x)
	{
		const v4d y = round(b0 * x + s0);
		s0 = s1 + b1 * x + a1 * y;
		s1 = b2 * x + a2 * y;
		return FADE ? round(wet * y + dry * x) : y;
	}
};

// The steps t0 to t1 of run_group at which every stage has a sample to work
// on, the stages two at a time; buf as in run_group.
template <bool FADE, int G, bool AVX>
__attribute__((always_inline)) inline void run_full_steps(Running<v2d, FADE>* run, v2d* buf, float* l, float* r,
                                                          uint32_t t0, uint32_t t1)
{
	constexpr int P = G / 2;
	RunningPair<FADE, AVX> pair[P];
	v4d out[P];   // what each pair of stages gave at the last step
	for (int p = 0; p < P; ++p) {
		pair[p].take(run[2 * p], run[2 * p + 1]);
		const v2d hi = 2 * p + 1 < G - 1 ? buf[2 * p + 1] : v2d{0.0, 0.0};
		out[p] = v4d{buf[2 * p][0], buf[2 * p][1], hi[0], hi[1]};
	}
	for (uint32_t t = t0; t < t1; ++t) {
		v4d x[P];
		x[0] = __builtin_shuffle(v4d{l[t], r[t], 0.0, 0.0}, out[0], v4i{0, 1, 4, 5});
#pragma GCC unroll 8
		for (int p = 1; p < P; ++p)
			x[p] = __builtin_shuffle(out[p - 1], out[p], v4i{2, 3, 4, 5});
#pragma GCC unroll 8
		for (int p = 0; p < P; ++p)
			out[p] = pair[p].step(x[p]);
		const uint32_t i = t - (uint32_t)(G - 1);
		l[i] = (float)out[P - 1][2];
		r[i] = (float)out[P - 1][3];
	}
	for (int p = 0; p < P; ++p) {
		pair[p].give(run[2 * p], run[2 * p + 1]);
		buf[2 * p] = v2d{out[p][0], out[p][1]};
		if (2 * p + 1 < G - 1)
			buf[2 * p + 1] = v2d{out[p][2], out[p][3]};
	}
}

template <bool FADE, int G>
__attribute__((target("avx"))) void run_full_steps_avx(Running<v2d, FADE>* run, v2d* buf, float* l, float* r,
                                                       uint32_t t0, uint32_t t1)
{
	run_full_steps<FADE, G, true>(run, buf, l, r, t0, t1);
}

template <bool FADE, int G>
void run_full_steps_plain(Running<v2d, FADE>* run, v2d* buf, float* l, float* r, uint32_t t0, uint32_t t1)
{
	run_full_steps<FADE, G, false>(run, buf, l, r, t0, t1);
}

// The stereo form of run_group for an even number of stages: the steps at
// which every stage works run two stages at a time (with AVX where the
// processor has it), the first and last G - 1 steps as run_group runs them.
template <bool FADE, int G>
void run_group_paired(FilterStage* const* stages, float* l, float* r, uint32_t n)
{
	const bool avx = line_dsp::avx_loops();
	Running<v2d, FADE> run[G];
	for (int j = 0; j < G; ++j)
		run[j].take(stages[j]);
	v2d buf[G];
	const uint32_t total = n + G - 1;
	auto partial = [&](uint32_t t) {
		for (int j = G - 1; j >= 0; --j) {
			const uint32_t i = t - (uint32_t)j;
			if (t < (uint32_t)j || i >= n)
				continue;
			const v2d x = j == 0 ? Lane<v2d>::load(l, r, i) : buf[j - 1];
			const v2d y = run[j].step(x);
			if (j == G - 1)
				Lane<v2d>::store(l, r, i, y);
			else
				buf[j] = y;
		}
	};
	const uint32_t full_from = G - 1, full_to = n;
	uint32_t t = 0;
	for (; t < full_from && t < total; ++t)
		partial(t);
	if (full_to > full_from) {
		(avx ? run_full_steps_avx<FADE, G> : run_full_steps_plain<FADE, G>)(run, buf, l, r, full_from, full_to);
		t = full_to;
	}
	for (; t < total; ++t)
		partial(t);
	for (int j = 0; j < G; ++j)
		run[j].give_back();
}

// A stage that gives back its input exactly (y = 1 * x + 0, its memory
// staying zero), so that an odd number of stereo stages runs in pairs.
struct Identity {
	FilterStage st;
	Identity()
	{
		st.init(STAGE_FLAT, 0.0, 1000.0, 1.0, 0.0, 1.0 / 48000.0);
		st.b0 = 1.0;
		st.b1 = st.b2 = st.a1 = st.a2 = 0.0;
		st.wet = 1.0;
		st.dry = 0.0;
	}
};

// Stereo: the stages in wavefronts of up to PAIRED_MAX, each run two stages
// at a time; an odd remainder gets an identity stage to make a pair.
enum { PAIRED_MAX = 16 };

template <bool FADE>
void run_paired(FilterStage* const* s, int g, float* l, float* r, uint32_t n)
{
	switch (g) {
	case 2: run_group_paired<FADE, 2>(s, l, r, n); break;
	case 4: run_group_paired<FADE, 4>(s, l, r, n); break;
	case 6: run_group_paired<FADE, 6>(s, l, r, n); break;
	case 8: run_group_paired<FADE, 8>(s, l, r, n); break;
	case 10: run_group_paired<FADE, 10>(s, l, r, n); break;
	case 12: run_group_paired<FADE, 12>(s, l, r, n); break;
	case 14: run_group_paired<FADE, 14>(s, l, r, n); break;
	case 16: run_group_paired<FADE, 16>(s, l, r, n); break;
	default: break;
	}
}

template <bool FADE>
void run_all_stereo(FilterStage* const* active, int count, float* l, float* r, uint32_t n)
{
	// Wavefronts of even length as near each other as they can be (25
	// stages run as 14 and 12, not 16 and 10).
	const int groups = (count + PAIRED_MAX - 1) / PAIRED_MAX;
	int k = 0;
	for (int g = 0; g < groups; ++g) {
		int len = (count - k + (groups - g) - 1) / (groups - g);
		len += len & 1;
		if (len > count - k) {
			// the last, odd, group: padded with the identity stage
			Identity pad;
			FilterStage* list[PAIRED_MAX];
			const int m = count - k;
			for (int i = 0; i < m; ++i)
				list[i] = active[k + i];
			list[m] = &pad.st;
			run_paired<FADE>(list, m + 1, l, r, n);
			return;
		}
		run_paired<FADE>(active + k, len, l, r, n);
		k += len;
	}
}

template <bool FADE>
void run_all_mono(FilterStage* const* active, int count, float* l, uint32_t n)
{
	int k = 0;
	for (; k + 8 <= count; k += 8)
		run_group<double, FADE, 8>(active + k, l, nullptr, n);
	if (count - k >= 4) {
		run_group<double, FADE, 4>(active + k, l, nullptr, n);
		k += 4;
	}
	switch (count - k) {
	case 3: run_group<double, FADE, 3>(active + k, l, nullptr, n); break;
	case 2: run_group<double, FADE, 2>(active + k, l, nullptr, n); break;
	case 1: run_group<double, FADE, 1>(active + k, l, nullptr, n); break;
	default: break;
	}
}

// A cross-fade at rest: wet one and dry nothing, to within 1e-12, so the
// faded value wet * y + dry * x rounds to the filtered y (or lies within
// 1e-12 of it).
inline bool fade_at_rest(const FilterStage& st)
{
	return std::fabs(st.wet - 1.0) <= 1e-12 && std::fabs(st.dry) <= 1e-12;
}

inline bool near(double a, double b)
{
	return std::fabs(a - b) <= 1e-12 * (1.0 + std::fabs(b));
}

} // namespace

bool passes_unchanged(const FilterStage& st, bool fade)
{
	// Off with its cross-fade at rest: dry alone, to within float rounding.
	if (fade && std::fabs(st.wet) < 1e-7 && std::fabs(st.dry - 1.0) < 1e-7)
		return true;
	// Flat coefficients (the transfer function is 1) and, when fading, wet
	// and dry adding up to one.
	const bool flat = near(st.b0, 1.0) && near(st.b1, -st.a1) && near(st.b2, -st.a2);
	return flat && (!fade || std::fabs(st.wet + st.dry - 1.0) < 1e-9);
}

void run_cascade(FilterStage* const* stages, int count, bool fade, float* l, float* r, uint32_t n)
{
	FilterStage* active[MAX_CASCADE];
	int m = 0;
	for (int i = 0; i < count && m < MAX_CASCADE; ++i) {
		if (passes_unchanged(*stages[i], fade)) {
			// A flat stage's memory is zero anyway; an idle one starts
			// from rest when it is faded in again.
			stages[i]->clear();
			continue;
		}
		active[m++] = stages[i];
	}
	if (!n || !m)
		return;
	if (fade) {
		bool rest = true;
		for (int i = 0; i < m && rest; ++i)
			rest = fade_at_rest(*active[i]);
		fade = !rest;
	}
	if (r) {
		if (fade)
			run_all_stereo<true>(active, m, l, r, n);
		else
			run_all_stereo<false>(active, m, l, r, n);
	} else {
		if (fade)
			run_all_mono<true>(active, m, l, n);
		else
			run_all_mono<false>(active, m, l, n);
	}
}

} // namespace line_dsp
