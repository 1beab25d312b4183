/*
 * Changes a region's length and pitch separately, in memory, with one vector of samples per
 * channel. run reads the region, has stretch lengthen it by time fraction times pitch fraction,
 * and resamples back to the wanted length when the pitch changes. New sources are made only once
 * all that has succeeded, so a cancel or a resampling error leaves none to abandon. The request is
 * held by reference and must outlive the filter.
 */
#include "velmor/edit/sp_stretch.h"

#include <algorithm>
#include <cmath>

#include <samplerate.h>

#include "zelt/transmitter.h"

#include "velmor/media/audioregion.h"

using namespace VELMOR;

SPStretch::SPStretch (Session& s, TimeFXRequest& req)
        : Filter (s)
        , _request (req)
{
}

bool
SPStretch::stretch (std::vector<std::vector<float>> const& in, double factor, std::vector<std::vector<float>>& out,
                    std::function<bool (float)> const& progress)
{
	const size_t nch = in.size ();
	const int64_t len = nch ? (int64_t) in[0].size () : 0;
	const int64_t out_len = (int64_t) std::llround ((double) len * factor);
	out.assign (nch, std::vector<float> (std::max<int64_t> (out_len, 0), 0.f));
	// Also keeps a factor of 0 from reaching the division by it below.
	if (len == 0 || out_len <= 0) {
		return true;
	}
	const int64_t N = 2048;         /* frame */
	const int64_t Hs = N / 2;       /* output hop */
	const int64_t tol = N / 4;      /* how far a frame may move to fit */
	const int64_t L = N / 2;        /* the stretch compared */
	const double Ha = (double) Hs / factor;

	// One position is chosen from the sum of the channels and used for all of them, which keeps
	// them in step with each other.
	std::vector<float> mono (len, 0.f);
	for (size_t c = 0; c < nch; ++c) {
		for (int64_t i = 0; i < len; ++i) {
			mono[i] += in[c][i];
		}
	}
	auto at = [&] (std::vector<float> const& v, int64_t i) { return i >= 0 && i < len ? v[i] : 0.f; };

	std::vector<float> win (N);
	for (int64_t i = 0; i < N; ++i) {
		win[i] = 0.5f - 0.5f * std::cos (2.0 * M_PI * (double) i / (double) N);
	}
	std::vector<float> wsum (out_len + N, 0.f);
	std::vector<std::vector<float>> acc (nch, std::vector<float> (out_len + N, 0.f));

	int64_t prev = 0;
	const int64_t frames = (out_len + Hs - 1) / Hs + 1;
	/* frames are taken whole from the input: the last one ends at its end */
	const int64_t last_pos = std::max<int64_t> (0, len - N);
	for (int64_t k = 0; k < frames; ++k) {
		const int64_t nominal = std::min (last_pos, (int64_t) std::llround ((double) k * Ha));
		int64_t pos = nominal;
		if (k > 0) {
			/* where the previous frame would have gone on: the best match of it near the nominal place */
			const int64_t target = prev + Hs;
			double best = -1e300;
			// Offset 0 is among those tried and nominal is in range, so there is a candidate for
			// every frame; on a tie, as in silence, the earliest wins.
			for (int64_t d = -tol; d <= tol; d += 2) {
				const int64_t cand = nominal + d;
				if (cand < 0 || cand > last_pos) {
					continue;
				}
				double xy = 0, yy = 1e-9;
				for (int64_t i = 0; i < L; i += 2) {
					const float x = at (mono, target + i);
					const float y = at (mono, cand + i);
					xy += x * y;
					yy += y * y;
				}
				// Dividing by the candidate's own level stops a louder stretch from winning over a
				// better match.
				const double score = xy / std::sqrt (yy);
				if (score > best) {
					best = score;
					pos = cand;
				}
			}
		}
		const int64_t o = k * Hs;
		// The last frame can run past the spare N samples: for 10000 out it starts at 10240 and is
		// cut at 12048.
		for (int64_t i = 0; i < N && o + i < out_len + N; ++i) {
			wsum[o + i] += win[i];
			for (size_t c = 0; c < nch; ++c) {
				acc[c][o + i] += win[i] * at (in[c], pos + i);
			}
		}
		prev = pos;
		if (progress && !progress ((float) (k + 1) / (float) frames)) {
			return false;
		}
	}
	for (size_t c = 0; c < nch; ++c) {
		for (int64_t i = 0; i < out_len; ++i) {
			// Dividing by the summed windows restores the level where just one frame contributes,
			// as in the first half frame.
			out[c][i] = wsum[i] > 1e-3f ? acc[c][i] / wsum[i] : 0.f;
		}
	}
	return true;
}

int
SPStretch::run (std::shared_ptr<Region> r, ZELT::Progress* progress)
{
	results.clear ();
	std::shared_ptr<AudioRegion> region = region_for_timefx (r, _request);
	if (!region) {
		return -1;
	}
	const double tfrac = _request.time_fraction.to_double ();
	const double pfrac = _request.pitch_fraction;
	const uint32_t nch = region->n_channels ();
	const samplecnt_t len = region->length_samples ();
	const samplecnt_t out_len = (samplecnt_t) std::llround ((double) len * tfrac);
	std::vector<std::vector<float>> in (nch, std::vector<float> (len, 0.f));
	for (uint32_t c = 0; c < nch; ++c) {
		region->audio_source (c)->read (in[c].data (), region->start_sample (), len);
	}
	auto go_on = [&] (float f) {
		if (progress) {
			progress->set_progress (f);
		}
		return !(_request.cancel.load () || (progress && progress->cancelled ()));
	};
	std::vector<std::vector<float>> out;
	if (!stretch (in, tfrac * pfrac, out, go_on)) {
		return -1;
	}
	if (pfrac != 1.0) {
		/* played faster by the pitch fraction: back to the length asked for, at the new pitch */
		for (uint32_t c = 0; c < nch; ++c) {
			// At time fraction 1.5 and pitch fraction 2, 48000 samples were stretched to 144000
			// and come back as 72000. The buffer starts as zeros with 16 to spare for rounding, so
			// cutting it to out_len leaves silence where the resampler gave too little.
			std::vector<float> res (out_len + 16, 0.f);
			SRC_DATA d {};
			d.data_in = out[c].data ();
			d.input_frames = (long) out[c].size ();
			d.data_out = res.data ();
			d.output_frames = (long) res.size ();
			d.src_ratio = 1.0 / pfrac;
			d.end_of_input = 1;
			if (src_simple (&d, SRC_SINC_MEDIUM_QUALITY, 1) != 0) {
				return -1;
			}
			res.resize (out_len);
			out[c].swap (res);
		}
	}
	Region::SourceList nsrcs;
	if (make_new_sources (region, nsrcs, "stretch") != 0) {
		return -1;
	}
	for (uint32_t c = 0; c < nch; ++c) {
		std::shared_ptr<AudioSource> dst = std::dynamic_pointer_cast<AudioSource> (nsrcs[c]);
		if (!dst || dst->write (out[c].data (), out_len) != out_len) {
			abandon (nsrcs);
			return -1;
		}
	}
	if (finish (region, nsrcs, "stretch") != 0) {
		return -1;
	}
	if (std::shared_ptr<Region> res = results.front ()) {
		// Multiplied onto the region's own value, so repeated edits accumulate: 1.5 after 2 gives
		// 3.
		res->set_stretch ((float) (region->stretch () * tfrac));
		res->set_shift ((float) (region->shift () * pfrac));
	}
	return 0;
}
