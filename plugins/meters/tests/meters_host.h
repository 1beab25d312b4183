// Test host for the meter bundles, on the plug-ins' shared test host
// (plugins/shared/testhost): a lilv processor that runs real audio through a
// meter DSP, and a suil GUI session that shows the meter's GUI in a GTK+ 2
// window, wired to that processor the way a host wires them: control outputs
// and notify messages go to the GUI, the GUI's writes go to the processor's
// control ports and its atom messages to its port 0.
#pragma once

#include <lv2/atom/atom.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testhost/plugin_instance.h"
#include "testhost/plugin_world.h"
#include "testhost/test_signals.h"
#include "testhost/urid_map.h"

namespace lv2_test {
class GuiWindow;
}

namespace meters_test {

using lv2_test::Message;
using lv2_test::UridMap;
using lv2_test::db;
using lv2_test::noise;
using lv2_test::sine;

std::string meter_uri(const std::string& fragment);
std::string tuner_uri(const std::string& fragment);

// The meters' and the tuner's bundles (those built), loaded into the test
// program's one world.
struct MeterBundles {
	static void load(lv2_test::PluginWorld& world);
};
using World = lv2_test::BundleWorld<MeterBundles>;

// The world's URIDs of a meter URI fragment and of a whole URI.
LV2_URID urid(const char* fragment);
LV2_URID std_urid(const char* uri);
// A message from the GUI side: object otype with controlkey/controlval
// (in a buffer of 128 bytes).
std::vector<uint8_t> message(const char* otype, int key = 0, float value = 0);

class Processor {
public:
	// Instantiated and activated, its atom outputs offering all their room as a Chunk.
	Processor(const std::string& uri, double rate = 48000, bool with_map = true);
	bool ok() const { return _p.ok(); }
	double rate() const { return _p.rate(); }
	LilvInstance* instance() const { return _p.instance(); }
	uint32_t port_count() const { return _p.port_count(); }
	void set(uint32_t port, float v) { _p.set(port, v); }
	float get(uint32_t port) const { return _p.get(port); }
	bool is_control_output(uint32_t port) const { return _p.is_control_output(port); }
	const std::vector<uint32_t>& audio_inputs() const { return _p.audio_inputs(); }
	const std::vector<uint32_t>& audio_outputs() const { return _p.audio_outputs(); }
	// Queues an atom (header + body) for the control input port 0's next block.
	void send(const LV2_Atom* atom) { _p.queue_atom(atom); }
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
	lv2_test::PluginInstance _p;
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
	// offer_external_ui: the external-UI features beside the parent window
	// suil gives, and a touch feature without functions, as Carla offers
	// them to every GUI it embeds.
	GuiSession(const std::string& plugin_uri, Processor* dsp, bool offer_map = true,
	           bool offer_instance_access = true, bool offer_external_ui = false);
	~GuiSession();
	bool ok() const;
	// Runs GTK and the GUI's idle calls; with a processor and a signal
	// source, also runs audio and forwards outputs (about 10 ms per step).
	void step(int n = 1);
	// Steps until pred() holds or max_steps passed; returns pred().
	bool step_until(const std::function<bool()>& pred, int max_steps = 400);
	void set_source(std::function<void(std::vector<std::vector<float>>& in, uint32_t n)> src) { _source = src; }
	// Forwards a value or an atom to the GUI as the host's port event.
	void port_event(uint32_t port, float v);
	void atom_event(uint32_t port, const LV2_Atom* atom);

	unsigned long gui_window() const;
	int width() const;
	int height() const;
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
	void send_button(int type, int button, int x, int y, unsigned state);
	Processor* _dsp;
	std::unique_ptr<lv2_test::GuiWindow> _gui;
	uint32_t _event_transfer = 0;
	std::function<void(std::vector<std::vector<float>>&, uint32_t)> _source;
	std::vector<float> _last_out;
	std::string _title;
};

} // namespace meters_test
