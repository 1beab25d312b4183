#pragma once

/* Where one MIDI region is to be saved as a MIDI file: a save-mode file
 * chooser that starts in the session's export folder with the region's
 * name and ".mid" (unless the name already ends in a MIDI file suffix). Save (or activating a file) gives the accept response;
 * the editor's export command asks before overwriting and writes the file. */

#include <memory>
#include <string>

#include <gtkmm/filechooserwidget.h>

#include "windows/velmor_dialog.h"

namespace VELMOR {
class MidiRegion;
class Session;
}

class PublicEditor;

// Made on the stack by the editor's MIDI region export and run modally.
class MidiExportDialog : public VelmorDialog
{
public:
	// Titled "Export MIDI: " and the region's name; the editor is not used.
	MidiExportDialog (PublicEditor&, std::shared_ptr<VELMOR::MidiRegion>);

	// starts the chooser in the session's export folder
	void set_session (VELMOR::Session*) override;
	/* the chosen file, a full path */
	std::string get_path () const;
	Gtk::FileChooserWidget& chooser () { return _file_chooser; }
	/* the file name offered for a region of that name */
	// (".mid", ".midi" and ".smf" are recognised in any case)
	static std::string proposed_file_name (std::string const& region_name);

protected:
	/* Save keeps the dialog up: the overwrite question and a failed
	 * export's message come over it, and it stays for another try */
	void on_response (int) override;

private:
	Gtk::FileChooserWidget _file_chooser;
};
