#pragma once

#include <mutex>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "zelt/signals.h"
#include "zelt/xml.h"

#include "velmor/util/types.h"
#include "velmor/process/data_type.h"
#include "velmor/backend/audio_backend.h"
#include "velmor/process/buffer.h"

namespace VELMOR {

class PortManager;

/* A port of the engine: an end of a connection in the backend's graph. The
 * port remembers its connections so that they come back when the backend is
 * restarted or changed.
 * Made and owned by the PortManager (register_*_port), shared by the IOs and
 * processors that use it; registration, naming and connections are GUI-thread
 * work, the cycle calls below are the process thread's. */
class alignas (64) Port : public std::enable_shared_from_this<Port>
{
public:
	virtual ~Port ();

	/* short name (without the client part) */
	std::string const& name () const { return _name; }
	/* the full name "client:port" */
	std::string full_name () const;
	/* the name the user gave it (a backend property); empty, or the short name with
	 * `fallback_to_name`, when none */
	std::string pretty_name (bool fallback_to_name = false) const;
	/* 0 on success (the backend renamed it, or has no port for it yet) */
	int set_name (std::string const&);
	/* false without a backend port */
	bool set_pretty_name (std::string const&);

	PortFlags flags () const { return _flags; }
	bool receives_input () const { return _flags & IsInput; }
	bool sends_output () const { return _flags & IsOutput; }
	bool is_physical () const { return _flags & IsPhysical; }

	virtual DataType type () const = 0;

	/* Connections by full port name. Return 0 on success.
	 * A connection made is remembered, and so is one made while the backend has no
	 * port for it; a name may be relative to this client. Non-zero when the backend
	 * refuses. */
	int connect (std::string const& other);
	int connect (std::shared_ptr<Port> const& other);
	int disconnect (std::string const& other);
	int disconnect (std::shared_ptr<Port> const& other);
	int disconnect_all ();
	/* asked of the backend while it has the port, else of the remembered connections */
	bool connected () const;
	bool connected_to (std::string const& other) const;
	bool connected_to (std::shared_ptr<Port> const& other) const;
	int get_connections (std::vector<std::string>&) const;
	/* remembered connections (valid also while the backend is stopped) */
	std::set<std::string> const& remembered_connections () const { return _connections; }

	/* Re-create the backend port after a backend (re)start.
	 * reestablish registers the port with the backend again (0 also when it has one);
	 * reconnect makes each remembered connection again, -1 when any is missing (all
	 * stay remembered); drop unregisters it from the backend */
	int reestablish ();
	int reconnect ();
	void drop ();

	/* The private latency is the engine's own figure for the port; the public one is
	 * the backend's, what other clients see (none without a backend port). */
	LatencyRange private_latency_range (bool playback) const;
	void set_private_latency_range (LatencyRange const&, bool playback);
	LatencyRange public_latency_range (bool playback) const;
	void set_public_latency_range (LatencyRange const&, bool playback) const;

	PortHandle port_handle () const { return _port_handle; }

	/* Process thread. */
	virtual void cycle_start (pframes_t) {}
	virtual void cycle_end (pframes_t) {}
	virtual void realtime_locate () {}

	/* the "Port" node: full name, type, direction and connections (our own ports by
	 * relative name, so that a renamed client still finds them) */
	XMLNode& get_state () const;
	int set_state (XMLNode const&, int version);

	/* The quality of the resampler that vari-speed plays through: the number of
	 * taps of its interpolation filter, 0 for none (no vari-speed at all). A
	 * quality from 1 to 7 is taken as 8. The latency it implies is quality - 1
	 * samples (each way), 0 while off. Any thread; ResamplerQualityChanged is
	 * emitted in the caller's thread after a change that changes the latency. */
	static void set_resampler_quality (uint32_t);
	static uint32_t resampler_quality () { return _resampler_quality.load (); }
	static uint32_t resampler_latency () { return _resampler_latency.load (); }
	static bool can_varispeed () { return _resampler_latency.load () != 0; }
	static ZELT::Signal<void ()> ResamplerQualityChanged;
	/* While set, connect() makes no connection, remembers none and returns 0 (used
	 * during loading). */
	static std::atomic<bool> _connecting_blocked;
	static std::atomic<uint32_t> _resampler_quality;
	static std::atomic<uint32_t> _resampler_latency;
	static void set_connecting_blocked (bool yn) { _connecting_blocked = yn; }
	static bool connecting_blocked () { return _connecting_blocked; }

protected:
	friend class PortManager;
	friend class AudioEngine;
	Port (PortManager&, std::string const& name, DataType, PortFlags);

	/* first, so that an audio port's cycle fetch (AudioPort::get_audio_buffer) reads
	 * one cache line of the port: the manager, the handle, and the view of the
	 * backend's buffer of cycle _cycle_serial (audio ports only) */
	PortManager& _manager;
	std::atomic<PortHandle> _port_handle;
	uint64_t _cycle_serial;
	AudioBuffer _cycle_audio;

	std::string _name;
	PortFlags _flags;
	LatencyRange _private_playback_latency;
	LatencyRange _private_capture_latency;
	std::set<std::string> _connections;
	mutable std::mutex _connections_lock;

public:
	/* (connected port, its name, other port, its name, connected?) */
	ZELT::Signal<void (std::weak_ptr<Port>, std::string, std::weak_ptr<Port>, std::string, bool)> ConnectedOrDisconnected;
};

class MidiBuffer;

/* A port of audio: one channel, one buffer of the cycle's length. */
class AudioPort : public Port
{
public:
	~AudioPort ();
	DataType type () const override { return DataType::AUDIO; }

	/* This cycle's buffer (process thread only). */
	AudioBuffer& get_audio_buffer (pframes_t nframes);
	/* the backend's buffer for the whole cycle; process thread */
	Sample* engine_get_whole_audio_buffer ();
	/* Process thread: an output silent for `nframes` of this cycle. The backend
	 * may keep it marked silent (AudioBackend::silence_port): an output silenced
	 * cycle after cycle is written once, and the inputs that sum it pass over it.
	 * The next fetch of the buffer in the cycle asks the backend again, which
	 * takes the mark away. */
	void silence (pframes_t nframes);
	/* Process thread: an input the backend knows hears silence for `nframes`
	 * of this cycle (AudioBackend::input_silent); asks nothing of its buffer */
	bool silent_input (pframes_t nframes) const;

protected:
	friend class PortManager;
	AudioPort (PortManager&, std::string const& name, PortFlags);
	/* The backend's buffer of the cycle (Port::_cycle_audio) is fetched when the port
	 * is first asked for it in a cycle (an input then reads what is connected to it,
	 * after the routes before it have run), so a cycle need not visit every audio port.
	 * _cycle_serial is the cycle whose buffer it holds (see PortManager::cycle_serial);
	 * a null view there means the backend had none; neither means anything once that
	 * cycle has ended, so nothing needs resetting then.
	 * silence of our own, for use outside a cycle */
	AudioBuffer* _private;
};

/* A port of MIDI: the cycle's events in a MidiBuffer; an input reads them from the
 * backend at its first use in a cycle, an output writes them at cycle_end. */
class MidiPort : public Port
{
public:
	~MidiPort ();
	DataType type () const override { return DataType::MIDI; }

	/* process thread: this cycle's events */
	MidiBuffer& get_midi_buffer (pframes_t nframes);

	void cycle_start (pframes_t) override;
	void cycle_end (pframes_t) override;

	/* MIDI tracer hook: while set, every event passing the port is copied to the
	 * given function (which must be real-time safe). */
	void set_trace (std::function<void (uint8_t const*, size_t, pframes_t)> const& f);

	/* an inactive input delivers no events */
	void set_input_active (bool yn) { _input_active = yn; }
	bool input_active () const { return _input_active; }

protected:
	friend class PortManager;
	MidiPort (PortManager&, std::string const& name, PortFlags);
	void fetch_input (pframes_t);
	MidiBuffer* _buffer;
	bool _have_buffer;
	/* An input's fetch of the cycle: pending from cycle_start, then done once, by
	 * whichever process thread asks first (routes and cue inputs on several graph
	 * threads may read one port at once); the others wait for it to be done. */
	enum Fetch : uint8_t { FetchDone, FetchPending, FetchRunning };
	std::atomic<uint8_t> _fetch;
	pframes_t _cycle_nframes;
	bool _input_active;
	typedef std::function<void (uint8_t const*, size_t, pframes_t)> Trace;
	/* read by the cycle without a lock; every trace once set lives as long as the
	 * port (a cycle may still be in one replaced), so none is freed under a cycle */
	std::atomic<Trace const*> _trace { nullptr };
	std::vector<std::unique_ptr<Trace>> _traces;
	std::mutex _traces_lock;
};

/* A MIDI output that any thread may write to (the virtual keyboard, control surfaces):
 * what is written goes out at the start of the next cycle, in the order written. */
class AsyncMIDIPort : public MidiPort
{
public:
	/* Queues one complete message (a status byte first, at most 16 bytes). Returns the
	 * bytes queued, or 0 when refused (an input port, a malformed message, a full queue). */
	size_t write (uint8_t const* msg, size_t size, pframes_t timestamp = 0);

	void cycle_start (pframes_t) override;

protected:
	friend class PortManager;
	AsyncMIDIPort (PortManager&, std::string const& name, PortFlags);

private:
	struct Message {
		uint8_t data[16];
		uint8_t size;
	};
	static const size_t queue_size = 1024;
	std::mutex _queue_lock;
	Message _queue[queue_size];
	size_t _queued;
};

} /* namespace VELMOR */
