/*
 * Turns a file path into a region, by a MIDI or an audio route. Existence is checked first, then
 * MIDI validity; whatever is not valid MIDI is tried as audio. The MIDI route makes one source,
 * the audio route one per channel, and both end in a property list handed to the region factory.
 * The audio route changes a static peak-file flag while it makes its sources and puts it back
 * before it returns.
 */
#include "audition/audition_region.h"

#include <cerrno>
#include <cstring>

#include <glibmm/fileutils.h>

#include "zelt/compose.h"
#include "zelt/failed_constructor.h"
#include "zelt/transmitter.h"

#include "velmor/media/audiofilesource.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/smf_source.h"
#include "velmor/media/source_factory.h"
#include "velmor/media/src_file_source.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"

#include "text/i18n.h"

using namespace VELMOR;

// `quality` counts only for audio at another rate than the session's; MIDI and audio at the
// session's rate ignore it.
std::shared_ptr<Region>
audition_region_for_file (Session& session, std::string const& path, SrcQuality quality)
{
	if (!Glib::file_test (path, Glib::FILE_TEST_EXISTS)) {
		// file_test yields only yes or no, so the reason shown is the fixed text for a missing
		// file.
		ZELT::warning << ZELT::string_compose (_("Could not read file: %1 (%2)."), path, strerror (ENOENT)) << ZELT::endmsg;
		return std::shared_ptr<Region> ();
	}
	if (SMFSource::valid_midi_file (path)) {
		std::shared_ptr<Source> src;
		try {
			src = SourceFactory::createExternal (DataType::MIDI, session, path, 0, Source::Flag (0), false, false);
		} catch (failed_constructor&) {
		}
		// One test covers two failures: after an exception src is still null, and a source of
		// another type fails the cast.
		if (!std::dynamic_pointer_cast<SMFSource> (src)) {
			ZELT::error << _("Could not access soundfile: ") << path << ZELT::endmsg;
			return std::shared_ptr<Region> ();
		}
		ZELT::PropertyList plist;
		plist.add (Properties::start, Temporal::timepos_t (Temporal::Beats ()));
		plist.add (Properties::length, src->length ());
		plist.add (Properties::name, region_name_from_path (src->name (), false, false, 0, 0));
		plist.add (Properties::layer, 0);
		return RegionFactory::create (src, plist, false);
	}

	/* the file as it is now, not as it was last shown */
	SoundFileInfo info;
	std::string err;
	if (!AudioFileSource::get_soundfile_info (path, info, err)) {
		ZELT::error << ZELT::string_compose (_("Cannot get info from audio file %1 (%2)"), path, err) << ZELT::endmsg;
		return std::shared_ptr<Region> ();
	}
	// The flag is static, so it outlives this call; the previous value is kept, as it may already
	// have been false.
	const bool old_build = AudioSource::_build_peakfiles;
	AudioSource::_build_peakfiles = false;
	Region::SourceList srcs;
	for (uint16_t n = 0; n < info.channels; ++n) {
		std::shared_ptr<AudioFileSource> afs;
		try {
			afs = std::dynamic_pointer_cast<AudioFileSource> (SourceFactory::createExternal (DataType::AUDIO, session, path, n, Source::NoPeakFile, false, false));
		} catch (failed_constructor&) {
			afs.reset ();
		}
		if (!afs) {
			ZELT::error << _("Could not access soundfile: ") << path << ZELT::endmsg;
			AudioSource::_build_peakfiles = old_build;
			return std::shared_ptr<Region> ();
		}
		if (afs->sample_rate () != session.nominal_sample_rate ()) {
			/* another rate: converted while it plays */
			srcs.push_back (std::shared_ptr<Source> (new SrcFileSource (session, afs, quality)));
		} else {
			srcs.push_back (afs);
		}
	}
	AudioSource::_build_peakfiles = old_build;
	// A file reporting zero channels skips the loop and ends here, so front () below never meets
	// an empty list.
	if (srcs.empty ()) {
		return std::shared_ptr<Region> ();
	}
	ZELT::PropertyList plist;
	plist.add (Properties::start, Temporal::timepos_t ((samplepos_t) 0));
	plist.add (Properties::length, srcs.front ()->length ());
	plist.add (Properties::name, region_name_from_path (path, false, false, 0, 0));
	plist.add (Properties::layer, 0);
	return RegionFactory::create (srcs, plist, false);
}
