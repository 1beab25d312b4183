#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "zelt/file_utils.h"
#include "zelt/search_path.h"

#include "zedor2ezu/utils.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/session/search_path_list.h"
#include "velmor/session/session.h"
#include "velmor/config/session_configuration.h"

#include "text/i18n.h"

#include "dialogs/session/load_questions.h"

using ZELT::string_compose;
using std::string;

AmbiguousFileDialog::AmbiguousFileDialog (string const& file, std::vector<string> const& candidates)
	: VelmorDialog (_("Ambiguous File"), true, false)
{
	set_position (Gtk::WIN_POS_CENTER);
	get_vbox ()->set_spacing (6);
	Gtk::Label* l = Gtk::manage (new Gtk::Label);
	l->set_markup (string_compose (_("%1 has found the file <i>%2</i> in the following places:\n\n"), PROGRAM_NAME, Zedor2ezu::markup_escape_text (file)));
	get_vbox ()->pack_start (*l, Gtk::PACK_EXPAND_WIDGET, 0);
	Gtk::RadioButton::Group g;
	for (auto const& c : candidates) {
		Gtk::RadioButton* b = Gtk::manage (new Gtk::RadioButton (g, c, false));
		if (_buttons.empty ()) {
			g = b->get_group ();
		}
		/* a double click on a place answers with it */
		b->signal_button_press_event ().connect (sigc::mem_fun (*this, &AmbiguousFileDialog::rb_button_press), false);
		_buttons.push_back (b);
		get_vbox ()->pack_start (*b, Gtk::PACK_EXPAND_WIDGET, 0);
	}
	get_vbox ()->pack_start (*Gtk::manage (new Gtk::Label (_("\n\nPlease select the path that you want to get the file from."))), Gtk::PACK_EXPAND_WIDGET, 0);
	add_button (_("Done"), Gtk::RESPONSE_OK);
	set_default_response (Gtk::RESPONSE_OK);
	show_all ();
}

bool
AmbiguousFileDialog::rb_button_press (GdkEventButton* ev)
{
	if (ev->type == GDK_2BUTTON_PRESS) {
		response (Gtk::RESPONSE_OK);
	}
	/* the click also makes the place the chosen one */
	return false;
}

int
AmbiguousFileDialog::get_which () const
{
	for (size_t i = 0; i < _buttons.size (); ++i) {
		if (_buttons[i]->get_active ()) {
			return (int) i;
		}
	}
	return 0;
}

SaveAsDialog::SaveAsDialog ()
	: VelmorDialog (_("Save As"), false, false)
	, new_parent_folder_selector (Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER)
	, switch_to_button (_("Switch to newly-saved version"))
	, copy_media_button (_("Copy media to new session"))
	, copy_external_button (_("Copy external media into new session"))
	, no_include_media (_("Newly-saved session should be empty"))
{
	get_vbox ()->set_spacing (6);
	Gtk::HBox* row = Gtk::manage (new Gtk::HBox (false, 6));
	row->pack_start (*Gtk::manage (new Gtk::Label (_("Save as session name"))), false, false);
	row->pack_start (new_name_entry, true, true);
	get_vbox ()->pack_start (*row, false, false);
	row = Gtk::manage (new Gtk::HBox (false, 6));
	row->pack_start (*Gtk::manage (new Gtk::Label (_("Parent directory/folder"))), false, false);
	row->pack_start (new_parent_folder_selector, true, true);
	get_vbox ()->pack_start (*row, false, false);
	get_vbox ()->pack_start (switch_to_button, false, false);
	get_vbox ()->pack_start (no_include_media, false, false);
	/* the copy options hang under "empty": they mean nothing when it is set */
	Gtk::HBox* indented = Gtk::manage (new Gtk::HBox (false, 24));
	Gtk::VBox* copies = Gtk::manage (new Gtk::VBox);
	indented->pack_start (*Gtk::manage (new Gtk::HBox), false, false);
	copies->pack_start (copy_media_button, false, false);
	copies->pack_start (copy_external_button, false, false);
	indented->pack_start (*copies, false, false);
	get_vbox ()->pack_start (*indented, false, false);

	switch_to_button.set_active (true);
	copy_media_button.set_active (true);
	copy_external_button.set_active (false);
	no_include_media.set_active (false);
	get_vbox ()->show_all ();

	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	ok_button = add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);

	Zedor2ezu::add_volume_shortcuts (new_parent_folder_selector);
	new_parent_folder_selector.set_current_folder (ZELT::poor_mans_glob (VELMOR::Config->get_default_session_parent_dir ()));
	no_include_media.signal_toggled ().connect ([this] {
		copy_media_button.set_sensitive (!no_include_media.get_active ());
		copy_external_button.set_sensitive (!no_include_media.get_active ());
	});

	new_name_entry.signal_changed ().connect (sigc::mem_fun (*this, &SaveAsDialog::name_entry_changed));
	new_parent_folder_selector.signal_current_folder_changed ().connect (sigc::mem_fun (*this, &SaveAsDialog::name_entry_changed));
	new_parent_folder_selector.signal_selection_changed ().connect (sigc::mem_fun (*this, &SaveAsDialog::name_entry_changed));
	name_entry_changed ();
}

string
SaveAsDialog::new_parent_folder () const
{
	return const_cast<Gtk::FileChooserButton&> (new_parent_folder_selector).get_filename ();
}

string
SaveAsDialog::new_name () const
{
	return new_name_entry.get_text ();
}

void
SaveAsDialog::set_name (string const& name)
{
	new_name_entry.set_text (name);
	name_entry_changed ();
}

void
SaveAsDialog::clear_name ()
{
	new_name_entry.set_text ("");
	ok_button->set_sensitive (false);
}

bool
SaveAsDialog::ok_sensitive () const
{
	return ok_button->is_sensitive ();
}

void
SaveAsDialog::name_entry_changed ()
{
	string const name = new_name_entry.get_text ();
	/* one folder's name inside the chosen folder: a name that is a path (or
	 * ".."), which would write elsewhere, is no answer */
	if (name.empty () || VELMOR::Session::session_name_is_legal (name)) {
		ok_button->set_sensitive (false);
		return;
	}
	string const target = Glib::build_filename (new_parent_folder (), name);
	ok_button->set_sensitive (!Glib::file_test (target, Glib::FILE_TEST_EXISTS));
}
