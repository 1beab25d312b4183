#pragma once

/* The video server and the video monitor: how the server is started, where
 * it is, and which monitor program runs. */

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>

#include "preferences/options/option_editor_mini_page.h"

namespace VELMOR {
class RCConfiguration;
}

class VideoTimelineOptions : public OptionEditorMiniPage
{
public:
	VideoTimelineOptions (VELMOR::RCConfiguration*);

	void parameter_changed (std::string const&) override;
	void set_state_from_config () override;

	Gtk::Entry& video_server_url_entry () { return _video_server_url_entry; }
	Gtk::Entry& video_server_docroot_entry () { return _video_server_docroot_entry; }
	Gtk::Entry& custom_quivara_path () { return _custom_quivara_path; }
	Gtk::CheckButton& video_advanced_setup_button () { return _video_advanced_setup_button; }

private:
	void server_url_changed ();
	void server_docroot_changed ();
	void show_video_server_dialog_toggled ();
	void video_advanced_setup_toggled ();
	void custom_quivara_path_changed ();
	void quivara_browse_clicked ();

	VELMOR::RCConfiguration* _rc_config;
	Gtk::Entry _video_server_url_entry;
	Gtk::Entry _video_server_docroot_entry;
	Gtk::Entry _custom_quivara_path;
	Gtk::CheckButton _show_video_server_dialog_button;
	Gtk::CheckButton _video_advanced_setup_button;
	Gtk::Button _quivara_browse_button;
};
