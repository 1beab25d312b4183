/*
 * Turns edits of patch changes and sysex events into diff commands on the model, and looks up
 * which patch applies at a given time. An editing function takes a fresh command from the model,
 * records the differences on it and passes it to the history's apply_as_commit. Stepping goes
 * through change_patch_key, so limits and comparison both work on the normalised key that
 * patch_key builds.
 */
#include <algorithm>

#include "text/i18n.h"

#include "editing/notes/patch_edit_ops.h"

using namespace VELMOR;
using Temporal::Beats;
using MIDI::Name::PatchPrimaryKey;

namespace PatchEditOps {

PatchPrimaryKey
patch_key (Noktal::PatchChange<Beats> const& pc)
{
	// The program is masked but the bank is clamped: program 130 becomes 2, bank -1 becomes 0 and
	// bank 20000 becomes 16383.
	return PatchPrimaryKey (pc.program () & 0x7f, std::max (0, std::min (16383, pc.bank ())));
}

PatchPrimaryKey
patch_key_at (MidiModel const* m, Beats t, uint8_t channel)
{
	if (!m) {
		return PatchPrimaryKey ();
	}
	auto lm = m->read_lock ();
	auto const& pcs = m->patch_changes ();
	/* those at `t` count, on whatever channel comes first there: start
	 * after the last one at `t` and walk back */
	auto i = m->patch_change_lower_bound (t);
	// With changes at beats 1, 4, 4 and 9 and `t` at 4, this stops on the 9, so the walk back
	// meets the second 4 first.
	while (i != pcs.end () && (*i)->time () <= t) {
		++i;
	}
	while (i != pcs.begin ()) {
		--i;
		if ((*i)->time () <= t && (*i)->channel () == channel) {
			return patch_key (**i);
		}
	}
	return PatchPrimaryKey ();
}

void
change_patch_key (MidiModel& m, NoteEditHistory& h, PatchChangePtr const& pc, PatchPrimaryKey const& key)
{
	MidiModel::PatchChangeDiffCommand* c = m.new_patch_change_diff_command (_("alter patch change"));
	// Comparing normalised keys means that an event with bank -1 counts as bank 0, and asking for
	// bank 0 then records no bank change.
	const PatchPrimaryKey old = patch_key (*pc);
	if (old.program () != key.program ()) {
		c->change_program (pc, key.program ());
	}
	if (old.bank () != key.bank ()) {
		c->change_bank (pc, key.bank ());
	}
	h.apply_as_commit (m, c);
}

void
change_patch_change (MidiModel& m, NoteEditHistory& h, PatchChangePtr const& old, Noktal::PatchChange<Beats> const& v)
{
	MidiModel::PatchChangeDiffCommand* c = m.new_patch_change_diff_command (_("alter patch change"));
	if (old->time () != v.time ()) {
		c->change_time (old, v.time ());
	}
	if (old->channel () != v.channel ()) {
		c->change_channel (old, v.channel ());
	}
	if (old->program () != v.program ()) {
		c->change_program (old, v.program () & 0x7f);
	}
	// MSB 2 and LSB 5 give bank 261.
	const int bank = v.bank_msb () * 128 + v.bank_lsb ();
	if (old->bank () != bank) {
		c->change_bank (old, bank);
	}
	h.apply_as_commit (m, c);
}

PatchChangePtr
add_patch_change (MidiModel& m, NoteEditHistory& h, Beats t, Noktal::PatchChange<Beats> const& v)
{
	MidiModel::PatchChangeDiffCommand* c = m.new_patch_change_diff_command (_("add patch change"));
	// The time comes from `t`; the time held in `v` is not used.
	PatchChangePtr pc (new Noktal::PatchChange<Beats> (t, v.channel (), v.program () & 0x7f, v.bank_msb () * 128 + v.bank_lsb ()));
	c->add (pc);
	h.apply_as_commit (m, c);
	return pc;
}

void
move_patch_change (MidiModel& m, NoteEditHistory& h, PatchChangePtr const& pc, Beats t)
{
	MidiModel::PatchChangeDiffCommand* c = m.new_patch_change_diff_command (_("move patch change"));
	c->change_time (pc, t);
	h.apply_as_commit (m, c);
}

void
delete_patch_change (MidiModel& m, NoteEditHistory& h, PatchChangePtr const& pc)
{
	MidiModel::PatchChangeDiffCommand* c = m.new_patch_change_diff_command (_("delete patch change"));
	c->remove (pc);
	h.apply_as_commit (m, c);
}

void
step_patch (MidiModel& m, NoteEditHistory& h, PatchChangePtr const& pc, bool bank, int delta)
{
	PatchPrimaryKey key = patch_key (*pc);
	if (bank) {
		// Steps stop at the limits instead of wrapping: program 126 with a delta of 5 ends at 127.
		key.set_bank (std::max (0, std::min (16383, key.bank () + delta)));
	} else {
		key.set_program (std::max (0, std::min (127, key.program () + delta)));
	}
	change_patch_key (m, h, pc, key);
}

void
delete_sysex (MidiModel& m, NoteEditHistory& h, SysExPtr const& s)
{
	MidiModel::SysExDiffCommand* c = m.new_sysex_diff_command (_("delete sysex"));
	c->remove (s);
	h.apply_as_commit (m, c);
}

} /* namespace PatchEditOps */
