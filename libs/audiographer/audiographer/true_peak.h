#pragma once

#include <cstddef>
#include <vector>

namespace AudioGrapher {

/* The level between the samples of band-limited audio (the true peak of
 * ITU-R BS.1770-4): a polyphase interpolator, a Kaiser-windowed sinc of
 * `taps` samples, gives `factor - 1` evenly spaced points between two
 * samples. Each phase passes DC at unity and is flat to past 20 kHz at
 * 44.1 and 48 kHz. Any thread; no allocation after construction. */
class TruePeakInterpolator
{
public:
	/* factor: points per sample period (2 to 16) */
	explicit TruePeakInterpolator (unsigned int factor);

	/* The oversampling BS.1770-4 asks for at this rate: four times below
	 * 96 kHz, twice above. */
	static unsigned int standard_factor (float sample_rate) { return sample_rate < 96000.f ? 4 : 2; }

	unsigned int factor () const { return _factor; }

	/* The largest magnitude of the points strictly between sample x[0] and
	 * x[stride]; reads the samples x[(1 - half_taps) * stride] to
	 * x[half_taps * stride] (interleaved audio: stride is the channel count).
	 * With `refine`, the largest of them and its two neighbours on the grid
	 * are fitted with a parabola, whose top is taken: what lies between the
	 * points of the grid (a limiter's ceiling must hold there too). */
	float between (float const* x, size_t stride, bool refine = false) const;

	/* No point between two samples is larger than this times the largest
	 * magnitude of the samples `between` reads. */
	float bound () const { return _bound; }

	static const int taps = 64;
	static const int half_taps = taps / 2;

private:
	unsigned int _factor;
	unsigned int _width;
	/* [tap][phase - 1], each tap's row `_width` long */
	std::vector<float> _coef;
	float _bound;
};

/* The true peak of interleaved float audio as it passes, per channel. The
 * points between the last samples given are measured once more samples
 * follow, or by finish () (silence after the end). */
class TruePeakMeter
{
public:
	TruePeakMeter (unsigned int channels, float sample_rate);
	/* the same at an oversampling of its own (the reference measures of tests) */
	TruePeakMeter (unsigned int channels, unsigned int factor);

	void process (float const* interleaved, size_t frames);
	/* measures the points after the last samples */
	void finish ();

	/* linear magnitude, 0 for silence */
	float peak () const;
	float channel_peak (unsigned int c) const { return c < _nch ? _peak[c] : 0.f; }

private:
	void run ();

	TruePeakInterpolator _interp;
	unsigned int _nch;
	/* the interleaved frames still needed: the interpolator's reach before the
	 * next interval to measure, and what came after it */
	std::vector<float> _hist;
	size_t _next; /* the frame of `_hist` whose interval is measured next */
	std::vector<float> _peak;
	bool _finished;
};

} /* namespace AudioGrapher */
