/* Linked into every program of GUI tests. Under CTest each program has an X server of its
 * own; run directly under one shared display (xvfb-run), the programs and the ones they
 * start meet there, and a pointer query (inside GTK as much as ours) can name another
 * program's window that is going away: the X error that follows would end the test
 * program. This wraps the error handler GTK installs so that exactly that error is passed
 * over; every other error reaches GTK's handler as before. */

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

namespace {

XErrorHandler next_handler = nullptr;

int
filter (Display* dpy, XErrorEvent* ev)
{
	if (ev->error_code == BadWindow && ev->request_code == X_QueryPointer) {
		return 0;
	}
	return next_handler ? next_handler (dpy, ev) : 0;
}

} // namespace

extern "C" XErrorHandler
XSetErrorHandler (XErrorHandler handler)
{
	typedef XErrorHandler (*SetFn) (XErrorHandler);
	static SetFn real = (SetFn) dlsym (RTLD_NEXT, "XSetErrorHandler");
	if (!real) {
		return nullptr;
	}
	XErrorHandler previous_next = next_handler;
	if (handler == nullptr || handler == filter) {
		next_handler = nullptr;
		XErrorHandler old = real (handler);
		return old == filter ? previous_next : old;
	}
	next_handler = handler;
	XErrorHandler old = real (filter);
	/* callers get back what they would have had without the filter */
	return old == filter ? previous_next : old;
}
