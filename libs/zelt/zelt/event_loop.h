#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace sigc {
class trackable;
}

namespace ZELT {

/** The interface through which work is handed to a thread that runs an event loop.
 *
 *  A signal connected "through an event loop" does not call its handler in the emitting
 *  thread: it posts the call with `call_slot`, and the loop's own thread runs it later.
 *  An InvalidationRecord ties such posted calls to the lifetime of the receiving object:
 *  once the record is invalidated (the receiver is gone), calls that are still queued are
 *  dropped instead of run.
 */
class EventLoop
{
public:
	/** Lifetime token of a receiver.
	 *
	 *  Reference counted: the receiver holds one reference (given up by `invalidate()`),
	 *  every connection made with the record and every queued call hold one each. The
	 *  record deletes itself when the last reference goes, so a queued call can always
	 *  look at it safely. Create one with `new` (or use `ZELT::invalidator`), never on the
	 *  stack.
	 */
	class InvalidationRecord
	{
	public:
		explicit InvalidationRecord(const char* file = nullptr, int line = 0);

		/** The receiver is gone: queued calls are dropped from now on. Gives up the
		 *  receiver's reference. Call once. */
		void invalidate();
		bool valid() const { return _valid.load(std::memory_order_acquire); }

		void ref();
		void unref();
		int use_count() const { return _refs.load(std::memory_order_acquire); }

		const char* file() const { return _file; }
		int line() const { return _line; }

	private:
		~InvalidationRecord() = default;
		std::atomic<bool> _valid;
		std::atomic<int> _refs;
		const char* _file;
		int _line;
	};

	explicit EventLoop(const std::string& name);
	virtual ~EventLoop();

	EventLoop(const EventLoop&) = delete;
	EventLoop& operator=(const EventLoop&) = delete;

	/** Queue @p f to run in this loop's thread. It is dropped without running when @p ir
	 *  (may be null) has been invalidated by then. Returns false if the loop could not take
	 *  the call (it is shutting down). Safe to call from any thread. */
	virtual bool call_slot(InvalidationRecord* ir, const std::function<void()>& f) = 0;

	const std::string& event_loop_name() const { return _name; }

	/** Whether the calling thread is the one that runs this loop. By default: the loop is
	 *  the one registered for the calling thread (`set_event_loop_for_thread`). */
	virtual bool caller_is_self() const { return get_event_loop_for_thread() == this; }

	/** The loop registered as the calling thread's own loop (null if none). */
	static EventLoop* get_event_loop_for_thread();
	static void set_event_loop_for_thread(EventLoop*);

private:
	std::string _name;
};

/** The invalidation record of a sigc::trackable (every gtkmm object is one): created on
 *  first use, one per object, invalidated when the object is destroyed. The record keeps
 *  the source position of its first request for diagnostics. Call from the thread that
 *  owns the object. */
EventLoop::InvalidationRecord* invalidator(const sigc::trackable& obj,
                                           const char* file = __builtin_FILE(),
                                           int line = __builtin_LINE());

/** Spelled-out "no invalidation record": the receiver outlives every emission. */
constexpr EventLoop::InvalidationRecord* MISSING_INVALIDATOR = nullptr;

} // namespace ZELT
