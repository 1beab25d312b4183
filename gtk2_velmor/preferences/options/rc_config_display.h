#pragma once

/* A read-only display of a text option; a separator character, when not 0,
 * starts a new line. */

#include <functional>

#include <gtkmm/label.h>

#include "preferences/options/option_editor_component.h"

class RcConfigDisplay : public OptionEditorComponent
{
public:
	RcConfigDisplay (std::string const& id, std::string const& name, std::function<std::string ()> get, char separator);

	void parameter_changed (std::string const& key) override;
	void set_state_from_config () override;
	void add_to_page (OptionEditorPage*) override;
	Gtk::Widget& tip_widget () override { return *_info; }

	std::string text () const { return _info->get_text (); }

private:
	std::function<std::string ()> _get;
	Gtk::Label* _label;
	Gtk::Label* _info;
	std::string _id;
	char _sep;
};
