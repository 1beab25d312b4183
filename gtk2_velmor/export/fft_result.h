#pragma once

/* The averaged power spectrum of one analysed track or region in the
 * spectral analysis window: the blocks handed in are transformed with the
 * graph's transform and window; after `finalize` the per-bin average,
 * minimum and maximum (and their "proportional" forms, +3 dB per octave
 * and 18 dB down) are in dB. GUI thread only; results of one graph share
 * its transform buffers, so blocks are analysed one after the other. */

#include <cstdint>
#include <string>
#include <vector>

#include <gdkmm/color.h>

class FFTGraph;

// Made by FFTGraph::prepareResult for each curve and owned by the track
// list's row.
class FFTResult
{
public:
	// made by FFTGraph::prepareResult; the graph must outlive it
	FFTResult (FFTGraph*, Gdk::Color, std::string const& name);

	/* one block of the graph's window size (the caller pads a short block with zeros) */
	void analyzeWindow (float* data);
	/* averages the blocks and turns every curve into dB; a result without
	 * any block keeps its ranges at 0 and is never drawn */
	void finalize ();

	uint32_t window_size () const { return _window_size; }
	uint32_t bins () const { return _bins; }
	// the blocks analysed so far
	int windows () const { return _windows; }

	// the lowest and highest dB over the curves, for the graph's scale
	float range_min () const { return _range_min; }
	float range_max () const { return _range_max; }
	float prop_range_min () const { return _prop_range_min; }
	float prop_range_max () const { return _prop_range_max; }

	std::vector<float> const& average () const { return _average; }
	std::vector<float> const& maximum () const { return _maximum; }
	std::vector<float> const& minimum () const { return _minimum; }
	std::vector<float> const& prop_average () const { return _prop_average; }
	std::vector<float> const& prop_maximum () const { return _prop_maximum; }
	std::vector<float> const& prop_minimum () const { return _prop_minimum; }

	// the curve's colour and the list's name for it
	Gdk::Color const& colour () const { return _colour; }
	std::string const& name () const { return _name; }

private:
	FFTGraph* _graph;
	uint32_t _window_size;
	uint32_t _bins;
	int _windows = 0;
	float _range_min = 0.f;
	float _range_max = 0.f;
	float _prop_range_min = 0.f;
	float _prop_range_max = 0.f;
	std::vector<float> _average, _maximum, _minimum;
	std::vector<float> _prop_average, _prop_maximum, _prop_minimum;
	Gdk::Color _colour;
	std::string _name;
};
