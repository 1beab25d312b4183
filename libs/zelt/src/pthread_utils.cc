/*
 * Starts named threads, lists them so that they can be cancelled, and offers Thread as an object
 * on top. pthread_create_and_store hands the routine to fake_thread_start, which names the thread,
 * runs the routine and takes the thread off the list afterwards. Thread goes the same way, with
 * _run as the routine that calls the stored function. The list is guarded by thread_map_mutex.
 */
#include "zelt/pthread_utils.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace ZELT {

namespace {

std::mutex& thread_map_mutex()
{
	static std::mutex m;
	return m;
}
std::map<pthread_t, std::string>& all_threads()
{
	static std::map<pthread_t, std::string>* m = new std::map<pthread_t, std::string>;
	return *m;
}

thread_local std::string thread_name_tl;

struct ThreadStart
{
	void* (*routine)(void*);
	void* arg;
	std::string name;
};

void*
fake_thread_start(void* a)
{
	ThreadStart* ts = static_cast<ThreadStart*>(a);
	void* (*routine)(void*) = ts->routine;
	void* arg = ts->arg;
	pthread_set_name(ts->name);
	// Freed before the routine runs, since a routine that ends by pthread_exit or cancellation
	// does not return here.
	delete ts;

	void* ret = routine(arg);

	std::lock_guard<std::mutex> lm(thread_map_mutex());
	all_threads().erase(pthread_self());
	return ret;
}

} // namespace

int
pthread_create_and_store(const std::string& name, pthread_t* thread, void* (*start_routine)(void*), void* arg,
                         size_t stacksize)
{
	pthread_attr_t attr;
	pthread_attr_init(&attr);
	if (stacksize > 0) {
		// Sizes below PTHREAD_STACK_MIN are refused by the call, so they are raised; 0 keeps the
		// default stack size.
		pthread_attr_setstacksize(&attr, std::max<size_t>(stacksize, PTHREAD_STACK_MIN));
	}
	ThreadStart* ts = new ThreadStart{start_routine, arg, name};
	/* hold the list lock so that the thread cannot end before it is listed */
	std::lock_guard<std::mutex> lm(thread_map_mutex());
	int r = pthread_create(thread, &attr, fake_thread_start, ts);
	pthread_attr_destroy(&attr);
	if (r != 0) {
		// No thread started, so nobody else will free ts.
		delete ts;
		return r;
	}
	all_threads()[*thread] = name;
	return 0;
}

void
pthread_cancel_all()
{
	std::lock_guard<std::mutex> lm(thread_map_mutex());
	for (auto const& t : all_threads()) {
		if (!pthread_equal(t.first, pthread_self())) {
			pthread_cancel(t.first);
		}
	}
	all_threads().clear();
}

void
pthread_cancel_one(pthread_t thread)
{
	std::lock_guard<std::mutex> lm(thread_map_mutex());
	// A thread whose routine has returned is no longer listed, so its old handle does not reach
	// pthread_cancel.
	auto i = all_threads().find(thread);
	if (i != all_threads().end()) {
		all_threads().erase(i);
		pthread_cancel(thread);
	}
}

std::string
pthread_name()
{
	return thread_name_tl.empty() ? std::string("unknown") : thread_name_tl;
}

void
pthread_set_name(const std::string& name)
{
	thread_name_tl = name;
	// Linux allows 15 characters plus the terminator and rejects longer names; thread_name_tl
	// keeps the full one.
	std::string n = name.substr(0, 15);
	pthread_setname_np(pthread_self(), n.c_str());
}

int64_t
get_microseconds()
{
	struct timespec ts;
	// Unaffected by changes to the wall clock, so use the result for differences, not dates. 2 s
	// and 3500 ns give 2000003.
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

unsigned int
hardware_concurrency()
{
	unsigned int n = std::thread::hardware_concurrency();
	// The library reports 0 when it cannot tell.
	return n > 0 ? n : 1;
}

/* ---------------------------------------------------------------- Thread */

namespace {
thread_local Thread* current_thread = nullptr;
}

Thread::Thread(std::function<void()> f, const std::string& name) : _slot(std::move(f)), _name(name), _joinable(false) {}

Thread*
Thread::create(std::function<void()> f, const std::string& name, size_t stacksize)
{
	Thread* t = new Thread(std::move(f), name);
	// Set before the start because the new thread may read it through caller_is_self.
	t->_joinable = true;
	if (pthread_create_and_store(name.empty() ? std::string("thread") : name, &t->_t, _run, t, stacksize) != 0) {
		// Keeps the destructor from joining a thread that does not exist.
		t->_joinable = false;
		delete t;
		return nullptr;
	}
	return t;
}

void*
Thread::_run(void* arg)
{
	Thread* t = static_cast<Thread*>(arg);
	current_thread = t;
	t->_slot();
	current_thread = nullptr;
	return nullptr;
}

Thread*
Thread::self()
{
	return current_thread;
}

Thread::~Thread()
{
	// A thread cannot join itself, so deletion from within the thread detaches it instead.
	if (_joinable && !caller_is_self()) {
		pthread_join(_t, nullptr);
	} else if (_joinable) {
		pthread_detach(_t);
	}
}

void
Thread::join()
{
	if (_joinable && !caller_is_self()) {
		pthread_join(_t, nullptr);
		// A handle may be joined once; this stops a later join or the destructor from trying
		// again.
		_joinable = false;
	}
}

bool
Thread::caller_is_self() const
{
	return _joinable && pthread_equal(_t, pthread_self());
}

} // namespace ZELT
