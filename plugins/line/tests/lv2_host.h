// The line's tests' host, on the plug-ins' shared test host
// (plugins/shared/testhost): the world of every bundle of the line, and a
// processor run the way the line's plug-ins must cope with (a notify port
// offering 4096 bytes by default, filled with stale bytes, of no type).
#pragma once

#include <lv2/atom/atom.h>

#include <string>
#include <vector>

#include "testhost/plugin_instance.h"
#include "testhost/plugin_world.h"
#include "testhost/test_signals.h"
#include "testhost/urid_map.h"

namespace line_test {

using lv2_test::UridMap;
using lv2_test::db;
using lv2_test::sine;
using lv2_test::tone_amplitude;

std::string uri(const std::string& path);   // full URI under the URI base

// Every bundle of the line, loaded into the test program's one world.
struct LineBundles {
	static void load(lv2_test::PluginWorld& world);
};
using World = lv2_test::BundleWorld<LineBundles>;

class Processor {
public:
	// Instantiates the plug-in at the given rate; with_map = offer urid:map.
	Processor(const std::string& uri, double rate, bool with_map = true);
	bool ok() const { return _p.ok(); }
	uint32_t port_count() const { return _p.port_count(); }
	void set(uint32_t port, float v) { _p.set(port, v); }
	float get(uint32_t port) const { return _p.get(port); }
	void activate() { _p.activate(); }
	// Runs audio through the plug-in. in/out hold one vector per audio channel.
	void run(const std::vector<std::vector<float>>& in, std::vector<std::vector<float>>& out,
	         uint32_t block = 256);
	// Atom control input: queue an object message with the given otype for the next block.
	void send_object(LV2_URID otype) { _p.queue_object(otype); }
	// Atom control input: queue a whole atom (an object, as a host forges it) for the next block.
	void send_atom(const LV2_Atom* atom) { _p.queue_atom(atom); }
	// Leaves the notify port (the first atom output) unconnected from now on.
	void disconnect_notify();
	// Capacity offered on the notify port before each block (0 means the port
	// keeps 0; at most what the buffer holds).
	void set_notify_capacity(uint32_t c) { _p.set_output_capacity(c); }
	// Notify port contents after the last run.
	const LV2_Atom_Sequence* notify() const;
	std::vector<uint32_t> audio_inputs() const { return _p.audio_inputs(); }
	std::vector<uint32_t> control_inputs() const { return _p.control_inputs(); }
	std::vector<uint32_t> audio_outputs() const { return _p.audio_outputs(); }
	void run_block(uint32_t n) { _p.run(n); }   // with the audio buffers already connected
	void connect_audio(uint32_t port, float* data) { _p.connect(port, data); }
	void disconnect(uint32_t port) { _p.disconnect(port); }   // leaves a port unconnected
	// The plug-in's extension data for a URI, and its instance handle.
	const void* extension(const char* uri) const { return _p.extension(uri); }
	void* handle() const { return _p.handle(); }

private:
	lv2_test::PluginInstance _p;
};

} // namespace line_test
