#pragma once

/* The numeric editor of a stereo panner: position and width in percent,
 * each kept within the range the other one leaves. */

#include <gtkmm/spinbutton.h>

#include "zelt/signals.h"

#include "panners/panner_editor.h"

class StereoPanner;

// Made by its StereoPanner on an edit click and owned by that widget; every
// change of a spinner reaches the panner at once.
class StereoPannerEditor : public PannerEditor
{
public:
	StereoPannerEditor (StereoPanner*);

	Gtk::SpinButton& position_spin () { return _position_spin; }
	Gtk::SpinButton& width_spin () { return _width_spin; }

private:
	// The widget is going: the editor stops changing anything.
	void panner_going_away ();
	// Shows the position and width controls' values (× 100).
	void update_editor ();
	// A spinner sets its control (percent / 100) and narrows the other
	// spinner's range to what the panner then allows.
	void position_changed ();
	void width_changed ();
	void set_position_range ();
	void set_width_range ();

	StereoPanner* _panner_widget;
	Gtk::SpinButton _position_spin;
	Gtk::SpinButton _width_spin;
	// set while the editor itself sets spinners or controls
	bool _ignore_changes;
	ZELT::ScopedConnectionList _connections;
};
