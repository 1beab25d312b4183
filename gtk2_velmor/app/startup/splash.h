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

// One per program, made by instance and deleted by drop. GUI thread only; the
// engine's BootMessage signal reaches boot_message through the GUI event loop.
class Splash : public Gtk::Window
{
public:
	~Splash () override;

	// Makes the splash on first use; throws failed_constructor when the picture
	// cannot be found or read.
	static Splash* instance ();
	static bool exists () { return the_splash != 0; }
	// Deletes the splash; exists () is false afterwards.
	static void drop ();

	// Shows the picture in front (unless the command line said no splash) and,
	// the first time, runs the main loop until it has been drawn once (about a
	// tenth of a second at most).
	void display ();
	// The status line under the picture, in bold; redrawn at once when shown.
	void message (std::string const& msg);
	// The same, showing the splash first when it is hidden and no dialog covers it.
	void boot_message (std::string const& msg);

	// Hides the splash while `win` is up; pop_front_for brings it back when the
	// last such window has gone.
	void pop_back_for (Gtk::Window&);
	void pop_front_for (Gtk::Window&);
	// In front again, unless a window still covers it or it was never realized.
	void pop_front ();
	void hide ();

	// Draws the picture and the status line, then marks the draw done from an idle call.
	bool expose (GdkEventExpose*);
	bool idle_after_expose ();

	/* for tests */
	size_t n_covering_windows () const { return covering_windows.size (); }
	bool draw_was_done () const { return draw_done; }
	std::string status_markup () const { return text_layout ? std::string (text_layout->get_text ()) : std::string (); }
	Gtk::DrawingArea& area () { return drawing_area; }

protected:
	void on_realize () override;
	// a click on the picture hides it
	bool on_button_release_event (GdkEventButton*) override;
	bool on_map_event (GdkEventAny*) override;

private:
	Splash ();

	static Splash* the_splash;

	Glib::RefPtr<Gdk::Pixbuf> picture;
	Gtk::DrawingArea drawing_area;
	Glib::RefPtr<Pango::Layout> text_layout;
	// the windows the splash stepped aside for (pop_back_for)
	std::set<Gtk::Window*> covering_windows;
	ZELT::ScopedConnection boot_message_connection;
	sigc::connection idle_connection;
	// set from the idle call after the first expose; display waits for it
	bool draw_done;
	bool map_seen;
};
