/*
 * Lays out a description editor and a name entry, filled with the caller's proposals, and gives
 * the edited texts back. Nothing is stored apart from the widgets, so the getters must be called
 * while the dialog still exists.
 */
#include "dialogs/session/save_template_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "text/i18n.h"

SaveTemplateDialog::SaveTemplateDialog (std::string const& name, std::string const& desc)
	: VelmorDialog (_("Save as template"), false, false)
{
	_name_entry.set_text (name);
	_description_editor.get_buffer ()->set_text (desc);
	_description_editor.set_wrap_mode (Gtk::WRAP_WORD);
	_description_editor.set_size_request (400, 300);

	Gtk::Frame* frame = Gtk::manage (new Gtk::Frame (_("Description:")));
	frame->add (_description_editor);

	Gtk::HBox* row = Gtk::manage (new Gtk::HBox (false, 8));
	row->pack_start (*Gtk::manage (new Gtk::Label (_("Template name:"))), false, true);
	row->pack_start (_name_entry, true, true);

	get_vbox ()->set_spacing (8);
	get_vbox ()->pack_start (*frame, true, true);
	get_vbox ()->pack_start (*row, true, true);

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
	Glib::RefPtr<Gtk::TextBuffer> b = const_cast<Gtk::TextView&> (_description_editor).get_buffer ();
	std::string d = b->get_text (b->begin (), b->end (), true);
	// Trims the end only: "Mix \n\n" becomes "Mix", and a text of blanks becomes empty. The empty
	// test has to come first, since back () on an empty string is undefined.
	const std::string blank = " \t\n\v\f\r";
	while (!d.empty () && blank.find (d.back ()) != std::string::npos) {
		d.pop_back ();
	}
	return d;
}
