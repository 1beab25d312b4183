/*
 * Shared steps for operations that turn one region into new ones. A run gets empty sources from
 * make_new_sources, writes its material into them and calls finish, which closes them, hands them
 * to the session and puts a region over them in results; add_piece can then cut more regions from
 * the same sources. When a run fails, abandon takes back the sources and discard_results the
 * regions. region_for_timefx stands apart and checks the input of an audio stretch or pitch shift.
 */
#include "velmor/edit/filter.h"

#include "zelt/transmitter.h"
#include "zelt/failed_constructor.h"
#include "zelt/compose.h"

#include "velmor/edit/timefx_request.h"
#include "velmor/media/audiofilesource.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/midi_source.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/session_media.h"
#include "velmor/media/source_factory.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"

using namespace VELMOR;
using ZELT::string_compose;
using Temporal::timecnt_t;
using Temporal::timepos_t;

int
Filter::make_new_sources (std::shared_ptr<Region> region, Region::SourceList& nsrcs, std::string const& suffix)
{
	const uint32_t n = region->n_channels ();
	std::string base = region->name ();
	// A region "Kick" with the suffix "stretch" gives the base name "Kick-stretch".
	if (!suffix.empty ()) {
		base += "-" + suffix;
	}
	// Sources are added in channel order, so nsrcs[c] is the one to write channel c into.
	for (uint32_t c = 0; c < n; ++c) {
		std::shared_ptr<Source> s;
		if (region->data_type () == DataType::AUDIO) {
			const std::string path = _session.new_audio_source_path (base, n, c, false);
			if (path.empty ()) {
				ZELT::error << string_compose ("no free file name for \"%1\" in the session's sound folder", base) << ZELT::endmsg;
				// Sources of earlier channels are already in the list, so a failure at channel 1
				// must take back channel 0 as well.
				abandon (nsrcs);
				return -1;
			}
			try {
				s = SourceFactory::createWritable (DataType::AUDIO, _session, path, _session.sample_rate (), false);
			} catch (failed_constructor&) {
				ZELT::error << string_compose ("cannot make \"%1\": %2", path, SndFileSource::last_open_error ()) << ZELT::endmsg;
				abandon (nsrcs);
				return -1;
			}
		} else {
			const std::string path = _session.media ().new_midi_source_path (legalize_for_path (base));
			if (path.empty ()) {
				abandon (nsrcs);
				return -1;
			}
			try {
				s = SourceFactory::createWritable (DataType::MIDI, _session, path, _session.sample_rate (), false);
			} catch (failed_constructor&) {
				abandon (nsrcs);
				return -1;
			}
		}
		nsrcs.push_back (s);
	}
	return 0;
}

void
Filter::abandon (Region::SourceList& nsrcs)
{
	// Marking comes before the clear, which drops the list's references and leaves the caller an
	// empty list.
	for (std::shared_ptr<Source> const& s : nsrcs) {
		s->mark_for_remove ();
	}
	nsrcs.clear ();
}

void
Filter::discard_results ()
{
	for (std::shared_ptr<Region> const& r : results) {
		RegionFactory::map_remove (r);
	}
	results.clear ();
}

int
Filter::finish (std::shared_ptr<Region> region, Region::SourceList& nsrcs, std::string const& suffix, timepos_t const* position)
{
	if (nsrcs.empty ()) {
		return -1;
	}
	for (std::shared_ptr<Source> const& s : nsrcs) {
		s->mark_streaming_write_completed ();
		s->set_natural_position (region->position ());
		// Both flags go off before the session gets the source, so a kept result does not count as
		// removable.
		s->set_flag (Source::Removable, false);
		s->set_flag (Source::RemovableIfEmpty, false);
		_session.add_source (s);
		if (s->type () == DataType::AUDIO) {
			SourceFactory::setup_peakfile (s, false);
		}
	}
	// The first source's length stands for all of them, so a run must write the same number of
	// samples to each channel.
	const samplecnt_t len = nsrcs.front ()->length ().samples ();
	if (len <= 0) {
		abandon (nsrcs);
		return -1;
	}
	/* the whole of the new files, as the region list shows them */
	RegionFactory::ensure_whole_file_region (nsrcs, RegionFactory::region_name (region->name () + (suffix.empty () ? "" : "-" + suffix)));
	std::shared_ptr<Region> r = add_piece (region, nsrcs, 0, len, position ? position->samples () : region->position_sample (),
	                                       RegionFactory::region_name (region->name (), false));
	return r ? 0 : -1;
}

std::shared_ptr<Region>
Filter::add_piece (std::shared_ptr<Region> region, Region::SourceList const& nsrcs, samplepos_t start, samplecnt_t length, samplepos_t position,
                   std::string const& name)
{
	ZELT::PropertyList plist = region->derive_properties (false, true);
	// The old start and length refer to the old source; the new ones count from the beginning of
	// the new files.
	plist.add (Properties::start, timepos_t (start));
	plist.add (Properties::length, timecnt_t (length, timepos_t (position)));
	Region::override_property (plist, Properties::name, name);
	Region::override_property (plist, Properties::whole_file, false);
	std::shared_ptr<Region> r = RegionFactory::create (nsrcs, plist, true);
	// A region that could not be created is returned as null but not added, so results holds no
	// null entries.
	if (r) {
		r->set_name (name);
		r->set_position (timepos_t (position));
		results.push_back (r);
	}
	return r;
}

std::shared_ptr<AudioRegion>
Filter::region_for_timefx (std::shared_ptr<Region> const& r, TimeFXRequest const& request)
{
	std::shared_ptr<AudioRegion> region = std::dynamic_pointer_cast<AudioRegion> (r);
	if (!region || region->n_channels () == 0) {
		return std::shared_ptr<AudioRegion> ();
	}
	const double tfrac = request.time_fraction.to_double ();
	const double pfrac = request.pitch_fraction;
	// The ranges are tested in the positive and then negated, so that NaN, for which each
	// comparison is false, is refused too. Exactly 0 and exactly 1000 are also refused.
	if (!(tfrac > 0.0 && tfrac < 1000.0) || !(pfrac > 0.0 && pfrac < 1000.0)) {
		ZELT::error << "a stretch or pitch shift was asked for with a ratio that is not usable" << ZELT::endmsg;
		return std::shared_ptr<AudioRegion> ();
	}
	return region;
}
