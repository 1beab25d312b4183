/*
 * Records property changes on a Stateful object for undo and redo, taken from the object itself or
 * rebuilt from XML. Both directions go through Stateful::apply_changes and do nothing once the
 * weakly held object is gone. If the object is a Destructible, its DropReferences signal makes the
 * command drop its own references too.
 */
#include "zelt/stateful_diff_command.h"

#include <typeinfo>

#include "zelt/destructible.h"

namespace ZELT {

StatefulDiffCommand::StatefulDiffCommand(std::shared_ptr<Stateful> s)
    : _object(s), _changes(nullptr), _type_name(s ? typeid(*s).name() : ""), _object_id(s ? s->id() : ID(uint64_t(0)))
{
	// A null object gets an empty list, so _changes can be used without a null check elsewhere.
	_changes = s ? s->get_changes_as_properties(this) : new PropertyList;
	if (Destructible* d = dynamic_cast<Destructible*>(s.get())) {
		d->DropReferences.connect_same_thread(*this, [this] { object_died(); });
	}
}

StatefulDiffCommand::StatefulDiffCommand(std::shared_ptr<Stateful> s, const XMLNode& changes)
    : _object(s), _changes(new PropertyList), _type_name(s ? typeid(*s).name() : ""), _object_id(s ? s->id() : ID(uint64_t(0)))
{
	if (s) {
		for (auto const& p : s->properties()) {
			if (PropertyBase* c = p.second->clone_from_xml(changes)) {
				_changes->add(c);
			}
		}
		if (Destructible* d = dynamic_cast<Destructible*>(s.get())) {
			d->DropReferences.connect_same_thread(*this, [this] { object_died(); });
		}
	}
}

StatefulDiffCommand::~StatefulDiffCommand()
{
	// Disconnected first, so that object_died is no longer triggered while the members go away.
	drop_connections();
	delete _changes;
}

void
StatefulDiffCommand::object_died()
{
	// Must come before drop_references, which can delete this command.
	drop_connections();
	/* the transaction holding this command drops (and deletes) it */
	drop_references();
}

void
StatefulDiffCommand::operator()()
{
	std::shared_ptr<Stateful> s = _object.lock();
	if (s) {
		s->apply_changes(*_changes);
	}
}

void
StatefulDiffCommand::undo()
{
	std::shared_ptr<Stateful> s = _object.lock();
	if (s) {
		// Inverting a copy leaves _changes as it is for the next redo.
		PropertyList p(*_changes);
		p.invert();
		s->apply_changes(p);
	}
}

bool
StatefulDiffCommand::empty() const
{
	return _changes->empty();
}

// Works from the stored id and type name, so the object need not exist any more. The node is
// allocated here and passes to the caller.
XMLNode&
StatefulDiffCommand::get_state() const
{
	XMLNode* node = new XMLNode("StatefulDiffCommand");
	node->set_property("obj-id", _object_id.to_s());
	node->set_property("type-name", _type_name);
	XMLNode* changes = node->add_child("Changes");
	_changes->get_changes_as_xml(changes);
	return *node;
}

} // namespace ZELT
