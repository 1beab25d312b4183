#include <cstdint>
#include <vector>

#include "zelt/stateful_diff_command.h"
#include "zelt/undo.h"
#include "zelt/xml.h"

#include "velmor/session/session_command.h"

using namespace VELMOR;

/* ---- MementoCommandFactory */

void
MementoCommandFactory::register_object (ZELT::ID const& id, ZELT::StatefulDestructible* obj)
{
	/* forget the entries of objects gone meanwhile (their connections end here,
	 * never from inside the signal that announced the end) */
	for (auto i = _objects.begin (); i != _objects.end ();) {
		if (!i->second.object || i->first == id) {
			i = _objects.erase (i);
		} else {
			++i;
		}
	}
	if (!obj) {
		return;
	}
	auto death = std::make_shared<ZELT::ScopedConnection> ();
	obj->Destroyed.connect_same_thread (*death, [this, id, obj] () {
		auto i = _objects.find (id);
		if (i != _objects.end () && i->second.object == obj) {
			i->second.object = nullptr;
		}
	});
	_objects[id] = Entry { obj, death };
}

ZELT::StatefulDestructible*
MementoCommandFactory::find (ZELT::ID const& id) const
{
	auto i = _objects.find (id);
	return i == _objects.end () ? nullptr : i->second.object;
}

ZELT::Command*
MementoCommandFactory::command_from_state (XMLNode const& node) const
{
	const std::string& kind = node.name ();
	if (kind == "StatefulDiffCommand") {
		return diff_command_from_state (node);
	}
	const bool both = kind == "MementoCommand";
	const bool undo_only = kind == "MementoUndoCommand";
	const bool redo_only = kind == "MementoRedoCommand";
	if (!both && !undo_only && !redo_only) {
		return nullptr;
	}
	std::string id_text;
	if (!node.get_property ("obj-id", id_text)) {
		return nullptr;
	}
	const ZELT::ID id (id_text);
	ZELT::StatefulDestructible* obj = nullptr;
	if (!(id == ZELT::ID (0))) {
		obj = find (id);
		if (!obj && _lookup) {
			/* the session keeps the object alive; the command lets go when it dies */
			obj = _lookup (id).get ();
		}
	}
	if (!obj) {
		return nullptr;
	}
	std::vector<XMLNode const*> states;
	for (auto const* c : node.children ()) {
		if (!c->is_content ()) {
			states.push_back (c);
		}
	}
	if (states.size () != (both ? 2u : 1u)) {
		return nullptr;
	}
	XMLNode* before = nullptr;
	XMLNode* after = nullptr;
	if (both) {
		before = new XMLNode (*states[0]);
		after = new XMLNode (*states[1]);
	} else if (undo_only) {
		before = new XMLNode (*states[0]);
	} else {
		after = new XMLNode (*states[0]);
	}
	std::string type_name;
	node.get_property ("type-name", type_name);
	return new ZELT::MementoCommand<ZELT::StatefulDestructible> (new RegisteredMementoBinder (*obj, type_name), before, after);
}

ZELT::Command*
MementoCommandFactory::diff_command_from_state (XMLNode const& node) const
{
	std::string id_text;
	if (!_lookup || !node.get_property ("obj-id", id_text)) {
		return nullptr;
	}
	const ZELT::ID id (id_text);
	if (id == ZELT::ID (0)) {
		return nullptr;
	}
	std::shared_ptr<ZELT::StatefulDestructible> obj = _lookup (id);
	XMLNode const* changes = node.child ("Changes");
	if (!obj || !changes) {
		return nullptr;
	}
	size_t saved = 0;
	for (auto const* c : changes->children ()) {
		if (!c->is_content ()) {
			++saved;
		}
	}
	ZELT::StatefulDiffCommand* cmd = new ZELT::StatefulDiffCommand (obj, *changes);
	/* every saved change must read back, or undo would take back only part of it */
	if (!cmd->changes () || cmd->changes ()->size () != saved) {
		delete cmd;
		return nullptr;
	}
	return cmd;
}

ZELT::UndoTransaction*
MementoCommandFactory::transaction_from_state (XMLNode const& node) const
{
	if (node.name () != "UndoTransaction") {
		return nullptr;
	}
	std::string name;
	node.get_property ("name", name);
	ZELT::UndoTransaction* ut = new ZELT::UndoTransaction (name);
	int64_t sec = 0, usec = 0;
	node.get_property ("tv-sec", sec);
	node.get_property ("tv-usec", usec);
	struct timeval tv;
	tv.tv_sec = (time_t) sec;
	tv.tv_usec = (suseconds_t) usec;
	ut->set_timestamp (tv);
	for (auto const* c : node.children ()) {
		if (c->is_content ()) {
			continue;
		}
		ZELT::Command* cmd = command_from_state (*c);
		if (!cmd) {
			delete ut;
			return nullptr;
		}
		ut->add_command (cmd);
	}
	if (ut->empty ()) {
		delete ut;
		return nullptr;
	}
	return ut;
}
