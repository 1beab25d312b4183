/*
 * Routes note edits to a history and runs the life of one open note-diff command. NoteEditHistory
 * asks the session first, then the other owner; with neither, an edit still runs but cannot be
 * undone. NoteDiff::start opens the command, the recorders fill it with absolute values worked out
 * from the notes' present ones, and apply hands it to the history and redisplays. A reversible
 * step begun by start stays open until an apply that is not a subcommand, an end or an abort
 * closes it. Command, marks and select-all flag are reached through references, so successive
 * wrappers over one view state continue the same edit.
 */
#include <algorithm>
#include <iostream>

#include "velmor/session/session.h"
#include "zelt/history_owner.h"

#include "editing/notes/note_diff.h"
#include "zelt/unwinder.h"

using namespace VELMOR;
using Temporal::Beats;

/* ---- where the edits go */

void
NoteEditHistory::begin_reversible_command (std::string const& name)
{
	if (_session) {
		_session->begin_reversible_command (name);
	} else if (_owner) {
		_owner->begin_reversible_command (name);
	}
}

void
NoteEditHistory::commit_reversible_command ()
{
	if (_session) {
		_session->commit_reversible_command ();
	} else if (_owner) {
		_owner->commit_reversible_command ();
	}
}

void
NoteEditHistory::abort_reversible_command ()
{
	if (_session) {
		_session->abort_reversible_command ();
	} else if (_owner) {
		_owner->abort_reversible_command ();
	}
}

void
NoteEditHistory::add_command (ZELT::Command* c)
{
	if (_session) {
		_session->add_command (c);
	} else if (_owner) {
		_owner->add_command (c);
	} else {
		// Ownership came in with the call, so with no history to keep the command it has to end
		// here.
		delete c;
	}
}

// With a session the model runs the command. Otherwise it is run here first and then given to
// add_command, which keeps or deletes it, so c must not be used after this call.
void
NoteEditHistory::apply_as_subcommand (MidiModel& m, ZELT::Command* c)
{
	if (_session) {
		m.apply_diff_command_as_subcommand (*_session, c);
	} else {
		(*c) ();
		add_command (c);
	}
}

void
NoteEditHistory::apply_as_commit (MidiModel& m, MidiModel::DiffCommand* c)
{
	if (_session) {
		m.apply_diff_command_as_commit (*_session, c);
	} else if (_owner) {
		// The commit takes the command itself, so this path needs no add_command between begin and
		// commit.
		_owner->begin_reversible_command (c->name ());
		(*c) ();
		_owner->commit_reversible_command (c);
	} else {
		(*c) ();
		delete c;
	}
}

/* ---- the protocol */

NoteDiff::NoteDiff (NoteEditHistory const& h)
	: _history (h)
	, _owns_state (true)
	, _own_command (nullptr)
	, _own_select_all (false)
	, _command (_own_command)
	, _marked_for_selection (_own_marked_for_selection)
	, _marked_for_velocity (_own_marked_for_velocity)
	, _select_all_notes_after_add (_own_select_all)
{
}

NoteDiff::NoteDiff (NoteEditHistory const& h, Command*& c, NoteSet& ms, NoteSet& mv, bool& sa, std::shared_ptr<MidiModel> m, std::function<void ()> redisplay)
	: _history (h)
	, _model (m)
	, _redisplay (redisplay)
	, _owns_state (false)
	, _own_command (nullptr)
	, _own_select_all (false)
	, _command (c)
	, _marked_for_selection (ms)
	, _marked_for_velocity (mv)
	, _select_all_notes_after_add (sa)
{
}

NoteDiff::~NoteDiff ()
{
	// A command in a view's state is left alone, since the next wrapper over that state goes on
	// with it. With own state the pointer is null once apply has passed the command on, so nothing
	// is deleted twice.
	if (_owns_state) {
		delete _own_command;
	}
}

bool
NoteDiff::start (std::string const& name, bool begin_reversible)
{
	if (!_model) {
		return false;
	}
	/* checked before beginning anything: a reversible command begun here and
	 * then left would be closed by nobody, and every later commit would
	 * land one level too deep */
	if (_command) {
		std::cerr << "ERROR: start_note_diff_command command called, but a note_diff_command was already underway" << std::endl;
		return false;
	}
	// With begin_reversible false the new command becomes part of a step the caller has begun and
	// has to close.
	if (begin_reversible) {
		_history.begin_reversible_command (name);
	}
	_command = _model->new_note_diff_command (name);
	return true;
}

void
NoteDiff::add_note (NotePtr const& note, bool select, bool show_velocity)
{
	if (_command) {
		_command->add (note);
	}
	if (select) {
		_marked_for_selection.insert (note);
	}
	if (show_velocity) {
		_marked_for_velocity.insert (note);
	}
}

void
NoteDiff::remove_note (NotePtr const& note)
{
	if (_command && note) {
		_command->remove (note);
	}
}

void
NoteDiff::add_change (NotePtr const& note, Property p, uint8_t v)
{
	if (_command && note) {
		_command->change (note, p, v);
	}
}

void
NoteDiff::add_change (NotePtr const& note, Property p, Beats v)
{
	if (_command && note) {
		_command->change (note, p, v);
	}
}


void
NoteDiff::apply (bool as_subcommand, bool was_copy, std::vector<NotePtr> const& selected)
{
	if (!_command || !_model) {
		return;
	}
	// Read now, because further down the command belongs to the history and _command is null.
	const bool add_or_remove = _command->adds_or_removes ();
	if (!was_copy && add_or_remove) {
		_marked_for_selection.insert (selected.begin (), selected.end ());
	}
	{
		// The flag gets its former value back when this block ends, also on an exception, so it
		// covers the redisplay and nothing after it.
		ZELT::Unwinder<bool> fs (_select_all_notes_after_add, true);
		Command* c = _command;
		/* the history owns it from here, even when applying throws */
		_command = nullptr;
		_history.apply_as_subcommand (*_model, c);
		if (_redisplay) {
			_redisplay ();
		}
	}
	if (!as_subcommand) {
		_history.commit_reversible_command ();
	}
	if (!was_copy && add_or_remove) {
		_marked_for_selection.clear ();
	}
	_marked_for_velocity.clear ();
}

void
NoteDiff::end ()
{
	if (!_model) {
		return;
	}
	_history.commit_reversible_command ();
	/* its parts were applied and handed to the history already */
	_command = nullptr;
}

void
NoteDiff::abort ()
{
	// A command still held here was not applied, so dropping it leaves the model as it was.
	// Deleting null does nothing, and the history's step is aborted whether or not a command was
	// open.
	delete _command;
	_command = nullptr;
	_history.abort_reversible_command ();
}

/* ---- recorders */

void
NoteDiff::change_note_velocity (NotePtr const& n, int8_t velocity, bool relative)
{
	if (!_command || !n) {
		return;
	}
	uint8_t v;
	if (relative) {
		// The sum is made in int, so it cannot wrap before the clamp: 120 + 10 gives 130 and is
		// recorded as 127, while 5 - 10 is recorded as 0.
		v = (uint8_t) std::max (0, std::min (127, (int) n->velocity () + velocity));
	} else {
		v = (uint8_t) velocity;
	}
	add_change (n, Command::Velocity, v);
}

void
NoteDiff::change_note_channel (NotePtr const& n, int8_t channel, bool relative)
{
	if (!_command || !n) {
		return;
	}
	const int old = n->channel ();
	int c;
	// A relative change stays within 0 to 15: channel 3 moved by -5 becomes 0 because 3 < 5, and
	// channel 14 moved by 3 becomes 15.
	if (relative) {
		if (channel < 0) {
			c = old < -channel ? 0 : old + channel;
		} else {
			c = std::min (15, old + channel);
		}
	} else {
		c = channel;
	}
	add_change (n, Command::Channel, (uint8_t) c);
}

// Answers even with no command open: add_change then records nothing, but the number is still
// worked out and returned. An int8_t cannot exceed 127, so the absolute case needs only the lower
// bound.
uint8_t
NoteDiff::change_note_note (NotePtr const& n, int8_t note, bool relative)
{
	if (!n) {
		return 0;
	}
	int v;
	if (relative) {
		v = std::max (0, std::min (127, (int) n->note () + note));
	} else {
		v = std::max (0, (int) note);
	}
	add_change (n, Command::NoteNumber, (uint8_t) v);
	return (uint8_t) v;
}

void
NoteDiff::change_note_time (NotePtr const& n, Beats t, bool relative)
{
	if (!_command || !n) {
		return;
	}
	Beats s;
	if (relative) {
		if (t.is_negative ()) {
			// The start stops at zero: a note at beat 1 moved by -2 beats is recorded at 0.
			s = n->time () < -t ? Beats () : n->time () + t;
		} else {
			s = n->time () + t;
		}
	} else {
		s = t;
	}
	add_change (n, Command::StartTime, s);
}

void
NoteDiff::change_note_length (NotePtr const& n, Beats length)
{
	add_change (n, Command::Length, length);
}

// Both edges are worked out from the note as it stands and recorded last, so a property that does
// not change stays out of the command. For a note at beat 4 with length 2, a front of 0.5 gives
// start 4.5 and length 1.5; an end of 1 then makes the length 6 + 1 - 4.5 = 2.5.
void
NoteDiff::trim_note (NotePtr const& n, Beats front, Beats end)
{
	if (!_command || !n) {
		return;
	}
	bool change_start = false;
	bool change_length = false;
	Beats new_start = n->time ();
	Beats new_length = n->length ();

	if (front.is_negative ()) {
		new_start = n->time () < -front ? Beats () : n->time () + front;
		new_length = n->length () - front;
		change_start = change_length = true;
	} else if (front.is_positive ()) {
		// A front delta that would bring the start to the end or past it is ignored; the end delta
		// is still applied.
		if (n->time () + front < n->end_time ()) {
			new_start = n->time () + front;
			new_length = n->length () - front;
			change_start = change_length = true;
		}
	}

	/* the end moves from where it is, so that with both deltas both edges
	 * move (the length after the front's change, plus the end's delta) */
	const Beats end_time = n->time () + n->length ();
	if (end.is_negative ()) {
		if (-end <= n->length ()) {
			new_length = end_time + end - new_start;
			change_length = true;
		}
	} else if (end.is_positive ()) {
		new_length = end_time + end - new_start;
		change_length = true;
	}

	if (change_start) {
		add_change (n, Command::StartTime, new_start);
	}
	if (change_length) {
		add_change (n, Command::Length, new_length);
	}
}

bool
NoteDiff::set_velocity_for_notes (std::vector<NotePtr> const& notes, int velocity)
{
	bool changed = false;
	for (auto const& n : notes) {
		if (n && n->velocity () != velocity) {
			// With both velocities in 0 to 127 the difference lies within -127 to 127 and fits an
			// int8_t.
			change_note_velocity (n, (int8_t) (velocity - n->velocity ()), true);
			changed = true;
		}
	}
	return changed;
}
