/*
 * Nests a table of its own, wrapped in box, inside a single row of an outer page. In add_to_page,
 * p->table is the outer table, and the note goes there too.
 */
#include "preferences/options/option_editor_mini_page.h"

OptionEditorMiniPage::OptionEditorMiniPage ()
{
	box.pack_start (table, false, false, 0);
	box.set_border_width (0);
}

void
OptionEditorMiniPage::add_to_page (OptionEditorPage* p)
{
	int const n = p->table.property_n_rows ();
	p->table.resize (_note.empty () ? n + 1 : n + 2, 3);
	p->table.attach (box, 0, 3, n, n + 1, Gtk::FILL | Gtk::EXPAND, Gtk::SHRINK, 0, 0);
	maybe_add_note (p, n + 1);
}

Gtk::Widget&
OptionEditorMiniPage::tip_widget ()
{
	std::vector<Gtk::Widget*> c = table.get_children ();
	return c.empty () ? static_cast<Gtk::Widget&> (table) : *c.front ();
}
