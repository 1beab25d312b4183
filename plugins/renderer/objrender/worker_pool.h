// A fixed set of worker threads that, together with the calling thread, run
// one job in equal shares and return when every share is done. The caller
// wakes the workers and waits for them on semaphores: no allocation and no
// mutex on the calling (audio) thread.
#pragma once

#include <semaphore.h>

#include <atomic>
#include <thread>
#include <vector>

namespace objrender {

// Owned by a Renderer with a processing-thread count of 2 or more; started
// and stopped on a non-real-time thread, run from the audio thread. One run
// at a time: run is not re-entrant.
class WorkerPool {
public:
	typedef void (*Job)(void* context, int share);

	WorkerPool() = default;
	~WorkerPool() { stop(); }
	WorkerPool(const WorkerPool&) = delete;
	WorkerPool& operator=(const WorkerPool&) = delete;

	// Starts shares - 1 threads (shares >= 2). False when a thread or semaphore
	// could not be made; the pool is then stopped.
	bool start(int shares);
	// Wakes every worker to quit and joins it; nothing may be running.
	void stop();
	int shares() const { return (int)_workers.size() + 1; }
	// Runs job(context, 0) in the calling thread and job(context, k) for
	// k = 1 .. shares - 1 in the workers; returns when all are done.
	void run(Job job, void* context);

private:
	// A worker thread and the semaphore run posts to wake it; share k is
	// always worker k.
	struct Worker {
		std::thread thread;
		sem_t wake;
	};
	void worker_main(Worker* self, int share);

	std::vector<Worker*> _workers;
	sem_t _done;
	bool _done_made = false;
	std::atomic<bool> _quit{false};
	Job _job = nullptr;
	void* _context = nullptr;
};

} // namespace objrender
