#pragma once

/* A dialog for typing a new value for one automation point, in the units
 * of its parameter, with the choice of applying it to every selected point
 * on the same line. The caller runs it and, on Apply, changes the points
 * with the fraction it reads back. */

#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>

#include "windows/velmor_dialog.h"

class ControlPoint;

/* Run modally by the editing context's "edit" of a point; it lives on the
 * caller's stack. */
class ControlPointDialog : public VelmorDialog
{
public:
	ControlPointDialog (ControlPoint*, bool multi);

	/* the typed value as a fraction of the line's height (0 bottom, 1 top) */
	double get_y_fraction () const;
	bool all_selected_points () const;

	Gtk::Entry& value_entry () { return _value; }
	Gtk::CheckButton& apply_to_selected () { return _apply_to_selected; }
	/* the unit shown after the entry (empty when none) */
	std::string const& unit () const { return _unit; }

private:
	ControlPoint* _point;
	Gtk::Entry _value;
	Gtk::CheckButton _apply_to_selected;
	std::string _unit;
};
