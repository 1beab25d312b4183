/*
 * Measures, paints and hit-tests the names beside the grid's rows. compute_dimensions sets the two
 * name widths, and the painting, redraw and mouse code place their boxes from them, so it has to
 * run first. The render methods take an offset because render draws in the component's own
 * coordinates and highlights are drawn in the parent's. Mouse movement becomes cells handed to the
 * body, whose mouseover list decides what is highlighted.
 */
#include "routing/port_matrix_row_labels.h"

#include <cmath>

#include "zedor2ezu/keyboard.h"

#include "routing/port_group.h"
#include "routing/port_group_list.h"
#include "routing/port_matrix.h"
#include "routing/port_matrix_body.h"
#include "routing/port_matrix_column_labels.h"

using namespace VELMOR;

namespace {

double const angle = M_PI / 4;

} // namespace

PortMatrixRowLabels::PortMatrixRowLabels (PortMatrix* m, PortMatrixBody* b, PortMatrixColumnLabels& cols)
	: PortMatrixLabels (m, b)
	, _channel_name_width (0)
	, _bundle_name_width (0)
	, _column_labels (cols)
{
}

void
PortMatrixRowLabels::compute_dimensions ()
{
	cairo_surface_t* surface = cairo_image_surface_create (CAIRO_FORMAT_RGB24, 200, 200);
	cairo_t* cr = cairo_create (surface);
	cairo_set_font_size (cr, font_size ());

	_channel_name_width = 0;
	_bundle_name_width = 0;

	cairo_text_extents_t ext;
	// Each group in rows () is measured, not just the visible one that sets the height, so the
	// name widths hold when another group is shown.
	for (std::shared_ptr<PortGroup> const& g : *_matrix->rows ()) {
		for (PortGroup::BundleRecord const* r : g->bundles ()) {
			for (uint32_t j = 0; j < r->bundle->n_total (); ++j) {
				if (!_matrix->should_show (r->bundle->channel_type (j))) {
					continue;
				}
				cairo_text_extents (cr, r->bundle->channel_name (j).c_str (), &ext);
				_channel_name_width = std::max (_channel_name_width, ext.width);
			}
			cairo_text_extents (cr, r->bundle->name ().c_str (), &ext);
			_bundle_name_width = std::max (_bundle_name_width, ext.width);
		}
	}

	cairo_destroy (cr);
	cairo_surface_destroy (surface);

	_height = _matrix->visible_rows () ? grid_spacing () * group_size (_matrix->visible_rows ()) : 0;

	// A name gets 8 pixels of padding on both sides. With names 60.5 and 40.2 wide, 76.5 is cut to
	// 76, then 116.2 to 116, and the last 16 makes 132.
	_width = (uint32_t) (_bundle_name_width + 16);
	if (!_matrix->show_only_bundles ()) {
		_width = (uint32_t) (_channel_name_width + _width) + 16;
	}

	// The tangent of 45 degrees is about 1, so m is about the second of the column labels'
	// dimensions. The bundle names take up any shortfall: at 132 wide with m at 150, they grow by
	// 18. The test keeps the unsigned subtraction from wrapping.
	uint32_t const m = (uint32_t) (_column_labels.dimensions ().second * tan (angle));
	if (_width < m) {
		_bundle_name_width += m - _width;
		_width = m;
	}
}

double
PortMatrixRowLabels::bundle_name_x () const
{
	if (_matrix->arrangement () == PortMatrix::COLUMNS_TOP_ROWS_RIGHT && !_matrix->show_only_bundles ()) {
		return _channel_name_width + 16;
	}
	return 0;
}

double
PortMatrixRowLabels::port_name_x () const
{
	if (_matrix->arrangement () == PortMatrix::ROWS_LEFT_COLUMNS_BOTTOM) {
		return _bundle_name_width + 16;
	}
	return 0;
}

void
PortMatrixRowLabels::render (cairo_t* cr)
{
	uint32_t const g = grid_spacing ();
	set_source_rgb (cr, background_colour ());
	cairo_rectangle (cr, 0, 0, _width, _height);
	cairo_fill (cr);

	std::shared_ptr<PortGroup> const rows = _matrix->visible_rows ();
	if (!rows) {
		return;
	}

	double y = 0;
	uint32_t n = 0;
	uint32_t r_count = 0;
	for (PortGroup::BundleRecord const* r : rows->bundles ()) {
		render_bundle_name (cr, background_colour (), label_colour (r, n), 0, y, r->bundle);
		// A bundle takes one line per channel of the shown type, or one line if it has none,
		// matching the box height in render_bundle_name: at a spacing of 20, 3 channels move y by
		// 60 and 0 channels by 20.
		uint32_t const count = _matrix->count_of_our_type (r->bundle->nchannels ());
		if (!_matrix->show_only_bundles () && count > 0) {
			for (uint32_t j = 0; j < count; ++j) {
				// r_count runs on from bundle to bundle, so the shades keep alternating: after a
				// first bundle of 3, the next starts at 3, #666666.
				Gdk::Color c = label_colour (r, r_count + j);
				render_channel_name (cr, background_colour (), c, 0, y, PortMatrixChannel (r->bundle, r->bundle->type_channel_to_overall (_matrix->type (), j)));
				y += g;
			}
			r_count += count;
		} else {
			y += g;
		}
		++n;
	}
}

void
PortMatrixRowLabels::button_press (double x, double y, GdkEventButton* ev)
{
	PortMatrixChannel w = position_to_channel (y, x, _matrix->visible_rows ());

	if ((_matrix->arrangement () == PortMatrix::ROWS_LEFT_COLUMNS_BOTTOM && x < (_bundle_name_width + 16))
	    || (_matrix->arrangement () == PortMatrix::COLUMNS_TOP_ROWS_RIGHT && x > (_channel_name_width + 16))) {
		// A press on the bundle name means the bundle as a whole, so the delete branch below
		// cannot remove a channel.
		w.channel = -1;
	}

	if (Zedor2ezu::Keyboard::is_delete_event (ev) && w.channel != -1) {
		_matrix->remove_channel (w);
	} else if (ev->button == 3) {
		_matrix->popup_menu (PortMatrixChannel (), w, ev->time);
	}
}

double
PortMatrixRowLabels::component_to_parent_x (double x) const
{
	return x + _parent_rectangle.get_x ();
}

double
PortMatrixRowLabels::parent_to_component_x (double x) const
{
	return x - _parent_rectangle.get_x ();
}

double
PortMatrixRowLabels::component_to_parent_y (double y) const
{
	// Only y follows the scrolling: y 100 with an offset of 30 and a rectangle at 50 gives 120,
	// and parent_to_component_y turns 120 back into 100.
	return y - _body->yoffset () + _parent_rectangle.get_y ();
}

double
PortMatrixRowLabels::parent_to_component_y (double y) const
{
	return y + _body->yoffset () - _parent_rectangle.get_y ();
}

void
PortMatrixRowLabels::render_bundle_name (cairo_t* cr, Gdk::Color fg, Gdk::Color bg, double xoff, double yoff, std::shared_ptr<Bundle> b)
{
	uint32_t const g = grid_spacing ();
	double const n = _matrix->show_only_bundles () ? 1 : _matrix->count_of_our_type_min_1 (b->nchannels ());
	double const x = bundle_name_x ();

	cairo_rectangle (cr, xoff + x, yoff, _bundle_name_width + 16, g * n);
	fill_and_outline (cr, bg, fg);

	cairo_text_extents_t ext;
	cairo_text_extents (cr, b->name ().c_str (), &ext);
	// The offset comes from one line's height, not the box's, so the name stays in the first line:
	// spacing 20 and text 8 high give 6, a baseline 14 below yoff.
	double const off = (g - ext.height) / 2;

	set_source_rgb (cr, text_colour (bg));
	cairo_move_to (cr, rint (xoff + x + 8), rint (yoff + 8 + off));
	cairo_show_text (cr, b->name ().c_str ());
}

void
PortMatrixRowLabels::render_channel_name (cairo_t* cr, Gdk::Color fg, Gdk::Color bg, double xoff, double yoff, PortMatrixChannel const& bc)
{
	uint32_t const g = grid_spacing ();
	cairo_rectangle (cr, xoff + port_name_x (), yoff, _channel_name_width + 16, g);
	fill_and_outline (cr, bg, fg);

	std::string const name = bc.bundle->channel_name (bc.channel);
	// A lone channel with no name, or with the bundle's own name, keeps its box but gets no text,
	// so the name is not shown twice.
	if (_matrix->count_of_our_type (bc.bundle->nchannels ()) <= 1 && (name.empty () || name == bc.bundle->name ())) {
		return;
	}

	cairo_text_extents_t ext;
	cairo_text_extents (cr, name.c_str (), &ext);
	double const off = (g - ext.height) / 2;

	set_source_rgb (cr, text_colour (bg));
	cairo_move_to (cr, rint (xoff + port_name_x () + 8), rint (yoff + 8 + off));
	cairo_show_text (cr, name.c_str ());
}

double
PortMatrixRowLabels::channel_x (PortMatrixChannel const&) const
{
	// The render methods add the name's own x offset, so adding it here would count it twice.
	return 0;
}

double
PortMatrixRowLabels::channel_y (PortMatrixChannel const& bc) const
{
	return channel_to_position (bc, _matrix->visible_rows ()) * grid_spacing ();
}

void
PortMatrixRowLabels::queue_draw_for (PortMatrixChannel const& bc)
{
	if (!bc.bundle) {
		return;
	}
	double const x = _matrix->show_only_bundles () ? 0 : port_name_x ();
	double const w = _matrix->show_only_bundles () ? _bundle_name_width : _channel_name_width;
	// The box is w + 16 wide; one more pixel on each side covers the outline.
	_body->queue_draw_area ((int) component_to_parent_x (x) - 1, (int) component_to_parent_y (channel_y (bc)) - 1, (int) w + 18,
	                        grid_spacing () + 2);
}

void
PortMatrixRowLabels::mouseover_changed (std::list<PortMatrixNode> const&)
{
	std::list<PortMatrixNode> const m = _body->mouseover ();
	for (PortMatrixNode const& n : m) {
		// Over a cell the row's own label lights up; with a row but no such column, the body
		// highlights the channels associated with the row.
		if (PortMatrix::bundle_with_channels (n.row.bundle) && PortMatrix::bundle_with_channels (n.column.bundle)) {
			add_channel_highlight (n.row);
		} else if (n.row.bundle) {
			_body->highlight_associated_channels (_matrix->row_index (), n.row);
		}
	}
}

void
PortMatrixRowLabels::motion (double x, double y)
{
	PortMatrixChannel const w = position_to_channel (y, x, _matrix->visible_rows ());
	if (!w.bundle) {
		_body->set_mouseover (PortMatrixNode ());
		return;
	}

	// With a bundle name 60.5 wide and a total of 132, e is 76: the name lies at x below 76 when
	// the rows are on the left, and above 56 when they are on the right.
	uint32_t const e = (uint32_t) (_bundle_name_width + 16);
	bool const over_bundle_name = _matrix->arrangement () == PortMatrix::ROWS_LEFT_COLUMNS_BOTTOM
	                                      ? (x < e)
	                                      : (x > (double) _width - e && x < _width);

	if (over_bundle_name) {
		std::list<PortMatrixNode> n;
		for (uint32_t i = 0; i < w.bundle->n_total (); ++i) {
			if (!_matrix->should_show (w.bundle->channel_type (i))) {
				continue;
			}
			n.push_back (PortMatrixNode (PortMatrixChannel (w.bundle, i), PortMatrixChannel ()));
		}
		_body->set_mouseover (n);
	} else if (x < _width) {
		_body->set_mouseover (PortMatrixNode (w, PortMatrixChannel ()));
	} else {
		_body->set_mouseover (PortMatrixNode ());
	}
}
