#pragma once

/* Thread-safe signals.
 *
 *   ZELT::Signal<void (int, std::string const&)> Changed;
 *
 *   // direct: the handler runs in the emitting thread, inside the emission
 *   Changed.connect_same_thread (connections, [this] (int n, std::string const& s) { ... });
 *
 *   // through an event loop: the handler runs later in the loop's thread, and is
 *   // dropped when the receiver's invalidation record has been invalidated
 *   Changed.connect (connections, ZELT::invalidator (*this), std::bind (&Foo::changed, this, _1, _2), gui_loop);
 *
 *   // through an event loop, but at once when emitted in the loop's own thread: the
 *   // receiver sees a change made by its own thread before that thread goes on
 *   Changed.connect_direct_in_loop_thread (connections, ZELT::invalidator (*this), handler, gui_loop);
 *
 *   Changed (3, "three");   // or Changed.emit (3, "three")
 *
 * Emission may happen from any thread. Handlers may connect and disconnect (also
 * themselves) during an emission; a handler disconnected during an emission is not
 * called afterwards. A signal with a non-void result combines the results of its direct
 * handlers (OptionalLastValue by default: std::optional of the last result); handlers
 * connected through an event loop run later and give no result.
 */

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <tuple>
#include <type_traits>
#include <vector>

#include "zelt/event_loop.h"

namespace ZELT {

class SignalBase;

/** One connection between a signal and a handler. Shared between the signal and the
 *  holders of the connection; `disconnect()` may be called from any thread, any number
 *  of times. */
class Connection : public std::enable_shared_from_this<Connection>
{
public:
	Connection(SignalBase* signal, EventLoop::InvalidationRecord* ir);
	~Connection();

	Connection(const Connection&) = delete;
	Connection& operator=(const Connection&) = delete;

	void disconnect();
	bool connected() const { return _connected.load(std::memory_order_acquire); }
	/* the connection was let go by one of its holders (not merely by the end of its
	 * signal): calls already posted for it are dropped */
	bool dropped() const { return _dropped.load(std::memory_order_acquire); }

	EventLoop::InvalidationRecord* invalidation_record() const { return _invalidation_record; }

	/* for SignalBase: the signal is being destroyed */
	void signal_going_away();

private:
	std::mutex _mutex;
	SignalBase* _signal;
	std::atomic<bool> _connected;
	std::atomic<bool> _dropped;
	EventLoop::InvalidationRecord* _invalidation_record;
};

typedef std::shared_ptr<Connection> UnscopedConnection;

/** Holds one connection and disconnects it when destroyed or reassigned. */
class ScopedConnection
{
public:
	ScopedConnection() = default;
	ScopedConnection(UnscopedConnection c) : _c(std::move(c)) {}
	~ScopedConnection() { disconnect(); }

	ScopedConnection(const ScopedConnection&) = delete;
	ScopedConnection& operator=(const ScopedConnection&) = delete;

	ScopedConnection& operator=(UnscopedConnection c)
	{
		if (_c != c) {
			disconnect();
			_c = std::move(c);
		}
		return *this;
	}

	void disconnect()
	{
		if (_c) {
			_c->disconnect();
			_c.reset();
		}
	}

	bool connected() const { return _c && _c->connected(); }
	const UnscopedConnection& the_connection() const { return _c; }

	bool operator==(const UnscopedConnection& other) const { return _c == other; }

private:
	UnscopedConnection _c;
};

/** A set of connections dropped together (by `drop_connections()` or destruction).
 *  Safe to use from several threads. */
class ScopedConnectionList
{
public:
	ScopedConnectionList() = default;
	virtual ~ScopedConnectionList();

	ScopedConnectionList(const ScopedConnectionList&) = delete;
	ScopedConnectionList& operator=(const ScopedConnectionList&) = delete;

	void add_connection(const UnscopedConnection& c);
	void drop_connections();
	size_t size() const;
	bool empty() const { return size() == 0; }

private:
	mutable std::mutex _mutex;
	std::list<UnscopedConnection> _list;
};

/** Common part of every signal: the lock and the disconnection entry point. */
class SignalBase
{
public:
	SignalBase() = default;
	virtual ~SignalBase() = default;

	SignalBase(const SignalBase&) = delete;
	SignalBase& operator=(const SignalBase&) = delete;

	/* called by Connection::disconnect with the connection's own lock held; returns the
	 * slots it replaced, to be let go of once no lock is held (a handler's captured
	 * objects may do anything when they are destroyed) */
	virtual std::shared_ptr<const void> disconnect(const Connection* c) = 0;

protected:
	mutable std::mutex _mutex;
};

/** Combiner of a signal whose handlers return a value: std::optional of the last result
 *  (empty when no direct handler ran). */
template <typename R>
struct OptionalLastValue
{
	typedef std::optional<R> result_type;

	result_type operator()(std::vector<R>& results) const
	{
		if (results.empty()) {
			return result_type();
		}
		return result_type(results.back());
	}
};

template <>
struct OptionalLastValue<void>
{
	typedef void result_type;
};

namespace detail {

template <typename Combiner, typename R>
struct combiner_result
{
	typedef typename Combiner::result_type type;
};
template <typename Combiner>
struct combiner_result<Combiner, void>
{
	typedef void type;
};

/* How an argument travels to an event loop: values and const references are copied
 * (the emitter's object may be gone when the handler runs); non-const references, and
 * const references to types that cannot be copied, stay references (the emitter must
 * keep such objects alive, as with any reference it hands out). */
template <typename A>
struct stored_arg
{
	typedef std::decay_t<A> type;
};
template <typename T>
struct stored_arg<T&>
{
	typedef std::reference_wrapper<T> type;
};
template <typename T>
struct stored_arg<const T&>
{
	typedef typename std::conditional<std::is_copy_constructible<T>::value, T, std::reference_wrapper<const T>>::type type;
};

/* Posts a call of f with the arguments to an event loop; the call checks at run time
 * that no holder dropped the connection meanwhile. A call posted before its signal
 * goes still runs: an object's last signals (DropReferences, Destroyed) are emitted
 * just before it and its signals go, and their receivers must still hear them. The
 * receiver's own end is told by its invalidation record. */
template <typename F, typename... A, typename... P>
void post_to_loop(EventLoop* loop, const std::shared_ptr<Connection>& c, const F& f, P&&... args)
{
	EventLoop::InvalidationRecord* ir = c->invalidation_record();
	if (ir && !ir->valid()) {
		return;
	}
	loop->call_slot(ir, [c, f, t = std::tuple<typename stored_arg<A>::type...>(std::forward<P>(args)...)]() mutable {
		if (!c->dropped()) {
			std::apply(f, std::move(t));
		}
	});
}

} // namespace detail

template <typename Combiner, typename Sig>
class SignalWithCombiner;

template <typename Combiner, typename R, typename... A>
class SignalWithCombiner<Combiner, R(A...)> : public SignalBase
{
public:
	typedef std::function<R(A...)> slot_function_type;
	typedef typename detail::combiner_result<Combiner, R>::type result_type;

	/* (no slot list until the first connection: most signals never get one) */
	SignalWithCombiner() : _count(0) {}

	~SignalWithCombiner() override
	{
		Slots s;
		{
			std::lock_guard<std::mutex> lm(_mutex);
			s = slots_locked();
			_slots.reset();
			_count.store(0, std::memory_order_release);
		}
		/* outside our lock: Connection::disconnect takes the connection's lock first */
		for (auto const& e : s) {
			e.connection->signal_going_away();
		}
	}

	/** Direct connection; the caller keeps (or drops) the returned connection. */
	UnscopedConnection connect(const slot_function_type& f) { return add(f, nullptr, nullptr); }

	void connect_same_thread(ScopedConnection& c, const slot_function_type& f) { c = add(f, nullptr, nullptr); }
	void connect_same_thread(ScopedConnectionList& l, const slot_function_type& f) { l.add_connection(add(f, nullptr, nullptr)); }

	/** Connection through @p loop (direct when @p loop is null): the handler runs later in
	 *  the loop's thread, unless @p ir is invalidated or the connection dropped by then. */
	UnscopedConnection connect(EventLoop::InvalidationRecord* ir, const slot_function_type& f, EventLoop* loop)
	{
		return add(f, ir, loop);
	}
	void connect(ScopedConnection& c, EventLoop::InvalidationRecord* ir, const slot_function_type& f, EventLoop* loop)
	{
		c = add(f, ir, loop);
	}
	void connect(ScopedConnectionList& l, EventLoop::InvalidationRecord* ir, const slot_function_type& f, EventLoop* loop)
	{
		l.add_connection(add(f, ir, loop));
	}

	/** Connection through @p loop that does not wait for the loop when it need not: an
	 *  emission in the loop's own thread (`EventLoop::caller_is_self`) calls the handler at
	 *  once, inside the emission, as a direct handler; an emission in any other thread posts
	 *  the call as `connect` does. Either way the handler is not called once @p ir is
	 *  invalidated or the connection dropped. A handler that emits the signal again in the
	 *  loop's thread is called again inside its own run: guard it if that matters. */
	UnscopedConnection connect_direct_in_loop_thread(EventLoop::InvalidationRecord* ir, const slot_function_type& f, EventLoop* loop)
	{
		return add(f, ir, loop, true);
	}
	void connect_direct_in_loop_thread(ScopedConnection& c, EventLoop::InvalidationRecord* ir, const slot_function_type& f, EventLoop* loop)
	{
		c = add(f, ir, loop, true);
	}
	void connect_direct_in_loop_thread(ScopedConnectionList& l, EventLoop::InvalidationRecord* ir, const slot_function_type& f, EventLoop* loop)
	{
		l.add_connection(add(f, ir, loop, true));
	}

	/** Emits the signal. Safe from any thread. */
	result_type operator()(A... args)
	{
		if (_count.load(std::memory_order_acquire) == 0) {
			if constexpr (std::is_void<R>::value) {
				return;
			} else if constexpr (std::is_same<Combiner, OptionalLastValue<R>>::value) {
				return std::optional<R>();
			} else {
				std::vector<R> none;
				return Combiner()(none);
			}
		}
		Slots s;
		{
			std::lock_guard<std::mutex> lm(_mutex);
			s = slots_locked();
		}
		if constexpr (std::is_void<R>::value) {
			for (auto const& e : s) {
				if (!e.connection->connected()) {
					continue;
				}
				if (posts(e)) {
					detail::post_to_loop<slot_function_type, A...>(e.loop, e.connection, e.function, args...);
				} else if (callable_here(e)) {
					e.function(args...);
				}
			}
		} else if constexpr (std::is_same<Combiner, OptionalLastValue<R>>::value) {
			/* the default: no allocation while emitting */
			std::optional<R> last;
			for (auto const& e : s) {
				if (!e.connection->connected()) {
					continue;
				}
				if (posts(e)) {
					detail::post_to_loop<slot_function_type, A...>(e.loop, e.connection, e.function, args...);
				} else if (callable_here(e)) {
					last.emplace(e.function(args...));
				}
			}
			return last;
		} else {
			std::vector<R> results;
			for (auto const& e : s) {
				if (!e.connection->connected()) {
					continue;
				}
				if (posts(e)) {
					detail::post_to_loop<slot_function_type, A...>(e.loop, e.connection, e.function, args...);
				} else if (callable_here(e)) {
					results.push_back(e.function(args...));
				}
			}
			return Combiner()(results);
		}
	}

	result_type emit(A... args) { return (*this)(args...); }

	bool empty() const { return _count.load(std::memory_order_acquire) == 0; }
	size_t size() const { return _count.load(std::memory_order_acquire); }

	std::shared_ptr<const void> disconnect(const Connection* c) override
	{
		/* the new list is built without the lock, so that emitters never wait for an
		 * allocation; retried if the list changed meanwhile */
		for (;;) {
			Slots cur;
			{
				std::lock_guard<std::mutex> lm(_mutex);
				cur = slots_locked();
			}
			if (!cur.block) {
				return nullptr;
			}
			auto n = std::make_shared<SlotBlock>(cur.size);
			for (auto const& e : cur) {
				if (e.connection.get() != c) {
					n->append(Entry(e));
				}
			}
			std::lock_guard<std::mutex> lm(_mutex);
			if (_slots != cur.block || _slots->size != cur.size) {
				continue;
			}
			_count.store(n->size, std::memory_order_release);
			_slots = n;
			return cur.block;
		}
	}

private:
	struct Entry
	{
		std::shared_ptr<Connection> connection;
		slot_function_type function;
		EventLoop* loop;
		/* called at once when emitted in the loop's own thread */
		bool direct_in_loop_thread;
	};

	/* The slots, appended in place: an emitter reads the entries that were there
	 * when it took the list (its `size`), and a connection made meanwhile goes
	 * in a slot beyond those, so connecting copies nothing until the block is
	 * full (then into one twice its size). A disconnection makes a new block
	 * without the entry; emitters holding the old one still see it, and skip
	 * it by its connection's flag. Entries never change once made. */
	struct SlotBlock
	{
		explicit SlotBlock(size_t cap) : capacity(std::max<size_t>(cap, 1)), size(0)
		{
			data = std::allocator<Entry>().allocate(capacity);
		}
		~SlotBlock()
		{
			for (size_t i = 0; i < size; ++i) {
				data[i].~Entry();
			}
			std::allocator<Entry>().deallocate(data, capacity);
		}
		SlotBlock(const SlotBlock&) = delete;
		SlotBlock& operator=(const SlotBlock&) = delete;

		/* (with room left; under the signal's lock once the block is shared) */
		void append(Entry&& e)
		{
			new (&data[size]) Entry(std::move(e));
			++size;
		}

		Entry* data;
		const size_t capacity;
		size_t size;
	};

	/* the entries of one block an emitter may call: those there when taken */
	struct Slots
	{
		std::shared_ptr<const SlotBlock> block;
		size_t size = 0;
		const Entry* begin() const { return block ? block->data : nullptr; }
		const Entry* end() const { return block ? block->data + size : nullptr; }
	};

	/* with _mutex held */
	Slots slots_locked() const { return Slots{_slots, _slots ? _slots->size : 0}; }

	/* whether an emission in this thread hands the call to the entry's loop */
	static bool posts(const Entry& e) { return e.loop && !(e.direct_in_loop_thread && e.loop->caller_is_self()); }

	/* whether a call in the emitting thread may run: a receiver reached through its loop's
	 * thread is still checked for being alive, as a posted call would be */
	static bool callable_here(const Entry& e)
	{
		EventLoop::InvalidationRecord* ir = e.loop ? e.connection->invalidation_record() : nullptr;
		return !ir || ir->valid();
	}

	UnscopedConnection add(const slot_function_type& f, EventLoop::InvalidationRecord* ir, EventLoop* loop, bool direct_in_loop_thread = false)
	{
		auto c = std::make_shared<Connection>(this, ir);
		/* made before the lock is taken: emitters never wait for an allocation */
		Entry e{c, f, loop, direct_in_loop_thread};
		for (;;) {
			Slots cur;
			{
				std::lock_guard<std::mutex> lm(_mutex);
				if (_slots && _slots->size < _slots->capacity) {
					_slots->append(std::move(e));
					_count.store(_slots->size, std::memory_order_release);
					return c;
				}
				cur = slots_locked();
			}
			/* full (or none yet): a block twice the size, filled without the lock */
			auto n = std::make_shared<SlotBlock>(2 * cur.size);
			for (auto const& old : cur) {
				n->append(Entry(old));
			}
			std::lock_guard<std::mutex> lm(_mutex);
			if (_slots != cur.block || (_slots && _slots->size != cur.size)) {
				continue;
			}
			n->append(std::move(e));
			_count.store(n->size, std::memory_order_release);
			_slots = n;
			return c;
		}
	}

	/* replaced on growth and disconnection; appended to in place under _mutex */
	std::shared_ptr<SlotBlock> _slots;
	std::atomic<size_t> _count;
};

template <typename Sig>
class Signal;

/** A signal with the default combiner. */
template <typename R, typename... A>
class Signal<R(A...)> : public SignalWithCombiner<OptionalLastValue<R>, R(A...)>
{
};

} // namespace ZELT
