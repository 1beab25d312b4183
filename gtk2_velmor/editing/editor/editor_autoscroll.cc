/* What the editor gives the editing context's autoscroll: the pointer is
 * measured in the top-level window; the area is the canvas below the
 * rulers (or the row headers, for a header's lower edge); a step up or
 * down is a row; after a tick that moved the view the drag is handed the
 * pointer where it is. */

#include <gtkmm/layout.h>
#include <gtkmm/window.h>

#include "canvas/canvas.h"
#include "canvas/scroll_group.h"

#include "editing/editor/editor.h"

namespace {

/* the margins of the canvas that still count as inside: the pointer has
 * to get close to an edge, not past it, to scroll */
constexpr int inset = 10;

} // namespace

Gtk::Widget*
Editor::autoscroll_frame () const
{
	Gtk::Widget* top = const_cast<Gtk::VBox&> (_contents).get_toplevel ();
	if (!top || !top->is_toplevel ()) {
		return nullptr;
	}
	return dynamic_cast<Gtk::Window*> (top);
}

bool
Editor::autoscroll_area (bool, bool, bool from_headers, VelmorCanvas::Rect& r)
{
	Gtk::Widget* top = autoscroll_frame ();
	Gtk::Widget* area = from_headers ? static_cast<Gtk::Widget*> (&controls_layout) : static_cast<Gtk::Widget*> (_track_canvas_viewport);
	if (!top || !area || !area->get_realized ()) {
		return false;
	}
	Gtk::Allocation a = area->get_allocation ();
	int x = 0, y = 0;
	if (!area->translate_coordinates (*top, 0, 0, x, y)) {
		return false;
	}
	int width = a.get_width ();
	int height = a.get_height ();
	if (!from_headers) {
		/* the rulers are not where the rows scroll */
		const int rulers = hv_scroll_group ? (int) hv_scroll_group->position ().y : 0;
		y += rulers;
		height -= rulers;
		y += inset;
		height -= 2 * inset;
		if (width > 2 * inset) {
			x += inset;
			width -= 2 * inset;
		}
	}
	r = VelmorCanvas::Rect (x, y, x + width, y + height);
	return true;
}

void
Editor::autoscroll_vertical_step (bool down)
{
	if (down) {
		scroll_down_one_track (false);
	} else {
		scroll_up_one_track (false);
	}
}

void
Editor::autoscroll_motion (GdkEvent* ev)
{
	motion_handler (nullptr, ev, true);
}
