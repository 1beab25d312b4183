/*
 * Slides a transient line in pixels relative to its region and hands the final pixel place to the
 * region view. start_grab () fixes the starting place and the right limit, motion () keeps
 * _position current, and finished () passes it on.
 */
#include <algorithm>

#include "velmor/media/region.h"

#include "canvas/container.h"
#include "canvas/line.h"

#include "editing/regions/audio_region_view.h"
#include "editing/editor/editor.h"
#include "editing/drags/feature_line_drag.h"

FeatureLineDrag::FeatureLineDrag (Editor& e, VelmorCanvas::Line* line, AudioRegionView* arv)
	: EditorDrag (e, line, e.time_domain (), e.get_trackview_group (), true)
	, _line (line)
	, _arv (arv)
	, _origin_x (0)
	, _max_x (0)
	, _start_x (0)
	, _position (0)
{
}

void
FeatureLineDrag::start_grab (GdkEvent* ev, Gdk::Cursor*)
{
	Drag::start_grab (ev, 0);
	double x = 0, y = 0;
	_editing_context.window_event_sample (ev, &x, &y);
	_origin_x = x - _arv->get_canvas_group ()->canvas_origin ().x;
	// Without stored data the place stays at the constructor's 0.
	if (float* p = static_cast<float*> (_line->get_data ("position"))) {
		_position = *p;
	}
	_start_x = _position;
	// The floor of 1 rules out a division by zero. A region of 96000 samples at 480 per pixel
	// allows 200 pixels.
	const double spp = std::max (1.0, (double) _editing_context.samples_per_pixel ());
	_max_x = _arv->region ()->length_samples () / spp;
}

void
FeatureLineDrag::motion (GdkEvent*, bool)
{
	// Origin 50, grab at 400 and pointer at 380 give 30; a pointer at 340 would give -10 and is
	// held at 0.
	const double cx = std::max (0.0, std::min (_max_x, _origin_x + (current_pointer_x () - _grab_x)));
	_line->set (VelmorCanvas::Duple (cx, 2), VelmorCanvas::Duple (cx, _line->y1 ()));
	_position = (float) cx;
}

void
FeatureLineDrag::finished (GdkEvent*, bool movement_occurred)
{
	if (!movement_occurred) {
		put_back ();
		return;
	}
	_arv->update_transient (_line, _position);
}

void
FeatureLineDrag::aborted (bool)
{
	put_back ();
}

void
FeatureLineDrag::put_back ()
{
	_position = _start_x;
	_line->set (VelmorCanvas::Duple (_start_x, 2), VelmorCanvas::Duple (_start_x, _line->y1 ()));
}
