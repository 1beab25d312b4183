#include <algorithm>
#include <cstdio>
#include <cstring>

#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "zelt/compose.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/port.h"

#include "config/i18n.h"
#include "config/timers.h"

#include "pages/midi_tracer.h"

using namespace std;
using ZELT::string_compose;

MidiTracer::MidiTracer ()
	: VelmorWindow (_("MIDI Tracer"))
	, _queue (new ZELT::RingBuffer<Event> (4096))
	, _ignore_combo (false)
	, _vbox (false, 4)
	, _controls (false, 4)
	, _enable_button (_("Enabled"))
	, _clear_button (Gtk::Stock::CLEAR)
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

	_vbox.set_border_width (4);
	_vbox.pack_start (_controls, false, false);
	_vbox.pack_start (_scroller, true, true);
	add (_vbox);

	_port_combo.signal_changed ().connect (sigc::mem_fun (*this, &MidiTracer::port_chosen));
	_enable_button.signal_toggled ().connect (sigc::mem_fun (*this, &MidiTracer::enable_toggled));
	_clear_button.signal_clicked ().connect (sigc::mem_fun (*this, &MidiTracer::clear));

	refill_ports ();
}

MidiTracer::~MidiTracer ()
{
	_drain_connection.disconnect ();
	stop_trace ();
}

void
MidiTracer::refill_ports ()
{
	_ignore_combo = true;
	_port_combo.clear_items ();
	_port_combo.append_text ("");
	VELMOR::AudioEngine* engine = VELMOR::AudioEngine::instance ();
	if (engine) {
		VELMOR::PortList ports;
		engine->get_ports (VELMOR::DataType::MIDI, ports);
		for (auto const& p : ports) {
			_port_combo.append_text (p->name ());
		}
	}
	_port_combo.set_active_text (_port_name);
	_ignore_combo = false;
}

void
MidiTracer::port_chosen ()
{
	if (_ignore_combo) {
		return;
	}
	trace_port (_port_combo.get_active_text ());
}

void
MidiTracer::stop_trace ()
{
	if (std::shared_ptr<VELMOR::MidiPort> p = _port.lock ()) {
		p->set_trace (nullptr);
	}
	_port.reset ();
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
	std::shared_ptr<VELMOR::MidiPort> mp = engine ? std::dynamic_pointer_cast<VELMOR::MidiPort> (engine->get_port_by_name (name)) : nullptr;
	if (!mp) {
		return false;
	}
	_port = mp;
	_port_name = name;

	if (_enable_button.get_active ()) {
		/* runs in the engine's process thread: copy and go, never wait. The
		 * queue is shared: a cycle under way may still write to it after
		 * the window has stopped tracing. */
		std::shared_ptr<ZELT::RingBuffer<Event>> q = _queue;
		mp->set_trace ([q] (uint8_t const* buf, size_t size, VELMOR::pframes_t t) {
			Event ev;
			ev.time = t;
			ev.size = (uint32_t) size;
			memcpy (ev.bytes, buf, std::min (size, sizeof (ev.bytes)));
			if (q->write_space () > 0) {
				q->write (&ev, 1);
			}
		});
	}

	_ignore_combo = true;
	_port_combo.set_active_text (name);
	_ignore_combo = false;
	return true;
}

void
MidiTracer::enable_toggled ()
{
	/* paused: the port is no longer traced, the list stays */
	trace_port (_port_name);
}

std::string
MidiTracer::describe (uint8_t const* b, size_t size)
{
	if (size == 0) {
		return std::string ();
	}
	uint8_t const status = b[0];
	int const ch = (status & 0x0f) + 1;
	auto data = [&] (size_t i) { return i < size ? (int) b[i] : 0; };

	if (status == 0xf0) {
		return string_compose (_("System Exclusive, %1 bytes"), size);
	}
	switch (status & 0xf0) {
		case 0x80:
			return string_compose (_("Note Off  ch %1  note %2  velocity %3"), ch, data (1), data (2));
		case 0x90:
			return string_compose (_("Note On   ch %1  note %2  velocity %3"), ch, data (1), data (2));
		case 0xa0:
			return string_compose (_("Poly Pressure  ch %1  note %2  value %3"), ch, data (1), data (2));
		case 0xb0:
			return string_compose (_("Controller  ch %1  number %2  value %3"), ch, data (1), data (2));
		case 0xc0:
			return string_compose (_("Program Change  ch %1  program %2"), ch, data (1));
		case 0xd0:
			return string_compose (_("Channel Pressure  ch %1  value %2"), ch, data (1));
		case 0xe0:
			return string_compose (_("Pitch Bend  ch %1  value %2"), ch, ((data (2) << 7) | data (1)) - 8192);
		default:
			break;
	}
	switch (status) {
		case 0xf1: return string_compose (_("MTC Quarter Frame %1"), data (1));
		case 0xf2: return string_compose (_("Song Position %1"), (data (2) << 7) | data (1));
		case 0xf3: return string_compose (_("Song Select %1"), data (1));
		case 0xf8: return _("Clock");
		case 0xfa: return _("Start");
		case 0xfb: return _("Continue");
		case 0xfc: return _("Stop");
		case 0xff: return _("Reset");
		default: break;
	}
	std::string hex;
	for (size_t i = 0; i < size && i < 12; ++i) {
		char h[4];
		snprintf (h, sizeof (h), "%02x ", b[i]);
		hex += h;
	}
	return hex;
}

void
MidiTracer::drain ()
{
	Event ev;
	Glib::RefPtr<Gtk::TextBuffer> buf = _view.get_buffer ();
	bool added = false;
	while (_queue->read (&ev, 1) == 1) {
		buf->insert (buf->end (), string_compose ("%1  %2\n", ev.time, describe (ev.bytes, ev.size)));
		added = true;
	}
	if (!added) {
		return;
	}
	int const extra = buf->get_line_count () - 1 - max_lines;
	if (extra > 0) {
		buf->erase (buf->begin (), buf->get_iter_at_line (extra));
	}
	Gtk::TextIter end = buf->end ();
	_view.scroll_to (end);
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
	if (!_drain_connection.connected ()) {
		_drain_connection = Timers::rapid_connect (sigc::mem_fun (*this, &MidiTracer::drain));
	}
}

void
MidiTracer::on_hide ()
{
	_drain_connection.disconnect ();
	VelmorWindow::on_hide ();
}
