#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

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

/* The Kaiser window for a filter of `half` taps on each side over |t| / half,
 * in window_points steps from 0 to 1 (where it ends). The more taps, the
 * deeper the stop band: 70 dB at 8 taps, 15 dB more for each doubling (within
 * what single-precision samples carry). The band is centred on the Nyquist
 * frequency, its transition as narrow as the taps allow for that depth. */
std::vector<float>
kaiser_window (size_t half)
{
	const double atten = std::min (135.0, 70.0 + 15.0 * std::log2 ((double) half / 4.0));
	const double beta = 0.1102 * (atten - 8.7);
	std::vector<float> w (window_points);
	const double i0b = bessel_i0 (beta);
	for (size_t n = 0; n < window_points; ++n) {
		const double u = (double) n / (double) (window_points - 1);
		w[n] = (float) (bessel_i0 (beta * std::sqrt (std::max (0.0, 1.0 - u * u))) / i0b);
	}
	w[window_points - 1] = 0.f;
	return w;
}

} // namespace

VarispeedResampler::VarispeedResampler ()
	: _quality (0)
	, _half (0)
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
		_window = q == 0 ? nullptr : window_for (q);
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

/* Every reader's channels at a quality play through one table (qualities of
 * one width share it), made the first time the quality is asked for and kept
 * from then on (there are only the few qualities a user chooses): a session's
 * many channels, and the sets made for them again at a new quality or cycle,
 * make none of their own, and no resampler's end frees one. */
std::shared_ptr<const std::vector<float>>
VarispeedResampler::window_for (uint32_t quality)
{
	static std::mutex lock;
	static std::map<size_t, std::shared_ptr<const std::vector<float>>> tables;
	const size_t half = quality / 2;
	std::lock_guard<std::mutex> lm (lock);
	std::shared_ptr<const std::vector<float>>& t = tables[half];
	if (!t) {
		t = std::make_shared<const std::vector<float>> (kaiser_window (half));
	}
	return t;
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
		/* sin and cos of a j, j from 0 on, by turning the last by a (the
		 * speed's only sine and cosine), each turn brought back onto the unit
		 * circle; those of -j mirror them. (half is at most twice _half: the
		 * room prepare made.) */
		const double ca = std::cos (a), sa = std::sin (a);
		double c = 1.0, s = 0.0;
		for (ptrdiff_t j = 0; j <= hi; ++j) {
			_sin[j - lo] = s;
			_cos[j - lo] = c;
			if (-j >= lo) {
				_sin[-j - lo] = -s;
				_cos[-j - lo] = c;
			}
			const double cn = c * ca - s * sa, sn = s * ca + c * sa;
			const double g = 1.5 - 0.5 * (cn * cn + sn * sn);
			c = cn * g;
			s = sn * g;
		}
		_made_for = stretch;
		_made_half = half;
	}
	Sample const* x = _in.data () + _past.size ();
	const double to_table = (double) (window_points - 1) / (double) half;
	float const* win = _window->data ();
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
