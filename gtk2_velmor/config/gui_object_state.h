#pragma once

/* Small pieces of per-object display state that the session engine knows
 * nothing about: for each GUI object (by id) a set of string properties, kept
 * as one XML tree that is saved with the session. */

#include <list>
#include <map>
#include <string>

#include "zelt/xml.h"

// Owned by the main window (one for the program, loaded with each session);
// GUI thread only.
class GUIObjectState
{
public:
	static const std::string xml_node_name;

	GUIObjectState ();
	~GUIObjectState ();

	XMLNode& get_state () const;
	int set_state (XMLNode const&);
	// as set_state: 0, or -1 (and nothing changed) for a node of another name
	int load (XMLNode const&);

	// the property's text; "" (with empty set) when the object or property is missing
	std::string get_string (std::string const& id, std::string const& prop_name, bool* empty = nullptr);

	template <typename T>
	// the object's node is made when missing
	void set_property (std::string const& id, std::string const& prop_name, T const& val)
	{
		XMLNode* child = get_or_add_node (id);
		child->set_property (prop_name, val);
	}

	void remove_property (std::string const& id, std::string const& prop_name);

	// the ids of every object with a node
	std::list<std::string> all_ids () const;

	// the object's node, made when missing; owned by the state tree
	XMLNode* get_or_add_node (std::string const& id);
	void remove_node (std::string const& id);

	// a child node of parent by id (null when missing); the add form makes it
	static XMLNode* get_node (XMLNode const* parent, std::string const& id);
	static XMLNode* get_or_add_node (XMLNode* parent, std::string const& id);

private:
	XMLNode _state;
	// the nodes of _state by id, for the lookups
	std::map<std::string, XMLNode*> object_map;
};
