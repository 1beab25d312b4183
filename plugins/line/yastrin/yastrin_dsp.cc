// The host EQ: six state-variable bands (a low shelf, four bells, a high
// shelf) in series, each switchable, and a master gain. Coefficients are
// those of the GUI's response model (yastrin_model.h) and follow the ports
// once per block; a band that is off or flat costs nothing.
#include "dsp/lv2_plugin.h"
#include "yastrin/yastrin_model.h"
#include "yastrin/yastrin_ports.h"

#include <cstring>

namespace {

using namespace yastrin;

// A band at work in this block: its coefficients and its filters.
struct Active {
	BandCoefficients c;
	double a1, a2, a3;
	int band;
	Svf* svf[2];   // per channel
};

// Samples run at once through the bands (the gain ramp is laid out for them).
constexpr uint32_t CHUNK = 256;

typedef double v2d __attribute__((vector_size(16)));

template <bool STEREO>
struct Lanes;
template <>
struct Lanes<false> {
	typedef double V;
	static V splat(double v) { return v; }
	static V load(const float* const* in, uint32_t i) { return in[0][i]; }
	static void store(float* const* out, uint32_t i, V x, float g) { out[0][i] = (float)x * g; }
	static V get(Svf* const* f, double Svf::*m) { return f[0]->*m; }
	static void put(Svf* const* f, double Svf::*m, V v) { f[0]->*m = v; }
};
template <>
struct Lanes<true> {
	typedef v2d V;
	static V splat(double v) { return V{v, v}; }
	static V load(const float* const* in, uint32_t i) { return V{in[0][i], in[1][i]}; }
	static void store(float* const* out, uint32_t i, V x, float g)
	{
		out[0][i] = (float)x[0] * g;
		out[1][i] = (float)x[1] * g;
	}
	static V get(Svf* const* f, double Svf::*m) { return V{f[0]->*m, f[1]->*m}; }
	static void put(Svf* const* f, double Svf::*m, V v)
	{
		f[0]->*m = v[0];
		f[1]->*m = v[1];
	}
};

// The G bands in series over m samples, both channels side by side. The
// bands run skewed, each a sample behind the one before it, so the G
// recurrences of one step are independent and overlap instead of waiting on
// one another; each does Svf::process's arithmetic, sample for sample.
template <bool STEREO, int G>
void run_bands(const Active* active, const float* const* in, float* const* out, const float* gains, uint32_t m)
{
	typedef Lanes<STEREO> L;
	typedef typename L::V V;
	V a1[G], a2[G], a3[G], m0[G], m1[G], m2[G], ic1[G], ic2[G];
	V buf[G] = {};   // what each band gave at the last step
	for (int k = 0; k < G; ++k) {
		const Active& a = active[k];
		a1[k] = L::splat(a.a1);
		a2[k] = L::splat(a.a2);
		a3[k] = L::splat(a.a3);
		m0[k] = L::splat(a.c.m0);
		m1[k] = L::splat(a.c.m1);
		m2[k] = L::splat(a.c.m2);
		ic1[k] = L::get(a.svf, &Svf::ic1);
		ic2[k] = L::get(a.svf, &Svf::ic2);
	}
	for (uint32_t t = 0; t < m + G - 1; ++t) {
		// last band first, so each takes what the one before it gave a step ago
		for (int k = G - 1; k >= 0; --k) {
			if (t < (uint32_t)k || t - k >= m)
				continue;
			const uint32_t i = t - k;
			const V v0 = k == 0 ? L::load(in, i) : buf[k - 1];
			const V v3 = v0 - ic2[k];
			const V v1 = a1[k] * ic1[k] + a2[k] * v3;
			const V v2 = ic2[k] + a2[k] * ic1[k] + a3[k] * v3;
			ic1[k] = 2 * v1 - ic1[k];
			ic2[k] = 2 * v2 - ic2[k];
			const V y = m0[k] * v0 + m1[k] * v1 + m2[k] * v2;
			if (k == G - 1)
				L::store(out, i, y, gains[i]);
			else
				buf[k] = y;
		}
	}
	for (int k = 0; k < G; ++k) {
		L::put(active[k].svf, &Svf::ic1, ic1[k]);
		L::put(active[k].svf, &Svf::ic2, ic2[k]);
	}
}

struct Eq : line_dsp::Processor<P_COUNT, P_IN_L, P_OUT_L, P_IN_R, P_OUT_R> {
	static const line_dsp::PluginDef& info() { return INFO; }
	bool init(double r, const char*, const LV2_Feature* const*)
	{
		rate = r;
		return true;
	}
	void activate() { recover(); }
	void recover() { std::memset(svf, 0, sizeof svf); }
	template <bool STEREO>
	void process(const line_dsp::Audio& io, uint32_t n);

	double rate;
	Svf svf[2][BANDS];
	float master;   // smoothed linear gain
	bool started;
};

template <bool STEREO>
void Eq::process(const line_dsp::Audio& io, uint32_t n)
{
	Active active[BANDS];
	int count = 0;
	for (int b = 0; b < BANDS; ++b) {
		const unsigned fp = freq_port(b);
		const float gain = INFO.read(fp + 1, ports);
		if (INFO.read(P_ENABLE + b, ports) == 0.0f || gain == 0.0f) {
			// A band switched out starts clean when it comes back.
			svf[0][b] = svf[1][b] = Svf{0, 0};
			continue;
		}
		const float bw = kind_of(b) == BELL ? INFO.read(fp + 2, ports) : 1.0f;
		Active& a = active[count++];
		a.c = band_coefficients(kind_of(b), INFO.read(fp, ports), gain, bw, rate);
		a.a1 = 1 / (1 + a.c.g * (a.c.g + a.c.k));
		a.a2 = a.c.g * a.a1;
		a.a3 = a.c.g * a.a2;
		a.band = b;
		a.svf[0] = &svf[0][b];
		a.svf[1] = &svf[1][b];
	}
	const float target = std::pow(10.0f, INFO.read(P_MASTER, ports) / 20);
	if (!started) {
		master = target;
		started = true;
	}
	const float step = (target - master) / (n ? n : 1);
	// The gain ramp, the same for both channels.
	float g = master;
	for (uint32_t start = 0; start < n; start += CHUNK) {
		const uint32_t m = n - start < CHUNK ? n - start : CHUNK;
		float gains[CHUNK];
		for (uint32_t i = 0; i < m; ++i) {
			g += step;
			gains[i] = g;
		}
		const float* in[2] = {io.in[0] + start, STEREO ? io.in[1] + start : nullptr};
		float* out[2] = {io.out[0] + start, STEREO ? io.out[1] + start : nullptr};
		switch (count) {
		case 1: run_bands<STEREO, 1>(active, in, out, gains, m); break;
		case 2: run_bands<STEREO, 2>(active, in, out, gains, m); break;
		case 3: run_bands<STEREO, 3>(active, in, out, gains, m); break;
		case 4: run_bands<STEREO, 4>(active, in, out, gains, m); break;
		case 5: run_bands<STEREO, 5>(active, in, out, gains, m); break;
		case 6: run_bands<STEREO, 6>(active, in, out, gains, m); break;
		default:
			for (int ch = 0; ch < (STEREO ? 2 : 1); ++ch)
				for (uint32_t i = 0; i < m; ++i)
					out[ch][i] = in[ch][i] * gains[i];
		}
	}
	master = target;
}

} // namespace

LINE_EXPORT_PROCESSOR(Eq)
