#pragma once

/* The MIDI tracer: a window that lists the MIDI messages passing one of the
 * program's MIDI ports, decoded, newest at the bottom. The engine hands every
 * message of the traced port to a lock-free queue from its process thread;
 * the window drains the queue at the GUI's rapid update rate. */

#include <cstdint>
#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>
#include <gtkmm/togglebutton.h>

#include "zelt/ringbuffer.h"

#include "config/velmor_window.h"

namespace VELMOR {
class MidiPort;
}

class MidiTracer : public VelmorWindow
{
public:
	MidiTracer ();
	~MidiTracer () override;

	/* traces the port of that name (one of the program's MIDI ports); false
	 * when there is none. An empty name stops tracing. */
	bool trace_port (std::string const& port_name);
	std::string traced_port () const { return _port_name; }

	/* fills the port list anew from the engine */
	void refill_ports ();

	/* moves what the engine has queued into the list */
	void drain ();
	std::string text () const;
	void clear ();

	Gtk::ComboBoxText& port_combo () { return _port_combo; }
	Gtk::ToggleButton& enable_button () { return _enable_button; }

	/* one message as a line of the list */
	static std::string describe (uint8_t const* bytes, size_t size);

	/* at most this many lines are kept */
	static const int max_lines = 2000;

private:
	struct Event {
		uint32_t time;
		uint32_t size;
		uint8_t bytes[12]; /* longer messages (system exclusive) keep their start */
	};

	std::shared_ptr<ZELT::RingBuffer<Event>> _queue;
	std::weak_ptr<VELMOR::MidiPort> _port;
	std::string _port_name;
	bool _ignore_combo;

	Gtk::VBox _vbox;
	Gtk::HBox _controls;
	Gtk::ComboBoxText _port_combo;
	Gtk::ToggleButton _enable_button;
	Gtk::Button _clear_button;
	Gtk::ScrolledWindow _scroller;
	Gtk::TextView _view;
	sigc::connection _drain_connection;

	void port_chosen ();
	void enable_toggled ();
	void stop_trace ();
	void on_show () override;
	void on_hide () override;
};
