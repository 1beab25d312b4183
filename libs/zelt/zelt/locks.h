/*
 * Wraps the standard mutexes and condition variable so that scoped objects can take and give back
 * locks. A Mutex settles on its plain or recursive lock at construction, and Lock remembers
 * whether it holds it, so its destructor knows whether to unlock. Cond borrows the plain lock of a
 * Mutex the caller already holds and hands it back still locked.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <shared_mutex>

namespace ZELT {

/** A mutex with RAII lock helpers (std::mutex underneath). */
class Mutex
{
public:
	enum Type { Normal, Recursive };

	explicit Mutex(Type t = Normal) : _recursive(t == Recursive) {}

	void lock()
	{
		if (_recursive) {
			_rm.lock();
		} else {
			_m.lock();
		}
	}
	bool trylock()
	{
		return _recursive ? _rm.try_lock() : _m.try_lock();
	}
	void unlock()
	{
		if (_recursive) {
			_rm.unlock();
		} else {
			_m.unlock();
		}
	}

	/* std::lockable */
	bool try_lock() { return trylock(); }

	/** Scoped lock; `Lock lm (mutex, Lock::TryLock)` tries only (see locked()). */
	class Lock
	{
	public:
		enum Mode { Acquire, TryLock, NotLock };
		explicit Lock(Mutex& m, Mode mode = Acquire) : _m(m), _locked(false)
		{
			if (mode == Acquire) {
				_m.lock();
				_locked = true;
			} else if (mode == TryLock) {
				_locked = _m.trylock();
			}
		}
		~Lock()
		{
			if (_locked) {
				_m.unlock();
			}
		}
		Lock(const Lock&) = delete;
		Lock& operator=(const Lock&) = delete;

		void acquire()
		{
			_m.lock();
			_locked = true;
		}
		// Call this, like acquire(), while not holding the lock: _locked is a flag, not a count,
		// so the destructor unlocks once even if a recursive mutex was taken twice.
		bool try_acquire() { return (_locked = _m.trylock()); }
		void release()
		{
			_m.unlock();
			_locked = false;
		}
		bool locked() const { return _locked; }

	private:
		Mutex& _m;
		bool _locked;
	};

private:
	// Cond waits on _m directly, which a Recursive mutex never locks.
	friend class Cond;
	bool _recursive;
	std::mutex _m;
	std::recursive_mutex _rm;
};

/** A condition for a (non-recursive) Mutex. */
class Cond
{
public:
	void signal() { _c.notify_one(); }
	void broadcast() { _c.notify_all(); }
	/** Waits with @p m locked by the caller. */
	void wait(Mutex& m)
	{
		// Adopts the mutex the caller holds instead of locking it again; without the release()
		// below, ul would unlock it on return and the caller's own unlock would be a second one.
		std::unique_lock<std::mutex> ul(m._m, std::adopt_lock);
		// May wake without a signal, so callers test their condition in a loop.
		_c.wait(ul);
		ul.release();
	}
	/** Returns false on time-out. */
	bool wait_for(Mutex& m, std::chrono::microseconds us)
	{
		std::unique_lock<std::mutex> ul(m._m, std::adopt_lock);
		bool r = _c.wait_for(ul, us) == std::cv_status::no_timeout;
		ul.release();
		return r;
	}

private:
	std::condition_variable _c;
};

/** A readers-writer lock. */
class RWLock
{
public:
	void reader_lock() { _m.lock_shared(); }
	void reader_unlock() { _m.unlock_shared(); }
	void writer_lock() { _m.lock(); }
	void writer_unlock() { _m.unlock(); }
	bool reader_trylock() { return _m.try_lock_shared(); }
	bool writer_trylock() { return _m.try_lock(); }

	class ReaderLock
	{
	public:
		explicit ReaderLock(RWLock& l) : _l(l) { _l.reader_lock(); }
		~ReaderLock() { _l.reader_unlock(); }
		ReaderLock(const ReaderLock&) = delete;
		ReaderLock& operator=(const ReaderLock&) = delete;

	private:
		RWLock& _l;
	};
	class WriterLock
	{
	public:
		// A thread holding a ReaderLock on the same RWLock must drop it first: shared_mutex cannot
		// upgrade.
		explicit WriterLock(RWLock& l) : _l(l) { _l.writer_lock(); }
		~WriterLock() { _l.writer_unlock(); }
		WriterLock(const WriterLock&) = delete;
		WriterLock& operator=(const WriterLock&) = delete;

	private:
		RWLock& _l;
	};

private:
	std::shared_mutex _m;
};

} // namespace ZELT
