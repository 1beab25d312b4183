/*
 * Listens on a MIDI input port and maps control change messages to transport, fader and mute
 * calls. The port's trace callback runs in the process thread and only copies each message into a
 * ring buffer; a worker thread takes it out and calls handle, so session calls stay out of the
 * process thread. One thread writes and one reads, each moving only its own index while running,
 * which is why the queue needs no lock. start and stop keep port, thread and callback in step.
 */
#include <chrono>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/port.h"
#include "velmor/process/data_type.h"
#include "velmor/session/session.h"

#include "velmorcp/control_protocol_manager.h"
#include "velmorcp/generic_midi_control_protocol.h"

using namespace VELMOR;

const char* GenericMidiControlProtocol::id = "generic-midi";
const char* GenericMidiControlProtocol::device_group = "Generic MIDI";
const char* GenericMidiControlProtocol::port_name = "Generic MIDI in";

ControlProtocolDescriptor
GenericMidiControlProtocol::descriptor ()
{
	ControlProtocolDescriptor d;
	d.name = "Generic MIDI";
	d.id = id;
	d.initialize = [] (Session& s) -> ControlProtocol* { return new GenericMidiControlProtocol (s); };
	d.devices = [] () {
		/* the MIDI inputs of the hardware */
		std::map<std::string, std::vector<std::string>> m;
		// The group is listed even when there is no engine or no input, so the protocol can still
		// be picked.
		std::vector<std::string>& ports = m[device_group];
		if (AudioEngine* e = AudioEngine::instance ()) {
			e->get_ports ("", DataType::MIDI, PortFlags (IsOutput | IsPhysical), ports);
		}
		return m;
	};
	return d;
}

GenericMidiControlProtocol::GenericMidiControlProtocol (Session& s)
	: ControlProtocol (s, "Generic MIDI")
{
}

GenericMidiControlProtocol::~GenericMidiControlProtocol ()
{
	// Needed here: the base destructor can no longer reach this class's set_active, and destroying
	// a joinable std::thread ends the program.
	stop ();
}

int
GenericMidiControlProtocol::set_active (bool yn)
{
	if (yn == active ()) {
		return 0;
	}
	if (yn) {
		ControlProtocolInfo* i = ControlProtocolManager::instance ().info_by_id (id);
		if (start (i ? i->device : std::string ()) != 0) {
			return -1;
		}
	} else {
		stop ();
	}
	// The flag changes only after start has succeeded, so a failed start leaves the protocol
	// inactive.
	return ControlProtocol::set_active (yn);
}

int
GenericMidiControlProtocol::start (std::string const& device)
{
	AudioEngine* e = AudioEngine::instance ();
	if (!e || !e->running ()) {
		return -1;
	}
	_port = e->register_input_port (DataType::MIDI, port_name);
	std::shared_ptr<MidiPort> mp = std::dynamic_pointer_cast<MidiPort> (_port);
	if (!mp) {
		_port.reset ();
		return -1;
	}
	/* a device that is a port of the hardware is connected; the group's own
	 * name stands for "not connected yet" (the user connects it) */
	if (!device.empty () && device != device_group) {
		if (e->connect (device, _port->name ()) != 0) {
			e->unregister_port (_port);
			_port.reset ();
			return -1;
		}
	}
	_quit = false;
	// Skips whatever an earlier run left in the queue. It must happen before the worker and the
	// callback exist, as both use the indices.
	_read_index = _write_index.load ();
	_thread = std::thread (&GenericMidiControlProtocol::worker, this);
	mp->set_trace ([this] (uint8_t const* buf, size_t size, pframes_t) { queue_message (buf, size); });
	return 0;
}

void
GenericMidiControlProtocol::stop ()
{
	if (std::shared_ptr<MidiPort> mp = std::dynamic_pointer_cast<MidiPort> (_port)) {
		// The callback goes first so that no new messages arrive, then the worker is joined, and
		// only then is the port given up.
		mp->set_trace (nullptr);
	}
	if (_thread.joinable ()) {
		{
			// Setting the flag under the lock keeps the worker from testing _quit and then missing
			// the wake-up.
			std::lock_guard<std::mutex> lm (_lock);
			_quit = true;
		}
		_wake.notify_all ();
		_thread.join ();
	}
	if (_port) {
		if (AudioEngine* e = AudioEngine::instance ()) {
			e->unregister_port (_port);
		}
		_port.reset ();
	}
}

void
GenericMidiControlProtocol::queue_message (uint8_t const* buf, size_t size)
{
	/* process thread: copy and go */
	if (size < 1 || size > 3) {
		return;
	}
	size_t const w = _write_index.load (std::memory_order_relaxed);
	// The indices only count up, and their difference is the fill level: with the writer at
	// queue_size + 3 and the reader at 3 the queue is full.
	if (w - _read_index.load (std::memory_order_acquire) >= queue_size) {
		return; /* full: the message is dropped */
	}
	Message& m = _queue[w % queue_size];
	m.b[0] = buf[0];
	m.b[1] = size > 1 ? buf[1] : 0;
	m.b[2] = size > 2 ? buf[2] : 0;
	// The release store comes after the bytes are written, so a reader that sees the new index
	// also sees the whole message.
	_write_index.store (w + 1, std::memory_order_release);
	_wake.notify_one ();
}

void
GenericMidiControlProtocol::worker ()
{
	std::unique_lock<std::mutex> lm (_lock);
	while (!_quit) {
		/* the process thread does not take the lock to wake us, so look
		 * again now and then */
		_wake.wait_for (lm, std::chrono::milliseconds (10));
		while (true) {
			size_t const r = _read_index.load (std::memory_order_relaxed);
			if (r == _write_index.load (std::memory_order_acquire)) {
				break;
			}
			Message const m = _queue[r % queue_size];
			_read_index.store (r + 1, std::memory_order_release);
			// The lock is let go while the message is handled, so stop can set _quit meanwhile.
			// Messages already queued are still handled before the loop ends.
			lm.unlock ();
			handle (m.b[0], m.b[1], m.b[2]);
			++_handled;
			lm.lock ();
		}
	}
}

void
GenericMidiControlProtocol::handle (uint8_t status, uint8_t data1, uint8_t data2)
{
	// Only control changes pass. Status 0xb2 gives channel 2, which is strip 2 counted from 0.
	if ((status & 0xf0) != 0xb0) {
		return;
	}
	uint32_t const channel = status & 0x0f;
	bool const on = data2 >= 64;
	switch (data1) {
	// Transport buttons act on the press (64 and up); the release with a low value does nothing.
	case 117:
		if (on) {
			transport_play ();
		}
		break;
	case 116:
		if (on) {
			transport_stop ();
		}
		break;
	case 118:
		if (on) {
			rec_enable_toggle ();
		}
		break;
	case 114:
		if (on) {
			goto_start ();
		}
		break;
	case 115:
		if (on) {
			goto_end ();
		}
		break;
	case 7:
		// 127 gives 1.0 and 64 about 0.504. Unlike the buttons, fader and mute use every value, so
		// a low mute value unmutes.
		set_strip_fader (channel, data2 / 127.0);
		break;
	case 9:
		set_strip_mute (channel, on);
		break;
	default:
		break;
	}
}
