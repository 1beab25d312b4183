#pragma once

/* A given widget across one row of a page, bound to no option. */

#include "preferences/options/option_editor_component.h"

// For the session properties' rows that are only a widget of their own (the
// scale row, "save as defaults"); owned by the editor, GUI thread.
class FooOption : public OptionEditorComponent
{
public:
	// the widget is not owned; it must outlive the row's page
	FooOption (Gtk::Widget* w)
		: _w (w)
	{}

	void parameter_changed (std::string const&) override {}
	void set_state_from_config () override {}
	void add_to_page (OptionEditorPage* p) override { add_widget_to_page (p, _w); }
	Gtk::Widget& tip_widget () override { return *_w; }

private:
	Gtk::Widget* _w;
};
