#include <algorithm>
#include <cmath>

#include "audiographer/limiter.h"

using namespace AudioGrapher;

TruePeakLimiter::TruePeakLimiter (unsigned int channels, float sample_rate, float ceiling_dbtp, float lookahead_ms, float release_ms)
	: _nch (std::max (1u, channels))
	, _lookahead (std::max<size_t> (2, (size_t) lrintf (lookahead_ms * 1e-3f * sample_rate)))
	, _x0 (0)
	, _in (0)
	, _out (0)
	, _h (1.f)
	, _sum (0)
	, _min_gain (1.f)
	, _interp (8)
{
	/* a hair under the ceiling: the gain changes between samples too, and the
	 * file's quantisation adds its own half step */
	_ceiling = powf (10.f, (ceiling_dbtp - 0.05f) / 20.f);
	_release = expf (-1.f / (std::max (1.f, release_ms) * 1e-3f * sample_rate));
	_minima.assign (_lookahead, 1.f);
	_sum = (double) _lookahead;
	_x.assign ((size_t) half_taps * _nch, 0.f);
	/* the point between the silence before and the first frame */
	_last_interval = 0.f;
}

float
TruePeakLimiter::interval_peak (size_t t)
{
	/* t - half_taps + 1 .. t + half_taps (the newest frame): where even the
	 * interpolator's bound on them stays under the ceiling, nothing between t
	 * and t + 1 passes it */
	const long first = (long) t - (half_taps - 1);
	while (!_loudest.empty () && (long) _loudest.front ().first < first) {
		_loudest.pop_front ();
	}
	const float m = _loudest.empty () ? 0.f : _loudest.front ().second;
	if (m * _interp.bound () <= _ceiling) {
		return 0.f;
	}
	float peak = 0.f;
	for (unsigned int c = 0; c < _nch; ++c) {
		peak = std::max (peak, _interp.between (frame (t) + c, _nch, true));
	}
	return peak;
}

void
TruePeakLimiter::push_frame (float const* frame)
{
	_x.insert (_x.end (), frame, frame + _nch);
	float m = 0.f;
	for (unsigned int c = 0; c < _nch; ++c) {
		m = std::max (m, fabsf (frame[c]));
	}
	/* the loudest frame of the interpolator's reach in front, each later one
	 * louder than those after it (a sliding maximum) */
	while (!_loudest.empty () && _loudest.back ().second <= m) {
		_loudest.pop_back ();
	}
	_loudest.emplace_back (_in, m);
	++_in;
}

void
TruePeakLimiter::process (float const* in, size_t frames, std::vector<float>& out)
{
	for (size_t i = 0; i < frames; ++i) {
		push_frame (in + i * _nch);
		if (_in <= (size_t) half_taps) {
			continue;
		}
		/* frame t has all its neighbours now: its own level and that of the
		 * points each side of it */
		const size_t t = _in - 1 - half_taps;
		if (t == 0) {
			_last_interval = interval_peak ((size_t) -1);
		}
		const float after = interval_peak (t);
		float peak = std::max (_last_interval, after);
		_last_interval = after;
		for (unsigned int c = 0; c < _nch; ++c) {
			peak = std::max (peak, fabsf (frame (t)[c]));
		}
		const float need = peak > _ceiling ? _ceiling / peak : 1.f;
		/* recovery at the release rate, never above what this frame allows */
		_h = std::min (need, 1.f - (1.f - _h) * _release);
		while (!_window.empty () && _window.back ().second >= _h) {
			_window.pop_back ();
		}
		_window.emplace_back (t, _h);
		/* the minimum over frames j .. j + lookahead - 1 (before the first
		 * frame there is silence, which allows a gain of 1) */
		const long j = (long) t + 1 - (long) _lookahead;
		while ((long) _window.front ().first < j) {
			_window.pop_front ();
		}
		const float m = _window.front ().second;
		float& slot = _minima[(size_t) (j + (long) _lookahead) % _lookahead];
		_sum += (double) m - (double) slot;
		slot = m;
		if (j < 0) {
			continue;
		}
		/* the mean of the minima of the windows that hold frame j: none is
		 * above the gain frame j allows */
		const float g = std::min (1.f, (float) (_sum / (double) _lookahead));
		_min_gain = std::min (_min_gain, g);
		float const* x = frame ((size_t) j);
		for (unsigned int c = 0; c < _nch; ++c) {
			out.push_back (x[c] * g);
		}
		++_out;
	}
	/* keep what the interpolation and the frames not yet given out need */
	const size_t keep_from = std::min (_out, _in > (size_t) (2 * half_taps + 1) ? _in - (2 * half_taps + 1) : 0);
	if (keep_from > _x0 + 4096) {
		_x.erase (_x.begin (), _x.begin () + (keep_from - _x0) * _nch);
		_x0 = keep_from;
	}
}

void
TruePeakLimiter::flush (std::vector<float>& out)
{
	/* silence after the end lets the last frames out */
	const std::vector<float> zero (_nch, 0.f);
	const size_t given = _in;
	while (_out < given) {
		process (zero.data (), 1, out);
	}
}
