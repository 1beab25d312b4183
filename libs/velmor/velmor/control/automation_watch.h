#pragma once

/* The controls whose automation is being written, sampled while the transport rolls.
 *
 * A control that writes (Write, or Touch and Latch while touched) puts a value
 * into its list each time it is set; one that is held still would leave a gap
 * from its last move to the end of the pass. The watcher keeps the controls of
 * the bound session that write and, at every "automation-interval-msecs" of a
 * roll, has each of them write the value it holds at the position heard then
 * (AutomationPassWriter::write_current). Any automatable control qualifies: a
 * route's own, its pannable's, a processor's (plug-in parameters, sends), a
 * VCA's.
 *
 * One watcher for the program, bound to one session at a time. The set is
 * changed from the GUI thread and the control surfaces (a control's state
 * change, touch, release and drop) and read by the session's butler, which
 * drives the sampling (its rounds keep the interval, and a stop or locate it
 * handles comes before the next sample). No lock is held while a control
 * writes into its list; once `remove_automation_watch` or `set_session`
 * returns, no sample is written into a control it let go of. */

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "zelt/signals.h"

namespace VELMOR {

class AutomationControl;
class Session;

class AutomationWatch
{
public:
	static AutomationWatch* instance ();

	/* Binds the watcher to `s` (null unbinds): the controls of the session bound
	 * before and the connections to it are dropped first; the controls of `s`
	 * that write now are watched from then on. A session that goes away while
	 * bound unbinds itself. Not the butler thread of the session bound. */
	void set_session (Session* s);
	Session* session () const;

	/* A control of the bound session joins (leaves) the set; one of another
	 * session, or while none is bound, is not taken. Any thread but the
	 * process thread. */
	void add_automation_watch (std::shared_ptr<AutomationControl> const&);
	void remove_automation_watch (std::shared_ptr<AutomationControl> const&);
	/* watches the control while it writes and lets go of it when it does not */
	void follow (std::shared_ptr<AutomationControl> const&);

	bool watching (std::shared_ptr<AutomationControl> const&) const;
	size_t n_watched () const;

	/* The butler of `s`, every "automation-interval-msecs": while the transport
	 * rolls, each watched control writes its value at the position heard now.
	 * Controls that no longer write are let go of. Nothing when `s` is not the
	 * session bound. */
	void tick (Session& s);

private:
	AutomationWatch () = default;

	struct Watched {
		std::shared_ptr<AutomationControl> control;
		std::unique_ptr<ZELT::ScopedConnection> dropped;
	};
	typedef std::map<AutomationControl const*, Watched> WatchedSet;

	/* under _lock: waits for a tick of another thread to finish its writes */
	void wait_for_tick (std::unique_lock<std::mutex>&);
	void session_going_away (Session*);

	mutable std::mutex _lock;
	std::condition_variable _tick_done;
	WatchedSet _watched;
	Session* _session = nullptr;
	ZELT::ScopedConnection _session_gone;
	bool _ticking = false;
	std::thread::id _tick_thread;
};

} // namespace VELMOR
