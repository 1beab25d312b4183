#pragma once

/* A read-only display of a text option; a separator character, when not 0,
 * starts a new line. */

#include <functional>

#include <gtkmm/label.h>

#include "preferences/options/option_editor_component.h"

// Owned by the editor it is added to; it never writes the option.
class RcConfigDisplay : public OptionEditorComponent
{
public:
	// id: the key it follows; get: the text's source (empty: no text)
	RcConfigDisplay (std::string const& id, std::string const& name, std::function<std::string ()> get, char separator);

	// the display follows changes of its own key only
	void parameter_changed (std::string const& key) override;
	// the text again, a new line at every separator
	void set_state_from_config () override;
	void add_to_page (OptionEditorPage*) override;
	Gtk::Widget& tip_widget () override { return *_info; }

	// the text shown
	std::string text () const { return _info->get_text (); }

private:
	std::function<std::string ()> _get;
	Gtk::Label* _label;
	Gtk::Label* _info;
	// the key followed, and the character that starts a new line (0: none)
	std::string _id;
	char _sep;
};
