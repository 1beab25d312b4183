#include <algorithm>
#include <cfloat>
#include <cmath>

#include "export/fft.h"
#include "export/fft_graph.h"
#include "export/fft_result.h"

FFTResult::FFTResult (FFTGraph* graph, Gdk::Color colour, std::string const& name)
	: _graph (graph)
	, _window_size ((uint32_t) std::max (0, graph->window_size ()))
	, _bins (_window_size / 2)
	, _colour (colour)
	, _name (name)
{
	if (_window_size < 2) {
		return;
	}
	_average.assign (_bins, 0.f);
	_prop_average.assign (_bins, 0.f);
	_maximum.assign (_bins, FLT_MIN);
	_prop_maximum.assign (_bins, FLT_MIN);
	_minimum.assign (_bins, FLT_MAX);
	_prop_minimum.assign (_bins, FLT_MAX);
}

void
FFTResult::analyzeWindow (float* data)
{
	/* a result made for another window size than the graph's now has no transform to use */
	if (_bins < 2 || (uint32_t) _graph->window_size () != _window_size) {
		return;
	}
	GTKVelmor::FFT* fft = _graph->fft ();
	if (!fft) {
		return;
	}
	fft->reset ();
	fft->analyze (data, GTKVelmor::FFT::HANN);

	auto take = [this] (uint32_t k, float p) {
		_average[k] += p;
		if (p < _minimum[k]) {
			_minimum[k] = p;
		}
		if (p > _maximum[k]) {
			_maximum[k] = p;
		}
	};
	/* the transform's window sums to 1; a sine of amplitude 1 centred on a
	 * bin has power 1 (0 dBFS) there with a window summing to 2, hence 4 */
	for (uint32_t k = 0; k + 2 <= _bins; ++k) {
		take (k, 4.f * fft->power_at (k));
	}
	++_windows;
}

void
FFTResult::finalize ()
{
	if (_windows == 0 || _bins < 2) {
		_range_min = _range_max = _prop_range_min = _prop_range_max = 0.f;
		_windows = 0;
		return;
	}
	const uint32_t last = _bins - 1; /* the top bin is never filled */
	const float c = 0.015848866f;     /* -18 dB */
	const float inv = 1.f / (float) _windows;
	for (uint32_t i = 0; i < last; ++i) {
		_average[i] *= inv;
		const float f = i == 0 ? 1.f : (float) i;
		_prop_average[i] = _average[i] * f * c;
		_prop_minimum[i] = f * (_minimum[i] * c);
		_prop_maximum[i] = f * (_maximum[i] * c);
	}
	auto db = [] (float v) { return (double) v > 1e-20 ? 10.f * std::log10 (v) : -200.f; };
	for (std::vector<float>* v : { &_minimum, &_maximum, &_average, &_prop_minimum, &_prop_maximum, &_prop_average }) {
		for (uint32_t i = 0; i < last; ++i) {
			(*v)[i] = db ((*v)[i]);
		}
	}
	auto mm = std::minmax_element (_average.begin (), _average.begin () + last);
	_range_min = *mm.first;
	_range_max = *mm.second;
	auto pm = std::minmax_element (_prop_average.begin (), _prop_average.begin () + last);
	_prop_range_min = *pm.first;
	_prop_range_max = *pm.second;
	_windows = 0;
}
