#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "audiographer/export_analysis.h"
#include "audiographer/true_peak.h"



namespace AudioGrapher {

/* Analyses interleaved float audio as it passes: levels and true peak,
 * EBU R128 loudness (integrated, range, momentary, short-term, with their
 * curves and histogram), a per-column waveform and a spectrogram. */
class Analyser
{
public:
	/* the dynamic range of the spectrogram, in dB */
	static constexpr float fft_range_db = 120.f;
	static const uint32_t spectrum_rows = 200;

	/* `n_samples` is how many frames will come (the columns are spread over them) */
	Analyser (float sample_rate, unsigned int channels, int64_t n_samples, uint64_t column_count = 800);
	~Analyser ();

	Analyser (Analyser const&) = delete;
	Analyser& operator= (Analyser const&) = delete;

	void process (float const* interleaved, int64_t frames);
	/* finishes and returns the results */
	VELMOR::ExportAnalysisPtr result ();

	/* integrated loudness (LUFS) and true peak (linear) so far */
	float integrated_loudness () const;
	float true_peak () const;
	float peak () const { return _peak; }

private:
	void finish_column ();
	void fft_column ();

	float _rate;
	unsigned int _channels;
	int64_t _n_samples;
	uint64_t _columns;
	int64_t _pos;
	uint64_t _column;
	float _peak;
	void* _ebu_state;
	/* (the loudness library's own true peak reads low: ours, to BS.1770-4) */
	TruePeakMeter _tp;
	VELMOR::ExportAnalysisPtr _result;
	/* the latest `_fft_size` mono samples, the oldest at `_hist_pos` */
	std::vector<float> _hist;
	std::vector<float> _fft_in;
	std::vector<float> _fft_out;
	std::vector<float> _window;
	uint32_t _fft_size;
	uint32_t _hist_pos;
	uint32_t _since_fft;
	float _fft_ref;
	/* the bins a spectrogram row takes: the loudest of first..last, or,
	 * with `frac` 0..1, the power that far from bin first to bin last */
	struct RowBins {
		uint32_t first;
		uint32_t last;
		float frac;
	};
	std::vector<RowBins> _row_bins;
	void* _plan;
	std::vector<float> _col_power;
	uint32_t _col_ffts;
	int64_t _next_st;
	bool _done;
};

} /* namespace AudioGrapher */
