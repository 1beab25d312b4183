// X11/GLX implementation of the meter GUIs' window layer (see nk_view.h).
#include "toolkit/nk_view.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>

// An X11/GLX window whose event loop is driven by the caller. Creation opens a private display
// connection, picks a double-buffered visual, and makes the window and its GL context. After that,
// window events, size changes and redraw requests only set the redisplay and resized flags in this
// struct. nk_view_process_events empties the event queue, passes input to the registered callbacks
// and then draws at most one frame, reshaping first if the size changed. Callbacks run inside that
// loop, which keeps using the view after they return, so a callback must not destroy its own view.
struct NkView {
	void* handle = nullptr;
	NkDisplayFunc display_func = nullptr;
	NkReshapeFunc reshape_func = nullptr;
	NkResizeQueryFunc resize_query_func = nullptr;
	NkEnterLeaveFunc enter_leave_func = nullptr;
	NkCloseFunc close_func = nullptr;
	NkMotionFunc motion_func = nullptr;
	NkMouseFunc mouse_func = nullptr;
	NkScrollFunc scroll_func = nullptr;

	Display* display = nullptr;
	Window win = 0;
	Colormap cmap = 0;
	GLXContext ctx = nullptr;
	Atom wm_delete = 0;
	bool embedded = false;
	bool resizable = true;

	int width = 0, height = 0;
	int mods = 0;
	bool redisplay = false;
	bool resized = false;
	bool mapped = false;
};

// Folds an X state mask into NK_MOD_* bits. Shift with Control, for example, is state 1 | 4 = 5
// and gives 1 | 2 = 3. Lock keys and held mouse buttons in the mask are dropped.
static int modifiers_of(unsigned state)
{
	return ((state & ShiftMask) ? NK_MOD_SHIFT : 0) | ((state & ControlMask) ? NK_MOD_CTRL : 0) |
	       ((state & Mod1Mask) ? NK_MOD_ALT : 0) | ((state & Mod4Mask) ? NK_MOD_SUPER : 0);
}

static GLXFBConfig choose_config(Display* d, int screen)
{
	// GLX treats the depth size as a minimum, so the loop asks for 24 bits first, then 16, and
	// finally accepts a config with no depth buffer.
	static const int depths[] = {24, 16, 0};
	for (int depth : depths) {
		int attrs[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
		               GLX_DOUBLEBUFFER, True, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
		               GLX_DEPTH_SIZE, depth, None};
		int n = 0;
		GLXFBConfig* configs = glXChooseFBConfig(d, screen, attrs, &n);
		if (configs && n > 0) {
			GLXFBConfig c = configs[0];
			// Only the array is freed here; the config handle copied out of it stays usable.
			XFree(configs);
			return c;
		}
		if (configs)
			XFree(configs);
	}
	return nullptr;
}

static void set_size_hints(NkView* v, int min_w, int min_h, int def_w, int def_h)
{
	XSizeHints hints;
	memset(&hints, 0, sizeof hints);
	hints.flags = PSize | PBaseSize | PMinSize;
	hints.width = hints.base_width = def_w;
	hints.height = hints.base_height = def_h;
	hints.min_width = min_w;
	hints.min_height = min_h;
	// Equal minimum and maximum sizes are how a window manager is told that a window can't be
	// resized. The caller's minimum is overridden in this case.
	if (!v->resizable) {
		hints.flags |= PMaxSize;
		hints.max_width = hints.min_width = def_w;
		hints.max_height = hints.min_height = def_h;
	} else if (min_w != def_w && min_w > 0 && min_h > 0) {
		// A window that scales its content keeps the content's aspect ratio.
		hints.flags |= PAspect;
		hints.min_aspect.x = hints.max_aspect.x = def_w;
		hints.min_aspect.y = hints.max_aspect.y = def_h;
	}
	XSetWMNormalHints(v->display, v->win, &hints);
}

NkView* nk_view_create(uintptr_t parent, const char* title, int min_w, int min_h, int def_w, int def_h,
                       bool resizable, bool ontop, uint64_t transient_id)
{
	NkView* v = new NkView;
	v->display = XOpenDisplay(nullptr);
	if (!v->display) {
		delete v;
		return nullptr;
	}
	Display* d = v->display;
	const int screen = DefaultScreen(d);
	GLXFBConfig config = choose_config(d, screen);
	XVisualInfo* vi = config ? glXGetVisualFromFBConfig(d, config) : nullptr;
	if (!vi) {
		XCloseDisplay(d);
		delete v;
		return nullptr;
	}
	// One bad dimension replaces both: a default of 400 x 0 with a minimum of 200 x 100 gives 200
	// x 100, not 400 x 100.
	if (def_w <= 0 || def_h <= 0) {
		def_w = min_w;
		def_h = min_h;
	}
	v->width = def_w;
	v->height = def_h;
	v->embedded = parent != 0;
	v->resizable = resizable;
	const Window root = RootWindow(d, screen);
	const Window xparent = parent ? (Window)parent : root;
	// A window needs a colormap made for its own visual, and the GLX visual may differ from the
	// parent's.
	v->cmap = XCreateColormap(d, root, vi->visual, AllocNone);
	XSetWindowAttributes attr;
	memset(&attr, 0, sizeof attr);
	attr.colormap = v->cmap;
	// An explicit border pixel is required even with a zero-width border. The default copies the
	// parent's border, which fails with BadMatch when the depths differ.
	attr.border_pixel = 0;
	attr.background_pixel = 0;
	// StructureNotifyMask is what delivers the ConfigureNotify and MapNotify events handled below.
	// No key events are selected.
	attr.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
	                  EnterWindowMask | LeaveWindowMask;
	v->win = XCreateWindow(d, xparent, 0, 0, (unsigned)def_w, (unsigned)def_h, 0, vi->depth, InputOutput, vi->visual,
	                       CWColormap | CWBorderPixel | CWBackPixel | CWEventMask, &attr);
	v->ctx = glXCreateNewContext(d, config, GLX_RGBA_TYPE, nullptr, True);
	XFree(vi);
	if (!v->win || !v->ctx) {
		if (v->ctx)
			glXDestroyContext(d, v->ctx);
		if (v->win)
			XDestroyWindow(d, v->win);
		XFreeColormap(d, v->cmap);
		XCloseDisplay(d);
		delete v;
		return nullptr;
	}
	set_size_hints(v, min_w, min_h, def_w, def_h);
	if (title)
		XStoreName(d, v->win, title);
	if (!parent) {
		v->wm_delete = XInternAtom(d, "WM_DELETE_WINDOW", False);
		XSetWMProtocols(d, v->win, &v->wm_delete, 1);
		if (transient_id)
			XSetTransientForHint(d, v->win, (Window)transient_id);
		// The state property is written before the window is mapped, because window managers read
		// it at that moment.
		if (ontop) {
			Atom state = XInternAtom(d, "_NET_WM_STATE", False);
			Atom above = XInternAtom(d, "_NET_WM_STATE_ABOVE", False);
			XChangeProperty(d, v->win, state, XA_ATOM, 32, PropModeReplace, (unsigned char*)&above, 1);
		}
	}
	// An embedded view is shown at once; a window of its own as well unless
	// its host shows and hides it (the glue decides by calling show/hide).
	XMapRaised(d, v->win);
	v->mapped = true;
	XFlush(d);
	v->redisplay = true;
	// Both flags start set, so the first process-events call sets the viewport and calls the
	// reshape callback before drawing.
	v->resized = true;
	return v;
}

void nk_view_destroy(NkView* v)
{
	if (!v)
		return;
	// The context is released before it is destroyed, and the display is closed last because every
	// other call here goes through it.
	glXMakeCurrent(v->display, None, nullptr);
	glXDestroyContext(v->display, v->ctx);
	XDestroyWindow(v->display, v->win);
	XFreeColormap(v->display, v->cmap);
	XCloseDisplay(v->display);
	delete v;
}

void nk_view_set_handle(NkView* v, void* h) { v->handle = h; }
void* nk_view_get_handle(NkView* v) { return v->handle; }
void nk_view_set_display_func(NkView* v, NkDisplayFunc f) { v->display_func = f; }
void nk_view_set_reshape_func(NkView* v, NkReshapeFunc f) { v->reshape_func = f; }
void nk_view_set_resize_query_func(NkView* v, NkResizeQueryFunc f) { v->resize_query_func = f; }
void nk_view_set_enter_leave_func(NkView* v, NkEnterLeaveFunc f) { v->enter_leave_func = f; }
void nk_view_set_close_func(NkView* v, NkCloseFunc f) { v->close_func = f; }
void nk_view_set_motion_func(NkView* v, NkMotionFunc f) { v->motion_func = f; }
void nk_view_set_mouse_func(NkView* v, NkMouseFunc f) { v->mouse_func = f; }
void nk_view_set_scroll_func(NkView* v, NkScrollFunc f) { v->scroll_func = f; }
uintptr_t nk_view_native_window(NkView* v) { return (uintptr_t)v->win; }
int nk_view_modifiers(NkView* v) { return v->mods; }
float nk_view_backing_scale(NkView*) { return 1.f; }
void nk_view_post_redisplay(NkView* v) { v->redisplay = true; }

void nk_view_get_size(NkView* v, int* w, int* h)
{
	*w = v->width;
	*h = v->height;
}

void nk_view_show(NkView* v)
{
	if (v->mapped)
		return;
	XMapRaised(v->display, v->win);
	XFlush(v->display);
	v->mapped = true;
	v->redisplay = true;
}

void nk_view_hide(NkView* v)
{
	if (!v->mapped)
		return;
	XUnmapWindow(v->display, v->win);
	XFlush(v->display);
	v->mapped = false;
}

void nk_view_update_constraints(NkView* v, int min_w, int min_h, bool keep_aspect)
{
	if (v->embedded)
		return;
	XSizeHints hints;
	memset(&hints, 0, sizeof hints);
	hints.flags = PMinSize;
	hints.min_width = min_w;
	hints.min_height = min_h;
	if (keep_aspect && min_w > 0 && min_h > 0) {
		hints.flags |= PAspect;
		hints.min_aspect.x = hints.max_aspect.x = min_w;
		hints.min_aspect.y = hints.max_aspect.y = min_h;
	}
	XSetWMNormalHints(v->display, v->win, &hints);
	XFlush(v->display);
}

void nk_view_post_resize(NkView* v)
{
	// The query starts from the current size, so without a callback the size stays as it is and
	// the hints are still renewed.
	int w = v->width, h = v->height, set_hints = 1;
	if (v->resize_query_func)
		v->resize_query_func(v, &w, &h, &set_hints);
	if (w <= 0 || h <= 0)
		return;
	if (set_hints && !v->embedded)
		set_size_hints(v, w, h, w, h);
	XResizeWindow(v->display, v->win, (unsigned)w, (unsigned)h);
	XFlush(v->display);
	// Reshape now rather than waiting for the server: an embedded window's
	// parent may keep it at its size and send no ConfigureNotify at all.
	v->width = w;
	// With the new size already stored, a ConfigureNotify that confirms it changes nothing, while
	// one reporting another size triggers a further reshape.
	v->height = h;
	v->resized = true;
	v->redisplay = true;
}

bool nk_view_enter_context(NkView* v) { return v && glXMakeCurrent(v->display, v->win, v->ctx); }

void nk_view_leave_context(NkView* v)
{
	if (v)
		glXMakeCurrent(v->display, None, nullptr);
}

static void handle_event(NkView* v, XEvent* ev)
{
	switch (ev->type) {
	case ConfigureNotify:
		if (ev->xconfigure.width != v->width || ev->xconfigure.height != v->height) {
			v->width = ev->xconfigure.width;
			v->height = ev->xconfigure.height;
			v->resized = true;
			v->redisplay = true;
		}
		break;
	case MapNotify:
		v->redisplay = true;
		break;
	case Expose:
		// The count tells how many Expose events are still to follow, so a burst of them asks for
		// one redraw, at the last.
		if (ev->xexpose.count == 0)
			v->redisplay = true;
		break;
	case MotionNotify:
		v->mods = modifiers_of(ev->xmotion.state);
		if (v->motion_func)
			v->motion_func(v, ev->xmotion.x, ev->xmotion.y);
		break;
	case ButtonPress:
	case ButtonRelease: {
		const bool press = ev->type == ButtonPress;
		v->mods = modifiers_of(ev->xbutton.state);
		const unsigned b = ev->xbutton.button;
		// X reports wheel steps as buttons 4 to 7. Each press becomes one scroll step: button 4
		// gives dy = 1, button 6 gives dx = -1. The matching releases are swallowed, so the mouse
		// callback never sees these buttons.
		if (b >= 4 && b <= 7) {
			if (press && v->scroll_func) {
				const float dx = b == 6 ? -1.f : b == 7 ? 1.f : 0.f;
				const float dy = b == 4 ? 1.f : b == 5 ? -1.f : 0.f;
				v->scroll_func(v, ev->xbutton.x, ev->xbutton.y, dx, dy);
			}
			break;
		}
		if (v->mouse_func)
			v->mouse_func(v, (int)b, press, ev->xbutton.x, ev->xbutton.y);
		break;
	}
	case EnterNotify:
	case LeaveNotify:
		v->mods = modifiers_of(ev->xcrossing.state);
		if (v->enter_leave_func)
			v->enter_leave_func(v, ev->type == EnterNotify);
		break;
	case ClientMessage:
		// wm_delete stays 0 for an embedded view, so only a top-level window reports a close. The
		// window itself stays open; acting on the request is left to the callback.
		if (v->wm_delete && (Atom)ev->xclient.data.l[0] == v->wm_delete && v->close_func)
			v->close_func(v);
		break;
	default:
		break;
	}
}

void nk_view_process_events(NkView* v)
{
	// XPending doesn't wait for events, so this call returns to the host once the queue is empty.
	while (XPending(v->display) > 0) {
		XEvent ev;
		XNextEvent(v->display, &ev);
		handle_event(v, &ev);
	}
	// A redraw requested while the view is hidden keeps its flag and is drawn after the next show.
	if (!v->redisplay || !v->mapped)
		return;
	if (!glXMakeCurrent(v->display, v->win, v->ctx))
		return;
	// Cleared before the callbacks run, so a display callback that posts another redisplay gets
	// its frame on the next call.
	v->redisplay = false;
	if (v->resized) {
		v->resized = false;
		glViewport(0, 0, v->width, v->height);
		if (v->reshape_func)
			v->reshape_func(v, v->width, v->height);
	}
	if (v->display_func)
		v->display_func(v);
	glFlush();
	glXSwapBuffers(v->display, v->win);
	// Leaves no GL context current on the host's thread between frames.
	glXMakeCurrent(v->display, None, nullptr);
}
