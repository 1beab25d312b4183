#include <algorithm>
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
	/* only the side of the edge counts: the boundary is grabbed at any
	 * height, so a tall clip need not be hit on its handle */
	const Rect r = _rect.fix ();
	return _edge == RightEdge ? p.x < r.x1 + 20 * scale () : p.x > r.x0 - 20 * scale ();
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
		using VelmorCanvas::COORD_MAX;
		/* the handle with its outline; hits are only looked for inside the
		 * box, so it also holds the grab zone past the edge */
		const double extra = std::max (10 * scale () + outline_width (), 20 * scale ());
		if (_edge == RightEdge) {
			const double x1 = r.x1 + extra + 1 >= COORD_MAX ? COORD_MAX : r.x1 + extra + 1;
			_bounding_box = Rect (std::min (r.x0, r.x1) - 0.5, r.y0 - 0.5, x1, std::min (r.y1 + 0.5, COORD_MAX));
		} else {
			_bounding_box = Rect (r.x0 - extra, r.y0 - 0.5, std::min (std::max (r.x0, r.x1) + 0.5, COORD_MAX), std::min (r.y1 + 0.5, COORD_MAX));
		}
	}
	_bounding_box_dirty = false;
}
