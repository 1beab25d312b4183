#pragma once

/* The picture window shown while the program starts and loads a session.
 * Dialogs that appear over it make it step aside (pop_back_for) and bring it
 * back when they go (pop_front_for). */

#include <set>
#include <string>

#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/window.h>
#include <pangomm/layout.h>

#include "zelt/signals.h"

class Splash : public Gtk::Window
{
public:
	~Splash () override;

	static Splash* instance ();
	static bool exists () { return the_splash != 0; }
	static void drop ();

	void display ();
	void message (std::string const& msg);
	void boot_message (std::string const& msg);

	void pop_back_for (Gtk::Window&);
	void pop_front_for (Gtk::Window&);
	void pop_front ();
	void hide ();

	bool expose (GdkEventExpose*);
	bool idle_after_expose ();

	/* for tests */
	size_t n_covering_windows () const { return covering_windows.size (); }
	bool draw_was_done () const { return draw_done; }
	std::string status_markup () const { return text_layout ? std::string (text_layout->get_text ()) : std::string (); }
	Gtk::DrawingArea& area () { return drawing_area; }

protected:
	void on_realize () override;
	bool on_button_release_event (GdkEventButton*) override;
	bool on_map_event (GdkEventAny*) override;

private:
	Splash ();

	static Splash* the_splash;

	Glib::RefPtr<Gdk::Pixbuf> picture;
	Gtk::DrawingArea drawing_area;
	Glib::RefPtr<Pango::Layout> text_layout;
	std::set<Gtk::Window*> covering_windows;
	ZELT::ScopedConnection boot_message_connection;
	sigc::connection idle_connection;
	bool draw_done;
	bool map_seen;
};
