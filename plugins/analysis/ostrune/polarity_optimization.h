#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/* Polarity optimisation: which sign (+1 or -1) to give every channel of a
 * multichannel signal so that the sum of all channels has the most energy.
 *
 * The channel correlation is kept as a packed lower-triangular matrix: for n
 * channels n(n+1)/2 floats, element (i, j) with j <= i at i(i+1)/2 + j. The
 * matrix is symmetric, so (i, j) with j > i reads (j, i).
 */
namespace PolarityOptimization {

namespace Correlation {

class Algorithm
{
public:
	Algorithm () = default;
	virtual ~Algorithm () = default;

	/** Sizes the accumulators for @p n channels and clears them. */
	virtual void init (size_t n);
	/** Forgets the gathered run, keeping the matrix storage. */
	virtual void reset ();
	/** Gathers one block of @p frames frames from m_size channel buffers. */
	virtual void process (size_t frames, const float* const* channels);
	/** Replaces the gathered data by that of the signals x_i * gain[i]. */
	virtual void scale (const float* gain);

	/** Levels the channels before a search: 0 none, 1 peak, 2 RMS. */
	void normalize (int mode);

	size_t size () const { return m_size; }
	size_t frames () const { return m_frames; }
	const std::vector<float>& peaks () const { return m_peaks; }
	const std::vector<float>& matrix () const { return m_matrix; }

	/** M(i, j), either order. */
	float at (size_t i, size_t j) const
	{
		return (j <= i) ? m_matrix[i * (i + 1) / 2 + j] : m_matrix[j * (j + 1) / 2 + i];
	}

	/** RMS level of channel @p i over the gathered frames (0 when nothing was gathered). */
	float rms (size_t i) const;

protected:
	size_t             m_size = 0;
	std::vector<float> m_matrix;
	std::vector<float> m_peaks;
	size_t             m_frames = 0;
};

} // namespace Correlation

class CorrSimple : public Correlation::Algorithm
{
public:
	void init (size_t n) override;
	void process (size_t frames, const float* const* channels) override;

private:
	/* Scratch space sized by init, so that process allocates nothing. */
	static constexpr size_t chunk_frames = 64;
	std::vector<float> _block_sums;
	std::vector<float> _frames_by_channel;
};

namespace FlipOpt {

class Algorithm
{
public:
	Algorithm () = default;
	virtual ~Algorithm () = default;

	/** Prepares one zero per channel of @p c. */
	virtual void init (const Correlation::Algorithm& c);
	/** Fills the polarities (+1 or -1 per channel) for @p c. */
	virtual void compute (const Correlation::Algorithm& c) = 0;
	virtual void reset ();

	const std::vector<int32_t>& polarities () const { return m_polarities; }

protected:
	std::vector<int32_t> m_polarities;
};

} // namespace FlipOpt

/** Exhaustive search over all 2^(n-1) assignments, the last channel fixed at +1. */
class FlipSimple : public FlipOpt::Algorithm
{
public:
	void compute (const Correlation::Algorithm& c) override;
};

/** Greedy search: grows the assignment from the most strongly correlated pair. */
class FlipFast : public FlipOpt::Algorithm
{
public:
	void compute (const Correlation::Algorithm& c) override;
};

/** Energy of the channel sum with channel i multiplied by s[i]. */
float energy (const Correlation::Algorithm& c, const int32_t* s);

/** Gives a polarity result its overall sign: mostly positive, or, on a tie,
 *  positive on the loudest channel (greatest rms, then greatest peak, then
 *  the lowest index). */
void orientSigns (float* p, size_t n, const float* peak, const float* rms);

/** Appends half the trace, then the strictly lower triangle row by row. */
void flattenMatrix (const Correlation::Algorithm& c, std::vector<float>& out);

} // namespace PolarityOptimization
