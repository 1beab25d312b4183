#pragma once

/* Asks for the name of a new preset of a plug-in. With the name of one of
 * its presets, Add is possible only once "Replace existing preset with this
 * name" is ticked. */

#include <memory>
#include <string>
#include <vector>

#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>

#include "windows/velmor_dialog.h"

namespace VELMOR {
class Plugin;
}

/* Made on the stack and run by the plug-in window's and the processor rows'
 * new-preset commands and the region effects' new favourite preset; the
 * caller saves the preset once the dialog answers, nothing is saved here. */
class NewPluginPresetDialog : public VelmorDialog
{
public:
	// Run modally by the preset buttons of the plug-in GUIs and processor rows;
	// Add answers RESPONSE_ACCEPT, "New Favorite Only" (favorite_btn) RESPONSE_NO.
	NewPluginPresetDialog (std::shared_ptr<VELMOR::Plugin>, std::string const& title, bool favorite_btn = false);

	// the name typed; replace: the user agreed to overwrite a preset of that name
	std::string name () const;
	bool replace () const;
	Gtk::Entry& name_entry () { return _name; }
	Gtk::Button* add_btn () { return _add; }
	Gtk::CheckButton& replace_button () { return _replace; }

private:
	// Add and the replace box sensitive as the name and the tick allow
	void setup ();

	std::shared_ptr<VELMOR::Plugin> _plugin;
	Gtk::Entry _name;
	Gtk::CheckButton _replace;
	Gtk::Button* _add;
	/* the labels of the plug-in's presets when the dialog opened */
	std::vector<std::string> _labels;
};
