/*
 * Builds the form that asks how to start the video server, fills it with defaults and leaves the
 * answers in its public widgets; it starts no server itself. The constructor does most of the
 * work: it looks for the server program, settles the folder to serve, lays out the rows and shows
 * a reason above them when the program is missing. The browse buttons open choosers whose answers
 * reach the entries through executable_chosen and docroot_chosen.
 */
#include <gtkmm/alignment.h>
#include <gtkmm/box.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include <glibmm/markup.h>
#include <glibmm/miscutils.h>

#include "zelt/compose.h"
#include "zelt/transmitter.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"

#include "text/i18n.h"

#include "video/video_server_dialog.h"
#include "video/video_tool_paths.h"
#include "video/video_utils.h"

using std::string;

VideoServerDialog::VideoServerDialog (VELMOR::Session* s)
	: VelmorDialog (_("Launch Video Server"))
	, executable_label (_("Server Executable:"), Gtk::ALIGN_LEFT)
	, executable_browse_button (_("Browse"))
	, docroot_label (_("Server Docroot:"), Gtk::ALIGN_LEFT)
	, docroot_browse_button (_("Browse"))
	, port_adjustment (1554, 1025, 65535, 1, 10, 0)
	, port_spinner (port_adjustment, 0, 0)
	, cache_adjustment (256, 32, 32768, 1, 32, 0)
	, cache_spinner (cache_adjustment, 0, 0)
	, dont_show_check (_("Do not show this dialog again (reset in Preferences > Video)."))
	, _docroot_row (false)
{
	// Has to come before the folder default below, which reads _session for the session's path;
	// with a null session that default is skipped and the entry keeps what the configuration gave.
	set_session (s);

	set_name ("VideoServerDialog");
	set_modal (true);
	set_skip_taskbar_hint (true);
	set_resizable (false);

	executable_entry.set_width_chars (38);
	docroot_entry.set_width_chars (38);

	executable_entry.set_text ("/usr/bin/telvaro");
	docroot_entry.set_text (VideoUtils::video_get_docroot (VELMOR::Config));

	address_combo.append_text ("127.0.0.1");
	address_combo.append_text ("0.0.0.0");
	/* the loopback address unless the user picks the other one */
	address_combo.set_active (0);

	string telvaro_path;
	string not_found;
	if (VideoToolPaths::telvaro_exe (telvaro_path)) {
		executable_entry.set_text (telvaro_path);
		_found = true;
	} else {
		not_found = string (_("The external video server 'telvaro' can not be found.\n"))
		            + ZELT::string_compose (_("The tool is included with the %1 releases from the project's website. "
		                                      "Alternatively you may download it from its own project site or obtain it from your distribution.\n"
		                                      "see also the video timeline setup section of the manual."),
		                                    PROGRAM_NAME);
		ZELT::warning << not_found << ZELT::endmsg;
	}

	/* Serving the whole file system is never offered: without a folder of its
	 * own the server serves the folder that holds the session. */
	string docroot = docroot_entry.get_text ();
	if ((docroot.empty () || docroot == "/") && _session) {
		// path_get_dirname drops the last part of the path, so a session at /srv/film/song gives
		// /srv/film, and the slash added next makes it /srv/film/.
		docroot = Glib::path_get_dirname (_session->path ());
		if (docroot.empty () || docroot.back () != '/') {
			docroot += '/';
		}
		docroot_entry.set_text (docroot);
	}

	// Widgets made with Gtk::manage belong to the container they are packed into; the entries and
	// spinners are members instead, so their values can still be read after the dialog has run.
	Gtk::VBox* vbox = Gtk::manage (new Gtk::VBox);
	get_vbox ()->set_spacing (4);
	get_vbox ()->pack_start (*vbox, true, true);

	/* why there is no server, where the user reads it before choosing */
	/* wrapped at the width of the text below it (a wrapped label asks for
	 * no width of its own) */
	reason_label.set_width_chars (70);
	reason_label.set_max_width_chars (80);
	reason_label.set_line_wrap (true);
	reason_label.set_alignment (0.0, 0.5);
	reason_label.set_name ("VideoServerReason");
	vbox->pack_start (reason_label, false, false, 4);

	Gtk::Label* intro = Gtk::manage (new Gtk::Label);
	intro->set_max_width_chars (80);
	intro->set_line_wrap (true);
	intro->set_text (ZELT::string_compose (_("%1 relies on an external video server for the videotimeline.\nThe server configured in Preferences -> Video is not reachable.\nDo you want %1 to launch 'telvaro' on this machine?"), PROGRAM_NAME));
	vbox->pack_start (*intro, true, true, 4);

	Gtk::HBox* exe_row = Gtk::manage (new Gtk::HBox);
	exe_row->pack_start (executable_label, false, false, 3);
	exe_row->pack_start (executable_entry, true, true, 3);
	exe_row->pack_start (executable_browse_button, false, false, 3);
	vbox->pack_start (*exe_row, false, false);

	// Without the advanced set-up the folder row is left out and the port cannot be edited, yet
	// both widgets keep their values and get_docroot still returns the folder worked out above.
	if (VELMOR::Config && VELMOR::Config->get_video_advanced_setup ()) {
		Gtk::HBox* docroot_row = Gtk::manage (new Gtk::HBox);
		docroot_row->pack_start (docroot_label, false, false, 3);
		docroot_row->pack_start (docroot_entry, true, true, 3);
		docroot_row->pack_start (docroot_browse_button, false, false, 3);
		vbox->pack_start (*docroot_row, false, false);
		_docroot_row = true;
	} else {
		port_spinner.set_sensitive (false);
	}

	Gtk::VBox* options = Gtk::manage (new Gtk::VBox);
	Gtk::Label* options_label = Gtk::manage (new Gtk::Label);
	options_label->set_markup (_("<b>Options</b>"));
	options->pack_start (*options_label, false, true, 4);

	Gtk::Table* t = Gtk::manage (new Gtk::Table (3, 2));
	t->set_spacings (4);
	const char* names[] = { _("Listen Address:"), _("Listen Port:"), _("Cache Size:") };
	Gtk::Widget* controls[] = { &address_combo, &port_spinner, &cache_spinner };
	// Labels and controls are paired by index, so a new option needs an entry at the same place in
	// both arrays and a higher row count here and in the table.
	for (int row = 0; row < 3; ++row) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (names[row], Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER));
		t->attach (*l, 0, 1, row, row + 1, Gtk::FILL, Gtk::EXPAND | Gtk::FILL);
		t->attach (*controls[row], 1, 2, row, row + 1);
	}
	options->pack_start (*t, true, true, 4);
	vbox->pack_start (*options, false, true);

	get_vbox ()->pack_start (dont_show_check, false, false);
	// The box says the opposite of the configuration flag: flag on leaves it unticked, flag off
	// ticks it, and no configuration leaves it unticked.
	dont_show_check.set_active (VELMOR::Config && !VELMOR::Config->get_show_video_server_dialog ());

	executable_browse_button.signal_clicked ().connect (sigc::mem_fun (*this, &VideoServerDialog::open_executable_chooser));
	docroot_browse_button.signal_clicked ().connect (sigc::mem_fun (*this, &VideoServerDialog::open_docroot_chooser));

	get_vbox ()->show_all ();
	// Must follow show_all, which makes the packed widgets visible: set_reason then hides the
	// label again when the program was found and not_found is empty.
	set_reason (not_found);

	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::EXECUTE, Gtk::RESPONSE_ACCEPT);
}

VideoServerDialog::~VideoServerDialog ()
{
}

void
VideoServerDialog::set_reason (string const& why)
{
	// The reason is set as markup, so angle brackets and ampersands in it are escaped first; raw
	// ones would make the markup invalid and the text would be lost.
	reason_label.set_markup (why.empty () ? Glib::ustring () : "<b>" + Glib::Markup::escape_text (why) + "</b>");
	reason_label.set_visible (!why.empty ());
}

void
VideoServerDialog::on_show ()
{
	VelmorDialog::on_show ();
}

void
VideoServerDialog::executable_chosen (string const& filename)
{
	if (!filename.empty ()) {
		executable_entry.set_text (filename);
	}
}

void
VideoServerDialog::docroot_chosen (string const& folder)
{
	string dir = folder;
	// /srv/video becomes /srv/video/, while a folder that already ends in a slash is left alone.
	if (dir.empty () || dir.back () != '/') {
		dir += '/';
	}
	docroot_entry.set_text (dir);
}

void
VideoServerDialog::open_executable_chooser ()
{
	Gtk::FileChooserDialog chooser (_("Set Video Server Executable"), Gtk::FILE_CHOOSER_ACTION_OPEN);
	// The chooser starts at the current entry, and run blocks in a nested main loop until it is
	// answered; any answer but OK leaves the entry as it was.
	chooser.set_filename (executable_entry.get_text ());
	chooser.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	chooser.add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
	if (chooser.run () == Gtk::RESPONSE_OK) {
		executable_chosen (chooser.get_filename ());
	}
}

void
VideoServerDialog::open_docroot_chooser ()
{
	Gtk::FileChooserDialog chooser (_("Server docroot"), Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER);
	chooser.set_current_folder (docroot_entry.get_text ());
	chooser.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	chooser.add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
	if (chooser.run () == Gtk::RESPONSE_OK) {
		docroot_chosen (chooser.get_filename ());
	}
}
