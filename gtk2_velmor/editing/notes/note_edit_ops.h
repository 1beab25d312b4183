#pragma once

/* The note edits of a note view as operations on its MIDI model and a note
 * selection (model notes in selection order). Each one that names a command
 * opens it with a reversible command, records its changes and applies it:
 * one undo step. What only a view can do afterwards (auditioning, the verbose
 * cursor, reporting the selection) is left to the caller, which the results
 * tell what happened. GUI thread only. */

#include <string>
#include <vector>

#include "temporal/beats.h"
#include "velmor/music/musical_key.h"

#include "editing/notes/note_diff.h"

namespace NoteEditOps {

typedef NoteDiff::NotePtr NotePtr;
typedef std::vector<NotePtr> Notes;

/* 15 ticks: notes starting this close together sound as one chord */
constexpr int64_t chord_tolerance_ticks = 15;

/* velocities up or down by 1 (fine) or 10; without smush nothing changes
 * when one would leave 0..127. All together: every note gets the first
 * note's new velocity. True when a command was applied. */
bool change_velocities (NoteDiff&, Notes const& selection, bool up, bool fine, bool allow_smush, bool all_together);

/* by 1 (fine) or 12 semitones; without smush nothing changes when a note
 * would pass 127 (up) or go below 1 (down). `lowest` and `highest` come in
 * as the visible range and are widened to the new note numbers. */
bool transpose (NoteDiff&, Notes const& selection, bool up, bool fine, bool allow_smush, int& lowest, int& highest);

/* "change note lengths": start moves starts earlier by `delta` (with end
 * also ends later), else end moves ends later; delta is signed. */
void change_note_lengths (NoteDiff&, Notes const& selection, Temporal::Beats delta, bool start, bool end);

/* "nudge": every start moves by `step` (signed) */
bool nudge_notes (NoteDiff&, Notes const& selection, Temporal::Beats step);

/* removes the notes under the command name given */
bool delete_notes (NoteDiff&, Notes const& selection, std::string const& name);

/* "draw velocities": each note to the velocity at the same place */
bool set_velocities_for_notes (NoteDiff&, Notes const& notes, std::vector<int> const& velocities);
/* "set velocities": the whole selection moves by v minus the velocity of `which` */
bool set_velocity (NoteDiff&, Notes const& selection, NotePtr const& which, int velocity);

/* ---- chords */

bool chord_is_selected (Notes const& selection);
/* "add interval": a note `interval` semitones above the lowest selected
 * note (its channel, start, length and velocity); null when it exists
 * already or would leave 0..127. Inside an open command it becomes part
 * of that undo step, otherwise a step of its own. */
NotePtr add_semitone_interval (NoteDiff&, Notes const& selection, int interval, bool inside_open_command = false);
/* "invert chord (up)" / "invert chord (down)" */
bool invert_selected_chord (NoteDiff&, Notes const& selection, bool up);
/* "drop notes": positions count from the highest note (0) */
bool drop_selected_chord (NoteDiff&, Notes const& selection, std::vector<int> const& positions);
/* "replace chord": the selection becomes the root plus each interval */
bool replace_chord (NoteDiff&, Notes const& selection, std::vector<int> const& intervals);

/* ---- joining and duplicating */

/* "join notes": selected notes of one pitch on the channel become one */
void join_notes_on_channel (NoteDiff&, Notes const& selection, int channel);
void join_notes (NoteDiff&, Notes const& selection);

/* earliest start and latest end; false for an empty selection */
bool selection_extent (Notes const& selection, Temporal::Beats& earliest, Temporal::Beats& latest);
/* adds to the open command a copy of each note `offset` later (new ids);
 * returns the copies in selection order */
Notes add_shifted_copies (NoteDiff&, Notes const& selection, Temporal::Beats offset);

/* ---- dragging and resizing */

/* What a note drag's drop did, for the view to show afterwards. */
struct DropResult {
	bool applied = false;
	/* the pitch range of the notes taken, for the visible range */
	int low = 127;
	int high = 0;
	/* the latest new end of the notes taken (source beats) */
	Temporal::Beats max_end;
	/* the copies added (copy drops) */
	Notes added;
};

/* The drop of a note drag: "move notes" or "copy notes" (opened with a
 * reversible command, applied as a part of it: the caller may add to it and
 * commits it). Every note moves by `dt` and `dnote`; the pitch delta is cut
 * so that the highest note lands on 127 at most; a note that would start
 * before zero, or whose pitch the key refuses, is left out. For a copy the
 * notes are new notes (not yet in the model), added and to be selected. */
DropResult drop_notes (NoteDiff&, Notes const& notes, Temporal::Beats dt, int dnote, bool copy,
                       VELMOR::MusicalKey const* key = nullptr, VELMOR::KeyEnforcementPolicy policy = VELMOR::NoKeyEnforcement);

/* Records into the open command the resize of one note with the pointer at
 * `t` (source beats) less `snap`: the end (at least one tick long), or at
 * the front the start, only when `t` lies before the end. */
void record_resize (NoteDiff&, NotePtr const&, bool at_front, Temporal::Beats t, Temporal::Beats snap);
/* The length a resize would give, as the verbose cursor shows it ("%.3f
 * beats"; anything under 129 ticks shows as 128). */
std::string resize_length_text (NotePtr const&, bool at_front, Temporal::Beats t, Temporal::Beats snap);

/* ---- drawing */

/* channel for a new note: the visible channel, the draw channel, or that of
 * the notes around `t`, else `preferred` */
uint8_t channel_for_add (VELMOR::MidiModel const*, Temporal::Beats t, int visible_channel, int draw_channel, uint8_t preferred);
/* velocity for a new note: the draw velocity, or interpolated between the
 * notes around `t` (64 with fewer than two notes) */
uint8_t velocity_for_add (VELMOR::MidiModel const*, Temporal::Beats t, int draw_velocity);

/* the notes a drawn chord adds, one per note number in the order given, all
 * starting at `start` or, arpeggiated, each where the one before ends;
 * numbers outside 0..127 are left out */
Notes chord_notes (uint8_t channel, Temporal::Beats start, Temporal::Beats length, std::vector<int> const& numbers, uint8_t velocity, bool arpeggiate);

/* whole beats, a colon and the remaining ticks: 2880 ticks is "1:960" */
std::string beats_and_ticks (Temporal::Beats);

} /* namespace NoteEditOps */
