/*
 * Keeps string properties for GUI objects as "Object" nodes in one XML tree, with a map from id to
 * node for quick access. The tree owns the nodes and the map borrows them, so adding, removing and
 * loading must change both. Saving hands out a copy of the tree; loading replaces the tree and
 * rebuilds the map.
 */
#include "config/gui_object_state.h"
#include "text/i18n.h"

using std::string;

const string GUIObjectState::xml_node_name (X_("GUIObjectState"));

GUIObjectState::GUIObjectState ()
	: _state (X_("GUIObjectState"))
{
}

GUIObjectState::~GUIObjectState ()
{
}

XMLNode*
GUIObjectState::get_node (XMLNode const* parent, string const& id)
{
	for (XMLNode* child : parent->children ()) {
		if (child->name () == X_("Object") && child->has_property_with_value (X_("id"), id)) {
			return child;
		}
	}
	return nullptr;
}

XMLNode*
GUIObjectState::get_or_add_node (XMLNode* parent, string const& id)
{
	XMLNode* child = get_node (parent, id);
	if (!child) {
		child = new XMLNode (X_("Object"));
		child->set_property (X_("id"), id);
		parent->add_child_nocopy (*child);
	}
	return child;
}

XMLNode*
GUIObjectState::get_or_add_node (string const& id)
{
	auto i = object_map.find (id);
	if (i != object_map.end ()) {
		return i->second;
	}
	XMLNode* child = new XMLNode (X_("Object"));
	child->set_property (X_("id"), id);
	// The tree takes this very node, not a copy, so the pointer put in the map stays good until
	// the node is removed or the state replaced.
	_state.add_child_nocopy (*child);
	object_map[id] = child;
	return child;
}

void
GUIObjectState::remove_node (string const& id)
{
	// The map entry goes first, so that no pointer to the deleted node is left behind.
	object_map.erase (id);
	_state.remove_nodes_and_delete (X_("id"), id);
}

string
GUIObjectState::get_string (string const& id, string const& prop_name, bool* empty)
{
	auto i = object_map.find (id);
	if (i != object_map.end ()) {
		XMLProperty const* p = i->second->property (prop_name);
		if (p) {
			if (empty) {
				*empty = false;
			}
			return p->value ();
		}
	}
	// The flag tells a missing property from one stored as empty text.
	if (empty) {
		*empty = true;
	}
	return string ();
}

void
GUIObjectState::remove_property (string const& id, string const& prop_name)
{
	auto i = object_map.find (id);
	if (i != object_map.end ()) {
		i->second->remove_property (prop_name);
	}
}

XMLNode&
GUIObjectState::get_state () const
{
	// A deep copy that the caller must delete.
	return *new XMLNode (_state);
}

int
GUIObjectState::set_state (XMLNode const& node)
{
	if (node.name () != xml_node_name) {
		return -1;
	}

	// Assigning the tree replaces its nodes, so the old pointers are dropped first.
	object_map.clear ();
	_state = node;

	for (XMLNode* child : _state.children ()) {
		if (child->name () != X_("Object")) {
			continue;
		}
		XMLProperty const* p = child->property (X_("id"));
		if (p) {
			// Points into _state, not into the caller's node. If two objects share an id, the
			// later one is found.
			object_map[p->value ()] = child;
		}
	}

	return 0;
}

int
GUIObjectState::load (XMLNode const& node)
{
	return set_state (node);
}

std::list<string>
GUIObjectState::all_ids () const
{
	std::list<string> ids;
	for (auto const& i : object_map) {
		ids.push_back (i.first);
	}
	return ids;
}
