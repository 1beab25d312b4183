// Tremolo/panner processor: an LFO (seven shapes, three of them step
// sequences) drives a level modulation in dB through a low shelf ("Cut
// Lows"), a high shelf ("Cut Highs"), a tilting high shelf with half its
// gain compensated ("Cut Hi/Low") or plain gain ("Cut ALL"). In stereo the
// right channel's LFO runs with its own phase offset, which makes it an
// auto-panner. Three descriptors: mono, stereo and mono-in/stereo-out.
#include "dsp/lfo.h"
#include "dsp/lv2_plugin.h"
#include "dsp/smoothed_biquad.h"
#include "dsp/time_info.h"
#include "lunvask/lunvask_ports.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using namespace lunvask;
using line_dsp::SmoothedBiquad;

const double SLOPE = 1.4142135381698608;

float db_gain(float db)
{
	return db <= -122 ? 0.0f : std::pow(10.0f, db / 20);
}

struct Tremolo : line_dsp::Processor<P_COUNT, P_IN_L, P_OUT_L, P_IN_R, P_OUT_R> {
	static const line_dsp::PluginDef& info() { return INFO; }
	bool init(double rate, const char*, const LV2_Feature* const* features);
	void activate();
	void recover();
	void connect(unsigned at, void* data)
	{
		line_dsp::Processor<P_COUNT, P_IN_L, P_OUT_L, P_IN_R, P_OUT_R>::connect(at, data);
		// The mono-in/stereo-out variant feeds its one input to both channels.
		if (mono_stereo && at == P_IN_L)
			ports[P_IN_R] = (float*)data;
	}
	void unconnected(uint32_t) { prime_notify(); }
	// An empty notify sequence, the control sequence left unread.
	void prime_notify()
	{
		ti.control = nullptr;
		ti.notify = atom_out(P_NOTIFY);
		ti.process_control_events();
	}
	template <bool STEREO>
	void process(const line_dsp::Audio& io, uint32_t n);
	void init_sections();

	int32_t seed;
	int rate;
	float G[2], target[2], c, one_minus_c, depth;
	SmoothedBiquad low[2], high[2];
	line_dsp::TremoloLfo lfo;
	line_dsp::TimeInfo ti;
	double accumulator;
	bool mono_stereo;
};

bool Tremolo::init(double host_rate, const char*, const LV2_Feature* const* features)
{
	rate = (int)host_rate;
	if (!ti.init(features)) {
		std::fputs("ZP Tremolo: the host must offer urid:map.\n", stderr);
		return false;
	}
	seed = 1;
	c = (float)std::exp(-1.0 / (rate * 0.01));
	one_minus_c = 1 - c;
	activate();
	return true;
}

void Tremolo::init_sections()
{
	for (int ch = 0; ch < 2; ++ch) {
		low[ch].init(SmoothedBiquad::LOWSHELF_POLES, 200, 0, 1.15, SLOPE, rate);
		high[ch].init(SmoothedBiquad::HIGHSHELF_POLES, 80, 0, 1.15, SLOPE, rate);
	}
}

void Tremolo::activate()
{
	init_sections();
	G[0] = G[1] = target[0] = target[1] = 0.5f;
	depth = 0;
	accumulator = 0;
}

void Tremolo::recover()
{
	for (int ch = 0; ch < 2; ++ch) {
		low[ch].clear();
		high[ch].clear();
	}
	G[0] = G[1] = target[0] = target[1] = 0.5f;
	depth = 0;
}

template <bool STEREO>
void Tremolo::process(const line_dsp::Audio& io, uint32_t n)
{
	auto rd = [&](unsigned p) { return INFO.port(STEREO, p).clamp(ports[p]); };
	const int channels = STEREO ? 2 : 1;
	if (rd(P_ENABLE) == 0.0f) {
		for (int ch = 0; ch < channels; ++ch)
			if (io.out[ch] != io.in[ch])
				std::memmove(io.out[ch], io.in[ch], n * sizeof(float));
		prime_notify();
		return;
	}
	// The shape is read as sent: a value past the seven shapes plays Sine.
	const int shape = (int)std::floor(INFO.port(STEREO, P_SHAPE).unclamped(ports[P_SHAPE]) + 0.1f);
	lfo.shape = shape >= 0 && shape <= 6 ? shape : 1;
	lfo.bias = rd(P_BIAS);
	lfo.offset = std::min(std::max(std::fmod(rd(P_OFFSET), 1.0f), 0.0f), 1.0f);
	lfo.period = rd(P_PERIOD);
	// The step count indexes a 16-entry table: it is held to 1..16.
	const int steps = std::min(std::max((int)std::floor(rd(P_STEPS) + 0.1f), 1), 16);
	lfo.step_count = steps;
	for (int k = 0; k < steps; ++k)
		lfo.steps[k] = rd(P_STEP + k);

	ti.control = atom_in(P_CONTROL);
	ti.notify = atom_out(P_NOTIFY);
	ti.process_control_events();
	line_dsp::LfoClock clock;
	clock.start(ti, rd(P_SYNC), rd(P_BPM), accumulator, rate);
	// The path too is read as sent: its whole part, truncated toward zero
	// after a tenth is added, picks it, so that a value below -1 plays the
	// plain gain as one past the four paths does.
	const int path = (int)(std::floor(INFO.port(STEREO, P_PATH).unclamped(ports[P_PATH])) + 0.1f);
	const float tempo_hz = (float)(clock.tempo / 60.0f);
	const float right_offset = STEREO ? rd(P_STEREO_OFFSET) : 0.0f;
	const float depth_target = rd(P_DEPTH) / 100 + 1e-6f;
	const uint32_t block = rate > 60000 ? 32 : 16;
	float B = 1;

	for (uint32_t i = 0; i < n; ++i) {
		if (i % block == 0) {
			target[0] = 1 - line_dsp::tremolo_lfo_value(lfo, clock.t, 0);
			if (STEREO)
				target[1] = 1 - line_dsp::tremolo_lfo_value(lfo, clock.t, right_offset);
			clock.advance(block);
			B = db_gain(depth * (path == 2 ? -10.0f : 3.0f));
		}
		seed = line_dsp::next_noise_state(seed);
		const float noise = seed * 4.6566e-16f;
		depth = c * depth + one_minus_c * depth_target + 1e-24f;
		for (int ch = 0; ch < channels; ++ch) {
			G[ch] = c * G[ch] + one_minus_c * target[ch];
			const float m = -60 * depth * G[ch];
			const float in = io.in[ch][i];
			const double x = in + noise;
			float out;
			switch (path) {
			case 0:
				low[ch].freq_target = 300;
				low[ch].gain_target = m;
				low[ch].update();
				out = (float)low[ch].process(x, 0);
				break;
			case 1:
				high[ch].freq_target = 1200 + 100 * tempo_hz;
				high[ch].gain_target = m;
				high[ch].update();
				out = (float)high[ch].process(x, 0);
				break;
			case 2: {
				high[ch].freq_target = ch == 1 ? 1200 + 100 * tempo_hz : 1200;
				high[ch].gain_target = (30 - 60 * G[ch]) * depth;
				high[ch].update();
				const float L = 15 - 30 * ((float)high[ch].gain + 30) / 60;
				out = (float)high[ch].process(x, 0) * db_gain(L);
				break;
			}
			default: out = in * db_gain(m) + noise; break;
			}
			io.out[ch][i] = out * B;
		}
	}
	for (int ch = 0; ch < channels; ++ch) {
		low[ch].sanitise();
		high[ch].sanitise();
	}
	clock.finish(ti, &accumulator, n);
	publish(P_PHASE, lfo.phase);
}

using E = line_dsp::Entry<Tremolo>;

LV2_Handle instantiate_mono_stereo(const LV2_Descriptor* d, double rate, const char* bundle,
                                   const LV2_Feature* const* features)
{
	Tremolo* t = (Tremolo*)E::instantiate(d, rate, bundle, features);
	if (t)
		t->mono_stereo = true;
	return t;
}

} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
	static const std::string uri = line_dsp::variant_uri(INFO_MONO_STEREO, false);
	static const LV2_Descriptor mono_stereo = {uri.c_str(), instantiate_mono_stereo, E::connect_port<true>,
	                                           E::activate, E::run<true>, E::deactivate, E::cleanup,
	                                           E::extension_data};
	return index == 2 ? &mono_stereo : line_dsp::descriptor<Tremolo>(index);
}
