/*
 * Mixes the audio regions of a playlist into sample buffers and sets region fades from time
 * ranges. The sample-based and the timeline-based reads all end in read_layers, which collects the
 * regions under the range, orders them by layer and lets each one mix itself into the output. The
 * region lock is held for the whole of that work, because the list of hits is a shared member
 * holding plain pointers.
 */
#include <algorithm>
#include <vector>

#include "zelt/failed_constructor.h"
#include "zelt/xml.h"

#include "velmor/media/audio_playlist.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/midi_region.h"
#include "velmor/session/session.h"
#include "velmor/media/session_media.h"

using namespace VELMOR;
using namespace Temporal;

AudioPlaylist::AudioPlaylist (Session& s, std::string const& name, bool hidden)
	: Playlist (s, name, DataType::AUDIO, hidden)
{
}

AudioPlaylist::AudioPlaylist (Session& s, XMLNode const& node, bool hidden)
	: Playlist (s, node, DataType::AUDIO, hidden)
{
}

AudioPlaylist::AudioPlaylist (std::shared_ptr<const AudioPlaylist> other, std::string const& name, bool hidden)
	: Playlist (other, name, hidden)
{
}

AudioPlaylist::AudioPlaylist (std::shared_ptr<const AudioPlaylist> other, timepos_t const& start, timecnt_t const& cnt, std::string const& name, bool hidden)
	: Playlist (other, start, cnt, name, hidden)
{
}

uint32_t
AudioPlaylist::n_channels () const
{
	uint32_t n = 0;
	for (auto const& r : region_list ()) {
		n = std::max (n, r->n_channels ());
	}
	return n;
}

samplecnt_t
AudioPlaylist::read (Sample* dst, Sample* mixdown, float* gain, samplepos_t start, samplecnt_t cnt, uint32_t chan)
{
	// &dst serves as an array of one buffer, so dst[0] receives channel chan.
	return read_layers (&dst, chan, 1, mixdown, gain, start, cnt);
}

samplecnt_t
AudioPlaylist::read (Sample* const* dst, uint32_t nchans, Sample* mixdown, float* gain, samplepos_t start, samplecnt_t cnt)
{
	return read_layers (dst, 0, nchans, mixdown, gain, start, cnt);
}

samplecnt_t
AudioPlaylist::read_layers (Sample* const* dst, uint32_t first_chan, uint32_t nchans, Sample* mixdown, float* gain, samplepos_t start, samplecnt_t cnt)
{
	/* the regions under the range, bottom layer first */
	std::vector<AudioRegion const*>& hits = _hits;
	// Has to come before the first use of hits, which refers to the member _hits; it also keeps
	// the regions behind the raw pointers in place until the mixing is done.
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	hits.clear ();
	const samplepos_t end = start + cnt;
	for (auto const& r : _regions.val ()) {
		const samplepos_t rs = r->position_sample ();
		if (rs >= end) {
			break; /* sorted by position */
		}
		// The range is half open: a region that ends exactly at start has no sample in it.
		if (rs + r->length_samples () <= start || r->muted ()) {
			continue;
		}
		if (AudioRegion const* ar = dynamic_cast<AudioRegion const*> (r.get ())) {
			hits.push_back (ar);
		}
	}
	// Stable, so regions on the same layer keep their order by position.
	std::stable_sort (hits.begin (), hits.end (), [] (AudioRegion const* a, AudioRegion const* b) { return a->layer () < b->layer (); });
	/* the highest region that covers the whole range hides those below it
	 * and leaves no silence to put in first */
	size_t first = hits.size ();
	// With three hits of which only the middle one covers the range, first goes from 3 to 2 and
	// stops; the else branch below makes it 1, and mixing starts with the middle region. If none
	// covers it, first reaches 0, the buffers are cleared and every hit is mixed.
	while (first > 0 && !hits[first - 1]->covers (start, cnt)) {
		--first;
	}
	if (first == 0) {
		for (uint32_t c = 0; c < nchans; ++c) {
			std::fill (dst[c], dst[c] + cnt, 0.f);
		}
	} else {
		--first;
	}
	for (size_t k = first; k < hits.size (); ++k) {
		hits[k]->read_channels_at (dst, first_chan, nchans, mixdown, gain, start, cnt);
	}
	return cnt;
}

timecnt_t
AudioPlaylist::read (Sample* dst, Sample* mixdown, float* gain, timepos_t const& start, timecnt_t const& cnt, uint32_t chan)
{
	const samplecnt_t n = read (dst, mixdown, gain, start.samples (), cnt.samples (), chan);
	return timecnt_t (n, start);
}

void
AudioPlaylist::fade_range (std::list<TimelineRange>& ranges)
{
	std::lock_guard<std::recursive_mutex> lm (_region_lock);
	for (auto const& range : ranges) {
		for (auto const& r : _regions.val ()) {
			std::shared_ptr<AudioRegion> ar = std::dynamic_pointer_cast<AudioRegion> (r);
			if (!ar) {
				continue;
			}
			const timepos_t s = range.start ();
			const timepos_t e = range.end ();
			// For a range of 100 to 200, a region at 150 to 300 takes the start and gets a fade-in
			// of 50; one at 50 to 150 takes the end and gets a fade-out of 50. A region reaching
			// beyond both edges takes neither and is left alone.
			const bool takes_start = r->position () >= s && r->position () < e;
			const bool takes_end = r->end_position () > s && r->end_position () <= e;
			/* a range edge inside the region is where its fade ends (or
			 * begins); a region wholly inside the range has no edge of the
			 * range in it, and keeps the fades it has */
			if (takes_start && !takes_end) {
				ar->set_fade_in_length (r->position ().distance (e).samples ());
			} else if (takes_end && !takes_start) {
				ar->set_fade_out_length (s.distance (r->end_position ()).samples ());
			}
		}
	}
}

