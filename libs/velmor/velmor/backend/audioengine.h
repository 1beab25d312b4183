#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "zelt/event_loop.h"
#include "zelt/signals.h"

#include "velmor/util/types.h"
#include "velmor/backend/audio_backend.h"
#include "velmor/backend/port_manager.h"
#include "velmor/backend/mtdm.h"

namespace VELMOR {

class Session;

/* The one audio/MIDI engine: owns the backend, the ports and the process
 * callback, and runs the session in it.
 * Made once by create () in the GUI thread and kept until destroy (); its set-up
 * calls (backend, start, stop, session) are the GUI thread's, process_callback is
 * the backend's real-time thread. */
class AudioEngine : public PortManager, public BackendClient
{
public:
	/* the one engine (made at the first call, client name "Praxel"); destroy drops it
	 * and the transport masters whose ports it holds */
	static AudioEngine* create ();
	static AudioEngine* instance () { return _instance; }
	static void destroy ();
	~AudioEngine ();

	/* Backends */
	std::vector<AudioBackendInfo const*> available_backends () const;
	std::string current_backend_name () const;
	/* Makes the named backend current (stopping the engine first); null on failure. */
	std::shared_ptr<AudioBackend> set_backend (std::string const& name, std::string const& arg1 = "", std::string const& arg2 = "");
	std::shared_ptr<AudioBackend> current_backend () const { return port_engine (); }
	/* whether the user must choose in the set-up dialog: not for the dummy backend, nor
	 * when it is the only one */
	bool setup_required () const;
	/* stops the engine, drops every port's backend handle and the backend (BackendRemoved) */
	void drop_backend ();

	/* 0 on success. for_latency: keep the session out of the cycles.
	 * start fails (-1, the reason in last_backend_error) without a backend or when the
	 * backend will not start; once running, every port is registered and connected
	 * again. stop first keeps every port's connections remembered, then announces
	 * Stopped, or only Halted when the backend gave up on its device while stopping.
	 * Both 0 when already so. */
	int start (bool for_latency_measurement = false);
	int stop (bool for_latency_measurement = false);
	int freewheel (bool start_stop);
	bool running () const { return _running; }
	/* Returns once the cycle running at the call (if any) has ended, however long
	 * a loaded machine or a freewheeling export keeps it going: what it used may
	 * then be changed. At once in the process thread or with the engine stopped. */
	void wait_for_running_cycle ();
	bool freewheeling () const { return _freewheeling; }
	bool is_realtime () const;
	std::string last_backend_error () const { return _last_backend_error; }
	/* The engine stopped on its own (halted) and has not been restarted. */
	bool has_died () const { return _died; }
	/* Tell the engine its backend vanished (e.g. the server's pipe broke): it stops
	 * as after a halt and announces Halted. */
	void died ();
	/* Samples processed since the engine last started (0 until audio was processed). */
	samplecnt_t processed_samples () const { return _processed_samples; }

	/* the backend's figures; 0 without a backend */
	samplecnt_t sample_rate () const;
	pframes_t samples_per_cycle () const;
	double usecs_per_cycle () const;
	samplepos_t sample_time ();
	samplepos_t sample_time_at_cycle_start ();
	pframes_t samples_since_cycle_start ();
	bool in_process_thread ();
	uint32_t raw_buffer_size (DataType t);

	/* Share (0..100) of the cycle period that the last cycles took. */
	float get_dsp_load () const;
	/* Process-time statistics in microseconds since the last reset. */
	void get_dsp_stats (double& min_us, double& avg_us, double& max_us) const;
	void reset_dsp_stats ();
	uint32_t xrun_count () const { return _xruns; }
	void reset_xrun_count () { _xruns = 0; }

	/* The session that the process callback runs.
	 * set_session runs the session in the cycles from the next on (in the thread that made
	 * it, whose event loop gets the backend's notifications); remove_session waits
	 * until no cycle or callback is still inside it */
	void set_session (Session*);
	void remove_session ();
	Session* session () const { return _session; }

	/* Latency measurement between two physical ports.
	 * Measurement restarts the engine without the session (the cycles run only the
	 * measurement) between the chosen output and input; -1 when it cannot start. */
	int prepare_for_latency_measurement ();
	int start_latency_detection (bool for_midi);
	void stop_latency_detection ();
	void set_latency_input_port (std::string const&);
	void set_latency_output_port (std::string const&);
	uint32_t latency_signal_delay () const { return _latency_signal_latency; }
	MTDM* mtdm () { return _mtdm.get (); }
	MIDIDM* mididm () { return _mididm.get (); }
	bool measuring_latency () const { return _measuring_latency != MeasureNone; }

	/* BackendClient
	 * the backend's real-time thread: the port cycle around the session's process (or
	 * silence when there is none), and the DSP statistics */
	int process_callback (pframes_t nframes) override;
	/* the backend stopped by itself: ports lose their handles, the session is told,
	 * Halted is announced */
	void halted_callback (const char* reason) override;
	/* a stop and a start on a thread of its own (its outcome a warning, or Halted) */
	void rejoin_callback (const char* reason) override;
	int buffer_size_change (pframes_t) override;
	int sample_rate_change (pframes_t) override;
	void freewheel_callback (bool) override;
	void latency_callback (bool for_playback) override;
	void xrun_callback () override;
	/* Any thread: a connection of `a` and `b` was made or broken. The ports' signals
	 * (and with them the IOs' and the routes') come in the thread that made the
	 * session when it runs an event loop, however the backend tells (JACK from a
	 * thread of its own): queued there from any other thread. */
	void port_connect_callback (std::string const& a, std::string const& b, bool connected) override;
	void device_list_changed () override;

	/* Signals (emitted from the thread where the change happened) */
	ZELT::Signal<void (uint32_t)> Running;
	ZELT::Signal<void ()> Stopped;
	ZELT::Signal<void (std::string)> Halted;
	ZELT::Signal<void ()> DeviceListChanged;
	ZELT::Signal<void ()> DeviceError;
	ZELT::Signal<void ()> Xrun;
	ZELT::Signal<void (samplecnt_t)> SampleRateChanged;
	ZELT::Signal<void (pframes_t)> BufferSizeChanged;
	ZELT::Signal<void ()> BackendRemoved;
	ZELT::Signal<void ()> BecameSilent;

	/* Backends beyond the built-in ones (for tests and plug-in backends). */
	void add_backend_info (AudioBackendInfo const&);

private:
	void follow_denormal_model ();
	/* the ports' resampler quality from "port-resampler-quality", at least 65
	 * while the backend runs at another rate than the session */
	void update_resampler_quality ();
	ZELT::ScopedConnection _config_connection;
	AudioEngine ();
	static AudioEngine* _instance;

	void discover_backends ();
	void process_latency_measurement (pframes_t);

	std::vector<AudioBackendInfo> _backends;
	std::string _backend_name;
	std::string _client_name;
	std::atomic<bool> _running;
	std::atomic<bool> _freewheeling;
	std::atomic<bool> _died;
	std::atomic<int64_t> _processed_samples { 0 };
	std::atomic<bool> _started_for_latency;
	std::string _last_backend_error;

	std::atomic<Session*> _session;
	/* the loop of the thread that made the session, and the record of the calls queued
	 * on it (both set with the session): where a backend's notification threads hand
	 * over what the session's objects hear (connections made or broken) */
	ZELT::EventLoop* _session_loop = nullptr;
	ZELT::EventLoop::InvalidationRecord* _session_calls = nullptr;
	std::atomic<bool> _in_session_process;
	std::atomic<bool> _session_removal_pending;

	std::atomic<uint32_t> _xruns;
	std::atomic<float> _dsp_load;
	mutable std::mutex _stats_lock;
	double _stat_min_us, _stat_sum_us, _stat_max_us;
	uint64_t _stat_n;

	enum LatencyMeasurement { MeasureNone, MeasureAudio, MeasureMIDI };
	std::atomic<int> _measuring_latency;
	std::string _latency_input_name;
	std::string _latency_output_name;
	std::shared_ptr<Port> _latency_input_port;
	std::shared_ptr<Port> _latency_output_port;
	std::unique_ptr<MTDM> _mtdm;
	std::unique_ptr<MIDIDM> _mididm;
	uint32_t _latency_signal_latency;
	std::recursive_mutex _state_lock;
	/* the last stop and start for a backend that was dropped (rejoin_callback) */
	std::mutex _rejoin_lock;
	std::thread _rejoiner;
};

} /* namespace VELMOR */
