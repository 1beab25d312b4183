/*
 * Passes the velocity lane's gestures on to the VelocityDisplay, which is found as data attached
 * to the item under the press. A dragged lollipop is moved by the display and its velocity is set
 * at the release; a drawn line tells the display at its end whether anything changed. The display
 * may be absent: the lollipop drag then leaves the notes alone, the line drag keeps just its base
 * behaviour, and the band falls back to the plain rubberband selection.
 */
#include "zedor2ezu/keyboard.h"

#include "canvas/container.h"
#include "canvas/lollipop.h"
#include "canvas/rectangle.h"

#include "velmor/media/midi_region.h"

#include "editing/context/editing_context.h"
#include "editing/editor/editor.h"
#include "editing/notes/midi_view.h"
#include "editing/notes/note_base.h"
#include "editing/editor/public_editor.h"
#include "editing/velocity/velocity_display.h"
#include "editing/drags/velocity_drags.h"

using namespace VelmorCanvas;
using Temporal::timepos_t;

namespace {

VelocityDisplay*
display_of (Item* i)
{
	return i ? static_cast<VelocityDisplay*> (i->get_data ("velocitydisplay")) : nullptr;
}

/* the editor's rows' group bounds the drags there; other contexts have none */
Item const*
rows_group (EditingContext& ec)
{
	PublicEditor* pe = dynamic_cast<PublicEditor*> (&ec);
	return pe ? pe->get_trackview_group () : nullptr;
}

} // namespace

/* ---- LollipopDrag */

LollipopDrag::LollipopDrag (EditingContext& ec, Item* i)
	: Drag (ec, i, Temporal::BeatTime, rows_group (ec), true)
	, _display (display_of (i))
	, _lollipop (dynamic_cast<Lollipop*> (i))
{
}

void
LollipopDrag::start_grab (GdkEvent* ev, Gdk::Cursor* c)
{
	Drag::start_grab (ev, c);
	NoteBase* nb = _lollipop ? static_cast<NoteBase*> (_lollipop->get_data ("notebase")) : nullptr;
	if (!_display || !nb) {
		return;
	}
	/* a lollipop of an unselected note takes the selection; one of a
	 * selected note moves with the others */
	if (!_display->midi_view ().selection ().count (nb)) {
		// The pressed button shows in the state too and would defeat the exact comparisons below,
		// so the button bits are masked off.
		guint state = ev->button.state & ~(GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK);
		const bool add = Zedor2ezu::Keyboard::modifier_state_equals (state, Zedor2ezu::Keyboard::PrimaryModifier);
	const bool extend = Zedor2ezu::Keyboard::modifier_state_equals (state, Zedor2ezu::Keyboard::TertiaryModifier);
		_display->midi_view ().note_selected (nb, add, extend);
	}
}

void
LollipopDrag::motion (GdkEvent* ev, bool)
{
	if (_display && _lollipop && ev->type == GDK_MOTION_NOTIFY) {
		_display->drag_lolli (_lollipop, &ev->motion);
	}
}

void
LollipopDrag::finished (GdkEvent*, bool movement_occurred)
{
	if (!movement_occurred || !_display || !_lollipop) {
		return;
	}
	NoteBase* nb = static_cast<NoteBase*> (_lollipop->get_data ("notebase"));
	if (!nb) {
		return;
	}
	// The lane's top is taken off, as y_position_to_velocity takes heights within the lane: a head
	// at 330 in a lane starting at 300 is passed as 30.
	const double y = _lollipop->top ().y - _display->base ().get ().y0;
	_display->midi_view ().set_velocity (nb, _display->y_position_to_velocity (y));
}

void
LollipopDrag::aborted (bool)
{
	if (!_display) {
		return;
	}
	for (NoteBase* nb : _display->midi_view ().selection ()) {
		if (nb->note ()) {
			// The stored velocity, on a scale up to 127, becomes the fraction that the note's bar
			// takes: 64 gives about 0.5.
			nb->set_velocity (nb->note ()->velocity () / 127.0);
		}
		_display->update_note (nb);
	}
}

void
LollipopDrag::setup_pointer_offset ()
{
	NoteBase* nb = _lollipop ? static_cast<NoteBase*> (_lollipop->get_data ("notebase")) : nullptr;
	if (!_display || !nb || !nb->note ()) {
		Drag::setup_pointer_offset ();
		return;
	}
	// Note times count within the source, so on the timeline they go through the region to become
	// absolute. Elsewhere the note's own time is measured against the pointer directly.
	MidiView& v = _display->midi_view ();
	timepos_t at (nb->note ()->time ());
	if (!v.on_timeline () || !v.midi_region ()) {
		_pointer_offset = at.distance (_unsnapped_grab_time);
	} else {
		_pointer_offset = v.midi_region ()->source_beats_to_absolute_time (nb->note ()->time ()).distance (_unsnapped_grab_time);
	}
}

/* ---- VelocityLineDrag */

VelocityLineDrag::VelocityLineDrag (EditingContext& ec, Rectangle& area, bool x_in_area, Temporal::TimeDomain td)
	: FreehandLineDrag (ec, nullptr, area, x_in_area, td)
	, _velocity_display (display_of (&area))
	, _changed (false)
{
	// The base is given no item to grab, so the bounding group is set separately here.
	set_bounding_item (rows_group (ec));
}

void
VelocityLineDrag::start_grab (GdkEvent* ev, Gdk::Cursor* c)
{
	FreehandLineDrag::start_grab (ev, c);
	if (_velocity_display) {
		_velocity_display->start_line_drag ();
	}
}

void
VelocityLineDrag::point_added (Duple const& p, Rectangle const& area, double previous)
{
	if (_velocity_display) {
		// The call must stand left of the ||: with _changed first, a true value would skip the
		// display for each later point.
		_changed = _velocity_display->line_draw_motion (p, area, previous) || _changed;
	}
}

void
VelocityLineDrag::line_extended (Duple const& from, Duple const& to, Rectangle const& area, double x)
{
	if (_velocity_display) {
		_changed = _velocity_display->line_extended (from, to, area, x) || _changed;
	}
}

void
VelocityLineDrag::finished (GdkEvent* ev, bool movement_occurred)
{
	FreehandLineDrag::finished (ev, movement_occurred);
	if (_velocity_display) {
		_velocity_display->end_line_drag (_changed);
	}
}

void
VelocityLineDrag::aborted (bool)
{
	if (_velocity_display) {
		// Passes false whatever _changed holds, so an aborted line is ended as one that changed
		// nothing.
		_velocity_display->end_line_drag (false);
	}
}

/* ---- MidiLollipopsSelectDrag */

MidiLollipopsSelectDrag::MidiLollipopsSelectDrag (EditingContext& e, Item* i, ClickFunctor f)
	: RubberbandSelectDrag (e, i, f)
	, _display (display_of (i))
{
}

void
MidiLollipopsSelectDrag::select_things (guint state, timepos_t const& start, timepos_t const& end, double top, double bottom)
{
	if (!_display) {
		RubberbandSelectDrag::select_things (state, start, end, top, bottom);
		return;
	}
	/* the band's heights are the rows' group's; the velocities are the lane's */
	Rectangle& base = _display->base ();
	const double base_top = base.item_to_canvas (Duple (0, base.get ().y0)).y;
	VelmorCanvas::Container* g = _editing_context.get_trackview_group ();
	const double origin = g ? g->item_to_canvas (Duple (0, 0)).y : 0;
	// Shift from the group's heights to the lane's: with the lane's top at 300 and the group's
	// origin at 100, off is 200, and a band top of 220 becomes 20 in the lane.
	const double off = base_top - origin;
	// Canvas y grows downwards, so the band's bottom edge gives the lowest velocity and its top
	// edge the highest.
	const int low = _display->y_position_to_velocity (bottom - off);
	const int high = _display->y_position_to_velocity (top - off);
	const bool extend = Zedor2ezu::Keyboard::modifier_state_contains (state, Zedor2ezu::Keyboard::TertiaryModifier);
	if (!_display->midi_view ().select_notes_by_velocity (start, end, low, high, extend)) {
		RubberbandSelectDrag::select_things (state, start, end, top, bottom);
	}
}
