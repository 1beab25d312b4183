#pragma once

/* A heading over one check box per column; the option holds one bit per
 * column. */

#include <functional>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>

#include "preferences/options/option_editor_component.h"

class ColumVisibilityOption : public Option
{
public:
	ColumVisibilityOption (std::string const& id, std::string const& name, uint32_t n_col, std::function<uint32_t ()> get, std::function<bool (uint32_t)> set);

	void set_state_from_config () override;
	void add_to_page (OptionEditorPage*) override;
	Gtk::Widget& tip_widget () override { return _vbox; }

	std::vector<Gtk::CheckButton*> const& buttons () const { return _cb; }

private:
	void column_toggled (int b);

	std::function<uint32_t ()> _get;
	std::function<bool (uint32_t)> _set;
	Gtk::Label _heading;
	Gtk::VBox _vbox;
	std::vector<Gtk::CheckButton*> _cb;
	bool _ignore = false;
};
