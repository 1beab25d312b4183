/*
 * Caches a component's size and its off-screen picture, each behind its own flag. A call to
 * get_pixmap measures first if needed, which also tells the body, then hands out the stored pixmap
 * or has the subclass render a new one. The other half converts between pixels, grid squares and
 * channels. Those methods walk a group's bundles in the same order and give each the same number
 * of squares, so a change to one layout rule must be made in all of them.
 */
#include "routing/port_matrix_component.h"

#include <algorithm>

#include <gtkmm/style.h>

#include "config/ui_config.h"

#include "routing/port_group.h"
#include "routing/port_matrix.h"
#include "routing/port_matrix_body.h"

using namespace VELMOR;

PortMatrixComponent::PortMatrixComponent (PortMatrix* m, PortMatrixBody* b)
	: _matrix (m)
	, _body (b)
	, _width (0)
	, _height (0)
	, _pixmap (nullptr)
	, _needs_render (true)
	, _needs_measure (true)
{
}

PortMatrixComponent::~PortMatrixComponent ()
{
	if (_pixmap) {
		g_object_unref (_pixmap);
	}
}

void
PortMatrixComponent::setup ()
{
	_needs_render = true;
	_needs_measure = true;
}

uint32_t
PortMatrixComponent::grid_spacing ()
{
	// The cast drops the fraction, so cells keep to whole pixels: a UI scale of 1.3 gives 31, not
	// 31.2.
	return (uint32_t) (24.f * UIConfiguration::instance ().get_ui_scale ());
}

double
PortMatrixComponent::font_size ()
{
	return 10.0 * UIConfiguration::instance ().get_ui_scale ();
}

std::pair<uint32_t, uint32_t>
PortMatrixComponent::dimensions ()
{
	if (_needs_measure) {
		compute_dimensions ();
		// Cleared before the body is told, so that a call back into dimensions from there returns
		// the stored size instead of measuring again.
		_needs_measure = false;
		_body->component_size_changed ();
	}
	return std::make_pair (_width, _height);
}

GdkPixmap*
PortMatrixComponent::get_pixmap (GdkDrawable* drawable)
{
	if (_needs_measure) {
		dimensions ();
	}
	// A pixmap needs a positive size, so an empty component gets one pixel each way. The raised
	// value stays in the member until the next measuring.
	if (_width == 0) {
		_width = 1;
	}
	if (_height == 0) {
		_height = 1;
	}
	Gdk::Rectangle view (0, 0, (int) _width, (int) _height);
	// With a width of 240, a scroll offset of 100 and a place 200 wide, the view starts at 100 and
	// is 140 wide.
	if (draws_view_only ()) {
		/* what the body shows: from the scroll offsets, its place's size */
		int const x = std::min ((int) _body->xoffset (), (int) _width - 1);
		int const y = std::min ((int) _body->yoffset (), (int) _height - 1);
		view = Gdk::Rectangle (x, y, std::max (1, std::min ((int) _width - x, _parent_rectangle.get_width ())),
		                       std::max (1, std::min ((int) _height - y, _parent_rectangle.get_height ())));
	}
	bool const same_view = view.get_x () == _view.get_x () && view.get_y () == _view.get_y () && view.get_width () == _view.get_width ()
	                       && view.get_height () == _view.get_height ();
	if (!_needs_render && _pixmap && same_view) {
		return _pixmap;
	}
	if (_pixmap) {
		g_object_unref (_pixmap);
	}
	// Must be set before render, which reads it through column_in_view and row_in_view. The
	// translation below lets render keep using component coordinates.
	_view = view;
	_pixmap = gdk_pixmap_new (drawable, _view.get_width (), _view.get_height (), -1);
	cairo_t* cr = gdk_cairo_create (_pixmap);
	cairo_translate (cr, -_view.get_x (), -_view.get_y ());
	cairo_set_font_size (cr, font_size ());
	render (cr);
	cairo_destroy (cr);
	_needs_render = false;
	return _pixmap;
}

bool
PortMatrixComponent::column_in_view (uint32_t x) const
{
	// A cell partly in view counts. With 24 pixel cells and a view from 100, the cell at 72 ends
	// at 96 and is out, while the one at 96 is in.
	int const g = (int) grid_spacing ();
	return (int) x + g > _view.get_x () && (int) x < _view.get_x () + _view.get_width ();
}

bool
PortMatrixComponent::row_in_view (uint32_t y) const
{
	int const g = (int) grid_spacing ();
	return (int) y + g > _view.get_y () && (int) y < _view.get_y () + _view.get_height ();
}

Gdk::Color
PortMatrixComponent::background_colour ()
{
	return _matrix->get_style ()->get_bg (Gtk::STATE_NORMAL);
}

void
PortMatrixComponent::set_source_rgb (cairo_t* cr, Gdk::Color const& c)
{
	cairo_set_source_rgb (cr, c.get_red_p (), c.get_green_p (), c.get_blue_p ());
}

void
PortMatrixComponent::set_source_rgba (cairo_t* cr, Gdk::Color const& c, double a)
{
	cairo_set_source_rgba (cr, c.get_red_p (), c.get_green_p (), c.get_blue_p (), a);
}

uint32_t
PortMatrixComponent::group_size (std::shared_ptr<PortGroup const> g) const
{
	uint32_t s = 0;
	if (!g) {
		return 0;
	}
	for (PortGroup::BundleRecord const* r : g->bundles ()) {
		if (_matrix->show_only_bundles ()) {
			s += 1;
		} else {
			s += _matrix->count_of_our_type_min_1 (r->bundle->nchannels ());
		}
	}
	return s;
}

uint32_t
PortMatrixComponent::channel_to_position (PortMatrixChannel bc, std::shared_ptr<PortGroup const> g) const
{
	uint32_t p = 0;
	if (!g) {
		return 0;
	}
	for (PortGroup::BundleRecord const* r : g->bundles ()) {
		if (r->bundle == bc.bundle) {
			if (_matrix->show_only_bundles ()) {
				return p;
			}
			if (bc.channel < 0) {
				return p;
			}
			// The channel number counts all channels of the bundle, whereas squares count those of
			// the grid's type, hence the conversion.
			return p + bc.bundle->overall_channel_to_type (_matrix->type (), bc.channel);
		}
		if (_matrix->show_only_bundles ()) {
			p += 1;
		} else {
			p += _matrix->count_of_our_type_min_1 (r->bundle->nchannels ());
		}
	}
	return 0;
}

PortMatrixChannel
PortMatrixComponent::position_to_channel (double p, double, std::shared_ptr<PortGroup const> g) const
{
	if (!g) {
		return PortMatrixChannel ();
	}
	// From here p counts squares. At 24 pixels each, 60 becomes 2.5; a first bundle of two
	// channels leaves 0.5, which is the first channel of the next bundle.
	p /= grid_spacing ();
	for (PortGroup::BundleRecord const* r : g->bundles ()) {
		if (_matrix->show_only_bundles ()) {
			if (p < 1) {
				return PortMatrixChannel (r->bundle, -1);
			}
			p -= 1;
		} else {
			uint32_t const s = _matrix->count_of_our_type_min_1 (r->bundle->nchannels ());
			if (p < 0) {
				return PortMatrixChannel ();
			}
			if (p < s) {
				if (p < _matrix->count_of_our_type (r->bundle->nchannels ())) {
					return PortMatrixChannel (r->bundle, r->bundle->type_channel_to_overall (_matrix->type (), (uint32_t) p));
				}
				return PortMatrixChannel ();
			}
			p -= s;
		}
	}
	return PortMatrixChannel ();
}
