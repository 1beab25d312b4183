#pragma once

/* A bold heading across the whole page, with a blank line above it. */

#include <gtkmm/label.h>

#include "preferences/options/option_editor_component.h"

class OptionEditorHeading : public OptionEditorComponent
{
public:
	OptionEditorHeading (std::string const& name);

	void parameter_changed (std::string const&) override {}
	void set_state_from_config () override {}
	void add_to_page (OptionEditorPage*) override;
	Gtk::Widget& tip_widget () override { return *_label; }

private:
	Gtk::Label* _label;
};
