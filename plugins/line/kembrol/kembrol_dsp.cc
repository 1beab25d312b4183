// Expander/gate processor: a gate with threshold, hysteresis, hold, attack,
// release and depth, and a downward expander with ratio and soft knee on
// the same threshold, depth and times, crossfaded by the mode; a band-pass
// can shape the detector, an external sidechain replace it, and the audio
// can be delayed by a lookahead of up to 2047 samples. Levels are in
// base-2 logarithmic units (dB x 0.1660964).
#include "dsp/filter_stage.h"
#include "dsp/float_bits.h"
#include "dsp/lv2_plugin.h"
#include "dsp/messenger.h"
#include "kembrol/kembrol_ports.h"

#include <cmath>
#include <cstring>

namespace {

using namespace kembrol;
using line_dsp::FilterStage;

const float DB_TO_LOG2 = 0.1660964f;
const uint32_t MESSAGE_MAX = 8192;

struct ExpanderGate : line_dsp::Processor<P_COUNT, P_IN_L, P_OUT_L, P_IN_R, P_OUT_R> {
	static const line_dsp::PluginDef& info() { return INFO; }
	// The mono variant's sidechain (its port 23) sits where the stereo one has it.
	static unsigned slot(unsigned port, bool stereo) { return !stereo && port == 23 ? (unsigned)P_SIDECHAIN : port; }
	bool init(double rate, const char*, const LV2_Feature* const* features);
	void unconnected(uint32_t n);
	void recover();
	void update();
	template <bool STEREO>
	void process(const line_dsp::Audio& io, uint32_t n);

	line_dsp::Messenger msg;
	LV2_URID key, audio_key, redux_key, samplerate_key;

	uint32_t rate;
	uint32_t counter, counter_mask, update_mask;
	int32_t noise_seed;
	float noise;
	float delay[2048][2];
	uint32_t w;
	uint32_t lookahead;
	float meter_decay, peak, env, c20;
	float ca, cr, ch;
	float thr, hyst, depth, knee, slope, kq;
	float G0, H, T, E, X, Y;
	float on, dry, wx, wg, wl, wa;
	float gain;
	FilterStage filter;
	float peaks[MESSAGE_MAX], gains[MESSAGE_MAX];
};

bool ExpanderGate::init(double host_rate, const char*, const LV2_Feature* const* features)
{
	if (!msg.init(features, LINE_URI(KEMBROL_PATH), "vq-eg error: Host does not support urid:map\n"))
		return false;
	key = msg.urid(LINE_URI(KEMBROL_PATH "#kembrol"));
	audio_key = msg.urid(LINE_URI(KEMBROL_PATH "#audio"));
	redux_key = msg.urid(LINE_URI(KEMBROL_PATH "#redux"));
	samplerate_key = msg.urid(LINE_URI(KEMBROL_PATH "#samplerate"));
	rate = (uint32_t)host_rate;
	const bool high = rate > 64000;
	counter_mask = high ? 2047 : 1023;
	update_mask = high ? 127 : 63;
	noise_seed = 123454;
	meter_decay = (float)std::pow(10.0, -1024.0 / rate);
	filter.init(line_dsp::STAGE_BAND_PASS, 0.0, 1000.0, 1.0, 1.41213562, 1.0 / rate);
	filter.design_bilinear();
	gain = 1.0f;
	return true;
}

void ExpanderGate::recover()
{
	std::memset(delay, 0, sizeof delay);
	filter.clear();
	peak = env = 0.0f;
	G0 = H = T = E = X = Y = 0.0f;
}

void ExpanderGate::unconnected(uint32_t)
{
	msg.begin(atom_out(P_NOTIFY), atom_in(P_CONTROL));
	publish(P_LATENCY, (float)lookahead);
	msg.end();
}

// Every update_mask + 1 samples: the controls into the detector's units and
// one glide step of every blend weight. Nothing moves while the frequency
// port is not connected.
void ExpanderGate::update()
{
	if (!ports[P_FILTER_FREQ])
		return;
	auto v = [this](unsigned port) { return INFO.read(port, ports); };
	const double fs = rate;
	// A lookahead longer than the line holds is held at its end (and the
	// latency port says so), never wrapped round to a short one.
	const double la = v(P_LOOKAHEAD) * 0.001 * fs;
	lookahead = la >= MAX_LOOKAHEAD ? (uint32_t)MAX_LOOKAHEAD : (uint32_t)la;
	const double attack = v(P_ATTACK) * 0.001 * fs, release = v(P_RELEASE) * 0.001 * fs;
	const double hold = v(P_HOLD) * 0.001 * fs;
	ca = (float)std::exp(-1.0 / (attack + 1e-24));
	cr = (float)std::exp(-1.0 / (release + 1e-24));
	c20 = (float)std::exp(-1.0 / (0.02 * fs + 1e-24));
	ch = (float)std::exp(hold / (0.02 * hold + 1e-24 + release));
	thr = v(P_THRESHOLD) * DB_TO_LOG2;
	hyst = v(P_HYSTERESIS) * DB_TO_LOG2;
	depth = v(P_DEPTH) * DB_TO_LOG2;
	const float process = v(P_PROCESS);
	on = 0.05f * process + 0.95f * on + 1e-24f;
	dry = 0.95f * dry + ((int)process == 0 ? 0.05f : 0.0f) + 1e-24f;
	slope = v(P_RATIO) - 1.0f;
	const float k = v(P_KNEE);
	knee = k > 0.1f ? k * DB_TO_LOG2 : 0.01660964f;
	kq = slope / (4.0f * knee);
	const float mode = v(P_MODE);
	wx = 0.05f * mode + 0.95f * wx + 1e-24f;
	wg = 0.95f * wg + ((int)mode == 0 ? 0.05f : 0.0f) + 1e-24f;
	const float listen = v(P_LISTEN);
	wl = 0.05f * listen + 0.95f * wl + 1e-24f;
	wa = 0.05f * (1.0f - listen) + 0.95f * wa + 1e-24f;
	filter.target_freq = v(P_FILTER_FREQ);
	filter.target_q = v(P_FILTER_Q);
	const double fon = v(P_FILTER_ON);
	filter.wet = 0.05 * fon + 0.95 * filter.wet + 1e-24;
	filter.dry = 0.05 * (1.0 - fon) + 0.95 * filter.dry + 1e-24;
	filter.design_bilinear();
}

template <bool STEREO>
void ExpanderGate::process(const line_dsp::Audio& io, uint32_t n)
{
	msg.begin(atom_out(P_NOTIFY), atom_in(P_CONTROL));
	const float* side = ports[P_SIDECHAIN];
	const bool external = side && INFO.read(P_EXTERNAL, ports) != 0.0f;
	const float* src[2] = {external ? side : io.in[0], external ? side : io.in[1]};
	const int channels = STEREO ? 2 : 1;
	// The block runs in stretches between two settings updates; over each
	// the detector and the settings live in locals (a store to an output or
	// to the delay line may alias any float of the instance, which would
	// make the compiler reload every one of them after each sample).
	for (uint32_t i0 = 0; i0 < n;) {
		counter = (counter + 1) & counter_mask;
		if ((counter & update_mask) == 0)
			update();
		if (counter == 0) {
			publish(P_PEAK, peak);
			publish(P_GAIN, gain + noise);
			peak = peak * meter_decay + 1e-24f;
		}
		// this sample and those up to the next update (which falls on every meter tick too)
		const uint32_t left = update_mask - (counter & update_mask) + 1;
		const uint32_t m = left < n - i0 ? left : n - i0;
		const float c20 = this->c20, ca = this->ca, cr = this->cr, ch = this->ch, thr = this->thr, hyst = this->hyst;
		const float depth = this->depth, knee = this->knee, slope = this->slope, kq = this->kq;
		const float on = this->on, dry = this->dry, wx = this->wx, wg = this->wg, wl = this->wl, wa = this->wa;
		const uint32_t lookahead = this->lookahead;
		float peak = this->peak, env = this->env, G0 = this->G0, H = this->H, T = this->T, E = this->E, X = this->X,
		      Y = this->Y, gain = this->gain, noise = this->noise;
		int32_t noise_seed = this->noise_seed;
		uint32_t w = this->w;
		for (uint32_t i = i0; i < i0 + m; ++i) {
			float x[2], d[2], e[2];
			float e2 = 0.0f;
			for (int c = 0; c < channels; ++c) {
				x[c] = io.in[c][i] + noise;
				delay[w][c] = x[c];
				d[c] = delay[(w - lookahead) & 2047][c];
				const float s = src[c][i] + noise;
				peak = std::fabs(s) > peak ? std::fabs(s) : peak;
				const float y = filter.filter(s, c);
				// Both channels blend the filter as the mono path does.
				e[c] = (float)(filter.wet * y + filter.dry * s);
				e2 = e[c] * e[c] > e2 ? e[c] * e[c] : e2;
			}
			if (i < MESSAGE_MAX)
				peaks[i] = peak;
			const float decayed = c20 * env + 1e-24f;
			env = e2 > decayed ? e2 : decayed;
			const float u = thr - ((float)line_dsp::float_bits(env) * 1.1920929e-07f - 127.0f) * 0.5f;
			// Gate.
			if (u < 0.0f)
				G0 = depth;
			if (u > hyst)
				G0 = 0.0f;
			const float hd = cr * H + 1e-24f;
			H = ch * G0 > hd ? ch * G0 : hd;
			T = G0 > T ? G0 : T;
			T = H < T ? H : T;
			T = T < depth ? T : depth;
			E = ca * E + (1.0f - ca) * (depth - T) + 1e-24f;
			// Expander.
			const float kn = knee + u > 0.0f ? knee + u : 0.0f;
			const float q = kq * kn * kn;
			const float l = slope * (u > knee ? u : knee);
			X = ca * X + (1.0f - ca) * (q < l ? q : l) + 1e-24f;
			X = X < depth ? X : depth;
			const float yr = cr * Y + (1.0f - cr) * X + 1e-24f;
			Y = X < yr ? X : yr;
			gain = line_dsp::bits_float((int32_t)((127.0f - wg * E - wx * Y) * 8388608.0f));
			// The dry path is the delayed input as well, so the audio keeps the
			// reported latency whether processing is on or off.
			for (int c = 0; c < channels; ++c)
				io.out[c][i] = d[c] * dry + on * (wl * e[c] + wa * d[c] * gain);
			if (i < MESSAGE_MAX)
				gains[i] = gain;
			noise_seed = line_dsp::next_noise_state(noise_seed);
			noise = (float)(noise_seed * 4.6566e-16);
			w = (w + 1) & 2047;
		}
		this->peak = peak;
		this->env = env;
		this->G0 = G0;
		this->H = H;
		this->T = T;
		this->E = E;
		this->X = X;
		this->Y = Y;
		this->gain = gain;
		this->noise = noise;
		this->noise_seed = noise_seed;
		this->w = w;
		// the counter has counted this stretch's first sample
		counter = (counter + m - 1) & counter_mask;
		i0 += m;
	}
	publish(P_LATENCY, (float)lookahead);
	const uint32_t body = 80 + 8 * n + (n & 1 ? 8 : 0);
	if (n && n <= MESSAGE_MAX && msg.ui_on && msg.fits(16 + body)) {
		LV2_Atom_Forge_Frame obj;
		LV2_Atom_Forge* f = msg.begin_object(&obj, key, samplerate_key, rate);
		lv2_atom_forge_key(f, audio_key);
		lv2_atom_forge_vector(f, sizeof(float), msg.uris.atom_Float, n, peaks);
		lv2_atom_forge_key(f, redux_key);
		lv2_atom_forge_vector(f, sizeof(float), msg.uris.atom_Float, n, gains);
		lv2_atom_forge_pop(f, &obj);
	}
	msg.end();
}

} // namespace

LINE_EXPORT_PROCESSOR(ExpanderGate)
