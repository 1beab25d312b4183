#include <algorithm>
#include <cmath>

#include "canvas/rectangle.h"

#include "midi/audio_clip_editor.h"
#include "midi/clip_end_drag.h"

ClipEndDrag::ClipEndDrag (AudioClipEditor& e, VelmorCanvas::Rectangle& r)
	: Drag (e, &r, Temporal::AudioTime, nullptr, true)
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

void
ClipEndDrag::motion (GdkEvent*, bool)
{
	/* the pointer's x on the data, within the source and after the start */
	const double x = std::min (_editor.source_end_x (), current_pointer_x () - _editor.timeline_origin ());
	_rect.set_x0 (std::max (x, _editor.clip_start_x () + 1));
}

void
ClipEndDrag::finished (GdkEvent*, bool movement_occurred)
{
	if (!movement_occurred) {
		_rect.set_x0 (_original_x);
		return;
	}
	_editor.set_end ((samplepos_t) std::llround (_rect.x0 () * _editor.samples_per_pixel ()));
}

void
ClipEndDrag::aborted (bool)
{
	_rect.set_x0 (_original_x);
}
