#pragma once

/* The window of the ruler-label column's context click: one check button
 * per ruler row, each a proxy of the editor's toggle action for that row,
 * so that it shows and changes what the menus and keys do. */

#include <string>

#include <gtkmm/checkbutton.h>

#include "windows/velmor_dialog.h"

/* Made at the first context click on the ruler labels and kept by the
 * editor; closing it only hides it. */
class RulerDialog : public VelmorDialog
{
public:
	RulerDialog ();

	enum { Rows = 10 };
	/* in the order shown: min:sec, timecode, samples, bars and beats, time
	 * signature, tempo, ranges, locations, arrangement, video */
	Gtk::CheckButton& row_button (int n) { return buttons[n]; }

private:
	Gtk::CheckButton buttons[Rows];

	/* ties the button to "Rulers"/"toggle-<ruler>"; a missing or
	 * non-toggle action leaves it unbound */
	void connect_action (Gtk::CheckButton&, std::string const& ruler);
};
