// Loudness measurement after ITU-R BS.1770-4 and EBU R128 / Tech 3341-3342:
// K-weighting, momentary (400 ms) and short-term (3 s) loudness from 100 ms
// blocks, gated integrated loudness and loudness range, and true peak by
// 4x oversampling (BS.1770-4 Annex 2).
//
// Everything is allocated at set-up; process() is real-time safe.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace meters {

// One channel's K-weighting: the high-shelf pre-filter and the RLB high-pass,
// designed for the sample rate from the standard's analogue prototypes.
class KWeighting {
public:
	// Designs both sections for the rate and clears them; no allocation.
	void setup(double rate);
	void reset() { _s1[0] = _s1[1] = _s2[0] = _s2[1] = 0; }
	double process(double x)
	{
		double y = _b1[0] * x + _s1[0];
		_s1[0] = _b1[1] * x - _a1[0] * y + _s1[1];
		_s1[1] = _b1[2] * x - _a1[1] * y;
		const double z = _b2[0] * y + _s2[0];
		_s2[0] = _b2[1] * y - _a2[0] * z + _s2[1];
		_s2[1] = _b2[2] * y - _a2[1] * z;
		return z;
	}

private:
	double _b1[3] = {1, 0, 0}, _a1[2] = {0, 0}, _b2[3] = {1, 0, 0}, _a2[2] = {0, 0};
	double _s1[2] = {0, 0}, _s2[2] = {0, 0};
};

// True peak of one channel: 4x (below 96 kHz), 2x (below 192 kHz) or no
// oversampling with a Kaiser-windowed sinc interpolator of 24 taps per phase.
class TruePeak {
public:
	// Allocates the coefficient table: instantiate only.
	void setup(double rate);
	// Clears the history (real-time safe).
	void reset();
	// Returns the largest absolute value of the oversampled signal for x.
	float process(float x)
	{
		// The history is kept twice over, so the newest kTaps samples are
		// always contiguous (newest last) and the filters vectorise.
		_hist[_pos] = _hist[_pos + kTaps] = x;
		_pos = _pos + 1 == kTaps ? 0 : _pos + 1;
		const float* h = _hist + _pos;
		// All phases at once: four accumulators per tap vectorise as one
		// multiply-add (phase 0 is the sample itself and has zero taps).
		float acc[4] = {0, 0, 0, 0};
		for (int k = 0; k < kTaps; ++k)
			for (int p = 0; p < 4; ++p)
				acc[p] += _coef4[k][p] * h[k];
		float peak = std::fabs(x);
		for (int p = 1; p < _factor; ++p)
			peak = std::max(peak, std::fabs(acc[p]));
		return peak;
	}
	// The oversampling factor chosen for the rate: 4, 2 or 1.
	int factor() const { return _factor; }

private:
	static constexpr int kTaps = 24; // per phase
	int _factor = 4;
	std::vector<float> _coef; // factor x kTaps
	float _coef4[kTaps][4] = {}; // the same, interleaved by phase
	float _hist[2 * kTaps] = {0};
	int _pos = 0;
};

// BS.1770 loudness of up to eight channels with R128 gating: the EBU R128
// meter's measurement, and the true peak of the level meters. setup
// allocates the gating and display histograms (instantiate); process and
// reset run in the DSP's run and never allocate. The readings change only
// when a 100 ms block completes.
class LoudnessMeter {
public:
	static constexpr int kMaxChannels = 8;
	// Histogram bins of 0.1 LU from -70 LUFS (bin 0) to +5 LUFS (bin 750).
	static constexpr int kHistBins = 751;

	// channels is clamped to 1..kMaxChannels; weights (kMaxChannels of them,
	// BS.1770's channel weights) default to 1 each.
	void setup(double rate, int channels, const float* weights = nullptr);
	// Clears everything measured (levels, maxima, integration, histograms).
	void reset();
	// Feeds n frames (one pointer per channel, null for silence). Returns
	// true when a new 100 ms block was completed within these frames. Only
	// blocks completed with integrate set count towards the integrated
	// loudness, the range and the histograms; momentary, short-term and
	// their maxima follow every block.
	bool process(const float* const* in, uint32_t n, bool integrate);

	float momentary() const { return _momentary; }  // LUFS, -inf when silent
	float short_term() const { return _short; }
	float max_momentary() const { return _max_m; }
	float max_short_term() const { return _max_s; }
	float integrated() const;                       // LUFS, -inf before any gated block
	void range(float* low, float* high) const;      // LUFS, -inf without data
	float true_peak() const { return _tp; }         // linear, since reset
	float true_peak_max() const { return _tp_max; } // linear, since reset
	// Seconds integrated since reset.
	double integration_time() const { return _integrated_blocks * 0.1; }
	// kHistBins counts each of the integrated momentary and short-term values.
	const uint32_t* hist_momentary() const { return _hist_m.data(); }
	const uint32_t* hist_short() const { return _hist_s.data(); }
	// The bin a loudness falls into, or -1 outside -70..+5 LUFS.
	static int bin_of(float lufs);
	// Bin changed by the last completed block, or -1 (momentary, short).
	int last_bin_m() const { return _last_bin_m; }
	int last_bin_s() const { return _last_bin_s; }
	// Whether the meter ever saw a non-finite sample (replaced by silence).
	bool saw_bad_input() const { return _bad; }
	void clear_bad_input() { _bad = false; }

private:
	void finish_block(bool integrate);
	static float to_lufs(double mean_square) { return mean_square > 0 ? (float)(-0.691 + 10 * std::log10(mean_square)) : -INFINITY; }

	double _rate = 48000;
	int _channels = 2;
	float _weights[kMaxChannels];
	// a 100 ms block: its length in frames, the frames and energy so far
	KWeighting _k[kMaxChannels];
	TruePeak _peak[kMaxChannels];
	uint32_t _block_len = 4800, _block_pos = 0;
	double _block_sum = 0;
	// Ring of the last 30 block energies (3 s).
	double _blocks[30] = {0};
	int _block_count = 0, _block_index = 0;
	float _momentary = -INFINITY, _short = -INFINITY, _max_m = -INFINITY, _max_s = -INFINITY;
	float _tp = 0, _tp_max = 0, _tp_block = 0;
	// Gating histograms: 0.01 LU bins from -70 LUFS, each with its count and
	// the sum of the energies that fell into it (the mean stays exact).
	static constexpr int kGateBins = 8000;
	std::vector<uint32_t> _gate_count, _range_count;
	std::vector<double> _gate_energy;
	uint64_t _integrated_blocks = 0;
	std::vector<uint32_t> _hist_m, _hist_s;
	int _last_bin_m = -1, _last_bin_s = -1;
	bool _bad = false;
};

} // namespace meters
