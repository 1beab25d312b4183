#pragma once

/* The engine's listen to hardware inputs: the physical inputs a user listens to
 * (a recording page's "PFL"), summed once a cycle and added to every channel of
 * the monitor bus in place of what it hears otherwise, each input fading in
 * and out over a cycle. The set is changed in the GUI thread, which is told of
 * each change by MonitorInputChanged (emitted in the thread that made it); the
 * process thread reads a published copy and never waits. */

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "zelt/signals.h"

#include "velmor/util/types.h"

namespace VELMOR {

class AudioBackend;
class BufferSet;
class PortManager;

class MonitorPort
{
public:
	explicit MonitorPort (PortManager&);
	~MonitorPort ();

	/* whether the port is listened to; with an empty name, whether any is
	 * (that one without a lock: real-time safe) */
	bool monitoring (std::string const& port = std::string ()) const;
	/* the ports listened to, in name order */
	void active_monitors (std::list<std::string>&) const;
	/* listen to exactly these ports (the others stop) */
	void set_active_monitors (std::list<std::string> const&);
	void add_port (std::string const&);
	/* `instantly`: no fade-out (the set is being replaced as a whole) */
	void remove_port (std::string const&, bool instantly = false);
	void clear_ports (bool instantly);

	/* A port that went away or is no longer physical is dropped (quietly). */
	void port_gone (std::string const&);
	/* The backend's ports were made anew (engine start): the handles are looked up again. */
	void reestablish ();

	/* ---- process thread, real-time safe */
	/* sums this cycle's listened inputs (at the start of a cycle) */
	void process (AudioBackend*, pframes_t nframes);
	/* nothing to add this cycle (nothing listened to, every fade over) */
	bool silent () const { return _silent; }
	/* adds the sum to every audio buffer of `bufs` */
	void monitor (BufferSet& bufs, pframes_t nframes) const;

	/* (port name, listened to now) */
	ZELT::Signal<void (std::string, bool)> MonitorInputChanged;

private:
	struct Entry {
		std::string name;
		void* handle = nullptr;
		/* process thread's own: where the fade stands, 0 to 1 */
		mutable float gain = 0.f;
		bool fading_out = false;
		/* process thread: the fade-out is over */
		std::atomic<bool> done { false };
	};
	typedef std::vector<std::shared_ptr<Entry>> Entries;

	void publish ();
	void emit_changes (std::set<std::string> const& before);

	PortManager& _manager;
	mutable std::mutex _lock; /* the GUI side's set and entries */
	std::set<std::string> _ports;
	std::atomic<bool> _any;
	Entries _entries;
	std::atomic<Entries const*> _rt_entries;
	std::vector<float> _buffer;
	bool _silent;
};

} /* namespace VELMOR */
