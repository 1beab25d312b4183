#pragma once

/* A MIDI model with an undo history of its own, and the model read back as
 * plain values, for the note-editing tests. */

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "velmor/media/midi_model.h"
#include "zelt/history_owner.h"

#include "editing/notes/note_diff.h"
#include "editing/notes/note_edit_ops.h"

/* start, length (ticks), note number, velocity, channel */
typedef std::tuple<int64_t, int64_t, int, int, int> NoteValues;
typedef std::vector<NoteValues> ModelValues;

struct NoteModelFixture {
	NoteModelFixture ();

	NoteEditOps::NotePtr add (int64_t start, int64_t length, int note, int velocity = 100, int channel = 0);
	/* every note, sorted */
	ModelValues values () const;
	size_t undo_depth () const { return owner.undo_history ().undo_depth (); }
	std::string last_step () const { return owner.undo_history ().next_undo (); }

	ZELT::HistoryOwner owner;
	NoteEditHistory history;
	std::shared_ptr<VELMOR::MidiModel> model;
	NoteDiff diff;
};
