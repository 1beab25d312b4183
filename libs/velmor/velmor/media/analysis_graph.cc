/*
 * Measures audio offline by reading regions or timeline ranges in blocks, interleaving the
 * channels and passing them to an analyser. Each finished analysis is stored under a unique name,
 * and progress is signalled after each block. Cancelling is noticed between blocks and drops the
 * analysis in hand, while results already stored remain.
 */
#include <algorithm>
#include <vector>

#include "audiographer/analyser.h"
#include "zelt/compose.h"

#include "velmor/media/analysis_graph.h"
#include "velmor/media/audio_playlist.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/audiosource.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

using namespace VELMOR;

namespace {
// Samples per channel in one read; it sizes the buffers and sets how often progress and cancelling
// are handled.
const samplecnt_t block = 8192;
}

AnalysisGraph::AnalysisGraph (Session* s)
	: _session (s)
	, _canceled (false)
	, _samples_read (0)
	, _samples_total (0)
{
}

AnalysisGraph::~AnalysisGraph ()
{
}

void
AnalysisGraph::progress (samplecnt_t n)
{
	_samples_read += n;
	// The total is raised to what has been read, so progress never passes the end even when the
	// total was set too low or left at 0.
	Progress (_samples_read, std::max (_samples_total, _samples_read));
}

void
AnalysisGraph::add_result (std::string name, ExportAnalysisPtr r)
{
	/* the same name twice (two regions alike): keep both */
	if (_results.count (name)) {
		// Counts up to the first free name: a second "Kick" becomes "Kick (2)", a third "Kick
		// (3)".
		for (int n = 2;; ++n) {
			const std::string alt = ZELT::string_compose ("%1 (%2)", name, n);
			if (!_results.count (alt)) {
				name = alt;
				break;
			}
		}
	}
	_results[name] = r;
}

void
AnalysisGraph::analyze_region (std::shared_ptr<AudioRegion> region, bool raw)
{
	if (!region || _canceled.load ()) {
		return;
	}
	const uint32_t nch = region->n_channels ();
	const samplecnt_t len = region->length_samples ();
	if (nch == 0 || len <= 0) {
		return;
	}
	const float rate = _session ? (float) _session->nominal_sample_rate () : 48000.f;
	AudioGrapher::Analyser an (rate, nch, len);
	std::vector<Sample> chan ((size_t) block);
	std::vector<Sample> inter ((size_t) block * nch);
	for (samplecnt_t pos = 0; pos < len; pos += block) {
		if (_canceled.load ()) {
			return;
		}
		// The last block is shorter: a length of 20000 is read as 8192, 8192 and 3616.
		const samplecnt_t n = std::min (block, len - pos);
		for (uint32_t c = 0; c < nch; ++c) {
			// Clears the previous block, so a channel without a source in raw mode is analysed as
			// silence.
			std::fill (chan.begin (), chan.end (), 0.f);
			if (raw) {
				if (std::shared_ptr<AudioSource> src = region->audio_source (c)) {
					// Raw mode reads the source itself, so the region's start within it is added;
					// region->read takes a position relative to the region.
					src->read (chan.data (), region->start_sample () + pos, n);
				}
			} else {
				region->read (chan.data (), pos, n, c);
			}
			for (samplecnt_t i = 0; i < n; ++i) {
				// With 2 channels, sample 3 of channel 1 goes to index 3 * 2 + 1 = 7.
				inter[i * nch + c] = chan[i];
			}
		}
		an.process (inter.data (), n);
		progress (n);
	}
	add_result (region->name (), an.result ());
}

void
AnalysisGraph::analyze_range (std::shared_ptr<Route> route, std::shared_ptr<AudioPlaylist> pl, std::list<TimelineRange> const& ranges)
{
	if (!pl || _canceled.load ()) {
		return;
	}
	/* as many channels as the track has inputs (its playlist's regions fill them) */
	uint32_t nch = route ? route->n_inputs ().n_audio () : 0;
	// Without a route, or with one that has no audio inputs, the widest region in the playlist
	// sets the channel count.
	if (nch == 0) {
		for (auto const& r : pl->region_list ()) {
			nch = std::max (nch, r->n_channels ());
		}
	}
	if (nch == 0) {
		return;
	}
	const float rate = _session ? (float) _session->nominal_sample_rate () : 48000.f;
	std::vector<Sample> chans ((size_t) block * nch);
	std::vector<Sample*> chan_ptrs;
	for (uint32_t c = 0; c < nch; ++c) {
		// Channel c starts at c * 8192 in the one buffer, which must not be resized while these
		// pointers are in use.
		chan_ptrs.push_back (&chans[(size_t) c * block]);
	}
	std::vector<Sample> mix ((size_t) block);
	std::vector<float> gain ((size_t) block);
	std::vector<Sample> inter ((size_t) block * nch);
	for (auto const& range : ranges) {
		const samplepos_t start = range.start ().samples ();
		const samplepos_t end = range.end ().samples ();
		if (end <= start) {
			continue;
		}
		// A new analyser for each range, so ranges are measured separately; empty or reversed ones
		// were skipped above.
		AudioGrapher::Analyser an (rate, nch, end - start);
		for (samplepos_t pos = start; pos < end; pos += block) {
			if (_canceled.load ()) {
				return;
			}
			const samplecnt_t n = std::min<samplecnt_t> (block, end - pos);
			/* every channel in one read of the playlist */
			pl->read (chan_ptrs.data (), nch, mix.data (), gain.data (), pos, n);
			for (uint32_t c = 0; c < nch; ++c) {
				Sample const* chan = chan_ptrs[c];
				for (samplecnt_t i = 0; i < n; ++i) {
					inter[i * nch + c] = chan[i];
				}
			}
			an.process (inter.data (), n);
			progress (n);
		}
		const std::string who = route ? route->name () : pl->name ();
		// The range's bounds in samples are part of the name, which keeps several ranges of one
		// track apart.
		add_result (ZELT::string_compose ("%1 (%2..%3)", who, start, end), an.result ());
	}
}
