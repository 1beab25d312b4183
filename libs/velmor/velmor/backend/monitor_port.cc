/*
 * Sums the monitored hardware audio ports into one mono buffer per cycle and mixes that sum into
 * the audio channels of a BufferSet. Changes to the port set and the entry list are made under
 * _lock, then handed to process as a new list through an atomic pointer, so process itself takes
 * no lock. Within a cycle, process has to run before monitor, which reads the sum it left.
 * Listeners hear of ports that came or went once _lock is released.
 */
#include <algorithm>

#include "velmor/backend/monitor_port.h"
#include "velmor/backend/audio_backend.h"
#include "velmor/backend/port_manager.h"
#include "velmor/process/buffer.h"

using namespace VELMOR;

namespace {
/* the longest cycle the sum is kept for; longer cycles are summed in part */
const size_t max_cycle = 8192;
} // namespace

MonitorPort::MonitorPort (PortManager& m)
	: _manager (m)
	, _any (false)
	, _rt_entries (new Entries)
	, _buffer (max_cycle, 0.f)
	, _silent (true)
{
}

MonitorPort::~MonitorPort ()
{
	/* no cycles any more (the manager goes first) */
	delete _rt_entries.exchange (nullptr);
}

bool
MonitorPort::monitoring (std::string const& port) const
{
	// An empty name asks whether anything is monitored; the atomic answers without the lock. Ports
	// that are only fading out don't count.
	if (port.empty ()) {
		return _any.load (std::memory_order_acquire);
	}
	std::lock_guard<std::mutex> lm (_lock);
	return _ports.find (port) != _ports.end ();
}

void
MonitorPort::active_monitors (std::list<std::string>& l) const
{
	std::lock_guard<std::mutex> lm (_lock);
	l.assign (_ports.begin (), _ports.end ());
}

// Compares the set from before a change with the present one, so a port in both gives no signal.
// Call it without _lock: it takes that mutex itself, and handlers may call back into this class.
void
MonitorPort::emit_changes (std::set<std::string> const& before)
{
	std::set<std::string> after;
	{
		std::lock_guard<std::mutex> lm (_lock);
		after = _ports;
	}
	for (auto const& p : before) {
		if (after.find (p) == after.end ()) {
			MonitorInputChanged (p, false);
		}
	}
	for (auto const& p : after) {
		if (before.find (p) == before.end ()) {
			MonitorInputChanged (p, true);
		}
	}
}

void
MonitorPort::publish ()
{
	/* under _lock: entries whose fade-out is over go now */
	_entries.erase (std::remove_if (_entries.begin (), _entries.end (), [] (std::shared_ptr<Entry> const& e) {
		                // The acquire pairs with the release in process. Finished entries leave
		                // only here, so until the next change process skips over them.
		                return e->fading_out && e->done.load (std::memory_order_acquire);
	                }),
	                _entries.end ());
	_any.store (!_ports.empty (), std::memory_order_release);
	// The new list copies the pointers, not the entries, so gains that process writes carry over
	// from list to list.
	Entries const* old = _rt_entries.exchange (new Entries (_entries), std::memory_order_seq_cst);
	/* a running cycle may still read the old list */
	_manager.retire ([old] () { delete old; });
}

void
MonitorPort::add_port (std::string const& port)
{
	std::set<std::string> before;
	{
		std::lock_guard<std::mutex> lm (_lock);
		before = _ports;
		// A port still fading out is not in _ports, so it passes this test and can come back.
		if (_ports.find (port) != _ports.end ()) {
			return;
		}
		std::shared_ptr<AudioBackend> be = _manager.port_engine ();
		PortHandle h = be ? be->get_port_by_name (port) : nullptr;
		if (!h || !be->port_is_physical (h) || be->port_data_type (h) != DataType::AUDIO) {
			/* only hardware audio inputs are listened to */
			return;
		}
		_ports.insert (port);
		/* one that was fading out comes back at its present gain */
		std::shared_ptr<Entry> e (new Entry);
		for (auto i = _entries.begin (); i != _entries.end (); ++i) {
			if ((*i)->name == port) {
				// For a port that was at full level: if no cycle has run the fade-out yet, gain is
				// still 1 and it plays on without a dip; afterwards gain is 0 and it fades in
				// again.
				e->gain = (*i)->gain;
				_entries.erase (i);
				break;
			}
		}
		e->name = port;
		e->handle = h;
		_entries.push_back (e);
		publish ();
	}
	emit_changes (before);
}

void
MonitorPort::remove_port (std::string const& port, bool instantly)
{
	std::set<std::string> before;
	{
		std::lock_guard<std::mutex> lm (_lock);
		before = _ports;
		if (_ports.erase (port) == 0) {
			return;
		}
		for (auto i = _entries.begin (); i != _entries.end (); ++i) {
			if ((*i)->name != port) {
				continue;
			}
			if (instantly) {
				_entries.erase (i);
			} else {
				// A fresh entry takes the old one's place, as a running cycle may be reading the
				// old one.
				std::shared_ptr<Entry> e (new Entry);
				e->name = port;
				e->handle = (*i)->handle;
				e->gain = (*i)->gain;
				e->fading_out = true;
				*i = e;
			}
			break;
		}
		publish ();
	}
	emit_changes (before);
}

void
MonitorPort::clear_ports (bool instantly)
{
	std::set<std::string> before;
	{
		std::lock_guard<std::mutex> lm (_lock);
		before = _ports;
		if (_ports.empty ()) {
			return;
		}
		_ports.clear ();
		Entries keep;
		if (!instantly) {
			for (auto const& o : _entries) {
				std::shared_ptr<Entry> e (new Entry);
				e->name = o->name;
				e->handle = o->handle;
				e->gain = o->gain;
				e->fading_out = true;
				keep.push_back (e);
			}
		}
		// With instantly, keep is empty, so entries already fading are cut off too.
		_entries.swap (keep);
		publish ();
	}
	emit_changes (before);
}

void
MonitorPort::set_active_monitors (std::list<std::string> const& l)
{
	std::set<std::string> want (l.begin (), l.end ());
	std::set<std::string> now;
	{
		std::lock_guard<std::mutex> lm (_lock);
		now = _ports;
	}
	// Works from a copy of the set because remove_port and add_port lock for themselves and send
	// their own signals. Ports in both sets are left untouched, without a fade.
	for (auto const& p : now) {
		if (want.find (p) == want.end ()) {
			remove_port (p, false);
		}
	}
	for (auto const& p : want) {
		if (now.find (p) == now.end ()) {
			add_port (p);
		}
	}
}

void
MonitorPort::port_gone (std::string const& port)
{
	// No fade here, since fading would need further buffers from the handle of a port that is
	// gone.
	remove_port (port, true);
}

// Looks up each handle again by name, keeping gain and fade state. Names that are not found, or
// all of them without a backend, are dropped and reported as no longer monitored.
void
MonitorPort::reestablish ()
{
	std::set<std::string> before;
	{
		std::lock_guard<std::mutex> lm (_lock);
		before = _ports;
		std::shared_ptr<AudioBackend> be = _manager.port_engine ();
		Entries keep;
		for (auto const& o : _entries) {
			PortHandle h = be ? be->get_port_by_name (o->name) : nullptr;
			if (!h) {
				_ports.erase (o->name);
				continue;
			}
			std::shared_ptr<Entry> e (new Entry);
			e->name = o->name;
			e->handle = h;
			e->gain = o->gain;
			e->fading_out = o->fading_out;
			keep.push_back (e);
		}
		_entries.swap (keep);
		publish ();
	}
	emit_changes (before);
}

void
MonitorPort::process (AudioBackend* be, pframes_t nframes)
{
	// Loaded once, so the whole cycle works on one list even if publish swaps in another
	// meanwhile.
	Entries const* entries = _rt_entries.load (std::memory_order_seq_cst);
	if (!be || !entries || entries->empty ()) {
		_silent = true;
		return;
	}
	// A cycle of 10000 frames has its first 8192 summed; monitor leaves the other 1808 as they
	// were.
	const pframes_t n = std::min<pframes_t> (nframes, max_cycle);
	std::fill (_buffer.begin (), _buffer.begin () + n, 0.f);
	bool any = false;
	for (auto const& e : *entries) {
		if (e->fading_out && e->done.load (std::memory_order_relaxed)) {
			continue;
		}
		Sample const* src = (Sample const*) be->get_buffer (e->handle, nframes);
		float const target = e->fading_out ? 0.f : 1.f;
		if (src) {
			if (e->gain == target) {
				if (target > 0.f) {
					mix_buffers_no_gain (_buffer.data (), src, n);
				}
			} else {
				/* a fade over this cycle */
				float g = e->gain;
				float const dg = (target - g) / n;
				for (pframes_t i = 0; i < n; ++i) {
					// Stepping before use lets the last frame reach the target: from 0 to 1 over 4
					// frames the gains are 0.25, 0.5, 0.75 and 1.
					g += dg;
					_buffer[i] += src[i] * g;
				}
			}
		}
		// Set even when there was no buffer, so a fade-out also ends for a port that delivers
		// nothing.
		e->gain = target;
		if (e->fading_out) {
			e->done.store (true, std::memory_order_release);
		}
		any = true;
	}
	_silent = !any;
}

void
MonitorPort::monitor (BufferSet& bufs, pframes_t nframes) const
{
	if (_silent) {
		return;
	}
	const pframes_t n = std::min<pframes_t> (nframes, max_cycle);
	for (uint32_t i = 0; i < bufs.count ().n_audio (); ++i) {
		// Adds to what the channel already holds, with the same mono sum for each channel.
		mix_buffers_no_gain (bufs.get_audio (i).data (), _buffer.data (), n);
		bufs.get_audio (i).set_silent (false);
	}
}
