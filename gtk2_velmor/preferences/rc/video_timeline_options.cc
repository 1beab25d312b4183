/*
 * Lays out the video settings in a table of their own and keeps them in step with the
 * configuration. The constructor builds the rows and connects each widget to a small handler that
 * stores the widget's state at once; there is no separate apply step. Changes travel back through
 * parameter_changed, which picks the widget by the option's name, and set_state_from_config runs
 * it for the five options in turn. No flag blocks the handlers during a refill, so a refill that
 * changes a widget also runs its handler, which stores the value just shown.
 */
#include <glibmm/fileutils.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "zedor2ezu/gtk_ui.h"

#include "velmor/config/rc_configuration.h"

#include "text/i18n.h"

#include "preferences/rc/video_timeline_options.h"

VideoTimelineOptions::VideoTimelineOptions (VELMOR::RCConfiguration* c)
	: _rc_config (c)
	, _show_video_server_dialog_button (_("Show Video Server Startup Dialog"))
	, _video_advanced_setup_button (_("Advanced Setup (remote video server)"))
	, _quivara_browse_button (_("Browse..."))
{
	// Counts the rows as they are filled, 0 to 7. A further row needs its own increment, and the
	// size given to resize has to cover it.
	int n = 0;
	table.resize (9, 4);

	table.attach (_show_video_server_dialog_button, 1, 4, n, n + 1);
	_show_video_server_dialog_button.signal_toggled ().connect (sigc::mem_fun (*this, &VideoTimelineOptions::show_video_server_dialog_toggled));
	Zedor2ezu::UI::set_tip (_show_video_server_dialog_button, _("<b>When enabled</b> the video server is never launched automatically without confirmation"));
	++n;

	table.attach (_video_advanced_setup_button, 1, 4, n, n + 1, Gtk::FILL);
	_video_advanced_setup_button.signal_toggled ().connect (sigc::mem_fun (*this, &VideoTimelineOptions::video_advanced_setup_toggled));
	Zedor2ezu::UI::set_tip (_video_advanced_setup_button, _("<b>When enabled</b> you can specify a custom video-server URL and docroot. - Do not enable this option unless you know what you are doing."));
	++n;

	// The labels are managed and go with the table; the entries and buttons are members and live
	// as long as this object, so the handlers can use them at any time.
	Gtk::Label* l = Gtk::manage (new Gtk::Label (_("Video Server URL:")));
	l->set_alignment (0, 0.5);
	table.attach (*l, 1, 2, n, n + 1, Gtk::FILL);
	table.attach (_video_server_url_entry, 2, 4, n, n + 1, Gtk::FILL);
	Zedor2ezu::UI::set_tip (_video_server_url_entry, _("Base URL of the video-server including http prefix. This is usually 'http://hostname.example.org:1554/' and defaults to 'http://localhost:1554/' when the video-server is running locally"));
	++n;

	l = Gtk::manage (new Gtk::Label (_("Video Folder:")));
	l->set_alignment (0, 0.5);
	table.attach (*l, 1, 2, n, n + 1, Gtk::FILL);
	table.attach (_video_server_docroot_entry, 2, 4, n, n + 1);
	Zedor2ezu::UI::set_tip (_video_server_docroot_entry, _("Local path to the video-server document-root. Only files below this directory will be accessible by the video-server. If the server run on a remote host, it should point to a network mounted folder of the server's docroot or be left empty if it is unavailable. It is used for the local video-monitor and file-browsing when opening/adding a video file."));
	++n;

	/* a blank line before the monitor's part */
	table.attach (*Gtk::manage (new Gtk::Label ("")), 0, 4, n, n + 1);
	++n;

	l = Gtk::manage (new Gtk::Label (""));
	l->set_markup (std::string ("<b>") + _("Video Monitor") + "</b>");
	l->set_alignment (0, 0.5);
	table.attach (*l, 0, 4, n, n + 1);
	++n;

	l = Gtk::manage (new Gtk::Label (ZELT::string_compose (_("Custom Path to Video Monitor (%1) - leave empty for default:"), "quivara")));
	l->set_alignment (0, 0.5);
	table.attach (*l, 1, 4, n, n + 1, Gtk::FILL);
	++n;

	table.attach (_custom_quivara_path, 2, 3, n, n + 1, Gtk::EXPAND | Gtk::FILL);
	Zedor2ezu::UI::set_tip (_custom_quivara_path, _("Set a custom path to the Video Monitor Executable, changing this requires a restart."));
	table.attach (_quivara_browse_button, 3, 4, n, n + 1, Gtk::FILL);
	_quivara_browse_button.signal_clicked ().connect (sigc::mem_fun (*this, &VideoTimelineOptions::quivara_browse_clicked));

	/* the texts are written as they are typed */
	_video_server_url_entry.signal_changed ().connect (sigc::mem_fun (*this, &VideoTimelineOptions::server_url_changed));
	// Enter runs the same handler again and stores the text once more, even if nothing was typed
	// since the last change.
	_video_server_url_entry.signal_activate ().connect (sigc::mem_fun (*this, &VideoTimelineOptions::server_url_changed));
	_video_server_docroot_entry.signal_changed ().connect (sigc::mem_fun (*this, &VideoTimelineOptions::server_docroot_changed));
	_video_server_docroot_entry.signal_activate ().connect (sigc::mem_fun (*this, &VideoTimelineOptions::server_docroot_changed));
	_custom_quivara_path.signal_changed ().connect (sigc::mem_fun (*this, &VideoTimelineOptions::custom_quivara_path_changed));
}

void
VideoTimelineOptions::server_url_changed ()
{
	_rc_config->set_video_server_url (_video_server_url_entry.get_text ());
}

void
VideoTimelineOptions::server_docroot_changed ()
{
	_rc_config->set_video_server_docroot (_video_server_docroot_entry.get_text ());
}

void
VideoTimelineOptions::custom_quivara_path_changed ()
{
	_rc_config->set_quivara_binary (_custom_quivara_path.get_text ());
}

// Blocks in the chooser's own loop, starting from the stored path. The choice goes to the
// configuration and not to the entry, which takes it up in the "quivara-binary" branch of
// parameter_changed. Cancelling, an empty name or a directory leaves the option as it was.
void
VideoTimelineOptions::quivara_browse_clicked ()
{
	Gtk::FileChooserDialog dialog (_("Set Video Monitor Executable"), Gtk::FILE_CHOOSER_ACTION_OPEN);
	dialog.set_filename (_rc_config->get_quivara_binary ());
	dialog.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	dialog.add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
	if (dialog.run () == Gtk::RESPONSE_OK) {
		std::string const filename = dialog.get_filename ();
		if (!filename.empty () && Glib::file_test (filename, Glib::FILE_TEST_EXISTS | Glib::FILE_TEST_IS_EXECUTABLE)
		    && !Glib::file_test (filename, Glib::FILE_TEST_IS_DIR)) {
			_rc_config->set_quivara_binary (filename);
		}
	}
}

void
VideoTimelineOptions::show_video_server_dialog_toggled ()
{
	_rc_config->set_show_video_server_dialog (_show_video_server_dialog_button.get_active ());
}

// Stores the switch and nothing else. The URL and docroot entries are enabled or greyed in
// parameter_changed, so a change made elsewhere has the same effect as a click here.
void
VideoTimelineOptions::video_advanced_setup_toggled ()
{
	_rc_config->set_video_advanced_setup (_video_advanced_setup_button.get_active ());
}

void
VideoTimelineOptions::parameter_changed (std::string const& p)
{
	if (p == "video-server-url") {
		// While the user types, server_url_changed has already stored the text, so both sides
		// agree and the entry is left alone with its cursor and selection. Only a value set from
		// elsewhere replaces the text. The docroot and monitor path below follow the same rule.
		if (_video_server_url_entry.get_text () != _rc_config->get_video_server_url ()) {
			_video_server_url_entry.set_text (_rc_config->get_video_server_url ());
		}
	} else if (p == "video-server-docroot") {
		if (_video_server_docroot_entry.get_text () != _rc_config->get_video_server_docroot ()) {
			_video_server_docroot_entry.set_text (_rc_config->get_video_server_docroot ());
		}
	} else if (p == "show-video-server-dialog") {
		// A check button emits toggled only when its state really changes, so an equal value ends
		// here and does not reach the handler.
		_show_video_server_dialog_button.set_active (_rc_config->get_show_video_server_dialog ());
	} else if (p == "video-advanced-setup") {
		// When the switch is off both entries are greyed, but they keep their text, and the stored
		// URL and docroot are not touched.
		bool const x = _rc_config->get_video_advanced_setup ();
		_video_advanced_setup_button.set_active (x);
		_video_server_docroot_entry.set_sensitive (x);
		_video_server_url_entry.set_sensitive (x);
	} else if (p == "quivara-binary") {
		if (_custom_quivara_path.get_text () != _rc_config->get_quivara_binary ()) {
			_custom_quivara_path.set_text (_rc_config->get_quivara_binary ());
		}
	}
}

// Sends each option through parameter_changed, so the first fill and later updates share one path.
// A new option needs a line here as well as a branch there.
void
VideoTimelineOptions::set_state_from_config ()
{
	parameter_changed ("video-server-url");
	parameter_changed ("video-server-docroot");
	parameter_changed ("show-video-server-dialog");
	parameter_changed ("video-advanced-setup");
	parameter_changed ("quivara-binary");
}
