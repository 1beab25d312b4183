#pragma once

/* The about box: logo, name and version (with the engine's revision and the
 * processor of the build), the web page, the credits, a legal notice, the
 * renderer kit's trademark notice and a "Config" button that shows the build
 * configuration. */

#include <gtkmm/aboutdialog.h>

#include "velmor/session/session_handle.h"

class ConfigInfoDialog;

class About : public Gtk::AboutDialog, public VELMOR::SessionHandlePtr
{
public:
	About ();
	~About () override;

	void show_config_info ();
	static void launch_homepage (Gtk::AboutDialog&, Glib::ustring const& link);

	/* the version field's text */
	static std::string version_text ();
	ConfigInfoDialog* config_info () const { return _config_info; }

private:
	ConfigInfoDialog* _config_info;
};
