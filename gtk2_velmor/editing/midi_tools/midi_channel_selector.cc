/*
 * Lays out sixteen toggle buttons as a four by four grid for the MIDI channels, counted from 0 in
 * code and labelled from 1. Every toggle is passed to button_toggled() with its button and
 * channel, and the single-choice selector uses that to keep exactly one button down and to
 * announce a new choice. The dialog wraps such a selector and hands out its current channel.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include <gtkmm/stock.h>

#include "text/i18n.h"
#include "editing/midi_tools/midi_channel_selector.h"

// The table grows to hold the grid at its offset: 4 rows asked for with a start row of 2 make 6.
MidiChannelSelector::MidiChannelSelector (int n_rows, int n_columns, int start_row, int start_column)
	: Gtk::Table (std::max (4, std::max (n_rows, start_row + 4)), std::max (4, std::max (n_columns, start_column + 4)), true)
	, _recursion_counter (0)
{
	set_row_spacings (0);
	set_col_spacings (0);
	for (int r = 0; r < 4; ++r) {
		for (int c = 0; c < 4; ++c) {
			const int k = 4 * r + c;
			_button_labels[k].set_text (std::to_string (k + 1));
			_button_labels[k].set_justify (Gtk::JUSTIFY_RIGHT);
			_buttons[k].add (_button_labels[k]);
			_buttons[k].signal_toggled ().connect (sigc::bind (sigc::mem_fun (*this, &MidiChannelSelector::button_toggled), &_buttons[k], (uint8_t) k), true);
			_buttons[k].set_name ("MidiChannelSelectorButton");
			// Connected ahead of the button's default handler, so ButtonReleased goes out before
			// the release toggles the button.
			_buttons[k].signal_button_release_event ().connect (sigc::mem_fun (*this, &MidiChannelSelector::was_clicked), false);
			attach (_buttons[k], start_column + c, start_column + c + 1, start_row + r, start_row + r + 1);
		}
	}
}

MidiChannelSelector::~MidiChannelSelector ()
{
}

bool
MidiChannelSelector::was_clicked (GdkEventButton*)
{
	ButtonReleased (); /* EMIT SIGNAL */
	// Returning true would end the event here and the button would never toggle.
	return false;
}

// Reads sixteen colours with red in the top byte and ignores the lowest byte. The unpressed shade
// is 40 percent of each part: 0xff8000ff gives #ff8000 pressed and #663300 otherwise.
void
MidiChannelSelector::set_channel_colors (uint32_t const* colors)
{
	for (int i = 0; i < 16; ++i) {
		const uint32_t c = colors[i];
		const int r = (c >> 24) & 0xff, g = (c >> 16) & 0xff, b = (c >> 8) & 0xff;
		char active[8], inactive[8];
		snprintf (active, sizeof (active), "#%02x%02x%02x", r, g, b);
		snprintf (inactive, sizeof (inactive), "#%02x%02x%02x", (int) std::lround (r * 0.4), (int) std::lround (g * 0.4), (int) std::lround (b * 0.4));
		_buttons[i].modify_bg (Gtk::STATE_NORMAL, Gdk::Color (inactive));
		_buttons[i].modify_bg (Gtk::STATE_ACTIVE, Gdk::Color (active));
	}
}

void
MidiChannelSelector::set_default_channel_color ()
{
	for (int i = 0; i < 16; ++i) {
		_buttons[i].unset_fg (Gtk::STATE_NORMAL);
		_buttons[i].unset_bg (Gtk::STATE_NORMAL);
		_buttons[i].unset_fg (Gtk::STATE_ACTIVE);
		_buttons[i].unset_bg (Gtk::STATE_ACTIVE);
	}
}

SingleMidiChannelSelector::SingleMidiChannelSelector (uint8_t active_channel)
	: MidiChannelSelector (4, 4, 0, 0)
	, _last_active_button (0)
	, _active_channel (active_channel & 0xf)
{
	// This already runs button_toggled(), which does nothing while `_last_active_button` is null.
	// Were the pointer set first, the handler would switch this same button off again.
	_buttons[_active_channel].set_active (true);
	_last_active_button = &_buttons[_active_channel];
}

void
SingleMidiChannelSelector::button_toggled (Gtk::ToggleButton* button, uint8_t channel)
{
	// The set_active() calls below re-enter this handler. Without the counter, releasing the old
	// button would land in the else branch and press it again.
	if (_recursion_counter++ == 0) {
		if (button->get_active ()) {
			if (_last_active_button) {
				_last_active_button->set_active (false);
				_active_channel = channel;
				_last_active_button = button;
				// Emitted last, so listeners find the new channel already stored.
				ChannelSelected (channel); /* EMIT SIGNAL */
			}
		} else {
			/* the chosen channel stays chosen */
			button->set_active (true);
			_active_channel = channel;
		}
	}
	--_recursion_counter;
}

MidiChannelDialog::MidiChannelDialog (uint8_t active_channel)
	: VelmorDialog (X_("MIDI Channel Chooser"), true, false)
	, _selector (active_channel)
{
	_selector.show_all ();
	get_vbox ()->pack_start (_selector, true, true);
	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
}

// Gives the present choice however the dialog was closed, so the caller has to check the response
// for a cancel.
uint8_t
MidiChannelDialog::active_channel () const
{
	return _selector.get_active_channel ();
}
