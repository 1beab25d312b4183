#pragma once

/* The about box: logo, name and version (with the engine's revision and the
 * processor of the build), the web page, the credits, a legal notice, the
 * renderer kit's trademark notice and a "Config" button that shows the build
 * configuration. */

#include <gtkmm/aboutdialog.h>

#include "velmor/session/session_handle.h"

class ConfigInfoDialog;

// Made by the main window's window manager on first use; GUI thread only.
class About : public Gtk::AboutDialog, public VELMOR::SessionHandlePtr
{
public:
	About ();
	~About () override;

	// the build configuration dialog (made on first use, owned by the about box)
	void show_config_info ();
	// a link in the box opens in the web browser
	static void launch_homepage (Gtk::AboutDialog&, Glib::ustring const& link);

	/* the version field's text */
	// the program's version, the engine's revision and the build's processor,
	// on three lines
	static std::string version_text ();
	ConfigInfoDialog* config_info () const { return _config_info; }

private:
	ConfigInfoDialog* _config_info;
};
