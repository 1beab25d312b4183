/*
 * Moves or copies the selected notes, first as canvas items and at release through the view's
 * note_dropped (). The press settles the selection and whether this is a copy, and the first
 * motion records the earliest selected time and makes the copies. From then on total_dx () and
 * total_dy () give the whole offset since the grab, not a step, and the release computes them
 * afresh. A click changes only the selection. An item without a note leaves _view null, and then
 * motion, release and abort do nothing.
 */
#include <algorithm>

#include "canvas/container.h"
#include "canvas/item.h"
#include "temporal/tempo.h"
#include "velmor/session/session.h"
#include "zedor2ezu/keyboard.h"

#include "app/shell/keyboard.h"
#include "editing/context/editing_context.h"
#include "editing/editor/editor.h"
#include "editing/notes/midi_view.h"
#include "editing/notes/note_base.h"
#include "editing/drags/note_drag.h"
#include "editing/drags/note_drag_events.h"
#include "editing/context/selection.h"

using namespace Temporal;

namespace {

bool
only (guint state, uint32_t mod)
{
	return Zedor2ezu::Keyboard::modifier_state_equals (state, mod);
}

/* a step of the context's selection history (the editor's, or a clip
 * editor's own) */
void
record_selection_step (EditingContext& ec, char const* name)
{
	// Opened and closed at once: callers change the selection first, then record the step.
	ec.begin_reversible_selection_op (name);
	ec.commit_reversible_selection_op ();
}

} /* namespace */

NoteDrag::NoteDrag (EditingContext& ec, VelmorCanvas::Item* item)
	: Drag (ec, item, BeatTime, nullptr, false)
	, _view (nullptr)
	, _primary (drag_note_of (item))
	, _moved_dx (timecnt_t (BeatTime))
	, _moved_dy (0)
	, _earliest_note_time (timepos_t (Beats ()))
	, _note_was_selected (false)
	, _pitch_row_height (0)
{
	_copy = false;
	if (_primary) {
		_view = &_primary->midi_view ();
		_pitch_row_height = _view->midi_context ().note_height ();
	}
}

timepos_t
NoteDrag::note_time () const
{
	// Read from the model, which stays put during the drag, so offsets are measured from a fixed
	// place. Needs _view and _primary to be set.
	return _view->source_beats_to_timeline (_primary->note ()->time ());
}

void
NoteDrag::setup_pointer_offset ()
{
	if (_primary) {
		_pointer_offset = note_time ().distance (_unsnapped_grab_time);
	}
}

void
NoteDrag::start_grab (GdkEvent* e, Gdk::Cursor*)
{
	Drag::start_grab (e, nullptr);
	if (!_primary) {
		return;
	}
	_copy = VelmorKeyboard::indicates_copy (e->button.state);
	setup_snap_delta (note_time ());
	_note_was_selected = _primary->selected ();
	// A note that is already selected leaves the selection alone, so the whole group can be
	// dragged. finished () deals with it if this proves to be a click.
	if (_note_was_selected) {
		return;
	}
	const guint state = e->button.state;
	// With the tertiary modifier the selection also waits for finished (), which changes it only
	// after a click.
	if (only (state, Zedor2ezu::Keyboard::TertiaryModifier)) {
		return;
	}
	if (only (state, Zedor2ezu::Keyboard::PrimaryModifier)) {
		_view->note_selected (_primary, true, false);
	} else {
		_editing_context.get_selection ().clear_points (true);
		_view->unique_select (_primary);
		_view->selection_changed ();
	}
}

timecnt_t
NoteDrag::total_dx (GdkEvent* e) const
{
	if (_x_constrained || !_view) {
		return timecnt_t (Beats (), timepos_t (Beats ()));
	}
	TempoMapScope scope (_editing_context);
	const timepos_t n = note_time ();
	const Beats nb = n.beats ();
	const Beats pointer = pixel_duration_to_time (current_pointer_x ()).beats ();
	const Beats grab = pixel_duration_to_time (_grab_x).beats ();
	Beats dx = pointer - grab;
	// The grabbed note cannot go before time zero: at beat 2, a dx of -3 becomes -2.
	if (nb + dx < Beats ()) {
		dx = -nb;
	}
	const guint state = drag_event_state (e);
	// The snap delta is added before snapping and taken off after, so it is the note's start plus
	// the delta that lands on the grid. On a one-beat grid, a note at beat 1 with dx 0.9 and delta
	// 0.25 gives 2.15, which snaps to 2, so dx becomes 0.75.
	const Beats sd = snap_delta (state).beats ();
	timepos_t t (nb + dx + sd);
	_editing_context.snap_to_with_modifier (t, e, RoundNearest, SnapToAny_Visual, false);
	dx = t.beats () - nb - sd;
	const Beats earliest = _earliest_note_time.beats ();
	const Beats view_start = _view->on_timeline () && _view->midi_region () ? _view->source_beats_to_timeline (_view->start ().beats ()).beats () : Beats ();
	// The earliest selected note limits the whole group, after snapping: with it at beat 5 and the
	// view starting at beat 4, a dx of -3 becomes -1.
	if (earliest + dx < view_start) {
		dx = view_start - earliest;
	}
	return timecnt_t (dx, n);
}

int8_t
NoteDrag::total_dy () const
{
	if (_y_constrained || !_view) {
		return 0;
	}
	VelmorCanvas::Item* g = _view->note_group ();
	MidiViewBackground& bg = _view->midi_context ();
	double y = g->canvas_to_item (VelmorCanvas::Duple (0, current_pointer_y ())).y;
	y = std::min (y, (double) bg.contents_height ());
	const double grab = g->canvas_to_item (VelmorCanvas::Duple (0, _grab_y)).y;
	// A difference of note numbers, so positive means higher: from 60 to 64 gives 4.
	return (int8_t) ((int) bg.y_to_note ((int) std::max (y, 0.0)) - (int) bg.y_to_note ((int) std::max (grab, 0.0)));
}

void
NoteDrag::motion (GdkEvent* e, bool first_move)
{
	if (!_view) {
		return;
	}
	if (first_move) {
		// total_dx () needs this for its limit, so it is set before the first call below.
		_earliest_note_time = _view->source_beats_to_timeline (_view->earliest_in_selection ());
		if (_copy) {
			if (NoteBase* c = _view->copy_selection (_primary)) {
				_primary = c;
			}
		}
	}
	const timecnt_t dx = total_dx (e);
	const int8_t dy = total_dy ();
	const Beats tdx = _x_constrained ? Beats () : dx.beats () - _moved_dx.beats ();
	// The view gets the total time offset but only the step in y. Rows higher up have a smaller y,
	// hence the minus: with rows 10 high, dy 2 gives -20, and dy 3 next gives -10.
	const double tdy = _y_constrained ? 0 : -dy * _pitch_row_height - _moved_dy;
	if (tdx.is_zero () && tdy == 0) {
		return;
	}
	_moved_dx = dx;
	_moved_dy += tdy;

	const int8_t nd = total_dy ();
	if (_copy) {
		_view->move_copies (dx, tdy, nd);
	} else {
		_view->move_selection (dx, tdy, nd);
	}
	// Only the pitch shown at the cursor is limited to 0 to 127 here.
	const uint8_t pitch = (uint8_t) std::max (0, std::min (127, (int) _primary->note ()->note () + nd));
	_view->show_verbose_cursor_for_new_note_value (_primary->note (), pitch);
	_editing_context.set_snapped_cursor_position (note_time () + dx);
}

void
NoteDrag::finished (GdkEvent* e, bool movement_occurred)
{
	if (!_view) {
		return;
	}
	if (movement_occurred) {
		_view->note_dropped (_primary, total_dx (e), total_dy (), _copy);
		return;
	}
	const Editing::MouseMode mm = _editing_context.current_mouse_mode ();
	if (mm != Editing::MouseContent && mm != Editing::MouseDraw) {
		return;
	}
	const guint state = drag_event_state (e);
	// The note was selected before the press: the primary modifier takes it out, and otherwise it
	// becomes the only one selected.
	if (_note_was_selected) {
		if (only (state, Zedor2ezu::Keyboard::PrimaryModifier)) {
			_view->note_deselected (_primary);
		} else {
			_editing_context.get_selection ().clear_points (true);
			_view->unique_select (_primary);
			_view->selection_changed ();
		}
	} else if (only (state, Zedor2ezu::Keyboard::TertiaryModifier)) {
		_view->note_selected (_primary, true, true);
	} else if (!only (state, Zedor2ezu::Keyboard::PrimaryModifier) && _view->selection ().size () >= 2) {
		_editing_context.get_selection ().clear_points (true);
		_view->unique_select (_primary);
		_view->selection_changed ();
	}
	record_selection_step (_editing_context, "Select Note Release");
}

void
NoteDrag::aborted (bool)
{
	/* the model did not change: the items go back to show it */
	if (_view) {
		_view->clear_drag_copies ();
		_view->model_changed ();
	}
}
