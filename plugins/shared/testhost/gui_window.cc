/*
 * Drives one LV2 GUI over two connections to the X server: GTK and suil build and run it, while a
 * separate Xlib connection finds its window, reads its pixels and sends it events. The constructor
 * builds the GUI, show() opens that second connection, and find_gui_window() then walks the window
 * tree until a title matches. Size, pixel reads and sent events all rest on the window id stored
 * there. A search that finds nothing changes no state, so it can be repeated between run_gtk()
 * calls.
 */
#include "testhost/gui_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <lilv/lilv.h>
#include <suil/suil.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace lv2_test {

namespace {

bool gtk_ready = false;

// Answers every lookup of a port by its symbol with the invalid index, so a GUI gets no port
// number from the host this way.
uint32_t no_index(void*, const char*)
{
	return LV2UI_INVALID_PORT_INDEX;
}

} // namespace

GuiWindow::GuiWindow(PluginWorld& world, const std::string& plugin_uri, void* controller, WriteFunc write,
                     TouchFunc touch, const LV2_Feature* const* features)
{
	if (!gtk_ready) {
		gtk_init(nullptr, nullptr);
		gtk_ready = true;
	}
	const LilvPlugin* plugin = world.plugin(plugin_uri);
	if (!plugin)
		return;
	LilvUIs* uis = lilv_plugin_get_uis(plugin);
	const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
	const std::string ui_uri = lilv_node_as_uri(lilv_ui_get_uri(ui));
	char* bundle_path = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_bundle_uri(ui)), nullptr);
	char* binary_path = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
	_host = suil_host_new(write, no_index, nullptr, nullptr);
	if (touch)
		suil_host_set_touch_func(_host, touch);
	_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
	_instance = suil_instance_new(_host, controller, LV2_UI__GtkUI, plugin_uri.c_str(), ui_uri.c_str(), LV2_UI__X11UI,
	                              bundle_path, binary_path, features);
	lilv_free(bundle_path);
	lilv_free(binary_path);
	lilv_uis_free(uis);
	// On failure _host and _window stay set: ok() is false, and the destructor still frees both.
	if (!_instance)
		return;
	_idle = (const LV2UI_Idle_Interface*)suil_instance_extension_data(_instance, LV2_UI__idleInterface);
	gtk_container_add(GTK_CONTAINER(_window), (GtkWidget*)suil_instance_get_widget(_instance));
}

GuiWindow::~GuiWindow()
{
	if (_instance)
		suil_instance_free(_instance);
	_instance = nullptr;
	if (_window)
		gtk_widget_destroy(_window);
	// Lets GTK handle whatever the teardown queued while the host still exists.
	while (gtk_events_pending())
		gtk_main_iteration_do(FALSE);
	if (_host)
		suil_host_free(_host);
	if (_display)
		XCloseDisplay(_display);
}

void GuiWindow::move_to_corner()
{
	GdkScreen* screen = gdk_screen_get_default();
	// On a 1920x1080 screen this gives (920, 480); a screen narrower than 1000 or lower than 600
	// pixels clamps that coordinate to 0.
	gtk_window_move(GTK_WINDOW(_window), std::max(0, gdk_screen_get_width(screen) - 1000),
	                std::max(0, gdk_screen_get_height(screen) - 600));
}

void GuiWindow::show()
{
	gtk_widget_show_all(_window);
	_display = XOpenDisplay(nullptr);
}

void GuiWindow::run_gtk()
{
	while (gtk_events_pending())
		gtk_main_iteration_do(FALSE);
	g_usleep(2000);
	// Does not block; it gives timers that came due during the sleep a chance to run.
	g_main_context_iteration(nullptr, FALSE);
}

void GuiWindow::idle()
{
	if (_idle && _instance)
		_idle->idle(suil_instance_get_handle(_instance));
}

void GuiWindow::find_gui_window(const std::string& title)
{
	if (!_display || _gui_window || !_window)
		return;
	// A widget has no GdkWindow until it is realized, so a call before show() ends here.
	GdkWindow* top = gtk_widget_get_window(_window);
	if (!top)
		return;
	search(GDK_WINDOW_XID(top), title);
	if (_gui_window)
		refresh_size();
}

// Depth first, testing a window before its children; the first exact title match wins. The
// top-level itself is tested too, so its title must differ from the GUI's.
void GuiWindow::search(unsigned long w, const std::string& title)
{
	char* name = nullptr;
	if (XFetchName(_display, w, &name) && name) {
		const bool match = title == name;
		XFree(name);
		if (match) {
			_gui_window = w;
			return;
		}
	}
	Window root, parent, *children = nullptr;
	unsigned count = 0;
	if (!XQueryTree(_display, w, &root, &parent, &children, &count))
		return;
	// A match in a nested call sets _gui_window and ends the loop at each level, yet every level
	// still frees its own list below.
	for (unsigned i = 0; i < count && !_gui_window; ++i)
		search(children[i], title);
	if (children)
		XFree(children);
}

void GuiWindow::refresh_size()
{
	if (!_display || !_gui_window)
		return;
	XWindowAttributes a;
	XGetWindowAttributes(_display, _gui_window, &a);
	_w = a.width;
	_h = a.height;
}

void GuiWindow::port_event(uint32_t port, float value)
{
	// Protocol 0 is LV2's plain float control value, hence the fixed size.
	suil_instance_port_event(_instance, port, sizeof(float), 0, &value);
}

void GuiWindow::atom_event(uint32_t port, uint32_t size, uint32_t type, const void* atom)
{
	suil_instance_port_event(_instance, port, size, type, atom);
}

void GuiWindow::resize(int width, int height)
{
	gtk_window_resize(GTK_WINDOW(_window), width, height);
}

XImage* GuiWindow::grab(int x, int y, int w, int h) const
{
	if (!_display || !_gui_window || w <= 0 || h <= 0)
		return nullptr;
	return XGetImage(_display, _gui_window, x, y, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
}

long GuiWindow::pixel(int x, int y) const
{
	// Checked against the size refresh_size() last stored, so after a resize the new area counts
	// only once that has run again.
	if (x < 0 || y < 0 || x >= _w || y >= _h)
		return -1;
	XImage* img = grab(x, y, 1, 1);
	if (!img)
		return -1;
	// Dropping the bits above 24 keeps the result non-negative, so it cannot be mistaken for -1:
	// 0xff102030 becomes 0x102030.
	const long p = (long)(XGetPixel(img, 0, 0) & 0xffffff);
	XDestroyImage(img);
	return p;
}

size_t GuiWindow::distinct_colours(int step, unsigned long mask) const
{
	XImage* img = grab(0, 0, _w, _h);
	if (!img)
		return 0;
	std::set<unsigned long> colours;
	// step must be above 0 or the loops never advance. A 10x10 window with step 4 is sampled at 0,
	// 4 and 8 each way, nine pixels.
	for (int y = 0; y < _h; y += step)
		for (int x = 0; x < _w; x += step)
			colours.insert(XGetPixel(img, x, y) & mask);
	XDestroyImage(img);
	return colours.size();
}

void GuiWindow::send_pointer(int type, int button, int x, int y, unsigned state, unsigned long time)
{
	XEvent ev;
	std::memset(&ev, 0, sizeof ev);
	if (type == MotionNotify) {
		ev.xmotion.type = MotionNotify;
		ev.xmotion.display = _display;
		ev.xmotion.window = _gui_window;
		ev.xmotion.root = DefaultRootWindow(_display);
		ev.xmotion.x = x;
		ev.xmotion.y = y;
		ev.xmotion.state = state;
		ev.xmotion.time = time;
		ev.xmotion.same_screen = True;
	} else {
		ev.xbutton.type = type;
		ev.xbutton.display = _display;
		ev.xbutton.window = _gui_window;
		ev.xbutton.root = DefaultRootWindow(_display);
		ev.xbutton.x = x;
		ev.xbutton.y = y;
		ev.xbutton.state = state;
		ev.xbutton.time = time;
		ev.xbutton.button = (unsigned)button;
		ev.xbutton.same_screen = True;
	}
	// With propagation off, the event goes only to clients that selected one of these masks on
	// this very window.
	XSendEvent(_display, _gui_window, False, type == MotionNotify ? PointerMotionMask : ButtonPressMask | ButtonReleaseMask,
	           &ev);
	XFlush(_display);
}

void GuiWindow::sync()
{
	if (_display)
		XSync(_display, False);
}

} // namespace lv2_test
