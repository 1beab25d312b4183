#include <cmath>

#include "temporal/tempo_map.h"

#include "canvas/canvas.h"
#include "canvas/rectangle.h"

#include "midi/clip_start_drag.h"
#include "midi/cue_editor.h"

using Temporal::timepos_t;

ClipStartDrag::ClipStartDrag (CueEditor& e, VelmorCanvas::Rectangle& r)
	/* the snapped cursor, where the editor has one, stays */
	: Drag (e, &r, Temporal::BeatTime, nullptr, false)
	, _editor (e)
	, _rect (r)
	, _original_x (r.x1 ())
{
}

void
ClipStartDrag::start_grab (GdkEvent* ev, Gdk::Cursor* c)
{
	Drag::start_grab (ev, c);
	_original_x = _rect.x1 ();
	_shifting = false;
}

bool
ClipStartDrag::end_grab (GdkEvent* ev)
{
	Drag::end_grab (ev);
	return false;
}

timepos_t
ClipStartDrag::shift_distance () const
{
	/* the pointer's place in the canvas window: the keyboard (or whatever
	 * sits left of the timeline) stays put while the timeline scrolls */
	const double window_x = current_pointer_x () - _editor.drag_scroll_offset ().x;
	const double over = _editor.timeline_origin () - window_x;
	if (over <= 0 || !_editor.shifts_contents ()) {
		return timepos_t (Temporal::Beats ());
	}
	const samplepos_t s = (samplepos_t) std::trunc (over * _editor.samples_per_pixel ());
	Temporal::TempoMapScope scope (_editor);
	return timepos_t (timepos_t (s).beats ());
}

bool
ClipStartDrag::autoscrolls_horizontally () const
{
	/* at the timeline's start there is nothing to bring in from the left:
	 * the edge follows the pointer there, and over the keyboard */
	if (!_editor.at_clip_start () || !_editor.get_canvas ()) {
		return true;
	}
	const double window_x = current_pointer_x () - _editor.drag_scroll_offset ().x;
	const double origin = _editor.timeline_origin ();
	return window_x > origin + (_editor.get_canvas ()->get_allocation ().get_width () - origin) / 2;
}

void
ClipStartDrag::stop_shifting ()
{
	if (_shifting) {
		_editor.shift_contents (timepos_t (Temporal::Beats ()), false);
		_shifting = false;
	}
}

void
ClipStartDrag::motion (GdkEvent* ev, bool)
{
	const timepos_t d = shift_distance ();
	if (d.is_positive ()) {
		_editor.shift_contents (d, false);
		_shifting = true;
		/* the clip starts where it did: the shading shrinks to a line */
		_rect.set_x1 (_rect.x0 () + 1);
		return;
	}
	/* back over the timeline: the contents where they are */
	stop_shifting ();
	_rect.set_x1 (_editor.boundary_x (true, current_pointer_x (), ev));
}

void
ClipStartDrag::finished (GdkEvent* ev, bool movement_occurred)
{
	if (!movement_occurred) {
		_rect.set_x1 (_original_x);
		return;
	}
	const timepos_t d = shift_distance ();
	if (d.is_positive ()) {
		_rect.set_x1 (_original_x);
		_shifting = false;
		_editor.shift_contents (d, true);
		return;
	}
	stop_shifting ();
	_editor.trim_to_boundary (true, _editor.boundary_x (true, current_pointer_x (), ev));
}

void
ClipStartDrag::aborted (bool)
{
	_rect.set_x1 (_original_x);
	stop_shifting ();
}
