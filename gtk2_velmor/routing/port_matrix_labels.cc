/*
 * Paints the highlighted labels over the normal ones and queues a redraw for each highlight added
 * or cleared, leaving label positions and shapes to the subclasses.
 */
#include "routing/port_matrix_labels.h"

#include "zedor2ezu/colors.h"

#include "routing/port_matrix.h"

using namespace VELMOR;

void
PortMatrixLabels::draw_extra (cairo_t* cr)
{
	for (PortMatrixChannel const& c : _highlights) {
		double const x = component_to_parent_x (channel_x (c));
		double const y = component_to_parent_y (channel_y (c));
		if (_matrix->show_only_bundles ()) {
			render_bundle_name (cr, Gdk::Color ("#ff0000"), Gdk::Color ("#777777"), x, y, c.bundle);
		} else {
			render_channel_name (cr, Gdk::Color ("#ff0000"), Gdk::Color ("#777777"), x, y, c);
		}
	}
}

void
PortMatrixLabels::clear_channel_highlights ()
{
	// Queue the redraws before emptying the list: the list is what tells which labels must lose
	// their highlight.
	for (PortMatrixChannel const& c : _highlights) {
		queue_draw_for (c);
	}
	_highlights.clear ();
}

void
PortMatrixLabels::add_channel_highlight (PortMatrixChannel const& bc)
{
	_highlights.push_back (bc);
	queue_draw_for (bc);
}

Gdk::Color
PortMatrixLabels::label_colour (PortGroup::BundleRecord const* r, uint32_t n)
{
	if (r && r->has_colour) {
		return r->colour;
	}
	// Without a colour of its own, n 0 gives #555555 and n 3 gives #666666, so neighbours differ.
	return Gdk::Color ((n % 2) ? "#666666" : "#555555");
}

void
PortMatrixLabels::fill_and_outline (cairo_t* cr, Gdk::Color const& bg, Gdk::Color const& fg)
{
	set_source_rgb (cr, bg);
	// Keeps the path, which the stroke below needs; the stroke then clears it.
	cairo_fill_preserve (cr);
	set_source_rgb (cr, fg);
	cairo_set_line_width (cr, 1);
	cairo_stroke (cr);
}

Gdk::Color
PortMatrixLabels::text_colour (Gdk::Color const& bg)
{
	Gdk::Color c;
	Zedor2ezu::set_color_from_rgba (c, Zedor2ezu::contrasting_text_color (Zedor2ezu::gdk_color_to_rgba (bg)));
	return c;
}
