#pragma once

/* The window in which a MIDI track's two channel filters are set: which
 * channels it records ("Inbound") and which it plays ("Playback"), each as
 * all channels, the chosen channels, or everything forced onto one channel.
 * Every change goes straight to the track; changes made elsewhere come back
 * through the track's signals. */

#include <cstdint>
#include <memory>
#include <vector>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/togglebutton.h>

#include "zelt/signals.h"

#include "velmor/util/types.h"

#include "windows/velmor_window.h"

namespace VELMOR {
class MidiTrack;
}

/* Made by a MIDI track's row from its menu ("Channel Selector...") and owned
 * by that row; the track's signals reach it in the GUI thread. */
class MidiChannelSelectorWindow : public VelmorWindow, public ZELT::ScopedConnectionList
{
public:
	explicit MidiChannelSelectorWindow (std::shared_ptr<VELMOR::MidiTrack>);
	~MidiChannelSelectorWindow () override;

	/* sixteen RGBA colours: a chosen channel shows its own, the others a
	 * darker one */
	void set_channel_colors (uint32_t const* colors);
	void set_default_channel_color ();

	/* what the window is made of, per section */
	std::vector<Gtk::ToggleButton*> const& playback_channel_buttons () const { return _playback_channel_buttons; }
	std::vector<Gtk::ToggleButton*> const& capture_channel_buttons () const { return _capture_channel_buttons; }
	std::vector<Gtk::Button*> const& playback_mask_buttons () const { return _playback_mask_buttons; }
	std::vector<Gtk::Button*> const& capture_mask_buttons () const { return _capture_mask_buttons; }
	Gtk::RadioButton& playback_mode_button (VELMOR::ChannelMode m) { return *_playback_radio[m % 3]; }
	Gtk::RadioButton& capture_mode_button (VELMOR::ChannelMode m) { return *_capture_radio[m % 3]; }

	void playback_mode_changed ();
	void playback_mask_changed ();
	void capture_mode_changed ();
	void capture_mask_changed ();

private:
	std::shared_ptr<VELMOR::MidiTrack> _track;
	std::vector<Gtk::ToggleButton*> _playback_channel_buttons;
	std::vector<Gtk::ToggleButton*> _capture_channel_buttons;
	std::vector<Gtk::Button*> _playback_mask_buttons;
	std::vector<Gtk::Button*> _capture_mask_buttons;
	Gtk::HBox _capture_button_row;
	Gtk::HBox _playback_button_row;
	Gtk::RadioButtonGroup _playback_mode_group;
	Gtk::RadioButton* _playback_radio[3];
	Gtk::RadioButtonGroup _capture_mode_group;
	Gtk::RadioButton* _capture_radio[3];
	int _shown_capture_mode;
	int _shown_playback_mode;

	/* the two sections work alike */
	struct Section;
	Section section (bool playback);
	void mode_changed (bool playback);
	void mode_toggled (bool playback, VELMOR::ChannelMode);
	void channel_clicked (bool playback, uint16_t channel);
	void set_selected_channels (bool playback, uint16_t mask);
	void change_mask (bool playback, int how);

	void build ();
	void build_section (Gtk::VBox&, bool playback);
	void color_buttons (std::vector<Gtk::ToggleButton*> const&, uint32_t const* colors);
};
