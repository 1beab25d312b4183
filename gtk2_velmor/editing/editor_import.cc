/* Importing files onto the timeline: each file is converted into the
 * session's sound folder by the engine in a worker thread (with progress
 * and cancel), then placed as a region on the row it was dropped on or on
 * a new track of its own, as one undoable step. */

#include <thread>

#include <glibmm/main.h>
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

#include "velmor/media/audiofilesource.h"
#include "velmor/media/import_status.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/media/source_factory.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"

#include "config/i18n.h"
#include "config/velmor_message_dialog.h"
#include "widgets/dialogs.h"

#include "editing/editor.h"
#include "editing/editor_cursor.h"
#include "editing/route_time_axis_view.h"
#include "editing/selection.h"

using namespace VELMOR;
using namespace Temporal;
using ZELT::string_compose;

namespace {

/* A small window showing the import's progress, with a button that
 * cancels it. */
class ImportProgressWindow : public Gtk::Dialog
{
public:
	// Holds the status by reference, so the status must outlive the window; `do_import` declares
	// it first for that reason.
	ImportProgressWindow (ImportStatus& s)
		: Gtk::Dialog (_("Import"), true)
		, status (s)
	{
		label.set_alignment (0, 0.5);
		get_vbox ()->pack_start (label, false, false, 6);
		get_vbox ()->pack_start (bar, false, false, 6);
		Gtk::Button* cancel = add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
		cancel->signal_clicked ().connect ([this] () { status.cancel = true; });
		// Returning true keeps GTK from destroying the window: closing it just asks for a cancel,
		// and the window stays until the import loop has seen the worker finish.
		signal_delete_event ().connect ([this] (GdkEventAny*) { status.cancel = true; return true; });
		set_default_size (400, -1);
		show_all ();
	}

	void update ()
	{
		label.set_text (string_compose (_("Importing file: %1 of %2"), status.current, status.total));
		// Clamped to the range the bar accepts: 1.2 shows as full, -0.1 as empty.
		bar.set_fraction (std::max (0.f, std::min (1.f, status.progress.load ())));
	}

	ImportStatus& status;
	Gtk::Label label;
	Gtk::ProgressBar bar;
};

} // namespace

// Imports the files one after another, each in its own worker thread while this thread keeps the
// progress window alive, and gathers their sources. The timeline is not touched until the loop is
// over, when `place_sources` lays out everything gathered as one undo step.
void
Editor::do_import (std::vector<std::string> const& paths, Editing::ImportMode mode, TimeAxisView* onto, timepos_t const& pos)
{
	if (!_session || paths.empty ()) {
		return;
	}

	ImportStatus status;
	ImportProgressWindow progress (status);

	struct Imported {
		std::string path;
		SourceList sources;
	};
	std::vector<Imported> imported;

	/* one file at a time, so that each file's channels stay together */
	for (std::string const& p : paths) {
		if (status.cancel) {
			break;
		}
		if (check_whether_and_how_to_import (p, true) != 1) {
			/* already in the session and skipped */
			continue;
		}
		status.clear ();
		// Reset before the worker starts; a true left over from the previous file would end the
		// wait below at once.
		status.done = false;
		status.paths.push_back (p);
		status.quality = SrcBest;
		// The worker uses the local `status` by reference, so it has to be joined before the
		// status is reused or goes out of scope.
		std::thread worker ([this, &status] () { _session->import_files (status); });
		/* the window is modal: nothing else of the program runs meanwhile */
		while (!status.done) {
			progress.update ();
			// Pending events are handled here so that the cancel button works and the window
			// redraws; `done` is checked again between events so that a steady stream of them does
			// not delay the end.
			while (Gtk::Main::events_pending () && !status.done) {
				Gtk::Main::iteration (false);
			}
			// 10000 microseconds, so the loop wakes at most about 100 times a second instead of
			// spinning.
			g_usleep (10000);
		}
		// Joined before the sources and the error are read, so the worker can no longer be writing
		// them. A thread still joinable at its destruction would end the program.
		worker.join ();
		// A file that gives no sources stops the loop, and later files are not tried. If the
		// second of three fails without a cancel, the first is still placed.
		if (status.cancel || status.sources.empty ()) {
			if (!status.error.empty ()) {
				VelmorMessageDialog msg (status.error);
				msg.run ();
			}
			break;
		}
		Imported i;
		i.path = p;
		// Kept apart from the status, which is cleared for the next file.
		i.sources = status.sources;
		imported.push_back (i);
	}
	progress.hide ();

	// A cancel drops the files already converted as well: none of them reaches the timeline.
	if (imported.empty () || status.cancel) {
		return;
	}

	std::vector<std::pair<std::string, SourceList>> files;
	for (Imported const& i : imported) {
		files.push_back (std::make_pair (i.path, i.sources));
	}
	place_sources (files, mode, onto, pos, false);
}

// Makes a whole-file region for each file and, unless just the region is wanted, puts a copy of it
// on a track. Shared by import and embed, which differ here in the undo name and in the `import`
// and `external` properties. Each source list must hold at least one source, because its front is
// read unchecked; both callers leave out empty lists.
void
Editor::place_sources (std::vector<std::pair<std::string, SourceList>> const& files, Editing::ImportMode mode, TimeAxisView* onto, timepos_t const& pos, bool external)
{
	if (files.empty ()) {
		return;
	}
	struct Imported {
		std::string path;
		SourceList sources;
	};
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (onto);
	// From here each file is left by `continue` and not by a return, so that the commit at the end
	// closes the undo step.
	_session->begin_reversible_command (external ? _("embed") : _("import"));
	timepos_t where = pos;
	for (auto const& f : files) {
		Imported i { f.first, f.second };
		std::shared_ptr<Source> first = i.sources.front ();
		ZELT::PropertyList plist;
		plist.add (Properties::start, timepos_t ());
		// The first source's length stands for the whole file, whatever the number of channels.
		plist.add (Properties::length, first->length ());
		plist.add (Properties::name, region_name_from_path (i.path, false));
		plist.add (Properties::whole_file, true);
		plist.add (Properties::import, !external);
		plist.add (Properties::external, external);
		std::shared_ptr<Region> whole = RegionFactory::create (i.sources, plist, true);
		/* the region on the timeline is a copy of the whole-file one */
		std::shared_ptr<Region> region = RegionFactory::create (whole, false);
		if (!region) {
			continue;
		}

		if (mode == Editing::ImportAsRegion) {
			/* the whole-file region in the region list is all */
			continue;
		}
		std::shared_ptr<Track> track;
		// Without a row that has a track, `ImportToTrack` falls through to a new track, as any
		// other placing mode does.
		if (mode == Editing::ImportToTrack && rtv && rtv->track ()) {
			track = rtv->track ();
		} else {
			const std::string name = Glib::path_get_basename (region->name ());
			// The source count is passed on: a two-channel file embedded as two sources asks for
			// 2.
			AudioTrackList tl = _session->new_audio_track ((int) i.sources.size (), 2, 0, 1, name, PresentationInfo::max_order);
			if (tl.empty ()) {
				ZELT::error << string_compose (_("could not create a new audio track for %1"), i.path) << endmsg;
				// Just this file goes without a place on the timeline; the rest are still tried.
				continue;
			}
			track = tl.front ();
		}
		std::shared_ptr<Playlist> pl = track->playlist ();
		// Both clears come before the region is added, so that the undo command built afterwards
		// covers this addition alone.
		pl->clear_changes ();
		pl->clear_owned_changes ();
		pl->add_region (region, where);
		pl->rdiff_and_add_command (_session);
	}
	_session->commit_reversible_command ();
}

// Returns 1 to import the file and 2 to skip it. A path with no source in the session yet gives 1
// without a question. `all_or_nothing` changes the wording of the dialog but not the values
// returned.
int
Editor::check_whether_and_how_to_import (std::string const& path, bool all_or_nothing)
{
	if (_session->count_sources_by_origin (path) == 0) {
		return 1;
	}
	// When set, this callback answers in place of the dialog.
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

// Turns the button pressed into one of the `Embed` answers. The two button lists are ordered
// differently, so an index has a meaning only together with `several`.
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
		// Index 0, the first button, falls to the default and cancels everything, as does any
		// result that is not a listed button.
		switch (r) {
		case 1: return EmbedSkip;
		case 2: return EmbedAll;
		default: return EmbedCancelAll;
		}
	}
	switch (r) {
	// With a single file, cancelling and skipping come to the same: nothing is embedded.
	case 0: return EmbedSkip;
	case 1: return EmbedAnyway;
	default: return EmbedCancelAll;
	}
}

// Opens each channel of the files as a source that refers to the file in place. Returns 0 on
// success, -1 when the user skips a file, -2 when a file cannot be embedded or the user cancels,
// and -3 when one cannot be opened. On failure `sources` may already hold some channels, so the
// caller must not use it unless the result is 0.
int
Editor::embed_sndfiles (std::vector<std::string> const& paths, bool several, bool& check_sample_rate, SourceList& sources)
{
	for (std::string const& path : paths) {
		SoundFileInfo info;
		std::string error;
		if (!AudioFileSource::get_soundfile_info (path, info, error)) {
			ZELT::error << string_compose (_("Editor: cannot open file \"%1\", (%2)"), path, error) << endmsg;
			return -3;
		}
		if (!info.seekable) {
			VelmorMessageDialog msg (string_compose (_("%1\nThis audiofile cannot be embedded. It must be imported!"), ZELT::short_path (path, 40)),
			                         false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK);
			msg.run ();
			return -2;
		}
		// A 44100 file in a 48000 session asks; equal rates pass silently.
		if (check_sample_rate && (double) info.samplerate != (double) _session->sample_rate ()) {
			switch (ask_embed_sample_rate (path, several)) {
			case EmbedSkip:
				return -1;
			case EmbedAll:
				// Written through the reference, so the answer also holds for the caller's later
				// calls.
				check_sample_rate = false;
				break;
			case EmbedAnyway:
				break;
			default:
				return -2;
			}
		}
		for (uint16_t n = 0; n < info.channels; ++n) {
			// A source the session already has for this path and channel is used again; a new one
			// is made just when there is none.
			std::shared_ptr<Source> src = _session->audio_source_by_path_and_channel (path, n);
			if (!src) {
				try {
					src = SourceFactory::createExternal (DataType::AUDIO, *_session, path, n, Source::Flag (0), true, false);
				} catch (...) {
					// An exception ends up as a null source, so both kinds of failure are reported
					// in one place below.
					src.reset ();
				}
			}
			if (!src) {
				ZELT::error << string_compose (_("could not open %1"), path) << endmsg;
				return -3;
			}
			sources.push_back (src);
			// One non-blocking turn of the main loop per channel lets the interface respond during
			// a long list.
			Gtk::Main::iteration (false);
		}
	}
	return 0;
}

void
Editor::do_embed (std::vector<std::string> const& paths, Editing::ImportMode mode, TimeAxisView* onto, timepos_t const& pos)
{
	if (!_session || paths.empty ()) {
		return;
	}
	/* each file by itself: one region and, unless placed onto a row, one
	 * track per file */
	const bool several = paths.size () > 1;
	// Lives outside the loop so that "Embed all without questions" given for one file covers those
	// after it.
	bool check_sample_rate = true;
	std::vector<std::pair<std::string, SourceList>> files;
	for (std::string const& p : paths) {
		SourceList sources;
		// One path per call, because a skip returns from the whole call: with all the paths in one
		// list, skipping one would drop the others too.
		const int r = embed_sndfiles (std::vector<std::string> (1, p), several, check_sample_rate, sources);
		// -2 and -3 end everything, while -1 falls through and leaves out this file alone.
		if (r < -1) {
			/* the whole embed stops; what was gathered is not placed */
			return;
		}
		if (r == 0 && !sources.empty ()) {
			files.push_back (std::make_pair (p, sources));
		}
	}
	place_sources (files, mode, onto, pos, true);
}

// Shows one of two messages, depending on whether a session is loaded, and reads no file.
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

// Asks for files and hands them to `do_import` or `do_embed`, depending on the copy box, with the
// playhead as the position.
void
Editor::external_audio_dialog ()
{
	if (!_session) {
		VelmorMessageDialog msg (_("You can't import or embed an audiofile until you have a session loaded."));
		msg.run ();
		return;
	}
	Gtk::FileChooserDialog chooser (_("Import Audio/MIDI files"), Gtk::FILE_CHOOSER_ACTION_OPEN);
	chooser.set_select_multiple (true);
	chooser.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	chooser.add_button (_("Import"), Gtk::RESPONSE_OK);
	/* off: the files are used where they are (embedded), not copied */
	Gtk::CheckButton copy_files (_("Copy audio files to session"));
	copy_files.set_active (true);
	copy_files.show ();
	chooser.set_extra_widget (copy_files);
	// Closing the chooser from its frame counts as cancel too.
	if (chooser.run () != Gtk::RESPONSE_OK) {
		return;
	}
	std::vector<std::string> files = chooser.get_filenames ();
	const bool copy = copy_files.get_active ();
	// Hidden by hand, since the chooser lives until this function returns and would otherwise stay
	// up behind the import's own windows.
	chooser.hide ();
	/* as new tracks at the playhead, or onto the one selected track */
	TimeAxisView* onto = selection->tracks.size () == 1 ? selection->tracks.front () : 0;
	// Null when no single row is selected or the row is not a route's; a row that is not a track
	// also leads to new tracks.
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (onto);
	const Editing::ImportMode mode = (rtv && rtv->is_track ()) ? Editing::ImportToTrack : Editing::ImportAsTrack;
	const timepos_t where (_playhead_cursor->current_sample ());
	if (copy) {
		do_import (files, mode, onto, where);
	} else {
		do_embed (files, mode, onto, where);
	}
}
