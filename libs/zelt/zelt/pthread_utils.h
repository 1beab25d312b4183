#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <pthread.h>
#include <string>

namespace ZELT {

/** Creates a thread named @p name (its name is visible in debuggers, 15 bytes at most)
 *  and keeps it in a process-wide list until it ends, so that pthread_cancel_all() can
 *  reach it. @p stacksize 0 means the default. Returns pthread_create's result. */
int pthread_create_and_store(const std::string& name, pthread_t* thread, void* (*start_routine)(void*), void* arg,
                             size_t stacksize = 0);
/** Cancels every stored thread that is still running (not the caller). */
void pthread_cancel_all();
/** Cancels one stored thread. */
void pthread_cancel_one(pthread_t thread);
/** The name given to the calling thread ("unknown" when it has none). */
std::string pthread_name();
/** Names the calling thread. */
void pthread_set_name(const std::string& name);

/** Microseconds of a monotonic clock. */
int64_t get_microseconds();

/** Number of processors available (at least 1). */
unsigned int hardware_concurrency();

/** A thread running a function. */
class Thread
{
public:
	/** Starts @p f in a new thread; null when it cannot be started. */
	static Thread* create(std::function<void()> f, const std::string& name = std::string(), size_t stacksize = 0);
	/** The Thread object of the calling thread, or null for threads not made here. */
	static Thread* self();

	~Thread();

	/** Waits for the end of the thread (not from itself). */
	void join();
	bool caller_is_self() const;
	const std::string& name() const { return _name; }

private:
	Thread(std::function<void()> f, const std::string& name);
	static void* _run(void*);

	pthread_t _t;
	std::function<void()> _slot;
	std::string _name;
	bool _joinable;
};

} // namespace ZELT

using ZELT::pthread_cancel_all;
using ZELT::pthread_create_and_store;
using ZELT::pthread_name;
