#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/metadata.h>
#include <jack/transport.h>

#include "velmor/backend/jack_backend.h"
#include "velmor/backend/dsp_statistics.h"

using namespace VELMOR;

namespace {

const char* type_string (DataType t)
{
	return t == DataType::MIDI ? JACK_DEFAULT_MIDI_TYPE : JACK_DEFAULT_AUDIO_TYPE;
}

unsigned long
jack_flags (PortFlags f)
{
	unsigned long r = 0;
	if (f & IsInput) r |= JackPortIsInput;
	if (f & IsOutput) r |= JackPortIsOutput;
	if (f & IsPhysical) r |= JackPortIsPhysical;
	if (f & CanMonitor) r |= JackPortCanMonitor;
	if (f & IsTerminal) r |= JackPortIsTerminal;
	return r;
}

PortFlags
our_flags (unsigned long f)
{
	int r = 0;
	if (f & JackPortIsInput) r |= IsInput;
	if (f & JackPortIsOutput) r |= IsOutput;
	if (f & JackPortIsPhysical) r |= IsPhysical;
	if (f & JackPortCanMonitor) r |= CanMonitor;
	if (f & JackPortIsTerminal) r |= IsTerminal;
	return (PortFlags) r;
}

int64_t
steady_us ()
{
	return std::chrono::duration_cast<std::chrono::microseconds> (std::chrono::steady_clock::now ().time_since_epoch ()).count ();
}

/* how long without a cycle before the watchdog asks the server whether it is there */
const int64_t quiet_us = 2000000;

/* the port the watchdog asks for, under a library that answers look-ups itself */
const char* const watchdog_port = "watchdog";

} // namespace

JackBackend::JackBackend (BackendClient& c, std::string const& client_name)
	: AudioBackend (c)
	, _client_name (client_name.empty () ? std::string ("Praxel") : client_name)
	, _server ("Default")
	, _target_rate (48000)
	, _target_bufsize (1024)
	, _systemic_input_latency (0)
	, _systemic_output_latency (0)
	, _jack (nullptr)
	, _zombie (nullptr)
	, _running (false)
	, _have_thread (false)
	, _gone (false)
	, _port_users (0)
	, _ports_closing (true)
	, _ignore_shutdown_notice (false)
	, _library_answers_lookups (false)
	, _last_cycle_us (0)
	, _watch_stop (false)
{
}

JackBackend::~JackBackend ()
{
	stop ();
}

bool
JackBackend::library_available ()
{
	/* linked at build time; the server is looked for when starting */
	return true;
}

bool
JackBackend::is_realtime () const
{
	return _jack && jack_is_realtime (_jack);
}

std::vector<AudioBackend::DeviceStatus>
JackBackend::enumerate_devices () const
{
	std::vector<DeviceStatus> d;
	d.push_back (DeviceStatus ("Default", true));
	if (_server != "Default") {
		d.push_back (DeviceStatus (_server, true));
	}
	return d;
}

std::vector<float>
JackBackend::available_sample_rates (std::string const&) const
{
	if (_jack) {
		return { (float) jack_get_sample_rate (_jack) };
	}
	return { 44100.f, 48000.f, 88200.f, 96000.f, 192000.f };
}

std::vector<uint32_t>
JackBackend::available_buffer_sizes (std::string const&) const
{
	return { 16, 32, 64, 128, 256, 512, 1024, 2048, 4096 };
}

int
JackBackend::set_device_name (std::string const& d)
{
	if (_running && d != _server) {
		return -1;
	}
	_server = d.empty () ? std::string ("Default") : d;
	return 0;
}

int
JackBackend::set_sample_rate (float r)
{
	if (_jack) {
		/* the server decides; only its own rate is accepted */
		return (uint32_t) r == jack_get_sample_rate (_jack) ? 0 : -1;
	}
	_target_rate = r;
	return 0;
}

int
JackBackend::set_buffer_size (uint32_t n)
{
	if (_jack) {
		if (n == jack_get_buffer_size (_jack)) {
			return 0;
		}
		return jack_set_buffer_size (_jack, n) == 0 ? 0 : -1;
	}
	_target_bufsize = n;
	return 0;
}

int JackBackend::set_interleaved (bool yn) { return yn ? -1 : 0; }
int JackBackend::set_systemic_input_latency (uint32_t l) { _systemic_input_latency = l; return 0; }
int JackBackend::set_systemic_output_latency (uint32_t l) { _systemic_output_latency = l; return 0; }

float
JackBackend::sample_rate () const
{
	return _jack ? (float) jack_get_sample_rate (_jack) : _target_rate;
}

uint32_t
JackBackend::buffer_size () const
{
	return _jack ? jack_get_buffer_size (_jack) : _target_bufsize;
}

int
JackBackend::start (bool)
{
	if (_running) {
		return 0;
	}
	jack_status_t status;
	int options = JackNoStartServer;
	if (_server != "Default") {
		options |= JackServerName;
		_jack = jack_client_open (_client_name.c_str (), (jack_options_t) options, &status, _server.c_str ());
	} else {
		_jack = jack_client_open (_client_name.c_str (), (jack_options_t) options, &status);
	}
	if (!_jack) {
		_last_error = "Cannot connect to the JACK server \"" + _server + "\"; is it running?";
		return -1;
	}
	jack_set_process_callback (_jack, _process, this);
	/* jackd2's library tells through the first (and then not the second),
	 * PipeWire's only through the second */
	jack_on_info_shutdown (_jack, (JackInfoShutdownCallback) _shutdown, this);
	jack_on_shutdown (_jack, _shutdown_unexplained, this);
	jack_set_xrun_callback (_jack, _xrun, this);
	jack_set_buffer_size_callback (_jack, _bufsize, this);
	jack_set_sample_rate_callback (_jack, _srate, this);
	jack_set_freewheel_callback (_jack, _freewheel, this);
	jack_set_latency_callback (_jack, (JackLatencyCallback) _latency, this);
	jack_set_port_connect_callback (_jack, _connect, this);
	jack_set_port_registration_callback (_jack, _registration, this);
	jack_set_thread_init_callback (_jack, _thread_init, this);

	_ignore_shutdown_notice = getenv ("VELMOR_JACK_IGNORE_SHUTDOWN_NOTICE") != nullptr;
	/* PipeWire's JACK library (what `pw-jack` runs a program with) says so */
	const char* version = jack_get_version_string ();
	_library_answers_lookups = version && strstr (version, "PipeWire");
	_gone = false;
	_last_cycle_us = steady_us ();
	_ports_closing = false;
	_running = true;
	if (jack_activate (_jack)) {
		_running = false;
		close_ports ();
		jack_client_close (_jack);
		_jack = nullptr;
		_last_error = "Cannot activate the JACK client";
		return -1;
	}
	start_watchdog ();
	return 0;
}

JackBackend::PortUse::PortUse (JackBackend const& be)
	: _be (be)
{
	/* entered first, then the check: stop sets the flag first, then waits for
	 * the count, so one of the two always sees the other */
	_be._port_users.fetch_add (1);
	_ok = !_be._ports_closing.load ();
}

JackBackend::PortUse::~PortUse ()
{
	_be._port_users.fetch_sub (1);
}

void
JackBackend::close_ports ()
{
	_ports_closing = true;
	/* what is inside is one short call into libjack */
	while (_port_users.load () != 0) {
		std::this_thread::yield ();
	}
}

void
JackBackend::start_watchdog ()
{
	stop_watchdog ();
	_watch_stop = false;
	_watchdog = std::thread ([this] () { watch (); });
}

void
JackBackend::stop_watchdog ()
{
	if (!_watchdog.joinable ()) {
		return;
	}
	{
		std::lock_guard<std::mutex> lm (_watch_lock);
		_watch_stop = true;
	}
	_watch_cond.notify_all ();
	_watchdog.join ();
}

void
JackBackend::watch ()
{
	std::unique_lock<std::mutex> lm (_watch_lock);
	while (!_watch_stop) {
		_watch_cond.wait_for (lm, std::chrono::milliseconds (500));
		if (_watch_stop || !_running || _gone) {
			continue;
		}
		if (steady_us () - _last_cycle_us.load () < quiet_us) {
			continue;
		}
		/* the client is closed only by stop, after this thread has ended */
		jack_client_t* j;
		{
			std::lock_guard<std::mutex> jl (_lock);
			j = _jack;
		}
		if (!j) {
			continue;
		}
		lm.unlock ();
		const bool answered = server_answers (j);
		lm.lock ();
		if (answered) {
			/* only quiet: ask again after another while */
			_last_cycle_us = steady_us ();
			continue;
		}
		lm.unlock ();
		server_gone ("the JACK server stopped answering");
		lm.lock ();
	}
}

bool
JackBackend::server_answers (jack_client_t* j)
{
	if (_library_answers_lookups) {
		/* PipeWire's library reads client names from its own copy of the graph,
		 * which reads well with the server gone; a port it asks the server for
		 * (and gives back at once), and it refuses one once the server is gone */
		jack_port_t* p = jack_port_register (j, watchdog_port, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
		if (!p) {
			return false;
		}
		jack_port_unregister (j, p);
		return true;
	}
	/* jackd2's library asks the server this over the client's socket (what is
	 * read from the shared graph would still read well with the server gone) */
	char* uuid = jack_get_uuid_for_client_name (j, jack_get_client_name (j));
	if (!uuid) {
		return false;
	}
	jack_free (uuid);
	return true;
}

int
JackBackend::stop ()
{
	/* before either client is closed: the watchdog may be asking through it, and
	 * other threads (the butler's latency compensation) through our ports */
	stop_watchdog ();
	close_ports ();
	if (_zombie) {
		jack_client_close (_zombie);
		_zombie = nullptr;
	}
	if (!_jack) {
		_running = false;
		return 0;
	}
	jack_client_t* j = _jack;
	jack_deactivate (j);
	_running = false;
	_have_thread = false;
	{
		std::lock_guard<std::mutex> lm (_lock);
		_jack = nullptr;
	}
	/* Our ports go before the client does, while it still answers the server. A
	 * client closed with its ports makes the server remove their properties (the
	 * pretty names) and tell every client of each, this one too, after it has
	 * stopped listening: with a few dozen named ports the server waits on it for
	 * ever, and so does the close. */
	if (const char** names = jack_get_ports (j, nullptr, nullptr, 0)) {
		for (const char** n = names; *n; ++n) {
			jack_port_t* p = jack_port_by_name (j, *n);
			if (p && jack_port_is_mine (j, p)) {
				jack_port_unregister (j, p);
			}
		}
		jack_free (names);
	}
	jack_client_close (j);
	return 0;
}

int
JackBackend::freewheel (bool yn)
{
	return _jack ? jack_set_freewheel (_jack, yn) : -1;
}

float
JackBackend::dsp_load () const
{
	return _jack ? jack_cpu_load (_jack) : 0.f;
}

samplepos_t JackBackend::sample_time () { return _jack ? jack_frame_time (_jack) : 0; }
samplepos_t JackBackend::sample_time_at_cycle_start () { return _jack ? jack_last_frame_time (_jack) : 0; }
pframes_t JackBackend::samples_since_cycle_start () { return _jack ? jack_frames_since_cycle_start (_jack) : 0; }

bool
JackBackend::in_process_thread ()
{
	return _have_thread && pthread_equal (pthread_self (), _process_thread);
}

void
JackBackend::update_latencies ()
{
	if (_jack) {
		jack_recompute_total_latencies (_jack);
	}
}

std::string
JackBackend::my_name () const
{
	if (_jack) {
		return jack_get_client_name (_jack);
	}
	return _client_name;
}

PortHandle
JackBackend::register_port (std::string const& shortname, DataType t, PortFlags f)
{
	PortUse u (*this);
	if (!u || !_jack) {
		return nullptr;
	}
	return jack_port_register (_jack, shortname.c_str (), type_string (t), jack_flags (f), 0);
}

void
JackBackend::unregister_port (PortHandle h)
{
	PortUse u (*this);
	if (u && _jack && h) {
		jack_port_unregister (_jack, (jack_port_t*) h);
	}
}

int
JackBackend::set_port_name (PortHandle h, std::string const& n)
{
	PortUse u (*this);
	if (!u || !_jack || !h) return -1;
	return jack_port_rename (_jack, (jack_port_t*) h, n.c_str ());
}

std::string
JackBackend::get_port_name (PortHandle h) const
{
	PortUse u (*this);
	return u && h ? jack_port_name ((jack_port_t*) h) : std::string ();
}

PortFlags
JackBackend::get_port_flags (PortHandle h) const
{
	PortUse u (*this);
	return u && h ? our_flags (jack_port_flags ((jack_port_t*) h)) : (PortFlags) 0;
}

int
JackBackend::get_port_property (PortHandle h, std::string const& key, std::string& value, std::string& type) const
{
	PortUse u (*this);
	if (!u || !h) return -1;
	char* v = nullptr;
	char* t = nullptr;
	jack_uuid_t uuid = jack_port_uuid ((jack_port_t*) h);
	if (jack_get_property (uuid, key.c_str (), &v, &t) != 0) {
		return -1;
	}
	value = v ? v : "";
	type = t ? t : "";
	jack_free (v);
	jack_free (t);
	return 0;
}

int
JackBackend::set_port_property (PortHandle h, std::string const& key, std::string const& value, std::string const& type)
{
	PortUse u (*this);
	if (!u || !_jack || !h) return -1;
	jack_uuid_t uuid = jack_port_uuid ((jack_port_t*) h);
	return jack_set_property (_jack, uuid, key.c_str (), value.c_str (), type.empty () ? nullptr : type.c_str ());
}

PortHandle
JackBackend::get_port_by_name (std::string const& n) const
{
	PortUse u (*this);
	if (!u || !_jack) return nullptr;
	return jack_port_by_name (_jack, n.c_str ());
}

int
JackBackend::get_ports (std::string const& regex, DataType t, PortFlags f, std::vector<std::string>& out) const
{
	PortUse u (*this);
	if (!u || !_jack) return 0;
	const char** p = jack_get_ports (_jack, regex.empty () ? nullptr : regex.c_str (), t == DataType::NIL ? nullptr : type_string (t), jack_flags (f));
	if (!p) return 0;
	int n = 0;
	for (; p[n]; ++n) {
		out.push_back (p[n]);
	}
	jack_free (p);
	return n;
}

DataType
JackBackend::port_data_type (PortHandle h) const
{
	PortUse u (*this);
	if (!u || !h) return DataType::NIL;
	const char* t = jack_port_type ((jack_port_t*) h);
	if (!t) return DataType::NIL;
	if (!strcmp (t, JACK_DEFAULT_AUDIO_TYPE)) return DataType::AUDIO;
	if (!strcmp (t, JACK_DEFAULT_MIDI_TYPE)) return DataType::MIDI;
	return DataType::NIL;
}

bool
JackBackend::port_is_physical (PortHandle h) const
{
	PortUse u (*this);
	return u && h && (jack_port_flags ((jack_port_t*) h) & JackPortIsPhysical);
}

int
JackBackend::connect (std::string const& src, std::string const& dst)
{
	PortUse u (*this);
	if (!u || !_jack) return -1;
	const int r = jack_connect (_jack, src.c_str (), dst.c_str ());
	return (r == 0 || r == EEXIST) ? 0 : -1;
}

int
JackBackend::disconnect (std::string const& src, std::string const& dst)
{
	PortUse u (*this);
	if (!u || !_jack) return -1;
	return jack_disconnect (_jack, src.c_str (), dst.c_str ());
}

int
JackBackend::connect (PortHandle h, std::string const& other)
{
	PortUse u (*this);
	if (!u || !_jack || !h) return -1;
	jack_port_t* p = (jack_port_t*) h;
	const char* me = jack_port_name (p);
	const bool out = jack_port_flags (p) & JackPortIsOutput;
	const int r = out ? jack_connect (_jack, me, other.c_str ()) : jack_connect (_jack, other.c_str (), me);
	return (r == 0 || r == EEXIST) ? 0 : -1;
}

int
JackBackend::disconnect (PortHandle h, std::string const& other)
{
	PortUse u (*this);
	if (!u || !_jack || !h) return -1;
	jack_port_t* p = (jack_port_t*) h;
	const char* me = jack_port_name (p);
	const bool out = jack_port_flags (p) & JackPortIsOutput;
	return out ? jack_disconnect (_jack, me, other.c_str ()) : jack_disconnect (_jack, other.c_str (), me);
}

int
JackBackend::disconnect_all (PortHandle h)
{
	PortUse u (*this);
	if (!u || !_jack || !h) return -1;
	return jack_port_disconnect (_jack, (jack_port_t*) h);
}

bool
JackBackend::connected (PortHandle h, bool)
{
	PortUse u (*this);
	return u && h && jack_port_connected ((jack_port_t*) h) > 0;
}

bool
JackBackend::connected_to (PortHandle h, std::string const& other, bool)
{
	PortUse u (*this);
	return u && h && jack_port_connected_to ((jack_port_t*) h, other.c_str ());
}

bool
JackBackend::physically_connected (PortHandle h, bool)
{
	PortUse u (*this);
	if (!u || !_jack || !h) return false;
	const char** c = jack_port_get_all_connections (_jack, (jack_port_t*) h);
	bool r = false;
	if (c) {
		for (int i = 0; c[i]; ++i) {
			jack_port_t* o = jack_port_by_name (_jack, c[i]);
			if (o && (jack_port_flags (o) & JackPortIsPhysical)) {
				r = true;
			}
		}
		jack_free (c);
	}
	return r;
}

int
JackBackend::get_connections (PortHandle h, std::vector<std::string>& out, bool)
{
	PortUse u (*this);
	if (!u || !_jack || !h) return 0;
	const char** c = jack_port_get_all_connections (_jack, (jack_port_t*) h);
	int n = 0;
	if (c) {
		for (; c[n]; ++n) out.push_back (c[n]);
		jack_free (c);
	}
	return n;
}

void
JackBackend::get_physical (DataType t, unsigned long flags, std::vector<std::string>& out) const
{
	PortUse u (*this);
	if (!u || !_jack) return;
	const char** p = jack_get_ports (_jack, nullptr, t == DataType::NIL ? nullptr : type_string (t), JackPortIsPhysical | flags);
	if (!p) return;
	for (int i = 0; p[i]; ++i) out.push_back (p[i]);
	jack_free (p);
}

void JackBackend::get_physical_outputs (DataType t, std::vector<std::string>& v) { get_physical (t, JackPortIsInput, v); }
void JackBackend::get_physical_inputs (DataType t, std::vector<std::string>& v) { get_physical (t, JackPortIsOutput, v); }

ChanCount
JackBackend::n_physical_outputs () const
{
	ChanCount c;
	std::vector<std::string> a, m;
	get_physical (DataType::AUDIO, JackPortIsInput, a);
	get_physical (DataType::MIDI, JackPortIsInput, m);
	c.set_audio (a.size ());
	c.set_midi (m.size ());
	return c;
}

ChanCount
JackBackend::n_physical_inputs () const
{
	ChanCount c;
	std::vector<std::string> a, m;
	get_physical (DataType::AUDIO, JackPortIsOutput, a);
	get_physical (DataType::MIDI, JackPortIsOutput, m);
	c.set_audio (a.size ());
	c.set_midi (m.size ());
	return c;
}

void
JackBackend::set_latency_range (PortHandle h, bool for_playback, LatencyRange r)
{
	PortUse u (*this);
	if (!u || !h) return;
	jack_latency_range_t jr;
	jr.min = r.min;
	jr.max = r.max;
	jack_port_set_latency_range ((jack_port_t*) h, for_playback ? JackPlaybackLatency : JackCaptureLatency, &jr);
}

LatencyRange
JackBackend::get_latency_range (PortHandle h, bool for_playback)
{
	LatencyRange r;
	PortUse u (*this);
	if (!u || !h) return r;
	jack_latency_range_t jr;
	jack_port_get_latency_range ((jack_port_t*) h, for_playback ? JackPlaybackLatency : JackCaptureLatency, &jr);
	r.min = jr.min;
	r.max = jr.max;
	if (jack_port_flags ((jack_port_t*) h) & JackPortIsPhysical) {
		const uint32_t extra = for_playback ? _systemic_output_latency : _systemic_input_latency;
		r.min += extra;
		r.max += extra;
	}
	return r;
}

void*
JackBackend::get_buffer (PortHandle h, pframes_t n)
{
	return h ? jack_port_get_buffer ((jack_port_t*) h, n) : nullptr;
}

int
JackBackend::midi_event_get (pframes_t& timestamp, size_t& size, uint8_t const** buf, void* pb, uint32_t idx)
{
	jack_midi_event_t ev;
	if (jack_midi_event_get (&ev, pb, idx)) {
		return -1;
	}
	timestamp = ev.time;
	size = ev.size;
	*buf = ev.buffer;
	return 0;
}

int
JackBackend::midi_event_put (void* pb, pframes_t timestamp, uint8_t const* buffer, size_t size)
{
	return jack_midi_event_write (pb, timestamp, buffer, size);
}

uint32_t JackBackend::get_midi_event_count (void* pb) { return jack_midi_get_event_count (pb); }
void JackBackend::midi_clear (void* pb) { jack_midi_clear_buffer (pb); }

/* ---- callbacks */

namespace {
/* when the cycle run last in this (JACK's process) thread ended: 0 none yet */
thread_local int64_t last_cycle_end_us = 0;
}

int
JackBackend::_process (uint32_t n, void* arg)
{
	JackBackend* self = (JackBackend*) arg;
	/* The server's library cancels this thread when a client is deactivated
	 * while a cycle runs long (a loaded machine): a cancel that lands inside
	 * the engine's cycle unwinds through code that may not be left that way
	 * and ends the program. Held off for the cycle, it lands here or in the
	 * library's own wait, once the engine is out of it. */
	int cancel_state;
	pthread_setcancelstate (PTHREAD_CANCEL_DISABLE, &cancel_state);
	if (!self->_have_thread) {
		self->_process_thread = pthread_self ();
		self->_have_thread = true;
	}
	/* JACK wakes this thread for each cycle: the time since the last one ended is
	 * the time the backend was idle */
	self->_last_cycle_us.store (steady_us (), std::memory_order_relaxed);
	DspStatistics& stats = DspStatistics::instance ();
	const int64_t t0 = (int64_t) jack_get_time ();
	if (last_cycle_end_us) {
		stats.statistic (DspStatistics::BackendIdle).add (t0 - last_cycle_end_us);
	}
	const int rv = self->_client.process_callback (n);
	last_cycle_end_us = (int64_t) jack_get_time ();
	stats.statistic (DspStatistics::BackendDSP).add (last_cycle_end_us - t0);
	pthread_setcancelstate (cancel_state, nullptr);
	return rv;
}

void
JackBackend::_shutdown (int, const char* reason, void* arg)
{
	JackBackend* self = (JackBackend*) arg;
	if (self->_ignore_shutdown_notice) {
		return;
	}
	self->server_gone (reason);
}

void
JackBackend::_shutdown_unexplained (void* arg)
{
	JackBackend* self = (JackBackend*) arg;
	if (self->_ignore_shutdown_notice) {
		return;
	}
	self->server_gone ("the JACK server has gone away");
}

void
JackBackend::server_gone (const char* reason)
{
	/* libjack's notice and the watchdog may come at the same moment */
	if (_gone.exchange (true)) {
		return;
	}
	_running = false;
	{
		std::lock_guard<std::mutex> lm (_lock);
		/* the client is closed later, by stop, outside the callback */
		_zombie = _jack;
		_jack = nullptr;
	}
	_client.halted_callback (reason);
}

int
JackBackend::_xrun (void* arg)
{
	((JackBackend*) arg)->_client.xrun_callback ();
	return 0;
}

int
JackBackend::_bufsize (uint32_t n, void* arg)
{
	return ((JackBackend*) arg)->_client.buffer_size_change (n);
}

int
JackBackend::_srate (uint32_t n, void* arg)
{
	return ((JackBackend*) arg)->_client.sample_rate_change (n);
}

void
JackBackend::_freewheel (int yn, void* arg)
{
	((JackBackend*) arg)->_client.freewheel_callback (yn != 0);
}

void
JackBackend::_latency (int mode, void* arg)
{
	((JackBackend*) arg)->_client.latency_callback (mode == JackPlaybackLatency);
}

void
JackBackend::_connect (uint32_t a, uint32_t b, int yn, void* arg)
{
	JackBackend* self = (JackBackend*) arg;
	if (!self->_jack) return;
	jack_port_t* pa = jack_port_by_id (self->_jack, a);
	jack_port_t* pb = jack_port_by_id (self->_jack, b);
	if (!pa || !pb) return;
	self->_client.port_connect_callback (jack_port_name (pa), jack_port_name (pb), yn != 0);
}

void
JackBackend::_registration (uint32_t, int, void* arg)
{
	((JackBackend*) arg)->_client.port_registration_callback ();
}

void
JackBackend::_thread_init (void* arg)
{
	((JackBackend*) arg)->_client.thread_init_callback ();
}

/* ---- JACK transport */

bool
JackBackend::speed_and_position (double& speed, samplepos_t& position)
{
	jack_client_t* c = _jack;
	if (!c) {
		return false;
	}
	jack_position_t pos;
	const jack_transport_state_t state = jack_transport_query (c, &pos);
	switch (state) {
	case JackTransportRolling:
		speed = 1.0;
		break;
	case JackTransportStopped:
	case JackTransportStarting:
	default:
		speed = 0.0;
		break;
	}
	position = pos.frame;
	return true;
}

void
JackBackend::transport_start ()
{
	if (_jack) {
		jack_transport_start (_jack);
	}
}

void
JackBackend::transport_stop ()
{
	if (_jack) {
		jack_transport_stop (_jack);
	}
}

void
JackBackend::transport_locate (samplepos_t pos)
{
	if (_jack && pos >= 0) {
		jack_transport_locate (_jack, (jack_nframes_t) pos);
	}
}
