/*
 * Runs the plug-in in-process through lilv and keeps everything a test can look at afterwards.
 * Calls such as send() and metadata() only queue messages; run() turns the queue into the control
 * sequence, refills the audio buffers, connects the ports and runs one cycle, and render() repeats
 * that over a longer span. All hosts share one URID map, so an id means the same in each of them.
 * The log may be written from more than one thread and is guarded by its own mutex. A test checks
 * ok() first, since activating, running and exporting need a live instance.
 */
#include "zephal_host.h"

#include <lv2/atom/forge.h>
#include <lv2/time/time.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <stdexcept>

namespace zephal_test {

UridMap ZephalHost::_urids;

UridMap::UridMap()
{
	// The feature struct points back at this object, so the map has to stay at one address for as
	// long as a plug-in holds the feature.
	_map.handle = this;
	_map.map = map_cb;
}

LV2_URID UridMap::map(const char* uri)
{
	// Lookup and insertion share one lock, so two threads asking for the same new URI cannot give
	// it two ids.
	std::lock_guard<std::mutex> lock(_mutex);
	auto it = _ids.find(uri);
	if (it != _ids.end())
		return it->second;
	// Ids count from 1 because LV2 reserves 0 for a failed mapping. Entries are never removed, so
	// size + 1 is always unused: the first URI gets 1, the second 2, and a repeat of the first
	// gets 1 again. The size is read before the insertion below changes it.
	const LV2_URID id = (LV2_URID)_ids.size() + 1;
	_ids[uri] = id;
	return id;
}

LV2_URID UridMap::map_cb(LV2_URID_Map_Handle h, const char* uri)
{
	return ((UridMap*)h)->map(uri);
}

std::string ZephalHost::bundle_dir()
{
	// The trailing slash matters: lilv expects a bundle URI to end in one and resolves the
	// bundle's relative file names against it.
	return std::string(ZEPHAL_LV2_DIR) + "/zu-zephal.lv2/";
}

const LilvPlugin* ZephalHost::plugin()
{
	// The world owns the plug-in record that is returned, so it is kept for the whole process and
	// never freed. The bundle is loaded on the first call only; if the plug-in was not found then,
	// each later call throws without loading again.
	static LilvWorld* world = nullptr;
	static const LilvPlugin* found = nullptr;
	if (!world) {
		world = lilv_world_new();
		LilvNode* bundle = lilv_new_file_uri(world, nullptr, bundle_dir().c_str());
		lilv_world_load_bundle(world, bundle);
		lilv_node_free(bundle);
		LilvNode* uri = lilv_new_uri(world, ZEPHAL_URI);
		found = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
		lilv_node_free(uri);
	}
	if (!found)
		throw std::runtime_error("zu-zephal not found in " + bundle_dir());
	return found;
}

// A missing bundle throws from plugin(), but a refused instantiation does not: it leaves _instance
// null, which ok() reports, so tests can check for refusals.
ZephalHost::ZephalHost(const Setup& setup) : _rate(setup.rate)
{
	_log_feature.handle = this;
	_log_feature.printf = log_printf;
	_log_feature.vprintf = log_vprintf;
	// Copied before the loop below, because the options keep pointers to these elements; the
	// vector must not be resized afterwards.
	_thread_values = setup.threads;
	const LV2_URID threads_key = _urids.map(ZEPHAL_THREADS_OPTION), int_type = _urids.map(LV2_ATOM__Int);
	// Iterating by reference makes &v the address of the stored element rather than of a loop
	// copy.
	for (const int32_t& v : _thread_values)
		_options.push_back(LV2_Options_Option{LV2_OPTIONS_INSTANCE, 0, threads_key, sizeof(int32_t), int_type, &v});
	// The entry with key 0 and a null value ends the options array, as the null pointer pushed
	// later ends the feature list.
	_options.push_back(LV2_Options_Option{LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});

	LV2_Feature map_feature = {LV2_URID__map, _urids.feature()};
	LV2_Feature log_feature = {LV2_LOG__log, &_log_feature};
	LV2_Feature options_feature = {LV2_OPTIONS__options, _options.data()};
	std::vector<const LV2_Feature*> features;
	if (setup.with_map)
		features.push_back(&map_feature);
	if (setup.with_log)
		features.push_back(&log_feature);
	if (!setup.threads.empty())
		features.push_back(&options_feature);
	features.push_back(nullptr);
	_inputs.assign(ZEPHAL_INPUTS, {});
	_outputs.assign(ZEPHAL_OUTPUTS, {});
	_connected.assign(ZEPHAL_PORT_COUNT, true);
	_control.assign((1 << 18) / 8, 0);   // room for 600 metadata messages
	_notify.assign(8192 / 8, 0);
	_instance = lilv_plugin_instantiate(plugin(), _rate, features.data());
	if (_instance)
		_export = (const ZephalExportInterface*)lilv_instance_get_extension_data(_instance, ZEPHAL_EXPORT_INTERFACE);
}

ZephalHost::~ZephalHost()
{
	cleanup();
}

void ZephalHost::cleanup()
{
	if (!_instance)
		return;
	// LV2 wants an active instance deactivated before it is freed. Clearing _instance at the end
	// makes a second call, such as the destructor's, return at once.
	if (_active)
		lilv_instance_deactivate(_instance);
	lilv_instance_free(_instance);
	_instance = nullptr;
}

LV2_Handle ZephalHost::handle() const
{
	return lilv_instance_get_handle(_instance);
}

void ZephalHost::activate()
{
	lilv_instance_activate(_instance);
	_active = true;
}

void ZephalHost::deactivate()
{
	lilv_instance_deactivate(_instance);
	_active = false;
}

void ZephalHost::disconnect(uint32_t port)
{
	// Takes effect when run() next connects the ports and passes null for this one.
	_connected[port] = false;
}

void ZephalHost::send(const std::string& otype, const Properties& props, uint32_t at)
{
	_pending.push_back(Pending{at, otype, props});
}

void ZephalHost::metadata(int32_t frame, int32_t channel, float x, float y, float z, float size, bool snap,
                          MetaOptions opt)
{
	Properties p = {{"frame", Value::Int(frame)}, {"Channel", Value::Int(channel)}, {"PosX", Value::Float(x)},
	                {"PosY", Value::Float(y)},    {"PosZ", Value::Float(z)},        {"Size", Value::Float(size)},
	                {"Snap", Value::Bool(snap)}};
	if (opt.elevation >= 0)
		p.push_back({"ElevationEnable", Value::Int(opt.elevation)});
	if (opt.ramp >= 0)
		p.push_back({"Ramp", Value::Int(opt.ramp)});
	if (opt.zones >= 0)
		p.push_back({"Zones", Value::Int(opt.zones)});
	// The property carries the frame as given, but an event time cannot be negative: frame -5 is
	// sent at time 0 with the value -5 inside.
	send("MetaData", p, (uint32_t)std::max(frame, 0));
}

void ZephalHost::build_control()
{
	LV2_Atom_Forge forge;
	lv2_atom_forge_init(&forge, _urids.feature());
	// The buffer is made of 64-bit words, which gives atoms their 8-byte alignment; the forge
	// wants its size in bytes.
	lv2_atom_forge_set_buffer(&forge, (uint8_t*)_control.data(), _control.size() * 8);
	LV2_Atom_Forge_Frame seq;
	lv2_atom_forge_sequence_head(&forge, &seq, 0);
	// Events in a sequence must be in time order. The stable sort also keeps messages for the same
	// frame in the order they were sent, so a test can decide which one is handled first.
	std::stable_sort(_pending.begin(), _pending.end(), [](const Pending& a, const Pending& b) { return a.at < b.at; });
	const std::string ns = ZEPHAL_NS;
	for (const Pending& m : _pending) {
		lv2_atom_forge_frame_time(&forge, m.at);
		LV2_Atom_Forge_Frame obj;
		lv2_atom_forge_object(&forge, &obj, 0, _urids.map((ns + m.otype).c_str()));
		for (const auto& p : m.props) {
			lv2_atom_forge_key(&forge, p.first == "frame" ? _urids.map(LV2_TIME__frame) : _urids.map((ns + p.first).c_str()));
			const Value& v = p.second;
			switch (v.kind) {
			case Value::INT: lv2_atom_forge_int(&forge, (int32_t)v.i); break;
			case Value::LONG: lv2_atom_forge_long(&forge, v.i); break;
			case Value::FLOAT: lv2_atom_forge_float(&forge, (float)v.f); break;
			case Value::DOUBLE: lv2_atom_forge_double(&forge, v.f); break;
			case Value::BOOL: lv2_atom_forge_bool(&forge, v.i != 0); break;
			// an empty vector's data may be null, which the forge would copy from
			case Value::INT_VECTOR: {
				static const int32_t no_ints[1] = {0};
				lv2_atom_forge_vector(&forge, sizeof(int32_t), forge.Int, (uint32_t)v.ints.size(),
				                      v.ints.empty() ? no_ints : v.ints.data());
				break;
			}
			case Value::FLOAT_VECTOR: {
				static const float no_floats[1] = {0.0f};
				lv2_atom_forge_vector(&forge, sizeof(float), forge.Float, (uint32_t)v.floats.size(),
				                      v.floats.empty() ? no_floats : v.floats.data());
				break;
			}
			}
		}
		// Closes this object before the next event; left open, it would have the following events
		// counted into its size.
		lv2_atom_forge_pop(&forge, &obj);
	}
	lv2_atom_forge_pop(&forge, &seq);
	// Each message is delivered in one cycle only. With nothing pending the plug-in still gets a
	// valid, empty sequence.
	_pending.clear();
}

void ZephalHost::run(uint32_t n, const std::map<int, std::vector<float>>& inputs, uint64_t from)
{
	build_control();
	// The plug-in learns the room on its output port from the atom's size, so that is set again
	// each cycle, after the fill that would wipe it.
	std::fill(_notify.begin(), _notify.end(), 0);
	((LV2_Atom*)_notify.data())->size = _notify_capacity;
	for (int c = 0; c < ZEPHAL_INPUTS; ++c) {
		std::vector<float>& b = _inputs[c];
		// Zeroed first, then overwritten as far as the source reaches: with from 512, n 512 and
		// 600 samples given, 88 are copied and 424 stay silent.
		b.assign(n, 0.0f);
		auto it = inputs.find(c);
		if (it != inputs.end())
			for (uint32_t i = 0; i < n && from + i < it->second.size(); ++i)
				b[i] = it->second[from + i];
	}
	for (auto& o : _outputs)
		o.assign(n, -99.0f);   // a value the plug-in never writes: unwritten samples show
	// Connecting is repeated each cycle because the assigns above may move a buffer when n grows.
	auto connect = [&](uint32_t port, void* data) { lilv_instance_connect_port(_instance, port, _connected[port] ? data : nullptr); };
	connect(ZEPHAL_PORT_CONTROL, _control.data());
	connect(ZEPHAL_PORT_NOTIFY, _notify.data());
	connect(ZEPHAL_PORT_RESERVED, &_reserved);
	connect(ZEPHAL_PORT_LATENCY, &_latency);
	for (int c = 0; c < ZEPHAL_INPUTS; ++c)
		connect(ZEPHAL_PORT_INPUT0 + c, _inputs[c].data());
	// Headphones and aux follow the speakers without a gap, so one loop covers all: k = 12 gives
	// port 144, k = 14 gives port 146.
	for (int k = 0; k < ZEPHAL_OUTPUTS; ++k)
		connect(ZEPHAL_PORT_SPEAKER0 + k, _outputs[k].data());
	lilv_instance_run(_instance, n);
}

std::vector<std::vector<float>> ZephalHost::render(uint64_t total, uint32_t cycle,
                                                   const std::map<int, std::vector<float>>& inputs,
                                                   const std::function<void(uint64_t, uint32_t)>& before)
{
	std::vector<std::vector<float>> out(ZEPHAL_OUTPUTS);
	for (uint64_t at = 0; at < total;) {
		// The last cycle is cut to what remains: 1000 samples in cycles of 512 run as 512 and 488.
		const uint32_t n = (uint32_t)std::min<uint64_t>(cycle, total - at);
		// Called before run() builds the control sequence, so messages sent from here belong to
		// this very cycle, and their times count from its start, not from the start of the render.
		if (before)
			before(at, n);
		run(n, inputs, at);
		for (int k = 0; k < ZEPHAL_OUTPUTS; ++k)
			out[k].insert(out[k].end(), _outputs[k].begin(), _outputs[k].end());
		at += n;
	}
	return out;
}

int ZephalHost::export_start(const std::string& path, const std::string& reference, const float* content_start,
                             const float* ffoa, const float* fps)
{
	const std::string ns = ZEPHAL_NS;
	const LV2_URID float_type = _urids.map(LV2_ATOM__Float);
	std::vector<LV2_Options_Option> opts;
	// An empty reference or a null pointer leaves its option out, whereas a pointer to 0.0 still
	// sends one. The options point straight at the caller's values, and the string's size includes
	// its terminating zero.
	if (!reference.empty())
		opts.push_back({LV2_OPTIONS_INSTANCE, 0, _urids.map((ns + "ReferenceFile").c_str()),
		                (uint32_t)reference.size() + 1, _urids.map(LV2_ATOM__Path), reference.c_str()});
	if (content_start)
		opts.push_back({LV2_OPTIONS_INSTANCE, 0, _urids.map((ns + "ContentStart").c_str()), 4, float_type, content_start});
	if (ffoa)
		opts.push_back({LV2_OPTIONS_INSTANCE, 0, _urids.map((ns + "ContentFFOA").c_str()), 4, float_type, ffoa});
	if (fps)
		opts.push_back({LV2_OPTIONS_INSTANCE, 0, _urids.map((ns + "ContentFPS").c_str()), 4, float_type, fps});
	opts.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});
	return _export->start(handle(), path.c_str(), opts.data());
}

int ZephalHost::export_stop()
{
	return _export->stop(handle());
}

int ZephalHost::log_printf(LV2_Log_Handle h, LV2_URID type, const char* fmt, ...)
{
	va_list args;
	va_start(args, fmt);
	const int r = log_vprintf(h, type, fmt, args);
	va_end(args);
	return r;
}

int ZephalHost::log_vprintf(LV2_Log_Handle h, LV2_URID type, const char* fmt, va_list args)
{
	ZephalHost* host = (ZephalHost*)h;
	char text[2048];
	// Lines are cut to 2047 characters, while the returned value is the length of the full text.
	const int r = std::vsnprintf(text, sizeof text, fmt, args);
	std::string level = "Unknown";
	if (type == _urids.map(LV2_LOG__Error))
		level = "Error";
	else if (type == _urids.map(LV2_LOG__Note))
		level = "Note";
	else if (type == _urids.map(LV2_LOG__Trace))
		level = "Trace";
	else if (type == _urids.map(LV2_LOG__Warning))
		level = "Warning";
	// Taken only for the append; formatting and the URID lookups are done before it.
	std::lock_guard<std::mutex> lock(host->_log_mutex);
	host->_log.push_back(LogLine{level, text});
	return r;
}

std::vector<LogLine> ZephalHost::log() const
{
	// Returns a copy made under the lock, so the caller can walk it while the plug-in goes on
	// logging.
	std::lock_guard<std::mutex> lock(_log_mutex);
	return _log;
}

bool ZephalHost::logged(const std::string& text) const
{
	std::lock_guard<std::mutex> lock(_log_mutex);
	// The whole text must match, including any newline the plug-in put at the end.
	for (const LogLine& l : _log)
		if (l.text == text)
			return true;
	return false;
}

void ZephalHost::clear_log()
{
	std::lock_guard<std::mutex> lock(_log_mutex);
	_log.clear();
}

} // namespace zephal_test
