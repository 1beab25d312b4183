#include <algorithm>
#include <cstdint>
#include <vector>

#include "zelt/stateful_diff_command.h"
#include "zelt/undo.h"
#include "zelt/xml.h"

#include "noktal/types.h"
#include "temporal/tempo_command.h"

#include "velmor/control/event_type_map.h"
#include "velmor/edit/region_transients_command.h"
#include "velmor/media/midi_automation_list_binder.h"
#include "velmor/media/midi_source.h"
#include "velmor/session/session_command.h"

using namespace VELMOR;

/* ---- MementoCommandFactory */

namespace {
/* The object id a saved command names under `name`; the null ID when it names none. */
ZELT::ID
saved_id (XMLNode const& node, char const* name)
{
	std::string id_text;
	return node.get_property (name, id_text) ? ZELT::ID (id_text) : ZELT::ID (0);
}
}

void
MementoCommandFactory::register_object (ZELT::ID const& id, ZELT::StatefulDestructible* obj)
{
	/* the entries replaced or forgotten go after the lock is let go: ending their
	 * connections waits for nothing of ours, but keeps the lock's hold short */
	std::vector<std::shared_ptr<ZELT::ScopedConnection>> ended;
	std::lock_guard<std::mutex> lm (_objects_lock);
	/* forget the entries of objects gone meanwhile (their connections end here,
	 * never from inside the signal that announced the end) */
	for (auto i = _objects.begin (); i != _objects.end ();) {
		if (!i->second.object || i->first == id) {
			ended.push_back (std::move (i->second.death));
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
		std::lock_guard<std::mutex> lm (_objects_lock);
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
	std::lock_guard<std::mutex> lm (_objects_lock);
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
	if (kind == "NoteDiffCommand" || kind == "PatchChangeDiffCommand" || kind == "SysExDiffCommand") {
		return midi_diff_command_from_state (node);
	}
	if (kind == "TempoCommand") {
		/* the tempo map's states before and after: the map is the session's */
		Temporal::TempoCommand* tc = new Temporal::TempoCommand (std::string (), nullptr, nullptr);
		if (tc->set_state (node, 0) != 0) {
			delete tc;
			return nullptr;
		}
		return tc;
	}
	if (kind == "RegionTransientsCommand") {
		const ZELT::ID id = saved_id (node, "obj-id");
		if (!_lookup || id == ZELT::ID (0)) {
			return nullptr;
		}
		return RegionTransientsCommand::from_state (node, std::dynamic_pointer_cast<Region> (_lookup (id)));
	}
	const bool both = kind == "MementoCommand";
	const bool undo_only = kind == "MementoUndoCommand";
	const bool redo_only = kind == "MementoRedoCommand";
	if (!both && !undo_only && !redo_only) {
		return nullptr;
	}
	/* the states the command holds (both, or only the undo or the redo one)
	 * copied as before and after; false for another number of them */
	const auto states_of = [&node, both, undo_only, redo_only] (XMLNode*& before, XMLNode*& after) {
		std::vector<XMLNode const*> states;
		for (auto const* c : node.children ()) {
			if (!c->is_content ()) {
				states.push_back (c);
			}
		}
		if (states.size () != (both ? 2u : 1u)) {
			return false;
		}
		before = (both || undo_only) ? new XMLNode (*states[0]) : nullptr;
		after = both ? new XMLNode (*states[1]) : redo_only ? new XMLNode (*states[0]) : nullptr;
		return true;
	};
	XMLNode* before = nullptr;
	XMLNode* after = nullptr;
	std::string id_text;
	if (!node.get_property ("obj-id", id_text)) {
		if (node.get_property ("source-id", id_text)) {
			/* a MIDI source's controller list, found through the source */
			if (!states_of (before, after)) {
				return nullptr;
			}
			return midi_list_command_from_state (node, before, after);
		}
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
	if (!obj || !states_of (before, after)) {
		return nullptr;
	}
	std::string type_name;
	node.get_property ("type-name", type_name);
	return new ZELT::MementoCommand<ZELT::StatefulDestructible> (new RegisteredMementoBinder (*obj, type_name), before, after);
}

ZELT::Command*
MementoCommandFactory::diff_command_from_state (XMLNode const& node) const
{
	const ZELT::ID id = saved_id (node, "obj-id");
	if (!_lookup || id == ZELT::ID (0)) {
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

ZELT::Command*
MementoCommandFactory::midi_list_command_from_state (XMLNode const& node, XMLNode* before, XMLNode* after) const
{
	std::string id_text, symbol;
	std::shared_ptr<MidiSource> src;
	if (_lookup && node.get_property ("source-id", id_text) && node.get_property ("parameter", symbol)) {
		src = std::dynamic_pointer_cast<MidiSource> (_lookup (ZELT::ID (id_text)));
	}
	const Noktal::Parameter param = EventTypeMap::instance ().from_symbol (symbol);
	if (!src || !src->model () || param.is_null ()) {
		delete before;
		delete after;
		return nullptr;
	}
	MidiAutomationListBinder* binder = new MidiAutomationListBinder (src, param);
	if (!binder->get ()) {
		delete binder;
		delete before;
		delete after;
		return nullptr;
	}
	return new ZELT::MementoCommand<AutomationList> (binder, before, after);
}

ZELT::Command*
MementoCommandFactory::midi_diff_command_from_state (XMLNode const& node) const
{
	const ZELT::ID id = saved_id (node, "midi-source");
	if (!_lookup || id == ZELT::ID (0)) {
		return nullptr;
	}
	std::shared_ptr<MidiSource> src = std::dynamic_pointer_cast<MidiSource> (_lookup (id));
	std::shared_ptr<MidiModel> model = src ? src->model () : std::shared_ptr<MidiModel> ();
	if (!model) {
		return nullptr;
	}
	ModelEvents& me = _midi_events[id];
	if (me.model != model) {
		/* first named, or the source was given another model meanwhile */
		me.model = model;
		me.index.reset (new MidiModel::EventIndex (*model));
	}
	return MidiModel::diff_command_from_state (model, node, *me.index);
}

void
MementoCommandFactory::end_rebuild ()
{
	Noktal::event_id_t highest = -1;
	for (auto const& me : _midi_events) {
		highest = std::max (highest, me.second.index->highest_id ());
	}
	_midi_events.clear ();
	Noktal::init_event_id_counter (highest + 1);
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
