#pragma once

/* Asks for the name of a new preset of a plug-in. With the name of one of
 * its presets, Add is possible only once "Replace existing preset with this
 * name" is ticked. */

#include <memory>
#include <string>

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>

#include "config/velmor_dialog.h"

namespace VELMOR {
class Plugin;
}

class NewPluginPresetDialog : public VelmorDialog
{
public:
	NewPluginPresetDialog (std::shared_ptr<VELMOR::Plugin>, std::string const& title, bool favorite_btn = false);

	std::string name () const;
	bool replace () const;
	Gtk::Entry& name_entry () { return _name; }
	Gtk::Button* add_btn () { return _add; }
	Gtk::CheckButton& replace_button () { return _replace; }

private:
	void setup ();

	std::shared_ptr<VELMOR::Plugin> _plugin;
	Gtk::Entry _name;
	Gtk::CheckButton _replace;
	Gtk::Button* _add;
};
