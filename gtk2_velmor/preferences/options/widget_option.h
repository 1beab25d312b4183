#pragma once

/* A caller's widget placed across the row; the label is not shown. */

#include "preferences/options/option_editor_component.h"

// For rows whose content the caller builds itself; owned by the editor it is
// added to, but the widget stays the caller's.
class WidgetOption : public Option
{
public:
	// w: not owned; it must outlive the page. The row never reads or writes the option.
	WidgetOption (std::string const& id, std::string const& name, Gtk::Widget& w)
		: Option (id, name)
		, _widget (&w)
	{}

	void parameter_changed (std::string const&) override {}
	void set_state_from_config () override {}
	void add_to_page (OptionEditorPage* p) override { add_widget_to_page (p, _widget); }
	Gtk::Widget& tip_widget () override { return *_widget; }

private:
	Gtk::Widget* _widget;
};
