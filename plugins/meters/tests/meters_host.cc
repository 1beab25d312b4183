/*
 * Drives a meter's DSP and its GUI together in one thread, so that tests can feed audio, work the
 * controls and look at the pixels. Each GuiSession step takes a block from the signal source, runs
 * it through the Processor, passes control outputs and notify atoms to the GUI, and then lets GTK
 * run. What the GUI writes comes back through write_cb, which records it and hands it to the same
 * Processor. The session keeps a plain pointer to that Processor, which must therefore outlive it.
 */
#include "meters_host.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo/cairo.h>

#include <algorithm>

#include "testhost/gui_window.h"

namespace meters_test {

std::string meter_uri(const std::string& f) { return std::string(METERS_URI_BASE) + "oss/lv2/meters#" + f; }
std::string tuner_uri(const std::string& f) { return std::string(METERS_URI_BASE) + "oss/lv2/tuner#" + f; }

void MeterBundles::load(lv2_test::PluginWorld& world)
{
	// The path keeps its trailing slash, which lilv expects of a bundle directory.
	for (const char* b : {"meters", "pellorin"})
		world.load_bundle(std::string(METERS_LV2_DIR) + "/" + b + ".lv2/");
}

LV2_URID urid(const char* fragment) { return World::get().urids().map(meter_uri(fragment).c_str()); }
LV2_URID std_urid(const char* uri) { return World::get().urids().map(uri); }

// The atom fills 64 of the 128 bytes and the buffer is returned whole, so readers must take the
// length from the atom's header and not from the vector.
std::vector<uint8_t> message(const char* otype, int key, float value)
{
	std::vector<uint8_t> buf(128);
	LV2_Atom_Forge forge;
	lv2_atom_forge_init(&forge, World::get().urids().map_data());
	lv2_atom_forge_set_buffer(&forge, buf.data(), buf.size());
	LV2_Atom_Forge_Frame f;
	lv2_atom_forge_object(&forge, &f, 1, urid(otype));
	lv2_atom_forge_key(&forge, urid("controlkey"));
	lv2_atom_forge_int(&forge, key);
	lv2_atom_forge_key(&forge, urid("controlval"));
	lv2_atom_forge_float(&forge, value);
	lv2_atom_forge_pop(&forge, &f);
	return buf;
}

Processor::Processor(const std::string& u, double rate, bool with_map) : _p(World::get(), u, rate, with_map)
{
	_p.set_output_type(World::get().urids().map(LV2_ATOM__Chunk));
	// A plug-in that could not be instantiated is left alone here; tests learn of it through ok().
	if (_p.ok())
		_p.activate();
}

// Ports are connected anew for each block, since the input pointers change and the scratch buffer
// may move when resized. The list of channels must not be empty if the plug-in has audio inputs.
void Processor::run(const std::vector<const float*>& in, uint32_t n)
{
	_scratch_out.resize(n);
	const std::vector<uint32_t>& ins = _p.audio_inputs();
	// With two inputs and one channel given, both c = 0 and c = 1 pick index 0, so a mono signal
	// feeds both sides.
	for (size_t c = 0; c < ins.size(); ++c)
		_p.connect(ins[c], (void*)in[std::min(c, in.size() - 1)]);
	// All audio outputs share one buffer and overwrite each other, so the audio that a plug-in
	// passes through cannot be checked here.
	for (uint32_t p : _p.audio_outputs())
		_p.connect(p, _scratch_out.data());
	_p.run(n);
	// Emptied first, so that notified() covers this block alone, while all_notified keeps growing
	// until a test clears it.
	_notified.clear();
	_p.collect_events(_notified);
	all_notified.insert(all_notified.end(), _notified.begin(), _notified.end());
}

// The first channel sets the length, so the others must be at least as long, and block must be
// above zero for the loop to advance. The last block may be short: 48000 samples in blocks of 512
// give 93 full ones and one of 384.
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

// The external-UI host record (kxstudio's external-ui#Host, and ui:external
// given the same record): the closed callback, then the plug-in's name.
struct ExternalHost {
	void (*ui_closed)(LV2UI_Controller);
	const char* plugin_human_id;
};

void external_closed(LV2UI_Controller) {}

// Kept at namespace scope, so the pointer handed to a GUI stays valid after the constructor
// returns.
ExternalHost external_host = {external_closed, "Carla: a meter"};

} // namespace

GuiSession::GuiSession(const std::string& plugin_uri, Processor* dsp, bool offer_map, bool offer_instance_access,
                       bool offer_external_ui)
    : _dsp(dsp)
{
	World& w = World::get();
	_title = plugin_uri.find("/tuner#") != std::string::npos ? tuner_uri("") : meter_uri("");
	UridMap& u = w.urids();
	_event_transfer = u.map(LV2_ATOM__eventTransfer);
	// Holds just the zeroed entry that ends an options list: the feature is offered, but with no
	// options in it.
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
	LV2_Feature ext_host_f{"http://kxstudio.sf.net/ns/lv2ext/external-ui#Host", &external_host};
	LV2_Feature ext_f{LV2_UI_PREFIX "external", &external_host};
	// and the touch feature without functions, as Carla's bridge hands it
	static LV2UI_Touch no_touch = {nullptr, nullptr};
	LV2_Feature touch_f{LV2_UI__touch, &no_touch};
	if (offer_external_ui) {
		features.push_back(&ext_host_f);
		features.push_back(&ext_f);
		features.push_back(&touch_f);
	}
	features.push_back(nullptr);
	// The GUI may already write while it is being created, when _gui is still null; write_cb
	// checks for that.
	_gui.reset(new lv2_test::GuiWindow(w, plugin_uri, this, write_cb, nullptr, features.data()));
	if (!_gui->ok())
		return;
	_gui->show();
	// The GUI gets a starting value for each port, inputs included, so that its controls show the
	// processor's state before any audio runs.
	if (dsp)
		for (uint32_t i = 0; i < dsp->port_count(); ++i)
			_gui->port_event(i, dsp->get(i));
	// Waits until the window exists and shows more than a plain background. No source is set yet,
	// so these steps run GTK without audio. The result is ignored: a GUI that never draws uses up
	// the 300 steps and is left for the test to notice.
	step_until([this] { return gui_window() != 0 && distinct_colours() > 3; }, 300);
}

// Defined here because the header just declares GuiWindow, and unique_ptr needs the complete type
// to delete it.
GuiSession::~GuiSession() = default;

bool GuiSession::ok() const { return _gui && _gui->ok(); }
unsigned long GuiSession::gui_window() const { return _gui ? _gui->gui_window() : 0; }
int GuiSession::width() const { return _gui ? _gui->width() : 0; }
int GuiSession::height() const { return _gui ? _gui->height() : 0; }

void GuiSession::resize_host(int width, int height) { _gui->resize(width, height); }

void GuiSession::port_event(uint32_t port, float v) { _gui->port_event(port, v); }

void GuiSession::atom_event(uint32_t port, const LV2_Atom* atom)
{
	_gui->atom_event(port, (uint32_t)(sizeof(LV2_Atom) + atom->size), _event_transfer, atom);
}

void GuiSession::step(int n)
{
	for (int s = 0; s < n; ++s) {
		if (_dsp && _source) {
			// A hundredth of a second: 480 frames at 48000 Hz, and 220 at 22050 Hz, where the half
			// frame is dropped. The source must fill each channel with at least this many samples,
			// or leave the list empty to skip the audio.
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
		lv2_test::GuiWindow::run_gtk();
	}
	// Looked up again after GTK has run, as the GUI may have created or resized its window
	// meanwhile.
	_gui->find_gui_window(_title);
	_gui->refresh_size();
}

// Steps before it tests, so at least one step runs even if pred already holds. After the last step
// pred is called once more, so it must bear repeated calls.
bool GuiSession::step_until(const std::function<bool()>& pred, int max_steps)
{
	for (int i = 0; i < max_steps; ++i) {
		step();
		if (pred())
			return true;
	}
	return pred();
}

size_t GuiSession::distinct_colours()
{
	return _gui->distinct_colours(2, 0xffffff);
}

size_t GuiSession::count_colour(uint32_t rgb)
{
	const int w = width(), h = height();
	XImage* img = _gui->grab(0, 0, w, h);
	if (!img)
		return 0;
	size_t n = 0;
	// The mask drops the bits above the 24 of RGB, which may be set in a grabbed pixel and would
	// spoil the comparison.
	for (int y = 0; y < h; ++y)
		for (int x = 0; x < w; ++x)
			n += (XGetPixel(img, x, y) & 0xffffff) == rgb;
	XDestroyImage(img);
	return n;
}

int GuiSession::count_coloured(int x0, int y0, int w, int h, int chroma)
{
	x0 = std::max(0, x0);
	y0 = std::max(0, y0);
	// Cuts the rectangle at the right and bottom edges: in a window 100 wide, x0 = 90 and w = 50
	// leave w = 10.
	w = std::min(w, width() - x0);
	h = std::min(h, height() - y0);
	XImage* img = _gui->grab(x0, y0, w, h);
	if (!img)
		return 0;
	int n = 0;
	// A quarter of the pixels is looked at, so a 50 by 50 area counts 625 at most; thresholds in
	// tests must allow for that.
	for (int y = 0; y < h; y += 2)
		for (int x = 0; x < w; x += 2) {
			const unsigned long p = XGetPixel(img, x, y);
			const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
			// The spread between the strongest and weakest channel: 200, 180, 190 gives 20, and
			// any grey gives 0.
			n += std::max({r, g, b}) - std::min({r, g, b}) > chroma;
		}
	XDestroyImage(img);
	return n;
}

uint32_t GuiSession::pixel(int x, int y)
{
	const long p = _gui->pixel(x, y);
	// A failed read gives 0, which a caller cannot tell from black.
	return p < 0 ? 0 : (uint32_t)p;
}

bool GuiSession::save_png(const std::string& path)
{
	const int w = width(), h = height();
	XImage* img = _gui->grab(0, 0, w, h);
	if (!img)
		return false;
	cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
	unsigned char* data = cairo_image_surface_get_data(s);
	const int stride = cairo_image_surface_get_stride(s);
	// Rows are addressed by cairo's stride, which may be larger than four bytes times the width.
	for (int y = 0; y < h; ++y)
		for (int x = 0; x < w; ++x)
			*(uint32_t*)(data + y * stride + x * 4) = (uint32_t)XGetPixel(img, x, y);
	// Cairo must be told that the pixels were changed behind its back before it uses the surface
	// again.
	cairo_surface_mark_dirty(s);
	const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
	cairo_surface_destroy(s);
	XDestroyImage(img);
	return ok;
}

void GuiSession::send_button(int type, int button, int x, int y, unsigned state)
{
	_gui->send_pointer(type, button, x, y, state, CurrentTime);
	// Lets the GUI handle this event and redraw before the next one is sent.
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
	// X11 reports the wheel as presses of button 4 for up and 5 for down.
	send_button(ButtonPress, up ? 4 : 5, x, y, 0);
	send_button(ButtonRelease, up ? 4 : 5, x, y, 0);
}

// An X event's state describes the buttons before the event, so the press goes without Button1Mask
// and the moves and the release carry it. Multiplying before dividing makes the last move land on
// the end point: from 10 to 20 in 8 steps, i = 1 gives 11, i = 4 gives 15 and i = 8 gives 20.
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
	// Protocol 0 means a plain float for a control port. The write is recorded even without a
	// processor or with a port out of its range, so tests see all that the GUI sent.
	if (protocol == 0 && size == sizeof(float)) {
		const float v = *(const float*)buffer;
		h->writes.push_back({port, v});
		if (h->_dsp && port < h->_dsp->port_count()) {
			h->_dsp->set(port, v);
			// The host reports every written value back to the GUI (once it is open).
			if (h->_gui)
				h->port_event(port, v);
		}
	} else if (protocol == h->_event_transfer && size >= sizeof(LV2_Atom)) {
		// Copied, since the buffer belongs to the GUI. The message keeps the port that the GUI
		// named, but send queues it for port 0 whatever that was.
		const uint8_t* b = (const uint8_t*)buffer;
		Message m{port, std::vector<uint8_t>(b, b + size)};
		h->messages.push_back(m);
		if (h->_dsp)
			h->_dsp->send(m.get());
	}
}

} // namespace meters_test
