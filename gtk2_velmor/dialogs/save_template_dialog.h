/*
 * Lets the user edit a name and a description that the caller supplies and later reads back; the
 * texts live in the widgets, so read them before the dialog is destroyed.
 */
#pragma once

/* "Save as template": the template's name and description. */

#include <string>

#include <gtkmm/entry.h>
#include <gtkmm/textview.h>

#include "config/velmor_dialog.h"

class SaveTemplateDialog : public VelmorDialog
{
public:
	SaveTemplateDialog (std::string const& name, std::string const& description = std::string ());

	std::string get_template_name () const;
	std::string get_description () const;

	Gtk::Entry& name_entry () { return _name_entry; }

private:
	Gtk::Entry _name_entry;
	Gtk::TextView _description_editor;
};
