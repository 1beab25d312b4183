#pragma once

/* The numeric editor of a mono panner: the left and right shares in percent. */

#include <gtkmm/spinbutton.h>

#include "zelt/signals.h"

#include "panners/panner_editor.h"

class MonoPanner;

// Made by its MonoPanner on an edit click and owned by that widget; every
// change of a spinner reaches the panner at once.
class MonoPannerEditor : public PannerEditor
{
public:
	// Follows the widget's position control; left is 100 - right.
	MonoPannerEditor (MonoPanner*);

	Gtk::SpinButton& left_spin () { return _left_spin; }
	Gtk::SpinButton& right_spin () { return _right_spin; }

private:
	// The widget is going: the editor stops changing anything.
	void panner_going_away ();
	// Shows the position control's value in both spinners.
	void update_editor ();
	// A spinner sets the position (right / 100) and moves the other spinner.
	void left_changed ();
	void right_changed ();

	MonoPanner* _panner_widget;
	Gtk::SpinButton _left_spin;
	Gtk::SpinButton _right_spin;
	// set while the spinners are set from the control
	bool _ignore_changes;
	ZELT::ScopedConnectionList _connections;
};
