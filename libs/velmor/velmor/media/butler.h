#pragma once

#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <semaphore.h>

#include "zelt/signals.h"

namespace VELMOR {

class Session;

/* Something the butler services: refills playback buffers, flushes capture buffers. */
class ButlerClient
{
public:
	virtual ~ButlerClient () {}
	/* The butler's thread (never the process thread): does a share of the pending
	 * disk work (reading ahead for playback, writing what was captured) and
	 * returns true when more is left, so that clients take turns. May block on
	 * files; must not wait for the process thread. */
	virtual bool butler_work () = 0;
};

/* The thread that moves audio between the disk and the tracks' ring buffers. */
class Butler
{
public:
	/* Owned by the session's media layer; its clients are the tracks' disk
	 * processors, held weakly. */
	Butler (Session&);
	~Butler ();

	/* start and stop the thread (GUI thread) */
	void start ();
	void stop ();
	bool running () const { return _running.load (); }

	/* Wakes the thread (safe in the process thread). */
	void summon ();
	/* Waits until one whole pass over the clients has run after this call. */
	bool wait_for_pass (int timeout_ms = 5000);

	/* any thread but the process thread */
	void add_client (std::weak_ptr<ButlerClient>);
	void remove_client (ButlerClient*);

	/* the thread's handle, while it runs (to look at its scheduling) */
	std::thread::native_handle_type thread_handle () { return _thread.native_handle (); }

	/* The threads that share a round's clients: the butler's own and its
	 * helpers, as many as "io-thread-count" asks for (read when the butler
	 * starts and again between rounds once the option changes). */
	unsigned int threads () const { return _threads.load (); }
	/* "io-thread-count" in threads: a count of n (at most the processors),
	 * or all processors but -n for 0 and below; at least one */
	static unsigned int threads_for_count (int count, unsigned int processors);

private:
	void thread_main ();
	void helper_main (size_t index, uint64_t rounds_seen);
	/* butler thread between rounds (or start and stop): as many helpers as
	 * the option asks for now */
	void follow_io_thread_count (bool starting);
	void set_helpers (size_t n);
	/* every client of `_live` once, spread over the threads; true when one
	 * has more to do */
	bool work_round ();
	/* takes clients of the round until none is left */
	void take_clients ();
	void follow_io_thread_policy (int& applied);

	Session& _session;
	std::thread _thread;
	std::atomic<bool> _running;
	std::atomic<bool> _quit;
	sem_t _sem;
	std::mutex _clients_lock;
	std::list<std::weak_ptr<ButlerClient>> _clients;
	/* the butler thread's clients of one round */
	std::vector<std::shared_ptr<ButlerClient>> _live;
	std::mutex _pass_lock;
	std::condition_variable _pass_cond;
	uint64_t _passes;

	/* the helpers and their rounds: each round hands out `_live` by an
	 * index every thread takes from, so each client works in one thread */
	std::vector<std::thread> _helpers;
	std::mutex _round_lock;
	std::condition_variable _round_start;
	std::condition_variable _round_end;
	uint64_t _round = 0;
	/* the helpers that take part in this round (those below it) and those
	 * of them not yet done */
	size_t _round_helpers = 0;
	unsigned int _helpers_busy = 0;
	std::atomic<size_t> _next_client { 0 };
	std::atomic<bool> _round_more { false };
	/* the helpers below this index stay; the others end */
	size_t _helpers_kept = 0;
	std::atomic<unsigned int> _threads { 1 };
	/* the option's value the helpers were last made for */
	int _count_applied = 0;
	ZELT::ScopedConnection _config_connection;
};

} /* namespace VELMOR */
