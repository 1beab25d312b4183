#include "canvas/rectangle.h"

#include "midi/clip_start_drag.h"
#include "midi/cue_editor.h"

ClipStartDrag::ClipStartDrag (CueEditor& e, VelmorCanvas::Rectangle& r)
	: Drag (e, &r, Temporal::AudioTime, nullptr, true)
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
}

void
ClipStartDrag::motion (GdkEvent* ev, bool)
{
	_rect.set_x1 (_editor.boundary_x (true, current_pointer_x (), ev));
}

void
ClipStartDrag::finished (GdkEvent* ev, bool movement_occurred)
{
	if (!movement_occurred) {
		_rect.set_x1 (_original_x);
		return;
	}
	_editor.trim_to_boundary (true, _editor.boundary_x (true, current_pointer_x (), ev));
}

void
ClipStartDrag::aborted (bool)
{
	_rect.set_x1 (_original_x);
}
