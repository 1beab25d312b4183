/*
 * Puts the piano keyboard into a dialog and lets its NoteOn signal store the latest valid key as
 * the answer.
 */
#include <gtkmm/stock.h>

#include "text/i18n.h"
#include "shared_widgets/note_select_dialog.h"

NoteSelectDialog::NoteSelectDialog ()
	: VelmorDialog (_("Select Note"), false, false)
	, _note_number (60)
{
	// Without this flag a drawing area gets no keyboard focus, so computer keys could not play it.
	_keyboard.set_flags (Gtk::CAN_FOCUS);
	_keyboard.show ();
	_keyboard.NoteOn.connect (sigc::mem_fun (*this, &NoteSelectDialog::note_on_event_handler));
	// With the sustain held, earlier keys would otherwise stay lit too.
	_keyboard.set_monophonic (true);
	/* keys stay lit after release, so the chosen one shows */
	_keyboard.sustain_press ();
	get_vbox ()->pack_start (_keyboard, true, true, 0);
	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
	set_default_response (Gtk::RESPONSE_OK);
}

void
NoteSelectDialog::note_on_event_handler (int note, int /*velocity*/)
{
	if (note >= 0 && note <= 127) {
		_note_number = (uint8_t) note;
	}
}
