#pragma once

/* A spacer one pixel high in the control column. */

#include <gtkmm/eventbox.h>

#include "preferences/options/option_editor_component.h"

// Bound to no option; its widget is only the spacer.
class OptionEditorBlank : public OptionEditorComponent
{
public:
	OptionEditorBlank () {}

	void parameter_changed (std::string const&) override {}
	void set_state_from_config () override {}
	void add_to_page (OptionEditorPage*) override;
	Gtk::Widget& tip_widget () override { return _dummy; }

private:
	Gtk::EventBox _dummy;
};
