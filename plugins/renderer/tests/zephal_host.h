// A lilv host for the renderer's tests: loads the built zu-zephal bundle,
// offers urid:map, a log that records every line and the thread-count
// option, connects all 152 ports, sends control messages at given frames and
// calls the export interface.
#pragma once

#include "zephal/zephal.h"

#include <lilv/lilv.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zephal_test {

class UridMap {
public:
	UridMap();
	LV2_URID map(const char* uri);
	LV2_URID_Map* feature() { return &_map; }

private:
	static LV2_URID map_cb(LV2_URID_Map_Handle h, const char* uri);
	std::mutex _mutex;
	std::map<std::string, LV2_URID> _ids;
	LV2_URID_Map _map;
};

// A property value of a control message.
struct Value {
	enum Kind { INT, LONG, FLOAT, DOUBLE, BOOL, INT_VECTOR, FLOAT_VECTOR };
	Kind kind = INT;
	int64_t i = 0;
	double f = 0.0;
	std::vector<int32_t> ints;
	std::vector<float> floats;

	static Value Int(int32_t v) { Value x; x.kind = INT; x.i = v; return x; }
	static Value Long(int64_t v) { Value x; x.kind = LONG; x.i = v; return x; }
	static Value Float(float v) { Value x; x.kind = FLOAT; x.f = v; return x; }
	static Value Double(double v) { Value x; x.kind = DOUBLE; x.f = v; return x; }
	static Value Bool(bool v) { Value x; x.kind = BOOL; x.i = v; return x; }
	static Value Ints(std::vector<int32_t> v) { Value x; x.kind = INT_VECTOR; x.ints = std::move(v); return x; }
	static Value Floats(std::vector<float> v) { Value x; x.kind = FLOAT_VECTOR; x.floats = std::move(v); return x; }
};

// A property: a fragment under "urn:velmor:zu-zephal#", or "frame" for time:frame.
typedef std::vector<std::pair<std::string, Value>> Properties;

struct LogLine {
	std::string level;   // "Error", "Note", "Trace", "Warning"
	std::string text;
};

// Optional fields of a metadata message (absent when negative).
struct MetaOptions {
	int elevation = -1, ramp = -1, zones = -1;
};

class ZephalHost {
public:
	struct Setup {
		double rate = 48000.0;
		bool with_map = true;
		bool with_log = true;
		std::vector<int32_t> threads;   // thread-count option entries, in order
	};

	ZephalHost() : ZephalHost(Setup()) {}
	explicit ZephalHost(const Setup& setup);
	~ZephalHost();
	ZephalHost(const ZephalHost&) = delete;
	ZephalHost& operator=(const ZephalHost&) = delete;

	bool ok() const { return _instance != nullptr; }
	void activate();
	void deactivate();
	uint32_t rate() const { return (uint32_t)_rate; }
	uint32_t block() const { return _rate == 48000.0 ? 512 : 1024; }

	// Messages for the next cycle, at a frame of it.
	void send(const std::string& otype, const Properties& props, uint32_t at = 0);
	void metadata(int32_t frame, int32_t channel, float x, float y, float z, float size = 0.0f, bool snap = false,
	              MetaOptions opt = MetaOptions());
	void settings(const Properties& props) { send("Settings", props); }
	void export_start_marker(int32_t frame) { send("ExportStart", {{"frame", Value::Int(frame)}}, (uint32_t)std::max(frame, 0)); }
	void export_stop_marker(int32_t frame) { send("ExportStop", {{"frame", Value::Int(frame)}}, (uint32_t)std::max(frame, 0)); }

	// One cycle of n samples: input channel c plays inputs[c] from `from`
	// (missing or short channels play silence); outputs land in out().
	void run(uint32_t n, const std::map<int, std::vector<float>>& inputs = {}, uint64_t from = 0);
	// Runs total samples in cycles of `cycle`, calling before(start, n) ahead of
	// each cycle; returns the 20 outputs over the whole run.
	std::vector<std::vector<float>> render(uint64_t total, uint32_t cycle, const std::map<int, std::vector<float>>& inputs,
	                                      const std::function<void(uint64_t, uint32_t)>& before = nullptr);
	// Output k (0-11 speakers, 12-13 headphones, 14-19 aux) of the last cycle.
	const std::vector<float>& out(int k) const { return _outputs[k]; }
	float latency() const { return _latency; }
	// Connects any port index directly (the host's own ports are connected
	// again at every cycle).
	void connect_port(uint32_t port, void* data) { lilv_instance_connect_port(_instance, port, data); }
	// Leaves a port unconnected from the next cycle on.
	void disconnect(uint32_t port);
	// Offers this many bytes on the notify port.
	void set_notify_capacity(uint32_t bytes) { _notify_capacity = bytes; }
	const LV2_Atom_Sequence* notify() const { return (const LV2_Atom_Sequence*)_notify.data(); }

	// The export interface.
	int export_start(const std::string& path, const std::string& reference = "", const float* content_start = nullptr,
	                 const float* ffoa = nullptr, const float* fps = nullptr);
	int export_stop();
	// Calls the plug-in's cleanup now (the destructor then does nothing).
	void cleanup();

	std::vector<LogLine> log() const;
	bool logged(const std::string& text) const;
	void clear_log();
	LV2_Handle handle() const;
	LV2_URID map(const char* uri) { return _urids.map(uri); }

	static std::string bundle_dir();
	static const LilvPlugin* plugin();

private:
	static int log_printf(LV2_Log_Handle h, LV2_URID type, const char* fmt, ...);
	static int log_vprintf(LV2_Log_Handle h, LV2_URID type, const char* fmt, va_list args);
	void build_control();

	static UridMap _urids;
	double _rate;
	LilvInstance* _instance = nullptr;
	bool _active = false;
	std::vector<std::vector<float>> _inputs, _outputs;
	std::vector<uint64_t> _control, _notify;
	uint32_t _notify_capacity = 4096;
	float _reserved = 0.0f, _latency = -1.0f;
	std::vector<bool> _connected;
	struct Pending {
		uint32_t at;
		std::string otype;
		Properties props;
	};
	std::vector<Pending> _pending;
	LV2_Log_Log _log_feature;
	mutable std::mutex _log_mutex;
	std::vector<LogLine> _log;
	std::vector<LV2_Options_Option> _options;
	std::vector<int32_t> _thread_values;
	const ZephalExportInterface* _export = nullptr;
};

} // namespace zephal_test
