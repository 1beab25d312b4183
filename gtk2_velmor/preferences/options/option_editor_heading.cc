/*
 * Builds a bold label and attaches it under an empty one. With n = 4 the blank is row 4, the
 * heading row 5 and a note row 6.
 */
#include <gtkmm/table.h>

#include "zedor2ezu/utils.h"

#include "preferences/editor/option_editor_page.h"
#include "preferences/options/option_editor_heading.h"

OptionEditorHeading::OptionEditorHeading (std::string const& name)
{
	// The name becomes part of Pango markup, so special characters in it must arrive escaped.
	_label = Gtk::manage (Zedor2ezu::left_aligned_label ("<b>" + name + "</b>"));
	_label->set_use_markup (true);
}

void
OptionEditorHeading::add_to_page (OptionEditorPage* p)
{
	int const n = p->table.property_n_rows ();
	p->table.resize (_note.empty () ? n + 2 : n + 3, 3);
	p->table.attach (*Gtk::manage (new Gtk::Label ("")), 0, 3, n, n + 1, Gtk::FILL | Gtk::EXPAND, Gtk::FILL | Gtk::EXPAND);
	p->table.attach (*_label, 0, 3, n + 1, n + 2, Gtk::FILL | Gtk::EXPAND, Gtk::FILL | Gtk::EXPAND);
	maybe_add_note (p, n + 2);
}
