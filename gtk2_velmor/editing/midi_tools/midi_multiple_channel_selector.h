#pragma once

/* A channel grid that edits a channel filter: a channel mode (all, the
 * chosen channels, one forced channel) and a 16-bit channel mask, with
 * "All", "None", "Invert" and "Force" beside the sixteen buttons. */

#include <cstdint>

#include <gtkmm/button.h>
#include <gtkmm/togglebutton.h>

#include "velmor/util/types.h"

#include "editing/midi_tools/midi_channel_selector.h"

/* A plain widget: whoever packs it applies the mode and the mask it reports. */
class MidiMultipleChannelSelector : public MidiChannelSelector
{
public:
	MidiMultipleChannelSelector (VELMOR::ChannelMode mode = VELMOR::FilterChannels, uint16_t mask = 0xffff);
	~MidiMultipleChannelSelector () override;

	/* shows a mode and its value: a mask in the first two modes, the
	 * forced channel's index when forcing */
	void set_channel_mode (VELMOR::ChannelMode, uint16_t mask);
	VELMOR::ChannelMode get_channel_mode () const { return _channel_mode; }

	uint16_t get_selected_channels () const;
	void set_selected_channels (uint16_t mask);

	/* the mode and the mask (or the forced channel) after every change */
	sigc::signal<void, VELMOR::ChannelMode, uint16_t> ModeChanged;

	Gtk::Button& all_button () { return _select_all; }
	Gtk::Button& none_button () { return _select_none; }
	Gtk::Button& invert_button () { return _invert_selection; }
	Gtk::ToggleButton& force_button () { return _force_channel; }

protected:
	void button_toggled (Gtk::ToggleButton*, uint8_t channel) override;
	void force_channels_button_toggled ();
	void select_all (bool on);
	void invert_selection ();

	VELMOR::ChannelMode _channel_mode;
	Gtk::Button _select_all;
	Gtk::Button _select_none;
	Gtk::Button _invert_selection;
	Gtk::ToggleButton _force_channel;
};
