#pragma once

/* The colours of notes coloured by pitch: one colour button per pitch of
 * the cycle ("Note Cycle", 1 to 56 pitches from C-1), the note with MIDI
 * number n taking the colour of n modulo the list's length. Each colour
 * chosen goes into the list at once (Cancel keeps it) and is announced by
 * ColorsChanged; the list is NoteBase::pitch_colors. GUI thread only. */

#include <vector>

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/colorbutton.h>

#include "zelt/signals.h"

#include "windows/velmor_dialog.h"

// Run modally on the stack by the piano roll's colour menu.
class PitchColorDialog : public VelmorDialog
{
public:
	PitchColorDialog ();
	~PitchColorDialog () override;

	sigc::signal<void> ColorsChanged;

	/* the colour rows again, for the cycle's length */
	void refill ();
	/* the colour of button `b` for pitch `index` of the cycle */
	void color_chosen (int index, Gtk::ColorButton* b);

	Gtk::Adjustment& note_cycle () { return _note_cycle; }
	/* the colour buttons, by pitch of the cycle */
	std::vector<Gtk::ColorButton*> const& color_buttons () const { return _buttons; }

private:
	Gtk::Adjustment _note_cycle;
	Gtk::VBox* _color_box;
	std::vector<Gtk::ColorButton*> _buttons;
};
