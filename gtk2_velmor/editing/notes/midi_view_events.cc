/* The note view's mouse and keyboard: the events of its area routed by
 * mouse mode to the selection and note-creation drags, the wheel, the
 * cursors over notes, the verbose cursor over notes and patch changes, and
 * the ghost note that previews a click in the draw tool. */

#include <algorithm>
#include <cmath>

#include <gdkmm/cursor.h>
#include <gtkmm/widget.h>

#include "zedor2ezu/keyboard.h"

#include "temporal/tempo_map.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/media/midi_region.h"
#include "velmor/mixer/instrument_info.h"
#include "velmor/mixer/track.h"

#include "canvas/canvas.h"
#include "canvas/container.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "editing/context/mouse_cursors.h"

#include "editing/drags/drag.h"
#include "editing/drags/drag_manager.h"
#include "editing/context/editing_context.h"
#include "editing/editor/editor.h"
#include "editing/notes/hit.h"
#include "editing/notes/midi_view.h"
#include "editing/notes/note.h"
#include "editing/notes/patch_change.h"
#include "editing/notes/sys_ex.h"
#include "editing/drags/verbose_cursor.h"

using Temporal::Beats;
using Temporal::timepos_t;
using Zedor2ezu::Keyboard;

// A shared table of drag factories. button_press tests each entry before it calls it, so with an
// entry left unset that kind of press starts no drag.
MidiView::Drags MidiView::drags;

namespace {

// Null when the context has no drag manager, so callers test the result before they use it.
VerboseCursor*
verbose_cursor_of (EditingContext& ec)
{
	return ec.drags () ? ec.drags ()->verbose_cursor () : nullptr;
}

} // namespace

// Motion and crossing events store their position before the handler runs, because enter_internal
// puts the ghost note there and patch_entered places its text there. Crossings return false, so
// whatever else listens for them still gets them.
bool
MidiView::midi_canvas_group_event (GdkEvent* ev)
{
	switch (ev->type) {
	case GDK_MOTION_NOTIFY:
		_last_event_x = ev->motion.x;
		_last_event_y = ev->motion.y;
		return motion (&ev->motion);
	case GDK_BUTTON_PRESS:
		return button_press (&ev->button);
	case GDK_BUTTON_RELEASE:
		return button_release (&ev->button);
	case GDK_KEY_PRESS:
		return key_press (&ev->key);
	case GDK_KEY_RELEASE:
		return key_release (&ev->key);
	case GDK_ENTER_NOTIFY:
		_last_event_x = ev->crossing.x;
		_last_event_y = ev->crossing.y;
		enter_notify (&ev->crossing);
		return false;
	case GDK_LEAVE_NOTIFY:
		_last_event_x = ev->crossing.x;
		_last_event_y = ev->crossing.y;
		leave_notify (&ev->crossing);
		return false;
	case GDK_SCROLL:
		return scroll (&ev->scroll);
	default:
		return false;
	}
}

// Handles crossings alone, with the same bookkeeping as midi_canvas_group_event. It returns false
// in every case, so the event goes on to other handlers.
bool
MidiView::note_group_event (GdkEvent* ev)
{
	switch (ev->type) {
	case GDK_ENTER_NOTIFY:
		_last_event_x = ev->crossing.x;
		_last_event_y = ev->crossing.y;
		enter_notify (&ev->crossing);
		break;
	case GDK_LEAVE_NOTIFY:
		_last_event_x = ev->crossing.x;
		_last_event_y = ev->crossing.y;
		leave_notify (&ev->crossing);
		break;
	default:
		break;
	}
	return false;
}

bool
MidiView::enter_notify (GdkEventCrossing* ev)
{
	enter_internal (ev->state);
	// Tells mouse_mode_changed that the pointer is inside, so that a change of tool can turn the
	// note commands on without a new crossing.
	_entered = true;
	return false;
}

bool
MidiView::leave_notify (GdkEventCrossing*)
{
	leave_internal ();
	_entered = false;
	return false;
}

void
MidiView::enter_internal (uint32_t state)
{
	/* the note commands apply where notes are edited */
	if (_editing_context.internal_editing ()) {
		_editing_context.enable_midi_bindings ();
	}
	// While a draw drag runs no ghost is made, as there is no click left to preview.
	if (_editing_context.current_mouse_mode () == Editing::MouseDraw && !_draw_drag) {
		create_ghost_note (_last_event_x, _last_event_y, state);
	}
}

// Shared by leave_notify and mouse_mode_changed. It leaves _entered alone: when a tool change
// calls it the pointer may still be inside, and a later change back to a note tool relies on that
// flag.
void
MidiView::leave_internal ()
{
	hide_verbose_cursor ();
	remove_ghost_note ();
	_entered_note = nullptr;
}

void
MidiView::mouse_mode_changed ()
{
	if (_editing_context.internal_editing ()) {
		if (_editing_context.current_mouse_mode () == Editing::MouseContent) {
			remove_ghost_note ();
			// Over a note the text shows that note's value, so it stays up.
			if (!_entered_note) {
				hide_verbose_cursor ();
			}
			for (auto& e : _events) {
				e.second->set_hide_selection (false);
			}
		}
		if (_entered) {
			_editing_context.enable_midi_bindings ();
		}
	} else {
		_editing_context.disable_midi_bindings ();
		leave_internal ();
		// The notes stay selected and just lose the selected outline. The content tool gives it
		// back above.
		for (auto& e : _events) {
			e.second->set_hide_selection (true);
		}
	}
}

void
MidiView::set_canvas_cursor (Gdk::Cursor* cursor)
{
	VelmorCanvas::GtkCanvas* c = _note_group ? dynamic_cast<VelmorCanvas::GtkCanvas*> (_note_group->canvas ()) : nullptr;
	// The cast gives null if the group is on another kind of canvas, and a widget has no window
	// until it is realized. In both cases there is nothing to set a cursor on.
	if (!c || !c->get_window ()) {
		return;
	}
	MouseCursors::show (c->get_window (), cursor);
}

// Chooses a drag from the mouse mode and modifiers, hands it to the drag manager and remembers it
// in _select_drag or _draw_drag, which the enter and motion code consults until button_release
// clears them. Buttons other than the first are left to others.
bool
MidiView::button_press (GdkEventButton* ev)
{
	if (ev->button != 1) {
		return false;
	}
	_mouse_changed_selection = false;
	DragManager* dm = _editing_context.drags ();
	const Editing::MouseMode mm = _editing_context.current_mouse_mode ();
	// The content tool acts as the draw tool while the insert modifier is held, and then skips the
	// clearing of the selection below.
	const bool inserting = mm == Editing::MouseDraw || (mm == Editing::MouseContent && Keyboard::modifier_state_contains (ev->state, Keyboard::insert_note_mod));
	Drag* d = nullptr;

	if (mm == Editing::MouseRange) {
		if (drags.vertical_select) {
			d = drags.vertical_select (_editing_context, *this);
		}
		_select_drag = d;
	} else if (inserting) {
		const bool tertiary = Keyboard::modifier_state_contains (ev->state, Keyboard::TertiaryModifier);
		const bool percussive = _background.note_mode () == VELMOR::Percussive;
		// Tertiary asks for a brush of kind 1, or kind 2 with Secondary held as well. The last
		// argument is -1 unless Caps Lock is on and the view has a track, whose brush pitch is
		// then passed.
		if (tertiary) {
			const int kind = Keyboard::modifier_state_contains (ev->state, Keyboard::SecondaryModifier) ? 2 : 1;
			/* the track keeps the pitch a brush with Caps Lock paints */
			const int value = (_midi_track && Keyboard::modifier_state_contains (ev->state, Keyboard::CapsLockModifier)) ? _midi_track->brush_pitch () : -1;
			if (drags.note_brush) {
				d = drags.note_brush (_editing_context, drag_group (), *this, percussive ? 60 : 0, kind, value);
			}
		} else if (percussive) {
			if (drags.hit_create) {
				d = drags.hit_create (_editing_context, drag_group (), *this);
			}
		} else if (drags.note_create) {
			d = drags.note_create (_editing_context, drag_group (), *this);
		}
		_draw_drag = d;
		set_canvas_cursor (_editing_context.cursors ().pencil);
	} else if (mm == Editing::MouseContent) {
		if (drags.rubberband_select) {
			d = drags.rubberband_select (_editing_context, *this);
		}
		_select_drag = d;
	}

	if (d && dm) {
		dm->set (d, (GdkEvent*) ev);
	}
	// The preview has done its work once a draw drag exists. Motion makes no new ghost while the
	// drag manager is active.
	if (_draw_drag) {
		remove_ghost_note ();
		hide_verbose_cursor ();
	}
	if (mm == Editing::MouseContent && !inserting) {
		// A press with Tertiary alone keeps the current selection, so a rubberband can add to it.
		// Other presses start from an empty one, and the flag makes button_release close the
		// change as one selection operation.
		if (!Keyboard::modifier_state_equals (ev->state, Keyboard::TertiaryModifier)) {
			clear_selection_internal ();
			_mouse_changed_selection = true;
		}
	}
	if (_select_drag || _draw_drag) {
		// Drops the velocity texts of the notes still selected.
		for (NoteBase* nb : _selection) {
			nb->hide_velocity ();
		}
	}
	return true;
}

bool
MidiView::button_release (GdkEventButton* ev)
{
	// The old value is put back at the end rather than false, so a release handled inside another
	// one does not clear the outer one's flag.
	const bool was = _in_button_release;
	_in_button_release = true;
	if (ev->button == 1) {
		DragManager* dm = _editing_context.drags ();
		// The drag ends before the two pointers are cleared, so code it calls back still sees
		// which kind of drag it was, and sees _in_button_release set.
		if (dm && dm->active ()) {
			dm->end_grab ((GdkEvent*) ev);
		}
		_select_drag = nullptr;
		_draw_drag = nullptr;
		// Set by a press that cleared the selection or by note_entered during a select drag. The
		// operation is opened and committed in one go after the drag, so a sweep over ten notes
		// gives one operation and not ten. Contexts that are not an Editor skip it.
		if (_mouse_changed_selection) {
			if (Editor* ed = dynamic_cast<Editor*> (&_editing_context)) {
				ed->begin_reversible_selection_op (X_("Mouse Selection Change"));
				ed->commit_reversible_selection_op ();
			}
			_mouse_changed_selection = false;
		}
	}
	_in_button_release = was;
	return false;
}

// The ghost follows the pointer in the draw tool when no drag is active and no note is under the
// pointer. The drag manager gets each motion too, drag or not, and its answer is not passed on.
bool
MidiView::motion (GdkEventMotion* ev)
{
	DragManager* dm = _editing_context.drags ();
	if ((!dm || !dm->active ()) && !_entered_note && _editing_context.current_mouse_mode () == Editing::MouseDraw) {
		if (_ghost_note) {
			update_ghost_note (ev->x, ev->y, ev->state);
		} else {
			create_ghost_note (ev->x, ev->y, ev->state);
		}
	}
	if (dm) {
		dm->motion_handler ((GdkEvent*) ev, false);
	}
	return false;
}

// Turned down during a drag and for the Primary and horizontal scroll modifiers. With nothing
// selected, sideways steps move the view and the rest goes to the background first. With a
// selection, the wheel goes straight to the velocities.
bool
MidiView::scroll (GdkEventScroll* ev)
{
	DragManager* dm = _editing_context.drags ();
	if (dm && dm->active ()) {
		return false;
	}
	if (Keyboard::modifier_state_equals (ev->state, Keyboard::PrimaryModifier)
	    || Keyboard::modifier_state_equals (ev->state, Keyboard::ScrollHorizontalModifier)) {
		return false;
	}
	if (_selection.empty ()) {
		switch (ev->direction) {
		case GDK_SCROLL_LEFT:
			_editing_context.set_horizontal_position (_editing_context.horizontal_position () - 20);
			return true;
		case GDK_SCROLL_RIGHT:
			_editing_context.set_horizontal_position (_editing_context.horizontal_position () + 20);
			return true;
		default:
			// If the background does not take the event, it falls through to scroll_velocities.
			if (_background.scroll (ev)) {
				return true;
			}
			break;
		}
	}
	return scroll_velocities (ev);
}

bool
MidiView::scroll_velocities (GdkEventScroll* ev)
{
	// Comes before the setting is checked, so the text goes away even when the wheel edits
	// nothing.
	hide_verbose_cursor ();
	if (!UIConfiguration::instance ().get_scroll_velocity_editing ()) {
		return false;
	}
	// Steps are fine by default, and Secondary makes them coarse. Sideways directions change
	// nothing and return false.
	const bool fine = !Keyboard::modifier_state_contains (ev->state, Keyboard::SecondaryModifier);
	const bool together = Keyboard::modifier_state_contains (ev->state, Keyboard::PrimaryModifier | Keyboard::TertiaryModifier);
	switch (ev->direction) {
	case GDK_SCROLL_UP:
		change_velocities (true, fine, false, together);
		return true;
	case GDK_SCROLL_DOWN:
		change_velocities (false, fine, false, together);
		return true;
	default:
		return false;
	}
}

bool
MidiView::key_press (GdkEventKey*)
{
	return false;
}

bool
MidiView::key_release (GdkEventKey*)
{
	return false;
}

/* ---- the ghost note */

void
MidiView::create_ghost_note (double x, double y, uint32_t state)
{
	// Drops any earlier ghost first, since _ghost_note is the one pointer to it and is overwritten
	// below.
	remove_ghost_note ();
	// Placeholder values: update_ghost_note sets time, length, pitch, channel and velocity from
	// the pointer's place.
	NotePtr g (new NoteType (0, Beats (), Beats (), 0, 64));
	if (_background.note_mode () == VELMOR::Percussive) {
		_ghost_note = new Hit (*this, _note_group, 10, g, true);
	} else {
		_ghost_note = new Note (*this, _note_group, g, true);
	}
	// The ghost sits under the pointer. If it took events, its own enter event would reach
	// note_entered, which deletes the ghost.
	_ghost_note->set_ignore_events (true);
	_ghost_note->set_outline_color (0x000000aa);
	update_ghost_note (x, y, state);
	_ghost_note->show ();
	show_verbose_cursor_for_new_note_value (_ghost_note->note (), _ghost_note->note ()->note ());
}

void
MidiView::update_ghost_note (double x, double y, uint32_t)
{
	if (!_midi_region || !_ghost_note) {
		return;
	}
	// Lives until the function returns, so the snap and the beat conversions below all run within
	// it.
	Temporal::TempoMapScope tms (_editing_context);
	// Kept as window coordinates, untranslated, because snap_changed passes them back to
	// create_ghost_note.
	_last_ghost_x = x;
	_last_ghost_y = y;
	/* event coordinates are the window's: into the view's own, where x 0 is
	 * the region's start (the source's start off the timeline) */
	const VelmorCanvas::Duple local = _note_group->window_to_item (VelmorCanvas::Duple (x, y));
	// A pointer left of the group counts as its start. At 256 samples per pixel, a local x of 30
	// gives 7680 samples; on the timeline, with the region at 48000, pos becomes 55680 before the
	// snap.
	const samplepos_t dx = (samplepos_t) (std::max (local.x, 0.0) * _editing_context.samples_per_pixel ());
	timepos_t pos = _on_timeline ? _midi_region->position () + timepos_t (dx) : timepos_t (dx);
	_editing_context.snap_to (pos, Temporal::RoundNearest, SnapPref (1), false);

	const Beats start = _on_timeline ? _midi_region->absolute_time_to_source_beats (pos) : pos.beats ();
	const Beats region_len = _midi_region->length ().beats ();
	if (_background.note_mode () == VELMOR::Percussive && start >= region_len) {
		_ghost_note->hide ();
		hide_verbose_cursor ();
		return;
	}
	// Snapping rounds to the nearest point, which can lie before the region and give a negative
	// start. No note can be previewed there, so the ghost hides until a later motion brings it
	// back.
	if (start < Beats ()) {
		_ghost_note->hide ();
		return;
	}
	_ghost_note->show ();
	// A percussive note is one tick long. A sustained one takes the draw length that holds at its
	// place, and that is looked up in timeline beats, hence the conversion from source beats.
	const Beats length = _background.note_mode () == VELMOR::Percussive ? Beats::ticks (1) : get_draw_length_beats (source_beats_to_timeline (start));

	NoteType& n (*_ghost_note->note ());
	n.set_time (start);
	n.set_length (length);
	// MIDI pitches and velocities end at 127, so both are capped there. A preferred channel
	// outside 0 to 15 becomes 0.
	n.set_note (std::min<int> (_background.y_to_note ((int) local.y), 127));
	const uint8_t chan = _background.get_preferred_midi_channel ();
	n.set_channel (chan < 16 ? chan : 0);
	n.set_velocity (std::min<int> (get_velocity_for_add (start), 127));

	// Comes after all the setters, so the item is brought up to date with the finished note.
	update_note (_ghost_note);
	show_verbose_cursor_for_new_note_value (_ghost_note->note (), n.note ());
}

// Can be called with no ghost, as deleting null does nothing. The destructor calls the view's
// note_deleted while _ghost_note still holds the old address.
void
MidiView::remove_ghost_note ()
{
	delete _ghost_note;
	_ghost_note = nullptr;
}

// A new snap setting moves the place a click would land without any pointer motion, so the ghost
// is rebuilt at its last position.
void
MidiView::snap_changed ()
{
	if (_ghost_note) {
		create_ghost_note (_last_ghost_x, _last_ghost_y, 0);
	}
}

/* ---- items entered and left */

void
MidiView::note_entered (NoteBase* nb)
{
	_entered_note = nb;
	// During a select drag, each note the pointer enters joins the selection. The early return
	// leaves out the value text and the notice to the context, and the flag has button_release
	// close the operation.
	if (_select_drag) {
		add_to_selection (nb);
		selection_changed_notify ();
		_mouse_changed_selection = true;
		return;
	}
	const Editing::MouseMode mm = _editing_context.current_mouse_mode ();
	// A click would now land on an existing note, so there is nothing to preview. Motion brings
	// the ghost back after note_left has cleared _entered_note.
	if (mm == Editing::MouseDraw || mm == Editing::MouseContent) {
		remove_ghost_note ();
		show_verbose_cursor_for_new_note_value (nb->note (), nb->note ()->note ());
	}
	_editing_context.note_entered ();
}

void
MidiView::note_left (NoteBase*)
{
	_entered_note = nullptr;
	for (NoteBase* nb : _selection) {
		nb->hide_velocity ();
	}
	hide_verbose_cursor ();
	_editing_context.note_left ();
}

// The position arguments are not used: NoteBase::set_mouse_fractions stores the fractions in the
// note before it calls here, and mouse_near_start and mouse_near_end read them there. Presses and
// releases pass false, so the cursor stays as it is.
void
MidiView::note_mouse_position (float, float, bool can_set_cursor)
{
	if (!can_set_cursor) {
		return;
	}
	// Trim cursors need a note wide enough to have separate ends. Otherwise, or in its middle, the
	// grabber shows.
	if (_editing_context.allow_trim_cursors () && _entered_note && _entered_note->big_enough_to_trim ()) {
		if (_entered_note->mouse_near_start ()) {
			set_canvas_cursor (_editing_context.cursors ().trim_left);
		} else if (_entered_note->mouse_near_end ()) {
			set_canvas_cursor (_editing_context.cursors ().trim_right);
		} else {
			set_canvas_cursor (_editing_context.cursors ().grabber_note);
		}
	} else {
		set_canvas_cursor (_editing_context.cursors ().grabber_note);
	}
}

void
MidiView::patch_entered (PatchChange* pc)
{
	if (!_midi_track || !pc) {
		return;
	}
	VerboseCursor* vc = verbose_cursor_of (_editing_context);
	if (!vc) {
		return;
	}
	auto const& p (*pc->patch ());
	// A negative bank is treated as bank 0, which also keeps the cast to uint16_t below from
	// wrapping.
	const int bank = std::max (0, p.bank ());
	const bool zero = VELMOR::Config && VELMOR::Config->get_first_midi_bank_is_zero ();
	// Banks and channels count from 0 inside. Bank 0 reads "Bank 1" unless the setting says the
	// first bank is zero, and channel 0 reads "Channel 1". The name lookup takes the uncorrected
	// numbers.
	std::string s = _("Bank ") + std::to_string (bank + (zero ? 0 : 1)) + "\n";
	s += _midi_track->instrument_info ().get_patch_name_without ((uint16_t) bank, p.program (), p.channel ()) + "\n";
	s += _("Channel ") + std::to_string (p.channel () + 1);
	vc->set (s);
	// Set off from the pointer, 10 to the right and 20 down, so the pointer does not cover the
	// text.
	vc->set_position (_last_event_x + 10, _last_event_y + 20);
	vc->show ();
}

void
MidiView::patch_left (PatchChange*)
{
	hide_verbose_cursor ();
}

void
MidiView::sysex_entered (SysEx*)
{
}

void
MidiView::sysex_left (SysEx*)
{
	hide_verbose_cursor ();
}

void
MidiView::show_verbose_cursor (NotePtr const& n) const
{
	if (n) {
		show_verbose_cursor_for_new_note_value (n, n->note ());
	}
}

void
MidiView::hide_verbose_cursor ()
{
	if (VerboseCursor* vc = verbose_cursor_of (_editing_context)) {
		vc->hide ();
	}
	// 255 is above the highest MIDI pitch, 127, so it stands for no note. This runs even when
	// there is no verbose cursor to hide.
	_background.set_note_highlight (255);
}
