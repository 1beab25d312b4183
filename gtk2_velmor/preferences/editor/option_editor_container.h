#pragma once

/* An option editor that is itself a vertical box: the page tree on the left,
 * the pages beside it. */

#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include "preferences/editor/option_editor.h"

// The base of the preferences, which sit as a page of the main window rather
// than in a window of their own; GUI thread.
class OptionEditorContainer : public OptionEditor, public Gtk::VBox
{
public:
	// the configuration edited is not owned (see OptionEditor)
	OptionEditorContainer (ZELT::Configuration*);
	~OptionEditorContainer () override {}

protected:
	// the page tree (the preferences add the search row under it)
	Gtk::VBox _treeview_packer;
	Gtk::HBox _hpacker;
	/* the pages scroll, so that the window fits on any screen */
	Gtk::ScrolledWindow _page_scroller;
	Gtk::ScrolledWindow _tree_scroller;
};
