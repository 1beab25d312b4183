/*
 * Keeps each port's backend handle together with what must outlive it: the name, the flags and the
 * remembered connections. Connection calls go to the backend when there is a handle and otherwise
 * work on the remembered set, which reconnect replays after reestablish has registered the port
 * again. In the cycle, audio ports fetch the backend's buffer on first use and recognise a stale
 * one by the cycle serial, which is odd while a cycle runs. MIDI ports work through their own
 * event buffer, filled on first read for inputs and written out at cycle_end for outputs.
 */
#include <algorithm>
#include <cstring>

#include "velmor/backend/port.h"
#include "velmor/backend/port_manager.h"
#include "velmor/process/buffer.h"

using namespace VELMOR;

ZELT::Signal<void ()> Port::ResamplerQualityChanged;
std::atomic<bool> Port::_connecting_blocked (false);
std::atomic<uint32_t> Port::_resampler_quality (0);
std::atomic<uint32_t> Port::_resampler_latency (0);

namespace {
const char* pretty_name_key = "http://jackaudio.org/metadata/pretty-name";
}

// Throws only when a running backend refuses the port. Otherwise the object exists with a null
// handle, and reestablish can register it later. The serial starts at 0, which is even and so
// matches no cycle.
Port::Port (PortManager& m, std::string const& name, DataType type, PortFlags flags)
	: _manager (m)
	, _port_handle (nullptr)
	, _cycle_serial (0)
	, _name (name)
	, _flags (flags)
{
	_cycle_audio.set_data (nullptr, 0); /* a view, never owning */
	auto be = _manager.port_engine ();
	if (be) {
		_port_handle = be->register_port (name, type, flags);
		/* a stopped backend may not take ports; they are made when it starts */
		if (!_port_handle && be->running ()) {
			throw PortManager::PortRegistrationFailure ("Cannot register port \"" + name + "\"");
		}
	}
}

void
Port::set_resampler_quality (uint32_t q)
{
	if (q > 0 && q < 8) {
		q = 8;
	}
	_resampler_quality = q;
	const uint32_t latency = q > 0 ? q - 1 : 0;
	// The exchange lets the signal go out only when the latency really changes: quality 5 becomes
	// 8 with latency 7, and a following call with 8 emits nothing. Both values are stored before
	// handlers run.
	if (_resampler_latency.exchange (latency) != latency) {
		ResamplerQualityChanged (); /* EMIT SIGNAL */
	}
}

Port::~Port ()
{
	drop ();
}

// May be called repeatedly: the handle is cleared, even with no backend to tell, so a second call
// does nothing.
void
Port::drop ()
{
	if (_port_handle) {
		auto be = _manager.port_engine ();
		if (be) {
			be->unregister_port (_port_handle);
		}
		_port_handle = nullptr;
	}
}

std::string
Port::full_name () const
{
	return _manager.my_name () + ":" + _name;
}

std::string
Port::pretty_name (bool fallback_to_name) const
{
	auto be = _manager.port_engine ();
	if (be && _port_handle) {
		std::string v, t;
		if (be->get_port_property (_port_handle, pretty_name_key, v, t) == 0 && !v.empty ()) {
			return v;
		}
	}
	return fallback_to_name ? _name : std::string ();
}

bool
Port::set_pretty_name (std::string const& n)
{
	auto be = _manager.port_engine ();
	if (!be || !_port_handle) {
		return false;
	}
	return be->set_port_property (_port_handle, pretty_name_key, n, "") == 0;
}

int
Port::set_name (std::string const& n)
{
	if (n == _name) {
		return 0;
	}
	auto be = _manager.port_engine ();
	int r = 0;
	if (be && _port_handle) {
		r = be->set_port_name (_port_handle, n);
	}
	// Without a backend port r is still 0, so the new name is taken and used at the next
	// registration. If the backend refuses, the old name stays and the manager is not told.
	if (r == 0) {
		const std::string old = full_name ();
		_name = n;
		_manager.port_renamed (old, full_name ());
	}
	return r;
}

int
Port::connect (std::string const& other)
{
	if (_connecting_blocked) {
		return 0;
	}
	const std::string o = _manager.make_port_name_non_relative (other);
	auto be = _manager.port_engine ();
	int r = 0;
	if (be && _port_handle) {
		// The backend takes the source first and the destination second, so the port's direction
		// decides the order of the names.
		if (sends_output ()) {
			r = be->connect (full_name (), o);
		} else {
			r = be->connect (o, full_name ());
		}
	}
	// Reached with r at 0 also when there is no handle: the connection is then only remembered,
	// for reconnect to make later.
	if (r == 0) {
		std::lock_guard<std::mutex> lm (_connections_lock);
		_connections.insert (o);
	}
	return r;
}

int
Port::connect (std::shared_ptr<Port> const& other)
{
	if (!other) {
		return -1;
	}
	const int r = connect (other->full_name ());
	if (r == 0) {
		std::lock_guard<std::mutex> lm (other->_connections_lock);
		other->_connections.insert (full_name ());
	}
	return r;
}

int
Port::disconnect (std::string const& other)
{
	const std::string o = _manager.make_port_name_non_relative (other);
	auto be = _manager.port_engine ();
	int r = 0;
	if (be && _port_handle) {
		if (sends_output ()) {
			r = be->disconnect (full_name (), o);
		} else {
			r = be->disconnect (o, full_name ());
		}
	}
	{
		// Forgotten whatever the backend answered, so a failed disconnect does not come back at
		// the next reconnect.
		std::lock_guard<std::mutex> lm (_connections_lock);
		_connections.erase (o);
	}
	// If the other end is one of the manager's ports, it must forget us too, or its own reconnect
	// would restore the link. Our lock is already released here: two threads parting the same pair
	// from opposite ends never hold one lock while waiting for the other.
	auto op = _manager.get_port_by_name (o);
	if (op) {
		std::lock_guard<std::mutex> lm (op->_connections_lock);
		op->_connections.erase (full_name ());
	}
	return r;
}

int
Port::disconnect (std::shared_ptr<Port> const& other)
{
	return other ? disconnect (other->full_name ()) : -1;
}

// Returns 0 even if the backend refused some of the disconnections.
int
Port::disconnect_all ()
{
	std::set<std::string> c;
	{
		std::lock_guard<std::mutex> lm (_connections_lock);
		// Works on a copy because disconnect takes the same lock and erases from the set being
		// walked.
		c = _connections;
	}
	auto be = _manager.port_engine ();
	if (be && _port_handle) {
		std::vector<std::string> v;
		be->get_connections (_port_handle, v);
		// Adds connections the backend knows of but this port never remembered, such as those made
		// by another client.
		c.insert (v.begin (), v.end ());
	}
	for (auto const& o : c) {
		disconnect (o);
	}
	std::lock_guard<std::mutex> lm (_connections_lock);
	_connections.clear ();
	return 0;
}

bool
Port::connected () const
{
	auto be = _manager.port_engine ();
	if (be && _port_handle) {
		return be->connected (_port_handle);
	}
	std::lock_guard<std::mutex> lm (_connections_lock);
	return !_connections.empty ();
}

bool
Port::connected_to (std::string const& other) const
{
	const std::string o = _manager.make_port_name_non_relative (other);
	auto be = _manager.port_engine ();
	if (be && _port_handle) {
		return be->connected_to (_port_handle, o);
	}
	std::lock_guard<std::mutex> lm (_connections_lock);
	return _connections.count (o) > 0;
}

bool
Port::connected_to (std::shared_ptr<Port> const& other) const
{
	return other && connected_to (other->full_name ());
}

// Appends to the vector without clearing it, so callers that want only this port's connections
// pass an empty one.
int
Port::get_connections (std::vector<std::string>& c) const
{
	auto be = _manager.port_engine ();
	// Unlike connected, this also needs a running backend. While it is stopped the remembered set
	// answers, so get_state still saves the connections.
	if (be && _port_handle && be->running ()) {
		return be->get_connections (_port_handle, c);
	}
	std::lock_guard<std::mutex> lm (_connections_lock);
	c.insert (c.end (), _connections.begin (), _connections.end ());
	return (int) _connections.size ();
}

int
Port::reestablish ()
{
	auto be = _manager.port_engine ();
	if (!be) {
		return -1;
	}
	// An existing handle is kept as it is; to be registered anew, the port has to be dropped
	// first.
	if (_port_handle) {
		return 0;
	}
	_port_handle = be->register_port (_name, type (), _flags);
	return _port_handle ? 0 : -1;
}

// Calls the backend directly, not through connect, so the remembered set is left alone and the
// blocking flag has no effect here. One failure does not stop the others from being tried. With
// nothing remembered it succeeds even without a backend.
int
Port::reconnect ()
{
	std::set<std::string> c;
	{
		std::lock_guard<std::mutex> lm (_connections_lock);
		c = _connections;
	}
	int failed = 0;
	auto be = _manager.port_engine ();
	for (auto const& o : c) {
		if (!be || !_port_handle) {
			++failed;
			continue;
		}
		int r = sends_output () ? be->connect (full_name (), o) : be->connect (o, full_name ());
		if (r) {
			/* the other end is not there (yet); keep remembering it */
			++failed;
		}
	}
	return failed ? -1 : 0;
}

LatencyRange
Port::private_latency_range (bool playback) const
{
	return playback ? _private_playback_latency : _private_capture_latency;
}

void
Port::set_private_latency_range (LatencyRange const& r, bool playback)
{
	if (playback) {
		_private_playback_latency = r;
	} else {
		_private_capture_latency = r;
	}
}

LatencyRange
Port::public_latency_range (bool playback) const
{
	auto be = _manager.port_engine ();
	if (!be || !_port_handle) {
		return LatencyRange ();
	}
	return be->get_latency_range (_port_handle, playback);
}

void
Port::set_public_latency_range (LatencyRange const& r, bool playback) const
{
	auto be = _manager.port_engine ();
	if (be && _port_handle) {
		be->set_latency_range (_port_handle, playback, r);
	}
}

// The node is allocated here and handed over to the caller, who must delete it or attach it to a
// tree.
XMLNode&
Port::get_state () const
{
	XMLNode* n = new XMLNode ("Port");
	n->set_property ("name", full_name ());
	n->set_property ("type", std::string (type ().to_string ()));
	n->set_property ("direction", std::string (receives_input () ? "Input" : "Output"));
	std::vector<std::string> c;
	get_connections (c);
	// Sorted and without duplicates, so the same connections are saved the same way whatever order
	// the backend lists them in.
	std::sort (c.begin (), c.end ());
	c.erase (std::unique (c.begin (), c.end ()), c.end ());
	for (auto const& o : c) {
		XMLNode* cn = n->add_child ("Connection");
		/* our own ports are stored without the client name, so that a renamed client still finds them */
		cn->set_property ("other", _manager.port_is_mine (o) ? _manager.make_port_name_relative (o) : o);
	}
	return *n;
}

// Replaces the remembered connections and makes none in the backend; that takes a reconnect.
// Relative names are completed with the present client name. A node of another kind is refused
// before anything is cleared.
int
Port::set_state (XMLNode const& node, int)
{
	if (node.name () != "Port") {
		return -1;
	}
	std::lock_guard<std::mutex> lm (_connections_lock);
	_connections.clear ();
	for (auto c : node.children ()) {
		std::string o;
		if (c->name () == "Connection" && c->get_property ("other", o)) {
			_connections.insert (_manager.make_port_name_non_relative (o));
		}
	}
	return 0;
}

/* ---- AudioPort */

AudioPort::AudioPort (PortManager& m, std::string const& name, PortFlags f)
	: Port (m, name, DataType::AUDIO, f)
	, _private (nullptr)
{
}

AudioPort::~AudioPort ()
{
	// Unregisters before the private buffer is freed. The drop in the base destructor then finds a
	// null handle and does nothing.
	drop ();
	delete _private;
}

AudioBuffer&
AudioPort::get_audio_buffer (pframes_t nframes)
{
	const uint64_t serial = _manager.cycle_serial ();
	if (serial & 1) {
		// The first call in a cycle asks the backend and later ones reuse the view. A null answer
		// is remembered as well, so the backend is not asked again until the next cycle.
		if (_cycle_serial != serial) {
			_cycle_serial = serial;
			// Fetches the whole cycle's length, not the caller's nframes, because a later call in
			// the same cycle may want more.
			const pframes_t n = _manager.cycle_nframes ();
			AudioBackend* be = _manager.cycle_backend ();
			Sample* d = (be && _port_handle) ? (Sample*) be->get_buffer (_port_handle, n) : nullptr;
			_cycle_audio.set_data (d, d ? n : 0);
		}
		if (_cycle_audio.data ()) {
			return _cycle_audio;
		}
	}
	/* outside a cycle (or without a backend): a private buffer, silent for an input */
	if (!_private) {
		// At least 8192 samples from the start, so that ordinary requests do not make it grow
		// later.
		_private = new AudioBuffer (std::max<size_t> (nframes, 8192));
	} else if (_private->capacity () < nframes) {
		_private->resize (nframes);
	}
	// An input must not hand out what an earlier caller left in the buffer. An output keeps its
	// contents, since the caller is about to write them.
	if (!sends_output ()) {
		_private->silence (nframes);
	}
	return *_private;
}

void
AudioPort::silence (pframes_t nframes)
{
	AudioBackend* be = _manager.cycle_backend ();
	// The backend's shortcut needs a running cycle, an output and a length within the cycle. In
	// every other case zeros are written to whichever buffer get_audio_buffer returns.
	if ((_manager.cycle_serial () & 1) && be && _port_handle && sends_output () && nframes <= _manager.cycle_nframes ()) {
		/* (no cycle's serial is even: what is written after this fetches the buffer anew) */
		_cycle_serial = 0;
		be->silence_port (_port_handle, nframes);
		return;
	}
	get_audio_buffer (nframes).silence (nframes);
}

// False means only that silence is not known, so the caller then has to read the buffer.
bool
AudioPort::silent_input (pframes_t nframes) const
{
	AudioBackend* be = _manager.cycle_backend ();
	return (_manager.cycle_serial () & 1) && be && _port_handle && receives_input () && nframes <= _manager.cycle_nframes ()
	       && be->input_silent (_port_handle, nframes);
}

Sample*
AudioPort::engine_get_whole_audio_buffer ()
{
	/* within a cycle the backend's buffer of this cycle; outside one our own (silent for
	 * an input), never what a finished cycle left behind */
	const bool in_cycle = _manager.cycle_serial () & 1;
	// Outside a cycle the private buffer's full capacity is asked for, so it is not resized and an
	// input's is silenced to its end.
	return get_audio_buffer (in_cycle ? _manager.cycle_nframes () : (_private ? (pframes_t) _private->capacity () : 8192)).data ();
}

/* ---- MidiPort */

MidiPort::MidiPort (PortManager& m, std::string const& name, PortFlags f)
	: Port (m, name, DataType::MIDI, f)
	, _buffer (new MidiBuffer (32768))
	, _have_buffer (false)
	, _fetch (FetchDone)
	, _cycle_nframes (0)
	, _input_active (true)
{
}

MidiPort::~MidiPort ()
{
	drop ();
	delete _buffer;
}

void
MidiPort::set_trace (std::function<void (uint8_t const*, size_t, pframes_t)> const& f)
{
	std::lock_guard<std::mutex> lm (_traces_lock);
	Trace const* t = nullptr;
	if (f) {
		// Each trace is its own heap object, so the published pointer stays valid when the vector
		// grows.
		_traces.emplace_back (new Trace (f));
		t = _traces.back ().get ();
	}
	_trace.store (t, std::memory_order_release);
}

void
MidiPort::cycle_start (pframes_t nframes)
{
	// The buffer, the flag and the length are set before the release store to _fetch, so a thread
	// that sees the fetch pending sees them too.
	_buffer->clear ();
	_have_buffer = true;
	_cycle_nframes = nframes;
	/* inputs read their events when first asked, after the routes before them ran */
	_fetch.store (receives_input () ? FetchPending : FetchDone, std::memory_order_release);
}

void
MidiPort::fetch_input (pframes_t nframes)
{
	/* only within a cycle: the cycle's backend, not a reference taken under the
	 * shared pointer's lock, which the other threads asking the ports contend for */
	AudioBackend* be = _manager.cycle_backend ();
	if (!be || !_port_handle) {
		return;
	}
	void* pb = be->get_buffer (_port_handle, nframes);
	if (!pb) {
		return;
	}
	Trace const* const trace = _trace.load (std::memory_order_acquire);
	const uint32_t n = be->get_midi_event_count (pb);
	for (uint32_t i = 0; i < n; ++i) {
		pframes_t t;
		size_t sz;
		uint8_t const* buf;
		if (be->midi_event_get (t, sz, &buf, pb, i) == 0) {
			/* a trace sees everything that came in */
			if (trace) {
				(*trace) (buf, sz, t);
			}
			/* active sensing is of no use to anyone downstream */
			if (sz == 1 && buf[0] == 0xfe) {
				continue;
			}
			// An inactive input still has its events read and traced; they just do not reach the
			// buffer.
			if (_input_active) {
				// A time past the end is moved to the last frame: in a cycle of 256, an event at
				// 300 lands at 255.
				_buffer->push_back (t < nframes ? t : nframes - 1, (uint32_t) sz, buf);
			}
		}
	}
}

void
MidiPort::cycle_end (pframes_t nframes)
{
	if (sends_output ()) {
		AudioBackend* be = _manager.cycle_backend ();
		if (be && _port_handle) {
			void* pb = be->get_buffer (_port_handle, nframes);
			if (pb) {
				// Cleared even when there is nothing to send, so that the backend's buffer holds
				// just this cycle's events.
				be->midi_clear (pb);
				Trace const* const trace = _trace.load (std::memory_order_acquire);
				for (auto ev : *_buffer) {
					const pframes_t t = ev.time < nframes ? ev.time : nframes - 1;
					if (trace) {
						(*trace) (ev.buffer, ev.size, t);
					}
					be->midi_event_put (pb, t, ev.buffer, ev.size);
				}
			}
		}
	} else if (_fetch.load (std::memory_order_acquire) == FetchPending && _trace.load (std::memory_order_relaxed)) {
		/* nobody read the input this cycle; the tracer still sees what came in */
		fetch_input (nframes);
	}
	// From here until the next cycle_start, get_midi_buffer hands out an emptied buffer instead of
	// this cycle's events.
	_have_buffer = false;
	_fetch.store (FetchDone, std::memory_order_release);
}

// The length argument is ignored; a fetch uses the length given to cycle_start, so it does not
// matter which caller comes first.
MidiBuffer&
MidiPort::get_midi_buffer (pframes_t)
{
	uint8_t f = _fetch.load (std::memory_order_acquire);
	if (f != FetchDone) {
		uint8_t pending = FetchPending;
		// Just one thread can move the state from pending to running, so the events are read in
		// once. Its release store of FetchDone pairs with the acquire loads of the waiting
		// threads, which then see the filled buffer.
		if (f == FetchPending && _fetch.compare_exchange_strong (pending, FetchRunning, std::memory_order_acquire)) {
			fetch_input (_cycle_nframes);
			_fetch.store (FetchDone, std::memory_order_release);
		} else {
			/* another process thread reads the events in: a moment's wait */
			while (_fetch.load (std::memory_order_acquire) != FetchDone) {
#if defined(__x86_64__) || defined(__i386__)
				__builtin_ia32_pause ();
#endif
			}
		}
	}
	// Outside a cycle the caller gets an empty buffer. Events put into it are lost, as the next
	// cycle_start clears it.
	if (!_have_buffer) {
		_buffer->clear ();
	}
	return *_buffer;
}

/* ---- AsyncMIDIPort */

AsyncMIDIPort::AsyncMIDIPort (PortManager& m, std::string const& name, PortFlags f)
	: MidiPort (m, name, f)
	, _queued (0)
{
}

size_t
AsyncMIDIPort::write (uint8_t const* msg, size_t size, pframes_t)
{
	// The first byte must have its top bit set, as a status byte does. A message over 16 bytes is
	// refused whole, never cut short. The timestamp is not used.
	if (!sends_output () || !msg || size == 0 || size > sizeof (Message::data) || !(msg[0] & 0x80)) {
		return 0;
	}
	std::lock_guard<std::mutex> lm (_queue_lock);
	if (_queued >= queue_size) {
		return 0;
	}
	Message& m = _queue[_queued++];
	memcpy (m.data, msg, size);
	m.size = (uint8_t) size;
	return size;
}

void
AsyncMIDIPort::cycle_start (pframes_t nframes)
{
	// Must come first: it clears the buffer, and would throw away queued messages added before it.
	MidiPort::cycle_start (nframes);
	/* a writer holding the queue only delays its messages by a cycle */
	std::unique_lock<std::mutex> lm (_queue_lock, std::try_to_lock);
	if (!lm.owns_lock ()) {
		return;
	}
	size_t i = 0;
	for (; i < _queued; ++i) {
		// All go out at frame 0, in the order they were written.
		if (!_buffer->push_back (0, _queue[i].size, _queue[i].data)) {
			break;
		}
	}
	/* what did not fit waits for the next cycle */
	if (i > 0 && i < _queued) {
		// With 5 queued and 3 taken, the last 2 move to the front and _queued becomes 2. The
		// ranges can overlap, hence memmove.
		memmove (_queue, _queue + i, (_queued - i) * sizeof (Message));
	}
	_queued -= i;
}
