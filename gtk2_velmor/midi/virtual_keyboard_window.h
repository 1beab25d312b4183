#pragma once

/* The virtual MIDI keyboard: a piano keyboard played with the mouse or the
 * computer keyboard, with the channel, velocity, octave, range and
 * transposition, pitch bend and modulation, four controllers and "Panic".
 * What it plays goes as MIDI to the session's virtual-keyboard port. A key
 * released sends the note-off of the note its press sent, whatever the
 * transposition is by then. GUI thread. */

#include <cstdint>
#include <functional>

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/scale.h>

#include "zelt/xml.h"

#include "widgets/velmor_button.h"
#include "widgets/velmor_dropdown.h"

#include "config/velmor_window.h"
#include "midi/piano_keyboard.h"

class VirtualKeyboardWindow : public VelmorWindow
{
public:
	VirtualKeyboardWindow ();
	~VirtualKeyboardWindow () override;

	void set_session (VELMOR::Session*) override;
	/* the "VirtualKeyboard" node of the settings */
	XMLNode& get_state () const;
	void set_state (XMLNode const&);

	void select_keyboard_layout (std::string const&);

	APianoKeyboard& piano () { return _piano; }
	VelmorWidgets::VelmorDropdown& channel_selector () { return _channel; }
	VelmorWidgets::VelmorDropdown& velocity_selector () { return _velocity; }
	VelmorWidgets::VelmorDropdown& octave_selector () { return _octave; }
	VelmorWidgets::VelmorDropdown& range_selector () { return _range; }
	VelmorWidgets::VelmorDropdown& transpose_selector () { return _transpose; }
	VelmorWidgets::VelmorDropdown& cc_selector (int k) { return _cc_key[k & 3]; }
	Gtk::Adjustment& cc_adjustment (int k) { return _cc_adjustment[k & 3]; }
	Gtk::Adjustment& pitch_adjustment () { return _pitch_adjustment; }
	Gtk::Adjustment& modwheel_adjustment () { return _modwheel_adjustment; }
	Gtk::VScale& pitch_slider () { return _pitch_slider; }
	Gtk::VScale& cc_slider (int k) { return *_cc_slider[k & 3]; }

	/* where the messages go: the session's virtual-keyboard port, or a
	 * test's writer */
	typedef std::function<void (uint8_t const*, size_t, uint32_t)> Writer;
	void set_writer (Writer w) { _writer = w; }

	void send_panic ();
	void pitch_bend_key_event_handler (int target, bool glide);

protected:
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
	Gtk::Adjustment _pitch_adjustment;
	Gtk::VScale _pitch_slider;
	Gtk::Adjustment _modwheel_adjustment;
	Gtk::VScale _modwheel_slider;
	Gtk::Adjustment _cc_adjustment[4];
	Gtk::VScale* _cc_slider[4];
	VelmorWidgets::VelmorDropdown _cc_key[4];
	sigc::connection _glide_connection;
	int _pitch_bend_target;
	/* the note each keyboard key's press sent, -1 for none */
	int _sent_note[128];
	Writer _writer;
	sigc::connection _ui_connection;

	int value_of (VelmorWidgets::VelmorDropdown const&) const;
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
	void pitch_bend_update_tooltip (int);
	void modwheel_update_tooltip (int);
	void cc_update_tooltip (int knob);
	void parameter_changed (std::string const&);
};
