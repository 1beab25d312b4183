/*
 * Cuts incoming audio into chunks that cross neither the end of a picture column nor a 100 ms
 * mark, and feeds each chunk to the waveform, the spectrum history, the loudness library and the
 * true peak meter. A column that fills up is closed at once: its spectrum and the loudness at that
 * moment go into the shared result, and the next column starts. Maxima and the histogram are taken
 * at the 100 ms marks instead. result () closes what is left, fills in the totals and ends the
 * analysis; later input is ignored.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include <ebur128.h>
#include <fftw3.h>

#include "audiographer/analyser.h"

using namespace AudioGrapher;

// Gives the untyped member its real type as an lvalue, so it can be assigned and its address
// passed to ebur128_destroy (). The const_cast lets const methods use it.
#define EBU (*reinterpret_cast<ebur128_state**> (const_cast<void**> (&_ebu_state)))

Analyser::Analyser (float sample_rate, unsigned int channels, int64_t n_samples, uint64_t column_count)
	: _rate (sample_rate)
	, _channels (std::max (1u, channels))
	, _n_samples (std::max<int64_t> (1, n_samples))
	, _columns (std::max<uint64_t> (1, column_count))
	, _pos (0)
	, _column (0)
	, _peak (0)
	, _ebu_state (0)
	, _tp (_channels, sample_rate)
	, _result (new VELMOR::ExportAnalysis)
	, _fft_size (2048)
	, _hist_pos (0)
	, _since_fft (0)
	, _fft_ref (1)
	, _plan (0)
	, _col_ffts (0)
	, _next_st (0)
	, _done (false)
{
	// This gives null on failure, which is why each later use tests EBU first; peaks, waveform and
	// spectrum work without it.
	EBU = ebur128_init (_channels, (unsigned long) std::max (1.f, _rate), EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_SAMPLE_PEAK);
	/* one transform size whatever the length: the columns of a short file
	 * take overlapping windows of the latest samples, a long file's columns
	 * the loudest of the windows that end in them */
	_hist.assign (_fft_size, 0.f);
	_fft_in.assign (_fft_size, 0.f);
	_fft_out.assign (_fft_size, 0.f);
	_window.resize (_fft_size);
	double wsum = 0;
	for (uint32_t i = 0; i < _fft_size; ++i) {
		/* 4-term Blackman-Harris: its side lobes (-92 dB) stay near the
		 * bottom of the picture's range, so a tone is one band */
		const double t = 2.0 * M_PI * i / _fft_size;
		_window[i] = (float) (0.35875 - 0.48829 * cos (t) + 0.14128 * cos (2 * t) - 0.01168 * cos (3 * t));
		wsum += _window[i];
	}
	/* a full-scale sine's power in its bin */
	_fft_ref = (float) (wsum * wsum / 4.0);
	// The plan keeps the addresses of both buffers, so neither vector may be resized or
	// reallocated while it exists.
	_plan = fftwf_plan_r2r_1d ((int) _fft_size, _fft_in.data (), _fft_out.data (), FFTW_R2HC, FFTW_ESTIMATE);
	/* each row takes the loudest bin of its band of frequencies, or, where
	 * its band falls between two bins, the power between them */
	{
		// The floor of 40 Hz keeps the logarithm below positive at very low rates.
		const double nyq = std::max (40.0, _rate / 2.0);
		const double bin_hz = _rate / _fft_size;
		const double span = log (nyq / 20.0);
		auto row_hz = [&] (double row) { return 20.0 * exp ((1.0 - row / (spectrum_rows - 1)) * span); };
		_row_bins.resize (spectrum_rows);
		for (uint32_t row = 0; row < spectrum_rows; ++row) {
			// A row reaches half a row to each side and takes the bins b with lo <= b < hi, so
			// neighbouring rows share no bin here.
			const double lo = row_hz (row + 0.5) / bin_hz;
			const double hi = row_hz (row - 0.5) / bin_hz;
			RowBins& rb = _row_bins[row];
			rb.first = (uint32_t) std::max (0.0, ceil (lo));
			rb.last = (uint32_t) std::min ((double) _fft_size / 2, ceil (hi) - 1);
			rb.frac = -1;
			if (rb.first > rb.last) {
				// At 48 kHz a bin is 23.44 Hz wide, so the bottom row at 20 Hz sits at 0.853: it
				// mixes bins 0 and 1 with `frac` 0.853. A negative `frac` marks the rows that take
				// a maximum.
				const double c = std::min ((double) _fft_size / 2 - 1, row_hz (row) / bin_hz);
				rb.first = (uint32_t) floor (c);
				rb.last = rb.first + 1;
				rb.frac = (float) (c - rb.first);
			}
		}
	}
	_col_power.assign (spectrum_rows, 0.f);

	VELMOR::ExportAnalysis& r = *_result;
	r.column_count = _columns;
	r.channel_count = _channels;
	r.channel_peaks.assign (_channels, std::vector<std::pair<float, float>> (_columns, std::make_pair (0.f, 0.f)));
	r.spectrum_cells.assign (_columns, std::vector<float> (spectrum_rows, 0.f));
	r.integrated_curve.assign (_columns, -200.f);
	r.short_term_curve.assign (_columns, -200.f);
	r.momentary_curve.assign (_columns, -200.f);
	r.reduction_ratios.assign (_columns, 1.f);
	r.marked_columns.assign (_channels, std::set<int64_t> ());
	/* rows run from the top (nyquist) down to 20 Hz on a log scale */
	const double nyq = std::max (40.0, _rate / 2.0);
	const double freqs[5] = { 100, 500, 1000, 5000, 10000 };
	for (int k = 0; k < 5; ++k) {
		const double f = std::min (freqs[k], nyq);
		// At 48 kHz, 100 Hz gives log (5) / log (1200) = 0.227, and 0.773 * 199 rounds to row 154.
		const double pos = log (f / 20.0) / log (nyq / 20.0);
		r.frequency_rows[k] = (uint32_t) std::max (0.0, std::min ((double) spectrum_rows - 1, rint ((1.0 - pos) * (spectrum_rows - 1))));
	}
}

Analyser::~Analyser ()
{
	if (_plan) {
		fftwf_destroy_plan ((fftwf_plan) _plan);
	}
	if (EBU) {
		ebur128_destroy (&EBU);
	}
}

void
Analyser::fft_column ()
{
	for (uint32_t i = 0; i < _fft_size; ++i) {
		// Starting at the oldest sample puts the ring in time order, as the window needs.
		_fft_in[i] = _hist[(_hist_pos + i) % _fft_size] * _window[i];
	}
	fftwf_execute ((fftwf_plan) _plan);
	const uint32_t half = _fft_size / 2;
	auto power = [&] (uint32_t b) {
		const float re = _fft_out[b];
		// FFTW's half-complex layout keeps the real part of bin b at b and the imaginary part at
		// size - b; the first and the middle bin have no imaginary part.
		const float im = (b == 0 || b == half) ? 0.f : _fft_out[_fft_size - b];
		return re * re + im * im;
	};
	for (uint32_t row = 0; row < spectrum_rows; ++row) {
		RowBins const& rb = _row_bins[row];
		float pw = 0;
		if (rb.frac >= 0) {
			pw = power (rb.first) * (1.f - rb.frac) + power (rb.last) * rb.frac;
		} else {
			for (uint32_t b = rb.first; b <= rb.last; ++b) {
				pw = std::max (pw, power (b));
			}
		}
		_col_power[row] = std::max (_col_power[row], pw);
	}
	++_col_ffts;
	_since_fft = 0;
}

void
Analyser::finish_column ()
{
	if (_column >= _columns) {
		return;
	}
	VELMOR::ExportAnalysis& r = *_result;
	/* spectrum: power relative to a full-scale sine through the window */
	const float ref = _fft_ref;
	for (uint32_t row = 0; row < spectrum_rows; ++row) {
		const float db = _col_power[row] > 0 ? 10.f * log10f (_col_power[row] / ref) : -fft_range_db;
		// Maps -120..0 dB to 0..1, so -60 dB becomes 0.5; what lies outside is clamped.
		r.spectrum_cells[_column][row] = std::max (0.f, std::min (1.f, 1.f + db / fft_range_db));
	}
	std::fill (_col_power.begin (), _col_power.end (), 0.f);
	_col_ffts = 0;
	double v;
	if (EBU) {
		// Silence reads as minus infinity; such values are skipped and the curve keeps its -200.
		if (ebur128_loudness_momentary (EBU, &v) == EBUR128_SUCCESS && std::isfinite (v)) {
			r.momentary_curve[_column] = (float) v;
		}
		if (ebur128_loudness_shortterm (EBU, &v) == EBUR128_SUCCESS && std::isfinite (v)) {
			r.short_term_curve[_column] = (float) v;
		}
		if (ebur128_loudness_global (EBU, &v) == EBUR128_SUCCESS && std::isfinite (v)) {
			r.integrated_curve[_column] = (float) v;
		}
	}
	for (unsigned c = 0; c < _channels; ++c) {
		auto const& p = r.channel_peaks[c][_column];
		if (p.second >= 1.f || p.first <= -1.f) {
			r.marked_columns[c].insert ((int64_t) _column);
		}
	}
	++_column;
}

void
Analyser::process (float const* data, int64_t frames)
{
	if (_done) {
		return;
	}
	VELMOR::ExportAnalysis& r = *_result;
	const int64_t st_step = std::max<int64_t> (1, (int64_t) (_rate / 10));
	int64_t i = 0;
	while (i < frames) {
		/* the next boundary: a column end or a 100 ms mark */
		const int64_t col_end = (int64_t) (((_column + 1) * (uint64_t) _n_samples + _columns - 1) / _columns);
		int64_t chunk = frames - i;
		if (_column < _columns) {
			// With fewer frames than columns the end may already be reached; the minimum of 1
			// still moves the input forward.
			chunk = std::min (chunk, std::max<int64_t> (1, col_end - _pos));
		}
		// Moving the mark past `_pos` keeps the next chunk at one frame or more.
		if (_next_st <= _pos) {
			_next_st = _pos + st_step;
		}
		chunk = std::min (chunk, _next_st - _pos);
		float const* d = data + i * _channels;
		for (int64_t k = 0; k < chunk; ++k) {
			float mono = 0;
			for (unsigned c = 0; c < _channels; ++c) {
				const float s = d[k * _channels + c];
				mono += s;
				_peak = std::max (_peak, fabsf (s));
				if (_column < _columns) {
					auto& p = r.channel_peaks[c][_column];
					p.first = std::min (p.first, s);
					p.second = std::max (p.second, s);
				}
			}
			_hist[_hist_pos] = mono / _channels;
			_hist_pos = (_hist_pos + 1) % _fft_size;
			if (++_since_fft == _fft_size) {
				fft_column ();
			}
		}
		if (EBU) {
			ebur128_add_frames_float (EBU, d, (size_t) chunk);
		}
		_tp.process (d, (size_t) chunk);
		_pos += chunk;
		i += chunk;
		if (_pos >= _next_st && EBU) {
			double v;
			if (ebur128_loudness_shortterm (EBU, &v) == EBUR128_SUCCESS && std::isfinite (v)) {
				r.max_short_term = std::max (r.max_short_term, (float) v);
				const int bin = (int) rint ((v + 59.0) * 10.0);
				// Readings outside the bins are left out, not clamped: -8.0 gives 510 and is not
				// counted.
				if (bin >= 0 && bin < 510) {
					r.short_term_histogram[bin]++;
				}
			}
			if (ebur128_loudness_momentary (EBU, &v) == EBUR128_SUCCESS && std::isfinite (v)) {
				r.max_momentary = std::max (r.max_momentary, (float) v);
			}
		}
		if (_column < _columns && _pos >= col_end) {
			// A column that ends before 2048 new samples have come still gets a window, filled up
			// with earlier samples.
			if (_col_ffts == 0) {
				fft_column ();
			}
			finish_column ();
		}
	}
}

float
Analyser::integrated_loudness () const
{
	double v = -HUGE_VAL;
	if (EBU && ebur128_loudness_global (EBU, &v) == EBUR128_SUCCESS && std::isfinite (v)) {
		return (float) v;
	}
	return -200.f;
}

float
Analyser::true_peak () const
{
	/* (what finish measures, after the last sample, a later look takes again) */
	TruePeakMeter tail = _tp;
	tail.finish ();
	return tail.peak ();
}

VELMOR::ExportAnalysisPtr
Analyser::result ()
{
	if (_done) {
		return _result;
	}
	// Set before anything else, so a second call returns the same object without counting again.
	_done = true;
	// Closes columns whose share of the frames has come in but which process () left open: 400
	// frames over 800 columns close one column per frame there, and the other 400 here.
	while (_column < _columns && _pos > 0 && _column < (uint64_t) ((uint64_t) _pos * _columns / (uint64_t) _n_samples)) {
		finish_column ();
	}
	VELMOR::ExportAnalysis& r = *_result;
	r.sample_count = (uint32_t) std::min<int64_t> (_pos, UINT32_MAX);
	r.peak_level = _peak;
	if (EBU) {
		double v;
		if (ebur128_loudness_global (EBU, &v) == EBUR128_SUCCESS && std::isfinite (v)) {
			r.integrated_loudness = (float) v;
			r.loudness_valid = true;
		}
		if (ebur128_loudness_range (EBU, &v) == EBUR128_SUCCESS && std::isfinite (v)) {
			r.loudness_range_lu = (float) v;
		}
		r.true_peak_level = true_peak ();
		r.true_peak_valid = true;
		r.curves_valid = true;
	}
	r.histogram_peak = 0;
	for (int b = 0; b < 510; ++b) {
		r.histogram_peak = std::max (r.histogram_peak, r.short_term_histogram[b]);
	}
	return _result;
}
