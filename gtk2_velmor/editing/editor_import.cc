/* Importing files onto the timeline: each file is converted into the
 * session's sound folder by the engine in a worker thread (with progress
 * and cancel), then placed as a region on the row it was dropped on or on
 * a new track of its own, as one undoable step. */

#include <thread>

#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/button.h>
#include <gtkmm/dialog.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/stock.h>

#include "zelt/compose.h"
#include "zelt/transmitter.h"

#include "velmor/media/audiofilesource.h"
#include "velmor/media/import_status.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region_factory.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"

#include "config/i18n.h"
#include "config/velmor_message_dialog.h"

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
	ImportProgressWindow (ImportStatus& s)
		: Gtk::Dialog (_("Import"), true)
		, status (s)
	{
		label.set_alignment (0, 0.5);
		get_vbox ()->pack_start (label, false, false, 6);
		get_vbox ()->pack_start (bar, false, false, 6);
		Gtk::Button* cancel = add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
		cancel->signal_clicked ().connect ([this] () { status.cancel = true; });
		signal_delete_event ().connect ([this] (GdkEventAny*) { status.cancel = true; return true; });
		set_default_size (400, -1);
		show_all ();
	}

	void update ()
	{
		label.set_text (string_compose (_("Importing file: %1 of %2"), status.current, status.total));
		bar.set_fraction (std::max (0.f, std::min (1.f, status.progress.load ())));
	}

	ImportStatus& status;
	Gtk::Label label;
	Gtk::ProgressBar bar;
};

} // namespace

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
		status.clear ();
		status.done = false;
		status.paths.push_back (p);
		status.quality = SrcBest;
		std::thread worker ([this, &status] () { _session->import_files (status); });
		/* the window is modal: nothing else of the program runs meanwhile */
		while (!status.done) {
			progress.update ();
			while (Gtk::Main::events_pending () && !status.done) {
				Gtk::Main::iteration (false);
			}
			g_usleep (10000);
		}
		worker.join ();
		if (status.cancel || status.sources.empty ()) {
			if (!status.error.empty ()) {
				VelmorMessageDialog msg (status.error);
				msg.run ();
			}
			break;
		}
		Imported i;
		i.path = p;
		i.sources = status.sources;
		imported.push_back (i);
	}
	progress.hide ();

	if (imported.empty () || status.cancel) {
		return;
	}

	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (onto);
	_session->begin_reversible_command (_("import"));
	timepos_t where = pos;
	for (Imported const& i : imported) {
		std::shared_ptr<Source> first = i.sources.front ();
		ZELT::PropertyList plist;
		plist.add (Properties::start, timepos_t ());
		plist.add (Properties::length, first->length ());
		plist.add (Properties::name, region_name_from_path (i.path, false));
		plist.add (Properties::whole_file, true);
		plist.add (Properties::import, true);
		std::shared_ptr<Region> whole = RegionFactory::create (i.sources, plist, true);
		/* the region on the timeline is a copy of the whole-file one */
		std::shared_ptr<Region> region = RegionFactory::create (whole, false);
		if (!region) {
			continue;
		}

		std::shared_ptr<Track> track;
		if (mode == Editing::ImportToTrack && rtv && rtv->track ()) {
			track = rtv->track ();
		} else {
			const std::string name = Glib::path_get_basename (region->name ());
			AudioTrackList tl = _session->new_audio_track ((int) i.sources.size (), 2, 0, 1, name, PresentationInfo::max_order);
			if (tl.empty ()) {
				ZELT::error << string_compose (_("could not create a new audio track for %1"), i.path) << endmsg;
				continue;
			}
			track = tl.front ();
		}
		std::shared_ptr<Playlist> pl = track->playlist ();
		pl->clear_changes ();
		pl->clear_owned_changes ();
		pl->add_region (region, where);
		pl->rdiff_and_add_command (_session);
	}
	_session->commit_reversible_command ();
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
	if (chooser.run () != Gtk::RESPONSE_OK) {
		return;
	}
	std::vector<std::string> files = chooser.get_filenames ();
	chooser.hide ();
	/* as new tracks at the playhead, or onto the one selected track */
	TimeAxisView* onto = selection->tracks.size () == 1 ? selection->tracks.front () : 0;
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (onto);
	do_import (files, (rtv && rtv->is_track ()) ? Editing::ImportToTrack : Editing::ImportAsTrack, onto,
	           timepos_t (_playhead_cursor->current_sample ()));
}
