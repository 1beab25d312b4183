#include "velmor/dsp/perceptual_analyzer.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include <fftw3.h>

#include "zelt/enumwriter.h"
#include "zelt/locks.h"

#include "velmor/util/velmor.h"

using namespace VELMOR::DSP;

namespace {

/* the scale the bands are spaced evenly on, and back */
double
warp_of (PerceptualAnalyzer::Warp w, double f)
{
	switch (w) {
	case PerceptualAnalyzer::Bark:
		return 26.81 * f / (1960.0 + f) - 0.53;
	case PerceptualAnalyzer::Medium:
		return std::log1p (f / 200.0);
	case PerceptualAnalyzer::High:
	default:
		return std::log1p (f / 20.0);
	}
}

double
unwarp (PerceptualAnalyzer::Warp w, double v)
{
	switch (w) {
	case PerceptualAnalyzer::Bark: {
		double const y = v + 0.53;
		return 1960.0 * y / (26.81 - y);
	}
	case PerceptualAnalyzer::Medium:
		return 200.0 * std::expm1 (v);
	case PerceptualAnalyzer::High:
	default:
		return 20.0 * std::expm1 (v);
	}
}

/* the lowest band; the highest is near half the sample rate, at most 21 kHz */
const double lowest_freq = 16.0;

} // namespace

void
PerceptualAnalyzer::register_enums ()
{
	ZELT::EnumWriter& ew = ZELT::EnumWriter::instance ();
	if (!ew.registered (typeid (Speed).name ())) {
		ew.register_distinct (typeid (Speed).name (), { Rapid, Fast, Moderate, Slow, Noise },
		                      { "Rapid", "Fast", "Moderate", "Slow", "Noise" });
	}
	if (!ew.registered (typeid (Warp).name ())) {
		ew.register_distinct (typeid (Warp).name (), { Bark, Medium, High }, { "Bark", "Medium", "High" });
	}
}

PerceptualAnalyzer::PerceptualAnalyzer (double sample_rate, int fft_size)
	: _rate (sample_rate > 0 ? sample_rate : 48000.0)
	, _fft_size (std::max (1024, fft_size))
	, _speed (Moderate)
	, _warp (Medium)
	, _new_output (false)
	, _ipoff (0)
	, _plan (nullptr)
{
	/* a power of two: the ring positions wrap by masking */
	int n = 1024;
	while (n < _fft_size) {
		n <<= 1;
	}
	_fft_size = n;

	_ipdata = (float*) fftwf_malloc (sizeof (float) * _fft_size);
	_fftin = (float*) fftwf_malloc (sizeof (float) * _fft_size);
	/* the real transform's N / 2 + 1 complex values, as pairs of floats */
	_fftout = (float*) fftwf_malloc (sizeof (float) * (_fft_size + 2));
	{
		ZELT::Mutex::Lock lm (VELMOR::fft_planner_lock);
		_plan = fftwf_plan_dft_r2c_1d (_fft_size, _fftin, (fftwf_complex*) _fftout, FFTW_ESTIMATE);
	}

	_window.resize (_fft_size);
	double sum = 0;
	for (int i = 0; i < _fft_size; ++i) {
		_window[i] = 0.5f - 0.5f * cosf (2.f * (float) M_PI * i / _fft_size);
		sum += _window[i];
	}
	/* a sine of amplitude A at a bin's centre gives A * sum / 2 there: scaled so that
	 * the bin reads the sine's power, A^2 / 2 */
	_norm = (float) (2.0 * (2.0 / sum) * (2.0 / sum) / 4.0);

	_power.assign (_fft_size / 2 + 1, 0.f);
	_level.assign (n_bins, 0.f);
	make_bands ();
	reset ();
}

PerceptualAnalyzer::~PerceptualAnalyzer ()
{
	{
		ZELT::Mutex::Lock lm (VELMOR::fft_planner_lock);
		fftwf_destroy_plan (_plan);
	}
	fftwf_free (_ipdata);
	fftwf_free (_fftin);
	fftwf_free (_fftout);
}

void
PerceptualAnalyzer::make_bands ()
{
	double const nyquist = _rate * 0.5;
	double const highest = std::min (21000.0, nyquist * 0.95);
	double const wlo = warp_of (_warp, lowest_freq);
	double const whi = warp_of (_warp, highest);
	double const step = (whi - wlo) / (n_bins - 1);
	double const df = _rate / _fft_size;
	uint32_t const top = _fft_size / 2;

	_bands.resize (n_bins);
	for (uint32_t i = 0; i < n_bins; ++i) {
		Band& b = _bands[i];
		double const v = wlo + step * i;
		b.freq = (float) unwarp (_warp, v);
		b.lo = (float) std::max (0.0, unwarp (_warp, v - 0.5 * step));
		b.hi = (float) std::min (nyquist, unwarp (_warp, v + 0.5 * step));
		b.width = std::max (1e-3f, b.hi - b.lo);
		b.first = std::min<uint32_t> (top + 1, (uint32_t) std::ceil (b.lo / df));
		b.last = std::min<uint32_t> (top + 1, (uint32_t) std::ceil (b.hi / df));
		if (b.last < b.first) {
			b.last = b.first;
		}
	}
}

float
PerceptualAnalyzer::fall_per_second () const
{
	switch (_speed) {
	case Fast:
		return 96.f;
	case Moderate:
		return 48.f;
	case Slow:
		return 5.f;
	default:
		return 0.f;
	}
}

void
PerceptualAnalyzer::process (int n, ProcessMode mode)
{
	_new_output = false;
	if (n <= 0) {
		return;
	}
	uint32_t const mask = _fft_size - 1;
	n = std::min (n, _fft_size);
	if (mode == ProcessSilence) {
		for (int i = 0; i < n; ++i) {
			_ipdata[(_ipoff + i) & mask] = 0.f;
		}
	}
	_ipoff = (_ipoff + n) & mask;

	/* the last fft size samples, oldest first: from the ring's current
	 * position to its end, then from its start */
	{
		int const tail = _fft_size - (int) _ipoff;
		float const* w = _window.data ();
		for (int j = 0; j < tail; ++j) {
			_fftin[j] = _ipdata[_ipoff + j] * w[j];
		}
		for (int j = tail; j < _fft_size; ++j) {
			_fftin[j] = _ipdata[j - tail] * w[j];
		}
	}
	fftwf_execute (_plan);

	int const half = _fft_size / 2;
	float const* c = _fftout; /* re, im of bin k at 2k, 2k + 1 */
	_power[0] = c[0] * c[0] * _norm * 0.25f;
	for (int k = 1; k < half; ++k) {
		float const re = c[2 * k];
		float const im = c[2 * k + 1];
		_power[k] = (re * re + im * im) * _norm;
	}
	_power[half] = c[2 * half] * c[2 * half] * _norm * 0.25f;

	double const df = _rate / _fft_size;
	double const dt = n / _rate;
	float const fall = fall_per_second ();
	float const decay = fall > 0 ? powf (10.f, -fall * (float) dt / 10.f) : 0.f;
	float const follow = (float) (1.0 - exp (-dt / 2.0));

	for (uint32_t i = 0; i < n_bins; ++i) {
		Band const& b = _bands[i];
		float p;
		if (b.last > b.first) {
			/* Hann spreads a line over 1.5 bins' worth of power; a line split
			 * between two bands still reads its power at its own bin */
			float sum = 0.f;
			float peak = 0.f;
			for (uint32_t k = b.first; k < b.last; ++k) {
				sum += _power[k];
				peak = std::max (peak, _power[k]);
			}
			p = std::max (sum / 1.5f, peak);
		} else {
			/* narrower than a bin: the power there, between the two nearest bins */
			double const x = b.freq / df;
			uint32_t const k0 = std::min<uint32_t> (half - 1, (uint32_t) x);
			float const frac = (float) std::min (1.0, x - k0);
			p = _power[k0] * (1.f - frac) + _power[k0 + 1] * frac;
		}
		float& l = _level[i];
		switch (_speed) {
		case Rapid:
			l = p;
			break;
		case Noise:
			l += (p - l) * follow;
			break;
		default:
			l = std::max (p, l * decay);
			break;
		}
	}
	_new_output = true;
}

void
PerceptualAnalyzer::reset ()
{
	std::memset (_ipdata, 0, sizeof (float) * _fft_size);
	std::fill (_level.begin (), _level.end (), 0.f);
	std::fill (_power.begin (), _power.end (), 0.f);
	_ipoff = 0;
	_new_output = false;
}

void
PerceptualAnalyzer::set_speed (Speed s)
{
	_speed = s;
}

void
PerceptualAnalyzer::set_wfact (Warp w)
{
	if (w == _warp) {
		return;
	}
	_warp = w;
	make_bands ();
	std::fill (_level.begin (), _level.end (), 0.f);
}

float
PerceptualAnalyzer::freq_at_bin (uint32_t bin) const
{
	return _bands[std::min (bin, n_bins - 1)].freq;
}

float
PerceptualAnalyzer::power_at_bin (uint32_t bin, float gain, bool band_power) const
{
	bin = std::min (bin, n_bins - 1);
	float v = _level[bin] * gain * gain;
	if (!band_power) {
		v /= _bands[bin].width;
	}
	return v > 1e-20f ? 10.f * log10f (v) : -200.f;
}
