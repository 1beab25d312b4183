#include <cmath>

#include "zedor2ezu/colors.h"

#include "config/ui_config.h"

#include "midi/boundary_rect.h"

using VelmorCanvas::Duple;
using VelmorCanvas::Rect;

namespace {

double
scale ()
{
	return (double) UIConfiguration::instance ().get_ui_scale ();
}

} // namespace

void
BoundaryRect::set_with_handle (bool yn)
{
	if (yn == _with_handle) {
		return;
	}
	begin_change ();
	_with_handle = yn;
	set_bounding_box_dirty ();
	end_change ();
}

void
BoundaryRect::render (Rect const& area, Cairo::RefPtr<Cairo::Context> cr) const
{
	VelmorCanvas::Rectangle::render (area, cr);
	if (!_with_handle) {
		return;
	}
	const Rect w = item_to_window (_rect.fix (), true);
	const double r = 10 * scale ();
	/* half a disc on the boundary edge, facing into the clip, a radius above the middle */
	if (_edge == RightEdge) {
		cr->arc (w.x1, w.y0 + (w.y1 - w.y0) * 0.5 - r, r, -M_PI / 2, M_PI / 2);
	} else {
		cr->arc (w.x0, w.y0 + (w.y1 - w.y0) * 0.5 - r, r, M_PI / 2, -M_PI / 2);
	}
	Zedor2ezu::set_source_rgba (cr, outline_color ());
	cr->fill ();
}

bool
BoundaryRect::covers (Duple const& p) const
{
	if (!_with_handle) {
		return VelmorCanvas::Rectangle::covers (p);
	}
	const Rect r = _rect.fix ();
	const bool across = _edge == RightEdge ? p.x < r.x1 + 20 * scale () : p.x >= r.x0 - 20 * scale ();
	return across && p.y >= r.y0 && p.y < r.y1;
}

void
BoundaryRect::compute_bounding_box () const
{
	if (!_with_handle) {
		VelmorCanvas::Rectangle::compute_bounding_box ();
		return;
	}
	const Rect r = _rect.fix ();
	if (r.height () <= 0) {
		_bounding_box = Rect ();
	} else {
		const double grab = 20 * scale ();
		_bounding_box = _edge == RightEdge ? Rect (std::min (r.x0, r.x1) - 0.5, r.y0 - 0.5, r.x1 + grab + 0.5, r.y1 + 0.5)
		                                   : Rect (r.x0 - grab - 0.5, r.y0 - 0.5, std::max (r.x0, r.x1) + 0.5, r.y1 + 0.5);
	}
	_bounding_box_dirty = false;
}
