/*
 * Holds the event loop pointer of each thread and the reference-counted records that tell whether
 * a sigc::trackable still exists. invalidator() creates a record on first use and hooks into the
 * trackable's destruction, where trackable_going_away() removes the record from the shared map and
 * marks it invalid. The map has its own mutex, while the records rely on atomics.
 */
#include "zelt/event_loop.h"

#include <map>
#include <mutex>

#include <sigc++/trackable.h>

namespace ZELT {

EventLoop::InvalidationRecord::InvalidationRecord(const char* file, int line)
    : _valid(true), _refs(1), _file(file), _line(line)
{
}

void
EventLoop::InvalidationRecord::invalidate()
{
	_valid.store(false, std::memory_order_release);
	// Gives up the reference the record was created with, so this may delete it; call it once, and
	// don't touch the record afterwards without a reference of your own.
	unref();
}

void
EventLoop::InvalidationRecord::ref()
{
	_refs.fetch_add(1, std::memory_order_relaxed);
}

void
EventLoop::InvalidationRecord::unref()
{
	if (_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
		delete this;
	}
}

namespace {
thread_local EventLoop* thread_event_loop = nullptr;

/* one record per trackable, invalidated when the trackable goes */
std::mutex& trackable_records_mutex()
{
	static std::mutex m;
	return m;
}
std::map<const sigc::trackable*, EventLoop::InvalidationRecord*>& trackable_records()
{
	static std::map<const sigc::trackable*, EventLoop::InvalidationRecord*> m;
	return m;
}

void* trackable_going_away(void* data)
{
	const sigc::trackable* t = static_cast<const sigc::trackable*>(data);
	EventLoop::InvalidationRecord* ir = nullptr;
	{
		std::lock_guard<std::mutex> lm(trackable_records_mutex());
		auto i = trackable_records().find(t);
		if (i != trackable_records().end()) {
			ir = i->second;
			trackable_records().erase(i);
		}
	}
	// Done outside the lock, as the record has already left the map. A new trackable at the same
	// address therefore gets a new record.
	if (ir) {
		ir->invalidate();
	}
	return nullptr;
}
} // namespace

EventLoop::EventLoop(const std::string& name) : _name(name) {}

EventLoop::~EventLoop()
{
	if (thread_event_loop == this) {
		thread_event_loop = nullptr;
	}
}

EventLoop*
EventLoop::get_event_loop_for_thread()
{
	return thread_event_loop;
}

void
EventLoop::set_event_loop_for_thread(EventLoop* loop)
{
	thread_event_loop = loop;
}

EventLoop::InvalidationRecord*
invalidator(const sigc::trackable& obj, const char* file, int line)
{
	std::lock_guard<std::mutex> lm(trackable_records_mutex());
	auto& records = trackable_records();
	auto i = records.find(&obj);
	if (i != records.end()) {
		// A trackable has one record, which keeps the file and line of the first call. No
		// reference is added here, so a caller that keeps the pointer must ref() it.
		return i->second;
	}
	EventLoop::InvalidationRecord* ir = new EventLoop::InvalidationRecord(file, line);
	records[&obj] = ir;
	obj.add_destroy_notify_callback(const_cast<sigc::trackable*>(&obj), trackable_going_away);
	return ir;
}

} // namespace ZELT
