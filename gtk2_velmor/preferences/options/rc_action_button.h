#pragma once

/* A button that runs an action, with an optional label before it. */

#include <functional>

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "preferences/options/option_editor_component.h"

// For the preferences' one-off commands ("Scan for Plugins", clearing
// caches); owned by the editor it is added to. It stores nothing itself.
class RcActionButton : public OptionEditorComponent
{
public:
	// action: run on every click (in the GUI thread); with a label, the button
	// goes into the control column, else it spans the row
	RcActionButton (std::string const& button_text, std::function<void ()> action, std::string const& label = std::string ());

	void parameter_changed (std::string const&) override {}
	void set_state_from_config () override {}
	void add_to_page (OptionEditorPage*) override;
	Gtk::Widget& tip_widget () override { return *_button; }

	Gtk::Button& button () { return *_button; }

private:
	Gtk::Button* _button;
	Gtk::Label* _label = nullptr;
};
