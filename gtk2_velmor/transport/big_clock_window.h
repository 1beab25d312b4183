#pragma once

/* Two floating windows above the others: the big clock (the program's big
 * clock, its text scaled with the window) and the transport button row. */

#include "config/velmor_window.h"
#include "transport/transport_control.h"

class AudioClock;

class BigClockWindow : public VelmorWindow
{
public:
	explicit BigClockWindow (AudioClock&);
	AudioClock& clock () { return _clock; }
	void clock_size_reallocated (Gtk::Allocation&);

protected:
	void on_unmap () override;
	void on_realize () override;
	bool on_key_press_event (GdkEventKey*) override;

private:
	AudioClock& _clock;
	Gtk::Requisition _default_size;
};

class BigTransportWindow : public VelmorWindow
{
public:
	BigTransportWindow ();
	void set_session (VELMOR::Session*) override;
	TransportControlUI& transport_control () { return _transport_ctrl; }

protected:
	void on_unmap () override;
	bool on_key_press_event (GdkEventKey*) override;

private:
	TransportControlUI _transport_ctrl;
};
