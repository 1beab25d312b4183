/*
 * Edits the shared list NoteBase::pitch_colors through one colour button per pitch of a repeating
 * cycle. Each change of the cycle length makes refill() rebuild the rows, and each colour picked
 * goes through color_chosen() into the list, followed by ColorsChanged. Shortening the cycle
 * removes rows but no stored colours.
 */
#include <gtkmm/label.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/stock.h>

#include "zelt/compose.h"

#include "velmor/control/automation_types.h"

#include "zedor2ezu/colors.h"

#include "text/i18n.h"
#include "editing/notes/note_base.h"
#include "midi/pitch_color_dialog.h"

// The cycle starts at 12 and runs from 1 to 56; the page size of 0 lets the spin button reach the
// upper bound.
PitchColorDialog::PitchColorDialog ()
	: VelmorDialog (_("Pitch Color Dialog"), false, false)
	, _note_cycle (12, 1, 56, 1, 2, 0)
	, _color_box (nullptr)
{
	Gtk::HBox* row = Gtk::manage (new Gtk::HBox);
	row->set_border_width (12);
	row->set_spacing (12);
	Gtk::Label* l = Gtk::manage (new Gtk::Label (_("Note Cycle")));
	Gtk::SpinButton* sb = Gtk::manage (new Gtk::SpinButton (_note_cycle, 0, 0));
	row->pack_start (*l, true, false);
	row->pack_start (*sb, true, false);
	row->show_all ();
	refill ();
	get_vbox ()->pack_start (*row, false, false);
	get_vbox ()->reorder_child (*row, 0);
	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::OK, Gtk::RESPONSE_ACCEPT);
	set_default_response (Gtk::RESPONSE_ACCEPT);
	_note_cycle.signal_value_changed ().connect (sigc::mem_fun (*this, &PitchColorDialog::refill));
}

PitchColorDialog::~PitchColorDialog ()
{
	// The box is not managed, so it is deleted by hand; its managed rows go with it.
	delete _color_box;
}

void
PitchColorDialog::refill ()
{
	if (_color_box) {
		_color_box->hide ();
		get_vbox ()->remove (*_color_box);
		delete _color_box;
		_color_box = nullptr;
	}
	// These pointed at buttons deleted with the old box.
	_buttons.clear ();
	_color_box = new Gtk::VBox (false, 0);
	const int n = (int) _note_cycle.get_value ();
	for (int i = 0; i < n; ++i) {
		std::string text = ZELT::string_compose ("%1 (%2)", i + 1, VELMOR::ParameterDescriptor::midi_note_name ((uint8_t) i, true, false, true));
		if (text.size () > 63) {
			text.resize (63);
		}
		Gtk::Label* l = Gtk::manage (new Gtk::Label (text));
		Gtk::ColorButton* b = Gtk::manage (new Gtk::ColorButton);
		if ((size_t) i < NoteBase::pitch_colors.size ()) {
			b->set_color (Zedor2ezu::gdk_color_from_rgba (NoteBase::pitch_colors[i]));
		} else {
			/* shown, stored only once a colour is chosen */
			b->set_color (Zedor2ezu::random_color ());
		}
		// GTK emits this when the user picks a colour, not on set_color() above, so filling the
		// rows stores nothing.
		b->signal_color_set ().connect ([this, i, b] () { color_chosen (i, b); });
		Gtk::HBox* hb = Gtk::manage (new Gtk::HBox);
		hb->pack_start (*b, false, false);
		hb->pack_start (*l, false, false);
		_color_box->pack_start (*hb, Gtk::PACK_EXPAND_WIDGET, 0);
		_buttons.push_back (b);
	}
	_color_box->show_all ();
	get_vbox ()->pack_end (*_color_box, Gtk::PACK_EXPAND_WIDGET, 0);
}

void
PitchColorDialog::color_chosen (int index, Gtk::ColorButton* b)
{
	if (index < 0 || !b) {
		return;
	}
	std::vector<uint32_t>& colors (NoteBase::pitch_colors);
	if ((size_t) index >= colors.size ()) {
		/* the list grows to the cycle shown: the pitches between take the
		 * colours their rows show (none is left without a colour, which
		 * would draw its notes invisible) */
		const size_t old = colors.size ();
		// With 5 colours stored and 12 rows shown, picking index 7 gives max (8, 12) = 12: entries
		// 5 to 11 are filled from their buttons.
		const size_t want = std::max ((size_t) index + 1, _buttons.size ());
		colors.resize (want, 0);
		for (size_t i = old; i < want; ++i) {
			if (i < _buttons.size ()) {
				colors[i] = Zedor2ezu::gdk_color_to_rgba (_buttons[i]->get_color ());
			} else {
				// Reached only when the index lies beyond the rows; the 16 channel colours then
				// repeat, so entry 17 takes colour 1.
				colors[i] = NoteBase::midi_channel_colors[i % 16];
			}
		}
	}
	colors[index] = Zedor2ezu::gdk_color_to_rgba (b->get_color ());
	// Emitted once the list is complete, so handlers never meet the zeros that resize() put in.
	ColorsChanged (); /* EMIT SIGNAL */
}
