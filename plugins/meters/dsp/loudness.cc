/*
 * Turns multichannel audio into loudness and peak readings in two stages. Per sample, each channel
 * is K-weighted and its weighted square joins a running 100 ms sum, while a polyphase interpolator
 * looks for peaks between the samples. Per completed block, the mean enters a 30-slot ring that
 * yields the sliding readings and, while integrating, feeds the histograms. The gated results are
 * worked out from those histograms on request, so their cost does not grow with the measuring
 * time. Setup has to precede processing because it sizes the histograms and designs the filters.
 */
#include "dsp/loudness.h"

#include <algorithm>

namespace meters {

void KWeighting::setup(double rate)
{
	// Stage 1: high shelf, +4 dB above about 1.5 kHz.
	{
		const double f0 = 1681.974450955533, G = 3.999843853973347, Q = 0.7071752369554196;
		// The tangent pre-warps the corner for the bilinear transform, so it lands on f0 whatever
		// the rate, as long as f0 is below half of it. Dividing by a0 below gives the implicit
		// leading feedback coefficient of 1 that process() relies on.
		const double K = std::tan(M_PI * f0 / rate);
		const double Vh = std::pow(10.0, G / 20.0), Vb = std::pow(Vh, 0.4996667741545416);
		const double a0 = 1.0 + K / Q + K * K;
		_b1[0] = (Vh + Vb * K / Q + K * K) / a0;
		_b1[1] = 2.0 * (K * K - Vh) / a0;
		_b1[2] = (Vh - Vb * K / Q + K * K) / a0;
		_a1[0] = 2.0 * (K * K - 1.0) / a0;
		_a1[1] = (1.0 - K / Q + K * K) / a0;
	}
	// Stage 2: the RLB high-pass at about 38 Hz.
	{
		const double f0 = 38.13547087602444, Q = 0.5003270373238773;
		const double K = std::tan(M_PI * f0 / rate);
		const double a0 = 1.0 + K / Q + K * K;
		// Not divided by a0, so the gain towards Nyquist is a0 itself, about 1.005 at 48 kHz. The
		// double zero at DC removes a constant offset.
		_b2[0] = 1.0;
		_b2[1] = -2.0;
		_b2[2] = 1.0;
		_a2[0] = 2.0 * (K * K - 1.0) / a0;
		_a2[1] = (1.0 - K / Q + K * K) / a0;
	}
	reset();
}

void TruePeak::setup(double rate)
{
	_factor = rate < 96000 ? 4 : rate < 192000 ? 2 : 1;
	_coef.assign((size_t)_factor * kTaps, 0.f);
	const int n = _factor * kTaps;
	// Kaiser-windowed sinc, cut-off at the original Nyquist frequency; phase
	// p of the polyphase set interpolates at p / factor of a sample.
	const double centre = (n - 1) / 2.0, beta = 7.0;
	// Modified Bessel function of order zero from its power series, each term built from the
	// previous one.
	auto bessel0 = [](double x) {
		double s = 1, t = 1;
		for (int k = 1; k < 30; ++k) {
			t *= (x / (2 * k)) * (x / (2 * k));
			s += t;
		}
		return s;
	};
	for (int p = 0; p < _factor; ++p) {
		double sum = 0;
		for (int k = 0; k < kTaps; ++k) {
			const int i = k * _factor + (_factor - 1 - p);
			const double t = (i - centre) / _factor;
			const double sinc = t == 0 ? 1.0 : std::sin(M_PI * t) / (M_PI * t);
			const double r = (i - centre) / (centre + 1);
			const double w = bessel0(beta * std::sqrt(std::max(0.0, 1 - r * r))) / bessel0(beta);
			_coef[(size_t)p * kTaps + (size_t)k] = (float)(sinc * w);
			sum += sinc * w;
		}
		// Each phase is scaled to sum to 1, so a steady input reads the same in every phase
		// instead of rippling.
		for (int k = 0; k < kTaps; ++k)
			_coef[(size_t)p * kTaps + (size_t)k] /= (float)sum;
		// Newest sample last, as the history is laid out.
		std::reverse(_coef.begin() + (long)p * kTaps, _coef.begin() + (long)(p + 1) * kTaps);
	}
	// process() runs four accumulators whatever the factor, so phases that don't exist get zeros;
	// at factor 2 only phase 1 is filled.
	for (int k = 0; k < kTaps; ++k)
		for (int p = 0; p < 4; ++p)
			_coef4[k][p] = (p > 0 && p < _factor) ? _coef[(size_t)p * kTaps + (size_t)k] : 0.f;
	reset();
}

void TruePeak::reset()
{
	std::fill(std::begin(_hist), std::end(_hist), 0.f);
	_pos = 0;
}

void LoudnessMeter::setup(double rate, int channels, const float* weights)
{
	_rate = rate;
	_channels = std::min(kMaxChannels, std::max(1, channels));
	for (int c = 0; c < kMaxChannels; ++c) {
		// All kMaxChannels weights are read even when fewer channels are in use, so a shorter
		// array would be overrun.
		_weights[c] = weights ? weights[c] : 1.f;
		_k[c].setup(rate);
		_peak[c].setup(rate);
	}
	_block_len = (uint32_t)std::lround(rate * 0.1);
	_gate_count.assign(kGateBins, 0);
	_range_count.assign(kGateBins, 0);
	_gate_energy.assign(kGateBins, 0.0);
	_hist_m.assign(kHistBins, 0);
	_hist_s.assign(kHistBins, 0);
	reset();
}

// Refills the histograms in place, keeping their size, so nothing is allocated. The bad-input flag
// survives and is cleared separately.
void LoudnessMeter::reset()
{
	for (int c = 0; c < kMaxChannels; ++c) {
		_k[c].reset();
		_peak[c].reset();
	}
	_block_pos = 0;
	_block_sum = 0;
	std::fill(std::begin(_blocks), std::end(_blocks), 0.0);
	_block_count = _block_index = 0;
	_momentary = _short = _max_m = _max_s = -INFINITY;
	_tp = _tp_max = _tp_block = 0;
	std::fill(_gate_count.begin(), _gate_count.end(), 0);
	std::fill(_range_count.begin(), _range_count.end(), 0);
	std::fill(_gate_energy.begin(), _gate_energy.end(), 0.0);
	_integrated_blocks = 0;
	std::fill(_hist_m.begin(), _hist_m.end(), 0);
	std::fill(_hist_s.begin(), _hist_s.end(), 0);
	_last_bin_m = _last_bin_s = -1;
}

int LoudnessMeter::bin_of(float lufs)
{
	// The negated test also turns away NaN, and -INFINITY fails it too. The upper limit leaves
	// room for rounding: 5.04 gives 750.4, which still rounds to bin 750.
	if (!(lufs >= -70.f) || lufs > 5.04f)
		return -1;
	return std::min(kHistBins - 1, (int)std::lround((lufs + 70.f) * 10.f));
}

bool LoudnessMeter::process(const float* const* in, uint32_t n, bool integrate)
{
	bool completed = false;
	for (uint32_t i = 0; i < n; ++i) {
		double sum = 0;
		for (int c = 0; c < _channels; ++c) {
			float x = in[c] ? in[c][i] : 0.f;
			// A NaN or infinity would otherwise lodge in the recursive filter state and spoil
			// every later reading.
			if (!std::isfinite(x)) {
				_bad = true;
				x = 0;
			}
			_tp_block = std::max(_tp_block, _peak[c].process(x));
			const double k = _k[c].process(x);
			sum += _weights[c] * k * k;
		}
		_block_sum += sum;
		// A block may span several calls, and a long call may complete several blocks; the
		// last-bin readings then describe just the final one.
		if (++_block_pos >= _block_len) {
			finish_block(integrate);
			completed = true;
		}
	}
	return completed;
}

void LoudnessMeter::finish_block(bool integrate)
{
	_blocks[_block_index] = _block_sum / _block_len;
	_block_index = (_block_index + 1) % 30;
	_block_count = std::min(_block_count + 1, 30);
	_block_sum = 0;
	_block_pos = 0;
	_tp = _tp_block;
	_tp_max = std::max(_tp_max, _tp_block);
	_tp_block = 0;
	// _block_index already points at the next slot to write, so j = 1 is the newest block. With
	// the index at 2, the last four are slots 1, 0, 29 and 28.
	auto mean_of_last = [this](int k) {
		double s = 0;
		for (int j = 1; j <= k; ++j)
			s += _blocks[(_block_index - j + 30) % 30];
		return s / k;
	};
	const double m_energy = mean_of_last(4);
	// Until the window is full the ring still holds zeros that would pull the mean down, so the
	// reading stays at -INFINITY.
	_momentary = _block_count >= 4 ? to_lufs(m_energy) : -INFINITY;
	_short = _block_count >= 30 ? to_lufs(mean_of_last(30)) : -INFINITY;
	if (_momentary > _max_m)
		_max_m = _momentary;
	if (_short > _max_s)
		_max_s = _short;
	_last_bin_m = _last_bin_s = -1;
	if (!integrate)
		return;
	++_integrated_blocks;
	// Gating blocks are the 400 ms windows, one every 100 ms (75 % overlap).
	if (_block_count >= 4 && _momentary > -70.f) {
		// For example, -23 LUFS falls into bin 4700; anything from +10 LUFS up is collected in the
		// last bin.
		const int b = std::min(kGateBins - 1, (int)((_momentary + 70.f) * 100.f));
		++_gate_count[(size_t)b];
		_gate_energy[(size_t)b] += m_energy;
	}
	if (_block_count >= 30 && _short > -70.f) {
		const int b = std::min(kGateBins - 1, (int)((_short + 70.f) * 100.f));
		++_range_count[(size_t)b];
	}
	const int bm = bin_of(_momentary), bs = bin_of(_short);
	if (bm >= 0) {
		++_hist_m[(size_t)bm];
		_last_bin_m = bm;
	}
	if (bs >= 0) {
		++_hist_s[(size_t)bs];
		_last_bin_s = bs;
	}
}

float LoudnessMeter::integrated() const
{
	double energy = 0;
	uint64_t count = 0;
	for (int b = 0; b < kGateBins; ++b) {
		energy += _gate_energy[(size_t)b];
		count += _gate_count[(size_t)b];
	}
	if (count == 0)
		return -INFINITY;
	// Relative gate 10 LU below the loudness of the blocks above -70 LUFS.
	const float gate = to_lufs(energy / (double)count) - 10.f;
	// Rounding up leaves out the bin that the gate cuts through. An ungated loudness of -23 LUFS
	// puts the gate at -33, so counting starts at bin 3700.
	const int first = std::max(0, (int)std::ceil((gate + 70.f) * 100.f));
	energy = 0;
	count = 0;
	for (int b = first; b < kGateBins; ++b) {
		energy += _gate_energy[(size_t)b];
		count += _gate_count[(size_t)b];
	}
	return count ? to_lufs(energy / (double)count) : -INFINITY;
}

void LoudnessMeter::range(float* low, float* high) const
{
	*low = *high = -INFINITY;
	uint64_t count = 0;
	double energy = 0;
	for (int b = 0; b < kGateBins; ++b) {
		if (!_range_count[(size_t)b])
			continue;
		// No energies are stored for the short-term values, so each counts as its bin's centre,
		// converted back by the inverse of to_lufs().
		const double l = -70.0 + (b + 0.5) / 100.0;
		energy += _range_count[(size_t)b] * std::pow(10.0, (l + 0.691) / 10.0);
		count += _range_count[(size_t)b];
	}
	if (!count)
		return;
	// Relative gate 20 LU below the mean; the range spans the 10th to the
	// 95th percentile of the short-term values above it.
	const float gate = to_lufs(energy / (double)count) - 20.f;
	const int first = std::max(0, (int)std::ceil((gate + 70.f) * 100.f));
	uint64_t n = 0;
	for (int b = first; b < kGateBins; ++b)
		n += _range_count[(size_t)b];
	if (!n)
		return;
	// Zero-based ranks: 100 values give 9 and 94, the 10th and 95th smallest. A single value gives
	// 0 for both, so low equals high.
	const uint64_t lo_rank = (uint64_t)std::floor(0.10 * (double)(n - 1)), hi_rank = (uint64_t)std::floor(0.95 * (double)(n - 1));
	uint64_t seen = 0;
	bool have_lo = false;
	for (int b = first; b < kGateBins; ++b) {
		seen += _range_count[(size_t)b];
		if (!have_lo && seen > lo_rank) {
			*low = (float)(-70.0 + (b + 0.5) / 100.0);
			have_lo = true;
		}
		if (seen > hi_rank) {
			*high = (float)(-70.0 + (b + 0.5) / 100.0);
			break;
		}
	}
}

} // namespace meters
