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

/* What a search needs of a run: the correlation matrix of its channels (the
 * sum over the run of x_i * x_j, unnormalised) and every channel's peak. The
 * base gathers only the frame count; CorrSimple gathers the sums. One thread
 * (the Vamp host's) calls everything; process allocates nothing once init
 * has sized the matrix. */
class Algorithm
{
public:
	Algorithm () = default;
	virtual ~Algorithm () = default;

	/** Sizes the accumulators for @p n channels and clears them. */
	virtual void init (size_t n);
	/** Forgets the gathered run, keeping the matrix storage: the size drops to
	 *  0 until the next init. */
	virtual void reset ();
	/** Gathers one block of @p frames frames from m_size channel buffers,
	 *  each holding at least that many samples. */
	virtual void process (size_t frames, const float* const* channels);
	/** Replaces the gathered data by that of the signals x_i * gain[i]. */
	virtual void scale (const float* gain);

	/** Levels the channels before a search: 0 none, 1 peak, 2 RMS (another
	 *  value: none). A silent channel keeps its gain of 1; nothing changes
	 *  before a frame was gathered. Leveling twice changes nothing more. */
	void normalize (int mode);

	/* channel count, frames gathered since init, each channel's largest |x| */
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

/* The correlation sums, gathered in chunks of 64 frames laid out frame by
 * frame so that a matrix row is one vector operation; a block's sums are
 * added to the run's once at the end of the block. */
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

/* A search for the polarities, run once on the whole run's matrix (after
 * leveling), after the last block: it allocates and may take long, so it
 * belongs at the end of an analysis, never in a block. */
class Algorithm
{
public:
	Algorithm () = default;
	virtual ~Algorithm () = default;

	/** Prepares one zero per channel of @p c. */
	virtual void init (const Correlation::Algorithm& c);
	/** Fills the polarities (+1 or -1 per channel) for @p c. */
	virtual void compute (const Correlation::Algorithm& c) = 0;
	/** Drops the polarities (none until the next init). */
	virtual void reset ();

	/** One per channel: +1 or -1 after compute, 0 before. */
	const std::vector<int32_t>& polarities () const { return m_polarities; }

protected:
	std::vector<int32_t> m_polarities;
};

} // namespace FlipOpt

/** Exhaustive search over all 2^(n-1) assignments, the last channel fixed at +1.
 *  An assignment other than all +1 wins only with a strictly stronger sum, so
 *  silence and ties invert nothing. The cost doubles with every channel: the
 *  analysis uses it up to VampPolMax::max_exhaustive_channels only. */
class FlipSimple : public FlipOpt::Algorithm
{
public:
	void compute (const Correlation::Algorithm& c) override;
};

/** Greedy search: grows the assignment from the most strongly correlated pair,
 *  adding at each step the channel with the strongest pull from those already
 *  given a sign, in the sign of that pull. n^3 steps, any channel count. */
class FlipFast : public FlipOpt::Algorithm
{
public:
	void compute (const Correlation::Algorithm& c) override;
};

/** Energy of the channel sum with channel i multiplied by s[i] (+1 or -1; a
 *  row whose s is 0 adds no cross terms), over the gathered frames. */
float energy (const Correlation::Algorithm& c, const int32_t* s);

/** Gives a polarity result its overall sign: mostly positive, or, on a tie,
 *  positive on the loudest channel (greatest rms, then greatest peak, then
 *  the lowest index). */
void orientSigns (float* p, size_t n, const float* peak, const float* rms);

/** Appends half the trace, then the strictly lower triangle row by row:
 *  1 + n(n-1)/2 values, the "corrmatrix" output of the analysis. */
void flattenMatrix (const Correlation::Algorithm& c, std::vector<float>& out);

} // namespace PolarityOptimization
