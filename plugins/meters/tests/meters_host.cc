#include "meters_host.h"

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <suil/suil.h>

#include <cairo/cairo.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <stdexcept>

namespace meters_test {

std::string meter_uri(const std::string& f) { return std::string(METERS_URI_BASE) + "oss/lv2/meters#" + f; }
std::string tuner_uri(const std::string& f) { return std::string(METERS_URI_BASE) + "oss/lv2/tuner#" + f; }

UridMap::UridMap()
{
	_map = {this, map_cb};
	_unmap = {this, unmap_cb};
}

LV2_URID UridMap::map(const char* u)
{
	auto it = _ids.find(u);
	if (it != _ids.end())
		return it->second;
	_names.push_back(u);
	return _ids[u] = (LV2_URID)_names.size();
}

const char* UridMap::unmap(LV2_URID id) const { return id >= 1 && id <= _names.size() ? _names[id - 1].c_str() : nullptr; }
LV2_URID UridMap::map_cb(LV2_URID_Map_Handle h, const char* u) { return ((UridMap*)h)->map(u); }
const char* UridMap::unmap_cb(LV2_URID_Unmap_Handle h, LV2_URID id) { return ((UridMap*)h)->unmap(id); }

World& World::get()
{
	static World w;
	return w;
}

World::World()
{
	_world = lilv_world_new();
	for (const char* b : {"meters", "pellorin"}) {
		const std::string dir = std::string(METERS_LV2_DIR) + "/" + b + ".lv2/";
		struct stat st;
		if (stat((dir + "manifest.ttl").c_str(), &st) != 0)
			continue;
		std::string path = "file://" + dir;
		LilvNode* node = lilv_new_uri(_world, path.c_str());
		lilv_world_load_bundle(_world, node);
		lilv_node_free(node);
	}
}

const LilvPlugin* World::plugin(const std::string& u) const
{
	LilvNode* node = lilv_new_uri(_world, u.c_str());
	const LilvPlugin* p = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(_world), node);
	lilv_node_free(node);
	return p;
}

Processor::Processor(const std::string& u, double rate, bool with_map) : _rate(rate)
{
	World& w = World::get();
	_plugin = w.plugin(u);
	if (!_plugin)
		throw std::runtime_error("plug-in not found: " + u);
	LilvWorld* lw = w.world();
	const uint32_t n = lilv_plugin_get_num_ports(_plugin);
	_controls.assign(n, 0.0f);
	_control_out.assign(n, false);
	std::vector<float> mins(n), maxs(n), defs(n);
	lilv_plugin_get_port_ranges_float(_plugin, mins.data(), maxs.data(), defs.data());
	LilvNode* audio = lilv_new_uri(lw, LV2_CORE__AudioPort);
	LilvNode* control = lilv_new_uri(lw, LV2_CORE__ControlPort);
	LilvNode* atom = lilv_new_uri(lw, LV2_ATOM__AtomPort);
	LilvNode* input = lilv_new_uri(lw, LV2_CORE__InputPort);
	for (uint32_t i = 0; i < n; ++i) {
		const LilvPort* port = lilv_plugin_get_port_by_index(_plugin, i);
		const bool in = lilv_port_is_a(_plugin, port, input);
		if (lilv_port_is_a(_plugin, port, audio))
			(in ? _audio_in : _audio_out).push_back(i);
		else if (lilv_port_is_a(_plugin, port, atom)) {
			(in ? _atom_in : _atom_out).push_back(i);
			_atom_index[i] = _atom_bufs.size();
			_atom_bufs.emplace_back(65536 / 8, 0);
		} else if (lilv_port_is_a(_plugin, port, control)) {
			_controls[i] = std::isnan(defs[i]) ? 0.0f : defs[i];
			_control_out[i] = !in;
		}
	}
	lilv_node_free(audio);
	lilv_node_free(control);
	lilv_node_free(atom);
	lilv_node_free(input);
	LV2_Feature map_feature = {LV2_URID__map, w.urids().map_data()};
	LV2_Feature unmap_feature = {LV2_URID__unmap, w.urids().unmap_data()};
	const LV2_Feature* features[3] = {&map_feature, &unmap_feature, nullptr};
	const LV2_Feature* none[1] = {nullptr};
	_instance = lilv_plugin_instantiate(_plugin, rate, with_map ? features : none);
	if (!_instance)
		return;
	for (uint32_t i = 0; i < n; ++i) {
		auto it = _atom_index.find(i);
		if (it != _atom_index.end())
			lilv_instance_connect_port(_instance, i, _atom_bufs[it->second].data());
		else
			lilv_instance_connect_port(_instance, i, &_controls[i]);
	}
	lilv_instance_activate(_instance);
}

Processor::~Processor()
{
	if (_instance) {
		lilv_instance_deactivate(_instance);
		lilv_instance_free(_instance);
	}
}

bool Processor::is_control_output(uint32_t port) const { return port < _control_out.size() && _control_out[port]; }

void Processor::send(const LV2_Atom* atom)
{
	const uint8_t* p = (const uint8_t*)atom;
	_pending.emplace_back(p, p + sizeof(LV2_Atom) + atom->size);
}

void Processor::run(const std::vector<const float*>& in, uint32_t n)
{
	UridMap& u = World::get().urids();
	const LV2_URID seq_type = u.map(LV2_ATOM__Sequence), chunk = u.map(LV2_ATOM__Chunk);
	for (uint32_t p : _atom_in) {
		auto& buf = _atom_bufs[_atom_index[p]];
		LV2_Atom_Sequence* seq = (LV2_Atom_Sequence*)buf.data();
		seq->atom.type = seq_type;
		seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
		seq->body.unit = 0;
		seq->body.pad = 0;
		if (p == _atom_in.front())
			for (const auto& a : _pending) {
				const uint32_t cap = (uint32_t)(buf.size() * 8);
				// The event is its time stamp followed by the whole atom.
				const uint32_t need = (uint32_t)(sizeof(int64_t) + lv2_atom_pad_size((uint32_t)a.size()));
				if (sizeof(LV2_Atom) + seq->atom.size + need > cap)
					break;
				LV2_Atom_Event* ev = (LV2_Atom_Event*)((uint8_t*)LV2_ATOM_CONTENTS(LV2_Atom_Sequence, seq) +
				                                      seq->atom.size - sizeof(LV2_Atom_Sequence_Body));
				ev->time.frames = 0;
				memcpy(&ev->body, a.data(), a.size());
				seq->atom.size += need;
			}
	}
	_pending.clear();
	for (uint32_t p : _atom_out) {
		auto& buf = _atom_bufs[_atom_index[p]];
		LV2_Atom* a = (LV2_Atom*)buf.data();
		a->size = (uint32_t)(buf.size() * 8 - sizeof(LV2_Atom));
		a->type = chunk;
	}
	_scratch_out.resize(n);
	for (size_t c = 0; c < _audio_in.size(); ++c)
		lilv_instance_connect_port(_instance, _audio_in[c], (void*)in[std::min(c, in.size() - 1)]);
	for (uint32_t p : _audio_out)
		lilv_instance_connect_port(_instance, p, _scratch_out.data());
	lilv_instance_run(_instance, n);
	_notified.clear();
	for (uint32_t p : _atom_out) {
		const LV2_Atom_Sequence* seq = (const LV2_Atom_Sequence*)_atom_bufs[_atom_index[p]].data();
		if (seq->atom.type != seq_type)
			continue;
		LV2_ATOM_SEQUENCE_FOREACH(seq, ev)
		{
			const uint8_t* b = (const uint8_t*)&ev->body;
			Message m{p, std::vector<uint8_t>(b, b + sizeof(LV2_Atom) + ev->body.size)};
			_notified.push_back(m);
			all_notified.push_back(m);
		}
	}
}

void Processor::run_signal(const std::vector<std::vector<float>>& in, uint32_t block,
                           const std::function<void()>& after_block)
{
	const size_t len = in.empty() ? 0 : in[0].size();
	for (size_t pos = 0; pos < len; pos += block) {
		const uint32_t n = (uint32_t)std::min<size_t>(block, len - pos);
		std::vector<const float*> ptrs;
		for (const auto& v : in)
			ptrs.push_back(v.data() + pos);
		run(ptrs, n);
		if (after_block)
			after_block();
	}
}

namespace {
bool gtk_ready = false;
}

GuiSession::GuiSession(const std::string& plugin_uri, Processor* dsp, bool offer_map, bool offer_instance_access)
    : _dsp(dsp)
{
	if (!gtk_ready) {
		gtk_init(nullptr, nullptr);
		gtk_ready = true;
	}
	World& w = World::get();
	const LilvPlugin* plugin = w.plugin(plugin_uri);
	if (!plugin)
		return;
	LilvUIs* uis = lilv_plugin_get_uis(plugin);
	const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
	const std::string ui_uri = lilv_node_as_uri(lilv_ui_get_uri(ui));
	char* bundle_path = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_bundle_uri(ui)), nullptr);
	char* binary_path = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
	_title = plugin_uri.find("/tuner#") != std::string::npos ? tuner_uri("") : meter_uri("");
	UridMap& u = w.urids();
	_event_transfer = u.map(LV2_ATOM__eventTransfer);
	static LV2_Options_Option options[1] = {{LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
	LV2_Feature map_f{LV2_URID__map, u.map_data()};
	LV2_Feature opt_f{LV2_OPTIONS__options, options};
	LV2_Feature ia_f{LV2_INSTANCE_ACCESS_URI, dsp ? lilv_instance_get_handle(dsp->instance()) : nullptr};
	std::vector<const LV2_Feature*> features;
	if (offer_map)
		features.push_back(&map_f);
	features.push_back(&opt_f);
	if (dsp && offer_instance_access)
		features.push_back(&ia_f);
	features.push_back(nullptr);
	_host = suil_host_new(write_cb, index_cb, nullptr, nullptr);
	_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
	_instance = suil_instance_new(_host, this, LV2_UI__GtkUI, plugin_uri.c_str(), ui_uri.c_str(), LV2_UI__X11UI,
	                              bundle_path, binary_path, features.data());
	lilv_free(bundle_path);
	lilv_free(binary_path);
	lilv_uis_free(uis);
	if (!_instance)
		return;
	gtk_container_add(GTK_CONTAINER((GtkWindow*)_window), (GtkWidget*)suil_instance_get_widget(_instance));
	gtk_widget_show_all(_window);
	if (dsp)
		for (uint32_t i = 0; i < dsp->port_count(); ++i) {
			const float v = dsp->get(i);
			suil_instance_port_event(_instance, i, sizeof(float), 0, &v);
		}
	_display = XOpenDisplay(nullptr);
	step_until([this] { return _gui_window != 0 && distinct_colours() > 3; }, 300);
}

GuiSession::~GuiSession()
{
	if (_instance)
		suil_instance_free(_instance);
	if (_window)
		gtk_widget_destroy(_window);
	while (gtk_events_pending())
		gtk_main_iteration_do(FALSE);
	if (_host)
		suil_host_free(_host);
	if (_display)
		XCloseDisplay(_display);
}

void GuiSession::resize_host(int width, int height) { gtk_window_resize((GtkWindow*)_window, width, height); }

void GuiSession::port_event(uint32_t port, float v) { suil_instance_port_event(_instance, port, sizeof(float), 0, &v); }

void GuiSession::atom_event(uint32_t port, const LV2_Atom* atom)
{
	suil_instance_port_event(_instance, port, (uint32_t)(sizeof(LV2_Atom) + atom->size), _event_transfer, atom);
}

void GuiSession::step(int n)
{
	for (int s = 0; s < n; ++s) {
		if (_dsp && _source) {
			const uint32_t frames = (uint32_t)(_dsp->rate() / 100);
			std::vector<std::vector<float>> in;
			_source(in, frames);
			std::vector<const float*> ptrs;
			for (auto& v : in)
				ptrs.push_back(v.data());
			if (!ptrs.empty())
				_dsp->run(ptrs, frames);
			for (uint32_t p = 0; p < _dsp->port_count(); ++p)
				if (_dsp->is_control_output(p))
					port_event(p, _dsp->get(p));
			for (const Message& m : _dsp->notified())
				atom_event(m.port, m.get());
		}
		while (gtk_events_pending())
			gtk_main_iteration_do(FALSE);
		g_main_context_iteration(nullptr, FALSE);
		g_usleep(2000);
	}
	if (_display && !_gui_window) {
		GdkWindow* top = gtk_widget_get_window(_window);
		if (top)
			find_window(GDK_WINDOW_XID(top), _title.c_str());
	}
	if (_display && _gui_window) {
		XWindowAttributes a;
		XGetWindowAttributes(_display, _gui_window, &a);
		_w = a.width;
		_h = a.height;
	}
}

bool GuiSession::step_until(const std::function<bool()>& pred, int max_steps)
{
	for (int i = 0; i < max_steps; ++i) {
		step();
		if (pred())
			return true;
	}
	return pred();
}

void GuiSession::find_window(unsigned long w, const char* title)
{
	char* name = nullptr;
	if (XFetchName(_display, w, &name) && name) {
		const bool match = !strcmp(title, name);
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

size_t GuiSession::distinct_colours()
{
	if (!_display || !_gui_window || _w <= 0 || _h <= 0)
		return 0;
	XImage* img = XGetImage(_display, _gui_window, 0, 0, (unsigned)_w, (unsigned)_h, AllPlanes, ZPixmap);
	if (!img)
		return 0;
	std::set<unsigned long> colours;
	for (int y = 0; y < _h; y += 2)
		for (int x = 0; x < _w; x += 2)
			colours.insert(XGetPixel(img, x, y) & 0xffffff);
	XDestroyImage(img);
	return colours.size();
}

size_t GuiSession::count_colour(uint32_t rgb)
{
	if (!_display || !_gui_window || _w <= 0 || _h <= 0)
		return 0;
	XImage* img = XGetImage(_display, _gui_window, 0, 0, (unsigned)_w, (unsigned)_h, AllPlanes, ZPixmap);
	if (!img)
		return 0;
	size_t n = 0;
	for (int y = 0; y < _h; ++y)
		for (int x = 0; x < _w; ++x)
			n += (XGetPixel(img, x, y) & 0xffffff) == rgb;
	XDestroyImage(img);
	return n;
}

int GuiSession::count_coloured(int x0, int y0, int w, int h, int chroma)
{
	x0 = std::max(0, x0);
	y0 = std::max(0, y0);
	w = std::min(w, _w - x0);
	h = std::min(h, _h - y0);
	if (!_display || !_gui_window || w <= 0 || h <= 0)
		return 0;
	XImage* img = XGetImage(_display, _gui_window, x0, y0, (unsigned)w, (unsigned)h, AllPlanes, ZPixmap);
	if (!img)
		return 0;
	int n = 0;
	for (int y = 0; y < h; y += 2)
		for (int x = 0; x < w; x += 2) {
			const unsigned long p = XGetPixel(img, x, y);
			const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
			n += std::max({r, g, b}) - std::min({r, g, b}) > chroma;
		}
	XDestroyImage(img);
	return n;
}

uint32_t GuiSession::pixel(int x, int y)
{
	if (!_display || !_gui_window || x < 0 || y < 0 || x >= _w || y >= _h)
		return 0;
	XImage* img = XGetImage(_display, _gui_window, x, y, 1, 1, AllPlanes, ZPixmap);
	if (!img)
		return 0;
	const uint32_t p = (uint32_t)(XGetPixel(img, 0, 0) & 0xffffff);
	XDestroyImage(img);
	return p;
}

bool GuiSession::save_png(const std::string& path)
{
	if (!_display || !_gui_window)
		return false;
	XImage* img = XGetImage(_display, _gui_window, 0, 0, (unsigned)_w, (unsigned)_h, AllPlanes, ZPixmap);
	if (!img)
		return false;
	cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, _w, _h);
	unsigned char* data = cairo_image_surface_get_data(s);
	const int stride = cairo_image_surface_get_stride(s);
	for (int y = 0; y < _h; ++y)
		for (int x = 0; x < _w; ++x)
			*(uint32_t*)(data + y * stride + x * 4) = (uint32_t)XGetPixel(img, x, y);
	cairo_surface_mark_dirty(s);
	const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
	cairo_surface_destroy(s);
	XDestroyImage(img);
	return ok;
}

void GuiSession::send_button(int type, int button, int x, int y, unsigned state)
{
	XEvent ev;
	memset(&ev, 0, sizeof ev);
	if (type == MotionNotify) {
		ev.xmotion.type = MotionNotify;
		ev.xmotion.display = _display;
		ev.xmotion.window = _gui_window;
		ev.xmotion.root = DefaultRootWindow(_display);
		ev.xmotion.x = x;
		ev.xmotion.y = y;
		ev.xmotion.state = state;
		ev.xmotion.same_screen = True;
	} else {
		ev.xbutton.type = type;
		ev.xbutton.display = _display;
		ev.xbutton.window = _gui_window;
		ev.xbutton.root = DefaultRootWindow(_display);
		ev.xbutton.x = x;
		ev.xbutton.y = y;
		ev.xbutton.state = state;
		ev.xbutton.button = (unsigned)button;
		ev.xbutton.same_screen = True;
	}
	XSendEvent(_display, _gui_window, False,
	           type == MotionNotify ? PointerMotionMask : ButtonPressMask | ButtonReleaseMask, &ev);
	XFlush(_display);
	step(2);
}

void GuiSession::move(int x, int y, unsigned state) { send_button(MotionNotify, 0, x, y, state); }

void GuiSession::click(int button, int x, int y, unsigned state)
{
	move(x, y, state);
	send_button(ButtonPress, button, x, y, state);
	send_button(ButtonRelease, button, x, y, state);
}

void GuiSession::scroll(int x, int y, bool up)
{
	send_button(ButtonPress, up ? 4 : 5, x, y, 0);
	send_button(ButtonRelease, up ? 4 : 5, x, y, 0);
}

void GuiSession::drag(int x0, int y0, int x1, int y1, int steps, unsigned state)
{
	move(x0, y0, state);
	send_button(ButtonPress, 1, x0, y0, state);
	for (int i = 1; i <= steps; ++i)
		move(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps, state | Button1Mask);
	send_button(ButtonRelease, 1, x1, y1, state | Button1Mask);
}

void GuiSession::write_cb(void* controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
{
	GuiSession* h = (GuiSession*)controller;
	if (protocol == 0 && size == sizeof(float)) {
		const float v = *(const float*)buffer;
		h->writes.push_back({port, v});
		if (h->_dsp && port < h->_dsp->port_count()) {
			h->_dsp->set(port, v);
			// The host reports every written value back to the GUI.
			suil_instance_port_event(h->_instance, port, sizeof(float), 0, &v);
		}
	} else if (protocol == h->_event_transfer && size >= sizeof(LV2_Atom)) {
		const uint8_t* b = (const uint8_t*)buffer;
		Message m{port, std::vector<uint8_t>(b, b + size)};
		h->messages.push_back(m);
		if (h->_dsp)
			h->_dsp->send(m.get());
	}
}

uint32_t GuiSession::index_cb(void*, const char*) { return LV2UI_INVALID_PORT_INDEX; }

std::vector<float> sine(double f, double rate, size_t n, double amp, double phase)
{
	std::vector<float> v(n);
	for (size_t i = 0; i < n; ++i)
		v[i] = (float)(amp * std::sin(2.0 * M_PI * f * (double)i / rate + phase));
	return v;
}

std::vector<float> noise(size_t n, double amp, uint32_t seed)
{
	std::vector<float> v(n);
	uint32_t s = seed ? seed : 1;
	for (size_t i = 0; i < n; ++i) {
		s = s * 1664525u + 1013904223u;
		v[i] = (float)(amp * ((double)(s >> 8) / (double)(1u << 24) * 2.0 - 1.0));
	}
	return v;
}

double db(double v) { return 20.0 * std::log10(v); }

} // namespace meters_test
