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

private:
	void thread_main ();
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
};

} /* namespace VELMOR */
