#include <algorithm>
#include <cmath>

#include "canvas/rectangle.h"

#include "midi/audio_clip_editor.h"
#include "midi/clip_start_drag.h"

ClipStartDrag::ClipStartDrag (AudioClipEditor& e, VelmorCanvas::Rectangle& r)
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
ClipStartDrag::motion (GdkEvent*, bool)
{
	/* the pointer's x on the data, within the source and before the end */
	const double x = std::max (0.0, current_pointer_x () - _editor.timeline_origin ());
	_rect.set_x1 (std::min (x, _editor.clip_end_x () - 1));
}

void
ClipStartDrag::finished (GdkEvent*, bool movement_occurred)
{
	if (!movement_occurred) {
		_rect.set_x1 (_original_x);
		return;
	}
	_editor.set_start ((samplepos_t) std::llround (_rect.x1 () * _editor.samples_per_pixel ()));
}

void
ClipStartDrag::aborted (bool)
{
	_rect.set_x1 (_original_x);
}
