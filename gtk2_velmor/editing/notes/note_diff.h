#pragma once

/* The note-diff protocol of one note view: at most one open note-diff command
 * on the view's MIDI model, filled with additions, removals and property
 * changes, then applied as one undoable step (or as a part of the step the
 * caller has open), ended, or aborted. The single-note recorders here compute
 * the new values (relative or absolute, clamped) and record them in the open
 * command; they record nothing when no command is open. GUI thread only. */

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "temporal/beats.h"
#include "velmor/media/midi_model.h"

namespace VELMOR {
class Session;
}
namespace ZELT {
class Command;
class HistoryOwner;
}

/* Where note edits are recorded: the session's history (the editor), or any
 * other history owner (a clip editor, tests). */
class NoteEditHistory
{
public:
	explicit NoteEditHistory (VELMOR::Session* s = nullptr) : _session (s), _owner (nullptr) {}
	explicit NoteEditHistory (ZELT::HistoryOwner* o) : _session (nullptr), _owner (o) {}

	void set_session (VELMOR::Session* s) { _session = s; _owner = nullptr; }
	bool valid () const { return _session || _owner; }

	void begin_reversible_command (std::string const&);
	void commit_reversible_command ();
	void abort_reversible_command ();
	/* takes the command (it is deleted when there is no history) */
	void add_command (ZELT::Command*);
	/* runs the command and adds it to the step being built */
	void apply_as_subcommand (VELMOR::MidiModel&, ZELT::Command*);
	/* runs the command as one finished undo step named after it */
	void apply_as_commit (VELMOR::MidiModel&, VELMOR::MidiModel::DiffCommand*);

private:
	VELMOR::Session* _session;
	ZELT::HistoryOwner* _owner;
};

/* Made for one edit and dropped after it, usually by MidiView::note_diff ()
 * over the view's own open command. */
class NoteDiff
{
public:
	typedef VELMOR::MidiModel::NotePtr NotePtr;
	typedef VELMOR::MidiModel::NoteDiffCommand Command;
	typedef Command::Property Property;
	typedef std::set<NotePtr> NoteSet;

	/* with state of its own (deleted with it when still open) */
	explicit NoteDiff (NoteEditHistory const&);
	/* over a view's state, which outlives this wrapper: an open command
	 * stays open in `command` between calls */
	NoteDiff (NoteEditHistory const&, Command*& command, NoteSet& marked_for_selection, NoteSet& marked_for_velocity, bool& select_all_notes_after_add,
	          std::shared_ptr<VELMOR::MidiModel> = std::shared_ptr<VELMOR::MidiModel> (), std::function<void ()> redisplay = std::function<void ()> ());
	~NoteDiff ();

	NoteDiff (NoteDiff const&) = delete;
	NoteDiff& operator= (NoteDiff const&) = delete;

	void set_model (std::shared_ptr<VELMOR::MidiModel> m) { _model = m; }
	std::shared_ptr<VELMOR::MidiModel> model () const { return _model; }
	NoteEditHistory& history () { return _history; }
	void set_history (NoteEditHistory const& h) { _history = h; }

	/* Opens the command (beginning a reversible command first when asked).
	 * Without a model nothing happens; while one is open an error line is
	 * written, the open one stays and no reversible command is begun. True
	 * when a new command was opened. */
	bool start (std::string const& name, bool begin_reversible);
	bool open () const { return _command != nullptr; }
	Command* command () const { return _command; }

	/* marks the note in any case; adds it only to an open command */
	void add_note (NotePtr const&, bool select, bool show_velocity);
	void remove_note (NotePtr const&);
	void add_change (NotePtr const&, Property, uint8_t);
	void add_change (NotePtr const&, Property, Temporal::Beats);

	/* Applies the open command to the model and closes it; the view's
	 * redisplay (when given) runs at once, while the marks and the
	 * select-all flag hold. `selected` are the
	 * notes now selected: kept selected across a redisplay when the command
	 * adds or removes notes (unless it was a copy). Not as a subcommand, the
	 * reversible command is committed. */
	void apply (bool as_subcommand, bool was_copy, std::vector<NotePtr> const& selected = std::vector<NotePtr> ());
	/* commits the reversible command; the command was applied before in parts */
	void end ();
	/* drops the open command and the reversible command */
	void abort ();

	/* true while an apply redisplays: every note item added is selected */
	bool select_all_notes_after_add () const { return _select_all_notes_after_add; }
	void set_select_all_notes_after_add (bool yn) { _select_all_notes_after_add = yn; }

	NoteSet& marked_for_selection () { return _marked_for_selection; }
	NoteSet& marked_for_velocity () { return _marked_for_velocity; }

	/* ---- recorders (into the open command) */

	void change_note_velocity (NotePtr const&, int8_t velocity, bool relative);
	void change_note_channel (NotePtr const&, int8_t channel, bool relative);
	/* returns the new note number */
	uint8_t change_note_note (NotePtr const&, int8_t note, bool relative);
	void change_note_time (NotePtr const&, Temporal::Beats t, bool relative);
	void change_note_length (NotePtr const&, Temporal::Beats length);
	/* front: later start (shorter) when positive; end: later end when positive */
	void trim_note (NotePtr const&, Temporal::Beats front_delta, Temporal::Beats end_delta);
	/* relative changes to `velocity` for the notes that differ; true when any did */
	bool set_velocity_for_notes (std::vector<NotePtr> const&, int velocity);

private:
	NoteEditHistory _history;
	std::shared_ptr<VELMOR::MidiModel> _model;
	std::function<void ()> _redisplay;
	bool _owns_state;
	Command* _own_command;
	NoteSet _own_marked_for_selection;
	NoteSet _own_marked_for_velocity;
	bool _own_select_all;
	Command*& _command;
	NoteSet& _marked_for_selection;
	NoteSet& _marked_for_velocity;
	bool& _select_all_notes_after_add;
};
