#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "zelt/compose.h"
#include "zelt/event_loop.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/port.h"

#include "config/i18n.h"
#include "config/timers.h"

#include "pages/midi_tracer.h"

using namespace std;
using ZELT::string_compose;

int MidiTracer::window_count = 0;

MidiTracer::MidiTracer ()
	: VelmorWindow (_("MIDI Tracer"))
	, _shared (new Shared)
	, _dropped_shown (0)
	, _ignore_combo (false)
	, _vbox (false, 4)
	, _controls (false, 4)
	, _enable_button (_("Enabled"))
	, _clear_button (Gtk::Stock::CLEAR)
	, _line_history (200, 1, 2000, 1, 10, 0)
	, _line_history_spinner (_line_history, 0, 0)
	, _autoscroll_button (_("Auto-Scroll"))
	, _decimal_button (_("Decimal"))
	, _delta_button (_("Delta times"))
{
	_view.set_editable (false);
	_view.set_cursor_visible (false);
	_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_ALWAYS);
	_scroller.add (_view);
	_scroller.set_size_request (480, 320);

	_enable_button.set_active (true);

	_controls.pack_start (*Gtk::manage (new Gtk::Label (_("Port:"))), false, false);
	_controls.pack_start (_port_combo, true, true);
	_controls.pack_start (_enable_button, false, false);
	_controls.pack_start (_clear_button, false, false);

	_view.set_name ("MidiTracerTextView");
	/* the lines are columns */
	_view.modify_font (Pango::FontDescription ("Monospace 9"));
	_autoscroll_button.set_active (true);
	_decimal_button.set_active (false);
	_delta_button.set_active (false);
	Gtk::HBox* options = Gtk::manage (new Gtk::HBox (false, 6));
	options->pack_start (*Gtk::manage (new Gtk::Label (_("Line history: "))), false, false);
	options->pack_start (_line_history_spinner, false, false);
	options->pack_start (_delta_button, false, false);
	options->pack_start (_decimal_button, false, false);
	options->pack_start (_autoscroll_button, false, false);

	_vbox.set_border_width (4);
	_vbox.pack_start (_controls, false, false);
	_vbox.pack_start (_scroller, true, true);
	_vbox.pack_start (*options, false, false);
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
	mp->set_trace ([sh] (uint8_t const* buf, size_t size, VELMOR::pframes_t t) { sh->trace (buf, size, t); });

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
MidiTracer::drain ()
{
	Glib::RefPtr<Gtk::TextBuffer> buf = _view.get_buffer ();
	const int history = std::max (1, (int) _line_history.get_value ());
	/* one insertion per batch, of no more lines than the list keeps: the
	 * text view's work grows with what goes through it */
	std::string batch;
	int lines = 0;
	Line line;
	while (_shared->queue.read (&line, 1) == 1) {
		line.text[sizeof (line.text) - 1] = '\0';
		batch += line.text;
		++lines;
	}
	if (lines > history) {
		size_t at = batch.size ();
		for (int n = 0; n <= history && at > 0; ) {
			at = batch.rfind ('\n', at - 1);
			if (at == std::string::npos) {
				at = 0;
				break;
			}
			if (++n > history) {
				++at;
				break;
			}
		}
		batch.erase (0, at);
	}
	bool added = !batch.empty ();
	if (added) {
		buf->insert (buf->end (), batch);
	}
	/* the list keeps its history: the oldest lines go */
	const int n = buf->get_line_count () - 1 - history;
	if (n >= 1) {
		buf->erase (buf->begin (), buf->get_iter_at_line (n));
	}
	const size_t dropped = _shared->dropped.load ();
	if (dropped != _dropped_shown) {
		buf->insert (buf->end (), string_compose (_("(%1 messages came faster than they could be shown and are not listed)\n"), dropped - _dropped_shown));
		_dropped_shown = dropped;
		added = true;
	}
	if (added && _autoscroll_button.get_active ()) {
		Gtk::TextIter end = buf->end ();
		_view.scroll_to (end);
	}
}

std::string
MidiTracer::text () const
{
	return const_cast<Gtk::TextView&> (_view).get_buffer ()->get_text ();
}

void
MidiTracer::clear ()
{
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
