/*
 * Measures, draws and hit-tests column labels that lean at a fixed angle. compute_dimensions sets
 * the text widths, the height and the overhang, and the drawing, redraw and mouse methods depend
 * on these, so it has to come first. Label positions are counted along the bottom edge, and
 * position_to_channel slides a mouse point down the slope to that edge. Mouse motion sets the
 * body's mouse-over list, and the body's reply through mouseover_changed leads to the highlights.
 */
#include "routing/port_matrix_column_labels.h"

#include <cmath>

#include "zedor2ezu/keyboard.h"

#include "routing/port_group.h"
#include "routing/port_group_list.h"
#include "routing/port_matrix.h"
#include "routing/port_matrix_body.h"

using namespace VELMOR;

namespace {

// The lean from the horizontal, 45 degrees. Some sums below use tan where others divide by it, or
// g / 2 for g * sin * cos; these agree only at this angle.
double const angle = M_PI / 4;

} // namespace

PortMatrixColumnLabels::PortMatrixColumnLabels (PortMatrix* m, PortMatrixBody* b)
	: PortMatrixLabels (m, b)
	, _bundle_name_width (0)
	, _channel_name_width (0)
	, _text_height (0)
	, _text_descent (0)
	, _overhang (0)
{
}

// Text is measured on a throwaway surface, so no window is needed. Names come from all the
// columns, not just the visible ones, so switching the visible group does not alter the height;
// the width counts only the visible group.
void
PortMatrixColumnLabels::compute_dimensions ()
{
	cairo_surface_t* surface = cairo_image_surface_create (CAIRO_FORMAT_RGB24, 200, 200);
	cairo_t* cr = cairo_create (surface);
	cairo_set_font_size (cr, font_size ());

	_bundle_name_width = 0;
	_channel_name_width = 0;

	cairo_text_extents_t ext;
	for (PortGroup::BundleRecord const* r : _matrix->columns ()->bundles ()) {
		cairo_text_extents (cr, r->bundle->name ().c_str (), &ext);
		_bundle_name_width = std::max (_bundle_name_width, ext.width);
		for (uint32_t i = 0; i < r->bundle->n_total (); ++i) {
			if (!_matrix->should_show (r->bundle->channel_type (i))) {
				continue;
			}
			cairo_text_extents (cr, r->bundle->channel_name (i).c_str (), &ext);
			_channel_name_width = std::max (_channel_name_width, ext.width);
		}
	}

	cairo_text_extents (cr, "AQRjpy", &ext);
	_text_height = ext.height;
	// The y bearing is negative for text rising above the baseline, so a height of 12 and a
	// bearing of -9 leave a descent of 3.
	_text_descent = ext.height + ext.y_bearing;

	cairo_destroy (cr);
	cairo_surface_destroy (surface);

	_width = _matrix->visible_columns () ? grid_spacing () * group_size (_matrix->visible_columns ()) : 0;

	// The height is that of a strip of this length set on the slope. With a bundle name of 100, a
	// channel name of 60 and text 10 high, the length is 192, the height 142 and the overhang also
	// 142.
	double const a = (int) (_bundle_name_width + 32);
	double const l = _matrix->show_only_bundles () ? a : (int) (_channel_name_width + a);
	double const h = l * sin (angle) + _text_height * cos (angle);
	_height = (uint32_t) h;
	_overhang = (uint32_t) (_height / tan (angle));
	_width += _overhang;
}

// Only x includes a scroll offset, as these labels do not scroll vertically. With an offset of 40
// and a rectangle at 10, component x 100 is parent x 70, and parent_to_component_x turns it back.
double
PortMatrixColumnLabels::component_to_parent_x (double x) const
{
	return x - _body->xoffset () + _parent_rectangle.get_x ();
}

double
PortMatrixColumnLabels::parent_to_component_x (double x) const
{
	return x + _body->xoffset () - _parent_rectangle.get_x ();
}

double
PortMatrixColumnLabels::component_to_parent_y (double y) const
{
	return y + _parent_rectangle.get_y ();
}

double
PortMatrixColumnLabels::parent_to_component_y (double y) const
{
	return y - _parent_rectangle.get_y ();
}

// Bundle shapes span the full height, so they are drawn first and the channel shapes are laid over
// them.
void
PortMatrixColumnLabels::render (cairo_t* cr)
{
	uint32_t const g = grid_spacing ();
	set_source_rgb (cr, background_colour ());
	cairo_rectangle (cr, 0, 0, _width, _height);
	cairo_fill (cr);

	std::shared_ptr<PortGroup> const cols = _matrix->visible_columns ();
	if (!cols) {
		return;
	}

	double x = 0;
	uint32_t n = 0;
	for (PortGroup::BundleRecord const* r : cols->bundles ()) {
		render_bundle_name (cr, background_colour (), label_colour (r, n), x, 0, r->bundle);
		// A bundle with no channel of our type still takes one column. Counts of 2, 0 and 1 start
		// at 0, 2g and 3g.
		x += _matrix->show_only_bundles () ? g : g * _matrix->count_of_our_type_min_1 (r->bundle->nchannels ());
		++n;
	}

	if (!_matrix->show_only_bundles ()) {
		x = 0;
		n = 0;
		for (PortGroup::BundleRecord const* r : cols->bundles ()) {
			uint32_t const count = _matrix->count_of_our_type (r->bundle->nchannels ());
			for (uint32_t k = 0; k < count; ++k) {
				render_channel_name (cr, background_colour (), label_colour (r, n), x, 0,
				                     PortMatrixChannel (r->bundle, r->bundle->type_channel_to_overall (_matrix->type (), k)));
				x += g;
			}
			// Leaves the same empty column as the bundle pass, so later channels stay under their
			// own bundle.
			if (count == 0) {
				x += g;
			}
			++n;
		}
	}
}

// Gives the four corners of a channel's strip, starting at the edge that touches the grid: the
// bottom one when the columns are on top, otherwise the top one. The far end is cut square to the
// slope, so for a spacing of 20 the last corner lies 10 across and 10 down or up from the third.
std::vector<std::pair<double, double>>
PortMatrixColumnLabels::port_name_shape (double xoff, double yoff) const
{
	std::vector<std::pair<double, double>> shape;
	double const lc = _channel_name_width + 8;
	double const w = grid_spacing ();
	double const h = _height;

	if (_matrix->arrangement () == PortMatrix::COLUMNS_TOP_ROWS_RIGHT) {
		double x = xoff;
		double y = yoff + h;
		shape.push_back (std::make_pair (x, y));
		x += w;
		shape.push_back (std::make_pair (x, y));
		x += lc * cos (angle);
		y -= lc * sin (angle);
		shape.push_back (std::make_pair (x, y));
		x -= w * sin (angle) * sin (angle);
		y -= w * sin (angle) * cos (angle);
		shape.push_back (std::make_pair (x, y));
	} else {
		double x = xoff + h / tan (angle);
		double y = yoff;
		shape.push_back (std::make_pair (x + w, y));
		shape.push_back (std::make_pair (x, y));
		x -= lc * cos (angle);
		y += lc * sin (angle);
		shape.push_back (std::make_pair (x, y));
		x += w * sin (angle) * sin (angle);
		y += w * sin (angle) * cos (angle);
		shape.push_back (std::make_pair (x, y));
	}
	return shape;
}

void
PortMatrixColumnLabels::render_bundle_name (cairo_t* cr, Gdk::Color fg, Gdk::Color bg, double xoff, double yoff, std::shared_ptr<Bundle> b)
{
	uint32_t const g = grid_spacing ();
	double const w = _matrix->show_only_bundles () ? g : g * _matrix->count_of_our_type_min_1 (b->nchannels ());
	double const x = xoff;
	double const y = yoff + _height;
	double const s = _height / tan (angle);

	cairo_move_to (cr, x, y);
	cairo_line_to (cr, x + w, y);
	cairo_line_to (cr, x + w + s, y - _height);
	cairo_line_to (cr, x + s, y - _height);
	cairo_line_to (cr, x, y);

	fill_and_outline (cr, bg, fg);

	set_source_rgb (cr, text_colour (bg));

	// Distance from the strip's lower side to the baseline, which centres the text across the
	// strip. A spacing of 20, text 10 high and a descent of 3 give about 5.1.
	double const qq = (g * sin (angle) - _text_height) / 2 + _text_descent;
	if (_matrix->arrangement () == PortMatrix::COLUMNS_TOP_ROWS_RIGHT) {
		// Channel names lie next to the grid, so in this arrangement the bundle name starts
		// further up the slope, beyond the longest of them.
		double const rl = _matrix->show_only_bundles () ? 8 : _channel_name_width + 24;
		cairo_move_to (cr, rint (xoff + g - qq * sin (angle) + rl * cos (angle)), rint (yoff + _height - (qq * cos (angle) + rl * sin (angle))));
	} else {
		cairo_move_to (cr, rint (xoff + g - qq * sin (angle)), rint (yoff + _height - qq * cos (angle)));
	}

	cairo_save (cr);
	// The start point was set before the rotation, so it stays in upright coordinates and only the
	// text is turned.
	cairo_rotate (cr, -angle);
	cairo_show_text (cr, b->name ().c_str ());
	cairo_restore (cr);
}

void
PortMatrixColumnLabels::render_channel_name (cairo_t* cr, Gdk::Color fg, Gdk::Color bg, double xoff, double yoff, PortMatrixChannel const& bc)
{
	uint32_t const g = grid_spacing ();
	std::vector<std::pair<double, double>> const shape = port_name_shape (xoff, yoff);

	cairo_move_to (cr, shape[0].first, shape[0].second);
	for (size_t i = 1; i < 4; ++i) {
		cairo_line_to (cr, shape[i].first, shape[i].second);
	}
	cairo_line_to (cr, shape[0].first, shape[0].second);

	fill_and_outline (cr, bg, fg);

	set_source_rgb (cr, text_colour (bg));

	std::string const name = bc.bundle->channel_name (bc.channel);
	// A lone channel whose name is empty or repeats the bundle's gets its shape but no text.
	if (_matrix->count_of_our_type (bc.bundle->nchannels ()) <= 1 && (name.empty () || name == bc.bundle->name ())) {
		return;
	}

	double const q = (g * sin (angle) - _text_height) / 2 + _text_descent;
	if (_matrix->arrangement () == PortMatrix::COLUMNS_TOP_ROWS_RIGHT) {
		cairo_move_to (cr, rint (xoff + g - q * sin (angle)), rint (yoff + _height - q * cos (angle)));
	} else {
		// With the grid above, the order is reversed: the channel name starts beyond the longest
		// bundle name.
		double const rl = _bundle_name_width + 24;
		cairo_move_to (cr, rint (xoff + g - q * sin (angle) + rl * cos (angle)), rint (yoff + _height - (rl * sin (angle) + q * cos (angle))));
	}

	cairo_save (cr);
	cairo_rotate (cr, -angle);
	cairo_show_text (cr, name.c_str ());
	cairo_restore (cr);
}

// The left foot of the label on the bottom edge, before the slant is applied.
double
PortMatrixColumnLabels::channel_x (PortMatrixChannel const& bc) const
{
	return channel_to_position (bc, _matrix->visible_columns ()) * grid_spacing ();
}

double
PortMatrixColumnLabels::channel_y (PortMatrixChannel const&) const
{
	return 0;
}

// Invalidates the upright box around one slanted label, with a pixel to spare on each side for the
// outline and for rounding down.
void
PortMatrixColumnLabels::queue_draw_for (PortMatrixChannel const& bc)
{
	if (!bc.bundle) {
		return;
	}
	uint32_t const g = grid_spacing ();
	if (_matrix->show_only_bundles ()) {
		_body->queue_draw_area ((int) component_to_parent_x (channel_x (bc)) - 1, (int) component_to_parent_y (0) - 1,
		                        (int) (g + _height * tan (angle)) + 2, _height + 2);
	} else {
		double const lc = _channel_name_width + 8;
		// The strip's rise plus its square-cut end, matching the corners from port_name_shape.
		double const e = lc * sin (angle) + g / 2;
		if (_matrix->arrangement () == PortMatrix::COLUMNS_TOP_ROWS_RIGHT) {
			_body->queue_draw_area ((int) component_to_parent_x (channel_x (bc)) - 1, (int) component_to_parent_y (_height - e) - 1,
			                        (int) (lc * cos (angle) + g) + 2, (int) e + 2);
		} else {
			double const x_ = _height / tan (angle) + channel_x (bc) - lc * cos (angle);
			_body->queue_draw_area ((int) component_to_parent_x (x_) - 1, (int) component_to_parent_y (0) - 1, (int) (lc * cos (angle) + g) + 2,
			                        (int) e + 2);
		}
	}
}

// A node with both a row and a column highlights just its column here; one with a column alone
// also highlights the channels associated with it.
void
PortMatrixColumnLabels::mouseover_changed (std::list<PortMatrixNode> const&)
{
	std::list<PortMatrixNode> const m = _body->mouseover ();
	for (PortMatrixNode const& n : m) {
		if (PortMatrix::bundle_with_channels (n.column.bundle) && PortMatrix::bundle_with_channels (n.row.bundle)) {
			add_channel_highlight (n.column);
		} else if (n.column.bundle) {
			_body->highlight_associated_channels (_matrix->column_index (), n.column);
		}
	}
}

void
PortMatrixColumnLabels::motion (double x, double y)
{
	PortMatrixChannel const w = position_to_channel (x, y, _matrix->visible_columns ());
	if (!w.bundle) {
		_body->set_mouseover (PortMatrixNode ());
		return;
	}

	// Depth of the channel-name band, measured from the grid side. A channel name of 60 and text
	// 10 high give 56, so with a height of 142 and the columns on top, the bundle name is hit
	// above y 86.
	uint32_t const d = (uint32_t) (_channel_name_width * sin (angle) + _text_height * 2 * sin (angle));
	bool const over_bundle_name = _matrix->arrangement () == PortMatrix::COLUMNS_TOP_ROWS_RIGHT ? (y < (double) _height - d) : (y > d);

	if (over_bundle_name) {
		// Pointing at a bundle name counts as pointing at all its shown channels at once.
		std::list<PortMatrixNode> n;
		for (uint32_t i = 0; i < w.bundle->n_total (); ++i) {
			if (!_matrix->should_show (w.bundle->channel_type (i))) {
				continue;
			}
			n.push_back (PortMatrixNode (PortMatrixChannel (), PortMatrixChannel (w.bundle, i)));
		}
		_body->set_mouseover (n);
	} else {
		_body->set_mouseover (PortMatrixNode (PortMatrixChannel (), w));
	}
}

// Undoes the slant before the base class looks up the column: with a height of 142, the point
// (130, 42) is 100 above the bottom edge, so it is looked up at x 30.
PortMatrixChannel
PortMatrixColumnLabels::position_to_channel (double x, double y, std::shared_ptr<PortGroup const> group) const
{
	int const cx = (int) (x - (_height - y) * tan (angle));
	return PortMatrixComponent::position_to_channel (cx, y, group);
}

void
PortMatrixColumnLabels::button_press (double x, double y, GdkEventButton* ev)
{
	PortMatrixChannel w = position_to_channel (x, y, _matrix->visible_columns ());

	// The bundle-name band is measured from the edge away from the grid: a name 100 wide covers
	// about 71 pixels.
	if ((_matrix->arrangement () == PortMatrix::COLUMNS_TOP_ROWS_RIGHT && y < (_bundle_name_width * sin (angle)))
	    || (_matrix->arrangement () == PortMatrix::ROWS_LEFT_COLUMNS_BOTTOM && y > (_height - _bundle_name_width * sin (angle)))) {
		// Channel -1 stands for the whole bundle. It keeps a delete click on a bundle name from
		// removing a channel, while the menu still opens for the bundle.
		w.channel = -1;
	}

	if (Zedor2ezu::Keyboard::is_delete_event (ev) && w.channel != -1) {
		_matrix->remove_channel (w);
	} else if (ev->button == 3) {
		_matrix->popup_menu (w, PortMatrixChannel (), ev->time);
	}
}
