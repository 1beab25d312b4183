#pragma once

/* One undoable edit of the tempo map: opening it gives a writable copy of
 * the map and opens the named undo step; closing it records the map before
 * and after, publishes the copy and commits the step. An edit that changed
 * nothing, or one that is aborted, leaves the map and the undo history as
 * they were. The record of the map is called "tempo map change" in the
 * saved history unless the edit gives it a name of its own. */

#include <memory>
#include <string>

#include "temporal/tempo_map.h"

class Editor;
class XMLNode;

/* Lives on the stack of one editor operation: made at its start, it
 * closes the edit when it goes out of scope. Made to begin Later it opens
 * nothing until begin (); one never begun leaves no trace. */
class TempoMapChange
{
public:
	/* (named, not a flag: a text in its place would be taken for one) */
	enum class Begin { Now, Later };

	TempoMapChange (Editor&, std::string const& name, bool with_update = true, Begin begin = Begin::Now, std::string const& command_name = std::string ());
	~TempoMapChange ();

	/* takes the writable copy and its state and opens the undo step; once */
	void begin ();
	bool begun () const { return _begun; }
	/* the map to publish in place of the copy begun on; the state before
	 * and the open undo step stay, so undo returns to what begin saw */
	void use_new_map (Temporal::TempoMap::WritableSharedPtr const&);

	Temporal::TempoMap& map () const { return *_map; }
	Temporal::TempoMap::WritableSharedPtr const& writable () const { return _map; }
	/* drops the copy and the undo step; nothing when not begun */
	void abort ();
	bool aborted () const { return _aborted; }

	TempoMapChange (TempoMapChange const&) = delete;
	TempoMapChange& operator= (TempoMapChange const&) = delete;

private:
	Editor& _editor;
	std::string _name;
	std::string _command_name;
	bool _with_update;
	bool _aborted;
	bool _begun;
	Temporal::TempoMap::WritableSharedPtr _map;
	std::unique_ptr<XMLNode> _before;
};
