/*
 * Runs an audio region through the stretcher twice, block by block: first to study it, then to
 * process it into new files. The output is cut or padded with silence to exactly the computed
 * length, and finish then makes the region, which gets the old fades and updated stretch and shift
 * factors. A cancel or a failed write abandons the files before a region is made.
 */
#include "velmor/edit/rb_effect.h"

#include <algorithm>
#include <cmath>

#include <rubberband/RubberBandStretcher.h>

#include "zelt/transmitter.h"

#include "velmor/media/audioregion.h"
#include "velmor/session/session.h"

using namespace VELMOR;
using RubberBand::RubberBandStretcher;

// The request is held by reference: it must outlive the effect, and a cancel set on it during a
// run is seen.
RBEffect::RBEffect (Session& s, TimeFXRequest& req, std::string const& suffix)
        : Filter (s)
        , _request (req)
        , _suffix (suffix)
{
}

int
RBEffect::run (std::shared_ptr<Region> r, ZELT::Progress* progress)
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
	const samplepos_t start = region->start_sample ();
	// 48000 samples at a fraction of 1.5 give 72000. The pitch fraction has no part in this
	// length.
	const samplecnt_t out_len = (samplecnt_t) std::llround ((double) len * tfrac);
	if (out_len <= 0) {
		return -1;
	}

	// Asked before each block in both passes, so a cancel waits for at most one block of work.
	auto stopped = [&] () { return _request.cancel.load () || (progress && progress->cancelled ()); };

	RubberBandStretcher::Options options = RubberBandStretcher::OptionProcessOffline | (RubberBandStretcher::Options) _request.opts;
	RubberBandStretcher st ((size_t) _session.sample_rate (), nch, options, tfrac, pfrac);
	const samplecnt_t block = 8192;
	st.setExpectedInputDuration ((size_t) len);
	// No call to study or process below passes more than this many samples.
	st.setMaxProcessSize ((size_t) block);

	std::vector<std::vector<float>> in (nch, std::vector<float> (block));
	std::vector<float*> in_ptrs (nch);
	for (uint32_t c = 0; c < nch; ++c) {
		in_ptrs[c] = in[c].data ();
	}
	auto read_block = [&] (samplecnt_t off, samplecnt_t n) {
		for (uint32_t c = 0; c < nch; ++c) {
			// Cleared first, so that whatever a read leaves unfilled is silence and not the
			// previous block.
			std::fill (in[c].begin (), in[c].begin () + n, 0.f);
			region->audio_source (c)->read (in[c].data (), start + off, n);
		}
	};

	/* the first pass: the stretcher learns the material */
	for (samplecnt_t off = 0; off < len; off += block) {
		if (stopped ()) {
			return -1;
		}
		const samplecnt_t n = std::min (block, len - off);
		read_block (off, n);
		// The last argument marks the final block: 20000 samples go in as 8192, 8192 and 3616, and
		// only the third is marked.
		st.study (in_ptrs.data (), (size_t) n, off + n >= len);
		if (progress) {
			progress->set_progress (0.25f * (float) (off + n) / (float) len);
		}
	}

	Region::SourceList nsrcs;
	// The files are made after the study pass, so a cancel during that pass has none to take away.
	if (make_new_sources (region, nsrcs, _suffix) != 0) {
		return -1;
	}
	std::vector<std::vector<float>> out (nch);
	std::vector<float*> out_ptrs (nch);
	samplecnt_t written = 0;
	bool failed = false;
	auto drain = [&] () {
		// available gives 0 when nothing is ready and -1 once all output has been fetched; both
		// end the loop.
		for (int avail = st.available (); avail > 0 && !failed; avail = st.available ()) {
			for (uint32_t c = 0; c < nch; ++c) {
				out[c].resize (avail);
				out_ptrs[c] = out[c].data ();
			}
			const size_t got = st.retrieve (out_ptrs.data (), (size_t) avail);
			// Output beyond out_len is still fetched, to empty the stretcher, but not written.
			const samplecnt_t keep = std::min<samplecnt_t> ((samplecnt_t) got, out_len - written);
			for (uint32_t c = 0; c < nch && keep > 0; ++c) {
				std::shared_ptr<AudioSource> dst = std::dynamic_pointer_cast<AudioSource> (nsrcs[c]);
				if (!dst || dst->write (out[c].data (), keep) != keep) {
					// A failure is only noted here; the loops stop on the flag and the files are
					// abandoned in one place below.
					failed = true;
				}
			}
			if (keep > 0) {
				written += keep;
			}
		}
	};

	/* the second pass: the stretched material, written as it comes */
	for (samplecnt_t off = 0; off < len && !failed; off += block) {
		if (stopped ()) {
			abandon (nsrcs);
			return -1;
		}
		const samplecnt_t n = std::min (block, len - off);
		read_block (off, n);
		st.process (in_ptrs.data (), (size_t) n, off + n >= len);
		drain ();
		if (progress) {
			progress->set_progress (0.25f + 0.75f * (float) (off + n) / (float) len);
		}
	}
	drain ();
	if (!failed && written < out_len) {
		/* whatever the stretcher kept back: silence, so the length is the one asked for */
		std::vector<float> zeros (std::min<samplecnt_t> (out_len - written, block), 0.f);
		while (written < out_len && !failed) {
			const samplecnt_t n = std::min<samplecnt_t> ((samplecnt_t) zeros.size (), out_len - written);
			for (uint32_t c = 0; c < nch; ++c) {
				std::shared_ptr<AudioSource> dst = std::dynamic_pointer_cast<AudioSource> (nsrcs[c]);
				if (!dst || dst->write (zeros.data (), n) != n) {
					failed = true;
				}
			}
			written += n;
		}
	}
	if (failed) {
		ZELT::error << "a stretched file could not be written" << ZELT::endmsg;
		abandon (nsrcs);
		return -1;
	}
	if (finish (region, nsrcs, _suffix) != 0) {
		return -1;
	}
	// results was emptied at the start and finish has just succeeded, so the front is the region
	// made from these files.
	std::shared_ptr<AudioRegion> result = std::dynamic_pointer_cast<AudioRegion> (results.front ());
	if (result) {
		/* the fades keep their lengths in time */
		result->set_fade_in_length (std::min<samplecnt_t> (region->fade_in_length (), out_len));
		result->set_fade_out_length (std::min<samplecnt_t> (region->fade_out_length (), out_len));
		// The factors multiply: a region already stretched by 2 and now by 1.5 records 3.
		result->set_stretch ((float) (region->stretch () * tfrac));
		result->set_shift ((float) (region->shift () * pfrac));
	}
	return 0;
}
