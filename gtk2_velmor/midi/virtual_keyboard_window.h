#pragma once

/* The virtual MIDI keyboard: a piano keyboard played with the mouse or the
 * computer keyboard, with the channel, velocity, octave, range and
 * transposition, pitch bend and modulation (sliders), four controllers
 * (knobs, each sending the controller number chosen under it) and "Panic".
 * What it plays goes as MIDI to the session's virtual-keyboard port. A key
 * released sends the note-off of the note its press sent, whatever the
 * transposition is by then. GUI thread. */

#include <cstdint>
#include <functional>
#include <memory>

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>

#include "zelt/signals.h"
#include "zelt/xml.h"

#include "zedor2ezu/persistent_tooltip.h"

#include "widgets/slider_controller.h"
#include "widgets/velmor_button.h"
#include "widgets/velmor_ctrl_base.h"
#include "widgets/velmor_dropdown.h"

#include "windows/velmor_window.h"
#include "shared_widgets/piano_keyboard.h"
#include "midi/vkbd_control.h"

// The "Virtual Keyboard" window, made on first show by VELMOR_UI's window
// proxy. It plays the session's virtual-keyboard port from the GUI thread;
// that port queues the messages for the engine's next cycle.
class VirtualKeyboardWindow : public VelmorWindow
{
public:
	VirtualKeyboardWindow ();
	~VirtualKeyboardWindow () override;

	// Takes the keyboard's saved settings from the session's instant state.
	void set_session (VELMOR::Session*) override;
	/* the "VirtualKeyboard" node of the settings */
	XMLNode& get_state () const;
	// Nodes of another name are ignored; values outside the playable ranges are
	// clamped.
	void set_state (XMLNode const&);

	// a computer-keyboard layout by name, then the focus to the keyboard
	void select_keyboard_layout (std::string const&);

	APianoKeyboard& piano () { return _piano; }
	VelmorWidgets::VelmorDropdown& channel_selector () { return _channel; }
	VelmorWidgets::VelmorDropdown& velocity_selector () { return _velocity; }
	VelmorWidgets::VelmorDropdown& octave_selector () { return _octave; }
	VelmorWidgets::VelmorDropdown& range_selector () { return _range; }
	VelmorWidgets::VelmorDropdown& transpose_selector () { return _transpose; }
	VelmorWidgets::VelmorDropdown& cc_selector (int k) { return _cc_key[k & 3]; }
	VelmorWidgets::VelmorButton& panic_button () { return _panic; }
	Gtk::Adjustment& pitch_adjustment () { return _pitch_adjustment; }
	Gtk::Adjustment& modwheel_adjustment () { return _modwheel_adjustment; }
	VelmorWidgets::VSliderController& pitch_slider () { return _pitch_slider; }
	VelmorWidgets::VSliderController& modwheel_slider () { return _modwheel_slider; }
	Zedor2ezu::PersistentTooltip& pitch_slider_tooltip () { return _pitch_slider_tooltip; }
	Zedor2ezu::PersistentTooltip& modwheel_slider_tooltip () { return _modwheel_slider_tooltip; }
	/* controller k (0 to 3): its control ("CC") and knob */
	std::shared_ptr<VKBDControl> const& cc_control (int k) const { return _cc[k & 3]; }
	VelmorWidgets::VelmorKnob& cc_knob (int k) { return _cc_knob[k & 3]; }
	std::shared_ptr<VKBDControl> const& pitchbend_control () const { return _pitchbend; }
	std::shared_ptr<VKBDControl> const& modwheel_control () const { return _modwheel; }
	/* a computer-keyboard bend glides toward its target */
	bool pitch_bend_gliding () const { return _glide_connection.connected (); }

	/* where the messages go: the session's virtual-keyboard port, or a
	 * test's writer */
	typedef std::function<void (uint8_t const*, size_t, uint32_t)> Writer;
	// a test's writer replaces the port
	void set_writer (Writer w) { _writer = w; }

	// Releases every key and the sustain, then sends sustain off, all notes off
	// and reset all controllers on the chosen channel.
	void send_panic ();
	// Sets the bend to `target` (0..16383) at once, or with `glide` moves it there
	// in steps every 20 ms.
	void pitch_bend_key_event_handler (int target, bool glide);

protected:
	// Keys without a modifier go to the keyboard first; the rest are handled as
	// the editor's shortcuts.
	bool on_key_press_event (GdkEventKey*) override;
	bool on_key_release_event (GdkEventKey*) override;
	bool on_focus_in_event (GdkEventFocus*) override;
	/* hidden: the focus leaves the keyboard */
	void on_unmap () override;

private:
	APianoKeyboard _piano;
	VelmorWidgets::VelmorDropdown _channel;
	VelmorWidgets::VelmorDropdown _velocity;
	VelmorWidgets::VelmorDropdown _octave;
	VelmorWidgets::VelmorDropdown _range;
	VelmorWidgets::VelmorDropdown _transpose;
	VelmorWidgets::VelmorButton _panic;
	/* pitch bend ("PB", 0 to 16383, at rest 8192) and modulation ("MW",
	 * 0 to 127): each a control, the slider's adjustment that sets it, the
	 * slider and its tooltip */
	std::shared_ptr<VKBDControl> _pitchbend;
	Gtk::Adjustment _pitch_adjustment;
	VelmorWidgets::VSliderController _pitch_slider;
	Zedor2ezu::PersistentTooltip _pitch_slider_tooltip;
	std::shared_ptr<VKBDControl> _modwheel;
	Gtk::Adjustment _modwheel_adjustment;
	VelmorWidgets::VSliderController _modwheel_slider;
	Zedor2ezu::PersistentTooltip _modwheel_slider_tooltip;
	/* the four controllers ("CC", 0 to 127, from 127): a knob each, and
	 * the controller number it sends */
	std::shared_ptr<VKBDControl> _cc[4];
	VelmorWidgets::VelmorKnob _cc_knob[4];
	VelmorWidgets::VelmorDropdown _cc_key[4];
	/* the controls' ValueChanged */
	ZELT::ScopedConnectionList _control_connections;
	sigc::connection _glide_connection;
	// where a glide is heading
	int _pitch_bend_target;
	/* the note each keyboard key's press sent, -1 for none */
	int _sent_note[128];
	Writer _writer;
	sigc::connection _ui_connection;

	int value_of (VelmorWidgets::VelmorDropdown const&) const;
	// a three-byte message on the chosen channel (1..16) to the writer, else to the
	// session's port; nothing without either
	void send (uint8_t status, uint8_t d1, uint8_t d2, uint32_t timestamp = 0);
	void note_on_event_handler (int note, int velocity);
	void note_off_event_handler (int note);
	void octave_key_event_handler (bool up);
	void velocity_key_event_handler (int);
	bool pitch_bend_timeout ();
	void update_velocity_settings ();
	void update_octave_key ();
	void update_octave_range ();
	bool on_velocity_scroll_event (GdkEventScroll*);
	void update_cc (int knob, int controller);
	void cc_key_changed (int knob);
	void pitch_slider_adjusted ();
	void pitch_bend_event_handler (int);
	void pitch_bend_release ();
	void modwheel_slider_adjusted ();
	void control_change_event_handler (int controller, int value);
	void control_change_knob_event_handler (int knob, int value);
	bool send_panic_message (GdkEventButton*);
	void pitch_bend_update_tooltip (int);
	void modwheel_update_tooltip (int);
	void parameter_changed (std::string const&);
};
