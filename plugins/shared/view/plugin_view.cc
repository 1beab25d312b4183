// X11/GLX implementation of the plug-in GUIs' window layer (see plugin_view.h).
#include "view/plugin_view.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstring>
#include <ctime>

// One window with its own X connection and GL context, owned by the caller from plugin_view_create
// to plugin_view_destroy. Event handling mostly sets flags here, and plugin_view_process_events
// turns them into at most one reshape and one frame per call. Each callback may stay null.
struct PluginView {
	void* handle = nullptr;
	PluginViewDisplayFunc display_func = nullptr;
	PluginViewReshapeFunc reshape_func = nullptr;
	PluginViewResizeQueryFunc resize_query_func = nullptr;
	PluginViewEnterLeaveFunc enter_leave_func = nullptr;
	PluginViewCloseFunc close_func = nullptr;
	PluginViewMotionFunc motion_func = nullptr;
	PluginViewMouseFunc mouse_func = nullptr;
	PluginViewScrollFunc scroll_func = nullptr;
	PluginViewKeyboardFunc keyboard_func = nullptr;
	PluginViewSpecialFunc special_func = nullptr;

	Display* display = nullptr;
	Window win = 0;
	Colormap cmap = 0;
	GLXContext ctx = nullptr;
	// Stays 0 for an embedded window, which then ignores close messages.
	Atom wm_delete = 0;
	// The sample count that was asked for when the configuration was found, 0 without
	// multisampling.
	int samples = 0;
	bool embedded = false;
	bool resizable = true;
	bool column_motion = false;

	// The size last reported by the server or set by plugin_view_post_resize, whichever came
	// later.
	int width = 0, height = 0;
	int mods = 0;
	// A frame is due. It is one flag and not a count, so several requests between two event calls
	// give one frame. It survives while the view is hidden.
	bool redisplay = false;
	// The size changed since the last reshape. The reshape waits for the next frame, because it
	// needs the GL context to be current.
	bool resized = false;
	// Whether the view asked to be shown, set when the request is sent and not when the server
	// confirms it.
	bool mapped = false;
	// The window was destroyed by someone else (another client, or its
	// parent going first): nothing may be asked of it or drawn into it again.
	bool gone = false;
	// The view's X connection is broken (the server closed it: its client was
	// killed, as xkill does): nothing more may be sent or read on it.
	bool lost = false;
	uint32_t event_time = 0;
	// The pointer position of the last motion or non-wheel button event, from which a drag counts
	// the columns it crossed.
	int last_x = 0, last_y = 0;
	bool left_held = false;
};

namespace {

// Widened to 64 bits before the multiplication; the result is cut to 32 bits and so wraps after
// about 49.7 days. For example, 5 s and 250000000 ns give 5250.
uint32_t monotonic_ms()
{
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return (uint32_t)((uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u);
}

// Events sent by other clients may carry no time (CurrentTime), and the local clock then stands
// in. The result stays in 0 to 499999, so a later event can have a smaller time: 499990 may be
// followed by 5.
void stamp(PluginView* v, Time t)
{
	const uint32_t ms = t != CurrentTime ? (uint32_t)t : monotonic_ms();
	v->event_time = ms % 500000u;
}

// X gives the state from just before the event, so the press of Shift itself doesn't yet report
// Shift.
int modifiers_of(unsigned state)
{
	return ((state & ShiftMask) ? PLUGIN_VIEW_MOD_SHIFT : 0) | ((state & ControlMask) ? PLUGIN_VIEW_MOD_CTRL : 0) |
	       ((state & Mod1Mask) ? PLUGIN_VIEW_MOD_ALT : 0) | ((state & Mod4Mask) ? PLUGIN_VIEW_MOD_SUPER : 0);
}

// The first frame buffer configuration of the preferred kind the server has;
// *samples tells its multisampling. An alpha size and sample counts of 0 ask
// for nothing (the defaults of glXChooseFBConfig).
GLXFBConfig choose_config(Display* d, int screen, bool multisample, int* samples)
{
	static const int rich_depths[] = {32, 24, 16}, plain_depths[] = {24, 16, 0};
	static const int rich_samples[] = {4, 0}, plain_samples[] = {0};
	const int* depths = multisample ? rich_depths : plain_depths;
	const int* counts = multisample ? rich_samples : plain_samples;
	const unsigned n_counts = multisample ? 2 : 1;
	const int alpha = multisample ? 8 : 0;
	// Sample counts are the outer loop, so multisampling outranks depth: 4 samples with a 16-bit
	// depth buffer win over no multisampling with 32 bits. If no combination fits, the result is
	// nullptr and *samples is untouched.
	for (unsigned s = 0; s < n_counts; ++s) {
		for (unsigned z = 0; z < 3; ++z) {
			int attrs[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
			               GLX_DOUBLEBUFFER, True, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
			               GLX_ALPHA_SIZE, alpha, GLX_DEPTH_SIZE, depths[z], GLX_SAMPLE_BUFFERS, counts[s] ? 1 : 0,
			               GLX_SAMPLES, counts[s], None};
			int n = 0;
			GLXFBConfig* configs = glXChooseFBConfig(d, screen, attrs, &n);
			if (configs && n > 0) {
				GLXFBConfig c = configs[0];
				// Frees the array only; the configuration handle taken from it stays valid.
				XFree(configs);
				*samples = counts[s];
				return c;
			}
			if (configs)
				XFree(configs);
		}
	}
	return nullptr;
}

// Needs the window to exist and v->resizable to be set. A resizable 200x100 window with a minimum
// of 100x50 gets that minimum and a 200:100 aspect; with a minimum equal in width to the default,
// it gets no aspect.
void set_size_hints(PluginView* v, int min_w, int min_h, int def_w, int def_h)
{
	XSizeHints hints;
	std::memset(&hints, 0, sizeof hints);
	hints.flags = PSize | PBaseSize;
	hints.width = hints.base_width = def_w;
	hints.height = hints.base_height = def_h;
	if (min_w > 0 || min_h > 0) {
		hints.flags |= PMinSize;
		hints.min_width = min_w;
		hints.min_height = min_h;
	}
	// Equal minimum and maximum are how a window manager is told that a window can't be resized.
	// This overrides the minimum set above.
	if (!v->resizable) {
		hints.flags |= PMinSize | PMaxSize;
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

// Returns 0 for ordinary keys, which handle_key takes as "try it as text". Left and right modifier
// keys give the same result.
PluginViewKey special_key(KeySym sym)
{
	switch (sym) {
	case XK_F1: return PLUGIN_VIEW_KEY_F1;
	case XK_F2: return PLUGIN_VIEW_KEY_F2;
	case XK_F3: return PLUGIN_VIEW_KEY_F3;
	case XK_F4: return PLUGIN_VIEW_KEY_F4;
	case XK_F5: return PLUGIN_VIEW_KEY_F5;
	case XK_F6: return PLUGIN_VIEW_KEY_F6;
	case XK_F7: return PLUGIN_VIEW_KEY_F7;
	case XK_F8: return PLUGIN_VIEW_KEY_F8;
	case XK_F9: return PLUGIN_VIEW_KEY_F9;
	case XK_F10: return PLUGIN_VIEW_KEY_F10;
	case XK_F11: return PLUGIN_VIEW_KEY_F11;
	case XK_F12: return PLUGIN_VIEW_KEY_F12;
	case XK_Left: return PLUGIN_VIEW_KEY_LEFT;
	case XK_Up: return PLUGIN_VIEW_KEY_UP;
	case XK_Right: return PLUGIN_VIEW_KEY_RIGHT;
	case XK_Down: return PLUGIN_VIEW_KEY_DOWN;
	case XK_Page_Up: return PLUGIN_VIEW_KEY_PAGE_UP;
	case XK_Page_Down: return PLUGIN_VIEW_KEY_PAGE_DOWN;
	case XK_Home: return PLUGIN_VIEW_KEY_HOME;
	case XK_End: return PLUGIN_VIEW_KEY_END;
	case XK_Insert: return PLUGIN_VIEW_KEY_INSERT;
	case XK_Shift_L: case XK_Shift_R: return PLUGIN_VIEW_KEY_SHIFT;
	case XK_Control_L: case XK_Control_R: return PLUGIN_VIEW_KEY_CTRL;
	case XK_Alt_L: case XK_Alt_R: return PLUGIN_VIEW_KEY_ALT;
	case XK_Super_L: case XK_Super_R: return PLUGIN_VIEW_KEY_SUPER;
	default: return (PluginViewKey)0;
	}
}

// Must run before last_x is updated, as it starts from the previous position.
void dispatch_motion(PluginView* v, int x, int y)
{
	if (!v->motion_func)
		return;
	if (v->column_motion && v->left_held && x != v->last_x) {
		// One event per pixel column crossed, each with the current y.
		const int step = x > v->last_x ? 1 : -1;
		// The start column was reported earlier and the end column follows after the loop: going
		// from 10 to 15 this reports 11 to 14, and from 15 to 12 it reports 14 and 13.
		for (int cx = v->last_x + step; cx != x; cx += step)
			v->motion_func(v, cx, y);
	}
	v->motion_func(v, x, y);
}

void handle_key(PluginView* v, XEvent* ev)
{
	const bool press = ev->type == KeyPress;
	v->mods = modifiers_of(ev->xkey.state);
	stamp(v, ev->xkey.time);
	KeySym sym = 0;
	char str[8] = {0};
	// Room for a terminating zero is kept in str. The text already reflects the modifiers held,
	// such as Shift giving a capital letter.
	const int n = XLookupString(&ev->xkey, str, sizeof str - 1, &sym, nullptr);
	const PluginViewKey special = special_key(sym);
	// A special key stays special even if nobody listens for it; it isn't passed on as text.
	if (special) {
		if (v->special_func)
			v->special_func(v, press, special);
	} else if (n > 0 && v->keyboard_func) {
		// Goes through unsigned char so that bytes above 127 don't turn negative: 0xE9 arrives as
		// 233. Only the first byte is passed on.
		v->keyboard_func(v, press, (uint32_t)(unsigned char)str[0]);
	}
}

// Modifiers and time are stored before a callback runs, so the callback can ask for them. The
// caller keeps using the view afterwards, so a callback must not destroy it.
void handle_event(PluginView* v, XEvent* ev)
{
	switch (ev->type) {
	case ConfigureNotify:
		// Moves without a change of size are ignored, as is the server's echo of a size
		// plugin_view_post_resize has already taken over.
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
	case DestroyNotify:
		if (ev->xdestroywindow.window == v->win) {
			v->gone = true;
			v->mapped = false;
			v->redisplay = false;
		}
		break;
	case Expose:
		// The server splits an exposed area into several events and counts down; the last one,
		// with 0, triggers the redraw.
		if (ev->xexpose.count == 0)
			v->redisplay = true;
		break;
	case MotionNotify:
		v->mods = modifiers_of(ev->xmotion.state);
		stamp(v, ev->xmotion.time);
		// Taken afresh from each motion event, so a release the view didn't see can't leave the
		// button stuck.
		v->left_held = (ev->xmotion.state & Button1Mask) != 0;
		dispatch_motion(v, ev->xmotion.x, ev->xmotion.y);
		v->last_x = ev->xmotion.x;
		v->last_y = ev->xmotion.y;
		break;
	case ButtonPress:
	case ButtonRelease: {
		const bool press = ev->type == ButtonPress;
		v->mods = modifiers_of(ev->xbutton.state);
		stamp(v, ev->xbutton.time);
		const unsigned b = ev->xbutton.button;
		// Wheel steps: the press scrolls, and the release is swallowed. Leaving here keeps last_x
		// as it was, so a wheel step during a drag doesn't skip columns.
		if (b >= 4 && b <= 7) {
			if (press && v->scroll_func) {
				// Button 4 gives dy 1 and 5 gives -1; button 6 gives dx -1 and 7 gives 1.
				const float dx = b == 6 ? -1.f : b == 7 ? 1.f : 0.f;
				const float dy = b == 4 ? 1.f : b == 5 ? -1.f : 0.f;
				v->scroll_func(v, ev->xbutton.x, ev->xbutton.y, dx, dy);
			}
			break;
		}
		// Taken from the event type, not from the state, which on a release still shows the button
		// as held.
		if (b == 1)
			v->left_held = press;
		// A drag counts its columns from the point of the press.
		v->last_x = ev->xbutton.x;
		v->last_y = ev->xbutton.y;
		if (v->mouse_func)
			v->mouse_func(v, (int)b, press, ev->xbutton.x, ev->xbutton.y);
		break;
	}
	case KeyPress:
	case KeyRelease:
		handle_key(v, ev);
		break;
	case EnterNotify:
	case LeaveNotify:
		v->mods = modifiers_of(ev->xcrossing.state);
		if (v->enter_leave_func)
			v->enter_leave_func(v, ev->type == EnterNotify);
		break;
	case ClientMessage:
		// The view doesn't close itself; it passes the window manager's wish on to its owner.
		if (v->wm_delete && (Atom)ev->xclient.data.l[0] == v->wm_delete && v->close_func)
			v->close_func(v);
		break;
	default:
		break;
	}
}

// Xlib ends the process after an IO error unless the connection has an exit
// handler that returns: the view's connection is its own, and its host goes on.
void connection_lost(Display*, void* data)
{
	PluginView* v = static_cast<PluginView*>(data);
	v->lost = true;
	v->gone = true;
	v->mapped = false;
	v->redisplay = false;
}

// Called by plugin_view_destroy and by a creation that failed halfway, hence the tests of each
// resource. The display is closed last, as the other calls need it.
void free_view(PluginView* v)
{
	if (v->lost) {
		// The GL library would wait for replies that never come; the context
		// goes with the connection's own data when it is closed.
		XCloseDisplay(v->display);
		delete v;
		return;
	}
	if (v->ctx)
		glXDestroyContext(v->display, v->ctx);
	// Destroying a window that is already gone would raise a BadWindow error. The colormap is a
	// resource of its own and still has to be freed.
	if (v->win && !v->gone)
		XDestroyWindow(v->display, v->win);
	if (v->cmap)
		XFreeColormap(v->display, v->cmap);
	XCloseDisplay(v->display);
	delete v;
}

} // namespace

PluginView* plugin_view_create(uintptr_t parent, const PluginViewOptions* o)
{
	PluginView* v = new PluginView;
	v->display = XOpenDisplay(nullptr);
	if (!v->display) {
		delete v;
		return nullptr;
	}
	Display* d = v->display;
	// Set before any further request, so that a break during creation is caught too.
	XSetIOErrorExitHandler(d, connection_lost, v);
	const int screen = DefaultScreen(d);
	GLXFBConfig config = choose_config(d, screen, o->multisample, &v->samples);
	// Without a visual no window can be made that GL could draw into, so creation fails with
	// nullptr.
	XVisualInfo* vi = config ? glXGetVisualFromFBConfig(d, config) : nullptr;
	if (!vi) {
		XCloseDisplay(d);
		delete v;
		return nullptr;
	}
	int def_w = o->width, def_h = o->height;
	// One missing dimension is enough to take both from the minimum, so width and height always
	// come from the same pair.
	if (def_w <= 0 || def_h <= 0) {
		def_w = o->min_width;
		def_h = o->min_height;
	}
	v->width = def_w;
	v->height = def_h;
	v->embedded = parent != 0;
	v->resizable = o->resizable;
	v->column_motion = o->column_motion;
	const Window root = RootWindow(d, screen);
	const Window xparent = parent ? (Window)parent : root;
	// The visual may differ from the parent's. X then refuses to let the window inherit colormap
	// and border (BadMatch), so both are set explicitly.
	v->cmap = XCreateColormap(d, root, vi->visual, AllocNone);
	XSetWindowAttributes attr;
	std::memset(&attr, 0, sizeof attr);
	attr.colormap = v->cmap;
	attr.border_pixel = 0;
	attr.background_pixel = 0;
	attr.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
	                  EnterWindowMask | LeaveWindowMask;
	// Unselected key events pass on to the parent window, so an embedded view without this leaves
	// the keyboard to its host.
	if (o->keyboard)
		attr.event_mask |= KeyPressMask | KeyReleaseMask;
	v->win = XCreateWindow(d, xparent, 0, 0, (unsigned)def_w, (unsigned)def_h, 0, vi->depth, InputOutput, vi->visual,
	                       CWColormap | CWBorderPixel | CWBackPixel | CWEventMask, &attr);
	v->ctx = glXCreateNewContext(d, config, GLX_RGBA_TYPE, nullptr, True);
	XFree(vi);
	if (!v->win || !v->ctx) {
		free_view(v);
		return nullptr;
	}
	// Set before the window is mapped, so the window manager knows the limits when it first places
	// it.
	set_size_hints(v, o->min_width, o->min_height, def_w, def_h);
	if (o->title)
		XStoreName(d, v->win, o->title);
	// Close message, transient parent and stacking concern the window manager, which doesn't
	// manage an embedded window.
	if (!parent) {
		v->wm_delete = XInternAtom(d, "WM_DELETE_WINDOW", False);
		XSetWMProtocols(d, v->win, &v->wm_delete, 1);
		if (o->transient_for)
			XSetTransientForHint(d, v->win, (Window)o->transient_for);
		if (o->keep_on_top) {
			Atom state = XInternAtom(d, "_NET_WM_STATE", False);
			Atom above = XInternAtom(d, "_NET_WM_STATE_ABOVE", False);
			// Written directly because the window isn't mapped yet: the window manager reads the
			// initial state from this property when it maps the window.
			XChangeProperty(d, v->win, state, XA_ATOM, 32, PropModeReplace, (unsigned char*)&above, 1);
		}
	}
	// Shown at once; a window of its own that its host shows and hides is
	// hidden again by the caller.
	XMapRaised(d, v->win);
	v->mapped = true;
	XFlush(d);
	// Both flags make the first event call reshape and draw without waiting for an event.
	v->redisplay = true;
	v->resized = true;
	return v;
}

void plugin_view_destroy(PluginView* v)
{
	if (!v)
		return;
	// Lets go of the context first, as destroying one that is still current would be put off until
	// it is released.
	if (!v->lost)
		glXMakeCurrent(v->display, None, nullptr);
	free_view(v);
}

void plugin_view_set_handle(PluginView* v, void* h) { v->handle = h; }
void* plugin_view_get_handle(PluginView* v) { return v->handle; }
void plugin_view_set_display_func(PluginView* v, PluginViewDisplayFunc f) { v->display_func = f; }
void plugin_view_set_reshape_func(PluginView* v, PluginViewReshapeFunc f) { v->reshape_func = f; }
void plugin_view_set_resize_query_func(PluginView* v, PluginViewResizeQueryFunc f) { v->resize_query_func = f; }
void plugin_view_set_enter_leave_func(PluginView* v, PluginViewEnterLeaveFunc f) { v->enter_leave_func = f; }
void plugin_view_set_close_func(PluginView* v, PluginViewCloseFunc f) { v->close_func = f; }
void plugin_view_set_motion_func(PluginView* v, PluginViewMotionFunc f) { v->motion_func = f; }
void plugin_view_set_mouse_func(PluginView* v, PluginViewMouseFunc f) { v->mouse_func = f; }
void plugin_view_set_scroll_func(PluginView* v, PluginViewScrollFunc f) { v->scroll_func = f; }
void plugin_view_set_keyboard_func(PluginView* v, PluginViewKeyboardFunc f) { v->keyboard_func = f; }
void plugin_view_set_special_func(PluginView* v, PluginViewSpecialFunc f) { v->special_func = f; }
// Keeps returning the old id after the window is gone.
uintptr_t plugin_view_native_window(PluginView* v) { return (uintptr_t)v->win; }
int plugin_view_modifiers(PluginView* v) { return v->mods; }
uint32_t plugin_view_event_time(PluginView* v) { return v->event_time; }
float plugin_view_backing_scale(PluginView*) { return 1.f; }
int plugin_view_samples(PluginView* v) { return v->samples; }
// Sends nothing to the server, so it may be called in any state, also from the display callback to
// ask for the next frame.
void plugin_view_post_redisplay(PluginView* v) { v->redisplay = true; }

void plugin_view_get_size(PluginView* v, int* w, int* h)
{
	*w = v->width;
	*h = v->height;
}

// The redraw is requested here, so a view that was hidden shows current content.
void plugin_view_show(PluginView* v)
{
	if (v->mapped || v->gone)
		return;
	XMapRaised(v->display, v->win);
	XFlush(v->display);
	v->mapped = true;
	v->redisplay = true;
}

void plugin_view_hide(PluginView* v)
{
	// Covers a lost window or connection as well, since both clear mapped.
	if (!v->mapped)
		return;
	XUnmapWindow(v->display, v->win);
	XFlush(v->display);
	v->mapped = false;
}

// Replaces the whole set of hints, so an earlier base or maximum size no longer holds. With
// keep_aspect the minimum also gives the ratio: 300x150 asks for 2:1.
void plugin_view_update_constraints(PluginView* v, int min_w, int min_h, bool keep_aspect)
{
	if (v->embedded || v->gone)
		return;
	XSizeHints hints;
	std::memset(&hints, 0, sizeof hints);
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

void plugin_view_post_resize(PluginView* v)
{
	// The query starts from the current size and may leave it as it is. It is asked even if the
	// window is gone, but then nothing is sent; a width or height of 0 or less cancels the resize.
	int w = v->width, h = v->height, set_hints = 1;
	if (v->resize_query_func)
		v->resize_query_func(v, &w, &h, &set_hints);
	if (w <= 0 || h <= 0 || v->gone)
		return;
	if (set_hints && !v->embedded)
		set_size_hints(v, w, h, w, h);
	XResizeWindow(v->display, v->win, (unsigned)w, (unsigned)h);
	XFlush(v->display);
	// Reshape now rather than waiting for the server: an embedded window's
	// parent may keep it at its size and send no ConfigureNotify at all.
	v->width = w;
	v->height = h;
	v->resized = true;
	v->redisplay = true;
}

// Accepts nullptr. A success should be paired with plugin_view_leave_context, or the context stays
// current on the calling thread.
bool plugin_view_enter_context(PluginView* v) { return v && !v->gone && glXMakeCurrent(v->display, v->win, v->ctx); }

void plugin_view_leave_context(PluginView* v)
{
	// Tests lost and not gone: a context can still be current after its window was destroyed, and
	// has to be released.
	if (v && !v->lost)
		glXMakeCurrent(v->display, None, nullptr);
}

// Handles the waiting events without blocking, then draws at most one frame. False means that the
// window or connection is gone, or that the context couldn't be made current; a view that is
// hidden or has nothing to draw returns true.
bool plugin_view_process_events(PluginView* v)
{
	// Checked at each event: the connection may break in XPending itself, and
	// a broken one has nothing to read (XNextEvent would not return).
	while (!v->lost && XPending(v->display) > 0) {
		XEvent ev;
		XNextEvent(v->display, &ev);
		handle_event(v, &ev);
	}
	// A GL context made current on a window that is gone leaves the software
	// renderer sizing its buffers from a geometry request that failed.
	if (v->gone)
		return false;
	// A request made while hidden stays pending for the next show.
	if (!v->redisplay || !v->mapped)
		return true;
	if (!glXMakeCurrent(v->display, v->win, v->ctx))
		return false;
	// Cleared first: a display function may ask for the next frame at once.
	v->redisplay = false;
	// However many size changes came in, there is one reshape with the final size, just before the
	// frame that needs it.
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
	// Released after each frame, so this view's context isn't left current for other GL code on
	// the same thread.
	glXMakeCurrent(v->display, None, nullptr);
	return true;
}
