/* A GTK widget placed on a canvas like an item. */
#pragma once

#include <gtkmm/widget.h>

#include "canvas/item.h"

namespace VelmorCanvas {

/* The widget becomes a child of the GtkCanvas and is moved and sized with
 * the item (its allocation, or its size request when not allocated). On a
 * canvas that is not a GtkCanvas the item draws nothing. */
class Widget : public Item
{
public:
	Widget (Canvas*, Gtk::Widget&);
	Widget (Item* parent, Gtk::Widget&);
	~Widget () override;

	void render (Rect const& area, Cairo::RefPtr<Cairo::Context>) const override;
	void compute_bounding_box () const override;
	void size_request (Distance& w, Distance& h) const override;

	Gtk::Widget& get () const { return _widget; }
	/* Places the widget where the item is now (window coordinates). */
	void update_placement () const;

protected:
	void _size_allocate (Rect const&) override;

private:
	void init ();
	/* an item with an allocation keeps it whatever the widget asks */
	Gtk::Widget& _widget;
	mutable Rect _placed;
	mutable bool _hosted;
	sigc::connection _size_connection;
	Gtk::Requisition _last_request;
};

} // namespace VelmorCanvas
