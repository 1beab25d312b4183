#pragma once

/* The common part of a routing grid's row and column labels: the channels
 * highlighted for what is under the mouse. */

#include <vector>

#include "routing/port_group.h"
#include "routing/port_matrix_component.h"

// The base of the row and column labels; owned by the grid's body.
class PortMatrixLabels : public PortMatrixComponent
{
public:
	PortMatrixLabels (PortMatrix* m, PortMatrixBody* b) : PortMatrixComponent (m, b) {}

	void draw_extra (cairo_t*) override;
	void add_channel_highlight (PortMatrixChannel const&);
	void clear_channel_highlights ();

	std::vector<PortMatrixChannel> const& highlights () const { return _highlights; }

protected:
	virtual void render_channel_name (cairo_t*, Gdk::Color, Gdk::Color, double, double, PortMatrixChannel const&) = 0;
	virtual void render_bundle_name (cairo_t*, Gdk::Color, Gdk::Color, double, double, std::shared_ptr<VELMOR::Bundle>) = 0;
	virtual double channel_x (PortMatrixChannel const&) const = 0;
	virtual double channel_y (PortMatrixChannel const&) const = 0;
	virtual void queue_draw_for (PortMatrixChannel const&) = 0;

	/* the label colour of the n-th bundle or channel, or its record's own */
	static Gdk::Color label_colour (PortGroup::BundleRecord const*, uint32_t n);
	/* the text colour that reads on a background */
	static Gdk::Color text_colour (Gdk::Color const& bg);
	/* a name's shape (the current path) filled with `bg` and outlined one
	 * pixel wide in `fg` */
	static void fill_and_outline (cairo_t*, Gdk::Color const& bg, Gdk::Color const& fg);

private:
	std::vector<PortMatrixChannel> _highlights;
};
