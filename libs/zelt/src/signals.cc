#include "zelt/signals.h"

namespace ZELT {

Connection::Connection(SignalBase* signal, EventLoop::InvalidationRecord* ir)
    : _signal(signal), _connected(true), _dropped(false), _invalidation_record(ir)
{
	if (_invalidation_record) {
		_invalidation_record->ref();
	}
}

Connection::~Connection()
{
	if (_invalidation_record) {
		_invalidation_record->unref();
	}
}

void
Connection::disconnect()
{
	/* keep ourselves alive while the signal drops its reference */
	std::shared_ptr<Connection> self;
	try {
		self = shared_from_this();
	} catch (const std::bad_weak_ptr&) {
	}
	/* declared before the lock: the replaced slots go after it is released */
	std::shared_ptr<const void> old_slots;
	std::lock_guard<std::mutex> lm(_mutex);
	_dropped.store(true, std::memory_order_release);
	_connected.store(false, std::memory_order_release);
	if (_signal) {
		SignalBase* s = _signal;
		_signal = nullptr;
		old_slots = s->disconnect(this);
	}
}

void
Connection::signal_going_away()
{
	std::lock_guard<std::mutex> lm(_mutex);
	_connected.store(false, std::memory_order_release);
	_signal = nullptr;
}

ScopedConnectionList::~ScopedConnectionList()
{
	drop_connections();
}

void
ScopedConnectionList::add_connection(const UnscopedConnection& c)
{
	if (!c) {
		return;
	}
	std::lock_guard<std::mutex> lm(_mutex);
	/* forget connections that ended on their own, so that lists that live long and
	 * connect often do not grow; one a posted call still holds stays, so that dropping
	 * the list still stops that call. Looked for each time the list has doubled: a
	 * list that takes thousands (a playlist's regions) is not walked at every add */
	const size_t n = _list.size();
	for (auto i = (n & (n - 1)) == 0 ? _list.begin() : _list.end(); i != _list.end();) {
		if (!(*i)->connected() && i->use_count() == 1) {
			i = _list.erase(i);
		} else {
			++i;
		}
	}
	_list.push_back(c);
}

void
ScopedConnectionList::drop_connections()
{
	std::list<UnscopedConnection> l;
	{
		std::lock_guard<std::mutex> lm(_mutex);
		l.swap(_list);
	}
	for (auto& c : l) {
		c->disconnect();
	}
}

size_t
ScopedConnectionList::size() const
{
	std::lock_guard<std::mutex> lm(_mutex);
	return _list.size();
}

} // namespace ZELT
