#pragma once

/* The row labels of a routing grid: plain boxes beside the cells, bundle
 * names on the far side, channel names next to the cells. */

#include "routing/port_matrix_labels.h"

class PortMatrixColumnLabels;

// Made and owned by the grid's body; it takes no clicks of its own.
class PortMatrixRowLabels : public PortMatrixLabels
{
public:
	PortMatrixRowLabels (PortMatrix*, PortMatrixBody*, PortMatrixColumnLabels&);

	void button_press (double, double, GdkEventButton*) override;
	double component_to_parent_x (double) const override;
	double parent_to_component_x (double) const override;
	double component_to_parent_y (double) const override;
	double parent_to_component_y (double) const override;
	void mouseover_changed (std::list<PortMatrixNode> const&) override;
	void motion (double, double) override;

private:
	void render (cairo_t*) override;
	void compute_dimensions () override;
	void render_channel_name (cairo_t*, Gdk::Color, Gdk::Color, double, double, PortMatrixChannel const&) override;
	void render_bundle_name (cairo_t*, Gdk::Color, Gdk::Color, double, double, std::shared_ptr<VELMOR::Bundle>) override;
	double channel_x (PortMatrixChannel const&) const override;
	double channel_y (PortMatrixChannel const&) const override;
	void queue_draw_for (PortMatrixChannel const&) override;

	double bundle_name_x () const;
	double port_name_x () const;

	double _channel_name_width;
	double _bundle_name_width;
	PortMatrixColumnLabels& _column_labels;
};
