#pragma once

/* The X server's own pointer (and keyboard) for GUI tests that click, turn
 * the wheel and type as a user does: the pointer moved over a mapped widget, its buttons and wheel
 * pressed there (through the XTest extension) with modifier keys held, so the
 * server picks the window under the pointer and the toolkit delivers the
 * events from there, grabs, double clicks and all. Each call returns once the
 * toolkit has handled what the server sent. Needs the test program linked
 * with libXtst (HAVE_XTST); without it `available` is false. */

#include <gdk/gdk.h>
#include <gtkmm/widget.h>

namespace ServerPointer {

bool available ();

/* to (x, y) of the widget (from its allocation's corner; -1: the middle);
 * false when the widget is not on the screen */
bool move_to (Gtk::Widget&, int x = -1, int y = -1);

/* a press or release of `button` where the pointer is, with the keys that
 * `state` names held (GDK_SHIFT_MASK, GDK_CONTROL_MASK, GDK_MOD1_MASK) */
void button (guint button, bool down, guint state = 0);

/* `count` presses and releases in quick succession (2: a double click) */
void click (guint button, int count = 1, guint state = 0);

/* one wheel step: the server's buttons 4 to 7 */
void wheel (GdkScrollDirection, guint state = 0);

/* a press and release of the key of `keyval` (a GDK key value), to the
 * window the server gives the keyboard (without a window manager: the one
 * under the pointer) */
void key (guint keyval);

} // namespace ServerPointer
