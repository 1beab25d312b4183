/*
 * Builds the form around the two member widgets, with the caller's name and description already
 * filled in. It saves nothing itself: the caller runs it and reads both texts back on
 * RESPONSE_ACCEPT.
 */
#include "dialogs/save_template_dialog.h"

#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "config/i18n.h"

SaveTemplateDialog::SaveTemplateDialog (std::string const& name, std::string const& desc)
	: VelmorDialog (_("Save as template"), false, false)
{
	Gtk::Label* nl = Gtk::manage (new Gtk::Label (_("Template name:")));
	nl->set_alignment (0, 0.5);
	Gtk::Label* dl = Gtk::manage (new Gtk::Label (_("Description:")));
	dl->set_alignment (0, 0.5);
	_name_entry.set_text (name);
	_description_editor.get_buffer ()->set_text (desc);
	_description_editor.set_wrap_mode (Gtk::WRAP_WORD);
	// A minimum size; the editor is also the one widget packed to expand, so it takes the extra
	// height when the window grows.
	_description_editor.set_size_request (300, 150);
	get_vbox ()->pack_start (*nl, false, false);
	get_vbox ()->pack_start (_name_entry, false, false);
	get_vbox ()->pack_start (*dl, false, false);
	get_vbox ()->pack_start (_description_editor, true, true);
	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::SAVE, Gtk::RESPONSE_ACCEPT);
	show_all_children ();
}

std::string
SaveTemplateDialog::get_template_name () const
{
	return _name_entry.get_text ();
}

std::string
SaveTemplateDialog::get_description () const
{
	return _description_editor.get_buffer ()->get_text ();
}
