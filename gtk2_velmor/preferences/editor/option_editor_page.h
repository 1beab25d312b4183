#pragma once

/* One page of an option editor: a three-column table of rows inside a box.
 * Column 0 holds headings and full-width rows; ordinary rows start at column
 * 1, 32 pixels further right. */

#include <list>

#include <gtkmm/box.h>
#include <gtkmm/notebook.h>
#include <gtkmm/table.h>

class OptionEditorComponent;

// Made by OptionEditor::page_for on the first row added under a path and
// owned by the editor (mini pages own themselves as rows); GUI thread. The
// page does not own the components listed in it.
class OptionEditorPage
{
public:
	/* a page shown in `notebook` with `title` as its (hidden) tab text */
	OptionEditorPage (Gtk::Notebook& notebook, std::string const& title);
	/* a page of its own, not in a notebook (the base of mini pages) */
	OptionEditorPage ();
	virtual ~OptionEditorPage () {}

	Gtk::VBox box;
	Gtk::Table table;
	/* the rows of the page in order of adding (owned by the editor) */
	std::list<OptionEditorComponent*> components;

private:
	// the table's spacing (32 pixels after column 0)
	void init ();
};
