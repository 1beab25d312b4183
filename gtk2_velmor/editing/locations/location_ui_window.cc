#include "config/i18n.h"

#include "editing/locations/location_ui_window.h"

LocationUIWindow::LocationUIWindow ()
	: VelmorWindow (S_("Ranges|Locations"))
	, _location_list ("LocationUI")
{
	set_wmclass ("velmor_locations", "Praxel");
	set_name ("LocationWindow");
	add (_location_list);
}

LocationUIWindow::~LocationUIWindow ()
{
}

void
LocationUIWindow::on_map ()
{
	VelmorWindow::on_map ();
	_location_list.refresh_location_list ();
}

bool
LocationUIWindow::on_delete_event (GdkEventAny*)
{
	/* the window's proxy hides it */
	return false;
}

void
LocationUIWindow::set_session (VELMOR::Session* s)
{
	VelmorWindow::set_session (s);
	if (s) {
		_location_list.set_session (s);
		_location_list.show_all ();
	}
}

void
LocationUIWindow::session_going_away ()
{
	VelmorWindow::session_going_away ();
	hide_all ();
}
