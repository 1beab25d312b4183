// The host's delay: one line of up to 8 s, its time set in milliseconds or
// as a note division (optionally dotted) of the host's tempo, a feedback
// path through a one-pole low-pass (optionally inverted), a wet/dry mix and
// an output gain. The time in effect is reported on port 11.
#include "belvoss/belvoss_ports.h"
#include "dsp/lv2_plugin.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

using namespace belvoss;

struct Delay : line_dsp::Processor<P_COUNT, P_IN, P_OUT> {
	static const line_dsp::PluginDef& info() { return INFO; }
	bool init(double rate, const char*, const LV2_Feature* const*);
	void release() { std::free(line); }
	void activate();
	void recover();
	template <bool STEREO>
	void process(const line_dsp::Audio& io, uint32_t n);
	void unconnected(uint32_t) { publish(P_EFFECTIVE, effective_ms()); }
	float effective_ms() const;

	double rate;
	float* line;
	uint32_t size, write;
	double delay;          // smoothed delay, samples
	double glide;          // per-sample smoothing coefficient of the delay
	float lp;              // feedback low-pass state
	float wet, fb, gain;   // smoothed
	bool started;
};

bool Delay::init(double host_rate, const char*, const LV2_Feature* const*)
{
	rate = host_rate;
	size = (uint32_t)std::ceil(rate * 8.0) + 4;
	line = (float*)std::calloc(size, sizeof(float));
	glide = std::exp(-1.0 / (0.05 * rate));
	return line != nullptr;
}

void Delay::activate()
{
	std::memset(line, 0, size * sizeof(float));
	write = 0;
	lp = 0;
	started = false;
}

void Delay::recover()
{
	activate();
}

float Delay::effective_ms() const
{
	const float d = std::floor(INFO.read(P_DIVISION, ports));
	const float f = INFO.read(P_DOTTED, ports) != 0.0f ? 1.5f : 1.0f;
	const float bpm = INFO.read(P_HOST_BPM, ports);
	const float t = INFO.read(P_SYNC, ports) != 0.0f ? 240000.0f * f / (bpm * d) : INFO.read(P_TIME, ports);
	return std::min(std::max(t, 0.0f), 8000.0f);
}

template <bool STEREO>
void Delay::process(const line_dsp::Audio& io, uint32_t n)
{
	const float ms = effective_ms();
	publish(P_EFFECTIVE, ms);
	const float* in = io.in[0];
	float* out = io.out[0];
	if (INFO.read(P_ENABLE, ports) == 0.0f) {
		if (in != out)
			std::memcpy(out, in, n * sizeof(float));
		return;
	}
	// At least one sample: the read position must lie behind the write.
	const double target = std::min(std::max((double)ms * rate / 1000.0, 1.0), (double)(size - 2));
	const float wet_t = INFO.read(P_WET, ports) / 100, fb_t = INFO.read(P_FEEDBACK, ports) / 100;
	const float sign = INFO.read(P_INVERT, ports) != 0.0f ? -1.0f : 1.0f;
	const float gain_t = std::pow(10.0f, INFO.read(P_GAIN, ports) / 20);
	const float lpf = std::min(INFO.read(P_LPF, ports), (float)(0.49 * rate));
	const float a = (float)std::exp(-2.0 * M_PI * lpf / rate);
	if (!started) {
		delay = target;
		wet = wet_t;
		fb = fb_t;
		gain = gain_t;
		started = true;
	}
	const float k = 0.999f;
	for (uint32_t i = 0; i < n; ++i) {
		delay = glide * delay + (1 - glide) * target;
		wet = k * wet + (1 - k) * wet_t;
		fb = k * fb + (1 - k) * fb_t;
		gain = k * gain + (1 - k) * gain_t;
		// Fractional read behind the write position.
		const double pos = (double)write + size - delay;
		const uint32_t i0 = (uint32_t)pos % size, i1 = (i0 + 1) % size;
		const float frac = (float)(pos - std::floor(pos));
		const float d = line[i0] + frac * (line[i1] - line[i0]);
		lp = (1 - a) * d + a * lp + 1e-20f;
		const float x = in[i];
		line[write] = x + sign * fb * lp;
		write = write + 1 == size ? 0 : write + 1;
		out[i] = gain * ((1 - wet) * x + wet * d);
	}
}

} // namespace

LINE_EXPORT_PROCESSOR(Delay)
