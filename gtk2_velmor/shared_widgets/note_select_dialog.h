#pragma once

/* Asks for one note number with an on-screen piano keyboard: the last key
 * pressed is the answer (60 until a key is pressed). Pressing a key does not
 * close the dialog; the caller runs it and, on OK, reads note_number (). */

#include <cstdint>

#include "windows/velmor_dialog.h"
#include "shared_widgets/piano_keyboard.h"

/* Run modally by a control's "pick a note" (a frequency control takes the
 * note's pitch); it lives on the caller's stack. */
class NoteSelectDialog : public VelmorDialog
{
public:
	NoteSelectDialog ();

	uint8_t note_number () const { return _note_number; }
	APianoKeyboard& keyboard () { return _keyboard; }

private:
	void note_on_event_handler (int note, int velocity);

	APianoKeyboard _keyboard;
	uint8_t _note_number;
};
