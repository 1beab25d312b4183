#include "user.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>
#include <gtk/gtk.h>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dummy_backend.h"

#include "app/ui/velmor_ui.h"

/* after the toolkit's C++ headers, which its macros would upset */
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

namespace journey {

namespace {

using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

typedef std::chrono::steady_clock Clock;

/* How often a condition is looked at while a step waits for it. */
const int poll_ms = 40;

/* One function run in the GUI thread for the journey's thread. The journey's
 * thread may give up on a call the GUI never got to; a call under way is
 * always waited for (it uses the caller's stack). */
struct GuiCall {
	enum State { Queued, Running, Done, Abandoned };
	std::mutex m;
	std::condition_variable c;
	std::function<void ()> const* fn = nullptr;
	State state = Queued;
};

gboolean
run_call (gpointer data)
{
	std::shared_ptr<GuiCall>* held = static_cast<std::shared_ptr<GuiCall>*> (data);
	GuiCall& call = **held;
	{
		std::lock_guard<std::mutex> lm (call.m);
		if (call.state == GuiCall::Abandoned) {
			delete held;
			return false;
		}
		call.state = GuiCall::Running;
	}
	(*call.fn) ();
	{
		std::lock_guard<std::mutex> lm (call.m);
		call.state = GuiCall::Done;
	}
	call.c.notify_all ();
	delete held;
	return false;
}

Area
intersect (Area const& a, Area const& b)
{
	int const x0 = std::max (a.x, b.x), y0 = std::max (a.y, b.y);
	int const x1 = std::min (a.x + a.width, b.x + b.width), y1 = std::min (a.y + a.height, b.y + b.height);
	return Area { x0, y0, std::max (0, x1 - x0), std::max (0, y1 - y0) };
}

/* GUI thread: the part of a widget the screen shows (clipped by every window
 * it lies in and by the screen), empty when none */
Area
visible_area (GtkWidget* w)
{
	if (!w || !GTK_WIDGET_MAPPED (w) || !w->window) {
		return Area ();
	}
	int ox = 0, oy = 0;
	gdk_window_get_origin (w->window, &ox, &oy);
	Area a { ox, oy, w->allocation.width, w->allocation.height };
	if (GTK_WIDGET_NO_WINDOW (w)) {
		a.x += w->allocation.x;
		a.y += w->allocation.y;
	}
	for (GdkWindow* p = w->window; p && gdk_window_get_window_type (p) != GDK_WINDOW_ROOT; p = gdk_window_get_parent (p)) {
		if (!gdk_window_is_visible (p)) {
			return Area ();
		}
		int px = 0, py = 0, pw = 0, ph = 0;
		gdk_window_get_origin (p, &px, &py);
		gdk_drawable_get_size (p, &pw, &ph);
		a = intersect (a, Area { px, py, pw, ph });
	}
	GdkScreen* s = gdk_screen_get_default ();
	return intersect (a, Area { 0, 0, gdk_screen_get_width (s), gdk_screen_get_height (s) });
}

/* GUI thread: whether the window holding `w` has stopped changing: the
 * program has no new size or place of it on the way (a resize it queued
 * and has not laid out yet, or one it asked the X server or the window
 * manager for and has not heard back of), and the server shows it (under a
 * window manager once it has framed and placed it; until then the window's
 * place is the one the program asked for, which it may not keep). A look
 * at a window's widgets before then reads where they were, not where the
 * click will land. */
bool
settled (GtkWidget* w)
{
	/* private flags of the toolkit's (gtkprivate.h): a container's resize
	 * is queued; a widget's size is to be asked again, or given again */
	guint16 const resize_pending = 1 << 2, alloc_needed = 1 << 12, request_needed = 1 << 13;
	for (GtkWidget* p = w; p; p = p->parent) {
		if (p->private_flags & (alloc_needed | request_needed)) {
			return false;
		}
	}
	GtkWidget* const top = gtk_widget_get_toplevel (w);
	if (!GTK_IS_WINDOW (top) || !top->window) {
		return true;
	}
	if ((top->private_flags & resize_pending) || GTK_WINDOW (top)->configure_request_count > 0) {
		return false;
	}
	XWindowAttributes at {};
	if (!XGetWindowAttributes (GDK_WINDOW_XDISPLAY (top->window), GDK_WINDOW_XID (top->window), &at)) {
		return false;
	}
	return at.map_state == IsViewable;
}

} // namespace

/* The top-level windows of the screen, bottom first: under a window manager
 * the clients it manages (its frames are the root window's children), else
 * the root window's own children. */
std::vector<unsigned long>
top_level_windows (Display* dpy)
{
	std::vector<unsigned long> order;
	if (window_manager_runs (dpy)) {
		Atom type = None;
		int format = 0;
		unsigned long n = 0, after = 0;
		unsigned char* data = nullptr;
		if (XGetWindowProperty (dpy, DefaultRootWindow (dpy), XInternAtom (dpy, "_NET_CLIENT_LIST_STACKING", False), 0, 4096, False, XA_WINDOW,
		                        &type, &format, &n, &after, &data) == Success && data) {
			if (type == XA_WINDOW && format == 32) {
				Window const* w = reinterpret_cast<Window const*> (data);
				order.assign (w, w + n);
			}
			XFree (data);
		}
		return order;
	}
	Window root_return, parent;
	Window* children = nullptr;
	unsigned int n = 0;
	if (XQueryTree (dpy, DefaultRootWindow (dpy), &root_return, &parent, &children, &n)) {
		order.assign (children, children + n);
	}
	if (children) {
		XFree (children);
	}
	return order;
}

namespace {

/* Gives a window the keyboard focus and raises it, as a click on it does:
 * through the window manager when one manages it (a request of the
 * program's own may be refused there), else straight. */
void
activate (Display* dpy, Window w)
{
	std::vector<unsigned long> const all = window_manager_runs (dpy) ? top_level_windows (dpy) : std::vector<unsigned long> ();
	if (std::find (all.begin (), all.end (), w) != all.end ()) {
		XEvent ev {};
		ev.xclient.type = ClientMessage;
		ev.xclient.window = w;
		ev.xclient.message_type = XInternAtom (dpy, "_NET_ACTIVE_WINDOW", False);
		ev.xclient.format = 32;
		ev.xclient.data.l[0] = 2; /* as a pager asks, for the user */
		ev.xclient.data.l[1] = CurrentTime;
		XSendEvent (dpy, DefaultRootWindow (dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
		return;
	}
	XRaiseWindow (dpy, w);
	XSetInputFocus (dpy, w, RevertToParent, CurrentTime);
}

} // namespace

Area
on_screen (GtkWidget* w)
{
	return visible_area (w);
}

Area
on_screen (GtkWidget* w, Area inside)
{
	if (!w || !GTK_WIDGET_MAPPED (w) || !w->window) {
		return Area ();
	}
	int ox = 0, oy = 0;
	gdk_window_get_origin (w->window, &ox, &oy);
	if (GTK_WIDGET_NO_WINDOW (w)) {
		ox += w->allocation.x;
		oy += w->allocation.y;
	}
	return intersect (Area { ox + inside.x, oy + inside.y, inside.width, inside.height }, visible_area (w));
}

namespace {

/* The X server's clock now: the time of a property change on a window of
 * our own (the server stamps input sent with CurrentTime by that clock). */
Time
server_time (Display* dpy)
{
	Window const w = XCreateWindow (dpy, DefaultRootWindow (dpy), -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, nullptr);
	XSelectInput (dpy, w, PropertyChangeMask);
	Atom const a = XInternAtom (dpy, "PRAXEL_JOURNEY_CLOCK", False);
	unsigned char const c = 0;
	XChangeProperty (dpy, w, a, XA_INTEGER, 8, PropModeReplace, &c, 1);
	XEvent ev;
	XWindowEvent (dpy, w, PropertyChangeMask, &ev);
	XDestroyWindow (dpy, w);
	XFlush (dpy);
	return ev.xproperty.time;
}

/* the toolkit's count of presses: the times of the last two that began or
 * went on a click, and how close the next one must come to join them */
struct ClickCount {
	guint32 last = 0;
	guint32 before = 0;
	guint double_click_ms = 0;
};

unsigned
parse_modifiers (std::string const& mods)
{
	unsigned m = 0;
	if (mods.find ("<Shift>") != std::string::npos) {
		m |= GDK_SHIFT_MASK;
	}
	if (mods.find ("<Control>") != std::string::npos || mods.find ("<Primary>") != std::string::npos) {
		m |= GDK_CONTROL_MASK;
	}
	if (mods.find ("<Alt>") != std::string::npos || mods.find ("<Mod1>") != std::string::npos) {
		m |= GDK_MOD1_MASK;
	}
	if (mods.find ("<Super>") != std::string::npos || mods.find ("<Mod4>") != std::string::npos) {
		m |= GDK_MOD4_MASK;
	}
	return m;
}

std::string
test_name ()
{
	::testing::TestInfo const* t = ::testing::UnitTest::GetInstance ()->current_test_info ();
	return t ? std::string (t->test_suite_name ()) + "." + t->name () : "journey";
}

/* the root window's pixels in an area as a pixbuf, or null */
GdkPixbuf*
root_pixels (Display* dpy, Area a)
{
	if (!dpy || a.empty ()) {
		return nullptr;
	}
	XImage* img = XGetImage (dpy, DefaultRootWindow (dpy), a.x, a.y, a.width, a.height, AllPlanes, ZPixmap);
	if (!img) {
		return nullptr;
	}
	GdkPixbuf* pb = gdk_pixbuf_new (GDK_COLORSPACE_RGB, false, 8, a.width, a.height);
	guchar* pixels = gdk_pixbuf_get_pixels (pb);
	int const stride = gdk_pixbuf_get_rowstride (pb);
	for (int y = 0; y < a.height; ++y) {
		for (int x = 0; x < a.width; ++x) {
			unsigned long const p = XGetPixel (img, x, y);
			guchar* o = pixels + y * stride + x * 3;
			o[0] = (p & img->red_mask) >> 16;
			o[1] = (p & img->green_mask) >> 8;
			o[2] = (p & img->blue_mask);
		}
	}
	XDestroyImage (img);
	return pb;
}

Area
screen_area (Display* dpy)
{
	return dpy ? Area { 0, 0, DisplayWidth (dpy, DefaultScreen (dpy)), DisplayHeight (dpy, DefaultScreen (dpy)) } : Area ();
}

VELMOR::DummyBackend*
dummy_backend ()
{
	VELMOR::AudioEngine* e = VELMOR::AudioEngine::instance ();
	return e ? dynamic_cast<VELMOR::DummyBackend*> (e->current_backend ().get ()) : nullptr;
}

/* GUI thread: the shown menu item labelled `text` in a pop-up menu (not in
 * a menu bar) */
GtkWidget*
popup_item (std::string const& text)
{
	for (GtkWidget* w : Look::text (text).kind (GTK_TYPE_MENU_ITEM).find_all ()) {
		if (GTK_IS_MENU (gtk_widget_get_parent (w))) {
			return w;
		}
	}
	return nullptr;
}

/* GUI thread: the labels of the shown pop-up menus' items, for messages */
std::string
popup_items ()
{
	std::string s;
	for (GtkWidget* w : Look::of_type (GTK_TYPE_MENU_ITEM).find_all ()) {
		if (!GTK_IS_MENU (gtk_widget_get_parent (w))) {
			continue;
		}
		GtkWidget* child = gtk_bin_get_child (GTK_BIN (w));
		std::string const t = child ? widget_text (child) : std::string ();
		if (!t.empty ()) {
			s += (s.empty () ? "\"" : ", \"") + t + "\"";
		}
	}
	return s.empty () ? "none" : s;
}

} // namespace

User::User ()
	: _dpy (XOpenDisplay (nullptr))
	, _ended (false)
	, _status (0)
	, _shots (0)
{
	/* a key is held while the GUI handles its press (sync): on a loaded
	 * machine that outlasts the server's repeat delay, and one character
	 * typed came out as a dozen. The display is the journey's own. */
	if (_dpy) {
		XAutoRepeatOff (_dpy);
		XSync (_dpy, False);
	}
}

User::~User ()
{
	if (_dpy) {
		XCloseDisplay (_dpy);
	}
}

void
User::program_ended (int status)
{
	{
		std::lock_guard<std::mutex> lm (_end_mutex);
		_status = status;
		_ended = true;
	}
	_end_cond.notify_all ();
}

void
User::run_in_gui (std::function<void ()> const& fn, int wait_ms, bool may_end)
{
	if (_ended) {
		if (!may_end) {
			ADD_FAILURE () << "the program has ended: nothing more is seen of it";
		}
		return;
	}
	std::shared_ptr<GuiCall> call = std::make_shared<GuiCall> ();
	call->fn = &fn;
	/* below the toolkit's resizing and redrawing: what pends there is done first */
	g_idle_add_full (G_PRIORITY_DEFAULT_IDLE, run_call, new std::shared_ptr<GuiCall> (call), nullptr);

	Clock::time_point const end = Clock::now () + std::chrono::milliseconds (wait_ms);
	std::unique_lock<std::mutex> lm (call->m);
	while (call->state != GuiCall::Done) {
		call->c.wait_for (lm, std::chrono::milliseconds (100));
		if (call->state == GuiCall::Running) {
			continue;
		}
		if (call->state == GuiCall::Queued && (_ended || Clock::now () >= end)) {
			call->state = GuiCall::Abandoned;
			if (_ended && may_end) {
				return;
			}
			ADD_FAILURE () << (_ended ? std::string ("the program ended before it answered")
			                          : "the program's GUI did not answer within " + std::to_string (wait_ms / 1000) + " s");
			return;
		}
	}
}

void
User::sync ()
{
	flush ();
	/* the program may end on the input just sent (a quit) */
	static std::function<void ()> const nothing = [] {};
	run_in_gui (nothing, default_wait_ms, true);
}

void
User::flush ()
{
	if (_dpy) {
		XSync (_dpy, False);
	}
}

void
User::pause_ms (int ms)
{
	std::this_thread::sleep_for (std::chrono::milliseconds (ms));
}

AssertionResult
User::wait_until (std::string const& what, std::function<bool ()> const& cond, int wait_ms)
{
	Clock::time_point const end = Clock::now () + std::chrono::milliseconds (wait_ms);
	for (;;) {
		if (cond ()) {
			return AssertionSuccess ();
		}
		if (Clock::now () >= end || _ended) {
			break;
		}
		pause_ms (poll_ms);
	}
	if (cond ()) {
		return AssertionSuccess ();
	}
	return AssertionFailure () << "waited " << wait_ms / 1000.0 << " s for " << what << (_ended ? " (the program ended)" : "") << "; windows shown: "
	                           << (_ended ? std::string ("none") : gui ([] { return shown_window_titles (); }, 5000));
}

bool
User::window_shown (std::string const& title_part)
{
	return gui ([&] { return Look ().in (title_part).kind (GTK_TYPE_WINDOW).find () != nullptr; });
}

std::string
User::main_window_title ()
{
	return gui ([] {
		if (!VELMOR_UI::theVelmorUI) {
			return std::string ();
		}
		char const* t = gtk_window_get_title (VELMOR_UI::theVelmorUI->main_window_ref ().gobj ());
		return std::string (t ? t : "");
	});
}

AssertionResult
User::wait_for_window (std::string const& title_part, int wait_ms)
{
	AssertionResult r = wait_until ("a window titled \"" + title_part + "\"", [&] { return window_shown (title_part); }, wait_ms);
	if (!r || !window_manager_runs (_dpy)) {
		return r;
	}
	/* a window manager places and frames a new window after it is mapped
	 * (and the program may move it whole onto the screen then): a user
	 * looks at it once it stands still */
	Point last { -1, -1 };
	int still = 0;
	return wait_until ("the window titled \"" + title_part + "\" placed", [&] {
		Point const at = gui ([&] {
			GtkWidget* w = Look ().in (title_part).kind (GTK_TYPE_WINDOW).find ();
			Point p { -1, -1 };
			if (w && w->window) {
				gdk_window_get_origin (w->window, &p.x, &p.y);
			}
			return p;
		});
		still = (at.x == last.x && at.y == last.y) ? still + 1 : 0;
		last = at;
		return at.x >= 0 && still >= 2;
	}, wait_ms);
}

AssertionResult
User::wait_for_window_gone (std::string const& title_part, int wait_ms)
{
	return wait_until ("the window titled \"" + title_part + "\" to go", [&] { return !window_shown (title_part); }, wait_ms);
}

bool
User::shows (Look const& l)
{
	return gui ([&] { return l.find () != nullptr; });
}

AssertionResult
User::wait_for (Look const& l, int wait_ms)
{
	return wait_until (l.describe (), [&] { return shows (l); }, wait_ms);
}

AssertionResult
User::wait_for_gone (Look const& l, int wait_ms)
{
	return wait_until (l.describe () + " to go", [&] { return !shows (l); }, wait_ms);
}

AssertionResult
User::wait_for_exit (int wait_ms)
{
	std::unique_lock<std::mutex> lm (_end_mutex);
	if (_end_cond.wait_for (lm, std::chrono::milliseconds (wait_ms), [this] { return _ended.load (); })) {
		return AssertionSuccess ();
	}
	lm.unlock ();
	return AssertionFailure () << "the program did not end within " << wait_ms / 1000.0 << " s; windows shown: "
	                           << gui ([] { return shown_window_titles (); }, 5000);
}

std::string
User::text_of (Look const& l)
{
	return gui ([&] {
		GtkWidget* w = l.find ();
		if (!w) {
			return std::string ();
		}
		if (GTK_IS_BUTTON (w) || GTK_IS_MENU_ITEM (w)) {
			GtkWidget* c = gtk_bin_get_child (GTK_BIN (w));
			if (c && GTK_IS_LABEL (c)) {
				return widget_text (c);
			}
			if (GTK_IS_BUTTON (w) && gtk_button_get_label (GTK_BUTTON (w))) {
				return std::string (gtk_button_get_label (GTK_BUTTON (w)));
			}
		}
		if (GTK_IS_ENTRY (w)) {
			return std::string (gtk_entry_get_text (GTK_ENTRY (w)));
		}
		return widget_text (w);
	});
}

Area
User::area_of (Look const& l)
{
	return gui ([&] { return visible_area (l.find ()); });
}

int
User::count (Look const& l)
{
	return gui ([&] { return (int) l.find_all ().size (); });
}

GdkPixbuf*
User::grab (Area const& a)
{
	flush ();
	/* what the program drew for the events so far */
	gui ([] { gdk_window_process_all_updates (); gdk_flush (); });
	return root_pixels (_dpy, intersect (a, screen_area (_dpy)));
}

double
User::drawn_fraction (Area const& a, int tolerance)
{
	GdkPixbuf* pb = grab (a);
	if (!pb) {
		return 0;
	}
	int const w = gdk_pixbuf_get_width (pb), h = gdk_pixbuf_get_height (pb), stride = gdk_pixbuf_get_rowstride (pb);
	guchar const* px = gdk_pixbuf_get_pixels (pb);
	std::map<unsigned, int> counts;
	for (int y = 0; y < h; ++y) {
		for (int x = 0; x < w; ++x) {
			guchar const* p = px + y * stride + x * 3;
			++counts[(p[0] << 16) | (p[1] << 8) | p[2]];
		}
	}
	unsigned background = 0;
	int most = 0;
	for (auto const& c : counts) {
		if (c.second > most) {
			most = c.second;
			background = c.first;
		}
	}
	int differing = 0;
	for (int y = 0; y < h; ++y) {
		for (int x = 0; x < w; ++x) {
			guchar const* p = px + y * stride + x * 3;
			if (abs (p[0] - (int) (background >> 16)) > tolerance || abs (p[1] - (int) ((background >> 8) & 0xff)) > tolerance ||
			    abs (p[2] - (int) (background & 0xff)) > tolerance) {
				++differing;
			}
		}
	}
	g_object_unref (pb);
	return w * h ? differing / (double) (w * h) : 0;
}

bool
User::save_screen (std::string const& path)
{
	flush ();
	GdkPixbuf* pb = root_pixels (_dpy, screen_area (_dpy));
	if (!pb) {
		return false;
	}
	/* in a fresh build tree no journey has made the pictures' folder yet */
	gchar* folder = g_path_get_dirname (path.c_str ());
	g_mkdir_with_parents (folder, 0755);
	g_free (folder);
	bool const ok = gdk_pixbuf_save (pb, path.c_str (), "png", nullptr, nullptr);
	g_object_unref (pb);
	return ok;
}

std::string
User::report_screen (std::string const& why)
{
	std::string const folder = PRAXEL_BUILD_DIR "/tests/journey-screens";
	g_mkdir_with_parents (folder.c_str (), 0755);
	std::string const shot = folder + "/" + test_name () + "-" + std::to_string (++_shots) + ".png";
	std::string out = why;
	if (!_ended) {
		out += "\nwindows shown: " + gui ([] { return shown_window_titles (); }, 5000);
	}
	if (save_screen (shot)) {
		out += "\nthe screen: " + shot;
	}
	return out;
}

AssertionResult
User::find_area (Look const& l, Area& area, bool need_sensitive, int wait_ms)
{
	bool found = false, sensitive = false, still_moving = false;
	/* a window may still move after it shows or grows: a window manager
	 * places it, the program lays it out again for what was chosen in it,
	 * and the program itself moves its main window back onto the screen
	 * when it grows past an edge (with or without a window manager): the
	 * widget is where it stays once its window has settled and two looks
	 * agree */
	Area last;
	AssertionResult r = wait_until (
	    l.describe (),
	    [&] {
		    Area const before = last;
		    gui ([&] {
			    GtkWidget* w = l.find ();
			    found = w != nullptr;
			    sensitive = w && GTK_WIDGET_IS_SENSITIVE (w);
			    area = visible_area (w);
			    still_moving = w && !settled (w);
		    });
		    if (still_moving) {
			    /* the next look starts the agreeing afresh */
			    last = Area ();
			    return false;
		    }
		    last = area;
		    bool const still = (before.x == area.x && before.y == area.y && before.width == area.width && before.height == area.height);
		    return found && !area.empty () && (sensitive || !need_sensitive) && still;
	    },
	    wait_ms);
	if (r) {
		return r;
	}
	if (found && area.empty ()) {
		return AssertionFailure () << l.describe () << " is there but not on the screen (no part of it is visible)";
	}
	if (found && !sensitive) {
		return AssertionFailure () << l.describe () << " is shown but does not take input (insensitive)";
	}
	if (found && still_moving) {
		return AssertionFailure () << l.describe () << " is shown but its window never settled (laid out again or moved at every look)";
	}
	return r;
}

namespace {

/* the pointer's moves the program's windows have been told of (counted as
 * the X events come in, before the toolkit reads them), and whether a move
 * made with a button held is the first since its press */
std::atomic<unsigned> program_moves { 0 };
bool first_move_held = false;
/* the presses of a button the program's windows have been told of */
std::atomic<unsigned> program_presses { 0 };

GdkFilterReturn
count_moves (GdkXEvent* xev, GdkEvent*, gpointer)
{
	int const type = static_cast<XEvent*> (xev)->type;
	if (type == MotionNotify) {
		++program_moves;
	} else if (type == ButtonPress) {
		++program_presses;
	}
	return GDK_FILTER_CONTINUE;
}

} // namespace

void
User::move_pointer (Point p)
{
	if (!_dpy) {
		return;
	}
	bool const first_held = first_move_held;
	first_move_held = false;
	unsigned const moves = program_moves;
	XTestFakeMotionEvent (_dpy, DefaultScreen (_dpy), p.x, p.y, CurrentTime);
	sync ();
	if (first_held) {
		/* a drag's first move, as a user's hand waits for the drag to
		 * follow: told of the moves of a held button only once in a while
		 * (as it asks), the program may not hear of it at once when a
		 * window manager took the press first and let it through, and
		 * then hears of none of the moves until the release */
		wait_until ("the program told of the drag's first move", [&] { return program_moves != moves; }, 1000);
	}
}

void
User::button (int b, bool down)
{
	static bool counting = false;
	if (!counting) {
		counting = true;
		gui ([] { gdk_window_add_filter (nullptr, count_moves, nullptr); });
	}
	bool const held = down && b >= 1 && b <= 3;
	unsigned const presses = program_presses;
	XTestFakeButtonEvent (_dpy, b, down ? True : False, CurrentTime);
	sync ();
	if (held) {
		/* a hand holds the button a moment before it lets go or moves:
		 * a window manager that takes the press first (to focus or raise
		 * the window) lets it through in its own time, and a release or a
		 * press sent before that may never reach the program, leaving the
		 * click unheard and the press after it too. The press is let go of
		 * once the program has it, or after a while when it went to a
		 * window not the program's. */
		Clock::time_point const end = Clock::now () + std::chrono::milliseconds (2000);
		while (program_presses == presses && Clock::now () < end && !_ended) {
			std::this_thread::sleep_for (std::chrono::milliseconds (1));
		}
	}
	first_move_held = held;
}

void
User::press_modifiers (std::string const& modifiers, bool down)
{
	unsigned const m = parse_modifiers (modifiers);
	struct {
		unsigned mask;
		KeySym sym;
	} const keys[] = { { GDK_CONTROL_MASK, XK_Control_L }, { GDK_SHIFT_MASK, XK_Shift_L }, { GDK_MOD1_MASK, XK_Alt_L }, { GDK_MOD4_MASK, XK_Super_L } };
	for (auto const& k : keys) {
		if (m & k.mask) {
			XTestFakeKeyEvent (_dpy, XKeysymToKeycode (_dpy, k.sym), down ? True : False, CurrentTime);
		}
	}
	flush ();
}

void
User::click_point (Point p, int b, int clicks, std::string const& modifiers)
{
	if (!_dpy) {
		ADD_FAILURE () << "no display";
		return;
	}
	if (clicks > 1) {
		/* the toolkit joins presses that follow a double click closely into
		 * a triple click: an editor opened, closed and double-clicked again
		 * by us at once would not open */
		AssertionResult const r = wait_for_the_clicks_before ();
		if (!r) {
			ADD_FAILURE () << r.message ();
			return;
		}
	}
	move_pointer (p);
	press_modifiers (modifiers, true);
	if (clicks == 1) {
		button (b, true);
		button (b, false);
	} else {
		/* the presses of a double click come quicker than the program may
		 * answer each on a loaded machine: they go to the server at once */
		for (int i = 0; i < clicks; ++i) {
			XTestFakeButtonEvent (_dpy, b, True, CurrentTime);
			XTestFakeButtonEvent (_dpy, b, False, CurrentTime);
		}
		flush ();
	}
	press_modifiers (modifiers, false);
	sync ();
}

AssertionResult
User::wait_for_the_clicks_before ()
{
	ClickCount const count = gui ([] {
		GdkDisplay* const d = gdk_display_get_default ();
		ClickCount c;
		c.last = d->button_click_time[0];
		c.before = d->button_click_time[1];
		c.double_click_ms = d->double_click_time;
		return c;
	});
	/* a press within the double-click time of the last one is its second,
	 * within twice that of the one before a third (the clock may wrap) */
	return wait_until ("the clicks before over", [&] {
		guint32 const now = (guint32) server_time (_dpy);
		bool const past_last = count.last == 0 || guint32 (now - count.last) > count.double_click_ms;
		bool const past_before = count.before == 0 || guint32 (now - count.before) > 2 * count.double_click_ms;
		return past_last && past_before;
	});
}

AssertionResult
User::click (Look const& l, int b, int clicks, std::string const& modifiers)
{
	return click_at (l, 0.5, 0.5, b, clicks, modifiers);
}

AssertionResult
User::click_at (Look const& l, double fx, double fy, int b, int clicks, std::string const& modifiers)
{
	Area a;
	AssertionResult r = find_area (l, a, true, default_wait_ms);
	if (!r) {
		return r;
	}
	click_point (a.at (fx, fy), b, clicks, modifiers);
	return AssertionSuccess ();
}

AssertionResult
User::drag (Look const& l, double fx0, double fy0, double fx1, double fy1, int b)
{
	Area a;
	AssertionResult r = find_area (l, a, true, default_wait_ms);
	if (!r) {
		return r;
	}
	drag_points (a.at (fx0, fy0), a.at (fx1, fy1), b);
	return AssertionSuccess ();
}

void
User::drag_points (Point p0, Point p1, int b, std::string const& modifiers)
{
	move_pointer (p0);
	press_modifiers (modifiers, true);
	button (b, true);
	int const steps = 12;
	for (int i = 1; i <= steps; ++i) {
		move_pointer (Point { p0.x + (p1.x - p0.x) * i / steps, p0.y + (p1.y - p0.y) * i / steps });
	}
	button (b, false);
	press_modifiers (modifiers, false);
	sync ();
}

void
User::press_and_move (Point p0, Point p1, int b)
{
	move_pointer (p0);
	button (b, true);
	int const steps = 12;
	for (int i = 1; i <= steps; ++i) {
		move_pointer (Point { p0.x + (p1.x - p0.x) * i / steps, p0.y + (p1.y - p0.y) * i / steps });
	}
	sync ();
}

void
User::release_button (int b)
{
	button (b, false);
	sync ();
}

void
User::drag_points_holding (Point p0, Point p1, std::function<void ()> const& held, int b, std::string const& modifiers)
{
	move_pointer (p0);
	press_modifiers (modifiers, true);
	button (b, true);
	int const steps = 12;
	for (int i = 1; i <= steps; ++i) {
		move_pointer (Point { p0.x + (p1.x - p0.x) * i / steps, p0.y + (p1.y - p0.y) * i / steps });
	}
	if (held) {
		held ();
	}
	button (b, false);
	press_modifiers (modifiers, false);
	sync ();
}

AssertionResult
User::focus_window (std::string const& window)
{
	unsigned long xid = 0;
	bool focused = false;
	auto look = [&] {
		gui ([&] {
			GtkWidget* top = nullptr;
			if (window.empty ()) {
				top = VELMOR_UI::theVelmorUI ? GTK_WIDGET (VELMOR_UI::theVelmorUI->main_window_ref ().gobj ()) : nullptr;
			} else {
				top = Look ().in (window).kind (GTK_TYPE_WINDOW).find ();
			}
			xid = top && top->window && GTK_WIDGET_MAPPED (top) ? GDK_WINDOW_XID (top->window) : 0;
			focused = top && gtk_window_has_toplevel_focus (GTK_WINDOW (top));
		});
	};
	look ();
	if (!xid) {
		AssertionResult r = wait_until (window.empty () ? std::string ("the main window") : "a window titled \"" + window + "\"", [&] {
			look ();
			return xid != 0;
		});
		if (!r) {
			return r;
		}
	}
	if (focused) {
		return AssertionSuccess ();
	}
	/* what a window manager does when the window is clicked; again while
	 * it has not taken the focus, as a user clicks again when a window that
	 * came up meanwhile (one a reopened session shows) took it */
	auto give_focus = [&] {
		activate (_dpy, xid);
		flush ();
	};
	give_focus ();
	int looks = 0;
	return wait_until (
	    (window.empty () ? std::string ("the main window") : "the window \"" + window + "\"") + " to take the keyboard focus",
	    [&] {
		    look ();
		    if (!focused && xid && ++looks % 10 == 0) {
			    give_focus ();
		    }
		    return focused;
	    },
	    5000);
}

AssertionResult
User::send_key (unsigned keyval, unsigned modifiers)
{
	KeyCode const code = XKeysymToKeycode (_dpy, keyval);
	if (!code) {
		return AssertionFailure () << "no key on the keyboard makes " << gdk_keyval_name (keyval);
	}
	/* a symbol on the shifted level needs Shift */
	if (XkbKeycodeToKeysym (_dpy, code, 0, 0) != keyval && XkbKeycodeToKeysym (_dpy, code, 0, 1) == keyval) {
		modifiers |= GDK_SHIFT_MASK;
	}
	std::string mods;
	if (modifiers & GDK_SHIFT_MASK) {
		mods += "<Shift>";
	}
	if (modifiers & GDK_CONTROL_MASK) {
		mods += "<Control>";
	}
	if (modifiers & GDK_MOD1_MASK) {
		mods += "<Alt>";
	}
	if (modifiers & GDK_MOD4_MASK) {
		mods += "<Super>";
	}
	press_modifiers (mods, true);
	XTestFakeKeyEvent (_dpy, code, True, CurrentTime);
	sync ();
	XTestFakeKeyEvent (_dpy, code, False, CurrentTime);
	flush ();
	press_modifiers (mods, false);
	sync ();
	return AssertionSuccess ();
}

namespace {

/* The journey's own connection looks at windows that may go while it looks
 * (a dialog closing): the X error that follows is the journey's, not the
 * program's, and must not end the program through the toolkit's handler,
 * which every other error still reaches. */
Display* looking_display = nullptr;
XErrorHandler program_handler = nullptr;

int
pass_over_looking_errors (Display* dpy, XErrorEvent* ev)
{
	if (dpy == looking_display) {
		return 0;
	}
	return program_handler ? program_handler (dpy, ev) : 0;
}

/* (once the program's toolkit has put its handler in place) */
void
pass_over_errors_of (Display* dpy)
{
	if (!looking_display) {
		looking_display = dpy;
		program_handler = XSetErrorHandler (pass_over_looking_errors);
	}
}

/* The first shown top-level window of the screen (of any program, a
 * plug-in's own among them) whose title holds `title`; 0 when none is. */
Window
shown_x_window (Display* dpy, std::string const& title)
{
	pass_over_errors_of (dpy);
	Window found = 0;
	for (Window w : top_level_windows (dpy)) {
		XWindowAttributes a;
		char* name = nullptr;
		if (XGetWindowAttributes (dpy, w, &a) && a.map_state == IsViewable && XFetchName (dpy, w, &name) && name) {
			if (std::string (name).find (title) != std::string::npos) {
				found = w;
			}
		}
		if (name) {
			XFree (name);
		}
		if (found) {
			break;
		}
	}
	return found;
}

/* A message to the window manager about a client window of it (EWMH),
 * sent as a pager sends it, for the user: the manager does as asked. */
void
ask_window_manager (Display* dpy, Window w, char const* what, long l0, long l1 = 0)
{
	XEvent ev {};
	ev.xclient.type = ClientMessage;
	ev.xclient.window = w;
	ev.xclient.message_type = XInternAtom (dpy, what, False);
	ev.xclient.format = 32;
	ev.xclient.data.l[0] = l0;
	ev.xclient.data.l[1] = l1;
	XSendEvent (dpy, DefaultRootWindow (dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
}

/* Whether the window manager manages `w` (it lists its clients). */
bool
managed (Display* dpy, Window w)
{
	if (!window_manager_runs (dpy)) {
		return false;
	}
	std::vector<unsigned long> const all = top_level_windows (dpy);
	return std::find (all.begin (), all.end (), w) != all.end ();
}

} // namespace

bool
User::on_the_screen (std::string const& title_part)
{
	return shown_x_window (_dpy, title_part) != 0;
}

AssertionResult
User::close_window (std::string const& window)
{
	Window xid = 0;
	AssertionResult r = wait_until ("a window titled \"" + window + "\"", [&] {
		xid = shown_x_window (_dpy, window);
		return xid != 0;
	});
	if (!r) {
		return r;
	}
	if (managed (_dpy, xid)) {
		/* the close button of the frame: the manager asks the program to
		 * close the window (WM_DELETE_WINDOW) */
		ask_window_manager (_dpy, xid, "_NET_CLOSE_WINDOW", CurrentTime, 2);
	} else {
		XEvent ev {};
		ev.xclient.type = ClientMessage;
		ev.xclient.window = xid;
		ev.xclient.message_type = XInternAtom (_dpy, "WM_PROTOCOLS", False);
		ev.xclient.format = 32;
		ev.xclient.data.l[0] = (long) XInternAtom (_dpy, "WM_DELETE_WINDOW", False);
		ev.xclient.data.l[1] = CurrentTime;
		XSendEvent (_dpy, xid, False, NoEventMask, &ev);
	}
	flush ();
	return wait_until ("the window titled \"" + window + "\" to go", [&] { return shown_x_window (_dpy, window) == 0; });
}

AssertionResult
User::key (std::string const& accelerator, std::string const& window)
{
	guint keyval = 0;
	GdkModifierType mods = GdkModifierType (0);
	gtk_accelerator_parse (accelerator.c_str (), &keyval, &mods);
	if (!keyval) {
		return AssertionFailure () << "\"" << accelerator << "\" names no key";
	}
	AssertionResult r = focus_window (window);
	if (!r) {
		return r;
	}
	return send_key (keyval, mods);
}

AssertionResult
User::type (std::string const& text, std::string const& window)
{
	AssertionResult r = focus_window (window);
	if (!r) {
		return r;
	}
	return send_text (text);
}

AssertionResult
User::type_into (Look const& widget, std::string const& text)
{
	unsigned long xid = 0;
	bool focused = false;
	auto look = [&] {
		gui ([&] {
			GtkWidget* w = widget.find ();
			GtkWidget* top = w ? gtk_widget_get_toplevel (w) : nullptr;
			xid = top && GTK_IS_WINDOW (top) && top->window && GTK_WIDGET_MAPPED (top) ? GDK_WINDOW_XID (top->window) : 0;
			focused = xid && gtk_window_has_toplevel_focus (GTK_WINDOW (top));
		});
	};
	AssertionResult r = wait_until (widget.describe (), [&] {
		look ();
		return xid != 0;
	});
	if (!r) {
		return r;
	}
	int looks = 0;
	r = wait_until (widget.describe () + " to take the keyboard focus", [&] {
		if (!focused && looks++ % 10 == 0) {
			activate (_dpy, xid);
			flush ();
		}
		look ();
		return focused;
	}, 5000);
	if (!r) {
		return r;
	}
	return send_text (text);
}

AssertionResult
User::send_text (std::string const& text)
{
	AssertionResult r = AssertionSuccess ();
	glong n = 0;
	gunichar* chars = g_utf8_to_ucs4_fast (text.c_str (), -1, &n);
	for (glong i = 0; i < n && r; ++i) {
		guint const keyval = chars[i] == '\n' ? GDK_Return : gdk_unicode_to_keyval (chars[i]);
		r = send_key (keyval, 0);
	}
	g_free (chars);
	return r;
}

AssertionResult
User::fill (Look const& entry, std::string const& text)
{
	/* the keys wait for the toolkit to have had the click: a window manager
	 * that focuses a window on a press holds the press until it has done so,
	 * while keys go on to the program, and a press seen after the first of
	 * the keys below puts the cursor back where the pointer is */
	auto const last_press = [this] {
		return gui ([] { return gdk_display_get_default ()->button_click_time[0]; });
	};
	auto const click_taken = [&] (guint32 before) {
		return wait_until (entry.describe () + " to have the click", [&] { return last_press () != before; }, 5000);
	};
	guint32 before = last_press ();
	AssertionResult r = click (entry);
	if (r) {
		r = click_taken (before);
	}
	if (!r) {
		return r;
	}
	/* as a user does, the keys wait for the text cursor in the field: on a
	 * loaded desktop the click that puts the focus in it can be handled
	 * after keys sent at once, which then go where the focus was */
	auto const has_keyboard = [&] {
		return gui ([&] {
			GtkWidget* w = entry.find ();
			GtkWidget* top = w ? gtk_widget_get_toplevel (w) : nullptr;
			GtkWidget* f = top && GTK_IS_WINDOW (top) ? gtk_window_get_focus (GTK_WINDOW (top)) : nullptr;
			return f && (f == w || gtk_widget_is_ancestor (f, w));
		});
	};
	for (int clicks = 1; !has_keyboard (); ++clicks) {
		if (wait_until (entry.describe () + " to take the keyboard", has_keyboard, 2000)) {
			break;
		}
		if (clicks == 3) {
			return AssertionFailure () << entry.describe () << " did not take the keyboard after three clicks";
		}
		before = last_press ();
		if (!(r = click (entry)) || !(r = click_taken (before))) {
			return r;
		}
	}
	std::string const window = gui ([&] {
		GtkWidget* w = entry.find ();
		GtkWidget* top = w ? gtk_widget_get_toplevel (w) : nullptr;
		char const* t = top && GTK_IS_WINDOW (top) ? gtk_window_get_title (GTK_WINDOW (top)) : nullptr;
		return std::string (t ? t : "");
	});
	bool const in_main = gui ([&] {
		GtkWidget* w = entry.find ();
		return w && VELMOR_UI::theVelmorUI && gtk_widget_get_toplevel (w) == GTK_WIDGET (VELMOR_UI::theVelmorUI->main_window_ref ().gobj ());
	});
	std::string const target = in_main ? std::string () : window;
	/* keys without modifiers but Shift go to a text entry first */
	if (!(r = key ("Home", target)) || !(r = key ("<Shift>End", target)) || !(r = key ("Delete", target))) {
		return r;
	}
	return type (text, target);
}

AssertionResult
User::popup_entry (std::vector<std::string> const& path)
{
	/* the entry whose submenu holds the next one, and when the pointer last
	 * moved onto it */
	Area opener;
	std::chrono::steady_clock::time_point hovered;
	int nudges = 0;
	for (size_t i = 0; i < path.size (); ++i) {
		Area a;
		bool has_submenu = false;
		AssertionResult r = wait_until ("the menu entry \"" + path[i] + "\"", [&] {
			bool below = false;
			gui ([&] {
				GtkWidget* w = popup_item (path[i]);
				a = visible_area (w);
				has_submenu = w && gtk_menu_item_get_submenu (GTK_MENU_ITEM (w));
				/* in a menu taller than the screen, past its scrolled end */
				below = w && a.empty () && gtk_widget_get_mapped (w);
			});
			if (below) {
				/* as a user does: the arrow keys walk down the menu, which scrolls */
				send_key (GDK_Down, 0);
			}
			if (a.empty () && !opener.empty () && std::chrono::steady_clock::now () - hovered > std::chrono::seconds (1)) {
				/* a submenu that did not open under the pointer (a busy
				 * machine: the menu took the pointer's arrival before it
				 * was ready for it): as a user does, the pointer moves on
				 * the entry again */
				Point p = opener.centre ();
				p.x += (++nudges % 2) ? 3 : 0;
				move_pointer (p);
				hovered = std::chrono::steady_clock::now ();
			}
			return !a.empty ();
		});
		if (!r) {
			return r << "; the menus show " << gui ([] { return popup_items (); });
		}
		if (i + 1 < path.size () || has_submenu) {
			/* a submenu opens under the pointer */
			move_pointer (a.centre ());
			opener = a;
			hovered = std::chrono::steady_clock::now ();
			if (i + 1 < path.size ()) {
				continue;
			}
		}
		click_point (a.centre ());
	}
	return AssertionSuccess ();
}

AssertionResult
User::open_menu (std::string const& title, std::string const& window, std::string const& first_entry)
{
	Look top = Look::text (title).kind (GTK_TYPE_MENU_ITEM);
	top = window.empty () ? top.in_main_window () : top.in (window);
	AssertionResult r = click (top);
	if (!r) {
		return r;
	}
	/* on a loaded machine the click on a menu bar's entry may open no menu
	 * though the program took it (its window drawn and idle): as a user
	 * does, the entry is clicked again while its menu has not come up */
	auto menu_up = [&] {
		return gui ([&] {
			GtkWidget* w = top.find ();
			GtkWidget* sub = w && GTK_IS_MENU_ITEM (w) ? gtk_menu_item_get_submenu (GTK_MENU_ITEM (w)) : nullptr;
			return (sub && gtk_widget_get_mapped (sub)) || (!first_entry.empty () && !visible_area (popup_item (first_entry)).empty ());
		});
	};
	for (int again = 0; !wait_until ("the menu \"" + title + "\"", menu_up, 5000); ++again) {
		if (again == 3) {
			return AssertionFailure () << "the menu \"" << title << "\" did not come up";
		}
		if (!(r = click (top))) {
			return r;
		}
	}
	return AssertionSuccess ();
}

AssertionResult
User::menu (std::vector<std::string> const& path, std::string const& window)
{
	if (path.empty ()) {
		return AssertionFailure () << "an empty menu path";
	}
	if (path.size () == 1) {
		Look const top = Look::text (path[0]).kind (GTK_TYPE_MENU_ITEM);
		return click (window.empty () ? top.in_main_window () : top.in (window));
	}
	AssertionResult r = open_menu (path[0], window, path[1]);
	if (!r) {
		return r;
	}
	r = popup_entry (std::vector<std::string> (path.begin () + 1, path.end ()));
	if (!r) {
		/* leave no menu up for the steps after */
		send_key (GDK_Escape, 0);
		send_key (GDK_Escape, 0);
	}
	return r;
}

AssertionResult
User::click_row (Look const& tree, std::string const& text, int clicks, std::string const& modifiers)
{
	struct Row {
		bool found = false;
		Area area;
	};
	/* GUI thread: the row of a tree view showing `text` in a text column */
	auto find_in = [&] (GtkTreeView* tv, bool scroll) {
		Row row;
		GtkTreeModel* model = gtk_tree_view_get_model (tv);
		if (!model) {
			return row;
		}
		struct Search {
			std::string text;
			GtkTreePath* path = nullptr;
		} search;
		search.text = text;
		gtk_tree_model_foreach (
		    model,
		    [] (GtkTreeModel* m, GtkTreePath* p, GtkTreeIter* it, gpointer data) -> gboolean {
			    Search* s = static_cast<Search*> (data);
			    for (int c = 0; c < gtk_tree_model_get_n_columns (m); ++c) {
				    if (gtk_tree_model_get_column_type (m, c) != G_TYPE_STRING) {
					    continue;
				    }
				    gchar* v = nullptr;
				    gtk_tree_model_get (m, it, c, &v, -1);
				    bool const hit = v && s->text == v;
				    g_free (v);
				    if (hit) {
					    s->path = gtk_tree_path_copy (p);
					    return true;
				    }
			    }
			    return false;
		    },
		    &search);
		if (!search.path) {
			return row;
		}
		row.found = true;
		if (scroll) {
			gtk_tree_view_scroll_to_cell (tv, search.path, nullptr, false, 0, 0);
		}
		GdkRectangle cell;
		gtk_tree_view_get_background_area (tv, search.path, gtk_tree_view_get_column (tv, 0), &cell);
		gtk_tree_path_free (search.path);
		int bx = 0, by = 0;
		GdkWindow* bin = gtk_tree_view_get_bin_window (tv);
		if (!bin) {
			return row;
		}
		gdk_window_get_origin (bin, &bx, &by);
		row.area = intersect (Area { bx + cell.x, by + cell.y, cell.width, cell.height }, visible_area (GTK_WIDGET (tv)));
		return row;
	};
	/* the first of the trees that shows such a row */
	auto find_row = [&] (bool scroll) {
		return gui ([&] {
			Row row;
			for (GtkWidget* w : tree.find_all ()) {
				if (GTK_IS_TREE_VIEW (w)) {
					row = find_in (GTK_TREE_VIEW (w), scroll);
				}
				if (row.found) {
					break;
				}
			}
			return row;
		});
	};
	Row row;
	AssertionResult r = wait_until ("a row \"" + text + "\" in " + tree.describe (), [&] {
		find_row (true);
		/* where it is once the scrolling is drawn */
		row = find_row (false);
		return row.found && !row.area.empty ();
	});
	if (!r) {
		return r;
	}
	click_point (row.area.centre (), 1, clicks, modifiers);
	return AssertionSuccess ();
}

AssertionResult
User::quit ()
{
	AssertionResult r = key ("<Control>q");
	if (!r) {
		return r;
	}
	return wait_for_exit (30000);
}

void
User::play_into_input (unsigned channel, float hz, float amplitude)
{
	gui ([&] {
		VELMOR::DummyBackend* b = dummy_backend ();
		if (!b) {
			ADD_FAILURE () << "the engine does not run on the dummy backend";
			return;
		}
		b->set_generator (channel, amplitude > 0 ? VELMOR::DummyBackend::SineWave : VELMOR::DummyBackend::Silence, hz, amplitude);
	});
}

float
User::playback_peak (unsigned channel)
{
	return gui ([&] {
		VELMOR::DummyBackend* b = dummy_backend ();
		return b ? b->playback_peak (channel) : -1.f;
	});
}

float
User::playback_rms (unsigned channel)
{
	return gui ([&] {
		VELMOR::DummyBackend* b = dummy_backend ();
		return b ? b->playback_rms (channel) : -1.f;
	});
}

} // namespace journey
