/*
 * Undoable edit of the tempo map, kept as two XML snapshots: the map before the change and the map
 * after it. Doing and undoing share one path: apply() loads the wanted snapshot into a private
 * copy of the published map and publishes that copy. get_state() and set_state() turn the command
 * itself into XML and back.
 */
#include "zelt/compose.h"
#include "zelt/transmitter.h"

#include "temporal/tempo.h"

using namespace Temporal;

static XMLNode*
copy_or_null (XMLNode const* n)
{
	return n ? new XMLNode (*n) : nullptr;
}

TempoCommand::TempoCommand (std::string const& name, XMLNode const* before, XMLNode const* after)
	: ZELT::Command (name)
	, _before (copy_or_null (before))
	, _after (copy_or_null (after))
{
}

TempoCommand::TempoCommand (std::string const& name, XMLNode const& before, XMLNode const& after)
	: ZELT::Command (name)
	, _before (new XMLNode (before))
	, _after (new XMLNode (after))
{
}

TempoCommand::TempoCommand (XMLNode const& node)
	: ZELT::Command ()
{
	set_state (node, 0);
}

TempoCommand::~TempoCommand ()
{
}

void
TempoCommand::apply (XMLNode const* state)
{
	if (!state) {
		return;
	}
	TempoMap::WritableSharedPtr map (TempoMap::write_copy ());
	// A load that fails part way has touched only the private copy, so the published map stays as
	// it was.
	if (map->set_state (*state, 0) != 0) {
		TempoMap::abort_update ();
		return;
	}
	TempoMap::update (map);
}

void
TempoCommand::operator() ()
{
	apply (_after.get ());
}

void
TempoCommand::undo ()
{
	apply (_before.get ());
}

bool
TempoCommand::empty () const
{
	// One snapshot without the other counts as a change; none at all counts as empty.
	if (!_before || !_after) {
		return !_before && !_after;
	}
	return *_before == *_after;
}

XMLNode&
TempoCommand::get_state () const
{
	XMLNode* node = new XMLNode ("TempoCommand");
	node->set_property ("name", _name);
	if (_before) {
		node->add_child ("before")->add_child_copy (*_before);
	}
	if (_after) {
		node->add_child ("after")->add_child_copy (*_after);
	}
	return *node;
}

int
TempoCommand::set_state (XMLNode const& node, int)
{
	if (node.name () != "TempoCommand") {
		ZELT::error << ZELT::string_compose ("Tempo command state is malformed (expected a TempoCommand element, found \"%1\")", node.name ()) << endmsg;
		return -1;
	}
	std::string name;
	node.get_property ("name", name);
	XMLNode const* b = node.child ("before");
	XMLNode const* a = node.child ("after");
	XMLNode const* bm = b ? b->child ("TempoMap") : nullptr;
	XMLNode const* am = a ? a->child ("TempoMap") : nullptr;
	// Checked before any member is assigned, so a malformed node leaves the command unchanged.
	if (!bm || !am) {
		ZELT::error << "Tempo command state is malformed (a before or after tempo map is missing)" << endmsg;
		return -1;
	}
	_name = name;
	_before.reset (new XMLNode (*bm));
	_after.reset (new XMLNode (*am));
	return 0;
}
