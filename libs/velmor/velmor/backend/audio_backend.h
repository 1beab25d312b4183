#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "velmor/util/types.h"
#include "velmor/process/data_type.h"
#include "velmor/process/chan_count.h"

namespace VELMOR {

class AudioEngine;

/* The engine side of a backend: what a backend calls while it runs
 * (AudioEngine implements it). "Process thread" is the backend's real-time
 * thread; what runs there must not allocate, block on a lock or touch files. */
class BackendClient
{
public:
	virtual ~BackendClient () {}
	/* Process thread, once per cycle: `nframes` samples (at most the buffer size)
	 * are due; the ports' buffers (AudioBackend::get_buffer) hold this cycle's
	 * input and take its output. Returns 0 when all went well; non-zero makes the
	 * backend stop. Real-time safe. */
	virtual int process_callback (pframes_t nframes) = 0;
	/* The backend stopped on its own (device lost, server gone), `reason` says why.
	 * A thread of the backend, after its last cycle; may block. */
	virtual void halted_callback (const char* reason) = 0;
	/* The backend's device dropped it while the device itself is still there
	 * (a sound server that gave up the engine's client but runs on), `reason`
	 * says what it said: the engine stops and starts again on it, its ports
	 * registered and connected again, on a thread of its own, and halts when
	 * that fails. A thread of the backend; returns at once. */
	virtual void rejoin_callback (const char* reason) { halted_callback (reason); }
	/* The buffer size is now `nframes`: the process thread or a thread of the
	 * backend, between two cycles (no cycle runs meanwhile). Returns 0. */
	virtual int buffer_size_change (pframes_t nframes) = 0;
	/* The sample rate is now `nframes` (samples per second); as buffer_size_change. */
	virtual int sample_rate_change (pframes_t nframes) = 0;
	/* Freewheeling (cycles as fast as possible, no device) starts or ends. A thread of the backend. */
	virtual void freewheel_callback (bool) {}
	/* Port latencies changed: the engine recomputes those of its ports for playback
	 * (`for_playback`) or capture. A thread of the backend, outside the cycle. */
	virtual void latency_callback (bool for_playback) {}
	/* A cycle came too late (an over- or underrun). The process thread (dummy
	 * backend) or the backend's notification thread (JACK): real-time safe. */
	virtual void xrun_callback () = 0;
	/* The process thread, once, before its first cycle: set up per-thread state. */
	virtual void thread_init_callback () {}
	/* Ports were registered or unregistered. A thread of the backend, outside the cycle. */
	virtual void port_registration_callback () {}
	/* Port `a` was (dis)connected to `b`. The thread that made the connection, or the
	 * backend's notification thread; never the process thread. */
	virtual void port_connect_callback (std::string const& a, std::string const& b, bool connected) {}
	/* Devices appeared or went away. A thread of the backend. */
	virtual void device_list_changed () {}
};

/* Opaque handle of a port as the backend knows it. */
typedef void* PortHandle;

/* An audio/MIDI backend: device set-up, the process thread and the ports.
 * Setters return 0 on success. Device and rate setters may only be used
 * while the backend is stopped unless the matching can_change_*_when_running
 * query says otherwise. */
class AudioBackend
{
public:
	/* a device by name, and whether it can be opened now */
	struct DeviceStatus {
		std::string name;
		bool available;
		DeviceStatus (std::string const& n, bool a) : name (n), available (a) {}
	};

	/* `c` (the engine) is told of every cycle and change; made and owned by the
	 * engine, GUI thread */
	AudioBackend (BackendClient& c) : _client (c) {}
	virtual ~AudioBackend () {}

	/* the backend's name as the set-up dialog lists it; realtime: its process thread
	 * runs with real-time priority */
	virtual std::string name () const = 0;
	virtual bool is_realtime () const = 0;

	/* The device name meaning "none" or "default". */
	static std::string get_standard_device_name (StandardDeviceName);

	/* Drivers
	 * a backend of several drivers (audio APIs) lists them; 0 from set_driver on success */
	virtual bool requires_driver_selection () const { return false; }
	virtual std::vector<std::string> enumerate_drivers () const { return std::vector<std::string> (); }
	virtual int set_driver (std::string const&) { return 0; }
	virtual std::string driver_name () const { return std::string (); }

	/* Devices
	 * The devices by name; some backends open an input and an output device apart.
	 * update_devices looks for devices again where the backend can. */
	virtual bool use_separate_input_and_output_devices () const { return false; }
	virtual bool match_input_output_devices_or_none () const { return false; }
	virtual std::vector<DeviceStatus> enumerate_devices () const = 0;
	virtual std::vector<DeviceStatus> enumerate_input_devices () const { return std::vector<DeviceStatus> (); }
	virtual std::vector<DeviceStatus> enumerate_output_devices () const { return std::vector<DeviceStatus> (); }
	virtual bool can_request_update_devices () { return false; }
	virtual bool update_devices () { return false; }

	virtual bool can_use_buffered_io () { return false; }
	virtual void set_use_buffered_io (bool) {}
	virtual bool get_use_buffered_io () { return false; }

	/* what the device offers; the *2 forms for separate input and output devices give
	 * what both offer */
	virtual std::vector<float> available_sample_rates (std::string const& device) const = 0;
	virtual std::vector<float> available_sample_rates2 (std::string const& input_device, std::string const& output_device) const;
	virtual float default_sample_rate () const { return 48000.f; }

	virtual std::vector<uint32_t> available_buffer_sizes (std::string const& device) const = 0;
	virtual std::vector<uint32_t> available_buffer_sizes2 (std::string const& input_device, std::string const& output_device) const;
	virtual uint32_t default_buffer_size (std::string const& device) const { return 1024; }

	virtual std::vector<uint32_t> available_period_sizes (std::string const& driver, std::string const& device) const { return std::vector<uint32_t> (); }

	/* which settings may change while running (the others only while stopped) */
	virtual bool can_change_sample_rate_when_running () const = 0;
	virtual bool can_change_buffer_size_when_running () const = 0;
	virtual bool can_change_systemic_latency_when_running () const { return false; }
	virtual bool can_set_period_size () const { return false; }
	virtual bool can_measure_systemic_latency () const = 0;

	/* Set-up: each returns 0 when taken, non-zero when refused (a value the device
	 * does not offer, or not while running); the getters give what is in use. */
	virtual int set_device_name (std::string const&) = 0;
	virtual int set_input_device_name (std::string const&) { return 0; }
	virtual int set_output_device_name (std::string const&) { return 0; }
	virtual int drop_device () { return 0; }
	virtual int set_sample_rate (float) = 0;
	virtual int set_buffer_size (uint32_t) = 0;
	/* The number of periods of the device (name kept as the set-up dialog calls it). */
	virtual int set_peridod_size (uint32_t) { return -1; }
	virtual int set_interleaved (bool yn) = 0;
	virtual int set_input_channels (uint32_t) { return -1; }
	virtual int set_output_channels (uint32_t) { return -1; }
	virtual int set_systemic_input_latency (uint32_t) = 0;
	virtual int set_systemic_output_latency (uint32_t) = 0;
	virtual int set_systemic_midi_input_latency (std::string const& device, uint32_t) = 0;
	virtual int set_systemic_midi_output_latency (std::string const& device, uint32_t) = 0;

	virtual std::string device_name () const = 0;
	virtual std::string input_device_name () const { return std::string (); }
	virtual std::string output_device_name () const { return std::string (); }
	virtual float sample_rate () const = 0;
	virtual uint32_t buffer_size () const = 0;
	virtual uint32_t period_size () const { return 0; }
	virtual bool interleaved () const = 0;
	virtual uint32_t input_channels () const { return 0; }
	virtual uint32_t output_channels () const { return 0; }
	virtual uint32_t systemic_input_latency () const = 0;
	virtual uint32_t systemic_output_latency () const = 0;
	virtual uint32_t systemic_midi_input_latency (std::string const&) const = 0;
	virtual uint32_t systemic_midi_output_latency (std::string const&) const = 0;

	/* the device's own control program, if any (empty: none) */
	virtual std::string control_app_name () const = 0;
	virtual void launch_control_app () = 0;

	/* MIDI
	 * the MIDI systems the backend offers and the one in use; the MIDI devices of it,
	 * each enabled or not */
	virtual std::vector<std::string> enumerate_midi_options () const = 0;
	virtual int set_midi_option (std::string const&) = 0;
	virtual std::string midi_option () const = 0;
	virtual std::vector<DeviceStatus> enumerate_midi_devices () const = 0;
	virtual int set_midi_device_enabled (std::string const&, bool) = 0;
	virtual bool midi_device_enabled (std::string const&) const = 0;
	virtual bool can_set_systemic_midi_latencies () const = 0;

	/* Running. start and stop: the GUI thread (engine dialog, start-up), never the
	 * process thread. start opens the device and begins calling process_callback from
	 * a thread of its own; returns 0, or -1 with last_error () set.
	 * `for_latency_measurement` opens it without a session's ports. stop returns
	 * once no cycle runs any more. */
	virtual int start (bool for_latency_measurement = false) = 0;
	virtual int stop () = 0;
	virtual bool running () const = 0;
	virtual int freewheel (bool) = 0;
	/* Share of the cycle period spent in the last cycles (0..100). */
	virtual float dsp_load () const = 0;
	/* Clocks in samples since start. Any thread; sample_time_at_cycle_start and
	 * samples_since_cycle_start are meaningful in the process thread. Real-time safe. */
	virtual samplepos_t sample_time () = 0;
	virtual samplepos_t sample_time_at_cycle_start () = 0;
	virtual pframes_t samples_since_cycle_start () = 0;
	/* Whether the caller is the process thread. Any thread, real-time safe. */
	virtual bool in_process_thread () = 0;
	/* the ports' latencies changed: tell every client again */
	virtual void update_latencies () = 0;
	/* Text of the last failure to start (empty when none). */
	virtual std::string last_error () const { return _last_error; }

	/* Ports: names are full ("client:port"); handles stay valid until unregistered. */
	virtual std::string my_name () const = 0;
	virtual PortHandle register_port (std::string const& shortname, DataType, PortFlags) = 0;
	virtual void unregister_port (PortHandle) = 0;
	virtual int set_port_name (PortHandle, std::string const&) = 0;
	virtual std::string get_port_name (PortHandle) const = 0;
	virtual PortFlags get_port_flags (PortHandle) const = 0;
	virtual int get_port_property (PortHandle, std::string const& key, std::string& value, std::string& type) const = 0;
	virtual int set_port_property (PortHandle, std::string const& key, std::string const& value, std::string const& type) = 0;
	virtual PortHandle get_port_by_name (std::string const&) const = 0;
	virtual int get_ports (std::string const& regex, DataType, PortFlags, std::vector<std::string>&) const = 0;
	virtual DataType port_data_type (PortHandle) const = 0;
	virtual bool port_is_physical (PortHandle) const = 0;

	virtual int connect (std::string const& src, std::string const& dst) = 0;
	virtual int disconnect (std::string const& src, std::string const& dst) = 0;
	virtual int connect (PortHandle, std::string const&) = 0;
	virtual int disconnect (PortHandle, std::string const&) = 0;
	virtual int disconnect_all (PortHandle) = 0;
	virtual bool connected (PortHandle, bool process_callback_safe = true) = 0;
	virtual bool connected_to (PortHandle, std::string const&, bool process_callback_safe = true) = 0;
	virtual bool physically_connected (PortHandle, bool process_callback_safe = true) = 0;
	virtual int get_connections (PortHandle, std::vector<std::string>&, bool process_callback_safe = true) = 0;

	virtual void get_physical_outputs (DataType type, std::vector<std::string>&) = 0;
	virtual void get_physical_inputs (DataType type, std::vector<std::string>&) = 0;
	virtual ChanCount n_physical_outputs () const = 0;
	virtual ChanCount n_physical_inputs () const = 0;

	virtual void set_latency_range (PortHandle, bool for_playback, LatencyRange) = 0;
	virtual LatencyRange get_latency_range (PortHandle, bool for_playback) = 0;

	/* Buffers of a port for the current cycle (process thread only). */
	virtual void* get_buffer (PortHandle, pframes_t) = 0;
	/* Process thread: silence on an audio output of ours for the current cycle. A
	 * backend that keeps a silence mark on its ports writes it only when the port
	 * was handed out for writing since, and lets an input that sums what is
	 * connected to it pass over the port. */
	virtual void silence_port (PortHandle h, pframes_t n)
	{
		if (void* b = get_buffer (h, n)) {
			memset (b, 0, n * sizeof (Sample));
		}
	}
	/* Any thread: whether an output of ours keeps what was last written to it
	 * from cycle to cycle (and its silence mark), so that an output silenced
	 * and not handed out for writing since need not be silenced again. */
	virtual bool keeps_port_buffers () const { return false; }
	/* Process thread: whether an audio input of ours is known to hear silence
	 * for the first `n` samples of this cycle (whatever is connected to it
	 * marked silent), without fetching its buffer. False when the backend
	 * cannot tell. */
	virtual bool input_silent (PortHandle, pframes_t) const { return false; }
	/* Process thread: a number that moves on whenever a silence mark may have
	 * been taken away or a port's connections or buffer changed (0: the
	 * backend keeps no marks). An input found silent under one number is
	 * silent as long as the number holds. */
	virtual uint64_t silence_generation () const { return 0; }

	/* The backend's own transport, shared with other programs (JACK transport);
	 * backends without one keep these. speed_and_position gives the shared
	 * transport's speed (0 stopped, 1 rolling) and position; false when there is none.
	 * Any thread. */
	virtual bool has_transport () const { return false; }
	virtual bool speed_and_position (double& speed, samplepos_t& position) { return false; }
	virtual void transport_start () {}
	virtual void transport_stop () {}
	virtual void transport_locate (samplepos_t) {}

	/* Process thread, on a MIDI port's buffer of this cycle: event `event_index` of an
	 * input (its offset in the cycle, size and bytes, valid until the cycle ends), or
	 * one more event for an output (timestamps in order, within the cycle).
	 * Return 0, or -1 when there is no such event or no room. Real-time safe. */
	virtual int midi_event_get (pframes_t& timestamp, size_t& size, uint8_t const** buf, void* port_buffer, uint32_t event_index) = 0;
	virtual int midi_event_put (void* port_buffer, pframes_t timestamp, uint8_t const* buffer, size_t size) = 0;
	virtual uint32_t get_midi_event_count (void* port_buffer) = 0;
	virtual void midi_clear (void* port_buffer) = 0;

	virtual bool can_monitor_input () const { return false; }
	/* False when stopping the backend destroys the ports registered with it. */
	virtual bool port_handles_survive_stop () const { return true; }

protected:
	BackendClient& _client;
	std::string _last_error;
};

/* What the engine knows of a backend before it makes one. */
struct AudioBackendInfo {
	std::string name;
	/* False when the backend cannot work here (library or server missing). */
	std::function<bool ()> available;
	std::function<AudioBackend* (BackendClient&, std::string const& client_name)> factory;
};

} /* namespace VELMOR */
