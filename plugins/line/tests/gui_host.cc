#include "gui_host.h"

#include <X11/Xlib.h>

#include "lv2_host.h"

#include <X11/Xutil.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/ui/ui.h>
#include <suil/suil.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

namespace line_test {

namespace {
bool gtk_ready = false;
}

GuiHost::GuiHost(const std::string& bundle, const std::string& plugin_path, double rate)
{
	if (!gtk_ready) {
		gtk_init(nullptr, nullptr);
		gtk_ready = true;
	}
	World& w = World::get();
	const LilvPlugin* plugin = w.plugin(uri(plugin_path));
	if (!plugin)
		return;
	// The GUI's window carries the plug-in's name without the variant.
	if (LilvNode* name = lilv_plugin_get_name(plugin)) {
		_title = lilv_node_as_string(name);
		for (const char* suffix : {" (Mono)", " (Stereo)"}) {
			const size_t len = std::strlen(suffix);
			if (_title.size() > len && _title.compare(_title.size() - len, len, suffix) == 0)
				_title.erase(_title.size() - len);
		}
		lilv_node_free(name);
	}
	const uint32_t n = lilv_plugin_get_num_ports(plugin);
	values.assign(n, 0.0f);
	std::vector<float> mn(n), mx(n), df(n);
	lilv_plugin_get_port_ranges_float(plugin, mn.data(), mx.data(), df.data());
	for (uint32_t i = 0; i < n; ++i)
		values[i] = std::isnan(df[i]) ? 0.0f : df[i];

	LilvUIs* uis = lilv_plugin_get_uis(plugin);
	const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
	const std::string ui_uri = lilv_node_as_uri(lilv_ui_get_uri(ui));
	char* bundle_path = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_bundle_uri(ui)), nullptr);
	char* binary_path = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);

	UridMap& u = w.urids();
	_event_transfer = u.map(LV2_ATOM__eventTransfer);
	static int32_t bg = (int32_t)0x334455FF, contrast = (int32_t)0xCC8822FF;
	static float sample_rate;
	sample_rate = (float)rate;
	static LV2_Options_Option options[4];
	options[0] = {LV2_OPTIONS_INSTANCE, 0, u.map(LV2_UI_PREFIX "backgroundColor"), sizeof(int32_t),
	              u.map(LV2_ATOM__Int), &bg};
	options[1] = {LV2_OPTIONS_INSTANCE, 0, u.map(LV2_UI_PREFIX "contrastingColor"), sizeof(int32_t),
	              u.map(LV2_ATOM__Int), &contrast};
	options[2] = {LV2_OPTIONS_INSTANCE, 0, u.map(LV2_PARAMETERS__sampleRate), sizeof(float), u.map(LV2_ATOM__Float),
	              &sample_rate};
	options[3] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
	static LV2_Feature map_f, opt_f;
	map_f = {LV2_URID__map, u.feature_data()};
	opt_f = {LV2_OPTIONS__options, options};
	const LV2_Feature* features[] = {&map_f, &opt_f, nullptr};

	_host = suil_host_new(write_cb, index_cb, nullptr, nullptr);
	suil_host_set_touch_func(_host, touch_cb);
	_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
	_instance = suil_instance_new(_host, this, LV2_UI__GtkUI, uri(plugin_path).c_str(), ui_uri.c_str(),
	                              LV2_UI__X11UI, bundle_path, binary_path, features);
	lilv_free(bundle_path);
	lilv_free(binary_path);
	lilv_uis_free(uis);
	if (!_instance)
		return;
	_idle = (const LV2UI_Idle_Interface*)suil_instance_extension_data(_instance, LV2_UI__idleInterface);
	gtk_container_add(GTK_CONTAINER(_window), (GtkWidget*)suil_instance_get_widget(_instance));
	// Keep clear of the top-left corner, where other tests on the same display
	// tend to put their windows and move the real pointer.
	GdkScreen* screen = gdk_screen_get_default();
	gtk_window_move(GTK_WINDOW(_window), std::max(0, gdk_screen_get_width(screen) - 1000),
	                std::max(0, gdk_screen_get_height(screen) - 600));
	gtk_widget_show_all(_window);
	// Like a host opening a GUI: send every control value.
	for (uint32_t i = 0; i < n; ++i)
		suil_instance_port_event(_instance, i, sizeof(float), 0, &values[i]);
	_display = XOpenDisplay(nullptr);
	pump(300);
	LilvNode* name = lilv_plugin_get_name(plugin);
	(void)name;
	lilv_node_free(name);
}

GuiHost::~GuiHost()
{
	if (_instance)
		suil_instance_free(_instance);
	_instance = nullptr;
	if (_window)
		gtk_widget_destroy(_window);
	if (_host)
		suil_host_free(_host);
	_echo.clear();
	if (_display)
		XCloseDisplay(_display);
}

void GuiHost::pump(int ms)
{
	const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
	while (std::chrono::steady_clock::now() < end) {
		std::vector<Write> echo;
		echo.swap(_echo);
		for (const Write& e : echo)
			suil_instance_port_event(_instance, e.port, sizeof(float), 0, &e.value);
		while (gtk_events_pending())
			gtk_main_iteration_do(FALSE);
		g_usleep(2000);
		g_main_context_iteration(nullptr, FALSE);
	}
	if (_display && !_gui_window) {
		// The GUI's view is the window inside our own top-level that carries its title.
		GdkWindow* top = gtk_widget_get_window(_window);
		if (top) {
			find_window(GDK_WINDOW_XID(top), _title);
		}
		if (_gui_window) {
			XWindowAttributes a;
			XGetWindowAttributes(_display, _gui_window, &a);
			_w = a.width;
			_h = a.height;
		}
	}
}

void GuiHost::find_window(unsigned long w, const std::string& title)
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
	for (unsigned i = 0; i < count && !_gui_window; ++i)
		find_window(children[i], title);
	if (children)
		XFree(children);
}

size_t GuiHost::distinct_colours()
{
	if (!_display || !_gui_window)
		return 0;
	XImage* img = XGetImage(_display, _gui_window, 0, 0, (unsigned)_w, (unsigned)_h, AllPlanes, ZPixmap);
	if (!img)
		return 0;
	std::set<unsigned long> colours;
	for (int y = 0; y < _h; y += 3)
		for (int x = 0; x < _w; x += 3)
			colours.insert(XGetPixel(img, x, y));
	XDestroyImage(img);
	return colours.size();
}

int GuiHost::brightness(int x, int y)
{
	if (!_display || !_gui_window || x < 0 || y < 0 || x >= _w || y >= _h)
		return -1;
	XImage* img = XGetImage(_display, _gui_window, x, y, 1, 1, AllPlanes, ZPixmap);
	if (!img)
		return -1;
	const unsigned long p = XGetPixel(img, 0, 0);
	XDestroyImage(img);
	return (int)((p >> 16) & 0xFF) + (int)((p >> 8) & 0xFF) + (int)(p & 0xFF);
}

bool GuiHost::save_ppm(const std::string& path)
{
	if (!_display || !_gui_window)
		return false;
	XImage* img = XGetImage(_display, _gui_window, 0, 0, (unsigned)_w, (unsigned)_h, AllPlanes, ZPixmap);
	if (!img)
		return false;
	FILE* f = std::fopen(path.c_str(), "wb");
	if (f) {
		std::fprintf(f, "P6\n%d %d\n255\n", _w, _h);
		for (int y = 0; y < _h; ++y)
			for (int x = 0; x < _w; ++x) {
				const unsigned long p = XGetPixel(img, x, y);
				const unsigned char rgb[3] = {(unsigned char)(p >> 16), (unsigned char)(p >> 8), (unsigned char)p};
				std::fwrite(rgb, 1, 3, f);
			}
		std::fclose(f);
	}
	XDestroyImage(img);
	return f != nullptr;
}

void GuiHost::send_pointer(int type, int button)
{
	XEvent ev;
	std::memset(&ev, 0, sizeof ev);
	const unsigned masks[6] = {0, Button1Mask, Button2Mask, Button3Mask, Button4Mask, Button5Mask};
	if (type == MotionNotify) {
		ev.xmotion.type = MotionNotify;
		ev.xmotion.display = _display;
		ev.xmotion.window = _gui_window;
		ev.xmotion.root = DefaultRootWindow(_display);
		ev.xmotion.x = _px;
		ev.xmotion.y = _py;
		ev.xmotion.state = _state;
		ev.xmotion.time = _time;
		ev.xmotion.same_screen = True;
	} else {
		ev.xbutton.type = type;
		ev.xbutton.display = _display;
		ev.xbutton.window = _gui_window;
		ev.xbutton.root = DefaultRootWindow(_display);
		ev.xbutton.x = _px;
		ev.xbutton.y = _py;
		ev.xbutton.state = _state;
		ev.xbutton.time = _time;
		ev.xbutton.button = (unsigned)button;
		ev.xbutton.same_screen = True;
		if (button >= 1 && button <= 5) {
			if (type == ButtonPress)
				_state |= masks[button];
			else
				_state &= ~masks[button];
		}
	}
	XSendEvent(_display, _gui_window, False, type == MotionNotify ? PointerMotionMask : ButtonPressMask | ButtonReleaseMask, &ev);
	// Once the server has answered a round trip it has passed the event on to the
	// GUI's own connection: one idle call of the GUI then handles it, however long
	// this process or the server waited for a core.
	XSync(_display, False);
	if (_idle && _instance)
		_idle->idle(suil_instance_get_handle(_instance));
}

void GuiHost::move(int x, int y)
{
	_px = x;
	_py = y;
	send_pointer(MotionNotify, 0);
	pump(40);
}

void GuiHost::press(int button)
{
	send_pointer(ButtonPress, button);
	pump(60);
}

void GuiHost::release(int button)
{
	send_pointer(ButtonRelease, button);
	pump(60);
}

void GuiHost::drag(int button, int x0, int y0, int x1, int y1, int steps)
{
	move(x0, y0);
	press(button);
	for (int i = 1; i <= steps; ++i)
		move(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
	release(button);
}

void GuiHost::set_port(uint32_t port, float value)
{
	if (port < values.size())
		values[port] = value;
	suil_instance_port_event(_instance, port, sizeof(float), 0, &value);
}

void GuiHost::send_atom(uint32_t port, const void* atom, uint32_t size)
{
	suil_instance_port_event(_instance, port, size, _event_transfer, atom);
}

void GuiHost::resize(int width, int height)
{
	gtk_window_resize(GTK_WINDOW(_window), width, height);
	pump(300);
	refresh_size();
}

void GuiHost::refresh_size()
{
	if (!_display || !_gui_window)
		return;
	XWindowAttributes a;
	XGetWindowAttributes(_display, _gui_window, &a);
	_w = a.width;
	_h = a.height;
}

float GuiHost::port(uint32_t port) const
{
	return port < values.size() ? values[port] : 0.0f;
}

void GuiHost::write_cb(void* controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
{
	GuiHost* h = (GuiHost*)controller;
	if (protocol == 0 && size == sizeof(float)) {
		const float v = *(const float*)buffer;
		h->writes.push_back({port, v});
		if (port < h->values.size())
			h->values[port] = v;
		// Echo the value back on the next cycle, as the host does for every control change.
		h->_echo.push_back({port, v});
	} else if (protocol == h->_event_transfer) {
		h->atom_writes.push_back(port);
	}
}

uint32_t GuiHost::index_cb(void*, const char*)
{
	return LV2UI_INVALID_PORT_INDEX;
}

void GuiHost::touch_cb(void* controller, uint32_t port, bool grabbed)
{
	((GuiHost*)controller)->touches.push_back({port, grabbed});
}

} // namespace line_test
