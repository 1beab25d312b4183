/*
 * Keeps one control per parameter in a mutex-guarded map, making missing ones on demand through a
 * factory. Each stored control is paired with a connection under the same key, which turns a dirty
 * mark on its list into a set-wide hook call and a per-parameter signal. The two maps must
 * therefore change together, under the lock once the set is shared.
 */
#include "noktal/control_set.h"

namespace Noktal {

ControlSet::ControlSet() {}

ControlSet::ControlSet(const ControlSet& other)
{
	// Only the source needs locking, since no other thread can see the new set yet.
	std::lock_guard<std::mutex> lm(other._control_lock);
	for (const auto& c : other._controls) {
		std::shared_ptr<ControlList> l;
		if (c.second->list()) {
			// The copy gets a list of its own, so later edits do not reach the source; a control
			// without a list stays without one.
			l = c.second->list()->create(c.second->list()->parameter(), c.second->list()->descriptor(), c.second->list()->time_domain());
			*l = *c.second->list();
		}
		auto nc = std::make_shared<Control>(c.first, c.second->descriptor(), l);
		nc->set_double(c.second->user_double());
		_controls[c.first] = nc;
		watch(c.first, nc);
	}
}

ControlSet::~ControlSet()
{
	// The handlers capture this, and a control may outlive the set through a caller's shared_ptr.
	_control_connections.clear();
}

void
ControlSet::watch(const Parameter& p, const std::shared_ptr<Control>& c)
{
	/* replaces (and so drops) the connection of an earlier control of p */
	_control_connections[p] = c->ListMarkedDirty.connect([this, p]() {
		control_list_marked_dirty();
		ControlListChanged(p);
	});
}

std::shared_ptr<Control>
ControlSet::control_factory(const Parameter& param)
{
	ParameterDescriptor desc;
	return std::make_shared<Control>(param, desc, std::make_shared<ControlList>(param, desc, Temporal::AudioTime));
}

void
ControlSet::add_control(std::shared_ptr<Control> c)
{
	if (!c) {
		return;
	}
	const Parameter p = c->parameter();
	std::lock_guard<std::mutex> lm(_control_lock);
	// Overwrites an earlier control of the same parameter, whereas control() keeps the first.
	_controls[p] = c;
	watch(p, c);
}

std::shared_ptr<Control>
ControlSet::control(const Parameter& param, bool create_if_missing)
{
	{
		std::lock_guard<std::mutex> lm(_control_lock);
		auto i = _controls.find(param);
		if (i != _controls.end()) {
			return i->second;
		}
	}
	if (!create_if_missing) {
		return std::shared_ptr<Control>();
	}
	/* made without the lock: a factory may ask this set for other controls */
	std::shared_ptr<Control> c = control_factory(param);
	if (!c) {
		return c;
	}
	/* another thread may have made it meanwhile: the first one stays, and
	 * looking and adding happen under one lock so that no second one can
	 * replace it */
	std::lock_guard<std::mutex> lm(_control_lock);
	auto r = _controls.emplace(param, c);
	if (r.second) {
		watch(param, c);
	}
	return r.first->second;
}

std::shared_ptr<const Control>
ControlSet::control(const Parameter& param) const
{
	std::lock_guard<std::mutex> lm(_control_lock);
	auto i = _controls.find(param);
	return i == _controls.end() ? std::shared_ptr<const Control>() : i->second;
}

void
ControlSet::remove_control(const Parameter& param)
{
	std::lock_guard<std::mutex> lm(_control_lock);
	_controls.erase(param);
	// A removed control that someone still holds must no longer signal through this set.
	_control_connections.erase(param);
}

void
ControlSet::clear_controls()
{
	std::lock_guard<std::mutex> lm(_control_lock);
	for (auto& c : _controls) {
		if (c.second->list()) {
			// Controls stay registered and watched; only their lists are emptied.
			c.second->list()->clear();
		}
	}
}

bool
ControlSet::controls_empty() const
{
	std::lock_guard<std::mutex> lm(_control_lock);
	for (const auto& c : _controls) {
		// Controls without a list count as empty, so the result can be true while the map has
		// entries.
		if (c.second->list() && !c.second->list()->empty()) {
			return false;
		}
	}
	return true;
}

void
ControlSet::what_has_data(std::set<Parameter>& s) const
{
	std::lock_guard<std::mutex> lm(_control_lock);
	for (const auto& c : _controls) {
		if (c.second->list() && !c.second->list()->empty()) {
			s.insert(c.first);
		}
	}
}

} // namespace Noktal
