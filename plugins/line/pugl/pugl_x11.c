/* X11/GLX implementation of the line's window layer (see pugl.h). */
#include "pugl/pugl.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <stdlib.h>
#include <string.h>
#include <time.h>

/* State of one view. It starts zeroed, so every callback is NULL until set and is tested before it
   is called. */
struct PuglViewImpl {
	PuglHandle handle;
	PuglCloseFunc closeFunc;
	PuglDisplayFunc displayFunc;
	PuglKeyboardFunc keyboardFunc;
	PuglMotionFunc motionFunc;
	PuglMouseFunc mouseFunc;
	PuglReshapeFunc reshapeFunc;
	PuglScrollFunc scrollFunc;
	PuglSpecialFunc specialFunc;

	Display* display;
	Window win;
	Colormap cmap;
	GLXContext ctx;
	Atom wm_delete;
	int samples;

	int width, height;
	int mods;
	/* Marks a frame as due. Events and puglPostRedisplay only set it; drawing happens in
	   puglProcessEvents. */
	bool redisplay;
	bool ignoreKeyRepeat;
	/* Holds back the viewport change and reshapeFunc until the GL context is current. */
	bool resized;
	uint32_t event_time;
	/* Previous pointer position, from which dispatch_motion works out the columns crossed. */
	int last_x, last_y;
	bool left_held;
};

static uint32_t monotonic_ms(void)
{
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return (uint32_t)((uint64_t)ts.tv_sec * 1000u + (uint64_t)ts.tv_nsec / 1000000u);
}

/* Uses the server's time, or the monotonic clock when the event carries none. 1234567 ms becomes
   234567, so after a wrap a later event can have the smaller stamp. */
static void stamp(PuglView* view, Time t)
{
	const uint32_t ms = t != CurrentTime ? (uint32_t)t : monotonic_ms();
	view->event_time = ms % 500000u;
}

/* Mod1 and Mod4 are taken as Alt and Super, the usual X mapping. X reports the state from just
   before the event, so pressing Shift does not yet show the Shift bit. */
static int modifiers_of(unsigned state)
{
	return ((state & ShiftMask) ? PUGL_MOD_SHIFT : 0) | ((state & ControlMask) ? PUGL_MOD_CTRL : 0) |
	       ((state & Mod1Mask) ? PUGL_MOD_ALT : 0) | ((state & Mod4Mask) ? PUGL_MOD_SUPER : 0);
}

/* The sample count is the outer loop, so 4x multisampling with 16-bit depth is preferred to 32-bit
   depth without multisampling. On failure NULL is returned and *samples is left untouched. */
static GLXFBConfig choose_config(Display* d, int screen, int* samples)
{
	/* Preferred: 8-bit RGBA, 32-bit depth, 4x multisampling; then fall back. */
	static const int depths[] = {32, 24, 16};
	static const int sample_counts[] = {4, 0};
	for (unsigned s = 0; s < sizeof sample_counts / sizeof *sample_counts; ++s) {
		for (unsigned z = 0; z < sizeof depths / sizeof *depths; ++z) {
			int attrs[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE,
			               GLX_RGBA_BIT, GLX_DOUBLEBUFFER, True, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8,
			               GLX_BLUE_SIZE, 8, GLX_ALPHA_SIZE, 8, GLX_DEPTH_SIZE, depths[z],
			               GLX_SAMPLE_BUFFERS, sample_counts[s] ? 1 : 0, GLX_SAMPLES, sample_counts[s], None};
			int n = 0;
			GLXFBConfig* configs = glXChooseFBConfig(d, screen, attrs, &n);
			if (configs && n > 0) {
				GLXFBConfig c = configs[0];
				/* Frees only the returned array; the config handle copied from it stays valid. */
				XFree(configs);
				*samples = sample_counts[s];
				return c;
			}
			/* A list can be non-NULL yet empty, and it still has to be freed before the next
			   attempt. */
			if (configs)
				XFree(configs);
		}
	}
	return NULL;
}

/* Each failure path releases what was acquired so far and returns NULL. On success the window is
   mapped, but nothing is drawn until the first puglProcessEvents. */
PuglView* puglCreate(PuglNativeWindow parent, const char* title, int width, int height, bool resizable)
{
	PuglView* view = (PuglView*)calloc(1, sizeof(PuglView));
	if (!view)
		return NULL;
	view->width = width;
	view->height = height;
	/* Each view opens its own connection, so its event loop takes no events from the host's
	   connection. */
	view->display = XOpenDisplay(NULL);
	if (!view->display) {
		free(view);
		return NULL;
	}
	Display* d = view->display;
	const int screen = DefaultScreen(d);
	GLXFBConfig config = choose_config(d, screen, &view->samples);
	XVisualInfo* vi = config ? glXGetVisualFromFBConfig(d, config) : NULL;
	if (!vi) {
		XCloseDisplay(d);
		free(view);
		return NULL;
	}
	const Window root = RootWindow(d, screen);
	const Window xparent = parent ? (Window)parent : root;
	/* The chosen visual may differ from the parent's, and X then requires a matching colormap and
	   an explicit border pixel. Without them XCreateWindow fails with BadMatch. */
	view->cmap = XCreateColormap(d, root, vi->visual, AllocNone);
	XSetWindowAttributes attr;
	memset(&attr, 0, sizeof attr);
	attr.colormap = view->cmap;
	attr.border_pixel = 0;
	attr.background_pixel = 0;
	attr.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
	                  ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask;
	view->win = XCreateWindow(d, xparent, 0, 0, (unsigned)width, (unsigned)height, 0, vi->depth, InputOutput,
	                          vi->visual, CWColormap | CWBorderPixel | CWBackPixel | CWEventMask, &attr);
	view->ctx = glXCreateNewContext(d, config, GLX_RGBA_TYPE, NULL, True);
	/* Freed only now because window creation needs its depth and visual. */
	XFree(vi);
	if (!view->win || !view->ctx) {
		if (view->ctx)
			glXDestroyContext(d, view->ctx);
		if (view->win)
			XDestroyWindow(d, view->win);
		XFreeColormap(d, view->cmap);
		XCloseDisplay(d);
		free(view);
		return NULL;
	}
	XSizeHints hints;
	memset(&hints, 0, sizeof hints);
	hints.flags = PSize | PBaseSize;
	hints.width = hints.base_width = width;
	hints.height = hints.base_height = height;
	/* Equal minimum and maximum sizes ask the window manager to keep the size fixed. */
	if (!resizable) {
		hints.flags |= PMinSize | PMaxSize;
		hints.min_width = hints.max_width = width;
		hints.min_height = hints.max_height = height;
	}
	XSetNormalHints(d, view->win, &hints);
	if (title)
		XStoreName(d, view->win, title);
	/* Only a top-level window takes part in the close protocol. For an embedded one wm_delete
	   stays 0, which disables the ClientMessage branch in handle_event. */
	if (!parent) {
		view->wm_delete = XInternAtom(d, "WM_DELETE_WINDOW", False);
		XSetWMProtocols(d, view->win, &view->wm_delete, 1);
	}
	XMapRaised(d, view->win);
	XFlush(d);
	/* Setting both flags makes the first puglProcessEvents set the viewport, call reshapeFunc and
	   draw, even if no event has arrived. */
	view->redisplay = true;
	view->resized = true;
	return view;
}

void puglSetHandle(PuglView* view, PuglHandle handle) { view->handle = handle; }
PuglHandle puglGetHandle(PuglView* view) { return view->handle; }
int puglGetModifiers(PuglView* view) { return view->mods; }
void puglIgnoreKeyRepeat(PuglView* view, bool ignore) { view->ignoreKeyRepeat = ignore; }
void puglSetCloseFunc(PuglView* view, PuglCloseFunc f) { view->closeFunc = f; }
void puglSetDisplayFunc(PuglView* view, PuglDisplayFunc f) { view->displayFunc = f; }
void puglSetKeyboardFunc(PuglView* view, PuglKeyboardFunc f) { view->keyboardFunc = f; }
void puglSetMotionFunc(PuglView* view, PuglMotionFunc f) { view->motionFunc = f; }
void puglSetMouseFunc(PuglView* view, PuglMouseFunc f) { view->mouseFunc = f; }
void puglSetScrollFunc(PuglView* view, PuglScrollFunc f) { view->scrollFunc = f; }
void puglSetSpecialFunc(PuglView* view, PuglSpecialFunc f) { view->specialFunc = f; }
void puglSetReshapeFunc(PuglView* view, PuglReshapeFunc f) { view->reshapeFunc = f; }
uint32_t puglGetEventTime(PuglView* view) { return view->event_time; }
int puglGetSamples(PuglView* view) { return view->samples; }
PuglNativeWindow puglGetNativeWindow(PuglView* view) { return (PuglNativeWindow)view->win; }
void puglPostRedisplay(PuglView* view) { view->redisplay = true; }

void puglGetSize(PuglView* view, int* width, int* height)
{
	*width = view->width;
	*height = view->height;
}

/* Pair each success with puglLeaveContext. A NULL view gives false. */
bool puglEnterContext(PuglView* view)
{
	return view && glXMakeCurrent(view->display, view->win, view->ctx);
}

void puglLeaveContext(PuglView* view)
{
	if (view)
		glXMakeCurrent(view->display, None, NULL);
}

/* Returns 0 for keys without a PuglKey. The enum starts at 1, so handle_event can use the result
   as a test. */
static PuglKey special_key(KeySym sym)
{
	switch (sym) {
	case XK_F1: return PUGL_KEY_F1;
	case XK_F2: return PUGL_KEY_F2;
	case XK_F3: return PUGL_KEY_F3;
	case XK_F4: return PUGL_KEY_F4;
	case XK_F5: return PUGL_KEY_F5;
	case XK_F6: return PUGL_KEY_F6;
	case XK_F7: return PUGL_KEY_F7;
	case XK_F8: return PUGL_KEY_F8;
	case XK_F9: return PUGL_KEY_F9;
	case XK_F10: return PUGL_KEY_F10;
	case XK_F11: return PUGL_KEY_F11;
	case XK_F12: return PUGL_KEY_F12;
	case XK_Left: return PUGL_KEY_LEFT;
	case XK_Up: return PUGL_KEY_UP;
	case XK_Right: return PUGL_KEY_RIGHT;
	case XK_Down: return PUGL_KEY_DOWN;
	case XK_Page_Up: return PUGL_KEY_PAGE_UP;
	case XK_Page_Down: return PUGL_KEY_PAGE_DOWN;
	case XK_Home: return PUGL_KEY_HOME;
	case XK_End: return PUGL_KEY_END;
	case XK_Insert: return PUGL_KEY_INSERT;
	case XK_Shift_L: case XK_Shift_R: return PUGL_KEY_SHIFT;
	case XK_Control_L: case XK_Control_R: return PUGL_KEY_CTRL;
	case XK_Alt_L: case XK_Alt_R: return PUGL_KEY_ALT;
	case XK_Super_L: case XK_Super_R: return PUGL_KEY_SUPER;
	default: return (PuglKey)0;
	}
}

/* While the left button is held, moving from x = 10 to 13 reports 11, 12 and 13; moving back
   reports 12, 11 and 10. Fast drags therefore skip no column. Without a column change, a single
   event is sent. */
static void dispatch_motion(PuglView* view, int x, int y)
{
	if (!view->motionFunc)
		return;
	if (view->left_held && x != view->last_x) {
		/* One event per pixel column crossed, each with the current y. */
		const int step = x > view->last_x ? 1 : -1;
		for (int cx = view->last_x + step; cx != x; cx += step)
			view->motionFunc(view, cx, y);
	}
	view->motionFunc(view, x, y);
}

static void handle_event(PuglView* view, XEvent* ev)
{
	switch (ev->type) {
	case ConfigureNotify:
		/* ConfigureNotify also arrives for plain moves, so only a real change of size triggers a
		   reshape. */
		if (ev->xconfigure.width != view->width || ev->xconfigure.height != view->height) {
			view->width = ev->xconfigure.width;
			view->height = ev->xconfigure.height;
			view->resized = true;
			view->redisplay = true;
		}
		break;
	case Expose:
		/* count is the number of Expose events still to follow, so a series asks for one redraw at
		   its end. */
		if (ev->xexpose.count == 0)
			view->redisplay = true;
		break;
	case MotionNotify:
		view->mods = modifiers_of(ev->xmotion.state);
		stamp(view, ev->xmotion.time);
		/* Taken from the event's own button mask, so the flag corrects itself if a release was
		   never seen. */
		view->left_held = (ev->xmotion.state & Button1Mask) != 0;
		dispatch_motion(view, ev->xmotion.x, ev->xmotion.y);
		/* Updated after the dispatch, which needs the previous column. */
		view->last_x = ev->xmotion.x;
		view->last_y = ev->xmotion.y;
		break;
	case ButtonPress:
	case ButtonRelease: {
		const bool press = ev->type == ButtonPress;
		view->mods = modifiers_of(ev->xbutton.state);
		stamp(view, ev->xbutton.time);
		const unsigned b = ev->xbutton.button;
		/* X delivers wheel steps as buttons 4 to 7: up, down, left, right. Button 4 gives dy = 1
		   and button 6 gives dx = -1. Releases are swallowed so that a step counts once, and none
		   of these reach mouseFunc. */
		if (b >= 4 && b <= 7) {
			if (press && view->scrollFunc) {
				const float dx = b == 6 ? -1.0f : b == 7 ? 1.0f : 0.0f;
				const float dy = b == 4 ? 1.0f : b == 5 ? -1.0f : 0.0f;
				view->scrollFunc(view, dx, dy);
			}
			break;
		}
		if (b == 1)
			view->left_held = press;
		/* Makes a drag start at the press position, so columns crossed before the press are not
		   replayed. */
		view->last_x = ev->xbutton.x;
		view->last_y = ev->xbutton.y;
		if (view->mouseFunc)
			view->mouseFunc(view, (int)b, press, ev->xbutton.x, ev->xbutton.y);
		break;
	}
	case KeyPress:
	case KeyRelease: {
		const bool press = ev->type == KeyPress;
		view->mods = modifiers_of(ev->xkey.state);
		stamp(view, ev->xkey.time);
		/* Auto-repeat appears as a release followed by a press with the same time and key code.
		   The queue is checked first because XPeekEvent blocks when it is empty. */
		if (!press && view->ignoreKeyRepeat && XEventsQueued(view->display, QueuedAfterReading)) {
			XEvent next;
			XPeekEvent(view->display, &next);
			if (next.type == KeyPress && next.xkey.time == ev->xkey.time &&
			    next.xkey.keycode == ev->xkey.keycode) {
				/* Removes the matching press as well as dropping this release, so the application
				   sees one long press. */
				XNextEvent(view->display, &next);
				break;
			}
		}
		KeySym sym = 0;
		char str[8] = {0};
		/* The length limit keeps a terminating zero in str. Only the first byte is passed on. */
		const int n = XLookupString(&ev->xkey, str, sizeof str - 1, &sym, NULL);
		const PuglKey special = special_key(sym);
		/* Special keys take precedence and never reach keyboardFunc, even with no specialFunc set.
		   Delete is not in special_key, so it arrives as character 0x7F. */
		if (special) {
			if (view->specialFunc)
				view->specialFunc(view, press, special);
		} else if (n > 0 && view->keyboardFunc) {
			view->keyboardFunc(view, press, (uint32_t)(unsigned char)str[0]);
		}
		break;
	}
	case ClientMessage:
		if (view->wm_delete && (Atom)ev->xclient.data.l[0] == view->wm_delete && view->closeFunc)
			view->closeFunc(view);
		break;
	default:
		break;
	}
}

/* Drains the queue before drawing, so many events collapse into one frame. Callbacks must not
   destroy the view, because it is still used after they return. */
PuglStatus puglProcessEvents(PuglView* view)
{
	while (XPending(view->display) > 0) {
		XEvent ev;
		XNextEvent(view->display, &ev);
		handle_event(view, &ev);
	}
	if (!view->redisplay)
		return PUGL_SUCCESS;
	/* On failure both flags stay set, so the next call tries the frame again. */
	if (!glXMakeCurrent(view->display, view->win, view->ctx))
		return PUGL_FAILURE;
	/* glViewport acts on the current context, so this has to follow glXMakeCurrent. It precedes
	   the drawing so that the frame uses the new size. */
	if (view->resized) {
		view->resized = false;
		glViewport(0, 0, view->width, view->height);
		if (view->reshapeFunc)
			view->reshapeFunc(view, view->width, view->height);
	}
	glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	if (view->displayFunc)
		view->displayFunc(view);
	glFlush();
	glXSwapBuffers(view->display, view->win);
	/* Unbinds the context so that it does not stay current on the calling thread between frames. */
	glXMakeCurrent(view->display, None, NULL);
	view->redisplay = false;
	return PUGL_SUCCESS;
}

/* Releases the context first, since GLX defers destroying one that is current, and closes the
   connection last because the other calls need it. GL objects must be deleted beforehand, between
   puglEnterContext and puglLeaveContext. The pointer is invalid afterwards; NULL is accepted. */
void puglDestroy(PuglView* view)
{
	if (!view)
		return;
	glXMakeCurrent(view->display, None, NULL);
	glXDestroyContext(view->display, view->ctx);
	XDestroyWindow(view->display, view->win);
	XFreeColormap(view->display, view->cmap);
	XCloseDisplay(view->display);
	free(view);
}
