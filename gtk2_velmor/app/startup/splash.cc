/*
 * Keeps one start-up window with a picture and a status line, and draws both by hand in an expose
 * handler. A new splash registers callbacks with GUIShell, through which other windows can make it
 * step aside. Drawing is confirmed in stages: the map event sets map_seen, the next expose queues
 * an idle call, and that call sets draw_done, which display waits for in a bounded loop. Status
 * texts arrive through boot_message, which shows a hidden splash if no window covers it and then
 * has message repaint the strip.
 */
#include <iostream>

#include <gtkmm/main.h>

#include "zelt/event_loop.h"
#include "zelt/failed_constructor.h"
#include "zelt/file_utils.h"
#include "zelt/search_path.h"

#include "zedor2ezu/utils.h"

#include "velmor/util/filesystem_paths.h"
#include "velmor/util/velmor.h"

#include "app_hooks/gui_shell.h"
#include "text/i18n.h"

#include "program/command_line.h"
#include "app/startup/splash.h"
#include "utils/utils.h"

using ZELT::string_compose;

Splash* Splash::the_splash = 0;

namespace {

// The callbacks hold no pointer to the splash and ask exists on each call, so they stay valid
// after drop and work again with a new splash.
struct SplashHooksInstaller {
	SplashHooksInstaller ()
	{
		GUIShell::splash.exists = [] { return Splash::exists (); };
		GUIShell::splash.visible = [] { return Splash::exists () && Splash::instance ()->is_visible (); };
		GUIShell::splash.pop_back_for = [] (Gtk::Window& w) {
			if (Splash::exists ()) {
				Splash::instance ()->pop_back_for (w);
			}
		};
		GUIShell::splash.pop_front_for = [] (Gtk::Window& w) {
			if (Splash::exists ()) {
				Splash::instance ()->pop_front_for (w);
			}
		};
	}
};

} /* namespace */

// The constructor stores the new object in the_splash itself, so the result of new is not needed
// here. If it throws, the pointer is still null and the next call tries again.
Splash*
Splash::instance ()
{
	if (!the_splash) {
		new Splash;
	}
	return the_splash;
}

void
Splash::drop ()
{
	delete the_splash;
	the_splash = 0;
}

Splash::Splash ()
	: draw_done (false)
	, map_seen (false)
{
	// A static local, so the hooks are installed once, by the first construction, even if the
	// picture is then not found.
	static SplashHooksInstaller hooks;

	std::string splash_file;
	ZELT::Searchpath rc (VELMOR::velmor_data_search_path ());
	rc.add_subdirectory_to_paths ("resources");

	if (!ZELT::find_file (rc, "Praxel-splash.png", splash_file)) {
		std::cerr << "Cannot find splash screen image file\n";
		throw failed_constructor ();
	}

	try {
		picture = VELMOR_UI_UTILS::image_from_file (splash_file);
	} catch (...) {
		std::cerr << "Cannot construct splash screen image\n";
		throw failed_constructor ();
	}

	drawing_area.set_size_request (picture->get_width (), picture->get_height ());
	set_position (Gtk::WIN_POS_CENTER);
	drawing_area.add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	// Without double buffering the expose handler paints straight to the window.
	drawing_area.set_double_buffered (false);

	text_layout = create_pango_layout ("");
	std::string str = "<b>";
	std::string i18n = string_compose (_("%1 loading ..."), PROGRAM_NAME);
	str += i18n;
	str += "</b>";
	text_layout->set_markup (str);

	drawing_area.show ();
	drawing_area.signal_expose_event ().connect (sigc::mem_fun (*this, &Splash::expose));
	add (drawing_area);

	set_default_size (picture->get_width (), picture->get_height ());
	set_resizable (false);
	set_type_hint (Gdk::WINDOW_TYPE_HINT_SPLASHSCREEN);

	the_splash = this;

	if (!VELMOR_COMMAND_LINE::no_splash) {
		// Delivery goes through the event loop of the thread that builds the splash, so a message
		// sent from another thread does not touch the widgets there.
		VELMOR::BootMessage.connect (boot_message_connection, ZELT::invalidator (*this),
		                             [this] (std::string m) { boot_message (m); },
		                             ZELT::EventLoop::get_event_loop_for_thread ());
		present ();
	}
}

Splash::~Splash ()
{
	idle_connection.disconnect ();
	draw_done = true;
	Gtk::Window::hide ();
	the_splash = 0;
}

// Windows are kept in a set, so covering twice with the same window needs only one pop_front_for.
// With two windows up, the splash stays hidden until both have been released.
void
Splash::pop_back_for (Gtk::Window& win)
{
	set_keep_above (false);
	Gtk::Window::hide ();
	covering_windows.insert (&win);
}

void
Splash::pop_front_for (Gtk::Window& win)
{
	covering_windows.erase (&win);
	if (covering_windows.empty ()) {
		display ();
	}
}

void
Splash::pop_front ()
{
	if (covering_windows.empty () && !VELMOR_COMMAND_LINE::no_splash && get_realized ()) {
		show ();
		set_keep_above (true);
	}
}

void
Splash::hide ()
{
	Gtk::Window::hide ();
}

// The base call comes first because it creates the window whose decorations are removed next.
void
Splash::on_realize ()
{
	Gtk::Window::on_realize ();
	get_window ()->set_decorations (Gdk::WMDecoration (0));
	text_layout->set_font_description (get_style ()->get_font ());
}

bool
Splash::on_button_release_event (GdkEventButton* ev)
{
	Glib::RefPtr<Gdk::Window> win = get_window ();
	if (!win) {
		return false;
	}
	if (ev->window == win->gobj ()) {
		hide ();
		return true;
	}
	return false;
}

bool
Splash::expose (GdkEventExpose* ev)
{
	Glib::RefPtr<Gdk::Window> window = drawing_area.get_window ();
	if (!window) {
		return true;
	}

	window->draw_rectangle (get_style ()->get_bg_gc (Gtk::STATE_ACTIVE), true,
	                        ev->area.x, ev->area.y, ev->area.width, ev->area.height);

	// Clips the copy to the picture: an exposed area 400 wide at x 500 of a picture 800 wide
	// copies 300. An area wholly outside gives zero or less and is skipped.
	int const w = std::min (ev->area.width, picture->get_width () - ev->area.x);
	int const h = std::min (ev->area.height, picture->get_height () - ev->area.y);
	if (w > 0 && h > 0) {
		window->draw_pixbuf (get_style ()->get_bg_gc (Gtk::STATE_NORMAL), picture,
		                     ev->area.x, ev->area.y, ev->area.x, ev->area.y, w, h,
		                     Gdk::RGB_DITHER_NONE, 0, 0);
	}

	Glib::RefPtr<Gtk::Style> style = drawing_area.get_style ();
	Glib::RefPtr<Gdk::GC> white = style->get_white_gc ();
	window->draw_layout (white, 10, picture->get_height () - 40, text_layout);

	if (map_seen) {
		idle_connection.disconnect ();
		// A later expose replaces the waiting idle call, so at most one is pending. A larger
		// number means a lower priority in GLib, so pending redraws go first.
		idle_connection = Glib::signal_idle ().connect (sigc::mem_fun (*this, &Splash::idle_after_expose),
		                                                GDK_PRIORITY_REDRAW + 2);
	}
	return true;
}

bool
Splash::idle_after_expose ()
{
	draw_done = true;
	return false;
}

bool
Splash::on_map_event (GdkEventAny* ev)
{
	map_seen = true;
	return Gtk::Window::on_map_event (ev);
}

void
Splash::message (std::string const& msg)
{
	std::string str ("<b>");
	// The text becomes Pango markup, so characters such as < and & must be escaped.
	str += Zedor2ezu::markup_escape_text (msg);
	str += "</b>";
	text_layout->set_markup (str);

	Glib::RefPtr<Gdk::Window> win = drawing_area.get_window ();
	if (win) {
		if (win->is_visible ()) {
			// The 40 pixels match the height at which expose draws the text; change both together.
			Gdk::Rectangle r (0, drawing_area.get_height () - 40, drawing_area.get_width (), 40);
			win->invalidate_rect (r, true);
		} else {
			drawing_area.queue_draw ();
		}
		if (draw_done) {
			VELMOR::GUIIdle ();
		}
	}
}

void
Splash::boot_message (std::string const& msg)
{
	if (!is_visible () && covering_windows.empty ()) {
		display ();
	}
	message (msg);
}

void
Splash::display ()
{
	bool const was_mapped = get_mapped ();

	if (VELMOR_COMMAND_LINE::no_splash) {
		return;
	}

	// A window already mapped is only raised. The wait below is for a hidden one, for instance
	// after pop_back_for.
	if (was_mapped) {
		pop_front ();
		present ();
		return;
	}

	draw_done = false;
	map_seen = false;
	pop_front ();
	present ();
	drawing_area.queue_draw ();

	// Allows 49 passes. A pass without events sleeps 2 ms, so the sleeps add up to 98 ms at most,
	// and an expose that never comes cannot hang the start.
	int timeout = 49;
	while (!draw_done && --timeout >= 0) {
		if (Gtk::Main::events_pending ()) {
			Gtk::Main::iteration (true);
		} else {
			/* nothing to do yet: let the server catch up rather than block */
			g_usleep (2000);
			Gtk::Main::iteration (false);
		}
	}
	Gdk::Display::get_default ()->flush ();
}
