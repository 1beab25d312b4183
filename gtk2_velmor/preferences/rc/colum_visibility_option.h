#pragma once

/* A heading over one check box per column; the option holds one bit per
 * column. */

#include <functional>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>

#include "preferences/options/option_editor_component.h"
#include "preferences/options/option_editor_heading.h"

// Chooses which columns of action buttons the application bar shows
// ("action-table-columns"); owned by the editor, GUI thread. Each box reaches
// the option at once.
class ColumVisibilityOption : public Option
{
public:
	// n_col check boxes; bit b of the option is column b
	ColumVisibilityOption (std::string const& id, std::string const& name, uint32_t n_col, std::function<uint32_t ()> get, std::function<bool (uint32_t)> set);

	void set_state_from_config () override;
	void add_to_page (OptionEditorPage*) override;
	Gtk::Widget& tip_widget () override { return _vbox; }

	std::vector<Gtk::CheckButton*> const& buttons () const { return _cb; }

private:
	// flips the column's bit in the stored mask
	void column_toggled (int b);

	// the option's accessors; either may be empty (then nothing is read, or
	// nothing is written)
	std::function<uint32_t ()> _get;
	std::function<bool (uint32_t)> _set;
	// the row's name as a page heading over the boxes
	OptionEditorHeading _heading;
	Gtk::VBox _vbox;
	// one per column, managed by the row's box
	std::vector<Gtk::CheckButton*> _cb;
	// set while the boxes are set from the option
	bool _ignore = false;
};
