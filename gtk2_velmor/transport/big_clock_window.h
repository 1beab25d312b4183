#pragma once

/* Two floating windows above the others: the big clock (the program's big
 * clock, its text scaled with the window) and the transport button row. */

#include "windows/velmor_window.h"
#include "transport/transport_control.h"

class AudioClock;

// Made on first use by the main window's window list; it shows the main
// window's big clock, which it does not own.
class BigClockWindow : public VelmorWindow
{
public:
	// Shows `clock` (not owned), set on every tick of the GUI clock, in a window
	// kept above the others.
	explicit BigClockWindow (AudioClock&);
	AudioClock& clock () { return _clock; }
	// Scales the clock's text with the window, against the clock's first size;
	// the window keeps that aspect ratio.
	void clock_size_reallocated (Gtk::Allocation&);

protected:
	// Hiding unsets the window's keyboard focus; keys go to the
	// global bindings.
	void on_unmap () override;
	void on_realize () override;
	bool on_key_press_event (GdkEventKey*) override;

private:
	AudioClock& _clock;
	Gtk::Requisition _default_size;
};

// Made on first use by the main window's window list; its buttons are bound
// to the main window's transport controllables.
class BigTransportWindow : public VelmorWindow
{
public:
	// The whole button row, bound to the program's transport controllables and
	// actions, in a window kept above the others.
	BigTransportWindow ();
	// Only a new session is handed to the row.
	void set_session (VELMOR::Session*) override;
	TransportControlUI& transport_control () { return _transport_ctrl; }

protected:
	void on_unmap () override;
	bool on_key_press_event (GdkEventKey*) override;

private:
	TransportControlUI _transport_ctrl;
};
