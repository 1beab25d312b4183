#pragma once

/* Button events made by a test and delivered to a widget the way the X
 * server would deliver them (header only). */

#include <gtk/gtk.h>
#include <gtkmm/widget.h>

namespace test_support {

/* A press or release of `button` with modifier `state` at the middle of the
 * widget, delivered to it as the server would (on its own window, or on none
 * while it has none); whether the widget took it. */
inline bool
send_button (Gtk::Widget& w, GdkEventType type, guint button, guint state = 0)
{
	GdkEventButton ev = {};
	ev.type = type;
	ev.window = w.get_window () ? w.get_window ()->gobj () : nullptr;
	ev.send_event = TRUE;
	ev.x = w.get_allocation ().get_width () / 2.0;
	ev.y = w.get_allocation ().get_height () / 2.0;
	ev.button = button;
	ev.state = state;
	ev.time = GDK_CURRENT_TIME;
	return gtk_widget_event (w.gobj (), (GdkEvent*) &ev);
}

} // namespace test_support
