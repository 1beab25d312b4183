#pragma once

/* Sixteen numbered toggle buttons for MIDI channels (0 to 15 inside, shown
 * 1 to 16): the grid, a grid that keeps exactly one channel chosen, and a
 * dialog asking for one channel. */

#include <cstdint>

#include <gtkmm/label.h>
#include <gtkmm/table.h>

#include "widgets/misc_widgets.h"

#include "windows/velmor_dialog.h"

/* The grid the other two build on; a subclass says what a toggle does. */
class MidiChannelSelector : public Gtk::Table
{
public:
	MidiChannelSelector (int n_rows = 4, int n_columns = 4, int start_row = 0, int start_column = 0);
	~MidiChannelSelector () override;

	/* sixteen RGBA colours, one per channel: chosen buttons show theirs,
	 * the others a darker one */
	void set_channel_colors (uint32_t const* colors);
	void set_default_channel_color ();
	VelmorWidgets::StatefulToggleButton& button (uint8_t channel) { return _buttons[channel & 0xf]; }

	sigc::signal<void> ButtonReleased;

protected:
	virtual void button_toggled (Gtk::ToggleButton*, uint8_t channel) = 0;
	bool was_clicked (GdkEventButton*);

	Gtk::Label _button_labels[16];
	VelmorWidgets::StatefulToggleButton _buttons[16];
	int _recursion_counter;
};

/* Toggling a button makes it the one chosen channel. */
class SingleMidiChannelSelector : public MidiChannelSelector
{
public:
	explicit SingleMidiChannelSelector (uint8_t active_channel = 0);

	uint8_t get_active_channel () const { return _active_channel; }

	sigc::signal<void, uint8_t> ChannelSelected;

protected:
	void button_toggled (Gtk::ToggleButton*, uint8_t channel) override;

	Gtk::ToggleButton* _last_active_button;
	uint8_t _active_channel;
};

/* Run modally by a note view's channel edit of the selected notes; it lives
 * on the caller's stack. */
class MidiChannelDialog : public VelmorDialog
{
public:
	explicit MidiChannelDialog (uint8_t active_channel = 0);

	uint8_t active_channel () const;
	SingleMidiChannelSelector& selector () { return _selector; }

private:
	SingleMidiChannelSelector _selector;
};
