#pragma once

/* The "Locations" tool window (Alt+L): the locations list of the session in
 * a window of its own, redisplayed whenever it is shown and hidden when the
 * session goes. It is placed while its rows are still empty and grows as
 * they fill in (the loop and punch rows to some 970 pixels): whenever it
 * grows, it is moved back inside the work area of its monitor. */

#include "config/velmor_window.h"

#include "editing/locations/location_ui.h"

class LocationUIWindow : public VelmorWindow
{
public:
	LocationUIWindow ();
	~LocationUIWindow () override;

	void set_session (VELMOR::Session*) override;
	void session_going_away () override;

	LocationUI& location_list () { return _location_list; }

protected:
	void on_map () override;
	void on_size_allocate (Gtk::Allocation&) override;
	bool on_delete_event (GdkEventAny*) override;

private:
	LocationUI _location_list;

	/* moves the shown window, `width` by `height` inside, so that it lies
	 * whole in its monitor's work area (or as much of it as fits) */
	void keep_in_work_area (int width, int height);
};
