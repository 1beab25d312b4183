#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "zelt/signals.h"
#include "zelt/xml.h"

#include "velmor/process/chan_count.h"
#include "velmor/process/data_type.h"

namespace VELMOR {

class AudioEngine;

/* A named channel of a bundle: its type and the ports that carry it. */
struct BundleChannel {
	BundleChannel () {}
	BundleChannel (std::string n, DataType t) : name (n), type (t) {}
	BundleChannel (std::string n, DataType t, std::vector<std::string> const& p) : name (n), type (t), ports (p) {}
	bool operator== (BundleChannel const& o) const { return name == o.name && type == o.type && ports == o.ports; }
	std::string name;
	DataType type;
	std::vector<std::string> ports;
};

/* A named group of channels, each a list of ports (for the routing grid).
 * Shared by its owner (an IO, the session's bundle list) and the routing grid;
 * its channels are under a lock, so any thread may read them. Changes are
 * announced through Changed in the thread that made them (held while suspended). */
class Bundle : public std::enable_shared_from_this<Bundle>
{
public:
	/* what changed, as bits */
	enum Change {
		NameChanged = 0x1,
		ConfigurationChanged = 0x2,
		PortsChanged = 0x4,
		TypeChanged = 0x8,
		DirectionChanged = 0x10
	};

	typedef std::vector<std::string> PortList;

	/* `input`: its ports receive (they are inputs); a copy shares nothing with the other */
	Bundle (bool input = true);
	Bundle (std::string const& name, bool input = true);
	Bundle (std::shared_ptr<Bundle>);
	virtual ~Bundle () {}

	std::string name () const { return _name; }
	void set_name (std::string const&);

	/* the channels by type; n_total all of them */
	ChanCount nchannels () const;
	uint32_t n_total () const;
	/* channel c's name, type and ports (empty for a channel past the end) */
	std::string channel_name (uint32_t) const;
	void set_channel_name (uint32_t, std::string const&);
	DataType channel_type (uint32_t) const;
	PortList const& channel_ports (uint32_t) const;

	/* editing the channels and their ports; each announces what changed */
	void add_channel (std::string const& name, DataType, std::string const& port = "");
	void add_channel (std::string const& name, DataType, PortList const&);
	void add_channels_from_bundle (std::shared_ptr<Bundle>);
	void remove_channel (uint32_t);
	void remove_channels ();
	void add_port_to_channel (uint32_t, std::string const& port);
	void set_port (uint32_t, std::string const& port);
	void remove_port_from_channel (uint32_t, std::string const& port);
	void remove_ports_from_channels ();
	void remove_ports_from_channel (uint32_t);
	bool port_attached_to_channel (uint32_t, std::string const& port) const;
	/* some channel carries the port (alone: a channel has it as its only port) */
	bool offers_port (std::string const&) const;
	bool offers_port_alone (std::string const&) const;

	/* channel i of this bundle to channel i of the other, every port with every port;
	 * nothing when the counts differ, unless `allow_partial` */
	void connect (std::shared_ptr<Bundle>, AudioEngine&, bool allow_partial = false);
	void disconnect (std::shared_ptr<Bundle>, AudioEngine&);
	/* every channel connected to its counterpart (of that type) in a bundle of the
	 * other direction with as many channels; `exclusive`: to nothing else */
	bool connected_to (std::shared_ptr<Bundle>, AudioEngine&, DataType type = DataType::NIL, bool exclusive = false);
	bool connected_to_anything (AudioEngine&);
	bool has_same_ports (std::shared_ptr<Bundle>) const;

	void set_ports_are_inputs () { _ports_are_inputs = true; Changed (DirectionChanged); }
	void set_ports_are_outputs () { _ports_are_inputs = false; Changed (DirectionChanged); }
	bool ports_are_inputs () const { return _ports_are_inputs; }
	bool ports_are_outputs () const { return !_ports_are_inputs; }

	/* channel index across types <-> index within its type */
	uint32_t type_channel_to_overall (DataType, uint32_t) const;
	uint32_t overall_channel_to_type (DataType, uint32_t) const;

	/* while suspended, changes are gathered and announced once on resume */
	void suspend_signals ();
	void resume_signals ();

	/* the same name, direction and channels with the same ports */
	bool operator== (Bundle const& o) const;

	ZELT::Signal<void (Change)> Changed;

protected:
	mutable std::mutex _channel_lock;
	std::vector<BundleChannel> _channel;

private:
	void emit_changed (Change);
	std::string _name;
	bool _ports_are_inputs;
	bool _signals_suspended;
	Change _pending_change;
};

/* A bundle the user made in the bundle manager, saved with the session. */
class UserBundle : public Bundle
{
public:
	UserBundle (std::string const&);
	UserBundle (XMLNode const&, bool);
	XMLNode& get_state () const;
	int set_state (XMLNode const&, int);
};

typedef std::vector<std::shared_ptr<Bundle>> BundleList;

} /* namespace VELMOR */
