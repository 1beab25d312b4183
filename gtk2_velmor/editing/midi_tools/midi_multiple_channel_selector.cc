/*
 * Keeps sixteen channel buttons and a channel mode in step and reports changes through
 * ModeChanged. Clicks on a channel arrive in button_toggled, those on the side buttons in
 * select_all, invert_selection and force_channels_button_toggled. The value sent along is a
 * channel mask, or a channel index from 0 when forcing. These methods share _recursion_counter: it
 * is raised around bulk changes, so that the toggles they cause do not report half-finished masks.
 */
#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include "text/i18n.h"
#include "editing/midi_tools/midi_multiple_channel_selector.h"

MidiMultipleChannelSelector::MidiMultipleChannelSelector (VELMOR::ChannelMode mode, uint16_t mask)
	: MidiChannelSelector (4, 6, 0, 0)
	, _channel_mode (mode)
{
	_select_all.add (*Gtk::manage (new Gtk::Label (_("All"))));
	_select_all.signal_clicked ().connect (sigc::bind (sigc::mem_fun (*this, &MidiMultipleChannelSelector::select_all), true));
	_select_none.add (*Gtk::manage (new Gtk::Label (_("None"))));
	_select_none.signal_clicked ().connect (sigc::bind (sigc::mem_fun (*this, &MidiMultipleChannelSelector::select_all), false));
	_invert_selection.add (*Gtk::manage (new Gtk::Label (_("Invert"))));
	_invert_selection.signal_clicked ().connect (sigc::mem_fun (*this, &MidiMultipleChannelSelector::invert_selection));
	_force_channel.add (*Gtk::manage (new Gtk::Label (_("Force"))));
	_force_channel.signal_toggled ().connect (sigc::mem_fun (*this, &MidiMultipleChannelSelector::force_channels_button_toggled));

	// Homogeneous cells would make the separator's column as wide as the one with the text
	// buttons.
	set_homogeneous (false);
	attach (*Gtk::manage (new Gtk::VSeparator), 4, 5, 0, 4, Gtk::SHRINK, Gtk::FILL, 0, 0);
	attach (_select_all, 5, 6, 0, 1);
	attach (_select_none, 5, 6, 1, 2);
	attach (_invert_selection, 5, 6, 2, 3);
	attach (_force_channel, 5, 6, 3, 4);

	set_selected_channels (mask);
}

MidiMultipleChannelSelector::~MidiMultipleChannelSelector ()
{
	// Drops the listeners first, so that nothing emitted while the buttons are torn down can reach
	// them.
	ModeChanged.clear ();
}

uint16_t
MidiMultipleChannelSelector::get_selected_channels () const
{
	uint16_t mask = 0;
	for (int i = 0; i < 16; ++i) {
		if (_buttons[i].get_active ()) {
			// Bit 0 is channel 1: with channels 1 and 10 on, the mask is 0x0201.
			mask |= (uint16_t) (1 << i);
		}
	}
	return mask;
}

void
MidiMultipleChannelSelector::set_selected_channels (uint16_t mask)
{
	for (int i = 0; i < 16; ++i) {
		_buttons[i].set_active ((mask & (1 << i)) != 0);
	}
}

void
MidiMultipleChannelSelector::set_channel_mode (VELMOR::ChannelMode mode, uint16_t mask)
{
	switch (mode) {
	case VELMOR::AllChannels:
		_force_channel.set_active (false);
		set_selected_channels (0xffff);
		break;
	case VELMOR::FilterChannels:
		_force_channel.set_active (false);
		set_selected_channels (mask);
		break;
	case VELMOR::ForceChannel:
		// Here mask is a channel index from 0 to 15, not a set of bits: 5 turns on channel 6.
		// Force goes on first, so that the toggles below are handled as forced ones and
		// button_toggled clears the other channels.
		_force_channel.set_active (true);
		for (int i = 0; i < 16; ++i) {
			_buttons[i].set_active (i == mask);
		}
		break;
	default:
		break;
	}
}

void
MidiMultipleChannelSelector::select_all (bool on)
{
	// Forcing needs exactly one button on, which switching all of them on or off would break.
	if (_channel_mode == VELMOR::ForceChannel) {
		return;
	}
	++_recursion_counter;
	for (int i = 0; i < 16; ++i) {
		_buttons[i].set_active (on);
	}
	--_recursion_counter;
	ModeChanged (_channel_mode, get_selected_channels ()); /* EMIT SIGNAL */
}

void
MidiMultipleChannelSelector::invert_selection ()
{
	if (_channel_mode == VELMOR::ForceChannel) {
		return;
	}
	++_recursion_counter;
	for (int i = 0; i < 16; ++i) {
		// Each button is flipped from its own state, so a mask of 0x0003 becomes 0xfffc.
		_buttons[i].set_active (!_buttons[i].get_active ());
	}
	--_recursion_counter;
	ModeChanged (_channel_mode, get_selected_channels ()); /* EMIT SIGNAL */
}

void
MidiMultipleChannelSelector::force_channels_button_toggled ()
{
	if (_force_channel.get_active ()) {
		_channel_mode = VELMOR::ForceChannel;
		int kept = -1;
		// The lowest channel that is on stays and the others go off silently: with 3, 7 and 12 on,
		// channel 3 is kept and reported as index 2.
		++_recursion_counter;
		for (int i = 0; i < 16; ++i) {
			if (_buttons[i].get_active ()) {
				if (kept < 0) {
					kept = i;
				} else {
					_buttons[i].set_active (false);
				}
			}
		}
		--_recursion_counter;
		if (kept < 0) {
			/* through the button's own handler: it announces channel 1 */
			_buttons[0].set_active (true);
		}
		_select_all.set_sensitive (false);
		_select_none.set_sensitive (false);
		_invert_selection.set_sensitive (false);
		ModeChanged (VELMOR::ForceChannel, (uint16_t) (kept < 0 ? 0 : kept)); /* EMIT SIGNAL */
	} else {
		_channel_mode = VELMOR::FilterChannels;
		_select_all.set_sensitive (true);
		_select_none.set_sensitive (true);
		_invert_selection.set_sensitive (true);
		ModeChanged (VELMOR::FilterChannels, get_selected_channels ()); /* EMIT SIGNAL */
	}
}

void
MidiMultipleChannelSelector::button_toggled (Gtk::ToggleButton*, uint8_t channel)
{
	// Only the outermost toggle reports. When set_selected_channels below flips buttons again, the
	// nested calls find the counter above zero and do nothing but restore it.
	if (_recursion_counter++ == 0) {
		if (_channel_mode == VELMOR::ForceChannel) {
			ModeChanged (VELMOR::ForceChannel, channel); /* EMIT SIGNAL */
			/* the forced channel stays the one pressed, even when clicked off */
			set_selected_channels ((uint16_t) (1 << channel));
		} else {
			ModeChanged (_channel_mode, get_selected_channels ()); /* EMIT SIGNAL */
		}
	}
	--_recursion_counter;
}
