#pragma once

/* An option editor in a window of its own: the page tree on the left, the
 * pages beside it, and below them room for what the window adds (the search
 * box of the session properties). */

#include <gtkmm/box.h>

#include "windows/velmor_window.h"

#include "preferences/editor/option_editor.h"

// The base of the session properties window; GUI thread. There is no Apply:
// the session's settings take every change as the row's widget reports it.
class OptionEditorWindow : public OptionEditor, public VelmorWindow
{
public:
	// the configuration edited is not owned (see OptionEditor); title: the window's
	OptionEditorWindow (ZELT::Configuration*, std::string const& title);
	~OptionEditorWindow () override {}

protected:
	Gtk::VBox _vbox;
	Gtk::VBox _treeview_packer;
	Gtk::HBox _hpacker;
};
