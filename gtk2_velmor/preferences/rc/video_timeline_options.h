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

// A row of the preferences' video page; GUI thread only. Each widget writes
// its option as it changes; parameter_changed shows changes made elsewhere.
class VideoTimelineOptions : public OptionEditorMiniPage
{
public:
	// the engine's configuration, not owned
	VideoTimelineOptions (VELMOR::RCConfiguration*);

	void parameter_changed (std::string const&) override;
	void set_state_from_config () override;

	Gtk::Entry& video_server_url_entry () { return _video_server_url_entry; }
	Gtk::Entry& video_server_docroot_entry () { return _video_server_docroot_entry; }
	Gtk::Entry& custom_quivara_path () { return _custom_quivara_path; }
	Gtk::CheckButton& video_advanced_setup_button () { return _video_advanced_setup_button; }

private:
	// the entries write the server's URL, its document root and the monitor
	// program's path as they are typed
	void server_url_changed ();
	void server_docroot_changed ();
	// on: the video server is never started without asking
	void show_video_server_dialog_toggled ();
	// on: the server's URL and document root may be set by hand
	void video_advanced_setup_toggled ();
	void custom_quivara_path_changed ();
	// a file chooser (modal) for the monitor program's path
	void quivara_browse_clicked ();

	// not owned
	VELMOR::RCConfiguration* _rc_config;
	Gtk::Entry _video_server_url_entry;
	Gtk::Entry _video_server_docroot_entry;
	Gtk::Entry _custom_quivara_path;
	Gtk::CheckButton _show_video_server_dialog_button;
	Gtk::CheckButton _video_advanced_setup_button;
	Gtk::Button _quivara_browse_button;
};
