#pragma once

/* Memento commands that outlive the session's run: objects whose undo steps are
 * kept as memento commands register with the session under their id, and a
 * history read back from the session's file finds them again by that id. */

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "zelt/id.h"
#include "zelt/memento_command.h"
#include "zelt/signals.h"
#include "zelt/stateful.h"

#include "velmor/media/midi_model.h"

class XMLNode;

namespace ZELT {
class Command;
class UndoTransaction;
}

namespace VELMOR {

/* The objects registered under their ids; an entry goes when its object is destroyed.
 * Objects the session keeps itself (regions, playlists, sources, tracks) are found
 * through its lookup without registering. */
class MementoCommandFactory
{
public:
	typedef std::function<std::shared_ptr<ZELT::StatefulDestructible> (ZELT::ID const&)> Lookup;

	/* Owned by the session. Histories are rebuilt in the thread that owns them (the
	 * GUI thread), but objects register from any thread: the butler adds the markers
	 * of dropouts while the GUI adds the user's. The registry holds raw pointers:
	 * each entry follows its object's destruction. */
	MementoCommandFactory () = default;
	MementoCommandFactory (MementoCommandFactory const&) = delete;
	MementoCommandFactory& operator= (MementoCommandFactory const&) = delete;

	/* Registers (or registers again) `obj` under `id`; another object already under
	 * that id is replaced. A null object removes the entry. */
	void register_object (ZELT::ID const& id, ZELT::StatefulDestructible* obj);
	/* null when nothing (alive) is registered under `id` */
	ZELT::StatefulDestructible* find (ZELT::ID const& id) const;
	/* how the session's own objects are found by id */
	void set_lookup (Lookup l) { _lookup = std::move (l); }

	/* A memento command ("MementoCommand", "MementoUndoCommand" or
	 * "MementoRedoCommand"), a property-difference command ("StatefulDiffCommand"),
	 * a MIDI model's diff command, a tempo map change ("TempoCommand") or a
	 * region's transients step ("RegionTransientsCommand") rebuilt
	 * from its saved node for the object it names; null when the node is no
	 * such command, is damaged, names no object that is there, or holds a change the
	 * object cannot read back (a region list naming a region that is gone). */
	ZELT::Command* command_from_state (XMLNode const&) const;

	/* A saved "UndoTransaction" with every one of its commands rebuilt; null when
	 * any of them cannot be (undoing half a step would leave things half done). */
	ZELT::UndoTransaction* transaction_from_state (XMLNode const&) const;

	/* Ends reading one history back: the MIDI events its steps named are no
	 * longer looked up by id, and ids made from now on come after theirs. */
	void end_rebuild ();

private:
	/* a "StatefulDiffCommand" for the object it names (null as command_from_state) */
	ZELT::Command* diff_command_from_state (XMLNode const&) const;
	/* a MIDI model's diff command, or the step of a MIDI source's controller list */
	ZELT::Command* midi_diff_command_from_state (XMLNode const&) const;
	ZELT::Command* midi_list_command_from_state (XMLNode const&, XMLNode* before, XMLNode* after) const;

	/* the events of each MIDI model that the steps being read back name */
	struct ModelEvents {
		std::shared_ptr<MidiModel> model;
		std::unique_ptr<MidiModel::EventIndex> index;
	};
	mutable std::map<ZELT::ID, ModelEvents> _midi_events;

	struct Entry {
		ZELT::StatefulDestructible* object;
		std::shared_ptr<ZELT::ScopedConnection> death;
	};
	mutable std::mutex _objects_lock;
	std::map<ZELT::ID, Entry> _objects;
	Lookup _lookup;
};

/* Reaches the object of a rebuilt memento command; keeps the type name that the
 * saved command carried, so that the history saves it as it was. */
class RegisteredMementoBinder : public ZELT::SimpleMementoCommandBinder<ZELT::StatefulDestructible>
{
public:
	RegisteredMementoBinder (ZELT::StatefulDestructible& obj, std::string const& type_name)
		: ZELT::SimpleMementoCommandBinder<ZELT::StatefulDestructible> (obj)
		, _type_name (type_name)
	{
	}
	std::string type_name () const override { return _type_name; }

private:
	std::string _type_name;
};

} /* namespace VELMOR */
