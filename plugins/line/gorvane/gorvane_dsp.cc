// Phaser processor: a chain of peaking and notch sections (not all-pass
// stages) swept by an LFO, the chain's output fed back into its input
// through a limiter that holds the wet level near the input's, and a
// wet/dry mix. Four swept chains ("Vintage", "Wide", "Tight", "Sprung")
// and two barber-pole chains in which sixteen filters glide endlessly over
// eight octaves, each fading in at the bottom and out at the top.
#include "dsp/control_glide.h"
#include "dsp/lfo.h"
#include "dsp/lv2_plugin.h"
#include "dsp/smoothed_biquad.h"
#include "dsp/time_info.h"
#include "gorvane/gorvane_ports.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace {

using namespace gorvane;
using line_dsp::SmoothedBiquad;

const double SLOPE = -1.4142135381698608;
// Not a mode the port can give (those lie within a million of 0), so the
// first run after activation always sets the banks up, for a mode of -1 too.
const int NO_MODE = INT_MIN;

struct ModeInfo {
	int stages;
	float regen_scale;
	int stage_shape;
};

ModeInfo mode_info(int m)
{
	switch (m) {
	case 1: return {7, 0.4f, 6};
	case 2: return {11, 0.45f, 6};
	case 3: return {9, 0.33f, 6};
	case 4: return {16, 0.68f, 6};
	case 5: return {16, 0.68f, 7};
	default: return {5, 0.72f, 6};
	}
}

struct Phaser : line_dsp::Processor<P_COUNT, P_IN_L, P_OUT_L, P_IN_R, P_OUT_R> {
	static const line_dsp::PluginDef& info() { return INFO; }
	bool init(double rate, const char*, const LV2_Feature* const* features);
	void activate();
	void recover();
	void unconnected(uint32_t) { begin_run(); }
	void begin_run();
	template <bool STEREO>
	void process(const line_dsp::Audio& io, uint32_t n);
	void init_banks();

	int32_t seed;
	int rate;
	SmoothedBiquad dc;
	SmoothedBiquad swept[2][16], barber[2][16];
	line_dsp::PhaserLfo stage_lfo[16], lfo;
	float feedback[2];
	float env_in, env_wet, c, one_minus_c;
	line_dsp::ControlGlide mix;   // the wet share, gliding to its port sample by sample (10 ms)
	float mix_share;
	bool mix_started;   // since activation: the first block takes the port as it stands
	double accumulator;
	int last_mode;   // NO_MODE before the first run after activation
	line_dsp::TimeInfo ti;
};

bool Phaser::init(double host_rate, const char*, const LV2_Feature* const* features)
{
	rate = (int)host_rate;
	if (!ti.init(features)) {
		std::fputs("ZP Phaser: the host must offer urid:map.\n", stderr);
		return false;
	}
	seed = 1;
	c = (float)std::exp(-1.0 / (rate * 0.12));
	one_minus_c = 1 - c;
	mix_share = line_dsp::glide_share(rate, 0.01, 1);
	activate();
	return true;
}

void Phaser::activate()
{
	accumulator = 0;
	feedback[0] = feedback[1] = 0;
	mix_started = false;
	last_mode = NO_MODE;
	env_in = 0.5f;
	env_wet = 0.4f;
	dc.init(SmoothedBiquad::HIGHPASS1, 10, 0, 1.1, SLOPE, rate > 0 ? rate : 44100);
}

void Phaser::recover()
{
	for (int ch = 0; ch < 2; ++ch)
		for (int k = 0; k < 16; ++k) {
			swept[ch][k].clear();
			barber[ch][k].clear();
		}
	dc.clear();
	feedback[0] = feedback[1] = 0;
	env_in = 0.5f;
	env_wet = 0.4f;
}

void Phaser::init_banks()
{
	for (int ch = 0; ch < 2; ++ch)
		for (int k = 0; k < 16; ++k) {
			if (k == 0)
				swept[ch][k].init(SmoothedBiquad::PEAK, 800, -7, 0.5, SLOPE, rate);
			else
				swept[ch][k].init(k % 2 ? SmoothedBiquad::PEAK : SmoothedBiquad::NOTCH, 800, 9, 1.1, SLOPE, rate);
			barber[ch][k].init(SmoothedBiquad::PEAK, 800, -9, 1.1, SLOPE, rate);
		}
}

void Phaser::begin_run()
{
	ti.control = atom_in(P_CONTROL);
	ti.notify = atom_out(P_NOTIFY);
	ti.process_control_events();
}

template <bool STEREO>
void Phaser::process(const line_dsp::Audio& io, uint32_t n)
{
	auto rd = [&](unsigned p) { return INFO.port(STEREO, p).clamp(ports[p]); };
	// The mode is read as sent: below 0 the chain is Vintage's, from 6 on a
	// rising barber pole of five stages (the mode table's "other" row).
	const int m = (int)(std::floor(INFO.port(STEREO, P_MODE).unclamped(ports[P_MODE])) + 0.1f);
	const ModeInfo mi = mode_info(m);
	if (m != last_mode) {
		init_banks();
		last_mode = m;
	}
	begin_run();
	line_dsp::LfoClock clock;
	clock.start(ti, rd(P_SYNC), rd(P_BPM), accumulator, rate);

	const int shape = (int)std::floor(rd(P_SHAPE) + 0.1f);
	lfo.shape = shape >= 1 && shape <= 7 ? shape : 0;
	lfo.bias = rd(P_BIAS);
	lfo.offset = std::min(std::max(std::fmod(rd(P_OFFSET), 1.0f), 0.0f), 1.0f);
	lfo.period = rd(P_PERIOD);
	for (int k = 0; k < 8; ++k)
		lfo.steps[k] = rd(P_STEP + k);
	for (int k = 0; k < mi.stages; ++k) {
		stage_lfo[k] = lfo;
		stage_lfo[k].shape = mi.stage_shape;
		stage_lfo[k].offset = (float)k / mi.stages;
		stage_lfo[k].period = 8 * lfo.period;
	}
	const float range = rd(P_RANGE), lofreq = rd(P_LOFREQ), regen = rd(P_REGEN) * mi.regen_scale;
	const float right_offset = STEREO ? rd(P_STEREO_OFFSET) : 0.0f;
	const uint32_t block = rate > 60000 ? 64 : 32;
	const bool barber_pole = m >= 4;
	const int channels = STEREO ? 2 : 1;
	SmoothedBiquad(*bank)[16] = barber_pole ? barber : swept;
	float b = 1;
	const float mix_target = rd(P_MIX) / 100 + 1e-6f;
	mix.target = mix_target;
	if (!mix_started) {
		mix.jump(mix_target);
		mix_started = true;
	}

	for (uint32_t j = 0; j < n; ++j) {
		if (j % block == 0) {
			for (int ch = 0; ch < channels; ++ch) {
				const float extra = ch ? right_offset : 0.0f;
				if (!barber_pole) {
					const float v = range * line_dsp::lfo_value(lfo, clock.t, extra);
					float f = lofreq / 4 * std::exp2(v), spacing;
					switch (m) {
					case 1: spacing = 1; break;
					case 2: spacing = 0.25f; break;
					case 3: f = lofreq / 4, spacing = 0.125f * v + 0.25f; break;
					default: f = lofreq * std::exp2(v), spacing = 0.5f; break;
					}
					for (int k = 0; k < mi.stages; ++k) {
						SmoothedBiquad& s = swept[ch][k];
						s.freq_target = std::min(std::max(std::pow(1.0 + spacing, k) * f, 20.0), 16000.0);
						if (k > 0)
							s.q_target = m == 3 ? 2.8 : 1.1;
						s.update();
					}
				} else {
					for (int k = 0; k < mi.stages; ++k) {
						const float u = line_dsp::lfo_value(stage_lfo[k], clock.t, extra);
						SmoothedBiquad& s = barber[ch][k];
						s.freq_target = std::min(std::max(40.0 * std::exp2(8.0 * u), 20.0), 16000.0);
						s.q_target = k % 2 ? 10.1 : 20.1;
						const float w = u < 0.5f ? 2 * u : 1 - 2 * (u - 0.5f);
						s.gain_target = (k % 2 ? 10.0 : -30.0) * w;
						s.update();
					}
				}
			}
			dc.update();
			clock.advance(block);
		}
		seed = line_dsp::next_noise_state(seed);
		const double noise = seed * 4.6566e-16;
		float y[2] = {0, 0};
		float in_sum = 0, wet_sum = 0;
		for (int ch = 0; ch < channels; ++ch) {
			double x = feedback[ch] * regen + io.in[ch][j] + noise;
			for (int k = 0; k < mi.stages; ++k)
				x = bank[ch][k].process(x, 0);
			y[ch] = (float)dc.process(x, ch);
			in_sum += std::fabs(io.in[ch][j]);
			wet_sum += std::fabs(y[ch]);
		}
		env_in = c * env_in + one_minus_c * in_sum + 1e-24f;
		env_wet = c * env_wet + one_minus_c * 0.25f * wet_sum + 1e-24f;
		b = env_wet > env_in ? env_in / (env_wet + 1e-6f) : 1.0f;
		const float X = mix.next(mix_share, 1e-6f);
		for (int ch = 0; ch < channels; ++ch) {
			feedback[ch] = b * y[ch];
			io.out[ch][j] = X * y[ch] + (1 - X) * io.in[ch][j];
		}
	}
	for (int ch = 0; ch < channels; ++ch)
		for (int k = 0; k < mi.stages; ++k) {
			swept[ch][k].sanitise();
			barber[ch][k].sanitise();
		}
	dc.sanitise();
	clock.finish(ti, &accumulator, n);
	publish(P_PHASE, barber_pole ? stage_lfo[0].phase : lfo.phase);
	publish(P_LIMIT, n > 0 && b < 1 ? 1.0f : 0.0f);
}

} // namespace

LINE_EXPORT_PROCESSOR(Phaser)
