// The meter DSP plug-ins' common frame: the port table of each plug-in (which
// also describes it in Turtle), a base class for instances and the LV2
// descriptor built from them.
#pragma once

#include <lv2/core/lv2.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace meters {

enum class PortKind { AudioIn, AudioOut, ControlIn, ControlOut, AtomIn, AtomOut };

// One row of a plug-in's port table, in port-index order: what the DSP
// connects and reads, and what tools/ttlgen.cc writes as the port's Turtle.
// min, max and def are the control range and default (ignored for audio and
// atom ports).
struct PortInfo {
	const char* symbol;
	const char* name;
	PortKind kind;
	float min = 0, max = 1, def = 0;
	// Turtle port properties, e.g. "lv2:toggled" or "lv2:integer".
	const char* props = nullptr;
	// lv2:connectionOptional: the DSP copes with the port left unconnected
	bool optional = false;
};

class Instance;

// Everything about one plug-in of a library: built once, the first time the
// catalogue is read (lv2_descriptor or the Turtle generator), and never
// changed; the descriptor table and every instance refer to it.
struct PluginInfo {
	std::string uri;      // full plug-in URI
	std::string name;     // display name
	std::string bundle;   // "meters" or "pellorin": which GUI library serves it
	std::string gui_uri;  // full GUI URI
	std::vector<PortInfo> ports;
	// the Turtle names urid:map as required, and the GUI instance-access
	bool needs_map = false;
	bool gui_needs_instance_access = false;
	int variant = 0;      // plug-in specific (channels, standard, ...)
	// instantiate: the new instance, nullptr when the rate or the features
	// will not do. Runs on the host's instantiation thread and may allocate.
	Instance* (*make)(const PluginInfo& info, double rate, const LV2_Feature* const* features) = nullptr;
	// A plug-in whose LV2 handle must be a record of its own (instance access)
	// brings its whole descriptor. The goniometer's returns one static
	// descriptor, so it serves one plug-in only.
	const LV2_Descriptor* (*descriptor)(const std::string& uri) = nullptr;
};

// Every plug-in of one library, in descriptor order.
const std::vector<PluginInfo>& catalogue();

// The LV2 handle of every meter DSP but the goniometer: the library's
// descriptor calls these on the threads LV2 gives them. Made by
// PluginInfo::make (instantiate), deleted by cleanup; no deactivate.
class Instance {
public:
	explicit Instance(const PluginInfo& info) : _info(info), _ports(info.ports.size(), nullptr) {}
	virtual ~Instance() = default;
	// connect_port: any time, the audio thread included (no allocation);
	// an index past the table is ignored.
	void connect(uint32_t port, void* data)
	{
		if (port < _ports.size())
			_ports[port] = data;
	}
	// activate: never while run runs; the meters bring their state back to
	// rest here.
	virtual void activate() {}
	// run: the audio thread. Real-time safe: no allocation, no locks, no
	// system calls; n may be any block size, 0 included. A port may be
	// unconnected (nullptr) when its PortInfo says optional.
	virtual void run(uint32_t n) = 0;
	// Not reached: the descriptor's extension_data has no handle and answers
	// nullptr for every plug-in.
	virtual const void* extension_data(const char*) { return nullptr; }

protected:
	// An audio buffer as connected (nullptr when not).
	float* audio(uint32_t p) const { return (float*)_ports[p]; }
	// A control input's value, with the port's default when unconnected or
	// not a number (a host that writes NaN must not break the meter).
	float control(uint32_t p) const
	{
		const float* v = (const float*)_ports[p];
		if (!v || !std::isfinite(*v))
			return _info.ports[p].def;
		return *v;
	}
	// Writes a control output when it is connected.
	void set_output(uint32_t p, float v) const
	{
		if (float* o = (float*)_ports[p])
			*o = v;
	}
	void* port(uint32_t p) const { return _ports[p]; }
	// Copies input to output for a pass-through channel (nothing when either
	// is unconnected or the host runs in place).
	void pass(uint32_t in, uint32_t out, uint32_t n) const
	{
		const float* i = audio(in);
		float* o = audio(out);
		if (i && o && i != o)
			memcpy(o, i, sizeof(float) * n);
	}
	const PluginInfo& _info;
	std::vector<void*> _ports;
};

// Finds a host feature's data by URI.
const void* find_feature(const LV2_Feature* const* features, const char* uri);

// Meter ballistics -------------------------------------------------------

// Gain of a decibel value.
inline float db_to_gain(float db) { return std::pow(10.f, db * .05f); }
inline float gain_to_db(float g) { return g > 0 ? 20.f * std::log10(g) : -INFINITY; }

} // namespace meters
