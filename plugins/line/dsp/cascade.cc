#include "dsp/cascade.h"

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

template <class V, bool FADE>
void run_all(FilterStage* const* active, int count, float* l, float* r, uint32_t n)
{
	int k = 0;
	for (; k + 8 <= count; k += 8)
		run_group<V, FADE, 8>(active + k, l, r, n);
	if (count - k >= 4) {
		run_group<V, FADE, 4>(active + k, l, r, n);
		k += 4;
	}
	switch (count - k) {
	case 3: run_group<V, FADE, 3>(active + k, l, r, n); break;
	case 2: run_group<V, FADE, 2>(active + k, l, r, n); break;
	case 1: run_group<V, FADE, 1>(active + k, l, r, n); break;
	default: break;
	}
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
	if (r) {
		if (fade)
			run_all<v2d, true>(active, m, l, r, n);
		else
			run_all<v2d, false>(active, m, l, r, n);
	} else {
		if (fade)
			run_all<double, true>(active, m, l, r, n);
		else
			run_all<double, false>(active, m, l, r, n);
	}
}

} // namespace line_dsp
