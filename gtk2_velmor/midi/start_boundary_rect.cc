/*
 * Draws and hit-tests the shaded rectangle, with or without a handle that sticks out past its
 * right edge. One flag steers three overrides: render adds the half disc, covers widens the hit
 * area and compute_bounding_box widens the box. All three scale the handle's size by the interface
 * scale, so a change to one has to be matched in the others.
 */
#include <cmath>

#include "zedor2ezu/colors.h"

#include "config/ui_config.h"

#include "midi/start_boundary_rect.h"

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
StartBoundaryRect::set_with_handle (bool yn)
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
StartBoundaryRect::render (Rect const& area, Cairo::RefPtr<Cairo::Context> cr) const
{
	VelmorCanvas::Rectangle::render (area, cr);
	if (!_with_handle) {
		return;
	}
	// At scale 1 a right edge at x 100 gives a half disc reaching 110, inside the box's 120.5.
	const Rect w = item_to_window (_rect.fix (), true);
	const double r = 10 * scale ();
	/* the right half of a disc on the right edge, a radius above the middle */
	cr->arc (w.x1, w.y0 + (w.y1 - w.y0) * 0.5 - r, r, -M_PI / 2, M_PI / 2);
	Zedor2ezu::set_source_rgba (cr, outline_color ());
	cr->fill ();
}

bool
StartBoundaryRect::covers (Duple const& p) const
{
	if (!_with_handle) {
		return VelmorCanvas::Rectangle::covers (p);
	}
	const Rect r = _rect.fix ();
	return p.x < r.x1 + 20 * scale () && p.y >= r.y0 && p.y < r.y1;
}

void
StartBoundaryRect::compute_bounding_box () const
{
	if (!_with_handle) {
		VelmorCanvas::Rectangle::compute_bounding_box ();
		return;
	}
	const Rect r = _rect.fix ();
	if (r.height () <= 0) {
		_bounding_box = Rect ();
	} else {
		_bounding_box = Rect (std::min (r.x0, r.x1) - 0.5, r.y0 - 0.5, r.x1 + 20 * scale () + 0.5, r.y1 + 0.5);
	}
	_bounding_box_dirty = false;
}
