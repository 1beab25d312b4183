/*
 * A spin button bounded to the MIDI velocity range, with Cancel and OK, whose value the caller
 * reads through velocity() after the response.
 */
#include <gtkmm/stock.h>

#include "text/i18n.h"
#include "editing/midi_tools/midi_velocity_dialog.h"

MidiVelocityDialog::MidiVelocityDialog (uint8_t velocity)
	: VelmorDialog (X_("Note Velocity"), true, false)
	, _adjustment (velocity, 0, 127, 1, 16, 0)
	, _spinner (_adjustment, 0, 0)
	, _label (_("New velocity"))
	, _packer (false, 0)
{
	_spinner.show ();
	_label.show ();
	_packer.show ();
	_packer.pack_start (_label, false, false);
	_packer.pack_start (_spinner, false, false);
	get_vbox ()->pack_start (_packer, true, true);
	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
	_spinner.signal_activate ().connect (sigc::bind (sigc::mem_fun (*this, &MidiVelocityDialog::response), Gtk::RESPONSE_OK));
}

uint8_t
MidiVelocityDialog::velocity () const
{
	// The cast loses nothing: the adjustment keeps the value within 0 to 127, and the field has no
	// decimals.
	return (uint8_t) _spinner.get_value ();
}
