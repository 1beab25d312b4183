/*
 * Manages a named group of ports in one direction: makes and removes them, connects them, moves a
 * cycle's data through them and saves and restores them. The port set is guarded by a recursive
 * lock, while the process thread walks a separately published copy without locking. Each change to
 * the set must therefore be published before the ports that left it are unregistered. After a
 * change through add_port, remove_port or ensure_io, the bundle is rebuilt and listeners are told
 * once the lock is released. Loading goes from a node to port counts, then to ports, then to their
 * connections.
 */
#include <algorithm>
#include <cstdio>

#include "velmor/mixer/io.h"
#include "velmor/backend/audioengine.h"
#include "velmor/process/buffer.h"
#include "velmor/backend/port_set.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"

using namespace VELMOR;

const std::string IO::state_node_name = "IO";
bool IO::connecting_legal = false;
ZELT::Signal<int ()> IO::ConnectingLegal;
ZELT::Signal<void (ChanCount)> IO::PortCountChangedStatic;


/* ---- IO */

IO::IO (Session& s, std::string const& name, Direction dir, DataType default_type, bool sendish)
	: SessionObject (s, legalize_io_name (name))
	, _direction (dir)
	, _default_type (default_type)
	, _sendish (sendish)
	, _active (true)
	, _pretty_name_prefix (name)
	, _process_ports (new ProcessPorts (PortSet ()))
{
	setup_bundle ();
}

// The name, direction and default type given here are placeholders that set_state replaces with
// whatever the node holds. The final setup_bundle makes sure there is a bundle even for a node
// that led to no rename and no ports.
IO::IO (Session& s, XMLNode const& node, DataType dt, bool sendish)
	: SessionObject (s, "unnamed io")
	, _direction (Input)
	, _default_type (dt)
	, _sendish (sendish)
	, _active (true)
	, _process_ports (new ProcessPorts (PortSet ()))
{
	set_state (node, ZELT::Stateful::loading_state_version);
	setup_bundle ();
}

IO::~IO ()
{
	/* the session may be gone by now: the engine is reached directly */
	AudioEngine* e = AudioEngine::instance ();
	// Unregistering goes through the engine found above, and is skipped if there is none; the
	// ports are then just released.
	std::lock_guard<std::recursive_mutex> lm (_io_lock);
	if (e) {
		for (auto const& p : _ports) {
			e->unregister_port (p);
		}
	}
	_ports.clear ();
	/* nothing processes an IO that is being destroyed */
	delete _process_ports.exchange (nullptr);
}

// Lays the ports out as one flat array of raw pointers grouped by type, so the process thread
// finds a port by adding its index to the type's first position. With two ports of the first type
// and one of the second, the groups start at 0 and 2.
IO::ProcessPorts::ProcessPorts (PortSet const& ports)
	: _raw (_inline)
	, _held (ports)
{
	uint32_t total = 0;
	for (uint32_t t = 0; t < DataType::num_types; ++t) {
		_first[t] = total;
		_n[t] = (uint32_t) ports.num_ports (DataType ((DataType::Symbol) t));
		total += _n[t];
	}
	Port** dst = _inline;
	// Small sets stay in the inline array and need no second allocation; only a total above
	// inline_ports moves to the vector, and _raw has to follow it there.
	if (total > inline_ports) {
		_more.resize (total);
		dst = _more.data ();
		_raw = dst;
	}
	for (uint32_t t = 0; t < DataType::num_types; ++t) {
		for (uint32_t i = 0; i < _n[t]; ++i) {
			dst[_first[t] + i] = ports.raw_port (DataType ((DataType::Symbol) t), i);
		}
	}
}

void
IO::publish_process_ports ()
{
	/* called with _io_lock held, after _ports changed */
	ProcessPorts const* old = _process_ports.exchange (new ProcessPorts (_ports), std::memory_order_seq_cst);
	AudioEngine* e = AudioEngine::instance ();
	// The process thread may still be walking the old copy, so it is handed to the engine to
	// delete rather than deleted here. Without an engine it is deleted at once.
	if (e) {
		e->retire ([old] () { delete old; });
	} else {
		delete old;
	}
}

void
IO::disconnect_ports ()
{
	std::vector<std::shared_ptr<Port>> ports;
	{
		// The lock is held only to copy the list. Disconnecting makes the ports signal back into
		// this object and its listeners, which should not happen with the lock held.
		std::lock_guard<std::recursive_mutex> lm (_io_lock);
		ports.assign (_ports.begin (), _ports.end ());
	}
	for (auto const& p : ports) {
		p->disconnect_all ();
	}
}

void
IO::drop_ports ()
{
	// Dropped before anything is disconnected, so that the ports going away don't each cause a
	// ConnectionsChanged.
	_port_connections.drop_connections ();
	std::vector<std::shared_ptr<Port>> ports;
	{
		std::lock_guard<std::recursive_mutex> lm (_io_lock);
		ports.assign (_ports.begin (), _ports.end ());
		_ports.clear ();
		publish_process_ports ();
	}
	/* all disconnected first: the server's notices of the change are waited
	 * for once, before the first of them goes, not once for each */
	for (auto const& p : ports) {
		p->disconnect_all ();
	}
	for (auto const& p : ports) {
		_session.engine ().unregister_port (p);
	}
}

void
IO::set_pretty_name (std::string const& str)
{
	if (_pretty_name_prefix == str) {
		return;
	}
	_pretty_name_prefix = str;
	std::lock_guard<std::recursive_mutex> lm (_io_lock);
	// One counter runs over all types, so the numbers say where a port stands in the whole IO, not
	// within its type.
	uint32_t i = 0;
	for (auto const& p : _ports) {
		char buf[64];
		snprintf (buf, sizeof (buf), "%s %s %u", str.c_str (), _direction == Input ? "In" : "Out", ++i);
		p->set_pretty_name (buf);
	}
}

bool
IO::set_name (std::string const& requested)
{
	const std::string name = legalize_io_name (requested);
	if (name == this->name ()) {
		return true;
	}
	// Held through the renaming and the bundle update; setup_bundle takes the same lock again,
	// which works because it is recursive.
	std::lock_guard<std::recursive_mutex> lm (_io_lock);
	/* rename the ports: "<old>/audio_in 1" becomes "<new>/audio_in 1" (the
	 * old name may hold a '/' of its own: the part after it is the port's) */
	const std::string old_prefix = this->name () + "/";
	for (auto const& p : _ports) {
		std::string pn = p->name ();
		if (pn.compare (0, old_prefix.size (), old_prefix) == 0) {
			pn = name + "/" + pn.substr (old_prefix.size ());
		} else {
			// A port whose name doesn't start with the IO's present name keeps only what follows
			// its last slash, behind the new name. A name without a slash is left as it is.
			const std::string::size_type slash = pn.rfind ('/');
			if (slash != std::string::npos) {
				pn = name + pn.substr (slash);
			}
		}
		p->set_name (pn);
	}
	SessionObject::set_name (name);
	/* the bundle names the ports by their full names: those changed too */
	setup_bundle ();
	return true;
}

std::shared_ptr<Port>
IO::port_by_name (std::string const& n) const
{
	std::lock_guard<std::recursive_mutex> lm (_io_lock);
	for (auto const& p : _ports) {
		if (p->name () == n || p->full_name () == n) return p;
	}
	return std::shared_ptr<Port> ();
}

bool
IO::has_port (std::shared_ptr<Port> p) const
{
	std::lock_guard<std::recursive_mutex> lm (_io_lock);
	return _ports.contains (p);
}

bool
IO::can_add_port (DataType t) const
{
	return t == DataType::AUDIO || t == DataType::MIDI;
}

// Compares with this IO's own ports only. If numbers 1 and 3 are taken it returns 2, so a number
// freed by a removed port is used again. The caller holds the lock.
int32_t
IO::find_port_hole (char const* base)
{
	/* the lowest number n for which "<base> n" is free */
	for (int32_t n = 1; n < 10000; ++n) {
		char buf[256];
		snprintf (buf, sizeof (buf), "%s %d", base, n);
		bool taken = false;
		for (auto const& p : _ports) {
			if (p->name () == buf) {
				taken = true;
				break;
			}
		}
		if (!taken) {
			return n;
		}
	}
	return -1;
}

std::string
IO::build_legal_port_name (DataType type)
{
	std::string suffix;
	if (type == DataType::AUDIO) {
		suffix = _direction == Input ? "audio_in" : "audio_out";
	} else {
		suffix = _direction == Input ? "midi_in" : "midi_out";
	}
	const std::string base = name () + "/" + suffix;
	const int32_t n = find_port_hole (base.c_str ());
	char buf[300];
	snprintf (buf, sizeof (buf), "%s %d", base.c_str (), n);
	return buf;
}

/* under _io_lock: a new port of ours at the end of its type (not yet published to
 * the process thread); null when the engine would not make it */
std::shared_ptr<Port>
IO::add_new_port (DataType type)
{
	const std::string pn = build_legal_port_name (type);
	std::shared_ptr<Port> p;
	if (_direction == Input) {
		p = _session.engine ().register_input_port (type, pn);
	} else {
		p = _session.engine ().register_output_port (type, pn);
	}
	if (!p) {
		return p;
	}
	// The port is added before the pretty name is made, so the count already includes it: the
	// third port of an input IO gets a name ending in "In 3".
	_ports.add (p);
	if (!_pretty_name_prefix.empty ()) {
		char buf[64];
		snprintf (buf, sizeof (buf), "%s %s %u", _pretty_name_prefix.c_str (), _direction == Input ? "In" : "Out", (unsigned) _ports.num_ports ());
		p->set_pretty_name (buf);
	}
	// The connection is kept in _port_connections, which ties the captured this to the IO's
	// lifetime and lets drop_ports cut all of them at once.
	p->ConnectedOrDisconnected.connect_same_thread (_port_connections, [this] (std::weak_ptr<Port> a, std::string an, std::weak_ptr<Port> b, std::string bn, bool yn) {
		port_connected_or_disconnected (a, an, b, bn, yn);
	});
	return p;
}

int
IO::add_port (std::string const& destination, void* src, DataType type)
{
	if (type == DataType::NIL) {
		type = _default_type;
	}
	if (!can_add_port (type)) {
		return -1;
	}
	ChanCount before = _ports.count ();
	ChanCount after = before;
	after.set (type, after.get (type) + 1);
	// A listener can refuse the change by returning true; with no listener the change goes ahead.
	// It is asked before the lock is taken and before anything is altered, so a refusal leaves
	// nothing to undo.
	if (PortCountChanging (after).value_or (false)) {
		return -1;
	}
	{
		std::lock_guard<std::recursive_mutex> lm (_io_lock);
		if (!add_new_port (type)) {
			return -1;
		}
		publish_process_ports ();
	}
	if (!destination.empty ()) {
		// The new port is the last of its type. The result of connecting is not passed on: a
		// return of 0 means the port was made, not that it reached the destination.
		connect (_ports.port (type, _ports.num_ports (type) - 1), destination, src);
	}
	ports_changed (before, src);
	return 0;
}

void
IO::ports_changed (ChanCount const& before, void* src)
{
	// The bundle is rebuilt before the signals go out, so a listener that asks for it already sees
	// the new ports.
	setup_bundle ();
	IOChange change (IOChange::ConfigurationChanged);
	change.before = before;
	change.after = _ports.count ();
	changed (change, src);
	PortCountChanged (_ports.count ());
	/* and for those who follow every IO of the session */
	PortCountChangedStatic (_ports.count ());
	_session.set_dirty ();
}

int
IO::remove_port (std::shared_ptr<Port> port, void* src)
{
	ChanCount before = _ports.count ();
	ChanCount after = before;
	if (!port || !has_port (port)) {
		return -1;
	}
	after.set (port->type (), after.get (port->type ()) - 1);
	if (PortCountChanging (after).value_or (false)) {
		return -1;
	}
	{
		std::lock_guard<std::recursive_mutex> lm (_io_lock);
		_ports.remove (port);
		// Published before the port is unregistered below; in the other order the process thread
		// could pick up a set still holding a port the backend has dropped.
		publish_process_ports ();
	}
	_session.engine ().unregister_port (port);
	ports_changed (before, src);
	return 0;
}

// Brings each type to the wanted count in one change, taking ports from the end so that the
// remaining ones keep their index. Going from three audio ports to one removes index 2, then index
// 1. Listeners are told only if something changed.
int
IO::ensure_io (ChanCount count, bool clear, void* src)
{
	ChanCount before = _ports.count ();
	/* the ports that go leave the backend only after the process thread was given the
	 * new set, which it gets once for the whole change */
	std::vector<std::shared_ptr<Port>> gone;
	bool changed_any = false;
	std::unique_lock<std::recursive_mutex> lm (_io_lock);
	auto publish_and_release = [&] () {
		if (changed_any) {
			publish_process_ports ();
		}
		// The lock is released before unregistering, and the lambda runs on the normal path as
		// well as when an exception passes through, so removed ports are unregistered either way.
		lm.unlock ();
		for (auto const& p : gone) {
			_session.engine ().unregister_port (p);
		}
	};
	try {
		for (DataType::iterator t = DataType::begin (); t != DataType::end (); ++t) {
			const DataType dt = *t;
			while (_ports.num_ports (dt) > count.get (dt)) {
				std::shared_ptr<Port> p = _ports.port (dt, _ports.num_ports (dt) - 1);
				_ports.remove (p);
				gone.push_back (p);
				changed_any = true;
			}
			while (_ports.num_ports (dt) < count.get (dt)) {
				if (!add_new_port (dt)) {
					// A port the engine won't make ends the additions for this type only. The
					// method still returns 0, so a caller that depends on the count has to read it
					// back.
					break;
				}
				changed_any = true;
			}
		}
	} catch (...) {
		/* what was done so far stands */
		publish_and_release ();
		throw;
	}
	publish_and_release ();
	if (clear) {
		disconnect (src);
	}
	if (changed_any) {
		ports_changed (before, src);
	}
	return 0;
}

int
IO::connect (std::shared_ptr<Port> our_port, std::string const& other_port, void* src)
{
	if (!our_port || other_port.empty () || !has_port (our_port)) {
		return -1;
	}
	// An existing connection counts as success, without a signal and without marking the session
	// dirty.
	if (our_port->connected_to (other_port)) {
		return 0;
	}
	const int r = our_port->connect (other_port);
	if (r == 0) {
		changed (IOChange (IOChange::ConnectionsChanged), src);
		_session.set_dirty ();
	}
	return r;
}

int
IO::disconnect (std::shared_ptr<Port> our_port, std::string const& other_port, void* src)
{
	if (!our_port || !has_port (our_port)) {
		return -1;
	}
	// An empty name means every connection of this port.
	if (other_port.empty ()) {
		our_port->disconnect_all ();
	} else if (our_port->disconnect (other_port)) {
		return -1;
	}
	changed (IOChange (IOChange::ConnectionsChanged), src);
	_session.set_dirty ();
	return 0;
}

int
IO::disconnect (void* src)
{
	disconnect_ports ();
	changed (IOChange (IOChange::ConnectionsChanged), src);
	return 0;
}

bool
IO::connected () const
{
	std::lock_guard<std::recursive_mutex> lm (_io_lock);
	for (auto const& p : _ports) {
		if (p->connected ()) return true;
	}
	return false;
}

bool
IO::connected_to (std::shared_ptr<const IO> other) const
{
	if (!other) {
		// Without another IO to compare with, the question becomes whether anything is connected
		// at all.
		return connected ();
	}
	std::lock_guard<std::recursive_mutex> lm (_io_lock);
	for (auto const& p : _ports) {
		for (auto const& q : other->ports ()) {
			if (p->connected_to (q->full_name ())) return true;
		}
	}
	return false;
}

bool
IO::connected_to (std::string const& n) const
{
	std::lock_guard<std::recursive_mutex> lm (_io_lock);
	for (auto const& p : _ports) {
		if (p->connected_to (n)) return true;
	}
	return false;
}

bool
IO::physically_connected () const
{
	std::lock_guard<std::recursive_mutex> lm (_io_lock);
	for (auto const& p : _ports) {
		std::vector<std::string> c;
		p->get_connections (c);
		for (auto const& n : c) {
			if (_session.engine ().port_is_physical (n)) return true;
		}
	}
	return false;
}

void
IO::port_connected_or_disconnected (std::weak_ptr<Port>, std::string, std::weak_ptr<Port>, std::string, bool)
{
	// Runs for connection changes made by others too; those carry this IO as the source, since the
	// real one is not known here.
	changed (IOChange (IOChange::ConnectionsChanged), this);
}

void
IO::setup_bundle ()
{
	if (!_bundle) {
		_bundle.reset (new Bundle (_direction == Input));
	}
	// Signals are held back while the channels are cleared and filled again, so listeners don't
	// see a half-filled bundle. Channels are numbered from 1 across all types, in port order.
	_bundle->suspend_signals ();
	_bundle->remove_channels ();
	_bundle->set_name (name ());
	std::lock_guard<std::recursive_mutex> lm (_io_lock);
	int c = 0;
	for (auto const& p : _ports) {
		char buf[32];
		snprintf (buf, sizeof (buf), "%d", ++c);
		_bundle->add_channel (buf, p->type (), p->full_name ());
	}
	_bundle->resume_signals ();
}

std::shared_ptr<Bundle>
IO::bundle ()
{
	return _bundle;
}

int
IO::connect_ports_to_bundle (std::shared_ptr<Bundle> b, bool exclusive, void* src, bool allow_partial)
{
	if (!b) return -1;
	if (exclusive) {
		// Exclusive drops every connection of this IO first, including those to other bundles.
		disconnect (src);
	}
	b->connect (_bundle, _session.engine (), allow_partial);
	changed (IOChange (IOChange::ConnectionsChanged), src);
	return 0;
}

int
IO::disconnect_ports_from_bundle (std::shared_ptr<Bundle> b, void* src)
{
	if (!b) return -1;
	b->disconnect (_bundle, _session.engine ());
	changed (IOChange (IOChange::ConnectionsChanged), src);
	return 0;
}

samplecnt_t
IO::latency () const
{
	// An output asks for the playback latency, an input for the capture latency.
	return connected_latency (_direction == Output);
}

samplecnt_t
IO::connected_latency (bool for_playback) const
{
	// The largest maximum among the ports counts; an IO without ports reports 0.
	samplecnt_t max_latency = 0;
	std::lock_guard<std::recursive_mutex> lm (_io_lock);
	for (auto const& p : _ports) {
		LatencyRange r = p->public_latency_range (for_playback);
		max_latency = std::max<samplecnt_t> (max_latency, r.max);
	}
	return max_latency;
}

void
IO::set_private_port_latencies (samplecnt_t value, bool playback)
{
	LatencyRange r;
	r.min = r.max = value;
	std::lock_guard<std::recursive_mutex> lm (_io_lock);
	for (auto const& p : _ports) {
		p->set_private_latency_range (r, playback);
	}
}

void
IO::set_public_port_latencies (samplecnt_t value, bool playback) const
{
	LatencyRange r;
	r.min = r.max = value;
	std::lock_guard<std::recursive_mutex> lm (_io_lock);
	for (auto const& p : _ports) {
		p->set_public_latency_range (r, playback);
	}
}

namespace {
/* The process thread walks the IO's published port copy without a lock; any other
 * thread holds the IO's lock and walks its ports. */
template <typename P, typename F>
void
with_ports (PortSet const& own, std::atomic<P const*> const& published, std::recursive_mutex& lock, F const& f)
{
	// Whether the caller is inside a process cycle decides the source. Taking the lock there could
	// make the audio wait for a thread that is changing ports. The acquire load pairs with the
	// exchange in publish_process_ports, so the copy is seen fully built.
	if (PortManager::in_cycle ()) {
		f (*published.load (std::memory_order_acquire));
		return;
	}
	std::lock_guard<std::recursive_mutex> lm (lock);
	f (own);
}
} // namespace

void
IO::collect_input (BufferSet& bufs, pframes_t nframes, ChanCount offset)
{
	with_ports (_ports, _process_ports, _io_lock, [&] (auto const& ports) {
		// The offset is capped at the available count before subtracting, because unsigned numbers
		// would wrap. With 2 buffers and an offset of 3 this gives 2 - 2 = 0 ports to read, not a
		// huge count.
		const uint32_t na = std::min ((uint32_t) ports.num_ports (DataType::AUDIO), (uint32_t) (bufs.available ().n_audio () - std::min (offset.n_audio (), bufs.available ().n_audio ())));
		for (uint32_t i = 0; i < na; ++i) {
			AudioBuffer& b = bufs.get_audio (i + offset.n_audio ());
			AudioPort* p = static_cast<AudioPort*> (ports.raw_port (DataType::AUDIO, i));
			b.read_from (p->get_audio_buffer (nframes).data (), nframes);
		}
		const uint32_t nm = std::min ((uint32_t) ports.num_ports (DataType::MIDI), (uint32_t) (bufs.available ().n_midi () - std::min (offset.n_midi (), bufs.available ().n_midi ())));
		for (uint32_t i = 0; i < nm; ++i) {
			MidiPort* p = static_cast<MidiPort*> (ports.raw_port (DataType::MIDI, i));
			bufs.get_midi (i + offset.n_midi ()).read_from (p->get_midi_buffer (nframes));
		}
	});
}

bool
IO::inputs_silent (pframes_t nframes) const
{
	bool silent = false;
	with_ports (_ports, _process_ports, _io_lock, [&] (auto const& ports) {
		const uint32_t na = ports.num_ports (DataType::AUDIO);
		// An IO without audio ports, or with any MIDI port, is reported as not silent: only audio
		// is examined, so silence can't be claimed for the rest.
		if (na == 0 || ports.num_ports (DataType::MIDI) != 0) {
			return;
		}
		for (uint32_t i = 0; i < na; ++i) {
			if (!static_cast<AudioPort const*> (ports.raw_port (DataType::AUDIO, i))->silent_input (nframes)) {
				return;
			}
		}
		silent = true;
	});
	return silent;
}

uint32_t
IO::audio_port_buffers (BufferSet& view, pframes_t nframes)
{
	uint32_t nports = 0;
	with_ports (_ports, _process_ports, _io_lock, [&] (auto const& ports) {
		nports = ports.num_ports (DataType::AUDIO);
		const uint32_t n = std::min<uint32_t> (nports, view.available ().n_audio ());
		for (uint32_t i = 0; i < n; ++i) {
			AudioBuffer& b = static_cast<AudioPort*> (ports.raw_port (DataType::AUDIO, i))->get_audio_buffer (nframes);
			// The view is pointed at the port's own memory and nothing is copied, so writing to
			// the view writes to the port. The pointers come from this cycle's buffers and have to
			// be fetched again in the next one.
			view.get_audio (i).set_data (b.data (), b.capacity ());
		}
	});
	// This is the number of ports, which may exceed the number of view buffers that were set; the
	// caller has to compare the two.
	return nports;
}

void
IO::copy_to_outputs (BufferSet& bufs, DataType type, pframes_t nframes, samplecnt_t offset)
{
	with_ports (_ports, _process_ports, _io_lock, [&] (auto const& ports) {
		if (type == DataType::AUDIO) {
			const uint32_t nports = ports.num_ports (DataType::AUDIO);
			const uint32_t nbufs = bufs.count ().n_audio ();
			for (uint32_t i = 0; i < nports; ++i) {
				AudioBuffer& out = static_cast<AudioPort*> (ports.raw_port (DataType::AUDIO, i))->get_audio_buffer (nframes);
				if (nbufs == 0) {
					out.silence (nframes, offset);
				} else {
					/* more ports than buffers: the last buffer feeds the rest */
					out.read_from (bufs.get_audio (std::min (i, nbufs - 1)).data (offset), nframes, offset, 0);
				}
			}
		} else if (type == DataType::MIDI) {
			// MIDI is merged into what the port already holds, and ports beyond the buffers get
			// nothing. Audio differs on both points: it overwrites, and with 2 buffers and 4 ports
			// the ports take buffers 0, 1, 1 and 1.
			const uint32_t nports = ports.num_ports (DataType::MIDI);
			const uint32_t nbufs = bufs.count ().n_midi ();
			for (uint32_t i = 0; i < nports; ++i) {
				MidiBuffer& out = static_cast<MidiPort*> (ports.raw_port (DataType::MIDI, i))->get_midi_buffer (nframes);
				if (i < nbufs) {
					out.merge_from (bufs.get_midi (i));
				}
			}
		}
	});
}

void
IO::silence (samplecnt_t nframes)
{
	// Input ports are filled from outside, so only an output IO is cleared.
	if (_direction != Output) {
		return;
	}
	with_ports (_ports, _process_ports, _io_lock, [&] (auto const& ports) {
		for (size_t i = 0; i < ports.num_ports (DataType::AUDIO); ++i) {
			static_cast<AudioPort*> (ports.raw_port (DataType::AUDIO, i))->silence (nframes);
		}
		for (size_t i = 0; i < ports.num_ports (DataType::MIDI); ++i) {
			static_cast<MidiPort*> (ports.raw_port (DataType::MIDI, i))->get_midi_buffer (nframes).clear ();
		}
	});
}

XMLNode&
IO::get_state () const
{
	// The node is allocated here and passes to the caller, who has to free it or add it to a tree.
	XMLNode* node = new XMLNode (state_node_name);
	node->set_property ("name", name ());
	node->set_property ("id", id ().to_s ());
	node->set_property ("direction", std::string (_direction == Input ? "Input" : "Output"));
	node->set_property ("default-type", std::string (_default_type.to_string ()));
	if (!_pretty_name_prefix.empty ()) {
		node->set_property ("pretty-name", _pretty_name_prefix);
	}
	std::lock_guard<std::recursive_mutex> lm (_io_lock);
	for (auto const& p : _ports) {
		XMLNode& pn = p->get_state ();
		/* our own port names are stored relative to the IO */
		pn.set_property ("name", p->name ());
		node->add_child_nocopy (pn);
	}
	return *node;
}

std::string
IO::name_from_state (XMLNode const& node)
{
	std::string n;
	node.get_property ("name", n);
	return n;
}

// Edits a saved node without any live IO, replacing the old name where a port's name begins with
// it: renaming "Bass" to "Lead" turns "Bass/audio_in 1" into "Lead/audio_in 1". Port names that
// start otherwise stay.
void
IO::set_name_in_state (XMLNode& node, std::string const& new_name)
{
	const std::string old = name_from_state (node);
	node.set_property ("name", new_name);
	for (auto c : node.children ()) {
		if (c->name () != "Port") continue;
		std::string pn;
		if (c->get_property ("name", pn) && pn.compare (0, old.size (), old) == 0) {
			c->set_property ("name", new_name + pn.substr (old.size ()));
		}
	}
}

namespace {
/* the data type a Port node names, or `otherwise` */
DataType
port_node_type (XMLNode const& port, DataType otherwise)
{
	std::string t;
	port.get_property ("type", t);
	DataType dt (t);
	return dt == DataType::NIL ? otherwise : dt;
}
}

int
IO::create_ports (XMLNode const& node, int)
{
	ChanCount n;
	for (auto c : node.children ()) {
		if (c->name () != "Port") continue;
		const DataType dt = port_node_type (*c, _default_type);
		n.set (dt, n.get (dt) + 1);
	}
	// Only the numbers per type come from the node here; the names and connections saved for each
	// port are applied afterwards by make_connections.
	return ensure_io (n, false, this);
}

int
IO::make_connections (XMLNode const& node, int version, bool)
{
	uint32_t ai = 0, mi = 0;
	for (auto c : node.children ()) {
		if (c->name () != "Port") continue;
		const DataType dt = port_node_type (*c, _default_type);
		// Saved ports are matched to live ones by position within their type, not by name, with a
		// separate counter for MIDI. A saved port with no live counterpart is skipped, but has
		// still used up its position.
		std::shared_ptr<Port> p = _ports.port (dt, dt == DataType::MIDI ? mi++ : ai++);
		if (!p) continue;
		p->set_state (*c, version);
		p->reconnect ();
	}
	return 0;
}

void
IO::take_connections_by_name (XMLNode const& node)
{
	std::vector<std::shared_ptr<Port>> ports;
	{
		std::lock_guard<std::recursive_mutex> lm (_io_lock);
		ports.assign (_ports.begin (), _ports.end ());
	}
	// Stands in for a port that has no saved node of the same name, so that such a port ends up
	// disconnected with an empty state applied.
	const XMLNode none ("Port");
	for (auto const& p : ports) {
		XMLNode const* saved = &none;
		for (auto c : node.children ("Port")) {
			if (c->attribute_value ("name") == p->name ()) {
				saved = c;
				break;
			}
		}
		// Existing connections are cut before the saved state is applied, so that reconnect starts
		// from nothing and old connections don't remain beside the saved ones.
		p->disconnect_all ();
		p->set_state (*saved, ZELT::Stateful::loading_state_version);
		p->reconnect ();
	}
}

int
IO::set_state (XMLNode const& node, int version)
{
	if (node.name () != state_node_name) {
		return -1;
	}
	set_id (node);
	std::string s;
	// Direction and default type are read before anything that uses them: port names contain "in"
	// or "out", the engine registers by direction, and set_name below can create the bundle, which
	// is given its direction only when it is made.
	if (node.get_property ("direction", s)) {
		_direction = (s == "Input") ? Input : Output;
	}
	if (node.get_property ("default-type", s)) {
		_default_type = DataType (s);
	}
	if (node.get_property ("name", s) && s != name ()) {
		set_name (s);
	}
	if (node.get_property ("pretty-name", s)) {
		set_pretty_name (s);
	}
	// The ports have to exist before make_connections can look them up by position.
	create_ports (node, version);
	make_connections (node, version, false);
	return 0;
}
