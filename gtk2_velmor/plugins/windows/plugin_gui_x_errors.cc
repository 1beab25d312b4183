#include "plugins/windows/plugin_gui_x_errors.h"

#include <cstdlib>
#include <mutex>
#include <set>

#include <X11/Xlib.h>
#include <dlfcn.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <glibmm/object.h>

#include "zelt/transmitter.h"

#include "plugins/windows/plugin_ui.h"

namespace {

XErrorHandler gtk_handler = nullptr;
std::mutex lock;
/* the connections whose first passed-over error was reported */
std::set<Display*> reported;
/* the X windows of plug-in windows that were destroyed from outside: the
 * toolkit forgets them when it hears of it, while requests for them may
 * still be under way (the server does not hand their numbers out again) */
std::set<XID> gone;

/* one of the toolkit's windows, in a plug-in window (looked up in the
 * toolkit's own tables: no request goes to the server from here) */
bool
in_plugin_window (GdkDisplay* gdk, XID id)
{
	gpointer const found = gdk_xid_table_lookup_for_display (gdk, id);
	if (!found || !GDK_IS_WINDOW (found)) {
		return false;
	}
	gpointer data = nullptr;
	gdk_window_get_user_data (gdk_window_get_toplevel (GDK_WINDOW (found)), &data);
	if (!data || !GTK_IS_WINDOW (data)) {
		return false;
	}
	Glib::ObjectBase* const o = Glib::ObjectBase::_get_current_wrapper (G_OBJECT (data));
	return dynamic_cast<PluginUIWindow*> (o) != nullptr;
}

/* a window another program made (outside this connection's range of ids) */
bool
of_another_client (Display* dpy, XID id)
{
	/* (Xlib's public names for the connection's resource base and mask) */
	XID const base = ((_XPrivDisplay) dpy)->private3;
	XID const mask = ((_XPrivDisplay) dpy)->private4;
	return (id & ~mask) != base;
}

/* What an error on the toolkit's connection is about, when it is one that
 * means a window went while a request named it: one of a plug-in window; one
 * the toolkit still has in its tables (its X window destroyed under it); or
 * another program's (the pointer or a window looked at in passing while that
 * program closed it, or ended). An error about a window of ours the toolkit
 * never had, about no window at all (None), or of any other kind is a fault
 * of our own drawing. */
enum Gone {
	NotGone,
	PluginWindowGone,
	WindowGone
};

Gone
window_gone_error (GdkDisplay* gdk, Display* dpy, XErrorEvent* ev)
{
	if ((ev->error_code != BadWindow && ev->error_code != BadDrawable) || ev->resourceid == None) {
		return NotGone;
	}
	if (gone.count (ev->resourceid) || in_plugin_window (gdk, ev->resourceid)) {
		return PluginWindowGone;
	}
	gpointer const known = gdk_xid_table_lookup_for_display (gdk, ev->resourceid);
	if ((known && GDK_IS_WINDOW (known)) || of_another_client (dpy, ev->resourceid)) {
		return WindowGone;
	}
	return NotGone;
}

int
handler (Display* dpy, XErrorEvent* ev)
{
	GdkDisplay* gdk = gdk_display_get_default ();
	bool const toolkits = gdk && dpy == GDK_DISPLAY_XDISPLAY (gdk);
	Gone what = NotGone;
	{
		std::lock_guard<std::mutex> lm (lock);
		/* on the toolkit's own connection (the GUI thread's, where the toolkit's
		 * tables are read): only a window that is gone. Errors the toolkit traps
		 * never come here: its trap puts its own handler in place meanwhile. */
		what = toolkits ? window_gone_error (gdk, dpy, ev) : PluginWindowGone;
		if (what != NotGone && !reported.insert (dpy).second) {
			return 0;
		}
	}
	if (what == NotGone) {
		return gtk_handler ? gtk_handler (dpy, ev) : 0;
	}
	char text[128];
	XGetErrorText (dpy, ev->error_code, text, sizeof (text));
	if (what == WindowGone) {
		ZELT::warning << "a window was gone from the X server when the program asked about it (" << text << ", request " << (int) ev->request_code
		              << ", resource 0x" << std::hex << ev->resourceid << std::dec << "); passed over, as are those that follow" << ZELT::endmsg;
		return 0;
	}
	ZELT::warning << "a plug-in's GUI window is gone from the X server (" << text << ", request " << (int) ev->request_code << ", resource 0x"
	              << std::hex << ev->resourceid << std::dec << (toolkits ? ")" : ", on the GUI's own connection)") << ZELT::endmsg;
	return 0;
}

XIOErrorHandler gtk_io_handler = nullptr;

gboolean
tell_connection_lost (gpointer)
{
	PluginGuiXErrors::ConnectionLost ();
	return G_SOURCE_REMOVE;
}

/* The connection of a plug-in's GUI of its own (not GTK's) is broken: the X
 * server closed it (another program killed the GUI's window's client, as
 * xkill does) or it died. Xlib calls this once for the connection, and would
 * end the program after it; the connection is the GUI's: the program goes on,
 * and the GUIs look, in the GUI thread, whether it was theirs. */
int
io_handler (Display* dpy)
{
	GdkDisplay* gdk = gdk_display_get_default ();
	if (gdk && dpy == GDK_DISPLAY_XDISPLAY (gdk)) {
		/* the program's own connection: nothing can go on without it */
		return gtk_io_handler ? gtk_io_handler (dpy) : 0;
	}
	ZELT::warning << "a plug-in's GUI lost its own connection to the X server (its window was closed from outside, or it went down); "
	                 "the program goes on, the GUI does not" << ZELT::endmsg;
	/* (this runs in the thread whose request failed) */
	g_idle_add (tell_connection_lost, nullptr);
	return 0;
}

/* what Xlib does after the IO error handler returned: it ends the program,
 * unless the connection is a plug-in GUI's */
void
io_exit_handler (Display* dpy, void*)
{
	GdkDisplay* gdk = gdk_display_get_default ();
	if (!gdk || dpy == GDK_DISPLAY_XDISPLAY (gdk)) {
		exit (1);
	}
}

void
add_gone (GdkWindow* w)
{
	gone.insert (GDK_WINDOW_XID (w));
	for (GList* c = gdk_window_peek_children (w); c; c = c->next) {
		add_gone (GDK_WINDOW (c->data));
	}
}

} // namespace

sigc::signal<void> PluginGuiXErrors::ConnectionLost;
sigc::signal<void, std::string, std::string> PluginGuiXErrors::GuiLost;

void
PluginGuiXErrors::install ()
{
	static std::once_flag once;
	std::call_once (once, [] {
		XErrorHandler const previous = XSetErrorHandler (handler);
		gtk_handler = previous == handler ? nullptr : previous;
		XIOErrorHandler const previous_io = XSetIOErrorHandler (io_handler);
		gtk_io_handler = previous_io == io_handler ? nullptr : previous_io;
	});
}

/* Every X connection the process opens goes through here: GTK's, and those
 * that plug-in GUIs of other makers open for themselves (most of those that
 * draw with OpenGL; ours set their own exit handler). Each is given the exit
 * handler above, so that a plug-in GUI's lost connection does not end the
 * program (Xlib's own would); GTK's still ends it, as before. The program
 * defines the symbol, so the loader binds the plug-ins' calls to it first. */
extern "C" Display*
XOpenDisplay (char const* name)
{
	typedef Display* (*OpenFn) (char const*);
	static OpenFn const real = (OpenFn) dlsym (RTLD_NEXT, "XOpenDisplay");
	if (!real) {
		return nullptr;
	}
	Display* const d = real (name);
	if (d) {
		XSetIOErrorExitHandler (d, io_exit_handler, nullptr);
	}
	return d;
}

void
PluginGuiXErrors::window_gone (GdkWindow* w)
{
	if (!w) {
		return;
	}
	std::lock_guard<std::mutex> lm (lock);
	add_gone (w);
}
