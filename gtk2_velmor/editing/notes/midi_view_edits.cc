/* The note edits of a note view: the note-diff protocol, property changes,
 * creation and step entry, chords, splitting, joining and duplicating,
 * auditioning, selection, dragging and resizing, cut, copy and paste. The
 * model-level work is NoteDiff and NoteEditOps; here is what the view adds:
 * its selection, its geometry, its region and the verbose cursor. */

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "zelt/stateful_diff_command.h"

#include "temporal/tempo.h"

#include "velmor/control/automation_types.h"
#include "velmor/media/midi_operator.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/playlist.h"
#include "velmor/mixer/instrument_info.h"
#include "velmor/mixer/track.h"
#include "velmor/session/session.h"

#include "canvas/container.h"
#include "zedor2ezu/keyboard.h"
#include "canvas/rectangle.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "editing/drags/drag.h"
#include "editing/drags/drag_manager.h"
#include "editing/context/editing_context.h"
#include "editing/context/paste_context.h"
#include "editing/editor/editor.h"
#include "editing/notes/hit.h"
#include "editing/notes/midi_cut_buffer.h"
#include "editing/notes/midi_view.h"
#include "editing/notes/note.h"
#include "editing/notes/note_base.h"
#include "editing/notes/note_edit_ops.h"
#include "editing/notes/note_player.h"
#include "editing/notes/patch_change.h"
#include "editing/notes/patch_edit_ops.h"
#include "editing/context/selection.h"
#include "editing/notes/sys_ex.h"
#include "editing/drags/verbose_cursor.h"
#include "zelt/unwinder.h"

using namespace VELMOR;
using namespace Temporal;
using NoteEditOps::Notes;
typedef MidiModel::NoteDiffCommand Cmd;

/* one sustained note being resized and the rectangle of its new extent */
struct NoteResizeRecord {
	NoteResizeRecord (Note* n, VelmorCanvas::Rectangle* r) : note (n), rect (r) {}
	// The record owns the rectangle but only borrows the note. Keep records behind pointers, as
	// _resize_records does: a copy would delete the same rectangle twice.
	~NoteResizeRecord () { delete rect; }
	Note* note;
	VelmorCanvas::Rectangle* rect;
};

namespace {

// Null when the context has no drag manager, so test the result before using it.
VerboseCursor*
verbose_cursor_of (EditingContext& ec)
{
	return ec.drags () ? ec.drags ()->verbose_cursor () : nullptr;
}

} /* namespace */

/* ---- the note-diff protocol */

NoteDiff
MidiView::note_diff ()
{
	// A NoteDiff is a short-lived handle, built anew for each call. The open command lives on in
	// _note_diff_command, which is why start, add and apply can go through separate handles and
	// still work on the same edit. The lambda lets the handle report back that the model changed.
	return NoteDiff (_editing_context.note_edit_history (), _note_diff_command, _marked_for_selection, _marked_for_velocity,
	                 _select_all_notes_after_add, _model, [this] () { model_changed (); });
}

// The order is that of the pointer-keyed _selection, not of time, so front () need not be the
// earliest note. The shared pointers keep the notes alive even if an edit drops their canvas
// items.
std::vector<MidiView::NotePtr>
MidiView::selected_notes () const
{
	std::vector<NotePtr> v;
	for (NoteBase* nb : _selection) {
		v.push_back (nb->note ());
	}
	return v;
}

// Opens an edit that the note_diff_add_ and note_diff_remove_ calls fill and apply_note_diff runs.
// In this view a start with with_reversible_command false is paired with an apply with
// as_subcommand true, for an edit that is one part of a larger undo step which somebody else
// commits.
void
MidiView::start_note_diff_command (std::string const& name, bool with_reversible_command)
{
	note_diff ().start (name, with_reversible_command);
}

void
MidiView::note_diff_add_note (NotePtr const& n, bool selected, bool show_velocity)
{
	note_diff ().add_note (n, selected, show_velocity);
}

void
MidiView::note_diff_remove_note (NoteBase* nb)
{
	if (nb) {
		note_diff ().remove_note (nb->note ());
	}
}

void
MidiView::note_diff_add_change (NoteBase* nb, Cmd::Property p, uint8_t v)
{
	if (nb) {
		note_diff ().add_change (nb->note (), p, v);
	}
}

void
MidiView::note_diff_add_change (NoteBase* nb, Cmd::Property p, TimeType v)
{
	if (nb) {
		note_diff ().add_change (nb->note (), p, v);
	}
}

void
MidiView::apply_note_diff (bool as_subcommand, bool was_copy)
{
	// The selection is read at the moment of applying, so a caller that wants another one must
	// change it first, as step_add_note does by clearing it.
	note_diff ().apply (as_subcommand, was_copy, selected_notes ());
}

void
MidiView::end_note_diff_command ()
{
	note_diff ().end ();
}

// Besides dropping the open diff this empties the note selection, so don't count on the selection
// after an abort.
void
MidiView::abort_note_diff ()
{
	note_diff ().abort ();
	clear_selection_internal ();
}

void
MidiView::change_note_velocity (NoteBase* nb, int8_t v, bool relative)
{
	// Does nothing unless a diff has been started, since there would be no command to record the
	// velocity in.
	if (!nb || !_note_diff_command) {
		return;
	}
	/* the colours follow the new velocity */
	nb->set_selected (nb->selected ());
	note_diff ().change_note_velocity (nb->note (), v, relative);
}

void
MidiView::change_note_channel (NoteBase* nb, int8_t c, bool relative)
{
	if (nb) {
		note_diff ().change_note_channel (nb->note (), c, relative);
	}
}

uint8_t
MidiView::change_note_note (NoteBase* nb, int8_t n, bool relative)
{
	// A null item gives 0, which is also a valid MIDI note number: test the item, not the result.
	return nb ? note_diff ().change_note_note (nb->note (), n, relative) : 0;
}

void
MidiView::change_note_time (NoteBase* nb, TimeType t, bool relative)
{
	if (nb) {
		note_diff ().change_note_time (nb->note (), t, relative);
	}
}

void
MidiView::change_note_length (NoteBase* nb, TimeType t)
{
	if (nb) {
		note_diff ().change_note_length (nb->note (), t);
	}
}

void
MidiView::trim_note (NoteBase* nb, TimeType front, TimeType end)
{
	if (nb) {
		note_diff ().trim_note (nb->note (), front, end);
	}
}

/* ---- changes of the selected notes */

void
MidiView::change_velocities (bool up, bool fine, bool allow_smush, bool all_together)
{
	if (_selection.empty ()) {
		return;
	}
	// Taken before the edit, so that front () can still be read afterwards, when applying the diff
	// may have replaced the canvas items. The text shows this one note's velocity; in a mixed
	// selection the others can differ.
	std::vector<NotePtr> sel = selected_notes ();
	{
		NoteDiff d = note_diff ();
		NoteEditOps::change_velocities (d, sel, up, fine, allow_smush, all_together);
	}
	char buf[24];
	snprintf (buf, sizeof (buf), _("Vel %d"), (int) sel.front ()->velocity ());
	show_verbose_cursor (buf, 10, 10);
}

void
MidiView::change_note_lengths (bool fine, bool shorter, TimeType delta, bool start, bool end)
{
	if (!_midi_region) {
		return;
	}
	// A zero delta asks for the default step: 15 ticks when fine, else one tick in percussive
	// mode, else the draw length at the region's position. Fine is tested first, so it gives 15
	// ticks in percussive mode too. A delta passed in is used as it is, and fine has no say in it.
	if (delta.is_zero ()) {
		if (fine) {
			delta = Beats::ticks (15);
		} else if (_background.note_mode () == Percussive) {
			delta = Beats::ticks (1);
		} else {
			delta = get_draw_length_beats (_midi_region->position ());
		}
	}
	if (shorter) {
		// The sign carries the direction from here on: a fine, shorter step goes on as -15 ticks.
		delta = -delta;
	}
	NoteDiff d = note_diff ();
	NoteEditOps::change_note_lengths (d, selected_notes (), delta, start, end);
}

void
MidiView::set_velocity (NoteBase* nb, int velocity)
{
	if (!nb) {
		return;
	}
	NoteDiff d = note_diff ();
	NoteEditOps::set_velocity (d, selected_notes (), nb->note (), velocity);
}

bool
MidiView::set_velocities_for_notes (std::vector<NoteBase*>& items, std::vector<int>& velocities)
{
	std::vector<NotePtr> notes;
	for (NoteBase* nb : items) {
		notes.push_back (nb->note ());
	}
	NoteDiff d = note_diff ();
	return NoteEditOps::set_velocities_for_notes (d, notes, velocities);
}

void
MidiView::transpose (bool up, bool fine, bool allow_smush)
{
	if (_selection.empty ()) {
		return;
	}
	int lo = _background.lowest_visible_note ();
	int hi = _background.highest_visible_note ();
	bool done;
	{
		// The block ends the handle before the range and the selection are looked at again.
		NoteDiff d = note_diff ();
		done = NoteEditOps::transpose (d, selected_notes (), up, fine, allow_smush, lo, hi);
	}
	if (!done) {
		return;
	}
	_background.maybe_extend_note_range ((uint8_t) lo);
	_background.maybe_extend_note_range ((uint8_t) hi);
	if (!_silent_select && UIConfiguration::instance ().get_sound_midi_notes ()) {
		if (_selection.size () == 1) {
			start_playing_midi_note ((*_selection.begin ())->note ());
		} else {
			// Of several notes only those at the earliest time sound, together: with notes at
			// beats 1, 1 and 3, the two at beat 1 are played. The times are compared for exact
			// equality, so a note one tick later is left out.
			const TimeType earliest = earliest_in_selection ();
			std::vector<NotePtr> chord;
			for (NoteBase* nb : _selection) {
				if (nb->note ()->time () == earliest) {
					chord.push_back (nb->note ());
				}
			}
			start_playing_midi_chord (chord);
		}
	}
	selection_changed ();
}

void
MidiView::nudge_notes (bool forward, bool fine)
{
	if (!_midi_region || _selection.empty ()) {
		return;
	}
	/* the editor's nudge distance at the first note; without one, the grid
	 * step there while snapping is on */
	const timepos_t ref = _midi_region->source_beats_to_absolute_time ((*_selection.begin ())->note ()->time ());
	timecnt_t next;
	const timecnt_t distance = _editing_context.get_nudge_distance (ref, next);
	Beats step;
	if (distance.is_zero ()) {
		if (_editing_context.snap_mode () == Editing::SnapOff) {
			return;
		}
		bool ok = false;
		step = _editing_context.get_grid_type_as_beats (ok, ref);
		if (!ok) {
			step = Beats (1, 0);
		}
	} else {
		// The nudge distance is a length on the timeline, while note times count in the region's
		// beats. It is anchored at the region's position first, because the conversion depends on
		// where the length lies.
		step = _midi_region->region_distance_to_region_beats (timecnt_t (distance.beats (), _midi_region->position ()));
	}
	if (step.is_zero ()) {
		return;
	}
	if (fine) {
		// Fine takes a quarter of the step in whole ticks: 480 ticks become 120. The division
		// drops the remainder, so 482 also gives 120.
		step = Beats::ticks (step.to_ticks () / 4);
	}
	if (!forward) {
		step = -step;
	}
	NoteDiff d = note_diff ();
	NoteEditOps::nudge_notes (d, selected_notes (), step);
}

void
MidiView::delete_selection ()
{
	// A drag in progress blocks deletion, because drag state such as _resize_records keeps raw
	// pointers to the items of selected notes.
	if (_selection.empty () || _editing_context.drag_active ()) {
		return;
	}
	std::vector<NotePtr> sel;
	for (NoteBase* nb : _selection) {
		if (nb->selected ()) {
			sel.push_back (nb->note ());
		}
	}
	// The set is emptied before the diff runs: applying it can destroy the canvas items the set
	// points to. The notes themselves live on in sel, which is all the deletion needs.
	_selection.clear ();
	{
		NoteDiff d = note_diff ();
		NoteEditOps::delete_notes (d, sel, _("delete selection"));
	}
	if (VerboseCursor* vc = verbose_cursor_of (_editing_context)) {
		vc->hide ();
	}
	_background.set_note_highlight (255);
	selection_changed ();
}

// The note is taken by value, so this call holds its own reference while the diff takes the note
// out of the model.
void
MidiView::delete_note (NotePtr n)
{
	{
		NoteDiff d = note_diff ();
		NoteEditOps::delete_notes (d, { n }, _("delete note"));
	}
	if (VerboseCursor* vc = verbose_cursor_of (_editing_context)) {
		vc->hide ();
	}
	_background.set_note_highlight (255);
	selection_changed ();
}

void
MidiView::apply_note_operator (MidiOperator& op)
{
	/* of the selected notes, or of all when none is selected */
	ZELT::Command* c = _editing_context.apply_midi_note_edit_op_to_region (op, *this);
	// No command means there is nothing to change, and no empty undo step is opened.
	if (!c) {
		return;
	}
	ZELT::HistoryOwner* h = _editing_context.history ();
	// Without a history nobody would take the command over, so it is run once and deleted here,
	// and the edit can't be undone. On the path below, add_command () keeps the command and it
	// must not be deleted.
	if (!h) {
		(*c) ();
		delete c;
		return;
	}
	// The command is run by hand between begin and commit, and add_command () then files it for
	// undo. One operator is thus one undo step, under the operator's own name.
	h->begin_reversible_command (op.name ());
	(*c) ();
	h->add_command (c);
	h->commit_reversible_command ();
	if (Session* s = _editing_context.session ()) {
		s->set_dirty ();
	}
}

void
MidiView::sync_velocity_drag (double fraction)
{
	// Only the items are told the new fraction. No diff is opened here, so the call leaves nothing
	// to undo.
	for (NoteBase* nb : _selection) {
		nb->set_velocity (fraction);
	}
}

void
MidiView::quantize_selected_notes ()
{
	// The operator belongs to this call and is freed when it returns; apply_note_operator only
	// borrows it. A null one leaves the notes as they are.
	std::unique_ptr<MidiOperator> op (_editing_context.get_quantize_op ());
	if (op) {
		apply_note_operator (*op);
	}
}

void
MidiView::strum_notes (bool forward, bool fine)
{
	std::unique_ptr<MidiOperator> op (_editing_context.get_strum_op (forward, fine));
	if (op) {
		apply_note_operator (*op);
	}
}

/* ---- creating notes */

uint8_t
MidiView::get_channel_for_add (TimeType t) const
{
	return NoteEditOps::channel_for_add (_model.get (), t, _visible_channel, _editing_context.draw_channel (), _background.get_preferred_midi_channel ());
}

uint8_t
MidiView::get_velocity_for_add (TimeType t) const
{
	return NoteEditOps::velocity_for_add (_model.get (), t, _editing_context.draw_velocity ());
}

MidiView::TimeType
MidiView::get_draw_length_beats (timepos_t const& pos) const
{
	// The result is positive on each path: one tick for percussive notes, the context's draw
	// length if it has a usable one, and one beat otherwise. change_note_lengths relies on this
	// for its default step, which would do nothing if it were zero.
	if (_background.note_mode () == Percussive) {
		return Beats::ticks (1);
	}
	bool ok = false;
	const Beats b = _editing_context.get_draw_length_as_beats (ok, pos);
	return ok && b.is_positive () ? b : Beats (1, 0);
}

void
MidiView::create_note_at (timepos_t const& pos, double y, TimeType length, uint32_t, bool, bool commit)
{
	// Anything shorter than one tick is refused, so a click without a drag must come with a length
	// chosen by the caller.
	if (!_model || length < Beats::ticks (1)) {
		return;
	}
	const uint8_t number = _background.y_to_note ((int) y);
	if (_midi_track) {
		// With NoNonScaleMouseEdits set in the track's policy, a click on a pitch outside the key
		// adds nothing. Without a key, or with the flag clear, every pitch is accepted.
		MusicalKey const* key = _midi_track->key ();
		if (key && (_midi_track->key_enforcement_policy () & NoNonScaleMouseEdits) && !key->in_key (number)) {
			return;
		}
	}
	const Beats start = pos.beats ();
	NotePtr n (new NoteType (get_channel_for_add (start), start, length, number, get_velocity_for_add (start)));
	{
		// The lock covers just the lookup and is released at the end of the block, before the diff
		// below changes the model. If an equal note is already there, the click is ignored.
		auto lm = _model->read_lock ();
		if (_model->contains (n)) {
			return;
		}
	}
	std::vector<int> chord;
	bool arpeggiate = false;
	// When the context has a chord for this pitch, the chord's notes are added instead of n, which
	// then only lends its channel and velocity.
	if (_editing_context.get_midi_chord (number, chord, arpeggiate)) {
		start_note_diff_command (_("add chord"), commit);
		// The new notes are remembered by id, because their canvas items may not exist yet when
		// select_notes is called; it keeps ids it can't find until the items appear.
		std::list<Noktal::event_id_t> ids;
		for (NotePtr const& c : NoteEditOps::chord_notes (n->channel (), start, length, chord, n->velocity (), arpeggiate)) {
			note_diff_add_note (c, true, false);
			ids.push_back (c->id ());
		}
		// commit decides both flags: true makes this an undo step of its own, false a part of the
		// caller's.
		apply_note_diff (!commit, false);
		select_notes (ids, true);
		return;
	}
	start_note_diff_command (_("add note"), commit);
	note_diff_add_note (n, true, false);
	apply_note_diff (!commit, false);
	select_notes ({ n->id () }, true);
	if (commit) {
		play_midi_note (n);
	}
}

void
MidiView::step_add_note (uint8_t channel, uint8_t number, uint8_t velocity, TimeType time, TimeType length)
{
	if (!_midi_region) {
		return;
	}
	NotePtr n (new NoteType (channel, time, length, number, velocity));
	_background.maybe_extend_note_range (number);
	// Marks left from an earlier edit are dropped first, so that the note added here is the one
	// that gets selected.
	_marked_for_selection.clear ();
	start_note_diff_command (_("step add"), true);
	/* the region grows to the note's end within the same undo step */
	const timepos_t end = _midi_region->source_beats_to_absolute_time (n->end_time ());
	if (end > _midi_region->nt_last ()) {
		// The order matters here and wherever the region grows: clear_changes () starts a fresh
		// record, the length is set, and only then is the StatefulDiffCommand built, so that it
		// holds this change and no older one.
		_midi_region->clear_changes ();
		_midi_region->set_length (_midi_region->position ().distance (end));
		if (ZELT::HistoryOwner* h = _editing_context.history ()) {
			h->add_command (new ZELT::StatefulDiffCommand (_midi_region));
		}
	}
	// The earlier selection goes before the diff is applied, so a following step_sustain stretches
	// the new note alone.
	clear_selection_internal ();
	note_diff_add_note (n, true, false);
	apply_note_diff (false, false);
}

void
MidiView::step_sustain (TimeType d)
{
	// Only the end flag is set, so the notes grow at their ends and keep their starts. A zero d
	// does not mean no change: change_note_lengths reads zero as a request for its default step.
	change_note_lengths (false, false, d, false, true);
}

void
MidiView::show_step_edit_cursor (TimeType pos)
{
	// Made on the first call and kept; hide_step_edit_cursor only hides it. Moving and resizing
	// before that just store the position and the width, which the new rectangle then picks up.
	if (!_step_edit_cursor) {
		VelmorCanvas::Item* parent = _note_group->parent () ? _note_group->parent () : _note_group;
		_step_edit_cursor = new VelmorCanvas::Rectangle (parent, VelmorCanvas::Rect (0, 0, 0, _background.contents_height ()));
		_step_edit_cursor->set_fill_color (0x2D00005A);
		_step_edit_cursor->set_outline_color (0x5500005A);
	}
	move_step_edit_cursor (pos);
	_step_edit_cursor->show ();
}

void
MidiView::move_step_edit_cursor (TimeType pos)
{
	if (!_midi_region) {
		return;
	}
	_step_edit_cursor_position = pos;
	if (_step_edit_cursor) {
		const timepos_t at = _midi_region->region_beats_to_absolute_time (pos);
		// The rectangle's x counts from the region's left edge: a region at pixel 1000 and a
		// cursor time at pixel 1240 give x0 = 240.
		_step_edit_cursor->set_x0 (_editing_context.time_to_pixel (at) - _editing_context.time_to_pixel (_midi_region->position ()));
	}
	// x1 has to follow x0, or the cursor would change its width as it moves; setting the stored
	// width again does that.
	set_step_edit_cursor_width (_step_edit_cursor_width);
}

void
MidiView::set_step_edit_cursor_width (TimeType w)
{
	if (!_midi_region) {
		return;
	}
	_step_edit_cursor_width = w;
	if (_step_edit_cursor) {
		// The width is measured between two absolute positions and not converted on its own,
		// because how long a number of beats lasts depends on the tempo at that place.
		const timepos_t a = _midi_region->region_beats_to_absolute_time (_step_edit_cursor_position);
		const timepos_t b = _midi_region->region_beats_to_absolute_time (_step_edit_cursor_position + w);
		_step_edit_cursor->set_x1 (_step_edit_cursor->get ().x0 + _editing_context.duration_to_pixels (a.distance (b)));
	}
}

void
MidiView::hide_step_edit_cursor ()
{
	if (_step_edit_cursor) {
		_step_edit_cursor->hide ();
	}
}

// number is passed apart from n so that a pitch not yet written to the note can be named while it
// is being changed; channel, velocity and length still come from n.
std::string
MidiView::get_note_name (NotePtr const& n, uint8_t number) const
{
	if (!_midi_track) {
		return std::string ();
	}
	// The instrument may name the same key differently under each patch, so the bank and program
	// in force at the note's time on its channel are looked up first. If the instrument has no
	// name for the key, the plain MIDI note name is used.
	const MIDI::Name::PatchPrimaryKey key = PatchEditOps::patch_key_at (_model.get (), n->time (), n->channel ());
	std::string name = _midi_track->instrument_info ().get_note_name (key.bank (), key.program (), n->channel (), number);
	if (name.empty ()) {
		name = ParameterDescriptor::midi_note_name (number, true, true, false);
	}
	char buf[128];
	// Channels are stored from 0 and shown from 1, so a stored 9 reads Ch 10. A length of half of
	// PPQN prints as 0.500 beats. Text that would not fit the buffer is cut off, not overrun.
	snprintf (buf, sizeof (buf), "%s #%d\nCh %d Vel %d\n%.3f beats", name.c_str (), (int) number, (int) n->channel () + 1, (int) n->velocity (),
	          (float) n->length ().to_ticks () / (float) Beats::PPQN);
	return buf;
}

void
MidiView::show_verbose_cursor_for_new_note_value (NotePtr const& n, uint8_t number) const
{
	_background.set_note_highlight (number);
	show_verbose_cursor (get_note_name (n, number), 10, 20);
}

void
MidiView::show_verbose_cursor (std::string const& text, double xoffset, double yoffset) const
{
	if (VerboseCursor* vc = verbose_cursor_of (_editing_context)) {
		/* the offset first: show places the text from the pointer by it */
		vc->set_offset (VelmorCanvas::Duple (xoffset, yoffset));
		vc->set (text);
		vc->show ();
	}
}

/* ---- chords, splitting, joining, duplicating */

void
MidiView::selection_as_notevector (std::vector<NotePtr>& v, bool all_if_none) const
{
	// The result is appended. With two notes already in v, before is 2: those two stay in front
	// unsorted, and all_if_none looks only at whether this call added any. The stable sort keeps
	// notes of equal time, such as those of a chord, in the order _events gave them.
	const size_t before = v.size ();
	for (auto const& e : _events) {
		if (e.second->selected ()) {
			v.push_back (e.first);
		}
	}
	if (v.size () == before && all_if_none) {
		for (auto const& e : _events) {
			v.push_back (e.first);
		}
	}
	std::stable_sort (v.begin () + before, v.end (), [] (NotePtr const& a, NotePtr const& b) { return a->time () < b->time (); });
}

void
MidiView::selection_as_notelist (Noktal::Sequence<TimeType>::Notes& notes, bool all_if_none) const
{
	// Unlike selection_as_notevector, this reads the _selection set and not the flags on the
	// items, and leaves the ordering to the container.
	for (NoteBase* nb : _selection) {
		notes.insert (nb->note ());
	}
	if (_selection.empty () && all_if_none) {
		for (auto const& e : _events) {
			notes.insert (e.first);
		}
	}
}

void
MidiView::notes_as_notelist (Noktal::Sequence<TimeType>::Notes& notes) const
{
	for (auto const& e : _events) {
		// A negative _visible_channel means that no single channel is singled out, so every note
		// is taken; otherwise only the notes of that channel.
		if (_visible_channel < 0 || e.first->channel () == _visible_channel) {
			notes.insert (e.first);
		}
	}
}

uint16_t
MidiView::get_selected_channels () const
{
	if (!_midi_track) {
		return 0;
	}
	// This is the mask of the channels the track plays, with bit n for channel n, and not the
	// channels of the selected notes. Without a track no bit is set.
	return _midi_track->playback_channel_mask ();
}

bool
MidiView::chord_is_selected () const
{
	return NoteEditOps::chord_is_selected (selected_notes ());
}

void
MidiView::add_semitone_interval (int interval, bool inside_open_command)
{
	// The ids are gathered before the edit, while the selection is still the old chord. Ids stay
	// valid even if the edit gives the notes new canvas items.
	std::list<Noktal::event_id_t> ids;
	for (auto const& n : selected_notes ()) {
		ids.push_back (n->id ());
	}
	NotePtr added;
	{
		NoteDiff d = note_diff ();
		added = NoteEditOps::add_semitone_interval (d, selected_notes (), interval, inside_open_command);
	}
	if (!added) {
		return;
	}
	ids.push_back (added->id ());
	// Selecting is silent, because the whole chord is played once below. By then select_notes has
	// put _silent_select back, so that chord can sound.
	select_notes (ids, false);
	selection_changed ();
	std::vector<NotePtr> chord;
	selection_as_notevector (chord, false);
	start_playing_midi_chord (chord);
}

namespace {
/* Runs a chord edit (which ends its note diff before it returns) and, when it
 * changed the chord, plays the chord that is selected now. */
template <typename Edit>
void
chord_edit (MidiView& v, EditingContext& ec, MidiViewBackground& bg, Edit edit)
{
	if (!edit ()) {
		return;
	}
	std::vector<MidiView::NotePtr> chord;
	// The chord is read from the items only after the edit has returned, so the new pitches are
	// heard and not the old ones.
	v.selection_as_notevector (chord, false);
	v.start_playing_midi_chord (chord);
	if (ec.drags () && ec.drags ()->verbose_cursor ()) {
		ec.drags ()->verbose_cursor ()->hide ();
	}
	bg.set_note_highlight (255);
	v.selection_changed ();
}
}

void
MidiView::invert_selected_chord (bool up)
{
	chord_edit (*this, _editing_context, _background, [&] {
		// The handle lives only inside the lambda and is gone before chord_edit reads the new
		// chord. Keep it there when adding another chord edit.
		NoteDiff d = note_diff ();
		return NoteEditOps::invert_selected_chord (d, selected_notes (), up);
	});
}

void
MidiView::drop_selected_chord (std::vector<int> const& positions)
{
	chord_edit (*this, _editing_context, _background, [&] {
		NoteDiff d = note_diff ();
		return NoteEditOps::drop_selected_chord (d, selected_notes (), positions);
	});
}

void
MidiView::replace_chord (std::vector<int> const& intervals)
{
	chord_edit (*this, _editing_context, _background, [&] {
		NoteDiff d = note_diff ();
		return NoteEditOps::replace_chord (d, selected_notes (), intervals);
	});
}

void
MidiView::start_note_splitting ()
{
	_splitter.start (selected_notes ());
}

void
MidiView::end_note_splitting ()
{
	_splitter.end ();
}

void
MidiView::split_notes_grid ()
{
	std::vector<NotePtr> sel = selected_notes ();
	// An empty selection is no reason to stop while a split is active, as the splitter has its own
	// record of the notes it works on.
	if (sel.empty () && !_splitter.active ()) {
		return;
	}
	bool ok = false;
	// The grid can differ along the timeline, so it is asked for at one place: the first note of
	// the running split, else the first selected note, else time zero. Without a grid the pieces
	// are one beat long.
	const TimeType first = _splitter.info ().empty () ? (sel.empty () ? Beats () : sel.front ()->time ()) : _splitter.info ().front ().time;
	Beats grid = _editing_context.get_grid_type_as_beats (ok, source_beats_to_timeline (first));
	if (!ok) {
		grid = Beats (1, 0);
	}
	NoteDiff d = note_diff ();
	_splitter.split_grid (d, sel, grid);
}

void
MidiView::split_notes_more ()
{
	bool done;
	{
		NoteDiff d = note_diff ();
		done = _splitter.split_more (d, selected_notes ());
	}
	// The text is shown only after a split that took place, and it comes from the splitter's state
	// after the step.
	if (done) {
		show_verbose_cursor (_splitter.split_text (), 0, 0);
	}
}

void
MidiView::split_notes_less ()
{
	bool done;
	{
		NoteDiff d = note_diff ();
		done = _splitter.split_less (d, selected_notes ());
	}
	if (done) {
		show_verbose_cursor (_splitter.split_text (), 0, 0);
	}
}

void
MidiView::join_notes ()
{
	// The 16 MIDI channels are 0 to 15, and each is joined on its own. The selection is read
	// afresh on each pass, because the pass before may have replaced notes.
	for (int c = 0; c < 16; ++c) {
		join_notes_on_channel (c);
	}
}

void
MidiView::join_notes_on_channel (int channel)
{
	{
		NoteDiff d = note_diff ();
		NoteEditOps::join_notes_on_channel (d, selected_notes (), channel);
	}
	// After a join the splitter's record may no longer match the notes, so a running split ends
	// here, even if this channel had nothing to join.
	end_note_splitting ();
}

void
MidiView::_duplicate_notes (int)
{
	std::vector<NotePtr> sel = selected_notes ();
	Beats earliest, latest;
	// False means there is no extent to copy, as with an empty selection.
	if (!NoteEditOps::selection_extent (sel, earliest, latest)) {
		return;
	}
	// On the timeline the positions go through the region to absolute time, so that snapping uses
	// the real grid; elsewhere the note beats are used as positions directly.
	const bool via_region = _midi_region && _on_timeline;
	timepos_t from = via_region ? _midi_region->source_beats_to_absolute_time (earliest) : timepos_t (earliest);
	timepos_t at = via_region ? _midi_region->source_beats_to_absolute_time (latest) : timepos_t (latest);
	if (_editing_context.snap_mode () != Editing::SnapOff) {
		_editing_context.snap_to (at, RoundUpMaybe, SnapToGrid_Unscaled, true);
	}
	// Example with the region at the timeline's start: notes from beat 1 to 2.75 on a one-beat
	// grid snap at to 3, the offset is 3 - 1 = 2, and the copies begin at beat 3. With snapping
	// off the offset is 1.75 and they follow on without a gap.
	const Beats offset = via_region ? _midi_region->absolute_time_to_source_beats (at) - earliest : at.beats () - from.beats ();

	std::list<Noktal::event_id_t> ids;
	{
		NoteDiff d = note_diff ();
		if (!d.start (_("duplicate notes"), true)) {
			return;
		}
		for (auto const& c : NoteEditOps::add_shifted_copies (d, sel, offset)) {
			ids.push_back (c->id ());
		}
		const timepos_t copies_end = _midi_region ? _midi_region->source_beats_to_absolute_time (latest + offset) : timepos_t ();
		// If the copies run past the region's end, the diff is applied as a part of the open
		// command, the region's new end is added to it, and the command is committed here.
		// Otherwise apply commits by itself. Either way one undo takes back everything.
		if (_midi_region && copies_end > _midi_region->end_position ()) {
			d.apply (true, true);
			_midi_region->clear_changes ();
			/* the last position kept is the one before the copies end */
			_midi_region->trim_end (copies_end.decrement ());
			d.history ().add_command (new ZELT::StatefulDiffCommand (_midi_region));
			d.history ().commit_reversible_command ();
		} else {
			d.apply (false, true);
		}
		_marked_for_velocity.clear ();
	}
	// The copies take the place of the originals in the selection, so repeating the command goes
	// on from the last copies.
	clear_selection_internal ();
	select_notes (ids, true);
}

void
MidiView::shift_midi (timepos_t const& distance, bool commit)
{
	if (!_model) {
		return;
	}
	const Beats d = distance.beats ();
	// A preview moves only the canvas items and leaves the model alone. Each call places the items
	// from the stored note times plus d, so repeated previews with a growing distance don't add
	// up.
	if (!commit) {
		const double origin = _midi_region && _on_timeline ? _editing_context.time_to_pixel_unrounded (_midi_region->position ()) : 0;
		auto x_of = [this, origin] (Beats b) { return _editing_context.time_to_pixel_unrounded (source_beats_to_timeline (b)) - origin; };
		for (auto const& e : _events) {
			const Beats start = e.first->time () + d;
			if (_background.note_mode () != Sustained) {
				if (Hit* h = dynamic_cast<Hit*> (e.second)) {
					h->set_position (VelmorCanvas::Duple (x_of (start), h->position ().y));
				}
			} else if (Note* n = dynamic_cast<Note*> (e.second)) {
				// Both edges are computed from beats, as the same length can be wider or narrower
				// in pixels at its new place.
				n->set_x0 (x_of (start));
				n->set_x1 (x_of (start + e.first->length ()));
			}
		}
		return;
	}
	ZELT::HistoryOwner* s = _editing_context.history ();
	if (!s || d.is_zero ()) {
		return;
	}
	char name[64];
	snprintf (name, sizeof (name), _("Shift MIDI by %s"), NoteEditOps::beats_and_ticks (d).c_str ());
	s->begin_reversible_command (name);
	std::vector<NotePtr> notes;
	std::vector<PatchChangePtr> patches;
	std::vector<SysExPtr> sysexes;
	{
		// The lists are copied under the lock and walked after it is released, because the
		// commands below change the very containers they came from.
		auto lm = _model->read_lock ();
		notes.assign (_model->notes ().begin (), _model->notes ().end ());
		patches.assign (_model->patch_changes ().begin (), _model->patch_changes ().end ());
		sysexes.assign (_model->sysexes ().begin (), _model->sysexes ().end ());
	}
	{
		NoteDiff nd = note_diff ();
		// The notes go in as a part of the command opened above. Patch changes and
		// system-exclusive events follow as further parts, so one undo brings all three kinds back
		// together.
		if (nd.start (name, false)) {
			for (NotePtr const& n : notes) {
				nd.change_note_time (n, d, true);
			}
			nd.apply (true, false, selected_notes ());
		}
	}
	if (!patches.empty ()) {
		// This command is run by hand before it is added, and the history owns it from then on;
		// the same holds for the system-exclusive one below.
		MidiModel::PatchChangeDiffCommand* c = _model->new_patch_change_diff_command (name);
		for (PatchChangePtr const& p : patches) {
			c->change_time (p, p->time () + d);
		}
		(*c) ();
		s->add_command (c);
	}
	if (!sysexes.empty ()) {
		MidiModel::SysExDiffCommand* c = _model->new_sysex_diff_command (name);
		for (SysExPtr const& x : sysexes) {
			c->change (x, x->time () + d);
		}
		(*c) ();
		s->add_command (c);
	}
	s->commit_reversible_command ();
}

/* ---- auditioning */

void
MidiView::play_midi_note (NotePtr n)
{
	start_playing_midi_chord ({ n });
}

void
MidiView::start_playing_midi_note (NotePtr n)
{
	start_playing_midi_chord ({ n });
}

void
MidiView::start_playing_midi_chord (std::vector<NotePtr> const& notes)
{
	// The single-note calls above come through here as well, so these guards hold for them:
	// nothing sounds without a track, while _silent_select is set, or with the preference off.
	if (!_midi_track || _silent_select || notes.empty () || !UIConfiguration::instance ().get_sound_midi_notes ()) {
		return;
	}
	NotePlayer* p = new NotePlayer (_midi_track);
	for (auto const& n : notes) {
		p->add (n);
	}
	p->play ();
}

/* ---- selecting notes */

void
MidiView::clear_note_selection ()
{
	// Three things go together: the selected notes, a running split, which worked on those notes,
	// and the view's own place in the selection.
	clear_selection_internal ();
	end_note_splitting ();
	unselect_self ();
}

// Goes further than clear_note_selection: the context's whole selection is emptied too, whatever
// else was selected there. Use the narrower call to touch this view alone.
void
MidiView::clear_selection ()
{
	clear_note_selection ();
	end_note_splitting ();
	_editing_context.get_selection ().clear ();
}

void
MidiView::unique_select (NoteBase* nb)
{
	clear_selection ();
	add_to_selection (nb);
}

void
MidiView::selection_changed ()
{
	selection_changed_notify ();
}

void
MidiView::note_selected (NoteBase* nb, bool add, bool extend)
{
	if (!nb) {
		return;
	}
	if (!extend) {
		if (!add) {
			clear_selection_internal ();
		}
		add_to_selection (nb);
	} else {
		// Extending spans the time from the earliest start to the latest end of the selection and
		// the given note. With 1-2 selected and 4-5 given the range is 1-5: a note at 2-3 is
		// added, and so is one at 0-6 that covers the range, but one at 4.5-5.5 only sticks out of
		// it and is not. Pitch plays no part.
		Beats earliest = Beats::max ();
		Beats latest;
		for (NoteBase* s : _selection) {
			earliest = std::min (earliest, s->note ()->time ());
			latest = std::max (latest, s->note ()->end_time ());
		}
		earliest = std::min (earliest, nb->note ()->time ());
		latest = std::max (latest, nb->note ()->end_time ());
		for (auto const& e : _events) {
			NotePtr const& n = e.first;
			if ((n->time () >= earliest && n->end_time () <= latest) || (n->time () <= earliest && n->end_time () >= latest)) {
				add_to_selection (e.second);
			}
		}
	}
	selection_changed ();
}

void
MidiView::note_deselected (NoteBase* nb)
{
	remove_from_selection (nb);
	selection_changed ();
}

void
MidiView::select_notes (std::list<Noktal::event_id_t> const& ids, bool allow_audition)
{
	// With allow_audition false the adding is silent; true keeps the state in force and does not
	// turn sound on by itself. The Unwinder puts the old value back on leaving.
	ZELT::Unwinder<bool> fs (_silent_select, allow_audition ? _silent_select : true);
	for (Noktal::event_id_t id : ids) {
		if (NoteBase* nb = find_canvas_note (id)) {
			add_to_selection (nb);
		} else {
			// A note without a canvas item yet is remembered by its id, to be selected when the
			// item comes.
			_pending_select_ids.insert (id);
		}
	}
	selection_changed ();
}

void
MidiView::select_all_notes ()
{
	{
		// Silent, so that adding the notes one by one does not sound them. The inner block
		// restores the flag before selection_changed () is called.
		ZELT::Unwinder<bool> fs (_silent_select, true);
		for (auto const& e : _events) {
			add_to_selection (e.second);
		}
	}
	selection_changed ();
}

void
MidiView::invert_selection ()
{
	{
		ZELT::Unwinder<bool> fs (_silent_select, true);
		// The walk is over _events and not over _selection, because the set changes inside the
		// loop.
		for (auto const& e : _events) {
			if (e.second->selected ()) {
				remove_from_selection (e.second);
			} else {
				add_to_selection (e.second);
			}
		}
	}
	selection_changed ();
}

void
MidiView::select_range (timepos_t const& start, timepos_t const& end)
{
	if (!_midi_region) {
		return;
	}
	{
		ZELT::Unwinder<bool> fs (_silent_select, true);
		for (auto const& e : _events) {
			const timepos_t t = _midi_region->source_beats_to_absolute_time (e.first->time ());
			// Only a note's start counts, and both ends of the range are included: for a range of
			// 2 to 4, a note starting at 4 is taken, but one from 1 to 3 is not.
			if (t >= start && t <= end) {
				add_to_selection (e.second);
			}
		}
	}
	selection_changed ();
}

void
MidiView::extend_selection ()
{
	if (!_midi_region || _selection.empty ()) {
		return;
	}
	{
		ZELT::Unwinder<bool> fs (_silent_select, true);
		// The limit is fixed before the loop. From the earliest selected start on, every note is
		// added whatever its pitch, up to the end of the view's notes.
		const Beats from = _midi_region->source_beats_to_absolute_beats (earliest_in_selection ());
		for (auto const& e : _events) {
			if (!e.second->selected () && _midi_region->source_beats_to_absolute_beats (e.first->time ()) >= from) {
				add_to_selection (e.second);
			}
		}
	}
	selection_changed ();
}

void
MidiView::select_matching_notes (uint8_t number, uint16_t mask, bool add, bool extend)
{
	if (!_model) {
		return;
	}
	// With nothing selected there is no range to extend, so the call falls back to matching the
	// one pitch.
	if (_selection.empty ()) {
		extend = false;
	} else if (!add && !extend) {
		clear_note_selection ();
	}
	// low and high start the wrong way round so that the first note sets both. With 60 and 64
	// selected and 67 given, extending matches 60 to 67.
	int low = 127, high = 0;
	for (NoteBase* nb : _selection) {
		low = std::min (low, (int) nb->note ()->note ());
		high = std::max (high, (int) nb->note ()->note ());
	}
	if (extend) {
		low = std::min (low, (int) number);
		high = std::max (high, (int) number);
	}
	ZELT::Unwinder<bool> fs (_silent_select, true);
	std::vector<NotePtr> notes;
	{
		auto lm = _model->read_lock ();
		notes.assign (_model->notes ().begin (), _model->notes ().end ());
	}
	bool first = true;
	for (NotePtr const& n : notes) {
		// Bit n of the mask stands for channel n: a note on channel 3 is taken only if the mask
		// has the bit with value 8.
		const bool in_mask = mask & (1 << n->channel ());
		const bool match = extend ? (n->note () >= low && n->note () <= high) : n->note () == number;
		if (in_mask && match) {
			if (NoteBase* nb = find_canvas_note (n)) {
				if (!(first ? add : true)) {
					clear_selection_internal ();
				}
				add_to_selection (nb);
				selection_changed ();
			}
		}
		first = false;
	}
	selection_changed ();
}

void
MidiView::toggle_matching_notes (uint8_t number, uint16_t mask)
{
	if (!_model) {
		return;
	}
	std::vector<NotePtr> notes;
	{
		// The notes are copied out so that the lock is not held while the selection code runs.
		auto lm = _model->read_lock ();
		notes.assign (_model->notes ().begin (), _model->notes ().end ());
	}
	for (NotePtr const& n : notes) {
		// Both the pitch and the channel must match; each matching note is flipped on its own, so
		// a mixed group stays mixed with its states swapped.
		if (n->note () != number || !(mask & (1 << n->channel ()))) {
			continue;
		}
		if (NoteBase* nb = find_canvas_note (n)) {
			if (nb->selected ()) {
				remove_from_selection (nb);
			} else {
				add_to_selection (nb);
			}
			selection_changed ();
		}
	}
	selection_changed ();
}

void
MidiView::goto_next_note (bool add)
{
	goto_adjacent_note (add, true);
}

void
MidiView::goto_previous_note (bool add)
{
	goto_adjacent_note (add, false);
}

void
MidiView::goto_adjacent_note (bool add, bool forward)
{
	if (!_midi_track || !_model) {
		return;
	}
	const uint16_t mask = _midi_track->playback_channel_mask ();
	std::vector<NotePtr> notes;
	{
		auto lm = _model->read_lock ();
		notes.assign (_model->notes ().begin (), _model->notes ().end ());
	}
	if (notes.empty ()) {
		return;
	}
	/* each step is one entry of the context's selection history (where it
	 * keeps one), whichever path it takes */
	_editing_context.begin_reversible_selection_op (X_("Select Adjacent Note"));
	if (!forward) {
		// Reversing the copied list lets one loop serve both directions.
		std::reverse (notes.begin (), notes.end ());
	}
	/* the first note the channel mask plays, where the walk wraps round */
	NoteBase* wrap = nullptr;
	// The walk takes the first unselected note of a played channel that comes after a selected
	// one. With A, B, C, D and B and C selected, forward gives D and backward gives A. With only D
	// selected, forward finds nothing and wraps to A.
	bool seen_selected = false;
	for (NotePtr const& n : notes) {
		NoteBase* nb = find_canvas_note (n);
		if (!nb) {
			continue;
		}
		const bool in_mask = mask & (1 << n->channel ());
		if (!wrap && in_mask) {
			wrap = nb;
		}
		if (nb->selected ()) {
			seen_selected = true;
		} else if (seen_selected && in_mask) {
			if (add) {
				add_to_selection (nb);
				selection_changed ();
			} else {
				unique_select (nb);
			}
			// This early way out has to commit as well, or the selection operation opened above
			// would stay open.
			_editing_context.commit_reversible_selection_op ();
			return;
		}
	}
	if (wrap && !_events.empty ()) {
		// Wrapping replaces the selection even when add is set. With nothing selected at all, this
		// is also how the first step picks a note.
		unique_select (wrap);
	}
	_editing_context.commit_reversible_selection_op ();
}

bool
MidiView::update_drag_selection (timepos_t const& start, timepos_t const& end, double y0, double y1, bool extend, bool)
{
	if (!_midi_region) {
		return false;
	}
	// Turns a time into the x used by the note items, counted from the region's start on the
	// timeline. Times before the region give 0, so a band begun to its left reaches from its left
	// edge.
	auto x_of = [this] (timepos_t const& t) {
		const timepos_t p = _on_timeline ? _midi_region->region_relative_position (t) : t;
		return (double) std::max<samplepos_t> (0, p.samples ()) / (double) _editing_context.samples_per_pixel ();
	};
	const double x_start = x_of (start);
	const double x_end = x_of (end);
	const double y_top = std::max (y0, 0.0);
	const double y_bottom = std::max (y1, 0.0);
	for (auto const& e : _events) {
		NoteBase* nb = e.second;
		// Overlap in both directions, with strict comparisons: a note at x 100 to 140 is hit by a
		// band from 139, but not by one from 140. The pitch must also be visible.
		const bool hit = nb->x0 () < x_end && nb->x1 () > x_start && nb->y0 () < y_bottom && nb->y1 () > y_top
		                 && _background.note_visible (e.first->note ());
		if (hit) {
			// Notes already selected are passed over, as this runs again on each move of the band;
			// the ghost note and the notes of other channels than the one shown are never picked.
			if (!nb->selected () && _sensitive && nb != _ghost_note && (_visible_channel < 0 || _visible_channel == e.first->channel ())) {
				add_to_selection (nb);
			}
		} else if (!extend && nb->selected ()) {
			remove_from_selection (nb);
		}
	}
	selection_changed ();
	return !_selection.empty ();
}

bool
MidiView::select_notes_by_velocity (timepos_t const& start, timepos_t const& end, int low, int high, bool extend)
{
	if (!_midi_region) {
		return false;
	}
	if (!extend && !_selection.empty ()) {
		clear_note_selection ();
	}
	auto x_of = [this] (timepos_t const& t) {
		const timepos_t p = _on_timeline ? _midi_region->region_relative_position (t) : t;
		return (double) std::max<samplepos_t> (0, p.samples ()) / (double) _editing_context.samples_per_pixel ();
	};
	const double x_start = x_of (start);
	const double x_end = x_of (end);
	for (auto const& e : _events) {
		NoteBase* nb = e.second;
		const int vel = e.first->velocity ();
		// Here a note's left edge alone must lie within the time span, unlike the overlap test in
		// update_drag_selection. All limits are included: 40 to 80 takes velocities 40 and 80.
		if (nb->x0 () >= x_start && nb->x0 () <= x_end && vel >= low && vel <= high && !nb->selected () && _sensitive && nb != _ghost_note
		    && (_visible_channel < 0 || _visible_channel == e.first->channel ())) {
			add_to_selection (nb);
		}
	}
	selection_changed ();
	return !_selection.empty ();
}

void
MidiView::maybe_select_by_position (GdkEventButton* ev, double, double y)
{
	if (!_midi_track || !ev) {
		return;
	}
	const uint8_t number = _background.y_to_note ((int) y);
	Noktal::Sequence<TimeType>::NoteOperator op;
	// The tertiary modifier takes the clicked pitch and those above it, the primary one that pitch
	// and those below; any other combination does nothing.
	if (Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::TertiaryModifier)) {
		op = Noktal::Sequence<TimeType>::PitchGreaterThanOrEqual;
	} else if (Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::PrimaryModifier)) {
		op = Noktal::Sequence<TimeType>::PitchLessThanOrEqual;
	} else {
		return;
	}
	const bool was_empty = _selection.empty ();
	Events found;
	get_events (found, op, number, _midi_track->playback_channel_mask ());
	for (auto const& e : found) {
		// insert () reports whether the note is new to the set, so notes selected before are not
		// handled again. The item's flag and the ghosts must be updated along with the set, as
		// this path does not go through add_to_selection.
		if (_selection.insert (e.second).second) {
			e.second->set_selected (true);
			ghost_sync_selection (e.second);
		}
	}
	// The view itself is selected only on the change from no selected notes to some.
	if (was_empty && !_selection.empty ()) {
		select_self (true);
	}
}

void
MidiView::update_vertical_drag_selection (double y0, double y1, bool extend)
{
	// The band may be drawn upwards or downwards, so the two ends are put in order first.
	const double lo = std::min (y0, y1);
	const double hi = std::max (y0, y1);
	for (auto const& e : _events) {
		NoteBase* nb = e.second;
		// Only the item's y1 edge is tested: an item from y 30 to 40 is inside a band of 35 to 60,
		// but not inside one of 20 to 35.
		const bool inside = nb->y1 () >= lo && nb->y1 () <= hi;
		if (inside && !nb->selected ()) {
			add_to_selection (nb);
		} else if (!inside && !extend && nb->selected ()) {
			remove_from_selection (nb);
		}
	}
	selection_changed ();
}

MidiView::TimeType
MidiView::earliest_in_selection () const
{
	// A start value later than any real note. An empty selection returns it unchanged, so callers
	// check for that before they use the result.
	Beats earliest = Beats::ticks ((int64_t) 2147483647 * Beats::PPQN - 1);
	for (NoteBase* nb : _selection) {
		earliest = std::min (earliest, nb->note ()->time ());
	}
	return earliest;
}

/* ---- dragging and resizing */

void
MidiView::note_moved_items (std::vector<NoteBase*> const& items, timecnt_t const& dx, double dy, double cumulative_dy)
{
	if (!_midi_region) {
		return;
	}
	TimeType earliest = Beats::max ();
	for (NoteBase* nb : items) {
		earliest = std::min (earliest, nb->note ()->time ());
	}
	std::vector<NotePtr> chord;
	const double origin = _editing_context.time_to_pixel_unrounded (_midi_region->position ());
	for (NoteBase* nb : items) {
		NotePtr const& n = nb->note ();
		if (n->time () == earliest) {
			chord.push_back (n);
		}
		// dx is the whole distance since the drag began and is added to the note's stored time; dy
		// is only the step since the last call and is added to the item's present place. Mixing up
		// the two would make the items run away or lag.
		const Beats t = (_on_timeline ? _midi_region->source_beats_to_absolute_beats (n->time ()) : n->time ()) + dx.beats ();
		const double x = _editing_context.time_to_pixel_unrounded (timepos_t (t)) - (_on_timeline ? origin : 0);
		if (Hit* h = dynamic_cast<Hit*> (nb)) {
			h->set_position (VelmorCanvas::Duple (x, h->position ().y + dy));
		} else if (Note* sn = dynamic_cast<Note*> (nb)) {
			if (_background.note_mode () == Percussive) {
				sn->move_event (0, dy);
			} else {
				sn->move_event (x - sn->x0 (), dy);
				sn->set_x1 (_editing_context.time_to_pixel_unrounded (timepos_t (t + n->length ())) - (_on_timeline ? origin : 0));
			}
		}
	}
	selection_changed ();
	// Only a vertical step sounds, so dragging along the time line stays quiet. The notes at the
	// earliest time are played.
	if (dy != 0 && !chord.empty () && !_silent_select && UIConfiguration::instance ().get_sound_midi_notes ()) {
		std::vector<NotePtr> shifted;
		for (NotePtr const& n : chord) {
			NotePtr c (new NoteType (*n));
			// cumulative_dy is counted in semitones and kept within 0 to 127: note 60 moved by -5
			// sounds as 55, and 125 moved by 5 sounds as 127. The pitch is set on a copy, so the
			// model's note is untouched until the drop.
			c->set_note ((uint8_t) std::max (0, std::min (127, (int) n->note () + (int) cumulative_dy)));
			shifted.push_back (c);
		}
		start_playing_midi_chord (shifted);
	}
}

void
MidiView::move_selection (timecnt_t const& dx, double dy, double cumulative_dy)
{
	std::vector<NoteBase*> items (_selection.begin (), _selection.end ());
	note_moved_items (items, dx, dy, cumulative_dy);
}

void
MidiView::move_copies (timecnt_t const& dx, double dy, double cumulative_dy)
{
	note_moved_items (_drag_copies, dx, dy, cumulative_dy);
}

void
MidiView::clear_drag_copies ()
{
	for (NoteBase* c : _drag_copies) {
		delete c;
	}
	_drag_copies.clear ();
}

NoteBase*
MidiView::copy_selection (NoteBase* primary)
{
	// Copies left from an earlier drag are deleted first, or the list would mix two drags.
	clear_drag_copies ();
	NoteBase* result = nullptr;
	for (NoteBase* nb : _selection) {
		NotePtr n (new NoteType (*nb->note ()));
		// A copied note carries the original's id; it gets its own so that the two can be told
		// apart once both are in the model.
		n->set_id (Noktal::next_event_id ());
		NoteBase* copy;
		if (_background.note_mode () == Percussive) {
			Hit* h = new Hit (*this, _note_group, 10, n, true);
			update_hit (h);
			copy = h;
		} else {
			Note* s = new Note (*this, _note_group, n, true);
			update_sustained (s);
			copy = s;
		}
		copy->set_selected (true);
		copy->show ();
		// The copies are held only in _drag_copies, not in _events or _selection. They last until
		// note_dropped or clear_drag_copies deletes them.
		_drag_copies.push_back (copy);
		// The caller goes on dragging the twin of the note it grabbed; the result is null if that
		// note was not selected.
		if (nb == primary) {
			result = copy;
		}
	}
	return result;
}

void
MidiView::note_dropped (NoteBase*, timecnt_t const& dt, int8_t dnote, bool copy)
{
	if (!_midi_track) {
		return;
	}
	std::vector<NotePtr> notes;
	// When copying, the notes to add come from the drag copies and the originals are deselected;
	// when moving, they are the selected notes themselves.
	if (copy) {
		clear_selection_internal ();
		for (NoteBase* c : _drag_copies) {
			notes.push_back (c->note ());
		}
	} else {
		notes = selected_notes ();
	}
	NoteEditOps::DropResult r;
	{
		NoteDiff d = note_diff ();
		r = NoteEditOps::drop_notes (d, notes, dt.beats (), dnote, copy, _midi_track->key (), _midi_track->key_enforcement_policy ());
	}
	// The items are deleted whether or not the drop was applied. Their notes are still held by the
	// vector above.
	for (NoteBase* c : _drag_copies) {
		delete c;
	}
	_drag_copies.clear ();
	if (!r.applied) {
		return;
	}
	// drop_notes leaves its undo command open when it reports success, so the region's growth can
	// join it. The commit below closes both as one step.
	ZELT::HistoryOwner* s = _editing_context.history ();
	if (_midi_region && s) {
		const timepos_t end = _midi_region->source_beats_to_absolute_time (r.max_end);
		if (end.beats () > _midi_region->end_position ().beats ()) {
			_midi_region->clear_changes ();
			_midi_region->trim_end (end.decrement ());
			s->add_command (new ZELT::StatefulDiffCommand (_midi_region));
		}
	}
	if (s) {
		s->commit_reversible_command ();
	}
	// low above high is an empty range, which means no pitch to make room for.
	if (r.low <= r.high) {
		_background.maybe_extend_note_range ((uint8_t) r.low);
		_background.maybe_extend_note_range ((uint8_t) r.high);
	}
	selection_changed ();
}

void
MidiView::begin_resizing (bool)
{
	// Clears what an unfinished resize left behind, so no rectangle is kept twice.
	abort_resizing ();
	for (NoteBase* nb : _selection) {
		// Hits have no length to change, so only sustained notes get a record.
		Note* n = dynamic_cast<Note*> (nb);
		if (!n) {
			continue;
		}
		VelmorCanvas::Rectangle* r = new VelmorCanvas::Rectangle (_note_group, VelmorCanvas::Rect (n->x0 (), n->y0 (), n->x1 (), n->y1 ()));
		const uint32_t selected_fill = NoteBase::meter_style_fill_color (n->note ()->velocity (), true);
		const uint32_t own_fill = NoteBase::meter_style_fill_color (n->note ()->velocity (), n->selected ());
		auto ch = [] (uint32_t c, int shift) { return (double) ((c >> shift) & 0xff); };
		uint32_t fill = 0;
		// Each colour byte is lightened and mixed on its own. For bytes 100 (selected) and 40
		// (own): 100 * 0.5 + 127.5 = 177.5, then 177.5 * 0.85 + 40 * 0.15 = 156.875, rounded to
		// 157. The cap at 255 keeps one byte from spilling into the next; the lowest byte gets a
		// smaller lift of 32.
		for (int shift : { 24, 16, 8, 0 }) {
			double light = shift ? ch (selected_fill, shift) * 0.5 + 127.5 : ch (selected_fill, 0) * 0.5 + 32;
			const double mixed = light * 0.85 + ch (own_fill, shift) * 0.15;
			fill |= (uint32_t) std::min (255.0, std::round (mixed)) << shift;
		}
		const uint32_t so = NoteBase::selected_outline ();
		uint32_t outline = 0;
		for (int shift : { 24, 16, 8 }) {
			outline |= (uint32_t) std::round (ch (so, shift) * 0.5) << shift;
		}
		outline |= (uint32_t) std::min (255.0, std::round (ch (so, 0) * 0.5 + 127.5));
		r->set_fill_color (fill);
		r->set_outline_color (outline);
		_resize_records.push_back (new NoteResizeRecord (n, r));
	}
}

// Works out one note's new edge for both update_resizing and finish_resizing, so what is recorded
// is what the rectangle showed. With ends at x 100 and 160 and a delta of 20, relative gives 120
// and 180; otherwise all take the primary's edge, 120 if it is the first.
void
MidiView::resize_target (NoteResizeRecord const& rec, NoteBase* primary, bool at_front, double delta_x, bool relative, double snap_delta, bool with_snap,
                         bool ensure_snap, double& x, TimeType& snap_beats, TimeType& t) const
{
	NoteBase* base = relative ? rec.note : primary;
	x = (at_front ? base->x0 () : base->x1 ()) + delta_x + snap_delta;
	// The edge stays within the region: never left of 0 and, on the timeline, never past the
	// region's length.
	x = std::max (0.0, x);
	if (_on_timeline && _midi_region) {
		x = std::min (x, _editing_context.duration_to_pixels (_midi_region->length ()));
	}
	if (with_snap) {
		x = snap_to_pixel (x, ensure_snap);
	}
	snap_beats = Beats ();
	// The pixel offset is converted by its size and given its sign back afterwards: -4 pixels at
	// 256 samples per pixel are 1024 samples, turned into beats and then negated.
	const samplecnt_t sd_samples = (samplecnt_t) std::llabs ((long long) (snap_delta * _editing_context.samples_per_pixel ()));
	if (_midi_region && sd_samples > 0) {
		snap_beats = _midi_region->region_distance_to_region_beats (timecnt_t ((samplepos_t) sd_samples, _midi_region->position ()));
		if (snap_delta < 0) {
			snap_beats = -snap_beats;
		}
	}
	// x still contains snap_delta here, and so does t; snap_beats is handed out beside it so that
	// the callers can allow for that.
	const timecnt_t d = with_snap ? snap_pixel_to_time (x, ensure_snap)
	                              : timecnt_t ((samplepos_t) (x * _editing_context.samples_per_pixel ()), _midi_region ? _midi_region->position () : timepos_t ());
	if (_on_timeline && _midi_region) {
		t = _midi_region->absolute_time_to_source_beats (_midi_region->position () + d);
	} else {
		t = d.beats ();
	}
}

void
MidiView::update_resizing (NoteBase* primary, bool at_front, double delta_x, bool relative, double snap_delta, bool with_snap)
{
	if (!_midi_region) {
		return;
	}
	// Magnetic snapping does not force an edge onto the grid; the other modes ask for it.
	const bool ensure_snap = _editing_context.snap_mode () != Editing::SnapMagnetic;
	bool first = true;
	for (NoteResizeRecord* rec : _resize_records) {
		double x;
		TimeType snap_beats, t;
		resize_target (*rec, primary, at_front, delta_x, relative, snap_delta, with_snap, ensure_snap, x, snap_beats, t);
		if (at_front) {
			// x was snapped with snap_delta in it, so it is taken off again for drawing. The edge
			// that is not dragged is set from the note each time.
			rec->rect->set_x0 (x - snap_delta);
			rec->rect->set_x1 (rec->note->x1 ());
		} else {
			rec->rect->set_x1 (x - snap_delta);
			rec->rect->set_x0 (rec->note->x0 ());
		}
		// One text has to do for all the notes, so it gives the length of the first record.
		if (first) {
			show_verbose_cursor (NoteEditOps::resize_length_text (rec->note->note (), at_front, t, snap_beats), 0, 0);
			first = false;
		}
	}
}

void
MidiView::finish_resizing (NoteBase* primary, bool at_front, double delta_x, bool relative, double snap_delta, bool with_snap)
{
	if (!_midi_region || !_model) {
		return;
	}
	const bool ensure_snap = _editing_context.snap_mode () != Editing::SnapMagnetic;
	start_note_diff_command (_("resize notes"), false);
	{
		NoteDiff d = note_diff ();
		for (NoteResizeRecord* rec : _resize_records) {
			double x;
			TimeType snap_beats, t;
			resize_target (*rec, primary, at_front, delta_x, relative, snap_delta, with_snap, ensure_snap, x, snap_beats, t);
			NoteEditOps::record_resize (d, rec->note->note (), at_front, t, snap_beats);
		}
	}
	// The records go before the diff is applied, because applying it can replace the Note items
	// they point to. The new lengths are already in the open diff.
	abort_resizing ();
	apply_note_diff (true, false);
}

void
MidiView::abort_resizing ()
{
	for (NoteResizeRecord* r : _resize_records) {
		delete r;
	}
	_resize_records.clear ();
}

timecnt_t
MidiView::snap_pixel_to_time (double x, bool ensure_snap) const
{
	if (!_midi_region) {
		return timecnt_t (BeatTime);
	}
	const timepos_t origin = _on_timeline ? _midi_region->position () : timepos_t (Beats ());
	// x is a distance from the origin: at 256 samples per pixel, x = 100 is 25600 samples after
	// it. The origin has to go along, because the grid lies on the timeline and not at the
	// region's start.
	const timecnt_t offset ((samplepos_t) (x * _editing_context.samples_per_pixel ()), origin);
	return _editing_context.snap_relative_time_to_relative_time (origin, offset, ensure_snap);
}

double
MidiView::snap_to_pixel (double x, bool ensure_snap) const
{
	const timecnt_t d = snap_pixel_to_time (x, ensure_snap);
	const double px = (double) d.samples () / (double) _editing_context.samples_per_pixel ();
	// Rounded to whole pixels, so the drawn edge can be a fraction of a pixel away from the exact
	// time that snap_pixel_to_time gives.
	return std::round (px);
}

timecnt_t
MidiView::view_position_to_model_position (timepos_t const& p) const
{
	if (_on_timeline && _midi_region) {
		return timecnt_t (_midi_region->region_relative_position (p).beats (), _midi_region->position ());
	}
	return timecnt_t (p.beats (), timepos_t (Beats ()));
}

timepos_t
MidiView::start () const
{
	if (_on_timeline && _midi_region) {
		return _midi_region->start ();
	}
	return timepos_t (Beats ());
}

/* ---- patch changes and system-exclusive events */

MIDI::Name::PatchPrimaryKey
MidiView::patch_change_to_patch_key (PatchChangePtr const& p) const
{
	return PatchEditOps::patch_key (*p);
}

void
MidiView::get_patch_key_at (TimeType t, uint8_t channel, MIDI::Name::PatchPrimaryKey& key) const
{
	key = PatchEditOps::patch_key_at (_model.get (), t, channel);
}

void
MidiView::change_patch_change (PatchChange& pc, MIDI::Name::PatchPrimaryKey const& key)
{
	if (!_model) {
		return;
	}
	NoteEditHistory h (_editing_context.note_edit_history ());
	PatchEditOps::change_patch_key (*_model, h, pc.patch (), key);
	display_patch_changes ();
}

void
MidiView::change_patch_change (PatchChangePtr const& old, Noktal::PatchChange<TimeType> const& values)
{
	if (!_model) {
		return;
	}
	NoteEditHistory h (_editing_context.note_edit_history ());
	PatchEditOps::change_patch_change (*_model, h, old, values);
	// The map is keyed by the patch change, so the old flag is dropped by hand before the display
	// is brought up to date with the new values.
	_patch_changes.erase (old);
	display_patch_changes ();
}

void
MidiView::add_patch_change (timecnt_t const& distance, Noktal::PatchChange<TimeType> const& values)
{
	if (!_model || !_midi_region) {
		return;
	}
	NoteEditHistory h (_editing_context.note_edit_history ());
	// The distance counts from the region's position, while the model counts in source beats, so a
	// trimmed region's start is taken into account here.
	const Beats t = _midi_region->source_relative_position (_midi_region->position () + distance).beats ();
	PatchEditOps::add_patch_change (*_model, h, t, values);
	display_patch_changes ();
}

void
MidiView::move_patch_change (PatchChange& pc, TimeType t)
{
	if (!_model) {
		return;
	}
	NoteEditHistory h (_editing_context.note_edit_history ());
	PatchEditOps::move_patch_change (*_model, h, pc.patch (), t);
	display_patch_changes ();
}

void
MidiView::delete_patch_change (PatchChange* pc)
{
	if (!_model || !pc) {
		return;
	}
	NoteEditHistory h (_editing_context.note_edit_history ());
	PatchEditOps::delete_patch_change (*_model, h, pc->patch ());
	// pc is used for the last time here: erasing its entry can destroy it, so the model's
	// deletion, which reads pc->patch (), has to come first.
	remove_canvas_patch_change (pc);
	display_patch_changes ();
}

void
MidiView::step_patch (PatchChange& pc, bool bank, int delta)
{
	if (!_model) {
		return;
	}
	NoteEditHistory h (_editing_context.note_edit_history ());
	PatchEditOps::step_patch (*_model, h, pc.patch (), bank, delta);
	display_patch_changes ();
}

void
MidiView::remove_canvas_patch_change (PatchChange* pc)
{
	if (!pc) {
		return;
	}
	for (auto i = _patch_changes.begin (); i != _patch_changes.end (); ++i) {
		if (i->first == pc->patch ()) {
			_patch_changes.erase (i);
			// Return at once: the iterator is no longer valid after the erase, and pc may be gone
			// with it.
			return;
		}
	}
}

void
MidiView::delete_sysex (SysEx* sx)
{
	if (!_model || !sx) {
		return;
	}
	NoteEditHistory h (_editing_context.note_edit_history ());
	// A reference of its own keeps the event alive while it is taken out of the model and the
	// display is redone.
	SysExPtr ev = sx->sysex ();
	PatchEditOps::delete_sysex (*_model, h, ev);
	display_sysexes ();
}

/* ---- cut, copy and paste */

void
MidiView::cut_copy_clear (Editing::CutCopyOp op)
{
	if (_selection.empty ()) {
		return;
	}
	// Cut fills the buffer before it removes anything, copy stops after filling it, and clear
	// skips the buffer and goes straight to the removal.
	if (op == Editing::Cut || op == Editing::Copy) {
		_editing_context.get_cut_buffer ().add (selection_as_cut_buffer ());
		if (op == Editing::Copy) {
			return;
		}
	}
	if (!_model) {
		return;
	}
	bool opened = false;
	for (NoteBase* nb : _selection) {
		// If no diff is open, one is started on the first pass and applied as an undo step of its
		// own; if the caller had one open, the removals join it and the caller commits.
		if (!_note_diff_command) {
			start_note_diff_command (_("Cut"), true);
			opened = true;
		}
		note_diff_remove_note (nb);
	}
	apply_note_diff (!opened ? true : false, false);
}

MidiCutBuffer*
MidiView::selection_as_cut_buffer () const
{
	MidiCutBuffer::Notes notes;
	for (NoteBase* nb : _selection) {
		// The buffer gets copies, so later edits of the notes don't change what will be pasted.
		// The caller takes over the buffer.
		notes.insert (NotePtr (new NoteType (*nb->note ())));
	}
	MidiCutBuffer* cb = new MidiCutBuffer ();
	cb->set (notes);
	return cb;
}

bool
MidiView::paste (timepos_t const& pos, ::Selection const& clipboard, PasteContext& ctx)
{
	bool pasted = false;
	// Each view that pastes in turn takes the next buffer, as midi_index moves on by one: of two
	// buffers the first view gets number 0 and the second number 1. Past the last one no notes are
	// pasted.
	if (ctx.midi_index < clipboard.midi_notes.size ()) {
		auto i = clipboard.midi_notes.begin ();
		std::advance (i, ctx.midi_index);
		++ctx.midi_index;
		clear_note_selection ();
		MidiCutBuffer const& cb = **i;
		paste_internal (pos, ctx.count, ctx.times, cb);
		// post_paste stands first in the || below, so it runs even when notes were pasted; the
		// other way round it would be skipped.
		pasted = !cb.notes ().empty ();
	}
	/* whatever else the clipboard holds goes where the owner puts it */
	return post_paste (pos, clipboard, ctx) || pasted;
}

bool
MidiView::paste (timepos_t const& pos, ::Selection const& clipboard, size_t& index, unsigned paste_count, float times)
{
	PasteContext ctx (paste_count, times, ItemCounts (), false);
	// The index goes in and comes back out through the context, so callers that count by
	// themselves stay in step.
	ctx.midi_index = index;
	const bool pasted = paste (pos, clipboard, ctx);
	index = ctx.midi_index;
	return pasted;
}

void
MidiView::paste_internal (timepos_t const& pos, unsigned paste_count, float times, MidiCutBuffer const& cb)
{
	if (!_midi_region || !_model || cb.notes ().empty ()) {
		return;
	}
	// While this is set, all notes the diff adds become selected; the old value comes back on any
	// return.
	ZELT::Unwinder<bool> fs (_select_all_notes_after_add, true);
	NoteDiff d = note_diff ();
	if (!d.start (_("paste"), false)) {
		return;
	}
	const Beats last_end = cb.paste_into (d, _midi_region->absolute_time_to_source_beats (pos), paste_count, times, get_grid_beats (pos));
	ZELT::HistoryOwner* s = _editing_context.history ();
	// A zero end means there is nothing to make room for, so the region keeps its length.
	if (!last_end.is_zero ()) {
		const timepos_t end = _midi_region->source_beats_to_absolute_time (last_end);
		if (end > _midi_region->nt_last () && s) {
			_midi_region->clear_changes ();
			_midi_region->set_length (_midi_region->position ().distance (end));
			s->add_command (new ZELT::StatefulDiffCommand (_midi_region));
		}
	}
	// The flag above does the selecting, so single marks and waiting ids are dropped, or older
	// notes could be selected along with the pasted ones.
	_marked_for_selection.clear ();
	_pending_select_ids.clear ();
	// Applied as a part of a larger command, which is left for the caller to commit, together with
	// the region's new length.
	d.apply (true, false);
}

MidiView::TimeType
MidiView::get_grid_beats (timepos_t const& pos) const
{
	bool ok = false;
	const Beats b = _editing_context.get_grid_type_as_beats (ok, pos);
	// Falls back to one beat when there is no grid, so the spacing handed to paste_into is never
	// zero or negative.
	return ok && b.is_positive () ? b : Beats (1, 0);
}
