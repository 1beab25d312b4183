/*
 * Asks the toolkit for the preferred size and, on each allocation, hands the whole widget area to
 * the first item under the canvas root.
 */
#include "canvas/item.h"

#include "shared_widgets/fitted_canvas_widget.h"
#include "config/ui_config.h"

FittedCanvasWidget::FittedCanvasWidget (float w, float h, bool follow_scaling)
	: _preferred_width (w)
	, _preferred_height (h)
	, _scale_with_ui (follow_scaling)
{
}

FittedCanvasWidget::~FittedCanvasWidget ()
{
}

void
FittedCanvasWidget::on_size_request (Gtk::Requisition* req)
{
	double const scale = _scale_with_ui ? (double) UIConfiguration::instance ().get_ui_scale () : 1.0;

	// 100 at a UI scale of 1.5 asks for 150; 0 or less leaves the request untouched.
	if (_preferred_width > 0) {
		req->width = (int) (scale * preferred_width ());
	}
	if (_preferred_height > 0) {
		req->height = (int) (scale * preferred_height ());
	}
}

void
FittedCanvasWidget::on_size_allocate (Gtk::Allocation& alloc)
{
	GtkCanvas::on_size_allocate (alloc);
	repeat_size_allocation ();
}

void
FittedCanvasWidget::repeat_size_allocation ()
{
	if (root ()->items ().empty ()) {
		return;
	}

	// Starts at 0, 0, not at the widget's place in its parent.
	Gtk::Allocation const a = get_allocation ();
	VelmorCanvas::Rect const r (0, 0, (double) a.get_width (), (double) a.get_height ());
	root ()->items ().front ()->size_allocate (r);
}
