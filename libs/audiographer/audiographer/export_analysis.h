/*
 * Defines a plain record of measurements with public fields and no locking, handed around by
 * shared pointer, so every holder sees the same object. Analyser sizes the vectors for its
 * channels and columns and then fills them in.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace VELMOR {

/* What the analysis of one exported file found (the export report shows it). */
class ExportAnalysis
{
public:
	/* The fields have no initialisers of their own, so a new field needs a line in reset () too. */
	ExportAnalysis () { reset (); }

	void reset ()
	{
		column_count = 0;
		peak_level = 0;
		true_peak_level = 0;
		loudness_range_lu = 0;
		/* -200 means no reading yet; it lies far below real loudness, so the first one replaces it
		   in a maximum. */
		integrated_loudness = -200;
		max_short_term = -200;
		max_momentary = -200;
		for (auto& b : short_term_histogram) {
			b = 0;
		}
		histogram_peak = 0;
		loudness_valid = false;
		curves_valid = false;
		true_peak_valid = false;
		normalisation_gain = 1.0f;
		normalised = false;
		channel_count = 0;
		sample_count = 0;
		for (auto& r : frequency_rows) {
			r = 0;
		}
		channel_peaks.clear ();
		spectrum_cells.clear ();
		integrated_curve.clear ();
		short_term_curve.clear ();
		momentary_curve.clear ();
		reduction_ratios.clear ();
		marked_columns.clear ();
	}

	uint64_t column_count;
	float peak_level;
	float true_peak_level;
	float loudness_range_lu;
	float integrated_loudness;
	float max_short_term;
	float max_momentary;
	/* Bins are 0.1 wide from -59 LUFS up: -23 falls in bin 360. */
	int32_t short_term_histogram[510];
	int32_t histogram_peak;
	bool loudness_valid;
	bool curves_valid;
	bool true_peak_valid;
	float normalisation_gain;
	bool normalised;
	uint32_t channel_count;
	uint32_t sample_count;
	uint32_t frequency_rows[5];
	/* Indexed by channel, then column: the lowest and the highest sample. */
	std::vector<std::vector<std::pair<float, float>>> channel_peaks;
	std::vector<std::vector<float>> spectrum_cells;
	std::vector<float> integrated_curve;
	std::vector<float> short_term_curve;
	std::vector<float> momentary_curve;
	std::vector<float> reduction_ratios;
	std::vector<std::set<int64_t>> marked_columns;
};

typedef std::shared_ptr<ExportAnalysis> ExportAnalysisPtr;

} /* namespace VELMOR */
