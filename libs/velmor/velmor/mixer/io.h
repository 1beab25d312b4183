#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "zelt/signals.h"

#include "velmor/util/types.h"
#include "velmor/process/chan_count.h"
#include "velmor/session/session_object.h"
#include "velmor/process/latent.h"
#include "velmor/backend/port_set.h"
#include "velmor/backend/bundle.h"

namespace VELMOR {

class BufferSet;

/* What changed in an IO, with the port counts before and after. */
struct IOChange {
	enum Type {
		NoChange = 0,
		ConfigurationChanged = 0x1,
		ConnectionsChanged = 0x2
	} type;
	IOChange () : type (NoChange) {}
	IOChange (Type t) : type (t) {}
	ChanCount before;
	ChanCount after;
};

/* The inputs or the outputs of a route, send, return or insert: a set of
 * ports with their connections.
 * Owned by its route or processor through a shared pointer; its ports are
 * registered with the engine and named "<io name>/audio_in 1" and so on. Changes
 * are GUI-thread work; the process thread reads the published ProcessPorts. */
class IO : public SessionObject, public Latent, public std::enable_shared_from_this<IO>
{
public:
	enum Direction {
		Input,
		Output
	};

	static const std::string state_node_name;

	/* `sendish`: the IO belongs to a send or insert, not to a route */
	IO (Session&, std::string const& name, Direction, DataType default_type = DataType::AUDIO, bool sendish = false);
	IO (Session&, XMLNode const&, DataType default_type = DataType::AUDIO, bool sendish = false);
	~IO ();

	Direction direction () const { return _direction; }
	DataType default_type () const { return _default_type; }
	void set_default_type (DataType t) { _default_type = t; }

	/* renames the IO and its ports ("<new>/audio_in 1"); the name is made legal first */
	bool set_name (std::string const& str) override;
	/* the prefix of the ports' pretty names ("<prefix> In 1" ...) */
	std::string pretty_name () const { return _pretty_name_prefix; }
	void set_pretty_name (std::string const& str);

	/* an inactive IO passes nothing (its owner is inactive) */
	bool active () const { return _active; }
	void set_active (bool yn) { _active = yn; }

	/* Ports */
	PortSet const& ports () const { return _ports; }
	ChanCount n_ports () const { return _ports.count (); }
	std::shared_ptr<AudioPort> audio (uint32_t n) const { return _ports.nth_audio_port (n); }
	std::shared_ptr<MidiPort> midi (uint32_t n) const { return _ports.nth_midi_port (n); }
	std::shared_ptr<Port> nth (uint32_t n) const { return _ports.port (n); }
	std::shared_ptr<Port> port_by_name (std::string const&) const;
	bool has_port (std::shared_ptr<Port>) const;
	/* audio and MIDI ports only */
	bool can_add_port (DataType) const;

	/* Returns 0 on success. src is who asked (echoed in the change signal).
	 * add_port (of the default type for NIL) and remove_port are refused (-1) when a
	 * handler of PortCountChanging refuses the new count; ensure_io makes the counts
	 * exactly `cnt` (with `clear`, every connection goes), the ports that go leave
	 * the backend only after the process thread was given the new set */
	int add_port (std::string const& connect_to, void* src, DataType type = DataType::NIL);
	int remove_port (std::shared_ptr<Port>, void* src);
	int ensure_io (ChanCount cnt, bool clear, void* src);

	/* one of our ports to another port by name: -1 for a port not ours; announced as
	 * ConnectionsChanged and the session becomes dirty. An empty name disconnects all. */
	int connect (std::shared_ptr<Port> our_port, std::string const& other_port, void* src);
	int disconnect (std::shared_ptr<Port> our_port, std::string const& other_port, void* src);
	int disconnect (void* src);
	/* every port's connections undone, no change told (a close) */
	void disconnect_ports ();
	/* Unregisters every port (the IO is going away with its owner). */
	void drop_ports ();
	/* whether any port has a connection (to the other IO's ports, or to that port) */
	bool connected () const;
	bool connected_to (std::shared_ptr<const IO>) const;
	bool connected_to (std::string const& port_name) const;
	bool physically_connected () const;

	/* channel by channel to a bundle's ports (exclusive: the old connections go first) */
	int connect_ports_to_bundle (std::shared_ptr<Bundle>, bool exclusive, void* src, bool allow_partial = false);
	int disconnect_ports_from_bundle (std::shared_ptr<Bundle>, void* src);
	/* the IO's own ports as a bundle, for the routing grid */
	std::shared_ptr<Bundle> bundle ();

	/* the largest latency of what the ports connect to (playback for outputs) */
	samplecnt_t latency () const;
	samplecnt_t signal_latency () const override { return 0; }
	samplecnt_t connected_latency (bool for_playback) const;
	void set_private_port_latencies (samplecnt_t value, bool playback);
	void set_public_port_latencies (samplecnt_t value, bool playback) const;

	/* Process thread.
	 * collect_input copies the ports' data of this cycle into `bufs` (from `offset`),
	 * copy_to_outputs the other way; as many channels as both have */
	void collect_input (BufferSet& bufs, pframes_t nframes, ChanCount offset = ChanCount ());
	void copy_to_outputs (BufferSet& bufs, DataType type, pframes_t nframes, samplecnt_t offset);
	/* Points the first audio buffers of `view` at the audio ports' own buffers of this
	 * cycle (as many as it has); returns the number of audio ports. */
	uint32_t audio_port_buffers (BufferSet& view, pframes_t nframes);
	void silence (samplecnt_t nframes);
	/* Process thread: every port an audio input the backend knows to be silent
	 * for `nframes` (AudioPort::silent_input); false with a MIDI port or none */
	bool inputs_silent (pframes_t nframes) const;

	/* the "IO" node: name, direction, default type and each port with its connections */
	XMLNode& get_state () const override;
	int set_state (XMLNode const&, int version) override;
	static std::string name_from_state (XMLNode const&);
	static void set_name_in_state (XMLNode&, std::string const&);
	/* Connections saved in a state node are made again once all ports exist. */
	int create_ports (XMLNode const&, int version);
	int make_connections (XMLNode const&, int version, bool in);
	/* For a state that lost some of its ports (made again since): each port takes the
	 * connections of the port node of its own name, none when there is none, and makes
	 * them (make_connections goes by the nodes' order, which the loss shifted). */
	void take_connections_by_name (XMLNode const&);

	/* (what changed, who asked) */
	ZELT::Signal<void (IOChange, void*)> changed;
	ZELT::Signal<void (ChanCount)> PortCountChanged;
	ZELT::Signal<void (std::shared_ptr<Port>, std::shared_ptr<Port>, bool)> ConnectionsChanged;
	/* Before the count changes: handlers may refuse (return true). */
	ZELT::Signal<bool (ChanCount)> PortCountChanging;
	static ZELT::Signal<void (ChanCount)> PortCountChangedStatic;

	static bool connecting_legal;
	static ZELT::Signal<int ()> ConnectingLegal;

private:
	std::string build_legal_port_name (DataType type);
	std::shared_ptr<Port> add_new_port (DataType type);
	int32_t find_port_hole (char const* base);
	void setup_bundle ();
	/* after the ports were added or removed: the bundle, the signals, the session's dirty flag */
	void ports_changed (ChanCount const& before, void* src);
	void reestablish_port_subscriptions ();
	void port_connected_or_disconnected (std::weak_ptr<Port>, std::string, std::weak_ptr<Port>, std::string, bool);

	Direction _direction;
	DataType _default_type;
	bool _sendish;
	bool _active;
	std::string _pretty_name_prefix;
	PortSet _ports;
	mutable std::recursive_mutex _io_lock;
	/* The ports as the process thread sees them, read without locking: the counts and
	 * the raw pointers together at the front (a cycle reads one cache line of it), then
	 * the set that keeps the ports alive. Replaced (under _io_lock) whenever the ports
	 * change; the old one, and with it the last reference to a removed port, is released
	 * off the process thread once no cycle can see it (PortManager::retire). Never null. */
	struct alignas (64) ProcessPorts {
		explicit ProcessPorts (PortSet const&);
		ProcessPorts (ProcessPorts const&) = delete;
		ProcessPorts& operator= (ProcessPorts const&) = delete;
		size_t num_ports (DataType t) const { return _n[(uint32_t) t]; }
		Port* raw_port (DataType t, size_t i) const { return _raw[_first[(uint32_t) t] + i]; }

	private:
		static const uint32_t inline_ports = 5;
		uint32_t _n[DataType::num_types];
		uint32_t _first[DataType::num_types];
		Port* const* _raw;
		Port* _inline[inline_ports];
		std::vector<Port*> _more;
		PortSet _held;
	};
	std::atomic<ProcessPorts const*> _process_ports;
	void publish_process_ports ();
	std::shared_ptr<Bundle> _bundle;
	ZELT::ScopedConnectionList _port_connections;
	std::unique_ptr<XMLNode> _pending_state;
};

} /* namespace VELMOR */
