/*
 * Snapshots cue slots as XML on both sides of a change and puts one of the two snapshots back on
 * undo or redo. The static run drives the whole sequence: construct, change, changed, empty, then
 * hand over to the session's history. Slots are held by reference and looked up afresh at each
 * step, so a trigger that has gone is skipped.
 */
#include "zelt/xml.h"

#include "velmor/cues/trigger.h"
#include "velmor/session/session.h"

#include "midi/trigger_slots_command.h"

TriggerSlotsCommand::TriggerSlotsCommand (std::string const& name, std::vector<VELMOR::TriggerReference> const& refs)
	: ZELT::Command (name)
{
	for (auto const& r : refs) {
		if (VELMOR::TriggerPtr t = r.trigger ()) {
			Slot s;
			s.ref = r;
			// The slot takes ownership of the node that get_state returns by reference.
			s.before.reset (&t->get_state ());
			_slots.push_back (std::move (s));
		}
	}
}

TriggerSlotsCommand::~TriggerSlotsCommand ()
{
}

void
TriggerSlotsCommand::changed ()
{
	for (auto& s : _slots) {
		if (VELMOR::TriggerPtr t = s.ref.trigger ()) {
			s.after.reset (&t->get_state ());
		}
	}
}

bool
TriggerSlotsCommand::empty () const
{
	for (auto const& s : _slots) {
		// A missing snapshot counts as a difference; a command without slots is empty.
		if (!s.after || !s.before || *s.after != *s.before) {
			return false;
		}
	}
	return true;
}

void
TriggerSlotsCommand::apply (bool after)
{
	for (auto const& s : _slots) {
		XMLNode const* n = after ? s.after.get () : s.before.get ();
		VELMOR::TriggerPtr t = s.ref.trigger ();
		if (n && t) {
			/* (a slot whose track went away is left alone) */
			t->set_state (*n, 0);
		}
	}
}

void
TriggerSlotsCommand::operator() ()
{
	apply (true);
}

void
TriggerSlotsCommand::undo ()
{
	apply (false);
}

void
TriggerSlotsCommand::run (VELMOR::Session* session, std::string const& name, std::vector<VELMOR::TriggerReference> const& refs, std::function<void ()> const& change)
{
	if (!session) {
		return;
	}
	TriggerSlotsCommand* cmd = new TriggerSlotsCommand (name, refs);
	change ();
	cmd->changed ();
	if (cmd->empty ()) {
		delete cmd;
		return;
	}
	session->begin_reversible_command (name);
	session->add_command (cmd);
	session->commit_reversible_command ();
}

std::vector<VELMOR::TriggerReference>
TriggerSlotsCommand::slots_of (std::vector<std::shared_ptr<VELMOR::TriggerBox>> const& boxes)
{
	std::vector<VELMOR::TriggerReference> refs;
	for (auto const& b : boxes) {
		// A null box adds no slots.
		for (uint32_t i = 0; b && i < b->count (); ++i) {
			refs.push_back (VELMOR::TriggerReference (b, i));
		}
	}
	return refs;
}
