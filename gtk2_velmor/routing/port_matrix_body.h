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

class PortMatrixBody : public Gtk::EventBox
{
public:
	PortMatrixBody (PortMatrix*);
	~PortMatrixBody ();

	void setup ();
	void rebuild_and_draw_grid ();
	void rebuild_and_draw_row_labels ();
	void rebuild_and_draw_column_labels ();

	void set_mouseover (PortMatrixNode const&);
	void set_mouseover (std::list<PortMatrixNode> const&);
	std::list<PortMatrixNode> const& mouseover () const { return _mouseover; }
	void highlight_associated_channels (int dim, PortMatrixChannel);
	void component_size_changed ();

	uint32_t full_scroll_width ();
	uint32_t full_scroll_height ();
	uint32_t alloc_scroll_width ();
	uint32_t alloc_scroll_height ();
	void set_xoffset (uint32_t);
	void set_yoffset (uint32_t);
	uint32_t xoffset () const { return _xoffset; }
	uint32_t yoffset () const { return _yoffset; }

	std::pair<uint32_t, uint32_t> max_size () const;
	uint32_t column_labels_border_x () const { return _column_labels_border_x; }
	uint32_t column_labels_height () const { return _column_labels_height; }

	void set_cairo_clip (cairo_t*, Gdk::Rectangle const&) const;

	PortMatrixGrid* grid () const { return _grid; }
	PortMatrixRowLabels* row_labels () const { return _row_labels; }
	PortMatrixColumnLabels* column_labels () const { return _column_labels; }

	ZELT::Signal<void ()> DimensionsChanged;

protected:
	bool on_expose_event (GdkEventExpose*) override;
	void on_size_request (Gtk::Requisition*) override;
	void on_size_allocate (Gtk::Allocation&) override;
	bool on_button_press_event (GdkEventButton*) override;
	bool on_button_release_event (GdkEventButton*) override;
	bool on_motion_notify_event (GdkEventMotion*) override;
	bool on_leave_notify_event (GdkEventCrossing*) override;

private:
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
	bool _suppress_relayout;
	ZELT::ScopedConnectionList _bundle_connections;
};
