#pragma once

/* Asks for one note velocity (0 to 127); Enter in the field answers OK. */

#include <cstdint>

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>

#include "windows/velmor_dialog.h"

/* Run modally by a note view's velocity edit of the selected notes; it lives
 * on the caller's stack. */
class MidiVelocityDialog : public VelmorDialog
{
public:
	explicit MidiVelocityDialog (uint8_t velocity = 0);

	uint8_t velocity () const;
	Gtk::SpinButton& spinner () { return _spinner; }

private:
	Gtk::Adjustment _adjustment;
	Gtk::SpinButton _spinner;
	Gtk::Label _label;
	Gtk::HBox _packer;
};
