/* Importing files onto the timeline: each file is converted into the
 * session's sound folder by the engine in a worker thread (with progress
 * and cancel), then placed as a region on the row it was dropped on or on
 * a new track of its own, as one undoable step; a MIDI file's tempo map and
 * marks come along when asked. */

#include <thread>

#include <glib/gstdio.h>
#include <glibmm/convert.h>
#include <glibmm/main.h>
#include <glibmm/markup.h>
#include <glibmm/miscutils.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/stock.h>

#include "zelt/compose.h"
#include "zelt/file_utils.h"
#include "zelt/transmitter.h"

#include "noktal/smf.h"
#include "temporal/tempo_map.h"

#include "velmor/media/session_media.h"
#include "velmor/media/audiofilesource.h"
#include "velmor/session/location.h"
#include "velmor/session/session_event.h"
#include "velmor/media/import_status.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/smf_source.h"
#include "velmor/media/source_factory.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"

#include "text/i18n.h"
#include "utils/utils.h"
#include "windows/velmor_message_dialog.h"
#include "editing/context/mouse_cursors.h"
#include "widgets/dialogs.h"

#include "canvas/canvas.h"

#include "editing/editor/editor.h"
#include "editing/editor/editor_cursor.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/context/selection.h"
#include "import/sound_file_omega.h"
#include "plugins/selector/instrument_selector.h"
#include "editing/dialogs/import_progress_window.h"

using namespace VELMOR;
using namespace Temporal;
using namespace Editing;
using ZELT::string_compose;

namespace {

/* The canvas shows the busy cursor for as long as this lives, then the
 * cursor it had before. */
class BusyCanvas
{
public:
	BusyCanvas (VelmorCanvas::GtkCanvas* canvas, Gdk::Cursor* busy)
	        : _window (canvas && canvas->get_window () ? canvas->get_window ()->gobj () : nullptr)
	        , _was (_window ? gdk_window_get_cursor (_window) : nullptr)
	{
		if (_was) {
			gdk_cursor_ref (_was);
		}
		if (_window && busy) {
			gdk_window_set_cursor (_window, busy->gobj ());
		}
	}
	~BusyCanvas ()
	{
		if (_window) {
			gdk_window_set_cursor (_window, _was);
		}
		if (_was) {
			gdk_cursor_unref (_was);
		}
	}

private:
	BusyCanvas (BusyCanvas const&);
	BusyCanvas& operator= (BusyCanvas const&);
	GdkWindow* _window;
	GdkCursor* _was;
};

/* A mark of a MIDI file (a meta event of type 6): its text, and where it
 * lies from the start of the file's material. */
struct SMFMark {
	std::string name;
	Beats offset;
};

std::vector<SMFMark>
smf_marks (std::vector<std::string> const& paths)
{
	std::vector<SMFMark> marks;
	for (std::string const& p : paths) {
		Noktal::SMF smf;
		if (!SMFSource::safe_midi_file_extension (p) || smf.open (p, 1, false) != 0) {
			continue;
		}
		const uint64_t ppqn = std::max<uint64_t> (1, smf.ppqn ());
		for (Noktal::SMF::MarkerAt const& m : smf.markers ()) {
			std::string name = m.text;
			if (!g_utf8_validate (name.c_str (), (gssize) name.size (), nullptr)) {
				/* (texts of older files are mostly Latin-1) */
				name = Glib::convert_with_fallback (name, "UTF-8", "ISO-8859-1");
			}
			marks.push_back (SMFMark { name, Beats::ticks ((int64_t) (m.time_pulses * (uint64_t) Temporal::ticks_per_beat / ppqn)) });
		}
	}
	return marks;
}

/* A message with an OK button that the user answers when it suits: what
 * showed it has already stopped, and the message goes away once answered. */
void
tell_without_waiting (std::string const& text, Gtk::MessageType type)
{
	VelmorMessageDialog* m = new VelmorMessageDialog (text, false, type, Gtk::BUTTONS_OK, false);
	m->signal_response ().connect ([m] (int) { VELMOR_UI_UTILS::delete_when_idle (m); }, true);
	m->show ();
}

} // namespace

void
Editor::do_import (std::vector<std::string> paths, ImportDisposition disposition, ImportMode mode, SrcQuality quality, MidiTrackNameSource mts,
                   MidiTempoMapDisposition mtd, timepos_t& pos, std::shared_ptr<PluginInfo> instrument, std::shared_ptr<Track> track, bool with_markers)
{
	if (!_session) {
		return;
	}
	/* the largest position says that each file goes to its own time */
	const timepos_t not_given = timepos_t::max (pos.time_domain ());
	const bool pos_given = pos != not_given;
	const std::string pgroup_id = Playlist::generate_pgroup_id ();

	if (mtd == SMFTempoUse) {
		/* the first MIDI file that holds tempo data sets the map; the others' are ignored */
		for (std::string const& p : paths) {
			Noktal::SMF smf;
			if (smf.open (p, 1, false) != 0) {
				continue;
			}
			if (smf.num_tempos () > 0) {
				import_smf_tempo_map (smf, pos);
				break;
			}
		}
	}

	current_interthread_info = &import_status;
	import_status.cancel = false;
	import_status.all_done = false;
	import_status.midi_track_name_source = mts;
	uint32_t const nfiles = (uint32_t) paths.size ();

	/* the window comes up with the first file that is imported (not behind
	 * the question about a file the session already holds) and stays until
	 * the last is done */
	std::unique_ptr<ImportProgressWindow> progress;
	auto show_progress = [&] (uint32_t first_file) {
		import_status.current = first_file;
		import_status.total = nfiles;
		if (!progress) {
			progress.reset (new ImportProgressWindow (&import_status, _("Import"), _("Cancel Import")));
		}
	};

	if (disposition == ImportMergeFiles) {
		bool go = true;
		for (std::string const& p : paths) {
			/* (any answer but "Cancel" goes on) */
			if (check_whether_and_how_to_import (p, false) == 2) {
				go = false;
				break;
			}
		}
		if (go) {
			show_progress (1);
			import_sndfiles (paths, disposition, mode, quality, pos, 1, 1, track, pgroup_id, false, with_markers, instrument);
			import_status.clear ();
		}
	} else {
		int nth = 0;
		uint32_t file = 0;
		for (std::string const& p : paths) {
			++file;
			if (import_status.cancel) {
				break;
			}
			if (check_whether_and_how_to_import (p, true) != 1) {
				/* skipped (or the question closed unanswered) */
				continue;
			}
			if (!pos_given) {
				pos = not_given;
			}
			std::vector<std::string> one (1, p);
			/* the window counts this file among all of the import's */
			show_progress (file);
			switch (disposition) {
			case ImportDistinctChannels:
				import_sndfiles (one, disposition, mode, quality, pos, -1, -1, track, pgroup_id, false, with_markers, instrument);
				break;
			case ImportSerializeFiles:
				import_sndfiles (one, disposition, mode, quality, pos, 1, 1, track, pgroup_id, false, with_markers, instrument);
				break;
			case ImportDistinctFiles:
				if (mode == ImportToTrack) {
					track = get_nth_selected_audio_track (nth++);
				}
				import_sndfiles (one, disposition, mode, quality, pos, 1, -1, track, pgroup_id, false, with_markers, instrument);
				break;
			default:
				break;
			}
			/* (keeps a cancel: the next file is not begun) */
			import_status.clear ();
		}
	}
	import_status.all_done = true;
	if (progress) {
		progress->hide ();
	}
}

void
Editor::do_import (std::vector<std::string> const& paths, ImportMode mode, TimeAxisView* onto, timepos_t const& pos)
{
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (onto);
	std::shared_ptr<Track> track = rtv ? rtv->track () : std::shared_ptr<Track> ();
	timepos_t where (pos);
	const ImportDisposition d = (mode == ImportToTrack && track) ? ImportSerializeFiles : ImportDistinctFiles;
	/* new MIDI tracks get the instrument a new track would get */
	std::shared_ptr<PluginInfo> instrument;
	if (mode == ImportAsTrack || mode == ImportAsTrigger) {
		for (std::string const& p : paths) {
			if (SMFSource::safe_midi_file_extension (p)) {
				instrument = default_instrument ();
				break;
			}
		}
	}
	do_import (paths, d, mode, SrcBest, SMFFileAndTrackName, SMFTempoIgnore, where, instrument, track, false);
}

std::shared_ptr<PluginInfo>
Editor::default_instrument () const
{
	InstrumentSelector list (InstrumentSelector::ListForNewTrack);
	return list.selected_instrument ();
}

int
Editor::import_sndfiles (std::vector<std::string> paths, ImportDisposition disposition, ImportMode mode, SrcQuality quality, timepos_t& pos,
                         int target_regions, int target_tracks, std::shared_ptr<Track>& track, std::string const& pgroup_id, bool replace,
                         bool with_markers, std::shared_ptr<PluginInfo> instrument)
{
	/* a save asked for meanwhile waits until the new tracks are complete */
	Session::StateProtector sp (_session);
	import_status.paths = paths;
	import_status.done = false;
	import_status.cancel = import_status.cancel.load ();
	import_status.freeze = false;
	import_status.quality = quality;
	import_status.replace_existing_source = replace;
	import_status.split_midi_channels = (disposition == ImportDistinctChannels);
	import_status.import_markers = with_markers;
	import_status.mode = mode;
	import_status.position = pos;
	import_status.target_regions = target_regions;
	import_status.target_tracks = target_tracks;
	import_status.track = track;
	import_status.replace = replace;

	/* the busy cursor over the canvas while the files come in */
	BusyCanvas busy (get_canvas (), cursors ().wait);

	/* the engine converts and copies in a thread of its own; the window stays alive meanwhile */
	Session* const session = _session;
	std::thread worker ([session, this] () {
		SessionEvent::create_per_thread_pool ("import events", 64);
		session->import_files (import_status);
	});
	while (!import_status.done && !import_status.cancel) {
		gtk_main_iteration_do (false);
		if (!import_status.done && !import_status.cancel) {
			g_usleep (2000);
		}
	}
	/* after a cancel the thread is still waited for */
	while (!import_status.done) {
		gtk_main_iteration_do (false);
		g_usleep (2000);
	}
	worker.join ();

	int result = -1;
	if (!import_status.cancel && !import_status.sources.empty ()) {
		std::vector<std::string> ps (import_status.paths);
		/* where a MIDI file's material starts (without a position given, at the
		 * edit point): its markers are laid out from there */
		const timepos_t start = import_status.position == timepos_t::max (import_status.position.time_domain ())
		                          ? _get_preferred_edit_position (EDIT_IGNORE_NONE, false, false)
		                          : import_status.position;
		result = add_sources (ps, import_status.sources, import_status.position, disposition, import_status.mode, false, target_regions,
		                      target_tracks, track, pgroup_id, instrument);
		pos = import_status.position;
		if (result == 0 && with_markers && mode != ImportAsRegion) {
			/* the files' marks, in beats from where their material starts, so
			 * that they keep to its bars when the tempo changes */
			std::vector<SMFMark> const marks = smf_marks (ps);
			if (!marks.empty ()) {
				Locations* locs = _session->locations ();
				locations_command (_("import markers"), [&] () {
					for (SMFMark const& m : marks) {
						std::string name = m.name;
						if (name.empty ()) {
							locs->next_available_name (name, _("mark"));
						}
						const timepos_t at (start.beats () + m.offset);
						locs->add (new Location (*_session, at, at, name, Location::IsMark, 0), false);
					}
				});
			}
		}
	} else if (!import_status.cancel && !import_status.error.empty ()) {
		VelmorMessageDialog msg (import_status.error);
		msg.run ();
	}

	return result;
}

void
Editor::embed_audio_from_video (std::string path, samplepos_t n, bool lock_to_video)
{
	if (!_session) {
		::g_unlink (path.c_str ());
		return;
	}
	std::vector<std::string> paths (1, path);
	current_interthread_info = &import_status;
	import_status.current = 1;
	import_status.total = (uint32_t) paths.size ();
	import_status.all_done = false;

	ImportProgressWindow progress (&import_status, _("Import"), _("Cancel Import"));

	const std::string pgroup_id = Playlist::generate_pgroup_id ();
	timepos_t pos (n);
	std::shared_ptr<Track> track;
	const int result = import_sndfiles (paths, ImportDistinctFiles, ImportAsTrack, SrcBest, pos, 1, 1, track, pgroup_id, false, false,
	                                    std::shared_ptr<PluginInfo> ());
	import_status.clear ();

	if (result == 0 && track) {
		if (lock_to_video) {
			if (std::shared_ptr<Region> r = track->playlist () ? track->playlist ()->find_next_region (timepos_t (n), End, 0) : std::shared_ptr<Region> ()) {
				r->set_video_locked (true);
			}
		}
		_session->save_state ("", true, false, false, false, false);
	}

	import_status.all_done = true;
	/* the file was only extracted for this import */
	::g_unlink (path.c_str ());
	progress.hide ();
}

int
Editor::check_whether_and_how_to_import (std::string const& path, bool all_or_nothing)
{
	if (_session->count_sources_by_origin (path) == 0) {
		return 1;
	}
	if (import_duplicate_answer) {
		return import_duplicate_answer (path, all_or_nothing);
	}
	const std::string base = Glib::path_get_basename (path);
	std::string text;
	if (all_or_nothing) {
		text = string_compose (_("The session already contains a source file named %1.  Do you want to import %1 as a new file, or skip it?"), base);
	} else {
		text = string_compose (_("The session already contains a source file named %1.  Do you want to import %2 as a new source, or skip it?"), base, base);
	}
	VelmorMessageDialog dialog (text, false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
	dialog.add_button (_("Import"), 1);
	dialog.add_button (all_or_nothing ? _("Skip") : _("Cancel"), 2);
	const int answer = dialog.run ();
	dialog.hide ();
	/* closed from the frame: skipped */
	return answer == 1 ? 1 : 2;
}

void
Editor::import_smf_tempo_map (Noktal::SMF const& smf, timepos_t const& pos)
{
	if (!_session) {
		return;
	}
	std::shared_ptr<TempoMap> file_map = smf.tempo_map ();
	if (!file_map) {
		return;
	}
	TempoMap::WritableSharedPtr wmap = TempoMap::write_copy ();
	/* the file's length, in audio time by its own map */
	const int64_t ppqn = std::max<int64_t> (1, smf.ppqn ());
	const Beats len = Beats::ticks ((int64_t) (smf.duration_pulses () * (uint64_t) Temporal::ticks_per_beat / (uint64_t) ppqn));
	const superclock_t end = file_map->superclock_at (len);
	std::unique_ptr<TempoMapCutBuffer> cb (file_map->copy (superclock_t (0), end));
	if (!cb || cb->empty ()) {
		TempoMap::abort_update ();
		return;
	}
	/* a fresh map (one tempo, one meter) taken over from the start needs nothing restored after it */
	const bool restore_after = !(wmap->n_tempos () == 1 && wmap->n_meters () == 1 && pos.is_zero ());
	wmap->paste (*cb, pos, false, _("import"), restore_after);
	TempoMap::update (wmap);
}

int
Editor::ask_embed_sample_rate (std::string const& path, bool several)
{
	if (embed_rate_answer) {
		return embed_rate_answer (path, several);
	}
	std::vector<std::string> choices;
	std::string text;
	if (several) {
		text = string_compose (_("%1\nThis audiofile's sample rate doesn't match the session sample rate!"), ZELT::short_path (path, 40));
		choices.push_back (_("Cancel entire import"));
		choices.push_back (_("Don't embed it"));
		choices.push_back (_("Embed all without questions"));
	} else {
		text = string_compose (_("%1\nThis audiofile's sample rate doesn't match the session sample rate!"), path);
		choices.push_back (_("Cancel"));
		choices.push_back (_("Embed it anyway"));
	}
	VelmorWidgets::Choice rate_choice (_("Sample Rate"), text, choices, false);
	const int r = rate_choice.run ();
	if (several) {
		switch (r) {
		case 1: return EmbedSkip;
		case 2: return EmbedAll;
		default: return EmbedCancelAll;
		}
	}
	switch (r) {
	case 0: return EmbedSkip;
	case 1: return EmbedAnyway;
	default: return EmbedCancelAll;
	}
}

int
Editor::embed_sndfiles (std::vector<std::string> const& paths, bool several, bool& check_sample_rate, ImportDisposition disposition, ImportMode mode,
                        bool temporary, timepos_t& pos, int target_regions, int target_tracks, std::shared_ptr<Track>& track,
                        std::string const& pgroup_id, std::shared_ptr<PluginInfo> instrument)
{
	Session::StateProtector sp (_session);
	/* opening many channels takes a while: the canvas says so */
	BusyCanvas busy (get_canvas (), cursors ().wait);
	SourceList sources;
	for (std::string const& path : paths) {
		SoundFileInfo info;
		std::string error;
		if (!AudioFileSource::get_soundfile_info (path, info, error)) {
			ZELT::error << string_compose (_("Editor: cannot open file \"%1\", (%2)"), path, error) << endmsg;
			return -3;
		}
		if (!info.seekable) {
			tell_without_waiting (string_compose (_("%1\nThis audiofile cannot be embedded. It must be imported!"), ZELT::short_path (path, 40)),
			                      Gtk::MESSAGE_ERROR);
			return -2;
		}
		if (check_sample_rate && (double) info.samplerate != (double) _session->sample_rate ()) {
			switch (ask_embed_sample_rate (path, several)) {
			case EmbedSkip:
				return -1;
			case EmbedAll:
				check_sample_rate = false;
				break;
			case EmbedAnyway:
				break;
			default:
				return -2;
			}
		}
		for (uint16_t n = 0; n < info.channels; ++n) {
			std::shared_ptr<Source> src = _session->audio_source_by_path_and_channel (path, n);
			if (!src) {
				try {
					src = SourceFactory::createExternal (DataType::AUDIO, *_session, path, n, temporary ? Source::Temporary : Source::Flag (0), true, false);
				} catch (...) {
					src.reset ();
				}
				/* the session lists what it uses: found again by a second
				 * embed, saved, and brought into the folder on request */
				if (src) {
					_session->add_source (src);
					if (!temporary) {
						_session->media ().analyse_new_source (src);
					}
				}
			}
			if (!src) {
				ZELT::error << string_compose (_("could not open %1"), path) << endmsg;
				return -3;
			}
			sources.push_back (src);
			Gtk::Main::iteration (false);
		}
	}
	if (sources.empty ()) {
		return 0;
	}
	return add_sources (paths, sources, pos, disposition, mode, temporary, target_regions, target_tracks, track, pgroup_id, instrument);
}

void
Editor::do_embed (std::vector<std::string> paths, ImportDisposition disposition, ImportMode mode, bool temporary, timepos_t& pos,
                  std::shared_ptr<PluginInfo> instrument, std::shared_ptr<Track> track)
{
	if (!_session) {
		return;
	}
	const timepos_t not_given = timepos_t::max (pos.time_domain ());
	const bool pos_given = pos != not_given;
	const std::string pgroup_id = Playlist::generate_pgroup_id ();
	const bool several = paths.size () > 1;
	bool check_sample_rate = true;

	if (disposition == ImportMergeFiles) {
		embed_sndfiles (paths, several, check_sample_rate, disposition, mode, temporary, pos, 1, 1, track, pgroup_id, instrument);
		return;
	}
	int nth = 0;
	for (std::string const& p : paths) {
		if (!pos_given) {
			pos = not_given;
		}
		std::vector<std::string> one (1, p);
		int r = 0;
		switch (disposition) {
		case ImportDistinctFiles:
			if (mode == ImportToTrack) {
				track = get_nth_selected_audio_track (nth++);
			}
			r = embed_sndfiles (one, several, check_sample_rate, disposition, mode, temporary, pos, 1, -1, track, pgroup_id, instrument);
			break;
		case ImportSerializeFiles:
			r = embed_sndfiles (one, several, check_sample_rate, disposition, mode, temporary, pos, 1, 1, track, pgroup_id, instrument);
			break;
		case ImportDistinctChannels:
			r = embed_sndfiles (one, several, check_sample_rate, disposition, mode, temporary, pos, -1, -1, track, pgroup_id, instrument);
			break;
		default:
			return;
		}
		if (r < -1) {
			/* the whole embed stops */
			return;
		}
	}
}

void
Editor::do_embed (std::vector<std::string> const& paths, ImportMode mode, TimeAxisView* onto, timepos_t const& pos)
{
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (onto);
	std::shared_ptr<Track> track = rtv ? rtv->track () : std::shared_ptr<Track> ();
	timepos_t where (pos);
	const ImportDisposition d = (mode == ImportToTrack && track) ? ImportSerializeFiles : ImportDistinctFiles;
	do_embed (paths, d, mode, false, where, std::shared_ptr<PluginInfo> (), track);
}

void
Editor::external_pt_dialog ()
{
	if (!_session) {
		VelmorMessageDialog msg (_("You can't import a PT session until you have a session loaded."));
		msg.run ();
		return;
	}
	VelmorMessageDialog msg (_("Sessions of that format cannot be read by this program: their file layout is not known to it."));
	msg.run ();
}

namespace {

/* the one import window of the program, made on first use and kept (with
 * the choices made in it) for every later import */
SoundFileOmega* import_window = nullptr;

void
count_selected_tracks (Selection const& sel, uint32_t& audio, uint32_t& midi)
{
	audio = midi = 0;
	for (TimeAxisView* tv : sel.tracks) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (!rtv || !rtv->is_track ()) {
			continue;
		}
		if (std::dynamic_pointer_cast<AudioTrack> (rtv->track ())) {
			++audio;
		} else if (std::dynamic_pointer_cast<MidiTrack> (rtv->track ())) {
			++midi;
		}
	}
}

} // namespace

void
Editor::external_audio_dialog ()
{
	if (!_session) {
		tell_without_waiting (_("You can't import or embed an audiofile until you have a session loaded."), Gtk::MESSAGE_INFO);
		return;
	}
	uint32_t audio = 0, midi = 0;
	count_selected_tracks (*selection, audio, midi);
	if (!::import_window) {
		::import_window = new SoundFileOmega (_("Add Existing Media"), _session, audio, midi, true, Editing::ImportAsTrack);
		/* the choices follow the tracks selected while the window is up */
		selection->TracksChanged.connect ([this] () {
			if (::import_window) {
				uint32_t a = 0, m = 0;
				count_selected_tracks (*selection, a, m);
				::import_window->reset (a, m);
			}
		});
	} else {
		if (::import_window->session () != _session) {
			::import_window->set_session (_session);
		}
		::import_window->reset (audio, midi);
	}
	::import_window->show_all ();
	::import_window->present ();
}

void
Editor::add_external_audio_action (Editing::ImportMode mode)
{
	/* the import window, suggesting what the files become */
	external_audio_dialog ();
	if (::import_window) {
		::import_window->set_mode (mode);
	}
}
