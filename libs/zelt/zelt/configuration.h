#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "zelt/signals.h"
#include "zelt/stateful.h"
#include "zelt/string_convert.h"
#include "zelt/xml.h"

namespace ZELT {

/** One named option of a configuration, seen without its type.
 *
 *  In a section element an option is a child element "Option" with the properties "name"
 *  (the key) and "value" (the text form):  <Option name="font-scale" value="1.5"/>
 */
class ConfigVariableBase
{
public:
	explicit ConfigVariableBase(const std::string& key) : _name(key) {}
	virtual ~ConfigVariableBase() = default;

	const std::string& name() const { return _name; }

	virtual std::string get_as_string() const = 0;
	/** Converts and stores @p s without comparing or notifying; false when @p s is not a
	 *  valid text of the type (the value then stays). */
	virtual bool set_from_string(const std::string& s) = 0;

	/** Appends this option's element to @p node. */
	void add_to_node(XMLNode& node) const;
	/** Appends it only when the text form differs from @p default_text. */
	void add_to_node_if_modified(XMLNode& node, const std::string& default_text) const;
	/** Reads the option's element from @p node (the last one when there are several).
	 *  Returns true exactly when an element was found and the value changed. A value that
	 *  does not convert is reported on ZELT::warning and changes nothing. */
	bool set_from_node(const XMLNode& node);

	/** Hooks of `set`: notify() after a change, miss() when the value was already set.
	 *  They count calls (for diagnostics) and can be overridden. */
	virtual void notify() { ++_notifications; }
	virtual void miss() { ++_misses; }

	unsigned int notifications() const { return _notifications; }
	unsigned int misses() const { return _misses; }

	/** Text of the element found for this option in @p node, if any. */
	static const XMLNode* find_option_node(const XMLNode& node, const std::string& key);

protected:
	std::string _name;
	unsigned int _notifications = 0;
	unsigned int _misses = 0;
};

/** An option of value type T (bool, integers, float, double, std::string, enumerations
 *  registered with EnumWriter, or any type with ZELT::to_string / ZELT::string_to). */
template <typename T>
class ConfigVariable : public ConfigVariableBase
{
public:
	explicit ConfigVariable(const std::string& key) : ConfigVariableBase(key), _value() {}
	ConfigVariable(const std::string& key, const T& dflt) : ConfigVariableBase(key), _value(dflt) {}

	const T& get() const { return _value; }

	/** Stores @p v and calls notify(); when @p v equals the current value, calls miss()
	 *  and returns false. */
	virtual bool set(const T& v)
	{
		if (v == _value) {
			miss();
			return false;
		}
		_value = v;
		notify();
		return true;
	}

	std::string get_as_string() const override { return ZELT::to_string(_value); }

	bool set_from_string(const std::string& s) override
	{
		T v(_value);
		if (!ZELT::string_to(s, v)) {
			return false;
		}
		_value = v;
		return true;
	}

	operator const T&() const { return _value; }

protected:
	T _value;
};

/** An option whose stored value is a function of the set value (for example a path list
 *  cleaned up on every set): `mutator` runs on every set and on reading from text. */
template <typename T>
class ConfigVariableWithMutation : public ConfigVariable<T>
{
public:
	ConfigVariableWithMutation(const std::string& key, const T& dflt, std::function<T(const T&)> mutator)
	    : ConfigVariable<T>(key, mutator ? mutator(dflt) : dflt), _mutator(std::move(mutator))
	{
	}

	bool set(const T& v) override { return ConfigVariable<T>::set(_mutator ? _mutator(v) : v); }

	bool set_from_string(const std::string& s) override
	{
		T v(this->_value);
		if (!ZELT::string_to(s, v)) {
			return false;
		}
		this->_value = _mutator ? _mutator(v) : v;
		return true;
	}

private:
	std::function<T(const T&)> _mutator;
};

/** Base of the program's configurations (engine, session, GUI options).
 *
 *  Also holds the process-wide table of search keywords of options (key -> keywords),
 *  used by preference searches. */
class Configuration : public Stateful
{
public:
	typedef std::map<std::string, std::vector<std::string>> Metadata;

	Configuration() = default;
	~Configuration() override = default;

	/** Calls @p f with the key of every option. */
	virtual void map_parameters(std::function<void(std::string)>& f) = 0;
	/** A new section element @p which holding the options of that section (caller owns). */
	virtual XMLNode* get_variables(const std::string& which) const = 0;
	/** Reads options from a section element. */
	virtual void set_variables(const XMLNode& node) = 0;

	/** Emitted with an option's key when it changes (by configurations that use it). */
	Signal<void(std::string)> ParameterChanged;

	/** Keyword table: one entry per key, sorted by key. Adding an existing key keeps the
	 *  first list. */
	static Metadata all_metadata;
	/** The keywords of @p key, or null. */
	static const std::vector<std::string>* get_metadata(const std::string& key);
	/** Adds @p keywords for @p key unless the key has some already; true when added. */
	static bool add_metadata(const std::string& key, const std::vector<std::string>& keywords);
};

} // namespace ZELT
