/*
 * Runs one plug-in over memory held here: a float for every port and a 64 KiB buffer for every
 * atom port. The constructor sorts the ports by type and connects them; activation is left to the
 * caller. Queued atoms wait in _pending until run() packs them into the first atom input's
 * sequence, prepares the atom outputs and calls the plug-in. output() points into those same
 * buffers, so its contents change with the next run(), while collect_events() makes copies that
 * last.
 */
#include "testhost/plugin_instance.h"

#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace lv2_test {

PluginInstance::PluginInstance(PluginWorld& world, const std::string& u, double rate, bool with_map)
    : _world(world), _rate(rate)
{
	_plugin = world.plugin(u);
	if (!_plugin)
		throw std::runtime_error("plug-in not found: " + u);
	LilvWorld* lw = world.world();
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
			// Counted in 64-bit words: 8192 of them make 64 KiB, aligned to 8 bytes as atoms
			// require.
			_atom_bufs.emplace_back(65536 / 8, 0);   // room for the longest display message
		} else if (lilv_port_is_a(_plugin, port, control)) {
			// lilv reports a missing default as NaN, which must not reach the plug-in as a control
			// value.
			_controls[i] = std::isnan(defs[i]) ? 0.0f : defs[i];
			_control_out[i] = !in;
			if (in)
				_control_in.push_back(i);
		}
	}
	lilv_node_free(audio);
	lilv_node_free(control);
	lilv_node_free(atom);
	lilv_node_free(input);

	LV2_Feature map_feature = {LV2_URID__map, world.urids().map_data()};
	LV2_Feature unmap_feature = {LV2_URID__unmap, world.urids().unmap_data()};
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
}

PluginInstance::~PluginInstance()
{
	if (_instance) {
		if (_active)
			lilv_instance_deactivate(_instance);
		lilv_instance_free(_instance);
	}
}

bool PluginInstance::is_control_output(uint32_t port) const
{
	return port < _control_out.size() && _control_out[port];
}

void PluginInstance::activate()
{
	lilv_instance_activate(_instance);
	_active = true;
}

void PluginInstance::connect(uint32_t port, void* data)
{
	lilv_instance_connect_port(_instance, port, data);
	_unconnected.erase(port);
}

void PluginInstance::disconnect(uint32_t port)
{
	lilv_instance_connect_port(_instance, port, nullptr);
	_unconnected.insert(port);
}

void PluginInstance::queue_atom(const LV2_Atom* atom)
{
	const uint8_t* bytes = (const uint8_t*)atom;
	// Copies header and body, so the caller may reuse its atom at once.
	_pending.emplace_back(bytes, bytes + sizeof(LV2_Atom) + atom->size);
}

void PluginInstance::queue_object(LV2_URID otype)
{
	LV2_Atom_Object obj;
	// The size counts the body alone, 8 bytes here, so queue_atom() stores 16 with the header.
	obj.atom.size = sizeof(LV2_Atom_Object_Body);
	obj.atom.type = _world.urids().map(LV2_ATOM__Object);
	obj.body.id = 1;
	obj.body.otype = otype;
	queue_atom(&obj.atom);
}

void PluginInstance::set_output_capacity(uint32_t bytes)
{
	_capacity = bytes < max_capacity ? bytes : max_capacity;
}

void PluginInstance::run(uint32_t n)
{
	UridMap& u = _world.urids();
	const LV2_URID seq_type = u.map(LV2_ATOM__Sequence);
	for (uint32_t p : _atom_in) {
		auto& buf = _atom_bufs[_atom_index[p]];
		LV2_Atom_Sequence* seq = (LV2_Atom_Sequence*)buf.data();
		seq->atom.type = seq_type;
		// An empty sequence still counts its 8-byte body header. Resetting this for every input
		// each block keeps old events from being replayed.
		seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
		seq->body.unit = 0;
		seq->body.pad = 0;
		if (p != _atom_in.front())
			continue;
		const uint32_t cap = (uint32_t)(buf.size() * 8);
		for (const auto& a : _pending) {
			// An event is its time stamp followed by the whole atom, padded.
			const uint32_t need = (uint32_t)(sizeof(int64_t) + lv2_atom_pad_size((uint32_t)a.size()));
			// An empty object needs 8 bytes of time stamp plus 16 of atom, 24 in all. After the 16
			// bytes of sequence headers, exactly 2730 of them fill the 65536.
			if (sizeof(LV2_Atom) + seq->atom.size + need > cap)
				break;
			// atom.size includes the sequence's body header, so this is the end of the last event
			// and the first one lands at byte 16.
			uint8_t* at = (uint8_t*)LV2_ATOM_BODY(&seq->atom) + seq->atom.size;
			// Clears the padding too: a 13-byte atom is padded to 16, and the last 3 bytes would
			// otherwise keep data from an earlier block.
			std::memset(at, 0, need);
			LV2_Atom_Event* ev = (LV2_Atom_Event*)at;
			ev->time.frames = 0;
			std::memcpy(&ev->body, a.data(), a.size());
			seq->atom.size += need;
		}
	}
	_pending.clear();
	for (uint32_t p : _atom_out) {
		if (_unconnected.count(p))
			continue;
		auto& buf = _atom_bufs[_atom_index[p]];
		// Must come before the header is written, since it covers the whole buffer.
		if (_scribble)
			std::memset(buf.data(), 0xAB, buf.size() * 8);
		LV2_Atom* a = (LV2_Atom*)buf.data();
		// By LV2 convention an output atom's size holds the room available on entry, and the
		// plug-in replaces it with the size it wrote.
		a->size = _capacity;
		a->type = _output_type;
	}
	lilv_instance_run(_instance, n);
}

const LV2_Atom_Sequence* PluginInstance::output(uint32_t port) const
{
	auto it = _atom_index.find(port);
	return it == _atom_index.end() ? nullptr : (const LV2_Atom_Sequence*)_atom_bufs[it->second].data();
}

void PluginInstance::collect_events(std::vector<Message>& to) const
{
	const LV2_URID seq_type = _world.urids().map(LV2_ATOM__Sequence);
	for (uint32_t p : _atom_out) {
		const LV2_Atom_Sequence* seq = output(p);
		// An output the plug-in left alone still carries _output_type and the capacity as its
		// size; unless that type is the sequence type, it is skipped here rather than walked as
		// events.
		if (seq->atom.type != seq_type)
			continue;
		LV2_ATOM_SEQUENCE_FOREACH (seq, ev) {
			const uint8_t* b = (const uint8_t*)&ev->body;
			to.push_back({p, std::vector<uint8_t>(b, b + sizeof(LV2_Atom) + ev->body.size)});
		}
	}
}

const void* PluginInstance::extension(const char* u) const
{
	return lilv_instance_get_extension_data(_instance, u);
}

void* PluginInstance::handle() const
{
	return lilv_instance_get_handle(_instance);
}

} // namespace lv2_test
