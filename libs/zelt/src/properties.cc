/*
 * Gives property names numeric ids and manages lists of property objects keyed by those ids. In
 * the registry an id is the index of its name in names, while ids maps the name back; both change
 * together under one mutex. A PropertyList deletes its properties when _property_owner is set.
 */
#include "zelt/properties.h"

#include <mutex>
#include <unordered_map>

namespace ZELT {

namespace {
struct PropertyRegistry
{
	std::mutex mutex;
	std::unordered_map<std::string, PropertyID> ids;
	std::vector<std::string> names{std::string()}; /* id 0 has no name */
};

PropertyRegistry&
registry()
{
	// Never deleted, so destructors that run at exit can still use it.
	static PropertyRegistry* r = new PropertyRegistry; /* used by static initialisers */
	return *r;
}
} // namespace

PropertyID
property_id(const char* name)
{
	if (!name || !*name) {
		return 0;
	}
	PropertyRegistry& r = registry();
	std::lock_guard<std::mutex> lm(r.mutex);
	auto i = r.ids.find(name);
	if (i != r.ids.end()) {
		return i->second;
	}
	// The empty entry occupies index 0, so the first name registered gets 1 and the next 2.
	PropertyID id = static_cast<PropertyID>(r.names.size());
	r.names.push_back(name);
	r.ids[name] = id;
	return id;
}

// Unlike property_id this does not register an unknown name; it returns 0.
PropertyID
find_property_id(const char* name)
{
	if (!name) {
		return 0;
	}
	PropertyRegistry& r = registry();
	std::lock_guard<std::mutex> lm(r.mutex);
	auto i = r.ids.find(name);
	return i == r.ids.end() ? 0 : i->second;
}

const char*
property_name(PropertyID id)
{
	PropertyRegistry& r = registry();
	std::lock_guard<std::mutex> lm(r.mutex);
	if (id >= r.names.size()) {
		return "";
	}
	/* names are never removed and the vector's strings keep their buffers when it grows
	 * (std::string moves keep heap buffers; short names are copied, so hand out a stable
	 * pointer from the map's key instead) */
	return r.ids.find(r.names[id])->first.c_str();
}

// One shared id is enough: {1, 2} contains {2, 3}. An empty other gives false.
bool
PropertyChange::contains(const PropertyChange& other) const
{
	for (auto id : other) {
		if (find(id) != end()) {
			return true;
		}
	}
	return false;
}

// The copy owns its clones, whether or not other owns its properties.
PropertyList::PropertyList(const PropertyList& other) : std::map<PropertyID, PropertyBase*>(), _property_owner(true)
{
	for (auto const& p : other) {
		insert(value_type(p.first, p.second->clone()));
	}
}

PropertyList&
PropertyList::operator=(const PropertyList& other)
{
	// Assigning a list to itself would otherwise delete the properties before they could be
	// cloned.
	if (&other == this) {
		return *this;
	}
	if (_property_owner) {
		for (auto& p : *this) {
			delete p.second;
		}
	}
	clear();
	_property_owner = true;
	for (auto const& p : other) {
		insert(value_type(p.first, p.second->clone()));
	}
	return *this;
}

PropertyList::~PropertyList()
{
	if (_property_owner) {
		for (auto& p : *this) {
			delete p.second;
		}
	}
}

bool
PropertyList::add(PropertyBase* p)
{
	if (!p) {
		return false;
	}
	// The first property with a given id stays. An owning list deletes the rejected one, so the
	// caller must not use p after such a failure.
	if (!insert(value_type(p->property_id(), p)).second) {
		if (_property_owner) {
			delete p;
		}
		return false;
	}
	return true;
}

PropertyBase*
PropertyList::property(PropertyID pid) const
{
	auto i = find(pid);
	return i == end() ? nullptr : i->second;
}

void
PropertyList::get_changes_as_xml(XMLNode* changes) const
{
	for (auto const& p : *this) {
		p.second->get_changes_as_xml(changes);
	}
}

void
PropertyList::invert()
{
	for (auto& p : *this) {
		p.second->invert();
	}
}

PropertyChange
PropertyList::ids() const
{
	PropertyChange pc;
	for (auto const& p : *this) {
		pc.add(p.first);
	}
	return pc;
}

bool
OwnedPropertyList::add(PropertyBase& p)
{
	// A duplicate id is refused without deleting p, which was passed by reference.
	return insert(value_type(p.property_id(), &p)).second;
}

} // namespace ZELT
