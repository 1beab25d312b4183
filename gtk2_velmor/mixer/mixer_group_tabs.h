#pragma once

/* The band above the mixer's strips that shows the route groups: every run
 * of adjacent shown strips of one group is a rounded tab in the group's
 * colour, labelled with its name. A click on a tab switches its group on
 * or off; a drag across strips where no tab is makes a new group of them
 * (the group dialog asks for its name), a drag of a tab's edge gives the
 * group the strips the tab then covers; a right click offers editing and
 * removing the group, making a group of the selected strips and switching
 * all groups on or off.
 * GUI thread only. */

#include <memory>
#include <vector>

#include <gtkmm/menu.h>

#include "zelt/signals.h"

#include "widgets/cairo_widget.h"

namespace VELMOR {
class Route;
class RouteGroup;
}

class Mixer_UI;

class MixerGroupTabs : public CairoWidget
{
public:
	struct Tab {
		double from;
		double to;
		uint32_t color;
		VELMOR::RouteGroup* group;
	};

	MixerGroupTabs (Mixer_UI&);

	/* the tabs of the strips shown now, left to right */
	std::vector<Tab> compute_tabs () const;
	void set_dirty ();

	/* the group under a position of the band, or none */
	VELMOR::RouteGroup* group_at (double x) const;
	Gtk::Menu* menu () const { return _menu.get (); }
	Gtk::Menu* build_menu (VELMOR::RouteGroup*);
	/* the routes of the strips a span of the band covers (more than half of
	 * a strip's width) */
	std::vector<std::shared_ptr<VELMOR::Route>> routes_for_span (double from, double to) const;
	/* the tab being dragged out or resized (none: no drag) */
	Tab const* dragging () const { return _dragging ? &_drag_tab : nullptr; }

protected:
	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override;
	bool on_button_press_event (GdkEventButton*) override;
	bool on_button_release_event (GdkEventButton*) override;
	bool on_motion_notify_event (GdkEventMotion*) override;
	void on_size_request (Gtk::Requisition*) override;

private:
	Mixer_UI& _mixer;
	std::unique_ptr<Gtk::Menu> _menu;
	/* a press of the first button: where, on which tab, and what it drags */
	bool _pressed = false;
	bool _dragging = false;
	double _press_x = 0;
	enum { NewTab, FromEdge, ToEdge, NoDrag } _drag_kind = NoDrag;
	Tab _drag_tab { 0, 0, 0, nullptr };
	void finish_drag ();
};
