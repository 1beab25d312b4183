#pragma once

/* The cells of a routing grid: one column per channel (or bundle) of the
 * visible column group, one row per channel (or bundle) of the visible row
 * group. A click toggles a cell, a Primary-modifier click a diagonal run, a
 * drag every cell of a straight line. */

#include <list>

#include "routing/port_matrix_component.h"
#include "routing/port_matrix_node.h"

// Made and owned by the grid's body; each click or drag changes the engine's
// connections through the grid (PortMatrix::set_state) at once.
class PortMatrixGrid : public PortMatrixComponent
{
public:
	PortMatrixGrid (PortMatrix*, PortMatrixBody*);

	double component_to_parent_x (double) const override;
	double parent_to_component_x (double) const override;
	double component_to_parent_y (double) const override;
	double parent_to_component_y (double) const override;
	void mouseover_changed (std::list<PortMatrixNode> const&) override;
	void draw_extra (cairo_t*) override;
	// A third-button press opens the grid's menu for the cell's channels; a
	// first-button press starts a possible drag. On the release a drag sets
	// every cell of its line to the toggle of the first cell's state, a
	// Primary-modifier click toggles the diagonal run down and to the right
	// (all to the same state), and a plain click toggles the cell.
	void button_press (double, double, GdkEventButton*) override;
	void button_release (double, double, GdkEventButton*) override;
	// Sets the mouse-over to the cell under the pointer and extends a drag.
	void motion (double, double) override;

	// the cell at a point of the grid; a node with null bundles off the cells
	PortMatrixNode position_to_node (double, double) const;
	// the cells of a straight line between two cells (in cell units), in order
	std::list<PortMatrixNode> nodes_on_line (int, int, int, int) const;
	// what a click sets a cell in state `s` to: associated unless it was
	bool toggle_state (PortMatrixNode::State s) const { return s != PortMatrixNode::ASSOCIATED; }

private:
	void render (cairo_t*) override;
	// one grid square per channel (or bundle) of the shown groups
	void compute_dimensions () override;
	/* 256 x 256 channels are a 6144 pixel square: only what is in view is drawn */
	bool draws_view_only () const override { return true; }

	// With only bundles shown, associating two bundles associates their
	// channels one to one (the first with the first, and so on) and
	// disassociates the others.
	void set_association (PortMatrixNode, bool);
	// Redraws the rows and columns of the cells given.
	void queue_draw_for (std::list<PortMatrixNode> const&);
	void draw_association_indicator (cairo_t*, uint32_t, uint32_t, double p = 1);
	void draw_empty_square (cairo_t*, uint32_t, uint32_t);
	void draw_non_connectable_indicator (cairo_t*, uint32_t, uint32_t);

	// a drag: begun, on the cells, moved past its first cell, and its first and
	// last cells
	bool _drag_active;
	bool _drag_on_grid;
	bool _drag_moved;
	int _drag_origin_x;
	int _drag_origin_y;
	int _drag_end_x;
	int _drag_end_y;
};
