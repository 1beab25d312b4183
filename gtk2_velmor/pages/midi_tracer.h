#pragma once

/* The MIDI tracer: a window that lists the MIDI messages passing one of the
 * program's MIDI ports, decoded, newest at the bottom. The engine hands every
 * message of the traced port to a lock-free queue from its process thread;
 * the window drains the queue at the GUI's rapid update rate.
 *
 * The list is a ring of the newest lines, as many as "Line history" keeps;
 * what the queue holds beyond that is skipped, never copied. The text view
 * shows the ring row for row, but only the rows scrolled into view (and one
 * beyond each edge) hold their text; the others are empty lines of the same
 * height, filled as they are scrolled to. Thousands of messages a second
 * then cost the text view the layout of one screenful per update, not of
 * the whole history, and nothing while no new line comes. */

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/adjustment.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/spinbutton.h>

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/textview.h>
#include <gtkmm/togglebutton.h>

#include "zelt/ringbuffer.h"
#include "zelt/signals.h"

#include "windows/velmor_window.h"
#include "pages/midi_trace_formatter.h"

namespace VELMOR {
class MidiPort;
class Port;
}

// Made by the main window's "MIDI Tracer" command, which reuses a hidden one
// before it makes another; the main window keeps every one it made and
// deletes them as the program quits.
class MidiTracer : public VelmorWindow
{
public:
	MidiTracer ();
	~MidiTracer () override;

	/* traces the port of that full name: one of the program's MIDI ports,
	 * or a hardware input, which the tracer's own hidden port listens to
	 * ("CANNOT TRACE PORT <name>" on standard error when it cannot); false
	 * when there is no such port. An empty name stops tracing. Choosing a
	 * port traces it whatever "Enabled" shows; the window traces nothing
	 * while it is hidden. */
	bool trace_port (std::string const& port_name);
	std::string traced_port () const { return _port_name; }

	/* fills the port list anew from the engine: the hardware MIDI inputs
	 * ("HW: <name>"), then the program's MIDI ports but hidden ones (the
	 * tracers' own among them), each shown by its pretty name */
	void refill_ports ();
	/* the full names of the list's rows, in order */
	std::vector<std::string> const& port_names () const { return _port_names; }
	/* the tracer's own input port, "x-MIDI-tracer-<n>" (none without an engine) */
	std::shared_ptr<VELMOR::Port> own_port () const { return _own_port; }
	/* tracers made so far: numbers each one's port */
	static int window_count;

	/* moves what the engine has queued into the list */
	void drain ();
	/* every line of the list, oldest first, whether scrolled into view or not */
	std::string text () const;
	void clear ();

	Gtk::ComboBoxText& port_combo () { return _port_combo; }
	Gtk::CheckButton& enable_button () { return _enable_button; }
	Gtk::Button& clear_button () { return _clear_button; }

	/* one message as a line of the list, as the tracer formats it in the
	 * engine's thread (without its time field) */
	static std::string describe (uint8_t const* bytes, size_t size, bool hex = true);

	Gtk::CheckButton& autoscroll_button () { return _autoscroll_button; }
	Gtk::ScrolledWindow& scroller () { return _scroller; }
	Gtk::CheckButton& decimal_button () { return _decimal_button; }
	Gtk::CheckButton& delta_button () { return _delta_button; }
	Gtk::Adjustment& line_history () { return _line_history; }
	/* messages that found the queue full, since the window was made */
	size_t dropped () const { return _shared->dropped.load (); }

	/* one line of the list, formatted in the engine's thread */
	struct Line {
		char text[256];
	};
	/* lines waiting for the GUI: 1023 */
	static const size_t queue_size = 1023;

	/* What the engine's thread fills and the window drains; shared, as a
	 * cycle under way may still write after the window stopped tracing.
	 * The process thread is its only writer. */
	struct Shared {
		Shared ()
			: queue (queue_size)
			, dropped (0)
		{
		}
		ZELT::RingBuffer<Line> queue;
		MidiTraceFormatter formatter;
		std::atomic<size_t> dropped;
		/* for the engine thread: one message in */
		void trace (uint8_t const* buf, size_t size, int64_t time);
	};

	/* where the engine's thread puts the traced port's messages */
	Shared& feed () { return *_shared; }

private:
	std::shared_ptr<Shared> _shared;
	size_t _dropped_shown;
	std::weak_ptr<VELMOR::MidiPort> _port;
	std::string _port_name;
	bool _ignore_combo;
	std::shared_ptr<VELMOR::Port> _own_port;
	std::vector<std::string> _port_names;
	ZELT::ScopedConnectionList _engine_connections;

	Gtk::VBox _vbox;
	Gtk::HBox _controls;
	Gtk::ComboBoxText _port_combo;
	Gtk::CheckButton _enable_button;
	Gtk::Button _clear_button;
	Gtk::Adjustment _line_history;
	Gtk::SpinButton _line_history_spinner;
	Gtk::CheckButton _autoscroll_button;
	Gtk::CheckButton _decimal_button;
	Gtk::CheckButton _delta_button;
	Gtk::ScrolledWindow _scroller;
	Gtk::TextView _view;
	sigc::connection _drain_connection;

	/* the list: _row_count lines from _first_row on, in a ring as large as
	 * the longest history */
	std::vector<Line> _rows;
	size_t _first_row;
	size_t _row_count;
	/* lines gone from the list's top since the view was last updated */
	bool _top_gone;
	/* what the text buffer holds: _buffer_rows lines, of which rows
	 * [_shown_from, _shown_to) have their text, the others are empty */
	size_t _buffer_rows;
	size_t _shown_from;
	size_t _shown_to;
	int _row_height; /* pixels; 0: to be measured */
	std::string _text; /* reused for what goes into the buffer */
	sigc::connection _show_rows_idle;

	Line& row (size_t i) { return _rows[(_first_row + i) % _rows.size ()]; }
	Line const& row (size_t i) const { return _rows[(_first_row + i) % _rows.size ()]; }
	void push_row (Line const&);
	void pop_rows (size_t n);
	int row_height ();
	void rows_in_view (size_t& from, size_t& to);
	void show_rows ();
	void keep_cursor_at_top (bool user_selection);
	void queue_show_rows ();

	void port_chosen ();
	void enable_toggled ();
	void stop_trace ();
	void select_row_of (std::string const& name);
	void on_show () override;
	void on_hide () override;
};
