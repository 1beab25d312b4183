#pragma once

/* The column labels of a routing grid: boxes slanted at 45 degrees above
 * or below the cells, bundle names further out, channel names next to the
 * cells. */

#include <utility>
#include <vector>

#include "routing/port_matrix_labels.h"

// Made and owned by the grid's body; it takes no clicks of its own.
class PortMatrixColumnLabels : public PortMatrixLabels
{
public:
	PortMatrixColumnLabels (PortMatrix*, PortMatrixBody*);

	void button_press (double, double, GdkEventButton*) override;
	double component_to_parent_x (double) const override;
	double parent_to_component_x (double) const override;
	double component_to_parent_y (double) const override;
	double parent_to_component_y (double) const override;
	void mouseover_changed (std::list<PortMatrixNode> const&) override;
	void motion (double, double) override;
	PortMatrixChannel position_to_channel (double, double, std::shared_ptr<PortGroup const>) const override;

	uint32_t overhang () const { return _overhang; }
	std::vector<std::pair<double, double>> port_name_shape (double, double) const;

private:
	void render (cairo_t*) override;
	void compute_dimensions () override;
	void render_channel_name (cairo_t*, Gdk::Color, Gdk::Color, double, double, PortMatrixChannel const&) override;
	void render_bundle_name (cairo_t*, Gdk::Color, Gdk::Color, double, double, std::shared_ptr<VELMOR::Bundle>) override;
	double channel_x (PortMatrixChannel const&) const override;
	double channel_y (PortMatrixChannel const&) const override;
	void queue_draw_for (PortMatrixChannel const&) override;

	double _bundle_name_width;
	double _channel_name_width;
	double _text_height;
	double _text_descent;
	uint32_t _overhang;
};
