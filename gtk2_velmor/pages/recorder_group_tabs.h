#pragma once

/* The narrow strip of route-group tabs left of the recording page's track
 * rows: each run of consecutive visible rows whose tracks share a group is
 * a tab in the group's colour (grey while the group is off), its name read
 * from bottom to top. A click on a tab switches the group on or off; a drag
 * where no tab is makes a new group of the rows it covers (the group dialog
 * names it); a drag of a tab's end gives its group the rows the tab then
 * covers. A right click offers the group menu (with the primary modifier
 * the group's dialog, with the tertiary one the group removed). It scrolls
 * with the rows. GUI thread only. */

#include <memory>
#include <vector>

#include <gtkmm/menu.h>

#include "velmor/session/session_handle.h"

#include "widgets/cairo_widget.h"

class RecorderUI;

namespace VELMOR {
class Route;
class RouteGroup;
}

class RecorderGroupTabs : public CairoWidget, public VELMOR::SessionHandlePtr
{
public:
	explicit RecorderGroupTabs (RecorderUI*);

	struct Tab {
		double start = 0;
		double end = 0;
		uint32_t rgba = 0;
		VELMOR::RouteGroup* group = nullptr;
	};

	void set_session (VELMOR::Session*) override;
	/* the tabs of the visible rows, top to bottom (pixels from the first row's top) */
	std::vector<Tab> compute_tabs () const;
	/* the routes of the rows whose middle lies inside the tab */
	std::vector<std::shared_ptr<VELMOR::Route>> routes_for_tab (Tab const&) const;

	/* the largest position a tab may be dragged to: the strip's height */
	double visible_extent () const;
	/* the tab being dragged out or resized (none: no drag) */
	Tab const* dragging () const { return _dragging ? &_drag_tab : nullptr; }
	/* the context menu for a group (or none), as last built */
	Gtk::Menu* build_menu (VELMOR::RouteGroup*);
	Gtk::Menu* menu () const { return _menu.get (); }

	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override;

protected:
	void on_size_request (Gtk::Requisition*) override;
	bool on_button_press_event (GdkEventButton*) override;
	bool on_motion_notify_event (GdkEventMotion*) override;
	bool on_button_release_event (GdkEventButton*) override;

private:
	void draw_tab (Cairo::RefPtr<Cairo::Context> const&, Tab const&);
	/* the group dialog for a new group of `routes` */
	void run_new_group_dialog (std::vector<std::shared_ptr<VELMOR::Route>> const& routes);
	RecorderUI* _page;
	std::unique_ptr<Gtk::Menu> _menu;
	/* a press of the first button and the drag it starts: a new tab, or one
	 * end of a tab, kept between its neighbours */
	bool _dragging = false;
	bool _moved = false;
	bool _drag_new = false;
	bool _drag_moving_end = false;
	double _drag_first = 0;
	double _drag_min = 0;
	double _drag_max = 0;
	Tab _drag_tab;
	std::vector<std::shared_ptr<VELMOR::Route>> _initial_routes;
};
