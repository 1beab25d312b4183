#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "zelt/configuration.h"
#include "zelt/xml.h"

namespace VELMOR {

/* An option of a configuration: a typed value that keeps the default it was made with. */
template <typename T>
class ConfigOption : public ZELT::ConfigVariable<T>
{
public:
	ConfigOption (std::string const& key, T const& dflt) : ZELT::ConfigVariable<T> (key, dflt), _default (dflt) {}
	T const& default_value () const { return _default; }
	std::string default_as_string () const { return ZELT::to_string (_default); }

private:
	T _default;
};

/* What RCConfiguration and SessionConfiguration share: their options indexed by
 * key, found, read and set in their text form, and written to or read from the
 * "Option" children of a "Config" node. A subclass adds each of its options
 * (add_option) as it is constructed. Not thread-safe: the GUI thread sets
 * options, other threads only read them. */
class IndexedConfiguration : public ZELT::Configuration
{
public:
	/* Calls f with each key in the order the options were added. */
	void map_parameters (std::function<void (std::string)>& f) override;

	/* Every option as an "Option" child of a new "Config" node (the caller owns it). */
	XMLNode& get_variables () const;
	/* The same, with the node named `which`. */
	XMLNode* get_variables (std::string const& which) const override;
	/* Takes the values the node holds; each that changes is announced (announce). */
	void set_variables (XMLNode const&) override;

	ZELT::ConfigVariableBase* find_variable (std::string const& key) const;
	/* Text form of an option by key; false for an unknown key. */
	bool get_option_as_string (std::string const& key, std::string& value) const;
	/* Sets an option from its text form as its setter would (user_set); false for an
	 * unknown key or a text that does not convert. */
	bool set_option_from_string (std::string const& key, std::string const& value);

protected:
	/* Adds an option to the index under its key. */
	void add_option (ZELT::ConfigVariableBase&);

	/* An option changed: listeners hear of it. */
	void announce (std::string const& key);
	/* An option changed because the user set it (its setter or set_option_from_string;
	 * not a file being read): option_set runs between the two steps of announce. */
	void user_set (std::string const& key);
	/* What setting `key` does beyond storing it (an option that sets others). */
	virtual void option_set (std::string const& key) {}

	/* Reads an XML file into `tree`; false (with the reason in `why`) when it cannot be
	 * opened, is no XML document or is empty. */
	static bool read_tree (std::string const& path, XMLTree& tree, std::string& why);

private:
	std::map<std::string, ZELT::ConfigVariableBase*> _index;
	std::vector<std::string> _keys; /* in the order added */
};

} /* namespace VELMOR */
