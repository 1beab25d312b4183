/*
 * Appends one table row holding an empty event box; without vertical EXPAND the row claims no
 * spare height.
 */
#include <gtkmm/table.h>

#include "preferences/editor/option_editor_page.h"
#include "preferences/options/option_editor_blank.h"

void
OptionEditorBlank::add_to_page (OptionEditorPage* p)
{
	int const n = p->table.property_n_rows ();
	p->table.resize (n + 1, 3);
	p->table.attach (_dummy, 2, 3, n, n + 1, Gtk::FILL | Gtk::EXPAND, Gtk::SHRINK, 0, 0);
	_dummy.set_size_request (-1, 1);
	_dummy.show ();
}
