#include <algorithm>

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

void
LocationUIWindow::on_size_allocate (Gtk::Allocation& a)
{
	VelmorWindow::on_size_allocate (a);
	if (get_mapped ()) {
		keep_in_work_area (a.get_width (), a.get_height ());
	}
}

namespace {

/* the work area the window manager announces (_NET_WORKAREA of the first
 * desktop), else the whole screen */
Gdk::Rectangle
work_area (Glib::RefPtr<Gdk::Screen> const& screen)
{
	Gdk::Rectangle area (0, 0, screen->get_width (), screen->get_height ());
	GdkAtom type = 0;
	gint format = 0, length = 0;
	guchar* data = 0;
	if (gdk_property_get (gdk_screen_get_root_window (screen->gobj ()), gdk_atom_intern_static_string ("_NET_WORKAREA"), gdk_atom_intern_static_string ("CARDINAL"), 0, 4, FALSE,
	                      &type, &format, &length, &data)) {
		/* 32-bit items come as longs */
		if (format == 32 && length >= (gint) (4 * sizeof (long))) {
			long const* v = reinterpret_cast<long const*> (data);
			if (v[2] > 0 && v[3] > 0) {
				area = Gdk::Rectangle ((int) v[0], (int) v[1], (int) v[2], (int) v[3]);
			}
		}
		g_free (data);
	}
	return area;
}

} // namespace

void
LocationUIWindow::keep_in_work_area (int width, int height)
{
	Glib::RefPtr<Gdk::Window> win = get_window ();
	Glib::RefPtr<Gdk::Screen> screen = get_screen ();
	if (!win || !screen) {
		return;
	}
	Gdk::Rectangle monitor;
	screen->get_monitor_geometry (screen->get_monitor_at_window (win), monitor);
	bool overlap = false;
	Gdk::Rectangle area = work_area (screen).intersect (monitor, overlap);
	if (!overlap) {
		area = monitor;
	}
	/* the window manager's frame around the window */
	Gdk::Rectangle frame;
	win->get_frame_extents (frame);
	const int frame_w = width + std::max (0, frame.get_width () - win->get_width ());
	const int frame_h = height + std::max (0, frame.get_height () - win->get_height ());
	int x = frame.get_x ();
	int y = frame.get_y ();
	x = std::max (area.get_x (), std::min (x, area.get_x () + area.get_width () - frame_w));
	y = std::max (area.get_y (), std::min (y, area.get_y () + area.get_height () - frame_h));
	if (x != frame.get_x () || y != frame.get_y ()) {
		move (x, y);
	}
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
