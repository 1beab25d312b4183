#include "polarity_optimization.h"

#include <cmath>
#include <algorithm>
#include <cstdint>

namespace PolarityOptimization {

namespace Correlation {

void
Algorithm::init (size_t n)
{
	reset ();
	m_size = n;
	m_matrix.assign (n * (n + 1) / 2, 0.f);
	m_peaks.assign (n, 0.f);
}

void
Algorithm::reset ()
{
	m_size   = 0;
	m_frames = 0;
	m_matrix.clear ();
}

void
Algorithm::process (size_t frames, const float* const* /*channels*/)
{
	m_frames += frames;
}

void
Algorithm::scale (const float* g)
{
	for (size_t i = 0; i < m_size; ++i) {
		float* row = &m_matrix[i * (i + 1) / 2];
		for (size_t j = 0; j <= i; ++j) {
			row[j] = (row[j] * g[i]) * g[j];
		}
		m_peaks[i] *= g[i];
	}
}

float
Algorithm::rms (size_t i) const
{
	if (m_frames == 0) {
		return 0.f;
	}
	return std::sqrt (at (i, i) / static_cast<float> (m_frames));
}

void
Algorithm::normalize (int mode)
{
	if (mode != 1 && mode != 2) {
		return;
	}
	/* Without gathered frames there is no level to even out (and RMS would
	 * divide by zero). */
	if (m_frames == 0 || m_size == 0) {
		return;
	}

	std::vector<float> g (m_size, 1.f);
	for (size_t i = 0; i < m_size; ++i) {
		const float level = (mode == 1) ? m_peaks[i] : rms (i);
		g[i] = (level == 0.f) ? 1.f : 1.f / level;
	}
	scale (g.data ());
}

} // namespace Correlation

void
CorrSimple::init (size_t n)
{
	Correlation::Algorithm::init (n);
	_block_sums.assign (n * (n + 1) / 2, 0.f);
	_frames_by_channel.assign (chunk_frames * n, 0.f);
}

void
CorrSimple::process (size_t frames, const float* const* x)
{
	Correlation::Algorithm::process (frames, x);
	if (frames == 0 || m_size == 0) {
		return;
	}
	const size_t n = m_size;

	/* The block's dot products are summed frame by frame, in order, apart from
	 * the stored sums, and added to them once at the end. To let the CPU work
	 * on many sums at once, frames are copied a chunk at a time into a
	 * frame-major scratch buffer, so that one frame's samples of all channels
	 * lie side by side and a matrix row is updated with one vector operation. */
	std::fill (_block_sums.begin (), _block_sums.end (), 0.f);
	float* const sums = _block_sums.data ();
	float* const tx   = _frames_by_channel.data ();

	for (size_t t0 = 0; t0 < frames; t0 += chunk_frames) {
		const size_t len = std::min (chunk_frames, frames - t0);
		for (size_t c = 0; c < n; ++c) {
			const float* src = x[c] + t0;
			for (size_t t = 0; t < len; ++t) {
				tx[t * n + c] = src[t];
			}
		}
		for (size_t t = 0; t < len; ++t) {
			const float* f = tx + t * n;
			for (size_t i = 0; i < n; ++i) {
				const float a   = f[i];
				float* __restrict row = sums + i * (i + 1) / 2;
				for (size_t j = 0; j <= i; ++j) {
					row[j] += a * f[j];
				}
			}
		}
	}

	for (size_t k = 0; k < _block_sums.size (); ++k) {
		m_matrix[k] += sums[k];
	}

	for (size_t i = 0; i < n; ++i) {
		float& peak = m_peaks[i];
		const float* xi = x[i];
		for (size_t t = 0; t < frames; ++t) {
			const float a = std::fabs (xi[t]);
			if (a > peak) {
				peak = a;
			}
		}
	}
}

namespace FlipOpt {

void
Algorithm::init (const Correlation::Algorithm& c)
{
	reset ();
	m_polarities.assign (c.size (), 0);
}

void
Algorithm::reset ()
{
	m_polarities.clear ();
}

} // namespace FlipOpt

void
FlipSimple::compute (const Correlation::Algorithm& c)
{
	const size_t n = m_polarities.size ();
	if (n == 0) {
		return;
	}
	const size_t m = n - 1;

	std::vector<int32_t> s (n, 1);
	auto fill = [&] (uint32_t code) {
		for (size_t j = 0; j < m; ++j) {
			s[j] = (code & (uint32_t (1) << j)) ? 1 : -1;
		}
		s[m] = 1;
	};

	/* Start from "invert nothing" and move away from it only for a strictly
	 * stronger sum: silence and ties never suggest a needless inversion. */
	const uint32_t all_positive = (m >= 32) ? UINT32_MAX : static_cast<uint32_t> ((uint64_t (1) << m) - 1);
	fill (all_positive);
	float    best  = energy (c, s.data ());
	uint32_t bestc = all_positive;

	for (uint64_t code = 0; code < uint64_t (all_positive); ++code) {
		fill (static_cast<uint32_t> (code));
		const float v = energy (c, s.data ());
		if (v > best) {
			best  = v;
			bestc = static_cast<uint32_t> (code);
		}
	}

	fill (bestc);
	m_polarities = s;
}

void
FlipFast::compute (const Correlation::Algorithm& c)
{
	const size_t n = m_polarities.size ();
	if (n == 0) {
		return;
	}
	std::vector<int32_t> q (n, 0);

	if (n == 1) {
		q[0] = 1;
		m_polarities = q;
		return;
	}

	float  best = 0.f;
	size_t a = 0, b = 1;
	for (size_t i = 1; i < n; ++i) {
		for (size_t j = 0; j < i; ++j) {
			const float v = c.at (i, j);
			if (std::fabs (v) > std::fabs (best)) {
				best = v;
				a    = j;
				b    = i;
			}
		}
	}
	q[a] = 1;
	q[b] = (best < 0.f) ? -1 : 1;

	for (size_t pass = 2; pass < n; ++pass) {
		bool   have   = false;
		size_t choice = 0;
		float  dbest  = 0.f;
		for (size_t l = 0; l < n; ++l) {
			if (q[l] != 0) {
				continue;
			}
			float d = 0.f;
			for (size_t k = 0; k < n; ++k) {
				if (k == l || q[k] == 0) {
					continue;
				}
				d += c.at (l, k) * static_cast<float> (q[k]);
			}
			if (!have || std::fabs (d) > std::fabs (dbest)) {
				have   = true;
				choice = l;
				dbest  = d;
			}
		}
		q[choice] = (dbest < 0.f) ? -1 : 1;
	}

	m_polarities = q;
}

float
energy (const Correlation::Algorithm& c, const int32_t* s)
{
	const size_t n = c.size ();
	if (n == 0) {
		return 0.f;
	}
	float h = 0.f;
	for (size_t i = 0; i < n; ++i) {
		h += c.at (i, i);
	}
	h *= 0.5f;
	for (size_t i = 1; i < n; ++i) {
		if (s[i] == 0) {
			continue;
		}
		for (size_t j = 0; j < i; ++j) {
			h += c.at (i, j) * static_cast<float> (s[i] * s[j]);
		}
	}
	return h + h;
}

void
orientSigns (float* p, size_t n, const float* peak, const float* rms)
{
	if (n == 0) {
		return;
	}
	float sum = 0.f;
	for (size_t i = 0; i < n; ++i) {
		sum += p[i];
	}

	bool flip = sum < 0.f;
	if (sum == 0.f) {
		size_t k = 0;
		for (size_t i = 1; i < n; ++i) {
			if (rms[i] > rms[k] || (rms[i] == rms[k] && peak[i] > peak[k])) {
				k = i;
			}
		}
		flip = p[k] < 0.f;
	}

	if (flip) {
		for (size_t i = 0; i < n; ++i) {
			p[i] = -p[i];
		}
	}
}

void
flattenMatrix (const Correlation::Algorithm& c, std::vector<float>& out)
{
	const size_t n = c.size ();
	float half_trace = 0.f;
	for (size_t i = 0; i < n; ++i) {
		half_trace += c.at (i, i);
	}
	out.push_back (0.5f * half_trace);
	for (size_t i = 1; i < n; ++i) {
		for (size_t j = 0; j < i; ++j) {
			out.push_back (c.at (i, j));
		}
	}
}

} // namespace PolarityOptimization
