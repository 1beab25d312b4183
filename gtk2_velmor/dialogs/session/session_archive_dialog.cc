/*
 * Collects the settings for a session archive and then serves as the progress display. The
 * constructor fills the combo boxes with translated texts, and the getters and setters convert
 * between those texts and engine values, so both sides must use the same strings. Changes of name
 * or folder run name_entry_changed, which decides whether OK can be pressed. on_response locks OK,
 * and update_progress_gui reveals the progress bar.
 */
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "zelt/file_utils.h"

#include "zedor2ezu/utils.h"

#include "velmor/session/filename_extensions.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/util/velmor.h"

#include "text/i18n.h"

#include "dialogs/session/session_archive_dialog.h"

using std::string;

SessionArchiveDialog::SessionArchiveDialog ()
	: VelmorDialog (_("Zip/Archive Current Session"), false, false)
	, target_folder_chooser (Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER)
	, used_sources_only_check (_("Exclude unused audio sources"))
{
	get_vbox ()->set_spacing (6);

	Zedor2ezu::set_popdown_strings (audio_format_selector, { _("None"), _("FLAC 16bit"), _("FLAC 24bit") });
	audio_format_selector.set_active_text (_("FLAC 16bit"));
	Zedor2ezu::set_popdown_strings (compression_selector, { _("None"), _("Fast"), _("Good") });
	compression_selector.set_active_text (_("Good"));

	Gtk::Table* table = Gtk::manage (new Gtk::Table ());
	table->set_col_spacings (10);
	table->set_row_spacings (8);
	Gtk::AttachOptions const xe = Gtk::AttachOptions (Gtk::FILL | Gtk::EXPAND);

	auto label = [] (char const* t) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (t, Gtk::ALIGN_RIGHT, Gtk::ALIGN_CENTER));
		return l;
	};
	Gtk::HBox* hbox = Gtk::manage (new Gtk::HBox (false, 6));
	hbox->pack_start (name_entry, true, true);
	hbox->pack_start (suffix_label, false, false);
	// The suffix stands beside the entry, so name () returns the text without it.
	suffix_label.set_text (VELMOR::session_archive_suffix);

	table->attach (*label (_("Archive Name:")), 0, 1, 0, 1, Gtk::FILL, Gtk::SHRINK);
	table->attach (*hbox, 1, 2, 0, 1, xe, Gtk::SHRINK);
	table->attach (*label (_("Target directory/folder:")), 0, 1, 1, 2, Gtk::FILL, Gtk::SHRINK);
	table->attach (target_folder_chooser, 1, 2, 1, 2, xe, Gtk::SHRINK);
	table->attach (*label (_("Audio Compression:")), 0, 1, 2, 3, Gtk::FILL, Gtk::SHRINK);
	table->attach (audio_format_selector, 1, 2, 2, 3, xe, Gtk::SHRINK);
	table->attach (*label (_("Archive Compression:")), 0, 1, 3, 4, Gtk::FILL, Gtk::SHRINK);
	table->attach (compression_selector, 1, 2, 3, 4, xe, Gtk::SHRINK);
	table->attach (used_sources_only_check, 0, 2, 4, 5, xe, Gtk::SHRINK);
	Gtk::Label* note = Gtk::manage (new Gtk::Label (_("Note: This archives only the current session state, snapshots are not included."), Gtk::ALIGN_LEFT));
	note->set_line_wrap (true);
	table->attach (*note, 0, 2, 5, 6, xe, Gtk::SHRINK);

	get_vbox ()->pack_start (*table, false, false);
	get_vbox ()->pack_start (progress_bar, true, true, 12);
	get_vbox ()->show_all ();
	// Has to follow show_all, which would make the bar visible again.
	progress_bar.hide ();

	_cancel = add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	_ok = add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);

	Zedor2ezu::add_volume_shortcuts (target_folder_chooser);
	target_folder_chooser.set_current_folder (ZELT::poor_mans_glob (VELMOR::Config->get_default_session_parent_dir ()));

	// The folder chooser reports changes through two signals, so both lead to the same check as
	// the entry does.
	name_entry.signal_changed ().connect (sigc::mem_fun (*this, &SessionArchiveDialog::name_entry_changed));
	target_folder_chooser.signal_selection_changed ().connect (sigc::mem_fun (*this, &SessionArchiveDialog::name_entry_changed));
	target_folder_chooser.signal_current_folder_changed ().connect (sigc::mem_fun (*this, &SessionArchiveDialog::name_entry_changed));
	set_response_sensitive (Gtk::RESPONSE_OK, false);
}

string
SessionArchiveDialog::target_folder () const
{
	return const_cast<Gtk::FileChooserButton&> (target_folder_chooser).get_filename ();
}

void
SessionArchiveDialog::set_target_folder (string const& name)
{
	target_folder_chooser.set_current_folder (name);
	name_entry_changed ();
}

string
SessionArchiveDialog::name () const
{
	return name_entry.get_text ();
}

void
SessionArchiveDialog::set_name (string const& name)
{
	name_entry.set_text (name);
	name_entry_changed ();
}

bool
SessionArchiveDialog::only_used_sources () const
{
	return used_sources_only_check.get_active ();
}

void
SessionArchiveDialog::set_only_used_sources (bool yn)
{
	used_sources_only_check.set_active (yn);
}

VELMOR::Session::ArchiveEncode
SessionArchiveDialog::encode_option () const
{
	// Compared as translated text. No active text, like "None", ends at NO_ENCODE.
	string const s = const_cast<Gtk::ComboBoxText&> (audio_format_selector).get_active_text ();
	if (s == _("FLAC 16bit")) {
		return VELMOR::Session::FLAC_16BIT;
	}
	if (s == _("FLAC 24bit")) {
		return VELMOR::Session::FLAC_24BIT;
	}
	return VELMOR::Session::NO_ENCODE;
}

void
SessionArchiveDialog::set_encode_option (VELMOR::Session::ArchiveEncode e)
{
	switch (e) {
	case VELMOR::Session::FLAC_24BIT:
		audio_format_selector.set_active_text (_("FLAC 24bit"));
		break;
	case VELMOR::Session::FLAC_16BIT:
		audio_format_selector.set_active_text (_("FLAC 16bit"));
		break;
	default:
		audio_format_selector.set_active_text (_("None"));
		break;
	}
}

int
SessionArchiveDialog::compression_level () const
{
	string const s = const_cast<Gtk::ComboBoxText&> (compression_selector).get_active_text ();
	if (s == _("Fast")) {
		return 0;
	}
	if (s == _("None")) {
		return -1;
	}
	// "Good", and also no active text, gives 6.
	return 6;
}

void
SessionArchiveDialog::set_compression_level (int l)
{
	switch (l) {
	case -1: compression_selector.set_active_text (_("None")); break;
	case 0: compression_selector.set_active_text (_("Fast")); break;
	case 6: compression_selector.set_active_text (_("Good")); break;
	// An unlisted level such as 3 leaves the choice as it is, while set_encode_option falls back
	// to "None".
	default: break;
	}
}

void
SessionArchiveDialog::name_entry_changed ()
{
	if (name_entry.get_text ().empty ()) {
		set_response_sensitive (Gtk::RESPONSE_OK, false);
		return;
	}
	// For the folder /a and the name Mix this tests /a/Mix plus the suffix. A file or a folder of
	// that name blocks OK, so an existing archive is not chosen as the target.
	string const dir = Glib::build_filename (target_folder (), name () + VELMOR::session_archive_suffix);
	set_response_sensitive (Gtk::RESPONSE_OK, !Glib::file_test (dir, Glib::FILE_TEST_EXISTS));
}

void
SessionArchiveDialog::on_response (int response_id)
{
	// OK is locked first, so that it cannot be pressed again while the archive is written. After
	// OK, Cancel stays usable; with another answer it is locked too and cancel () runs before the
	// response is passed on.
	set_response_sensitive (Gtk::RESPONSE_OK, false);
	if (response_id != Gtk::RESPONSE_OK) {
		set_response_sensitive (Gtk::RESPONSE_CANCEL, false);
		cancel ();
	}
	Gtk::Dialog::on_response (response_id);
}

void
SessionArchiveDialog::update_progress_gui (float p)
{
	progress_bar.show ();
	// Values outside 0 to 1 are signals and not amounts: below 0 the bar says that the session is
	// archived, above 1 that audio is encoded. The fraction is left alone in both cases. A value
	// such as 0.25 fills a quarter and keeps the text set before.
	if (p < 0) {
		progress_bar.set_text (_("Archiving Session"));
		return;
	}
	if (p > 1.0) {
		progress_bar.set_text (_("Encoding Audio"));
		return;
	}
	progress_bar.set_fraction (p);
}
