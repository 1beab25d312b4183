#pragma once

/* The numeric editor of a mono panner: the left and right shares in percent. */

#include <gtkmm/spinbutton.h>

#include "zelt/signals.h"

#include "panners/panner_editor.h"

class MonoPanner;

class MonoPannerEditor : public PannerEditor
{
public:
	MonoPannerEditor (MonoPanner*);

	Gtk::SpinButton& left_spin () { return _left_spin; }
	Gtk::SpinButton& right_spin () { return _right_spin; }

private:
	void panner_going_away ();
	void update_editor ();
	void left_changed ();
	void right_changed ();

	MonoPanner* _panner_widget;
	Gtk::SpinButton _left_spin;
	Gtk::SpinButton _right_spin;
	bool _ignore_changes;
	ZELT::ScopedConnectionList _connections;
};
