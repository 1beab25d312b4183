#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <time.h>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/dsp_statistics.h"
#include "zelt/compose.h"
#include "zelt/fpu.h"
#include "zelt/event_loop.h"
#include "zelt/transmitter.h"
#include "velmor/transport/transport_master_manager.h"
#include "velmor/process/buffer.h"
#include "velmor/backend/dummy_backend.h"
#include "velmor/session/session.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/backend/jack_backend.h"

using namespace VELMOR;

AudioEngine* AudioEngine::_instance = nullptr;

namespace {
int64_t
now_us ()
{
	struct timespec ts;
	clock_gettime (CLOCK_MONOTONIC, &ts);
	return (int64_t) ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}
} // namespace

AudioEngine*
AudioEngine::create ()
{
	if (!_instance) {
		_instance = new AudioEngine ();
	}
	return _instance;
}

void
AudioEngine::destroy ()
{
	/* the transport masters' ports are the engine's: they go first */
	TransportMasterManager::destroy ();
	delete _instance;
	_instance = nullptr;
}

AudioEngine::AudioEngine ()
	: _client_name ("Praxel")
	, _running (false)
	, _freewheeling (false)
	, _died (false)
	, _started_for_latency (false)
	, _session (nullptr)
	, _in_session_process (false)
	, _session_removal_pending (false)
	, _xruns (0)
	, _dsp_load (0)
	, _stat_min_us (0)
	, _stat_sum_us (0)
	, _stat_max_us (0)
	, _stat_n (0)
	, _measuring_latency (MeasureNone)
	, _latency_signal_latency (0)
{
	discover_backends ();
}

AudioEngine::~AudioEngine ()
{
	{
		std::lock_guard<std::mutex> lm (_rejoin_lock);
		if (_rejoiner.joinable ()) {
			_rejoiner.join ();
		}
	}
	stop ();
	remove_session ();
	/* no cycle runs now: what cycles may have seen goes */
	release_retired ();
	/* ports go before the backend that holds their handles */
	{
		std::lock_guard<std::mutex> lm (_port_mutex);
		auto ports = ports_snapshot ();
		for (auto const& i : *ports) {
			i.second->drop ();
		}
		set_ports (std::make_shared<Ports> ());
	}
	std::atomic_store (&_backend, std::shared_ptr<AudioBackend> ());
}

void
AudioEngine::discover_backends ()
{
	AudioBackendInfo dummy;
	dummy.name = DummyBackend::backend_name ();
	dummy.available = [] () { return true; };
	dummy.factory = [] (BackendClient& c, std::string const& n) -> AudioBackend* { return new DummyBackend (c, n); };
	_backends.push_back (dummy);

	AudioBackendInfo jack;
	jack.name = "JACK";
	jack.available = [] () { return JackBackend::library_available (); };
	jack.factory = [] (BackendClient& c, std::string const& n) -> AudioBackend* { return new JackBackend (c, n); };
	_backends.push_back (jack);
}

void
AudioEngine::add_backend_info (AudioBackendInfo const& i)
{
	for (auto& b : _backends) {
		if (b.name == i.name) {
			b = i;
			return;
		}
	}
	_backends.push_back (i);
}

std::vector<AudioBackendInfo const*>
AudioEngine::available_backends () const
{
	std::vector<AudioBackendInfo const*> r;
	for (auto const& b : _backends) {
		if (!b.available || b.available ()) {
			r.push_back (&b);
		}
	}
	return r;
}

std::string
AudioEngine::current_backend_name () const
{
	return _backend ? _backend_name : std::string ();
}

bool
AudioEngine::setup_required () const
{
	/* the dummy needs no choices; everything else wants the set-up dialog */
	if (_backend && _backend_name == DummyBackend::backend_name ()) {
		return false;
	}
	if (available_backends ().size () == 1 && available_backends ()[0]->name == DummyBackend::backend_name ()) {
		return false;
	}
	return true;
}

void
AudioEngine::drop_backend ()
{
	if (!_backend) {
		return;
	}
	stop ();
	{
		/* backend port handles die with the backend */
		std::lock_guard<std::mutex> lm (_port_mutex);
		auto ports = ports_snapshot ();
		for (auto const& i : *ports) {
			i.second->drop ();
		}
	}
	/* other threads may still be in a call through the one they took: it goes
	 * when the last of them is done */
	std::atomic_store (&_backend, std::shared_ptr<AudioBackend> ());
	_backend_name.clear ();
	BackendRemoved ();
}

std::shared_ptr<AudioBackend>
AudioEngine::set_backend (std::string const& name, std::string const& arg1, std::string const&)
{
	std::lock_guard<std::recursive_mutex> lm (_state_lock);
	if (_backend && _backend_name == name) {
		return _backend;
	}
	AudioBackendInfo const* info = nullptr;
	for (auto const& b : _backends) {
		if (b.name == name) {
			info = &b;
		}
	}
	if (!info || (info->available && !info->available ())) {
		return std::shared_ptr<AudioBackend> ();
	}
	drop_backend ();
	if (!arg1.empty ()) {
		_client_name = arg1;
	}
	std::shared_ptr<AudioBackend> made;
	try {
		made.reset (info->factory (*this, _client_name));
	} catch (...) {
		made.reset ();
	}
	std::atomic_store (&_backend, made);
	if (_backend) {
		_backend_name = name;
	}
	return _backend;
}

bool
AudioEngine::is_realtime () const
{
	return _backend && _backend->is_realtime ();
}

int
AudioEngine::start (bool for_latency)
{
	std::lock_guard<std::recursive_mutex> lm (_state_lock);
	/* (the processor's capabilities are looked up here, not in the process thread) */
	ZELT::FPU::instance ();
	if (!_backend) {
		_last_backend_error = "No audio/MIDI backend has been chosen";
		return -1;
	}
	if (_running) {
		return 0;
	}
	_started_for_latency = for_latency;
	_xruns = 0;
	reset_dsp_stats ();
	_processed_samples = 0;
	if (_backend->start (for_latency)) {
		_last_backend_error = _backend->last_error ();
		if (_last_backend_error.empty ()) {
			_last_backend_error = "Could not start the " + _backend_name + " backend";
		}
		return -1;
	}
	_last_backend_error.clear ();
	_running = true;
	_died = false;
	reestablish_ports ();
	reconnect_ports ();
	rebuild_input_tables ();
	Session* s = _session;
	if (s) {
		s->engine_running ();
	}
	if (Config) {
		Config->ParameterChanged.connect_same_thread (_config_connection, [this] (std::string const& p) {
			if (p == "port-resampler-quality") {
				update_resampler_quality ();
			}
		});
	}
	update_resampler_quality ();
	Running ((uint32_t) _backend->sample_rate ());
	return 0;
}

int
AudioEngine::stop (bool for_latency)
{
	std::lock_guard<std::recursive_mutex> lm (_state_lock);
	if (!_backend || !_running) {
		return 0;
	}
	if (_measuring_latency != MeasureNone) {
		stop_latency_detection ();
	}
	/* keep our ports' connections remembered before the backend forgets them */
	{
		auto ports = ports_snapshot ();
		for (auto const& i : *ports) {
			std::vector<std::string> c;
			if (i.second->port_handle ()) {
				_backend->get_connections (i.second->port_handle (), c);
			}
			std::lock_guard<std::mutex> cl (i.second->_connections_lock);
			for (auto const& n : c) {
				i.second->_connections.insert (n);
			}
		}
	}
	/* a backend that gives up on its device while stopping says so through
	 * halted_callback: the user has been told, and the session too */
	const bool died_before = _died;
	if (_backend->stop ()) {
		return -1;
	}
	if (_died && !died_before) {
		if (!for_latency) {
			_started_for_latency = false;
		}
		return 0;
	}
	_running = false;
	if (!_backend->port_handles_survive_stop ()) {
		auto ports = ports_snapshot ();
		for (auto const& i : *ports) {
			i.second->_port_handle = nullptr;
		}
	}
	clear_input_meters ();
	Session* s = _session;
	if (s) {
		s->engine_halted ();
	}
	if (!for_latency) {
		_started_for_latency = false;
	}
	Stopped ();
	return 0;
}

int
AudioEngine::freewheel (bool yn)
{
	if (!_backend) return -1;
	const int r = _backend->freewheel (yn);
	if (r == 0) {
		_freewheeling = yn;
	}
	return r;
}

samplecnt_t
AudioEngine::sample_rate () const
{
	return _backend ? (samplecnt_t) _backend->sample_rate () : 0;
}

pframes_t
AudioEngine::samples_per_cycle () const
{
	return _backend ? _backend->buffer_size () : 0;
}

double
AudioEngine::usecs_per_cycle () const
{
	const samplecnt_t sr = sample_rate ();
	return sr ? 1e6 * samples_per_cycle () / (double) sr : 0;
}

samplepos_t AudioEngine::sample_time () { return _backend ? _backend->sample_time () : 0; }
samplepos_t AudioEngine::sample_time_at_cycle_start () { return _backend ? _backend->sample_time_at_cycle_start () : 0; }
pframes_t AudioEngine::samples_since_cycle_start () { return _backend ? _backend->samples_since_cycle_start () : 0; }
bool AudioEngine::in_process_thread () { return _backend && _backend->in_process_thread (); }

uint32_t
AudioEngine::raw_buffer_size (DataType t)
{
	return t == DataType::AUDIO ? samples_per_cycle () * sizeof (Sample) : 32768;
}

float
AudioEngine::get_dsp_load () const
{
	return _dsp_load;
}

void
AudioEngine::get_dsp_stats (double& mn, double& avg, double& mx) const
{
	std::lock_guard<std::mutex> lm (_stats_lock);
	mn = _stat_n ? _stat_min_us : 0;
	mx = _stat_max_us;
	avg = _stat_n ? _stat_sum_us / _stat_n : 0;
}

void
AudioEngine::reset_dsp_stats ()
{
	std::lock_guard<std::mutex> lm (_stats_lock);
	_stat_min_us = 1e12;
	_stat_max_us = 0;
	_stat_sum_us = 0;
	_stat_n = 0;
}

namespace {

/* backend callbacks (other than the cycle) inside the session right now, in
 * all threads and in this one; there is one engine */
std::atomic<int> session_users { 0 };
thread_local int session_uses_here = 0;

/* A backend callback's use of the session. The backend calls from threads of
 * its own (JACK's notification thread, for one), and the session must not be
 * torn down under such a call: remove_session () waits until every callback
 * that found the session has left it. */
class SessionUse
{
public:
	explicit SessionUse (AudioEngine& e)
	{
		++session_users;
		++session_uses_here;
		_s = e.session ();
	}
	~SessionUse ()
	{
		--session_uses_here;
		--session_users;
	}
	Session* session () const { return _s; }

private:
	Session* _s;
};

} /* namespace */

void
AudioEngine::set_session (Session* s)
{
	_session_removal_pending = false;
	if (s && !_session.load ()) {
		_session_loop = ZELT::EventLoop::get_event_loop_for_thread ();
		_session_calls = _session_loop ? new ZELT::EventLoop::InvalidationRecord (__FILE__, __LINE__) : nullptr;
	}
	_session = s;
	if (s && _running) {
		s->engine_running ();
		update_resampler_quality ();
	}
}

void
AudioEngine::update_resampler_quality ()
{
	uint32_t q = Config ? Config->get_port_resampler_quality () : 0;
	Session* s = _session;
	const samplecnt_t sr = sample_rate ();
	if (s && sr > 0 && s->nominal_sample_rate () != sr) {
		/* (a backend that changed its rate under the session, until the
		 * session runs at it): the resampler keeps the whole audible band */
		q = std::max<uint32_t> (q, 65);
	}
	Port::set_resampler_quality (q);
}

void
AudioEngine::remove_session ()
{
	Session* s = _session.exchange (nullptr);
	if (!s) {
		return;
	}
	/* wait until a cycle or a backend callback in progress has left the session
	 * (a callback of this very thread is not waited for) */
	while (_in_session_process || session_users > session_uses_here) {
		std::this_thread::sleep_for (std::chrono::microseconds (200));
	}
	/* what was queued for the session's objects goes with them */
	if (_session_calls) {
		_session_calls->invalidate ();
		_session_calls = nullptr;
	}
	_session_loop = nullptr;
}

/* Process thread: the processor's handling of denormal numbers as the user
 * chose it (the parallel graph's workers take the process thread's). A stored
 * choice the processor cannot honour is honoured as far as it can be. */
void
AudioEngine::follow_denormal_model ()
{
	/* per thread: a restarted backend processes in a thread of its own */
	static thread_local int applied = -1;
	const int want = Config ? (int) Config->get_denormal_model () : (int) DenormalNone;
	if (want == applied) {
		return;
	}
	ZELT::FPU::set_denormal_protection (want == DenormalFTZ || want == DenormalFTZDAZ, want == DenormalDAZ || want == DenormalFTZDAZ);
	applied = want;
}

int
AudioEngine::process_callback (pframes_t nframes)
{
	const int64_t t0 = now_us ();

	follow_denormal_model ();
	cycle_start (nframes);
	_processed_samples.fetch_add (nframes, std::memory_order_relaxed);

	if (_measuring_latency != MeasureNone) {
		process_latency_measurement (nframes);
	}

	_in_session_process = true;
	Session* s = _session;
	int64_t session_us = -1;
	if (s && !_started_for_latency) {
		const int64_t ts = now_us ();
		s->process (nframes);
		session_us = now_us () - ts;
		DspStatistics::instance ().statistic (DspStatistics::Session).add (session_us);
	} else if (_measuring_latency == MeasureNone) {
		silence_outputs (nframes);
	}
	_in_session_process = false;

	cycle_end (nframes);

	const int64_t el_us = now_us () - t0;
	DspStatistics::instance ().statistic (DspStatistics::Engine).add (el_us);
	if (session_us >= 0) {
		DspStatistics::instance ().statistic (DspStatistics::EngineOwn).add (el_us - session_us);
	}
	const double el = (double) el_us;
	const double period = usecs_per_cycle ();
	if (period > 0) {
		const float load = (float) (100.0 * el / period);
		float cur = _dsp_load;
		/* rises at once, falls slowly */
		cur = load > cur ? load : cur + 0.05f * (load - cur);
		_dsp_load = std::min (100.f, cur);
	}
	std::unique_lock<std::mutex> lm (_stats_lock, std::try_to_lock);
	if (lm.owns_lock ()) {
		_stat_min_us = std::min (_stat_min_us, el);
		_stat_max_us = std::max (_stat_max_us, el);
		_stat_sum_us += el;
		++_stat_n;
	}
	return 0;
}

void
AudioEngine::died ()
{
	if (!_running || _died) {
		return;
	}
	std::lock_guard<std::recursive_mutex> lm (_state_lock);
	if (_backend) {
		/* keep our ports' connections remembered, then no more process callbacks
		 * from what is left of the backend */
		auto ports = ports_snapshot ();
		for (auto const& i : *ports) {
			std::vector<std::string> c;
			if (i.second->port_handle ()) {
				_backend->get_connections (i.second->port_handle (), c);
			}
			std::lock_guard<std::mutex> cl (i.second->_connections_lock);
			for (auto const& n : c) {
				i.second->_connections.insert (n);
			}
		}
		_backend->stop ();
	}
	halted_callback ("the audio backend is gone");
}

void
AudioEngine::halted_callback (const char* reason)
{
	const bool was_running = _running;
	_running = false;
	_died = true;
	{
		auto ports = ports_snapshot ();
		for (auto const& i : *ports) {
			i.second->_port_handle = nullptr;
		}
	}
	/* they read the backend's ports, which are gone */
	clear_input_meters ();
	{
		SessionUse use (*this);
		if (Session* s = use.session ()) {
			s->engine_halted ();
		}
	}
	if (was_running) {
		Halted (reason ? reason : "");
	}
}

void
AudioEngine::rejoin_callback (const char* why)
{
	const std::string reason = why ? why : "";
	std::lock_guard<std::mutex> lm (_rejoin_lock);
	if (_rejoiner.joinable ()) {
		_rejoiner.join ();
	}
	_rejoiner = std::thread ([this, reason] () {
		std::lock_guard<std::recursive_mutex> sl (_state_lock);
		if (!_running) {
			/* stopped meanwhile */
			return;
		}
		stop ();
		if (start () == 0) {
			ZELT::warning << ZELT::string_compose ("The audio backend dropped the engine (\"%1\") but runs on: the engine joined it again", reason)
			              << ZELT::endmsg;
			return;
		}
		_died = true;
		Halted (reason);
	});
}

int
AudioEngine::buffer_size_change (pframes_t n)
{
	{
		SessionUse use (*this);
		if (Session* s = use.session ()) {
			s->set_block_size (n);
		}
	}
	BufferSizeChanged (n);
	return 0;
}

int
AudioEngine::sample_rate_change (pframes_t n)
{
	update_resampler_quality ();
	SampleRateChanged (n);
	return 0;
}

void
AudioEngine::freewheel_callback (bool yn)
{
	_freewheeling = yn;
}

void
AudioEngine::latency_callback (bool for_playback)
{
	SessionUse use (*this);
	if (Session* s = use.session ()) {
		s->update_latency (for_playback);
	}
}

void
AudioEngine::xrun_callback ()
{
	++_xruns;
	{
		SessionUse use (*this);
		if (Session* s = use.session ()) {
			s->xrun_recovery ();
		}
	}
	Xrun ();
}

void
AudioEngine::port_connect_callback (std::string const& a, std::string const& b, bool yn)
{
	{
		SessionUse use (*this);
		if (Session* s = use.session ()) {
			ZELT::EventLoop* here = ZELT::EventLoop::get_event_loop_for_thread ();
			if (_session_loop && here != _session_loop && !in_cycle ()) {
				/* a backend's thread of its own (or another thread): the ports, their IOs
				 * and the routes hear of it where they hear of every other change */
				if (_session_loop->call_slot (_session_calls, [this, a, b, yn] () { port_connection_changed (a, b, yn); })) {
					s->port_connections_changed (yn);
					return;
				}
			}
		}
	}
	port_connection_changed (a, b, yn);
	SessionUse use (*this);
	if (Session* s = use.session ()) {
		s->port_connections_changed (yn);
	}
}

void
AudioEngine::device_list_changed ()
{
	DeviceListChanged ();
}

/* ---- latency measurement */

int
AudioEngine::prepare_for_latency_measurement ()
{
	if (!_backend) {
		return -1;
	}
	if (_running && !_started_for_latency) {
		stop (true);
	}
	if (!_running) {
		if (start (true)) {
			return -1;
		}
	}
	return 0;
}

void
AudioEngine::set_latency_input_port (std::string const& n)
{
	_latency_input_name = n;
}

void
AudioEngine::set_latency_output_port (std::string const& n)
{
	_latency_output_name = n;
}

int
AudioEngine::start_latency_detection (bool for_midi)
{
	if (prepare_for_latency_measurement ()) {
		return -1;
	}
	/* a measurement already going is replaced (the engine keeps running) */
	_measuring_latency = MeasureNone;
	if (_latency_output_port) {
		unregister_port (_latency_output_port);
		_latency_output_port.reset ();
	}
	if (_latency_input_port) {
		unregister_port (_latency_input_port);
		_latency_input_port.reset ();
	}
	const DataType t = for_midi ? DataType::MIDI : DataType::AUDIO;
	try {
		_latency_output_port = register_output_port (t, "latency_out");
		_latency_input_port = register_input_port (t, "latency_in");
	} catch (...) {
		_latency_output_port.reset ();
		_latency_input_port.reset ();
		return -1;
	}
	if (_latency_output_port->connect (_latency_output_name) || _latency_input_port->connect (_latency_input_name)) {
		_last_backend_error = "Cannot connect the latency measurement ports";
		stop_latency_detection ();
		return -1;
	}
	const LatencyRange lo = _latency_output_port->public_latency_range (true);
	const LatencyRange li = _latency_input_port->public_latency_range (false);
	_latency_signal_latency = lo.max + li.max;
	if (for_midi) {
		_mididm.reset (new MIDIDM ((int) sample_rate ()));
		_measuring_latency = MeasureMIDI;
	} else {
		_mtdm.reset (new MTDM ((int) sample_rate ()));
		_measuring_latency = MeasureAudio;
	}
	return 0;
}

void
AudioEngine::stop_latency_detection ()
{
	_measuring_latency = MeasureNone;
	if (_latency_output_port) {
		unregister_port (_latency_output_port);
		_latency_output_port.reset ();
	}
	if (_latency_input_port) {
		unregister_port (_latency_input_port);
		_latency_input_port.reset ();
	}
	if (_started_for_latency && _running) {
		stop (true);
	}
	_started_for_latency = false;
}

void
AudioEngine::process_latency_measurement (pframes_t nframes)
{
	std::shared_ptr<Port> in = _latency_input_port;
	std::shared_ptr<Port> out = _latency_output_port;
	if (!in || !out) {
		return;
	}
	if (_measuring_latency == MeasureAudio && _mtdm) {
		AudioBuffer& ib = std::static_pointer_cast<AudioPort> (in)->get_audio_buffer (nframes);
		AudioBuffer& ob = std::static_pointer_cast<AudioPort> (out)->get_audio_buffer (nframes);
		_mtdm->process (nframes, ib.data (), ob.data ());
	} else if (_measuring_latency == MeasureMIDI && _mididm) {
		MidiBuffer& ib = std::static_pointer_cast<MidiPort> (in)->get_midi_buffer (nframes);
		MidiBuffer& ob = std::static_pointer_cast<MidiPort> (out)->get_midi_buffer (nframes);
		_mididm->process (nframes, &ib, &ob);
	}
}

void
AudioEngine::wait_for_running_cycle ()
{
	const uint64_t serial = cycle_serial ();
	while (running () && !in_cycle () && !wait_for_cycle_end (serial, std::chrono::milliseconds (250))) {
	}
}
