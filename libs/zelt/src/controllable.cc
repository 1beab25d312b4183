/*
 * Base for values that can be moved on a 0 to 1 interface scale, saved as XML and found by ID.
 * Constructor and destructor keep a registry of raw pointers under one mutex, which by_id()
 * searches to give out shared pointers. get_interface() and set_interface() go through the two
 * conversion methods, which share the range from lower() to upper().
 */
#include "zelt/controllable.h"

#include <algorithm>
#include <cmath>

#include "zelt/string_convert.h"

namespace ZELT {

Signal<void(std::weak_ptr<Controllable>)> Controllable::StartLearning;
Signal<void(std::weak_ptr<Controllable>)> Controllable::StopLearning;
Signal<void(std::weak_ptr<Controllable>)> Controllable::GUIFocusChanged;
Signal<void(std::weak_ptr<Controllable>)> Controllable::ControlTouched;
std::mutex Controllable::_registry_lock;
std::set<Controllable*> Controllable::_registry;

Controllable::Controllable(const std::string& name, Flag f) : _name(name), _flags(f), _touching(false)
{
	std::lock_guard<std::mutex> lm(_registry_lock);
	_registry.insert(this);
}

Controllable::~Controllable()
{
	std::lock_guard<std::mutex> lm(_registry_lock);
	_registry.erase(this);
}

// Linear here, whatever the second argument: with a range of -20 to 20, the value 10 gives 30 / 40
// = 0.75, and interface_to_internal() turns 0.75 back into -20 + 30 = 10.
double
Controllable::internal_to_interface(double value, bool) const
{
	double lo = lower(), hi = upper();
	// An empty range would divide by zero.
	if (hi == lo) {
		return 0.0;
	}
	return std::max(0.0, std::min(1.0, (value - lo) / (hi - lo)));
}

double
Controllable::interface_to_internal(double fraction, bool) const
{
	double lo = lower(), hi = upper();
	fraction = std::max(0.0, std::min(1.0, fraction));
	return lo + fraction * (hi - lo);
}

float
Controllable::get_interface(bool rotary) const
{
	return static_cast<float>(internal_to_interface(get_value(), rotary));
}

void
Controllable::set_interface(float fraction, bool rotary, GroupControlDisposition gcd)
{
	fraction = std::max(0.0f, std::min(1.0f, fraction));
	set_value(interface_to_internal(fraction, rotary), gcd);
}

std::string
Controllable::get_user_string() const
{
	char buf[64];
	snprintf(buf, sizeof(buf), "%.2f", get_value());
	return buf;
}

bool
Controllable::set_name(const std::string& n)
{
	_name = n;
	return true;
}

void
Controllable::set_flags(Flag f)
{
	_flags = f;
}

void
Controllable::set_flag(Flag f)
{
	_flags = static_cast<Flag>(static_cast<int>(_flags) | static_cast<int>(f));
}

void
Controllable::clear_flag(Flag f)
{
	_flags = static_cast<Flag>(static_cast<int>(_flags) & ~static_cast<int>(f));
}

XMLNode&
Controllable::get_state() const
{
	XMLNode* node = new XMLNode("Controllable");
	node->set_property("name", _name);
	node->set_property("id", id().to_s());
	node->set_property("flags", static_cast<int32_t>(_flags));
	node->set_property("value", get_save_value());
	return *node;
}

int
Controllable::set_state(const XMLNode& node, int)
{
	Stateful::save_extra_xml(node);
	set_id(node);
	std::string n;
	// A name or flags missing from the node leave the present ones in place.
	if (node.get_property("name", n)) {
		_name = n;
	}
	int32_t f;
	if (node.get_property("flags", f)) {
		_flags = static_cast<Flag>(f);
	}
	return 0;
}

// The lock keeps a listed object from finishing its destructor during the search. One that no
// shared pointer owns, or whose last one is gone, makes shared_from_this() throw, and the result
// is empty.
std::shared_ptr<Controllable>
Controllable::by_id(const ID& id)
{
	std::lock_guard<std::mutex> lm(_registry_lock);
	for (auto* c : _registry) {
		if (c->id() == id) {
			try {
				return c->shared_from_this();
			} catch (const std::bad_weak_ptr&) {
				return std::shared_ptr<Controllable>();
			}
		}
	}
	return std::shared_ptr<Controllable>();
}

// A copy made under the lock; its pointers do not keep the objects alive.
std::set<Controllable*>
Controllable::registered_controllables()
{
	std::lock_guard<std::mutex> lm(_registry_lock);
	return _registry;
}

} // namespace ZELT
