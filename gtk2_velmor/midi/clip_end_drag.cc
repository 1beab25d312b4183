/*
 * Keeps the left edge, x0, of the shading in step with CueEditor::boundary_x during a drag;
 * start_grab stores the edge, and a click or an abort puts it back.
 */
#include "canvas/rectangle.h"

#include "midi/clip_end_drag.h"
#include "midi/cue_editor.h"

ClipEndDrag::ClipEndDrag (CueEditor& e, VelmorCanvas::Rectangle& r)
	/* the snapped cursor, where the editor has one, stays */
	: Drag (e, &r, Temporal::BeatTime, nullptr, false)
	, _editor (e)
	, _rect (r)
	, _original_x (r.x0 ())
{
}

void
ClipEndDrag::start_grab (GdkEvent* ev, Gdk::Cursor* c)
{
	Drag::start_grab (ev, c);
	_original_x = _rect.x0 ();
}

bool
ClipEndDrag::end_grab (GdkEvent* ev)
{
	Drag::end_grab (ev);
	return false;
}

void
ClipEndDrag::motion (GdkEvent* ev, bool)
{
	_rect.set_x0 (_editor.boundary_x (false, current_pointer_x (), ev));
}

void
ClipEndDrag::finished (GdkEvent* ev, bool movement_occurred)
{
	if (!movement_occurred) {
		_rect.set_x0 (_original_x);
		return;
	}
	// The boundary is worked out again from the release event, not read back from the shading.
	_editor.trim_to_boundary (false, _editor.boundary_x (false, current_pointer_x (), ev));
}

void
ClipEndDrag::aborted (bool)
{
	_rect.set_x0 (_original_x);
}
