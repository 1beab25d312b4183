#pragma once

/* The one set of mouse cursors of the timeline editors: a named cursor set
 * (a folder of cursor images with an optional "hotspots" file) plus cursors
 * made from bitmaps and the toolkit's stock cursors. An image that neither the
 * set nor the default set has gives the nearest stock cursor instead, so that
 * a broken set never leaves an editor without a cursor.
 *
 * `shared ()` is the process's set, loaded on first use from the GUI option
 * "icon-set" and loaded again in place when that option changes: member
 * pointers change on a reload, so users fetch them each time they set one.
 * GUI thread only. */

#include <string>
#include <vector>

#include <gdkmm/cursor.h>
#include <gdkmm/window.h>
#include <sigc++/connection.h>

#include <gtk/gtk.h>

namespace Gtk {
class Widget;
}

/* Each editing context reaches the shared set through cursors (); the set
 * lives until the program ends. */
class MouseCursors
{
public:
	MouseCursors ();
	~MouseCursors ();

	// drops every cursor and makes them again from the named set (its hot spots
	// file read first); the names of stock stand-ins go into fallbacks
	void set_cursor_set (std::string const& name);
	std::string const& cursor_set_name () const { return _cursor_set_name; }

	/* the cursor of the set that shows this native cursor, or null */
	Gdk::Cursor* from_gdk_cursor (GdkCursor*) const;
	std::vector<Gdk::Cursor*> const& cursor_list () const { return _cursor_list; }

	/* the marker that tells a canvas to keep its current cursor; never shown */
	static Gdk::Cursor* invalid_cursor ();

	/* the process's set, made and loaded on first use */
	static MouseCursors& shared ();

	/* shows a cursor of the set on a window; null gives the window's parent's */
	static void show (Glib::RefPtr<Gdk::Window> const&, Gdk::Cursor*);

	/* the dividers of the panes around a widget show the set's expand
	 * cursors, from now on and after every reload of the set; a divider is
	 * given a copy, so a reload never leaves it a freed cursor (meant for
	 * the shared set, which outlives every pane) */
	void dress_pane_dividers (Gtk::Widget&);

	/* the icon cursors that came from a stock cursor because their image was
	 * missing (empty when the set is whole) */
	std::vector<std::string> const& fallbacks () const { return _fallbacks; }

	// The cursors, owned by the set and made again (other pointers) on a reload.
	Gdk::Cursor* cross_hair;
	Gdk::Cursor* scissors;
	Gdk::Cursor* slip_contents;
	Gdk::Cursor* trim_right;
	Gdk::Cursor* anchored_trim_right;
	Gdk::Cursor* trim_left;
	Gdk::Cursor* anchored_trim_left;
	Gdk::Cursor* trim_right_left_only;
	Gdk::Cursor* trim_left_right_only;
	Gdk::Cursor* fade_in;
	Gdk::Cursor* fade_out;
	Gdk::Cursor* i_beam;
	Gdk::Cursor* grabber;
	Gdk::Cursor* grabber_note;
	Gdk::Cursor* zoom_in;
	Gdk::Cursor* zoom_out;
	Gdk::Cursor* time_fx;
	Gdk::Cursor* fader;
	Gdk::Cursor* pencil;
	Gdk::Cursor* center_pointer;
	Gdk::Cursor* sizing;
	Gdk::Cursor* draped_box;
	Gdk::Cursor* up_down;
	Gdk::Cursor* wait;
	Gdk::Cursor* ruler;
	Gdk::Cursor* transparent;
	Gdk::Cursor* resize_left;
	Gdk::Cursor* resize_top_left;
	Gdk::Cursor* resize_top;
	Gdk::Cursor* resize_top_right;
	Gdk::Cursor* resize_right;
	Gdk::Cursor* resize_bottom_right;
	Gdk::Cursor* resize_bottom;
	Gdk::Cursor* resize_bottom_left;
	Gdk::Cursor* move;
	Gdk::Cursor* expand_left_right;
	Gdk::Cursor* expand_up_down;

private:
	// every cursor made, for from_gdk_cursor
	std::vector<Gdk::Cursor*> _cursor_list;
	std::string _cursor_set_name;
	std::vector<std::string> _fallbacks;
	// the shared set's reload on a change of the "icon-set" option
	sigc::connection _option_connection;
	// the panes whose dividers are dressed (each leaves the list when it goes)
	std::vector<GtkPaned*> _panes;

	// the divider's window of a realized, sensitive pane gets the expand cursor
	void dress (GtkPaned*) const;
	static void pane_gone (gpointer self, GObject* pane);

	// the marker cursor (made once, never shown)
	static Gdk::Cursor* _invalid;

	// the image `name` of the set with its hot spot (the hotspots file wins over
	// the one given, kept inside the image), else the stock fallback
	Gdk::Cursor* make_cursor (char const* name, int hotspot_x, int hotspot_y, Gdk::CursorType fallback);
	// a stock cursor kept in the cursor list (owned)
	Gdk::Cursor* stock (Gdk::CursorType);
	// deletes every cursor of the set
	void drop_all ();
	static void create_invalid ();
};
