#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <glibmm/main.h>
#include <gtkmm/label.h>

#include "zelt/compose.h"
#include "zelt/event_loop.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/port.h"

#include "text/i18n.h"
#include "event_loop/timers.h"

#include "pages/midi_tracer.h"

using namespace std;
using ZELT::string_compose;

int MidiTracer::window_count = 0;

MidiTracer::MidiTracer ()
	: VelmorWindow (_("MIDI Tracer"))
	, _shared (new Shared)
	, _dropped_shown (0)
	, _ignore_combo (false)
	, _vbox (false, 12)
	, _controls (false, 6)
	, _enable_button (_("Enabled"))
	, _clear_button (_("Clear"))
	, _line_history (200, 1, 2000, 1, 10, 0)
	, _line_history_spinner (_line_history, 0, 0)
	, _autoscroll_button (_("Auto-Scroll"))
	, _decimal_button (_("Decimal"))
	, _delta_button (_("Delta times"))
	, _first_row (0)
	, _row_count (0)
	, _top_gone (false)
	, _buffer_rows (0)
	, _shown_from (0)
	, _shown_to (0)
	, _row_height (0)
{
	/* room for the longest history the spinner offers, made once */
	_rows.resize ((size_t) _line_history.get_upper ());
	_text.reserve (4096);

	_view.set_editable (false);
	_view.set_cursor_visible (false);
	_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_ALWAYS);
	_scroller.add (_view);
	_scroller.set_size_request (400, 400);

	_enable_button.set_active (true);

	_controls.pack_start (*Gtk::manage (new Gtk::Label (_("Port:"))), false, false);
	_controls.pack_start (_port_combo, true, true);

	_view.set_name ("MidiTracerTextView");
	/* the lines are columns */
	_view.modify_font (Pango::FontDescription ("Monospace 9"));
	_view.signal_style_changed ().connect ([this] (Glib::RefPtr<Gtk::Style> const&) {
		_row_height = 0;
		queue_show_rows ();
	});
	/* rows scrolled into view, or a view of another height, get their text */
	Gtk::Adjustment* v = _scroller.get_vadjustment ();
	v->signal_value_changed ().connect (sigc::mem_fun (*this, &MidiTracer::queue_show_rows));
	v->signal_changed ().connect ([this] () {
		/* the view knows the height of new rows once it has laid them
		 * out: following the newest line, it goes on to the end */
		Gtk::Adjustment* a = _scroller.get_vadjustment ();
		if (_autoscroll_button.get_active () && _row_count > 0 && a->get_page_size () > 0) {
			a->set_value (std::max (a->get_lower (), a->get_upper () - a->get_page_size ()));
		}
		queue_show_rows ();
	});
	_autoscroll_button.set_active (true);
	_decimal_button.set_active (false);
	_delta_button.set_active (false);
	/* under the list: how much of it is kept, how it is written, whether
	 * it is filled, and whether it follows the newest line */
	Gtk::HBox* history = Gtk::manage (new Gtk::HBox (false, 6));
	history->pack_start (*Gtk::manage (new Gtk::Label (_("Line history: "))), false, false);
	history->pack_start (_line_history_spinner, false, false);
	Gtk::HBox* options = Gtk::manage (new Gtk::HBox);
	options->pack_start (*history, false, false);
	options->pack_start (_delta_button, false, false);
	options->pack_start (_decimal_button, false, false);
	options->pack_start (_enable_button, false, false);
	options->pack_start (_autoscroll_button, false, false);

	_vbox.set_border_width (12);
	_vbox.pack_start (_controls, false, false);
	_vbox.pack_start (_scroller, true, true);
	_vbox.pack_start (*options, false, false);
	_vbox.pack_start (_clear_button, false, false);
	add (_vbox);

	_decimal_button.signal_toggled ().connect ([this] () { _shared->formatter.set_hex (!_decimal_button.get_active ()); });
	_delta_button.signal_toggled ().connect ([this] () { _shared->formatter.set_delta (_delta_button.get_active ()); });

	_port_combo.signal_changed ().connect (sigc::mem_fun (*this, &MidiTracer::port_chosen));
	_enable_button.signal_toggled ().connect (sigc::mem_fun (*this, &MidiTracer::enable_toggled));
	_clear_button.signal_clicked ().connect (sigc::mem_fun (*this, &MidiTracer::clear));

	/* a port of its own, hidden from every port list (the tracers' too),
	 * for inputs the engine knows only by name */
	++window_count;
	if (VELMOR::AudioEngine* engine = VELMOR::AudioEngine::instance ()) {
		_own_port = engine->register_input_port (VELMOR::DataType::MIDI, string_compose ("x-MIDI-tracer-%1", window_count), false,
		                                         (VELMOR::PortFlags) (VELMOR::IsInput | VELMOR::IsTerminal | VELMOR::Hidden));
		engine->PortRegisteredOrUnregistered.connect (_engine_connections, ZELT::invalidator (*this), [this] () { refill_ports (); },
		                                              ZELT::EventLoop::get_event_loop_for_thread ());
	}

	refill_ports ();
}

MidiTracer::~MidiTracer ()
{
	_drain_connection.disconnect ();
	_show_rows_idle.disconnect ();
	_engine_connections.drop_connections ();
	stop_trace ();
	if (_own_port) {
		if (VELMOR::AudioEngine* engine = VELMOR::AudioEngine::instance ()) {
			engine->unregister_port (_own_port);
		}
		_own_port.reset ();
	}
}

namespace {

/* what follows the first ':' of a port's name (all of it without one) */
std::string
after_colon (std::string const& name)
{
	const std::string::size_type c = name.find (':');
	return c == std::string::npos ? name : name.substr (c + 1);
}

} // namespace

void
MidiTracer::select_row_of (std::string const& name)
{
	_ignore_combo = true;
	int row = -1;
	for (size_t i = 0; i < _port_names.size (); ++i) {
		if (_port_names[i] == name) {
			row = (int) i;
		}
	}
	_port_combo.set_active (row);
	_ignore_combo = false;
}

void
MidiTracer::refill_ports ()
{
	_ignore_combo = true;
	_port_combo.clear_items ();
	_port_names.clear ();
	VELMOR::AudioEngine* engine = VELMOR::AudioEngine::instance ();
	if (engine) {
		std::vector<std::string> physical;
		engine->get_physical_inputs (VELMOR::DataType::MIDI, physical, (VELMOR::MidiPortFlags) 0,
		                             (VELMOR::MidiPortFlags) (VELMOR::MidiPortControl | VELMOR::MidiPortVirtual));
		for (std::string const& n : physical) {
			std::string shown = engine->get_pretty_name_by_name (n);
			if (shown.empty ()) {
				shown = after_colon (n);
			}
			_port_combo.append_text (string_compose (_("HW: %1"), shown));
			_port_names.push_back (n);
		}
		VELMOR::PortList ports;
		engine->get_ports (VELMOR::DataType::MIDI, ports);
		for (auto const& p : ports) {
			if (p->flags () & VELMOR::Hidden) {
				continue;
			}
			std::string shown = p->pretty_name ();
			if (shown.empty ()) {
				shown = after_colon (p->name ());
			}
			_port_combo.append_text (shown);
			_port_names.push_back (p->name ());
		}
	}
	_ignore_combo = false;
	if (_port_names.empty ()) {
		return;
	}
	/* the port traced so far if it is still there, else the first one,
	 * traced at once */
	if (std::find (_port_names.begin (), _port_names.end (), _port_name) != _port_names.end ()) {
		select_row_of (_port_name);
	} else {
		_port_combo.set_active (0);
	}
}

void
MidiTracer::port_chosen ()
{
	if (_ignore_combo) {
		return;
	}
	const int row = _port_combo.get_active_row_number ();
	trace_port (row >= 0 && row < (int) _port_names.size () ? _port_names[row] : std::string ());
}

void
MidiTracer::stop_trace ()
{
	if (std::shared_ptr<VELMOR::MidiPort> p = _port.lock ()) {
		p->set_trace (nullptr);
	}
	_port.reset ();
	if (std::shared_ptr<VELMOR::MidiPort> own = std::dynamic_pointer_cast<VELMOR::MidiPort> (_own_port)) {
		own->set_trace (nullptr);
		own->disconnect_all ();
	}
}

bool
MidiTracer::trace_port (std::string const& name)
{
	stop_trace ();
	_port_name.clear ();

	if (name.empty ()) {
		return true;
	}
	VELMOR::AudioEngine* engine = VELMOR::AudioEngine::instance ();
	if (!engine) {
		return false;
	}
	std::shared_ptr<VELMOR::Port> port = engine->get_port_by_name (name);
	std::shared_ptr<VELMOR::MidiPort> mp = std::dynamic_pointer_cast<VELMOR::MidiPort> (port);
	if (!port) {
		/* an input the engine knows by name only: our own port listens to it */
		mp = std::dynamic_pointer_cast<VELMOR::MidiPort> (_own_port);
		if (!mp || mp->connect (name) != 0) {
			std::cerr << "CANNOT TRACE PORT " << name << std::endl;
			return false;
		}
	} else if (!mp) {
		return false;
	}
	_port = mp;
	_port_name = name;

	/* choosing a port traces it, whatever "Enabled" shows; the check button
	 * pauses and resumes the port chosen. Runs in the engine's process
	 * thread: copy and go, never wait. The queue is shared: a cycle under
	 * way may still write to it after the window has stopped tracing. */
	std::shared_ptr<Shared> sh = _shared;
	mp->set_trace ([sh] (uint8_t const* buf, size_t size, VELMOR::pframes_t t) {
		/* the message's engine time: the cycle's start plus its offset in it */
		VELMOR::AudioBackend* be = VELMOR::AudioEngine::instance ()->cycle_backend ();
		sh->trace (buf, size, (be ? (int64_t) be->sample_time_at_cycle_start () : 0) + t);
	});

	select_row_of (name);
	return true;
}

void
MidiTracer::enable_toggled ()
{
	/* paused: the port is no longer traced, the list stays */
	if (_enable_button.get_active ()) {
		port_chosen ();
	} else {
		stop_trace ();
	}
}

void
MidiTracer::Shared::trace (uint8_t const* buf, size_t size, int64_t time)
{
	/* formatted where it is, copied in whole or not at all */
	if (queue.write_space () == 0) {
		dropped.fetch_add (1, std::memory_order_relaxed);
		return;
	}
	Line line;
	formatter.format (line.text, sizeof (line.text), buf, size, time);
	queue.write (&line, 1);
}

std::string
MidiTracer::describe (uint8_t const* b, size_t size, bool hex)
{
	MidiTraceFormatter f;
	f.set_hex (hex);
	char line[256];
	const size_t n = f.format (line, sizeof (line), b, size, 0);
	/* without the time field and the newline */
	std::string s (line, n);
	if (s.size () > 12) {
		s.erase (0, 12);
	}
	while (!s.empty () && s.back () == '\n') {
		s.pop_back ();
	}
	return s;
}

void
MidiTracer::push_row (Line const& line)
{
	if (_row_count == _rows.size ()) {
		pop_rows (1);
	}
	Line& r = row (_row_count++);
	r = line;
	/* every row ends as a line, however the engine's line was cut */
	const size_t n = strnlen (r.text, sizeof (r.text) - 1);
	if (n == 0 || r.text[n - 1] != '\n') {
		const size_t at = std::min (n, sizeof (r.text) - 2);
		r.text[at] = '\n';
		r.text[at + 1] = '\0';
	} else {
		r.text[n] = '\0';
	}
}

void
MidiTracer::pop_rows (size_t n)
{
	n = std::min (n, _row_count);
	if (n == 0) {
		return;
	}
	_first_row = (_first_row + n) % _rows.size ();
	_row_count -= n;
	_top_gone = true;
}

void
MidiTracer::drain ()
{
	const size_t history = std::min (_rows.size (), (size_t) std::max (1, (int) _line_history.get_value ()));
	/* what the list would not keep is never copied */
	const size_t queued = _shared->queue.read_space ();
	if (queued > history) {
		_shared->queue.increment_read_idx (queued - history);
	}
	Line line;
	for (size_t i = std::min (queued, history); i > 0 && _shared->queue.read (&line, 1) == 1; --i) {
		push_row (line);
	}
	const size_t dropped = _shared->dropped.load ();
	const bool lost = dropped != _dropped_shown;
	if (lost) {
		const std::string notice = string_compose (_("(%1 messages came faster than they could be shown and are not listed)\n"), dropped - _dropped_shown);
		snprintf (line.text, sizeof (line.text), "%s", notice.c_str ());
		push_row (line);
		_dropped_shown = dropped;
	}
	/* the list keeps its history: the oldest lines go */
	if (_row_count > history) {
		pop_rows (_row_count - history);
	}
	const bool added = queued > 0 || lost;
	show_rows ();
	if (added && _autoscroll_button.get_active ()) {
		Gtk::TextIter end = _view.get_buffer ()->end ();
		_view.scroll_to (end);
	}
}

int
MidiTracer::row_height ()
{
	if (_row_height <= 0) {
		int w = 0, h = 0;
		_view.create_pango_layout ("0")->get_pixel_size (w, h);
		_row_height = std::max (1, h + _view.get_pixels_above_lines () + _view.get_pixels_below_lines ());
	}
	return _row_height;
}

void
MidiTracer::rows_in_view (size_t& from, size_t& to)
{
	/* a row beyond each of the view's edges has its text too: a scroll by
	 * a line never shows an empty one */
	const size_t margin = 1;
	Gtk::Adjustment* v = _scroller.get_vadjustment ();
	const double h = row_height ();
	double page = v->get_page_size ();
	if (page <= 0) {
		/* not given its size yet: what it would show */
		Gdk::Rectangle shown;
		_view.get_visible_rect (shown);
		page = shown.get_height ();
	}
	double top = v->get_value ();
	if (_autoscroll_button.get_active ()) {
		/* where the view is about to go */
		top = std::max (0.0, _row_count * h - page);
	}
	const size_t first = (size_t) std::max (0.0, top / h);
	const size_t shown = (size_t) std::ceil (std::max (0.0, page) / h) + 1;
	from = first > margin ? first - margin : 0;
	to = std::min (_row_count, first + shown + margin);
	from = std::min (from, to);
}

void
MidiTracer::queue_show_rows ()
{
	/* before the view lays itself out and draws */
	if (!_show_rows_idle.connected ()) {
		_show_rows_idle = Glib::signal_idle ().connect ([this] () {
			show_rows ();
			return false;
		}, Glib::PRIORITY_HIGH_IDLE);
	}
}

void
MidiTracer::show_rows ()
{
	_show_rows_idle.disconnect ();
	Glib::RefPtr<Gtk::TextBuffer> buf = _view.get_buffer ();
	/* a text inserted where the cursor is would take the cursor along and
	 * select all it passed, and the view lays a selection out anew on
	 * every change: the cursor stays at the top unless the user selects */
	const bool user_selection = buf->get_has_selection ();

	/* Rows are changed within their lines, which stay: the view keeps
	 * the height of every row and where it is scrolled to, and lays out
	 * only the rows changed. Lines gone from the list's top go from the
	 * buffer's; new rows come in empty before the last line's end. */
	if (_buffer_rows > _row_count) {
		const size_t gone = _buffer_rows - _row_count;
		buf->erase (buf->begin (), buf->get_iter_at_line ((int) gone));
		_buffer_rows -= gone;
		_shown_from = _shown_from > gone ? _shown_from - gone : 0;
		_shown_to = _shown_to > gone ? _shown_to - gone : 0;
	}
	size_t from, to;
	rows_in_view (from, to);
	if (!_top_gone && from == _shown_from && to == _shown_to && _buffer_rows == _row_count) {
		/* nothing new to show: no layout work */
		return;
	}
	if (_buffer_rows < _row_count) {
		_text.assign (_row_count - _buffer_rows, '\n');
		Gtk::TextIter at = buf->end ();
		if (_buffer_rows > 0) {
			at.backward_char ();
		}
		buf->insert (at, _text.data (), _text.data () + _text.size ());
		_buffer_rows = _row_count;
	}
	/* the rows that had their text and leave the view are emptied, those
	 * coming into view (or all of it when the list moved up) get theirs */
	auto set_row = [&buf] (size_t i, char const* text, size_t length) {
		Gtk::TextIter start = buf->get_iter_at_line ((int) i);
		Gtk::TextIter end = start;
		if (!end.ends_line ()) {
			end.forward_to_line_end ();
			start = buf->erase (start, end);
		}
		if (length > 0) {
			buf->insert (start, text, text + length);
		}
	};
	for (size_t i = _shown_from; i < _shown_to; ++i) {
		if (i < from || i >= to) {
			set_row (i, "", 0);
		}
	}
	for (size_t i = from; i < to; ++i) {
		if (_top_gone || i < _shown_from || i >= _shown_to) {
			Line const& r = row (i);
			set_row (i, r.text, strlen (r.text) - 1); /* without its newline */
		}
	}
	_shown_from = from;
	_shown_to = to;
	_top_gone = false;
	keep_cursor_at_top (user_selection);
}

void
MidiTracer::keep_cursor_at_top (bool user_selection)
{
	Glib::RefPtr<Gtk::TextBuffer> buf = _view.get_buffer ();
	if (!user_selection && (buf->get_has_selection () || !buf->get_insert ()->get_iter ().is_start ())) {
		buf->place_cursor (buf->begin ());
	}
}

std::string
MidiTracer::text () const
{
	std::string s;
	for (size_t i = 0; i < _row_count; ++i) {
		s += row (i).text;
	}
	return s;
}

void
MidiTracer::clear ()
{
	_first_row = 0;
	_row_count = 0;
	_top_gone = false;
	_buffer_rows = 0;
	_shown_from = 0;
	_shown_to = 0;
	_view.get_buffer ()->set_text ("");
}

void
MidiTracer::on_show ()
{
	VelmorWindow::on_show ();
	refill_ports ();
	if (_enable_button.get_active ()) {
		port_chosen ();
	} else {
		stop_trace ();
	}
	if (!_drain_connection.connected ()) {
		_drain_connection = Timers::rapid_connect (sigc::mem_fun (*this, &MidiTracer::drain));
	}
}

void
MidiTracer::on_hide ()
{
	VelmorWindow::on_hide ();
	/* a hidden tracer traces nothing: what came while it was shown goes
	 * into the list, nothing piles up behind it */
	stop_trace ();
	_drain_connection.disconnect ();
	drain ();
}
