// Spectral compressor processor: 18 band-pass detectors, whose power
// envelopes are taken every fourth sample, drive 18 peaking cuts at the
// same frequencies in one chain through which a delayed copy of the input
// passes, so every cut acts with a look-ahead. The bands form six groups of
// three, each with one depth; six ranges place the bands.
#include "dsp/filter_stage.h"
#include "dsp/float_bits.h"
#include "dsp/lv2_plugin.h"
#include "dsp/messenger.h"
#include "jorvelt/jorvelt_ports.h"

#include <cmath>
#include <cstring>

namespace {

using namespace jorvelt;
using line_dsp::FilterStage;

// T, Js, Jl and K bend a group's depth into the smaller gain of one bell, since the overlapping
// bells in the chain add up. group_factor steps the detector time constants from group to group.
struct Range {
	float start, spacing, q, T, Js, Jl, K, group_factor;
};

const Range RANGE_TABLE[6] = {
	{20, 1.1927f, 2.4f, 12.147f, 2.54593f, 6.50749f, 18.88872f, 1.6475489f},
	{20, 1.398663f, 1.1f, 12.775f, 2.67339f, 6.34768f, 17.51903f, 2.5873404f},
	{200, 1.221489f, 2.1f, 12.084f, 2.5326f, 6.4407f, 18.63402f, 1.7627348f},
	{200, 1.303033f, 1.5f, 12.361f, 2.59066f, 6.39721f, 18.14966f, 2.1169329f},
	{4000, 1.092507f, 5, 12.119f, 2.53995f, 6.52923f, 19.02092f, 1.2848983f},
	{20, 1.492035f, 0.9f, 12.629f, 2.64701f, 6.1113f, 16.51769f, 3.1072326f},
};

struct Detector {
	float w, Z, accumulator, envelope, held_level, raw_amount, amount, held_amount;
};

struct SpectralCompressor : line_dsp::Processor<P_COUNT, P_IN_L, P_OUT_L, P_IN_R, P_OUT_R> {
	static const line_dsp::PluginDef& info() { return INFO; }
	bool init(double rate, const char*, const LV2_Feature* const* features);
	void unconnected(uint32_t);
	void recover();
	void update();
	template <bool STEREO>
	void process(const line_dsp::Audio& io, uint32_t n);

	line_dsp::Messenger msg;
	LV2_URID key, data0_key, data1_key, data2_key;

	FilterStage detector_stage[BANDS], cut[BANDS];
	Detector det[BANDS];
	float delay[1024][2];
	uint32_t mask;
	uint32_t rate;
	// Runs on across blocks and wraps at 65536, a multiple of 4, 64 and both ring lengths, so the
	// wrap disturbs neither the steps nor the delay.
	uint16_t counter;
	int32_t noise_state;
	float noise;
	float gain;
	float threshold, slope;
	float l;
	float b, e;
	float reduction[BANDS], level[BANDS];
};

bool SpectralCompressor::init(double host_rate, const char*, const LV2_Feature* const* features)
{
	if (!msg.init(features, LINE_URI(JORVELT_PATH), "VQ-SC error: Host does not support urid:map\n"))
		return false;
	key = msg.urid(LINE_URI(JORVELT_PATH "#id"));
	msg.urid(LINE_URI(JORVELT_PATH "#samplerate"));
	data0_key = msg.urid(LINE_URI(JORVELT_PATH "#data0"));
	data1_key = msg.urid(LINE_URI(JORVELT_PATH "#data1"));
	data2_key = msg.urid(LINE_URI(JORVELT_PATH "#data2"));
	msg.urid(LINE_URI(JORVELT_PATH "#data3"));
	const double T = 1.0 / (float)host_rate;
	float f = 20.0f;
	for (int k = 0; k < BANDS; ++k) {
		detector_stage[k].init(line_dsp::STAGE_BAND_PASS, 0, f, 1.309, 1.0, T);
		cut[k].init(line_dsp::STAGE_BELL, -6.843, f, 1.309, 1.0, T);
		f *= 1.4592328f;
	}
	rate = (uint32_t)host_rate;
	mask = rate <= 60000 ? 511 : 1023;
	noise_state = 1;
	// Decay per step of four samples, time constant 40 ms: at 48 kHz exp(-4 / 1920) = 0.99792.
	l = std::exp(-4.0f / (0.04f * (float)rate));
	return true;
}

void SpectralCompressor::recover()
{
	std::memset(delay, 0, sizeof delay);
	for (int k = 0; k < BANDS; ++k) {
		detector_stage[k].clear();
		cut[k].clear();
		Detector& d = det[k];
		d.accumulator = d.envelope = d.held_level = d.raw_amount = d.amount = d.held_amount = 0.0f;
		cut[k].wet = 0.0;
		cut[k].dry = 1.0;
	}
	b = e = 0.0f;
}

void SpectralCompressor::unconnected(uint32_t)
{
	msg.begin(atom_out(P_NOTIFY), atom_in(P_CONTROL));
	publish(P_LATENCY, (float)(mask + 1));
	msg.end();
}

void SpectralCompressor::update()
{
	if (!ports[P_TRIM])
		return;
	auto v = [this](unsigned port) { return INFO.read(port, ports); };
	// Moves 5% of the way per update, a time constant near 26 ms at 48 kHz; the tiny constant
	// keeps gain out of denormals.
	gain = (float)(0.05 * std::pow(10.0, v(P_TRIM) / 20.0) + 0.95 * gain + 1e-24);
	int range = (int)(v(P_RANGE) + 0.5f);
	if (range < 0 || range > 4)
		range = 5;
	const Range& R = RANGE_TABLE[range];
	// 0.166096 is 1 / 6.0206, so dB become log2 of amplitude, the unit of L in process(): -30 dB
	// gives -4.98.
	threshold = v(P_THRESHOLD) * 0.166096f;
	const float span = v(P_SPAN);
	// A span of 0 gets slope 0 instead of a division by zero; raw_amount is then 0 and nothing is
	// cut.
	slope = span > 0 ? 1.0f / (span * 0.166096f) : 0.0f;
	for (int g = 0; g < GROUPS; ++g) {
		const float G = v(P_DEPTH1 + g);
		// The two lines meet at a depth of -T: in the first row -12.147 / 2.54593 and (-12.147 -
		// 18.88872) / 6.50749 both give -4.77. A depth of -6 there gives -2.36 per bell.
		const float P = std::fabs(G) < R.T ? G / R.Js : (G - R.K) / R.Jl;
		for (int k = 3 * g; k < 3 * g + 3; ++k)
			cut[k].target_gain = P;
	}
	float f = R.start;
	for (int k = 0; k < BANDS; ++k) {
		detector_stage[k].target_freq = cut[k].target_freq = f;
		detector_stage[k].target_q = cut[k].target_q = R.q;
		detector_stage[k].design_bilinear();
		cut[k].design_bilinear();
		f *= R.spacing;
	}
	float Y = R.start;
	for (int g = 0; g < GROUPS; ++g) {
		// Time constant counted in steps of four samples, hence the 0.25: 20 ms at 1 kHz and
		// longer for lower groups. At 48 kHz, Y = 20 gives sqrt(50) * 240 = 1697 steps, about 141
		// ms.
		float N = std::sqrt(1000.0f / Y) * 0.25f * 0.001f * (float)rate * 20.0f;
		if (N <= 1)
			N = 1;
		// accumulator sums four squares, so the 0.25 in w lets the envelope settle at their mean.
		const float Z = std::exp(-1.0f / N), w = 0.25f * (1 - Z);
		for (int k = 3 * g; k < 3 * g + 3; ++k) {
			det[k].Z = Z;
			det[k].w = w;
		}
		Y *= R.group_factor;
	}
}

template <bool STEREO>
void SpectralCompressor::process(const line_dsp::Audio& io, uint32_t n)
{
	msg.begin(atom_out(P_NOTIFY), atom_in(P_CONTROL));
	const int channels = STEREO ? 2 : 1;
	for (uint32_t i = 0; i < n; ++i) {
		const uint16_t cnt = counter;
		if ((cnt & 63) == 0)
			update();
		float c[2];
		float p = 0.0f;
		for (int ch = 0; ch < channels; ++ch) {
			// Noise of at most about 1e-6 keeps the filters fed during silence, so their states do
			// not decay into denormals.
			c[ch] = io.in[ch][i] + noise;
			p = std::fabs(c[ch]) > p ? std::fabs(c[ch]) : p;
		}
		b = p > b ? p : b;
		// e starts at 3.14 times the peak and caps b below, so b holds for about 46 ms (ln 3.14 *
		// 40 ms) and then falls with e.
		e = 3.14f * p > e ? 3.14f * p : e;
		// One detector signal serves both channels, so they get equal cuts and the stereo image
		// stays put.
		const float d = STEREO ? (c[0] + c[1]) * 0.707f : c[0];
		for (int k = 0; k < BANDS; ++k) {
			const float y = detector_stage[k].filter(d, 0);
			det[k].accumulator += y * y;
		}
		if ((cnt & 3) == 0) {
			for (int k = 0; k < BANDS; ++k) {
				Detector& dt = det[k];
				dt.envelope = dt.w * dt.accumulator + dt.Z * dt.envelope;
				dt.held_level = dt.envelope > 0.9997917f * dt.held_level ? dt.envelope : 0.9997917f * dt.held_level;
				dt.accumulator = 1e-24f;
				// Takes log2 from the float's exponent, with the mantissa as a straight-line
				// fraction; halving turns power into amplitude. An envelope of 0.25 gives (125 -
				// 127) * 0.5 = -1, or -6 dB.
				const float L = ((float)line_dsp::float_bits(dt.envelope) * 1.1920929e-07f - 127.0f) * 0.5f;
				// With threshold -30 and span 12 dB, a level of -24 dB gives 0.5 and -18 dB the
				// full cut.
				dt.raw_amount = (L - threshold) * slope;
				dt.amount = dt.raw_amount < 0 ? 0 : (dt.raw_amount > 1 ? 1 : dt.raw_amount);
				cut[k].wet = dt.amount;
				cut[k].dry = 1.0 - dt.amount;
				const float held = (float)(l * dt.held_amount + 1e-24);
				dt.held_amount = dt.amount > held ? dt.amount : held;
			}
			e = (float)(l * e + 1e-24);
			b = b < e ? b : e;
		}
		// The slot is read before it is overwritten, so z is exactly mask + 1 samples old, which
		// is the latency published.
		const uint32_t slot = cnt & mask;
		for (int ch = 0; ch < channels; ++ch) {
			float z = delay[slot][ch];
			delay[slot][ch] = c[ch];
			for (int k = 0; k < BANDS; ++k)
				z = cut[k].process_unless_idle(z, ch);
			io.out[ch][i] = gain * z;
		}
		counter = (uint16_t)(cnt + 1);
		noise_state = line_dsp::next_noise_state(noise_state);
		noise = (float)noise_state * 4.6566e-16f;
	}
	publish(P_LATENCY, (float)(mask + 1));
	if (msg.ui_on && msg.fits(240)) {
		for (int k = 0; k < BANDS; ++k) {
			reduction[k] = -INFO.read(P_DEPTH1 + k / 3, ports) * det[k].held_amount;
			level[k] = det[k].held_level;
		}
		LV2_Atom_Forge* f = &msg.forge;
		lv2_atom_forge_frame_time(f, 0);
		LV2_Atom_Forge_Frame obj;
		lv2_atom_forge_object(f, &obj, 1, key);
		lv2_atom_forge_key(f, data0_key);
		lv2_atom_forge_float(f, b);
		lv2_atom_forge_key(f, data1_key);
		lv2_atom_forge_vector(f, sizeof(float), msg.uris.atom_Float, BANDS, reduction);
		lv2_atom_forge_key(f, data2_key);
		lv2_atom_forge_vector(f, sizeof(float), msg.uris.atom_Float, BANDS, level);
		lv2_atom_forge_pop(f, &obj);
	}
	msg.end();
}

} // namespace

LINE_EXPORT_PROCESSOR(SpectralCompressor)
