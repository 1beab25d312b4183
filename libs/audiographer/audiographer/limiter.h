#pragma once

#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

namespace AudioGrapher {

/* A look-ahead limiter that keeps the true peak (the level between the
 * samples, estimated by 4x oversampling) of interleaved float audio under a
 * ceiling. The gain falls before a peak over the look-ahead and recovers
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

	/* taps of each oversampling phase, and the samples each side it needs */
	static const int taps = 12;
	static const int half_taps = 6;

private:
	void push_frame (float const* frame);
	float frame_peak (size_t t) const;

	unsigned int _nch;
	float _ceiling;
	size_t _lookahead;
	float _release;

	/* interleaved input frames from absolute frame `_x0` on */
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

	float _coef[3][taps];
};

} /* namespace AudioGrapher */
