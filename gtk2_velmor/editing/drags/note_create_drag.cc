/*
 * Creates notes from pointer gestures: one drag stretches a rectangle and makes a note of that
 * length at release, the other makes a one-tick note from a click. Both fix the pitch row at the
 * press, so later vertical motion does not change the pitch. Times stay in view time, snapped to
 * the grid, until finished () converts the start to source time for create_note_at (). The note
 * views reach these drags, and the brush, through the makers that install () stores in
 * MidiView::drags.
 */
#include <algorithm>
#include <cmath>

#include "canvas/container.h"
#include "canvas/rectangle.h"
#include "temporal/tempo.h"
#include "velmor/media/midi_region.h"

#include "config/ui_config.h"
#include "editing/drags/drag_manager.h"
#include "editing/context/editing_context.h"
#include "editing/notes/midi_view.h"
#include "editing/drags/note_brush_drag.h"
#include "editing/drags/note_create_drag.h"
#include "editing/drags/note_drag_events.h"

using namespace Temporal;

namespace {

/* the y of the pitch row under the pointer, in the view's note group (the
 * coordinates of its note rows) */
int
row_y_under (MidiView& v, double canvas_y)
{
	// Going from y to a note and back swaps the pointer's y for that of its row, so every height
	// within one row gives the same result. Without a note group the canvas y is used as it is.
	VelmorCanvas::Item* g = v.note_group ();
	const double y = g ? g->canvas_to_item (VelmorCanvas::Duple (0, canvas_y)).y : canvas_y;
	MidiViewBackground& bg = v.midi_context ();
	return bg.note_to_y (bg.y_to_note ((int) y));
}

/* the snapped pointer time (the grid only, not forced) */
timepos_t
snapped_pointer (EditingContext& ec, DragManager* m)
{
	timepos_t t = m ? m->current_pointer_time () : timepos_t ();
	ec.snap_to (t, RoundNearest, SnapToGrid_Scaled, false);
	return t;
}

/* a position of the view (timeline) as a position in the region's source */
timepos_t
model_position (MidiView& v, timepos_t const& p)
{
	std::shared_ptr<VELMOR::MidiRegion> r = v.midi_region ();
	if (!r) {
		return timepos_t (p.beats ());
	}
	// A view on the timeline already has absolute times. Otherwise the source position is added
	// first to get one: with that position at beat 8 and p at beat 2, beat 10 is converted.
	if (v.on_timeline ()) {
		return timepos_t (r->absolute_time_to_source_beats (p));
	}
	return timepos_t (r->absolute_time_to_source_beats (timepos_t (r->source_position ().beats () + p.beats ())));
}

} /* namespace */

void
NoteCreateDrag::install ()
{
	// note_create stands for all three makers, which are set together, so a second call changes
	// nothing.
	if (MidiView::drags.note_create) {
		return;
	}
	MidiView::drags.note_create = [] (EditingContext& ec, VelmorCanvas::Item* i, MidiView& v) -> Drag* { return new NoteCreateDrag (ec, i, v); };
	MidiView::drags.hit_create = [] (EditingContext& ec, VelmorCanvas::Item* i, MidiView& v) -> Drag* { return new HitCreateDrag (ec, i, v); };
	MidiView::drags.note_brush = [] (EditingContext& ec, VelmorCanvas::Item* i, MidiView& v, int length_ticks, int stride_factor, int pitch) -> Drag* {
		return new NoteBrushDrag (ec, i, v, Temporal::Beats::ticks (length_ticks), stride_factor, pitch);
	};
}

/* the pointer is measured from the rows' group, as in the context's other drags */
NoteCreateDrag::NoteCreateDrag (EditingContext& ec, VelmorCanvas::Item* item, MidiView& v)
	: Drag (ec, item, BeatTime, ec.get_trackview_group (), true)
	, _view (v)
	, _rect (nullptr)
	, _row_y (0)
	, _note_start (timepos_t (Beats ()))
	, _note_end (timepos_t (Beats ()))
{
}

NoteCreateDrag::~NoteCreateDrag ()
{
	// Null if no grab took place, which delete accepts. The drag owns the rectangle, so it goes
	// with the drag after a release and after an abort alike, and aborted () has nothing to do.
	delete _rect;
}

double
NoteCreateDrag::pixel_of (timepos_t const& t) const
{
	std::shared_ptr<VELMOR::MidiRegion> r = _view.midi_region ();
	// On the timeline, x counts from the region's position, so that is subtracted; elsewhere pixel
	// zero is time zero.
	const double origin = r && _view.on_timeline () ? _editing_context.time_to_pixel_unrounded (r->position ()) : 0;
	const double x = _editing_context.time_to_pixel_unrounded (t) - origin;
	// Rounds to whole pixels with halves away from zero: 2.5 gives 3 and -2.5 gives -3.
	return x < 0 ? -std::floor (-x + 0.5) : std::floor (x + 0.5);
}

void
NoteCreateDrag::start_grab (GdkEvent* e, Gdk::Cursor* c)
{
	Drag::start_grab (e, c);
	TempoMapScope scope (_editing_context);
	_rect = new VelmorCanvas::Rectangle (_view.drag_group ());
	_note_start = timepos_t (snapped_pointer (_editing_context, _manager).beats ());
	// The end starts 15 ticks after the start, the same minimum that motion () keeps.
	_note_end = timepos_t (_note_start.beats () + Beats::ticks (15));
	_row_y = row_y_under (_view, _manager ? _manager->current_pointer_y () : 0);
	/* the rectangle lives in the drag group: the row's y there */
	double y0 = _row_y;
	if (_view.note_group () && _view.drag_group ()) {
		y0 = _view.drag_group ()->canvas_to_item (_view.note_group ()->item_to_canvas (VelmorCanvas::Duple (0, _row_y))).y;
	}
	_rect->set (VelmorCanvas::Rect (pixel_of (_note_start), y0, pixel_of (_note_end), y0 + _view.midi_context ().note_height ()));
	_rect->set_outline_what (15);
	_rect->set_outline_color (0xFFFFFF99);
	_rect->set_fill_color (0xFFFFFF66);
}

void
NoteCreateDrag::motion (GdkEvent*, bool)
{
	TempoMapScope scope (_editing_context);
	const Beats p = snapped_pointer (_editing_context, _manager).beats ();
	// A pointer left of the start does not turn the note round: with the start at tick 1920 and
	// the pointer at 1000, the end is 1935.
	_note_end = timepos_t (std::max (p, _note_start.beats () + Beats::ticks (15)));
	const double a = pixel_of (_note_start);
	const double b = pixel_of (_note_end);
	_rect->set_x0 (std::min (a, b));
	_rect->set_x1 (std::max (a, b));
}

void
NoteCreateDrag::finished (GdkEvent* e, bool movement_occurred)
{
	TempoMapScope scope (_editing_context);
	const timepos_t start = _note_end < _note_start ? _note_end : _note_start;
	Beats length;
	// A click must not use the 15 ticks set at the press, hence the separate case.
	if (movement_occurred) {
		const Beats d = _note_end.beats () - _note_start.beats ();
		length = d.is_negative () ? -d : d;
	} else {
		length = _view.get_draw_length_beats (_note_start);
	}
	if (UIConfiguration::instance ().get_select_last_drawn_note_only ()) {
		// The selection is cleared before the note is made, so that clearing cannot touch the new
		// note.
		_view.clear_note_selection ();
	}
	/* the middle of the row, so that its note is the one found again */
	const double y = _row_y + _view.midi_context ().note_height () / 2;
	_view.create_note_at (model_position (_view, start), y, length, drag_event_state (e), false, true);
}

HitCreateDrag::HitCreateDrag (EditingContext& ec, VelmorCanvas::Item* item, MidiView& v)
	: Drag (ec, item, BeatTime, ec.get_trackview_group (), true)
	, _view (v)
	, _row_y (0)
{
}

void
HitCreateDrag::start_grab (GdkEvent* e, Gdk::Cursor* c)
{
	Drag::start_grab (e, c);
	_row_y = row_y_under (_view, _manager ? _manager->current_pointer_y () : 0);
}

void
HitCreateDrag::finished (GdkEvent* e, bool movement_occurred)
{
	// A press that turned into a drag places nothing.
	if (movement_occurred) {
		return;
	}
	TempoMapScope scope (_editing_context);
	// The time is read at the release, while the row is still the one from the press.
	const timepos_t p = snapped_pointer (_editing_context, _manager);
	if (UIConfiguration::instance ().get_select_last_drawn_note_only ()) {
		_view.clear_note_selection ();
	}
	_view.create_note_at (model_position (_view, p), _row_y + _view.midi_context ().note_height () / 2, Beats::ticks (1), drag_event_state (e), false, true);
}
