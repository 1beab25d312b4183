/*
 * Draws the cells of the routing grid and turns mouse actions on them into connection changes. A
 * first-button press notes the starting cell, motion extends the line, and the release applies it,
 * or treats the action as a click if the pointer never left that cell. Until then draw_extra
 * previews the line over the stored picture, using the same nodes_on_line and toggle_state as the
 * release, so that the preview matches the result. Drag ends are kept in cell units, while events
 * and drawing use pixels.
 */
#include "routing/port_matrix_grid.h"

#include <cmath>

#include "zedor2ezu/keyboard.h"

#include "routing/port_group.h"
#include "routing/port_matrix.h"
#include "routing/port_matrix_body.h"

using namespace VELMOR;

PortMatrixGrid::PortMatrixGrid (PortMatrix* m, PortMatrixBody* b)
	: PortMatrixComponent (m, b)
	, _drag_active (false)
	, _drag_on_grid (false)
	, _drag_moved (false)
	, _drag_origin_x (0)
	, _drag_origin_y (0)
	, _drag_end_x (0)
	, _drag_end_y (0)
{
}

void
PortMatrixGrid::compute_dimensions ()
{
	uint32_t const g = grid_spacing ();
	// A group that is not there counts as no squares, so the size may be zero here; get_pixmap
	// copes with that.
	_width = _matrix->visible_columns () ? g * group_size (_matrix->visible_columns ()) : 0;
	_height = _matrix->visible_rows () ? g * group_size (_matrix->visible_rows ()) : 0;
}

void
PortMatrixGrid::render (cairo_t* cr)
{
	uint32_t const g = grid_spacing ();
	set_source_rgb (cr, background_colour ());
	cairo_rectangle (cr, 0, 0, _width, _height);
	cairo_fill (cr);

	cairo_set_source_rgb (cr, 0, 0, 0);

	std::shared_ptr<PortGroup> const cols = _matrix->visible_columns ();
	std::shared_ptr<PortGroup> const rows = _matrix->visible_rows ();
	bool const bundles_only = _matrix->show_only_bundles ();

	/* vertical lines */
	uint32_t x = 0;
	if (cols) {
		for (PortGroup::BundleRecord const* c : cols->bundles ()) {
			cairo_set_line_width (cr, 1);
			cairo_move_to (cr, x, 0);
			cairo_line_to (cr, x, _height);
			cairo_stroke (cr);
			if (bundles_only) {
				x += g;
			} else {
				cairo_set_line_width (cr, 0.5);
				// The last thin line of a bundle falls where the next bundle begins, and is then
				// drawn over by that bundle's thicker line.
				for (uint32_t i = 0; i < _matrix->count_of_our_type_min_1 (c->bundle->nchannels ()); ++i) {
					x += g;
					cairo_move_to (cr, x, 0);
					cairo_line_to (cr, x, _height);
					cairo_stroke (cr);
				}
			}
		}
		// With only bundles shown, the loop draws just the leading edge of each bundle, so the
		// closing line is added here. With channels, the last thin line already closes the grid.
		if (bundles_only) {
			cairo_set_line_width (cr, 1);
			cairo_move_to (cr, x, 0);
			cairo_line_to (cr, x, _height);
			cairo_stroke (cr);
		}
	}

	/* horizontal lines */
	uint32_t y = 0;
	if (rows) {
		for (PortGroup::BundleRecord const* r : rows->bundles ()) {
			cairo_set_line_width (cr, 1);
			cairo_move_to (cr, 0, y);
			cairo_line_to (cr, _width, y);
			cairo_stroke (cr);
			if (bundles_only) {
				y += g;
			} else {
				cairo_set_line_width (cr, 0.5);
				for (uint32_t i = 0; i < _matrix->count_of_our_type_min_1 (r->bundle->nchannels ()); ++i) {
					y += g;
					cairo_move_to (cr, 0, y);
					cairo_line_to (cr, _width, y);
					cairo_stroke (cr);
				}
			}
		}
		if (bundles_only) {
			cairo_set_line_width (cr, 1);
			cairo_move_to (cr, 0, y);
			cairo_line_to (cr, _width, y);
			cairo_stroke (cr);
		}
	}

	if (!cols || !rows) {
		return;
	}

	/* the cells */
	if (bundles_only) {
		x = 0;
		for (PortGroup::BundleRecord const* c : cols->bundles ()) {
			y = 0;
			for (PortGroup::BundleRecord const* r : rows->bundles ()) {
				if (cell_in_view (x, y)) {
					PortMatrixNode const n (PortMatrixChannel (r->bundle, 0), PortMatrixChannel (c->bundle, 0));
					PortMatrixNode::State const s = _matrix->get_association (n);
					if (s == PortMatrixNode::ASSOCIATED) {
						draw_association_indicator (cr, x, y);
					} else if (s == PortMatrixNode::PARTIAL) {
						draw_association_indicator (cr, x, y, 0.5);
					}
				}
				y += g;
			}
			x += g;
		}
		return;
	}

	uint32_t x0 = 0;
	for (PortGroup::BundleRecord const* c : cols->bundles ()) {
		uint32_t y0 = 0;
		uint32_t const cn = _matrix->count_of_our_type (c->bundle->nchannels ());
		for (PortGroup::BundleRecord const* r : rows->bundles ()) {
			uint32_t const rn = _matrix->count_of_our_type (r->bundle->nchannels ());
			uint32_t const rn1 = _matrix->count_of_our_type_min_1 (r->bundle->nchannels ());
			// A column bundle without channels of the grid's type still takes one column of
			// squares, greyed beside every square of the row bundle. No state is asked for, so
			// there is no view check; cairo clips what falls outside the pixmap.
			if (cn == 0) {
				for (uint32_t v = 0; v < rn1; ++v) {
					draw_non_connectable_indicator (cr, x0, y0 + v * g);
				}
			} else {
				x = x0;
				for (uint32_t k = 0; k < cn; ++k) {
					/* only the cells in view are asked for their state */
					if (!column_in_view (x)) {
						// Positions are built up by adding, so a skipped column must still move x
						// on, or the later ones would be drawn too far left.
						x += g;
						continue;
					}
					PortMatrixChannel c_ch (c->bundle, c->bundle->type_channel_to_overall (_matrix->type (), k));
					y = y0;
					for (uint32_t i = 0; i < rn; ++i) {
						if (!row_in_view (y)) {
							y += g;
							continue;
						}
						PortMatrixChannel r_ch (r->bundle, r->bundle->type_channel_to_overall (_matrix->type (), i));
						PortMatrixChannel pair[2];
						// The matrix decides which element of the pair is the column and which the
						// row, so the pair is filled through its indexes and not in a fixed order.
						pair[_matrix->column_index ()] = c_ch;
						pair[_matrix->row_index ()] = r_ch;
						if (c->bundle->channel_type (c_ch.channel) == r->bundle->channel_type (r_ch.channel)) {
							if (_matrix->get_state (pair) == PortMatrixNode::ASSOCIATED) {
								draw_association_indicator (cr, x, y);
							}
						} else {
							draw_non_connectable_indicator (cr, x, y);
						}
						y += g;
					}
					// The loop above did not run for a row bundle without channels of the type,
					// but that bundle still has one square to grey.
					if (rn == 0) {
						draw_non_connectable_indicator (cr, x, y0);
					}
					x += g;
				}
			}
			// Uses the count of at least one, as channel_to_position does; otherwise cells would
			// drift from the squares that clicks and highlights are worked out for.
			y0 += g * rn1;
		}
		x0 += g * _matrix->count_of_our_type_min_1 (c->bundle->nchannels ());
	}
}

void
PortMatrixGrid::draw_association_indicator (cairo_t* cr, uint32_t x, uint32_t y, double p)
{
	uint32_t const g = grid_spacing ();
	cairo_set_source_rgba (cr, 0, 1, 0, 0.5);
	// At a spacing of 24 this is a circle of radius 6 around the cell's centre. A p of 0.5 stops
	// the arc half way, which fills the lower half and marks a partial association.
	cairo_arc (cr, x + g / 2, y + g / 2, (g - 12) / 2, 0, p * 2 * M_PI);
	cairo_fill (cr);
}

void
PortMatrixGrid::draw_empty_square (cairo_t* cr, uint32_t x, uint32_t y)
{
	uint32_t const g = grid_spacing ();
	set_source_rgb (cr, background_colour ());
	// Inset by a pixel on each side, so the grid lines around the cell survive: a 24 pixel cell
	// gets a 22 pixel square.
	cairo_rectangle (cr, x + 1, y + 1, g - 2, g - 2);
	cairo_fill (cr);
}

void
PortMatrixGrid::draw_non_connectable_indicator (cairo_t* cr, uint32_t x, uint32_t y)
{
	uint32_t const g = grid_spacing ();
	cairo_set_source_rgb (cr, 0xcc / 255.0, 0xcc / 255.0, 0xcc / 255.0);
	cairo_rectangle (cr, x + 1, y + 1, g - 2, g - 2);
	cairo_fill (cr);
}

PortMatrixNode
PortMatrixGrid::position_to_node (double x, double y) const
{
	// position_to_channel takes the distance along the group first, which is y for rows and x for
	// columns. The node takes its row before its column.
	return PortMatrixNode (position_to_channel (y, x, _matrix->visible_rows ()), position_to_channel (x, y, _matrix->visible_columns ()));
}

void
PortMatrixGrid::button_press (double x, double y, GdkEventButton* ev)
{
	PortMatrixChannel const column = position_to_channel (x, y, _matrix->visible_columns ());
	PortMatrixChannel const row = position_to_channel (y, x, _matrix->visible_rows ());

	if (ev->button == 3) {
		_matrix->popup_menu (column, row, ev->time);
	} else if (ev->button == 1) {
		_drag_active = true;
		// A press off the cells is still tracked. If the pointer then moves to another square, the
		// release counts as a drag that changes nothing, not as a click on the cell under it.
		_drag_on_grid = column.bundle && row.bundle;
		_drag_moved = false;
		_drag_origin_x = (int) (x / grid_spacing ());
		_drag_origin_y = (int) (y / grid_spacing ());
	}
}

std::list<PortMatrixNode>
PortMatrixGrid::nodes_on_line (int x0, int y0, int x1, int y1) const
{
	std::list<PortMatrixNode> list;

	// Steps along the longer axis, one cell at a time, so that the line has no gaps; a steep line
	// has its axes swapped for this and swapped back when the cell is looked up. The ends are then
	// ordered, so the list runs in rising order along that axis, whichever end was pressed.
	bool const steep = std::abs (y1 - y0) > std::abs (x1 - x0);
	if (steep) {
		std::swap (x0, y0);
		std::swap (x1, y1);
	}
	if (x0 > x1) {
		std::swap (x0, x1);
		std::swap (y0, y1);
	}

	int const dx = x1 - x0;
	int const dy = std::abs (y1 - y0);
	double err = 0;
	// A line of a single cell has no length on either axis, and must not divide by zero.
	double const derr = dx ? (double) dy / dx : 0;
	int const ystep = (y0 < y1) ? 1 : -1;
	int yy = y0;
	uint32_t const g = grid_spacing ();

	for (int xx = x0; xx <= x1; ++xx) {
		PortMatrixNode n = steep ? position_to_node (yy * g, xx * g) : position_to_node (xx * g, yy * g);
		// Squares without a channel on both sides, such as the padding of an empty bundle, are
		// left out, so the list may be shorter than the line or empty.
		if (n.row.bundle && n.column.bundle) {
			list.push_back (n);
		}
		// The error gathers the slope and moves the shorter axis once it reaches a half. From (0,
		// 0) to (3, 1) the slope is a third, which gives (0, 0), (1, 0), (2, 1) and (3, 1).
		err += derr;
		if (err >= 0.5) {
			yy += ystep;
			err -= 1;
		}
	}
	return list;
}

void
PortMatrixGrid::button_release (double x, double y, GdkEventButton* ev)
{
	if (ev->button != 1) {
		_drag_active = false;
		return;
	}
	// An x of exactly -1 drops the drag: nothing is set, and the redraw wipes the preview.
	if (x == -1) {
		_body->queue_draw ();
		_drag_active = false;
		return;
	}

	if (_drag_active && _drag_moved) {
		if (_drag_on_grid) {
			std::list<PortMatrixNode> const p = nodes_on_line (_drag_origin_x, _drag_origin_y, _drag_end_x, _drag_end_y);
			if (!p.empty ()) {
				// Read once, before anything is changed, so that the whole line gets one value;
				// cells that differed before end up alike.
				PortMatrixNode::State const s = _matrix->get_association (p.front ());
				for (PortMatrixNode const& n : p) {
					set_association (n, toggle_state (s));
				}
			}
		}
	} else if (Zedor2ezu::Keyboard::modifier_state_equals (ev->state, Zedor2ezu::Keyboard::PrimaryModifier)) {
		/* a diagonal run down and to the right */
		uint32_t const g = grid_spacing ();
		double a = x;
		double b = y;
		PortMatrixNode n = position_to_node (a, b);
		if (n.row.bundle && n.column.bundle) {
			PortMatrixNode::State const s = _matrix->get_association (n);
			// Ends at the first square that lacks a channel on either side, which may be a
			// bundle's padding and not just the edge of the grid.
			while (n.row.bundle && n.column.bundle) {
				set_association (n, toggle_state (s));
				a += g;
				b += g;
				n = position_to_node (a, b);
			}
		}
	} else {
		PortMatrixNode const n = position_to_node (x, y);
		if (n.row.bundle && n.column.bundle) {
			PortMatrixNode::State const s = _matrix->get_association (n);
			set_association (n, toggle_state (s));
		}
	}

	// The view has not moved, so without this get_pixmap would return the stored picture with the
	// old connections.
	set_needs_render ();
	_body->queue_draw ();
	_drag_active = false;
}

void
PortMatrixGrid::set_association (PortMatrixNode n, bool s)
{
	// Both bundles must be set, which the callers check. For two bundles of two shown channels,
	// associating sets 0 with 0 and 1 with 1 and clears the two crossed pairs; disassociating
	// clears all four. Both counters run over all channels of a bundle, and hidden types are
	// skipped without renumbering.
	if (_matrix->show_only_bundles ()) {
		for (uint32_t i = 0; i < n.column.bundle->n_total (); ++i) {
			if (!_matrix->should_show (n.column.bundle->channel_type (i))) {
				continue;
			}
			for (uint32_t j = 0; j < n.row.bundle->n_total (); ++j) {
				if (!_matrix->should_show (n.row.bundle->channel_type (j))) {
					continue;
				}
				PortMatrixChannel c[2];
				c[_matrix->column_index ()] = PortMatrixChannel (n.column.bundle, i);
				c[_matrix->row_index ()] = PortMatrixChannel (n.row.bundle, j);
				_matrix->set_state (c, s && (i == j));
			}
		}
	} else if (n.row.bundle && n.column.bundle) {
		PortMatrixChannel c[2];
		c[_matrix->row_index ()] = n.row;
		c[_matrix->column_index ()] = n.column;
		_matrix->set_state (c, s);
	}
}

void
PortMatrixGrid::motion (double x, double y)
{
	_body->set_mouseover (position_to_node (x, y));

	if (_drag_active) {
		int const px = (int) (x / grid_spacing ());
		int const py = (int) (y / grid_spacing ());
		// Stays set once the pointer has left the first cell, so coming back to it still ends as a
		// drag, over a line of that one cell.
		if (!_drag_moved && (px != _drag_origin_x || py != _drag_origin_y)) {
			_drag_moved = true;
		}
		if (_drag_moved && _drag_on_grid) {
			// Written only once the drag has moved, so the end cell means nothing before that; the
			// release and draw_extra test _drag_moved before they read it.
			_drag_end_x = px;
			_drag_end_y = py;
			_body->queue_draw ();
		}
	}
}

double
PortMatrixGrid::component_to_parent_x (double x) const
{
	// Takes off the scrolling and adds the place in the body. With an offset of 100 and a place
	// starting at 50, component x 120 becomes 70; parent_to_component_x undoes this.
	return x - _body->xoffset () + _parent_rectangle.get_x ();
}

double
PortMatrixGrid::parent_to_component_x (double x) const
{
	return x + _body->xoffset () - _parent_rectangle.get_x ();
}

double
PortMatrixGrid::component_to_parent_y (double y) const
{
	return y - _body->yoffset () + _parent_rectangle.get_y ();
}

double
PortMatrixGrid::parent_to_component_y (double y) const
{
	return y + _body->yoffset () - _parent_rectangle.get_y ();
}

void
PortMatrixGrid::draw_extra (cairo_t* cr)
{
	uint32_t const g = grid_spacing ();
	set_source_rgba (cr, Gdk::Color ("#ff0000"), 0.3);
	cairo_set_line_width (cr, 4);

	for (PortMatrixNode const& n : _body->mouseover ()) {
		if (!PortMatrix::bundle_with_channels (n.row.bundle) || !PortMatrix::bundle_with_channels (n.column.bundle)) {
			continue;
		}
		// The centre of the cell: the fourth column has position 3, so at 24 pixels it is 72 + 12
		// = 84 before the shift to the body's coordinates.
		double const x = component_to_parent_x (channel_to_position (n.column, _matrix->visible_columns ()) * g) + g / 2;
		double const y = component_to_parent_y (channel_to_position (n.row, _matrix->visible_rows ()) * g) + g / 2;

		cairo_move_to (cr, x, y);
		// The two lines leave the cell to the right and upwards in this arrangement, and to the
		// left and downwards in the other.
		if (_matrix->arrangement () == PortMatrix::COLUMNS_TOP_ROWS_RIGHT) {
			cairo_line_to (cr, _parent_rectangle.get_x () + _parent_rectangle.get_width (), y);
		} else {
			cairo_line_to (cr, component_to_parent_x (0), y);
		}
		cairo_stroke (cr);

		cairo_move_to (cr, x, y);
		if (_matrix->arrangement () == PortMatrix::COLUMNS_TOP_ROWS_RIGHT) {
			cairo_line_to (cr, x, component_to_parent_y (0));
		} else {
			cairo_line_to (cr, x, _parent_rectangle.get_y () + _parent_rectangle.get_height ());
		}
		cairo_stroke (cr);
	}

	if (_drag_active && _drag_on_grid && _drag_moved) {
		std::list<PortMatrixNode> const p = nodes_on_line (_drag_origin_x, _drag_origin_y, _drag_end_x, _drag_end_y);
		if (!p.empty ()) {
			bool const s = toggle_state (_matrix->get_association (p.front ()));
			for (PortMatrixNode const& n : p) {
				uint32_t const x = component_to_parent_x (channel_to_position (n.column, _matrix->visible_columns ()) * g);
				uint32_t const y = component_to_parent_y (channel_to_position (n.row, _matrix->visible_rows ()) * g);
				// Nothing has been set yet, so the preview covers the stored picture: a circle
				// where the release would associate, a blank square to hide the circle where it
				// would not.
				if (s) {
					draw_association_indicator (cr, x, y);
				} else {
					draw_empty_square (cr, x, y);
				}
			}
		}
		set_source_rgba (cr, Gdk::Color ("#00ff00"), 0.3);
		cairo_set_line_width (cr, 4);
		cairo_move_to (cr, component_to_parent_x (_drag_origin_x * g + g / 2), component_to_parent_y (_drag_origin_y * g + g / 2));
		cairo_line_to (cr, component_to_parent_x (_drag_end_x * g + g / 2), component_to_parent_y (_drag_end_y * g + g / 2));
		cairo_stroke (cr);
	}
}

void
PortMatrixGrid::mouseover_changed (std::list<PortMatrixNode> const& old)
{
	// The old cells are redrawn to remove their highlight lines and the new ones to show theirs.
	queue_draw_for (old);
	std::list<PortMatrixNode> const now = _body->mouseover ();
	queue_draw_for (now);
}

void
PortMatrixGrid::queue_draw_for (std::list<PortMatrixNode> const& n)
{
	uint32_t const g = grid_spacing ();
	for (PortMatrixNode const& i : n) {
		// Row and column are handled apart, so a node with just one of them still has its strip
		// redrawn. Each strip spans the whole place, since the highlight runs from the cell to its
		// edge.
		if (i.row.bundle) {
			double const y = component_to_parent_y (channel_to_position (i.row, _matrix->visible_rows ()) * g);
			_body->queue_draw_area (_parent_rectangle.get_x (), (int) y, _parent_rectangle.get_width (), g);
		}
		if (i.column.bundle) {
			double const x = component_to_parent_x (channel_to_position (i.column, _matrix->visible_columns ()) * g);
			_body->queue_draw_area ((int) x, _parent_rectangle.get_y (), g, _parent_rectangle.get_height ());
		}
	}
}
