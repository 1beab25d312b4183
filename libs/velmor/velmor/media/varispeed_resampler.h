#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "velmor/util/types.h"

namespace VELMOR {

/* One channel of playback at vari-speed: the samples the transport passes in a
 * cycle, stretched or squeezed into the cycle's length. With a quality (the
 * ports' resampler quality, Port::resampler_quality) the samples between are
 * found by a band-limited interpolator, a Kaiser-windowed sinc of about
 * `quality` taps (its band narrowed below the new Nyquist frequency when the
 * material goes faster than normal); at quality 0 by a straight line between
 * neighbours.
 *
 * The filter reaches back into what the cycle before played, which it keeps,
 * and forwards into what follows the cycle's material, which the caller lends
 * it (read-ahead needs no latency for that).
 *
 * prepare() takes the quality's window table, which every resampler at that
 * quality shares (made once, never changed), and makes the buffers (outside
 * the process thread); process() then allocates and locks nothing, and a new
 * speed costs it one sine and cosine (each tap's are the one's before turned
 * by them, in the room made for them). A cycle that moves further than it was
 * made for plays through the straight line. */
class VarispeedResampler
{
public:
	VarispeedResampler ();

	/* For a quality (0: linear; else the number of taps, at least 8) and
	 * cycles that move at most `most_advance` samples. Not the process thread. */
	void prepare (uint32_t quality, size_t most_advance);
	uint32_t quality () const { return _quality; }
	/* the most samples a cycle may move through the filter */
	size_t most_advance () const { return _most_advance; }
	/* the window table in use (shared by the resamplers at this quality;
	 * none at quality 0) */
	float const* window () const { return _window ? _window->data () : nullptr; }

	/* `avail` samples heard in order (at (i) is the i-th, i < avail + ahead;
	 * those from `avail` on follow the cycle's material) into a cycle of
	 * `nframes` samples, for a transport that passes `advance` samples: from
	 * `start` to `next` (backwards when next < start). What the previous
	 * cycle kept is used only when this one carries on from where it ended,
	 * in the same direction; past the material there is silence. */
	template <typename At>
	void process (Sample* dst, At const& at, size_t avail, size_t ahead, samplecnt_t advance, pframes_t nframes, samplepos_t start, samplepos_t next)
	{
		const size_t p = _past.size ();
		const size_t reach = _quality == 0 ? 0 : half_width (advance, nframes);
		if (_quality == 0 || p + avail + reach > _in.size ()) {
			linear (dst, at, avail, advance, nframes);
			_carries_on = false;
			_expected = next;
			_reverse = next < start;
			return;
		}
		{
			const bool carries_on = _carries_on && start == _expected && (next < start) == _reverse;
			for (size_t i = 0; i < avail; ++i) {
				_in[p + i] = at (i);
			}
			for (size_t j = 0; j < reach && j < ahead; ++j) {
				_in[p + avail + j] = at (avail + j);
			}
			if (carries_on) {
				std::copy (_past.begin (), _past.end (), _in.begin ());
			}
			/* where there is nothing before or after the material, its mirror
			 * image (turned over) carries its course on */
			Sample* x = _in.data () + p;
			for (size_t m = 1; m <= p && !carries_on; ++m) {
				x[-(ptrdiff_t) m] = avail > 0 ? 2.f * x[0] - x[std::min (m, avail - 1)] : 0.f;
			}
			for (size_t j = ahead; j < reach; ++j) {
				const size_t m = j + 1;
				x[avail + j] = avail > 0 ? 2.f * x[avail - 1] - x[avail - 1 - std::min (m, avail - 1)] : 0.f;
			}
			interpolate (dst, avail, advance, nframes);
			/* what the next cycle reaches back into */
			for (size_t i = 0; i < p; ++i) {
				_past[i] = _in[avail + i];
			}
		}
		_carries_on = avail == (size_t) advance;
		_expected = next;
		_reverse = next < start;
	}

private:
	uint32_t _quality;
	/* taps on each side at normal speed */
	size_t _half;
	/* the Kaiser window over |t| / half in a table, shared by every resampler
	 * at the quality */
	std::shared_ptr<const std::vector<float>> _window;
	/* the last samples heard (as many as the widest filter reaches back) */
	std::vector<Sample> _past;
	/* the past, this cycle's material and what follows it, in that order
	 * (room for the most a cycle moves) */
	std::vector<Sample> _in;
	size_t _most_advance;
	/* the filter of the last cycle's speed: sin and cos of pi j / stretch for
	 * its taps j (room for the widest filter) */
	std::vector<double> _sin, _cos;
	double _made_for;
	size_t _made_half;

	bool _carries_on;
	samplepos_t _expected;
	bool _reverse;

	static std::shared_ptr<const std::vector<float>> window_for (uint32_t quality);
	size_t half_width (samplecnt_t advance, pframes_t nframes) const;
	void interpolate (Sample* dst, size_t avail, samplecnt_t advance, pframes_t nframes);

public:
	/* the straight line between neighbours, which needs nothing kept */
	template <typename At>
	static void linear (Sample* dst, At const& at, size_t avail, samplecnt_t advance, pframes_t nframes)
	{
		const double step = (double) advance / (double) nframes;
		for (pframes_t k = 0; k < nframes; ++k) {
			const double pos = k * step;
			const size_t i = (size_t) pos;
			if (i >= avail) {
				dst[k] = 0.f;
				continue;
			}
			const float s0 = at (i);
			const float s1 = i + 1 < avail ? at (i + 1) : s0;
			dst[k] = s0 + (float) (pos - (double) i) * (s1 - s0);
		}
	}
};

} /* namespace VELMOR */
