#pragma once

/* Windows kept whole on the screen. A window placed at the pointer while it
 * is still small (its lists empty, its pages not yet filled in) and growing
 * afterwards, placed by the toolkit without the frame a window manager puts
 * around it (the title bar pushes it down by its height), or shown again
 * where it was left, can run off the edge of its monitor;
 * `keep_whole_on_screen` moves such a window, frame and all, back inside
 * its monitor's work area (the monitor less the panels the window manager
 * announces) whenever it is shown and whenever it grows (once the pointer
 * is free: not under an open menu). The bases of the
 * program's dialogs and tool windows do it for every one of them. GUI
 * thread only. */

#include <gdkmm/rectangle.h>

namespace Gtk {
class Window;
}

namespace WorkArea {

/* the work area of the monitor the window is on (the whole monitor where the
 * window manager announces none, or one that misses the monitor) */
Gdk::Rectangle of (Gtk::Window&);

/* moves the shown window, `width` by `height` inside its frame, so that it
 * lies whole in its monitor's work area (or, where it is larger, with its
 * top left corner there); a window not shown is left alone */
void keep_inside (Gtk::Window&, int width, int height);

/* keeps the window whole on the screen from now on: once it is on the
 * screen after each show (placed, and framed by a window manager) and on
 * each new size */
void keep_whole_on_screen (Gtk::Window&);

/* keeps the window, frame and all, no larger than its monitor's work area,
 * whatever its contents ask for (they get the room there is): the main
 * window, whose pages grow with their strips and rows */
void keep_within (Gtk::Window&);

/* shows the window, each time it is shown again, where it was when it was
 * hidden: the toolkit would place it anew by its position policy (at the
 * pointer, say), somewhere else at each opening. A new window of the title
 * of one left before in this run opens where that one was left. */
void reopen_where_left (Gtk::Window&);

/* undoes reopen_where_left for a window that comes up by its position
 * policy at each showing: a progress window, which comes up where the user
 * is working (at the pointer) and is not a place one works in */
void place_by_policy (Gtk::Window&);

} // namespace WorkArea
