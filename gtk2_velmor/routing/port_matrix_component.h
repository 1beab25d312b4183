#pragma once

/* The base of the three drawn parts of a routing grid's body (column
 * labels, row labels, cells): each measures itself, draws itself once into
 * an off-screen pixmap that the body copies to the screen, and draws its
 * highlights over the copy. */

#include <cstdint>
#include <list>
#include <memory>
#include <utility>

#include <cairo.h>
#include <gdk/gdk.h>
#include <gdkmm/color.h>
#include <gdkmm/rectangle.h>

#include "velmor/backend/bundle.h"

#include "routing/port_matrix_node.h"

class PortMatrix;
class PortMatrixBody;
class PortGroup;

// Owned by the grid's body, which lays the components out and hands them
// their pixmap area; GUI thread only.
class PortMatrixComponent
{
public:
	PortMatrixComponent (PortMatrix*, PortMatrixBody*);
	// Frees the pixmap.
	virtual ~PortMatrixComponent ();

	virtual double component_to_parent_x (double x) const = 0;
	virtual double parent_to_component_x (double x) const = 0;
	virtual double component_to_parent_y (double y) const = 0;
	virtual double parent_to_component_y (double y) const = 0;
	// called with the previous mouse-over after the body changed it
	virtual void mouseover_changed (std::list<PortMatrixNode> const&) = 0;
	virtual void draw_extra (cairo_t*) = 0;
	// Pointer events in the component's coordinates; the base ignores them.
	virtual void button_press (double, double, GdkEventButton*) {}
	virtual void button_release (double, double, GdkEventButton*) {}
	virtual void motion (double, double) {}
	// the channel at position `p` along group `g` (in pixels): with only
	// bundles shown, the bundle with channel -1; a null channel past the end or
	// on the padding of a bundle without channels of the grid's type
	virtual PortMatrixChannel position_to_channel (double, double, std::shared_ptr<PortGroup const>) const;

	// Marks the component for measuring and drawing again.
	void setup ();
	/* the part drawn, kept until something changes; it holds the whole
	 * component, or (see `draws_view_only`) the part in view, which begins
	 * at (`pixmap_x`, `pixmap_y`) of the component */
	GdkPixmap* get_pixmap (GdkDrawable*);
	int pixmap_x () const { return _view.get_x (); }
	int pixmap_y () const { return _view.get_y (); }
	// the component's size, measured again when needed (telling the body)
	std::pair<uint32_t, uint32_t> dimensions ();

	Gdk::Rectangle parent_rectangle () const { return _parent_rectangle; }
	void set_parent_rectangle (Gdk::Rectangle const& r) { _parent_rectangle = r; }

	bool needs_render () const { return _needs_render; }
	void set_needs_render () { _needs_render = true; }
	void set_needs_measure () { _needs_measure = true; }

	// how many grid squares a group takes: one per bundle with only bundles
	// shown, else one per channel of the grid's type (at least one a bundle);
	// `channel_to_position` is the square of a channel (0 when not found)
	uint32_t group_size (std::shared_ptr<PortGroup const>) const;
	uint32_t channel_to_position (PortMatrixChannel, std::shared_ptr<PortGroup const>) const;

	// the side of a cell: 24 pixels times the UI scale
	static uint32_t grid_spacing ();
	/* the font size every part draws and measures with */
	// (10 times the UI scale)
	static double font_size ();

protected:
	virtual void render (cairo_t*) = 0;
	virtual void compute_dimensions () = 0;
	/* a part that may be far larger than its place on the screen (the grid
	 * of many ports) draws only what is in view, again when the view moves */
	virtual bool draws_view_only () const { return false; }
	/* whether a cell at (x, y) of the component (grid_spacing square), its
	 * column or its row lies in the part being drawn */
	bool cell_in_view (uint32_t x, uint32_t y) const { return column_in_view (x) && row_in_view (y); }
	bool column_in_view (uint32_t x) const;
	bool row_in_view (uint32_t y) const;

	Gdk::Color background_colour ();
	static void set_source_rgb (cairo_t*, Gdk::Color const&);
	static void set_source_rgba (cairo_t*, Gdk::Color const&, double);
	PortMatrix* _matrix;
	PortMatrixBody* _body;
	// the size computed by compute_dimensions
	uint32_t _width;
	uint32_t _height;
	// where the component sits in the body
	Gdk::Rectangle _parent_rectangle;

private:
	GdkPixmap* _pixmap;
	Gdk::Rectangle _view;
	bool _needs_render;
	bool _needs_measure;
};
