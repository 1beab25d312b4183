// Test host for the meter bundles: a lilv processor that runs real audio
// through a meter DSP, and a suil GUI session that shows the meter's GUI in
// a GTK+ 2 window, wired to that processor the way a host wires them:
// control outputs and notify messages go to the GUI, the GUI's writes go to
// the processor's control ports and its atom messages to its port 0.
#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct _GtkWidget;
struct _XDisplay;
struct SuilHostImpl;
struct SuilInstanceImpl;

namespace meters_test {

std::string meter_uri(const std::string& fragment);
std::string tuner_uri(const std::string& fragment);

class UridMap {
public:
	UridMap();
	LV2_URID map(const char* uri);
	const char* unmap(LV2_URID id) const;
	LV2_URID_Map* map_data() { return &_map; }
	LV2_URID_Unmap* unmap_data() { return &_unmap; }

private:
	static LV2_URID map_cb(LV2_URID_Map_Handle h, const char* uri);
	static const char* unmap_cb(LV2_URID_Unmap_Handle h, LV2_URID id);
	std::map<std::string, LV2_URID> _ids;
	std::vector<std::string> _names;
	LV2_URID_Map _map;
	LV2_URID_Unmap _unmap;
};

class World {
public:
	static World& get();
	LilvWorld* world() { return _world; }
	const LilvPlugin* plugin(const std::string& uri) const;
	UridMap& urids() { return _urids; }

private:
	World();
	LilvWorld* _world;
	UridMap _urids;
};

// One atom message as seen on a port (body copied).
struct Message {
	uint32_t port;
	std::vector<uint8_t> atom; // header + body
	const LV2_Atom* get() const { return (const LV2_Atom*)atom.data(); }
};

class Processor {
public:
	Processor(const std::string& uri, double rate = 48000, bool with_map = true);
	~Processor();
	bool ok() const { return _instance != nullptr; }
	double rate() const { return _rate; }
	LilvInstance* instance() const { return _instance; }
	uint32_t port_count() const { return (uint32_t)_controls.size(); }
	void set(uint32_t port, float v) { _controls[port] = v; }
	float get(uint32_t port) const { return _controls[port]; }
	bool is_control_output(uint32_t port) const;
	const std::vector<uint32_t>& audio_inputs() const { return _audio_in; }
	const std::vector<uint32_t>& audio_outputs() const { return _audio_out; }
	// Queues an atom (header + body) for the control input port 0's next block.
	void send(const LV2_Atom* atom);
	// Runs one block with the given input channels (each n samples; fewer
	// vectors than inputs repeat the last one).
	void run(const std::vector<const float*>& in, uint32_t n);
	// Runs a whole signal through in blocks.
	void run_signal(const std::vector<std::vector<float>>& in, uint32_t block = 512,
	                const std::function<void()>& after_block = nullptr);
	// Atom events the DSP sent in the last block (its notify outputs).
	const std::vector<Message>& notified() const { return _notified; }
	std::vector<Message> all_notified; // every event since the last clear

private:
	const LilvPlugin* _plugin;
	LilvInstance* _instance = nullptr;
	double _rate;
	std::vector<float> _controls;
	std::vector<bool> _control_out;
	std::vector<uint32_t> _audio_in, _audio_out, _atom_in, _atom_out;
	std::vector<std::vector<uint64_t>> _atom_bufs;
	std::map<uint32_t, size_t> _atom_index;
	std::vector<std::vector<uint8_t>> _pending;
	std::vector<Message> _notified;
	std::vector<float> _scratch_out;
};

struct Write {
	uint32_t port;
	float value;
};

class GuiSession {
public:
	// Opens the GUI of the plug-in through suil; with a processor, wires them.
	GuiSession(const std::string& plugin_uri, Processor* dsp, bool offer_map = true,
	           bool offer_instance_access = true);
	~GuiSession();
	bool ok() const { return _instance != nullptr; }
	// Runs GTK and the GUI's idle calls; with a processor and a signal
	// source, also runs audio and forwards outputs (about 10 ms per step).
	void step(int n = 1);
	// Steps until pred() holds or max_steps passed; returns pred().
	bool step_until(const std::function<bool()>& pred, int max_steps = 400);
	void set_source(std::function<void(std::vector<std::vector<float>>& in, uint32_t n)> src) { _source = src; }
	// Forwards a value or an atom to the GUI as the host's port event.
	void port_event(uint32_t port, float v);
	void atom_event(uint32_t port, const LV2_Atom* atom);

	unsigned long gui_window() const { return _gui_window; }
	int width() const { return _w; }
	int height() const { return _h; }
	size_t distinct_colours();
	// Pixels of the whole window that have exactly this RGB colour.
	size_t count_colour(uint32_t rgb);
	// Pixels of a rectangle, every second one in both directions, whose
	// channels differ by more than `chroma` (coloured, not grey).
	int count_coloured(int x0, int y0, int w, int h, int chroma);
	// RGB of the pixel at window coordinates.
	uint32_t pixel(int x, int y);
	bool save_png(const std::string& path);
	void move(int x, int y, unsigned state = 0);
	void click(int button, int x, int y, unsigned state = 0);
	void scroll(int x, int y, bool up);
	void drag(int x0, int y0, int x1, int y1, int steps = 8, unsigned state = 0);
	// Resizes the host's window, as a user dragging its corner would.
	void resize_host(int width, int height);

	std::vector<Write> writes;     // control writes from the GUI
	std::vector<Message> messages; // atom writes from the GUI

private:
	static void write_cb(void* controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer);
	static uint32_t index_cb(void* controller, const char* symbol);
	void find_window(unsigned long w, const char* title);
	void send_button(int type, int button, int x, int y, unsigned state);
	Processor* _dsp;
	SuilHostImpl* _host = nullptr;
	SuilInstanceImpl* _instance = nullptr;
	_GtkWidget* _window = nullptr;
	_XDisplay* _display = nullptr;
	unsigned long _gui_window = 0;
	int _w = 0, _h = 0;
	uint32_t _event_transfer = 0;
	std::function<void(std::vector<std::vector<float>>&, uint32_t)> _source;
	std::vector<float> _last_out;
	std::string _title;
};

// Signal helpers.
std::vector<float> sine(double f, double rate, size_t n, double amp, double phase = 0);
std::vector<float> noise(size_t n, double amp, uint32_t seed);
double db(double v);

} // namespace meters_test
