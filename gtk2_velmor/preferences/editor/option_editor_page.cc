/*
 * Both constructors share the table's spacing; the first also packs the table into the box and
 * hands that box to the notebook.
 */
#include "preferences/editor/option_editor_page.h"

OptionEditorPage::OptionEditorPage (Gtk::Notebook& notebook, std::string const& title)
	: box (false, 0)
	, table (1, 3, false)
{
	init ();
	box.pack_start (table, false, false, 0);
	box.set_border_width (4);
	notebook.append_page (box, title);
}

OptionEditorPage::OptionEditorPage ()
	: box (false, 0)
	, table (1, 3, false)
{
	init ();
}

void
OptionEditorPage::init ()
{
	table.set_spacings (4);
	table.set_col_spacing (0, 32);
}
