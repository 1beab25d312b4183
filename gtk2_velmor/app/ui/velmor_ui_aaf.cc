/* The application object's AAF import: an AAF interchange file becomes a new
 * saved session, a track per AAF track, every clip's audio imported (embedded
 * audio extracted first, into a media cache folder of its own) and placed
 * with its gain, gain automation, fades, crossfades and mute, the markers,
 * the session range and the timecode format. Runs on the dummy backend when
 * no engine runs, and leaves the engine as it found it. */

#include <cerrno>
#include <cstring>
#include <iostream>
#include <map>
#include <set>
#include <memory>
#include <vector>

#include <glib.h>
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "aaf/aaf_iface.h"

#include "zelt/compose.h"
#include "zelt/file_utils.h"
#include "zelt/transmitter.h"

#include "zedor2ezu/actions.h"

#include "noktal/control_list.h"

#include "velmor/backend/audio_backend.h"
#include "velmor/backend/audioengine.h"
#include "velmor/config/session_configuration.h"
#include "velmor/control/automation_list.h"
#include "velmor/media/audioregion.h"
#include "velmor/media/import_status.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/source_factory.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/stripable.h"
#include "velmor/mixer/track.h"
#include "velmor/plugins/plugin_manager.h"
#include "velmor/session/location.h"
#include "velmor/session/recent_sessions.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"

#include "text/i18n.h"

#include "program/session_names.h"
#include "app/ui/velmor_ui.h"

using namespace AAF;
using namespace VELMOR;
using std::string;
using Temporal::timecnt_t;
using Temporal::timepos_t;
using ZELT::string_compose;

namespace {

const char* const dummy_backend_name = "None (Dummy)";

/* What has to be undone on every way out of an import, whichever it is: the
 * reader released, the media cache removed, a half-built session closed and
 * its folder removed, the engine put back on the backend it had. */
struct AAFImportGuard {
	AAF_Iface* aafi = nullptr;
	string cache;
	bool switched_backend = false;
	string previous_backend;
	VELMOR_UI* ui = nullptr;
	/* the folder of a session this import made and has not finished */
	string half_built;

	~AAFImportGuard ()
	{
		if (!half_built.empty () && ui) {
			if (ui->session ()) {
				ui->unload_session (false, true);
			}
			if (Glib::file_test (half_built, Glib::FILE_TEST_IS_DIR)) {
				ZELT::remove_directory (half_built, Glib::path_get_dirname (half_built));
			}
			remove_recent_sessions (half_built);
		}
		if (!cache.empty ()) {
			ZELT::remove_directory (cache, Glib::path_get_dirname (cache));
		}
		if (aafi) {
			aafi_release (&aafi);
		}
		if (switched_backend) {
			AudioEngine* engine = AudioEngine::instance ();
			engine->stop (false);
			if (previous_backend.empty ()) {
				engine->drop_backend ();
			} else if (previous_backend != engine->current_backend_name ()) {
				engine->set_backend (previous_backend, "", "");
			}
		}
	}
};

/* the sample format the session's new files get, by the composition's sample size */
bool
sample_format_for (uint16_t bits, SampleFormat& f)
{
	switch (bits) {
	case 32: f = FormatFloat; return true;
	case 24: f = FormatInt24; return true;
	case 16: f = FormatInt16; return true;
	default: return false;
	}
}

double
rational_value (aafRational_t r)
{
	return r.denominator == 0 ? 0.0 : (double) r.numerator / (double) r.denominator;
}

/* the n-th audio track (from 1) in presentation order */
std::shared_ptr<AudioTrack>
nth_audio_track (Session* session, uint32_t n)
{
	std::shared_ptr<RouteList const> routes = session->get_routes ();
	std::vector<std::shared_ptr<Route>> sorted (routes->begin (), routes->end ());
	std::sort (sorted.begin (), sorted.end (), Stripable::Sorter ());
	uint32_t k = 0;
	for (auto const& r : sorted) {
		std::shared_ptr<AudioTrack> t = std::dynamic_pointer_cast<AudioTrack> (r);
		if (t && ++k == n) {
			return t;
		}
	}
	return std::shared_ptr<AudioTrack> ();
}

/* the timecode format of an AAF timecode, by its frame rate, edit rate and
 * drop flag; false when the rate is none the session knows */
bool
timecode_format_for (aafiTimecode const& tc, Timecode::TimecodeFormat& f)
{
	const bool nominal = tc.edit_rate.denominator == 1001;
	switch (tc.fps) {
	case 24:
		f = nominal && tc.edit_rate.numerator == 24000 ? Timecode::timecode_23976 : Timecode::timecode_24;
		return true;
	case 25:
		f = nominal && tc.edit_rate.numerator == 25000 ? Timecode::timecode_24976 : Timecode::timecode_25;
		return true;
	case 30:
		if (nominal && tc.edit_rate.numerator == 30000) {
			f = tc.drop ? Timecode::timecode_2997drop : Timecode::timecode_2997;
		} else {
			f = tc.drop ? Timecode::timecode_30drop : Timecode::timecode_30;
		}
		return true;
	case 60:
		f = nominal && tc.edit_rate.numerator == 60000 ? Timecode::timecode_5994 : Timecode::timecode_60;
		return true;
	default:
		return false;
	}
}

FadeShape
fade_shape (aafiTransition const* t)
{
	return (t->flags & AAFI_INTERPOL_MASK) == AAFI_INTERPOL_LINEAR ? FadeLinear : FadeConstantPower;
}

/* A damaged file can give a clip or marker any time at all: whatever lies further
 * from zero than a week at the session's rate is not a place on a timeline, and
 * refusing it keeps the sums of positions and offsets below far from overflowing. */
bool
on_timeline (samplepos_t v, samplecnt_t rate)
{
	const samplepos_t week = rate * 7 * 24 * 3600;
	return v > -week && v < week;
}

} // namespace

void
VELMOR_UI::aaf_import_log_callback (aafLog* log, void*, int lib, int type, const char* srcfile, const char* srcfunc, int lineno, const char* msg, void* user)
{
	/* the text joins the channel's pending text: it goes out with the
	 * channel's next complete message */
	ZELT::Transmitter* channel = nullptr;
	switch (type) {
	case VERB_ERROR: channel = &ZELT::error; break;
	case VERB_WARNING: channel = &ZELT::warning; break;
	case VERB_SUCCESS: channel = &ZELT::info; break;
	default: break;
	}
	if (type == VERB_ERROR && user && msg) {
		/* the reader's reason, for the message the user is shown */
		static_cast<VELMOR_UI*> (user)->_aaf_reader_error = msg;
	}
	if (channel) {
		if (lib != DEBUG_SRC_ID_TRACE && lib != DEBUG_SRC_ID_DUMP) {
			*channel << string_compose ("[libaaf] %1:%2 in %3(): ", srcfile ? srcfile : "", lineno, srcfunc ? srcfunc : "");
		}
		*channel << msg;
		if (lib != DEBUG_SRC_ID_DUMP) {
			*channel << "\n";
		}
	}
	log->_msg_pos = 0;
}

int
VELMOR_UI::new_session_from_aaf (string const& aaf_file, string const& target_dir, string& path, string& snap_name)
{
	/* (callers may pass one string as the file and as the name to fill in) */
	const string aaf = aaf_file;

	/* an AAF file by its suffix, and a file at all */
	if (!path_is_aaf_file (aaf) || !Glib::file_test (aaf, Glib::FILE_TEST_IS_REGULAR)) {
		return 1;
	}

	AAFImportGuard guard;
	guard.ui = this;
	_aaf_failure.clear ();
	_aaf_reader_error.clear ();
	/* every failure is logged, and kept for the message the caller shows */
	auto failed = [this] (string const& why) {
		ZELT::error << why << ZELT::endmsg;
		_aaf_failure = why;
		return -1;
	};

	/* the file is read before anything else happens: a damaged one leaves the
	 * current session open */
	guard.aafi = aafi_alloc (nullptr);
	AAF_Iface* aafi = guard.aafi;
	if (!aafi) {
		return failed (_("AAF: Could not init AAF library."));
	}
	aafi_set_option_int (aafi, "trace", 1);
	aafi_set_option_int (aafi, "protools", 3);
	aafi_set_debug (aafi, VERB_DEBUG, 0, nullptr, &VELMOR_UI::aaf_import_log_callback, this);
	if (aafi_load_file (aafi, aaf.c_str ())) {
		failed (_("AAF: Could not load AAF file."));
		/* the reader says why: that is what the user needs to hear */
		if (!_aaf_reader_error.empty ()) {
			_aaf_failure = _aaf_reader_error;
		}
		return -1;
	}

	if (_session && unload_session (false, false)) {
		return 1;
	}

	snap_name = legalize_for_universal_path (ZELT::basename_nosuffix (aaf));
	path = Glib::build_filename (target_dir, snap_name);
	if (Glib::file_test (path, Glib::FILE_TEST_EXISTS)) {
		string const why = string_compose (_("AAF: Destination '%1' already exists."), path);
		snap_name.clear ();
		path.clear ();
		return failed (why);
	}

	GError* err = nullptr;
	gchar* cache = g_dir_make_tmp ("aaf-cache-XXXXXX", &err);
	if (!cache) {
		string const why = string_compose (_("AAF: Could not prepare media cache: %1"), err ? err->message : strerror (errno));
		if (err) {
			g_error_free (err);
		}
		return failed (why);
	}
	guard.cache = ZELT::canonical_path (cache);
	g_free (cache);

	AudioEngine* engine = AudioEngine::instance ();
	if (!engine->running ()) {
		guard.previous_backend = engine->current_backend_name ();
		guard.switched_backend = true;
		if (std::shared_ptr<AudioBackend> b = engine->set_backend (dummy_backend_name, "", "")) {
			/* at the composition's rate, so that its audio comes in as it is */
			if (aafi->Audio->samplerate) {
				b->set_sample_rate (aafi->Audio->samplerate);
			}
			engine->start (false);
		}
		PluginManager::instance ().refresh (true);
		if (engine->running ()) {
			attach_to_engine ();
		}
		if (!engine->running ()) {
			return failed (_("AAF: Could not start [dummy] engine for AAF import ."));
		}
	}

	BusProfile bus_profile;
	bus_profile.master_out_channels = 2;
	guard.half_built = path;
	build_session_stage_two (path, snap_name, string (), bus_profile, false, Temporal::AudioTime, aafi->Audio->samplerate);
	if (!_session) {
		snap_name.clear ();
		path.clear ();
		return failed (_("AAF: Could not create new session for AAF import ."));
	}

	/* nothing is saved while the tracks are made, and saved once at the end */
	std::unique_ptr<Session::StateProtector> protect (new Session::StateProtector (_session));

	SampleFormat format;
	if (sample_format_for (aafi->Audio->samplesize, format)) {
		_session->config.set_native_file_data_format (format);
	}

	/* Positions and lengths in samples at the session's rate: the rate the
	 * audio is imported at. The session was made at the composition's rate
	 * when the engine could run at it. */
	aafRational_t samplerate = { (int32_t) _session->nominal_sample_rate (), 1 };
	const samplecnt_t rate = _session->nominal_sample_rate ();
	samplepos_t offset = aafi_convertUnit (aafi->compositionStart, &aafi->compositionStart_editRate, &samplerate);
	if (!on_timeline (offset, rate)) {
		ZELT::warning << _("AAF: the composition's start time is impossible: the composition is placed at zero.") << ZELT::endmsg;
		offset = 0;
	}

	const uint32_t master_inputs = _session->master_out () ? _session->master_out ()->n_inputs ().n_audio () : 2;
	ImportStatus status;
	/* each essence file is imported once, its sources shared by every clip of it */
	std::map<aafiAudioEssenceFile*, SourceList> imported;
	std::set<aafiAudioEssenceFile*> not_extracted;
	std::set<aafiAudioEssenceFile*> not_imported;

	auto label_of = [] (aafiAudioClip* clip) {
		aafiAudioEssenceFile* f = clip->essencePointerList ? clip->essencePointerList->essenceFile : nullptr;
		return f ? f->unique_name : string ();
	};

	/* the sources of one essence file: extracted (when embedded) and
	 * imported on first use; false when it cannot be */
	auto sources_of = [&] (aafiAudioEssenceFile* f, int channel, SourceList*& out) {
		auto known = imported.find (f);
		if (known != imported.end ()) {
			out = &known->second;
			return true;
		}
		if (not_imported.count (f)) {
			return false;
		}
		status.clear ();
		status.current = 1;
		status.total = 1;
		status.quality = SrcBest;
		status.freeze = false;
		status.replace_existing_source = false;
		status.split_midi_channels = false;
		status.import_markers = false;
		status.done = false;
		status.cancel = false;
		status.paths.push_back (f->usable_file_path.empty () ? f->original_file_path : f->usable_file_path);
		ZELT::info << string_compose (_("AAF: Preparing to import clip channel %1 of '%2'"), channel, f->unique_name) << ZELT::endmsg;
		_session->import_files (status);
		status.progress = 1.0;
		if (f->is_embedded && !f->usable_file_path.empty ()) {
			/* the extracted copy has been read: it goes now, not at the end */
			g_unlink (f->usable_file_path.c_str ());
			f->usable_file_path.clear ();
		}
		if (status.cancel.load () && status.current == 1) {
			status.cancel = false;
		}
		if (status.sources.empty ()) {
			not_imported.insert (f);
			return false;
		}
		for (auto const& s : status.sources) {
			SourceFactory::setup_peakfile (s, true);
		}
		/* a region of the whole file, for the region lists */
		ZELT::PropertyList plist;
		plist.add (Properties::start, timepos_t ((samplepos_t) 0));
		plist.add (Properties::length, status.sources.front ()->length ());
		plist.add (Properties::name, f->unique_name);
		plist.add (Properties::layer, 0);
		plist.add (Properties::whole_file, true);
		plist.add (Properties::external, true);
		RegionFactory::create (status.sources, plist, true);
		out = &(imported[f] = status.sources);
		return true;
	};

	aafiAudioTrack* aaf_track;
	AAFI_foreachAudioTrack (aafi, aaf_track)
	{
		std::shared_ptr<AudioTrack> track = nth_audio_track (_session, aaf_track->number);
		if (!track) {
			AudioTrackList made;
			try {
				made = _session->new_audio_track (aaf_track->format, std::max<uint32_t> (2, master_inputs), nullptr, 1, aaf_track->name,
				                                  PresentationInfo::max_order, Normal, true, false);
			} catch (std::exception const& e) {
				ZELT::error << string_compose (_("AAF: Track '%1': %2"), aaf_track->name, e.what ()) << ZELT::endmsg;
			}
			if (made.empty ()) {
				/* the import cannot go on: the half-built session goes (the guard) */
				snap_name.clear ();
				path.clear ();
				return failed (_("AAF: Could not create new audio track."));
			}
			track = made.front ();
		}

		aafiTimelineItem* item;
		AAFI_foreachTrackItem (aaf_track, item)
		{
			aafiAudioClip* clip = aafi_timelineItemToAudioClip (item);
			if (!clip) {
				continue;
			}
			const string label = label_of (clip);
			if (!clip->essencePointerList) {
				ZELT::error << _("AAF: Clip has no essence.") << ZELT::endmsg;
				continue;
			}

			int failures = 0;
			aafiAudioEssencePointer* ep;
			AAFI_foreachClipEssencePointer (clip, ep)
			{
				aafiAudioEssenceFile* f = ep->essenceFile;
				if (!f) {
					ZELT::error << _("AAF: Audio essence pointer is missing an audio essence file entry") << ZELT::endmsg;
					++failures;
				} else if (f->is_embedded) {
					/* extracted once, for the first clip that plays it */
					const bool ready = imported.count (f) || not_imported.count (f) || !f->usable_file_path.empty () ||
					                   (!not_extracted.count (f) &&
					                    aafi_extractAudioEssenceFile (aafi, f, AAFI_EXTRACT_DEFAULT, guard.cache.c_str (), 0, 0, nullptr, nullptr) >= 0);
					if (!ready) {
						ZELT::error << string_compose (_("AAF: Could not extract audio file '%1' from AAF"), f->unique_name) << ZELT::endmsg;
						not_extracted.insert (f);
						++failures;
					}
				} else if (f->usable_file_path.empty ()) {
					ZELT::error << string_compose (_("AAF: Could not locate external audio file: '%1'"), f->original_file_path) << ZELT::endmsg;
					++failures;
				}
			}
			if (failures) {
				ZELT::error << string_compose (_("AAF: Error parsing audio essence pointerlist '%1'"), label) << ZELT::endmsg;
				continue;
			}

			/* the clip's channels: every channel of each file it plays, or the one it names */
			SourceList sources;
			bool imported_all = true;
			int channel = 0;
			AAFI_foreachClipEssencePointer (clip, ep)
			{
				SourceList* of_file = nullptr;
				if (!sources_of (ep->essenceFile, ++channel, of_file)) {
					imported_all = false;
					break;
				}
				if (ep->essenceChannel == 0) {
					sources.insert (sources.end (), of_file->begin (), of_file->end ());
				} else if (ep->essenceChannel <= of_file->size ()) {
					sources.push_back ((*of_file)[ep->essenceChannel - 1]);
				} else {
					imported_all = false;
					break;
				}
			}
			if (!imported_all) {
				ZELT::error << string_compose (_("AAF: Could not import audio file(s) '%1' to session"), label) << ZELT::endmsg;
				continue;
			}
			if (sources.empty ()) {
				ZELT::error << string_compose (_("AAF: Could not create new region for clip '%1': Region has no source"), label) << ZELT::endmsg;
				continue;
			}
			clip->essencePointerList->user = std::make_shared<SourceList> (sources);

			const samplepos_t pos = aafi_convertUnit (clip->pos, &aaf_track->edit_rate, &samplerate);
			const samplepos_t start = aafi_convertUnit (clip->essence_offset, &aaf_track->edit_rate, &samplerate);
			samplecnt_t length = aafi_getClipLength (aafi, clip, &samplerate, nullptr);
			const samplecnt_t available = sources.front ()->length ().samples ();
			if (!on_timeline (pos, rate) || !on_timeline (start, rate) || !on_timeline (length, rate) || start < 0 || start >= available
			    || length <= 0 || pos + offset < 0) {
				ZELT::error << string_compose (_("AAF: Could not create new region for clip '%1'"), label) << ZELT::endmsg;
				continue;
			}
			if (start + length > available) {
				ZELT::warning << string_compose (_("AAF: Clip '%1' is longer than its audio: it ends where the audio does."), label) << ZELT::endmsg;
				length = available - start;
			}

			ZELT::PropertyList plist;
			plist.add (Properties::start, timepos_t (start));
			plist.add (Properties::length, timecnt_t (length));
			plist.add (Properties::name, label);
			plist.add (Properties::layer, 0);
			plist.add (Properties::whole_file, false);
			plist.add (Properties::external, true);
			std::shared_ptr<AudioRegion> region = std::dynamic_pointer_cast<AudioRegion> (RegionFactory::create (sources, plist, true));

			for (auto const& s : sources) {
				/* where the audio plays: a file played by several clips has the last one's */
				s->set_natural_position (timepos_t (pos + offset));
			}
			if (!region) {
				ZELT::error << string_compose (_("AAF: Could not create new region for clip '%1'"), label) << ZELT::endmsg;
				continue;
			}
			track->playlist ()->add_region (region, timepos_t (pos + offset), 1, false);

			if (clip->gain && (clip->gain->flags & AAFI_AUDIO_GAIN_CONSTANT) && !clip->gain->value.empty ()) {
				region->set_scale_amplitude ((gain_t) rational_value (clip->gain->value.front ()));
			}

			if (clip->automation && clip->automation->pts_cnt > 0) {
				aafiAudioGain const& g = *clip->automation;
				std::shared_ptr<AutomationList> env = region->envelope ();
				const samplecnt_t len = region->length ().samples ();
				auto at = [len] (aafRational_t t) {
					const double f = std::min (1.0, std::max (0.0, rational_value (t)));
					return timepos_t ((samplepos_t) (f * (double) len));
				};
				env->freeze ();
				env->clear ();
				if (rational_value (g.time.front ()) > 0) {
					env->add (timepos_t ((samplepos_t) 0), rational_value (g.value.front ()), false, false);
				}
				for (unsigned i = 0; i < g.pts_cnt; ++i) {
					env->add (at (g.time[i]), rational_value (g.value[i]), false, false);
				}
				if (rational_value (g.time.back ()) < 1) {
					env->add (timepos_t (len), rational_value (g.value.back ()), false, false);
				}
				env->thaw ();
				region->set_envelope_active (true);
			}

			aafiTransition* fadein = aafi_getFadeIn (clip);
			aafiTransition* fadeout = aafi_getFadeOut (clip);
			if (aafiTransition* xfade = aafi_timelineItemToCrossFade (clip->timelineItem->prev)) {
				if (fadein) {
					ZELT::warning << _("Clip has both fadein and crossfade : crossfade will be ignored.") << ZELT::endmsg;
				} else {
					fadein = xfade;
				}
			}
			if (fadein) {
				region->set_fade_in (fade_shape (fadein), aafi_convertUnit (fadein->len, &aaf_track->edit_rate, &samplerate));
			}
			if (fadeout) {
				region->set_fade_out (fade_shape (fadeout), aafi_convertUnit (fadeout->len, &aaf_track->edit_rate, &samplerate));
			}
			if (clip->mute) {
				region->set_muted (true);
			}
		}
	}

	aafiMarker* marker;
	AAFI_foreachMarker (aafi, marker)
	{
		const samplepos_t at = aafi_convertUnit (marker->start, &marker->edit_rate, &samplerate);
		const samplepos_t to = aafi_convertUnit (marker->start + marker->length, &marker->edit_rate, &samplerate);
		if (!on_timeline (at, rate) || !on_timeline (to, rate)) {
			ZELT::warning << string_compose (_("AAF: marker '%1' lies at an impossible time and is left out."), marker->name) << ZELT::endmsg;
			continue;
		}
		const samplepos_t start = at + offset;
		Location* loc;
		if (marker->length) {
			const samplepos_t end = to + offset;
			loc = new Location (*_session, timepos_t (start), timepos_t (end), marker->name, Location::IsRangeMarker, 0);
		} else {
			loc = new Location (*_session, timepos_t (start), timepos_t (start), marker->name, Location::IsMark, 0);
		}
		_session->locations ()->add (loc, true);
	}

	const samplepos_t range_start = aafi_convertUnit (aafi->compositionStart, &aafi->compositionStart_editRate, &samplerate);
	const samplecnt_t range_length = aafi_convertUnit (aafi->compositionLength, &aafi->compositionLength_editRate, &samplerate);
	if (on_timeline (range_start, rate) && on_timeline (range_length, rate)) {
		_session->maybe_update_session_range (timepos_t (range_start), timepos_t (range_start + range_length));
	}

	if (aafi->Timecode) {
		Timecode::TimecodeFormat tcf;
		if (timecode_format_for (*aafi->Timecode, tcf)) {
			_session->config.set_timecode_format (tcf);
		} else {
			ZELT::error << string_compose (_("Unknown AAF timecode fps : %1 (%2/%3)."), aafi->Timecode->fps, aafi->Timecode->edit_rate.numerator,
			                               aafi->Timecode->edit_rate.denominator)
			            << ZELT::endmsg;
		}
	}

	try {
		if (Glib::RefPtr<Gtk::Action> zoom = ActionManager::get_action ("Editor", "zoom-to-session", true)) {
			zoom->activate ();
		}
	} catch (ActionManager::MissingActionException const& e) {
		std::cerr << "MissingActionException: " << e.what () << std::endl;
	}

	status.done = true;
	protect.reset ();
	if (_session->save_state ("", false, false, false, false, false)) {
		/* a session that is not saved is no session made */
		string const why = string_compose (_("AAF: Could not save the new session in '%1'."), path);
		snap_name.clear ();
		path.clear ();
		return failed (why);
	}
	guard.half_built.clear ();
	return 0;
}
