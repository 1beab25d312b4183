#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "velmor/backend/audio_backend.h"

namespace VELMOR {

/* "None (Dummy)": a backend with no hardware. A real-time thread runs the
 * cycles on the system clock; its capture ports carry generated signals (or
 * what its playback ports sent, for latency measurement), its MIDI ports are
 * virtual. */
class DummyBackend : public AudioBackend
{
public:
	static const char* backend_name () { return "None (Dummy)"; }

	/* what a capture channel carries; the "devices" are these signals by name */
	enum GeneratorType {
		Silence,
		SineWave,
		SquareWave,
		Impulses,
		UniformWhiteNoise,
		GaussianWhiteNoise,
		PinkNoise,
		SineSweep,
		Loopback
	};

	/* `client_name` becomes the prefix of every port name ("name:port") */
	DummyBackend (BackendClient&, std::string const& client_name);
	~DummyBackend ();

	std::string name () const override { return backend_name (); }
	bool is_realtime () const override { return true; }

	/* the generator names ("Silence", "Sine Wave", ... "Loopback"), all available */
	std::vector<DeviceStatus> enumerate_devices () const override;
	/* 8 kHz to 192 kHz, and 16 to 8192 samples */
	std::vector<float> available_sample_rates (std::string const&) const override;
	std::vector<uint32_t> available_buffer_sizes (std::string const&) const override;
	uint32_t default_buffer_size (std::string const&) const override { return 1024; }
	bool can_change_sample_rate_when_running () const override { return false; }
	bool can_change_buffer_size_when_running () const override { return true; }
	bool can_change_systemic_latency_when_running () const override { return true; }
	bool can_measure_systemic_latency () const override { return true; }

	/* Set-up: 0 on success, -1 when refused. The sample rate and the channel counts
	 * are refused while running; a new buffer size or device applies at once (the
	 * size from the next cycle, the device by switching the generators). */
	int set_device_name (std::string const&) override;
	int set_sample_rate (float) override;
	int set_buffer_size (uint32_t) override;
	int set_interleaved (bool) override;
	int set_input_channels (uint32_t) override;
	int set_output_channels (uint32_t) override;
	int set_systemic_input_latency (uint32_t) override;
	int set_systemic_output_latency (uint32_t) override;
	int set_systemic_midi_input_latency (std::string const&, uint32_t) override;
	int set_systemic_midi_output_latency (std::string const&, uint32_t) override;

	std::string device_name () const override { return _device; }
	float sample_rate () const override { return _samplerate; }
	uint32_t buffer_size () const override { return _samples_per_period; }
	bool interleaved () const override { return false; }
	uint32_t input_channels () const override { return _n_inputs; }
	uint32_t output_channels () const override { return _n_outputs; }
	uint32_t systemic_input_latency () const override { return _systemic_input_latency; }
	uint32_t systemic_output_latency () const override { return _systemic_output_latency; }
	uint32_t systemic_midi_input_latency (std::string const&) const override { return _systemic_midi_input_latency; }
	uint32_t systemic_midi_output_latency (std::string const&) const override { return _systemic_midi_output_latency; }

	std::string control_app_name () const override { return std::string (); }
	void launch_control_app () override {}

	/* "None", "1 in, 1 out, Silence", "2 in, 2 out, Silence", "8 in, 8 out, Silence",
	 * "1 in, 1 out, Loopback" (what a MIDI output sends comes back on its input);
	 * refused while running */
	std::vector<std::string> enumerate_midi_options () const override;
	int set_midi_option (std::string const&) override;
	std::string midi_option () const override { return _midi_option; }
	std::vector<DeviceStatus> enumerate_midi_devices () const override;
	int set_midi_device_enabled (std::string const&, bool) override;
	bool midi_device_enabled (std::string const&) const override;
	bool can_set_systemic_midi_latencies () const override { return true; }

	/* Starts the cycle thread and registers the system ports (the engine's own ports
	 * survive a restart); 0 also when already running. stop joins the thread and drops
	 * the system ports; freewheel runs the cycles back to back, without the clock. */
	int start (bool for_latency_measurement = false) override;
	int stop () override;
	bool running () const override { return _running; }
	int freewheel (bool) override;
	float dsp_load () const override { return _dsp_load; }
	/* the samples processed since start, plus the time into the running cycle */
	samplepos_t sample_time () override;
	samplepos_t sample_time_at_cycle_start () override { return _processed_samples; }
	pframes_t samples_since_cycle_start () override;
	bool in_process_thread () override;
	void update_latencies () override;

	std::string my_name () const override { return _instance_name; }
	/* Ports and connections, under the port lock (any thread but the cycle's own,
	 * which reads buffers only). Registration gives null for an empty name, a NIL
	 * type or a name in use; connect refuses unknown ports, mixed data types and two
	 * ends of the same direction, with -1. */
	PortHandle register_port (std::string const& shortname, DataType, PortFlags) override;
	void unregister_port (PortHandle) override;
	int set_port_name (PortHandle, std::string const&) override;
	std::string get_port_name (PortHandle) const override;
	PortFlags get_port_flags (PortHandle) const override;
	int get_port_property (PortHandle, std::string const& key, std::string& value, std::string& type) const override;
	int set_port_property (PortHandle, std::string const& key, std::string const& value, std::string const& type) override;
	PortHandle get_port_by_name (std::string const&) const override;
	int get_ports (std::string const& regex, DataType, PortFlags, std::vector<std::string>&) const override;
	DataType port_data_type (PortHandle) const override;
	bool port_is_physical (PortHandle) const override;

	int connect (std::string const& src, std::string const& dst) override;
	int disconnect (std::string const& src, std::string const& dst) override;
	int connect (PortHandle, std::string const&) override;
	int disconnect (PortHandle, std::string const&) override;
	int disconnect_all (PortHandle) override;
	bool connected (PortHandle, bool process_callback_safe = true) override;
	bool connected_to (PortHandle, std::string const&, bool process_callback_safe = true) override;
	bool physically_connected (PortHandle, bool process_callback_safe = true) override;
	int get_connections (PortHandle, std::vector<std::string>&, bool process_callback_safe = true) override;

	void get_physical_outputs (DataType type, std::vector<std::string>&) override;
	void get_physical_inputs (DataType type, std::vector<std::string>&) override;
	ChanCount n_physical_outputs () const override;
	ChanCount n_physical_inputs () const override;

	void set_latency_range (PortHandle, bool for_playback, LatencyRange) override;
	LatencyRange get_latency_range (PortHandle, bool for_playback) override;

	/* process thread: the port's buffer for this cycle; null for no port */
	void* get_buffer (PortHandle, pframes_t) override;
	/* marks the port silent; a port already marked for the cycle's length is not written */
	void silence_port (PortHandle, pframes_t) override;
	bool keeps_port_buffers () const override { return true; }
	/* every port connected to the input marked silent (an unconnected input is) */
	bool input_silent (PortHandle, pframes_t) const override;
	uint64_t silence_generation () const override;

	int midi_event_get (pframes_t& timestamp, size_t& size, uint8_t const** buf, void* port_buffer, uint32_t event_index) override;
	int midi_event_put (void* port_buffer, pframes_t timestamp, uint8_t const* buffer, size_t size) override;
	uint32_t get_midi_event_count (void* port_buffer) override;
	void midi_clear (void* port_buffer) override;

	/* Test and measurement hooks. Capture channels count from 0. */
	void set_generator (uint32_t capture_channel, GeneratorType, float freq_hz = 1000.f, float amplitude = 0.125f);
	GeneratorType generator (uint32_t capture_channel) const;
	/* Largest absolute sample value seen on a playback channel since the last reset. */
	float playback_peak (uint32_t playback_channel, bool reset = true);
	/* RMS of a playback channel since the last reset. */
	float playback_rms (uint32_t playback_channel, bool reset = true);
	/* Queue a MIDI message on a capture MIDI port for the next cycle. */
	void inject_midi (uint32_t capture_channel, uint8_t const* data, size_t size);
	/* Queue a MIDI message for the next cycle at a sample offset inside it (offsets
	 * past the cycle's end are taken as its last sample). */
	void inject_midi (uint32_t capture_channel, uint8_t const* data, size_t size, pframes_t offset);
	/* A signal of the caller's own on a capture channel, in place of its generator:
	 * called in the process thread each cycle with the channel's buffer, the cycle's
	 * length and the backend's sample time of its first sample (an empty function
	 * gives the generator back). It must be real-time safe. */
	typedef std::function<void (Sample*, pframes_t, samplepos_t)> CaptureFeed;
	void set_capture_feed (uint32_t capture_channel, CaptureFeed const&);
	/* Number of cycles run since start. */
	uint64_t cycle_count () const { return _cycles; }
	uint32_t xrun_count () const { return _xruns; }
	/* A MIDI capture port taken away (present false) or given back, as when a
	 * device is unplugged and plugged in again: while away it is not listed
	 * and its connections are dropped. The client is told as of any change of
	 * ports. False for a channel there is none of, or one already so. */
	bool set_midi_input_present (uint32_t capture_channel, bool present);
	/* Make a cycle take at least the given time (to provoke overloads in tests). */
	void set_extra_cycle_time_us (uint32_t us) { _extra_cycle_us = us; }
	/* While set, the backend's own thread runs no cycles; run_cycle() runs one in the
	 * calling thread instead (steady measurements of the processing alone). */
	void set_manual_cycles (bool yn);
	/* One cycle in the calling thread (only while manual cycles are set); false otherwise. */
	bool run_cycle ();

	struct DummyPort;
	struct Generator;

private:
	/* the cycle thread: waits for each period's time on the system clock, unless
	 * freewheeling or in manual cycles */
	void main_process_thread ();
	void one_cycle (pframes_t);
	void register_system_ports ();
	void unregister_ports (bool system_only);
	DummyPort* find_port (std::string const&) const;
	bool valid_port (PortHandle) const;
	void prepare_capture (pframes_t);
	void finish_playback (pframes_t);

	std::string _instance_name;
	std::string _device;
	std::string _midi_option;
	float _samplerate;
	uint32_t _samples_per_period;
	uint32_t _n_inputs;
	uint32_t _n_outputs;
	uint32_t _n_midi_inputs;
	uint32_t _n_midi_outputs;
	bool _midi_loopback;
	uint32_t _systemic_input_latency;
	uint32_t _systemic_output_latency;
	uint32_t _systemic_midi_input_latency;
	uint32_t _systemic_midi_output_latency;
	std::map<std::string, bool> _midi_devices_enabled;

	std::atomic<bool> _running;
	std::atomic<bool> _run_thread;
	std::atomic<bool> _freewheel;
	std::atomic<bool> _manual;
	std::atomic<bool> _in_cycle; /* the backend's thread runs a cycle (or is about to look whether it may) */
	std::atomic<float> _dsp_load;
	std::atomic<uint64_t> _cycles;
	std::atomic<uint32_t> _xruns;
	std::atomic<uint32_t> _extra_cycle_us;
	std::atomic<int64_t> _processed_samples;
	std::atomic<int64_t> _cycle_start_us;
	std::thread _thread;
	std::thread::id _thread_id;

	mutable std::recursive_mutex _port_lock;
	std::vector<DummyPort*> _ports;
	std::map<std::string, DummyPort*> _portmap;
	std::vector<DummyPort*> _system_inputs;   /* capture (audio) */
	std::vector<DummyPort*> _system_outputs;  /* playback (audio) */
	std::vector<DummyPort*> _system_midi_in;
	std::vector<DummyPort*> _system_midi_out;
	std::set<DummyPort*> _unplugged; /* MIDI capture ports taken away, still run */

	mutable std::mutex _gen_lock;
	std::vector<std::shared_ptr<Generator>> _generators;
	std::vector<GeneratorType> _generator_types;
	std::vector<std::shared_ptr<CaptureFeed>> _feeds;

	std::mutex _probe_lock;
	std::vector<float> _probe_peak;
	std::vector<double> _probe_sumsq;
	std::vector<uint64_t> _probe_n;

	std::mutex _inject_lock;
	struct InjectedMidi {
		pframes_t offset;
		std::vector<uint8_t> data;
	};
	std::vector<std::vector<InjectedMidi>> _midi_inject;
};

} /* namespace VELMOR */
