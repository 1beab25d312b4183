// A small lilv-based host for the line's tests: finds the bundles, maps
// URIDs, instantiates a processor with all ports connected and runs blocks.
#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace line_test {

std::string uri(const std::string& path);   // full URI under the URI base

class UridMap {
public:
	UridMap();
	LV2_URID map(const char* uri);
	const char* unmap(LV2_URID id) const;
	LV2_URID_Map* feature_data() { return &_map; }
	LV2_URID_Unmap* unmap_data() { return &_unmap; }

private:
	static LV2_URID map_cb(LV2_URID_Map_Handle h, const char* uri);
	static const char* unmap_cb(LV2_URID_Unmap_Handle h, LV2_URID id);
	std::map<std::string, LV2_URID> _ids;
	std::vector<std::string> _names;
	LV2_URID_Map _map;
	LV2_URID_Unmap _unmap;
};

// One lilv world holding every bundle of the line.
class World {
public:
	static World& get();
	LilvWorld* world() { return _world; }
	const LilvPlugin* plugin(const std::string& uri) const;
	// The URIs of every plug-in of the line's bundles.
	std::vector<std::string> plugin_uris() const;
	UridMap& urids() { return _urids; }

private:
	World();
	LilvWorld* _world;
	UridMap _urids;
};

class Processor {
public:
	// Instantiates the plug-in at the given rate; with_map = offer urid:map.
	Processor(const std::string& uri, double rate, bool with_map = true);
	~Processor();
	bool ok() const { return _instance != nullptr; }
	uint32_t port_count() const { return (uint32_t)_controls.size(); }
	void set(uint32_t port, float v) { _controls[port] = v; }
	float get(uint32_t port) const { return _controls[port]; }
	void activate();
	// Runs audio through the plug-in. in/out hold one vector per audio channel.
	void run(const std::vector<std::vector<float>>& in, std::vector<std::vector<float>>& out,
	         uint32_t block = 256);
	// Atom control input: queue an object message with the given otype for the next block.
	void send_object(LV2_URID otype);
	// Atom control input: queue a whole atom (an object, as a host forges it) for the next block.
	void send_atom(const LV2_Atom* atom);
	// Leaves the notify port (the first atom output) unconnected from now on.
	void disconnect_notify();
	// Capacity offered on the notify port before each block (0 means the port keeps 0).
	void set_notify_capacity(uint32_t c) { _notify_capacity = c < 65536 ? c : 65536; }
	// Notify port contents after the last run.
	const LV2_Atom_Sequence* notify() const;
	std::vector<uint32_t> audio_inputs() const { return _audio_in; }
	std::vector<uint32_t> control_inputs() const { return _control_in; }
	std::vector<uint32_t> audio_outputs() const { return _audio_out; }
	void run_block(uint32_t n);   // with the audio buffers already connected
	void connect_audio(uint32_t port, float* data);
	void disconnect(uint32_t port);   // leaves a port unconnected
	// The plug-in's extension data for a URI, and its instance handle.
	const void* extension(const char* uri) const;
	void* handle() const;

private:
	const LilvPlugin* _plugin;
	LilvInstance* _instance = nullptr;
	std::vector<float> _controls;
	std::vector<uint32_t> _audio_in, _audio_out, _atom_in, _atom_out, _control_in;
	std::vector<std::vector<uint64_t>> _atom_bufs;   // per atom port (8-byte aligned)
	std::map<uint32_t, size_t> _atom_index;
	std::vector<LV2_URID> _pending;
	std::vector<std::vector<uint8_t>> _pending_atoms;
	bool _notify_connected = true;
	uint32_t _notify_capacity = 4096;
	bool _active = false;
};

// Amplitude of the component at frequency f of x[start..start+n) (Goertzel-style correlation).
double tone_amplitude(const std::vector<float>& x, size_t start, size_t n, double f, double rate);
std::vector<float> sine(double f, double rate, size_t n, double amp = 0.5);
double db(double v);

} // namespace line_test
