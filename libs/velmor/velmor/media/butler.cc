#include <sched.h>
#include <pthread.h>
#include <algorithm>
#include <chrono>
#include <ctime>

#include "zelt/pthread_utils.h"
#include "velmor/util/utils.h"
#include "velmor/config/rc_configuration.h"

#include "velmor/media/butler.h"
#include "velmor/session/session.h"
#include "velmor/session/rt_safe_delete.h"

using namespace VELMOR;

Butler::Butler (Session& s)
	: _session (s)
	, _running (false)
	, _quit (false)
	, _passes (0)
{
	sem_init (&_sem, 0, 0);
	if (Config) {
		/* (the thread itself looks at the option, between rounds) */
		Config->ParameterChanged.connect_same_thread (_config_connection, [this] (std::string const& key) {
			if (key == "io-thread-count" && _running.load ()) {
				summon ();
			}
		});
	}
}

Butler::~Butler ()
{
	stop ();
	sem_destroy (&_sem);
}

void
Butler::start ()
{
	if (_running) {
		return;
	}
	_quit = false;
	_running = true;
	follow_io_thread_count (true);
	_thread = std::thread ([this] { thread_main (); });
}

unsigned int
Butler::threads_for_count (int count, unsigned int processors)
{
	/* (a count from a configuration file is not trusted to be sane) */
	const long p = std::max (1u, processors);
	const long n = count > 0 ? std::min<long> (count, p) : p + count;
	return (unsigned int) std::max (1L, n);
}

/* (the processors are counted again only when the option changed) */
void
Butler::follow_io_thread_count (bool starting)
{
	const int count = Config ? Config->get_io_thread_count () : -2;
	if (!starting && count == _count_applied) {
		return;
	}
	_count_applied = count;
	const size_t n = threads_for_count (count, std::thread::hardware_concurrency ()) - 1;
	if (n != _helpers.size ()) {
		set_helpers (n);
	}
}

/* Between rounds only: no helper holds a client. Those that go are told
 * to end and joined; those that come begin after the rounds already done. */
void
Butler::set_helpers (size_t n)
{
	if (n < _helpers.size ()) {
		{
			std::lock_guard<std::mutex> lm (_round_lock);
			_helpers_kept = n;
		}
		_round_start.notify_all ();
		while (_helpers.size () > n) {
			_helpers.back ().join ();
			_helpers.pop_back ();
		}
	} else if (n > _helpers.size ()) {
		uint64_t done;
		{
			std::lock_guard<std::mutex> lm (_round_lock);
			_helpers_kept = n;
			done = _round;
		}
		while (_helpers.size () < n) {
			const size_t index = _helpers.size ();
			_helpers.emplace_back ([this, index, done] { helper_main (index, done); });
		}
	}
	_threads = (unsigned int) (1 + _helpers.size ());
}

void
Butler::stop ()
{
	if (!_running) {
		return;
	}
	_quit = true;
	sem_post (&_sem);
	_thread.join ();
	set_helpers (0);
	_running = false;
	run_deferred_deletes ();
}

void
Butler::summon ()
{
	int v = 0;
	sem_getvalue (&_sem, &v);
	if (v < 4) {
		sem_post (&_sem);
	}
}

bool
Butler::wait_for_pass (int timeout_ms)
{
	if (!_running) {
		return false;
	}
	std::unique_lock<std::mutex> lm (_pass_lock);
	const uint64_t target = _passes + 2;
	summon ();
	return _pass_cond.wait_for (lm, std::chrono::milliseconds (timeout_ms), [&] { return _passes >= target; });
}

void
Butler::add_client (std::weak_ptr<ButlerClient> c)
{
	std::shared_ptr<ButlerClient> s = c.lock ();
	if (!s) {
		return;
	}
	std::lock_guard<std::mutex> lm (_clients_lock);
	/* once: a round hands each of its clients to one thread */
	for (auto const& w : _clients) {
		if (w.lock () == s) {
			return;
		}
	}
	_clients.push_back (c);
}

void
Butler::remove_client (ButlerClient* c)
{
	std::lock_guard<std::mutex> lm (_clients_lock);
	for (auto i = _clients.begin (); i != _clients.end ();) {
		std::shared_ptr<ButlerClient> s = i->lock ();
		if (!s || s.get () == c) {
			i = _clients.erase (i);
		} else {
			++i;
		}
	}
}

/* The disk thread's scheduling as "io-thread-policy" says (0: normal, 1:
 * real-time FIFO, 2: real-time round robin), below the audio threads; looked
 * at every pass, so that a change needs no restart. Without the right to
 * real-time scheduling the thread stays as it is. */
void
Butler::follow_io_thread_policy (int& applied)
{
	const int want = Config ? Config->get_io_thread_policy () : 0;
	if (want == applied) {
		return;
	}
	applied = want;
	const int pol = want == 1 ? SCHED_FIFO : (want == 2 ? SCHED_RR : SCHED_OTHER);
	sched_param sp;
	sp.sched_priority = pol == SCHED_OTHER ? 0 : std::max (sched_get_priority_min (pol), std::min (sched_get_priority_max (pol), 20));
	pthread_setschedparam (pthread_self (), pol, &sp);
}

void
Butler::thread_main ()
{
	ZELT::pthread_set_name ("butler");
	bool more = false;
	int policy = -1;
	while (!_quit) {
		follow_io_thread_policy (policy);
		/* Moving, the readers drain and the writers fill from cycle to cycle:
		 * a round every 20 ms. Standing with nothing left over, what gives
		 * the clients work (a locate, a start, an edit, a capture's end) wakes
		 * the butler itself: a round now and then is enough. */
		const bool standing = !more && _session.transport_stopped ();
		const struct timespec ts = deadline_after (CLOCK_REALTIME, std::chrono::milliseconds (standing ? 250 : 20));
		sem_timedwait (&_sem, &ts);
		if (_quit) {
			break;
		}
		/* what the process thread was done with */
		run_deferred_deletes ();
		follow_io_thread_count (false);
		more = true;
		int rounds = 0;
		while (more && !_quit && rounds++ < 64) {
			more = false;
			{
				std::lock_guard<std::mutex> lm (_clients_lock);
				for (auto const& w : _clients) {
					if (std::shared_ptr<ButlerClient> c = w.lock ()) {
						_live.push_back (std::move (c));
					}
				}
			}
			more = work_round ();
			/* (the clients go here, outside the lock; the room stays for the next round) */
			_live.clear ();
		}
		{
			std::lock_guard<std::mutex> lm (_pass_lock);
			++_passes;
		}
		_pass_cond.notify_all ();
	}
}

bool
Butler::work_round ()
{
	_round_more = false;
	_next_client = 0;
	if (_helpers.empty () || _live.size () < 2) {
		take_clients ();
		return _round_more.load ();
	}
	{
		/* (no more helpers than there are clients beside the butler's own) */
		std::lock_guard<std::mutex> lm (_round_lock);
		++_round;
		_helpers_busy = (unsigned int) std::min (_helpers.size (), _live.size () - 1);
		_round_helpers = _helpers_busy;
	}
	_round_start.notify_all ();
	take_clients ();
	/* the round ends when every helper is done with the client it took */
	std::unique_lock<std::mutex> lm (_round_lock);
	_round_end.wait (lm, [this] { return _helpers_busy == 0; });
	return _round_more.load ();
}

void
Butler::take_clients ()
{
	const size_t n = _live.size ();
	for (size_t i = _next_client.fetch_add (1); i < n; i = _next_client.fetch_add (1)) {
		if (_live[i]->butler_work ()) {
			_round_more = true;
		}
	}
}

void
Butler::helper_main (size_t index, uint64_t seen)
{
	ZELT::pthread_set_name ("butler helper");
	int policy = -1;
	while (true) {
		{
			std::unique_lock<std::mutex> lm (_round_lock);
			_round_start.wait (lm, [&] { return index >= _helpers_kept || _round != seen; });
			if (index >= _helpers_kept) {
				return;
			}
			seen = _round;
			if (index >= _round_helpers) {
				continue; /* (a round of fewer clients than threads) */
			}
		}
		follow_io_thread_policy (policy);
		take_clients ();
		{
			std::lock_guard<std::mutex> lm (_round_lock);
			--_helpers_busy;
		}
		_round_end.notify_one ();
	}
}
