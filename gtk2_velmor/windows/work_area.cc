#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include <gdk/gdkx.h>
#include <glibmm/main.h>
#include <gtkmm/window.h>
#include <sigc++/adaptors/track_obj.h>

#include "windows/work_area.h"

namespace {

/* the work area the window manager announces (_NET_WORKAREA of the first
 * desktop), else the whole screen */
Gdk::Rectangle
announced_work_area (Glib::RefPtr<Gdk::Screen> const& screen)
{
	Gdk::Rectangle area (0, 0, screen->get_width (), screen->get_height ());
	GdkAtom type = 0;
	gint format = 0, length = 0;
	guchar* data = 0;
	/* the length asked for is in bytes of the server's 32-bit items: four of them */
	if (gdk_property_get (gdk_screen_get_root_window (screen->gobj ()), gdk_atom_intern_static_string ("_NET_WORKAREA"), gdk_atom_intern_static_string ("CARDINAL"), 0, 4 * 4, FALSE,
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

/* how much wider and taller than the window its frame is, both sizes as the
 * X server has them: the toolkit's own idea of the window's size lags behind
 * while a resize is under way, and taken against the server's frame it
 * makes up a frame that is not there (and the window shrinks and grows
 * again by it) */
void
frame_border (Glib::RefPtr<Gdk::Window> const& win, int& border_w, int& border_h)
{
	Gdk::Rectangle frame;
	win->get_frame_extents (frame);
	int x = 0, y = 0, w = 0, h = 0, depth = 0;
	win->get_geometry (x, y, w, h, depth);
	border_w = std::max (0, frame.get_width () - w);
	border_h = std::max (0, frame.get_height () - h);
}

} // namespace

Gdk::Rectangle
WorkArea::of (Gtk::Window& window)
{
	Glib::RefPtr<Gdk::Screen> screen = window.get_screen ();
	Glib::RefPtr<Gdk::Window> win = window.get_window ();
	Gdk::Rectangle monitor;
	screen->get_monitor_geometry (win ? screen->get_monitor_at_window (win) : std::max (0, screen->get_primary_monitor ()), monitor);
	bool overlap = false;
	Gdk::Rectangle area = announced_work_area (screen).intersect (monitor, overlap);
	return overlap ? area : monitor;
}

void
WorkArea::keep_inside (Gtk::Window& window, int width, int height)
{
	Glib::RefPtr<Gdk::Window> win = window.get_window ();
	if (!win || !window.get_mapped ()) {
		return;
	}
	Gdk::Rectangle const area = of (window);
	/* the window manager's frame around the window */
	Gdk::Rectangle frame;
	win->get_frame_extents (frame);
	int border_w = 0, border_h = 0;
	frame_border (win, border_w, border_h);
	const int frame_w = width + border_w;
	const int frame_h = height + border_h;
	int x = frame.get_x ();
	int y = frame.get_y ();
	x = std::max (area.get_x (), std::min (x, area.get_x () + area.get_width () - frame_w));
	y = std::max (area.get_y (), std::min (y, area.get_y () + area.get_height () - frame_h));
	if (x != frame.get_x () || y != frame.get_y ()) {
		window.move (x, y);
	}
}

namespace {

/* the window's largest size: the work area less the frame a window manager
 * put around it; its least, what its contents ask for, up to that (the
 * toolkit would not let it be smaller than they ask) */
void
limit_size (Gtk::Window& w, std::shared_ptr<std::pair<Gdk::Geometry, bool>> const& last)
{
	Gdk::Rectangle const area = WorkArea::of (w);
	int frame_w = 0, frame_h = 0;
	if (Glib::RefPtr<Gdk::Window> win = w.get_window ()) {
		frame_border (win, frame_w, frame_h);
	}
	Gtk::Requisition const req = w.get_child () ? w.get_child ()->size_request () : Gtk::Requisition ();
	Gdk::Geometry g;
	g.max_width = std::max (1, area.get_width () - frame_w);
	g.max_height = std::max (1, area.get_height () - frame_h);
	int const border = 2 * (int) w.get_border_width ();
	g.min_width = std::max (1, std::min (req.width + border, g.max_width));
	g.min_height = std::max (1, std::min (req.height + border, g.max_height));
	/* the same hints again would ask for a new layout, and so on */
	if (last->second && last->first.max_width == g.max_width && last->first.max_height == g.max_height && last->first.min_width == g.min_width &&
	    last->first.min_height == g.min_height) {
		return;
	}
	last->first = g;
	last->second = true;
	w.set_geometry_hints (w, g, Gdk::HINT_MIN_SIZE | Gdk::HINT_MAX_SIZE);
}

} // namespace

void
WorkArea::keep_within (Gtk::Window& window)
{
	Gtk::Window* w = &window;
	auto last = std::make_shared<std::pair<Gdk::Geometry, bool>> (Gdk::Geometry (), false);
	/* smaller than its contents ask for where the screen is smaller: they
	 * get the room there is */
	window.property_allow_shrink () = true;
	limit_size (window, last);
	/* the contents ask for more or less; once framed the frame's size is
	 * known; on another monitor, another area: after the layout that found
	 * it, not within */
	auto pending = std::make_shared<sigc::connection> ();
	auto again = [w, last, pending] () {
		if (!pending->connected ()) {
			*pending = Glib::signal_idle ().connect ([w, last] () {
				limit_size (*w, last);
				return false;
			});
		}
	};
	window.signal_size_request ().connect ([again] (Gtk::Requisition*) { again (); });
	window.signal_map_event ().connect ([again] (GdkEventAny*) {
		again ();
		return false;
	}, false);
	window.signal_configure_event ().connect ([again] (GdkEventConfigure*) {
		again ();
		return false;
	}, false);
}

namespace {

/* does `act` for the window once the program holds no pointer grab: a
 * window moved while one of its menus is open (or a drag is under way)
 * slides under the still pointer, and the menu bar opens the menu that is
 * under it now, not the one the user clicked */
void
when_free (Gtk::Window* w, std::shared_ptr<sigc::connection> const& waiting, std::function<void ()> const& act)
{
	auto grabbed = [w] () { return gdk_display_pointer_is_grabbed (w->get_display ()->gobj ()); };
	if (waiting->connected ()) {
		return;
	}
	if (!grabbed ()) {
		act ();
		return;
	}
	*waiting = Glib::signal_timeout ().connect (sigc::track_obj ([grabbed, act] () {
		if (grabbed ()) {
			return true;
		}
		act ();
		return false;
	}, *w), 50);
}

/* moves the window inside its work area, once the program holds no grab */
void
keep_inside_when_free (Gtk::Window* w, std::shared_ptr<sigc::connection> const& waiting)
{
	when_free (w, waiting, [w] () { WorkArea::keep_inside (*w, w->get_allocation ().get_width (), w->get_allocation ().get_height ()); });
}

} // namespace

void
WorkArea::keep_whole_on_screen (Gtk::Window& window)
{
	Gtk::Window* w = &window;
	/* the size last kept inside: a relayout that leaves it as it is asks the
	 * X server nothing */
	auto kept = std::make_shared<std::pair<int, int>> (-1, -1);
	auto waiting = std::make_shared<sigc::connection> ();
	/* once the window is on the screen: a window manager has placed and
	 * framed it by then (at the toolkit's map it has done neither) */
	window.signal_map_event ().connect ([w, kept, waiting] (GdkEventAny*) {
		*kept = { w->get_allocation ().get_width (), w->get_allocation ().get_height () };
		keep_inside_when_free (w, waiting);
		return false;
	}, false);
	window.signal_size_allocate ().connect ([w, kept, waiting] (Gtk::Allocation& a) {
		if (a.get_width () == kept->first && a.get_height () == kept->second) {
			return;
		}
		*kept = { a.get_width (), a.get_height () };
		keep_inside_when_free (w, waiting);
	}, true);
}

namespace {

/* where the last window of each title was left in this run: a dialog made
 * anew at each opening (the export dialog, say) opens where the one before
 * it was */
std::map<std::string, std::pair<int, int>>&
places_left ()
{
	static std::map<std::string, std::pair<int, int>> places;
	return places;
}

} // namespace

namespace {

char const placed_by_policy[] = "praxel-placed-by-policy";

bool
by_policy (Gtk::Window* w)
{
	return g_object_get_data (G_OBJECT (w->gobj ()), placed_by_policy) != nullptr;
}

} // namespace

namespace {

/* whether the window was given a place of its own before it is first shown
 * (one kept from the last run, say): the toolkit then reports that place
 * whatever its placing policy says, and the policy's place otherwise */
bool
asked_for_a_place (Gtk::Window& w)
{
	Gtk::WindowPosition const policy = w.property_window_position ().get_value ();
	int nx = 0, ny = 0, cx = 0, cy = 0;
	w.set_position (Gtk::WIN_POS_NONE);
	w.get_position (nx, ny);
	w.set_position (Gtk::WIN_POS_CENTER);
	w.get_position (cx, cy);
	w.set_position (policy);
	return nx == cx && ny == cy;
}

/* The first place of a window that opens at the pointer: there, centred on
 * it, where the whole of it fits in the work area. A window opened from the
 * menu bar (at the screen's top left corner) would be pushed into the
 * corner instead, most of it away from the pointer: it opens centred on the
 * window it belongs to (the main window), kept within the work area. */
void
first_place (Gtk::Window& w)
{
	if (w.property_window_position ().get_value () != Gtk::WIN_POS_MOUSE || w.get_mapped () || asked_for_a_place (w)) {
		return;
	}
	GdkScreen* at = nullptr;
	int px = 0, py = 0;
	gdk_display_get_pointer (gtk_widget_get_display (GTK_WIDGET (w.gobj ())), &at, &px, &py, nullptr);
	Glib::RefPtr<Gdk::Screen> const screen = w.get_screen ();
	if (!at || at != screen->gobj ()) {
		return;
	}
	/* the size it opens at: what its contents ask for, or the size the
	 * toolkit is about to give it (its default size, a size asked for)
	 * where that is larger */
	Gtk::Requisition req = w.size_request ();
	req.width = std::max (req.width, w.get_allocation ().get_width ());
	req.height = std::max (req.height, w.get_allocation ().get_height ());
	Gdk::Rectangle monitor;
	screen->get_monitor_geometry (screen->get_monitor_at_point (px, py), monitor);
	bool overlap = false;
	Gdk::Rectangle area = announced_work_area (screen).intersect (monitor, overlap);
	if (!overlap) {
		area = monitor;
	}
	int x = px - req.width / 2;
	int y = py - req.height / 2;
	auto fits = [&area, &req] (int x, int y) {
		return x >= area.get_x () && y >= area.get_y () && x + req.width <= area.get_x () + area.get_width () && y + req.height <= area.get_y () + area.get_height ();
	};
	if (!fits (x, y)) {
		Gtk::Window* parent = w.get_transient_for ();
		Glib::RefPtr<Gdk::Window> pw = parent ? parent->get_window () : Glib::RefPtr<Gdk::Window> ();
		if (parent && pw && parent->get_mapped ()) {
			Gdk::Rectangle frame;
			pw->get_frame_extents (frame);
			x = frame.get_x () + (frame.get_width () - req.width) / 2;
			y = frame.get_y () + (frame.get_height () - req.height) / 2;
		} else {
			x = area.get_x () + (area.get_width () - req.width) / 2;
			y = area.get_y () + (area.get_height () - req.height) / 2;
		}
		x = std::max (area.get_x (), std::min (x, area.get_x () + area.get_width () - req.width));
		y = std::max (area.get_y (), std::min (y, area.get_y () + area.get_height () - req.height));
	}
	/* asked for outright where it fits too: left to the toolkit's own
	 * placing at the pointer, a dialog without a parent window (one made
	 * before the main window) came up in the screen's corner now and then
	 * under a window manager */
	w.move (x, y);
	/* and where a window manager put it in the corner all the same, the
	 * place asked for once it is on the screen */
	Gtk::Window* win = &w;
	auto once = std::make_shared<sigc::connection> ();
	auto waiting = std::make_shared<sigc::connection> ();
	*once = w.signal_map_event ().connect ([win, x, y, once, waiting] (GdkEventAny*) {
		/* what the handler needs outlives it: a handler disconnected
		 * goes at once */
		Gtk::Window* const wn = win;
		int const ax = x, ay = y;
		std::shared_ptr<sigc::connection> const c = once;
		std::shared_ptr<sigc::connection> const w8 = waiting;
		c->disconnect ();
		when_free (wn, w8, [wn, ax, ay] () {
			Gdk::Rectangle frame;
			wn->get_window ()->get_frame_extents (frame);
			Gdk::Rectangle const area = WorkArea::of (*wn);
			if (wn->get_mapped () && frame.get_x () == area.get_x () && frame.get_y () == area.get_y () && (ax != area.get_x () || ay != area.get_y ())) {
				wn->move (ax, ay);
			}
		});
		return false;
	}, false);
}

} // namespace

void
WorkArea::place_by_policy (Gtk::Window& window)
{
	g_object_set_data (G_OBJECT (window.gobj ()), placed_by_policy, GINT_TO_POINTER (1));
}

void
WorkArea::reopen_where_left (Gtk::Window& window)
{
	Gtk::Window* w = &window;
	auto left = std::make_shared<std::pair<bool, std::pair<int, int>>> (false, std::make_pair (0, 0));
	/* the first showing of a window whose title one was left with before:
	 * once realized, before the toolkit asks for its place */
	window.signal_realize ().connect ([w, left] () {
		if (left->first || by_policy (w)) {
			return;
		}
		auto const p = places_left ().find (w->get_title ());
		if (p != places_left ().end ()) {
			w->move (p->second.first, p->second.second);
		} else {
			first_place (*w);
		}
	});
	/* where its frame is while it is on the screen (by the time the
	 * toolkit tells of its unmapping, it is off the screen) */
	window.signal_configure_event ().connect ([w, left] (GdkEventConfigure*) {
		if (w->get_mapped () && !by_policy (w)) {
			w->get_position (left->second.first, left->second.second);
			left->first = true;
			if (!w->get_title ().empty ()) {
				places_left ()[w->get_title ()] = left->second;
			}
		}
		return false;
	}, false);
	/* once unmapped (the toolkit has just forgotten where it was), the
	 * position it asks for when it is shown again */
	window.signal_unmap ().connect ([w, left] () {
		if (left->first && !by_policy (w)) {
			w->move (left->second.first, left->second.second);
		}
	});
}
