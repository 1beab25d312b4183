#pragma once

/* Button and key events made by a test and delivered to a widget the way
 * the X server would deliver them (header only). */

#include <gtk/gtk.h>
#include <gtkmm/treeview.h>
#include <gtkmm/widget.h>

namespace test_support {

/* A press or release of `button` with modifier `state` at x, y of the
 * widget's window, delivered to it as the server would (on its own window,
 * or on none while it has none) at `time`; whether the widget took it. */
inline bool
send_button_at (Gtk::Widget& w, GdkEventType type, double x, double y, guint button, guint state = 0, guint32 time = GDK_CURRENT_TIME)
{
	GdkEventButton ev = {};
	ev.type = type;
	ev.window = w.get_window () ? w.get_window ()->gobj () : nullptr;
	ev.send_event = TRUE;
	ev.x = x;
	ev.y = y;
	ev.button = button;
	ev.state = state;
	ev.time = time;
	return gtk_widget_event (w.gobj (), (GdkEvent*) &ev);
}

/* A pointer motion to x, y of the widget's window with modifier and button
 * `state`, delivered to it as the server would; whether the widget took it. */
inline bool
send_motion_at (Gtk::Widget& w, double x, double y, guint state = 0)
{
	GdkEventMotion ev = {};
	ev.type = GDK_MOTION_NOTIFY;
	ev.window = w.get_window () ? w.get_window ()->gobj () : nullptr;
	ev.send_event = TRUE;
	ev.time = GDK_CURRENT_TIME;
	ev.x = x;
	ev.y = y;
	ev.state = state;
	return gtk_widget_event (w.gobj (), (GdkEvent*) &ev);
}

/* The same at the middle of the widget. */
inline bool
send_button (Gtk::Widget& w, GdkEventType type, guint button, guint state = 0)
{
	return send_button_at (w, type, w.get_allocation ().get_width () / 2.0, w.get_allocation ().get_height () / 2.0, button, state);
}

/* A click of the first button at the middle of the widget as the core
 * pointer sends it, on `window` (the widget's own, or an input window of
 * it): the release holds the button. */
inline void
click_middle (Gtk::Widget& w, GdkWindow* window)
{
	for (GdkEventType t : { GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE }) {
		GdkEventButton ev = {};
		ev.type = t;
		ev.window = window;
		ev.send_event = TRUE;
		ev.time = GDK_CURRENT_TIME;
		ev.x = w.get_allocation ().get_width () / 2.0;
		ev.y = w.get_allocation ().get_height () / 2.0;
		ev.button = 1;
		ev.state = t == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
		ev.device = gdk_device_get_core_pointer ();
		gtk_widget_event (w.gobj (), (GdkEvent*) &ev);
	}
}

/* A first-button event of `type` near the left end of the row's cell in the
 * view's first column, on the view's list window, dispatched by the main
 * loop as an event from the server is. */
inline void
send_to_row (Gtk::TreeView& view, Gtk::TreeModel::Path const& row, GdkEventType type)
{
	Gdk::Rectangle cell;
	view.get_cell_area (row, *view.get_column (0), cell);
	GdkEvent e = {};
	e.button.type = type;
	e.button.window = view.get_bin_window ()->gobj ();
	e.button.send_event = TRUE;
	e.button.time = GDK_CURRENT_TIME;
	e.button.button = 1;
	e.button.x = cell.get_x () + 5;
	e.button.y = cell.get_y () + cell.get_height () / 2;
	gtk_main_do_event (&e);
}

/* The hardware code of the key that types `keyval` on this display's
 * keyboard (key bindings look keys up by it), or 0 where none does. */
inline guint16
keycode_of (guint keyval)
{
	GdkKeymapKey* keys = nullptr;
	gint n = 0;
	guint16 code = 0;
	if (gdk_keymap_get_entries_for_keyval (gdk_keymap_get_default (), keyval, &keys, &n) && n > 0) {
		code = keys[0].keycode;
	}
	g_free (keys);
	return code;
}

} // namespace test_support
