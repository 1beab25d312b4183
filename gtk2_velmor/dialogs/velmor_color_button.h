#pragma once

/* A colour button: a click opens the colour chooser, a chosen colour emits
 * the toolkit's colour-set signal. */

#include <gtkmm/colorbutton.h>

class VelmorColorButton : public Gtk::ColorButton
{
public:
	VelmorColorButton () {}
};
