/*
 * Ties a GTK widget to a canvas item, so that the widget sits where the item is. The item's size
 * comes from its allocation, or from the widget's request while there is none. Rendering and
 * allocation both lead to update_placement (), which hands the widget to the GtkCanvas once and
 * later moves it when its window rectangle changes.
 */
#include "canvas/widget.h"

#include <cmath>

#include "canvas/canvas.h"

namespace VelmorCanvas {

Widget::Widget (Canvas* c, Gtk::Widget& w)
	: Item (c), _widget (w), _hosted (false)
{
	init ();
}

Widget::Widget (Item* parent, Gtk::Widget& w)
	: Item (parent), _widget (w), _hosted (false)
{
	init ();
}

void
Widget::init ()
{
	// No real request is negative, so the first one counts as new.
	_last_request.width = -1;
	_last_request.height = -1;
	_size_connection = _widget.signal_size_request ().connect ([this] (Gtk::Requisition* r) {
		/* only a new size changes the item (GTK asks often) */
		if (r && (r->width != _last_request.width || r->height != _last_request.height)) {
			_last_request = *r;
			if (_allocation.empty ()) {
				begin_change ();
				set_bounding_box_dirty ();
				end_change ();
			}
		}
	});
}

Widget::~Widget ()
{
	// The handler captures this, so it must be cut off before the item is gone.
	_size_connection.disconnect ();
	if (_hosted) {
		if (GtkCanvas* gc = dynamic_cast<GtkCanvas*> (_canvas)) {
			gc->remove_child (_widget);
		}
	}
}

void
Widget::size_request (Distance& w, Distance& h) const
{
	Gtk::Requisition r = _widget.size_request ();
	w = r.width;
	h = r.height;
}

void
Widget::compute_bounding_box () const
{
	Distance w, h;
	if (!_allocation.empty ()) {
		w = _allocation.width ();
		h = _allocation.height ();
	} else {
		size_request (w, h);
	}
	_bounding_box = (w > 0 && h > 0) ? Rect (0, 0, w, h) : Rect ();
	_bounding_box_dirty = false;
}

void
Widget::_size_allocate (Rect const& r)
{
	begin_change ();
	set_bounding_box_dirty ();
	end_change ();
	(void) r;
	update_placement ();
}

void
Widget::update_placement () const
{
	GtkCanvas* gc = dynamic_cast<GtkCanvas*> (_canvas);
	if (!gc) {
		return;
	}
	Rect box = bounding_box ();
	if (box.empty ()) {
		return;
	}
	Rect w = item_to_window (Rect (0, 0, box.width (), box.height ()), true);
	if (!_hosted) {
		gc->put_child (_widget, w);
		_hosted = true;
		_placed = w;
	} else if (w != _placed) {
		gc->move_child (_widget, w);
		_placed = w;
	}
}

void
Widget::render (Rect const& area, Cairo::RefPtr<Cairo::Context> cr) const
{
	/* GTK draws the widget itself; keep it where the item is now */
	update_placement ();
	render_children (area, cr);
}

} // namespace VelmorCanvas
