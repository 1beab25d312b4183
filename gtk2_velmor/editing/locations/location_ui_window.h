#pragma once

/* The "Locations" tool window (Alt+L): the locations list of the session in
 * a window of its own, redisplayed whenever it is shown and hidden when the
 * session goes. It is placed while its rows are still empty and grows as
 * they fill in (the loop and punch rows to some 970 pixels): it is kept
 * whole on the screen (config/work_area.h). It opens wide enough for a
 * range's row, clocks and all, where the screen has the room: a session
 * without loop or punch range would have it open some 310 pixels wide,
 * cutting the rows of its lists. */

#include "config/velmor_window.h"

#include "editing/locations/location_ui.h"

/* Made by its window proxy the first time it is shown; the proxy keeps it. */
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
	void on_show () override;
	bool on_delete_event (GdkEventAny*) override;

private:
	LocationUI _location_list;
};
