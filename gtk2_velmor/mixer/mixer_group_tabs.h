#pragma once

/* The band above the mixer's strips that shows the route groups: every run
 * of adjacent shown strips of one group is a rounded tab in the group's
 * colour, labelled with its name. A click on a tab switches its group on
 * or off; a right click offers editing and removing the group, making a
 * group of the selected strips and switching all groups on or off.
 * GUI thread only. */

#include <memory>
#include <vector>

#include <gtkmm/menu.h>

#include "zelt/signals.h"

#include "widgets/cairo_widget.h"

namespace VELMOR {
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

protected:
	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*) override;
	bool on_button_press_event (GdkEventButton*) override;
	void on_size_request (Gtk::Requisition*) override;

private:
	Mixer_UI& _mixer;
	std::unique_ptr<Gtk::Menu> _menu;
};
