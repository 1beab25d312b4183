/*
 * Keeps a directly set value beside an optional automation list, reads from the list only on
 * request and when it has points, and passes the list's Dirty signal on through a connection
 * renewed whenever the list is exchanged.
 */
#include "noktal/control.h"

namespace Noktal {

Control::Control(const Parameter& parameter, const ParameterDescriptor& desc, std::shared_ptr<ControlList> list)
    : _parameter(parameter), _desc(desc), _user_value(desc.normal), _list(std::move(list))
{
	connect_list();
}

Control::~Control() {}

void
Control::connect_list()
{
	// Dropped first, so that a replaced list no longer calls into this object.
	_list_marked_dirty_connection.disconnect();
	if (_list) {
		_list->Dirty.connect_same_thread(_list_marked_dirty_connection, [this]() { list_marked_dirty(); });
	}
}

void
Control::set_double(double val, const Temporal::timepos_t& when, bool to_list)
{
	val = _desc.clamp(val);
	_user_value.store(val, std::memory_order_relaxed);
	if (to_list && _list) {
		_list->fast_simple_add(when, val);
	}
}

double
Control::get_double(bool from_list, const Temporal::timepos_t& when) const
{
	if (from_list && _list && !_list->empty()) {
		return _list->eval(when);
	}
	return _user_value.load(std::memory_order_relaxed);
}

void
Control::set_list(std::shared_ptr<ControlList> list)
{
	_list = std::move(list);
	connect_list();
	ListMarkedDirty();
}

} // namespace Noktal
