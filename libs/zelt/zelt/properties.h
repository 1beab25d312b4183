#pragma once

/* Named, typed properties of stateful objects, with change tracking.
 *
 *   namespace Properties { extern ZELT::PropertyDescriptor<std::string> name; }
 *   ZELT::PropertyDescriptor<std::string> Properties::name ("name");   // one id per name
 *
 *   class Thing : public ZELT::Stateful {
 *       ZELT::Property<std::string> _name;
 *   public:
 *       Thing () : _name (Properties::name, "untitled") { add_property (_name); }
 *       void set_name (std::string const& n) { _name = n; send_change (Properties::name); }
 *   };
 *
 * A property remembers its value from the last `clear_changes()`; `changed()` tells whether
 * it differs now, and the (old, new) pair travels in a PropertyList into diff commands.
 * Text forms come from ZELT::to_string / ZELT::string_to (specialise them for own types).
 */

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "zelt/string_convert.h"
#include "zelt/xml.h"

namespace ZELT {

class Command;
class PropertyList;

typedef uint32_t PropertyID;

/** The id of the property called @p name (registered on first use; ids start at 1). */
PropertyID property_id(const char* name);
/** The id of @p name if registered, else 0. */
PropertyID find_property_id(const char* name);
/** The name of @p id ("" for an unknown id). */
const char* property_name(PropertyID id);

/** Typed handle of a property id. */
template <typename T>
struct PropertyDescriptor
{
	typedef T value_type;

	PropertyDescriptor() : property_id(0) {}
	explicit PropertyDescriptor(PropertyID pid) : property_id(pid) {}
	explicit PropertyDescriptor(const char* name) : property_id(ZELT::property_id(name)) {}

	PropertyID property_id;
};

/** A set of property ids: what changed. */
class PropertyChange : public std::set<PropertyID>
{
public:
	PropertyChange() = default;
	PropertyChange(PropertyID pid) { insert(pid); }
	template <typename T>
	PropertyChange(PropertyDescriptor<T> p)
	{
		insert(p.property_id);
	}

	template <typename T>
	PropertyChange& operator=(PropertyDescriptor<T> p)
	{
		clear();
		insert(p.property_id);
		return *this;
	}

	bool contains(PropertyID pid) const { return find(pid) != end(); }
	template <typename T>
	bool contains(PropertyDescriptor<T> p) const
	{
		return contains(p.property_id);
	}
	/** True when the two sets have an id in common. */
	bool contains(const PropertyChange& other) const;

	void add(PropertyID pid) { insert(pid); }
	void add(const PropertyChange& other) { insert(other.begin(), other.end()); }
	template <typename T>
	void add(PropertyDescriptor<T> p)
	{
		insert(p.property_id);
	}
};

/** Untyped interface of a property. */
class PropertyBase
{
public:
	explicit PropertyBase(PropertyID pid) : _property_id(pid) {}
	virtual ~PropertyBase() = default;

	PropertyID property_id() const { return _property_id; }
	const char* property_name() const { return ZELT::property_name(_property_id); }
	bool operator==(PropertyID pid) const { return _property_id == pid; }

	virtual PropertyBase* clone() const = 0;

	/** Forgets the remembered value: the current value becomes the reference. */
	virtual void clear_changes() = 0;
	virtual bool changed() const = 0;
	/** Swaps remembered and current value (a diff read backwards). */
	virtual void invert() = 0;

	/** Adds a child named after the property, with "from" and "to" values. */
	virtual void get_changes_as_xml(XMLNode* changes) const = 0;
	/** Adds a copy holding (old, new) to @p changes when changed. */
	virtual void get_changes_as_properties(PropertyList& changes, Command* cmd) const = 0;

	/** Writes the current value as a property of @p node. */
	virtual void get_value(XMLNode& node) const = 0;
	/** Reads the value from @p node's property of the same name; true when it changed. */
	virtual bool set_value(const XMLNode& node) = 0;
	/** A copy holding the (from, to) pair of the child named after this property in
	 *  @p changes (as written by get_changes_as_xml), or null. */
	virtual PropertyBase* clone_from_xml(const XMLNode& changes) const = 0;

	/** Takes over the current value of @p other (a property of the same type). */
	virtual void apply_change(const PropertyBase* other) = 0;

	/** For properties that own stateful objects (lists of regions, ...). */
	virtual void clear_owned_changes() {}
	virtual void rdiff(std::vector<Command*>&) const {}

protected:
	PropertyID _property_id;
};

/** A property of value type T, with the value remembered at the last clear_changes(). */
template <typename T>
class PropertyTemplate : public PropertyBase
{
public:
	PropertyTemplate(PropertyDescriptor<T> p, const T& v) : PropertyBase(p.property_id), _have_old(false), _current(v), _old() {}
	PropertyTemplate(PropertyDescriptor<T> p, const T& o, const T& c)
	    : PropertyBase(p.property_id), _have_old(true), _current(c), _old(o)
	{
	}
	/** Same value as @p other but a property of its own (no remembered change). */
	PropertyTemplate(PropertyDescriptor<T> p, const PropertyTemplate<T>& other)
	    : PropertyBase(p.property_id), _have_old(false), _current(other._current), _old()
	{
	}

	PropertyTemplate<T>& operator=(const T& v)
	{
		set(v);
		return *this;
	}
	PropertyTemplate<T>& operator=(const PropertyTemplate<T>& other)
	{
		if (this != &other) {
			set(other._current);
		}
		return *this;
	}

	const T& val() const { return _current; }
	operator const T&() const { return _current; }
	const T& operator*() const { return _current; }
	const T* operator->() const { return &_current; }
	bool operator==(const T& v) const { return _current == v; }
	bool operator!=(const T& v) const { return !(_current == v); }

	/** The value remembered at the last clear_changes (the current one when unchanged). */
	const T& original() const { return _have_old ? _old : _current; }

	void set(const T& v)
	{
		if (v == _current) {
			return;
		}
		if (!_have_old) {
			_old = _current;
			_have_old = true;
		} else if (v == _old) {
			/* back where it started */
			_have_old = false;
		}
		_current = v;
	}

	void clear_changes() override { _have_old = false; }
	bool changed() const override { return _have_old; }
	void invert() override
	{
		if (_have_old) {
			std::swap(_old, _current);
		}
	}

	void get_changes_as_xml(XMLNode* changes) const override
	{
		if (!_have_old || !changes) {
			return;
		}
		XMLNode* c = changes->add_child(property_name());
		c->set_property("from", to_text(_old));
		c->set_property("to", to_text(_current));
	}

	void get_value(XMLNode& node) const override { node.set_property(property_name(), to_text(_current)); }

	bool set_value(const XMLNode& node) override
	{
		const XMLProperty* p = node.property(property_name());
		if (!p) {
			return false;
		}
		T v(_current);
		if (!from_text(p->value(), v)) {
			return false;
		}
		if (v == _current) {
			return false;
		}
		set(v);
		return true;
	}

	void apply_change(const PropertyBase* other) override
	{
		const PropertyTemplate<T>* pt = dynamic_cast<const PropertyTemplate<T>*>(other);
		if (pt) {
			set(pt->val());
		}
	}

protected:
	virtual std::string to_text(const T& v) const { return ZELT::to_string(v); }
	virtual bool from_text(const std::string& s, T& v) const { return ZELT::string_to(s, v); }

	bool _have_old;
	T _current;
	T _old;
};

/** The ordinary property. */
template <typename T>
class Property : public PropertyTemplate<T>
{
public:
	Property(PropertyDescriptor<T> p, const T& v = T()) : PropertyTemplate<T>(p, v) {}
	Property(PropertyDescriptor<T> p, const T& o, const T& c) : PropertyTemplate<T>(p, o, c) {}
	Property(PropertyDescriptor<T> p, const Property<T>& other) : PropertyTemplate<T>(p, other) {}

	Property<T>& operator=(const T& v)
	{
		this->set(v);
		return *this;
	}
	Property<T>& operator=(const Property<T>& other)
	{
		PropertyTemplate<T>::operator=(other);
		return *this;
	}

	Property<T>* clone() const override
	{
		Property<T>* p = new Property<T>(PropertyDescriptor<T>(this->_property_id), this->_current);
		p->_have_old = this->_have_old;
		p->_old = this->_old;
		return p;
	}

	void get_changes_as_properties(PropertyList& changes, Command*) const override;

	PropertyBase* clone_from_xml(const XMLNode& changes) const override
	{
		XMLNode* c = changes.child(this->property_name());
		if (!c) {
			return nullptr;
		}
		const XMLProperty* from = c->property("from");
		const XMLProperty* to = c->property("to");
		T o(this->_current), n(this->_current);
		if (!from || !to || !this->from_text(from->value(), o) || !this->from_text(to->value(), n)) {
			return nullptr;
		}
		return new Property<T>(PropertyDescriptor<T>(this->_property_id), o, n);
	}
};

/** Properties by id. Owns them (deletes them when destroyed); copies are deep. */
class PropertyList : public std::map<PropertyID, PropertyBase*>
{
public:
	PropertyList() : _property_owner(true) {}
	PropertyList(const PropertyList& other);
	PropertyList& operator=(const PropertyList& other);
	virtual ~PropertyList();

	/** Takes ownership of @p p; false (and @p p deleted) when the id is already there. */
	bool add(PropertyBase* p);

	/** A new property of type T holding @p v. */
	template <typename T, typename V>
	bool add(PropertyDescriptor<T> pid, const V& v)
	{
		return add(new Property<T>(pid, static_cast<T>(v)));
	}

	/** The property with id @p pid, or null. */
	PropertyBase* property(PropertyID pid) const;
	template <typename T>
	const PropertyTemplate<T>* property(PropertyDescriptor<T> p) const
	{
		return dynamic_cast<const PropertyTemplate<T>*>(property(p.property_id));
	}

	void get_changes_as_xml(XMLNode* changes) const;
	void invert();
	PropertyChange ids() const;

protected:
	bool _property_owner;
};

/** Non-owning list of an object's own properties (Stateful keeps one). */
class OwnedPropertyList : public PropertyList
{
public:
	OwnedPropertyList() { _property_owner = false; }
	OwnedPropertyList(const OwnedPropertyList&) = delete;
	OwnedPropertyList& operator=(const OwnedPropertyList&) = delete;

	bool add(PropertyBase& p);
};

template <typename T>
void Property<T>::get_changes_as_properties(PropertyList& changes, Command*) const
{
	if (this->_have_old) {
		changes.add(clone());
	}
}

} // namespace ZELT
