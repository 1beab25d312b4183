/*
 * Runs a plug-in's GUI in a window as a host would, so that a test can operate it and look at the
 * result. The constructor finds the plug-in, offers the GUI its options and features, opens the
 * window and sends the port defaults. Pointer input goes through send_pointer, and what the GUI
 * writes comes back through the static callbacks, which record it for the test. Written floats
 * also enter a queue that pump returns to the GUI, so time has to be pumped before an echo shows.
 * Check ok() first, because the input and pixel methods use the window without testing for it.
 */
#include "gui_host.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/parameters/parameters.h>
#include <lv2/ui/ui.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "lv2_host.h"
#include "testhost/gui_window.h"

namespace line_test {

// If the plug-in is not found, the constructor returns early with no window, and ok() reports
// false.
GuiHost::GuiHost(const std::string& bundle, const std::string& plugin_path, double rate, TouchOffer touch)
{
	(void)bundle;
	World& w = World::get();
	const LilvPlugin* plugin = w.plugin(uri(plugin_path));
	if (!plugin)
		return;
	// The GUI's window carries the plug-in's name without the variant.
	if (LilvNode* name = lilv_plugin_get_name(plugin)) {
		_title = lilv_node_as_string(name);
		for (const char* suffix : {" (Mono)", " (Stereo)"}) {
			const size_t len = std::strlen(suffix);
			// For example, "Amp (Mono)" has 10 characters and the suffix 7, so the comparison
			// starts at 3 and "Amp" remains. The length test keeps the subtraction from wrapping
			// and a name that is only a suffix from becoming empty.
			if (_title.size() > len && _title.compare(_title.size() - len, len, suffix) == 0)
				_title.erase(_title.size() - len);
		}
		lilv_node_free(name);
	}
	const uint32_t n = lilv_plugin_get_num_ports(plugin);
	values.assign(n, 0.0f);
	std::vector<float> mn(n), mx(n), df(n);
	lilv_plugin_get_port_ranges_float(plugin, mn.data(), mx.data(), df.data());
	// lilv reports NaN for a port without a default; such ports start at 0.
	for (uint32_t i = 0; i < n; ++i)
		values[i] = std::isnan(df[i]) ? 0.0f : df[i];

	UridMap& u = w.urids();
	// Used as the format in send_atom and to recognise atom writes in write_cb.
	_event_transfer = u.map(LV2_ATOM__eventTransfer);
	// The option and feature records hold pointers to these variables, so they are static to
	// outlive the constructor. All GuiHost objects share them, and each new one rewrites the
	// sample rate and the features.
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
	// The zeroed entry ends the option array, which is passed without a length.
	options[3] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
	static LV2_Feature map_f, opt_f, touch_f, ext_host_f, ext_f;
	// Offers the touch feature with a null function, so a GUI must test the pointer and not just
	// whether the feature is there.
	static LV2UI_Touch no_functions = {nullptr, nullptr};
	// Carla's external-UI host record beside the parent window: its closed
	// callback, then the plug-in's name
	static struct {
		void (*ui_closed)(LV2UI_Controller);
		const char* plugin_human_id;
	} external_host = {[](LV2UI_Controller) {}, "Carla: a line plug-in"};
	map_f = {LV2_URID__map, u.map_data()};
	opt_f = {LV2_OPTIONS__options, options};
	touch_f = {LV2_UI__touch, &no_functions};
	ext_host_f = {"http://kxstudio.sf.net/ns/lv2ext/external-ui#Host", &external_host};
	ext_f = {LV2_UI_PREFIX "external", &external_host};
	const bool carla = touch == TouchOffer::Empty;
	// The list ends at its first null. The conditional entries depend on the same flag and come
	// last, so without them it ends after the options; an unconditional feature has to go before
	// them.
	const LV2_Feature* features[] = {&map_f, &opt_f, carla ? &touch_f : nullptr, carla ? &ext_host_f : nullptr,
	                                 carla ? &ext_f : nullptr, nullptr};

	// Passing this as the controller is what lets the static callbacks find their object again.
	_gui.reset(new lv2_test::GuiWindow(w, uri(plugin_path), this, write_cb,
	                                   touch == TouchOffer::Callback ? touch_cb : nullptr, features));
	if (!_gui->ok())
		return;
	_gui->move_to_corner();
	_gui->show();
	// Like a host opening a GUI: send every control value.
	for (uint32_t i = 0; i < n; ++i)
		_gui->port_event(i, values[i]);
	pump(300);
}

GuiHost::~GuiHost()
{
	// The window goes first, while the vectors that write_cb fills still exist.
	_gui.reset();
	_echo.clear();
}

bool GuiHost::ok() const
{
	return _gui && _gui->ok();
}

unsigned long GuiHost::gui_window() const
{
	return _gui ? _gui->gui_window() : 0;
}

int GuiHost::width() const
{
	return _gui ? _gui->width() : 0;
}

int GuiHost::height() const
{
	return _gui ? _gui->height() : 0;
}

void GuiHost::pump(int ms)
{
	const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
	while (std::chrono::steady_clock::now() < end) {
		std::vector<Write> echo;
		// Swapping the queue out first means that a write made by the GUI during delivery lands in
		// _echo for the next round and does not disturb the loop over echo.
		echo.swap(_echo);
		for (const Write& e : echo)
			_gui->port_event(e.port, e.value);
		lv2_test::GuiWindow::run_gtk();
	}
	// The GUI's view is the window inside our own top-level that carries its title.
	_gui->find_gui_window(_title);
}

size_t GuiHost::distinct_colours()
{
	return _gui->distinct_colours(3, ~0ul);
}

// Returns the sum of the three colour bytes, from 0 to 765, or -1 if the pixel can't be read. For
// example, 0x334455 gives 51 + 68 + 85 = 204.
int GuiHost::brightness(int x, int y)
{
	const long p = _gui->pixel(x, y);
	if (p < 0)
		return -1;
	return (int)((p >> 16) & 0xFF) + (int)((p >> 8) & 0xFF) + (int)(p & 0xFF);
}

// Pixels come row by row, so the one at offset (i, j) has index j * w + i. The result is empty if
// the grab fails.
std::vector<unsigned long> GuiHost::region(int x, int y, int w, int h)
{
	std::vector<unsigned long> out;
	XImage* img = _gui->grab(x, y, w, h);
	if (!img)
		return out;
	out.reserve((size_t)w * h);
	for (int j = 0; j < h; ++j)
		for (int i = 0; i < w; ++i)
			out.push_back(XGetPixel(img, i, j) & 0xFFFFFFul);
	XDestroyImage(img);
	return out;
}

// True means that the window was grabbed and the file opened. The image is freed in either case
// once grabbed.
bool GuiHost::save_ppm(const std::string& path)
{
	const int w = width(), h = height();
	XImage* img = _gui->grab(0, 0, w, h);
	if (!img)
		return false;
	FILE* f = std::fopen(path.c_str(), "wb");
	if (f) {
		std::fprintf(f, "P6\n%d %d\n255\n", w, h);
		for (int y = 0; y < h; ++y)
			for (int x = 0; x < w; ++x) {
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
	const unsigned masks[6] = {0, Button1Mask, Button2Mask, Button3Mask, Button4Mask, Button5Mask};
	// X pointer events carry the button state from before the event, so _state changes only after
	// sending. A press of button 1 goes out with no mask, while the following moves and the
	// release carry Button1Mask.
	_gui->send_pointer(type, button, _px, _py, _state, _time);
	if (type != MotionNotify && button >= 1 && button <= 5) {
		if (type == ButtonPress)
			_state |= masks[button];
		else
			_state &= ~masks[button];
	}
	// Once the server has answered a round trip it has passed the event on to the
	// GUI's own connection: one idle call of the GUI then handles it, however long
	// this process or the server waited for a core.
	_gui->sync();
	_gui->idle();
}

void GuiHost::move(int x, int y)
{
	// The position is kept because press and release send their events at the last place moved to.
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

// Multiplying before dividing makes the last step land exactly on the target: from 10 to 20 in 4
// steps gives 12, 15, 17 and 20. Each move pumps for 40 ms, so more steps make a slower drag. With
// zero steps it is a click at the start point.
void GuiHost::drag(int button, int x0, int y0, int x1, int y1, int steps)
{
	move(x0, y0);
	press(button);
	for (int i = 1; i <= steps; ++i)
		move(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
	release(button);
}

// Acts as a change from the host: it reaches the GUI but is not added to writes, which holds only
// what the GUI sent.
void GuiHost::set_port(uint32_t port, float value)
{
	if (port < values.size())
		values[port] = value;
	_gui->port_event(port, value);
}

void GuiHost::send_atom(uint32_t port, const void* atom, uint32_t size)
{
	_gui->atom_event(port, size, _event_transfer, atom);
}

void GuiHost::resize(int width, int height)
{
	_gui->resize(width, height);
	// Gives the GUI time to react to the new size before it is read back.
	pump(300);
	refresh_size();
}

void GuiHost::refresh_size()
{
	_gui->refresh_size();
}

float GuiHost::port(uint32_t port) const
{
	// An unknown port also reads as 0, the same as a real zero.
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
		// For atoms only the port number is recorded, not the content, and nothing is echoed.
		h->atom_writes.push_back(port);
	}
}

void GuiHost::touch_cb(void* controller, uint32_t port, bool grabbed)
{
	((GuiHost*)controller)->touches.push_back({port, grabbed});
}

} // namespace line_test
