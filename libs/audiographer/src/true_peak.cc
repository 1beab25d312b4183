#include <algorithm>
#include <cmath>

#include "audiographer/true_peak.h"

using namespace AudioGrapher;

namespace {

/* the zeroth-order modified Bessel function of the first kind (its series) */
double
bessel_i0 (double x)
{
	double sum = 1.0, term = 1.0;
	for (int k = 1; k < 64; ++k) {
		term *= (x / (2.0 * k)) * (x / (2.0 * k));
		sum += term;
		if (term < sum * 1e-17) {
			break;
		}
	}
	return sum;
}

/* how many frames go by between two looks at the window's largest sample */
const size_t bound_stride = 16;

} // namespace

TruePeakInterpolator::TruePeakInterpolator (unsigned int factor)
	: _factor (std::min (16u, std::max (2u, factor)))
	, _bound (1.f)
{
	const unsigned int phases = _factor - 1;
	/* each tap's phases side by side, padded to a vector's width (the padding zero) */
	_width = phases <= 4 ? 4 : phases <= 8 ? 8 : 16;
	_coef.assign ((size_t) taps * _width, 0.f);
	/* beta 8: side lobes near -80 dB; with 64 taps the pass band is flat to
	 * past 21 kHz at 48 kHz (a short filter reads a bright master's top octave low) */
	const double beta = 8.0;
	const double pi = 3.14159265358979323846;
	const double norm = bessel_i0 (beta);
	double worst = 0;
	for (unsigned int p = 0; p < phases; ++p) {
		const double f = (double) (p + 1) / _factor;
		double sum = 0, abs_sum = 0;
		std::vector<double> c (taps);
		for (int k = 0; k < taps; ++k) {
			/* the distance from the point to sample k - (half_taps - 1) */
			const double d = (k - (half_taps - 1)) - f;
			const double u = d / half_taps;
			const double w = fabs (u) < 1.0 ? bessel_i0 (beta * sqrt (1.0 - u * u)) / norm : 0.0;
			const double sinc = sin (pi * d) / (pi * d);
			c[k] = sinc * w;
			sum += c[k];
		}
		for (int k = 0; k < taps; ++k) {
			c[k] /= sum;
			abs_sum += fabs (c[k]);
			_coef[(size_t) k * _width + p] = (float) c[k];
		}
		worst = std::max (worst, abs_sum);
	}
	/* a hair over, for the rounding of the float sums */
	_bound = (float) (worst * 1.0001);
}

namespace {

/* every phase at once: W multiply-adds side by side per tap */
template <unsigned int W>
inline void
run_phases (float const* c, float const* s, size_t stride, int taps, float* out)
{
	float acc[W] = { 0.f };
	for (int k = 0; k < taps; ++k, s += stride, c += W) {
		const float v = *s;
		for (unsigned int p = 0; p < W; ++p) {
			acc[p] += c[p] * v;
		}
	}
	for (unsigned int p = 0; p < W; ++p) {
		out[p] = acc[p];
	}
}

} // namespace

float
TruePeakInterpolator::between (float const* x, size_t stride, bool refine) const
{
	const unsigned int phases = _factor - 1;
	float acc[16];
	float const* s = x - (ptrdiff_t) ((half_taps - 1) * stride);
	switch (_width) {
	case 4: run_phases<4> (_coef.data (), s, stride, taps, acc); break;
	case 8: run_phases<8> (_coef.data (), s, stride, taps, acc); break;
	default: run_phases<16> (_coef.data (), s, stride, taps, acc); break;
	}
	float m = 0.f;
	unsigned int top = 0;
	for (unsigned int p = 0; p < phases; ++p) {
		if (fabsf (acc[p]) > m) {
			m = fabsf (acc[p]);
			top = p;
		}
	}
	if (refine && m > 0.f) {
		/* the grid around the largest point, the samples at its ends, turned so
		 * that the point is positive */
		const float sign = acc[top] < 0.f ? -1.f : 1.f;
		const float a = sign * (top == 0 ? x[0] : acc[top - 1]);
		const float b = sign * acc[top];
		const float c = sign * (top + 1 == phases ? x[stride] : acc[top + 1]);
		const float curve = a - 2.f * b + c;
		if (b >= a && b >= c && curve < 0.f) {
			m = std::max (m, b - (a - c) * (a - c) / (8.f * curve));
		}
	}
	return m;
}

TruePeakMeter::TruePeakMeter (unsigned int channels, float sample_rate)
	: TruePeakMeter (channels, TruePeakInterpolator::standard_factor (sample_rate))
{
}

TruePeakMeter::TruePeakMeter (unsigned int channels, unsigned int factor)
	: _interp (factor)
	, _nch (std::max (1u, channels))
	, _peak (_nch, 0.f)
	, _finished (false)
{
	/* silence before the first sample: the point between it and the first
	 * sample counts too */
	_hist.assign ((size_t) TruePeakInterpolator::half_taps * _nch, 0.f);
	_next = TruePeakInterpolator::half_taps - 1;
}

void
TruePeakMeter::process (float const* in, size_t frames)
{
	if (_finished || frames == 0) {
		return;
	}
	_hist.insert (_hist.end (), in, in + frames * _nch);
	run ();
}

void
TruePeakMeter::finish ()
{
	if (_finished) {
		return;
	}
	_hist.insert (_hist.end (), (size_t) TruePeakInterpolator::half_taps * _nch, 0.f);
	run ();
	_finished = true;
}

void
TruePeakMeter::run ()
{
	const int half = TruePeakInterpolator::half_taps;
	const size_t n = _hist.size () / _nch;
	const float bound = _interp.bound ();
	/* interval (t, t+1) needs the frames t - half + 1 .. t + half */
	while (_next + half < n) {
		const size_t chunk = std::min (bound_stride, n - half - _next);
		for (unsigned int c = 0; c < _nch; ++c) {
			/* the largest sample any interval of the chunk reads: where even the
			 * bound stays under the peak so far, none of them can pass it */
			float m = 0.f;
			const size_t from = _next + 1 - half, to = _next + chunk - 1 + half;
			for (size_t f = from; f <= to; ++f) {
				m = std::max (m, fabsf (_hist[f * _nch + c]));
			}
			for (size_t t = _next; t < _next + chunk; ++t) {
				_peak[c] = std::max (_peak[c], fabsf (_hist[(t + 1) * _nch + c]));
			}
			if (m * bound <= _peak[c]) {
				continue;
			}
			for (size_t t = _next; t < _next + chunk; ++t) {
				_peak[c] = std::max (_peak[c], _interp.between (&_hist[t * _nch + c], _nch));
			}
		}
		_next += chunk;
	}
	/* keep the reach of the next interval */
	const size_t keep_from = _next + 1 - half;
	if (keep_from > 8192) {
		_hist.erase (_hist.begin (), _hist.begin () + (ptrdiff_t) (keep_from * _nch));
		_next -= keep_from;
	}
}

float
TruePeakMeter::peak () const
{
	float m = 0.f;
	for (float p : _peak) {
		m = std::max (m, p);
	}
	return m;
}
