/*
 * Turns a stream of samples into power and phase per frequency bin. fft_analysis_init allocates
 * the arrays and makes the plan, fft_analysis_feed gathers samples in a ring and runs the
 * transform once a hop has come, and fft_analysis_free releases it all. Planning, plan destruction
 * and the live count share planner_lock. Feeding takes no lock, so one buffer must not be fed from
 * two threads at once.
 */
#include "common/fft_analysis.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace {
std::mutex planner_lock;
unsigned live_analysers = 0;
} // namespace

void fft_planner_make_thread_safe()
{
	static std::once_flag once;
	std::call_once(once, [] { fftwf_make_planner_thread_safe(); });
}

unsigned fft_analysis_live_count()
{
	std::lock_guard<std::mutex> g(planner_lock);
	return live_analysers;
}

void fft_analysis_init(FftAnalysisBuffer* b, uint32_t n, double rate)
{
	if (n < 4)
		n = 4;
	b->window_size = n;
	b->window_type = 0;
	b->bin_count = n / 2;
	b->sample_rate = rate;
	b->hz_per_bin = rate * 0.5 / b->bin_count;
	b->phase_step = M_PI / b->bin_count;
	b->hop = (uint32_t)std::ceil(rate * 0.04);
	b->ring_pos = b->pending = b->last_span = 0;
	b->bin_phase_advance = 0;
	b->window = nullptr;
	b->ring = new float[n]();
	b->fft_in = (float*)fftwf_malloc(sizeof(float) * n);
	b->fft_out = (float*)fftwf_malloc(sizeof(float) * n);
	memset(b->fft_out, 0, sizeof(float) * n);
	memset(b->fft_in, 0, sizeof(float) * n);
	b->power = new float[b->bin_count]();
	b->phase = new float[b->bin_count]();
	b->prev_phase = new float[b->bin_count]();
	fft_planner_make_thread_safe();
	std::lock_guard<std::mutex> g(planner_lock);
	// FFTW_MEASURE overwrites both arrays while planning. Nothing is lost, as fft_analysis_feed
	// refills all of fft_in before each transform.
	b->plan = fftwf_plan_r2r_1d((int)n, b->fft_in, b->fft_out, FFTW_R2HC, FFTW_MEASURE);
	++live_analysers;
	b->live = true;
}

static void build_window(FftAnalysisBuffer* b)
{
	const uint32_t N = b->window_size;
	b->window = new float[N];
	const double M = N - 1;
	double sum = 0;
	for (uint32_t i = 0; i < N; ++i) {
		const double x = 2 * M_PI * i / M;
		double c;
		switch (b->window_type) {
		case 1: c = 0.54 - 0.46 * cos(x); break;
		case 2: c = 0.355768 - 0.487396 * cos(x) + 0.144232 * cos(2 * x) - 0.012604 * cos(3 * x); break;
		case 3: c = 0.3635819 - 0.4891775 * cos(x) + 0.1365995 * cos(2 * x) - 0.0106411 * cos(3 * x); break;
		case 4: c = 0.35875 - 0.48829 * cos(x) + 0.14128 * cos(2 * x) - 0.01168 * cos(3 * x); break;
		case 5: c = 1 - 1.93 * cos(x) + 1.29 * cos(2 * x) - 0.388 * cos(3 * x) + 0.028 * cos(4 * x); break;
		default: c = 0.5 - 0.5 * cos(x); break;
		}
		b->window[i] = (float)c;
		sum += b->window[i];
	}
	// A sine of amplitude A peaks at about A * sum / 2 in the transform, so a factor of 2 / sum
	// brings it back to A: amplitude 1 centred on a bin reads a power of about 1.
	for (uint32_t i = 0; i < N; ++i)
		b->window[i] = (float)(b->window[i] * (2.0 / sum));
}

int fft_analysis_feed(FftAnalysisBuffer* b, uint32_t n, const float* s)
{
	const uint32_t N = b->window_size;
	if (n > N)
		n = N;
	for (uint32_t i = 0; i < n; ++i) {
		b->ring[(b->ring_pos + i) % N] = s[i];
		b->fft_in[N - n + i] = s[i];
	}
	b->ring_pos = (b->ring_pos + n) % N;
	b->pending += n;
	// At 48000 Hz the hop is 1920 samples. With blocks of 1024 the first feed returns -1 and the
	// second 0, with last_span at 2048.
	if (b->pending < b->hop)
		return -1;
	b->last_span = b->pending;
	b->pending = 0;
	const uint32_t head = N - n;
	// ring_pos now points at the oldest sample. The N - n older samples are copied from there, in
	// two pieces if they wrap; the n new ones already sit at the end of fft_in.
	if (b->ring_pos + head >= N) {
		const uint32_t first = N - b->ring_pos;
		memcpy(b->fft_in, b->ring + b->ring_pos, sizeof(float) * first);
		memcpy(b->fft_in + first, b->ring, sizeof(float) * (head - first));
	} else {
		memcpy(b->fft_in, b->ring + b->ring_pos, sizeof(float) * head);
	}
	if (!b->window)
		build_window(b);
	for (uint32_t i = 0; i < N; ++i) {
		const float v = b->fft_in[i] * b->window[i];
		// A single NaN or infinity would spread through the transform to every bin.
		b->fft_in[i] = std::isfinite(v) ? v : 0.f;
	}
	fftwf_execute(b->plan);
	memcpy(b->prev_phase, b->phase, sizeof(float) * b->bin_count);
	b->power[0] = b->fft_out[0] * b->fft_out[0];
	b->phase[0] = 0;
	for (uint32_t k = 1; k + 1 < b->bin_count; ++k) {
		// Half-complex output: the real part of bin k is at k, its imaginary part at N - k.
		const float re = b->fft_out[k], im = b->fft_out[N - k];
		b->power[k] = std::fma(re, re, im * im);
		b->phase[k] = atan2f(im, re);
	}
	b->bin_phase_advance = b->phase_step * b->last_span;
	return 0;
}

void fft_analysis_free(FftAnalysisBuffer* b)
{
	if (!b)
		return;
	{
		std::lock_guard<std::mutex> g(planner_lock);
		if (b->plan)
			fftwf_destroy_plan(b->plan);
		// Plans and their count go together. The planner's memory is not
		// given back (no fftwf_cleanup) even after the last analyser here:
		// the host and other plug-ins in this process may hold plans of
		// their own, which a cleanup would leave undefined.
		if (b->live && live_analysers > 0)
			--live_analysers;
	}
	delete[] b->window;
	delete[] b->ring;
	fftwf_free(b->fft_in);
	fftwf_free(b->fft_out);
	delete[] b->power;
	delete[] b->phase;
	delete[] b->prev_phase;
	delete b;
}
