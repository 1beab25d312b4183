#include <cstring>

#include <glibmm/miscutils.h>
#include <gtkmm/box.h>
#include <gtkmm/stock.h>

#include "zelt/compose.h"

#include "zedor2ezu/utils.h"

#include "velmor/media/midi_region.h"
#include "velmor/session/directory_names.h"
#include "velmor/session/session.h"

#include "text/i18n.h"
#include "export/midi_export_dialog.h"

MidiExportDialog::MidiExportDialog (PublicEditor&, std::shared_ptr<VELMOR::MidiRegion> region)
	: VelmorDialog (ZELT::string_compose (_("Export MIDI: %1"), region->name ()), false, false)
	, _file_chooser (Gtk::FILE_CHOOSER_ACTION_SAVE)
{
	set_border_width (12);
	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::SAVE, Gtk::RESPONSE_ACCEPT);
	get_vbox ()->set_border_width (12);
	get_vbox ()->pack_start (_file_chooser, true, true, 0);
	/* a chooser in a plain dialog asks for room for a couple of rows of
	 * its file list only: give it the room the program's other choosers have */
	_file_chooser.set_size_request (600, 400);
	set_default_response (Gtk::RESPONSE_ACCEPT);
	Zedor2ezu::add_volume_shortcuts (_file_chooser);
	_file_chooser.set_current_name (proposed_file_name (region->name ()));
	_file_chooser.show ();
	_file_chooser.signal_file_activated ().connect ([this] () { response (Gtk::RESPONSE_ACCEPT); }, true);
}

std::string
MidiExportDialog::proposed_file_name (std::string const& region_name)
{
	/* a region imported from "x.mid" is called that: it is offered as
	 * "x.mid", not "x.mid.mid" */
	std::string lower = region_name;
	for (char& c : lower) {
		if (c >= 'A' && c <= 'Z') {
			c = (char) (c - 'A' + 'a');
		}
	}
	auto ends_with = [&] (char const* suffix) {
		const size_t n = strlen (suffix);
		return lower.size () > n && lower.compare (lower.size () - n, n, suffix) == 0;
	};
	if (ends_with (".mid") || ends_with (".midi") || ends_with (".smf")) {
		return region_name;
	}
	return region_name + ".mid";
}

void
MidiExportDialog::set_session (VELMOR::Session* s)
{
	VelmorDialog::set_session (s);
	if (s) {
		/* the session's folder path ends in a separator: its "directory" is itself */
		std::string folder = s->path ();
		if (folder.empty () || folder[folder.size () - 1] != G_DIR_SEPARATOR) {
			folder += G_DIR_SEPARATOR_S;
		}
		_file_chooser.set_current_folder (Glib::build_filename (Glib::path_get_dirname (folder), VELMOR::export_dir_name));
	}
}

std::string
MidiExportDialog::get_path () const
{
	return _file_chooser.get_filename ();
}

void
MidiExportDialog::on_response (int r)
{
	if (r == Gtk::RESPONSE_ACCEPT) {
		Gtk::Dialog::on_response (r);
		return;
	}
	VelmorDialog::on_response (r);
}
