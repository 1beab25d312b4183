/* A region view's xrun arrows: one small arrow at the top of the region for
 * every dropout of the engine while its source was recorded, shown while
 * the option "show-region-xrun-markers" is on and the dropout lies inside
 * the region. */

#include <cmath>

#include "velmor/media/region.h"
#include "velmor/media/source.h"

#include "canvas/arrow.h"
#include "canvas/container.h"

#include "config/ui_config.h"

#include "editing/regions/region_view.h"

void
RegionView::build_xrun_markers ()
{
	VELMOR::XrunPositions xruns;
	_region->captured_xruns (xruns, true);
	if (xruns.empty ()) {
		return;
	}
	/* an even number of pixels, so that the head's tip is on a pixel */
	const double size = (double) (((int) (UIConfiguration::instance ().get_ui_scale () * 7.0)) & ~1);
	const uint32_t color = UIConfiguration::instance ().color ("neutral:background");
	for (Temporal::samplepos_t x : xruns) {
		VelmorCanvas::Arrow* a = new VelmorCanvas::Arrow (group);
		a->set_color (color);
		a->set_show_head (0, false);
		a->set_show_head (1, true);
		a->set_head_width (1, size);
		a->set_head_height (1, size);
		a->set_y0 (size);
		a->set_y1 (size);
		a->raise_to_top ();
		a->hide ();
		_xrun_markers.push_back (std::make_pair (x, a));
	}
}

void
RegionView::move_xrun_markers ()
{
	if (_xrun_markers.empty ()) {
		return;
	}
	const double spp = samples_per_pixel;
	const Temporal::samplepos_t start = _region->start ().samples ();
	for (auto& m : _xrun_markers) {
		const float x = (float) std::round ((m.first - start) / spp);
		m.second->set_x (x);
	}
}

void
RegionView::update_xrun_markers ()
{
	const bool show = UIConfiguration::instance ().get_show_region_xrun_markers ();
	if (!show && !_xrun_markers_visible) {
		return;
	}
	const Temporal::samplepos_t start = _region->start ().samples ();
	const Temporal::samplepos_t end = start + _region->length ().samples ();
	move_xrun_markers ();
	for (auto& m : _xrun_markers) {
		if (show && m.first >= start && m.first < end) {
			m.second->show ();
		} else {
			m.second->hide ();
		}
	}
	_xrun_markers_visible = show;
}

void
RegionView::clear_xrun_markers ()
{
	for (auto& m : _xrun_markers) {
		delete m.second;
	}
	_xrun_markers.clear ();
}
