#pragma once

/* The narrow strip of route-group tabs left of the recording page's track
 * rows: each run of consecutive visible rows whose tracks share a group is
 * a tab in the group's colour (grey while the group is off), its name read
 * from bottom to top; a click on a tab switches the group on or off. It
 * scrolls with the rows. GUI thread only. */

#include <memory>
#include <vector>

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

	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override;

protected:
	void on_size_request (Gtk::Requisition*) override;
	bool on_button_press_event (GdkEventButton*) override;

private:
	void draw_tab (Cairo::RefPtr<Cairo::Context> const&, Tab const&);
	RecorderUI* _page;
};
