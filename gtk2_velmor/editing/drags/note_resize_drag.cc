/*
 * Trims one end of a note by passing pointer distances to the view, which does the resizing. The
 * press fixes which end moves and whether the resize is relative. The first motion opens the undo
 * step and calls begin_resizing (), each motion calls update_resizing (), and the release calls
 * finish_resizing () before it commits. The snapping modifiers are read again from each event, so
 * they can change during the drag.
 */
#include "canvas/item.h"
#include "velmor/session/session.h"
#include "zedor2ezu/keyboard.h"

#include "app/shell/keyboard.h"
#include "text/i18n.h"
#include "editing/context/editing_context.h"
#include "editing/context/mouse_cursors.h"
#include "editing/editor/editor.h"
#include "editing/notes/midi_view.h"
#include "editing/notes/note_base.h"
#include "editing/drags/note_resize_drag.h"
#include "editing/drags/note_drag_events.h"

using namespace Temporal;

NoteResizeDrag::NoteResizeDrag (EditingContext& ec, VelmorCanvas::Item* item)
	: Drag (ec, item, BeatTime, nullptr, true)
	, _view (nullptr)
	, _relative (false)
	, _at_front (true)
	, _note_was_selected (false)
	, _snap_delta_pixels (0)
{
}

void
NoteResizeDrag::start_grab (GdkEvent* e, Gdk::Cursor*)
{
	NoteBase* note = drag_note_of (_item);
	if (!note) {
		Drag::start_grab (e, nullptr);
		return;
	}
	// The start is trimmed only strictly inside the first quarter of the note's width: a fraction
	// of 0.1 takes the start, 0.25 the end.
	_at_front = note->mouse_x_fraction () > 0 && note->mouse_x_fraction () < 0.25;
	Drag::start_grab (e, _at_front ? _editing_context.cursors ().trim_left : _editing_context.cursors ().trim_right);
	_view = &note->midi_view ();
	// How far the note's left edge is from its snapped place, measured there even when the end is
	// dragged.
	_snap_delta_pixels = _view->snap_to_pixel (note->x0 (), true) - note->x0 ();
	const guint state = e->button.state;
	// Relative is the case without the modifier, and it holds for the whole drag.
	_relative = !Zedor2ezu::Keyboard::modifier_state_contains (state, VelmorKeyboard::note_size_relative_modifier ());
	_note_was_selected = note->selected ();
	if (!_note_was_selected) {
		_view->note_selected (note, Zedor2ezu::Keyboard::modifier_state_equals (state, Zedor2ezu::Keyboard::PrimaryModifier),
		                      Zedor2ezu::Keyboard::modifier_state_equals (state, Zedor2ezu::Keyboard::TertiaryModifier));
	}
}

bool
NoteResizeDrag::snaps (guint state) const
{
	// With the grid on, only the snap modifier stops snapping. With the grid off, either the snap
	// or the snap-delta modifier starts it.
	const bool sd = VelmorKeyboard::indicates_snap_delta (state);
	const bool s = VelmorKeyboard::indicates_snap (state);
	const bool off = _editing_context.snap_mode () == Editing::SnapOff;
	/* the snap modifier inverts the grid's snapping */
	return (s && off) || (!s && (!off || sd));
}

double
NoteResizeDrag::snap_delta_pixels (guint state) const
{
	return VelmorKeyboard::indicates_snap_delta (state) ? _snap_delta_pixels : 0;
}

void
NoteResizeDrag::motion (GdkEvent* e, bool first_move)
{
	NoteBase* note = drag_note_of (_item);
	if (!_view || !note) {
		return;
	}
	if (first_move) {
		// A context without a history still resizes, just without opening an undo step.
		if (ZELT::HistoryOwner* s = _editing_context.history ()) {
			s->begin_reversible_command (_("resize notes"));
		}
		_view->begin_resizing (_at_front);
	}
	const guint state = drag_event_state (e);
	const double dx = current_pointer_x () - _grab_x;
	_view->update_resizing (note, _at_front, dx, _relative, snap_delta_pixels (state), snaps (state));
}

void
NoteResizeDrag::finished (GdkEvent* e, bool movement_occurred)
{
	NoteBase* note = drag_note_of (_item);
	if (!_view || !note) {
		return;
	}
	const guint state = drag_event_state (e);
	if (movement_occurred) {
		const double dx = current_pointer_x () - _grab_x;
		_view->finish_resizing (note, _at_front, dx, _relative, snap_delta_pixels (state), snaps (state));
		// The commit comes after finish_resizing (), so that the view's changes fall inside the
		// step.
		if (ZELT::HistoryOwner* s = _editing_context.history ()) {
			s->commit_reversible_command ();
		}
		return;
	}
	const Editing::MouseMode mm = _editing_context.current_mouse_mode ();
	// Only a note selected before the press can be deselected by a click; otherwise the click
	// would undo the selection that start_grab () just made.
	if ((mm == Editing::MouseContent || mm == Editing::MouseDraw) && _note_was_selected
	    && Zedor2ezu::Keyboard::modifier_state_equals (state, Zedor2ezu::Keyboard::PrimaryModifier)) {
		_view->note_deselected (note);
		_editing_context.begin_reversible_selection_op ("Resize Select Note Release");
		_editing_context.commit_reversible_selection_op ();
	}
}

void
NoteResizeDrag::aborted (bool)
{
	if (_view) {
		_view->abort_resizing ();
	}
}
