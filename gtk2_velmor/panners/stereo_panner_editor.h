#pragma once

/* The numeric editor of a stereo panner: position and width in percent,
 * each kept within the range the other one leaves. */

#include <gtkmm/spinbutton.h>

#include "zelt/signals.h"

#include "panners/panner_editor.h"

class StereoPanner;

class StereoPannerEditor : public PannerEditor
{
public:
	StereoPannerEditor (StereoPanner*);

	Gtk::SpinButton& position_spin () { return _position_spin; }
	Gtk::SpinButton& width_spin () { return _width_spin; }

private:
	void panner_going_away ();
	void update_editor ();
	void position_changed ();
	void width_changed ();
	void set_position_range ();
	void set_width_range ();

	StereoPanner* _panner_widget;
	Gtk::SpinButton _position_spin;
	Gtk::SpinButton _width_spin;
	bool _ignore_changes;
	ZELT::ScopedConnectionList _connections;
};
