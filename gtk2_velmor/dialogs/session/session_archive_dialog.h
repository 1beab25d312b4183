#pragma once

/* Asks for the name, folder, audio format and compression of a session
 * archive, then shows the progress of writing it with a Cancel button. */

#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/filechooserbutton.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>

#include "windows/progress_reporter.h"

#include "velmor/session/session.h"

#include "windows/velmor_dialog.h"

// Run modally by the main window's archive command; the engine writes the
// archive while the dialog shows its progress.
class SessionArchiveDialog : public VelmorDialog, public ProgressReporter
{
public:
	SessionArchiveDialog ();

	std::string target_folder () const;
	void set_target_folder (std::string const&);
	std::string name () const;
	void set_name (std::string const&);
	// only the sources the session's playlists use go into the archive
	bool only_used_sources () const;
	void set_only_used_sources (bool);
	VELMOR::Session::ArchiveEncode encode_option () const;
	void set_encode_option (VELMOR::Session::ArchiveEncode);
	// -1 none, 0 fast, 6 good
	int compression_level () const;
	void set_compression_level (int);

	// OK is possible with a name whose archive does not exist yet in the folder
	void name_entry_changed ();

	/* the progress reports of the engine */
	void update_progress_gui (float) override;

	bool ok_sensitive () const { return _ok->is_sensitive (); }
	bool cancel_sensitive () const { return _cancel->is_sensitive (); }
	Gtk::ProgressBar& bar () { return progress_bar; }

protected:
	// any answer but OK cancels a running archive
	void on_response (int) override;

private:
	Gtk::FileChooserButton target_folder_chooser;
	Gtk::Entry name_entry;
	Gtk::Label suffix_label;
	Gtk::ComboBoxText audio_format_selector;
	Gtk::ComboBoxText compression_selector;
	Gtk::CheckButton used_sources_only_check;
	Gtk::ProgressBar progress_bar;
	Gtk::Button* _ok;
	Gtk::Button* _cancel;
};
