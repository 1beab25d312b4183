#include <algorithm>

#include "config/i18n.h"
#include "config/work_area.h"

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
LocationUIWindow::on_show ()
{
	/* before it is mapped: the size it opens at */
	if (int const row = _location_list.range_row_width ()) {
		int const scrollbar = _location_list.range_scroller ().get_vscrollbar () ? _location_list.range_scroller ().get_vscrollbar ()->size_request ().width : 0;
		/* what lies around a row of the lists: the window's, the frames' and
		 * the scrolled window's borders, and its scroll bar */
		int const around = size_request ().width - _location_list.loop_row ().size_request ().width + scrollbar + 2 * _location_list.range_scroller ().get_border_width () + 20;
		Gdk::Rectangle const area = WorkArea::of (*this);
		int const want = std::min (row + around, area.get_width ());
		int w = 0, h = 0;
		get_size (w, h);
		if (w < want) {
			resize (want, h);
		}
	}
	VelmorWindow::on_show ();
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
