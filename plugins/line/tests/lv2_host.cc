#include "lv2_host.h"

#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace line_test {

std::string uri(const std::string& path)
{
	return std::string(LINE_URI_BASE) + path;
}

UridMap::UridMap()
{
	_map.handle = this;
	_map.map = map_cb;
	_unmap.handle = this;
	_unmap.unmap = unmap_cb;
}

LV2_URID UridMap::map(const char* u)
{
	auto it = _ids.find(u);
	if (it != _ids.end())
		return it->second;
	_names.push_back(u);
	return _ids[u] = (LV2_URID)_names.size();
}

const char* UridMap::unmap(LV2_URID id) const
{
	return id >= 1 && id <= _names.size() ? _names[id - 1].c_str() : nullptr;
}

LV2_URID UridMap::map_cb(LV2_URID_Map_Handle h, const char* u)
{
	return ((UridMap*)h)->map(u);
}

const char* UridMap::unmap_cb(LV2_URID_Unmap_Handle h, LV2_URID id)
{
	return ((UridMap*)h)->unmap(id);
}

World& World::get()
{
	static World w;
	return w;
}

World::World()
{
	_world = lilv_world_new();
	// LINE_BUNDLES: the line's bundle names, separated by commas.
	const std::string names = LINE_BUNDLES;
	for (size_t at = 0; at < names.size();) {
		size_t end = names.find(',', at);
		if (end == std::string::npos)
			end = names.size();
		const std::string b = names.substr(at, end - at);
		at = end + 1;
		if (b.empty())
			continue;
		std::string path = std::string("file://") + LINE_LV2_DIR + "/" + b + ".lv2/";
		LilvNode* node = lilv_new_uri(_world, path.c_str());
		lilv_world_load_bundle(_world, node);
		lilv_node_free(node);
	}
}

std::vector<std::string> World::plugin_uris() const
{
	std::vector<std::string> uris;
	const LilvPlugins* all = lilv_world_get_all_plugins(_world);
	LILV_FOREACH (plugins, it, all)
		uris.push_back(lilv_node_as_uri(lilv_plugin_get_uri(lilv_plugins_get(all, it))));
	return uris;
}

const LilvPlugin* World::plugin(const std::string& u) const
{
	LilvNode* node = lilv_new_uri(_world, u.c_str());
	const LilvPlugin* p = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(_world), node);
	lilv_node_free(node);
	return p;
}

Processor::Processor(const std::string& u, double rate, bool with_map)
{
	World& w = World::get();
	_plugin = w.plugin(u);
	if (!_plugin)
		throw std::runtime_error("plug-in not found: " + u);
	LilvWorld* lw = w.world();
	const uint32_t n = lilv_plugin_get_num_ports(_plugin);
	_controls.assign(n, 0.0f);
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
			_atom_bufs.emplace_back(65536 / 8, 0);   // room for the longest display message
		} else if (lilv_port_is_a(_plugin, port, control)) {
			_controls[i] = std::isnan(defs[i]) ? 0.0f : defs[i];
			if (in)
				_control_in.push_back(i);
		}
	}
	lilv_node_free(audio);
	lilv_node_free(control);
	lilv_node_free(atom);
	lilv_node_free(input);

	LV2_Feature map_feature = {LV2_URID__map, w.urids().feature_data()};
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
}

Processor::~Processor()
{
	if (_instance) {
		if (_active)
			lilv_instance_deactivate(_instance);
		lilv_instance_free(_instance);
	}
}

void Processor::activate()
{
	lilv_instance_activate(_instance);
	_active = true;
}

void Processor::send_object(LV2_URID otype)
{
	_pending.push_back(otype);
}

void Processor::send_atom(const LV2_Atom* atom)
{
	const uint8_t* bytes = (const uint8_t*)atom;
	_pending_atoms.emplace_back(bytes, bytes + sizeof(LV2_Atom) + atom->size);
}

void Processor::disconnect_notify()
{
	if (_atom_out.empty())
		return;
	lilv_instance_connect_port(_instance, _atom_out[0], nullptr);
	_notify_connected = false;
}

const LV2_Atom_Sequence* Processor::notify() const
{
	if (_atom_out.empty())
		return nullptr;
	return (const LV2_Atom_Sequence*)_atom_bufs[_atom_index.at(_atom_out[0])].data();
}

const void* Processor::extension(const char* u) const
{
	return lilv_instance_get_extension_data(_instance, u);
}

void* Processor::handle() const
{
	return lilv_instance_get_handle(_instance);
}

void Processor::connect_audio(uint32_t port, float* data)
{
	lilv_instance_connect_port(_instance, port, data);
}

void Processor::disconnect(uint32_t port)
{
	lilv_instance_connect_port(_instance, port, nullptr);
}

void Processor::run_block(uint32_t n)
{
	UridMap& u = World::get().urids();
	for (uint32_t p : _atom_in) {
		auto& buf = _atom_bufs[_atom_index[p]];
		LV2_Atom_Forge forge;
		lv2_atom_forge_init(&forge, u.feature_data());
		lv2_atom_forge_set_buffer(&forge, (uint8_t*)buf.data(), buf.size() * 8);
		LV2_Atom_Forge_Frame seq;
		lv2_atom_forge_sequence_head(&forge, &seq, 0);
		for (LV2_URID otype : _pending) {
			lv2_atom_forge_frame_time(&forge, 0);
			LV2_Atom_Forge_Frame obj;
			lv2_atom_forge_object(&forge, &obj, 1, otype);
			lv2_atom_forge_pop(&forge, &obj);
		}
		for (const auto& a : _pending_atoms) {
			lv2_atom_forge_frame_time(&forge, 0);
			lv2_atom_forge_write(&forge, a.data(), (uint32_t)a.size());
		}
		lv2_atom_forge_pop(&forge, &seq);
	}
	_pending.clear();
	_pending_atoms.clear();
	for (uint32_t p : _atom_out) {
		if (p == _atom_out[0] && !_notify_connected)
			continue;
		auto& buf = _atom_bufs[_atom_index[p]];
		std::memset(buf.data(), 0xAB, buf.size() * 8);   // stale garbage the plug-in must overwrite
		LV2_Atom* a = (LV2_Atom*)buf.data();
		a->size = _notify_capacity;
		a->type = 0;
	}
	lilv_instance_run(_instance, n);
}

void Processor::run(const std::vector<std::vector<float>>& in, std::vector<std::vector<float>>& out, uint32_t block)
{
	const size_t len = in.empty() ? 0 : in[0].size();
	out.assign(_audio_out.size(), std::vector<float>(len, 0.0f));
	for (size_t pos = 0; pos < len; pos += block) {
		const uint32_t n = (uint32_t)std::min<size_t>(block, len - pos);
		for (size_t c = 0; c < _audio_in.size(); ++c)
			lilv_instance_connect_port(_instance, _audio_in[c], (void*)(in[c < in.size() ? c : 0].data() + pos));
		for (size_t c = 0; c < _audio_out.size(); ++c)
			lilv_instance_connect_port(_instance, _audio_out[c], out[c].data() + pos);
		run_block(n);
	}
}

double tone_amplitude(const std::vector<float>& x, size_t start, size_t n, double f, double rate)
{
	double re = 0.0, im = 0.0;
	for (size_t i = 0; i < n && start + i < x.size(); ++i) {
		const double ph = 2.0 * M_PI * f * (double)(start + i) / rate;
		re += x[start + i] * std::cos(ph);
		im += x[start + i] * std::sin(ph);
	}
	return 2.0 * std::sqrt(re * re + im * im) / (double)n;
}

std::vector<float> sine(double f, double rate, size_t n, double amp)
{
	std::vector<float> v(n);
	for (size_t i = 0; i < n; ++i)
		v[i] = (float)(amp * std::sin(2.0 * M_PI * f * (double)i / rate));
	return v;
}

double db(double v)
{
	return 20.0 * std::log10(v);
}

} // namespace line_test
