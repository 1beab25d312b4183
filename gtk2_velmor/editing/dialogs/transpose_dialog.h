#pragma once

/* Asks by how many octaves and semitones the selected MIDI notes move; the
 * caller runs it and, on the accept response, reads `semitones`. The dialog
 * itself changes nothing. */

#include <gtkmm/adjustment.h>
#include <gtkmm/spinbutton.h>

#include "windows/velmor_dialog.h"

// Run modally on the stack by the editing context's transpose command; GUI
// thread only.
class TransposeDialog : public VelmorDialog
{
public:
	explicit TransposeDialog (Gtk::Window& parent);

	/* octaves × 12 + semitones, from -60 to 60 */
	int semitones () const;

	Gtk::SpinButton& octaves_spinner () { return _octaves_spinner; }
	Gtk::SpinButton& semitones_spinner () { return _semitones_spinner; }

private:
	Gtk::Adjustment _octaves_adjustment;
	Gtk::Adjustment _semitones_adjustment;
	Gtk::SpinButton _octaves_spinner;
	Gtk::SpinButton _semitones_spinner;
};
