#pragma once

/* The cells of a routing grid: one column per channel (or bundle) of the
 * visible column group, one row per channel (or bundle) of the visible row
 * group. A click toggles a cell, a Primary-modifier click a diagonal run, a
 * drag every cell of a straight line. */

#include <list>

#include "routing/port_matrix_component.h"
#include "routing/port_matrix_node.h"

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
	void button_press (double, double, GdkEventButton*) override;
	void button_release (double, double, GdkEventButton*) override;
	void motion (double, double) override;

	PortMatrixNode position_to_node (double, double) const;
	std::list<PortMatrixNode> nodes_on_line (int, int, int, int) const;
	bool toggle_state (PortMatrixNode::State s) const { return s != PortMatrixNode::ASSOCIATED; }

private:
	void render (cairo_t*) override;
	void compute_dimensions () override;
	/* 256 x 256 channels are a 6144 pixel square: only what is in view is drawn */
	bool draws_view_only () const override { return true; }

	void set_association (PortMatrixNode, bool);
	void queue_draw_for (std::list<PortMatrixNode> const&);
	void draw_association_indicator (cairo_t*, uint32_t, uint32_t, double p = 1);
	void draw_empty_square (cairo_t*, uint32_t, uint32_t);
	void draw_non_connectable_indicator (cairo_t*, uint32_t, uint32_t);

	bool _drag_active;
	bool _drag_on_grid;
	bool _drag_moved;
	int _drag_origin_x;
	int _drag_origin_y;
	int _drag_end_x;
	int _drag_end_y;
};
