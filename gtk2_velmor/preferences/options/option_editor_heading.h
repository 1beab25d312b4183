#pragma once

/* A bold heading across the whole page, with a blank line above it. */

#include <gtkmm/label.h>

#include "preferences/options/option_editor_component.h"

// Bound to no option: nothing to reload, nothing to write.
class OptionEditorHeading : public OptionEditorComponent
{
public:
	// name: the heading's text (shown bold)
	OptionEditorHeading (std::string const& name);

	void parameter_changed (std::string const&) override {}
	void set_state_from_config () override {}
	void add_to_page (OptionEditorPage*) override;
	Gtk::Widget& tip_widget () override { return *_label; }

private:
	// managed by the page
	Gtk::Label* _label;
};
