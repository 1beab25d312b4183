/*
 * Asks where new session folders go and turns Apply into an OK answer. The constructor proposes
 * the configured folder, button_pressed () has apply () store the choice and write the marker, and
 * required () looks for that marker, so the question is no longer due once Apply has run.
 */
#include <fstream>

#include <glibmm/fileutils.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "zelt/file_utils.h"

#include "velmor/util/filesystem_paths.h"
#include "velmor/config/rc_configuration.h"

#include "config/i18n.h"

#include "dialogs/new_user_wizard.h"

using ZELT::string_compose;

NewUserWizard::NewUserWizard ()
	: VelmorDialog (string_compose (_("Welcome to %1"), PROGRAM_NAME), false, false)
	, default_folder_chooser (Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER)
{
	Gtk::Label* l = Gtk::manage (new Gtk::Label (
	    string_compose (_("%1 keeps each session in a folder of its own.\nWhere should new session folders be created by default?"), PROGRAM_NAME)));
	get_vbox ()->pack_start (*l, false, false, 12);
	get_vbox ()->pack_start (default_folder_chooser, false, false, 6);
	std::string folder = ZELT::poor_mans_glob (VELMOR::Config->get_default_session_parent_dir ());
	if (folder.empty () || !Glib::file_test (folder, Glib::FILE_TEST_IS_DIR)) {
		folder = Glib::get_home_dir ();
	}
	default_folder_chooser.set_current_folder (folder);
	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::APPLY, Gtk::RESPONSE_APPLY);
	// Connected here, before the owner can connect, so stopping the emission in button_pressed ()
	// keeps APPLY from the owner. The nested OK passes through button_pressed () untouched.
	signal_response ().connect (sigc::mem_fun (*this, &NewUserWizard::button_pressed), false);
	get_vbox ()->show_all ();
}

bool
NewUserWizard::required ()
{
	return !Glib::file_test (VELMOR::been_here_before_path (), Glib::FILE_TEST_EXISTS);
}

void
NewUserWizard::apply ()
{
	std::string const folder = default_folder_chooser.get_filename ();
	// With no folder chosen, or when the setter returns false, nothing is saved; the marker is
	// still written, as opening the stream creates the empty file.
	if (!folder.empty () && VELMOR::Config->set_default_session_parent_dir (folder)) {
		VELMOR::Config->save_state ();
	}
	std::ofstream marker (VELMOR::been_here_before_path ().c_str ());
}

void
NewUserWizard::button_pressed (int r)
{
	if (r == Gtk::RESPONSE_APPLY) {
		apply ();
		/* the owner hears OK once the settings are in place */
		signal_response ().emission_stop ();
		response (Gtk::RESPONSE_OK);
	}
}

bool
NewUserWizard::on_delete_event (GdkEventAny* ev)
{
	response (Gtk::RESPONSE_CLOSE);
	return VelmorDialog::on_delete_event (ev);
}
