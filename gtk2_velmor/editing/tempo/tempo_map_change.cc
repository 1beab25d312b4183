/*
 * Turns a scope into one undo step on the tempo map. Opening it takes the writable copy and its
 * state, the caller changes the copy, and the destructor compares the states and either commits or
 * aborts.
 */
#include "zelt/xml.h"

#include "temporal/tempo_command.h"

#include "velmor/session/session.h"

#include "text/i18n.h"

#include "editing/editor/editor.h"
#include "editing/tempo/tempo_map_change.h"

using namespace Temporal;

TempoMapChange::TempoMapChange (Editor& e, std::string const& name, bool with_update, Begin when, std::string const& command_name)
	: _editor (e)
	, _name (name)
	, _command_name (command_name.empty () ? _("tempo map change") : command_name)
	, _with_update (with_update)
	, _aborted (false)
	, _begun (false)
{
	if (when == Begin::Now) {
		begin ();
	}
}

void
TempoMapChange::begin ()
{
	// An edit that was begun and then aborted cannot be reopened: _aborted stops it here.
	if (_begun || _aborted) {
		return;
	}
	_map = _editor.begin_tempo_map_edit ();
	_before.reset (&_map->get_state ());
	_editor.session ()->begin_reversible_command (_name);
	_begun = true;
}

void
TempoMapChange::use_new_map (TempoMap::WritableSharedPtr const& m)
{
	// A null map is ignored, so map () keeps referring to the copy begun on.
	if (m) {
		_map = m;
	}
}

void
TempoMapChange::abort ()
{
	if (!_begun) {
		return;
	}
	_aborted = true;
	_begun = false;
	_editor.abort_tempo_map_edit ();
	_editor.session ()->abort_reversible_command ();
}

TempoMapChange::~TempoMapChange ()
{
	if (_aborted || !_begun) {
		return;
	}
	std::unique_ptr<XMLNode> after (&_map->get_state ());
	VELMOR::Session* s = _editor.session ();
	if (*after == *_before) {
		/* nothing changed: no undo step */
		abort ();
		return;
	}
	s->add_command (new TempoCommand (_command_name, _before.get (), after.get ()));
	_editor._commit_tempo_map_edit (_map, _with_update);
	s->commit_reversible_command ();
}
