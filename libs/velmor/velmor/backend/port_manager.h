#pragma once

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <semaphore.h>

#include "zelt/signals.h"

#include "velmor/util/types.h"
#include "velmor/process/data_type.h"
#include "velmor/process/chan_count.h"
#include "velmor/backend/audio_backend.h"
#include "velmor/backend/port.h"
#include "velmor/process/retired_versions.h"
#include "velmor/util/circular_buffer.h"

namespace VELMOR {

class MonitorPort;

typedef std::list<std::shared_ptr<Port>> PortList;

/* Owns the engine's ports and mediates between them and the backend.
 * The list of ports is replaced whole on every change and read without a lock
 * (ports_snapshot); registration and connections are GUI-thread work, the cycle_*
 * calls the process thread's. AudioEngine is the one PortManager. */
class PortManager
{
public:
	/* thrown by register_*_port: an illegal or taken name, or a backend that refused */
	class PortRegistrationFailure : public std::exception
	{
	public:
		PortRegistrationFailure (std::string const& why = "") : reason (why) {}
		const char* what () const noexcept override { return reason.c_str (); }
		std::string reason;
	};

	/* what the user set for a MIDI port (see MidiPortFlags), and whether the port exists now */
	struct MidiPortInformation {
		std::string pretty_name;
		bool input;
		MidiPortFlags properties;
		bool exists;
		MidiPortInformation () : input (false), properties ((MidiPortFlags) 0), exists (false) {}
	};

	PortManager ();
	virtual ~PortManager ();

	/* the backend in use; null before one is chosen. Any thread may take it (whole:
	 * the audio system may be changed meanwhile, the one taken lives on with it) */
	std::shared_ptr<AudioBackend> port_engine () const { return std::atomic_load (&_backend); }

	/* The backend's client name for our ports ("Praxel"). */
	std::string my_name () const;

	/* A new port of ours named "client:portname", owned by the manager until
	 * unregistered (`async`: an AsyncMIDIPort for a MIDI output). Throws
	 * PortRegistrationFailure for an empty name, one with ':' or one in use. */
	std::shared_ptr<Port> register_input_port (DataType, std::string const& portname, bool async = false, PortFlags extra = (PortFlags) 0);
	std::shared_ptr<Port> register_output_port (DataType, std::string const& portname, bool async = false, PortFlags extra = (PortFlags) 0);
	/* disconnects it and drops it; -1 when it is not ours */
	int unregister_port (std::shared_ptr<Port>);

	/* by name, relative names being ours; through our port when one end is ours (so it
	 * is remembered), else straight to the backend; 0 on success */
	int connect (std::string const& source, std::string const& destination);
	int disconnect (std::string const& source, std::string const& destination);
	int disconnect (std::shared_ptr<Port>);
	/* after a backend (re)start: every port registered again (-1 when any failed),
	 * then every remembered connection made again */
	int reestablish_ports ();
	int reconnect_ports ();

	/* what the backend says of any port, ours or not; false without a backend */
	bool connected (std::string const&);
	bool physically_connected (std::string const&);
	int get_connections (std::string const&, std::vector<std::string>&);

	/* one of our ports, by full or relative name; null when none */
	std::shared_ptr<Port> get_port_by_name (std::string const&);
	/* a port told us its new full name */
	void port_renamed (std::string const& old, std::string const& new_name);
	/* without (or with) our client prefix; other clients' names stay as they are */
	std::string make_port_name_relative (std::string const&) const;
	std::string make_port_name_non_relative (std::string const&) const;
	std::string get_pretty_name_by_name (std::string const&) const;
	/* the port's pretty name, or its name when it has none */
	std::string get_hardware_port_name_by_name (std::string const&) const;
	/* a relative name, or one with our client prefix */
	bool port_is_mine (std::string const&) const;
	/* no port of ours starts with that name */
	bool port_name_prefix_is_unique (std::string const&) const;
	bool port_is_physical (std::string const&) const;
	/* a MIDI port the user flagged for control and not for music */
	bool port_is_control_only (std::string const&);
	/* A name to show for the port (empty: none), kept by the backend and announced by
	 * PortPrettyNameChanged; never used as a port or file name. A name with control
	 * characters is refused (false). */
	bool set_port_pretty_name (std::string const& port, std::string const& pretty);

	/* Our own ports of a type (NIL: all). */
	int get_ports (DataType, PortList&);
	/* Port names matching a regular expression (empty: all). */
	int get_ports (std::string const& regex, DataType, PortFlags, std::vector<std::string>&);

	/* Physical ports that we read from (inputs) or write to (outputs). */
	void get_physical_outputs (DataType, std::vector<std::string>&, MidiPortFlags include = (MidiPortFlags) 0, MidiPortFlags exclude = (MidiPortFlags) 0);
	void get_physical_inputs (DataType, std::vector<std::string>&, MidiPortFlags include = (MidiPortFlags) 0, MidiPortFlags exclude = (MidiPortFlags) 0);
	ChanCount n_physical_outputs () const;
	ChanCount n_physical_inputs () const;

	/* the physical audio and MIDI outputs' names */
	std::vector<std::string> audio_output_ports ();
	std::vector<std::string> midi_output_ports ();

	/* The level of one audio input for a meter: `level` follows the signal and
	 * falls back by "meter-falloff", `peak` holds the highest since the last
	 * reset; both linear gains. Written by the process thread, read anywhere. */
	class DPM
	{
	public:
		DPM () : _level (0), _peak (0), _reset (false) {}
		/* process thread; `falloff` is the factor the level falls by over this cycle */
		void process (Sample const* buf, pframes_t n, float falloff);
		float level () const { return _level.load (std::memory_order_relaxed); }
		float peak () const { return _peak.load (std::memory_order_relaxed); }
		/* any thread: the next cycle starts both from silence */
		void reset () { _reset.store (true, std::memory_order_release); }

	private:
		std::atomic<float> _level;
		std::atomic<float> _peak;
		std::atomic<bool> _reset;
	};

	/* The activity of one MIDI input: MIDI channels 1 to 16 (cells 0 to 15) and
	 * system messages (cell 16), each from 0 to 1: a note-on lights its channel
	 * by its velocity, any other message fully; each falls back to 0 within
	 * about a second. Written by the process thread, read anywhere. */
	class MPM
	{
	public:
		enum { n_cells = 17 };
		MPM ();
		/* process thread */
		void process (uint8_t const* msg, size_t size);
		void fall (pframes_t n, samplecnt_t rate);
		/* the seventeen values */
		void read (float (&out)[n_cells]) const;
		void reset ();

	private:
		std::atomic<float> _chn[n_cells];
	};

	/* One physical input as displays watch it: its history for a scope and
	 * its meter. A copy shares them with the engine. */
	struct AudioInputPort {
		explicit AudioInputPort (size_t history);
		std::shared_ptr<CircularSampleBuffer> scope;
		std::shared_ptr<DPM> meter;
	};
	struct MIDIInputPort {
		explicit MIDIInputPort (size_t messages = 32);
		std::shared_ptr<CircularEventBuffer> monitor;
		std::shared_ptr<MPM> meter;
	};
	/* by port name, digit runs compared by value ("capture_2" before "capture_10") */
	struct SortByPortName {
		bool operator() (std::string const& a, std::string const& b) const;
	};
	typedef std::map<std::string, AudioInputPort, SortByPortName> AudioInputPorts;
	typedef std::map<std::string, MIDIInputPort, SortByPortName> MIDIInputPorts;

	/* Copies of the tables of the physical inputs (empty while stopped); the
	 * engine keeps filling the buffers and meters the copies share. */
	AudioInputPorts audio_input_ports () const;
	MIDIInputPorts midi_input_ports () const;

	/* The physical inputs listened to on the monitor bus. */
	MonitorPort& monitor_port () const { return *_monitor_port; }

	/* MIDI ports a user may flag (music, control, selection). */
	void get_configurable_midi_ports (std::vector<std::string>&, bool for_input);
	MidiPortInformation midi_port_information (std::string const&);
	void set_midi_port_flags (std::string const& port, MidiPortFlags);
	/* Per port, its (pretty name, flags) as saved in the configuration. */
	std::map<std::string, MidiPortInformation> midi_port_metadata () const;

	/* True when two connected outputs of ours feed one input with different latencies. */
	bool check_for_ambiguous_latency (bool log = false) const;

	/* Peak hold of every physical input's meter (and its MIDI activity) back to silence. */
	void reset_input_meters ();
	/* the peak of a physical audio input since the last reset (0 for another port) */
	float input_meter_level (std::string const& port, bool reset = false);
	/* The tables follow the physical inputs as they are now (engine start, ports
	 * that came or went). GUI thread. */
	void rebuild_input_tables ();

	/* ---- process thread */
	/* the cycle begins (the serial goes odd, the MIDI ports read their input) and ends
	 * (MIDI outputs written, the serial even again); silence_outputs writes silence
	 * to every output of ours for a cycle the session does not run */
	void cycle_start (pframes_t nframes);
	void cycle_end (pframes_t nframes);
	void silence_outputs (pframes_t nframes);
	/* Odd while a cycle runs (between cycle_start and cycle_end), one more at each of them
	 * (what is retired by it is freed by the rule in cycle_serial.h). Read in the same single
	 * order as the publishing exchanges and the cycle's count-in: a retirer must never read a
	 * serial older than the cycle that may already hold what it replaced. */
	uint64_t cycle_serial () const { return _cycle_serial.load (std::memory_order_seq_cst); }
	/* Waits, at most `limit`, until the cycle that was running at serial `serial` is over
	 * (at once when none was). Whether it is over. Any thread but the process thread. */
	bool wait_for_cycle_end (uint64_t serial, std::chrono::microseconds limit);
	pframes_t cycle_nframes () const { return _cycle_nframes; }
	/* the backend of the running cycle (no reference counting on the process thread) */
	AudioBackend* cycle_backend () const { return _cycle_backend; }
	/* True in the thread that runs the current cycle, between cycle_start and cycle_end. */
	static bool in_cycle () { return _running_a_cycle; }
	/* A thread of the process graph (Graph) that runs part of every cycle says so: from
	 * then on it walks the cycle's ports as the process thread does. */
	static void set_cycle_helper_thread () { _running_a_cycle = true; }

	/* Something the process thread may still be using, already replaced by a new version
	 * that is published: `release` is run by the first release_retired () after no cycle
	 * can still see it, never on the process thread. Any thread but the process thread
	 * may call these. */
	void retire (std::function<void ()> release);
	/* Runs the releases that are due (the session's butler calls this regularly). */
	void release_retired ();

	/* Signals: (port a, name a, port b, name b, connected?) */
	ZELT::Signal<void (std::weak_ptr<Port>, std::string, std::weak_ptr<Port>, std::string, bool)> PortConnectedOrDisconnected;
	/* emitted by register and unregister, in the calling thread */
	ZELT::Signal<void ()> PortRegisteredOrUnregistered;
	ZELT::Signal<void (std::string)> PortPrettyNameChanged;
	ZELT::Signal<void (DataType, std::vector<std::string>, bool)> PhysInputChanged;
	ZELT::Signal<void ()> MidiPortInfoChanged;
	ZELT::Signal<void ()> MidiSelectionPortsChanged;

	/* For ports: remove the connection bookkeeping of a port going away. */
	void port_connection_changed (std::string const& a, std::string const& b, bool connected);

protected:
	typedef std::map<std::string, std::shared_ptr<Port>> Ports;
	/* what the process thread walks each cycle: the ports that need a visit at the start
	 * and the end of each cycle (MIDI ones; audio ports fetch their buffers when asked) */
	struct CyclePorts {
		std::shared_ptr<Ports const> map;
		std::vector<Port*> all;
		std::vector<Port*> midi;
	};

	std::shared_ptr<Port> register_port (DataType, std::string const& portname, bool input, bool async, PortFlags);
	std::shared_ptr<Ports const> ports_snapshot () const;
	void set_ports (std::shared_ptr<Ports const>);
	void update_input_meters (pframes_t);
	void clear_input_meters ();

	std::shared_ptr<AudioBackend> _backend; /* changed and taken whole (std::atomic_store, _load) */
	mutable std::mutex _port_mutex; /* serialises register/unregister */
	std::shared_ptr<Ports const> _ports;
	/* Published for the process thread, which only reads it within a cycle. A replaced
	 * list is freed here, outside the process thread, once no cycle can still use it:
	 * at once when no cycle was running when it was replaced, else after that cycle. */
	std::atomic<CyclePorts const*> _cycle_ports;
	RetiredVersions<CyclePorts> _retired_cycle_ports; /* under _port_mutex */
	CyclePorts const* _cycle; /* process thread only, within a cycle
	 * asked several times per route and cycle: no lookup through the TLS resolver */
	static __thread bool _running_a_cycle __attribute__ ((tls_model ("initial-exec")));
	std::mutex _retire_lock;
	RetiredVersions<std::function<void ()>> _retired; /* under _retire_lock */
	std::atomic<uint64_t> _cycle_serial;
	/* posted at the end of a cycle, once per thread then waiting for it */
	std::atomic<int> _cycle_end_waiters;
	sem_t _cycle_ended;
	pframes_t _cycle_nframes;
	AudioBackend* _cycle_backend;

	/* the physical inputs' tables, and what the process thread walks of them */
	struct InputTables {
		AudioInputPorts audio;
		MIDIInputPorts midi;
		std::vector<std::pair<PortHandle, AudioInputPort>> rt_audio;
		std::vector<std::pair<PortHandle, MIDIInputPort>> rt_midi;
	};
	mutable std::mutex _input_meter_lock; /* serialises rebuilds */
	std::shared_ptr<InputTables const> _input_tables; /* under _input_meter_lock */
	std::atomic<InputTables const*> _rt_input_tables;
	std::map<std::string, MidiPortInformation> _midi_port_info;
	std::atomic<bool> _reset_meters;
	std::unique_ptr<MonitorPort> _monitor_port;
};

} /* namespace VELMOR */
