#pragma once

/* The drawing area of a routing grid: the column labels, the row labels and
 * the cells, laid out for the grid's arrangement, scrolled, with the
 * highlights of what is under the mouse. */

#include <cstdint>
#include <list>
#include <utility>

#include <gtkmm/eventbox.h>

#include "zelt/signals.h"

#include "velmor/backend/bundle.h"

#include "routing/port_matrix_node.h"

class PortMatrix;
class PortMatrixColumnLabels;
class PortMatrixComponent;
class PortMatrixGrid;
class PortMatrixRowLabels;

// Made and owned by its PortMatrix; it owns the three drawn parts. GUI thread
// only.
class PortMatrixBody : public Gtk::EventBox
{
public:
	// Makes and owns the three parts: column labels, row labels and cells.
	PortMatrixBody (PortMatrix*);
	~PortMatrixBody ();

	// Follows the bundles of the two groups shown (their changes redraw the
	// labels), sets up the parts again, clears the mouse-over and lays out.
	void setup ();
	// Sets up one part again and redraws.
	void rebuild_and_draw_grid ();
	void rebuild_and_draw_row_labels ();
	void rebuild_and_draw_column_labels ();

	// The cells under the mouse; a change clears the label highlights and tells
	// every part. A null node clears it.
	void set_mouseover (PortMatrixNode const&);
	void set_mouseover (std::list<PortMatrixNode> const&);
	std::list<PortMatrixNode> const& mouseover () const { return _mouseover; }
	// Highlights a channel of list `dim` and the channels of the other list's
	// shown group it is associated with.
	void highlight_associated_channels (int dim, PortMatrixChannel);
	// A part changed its size: lays out again and resizes the scrollbars.
	void component_size_changed ();

	// the full size of the cells, and the part of it on the screen
	uint32_t full_scroll_width ();
	uint32_t full_scroll_height ();
	uint32_t alloc_scroll_width ();
	uint32_t alloc_scroll_height ();
	// the scrolled offset of the cells; redraws
	void set_xoffset (uint32_t);
	void set_yoffset (uint32_t);
	uint32_t xoffset () const { return _xoffset; }
	uint32_t yoffset () const { return _yoffset; }

	// the size the labels and all the cells need
	std::pair<uint32_t, uint32_t> max_size () const;
	uint32_t column_labels_border_x () const { return _column_labels_border_x; }
	uint32_t column_labels_height () const { return _column_labels_height; }

	void set_cairo_clip (cairo_t*, Gdk::Rectangle const&) const;

	PortMatrixGrid* grid () const { return _grid; }
	PortMatrixRowLabels* row_labels () const { return _row_labels; }
	PortMatrixColumnLabels* column_labels () const { return _column_labels; }

	// emitted after each layout of the parts
	ZELT::Signal<void ()> DimensionsChanged;

protected:
	bool on_expose_event (GdkEventExpose*) override;
	void on_size_request (Gtk::Requisition*) override;
	void on_size_allocate (Gtk::Allocation&) override;
	// Presses, releases and motion go to the part under the pointer, in its
	// own coordinates; a release elsewhere reaches each part at (-1, -1).
	bool on_button_press_event (GdkEventButton*) override;
	bool on_button_release_event (GdkEventButton*) override;
	bool on_motion_notify_event (GdkEventMotion*) override;
	bool on_leave_notify_event (GdkEventCrossing*) override;

private:
	// Places the parts for the grid's arrangement.
	void compute_rectangles ();

	PortMatrix* _matrix;
	PortMatrixColumnLabels* _column_labels;
	PortMatrixRowLabels* _row_labels;
	PortMatrixGrid* _grid;
	std::list<PortMatrixComponent*> _components;

	uint32_t _alloc_width;
	uint32_t _alloc_height;
	uint32_t _xoffset;
	uint32_t _yoffset;
	uint32_t _column_labels_border_x;
	uint32_t _column_labels_height;

	std::list<PortMatrixNode> _mouseover;
	// set while `setup` lays out, so the parts' size changes do not lay out
	// again
	bool _suppress_relayout;
	ZELT::ScopedConnectionList _bundle_connections;
};
