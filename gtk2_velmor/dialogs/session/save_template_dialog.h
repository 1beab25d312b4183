#pragma once

/* "Save as template": asks for the name and a free-text description of a
 * template before it is written (a session template, a track or bus
 * template). Not modal: the caller connects to its response and reads the
 * two getters there. */

#include <string>

#include <gtkmm/entry.h>
#include <gtkmm/textview.h>

#include "windows/velmor_dialog.h"

// Made with new by the session and route "save as template" commands; the
// response handler deletes it (at idle).
class SaveTemplateDialog : public VelmorDialog
{
public:
	SaveTemplateDialog (std::string const& name, std::string const& description = std::string ());

	/* the name as typed */
	std::string get_template_name () const;
	/* the description without the white space it ends in */
	std::string get_description () const;

	Gtk::Entry& name_entry () { return _name_entry; }
	Gtk::TextView& description_view () { return _description_editor; }

private:
	Gtk::Entry _name_entry;
	Gtk::TextView _description_editor;
};
