/*
 * Holds options in two ways, as a map of pointers sorted by key and as a list of keys in the order
 * added. A value set from text goes through user_set, which lets one option set others; a value
 * read from a node goes through announce, which just signals it.
 */
#include <fstream>
#include <sstream>

#include "velmor/config/indexed_configuration.h"

using namespace VELMOR;

void
IndexedConfiguration::add_option (ZELT::ConfigVariableBase& v)
{
	_index[v.name ()] = &v;
	// Kept beside the map because the map sorts: map_parameters follows this order, get_variables
	// the keys.
	_keys.push_back (v.name ());
}

ZELT::ConfigVariableBase*
IndexedConfiguration::find_variable (std::string const& key) const
{
	auto i = _index.find (key);
	return i == _index.end () ? nullptr : i->second;
}

void
IndexedConfiguration::map_parameters (std::function<void (std::string)>& f)
{
	for (auto const& k : _keys) {
		f (k);
	}
}

bool
IndexedConfiguration::get_option_as_string (std::string const& key, std::string& value) const
{
	ZELT::ConfigVariableBase* v = find_variable (key);
	if (!v) return false;
	value = v->get_as_string ();
	return true;
}

bool
IndexedConfiguration::set_option_from_string (std::string const& key, std::string const& value)
{
	ZELT::ConfigVariableBase* v = find_variable (key);
	if (!v) return false;
	const std::string old = v->get_as_string ();
	if (!v->set_from_string (value)) {
		return false;
	}
	// Giving an option the value it already has is accepted, but signals nothing.
	if (v->get_as_string () == old) {
		v->miss ();
		return true;
	}
	v->notify ();
	user_set (key);
	return true;
}

void
IndexedConfiguration::announce (std::string const& key)
{
	ParameterChanged (key);
}

void
IndexedConfiguration::user_set (std::string const& key)
{
	// Runs before the signal, so that listeners find the options that this one sets already in
	// place.
	option_set (key);
	ParameterChanged (key);
}

XMLNode&
IndexedConfiguration::get_variables () const
{
	XMLNode* node = new XMLNode ("Config");
	for (auto const& i : _index) {
		i.second->add_to_node (*node);
	}
	return *node;
}

XMLNode*
IndexedConfiguration::get_variables (std::string const& which) const
{
	XMLNode& n = get_variables ();
	n.set_name (which);
	return &n;
}

void
IndexedConfiguration::set_variables (XMLNode const& node)
{
	for (auto const& i : _index) {
		if (i.second->set_from_node (node)) {
			announce (i.first);
		}
	}
}

bool
IndexedConfiguration::read_tree (std::string const& path, XMLTree& tree, std::string& why)
{
	std::ifstream f (path, std::ios::binary);
	if (!f) {
		why = "cannot open";
		return false;
	}
	std::stringstream ss;
	ss << f.rdbuf ();
	if (!tree.read_buffer (ss.str ())) {
		why = "not a valid XML document";
		return false;
	}
	if (!tree.root ()) {
		why = "empty document";
		return false;
	}
	return true;
}
