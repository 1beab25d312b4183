#pragma once

#include <string>

#include <gdk/gdk.h>
#include <sigc++/signal.h>

/* X errors that a plug-in's GUI window brings, which must not end the
 * program: Xlib has one error handler for the whole process, and the one
 * GTK installs ends the program on any error it did not expect. A GUI
 * window destroyed from outside (its X window gone: another program killed
 * it, or a GUI that died took it along) brings them: a GUI drawing over an
 * X connection of its own (most GUIs that draw with OpenGL) gets one at each
 * frame, and the program's own requests on the window that were on their
 * way when it went get one each, until the toolkit has heard that it is
 * gone.
 *
 * `install` wraps GTK's handler once. Passed over, the first of them
 * reported for each X connection: any error on a connection that is not
 * GTK's (the GUI's own), and, on GTK's, a window-gone error (BadWindow,
 * BadDrawable) for a window of a plug-in window (PluginUIWindow) or of the
 * GUI in it, for one that `window_gone` named, for a window the toolkit
 * still knows, or for another program's window (one closed while the
 * program asked about it, as a pointer query does). Every other error
 * reaches GTK's handler as before, and ends the program: one about None or
 * about an id of ours the toolkit never had, and any other kind (its error
 * traps keep working: a trap puts GTK's own handler in place meanwhile).
 * GUI thread; the handler itself runs in the thread whose request failed. */
class PluginGuiXErrors
{
public:
	static void install ();
	/* The X connection of a plug-in's GUI of its own closed under it (its
	 * window's client killed from outside, as xkill does) is Xlib's IO error.
	 * On GTK's connection the program ends as before; on a GUI's own it is
	 * logged, and the program goes on: each connection the process opens is
	 * given an IO exit handler that ends it only for GTK's. */
	/* GUI thread: a plug-in GUI's own X connection was closed under it (once
	 * for each such connection, after its IO error); each GUI with a window
	 * of its own looks whether it is the one */
	static sigc::signal<void> ConnectionLost;
	/* GUI thread: the plug-in (its name, and the track's or bus's) whose own
	 * GUI went with its connection; its window was closed */
	static sigc::signal<void, std::string, std::string> GuiLost;
	/* a plug-in window's X window, and the ones in it, are gone from the
	 * server (the toolkit heard of it and forgets them) */
	static void window_gone (GdkWindow*);
};
