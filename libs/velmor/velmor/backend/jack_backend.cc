#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/metadata.h>
#include <jack/transport.h>

#include "velmor/backend/jack_backend.h"
#include "velmor/backend/dsp_statistics.h"
#include "zelt/compose.h"
#include "zelt/transmitter.h"

using namespace VELMOR;

namespace {

const char* type_string (DataType t)
{
	return t == DataType::MIDI ? JACK_DEFAULT_MIDI_TYPE : JACK_DEFAULT_AUDIO_TYPE;
}

unsigned long
jack_flags (PortFlags f)
{
	unsigned long r = 0;
	if (f & IsInput) r |= JackPortIsInput;
	if (f & IsOutput) r |= JackPortIsOutput;
	if (f & IsPhysical) r |= JackPortIsPhysical;
	if (f & CanMonitor) r |= JackPortCanMonitor;
	if (f & IsTerminal) r |= JackPortIsTerminal;
	return r;
}

PortFlags
our_flags (unsigned long f)
{
	int r = 0;
	if (f & JackPortIsInput) r |= IsInput;
	if (f & JackPortIsOutput) r |= IsOutput;
	if (f & JackPortIsPhysical) r |= IsPhysical;
	if (f & JackPortCanMonitor) r |= CanMonitor;
	if (f & JackPortIsTerminal) r |= IsTerminal;
	return (PortFlags) r;
}

int64_t
steady_us ()
{
	return std::chrono::duration_cast<std::chrono::microseconds> (std::chrono::steady_clock::now ().time_since_epoch ()).count ();
}

/* how long without a cycle before the watchdog asks the server whether it is there */
const int64_t quiet_us = 2000000;

/* the port the watchdog asks for, under a library that answers look-ups itself */
const char* const watchdog_port = "watchdog";

/* how long stop waits for a server that does not answer (no call leaves libjack,
 * no step of the close ends) before it leaves the client to close itself; and
 * how long a request waits for an answer while the server runs no cycle either */
const std::chrono::seconds answer_limit (5);

/* A stretch between two cycles longer than this many periods, and than
 * gap_min_us, is a dropout of the server's (frozen, stalled) that it may not
 * tell of itself: no audio went in or out meanwhile */
const int64_t gap_periods = 4;
const int64_t gap_min_us = 500000;
/* the server's own notice of an xrun, this close to a dropout found here, is
 * of the same one */
const int64_t same_dropout_us = 1000000;

/* how long opening a client (and activating it) may wait for the server */
const std::chrono::seconds open_limit (10);
/* how long a port's unregistration waits for the server's notices of the
 * change before it, and for how long no cycle of the server's means it
 * gives none */
const std::chrono::milliseconds settle_limit (4000);
const int64_t stalled_us = 500000;
/* how often, and after how long, a client the library could not set up (or
 * talk to the server for) is opened again */
const int open_tries = 3;
const std::chrono::milliseconds open_again (200);

const char* const not_answering = "the JACK server did not answer: the engine stopped without it";
const char* const gone_away = "the JACK server has gone away";

/* a client dropped by a server that runs on is joined again, but not when the
 * last such join was this recent (one dropped over and over is given up) */
const int64_t rejoin_again_us = 30000000;

/* A client of `name` on the server (never starting one), opened on a thread
 * of its own: null when the server refuses, or when it has not answered
 * within open_limit (`timed_out`): the open is then left to finish by
 * itself, and the client it may still get is closed again. */
jack_client_t*
open_client (std::string const& name, std::string const& server, bool& timed_out)
{
	struct Opening {
		std::mutex lock;
		std::condition_variable cond;
		bool done = false;
		bool given_up = false;
		jack_client_t* client = nullptr;
	};
	std::shared_ptr<Opening> o (new Opening);
	std::thread ([o, name, server] () {
		jack_status_t status;
		jack_client_t* j = nullptr;
		/* PipeWire's library refuses the first client opened after one it gave
		 * up on a frozen server (it cannot set it up, while the server runs
		 * and lets others in): the next one is let in */
		for (int tries = 0; !j && tries < open_tries; ++tries) {
			if (tries) {
				std::this_thread::sleep_for (open_again);
				std::lock_guard<std::mutex> lm (o->lock);
				if (o->given_up) {
					break;
				}
			}
			j = server != "Default" ? jack_client_open (name.c_str (), (jack_options_t) (JackNoStartServer | JackServerName), &status, server.c_str ())
			                        : jack_client_open (name.c_str (), JackNoStartServer, &status);
			if (!j && !(status & (JackInitFailure | JackServerError))) {
				break;
			}
		}
		bool given_up;
		{
			std::lock_guard<std::mutex> lm (o->lock);
			given_up = o->given_up;
			o->client = j;
			o->done = true;
		}
		o->cond.notify_all ();
		if (given_up && j) {
			jack_client_close (j);
		}
	}).detach ();
	const auto t0 = std::chrono::steady_clock::now ();
	std::unique_lock<std::mutex> lm (o->lock);
	if (!o->cond.wait_for (lm, open_limit, [&] { return o->done; })) {
		o->given_up = true;
		timed_out = true;
		return nullptr;
	}
	/* a server that is not there refuses at once; a library that gave up
	 * waiting for one (PipeWire's does) was not answered */
	if (!o->client && std::chrono::steady_clock::now () - t0 >= answer_limit) {
		timed_out = true;
	}
	return o->client;
}

/* in a callback of libjack's (its own threads): a request made there is made
 * at once, as libjack wants it, never handed to another thread */
thread_local int in_library_callback = 0;

/* Each client opened, by any backend of the program, has a generation of its
 * own: a handle kept from an earlier backend or client never passes another's */
std::atomic<uint32_t> generations (0);

uint32_t
next_generation ()
{
	uint32_t g;
	do {
		g = ++generations;
	} while (g == 0);
	return g;
}

} // namespace

/* ---- one client on the server */

struct JackBackend::Link {
	Link (JackBackend& be, jack_client_t* j, uint32_t g) : backend (be), jack (j), generation (g) {}

	JackBackend& backend; /* only under an EngineUse */
	jack_client_t* const jack;
	const uint32_t generation;
	bool ignore_shutdown_notice = false;
	bool library_answers_lookups = false; /* PipeWire's: client look-ups never reach the server */

	std::atomic<bool> closing { false };   /* from stop's start (or the server's end) on */
	std::atomic<int> users { 0 };          /* calls inside the client now */
	std::atomic<int> in_engine { 0 };      /* callbacks inside the backend now */
	std::atomic<bool> told { false };      /* the engine heard that this client ended */
	std::atomic<bool> server_went { false };
	bool waited_out = false;               /* a start gave up waiting for its close (the backend's) */
	std::atomic<int64_t> last_cycle_us { 0 }; /* steady clock, at each cycle's start */
	std::atomic<int64_t> last_answer_us { 0 }; /* steady clock, when the watchdog's question was last answered */
	/* dropouts: when the engine's last cycle began (process thread only), when
	 * one was found here, and how long the last one found lasted, for the
	 * watchdog to tell (0 once told) */
	int64_t engine_cycle_us = 0;
	/* the engine's cycles ended so far, and how many had when the engine last
	 * heard of an xrun: notices with no cycle ended between them are of one
	 * dropout (the transport, where the engine marks it, moves as a cycle ends:
	 * a notice given while a cycle runs is of the place of the one before) */
	std::atomic<uint64_t> engine_cycles { 0 };
	std::atomic<uint64_t> xrun_told_at { ~(uint64_t) 0 };
	std::atomic<int64_t> dropout_found_us { 0 };
	std::atomic<int64_t> dropout_us { 0 };
	/* libjack's notice that the server has gone, for the watchdog to look
	 * into: PipeWire's library gives it on errors of its own while the server
	 * runs on (under watch_lock) */
	bool notice = false;
	std::string notice_reason;
	/* the server answered no request for answer_limit and ran no cycle
	 * meanwhile: nothing is asked of it any more (a frozen server holds a
	 * request inside libjack for as long as it is frozen) */
	std::atomic<bool> lost { false };

	/* jackd2's library walks the client's own list of ports, with no lock, as
	 * it hands over each latency notice, and a port unregistered meanwhile is
	 * freed from under the walk (the program ends on a libjack thread). The
	 * server gives those notices once it has switched to a changed graph, the
	 * graph-order notice after them: a port of ours goes only once the notices
	 * of the change we made before it have been given (settle), or the wait
	 * has given up (under settle_lock). Registering or unregistering a port
	 * of ours is such a change too: a port that goes right after another one
	 * went (a session's close) was freed under the walk of the notices of
	 * that one's going. */
	std::mutex settle_lock;
	std::condition_variable settle_cond;
	bool unsettled = false;  /* notices of our last change still to come */
	std::function<bool ()> shows; /* whether that change is in the client's view of the graph */
	int notices_since = 0;   /* latency notices given with it in the view */
	bool notices_stalled = false; /* a wait ran out: none until the server gives a notice again */

	/* The requests that wait for the server's answer inside libjack, made one
	 * at a time (libjack makes them one at a time too) on a thread of the
	 * link's own, so that whoever asked can stop waiting. A request counts as
	 * a call inside the client (users) until it has left libjack. */
	struct Request {
		std::function<intptr_t (jack_client_t*)> call;
		intptr_t result;
		bool done = false;
	};
	std::thread asker;
	std::mutex ask_lock;
	std::condition_variable ask_cond;   /* a request came, or the asker is to end */
	std::condition_variable answer_cond; /* a request was answered, or the link was lost */
	std::deque<std::shared_ptr<Request>> requests;
	bool ask_stop = false;

	std::thread watchdog;
	std::mutex watch_lock;
	std::condition_variable watch_cond;
	bool watch_stop = false;

	/* the close, on a thread of its own: each step ended counts, and done at the end */
	std::atomic<unsigned> steps { 0 };
	std::mutex done_lock;
	std::condition_variable done_cond;
	bool done = false;

	/* Port handles: the generation in the high half, the slot (from 1) in the low.
	 * The slots grow in chunks that never move, read without a lock (the process
	 * thread's get_buffer); a slot is never used twice within a client. The server
	 * gives a port's place to the next port registered once it has gone, so a slot
	 * of another client's port is let go of when that port goes (the registration
	 * notices) or is found to be another (its name differs from the one it had):
	 * its handle is refused from then on, and the new port gets a slot of its own.
	 * Ours go only through unregister_port. */
	static const size_t chunk_size = 4096;
	static const size_t n_chunks = 256;
	std::atomic<std::atomic<jack_port_t*>*> chunks[n_chunks] = {};
	std::atomic<size_t> n_slots { 0 };
	struct Given {
		size_t slot;
		std::string name; /* the port's when its handle was given */
		bool mine;
		/* given in the place of a port whose notice of going is still to come */
		bool before_notice;
	};
	std::mutex ports_lock; /* the handles given out: growth and look-up */
	std::unordered_map<jack_port_t*, Given> slot_of;

	/* the slot's port (another client's) no longer has its name or is no longer
	 * on the server */
	bool gone (jack_port_t* p, Given const& g) const
	{
		if (g.mine) {
			return false;
		}
		const char* n = jack_port_name (p);
		return !n || g.name != n || jack_port_by_name (jack, n) != p;
	}

	/* under ports_lock */
	void drop (std::unordered_map<jack_port_t*, Given>::iterator i)
	{
		chunks[i->second.slot / chunk_size].load ()[i->second.slot % chunk_size].store (nullptr);
		slot_of.erase (i);
	}

	/* a port registered or going (`id`, or one not found any more): its slot goes
	 * when the port it was given for goes or is not the one there now */
	void registration (uint32_t id, bool registered)
	{
		jack_port_t* p = jack_port_by_id (jack, id);
		std::lock_guard<std::mutex> lm (ports_lock);
		if (p) {
			auto i = slot_of.find (p);
			if (i == slot_of.end () || i->second.mine) {
				return;
			}
			if (!registered && i->second.before_notice) {
				/* the notice of the port that had the place before */
				i->second.before_notice = false;
			} else if (!registered || gone (p, i->second)) {
				/* still found while its notice is given (PipeWire's library) */
				drop (i);
			}
			return;
		}
		for (auto i = slot_of.begin (); i != slot_of.end ();) {
			auto k = i++;
			if (gone (k->first, k->second)) {
				drop (k);
			}
		}
	}

	PortHandle handle_of (jack_port_t* p)
	{
		if (!p) {
			return nullptr;
		}
		std::lock_guard<std::mutex> lm (ports_lock);
		auto i = slot_of.find (p);
		bool before_notice = false;
		if (i != slot_of.end () && gone (p, i->second)) {
			/* the server gave the place of a port that went to this one before
			 * its notice reached us */
			drop (i);
			i = slot_of.end ();
			before_notice = true;
		}
		size_t slot;
		if (i != slot_of.end ()) {
			slot = i->second.slot;
		} else {
			slot = n_slots.load ();
			if (slot >= chunk_size * n_chunks) {
				return nullptr;
			}
			std::atomic<jack_port_t*>* c = chunks[slot / chunk_size].load ();
			if (!c) {
				c = new std::atomic<jack_port_t*>[chunk_size] ();
				chunks[slot / chunk_size].store (c);
			}
			c[slot % chunk_size].store (p);
			const char* n = jack_port_name (p);
			slot_of[p] = Given { slot, n ? n : "", jack_port_is_mine (jack, p) != 0, before_notice };
			n_slots.store (slot + 1);
		}
		return (PortHandle) (((uintptr_t) generation << 32) | (uintptr_t) (slot + 1));
	}

	jack_port_t* port_of (PortHandle h) const
	{
		const uintptr_t v = (uintptr_t) h;
		if (!v || (uint32_t) (v >> 32) != generation) {
			return nullptr;
		}
		const size_t slot = (size_t) (uint32_t) v - 1;
		if (slot >= n_slots.load (std::memory_order_acquire)) {
			return nullptr;
		}
		std::atomic<jack_port_t*>* c = chunks[slot / chunk_size].load (std::memory_order_acquire);
		return c ? c[slot % chunk_size].load (std::memory_order_acquire) : nullptr;
	}

	void forget (PortHandle h)
	{
		std::lock_guard<std::mutex> lm (ports_lock);
		jack_port_t* p = port_of (h);
		auto i = p ? slot_of.find (p) : slot_of.end ();
		if (i != slot_of.end ()) {
			drop (i);
		}
	}

	void ask_loop ()
	{
		std::unique_lock<std::mutex> lm (ask_lock);
		while (true) {
			ask_cond.wait (lm, [this] { return ask_stop || !requests.empty (); });
			if (requests.empty ()) {
				return;
			}
			std::shared_ptr<Request> r = requests.front ();
			requests.pop_front ();
			lm.unlock ();
			/* one left unasked once the link is lost keeps its failed result */
			if (!lost) {
				r->result = r->call (jack);
			}
			lm.lock ();
			r->done = true;
			answer_cond.notify_all ();
			users.fetch_sub (1);
		}
	}

	/* A request the server answers: its result, or `failed` when the link is
	 * lost (or closing, for a question only the link's watchdog cares for), or
	 * when the server answers it not within `limit` and runs no cycle for as
	 * long (then the link is lost). The caller is inside a ClientUse. */
	intptr_t ask (std::function<intptr_t (jack_client_t*)> call, intptr_t failed, std::chrono::milliseconds limit = answer_limit,
	              bool until_closing = false)
	{
		if (lost) {
			return failed;
		}
		if (in_library_callback || !asker.joinable ()) {
			return call (jack);
		}
		std::shared_ptr<Request> r (new Request);
		r->call = std::move (call);
		r->result = failed;
		const auto t0 = std::chrono::steady_clock::now ();
		std::unique_lock<std::mutex> lm (ask_lock);
		users.fetch_add (1);
		requests.push_back (r);
		ask_cond.notify_all ();
		while (!r->done) {
			answer_cond.wait_for (lm, std::chrono::milliseconds (100));
			if (r->done) {
				break;
			}
			if (lost || (until_closing && closing)) {
				return failed;
			}
			const int64_t limit_us = std::chrono::duration_cast<std::chrono::microseconds> (limit).count ();
			if (std::chrono::steady_clock::now () - t0 >= limit && steady_us () - last_cycle_us.load () >= limit_us) {
				lose ();
				return failed;
			}
		}
		return r->result;
	}

	/* under ask_lock: the server does not answer; whoever waits for it stops,
	 * and the watchdog tells the engine */
	void lose ()
	{
		lost = true;
		answer_cond.notify_all ();
		watch_cond.notify_all ();
	}

	void end_asker ()
	{
		{
			std::lock_guard<std::mutex> lm (ask_lock);
			ask_stop = true;
		}
		ask_cond.notify_all ();
		if (asker.joinable ()) {
			asker.join ();
		}
	}

	void step ()
	{
		++steps;
		done_cond.notify_all ();
	}

	/* A latency notice (on libjack's notice thread): it counts for the change
	 * waited on once that change shows in the client's view of the graph,
	 * which it does from the cycle the server switches to it on; the notices
	 * of that switch come after it. A notice of an earlier switch may still
	 * be handed over after our request began, but never with our change in
	 * the graph (the server answers no request while it gives notices). */
	void latency_noticed ()
	{
		std::lock_guard<std::mutex> lm (settle_lock);
		notices_stalled = false;
		if (unsettled && (!shows || shows ())) {
			++notices_since;
		}
	}

	/* follows the latency notices of a switch of the graph */
	void graph_order_noticed ()
	{
		{
			std::lock_guard<std::mutex> lm (settle_lock);
			notices_stalled = false;
			/* each switch brings two to each client: the capture and the
			 * playback latencies */
			if (!unsettled || notices_since < 2) {
				return;
			}
			unsettled = false;
			shows = nullptr;
		}
		settle_cond.notify_all ();
	}

	/* until the latency notices of our last change have been given */
	void settle ()
	{
		if (in_library_callback) {
			/* the notices come on this very thread, after this callback */
			return;
		}
		std::unique_lock<std::mutex> lm (settle_lock);
		const auto until = std::chrono::steady_clock::now () + settle_limit;
		while (unsettled && !notices_stalled) {
			if (closing.load () || lost.load ()) {
				return;
			}
			/* a server that runs cycles gives the notices in the end,
			 * however busy the machine; one that runs none (frozen) may
			 * never: ports go without waiting until it gives one again */
			if (std::chrono::steady_clock::now () >= until || steady_us () - last_cycle_us.load () > stalled_us) {
				notices_stalled = true;
				break;
			}
			settle_cond.wait_for (lm, std::chrono::milliseconds (20));
		}
		unsettled = false;
		shows = nullptr;
	}

	/* A request that changes the graph once it succeeds (0), made (on the
	 * asker, or in a library callback); `shown` tells, from the client's own
	 * view of the graph (no request), whether the change is in it. The
	 * change is waited on from before the request: its notices may be
	 * handed over before the request has returned. */
	intptr_t change (jack_client_t* j, std::function<intptr_t (jack_client_t*)> const& call, std::function<bool ()> shown)
	{
		if (library_answers_lookups) {
			/* PipeWire's library keeps its own copy of the graph, under its lock */
			return call (j);
		}
		bool was_unsettled;
		std::function<bool ()> was_shown;
		int was_since;
		{
			std::lock_guard<std::mutex> lm (settle_lock);
			was_unsettled = unsettled;
			was_shown = shows;
			was_since = notices_since;
			unsettled = true;
			shows = std::move (shown);
			notices_since = 0;
		}
		const intptr_t r = call (j);
		if (r != 0) {
			/* nothing changed: what was waited on before still is */
			std::lock_guard<std::mutex> lm (settle_lock);
			unsettled = was_unsettled;
			shows = was_unsettled ? was_shown : nullptr;
			notices_since = was_unsettled ? was_since : 0;
		}
		return r;
	}

	/* A request that registers or unregisters one of our ports (0 once it
	 * succeeds), made as a change: the server switches to a graph with the
	 * port in it or out of it on a cycle after the request, but nothing of
	 * that shows in the client's view of the graph; the notices of the
	 * switch are those given once a cycle has begun since the request was
	 * made. */
	intptr_t port_change (jack_client_t* j, std::function<intptr_t (jack_client_t*)> const& call)
	{
		const jack_nframes_t cycle = jack_last_frame_time (j);
		return change (j, call, [j, cycle] { return jack_last_frame_time (j) != cycle; });
	}

	/* one of our ports, registered (on the asker) */
	jack_port_t* register_one (jack_client_t* j, std::string const& name, const char* type, unsigned long flags)
	{
		jack_port_t* p = nullptr;
		port_change (j, [&] (jack_client_t* c) -> intptr_t {
			p = jack_port_register (c, name.c_str (), type, flags, 0);
			return p ? 0 : -1;
		});
		return p;
	}

	/* a connection made or undone between two ports, asked */
	intptr_t connecting (std::string const& src, std::string const& dst, bool yn)
	{
		return ask ([this, src, dst, yn] (jack_client_t* j) -> intptr_t {
			jack_port_t* from = jack_port_by_name (j, src.c_str ());
			return change (j, [&] (jack_client_t* c) -> intptr_t {
				return yn ? jack_connect (c, src.c_str (), dst.c_str ()) : jack_disconnect (c, src.c_str (), dst.c_str ());
			}, [from, dst, yn] { return !from || (jack_port_connected_to (from, dst.c_str ()) != 0) == yn; });
		}, -1);
	}

	/* every connection of one of our ports undone (on the asker) */
	intptr_t disconnect_all (jack_client_t* j, jack_port_t* p)
	{
		return change (j, [p] (jack_client_t* c) -> intptr_t { return jack_port_disconnect (c, p); },
		               [p] { return jack_port_connected (p) == 0; });
	}

	/* one of our ports, on the asker (or in a library callback) */
	int unregister (jack_port_t* p)
	{
		if (!library_answers_lookups && jack_port_connected (p) > 0) {
			/* undone first, as a change of its own, so that it goes with
			 * nothing still to come of its connections */
			disconnect_all (jack, p);
		}
		settle ();
		/* the next one waits for the notices of this one's going */
		return (int) port_change (jack, [p] (jack_client_t* c) -> intptr_t { return jack_port_unregister (c, p); });
	}

	/* libjack says the server has gone: the watchdog looks whether it has */
	void noticed (const char* reason)
	{
		{
			std::lock_guard<std::mutex> lm (watch_lock);
			if (!notice) {
				notice = true;
				notice_reason = reason;
			}
		}
		watch_cond.notify_all ();
	}

	/* what stop leaves to this thread: the client closed once nothing is inside */
	void close ()
	{
		{
			std::lock_guard<std::mutex> lm (watch_lock);
			watch_stop = true;
		}
		watch_cond.notify_all ();
		if (watchdog.joinable ()) {
			watchdog.join ();
		}
		step ();
		while (users.load () != 0 || in_engine.load () != 0) {
			std::this_thread::sleep_for (std::chrono::milliseconds (1));
		}
		/* every request has left libjack: the asker is idle */
		end_asker ();
		step ();
		if (!server_went) {
			jack_deactivate (jack);
			step ();
			/* Out of the graph, the client asks the server for no more news
			 * (its callbacks can be unset only now). jackd2 tells a client's
			 * news from one thread, the one that also answers the close, and
			 * writes it to the client's socket until the socket is full; once
			 * the close has begun nobody reads there. A server let go after a
			 * long freeze has a dropout to tell for each cycle it makes up,
			 * hundreds: told to a client that is closing, they filled its
			 * socket, the server waited on it for ever, and so did the close,
			 * holding the library's lock that every client opened after it
			 * needs (the engine could not be started again). Each keeps this
			 * link as its argument: the library's notice thread may be giving
			 * a notice meanwhile (a dropout each cycle, after a freeze), and
			 * reads the callback and its argument apart; one read before and
			 * one after the change must still make a call on this link (which
			 * the closing refuses), not on nothing. */
			jack_set_xrun_callback (jack, nullptr, this);
			jack_set_port_connect_callback (jack, nullptr, this);
			jack_set_port_registration_callback (jack, nullptr, this);
			jack_set_latency_callback (jack, nullptr, this);
			jack_set_graph_order_callback (jack, nullptr, this);
			jack_set_buffer_size_callback (jack, nullptr, this);
			jack_set_sample_rate_callback (jack, nullptr, this);
			jack_set_freewheel_callback (jack, nullptr, this);
			step ();
			/* Our ports go before the client does, while it still answers the server. A
			 * client closed with its ports makes the server remove their properties (the
			 * pretty names) and tell every client of each, this one too, after it has
			 * stopped listening: with a few dozen named ports the server waits on it for
			 * ever, and so does the close. */
			if (const char** names = jack_get_ports (jack, nullptr, nullptr, 0)) {
				for (const char** n = names; *n; ++n) {
					jack_port_t* p = jack_port_by_name (jack, *n);
					if (p && jack_port_is_mine (jack, p)) {
						jack_port_unregister (jack, p);
						step ();
					}
				}
				jack_free (names);
			}
		}
		jack_client_close (jack);
		/* nothing reads the slots once every call has left a closing client */
		{
			std::lock_guard<std::mutex> lm (ports_lock);
			n_slots.store (0);
			slot_of.clear ();
			for (auto& c : chunks) {
				delete[] c.exchange (nullptr);
			}
		}
		{
			std::lock_guard<std::mutex> lm (done_lock);
			done = true;
		}
		done_cond.notify_all ();
	}

	/* true once closed; false when no step ended for answer_limit */
	bool wait_closed ()
	{
		std::unique_lock<std::mutex> lm (done_lock);
		unsigned seen = steps.load ();
		while (!done) {
			if (done_cond.wait_for (lm, answer_limit) == std::cv_status::timeout) {
				const unsigned now = steps.load ();
				if (now == seen) {
					return done;
				}
				seen = now;
			}
		}
		return true;
	}

	~Link ()
	{
		for (auto& c : chunks) {
			delete[] c.load ();
		}
	}
};

class JackBackend::ClientUse
{
public:
	ClientUse (JackBackend const& be)
		: _link (be._link.load ())
	{
		if (!_link) {
			_ok = false;
			return;
		}
		/* entered first, then the check: stop sets the flag first, then waits for
		 * the count, so one of the two always sees the other */
		_link->users.fetch_add (1);
		_ok = !_link->closing.load () && !_link->lost.load ();
	}
	~ClientUse ()
	{
		if (_link) {
			_link->users.fetch_sub (1);
		}
	}
	explicit operator bool () const { return _ok; }
	jack_client_t* jack () const { return _link->jack; }
	/* the port of a handle of this client, or null (another client's, or gone) */
	jack_port_t* port (PortHandle h) const { return _link->port_of (h); }
	Link& link () const { return *_link; }

private:
	Link* _link;
	bool _ok;
};

class JackBackend::EngineUse
{
public:
	EngineUse (Link& l)
		: _link (l)
	{
		_link.in_engine.fetch_add (1);
		++in_library_callback;
		_ok = !_link.closing.load ();
	}
	~EngineUse ()
	{
		--in_library_callback;
		_link.in_engine.fetch_sub (1);
	}
	explicit operator bool () const { return _ok; }

private:
	Link& _link;
	bool _ok;
};

JackBackend::JackBackend (BackendClient& c, std::string const& client_name)
	: AudioBackend (c)
	, _client_name (client_name.empty () ? std::string ("Praxel") : client_name)
	, _server ("Default")
	, _target_rate (48000)
	, _target_bufsize (1024)
	, _systemic_input_latency (0)
	, _systemic_output_latency (0)
	, _running (false)
	, _have_thread (false)
	, _link (nullptr)
{
}

JackBackend::~JackBackend ()
{
	stop ();
	/* A client stop let go of (its server did not answer) may still have a
	 * callback inside the backend, one that got in before the close began: the
	 * backend goes once it has left. New ones are refused, and one inside
	 * waits on nothing of the server's. */
	for (auto const& l : _links) {
		const auto end = std::chrono::steady_clock::now () + answer_limit;
		while (l->in_engine.load () != 0 && std::chrono::steady_clock::now () < end) {
			std::this_thread::sleep_for (std::chrono::milliseconds (1));
		}
	}
}

bool
JackBackend::library_available ()
{
	/* linked at build time; the server is looked for when starting */
	return true;
}

bool
JackBackend::is_realtime () const
{
	ClientUse u (*this);
	return u && jack_is_realtime (u.jack ());
}

std::vector<AudioBackend::DeviceStatus>
JackBackend::enumerate_devices () const
{
	std::vector<DeviceStatus> d;
	d.push_back (DeviceStatus ("Default", true));
	if (_server != "Default") {
		d.push_back (DeviceStatus (_server, true));
	}
	return d;
}

std::vector<float>
JackBackend::available_sample_rates (std::string const&) const
{
	ClientUse u (*this);
	if (u) {
		return { (float) jack_get_sample_rate (u.jack ()) };
	}
	return { 44100.f, 48000.f, 88200.f, 96000.f, 192000.f };
}

std::vector<uint32_t>
JackBackend::available_buffer_sizes (std::string const&) const
{
	return { 16, 32, 64, 128, 256, 512, 1024, 2048, 4096 };
}

int
JackBackend::set_device_name (std::string const& d)
{
	if (_running && d != _server) {
		return -1;
	}
	_server = d.empty () ? std::string ("Default") : d;
	return 0;
}

int
JackBackend::set_sample_rate (float r)
{
	ClientUse u (*this);
	if (u) {
		/* the server decides; only its own rate is accepted */
		return (uint32_t) r == jack_get_sample_rate (u.jack ()) ? 0 : -1;
	}
	_target_rate = r;
	return 0;
}

int
JackBackend::set_buffer_size (uint32_t n)
{
	ClientUse u (*this);
	if (u) {
		if (n == jack_get_buffer_size (u.jack ())) {
			return 0;
		}
		return u.link ().ask ([n] (jack_client_t* j) -> intptr_t { return jack_set_buffer_size (j, n); }, -1) == 0 ? 0 : -1;
	}
	_target_bufsize = n;
	return 0;
}

int JackBackend::set_interleaved (bool yn) { return yn ? -1 : 0; }
int JackBackend::set_systemic_input_latency (uint32_t l) { _systemic_input_latency = l; return 0; }
int JackBackend::set_systemic_output_latency (uint32_t l) { _systemic_output_latency = l; return 0; }

float
JackBackend::sample_rate () const
{
	ClientUse u (*this);
	return u ? (float) jack_get_sample_rate (u.jack ()) : _target_rate;
}

uint32_t
JackBackend::buffer_size () const
{
	ClientUse u (*this);
	return u ? jack_get_buffer_size (u.jack ()) : _target_bufsize;
}

int
JackBackend::start (bool)
{
	if (_running) {
		return 0;
	}
	/* what is left of a client whose server went away */
	stop ();
	/* A client given up on a server that did not answer is still being taken
	 * out once it answers again: the new one waits for that (while it goes on),
	 * so that it gets the engine's own name on the server, not one beside the
	 * old client's */
	for (auto const& k : _links) {
		if (!k->waited_out && !k->wait_closed ()) {
			/* one still held by the server is not waited for again */
			k->waited_out = true;
		}
	}
	bool timed_out = false;
	jack_client_t* j = open_client (_client_name, _server, timed_out);
	if (!j) {
		if (timed_out) {
			_last_error = "The JACK server \"" + _server + "\" did not answer (it may be stopped or stuck): the engine was not started";
		} else {
			_last_error = "Cannot connect to the JACK server \"" + _server + "\"; is it running?";
		}
		return -1;
	}
	std::shared_ptr<Link> link (new Link (*this, j, next_generation ()));
	Link* l = link.get ();
	jack_set_process_callback (j, _process, l);
	/* jackd2's library tells through the first (and then not the second),
	 * PipeWire's only through the second */
	jack_on_info_shutdown (j, (JackInfoShutdownCallback) _shutdown, l);
	jack_on_shutdown (j, _shutdown_unexplained, l);
	jack_set_xrun_callback (j, _xrun, l);
	jack_set_buffer_size_callback (j, _bufsize, l);
	jack_set_sample_rate_callback (j, _srate, l);
	jack_set_freewheel_callback (j, _freewheel, l);
	jack_set_latency_callback (j, (JackLatencyCallback) _latency, l);
	jack_set_graph_order_callback (j, _graph_order, l);
	jack_set_port_connect_callback (j, _connect, l);
	jack_set_port_registration_callback (j, _registration, l);
	jack_set_thread_init_callback (j, _thread_init, l);

	l->ignore_shutdown_notice = getenv ("VELMOR_JACK_IGNORE_SHUTDOWN_NOTICE") != nullptr;
	/* PipeWire's JACK library (what `pw-jack` runs a program with) says so */
	const char* version = jack_get_version_string ();
	l->library_answers_lookups = version && strstr (version, "PipeWire");
	l->last_cycle_us = steady_us ();
	l->last_answer_us = steady_us ();
	l->asker = std::thread ([l] () { l->ask_loop (); });
	_links.push_back (link);
	_link = l;
	_running = true;
	/* a client not yet active is given no latency notices: each of the
	 * switch that brings it in counts */
	if (l->ask ([l] (jack_client_t* c) -> intptr_t { return l->change (c, jack_activate, nullptr); }, -1, open_limit)) {
		const bool answered = !l->lost;
		stop ();
		_last_error = answered ? std::string ("Cannot activate the JACK client")
		                       : "The JACK server \"" + _server + "\" did not answer (it may be stopped or stuck): the engine was not started";
		return -1;
	}
	l->watchdog = std::thread ([link] () { watch (link); });
	return 0;
}

void
JackBackend::watch (std::shared_ptr<Link> link)
{
	Link& l = *link;
	std::unique_lock<std::mutex> lm (l.watch_lock);
	while (!l.watch_stop) {
		l.watch_cond.wait_for (lm, std::chrono::milliseconds (250));
		if (l.watch_stop || l.closing) {
			continue;
		}
		if (l.lost) {
			/* a request found the server not answering */
			EngineUse e (l);
			if (e) {
				l.backend.server_gone (l, not_answering);
			}
			continue;
		}
		if (l.notice) {
			const std::string reason = l.notice_reason;
			lm.unlock ();
			l.backend.look_into_notice (l, reason);
			lm.lock ();
			continue;
		}
		if (const int64_t gap = l.dropout_us.exchange (0)) {
			ZELT::warning << ZELT::string_compose ("The JACK server ran no cycle for %1 seconds: no audio was played or recorded meanwhile, "
			                                       "and a recording lacks that stretch (it is marked as an xrun)",
			                                       std::round (gap / 1e5) / 10.0)
			              << ZELT::endmsg;
		}
		const int64_t now = steady_us ();
		if (now - std::max (l.last_cycle_us.load (), l.last_answer_us.load ()) < quiet_us) {
			continue;
		}
		lm.unlock ();
		bool answered = true;
		l.users.fetch_add (1);
		if (!l.closing) {
			answered = server_answers (l);
		}
		l.users.fetch_sub (1);
		if (answered) {
			/* only quiet: ask again after another while */
			l.last_answer_us = steady_us ();
		} else {
			EngineUse e (l);
			if (e) {
				l.backend.server_gone (l, l.lost ? not_answering : "the JACK server stopped answering");
			}
		}
		lm.lock ();
	}
}

bool
JackBackend::server_answers (Link& l)
{
	if (l.library_answers_lookups) {
		/* PipeWire's library reads client names from its own copy of the graph,
		 * which reads well with the server gone; a port it asks the server for
		 * (and gives back at once), and it refuses one once the server is gone */
		return l.ask ([] (jack_client_t* j) -> intptr_t {
			jack_port_t* p = jack_port_register (j, watchdog_port, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
			if (!p) {
				return 0;
			}
			jack_port_unregister (j, p);
			return 1;
		}, 0, answer_limit, true);
	}
	/* jackd2's library asks the server this over the client's socket (what is
	 * read from the shared graph would still read well with the server gone) */
	return l.ask ([] (jack_client_t* j) -> intptr_t {
		char* uuid = jack_get_uuid_for_client_name (j, jack_get_client_name (j));
		if (!uuid) {
			return 0;
		}
		jack_free (uuid);
		return 1;
	}, 0, answer_limit, true);
}

int
JackBackend::stop ()
{
	Link* l = _link.load ();
	if (!l) {
		_running = false;
		return 0;
	}
	std::shared_ptr<Link> link;
	for (auto const& k : _links) {
		if (k.get () == l) {
			link = k;
		}
	}
	/* new calls and callbacks are refused from here; the watchdog, the calls
	 * inside and the callbacks inside end first, then the client is closed */
	l->closing = true;
	_running = false;
	_have_thread = false;
	std::thread closer ([link] () { link->close (); });
	/* a server that answered no request for a while is not waited for again */
	const bool closed = !l->lost && link->wait_closed ();
	_link = nullptr;
	if (closed) {
		closer.join ();
	} else {
		/* a call (or the server's end of the close) is held inside libjack: the
		 * client cannot be closed under it, and is left to close once it has left */
		closer.detach ();
		if (!l->told.exchange (true)) {
			_client.halted_callback (not_answering);
		}
	}
	return 0;
}

int
JackBackend::freewheel (bool yn)
{
	ClientUse u (*this);
	return u ? (int) u.link ().ask ([yn] (jack_client_t* j) -> intptr_t { return jack_set_freewheel (j, yn); }, -1) : -1;
}

float
JackBackend::dsp_load () const
{
	ClientUse u (*this);
	return u ? jack_cpu_load (u.jack ()) : 0.f;
}

samplepos_t
JackBackend::sample_time ()
{
	ClientUse u (*this);
	return u ? jack_frame_time (u.jack ()) : 0;
}

samplepos_t
JackBackend::sample_time_at_cycle_start ()
{
	ClientUse u (*this);
	return u ? jack_last_frame_time (u.jack ()) : 0;
}

pframes_t
JackBackend::samples_since_cycle_start ()
{
	ClientUse u (*this);
	return u ? jack_frames_since_cycle_start (u.jack ()) : 0;
}

bool
JackBackend::in_process_thread ()
{
	return _have_thread && pthread_equal (pthread_self (), _process_thread);
}

void
JackBackend::update_latencies ()
{
	ClientUse u (*this);
	if (u) {
		u.link ().ask ([] (jack_client_t* j) -> intptr_t { return jack_recompute_total_latencies (j); }, -1);
	}
}

std::string
JackBackend::my_name () const
{
	ClientUse u (*this);
	if (u) {
		return jack_get_client_name (u.jack ());
	}
	return _client_name;
}

PortHandle
JackBackend::register_port (std::string const& shortname, DataType t, PortFlags f)
{
	ClientUse u (*this);
	if (!u) {
		return nullptr;
	}
	const char* type = type_string (t);
	const unsigned long flags = jack_flags (f);
	Link& l = u.link ();
	jack_port_t* p = (jack_port_t*) l.ask ([&l, shortname, type, flags] (jack_client_t* j) -> intptr_t {
		return (intptr_t) l.register_one (j, shortname, type, flags);
	}, 0);
	const PortHandle h = u.link ().handle_of (p);
	if (p && !h) {
		/* no slot left for it in this client: not left on the server unowned */
		l.ask ([&l, p] (jack_client_t*) -> intptr_t { return l.unregister (p); }, -1);
	}
	return h;
}

void
JackBackend::unregister_port (PortHandle h)
{
	ClientUse u (*this);
	jack_port_t* p = u ? u.port (h) : nullptr;
	if (p) {
		u.link ().forget (h);
		Link& l = u.link ();
		l.ask ([&l, p] (jack_client_t*) -> intptr_t { return l.unregister (p); }, -1);
	}
}

int
JackBackend::set_port_name (PortHandle h, std::string const& n)
{
	ClientUse u (*this);
	jack_port_t* p = u ? u.port (h) : nullptr;
	if (!p) return -1;
	return (int) u.link ().ask ([p, n] (jack_client_t* j) -> intptr_t { return jack_port_rename (j, p, n.c_str ()); }, -1);
}

std::string
JackBackend::get_port_name (PortHandle h) const
{
	ClientUse u (*this);
	jack_port_t* p = u ? u.port (h) : nullptr;
	return p ? jack_port_name (p) : std::string ();
}

PortFlags
JackBackend::get_port_flags (PortHandle h) const
{
	ClientUse u (*this);
	jack_port_t* p = u ? u.port (h) : nullptr;
	return p ? our_flags (jack_port_flags (p)) : (PortFlags) 0;
}

int
JackBackend::get_port_property (PortHandle h, std::string const& key, std::string& value, std::string& type) const
{
	ClientUse u (*this);
	jack_port_t* p = u ? u.port (h) : nullptr;
	if (!p) return -1;
	char* v = nullptr;
	char* t = nullptr;
	jack_uuid_t uuid = jack_port_uuid (p);
	if (jack_get_property (uuid, key.c_str (), &v, &t) != 0) {
		return -1;
	}
	value = v ? v : "";
	type = t ? t : "";
	jack_free (v);
	jack_free (t);
	return 0;
}

int
JackBackend::set_port_property (PortHandle h, std::string const& key, std::string const& value, std::string const& type)
{
	ClientUse u (*this);
	jack_port_t* p = u ? u.port (h) : nullptr;
	if (!p) return -1;
	const jack_uuid_t uuid = jack_port_uuid (p);
	return (int) u.link ().ask ([uuid, key, value, type] (jack_client_t* j) -> intptr_t {
		return jack_set_property (j, uuid, key.c_str (), value.c_str (), type.empty () ? nullptr : type.c_str ());
	}, -1);
}

PortHandle
JackBackend::get_port_by_name (std::string const& n) const
{
	ClientUse u (*this);
	if (!u) return nullptr;
	return u.link ().handle_of (jack_port_by_name (u.jack (), n.c_str ()));
}

int
JackBackend::get_ports (std::string const& regex, DataType t, PortFlags f, std::vector<std::string>& out) const
{
	ClientUse u (*this);
	if (!u) return 0;
	const char** p = jack_get_ports (u.jack (), regex.empty () ? nullptr : regex.c_str (), t == DataType::NIL ? nullptr : type_string (t), jack_flags (f));
	if (!p) return 0;
	int n = 0;
	for (; p[n]; ++n) {
		out.push_back (p[n]);
	}
	jack_free (p);
	return n;
}

DataType
JackBackend::port_data_type (PortHandle h) const
{
	ClientUse u (*this);
	jack_port_t* p = u ? u.port (h) : nullptr;
	if (!p) return DataType::NIL;
	const char* t = jack_port_type (p);
	if (!t) return DataType::NIL;
	if (!strcmp (t, JACK_DEFAULT_AUDIO_TYPE)) return DataType::AUDIO;
	if (!strcmp (t, JACK_DEFAULT_MIDI_TYPE)) return DataType::MIDI;
	return DataType::NIL;
}

bool
JackBackend::port_is_physical (PortHandle h) const
{
	ClientUse u (*this);
	jack_port_t* p = u ? u.port (h) : nullptr;
	return p && (jack_port_flags (p) & JackPortIsPhysical);
}

int
JackBackend::connect (std::string const& src, std::string const& dst)
{
	ClientUse u (*this);
	if (!u) return -1;
	const int r = (int) u.link ().connecting (src, dst, true);
	return (r == 0 || r == EEXIST) ? 0 : -1;
}

int
JackBackend::disconnect (std::string const& src, std::string const& dst)
{
	ClientUse u (*this);
	if (!u) return -1;
	return (int) u.link ().connecting (src, dst, false);
}

int
JackBackend::connect (PortHandle h, std::string const& other)
{
	ClientUse u (*this);
	jack_port_t* p = u ? u.port (h) : nullptr;
	if (!p) return -1;
	const std::string me = jack_port_name (p);
	const bool out = jack_port_flags (p) & JackPortIsOutput;
	const std::string src = out ? me : other;
	const std::string dst = out ? other : me;
	const int r = (int) u.link ().connecting (src, dst, true);
	return (r == 0 || r == EEXIST) ? 0 : -1;
}

int
JackBackend::disconnect (PortHandle h, std::string const& other)
{
	ClientUse u (*this);
	jack_port_t* p = u ? u.port (h) : nullptr;
	if (!p) return -1;
	const std::string me = jack_port_name (p);
	const bool out = jack_port_flags (p) & JackPortIsOutput;
	const std::string src = out ? me : other;
	const std::string dst = out ? other : me;
	return (int) u.link ().connecting (src, dst, false);
}

int
JackBackend::disconnect_all (PortHandle h)
{
	ClientUse u (*this);
	jack_port_t* p = u ? u.port (h) : nullptr;
	if (!p) return -1;
	return (int) u.link ().ask ([l = &u.link (), p] (jack_client_t* j) -> intptr_t { return l->disconnect_all (j, p); }, -1);
}

bool
JackBackend::connected (PortHandle h, bool)
{
	ClientUse u (*this);
	jack_port_t* p = u ? u.port (h) : nullptr;
	return p && jack_port_connected (p) > 0;
}

bool
JackBackend::connected_to (PortHandle h, std::string const& other, bool)
{
	ClientUse u (*this);
	jack_port_t* p = u ? u.port (h) : nullptr;
	return p && jack_port_connected_to (p, other.c_str ());
}

bool
JackBackend::physically_connected (PortHandle h, bool)
{
	ClientUse u (*this);
	jack_port_t* p = u ? u.port (h) : nullptr;
	if (!p) return false;
	const char** c = jack_port_get_all_connections (u.jack (), p);
	bool r = false;
	if (c) {
		for (int i = 0; c[i]; ++i) {
			jack_port_t* o = jack_port_by_name (u.jack (), c[i]);
			if (o && (jack_port_flags (o) & JackPortIsPhysical)) {
				r = true;
			}
		}
		jack_free (c);
	}
	return r;
}

int
JackBackend::get_connections (PortHandle h, std::vector<std::string>& out, bool)
{
	ClientUse u (*this);
	jack_port_t* p = u ? u.port (h) : nullptr;
	if (!p) return 0;
	const char** c = jack_port_get_all_connections (u.jack (), p);
	int n = 0;
	if (c) {
		for (; c[n]; ++n) out.push_back (c[n]);
		jack_free (c);
	}
	return n;
}

void
JackBackend::get_physical (DataType t, unsigned long flags, std::vector<std::string>& out) const
{
	ClientUse u (*this);
	if (!u) return;
	const char** p = jack_get_ports (u.jack (), nullptr, t == DataType::NIL ? nullptr : type_string (t), JackPortIsPhysical | flags);
	if (!p) return;
	for (int i = 0; p[i]; ++i) out.push_back (p[i]);
	jack_free (p);
}

void JackBackend::get_physical_outputs (DataType t, std::vector<std::string>& v) { get_physical (t, JackPortIsInput, v); }
void JackBackend::get_physical_inputs (DataType t, std::vector<std::string>& v) { get_physical (t, JackPortIsOutput, v); }

ChanCount
JackBackend::n_physical_outputs () const
{
	ChanCount c;
	std::vector<std::string> a, m;
	get_physical (DataType::AUDIO, JackPortIsInput, a);
	get_physical (DataType::MIDI, JackPortIsInput, m);
	c.set_audio (a.size ());
	c.set_midi (m.size ());
	return c;
}

ChanCount
JackBackend::n_physical_inputs () const
{
	ChanCount c;
	std::vector<std::string> a, m;
	get_physical (DataType::AUDIO, JackPortIsOutput, a);
	get_physical (DataType::MIDI, JackPortIsOutput, m);
	c.set_audio (a.size ());
	c.set_midi (m.size ());
	return c;
}

void
JackBackend::set_latency_range (PortHandle h, bool for_playback, LatencyRange r)
{
	ClientUse u (*this);
	jack_port_t* p = u ? u.port (h) : nullptr;
	if (!p) return;
	jack_latency_range_t jr;
	jr.min = r.min;
	jr.max = r.max;
	jack_port_set_latency_range (p, for_playback ? JackPlaybackLatency : JackCaptureLatency, &jr);
}

LatencyRange
JackBackend::get_latency_range (PortHandle h, bool for_playback)
{
	LatencyRange r;
	ClientUse u (*this);
	jack_port_t* p = u ? u.port (h) : nullptr;
	if (!p) return r;
	jack_latency_range_t jr;
	jack_port_get_latency_range (p, for_playback ? JackPlaybackLatency : JackCaptureLatency, &jr);
	r.min = jr.min;
	r.max = jr.max;
	if (jack_port_flags (p) & JackPortIsPhysical) {
		const uint32_t extra = for_playback ? _systemic_output_latency : _systemic_input_latency;
		r.min += extra;
		r.max += extra;
	}
	return r;
}

void*
JackBackend::get_buffer (PortHandle h, pframes_t n)
{
	/* only inside a cycle, which the client's close waits for */
	Link* l = _link.load (std::memory_order_acquire);
	jack_port_t* p = l ? l->port_of (h) : nullptr;
	return p ? jack_port_get_buffer (p, n) : nullptr;
}

int
JackBackend::midi_event_get (pframes_t& timestamp, size_t& size, uint8_t const** buf, void* pb, uint32_t idx)
{
	jack_midi_event_t ev;
	if (jack_midi_event_get (&ev, pb, idx)) {
		return -1;
	}
	timestamp = ev.time;
	size = ev.size;
	*buf = ev.buffer;
	return 0;
}

int
JackBackend::midi_event_put (void* pb, pframes_t timestamp, uint8_t const* buffer, size_t size)
{
	return jack_midi_event_write (pb, timestamp, buffer, size);
}

uint32_t JackBackend::get_midi_event_count (void* pb) { return jack_midi_get_event_count (pb); }
void JackBackend::midi_clear (void* pb) { jack_midi_clear_buffer (pb); }

/* ---- callbacks */

namespace {
/* when the cycle run last in this (JACK's process) thread ended: 0 none yet */
thread_local int64_t last_cycle_end_us = 0;
}

int
JackBackend::_process (uint32_t n, void* arg)
{
	Link& l = *(Link*) arg;
	/* the server's cycles: it is there (also for a client stop let go of) */
	l.last_cycle_us.store (steady_us (), std::memory_order_relaxed);
	EngineUse e (l);
	if (!e) {
		silence_ours (l, n);
		return 0;
	}
	JackBackend* self = &l.backend;
	/* The server's library cancels this thread when a client is deactivated
	 * while a cycle runs long (a loaded machine): a cancel that lands inside
	 * the engine's cycle unwinds through code that may not be left that way
	 * and ends the program. Held off for the cycle, it lands here or in the
	 * library's own wait, once the engine is out of it. */
	int cancel_state;
	pthread_setcancelstate (PTHREAD_CANCEL_DISABLE, &cancel_state);
	if (!self->_have_thread) {
		self->_process_thread = pthread_self ();
		self->_have_thread = true;
	}
	find_dropout (l, n);
	/* JACK wakes this thread for each cycle: the time since the last one ended is
	 * the time the backend was idle */
	DspStatistics& stats = DspStatistics::instance ();
	const int64_t t0 = (int64_t) jack_get_time ();
	if (last_cycle_end_us) {
		stats.statistic (DspStatistics::BackendIdle).add (t0 - last_cycle_end_us);
	}
	const int rv = self->_client.process_callback (n);
	l.engine_cycles.fetch_add (1, std::memory_order_relaxed);
	last_cycle_end_us = (int64_t) jack_get_time ();
	stats.statistic (DspStatistics::BackendDSP).add (last_cycle_end_us - t0);
	pthread_setcancelstate (cancel_state, nullptr);
	return rv;
}

void
JackBackend::find_dropout (Link& l, uint32_t n)
{
	const int64_t now = steady_us ();
	const int64_t before = l.engine_cycle_us;
	l.engine_cycle_us = now;
	const uint64_t cycle = l.engine_cycles.load (std::memory_order_relaxed);
	if (!before) {
		return;
	}
	const jack_nframes_t rate = jack_get_sample_rate (l.jack);
	const int64_t period_us = rate ? (int64_t) n * 1000000 / rate : 0;
	const int64_t gap = now - before;
	if (gap <= std::max (gap_periods * period_us, gap_min_us)) {
		return;
	}
	/* how long it lasted, which the server never says */
	l.dropout_found_us.store (now, std::memory_order_relaxed);
	l.dropout_us.store (gap, std::memory_order_relaxed);
	/* before this cycle runs, where the transport stood; unless the server
	 * told of it meanwhile */
	if (l.xrun_told_at.exchange (cycle) != cycle) {
		l.backend._client.xrun_callback ();
	}
}

void
JackBackend::dropout_before_end (Link& l)
{
	const jack_nframes_t rate = jack_get_sample_rate (l.jack);
	const int64_t period_us = rate ? (int64_t) jack_get_buffer_size (l.jack) * 1000000 / rate : 0;
	const int64_t gap = steady_us () - l.last_cycle_us.load ();
	if (gap <= std::max (gap_periods * period_us, gap_min_us)) {
		return;
	}
	/* no cycle runs any more: nothing else tells of this one (a cycle that
	 * came meanwhile, once the server went on, told of it itself) */
	const uint64_t cycle = l.engine_cycles.load (std::memory_order_relaxed);
	if (l.xrun_told_at.exchange (cycle) != cycle) {
		l.backend._client.xrun_callback ();
	}
}

void
JackBackend::silence_ours (Link& l, uint32_t n)
{
	/* the server may still run the cycles of a client stop could not close: what
	 * our outputs held must not play on */
	const size_t slots = l.n_slots.load (std::memory_order_acquire);
	for (size_t i = 0; i < slots; ++i) {
		std::atomic<jack_port_t*>* c = l.chunks[i / Link::chunk_size].load (std::memory_order_acquire);
		jack_port_t* p = c ? c[i % Link::chunk_size].load (std::memory_order_acquire) : nullptr;
		if (!p || !(jack_port_flags (p) & JackPortIsOutput) || !jack_port_is_mine (l.jack, p)) {
			continue;
		}
		void* b = jack_port_get_buffer (p, n);
		if (!b) {
			continue;
		}
		const char* t = jack_port_type (p);
		if (t && !strcmp (t, JACK_DEFAULT_MIDI_TYPE)) {
			jack_midi_clear_buffer (b);
		} else {
			memset (b, 0, n * sizeof (float));
		}
	}
}

void
JackBackend::_shutdown (int, const char* reason, void* arg)
{
	Link& l = *(Link*) arg;
	EngineUse e (l);
	if (e && !l.ignore_shutdown_notice) {
		if (l.library_answers_lookups) {
			l.noticed (reason && *reason ? reason : gone_away);
		} else {
			/* jackd2's library tells only once the server has closed the
			 * client's connection (it has gone, or dropped us), and a client
			 * opened after that makes it clean up this one */
			l.backend.server_gone (l, reason && *reason ? reason : gone_away);
		}
	}
}

void
JackBackend::_shutdown_unexplained (void* arg)
{
	Link& l = *(Link*) arg;
	EngineUse e (l);
	if (e && !l.ignore_shutdown_notice) {
		if (l.library_answers_lookups) {
			l.noticed (gone_away);
		} else {
			l.backend.server_gone (l, gone_away);
		}
	}
}

void
JackBackend::look_into_notice (Link& l, std::string const& reason)
{
	/* a client of our own opens on the server only while it runs */
	bool timed_out = false;
	jack_client_t* probe = open_client (_client_name + "-probe", _server, timed_out);
	if (probe) {
		jack_client_close (probe);
	}
	/* the server is there: our client may still be whole (it answers, the
	 * cycles run), or the library has given it up */
	bool whole = false;
	if (probe) {
		l.users.fetch_add (1);
		if (!l.closing) {
			whole = server_answers (l) && steady_us () - l.last_cycle_us.load () < quiet_us;
		}
		l.users.fetch_sub (1);
	}
	{
		std::lock_guard<std::mutex> lm (l.watch_lock);
		l.notice = false;
	}
	EngineUse e (l);
	if (!e) {
		return;
	}
	if (!probe) {
		server_gone (l, timed_out ? not_answering : reason.c_str ());
		return;
	}
	if (whole) {
		ZELT::warning << ZELT::string_compose ("The JACK library said \"%1\", but the server and the engine's client on it run on", reason)
		              << ZELT::endmsg;
		return;
	}
	const int64_t now = steady_us ();
	if (_last_rejoin_us && now - _last_rejoin_us < rejoin_again_us) {
		server_gone (l, reason.c_str ());
		return;
	}
	_last_rejoin_us = now;
	/* the engine stops the client (keeping what its ports were connected to)
	 * and joins the server again, on a thread of its own */
	if (!l.told.exchange (true)) {
		_client.rejoin_callback (reason.c_str ());
	}
}

void
JackBackend::server_gone (Link& l, const char* reason)
{
	/* libjack's notice and the watchdog may come at the same moment */
	if (l.told.exchange (true)) {
		return;
	}
	dropout_before_end (l);
	/* The client is closed later, by stop, outside the callback. A server that
	 * only stopped answering (frozen) may go on: the client is then taken out
	 * of it as one that is still heard from, since one closed with its ports
	 * and its news still asked for makes the server tell it of each port's
	 * going after it has stopped listening, and wait on it for ever. */
	l.server_went = !l.lost.load ();
	l.closing = true;
	_running = false;
	_client.halted_callback (reason);
}

int
JackBackend::_xrun (void* arg)
{
	Link& l = *(Link*) arg;
	EngineUse e (l);
	if (!e) {
		return 0;
	}
	if (steady_us () - l.dropout_found_us.load () < same_dropout_us) {
		/* told already, with its length */
		return 0;
	}
	/* the server tells of one dropout more than once (its driver, each late
	 * client): the engine hears of it once, until a cycle has run */
	const uint64_t cycles = l.engine_cycles.load ();
	if (l.xrun_told_at.exchange (cycles) == cycles) {
		return 0;
	}
	l.backend._client.xrun_callback ();
	return 0;
}

int
JackBackend::_bufsize (uint32_t n, void* arg)
{
	Link& l = *(Link*) arg;
	EngineUse e (l);
	return e ? l.backend._client.buffer_size_change (n) : 0;
}

int
JackBackend::_srate (uint32_t n, void* arg)
{
	Link& l = *(Link*) arg;
	EngineUse e (l);
	return e ? l.backend._client.sample_rate_change (n) : 0;
}

void
JackBackend::_freewheel (int yn, void* arg)
{
	Link& l = *(Link*) arg;
	EngineUse e (l);
	if (e) {
		l.backend._client.freewheel_callback (yn != 0);
	}
}

void
JackBackend::_latency (int mode, void* arg)
{
	Link& l = *(Link*) arg;
	l.latency_noticed ();
	EngineUse e (l);
	if (e) {
		l.backend._client.latency_callback (mode == JackPlaybackLatency);
	}
}

int
JackBackend::_graph_order (void* arg)
{
	((Link*) arg)->graph_order_noticed ();
	return 0;
}

void
JackBackend::_connect (uint32_t a, uint32_t b, int yn, void* arg)
{
	Link& l = *(Link*) arg;
	EngineUse e (l);
	if (!e) return;
	jack_port_t* pa = jack_port_by_id (l.jack, a);
	jack_port_t* pb = jack_port_by_id (l.jack, b);
	if (!pa || !pb) return;
	l.backend._client.port_connect_callback (jack_port_name (pa), jack_port_name (pb), yn != 0);
}

void
JackBackend::_registration (uint32_t id, int yn, void* arg)
{
	Link& l = *(Link*) arg;
	l.registration (id, yn != 0);
	EngineUse e (l);
	if (e) {
		l.backend._client.port_registration_callback ();
	}
}

void
JackBackend::_thread_init (void* arg)
{
	Link& l = *(Link*) arg;
	EngineUse e (l);
	if (e) {
		l.backend._client.thread_init_callback ();
	}
}

/* ---- JACK transport */

bool
JackBackend::speed_and_position (double& speed, samplepos_t& position)
{
	ClientUse u (*this);
	if (!u) {
		return false;
	}
	jack_position_t pos;
	const jack_transport_state_t state = jack_transport_query (u.jack (), &pos);
	switch (state) {
	case JackTransportRolling:
		speed = 1.0;
		break;
	case JackTransportStopped:
	case JackTransportStarting:
	default:
		speed = 0.0;
		break;
	}
	position = pos.frame;
	return true;
}

void
JackBackend::transport_start ()
{
	ClientUse u (*this);
	if (u) {
		jack_transport_start (u.jack ());
	}
}

void
JackBackend::transport_stop ()
{
	ClientUse u (*this);
	if (u) {
		jack_transport_stop (u.jack ());
	}
}

void
JackBackend::transport_locate (samplepos_t pos)
{
	ClientUse u (*this);
	if (u && pos >= 0) {
		jack_transport_locate (u.jack (), (jack_nframes_t) pos);
	}
}
