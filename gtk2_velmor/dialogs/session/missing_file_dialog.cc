#include <glibmm/miscutils.h>
#include <gtkmm/box.h>

#include "zelt/compose.h"

#include "zedor2ezu/utils.h"

#include "velmor/config/session_configuration.h"
#include "velmor/media/session_media.h"
#include "velmor/session/search_path_list.h"
#include "velmor/session/session.h"

#include "text/i18n.h"

#include "dialogs/session/missing_file_dialog.h"

using ZELT::string_compose;
using std::string;

MissingFileDialog::MissingFileDialog (Gtk::Window* parent, VELMOR::Session* s, string const& path, VELMOR::DataType type)
	: VelmorDialog (_("Missing File"), true, false)
	, _session (s)
	, data_type (type)
	, path_is_absolute (Glib::path_is_absolute (path))
	, chooser (_("Select a folder to search"), Gtk::FILE_CHOOSER_ACTION_SELECT_FOLDER)
	, add_chosen_button (_("Add chosen folder to search path, and try again"))
	, stop_loading_button (_("Stop loading this session"))
	, skip_all_button (_("Skip all missing files"))
	, skip_file_button (_("Skip this file"))
{
	if (parent) {
		set_transient_for (*parent);
	}
	set_position (Gtk::WIN_POS_CENTER);

	/* one group; the first made is the one chosen at first */
	Gtk::RadioButton::Group g = add_chosen_button.get_group ();
	stop_loading_button.set_group (g);
	skip_all_button.set_group (g);
	skip_file_button.set_group (g);
	add_chosen_button.set_active (true);

	set_session (s);

	add_button (_("Done"), Gtk::RESPONSE_OK);
	set_default_response (Gtk::RESPONSE_OK);

	string kind;
	if (type == VELMOR::DataType::AUDIO) {
		kind = _("audio");
	} else if (type == VELMOR::DataType::MIDI) {
		kind = _("MIDI");
	}

	string folders;
	if (s) {
		/* a session opened by a relative path searches relative folders:
		 * show where they are */
		for (auto const& f : s->source_search_path (type)) {
			gchar* abs = g_canonicalize_filename (f.c_str (), nullptr);
			folders += std::string (abs) + '\n';
			g_free (abs);
		}
	}

	message_label.set_alignment (0.0, 0.5);
	message_label.set_justify (Gtk::JUSTIFY_LEFT);
	message_label.set_markup (string_compose (_("%1 cannot find the %2 file\n\n<i>%3</i>\n\nin any of these folders:\n\n\t\t\t\t\t<tt>%4</tt>\n\n"),
	                                          PROGRAM_NAME, kind, Zedor2ezu::markup_escape_text (path), Zedor2ezu::markup_escape_text (folders)));

	Gtk::VBox* content = get_vbox ();
	content->set_spacing (6);
	content->set_border_width (25);
	content->set_homogeneous (false);

	Gtk::HBox* msg_row = Gtk::manage (new Gtk::HBox);
	msg_row->pack_start (message_label, false, false);
	content->pack_start (*msg_row, false, false);

	Gtk::HBox* choice_row = Gtk::manage (new Gtk::HBox);
	Gtk::VBox* choices = Gtk::manage (new Gtk::VBox (false, 6));
	choices->set_border_width (12);
	choices->pack_start (add_chosen_button, false, false);
	choices->pack_start (skip_file_button, false, false);
	choices->pack_start (skip_all_button, false, false);
	choices->pack_start (stop_loading_button, false, false);
	choice_row->pack_start (*choices, false, false);
	content->pack_start (*choice_row, false, false);

	Gtk::HBox* chooser_row = Gtk::manage (new Gtk::HBox (false, 6));
	chooser_row->set_border_width (12);
	chooser_row->pack_start (*Gtk::manage (new Gtk::Label (_("Click to choose an additional folder"))), false, false);
	chooser_row->pack_start (chooser, true, true);
	content->pack_start (*chooser_row, true, true);

	Zedor2ezu::add_volume_shortcuts (chooser);
	chooser.set_current_folder (Glib::get_home_dir ());
	chooser.set_create_folders (false);

	content->show_all ();
}

int
MissingFileDialog::get_action ()
{
	if (add_chosen_button.get_active ()) {
		if (path_is_absolute) {
			set_absolute ();
		} else {
			add_chosen ();
		}
		return 0;
	}
	if (skip_file_button.get_active ()) {
		return -1;
	}
	if (skip_all_button.get_active ()) {
		return 3;
	}
	return 1;
}

void
MissingFileDialog::add_chosen ()
{
	if (!_session) {
		return;
	}
	bool const midi = data_type == VELMOR::DataType::MIDI;
	if (!midi && data_type != VELMOR::DataType::AUDIO) {
		return;
	}
	string const folder = chooser.get_filename ();
	if (folder.empty ()) {
		return;
	}
	string const value = midi ? _session->config.get_midi_search_path () : _session->config.get_audio_search_path ();

	/* a folder on the path already is not added again */
	for (auto const& f : VELMOR::split_search_path_list (value)) {
		if (f == folder) {
			return;
		}
	}
	std::vector<string> folders = VELMOR::split_search_path_list (value);
	folders.push_back (folder);
	string const joined = VELMOR::join_search_path_list (folders);
	if (midi) {
		_session->config.set_midi_search_path (joined);
	} else {
		_session->config.set_audio_search_path (joined);
	}
}

void
MissingFileDialog::set_absolute ()
{
	if (_session) {
		_session->media ().set_missing_file_replacement (chooser.get_filename ());
	}
}
