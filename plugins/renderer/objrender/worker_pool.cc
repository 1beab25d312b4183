/*
 * Publishes a job, posts each worker's own semaphore, then waits on the shared _done once per
 * worker, so no post is left over for the next run.
 */
#include "objrender/worker_pool.h"

#include <cerrno>

namespace objrender {

bool WorkerPool::start(int shares)
{
	// Joins any old threads before _done is initialised again.
	stop();
	if (sem_init(&_done, 0, 0) != 0)
		return false;
	_done_made = true;
	_quit = false;
	for (int k = 1; k < shares; ++k) {
		Worker* w = new Worker;
		if (sem_init(&w->wake, 0, 0) != 0) {
			delete w;
			stop();
			return false;
		}
		_workers.push_back(w);
		try {
			w->thread = std::thread(&WorkerPool::worker_main, this, w, k);
		} catch (...) {
			// This worker has no thread to join, so it leaves the list before stop() walks it.
			_workers.pop_back();
			sem_destroy(&w->wake);
			delete w;
			stop();
			return false;
		}
	}
	return true;
}

void WorkerPool::stop()
{
	// Set before the posts, so a woken worker returns instead of running the last job again.
	_quit = true;
	for (Worker* w : _workers) {
		sem_post(&w->wake);
		w->thread.join();
		sem_destroy(&w->wake);
		delete w;
	}
	_workers.clear();
	if (_done_made) {
		sem_destroy(&_done);
		_done_made = false;
	}
}

void WorkerPool::run(Job job, void* context)
{
	_job = job;
	_context = context;
	for (Worker* w : _workers)
		sem_post(&w->wake);
	job(context, 0);
	for (size_t k = 0; k < _workers.size(); ++k)
		while (sem_wait(&_done) != 0 && errno == EINTR) {
		}
}

void WorkerPool::worker_main(Worker* self, int share)
{
	for (;;) {
		while (sem_wait(&self->wake) != 0 && errno == EINTR) {
		}
		if (_quit)
			return;
		_job(_context, share);
		sem_post(&_done);
	}
}

} // namespace objrender
