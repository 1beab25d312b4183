#include <algorithm>
#include <cmath>

#include "velmor/media/varispeed_resampler.h"

using namespace VELMOR;

namespace {

const size_t window_points = 4097;

/* the modified Bessel function of the first kind, order 0 */
double
bessel_i0 (double x)
{
	double sum = 1.0, term = 1.0;
	const double q = x * x / 4.0;
	for (int k = 1; k < 64; ++k) {
		term *= q / ((double) k * (double) k);
		sum += term;
		if (term < sum * 1e-17) {
			break;
		}
	}
	return sum;
}

} // namespace

VarispeedResampler::VarispeedResampler ()
	: _quality (0)
	, _half (0)
	, _beta (0)
	, _most_advance (0)
	, _made_for (0)
	, _made_half (0)
	, _carries_on (false)
	, _expected (0)
	, _reverse (false)
{
}

void
VarispeedResampler::prepare (uint32_t q, size_t most_advance)
{
	if (q > 0 && q < 8) {
		q = 8;
	}
	_carries_on = false;
	_made_half = 0;
	_most_advance = most_advance;
	if (q != _quality) {
		_quality = q;
		_half = q / 2;
		if (q == 0) {
			_window.clear ();
		} else {
			/* The more taps, the deeper the stop band: 70 dB at 8 taps, 15 dB
			 * more for each doubling (within what single-precision samples
			 * carry). The band is centred on the Nyquist frequency, its
			 * transition as narrow as the taps allow for that depth. */
			const double atten = std::min (135.0, 70.0 + 15.0 * std::log2 ((double) _half / 4.0));
			_beta = 0.1102 * (atten - 8.7);
			_window.resize (window_points);
			const double i0b = bessel_i0 (_beta);
			for (size_t n = 0; n < window_points; ++n) {
				const double u = (double) n / (double) (window_points - 1);
				_window[n] = (float) (bessel_i0 (_beta * std::sqrt (std::max (0.0, 1.0 - u * u))) / i0b);
			}
			_window[window_points - 1] = 0.f;
		}
	}
	if (q == 0) {
		_past.clear ();
		_in.clear ();
		_sin.clear ();
		_cos.clear ();
		return;
	}
	/* at up to twice the speed the filter widens with the narrower band */
	_past.assign (2 * _half, 0.f);
	_in.assign (_past.size () + most_advance + 2 * _half, 0.f);
	_sin.assign (4 * _half, 0.0);
	_cos.assign (4 * _half, 0.0);
}

size_t
VarispeedResampler::half_width (samplecnt_t advance, pframes_t nframes) const
{
	const double step = (double) advance / (double) nframes;
	const double stretch = step > 1.0 ? std::min (step, 2.0) : 1.0;
	return (size_t) std::ceil ((double) _half * stretch);
}

void
VarispeedResampler::interpolate (Sample* dst, size_t avail, samplecnt_t advance, pframes_t nframes)
{
	const double step = (double) advance / (double) nframes;
	/* faster than normal the band ends below the output's Nyquist frequency */
	const double stretch = std::max (1.0, step);
	const size_t half = half_width (advance, nframes);
	const double a = M_PI / stretch;
	const ptrdiff_t lo = 1 - (ptrdiff_t) half, hi = (ptrdiff_t) half;
	if (stretch != _made_for || half != _made_half) {
		/* (half is at most twice _half: the room prepare made) */
		for (ptrdiff_t j = lo; j <= hi; ++j) {
			_sin[j - lo] = std::sin (a * (double) j);
			_cos[j - lo] = std::cos (a * (double) j);
		}
		_made_for = stretch;
		_made_half = half;
	}
	Sample const* x = _in.data () + _past.size ();
	const double to_table = (double) (window_points - 1) / (double) half;
	float const* win = _window.data ();
	for (pframes_t k = 0; k < nframes; ++k) {
		const double pos = k * step;
		const size_t i = (size_t) pos;
		if (i >= avail) {
			dst[k] = 0.f;
			continue;
		}
		const double f = pos - (double) i;
		const double sf = std::sin (a * f), cf = std::cos (a * f);
		double acc = 0.0, sum = 0.0;
		Sample const* xi = x + i;
		for (ptrdiff_t j = lo; j <= hi; ++j) {
			const double t = (double) j - f;
			const double at = std::fabs (t) * to_table;
			const size_t n = (size_t) at;
			if (n >= window_points - 1) {
				continue;
			}
			const double w = win[n] + (at - (double) n) * (win[n + 1] - win[n]);
			/* sin (a (j - f)) from the taps' and the fraction's */
			const double s = std::fabs (t) < 1e-12 ? 1.0 : (_sin[j - lo] * cf - _cos[j - lo] * sf) / (a * t);
			const double h = s * w;
			acc += h * (double) xi[j];
			sum += h;
		}
		/* (the weights summed to one: a constant passes as it is) */
		dst[k] = (float) (sum != 0.0 ? acc / sum : 0.0);
	}
}
