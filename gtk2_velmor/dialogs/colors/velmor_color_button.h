#pragma once

/* A colour button whose click opens the program's colour chooser (with the
 * shared palette) instead of the toolkit's own: every colour passed over while
 * the chooser is open is the button's colour at once and emits the toolkit's
 * colour-set signal; OK keeps the last, any other answer puts back the colour
 * from before the click (and emits colour-set once more). */

#include <gtkmm/colorbutton.h>

#include "dialogs/colors/velmor_color_dialog.h"

// Used where the program's own palette should be offered (the route group
// dialog); GUI thread only.
class VelmorColorButton : public Gtk::ColorButton
{
public:
	VelmorColorButton ();

	// the button's own chooser (owned)
	VelmorColorDialog& color_picker () { return _color_picker; }

protected:
	void on_clicked () override;

private:
	VelmorColorDialog _color_picker;
	// set while on_clicked sets the chooser up, so the colour changes that causes
	// are no preview
	bool _opening;

	// a colour passed over in the chooser: the button's colour at once
	void color_selected ();
	// the chooser's answer: OK keeps the colour, anything else puts the old one back
	void finish (int response);
};
