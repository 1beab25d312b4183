#pragma once

/* Edits of the patch changes and system-exclusive events of a MIDI model.
 * Unlike note edits each builds its own model command and applies it as one
 * finished undo step; none leaves anything open. GUI thread only. */

#include <memory>

#include "midipp/midnam_patch.h"
#include "temporal/beats.h"
#include "velmor/media/midi_model.h"

#include "editing/notes/note_diff.h"

namespace PatchEditOps {

typedef VELMOR::MidiModel::PatchChangePtr PatchChangePtr;
typedef VELMOR::MidiModel::SysExPtr SysExPtr;

/* the bank (at most 16383, 0 without one) and the 7-bit program */
MIDI::Name::PatchPrimaryKey patch_key (Noktal::PatchChange<Temporal::Beats> const&);
/* the patch in force at `t` on `channel`: the last one at or before it
 * (bank 0, program 0 when there is none) */
MIDI::Name::PatchPrimaryKey patch_key_at (VELMOR::MidiModel const*, Temporal::Beats t, uint8_t channel);

/* "alter patch change": the program, then the bank, where they differ */
void change_patch_key (VELMOR::MidiModel&, NoteEditHistory&, PatchChangePtr const&, MIDI::Name::PatchPrimaryKey const&);
/* "alter patch change": time, channel, program and bank where they differ */
void change_patch_change (VELMOR::MidiModel&, NoteEditHistory&, PatchChangePtr const& old, Noktal::PatchChange<Temporal::Beats> const& values);
/* "add patch change" at `t` (source beats); returns the new patch change */
PatchChangePtr add_patch_change (VELMOR::MidiModel&, NoteEditHistory&, Temporal::Beats t, Noktal::PatchChange<Temporal::Beats> const& values);
/* "move patch change" */
void move_patch_change (VELMOR::MidiModel&, NoteEditHistory&, PatchChangePtr const&, Temporal::Beats t);
/* "delete patch change" */
void delete_patch_change (VELMOR::MidiModel&, NoteEditHistory&, PatchChangePtr const&);
/* the bank (0..16383) or the program (0..127) by `delta`, as "alter patch change" */
void step_patch (VELMOR::MidiModel&, NoteEditHistory&, PatchChangePtr const&, bool bank, int delta);
/* "delete sysex" */
void delete_sysex (VELMOR::MidiModel&, NoteEditHistory&, SysExPtr const&);

} /* namespace PatchEditOps */
