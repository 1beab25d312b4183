// A plug-in instantiated the way a host runs it, for tests: every port
// connected (controls to values the test sets and reads, audio to the
// test's buffers, atom ports to buffers of the host), atom messages queued
// for the control input, and the output sequences read back after each block.
//
// What the atom outputs look like before a block is the host's to choose
// (how much room they offer, the type they carry, whether stale bytes are
// left in them): each family of tests sets it to what its plug-ins must cope
// with. One thread only, as a plug-in's run is.
#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "testhost/plugin_world.h"

namespace lv2_test {

// One atom message as seen on a port (header and body copied).
struct Message {
	uint32_t port;
	std::vector<uint8_t> atom;
	const LV2_Atom* get() const { return (const LV2_Atom*)atom.data(); }
};

// One instance of one plug-in, owned by the test; the world it came from
// must outlive it. Freed (deactivated first when active) on destruction.
// The calls follow the LV2 order a host keeps: instantiate in the
// constructor, activate once, then run blocks; connect may come between.
class PluginInstance {
public:
	// Instantiates the plug-in at the given rate, offering urid:map and
	// urid:unmap when with_map; throws std::runtime_error for a URI no bundle
	// of the world describes. ok() tells whether the plug-in instantiated.
	PluginInstance(PluginWorld& world, const std::string& uri, double rate, bool with_map = true);
	~PluginInstance();
	PluginInstance(const PluginInstance&) = delete;
	PluginInstance& operator=(const PluginInstance&) = delete;

	bool ok() const { return _instance != nullptr; }
	double rate() const { return _rate; }
	LilvInstance* instance() const { return _instance; }

	// Controls: the value behind every port that is not an atom port (its
	// default at first; audio ports point here until connected elsewhere).
	uint32_t port_count() const { return (uint32_t)_controls.size(); }
	void set(uint32_t port, float v) { _controls[port] = v; }
	float get(uint32_t port) const { return _controls[port]; }
	bool is_control_output(uint32_t port) const;

	const std::vector<uint32_t>& audio_inputs() const { return _audio_in; }
	const std::vector<uint32_t>& audio_outputs() const { return _audio_out; }
	const std::vector<uint32_t>& control_inputs() const { return _control_in; }
	const std::vector<uint32_t>& atom_outputs() const { return _atom_out; }

	// Runs the plug-in's activate; the instance then deactivates on destruction.
	void activate();
	// Connects a port to the test's own buffer, which must hold every frame of
	// the blocks run until it is connected elsewhere.
	void connect(uint32_t port, void* data);
	// Leaves a port unconnected (an atom output is then left alone before a block).
	void disconnect(uint32_t port);

	// Queues an atom (an object, as a host forges it) for the first atom
	// input's next block, or an empty object of type otype. The queue is
	// emptied by each run: a message that no longer fits the input's 64 KiB
	// sequence is dropped, as is every one after it.
	void queue_atom(const LV2_Atom* atom);
	void queue_object(LV2_URID otype);

	// The atom outputs before each block: the room offered (at most what the
	// buffer holds after the atom header), the type written, and whether the
	// rest of the buffer is filled with stale bytes the plug-in must overwrite.
	void set_output_capacity(uint32_t bytes);
	void set_output_type(LV2_URID type) { _output_type = type; }
	void set_output_scribble(bool on) { _scribble = on; }
	// Room of an atom buffer after its header.
	static constexpr uint32_t max_capacity = 65536 - sizeof(LV2_Atom);

	// Writes the input sequences (the queued messages at frame 0), prepares
	// the outputs and runs n frames with the audio buffers as connected.
	void run(uint32_t n);

	// The sequence an atom output holds after the last block.
	const LV2_Atom_Sequence* output(uint32_t port) const;
	// Every event of every atom output after the last block, appended to `to`.
	void collect_events(std::vector<Message>& to) const;

	// The plug-in's extension_data for the URI (nullptr when it has none), and
	// its instance handle, to call an extension's functions with.
	const void* extension(const char* uri) const;
	void* handle() const;

private:
	PluginWorld& _world;
	const LilvPlugin* _plugin;
	LilvInstance* _instance = nullptr;
	double _rate;
	std::vector<float> _controls;
	std::vector<bool> _control_out;
	std::vector<uint32_t> _audio_in, _audio_out, _atom_in, _atom_out, _control_in;
	std::vector<std::vector<uint64_t>> _atom_bufs;   // per atom port (8-byte aligned)
	std::map<uint32_t, size_t> _atom_index;
	std::set<uint32_t> _unconnected;
	std::vector<std::vector<uint8_t>> _pending;
	uint32_t _capacity = max_capacity;
	LV2_URID _output_type = 0;
	bool _scribble = false;
	bool _active = false;
};

} // namespace lv2_test
