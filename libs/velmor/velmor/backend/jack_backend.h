#pragma once

#include <atomic>
#include <memory>
#include <pthread.h>
#include <vector>

#include "velmor/backend/audio_backend.h"

typedef struct _jack_client jack_client_t;

namespace VELMOR {

/* "JACK": joins a running JACK server. The device is the server's name
 * ("Default" for the default server). */
class JackBackend : public AudioBackend
{
public:
	/* nothing is opened until start */
	JackBackend (BackendClient&, std::string const& client_name);
	~JackBackend ();

	/* always true: the library is linked at build time, the server is looked for at start */
	static bool library_available ();

	std::string name () const override { return "JACK"; }
	/* what the server says, once joined */
	bool is_realtime () const override;

	/* "Default" and the server chosen; the server's own rate once joined, else the
	 * usual rates */
	std::vector<DeviceStatus> enumerate_devices () const override;
	std::vector<float> available_sample_rates (std::string const&) const override;
	std::vector<uint32_t> available_buffer_sizes (std::string const&) const override;
	bool can_change_sample_rate_when_running () const override { return false; }
	bool can_change_buffer_size_when_running () const override { return true; }
	bool can_change_systemic_latency_when_running () const override { return false; }
	bool can_measure_systemic_latency () const override { return true; }

	/* While joined, the server decides: only its own rate is accepted, a buffer size
	 * is asked of it (-1 when it refuses) and the server name cannot change.
	 * Before, these are the wishes for start. */
	int set_device_name (std::string const&) override;
	int set_sample_rate (float) override;
	int set_buffer_size (uint32_t) override;
	int set_interleaved (bool) override;
	int set_systemic_input_latency (uint32_t) override;
	int set_systemic_output_latency (uint32_t) override;
	int set_systemic_midi_input_latency (std::string const&, uint32_t) override { return 0; }
	int set_systemic_midi_output_latency (std::string const&, uint32_t) override { return 0; }

	std::string device_name () const override { return _server; }
	float sample_rate () const override;
	uint32_t buffer_size () const override;
	bool interleaved () const override { return false; }
	uint32_t systemic_input_latency () const override { return _systemic_input_latency; }
	uint32_t systemic_output_latency () const override { return _systemic_output_latency; }
	uint32_t systemic_midi_input_latency (std::string const&) const override { return 0; }
	uint32_t systemic_midi_output_latency (std::string const&) const override { return 0; }

	std::string control_app_name () const override { return std::string (); }
	void launch_control_app () override {}

	/* MIDI is the server's own ("JACK MIDI"); its latencies are the ports' own */
	std::vector<std::string> enumerate_midi_options () const override { return { "JACK MIDI" }; }
	int set_midi_option (std::string const& o) override { return o == "JACK MIDI" || o.empty () ? 0 : -1; }
	std::string midi_option () const override { return "JACK MIDI"; }
	std::vector<DeviceStatus> enumerate_midi_devices () const override { return std::vector<DeviceStatus> (); }
	int set_midi_device_enabled (std::string const&, bool) override { return 0; }
	bool midi_device_enabled (std::string const&) const override { return true; }
	bool can_set_systemic_midi_latencies () const override { return false; }

	/* Opens a client on the running server (never starts one) and activates it: -1,
	 * with the reason in last_error, when there is no server or it refuses. A server
	 * that goes away tells the engine through halted_callback, once: through libjack's
	 * shutdown notice (jackd2's library gives it with a reason, PipeWire's without),
	 * or through the watchdog when that notice never comes (no cycle for 2 s and the
	 * server no longer answers a request). With VELMOR_JACK_IGNORE_SHUTDOWN_NOTICE set
	 * at start, libjack's notices are ignored (for tests of the watchdog). stop closes
	 * the client once every call inside it has left; when the server does not answer
	 * (a call stays inside libjack, the client cannot be closed) for 5 s, stop returns
	 * all the same: the client is left to close itself once the calls have left, the
	 * engine hears why through halted_callback, and start opens a new one */
	int start (bool for_latency_measurement = false) override;
	int stop () override;
	bool running () const override { return _running; }
	int freewheel (bool) override;
	float dsp_load () const override;
	samplepos_t sample_time () override;
	samplepos_t sample_time_at_cycle_start () override;
	pframes_t samples_since_cycle_start () override;
	bool in_process_thread () override;
	void update_latencies () override;
	/* port handles belong to the client, so they are made again after a restart */
	bool port_handles_survive_stop () const override { return false; }

	/* Ports and connections are the server's: these pass through to it. */
	std::string my_name () const override;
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

	void* get_buffer (PortHandle, pframes_t) override;

	/* the server's transport, which the engine transport master follows */
	bool has_transport () const override { return _running; }
	bool speed_and_position (double& speed, samplepos_t& position) override;
	void transport_start () override;
	void transport_stop () override;
	void transport_locate (samplepos_t) override;

	int midi_event_get (pframes_t& timestamp, size_t& size, uint8_t const** buf, void* port_buffer, uint32_t event_index) override;
	int midi_event_put (void* port_buffer, pframes_t timestamp, uint8_t const* buffer, size_t size) override;
	uint32_t get_midi_event_count (void* port_buffer) override;
	void midi_clear (void* port_buffer) override;

private:
	/* the server's callbacks, each in the thread the server calls it from (the
	 * process callback in its real-time thread) */
	static int _process (uint32_t, void*);
	static void _shutdown (int /*JackStatus*/, const char*, void*);
	static void _shutdown_unexplained (void*);
	static int _xrun (void*);
	static int _bufsize (uint32_t, void*);
	static int _srate (uint32_t, void*);
	static void _freewheel (int, void*);
	static void _latency (int, void*);
	static int _graph_order (void*);
	static void _connect (uint32_t, uint32_t, int, void*);
	static void _registration (uint32_t, int, void*);
	static void _thread_init (void*);

	void get_physical (DataType, unsigned long flags, std::vector<std::string>&) const;

	/* One client opened on the server, from start until it is closed (after
	 * stop, when the server answers late). Callbacks reach the backend through it,
	 * and port handles carry its generation: a handle of another is refused. */
	struct Link;
	/* A call that reaches the client or its ports, from any thread (the process
	 * thread too: it never waits). Refused once stop has begun to close the
	 * client, which is closed only after every call already inside has left. */
	class ClientUse;
	/* a callback of libjack into the backend and the engine, refused once stop began */
	class EngineUse;
	/* the server is gone: the engine is told once, whoever noticed first */
	void server_gone (Link&, const char* reason);
	/* The watchdog's, after the notice of PipeWire's library that the server
	 * has gone (it gives one on errors of its own too): it has when a client
	 * of our own can no longer open on it. Else the client is kept when it
	 * still answers and runs cycles, or else the engine joins the server again
	 * (rejoin_callback), not twice within a while. jackd2's notice is taken as
	 * it comes. */
	void look_into_notice (Link&, std::string const& reason);
	/* The watchdog thread of a link, from start until its close (it holds the link):
	 * while no cycle has run for a while, it asks the server something over its
	 * socket, and only when that fails the server is gone (a freewheeling, slow or
	 * long-buffered server answers) */
	static void watch (std::shared_ptr<Link>);
	/* a request only the server answers: false once it is gone */
	static bool server_answers (Link&);
	/* in the process thread, before the engine's cycle: a stretch without
	 * cycles much longer than a period is a dropout the engine hears of as an
	 * xrun (unless the server told of it), and the user through a warning */
	static void find_dropout (Link&, uint32_t nframes);
	/* as the engine is told its client ended: cycles that stopped long before
	 * (a server frozen until it was given up) were a dropout, which the engine
	 * hears of first, at the place the transport stopped */
	static void dropout_before_end (Link&);
	/* in the process thread of a client stop let go of: its outputs silent */
	static void silence_ours (Link&, uint32_t nframes);

	std::string _client_name;
	std::string _server;
	float _target_rate;
	uint32_t _target_bufsize;
	uint32_t _systemic_input_latency;
	uint32_t _systemic_output_latency;
	std::atomic<bool> _running;
	pthread_t _process_thread;
	std::atomic<bool> _have_thread;
	/* the client joined now, or null; every client opened stays (its handle
	 * table freed once closed) so that a thread that read it late finds it */
	std::atomic<Link*> _link;
	std::vector<std::shared_ptr<Link>> _links;
	int64_t _last_rejoin_us = 0; /* the watchdogs' (one runs at a time) */
};

} /* namespace VELMOR */
