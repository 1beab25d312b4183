#pragma once

#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

#include "audiographer/true_peak.h"

namespace AudioGrapher {

/* A look-ahead limiter that keeps the true peak (the level between the
 * samples, measured by 8x oversampling and the top of a parabola through the
 * largest points: finer than the 4x of a BS.1770 meter, so that what it lets
 * through meets the ceiling on any meter) of interleaved
 * float audio under a ceiling. The gain falls before a peak over the look-ahead and recovers
 * with the release time; it is never above 1 and never above what the peak
 * it covers allows, so the samples and the points between them stay under
 * the ceiling.
 *
 * Output lags the input by latency () frames; flush () gives the rest, so
 * the output has exactly as many frames as the input. Not real-time safe
 * (it allocates): the export's normalising pass uses it. */
class TruePeakLimiter
{
public:
	TruePeakLimiter (unsigned int channels, float sample_rate, float ceiling_dbtp, float lookahead_ms = 1.5f, float release_ms = 80.f);

	/* appends the frames that are ready to `out` */
	void process (float const* interleaved, size_t frames, std::vector<float>& out);
	/* appends every frame still held */
	void flush (std::vector<float>& out);

	size_t latency () const { return _lookahead - 1 + half_taps; }
	/* the lowest gain applied so far (1: the limiter never acted) */
	float min_gain () const { return _min_gain; }

	/* the samples each side of an interval its true peak needs */
	static const int half_taps = TruePeakInterpolator::half_taps;

private:
	void push_frame (float const* frame);
	/* the largest magnitude between frame t and t + 1 that can pass the ceiling
	 * (0 when none can) */
	float interval_peak (size_t t);
	float const* frame (size_t t) const { return &_x[(t + half_taps - _x0) * _nch]; }

	unsigned int _nch;
	float _ceiling;
	size_t _lookahead;
	float _release;

	/* interleaved input frames from frame `_x0` - half_taps on (before the
	 * first frame: silence) */
	std::vector<float> _x;
	size_t _x0;
	/* frames taken in, frames given out */
	size_t _in;
	size_t _out;

	float _h;
	/* (frame, gain) with increasing gains: the window's minimum in front */
	std::deque<std::pair<size_t, float>> _window;
	/* the last `_lookahead` window minima and their sum */
	std::vector<float> _minima;
	double _sum;
	float _min_gain;

	TruePeakInterpolator _interp;
	/* (frame, its loudest channel) with falling levels: the loudest in front */
	std::deque<std::pair<size_t, float>> _loudest;
	/* the peak of the interval before the frame measured next */
	float _last_interval;
};

} /* namespace AudioGrapher */
