#include "dialogs/session/missing_file_source_dialog.h"

#include "zelt/compose.h"
#include "zedor2ezu/utils.h"

#include "text/i18n.h"

MissingFileSourceDialog::MissingFileSourceDialog (Gtk::Window& parent, VELMOR::Session* s, std::list<std::string> const& files, VELMOR::DataType type)
	: VelmorDialog (parent, _("Missing Source Files"), true, false)
{
	set_position (Gtk::WIN_POS_CENTER);
	set_session (s);
	add_button (_("OK"), Gtk::RESPONSE_OK);
	set_default_response (Gtk::RESPONSE_OK);

	std::string const kind = type == VELMOR::DataType::AUDIO ? "audio" : (type == VELMOR::DataType::MIDI ? "midi" : "unknown");
	std::string m = ZELT::string_compose (_("This session misses following %1 files.\nThey have been replaced with silence:\n\n"), kind);
	size_t n = 0;
	for (auto const& f : files) {
		if (n++ >= max_listed) {
			break;
		}
		m += Zedor2ezu::markup_escape_text (f) + "\n";
	}
	if (files.size () > max_listed) {
		m += ZELT::string_compose (_("... and %1 more files. See the Log window for a complete list.\n"), files.size () - max_listed);
	}
	m += _("\nThe Regions and edits have been retained.\nIf this is unexpected, manually locate the files and restore them in the session folder.\n");
	if (type == VELMOR::DataType::MIDI) {
		m += _("Editing the MIDI files by adding new content will re-create the file and disable this warning,\nbut also prevent future recovery of the original in the existing region(s).\n");
	}
	_text.set_markup (m);
	get_vbox ()->pack_start (_text, false, false);
	show_all ();
}
