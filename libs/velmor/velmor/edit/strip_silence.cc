/*
 * Splits a region at its silences into new regions over the same material. audible_pieces turns
 * the silences into the stretches to keep, in timeline samples, and run creates a region for each,
 * with a name, a place and its own fades. The results are in time order; a return of 0 with no
 * results can mean that there was nothing to cut.
 */
#include "velmor/edit/strip_silence.h"

#include <algorithm>

#include "velmor/media/audioregion.h"
#include "velmor/media/region_factory.h"

using namespace VELMOR;
using Temporal::timecnt_t;
using Temporal::timepos_t;

StripSilence::Silences
StripSilence::audible_pieces (samplepos_t pos, samplecnt_t len, Silences const& silences)
{
	Silences quiet;
	for (auto const& s : silences) {
		const samplepos_t a = std::max (s.first, pos);
		const samplepos_t b = std::min (s.second, pos + len);
		if (b > a) {
			quiet.emplace_back (a, b);
		}
	}
	// The sweep needs the silences by start, and copes with overlaps: for [100, 200) with silences
	// [50, 120), [150, 160) and [155, 170), it keeps [120, 150) and [170, 200).
	std::sort (quiet.begin (), quiet.end ());
	Silences pieces;
	samplepos_t at = pos;
	for (auto const& q : quiet) {
		if (q.first > at) {
			pieces.emplace_back (at, q.first);
		}
		at = std::max (at, q.second);
	}
	if (at < pos + len) {
		pieces.emplace_back (at, pos + len);
	}
	return pieces;
}

int
StripSilence::run (std::shared_ptr<Region> r, ZELT::Progress* progress)
{
	results.clear ();
	std::shared_ptr<AudioRegion> region = std::dynamic_pointer_cast<AudioRegion> (r);
	if (!region) {
		return -1;
	}
	auto i = _silences.find (r);
	if (i == _silences.end () || i->second.empty ()) {
		return 0;
	}
	const samplepos_t pos = region->position_sample ();
	const Silences pieces = audible_pieces (pos, region->length_samples (), i->second);
	if (pieces.empty () || (pieces.size () == 1 && pieces.front ().first == pos && pieces.front ().second == pos + region->length_samples ())) {
		/* all silent, or no silence inside the region after all */
		return 0;
	}
	/* thousands of pieces (speech, a long take) are made one by one: said
	 * as it goes, so that the window showing it goes on answering */
	size_t made = 0;
	/* named together: one look through the session's regions, not one a piece */
	const std::vector<std::string> names = RegionFactory::region_names (region->name (), pieces.size ());
	size_t index = 0;
	for (auto const& p : pieces) {
		// Advanced before the piece can be skipped, so names stay matched to pieces.
		std::string const& name = names[index++];
		if (progress && (made++ % 64) == 0) {
			progress->set_progress ((float) made / (float) pieces.size ());
		}
		ZELT::PropertyList plist = region->derive_properties (false, true);
		// With the region at 48000 and its start at 1000, a piece from 50000 starts at 3000.
		plist.add (Properties::start, timepos_t (region->start_sample () + (p.first - pos)));
		plist.add (Properties::length, timecnt_t (p.second - p.first, timepos_t (p.first)));
		Region::override_property (plist, Properties::whole_file, false);
		std::shared_ptr<AudioRegion> piece = std::dynamic_pointer_cast<AudioRegion> (RegionFactory::create (region, plist, true));
		if (!piece) {
			continue;
		}
		piece->set_name (name);
		piece->set_position (timepos_t (p.first));
		// Half the piece at most, so that the two fades do not overlap: 100 samples with a fade of
		// 64 get 50. The floor of 1 below serves a piece of a single sample.
		const samplecnt_t fade = std::min<samplecnt_t> (_fade_length, (p.second - p.first) / 2);
		piece->set_fade_in_active (true);
		piece->set_fade_out_active (true);
		piece->set_fade_in_length (std::max<samplecnt_t> (fade, 1));
		piece->set_fade_out_length (std::max<samplecnt_t> (fade, 1));
		results.push_back (piece);
	}
	if (progress) {
		progress->set_progress (1.f);
	}
	return 0;
}
