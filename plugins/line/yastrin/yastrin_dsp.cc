// The host EQ: six state-variable bands (a low shelf, four bells, a high
// shelf) in series, each switchable, and a master gain. Coefficients are
// those of the GUI's response model (yastrin_model.h). A band's frequency,
// gain and bandwidth glide to their ports (a band switched off glides to
// 0 dB), its coefficients designed anew every 32 samples while it moves,
// so a moved control is heard without zipper noise or a click; a band that
// is off or flat costs nothing.
#include "dsp/control_glide.h"
#include "dsp/lv2_plugin.h"
#include "yastrin/yastrin_model.h"
#include "yastrin/yastrin_ports.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using namespace yastrin;
using line_dsp::ControlGlide;

// A band at work in this stretch: its coefficients, its filters, and the
// mix of its outputs (m0, m1, m2) where the stretch starts, with how much
// that moves each sample.
struct Active {
	BandCoefficients c;
	double a1, a2, a3;
	double* mix;          // m0, m1, m2 as they stand; the run leaves them where it ends
	const double* ramp;   // their change each sample
	Svf* svf[2];          // per channel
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
inline double lane0(double v)
{
	return v;
}
inline double lane0(v2d v)
{
	return v[0];
}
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
// one another; each does Svf::process's arithmetic, sample for sample. With
// RAMP, each band's output mix moves by its ramp before each sample.
template <bool STEREO, int G, bool RAMP>
void run_bands(const Active* active, const float* const* in, float* const* out, const float* gains, uint32_t m)
{
	typedef Lanes<STEREO> L;
	typedef typename L::V V;
	V a1[G], a2[G], a3[G], m0[G], m1[G], m2[G], ic1[G], ic2[G];
	double d0[G], d1[G], d2[G];
	V buf[G] = {};   // what each band gave at the last step
	for (int k = 0; k < G; ++k) {
		const Active& a = active[k];
		a1[k] = L::splat(a.a1);
		a2[k] = L::splat(a.a2);
		a3[k] = L::splat(a.a3);
		m0[k] = L::splat(a.mix[0]);
		m1[k] = L::splat(a.mix[1]);
		m2[k] = L::splat(a.mix[2]);
		d0[k] = a.ramp[0];
		d1[k] = a.ramp[1];
		d2[k] = a.ramp[2];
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
			if (RAMP) {
				m0[k] += d0[k];
				m1[k] += d1[k];
				m2[k] += d2[k];
			}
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
		if (RAMP) {
			active[k].mix[0] = lane0(m0[k]);
			active[k].mix[1] = lane0(m1[k]);
			active[k].mix[2] = lane0(m2[k]);
		}
	}
}

// The G bands over m samples, their mixes ramping or not.
template <bool STEREO, int G>
void run_bands(bool ramp, const Active* active, const float* const* in, float* const* out, const float* gains,
               uint32_t m)
{
	if (ramp)
		run_bands<STEREO, G, true>(active, in, out, gains, m);
	else
		run_bands<STEREO, G, false>(active, in, out, gains, m);
}

// Samples between two steps of the glides: the coefficients of a moving
// band are designed anew at each step, the master gain ramps sample by
// sample between them.
constexpr uint32_t STEP = 32;
constexpr double GLIDE_SECONDS = 0.025;

struct Eq : line_dsp::Processor<P_COUNT, P_IN_L, P_OUT_L, P_IN_R, P_OUT_R> {
	static const line_dsp::PluginDef& info() { return INFO; }
	bool init(double r, const char*, const LV2_Feature* const*)
	{
		rate = r;
		share = line_dsp::glide_share(rate, GLIDE_SECONDS, STEP);
		return true;
	}
	void activate()
	{
		recover();
		started = false;
	}
	void recover() { std::memset(svf, 0, sizeof svf); }
	void take_ports();
	void step();
	void design(int b);
	double designed_mix(int b, int j) const { return j == 0 ? coef[b].m0 : (j == 1 ? coef[b].m1 : coef[b].m2); }
	template <bool STEREO>
	void process(const line_dsp::Audio& io, uint32_t n);

	double rate;
	float share;
	Svf svf[2][BANDS];

	// Each band's frequency (in octaves, log2 Hz), gain (dB; 0 while it is
	// switched off) and bandwidth glide to their ports; a band whose gain is
	// at 0 dB is left out.
	ControlGlide octave[BANDS], gain[BANDS], bw[BANDS], master_db;
	float hz[BANDS];   // the frequency port's value: the band's frequency when its glide is at rest
	float seen[P_ENABLE + BANDS];   // the controls as last read
	BandCoefficients coef[BANDS];
	double a1[BANDS], a2[BANDS], a3[BANDS];
	// The output mix of each band sample by sample: it ramps over a step to
	// the new design's (a step of it would be heard as zipper noise).
	double mix[BANDS][3], mix_ramp[BANDS][3];
	float master, master_ramp;   // linear gain, sample by sample
	bool started;   // since activation: the first block takes the ports as they stand
	bool resting;   // nothing glides or ramps
	uint32_t phase;   // samples since the last step
};

// The glides' targets from the ports, when a control changed.
void Eq::take_ports()
{
	float c[P_ENABLE + BANDS];
	bool changed = !started;
	for (unsigned p = 0; p < P_ENABLE + BANDS; ++p) {
		c[p] = INFO.read(p, ports);
		changed = changed || c[p] != seen[p];
	}
	if (!changed)
		return;
	std::memcpy(seen, c, sizeof seen);
	for (int b = 0; b < BANDS; ++b) {
		const unsigned fp = freq_port(b);
		hz[b] = c[fp];
		octave[b].target = std::log2(hz[b]);
		gain[b].target = c[P_ENABLE + b] == 0.0f ? 0.0f : c[fp + 1];
		bw[b].target = kind_of(b) == BELL ? c[fp + 2] : 1.0f;
	}
	master_db.target = c[P_MASTER];
	if (!started) {
		for (int b = 0; b < BANDS; ++b) {
			octave[b].jump(octave[b].target);
			gain[b].jump(gain[b].target);
			bw[b].jump(bw[b].target);
			design(b);
			for (int j = 0; j < 3; ++j) {
				mix[b][j] = designed_mix(b, j);
				mix_ramp[b][j] = 0;
			}
		}
		master_db.jump(master_db.target);
		master = std::pow(10.0f, master_db.value / 20);
		master_ramp = 0;
		phase = 0;
		resting = true;
		started = true;
	} else
		resting = false;
}

// A band's coefficients from its glides as they stand.
void Eq::design(int b)
{
	const float f = octave[b].moving() ? std::exp2(octave[b].value) : hz[b];
	coef[b] = band_coefficients(kind_of(b), f, gain[b].value, bw[b].value, rate);
	a1[b] = 1 / (1 + coef[b].g * (coef[b].g + coef[b].k));
	a2[b] = coef[b].g * a1[b];
	a3[b] = coef[b].g * a2[b];
}

// One step of the glides, at a step's start.
void Eq::step()
{
	bool moving = false;
	for (int b = 0; b < BANDS; ++b) {
		// the ramps of the step before ended at the design they ramped to
		for (int j = 0; j < 3; ++j) {
			mix[b][j] = designed_mix(b, j);
			mix_ramp[b][j] = 0;
		}
		if (!octave[b].moving() && !gain[b].moving() && !bw[b].moving())
			continue;
		octave[b].step(share, 1e-5f);
		gain[b].step(share, 1e-3f);
		bw[b].step(share, 1e-5f * bw[b].target);
		design(b);
		for (int j = 0; j < 3; ++j) {
			mix_ramp[b][j] = (designed_mix(b, j) - mix[b][j]) * (1.0 / STEP);
			moving = moving || mix_ramp[b][j] != 0;
		}
		moving = moving || octave[b].moving() || gain[b].moving() || bw[b].moving();
	}
	// The master ramps over the step to where its glide now is.
	master = std::pow(10.0f, master_db.value / 20);
	master_db.step(share, 1e-3f);
	master_ramp = (std::pow(10.0f, master_db.value / 20) - master) * (1.0f / STEP);
	resting = !moving && master_ramp == 0.0f;
}

template <bool STEREO>
void Eq::process(const line_dsp::Audio& io, uint32_t n)
{
	take_ports();
	for (uint32_t start = 0; start < n;) {
		if (phase == 0 && !resting)
			step();
		const uint32_t m = resting ? std::min(n - start, CHUNK) : std::min(n - start, STEP - phase);
		Active active[BANDS];
		int count = 0;
		for (int b = 0; b < BANDS; ++b) {
			if (gain[b].value == 0.0f && !mix_ramp[b][0] && !mix_ramp[b][1] && !mix_ramp[b][2]) {
				// A band switched out starts clean when it comes back.
				svf[0][b] = svf[1][b] = Svf{0, 0};
				continue;
			}
			Active& a = active[count++];
			a.c = coef[b];
			a.a1 = a1[b];
			a.a2 = a2[b];
			a.a3 = a3[b];
			a.mix = mix[b];
			a.ramp = mix_ramp[b];
			a.svf[0] = &svf[0][b];
			a.svf[1] = &svf[1][b];
		}
		// The gain ramp, the same for both channels.
		float gains[CHUNK];
		float g = master;
		for (uint32_t i = 0; i < m; ++i) {
			g += master_ramp;
			gains[i] = g;
		}
		master = g;
		const float* in[2] = {io.in[0] + start, STEREO ? io.in[1] + start : nullptr};
		float* out[2] = {io.out[0] + start, STEREO ? io.out[1] + start : nullptr};
		const bool ramp = !resting;
		switch (count) {
		case 1: run_bands<STEREO, 1>(ramp, active, in, out, gains, m); break;
		case 2: run_bands<STEREO, 2>(ramp, active, in, out, gains, m); break;
		case 3: run_bands<STEREO, 3>(ramp, active, in, out, gains, m); break;
		case 4: run_bands<STEREO, 4>(ramp, active, in, out, gains, m); break;
		case 5: run_bands<STEREO, 5>(ramp, active, in, out, gains, m); break;
		case 6: run_bands<STEREO, 6>(ramp, active, in, out, gains, m); break;
		default:
			for (int ch = 0; ch < (STEREO ? 2 : 1); ++ch)
				for (uint32_t i = 0; i < m; ++i)
					out[ch][i] = in[ch][i] * gains[i];
		}
		phase = (phase + m) & (STEP - 1);
		start += m;
	}
}

} // namespace

LINE_EXPORT_PROCESSOR(Eq)
