/*
 * Holds what the kinds of transport master share: making one by type or from saved XML, its input
 * port, its settings and the last position it heard. That position sits in _current with its
 * engine time and speed, and speed_and_position () runs it forward to the time asked about.
 * Setters emit PropertyChanged for a new value, which makes the manager save, while set_state ()
 * stores without emitting. A reset asked for by request_reset () waits in a flag word until
 * reset_if_requested () takes it.
 */
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "zelt/enumwriter.h"
#include "zelt/xml.h"
#include "temporal/timecode.h"
#include "temporal/types.h"

#include "velmor/backend/audioengine.h"
#include "velmor/backend/port.h"
#include "velmor/session/session_object.h"
#include "velmor/transport/transport_master.h"
#include "velmor/transport/engine_transport_master.h"
#include "velmor/transport/ltc_transport_master.h"
#include "velmor/transport/midi_clock_transport_master.h"
#include "velmor/transport/mtc_transport_master.h"

using namespace VELMOR;

namespace VELMOR {
namespace Properties {
	ZELT::PropertyDescriptor<bool> fr2997 ("fr2997");
	ZELT::PropertyDescriptor<bool> sclock_synced ("sclock-synced");
	ZELT::PropertyDescriptor<bool> collect ("collect");
	ZELT::PropertyDescriptor<bool> connected ("connected");
	ZELT::PropertyDescriptor<TransportRequestType> allowed_transport_requests ("allowed-transport-requests");
}
}

const std::string TransportMaster::state_node_name = "TransportMaster";

void
TransportMaster::SafeTime::update (samplepos_t pos, samplepos_t when, double spd)
{
	// guard1 goes up before the values change and guard2 after, so the two differ while an update
	// is under way. There may be one writer only: two at once could end with equal guards over
	// mixed values.
	guard1.fetch_add (1);
	position.store (pos, std::memory_order_relaxed);
	timestamp.store (when, std::memory_order_relaxed);
	speed.store (spd, std::memory_order_relaxed);
	guard2.fetch_add (1);
}

void
TransportMaster::SafeTime::read (samplepos_t& pos, samplepos_t& when, double& spd) const
{
	uint32_t g2, g1;
	int tries = 0;
	do {
		// The guards are read in the opposite order to the writing. An update that starts in
		// between leaves guard1 ahead, say 5 against 4, and the values are read again. After 1000
		// unequal tries the last values read are returned as they are, so the loop always ends.
		g2 = guard2.load ();
		pos = position.load (std::memory_order_relaxed);
		when = timestamp.load (std::memory_order_relaxed);
		spd = speed.load (std::memory_order_relaxed);
		g1 = guard1.load ();
	} while (g1 != g2 && ++tries < 1000);
}

void
TransportMaster::SafeTime::reset ()
{
	update (0, 0, 0);
}

TransportMaster::TransportMaster (SyncSource t, std::string const& name)
	: _type (t)
	, _name (name)
	, _removeable (false)
	, _sclock_synced (false)
	, _collect (true)
	, _request_mask (TR_StartStop | TR_Speed | TR_Locate)
	, _current_delta (0)
{
}

TransportMaster::~TransportMaster ()
{
	unregister_port ();
}

std::shared_ptr<TransportMaster>
TransportMaster::factory (SyncSource type, std::string const& name, bool removeable)
{
	std::shared_ptr<TransportMaster> tm;
	switch (type) {
	case MTC:
		tm.reset (new MTC_TransportMaster (name));
		break;
	case LTC:
		tm.reset (new LTC_TransportMaster (name));
		break;
	case MIDIClock:
		tm.reset (new MIDIClock_TransportMaster (name));
		break;
	case Engine:
		tm.reset (new Engine_TransportMaster (name));
		break;
	}
	if (tm) {
		tm->set_removeable (removeable);
	}
	return tm;
}

std::shared_ptr<TransportMaster>
TransportMaster::factory (XMLNode const& node)
{
	if (node.name () != state_node_name) {
		return nullptr;
	}
	std::string name, type_str;
	if (!node.get_property ("name", name) || name.empty () || !node.get_property ("type", type_str)) {
		return nullptr;
	}
	SyncSource type;
	// An exception from the enum lookup becomes null, so a type text that cannot be read costs one
	// master and not the whole list: the manager skips a null.
	try {
		type = (SyncSource) ZELT::EnumWriter::instance ().read (typeid (SyncSource).name (), type_str);
	} catch (...) {
		return nullptr;
	}
	bool removeable = false;
	node.get_property ("removeable", removeable);
	std::shared_ptr<TransportMaster> tm = factory (type, name, removeable);
	if (tm) {
		// set_state () does not read the name, type or removeable flag, which is why they went
		// through factory () first. The port is still to be made by the caller.
		tm->set_state (node, ZELT::Stateful::current_state_version);
	}
	return tm;
}

std::string
TransportMaster::name () const
{
	return _name;
}

void
TransportMaster::set_name (std::string const& str)
{
	if (str == _name || str.empty ()) {
		return;
	}
	_name = str;
	PropertyChanged (ZELT::PropertyChange (Properties::name));
}

std::string
TransportMaster::type_name (SyncSource t, bool sh)
{
	switch (t) {
	case Engine:
		return sh ? "JACK" : "JACK Transport";
	case MTC:
		return "MTC";
	case MIDIClock:
		return "MIDI Clock";
	case LTC:
		return "LTC";
	}
	return "?";
}

std::string
TransportMaster::display_name (bool sh) const
{
	return type_name (_type, sh);
}

bool
TransportMaster::speed_and_position (double& speed, samplepos_t& position, samplepos_t& last_position, samplepos_t& when, samplepos_t now)
{
	// The outputs are not written on this path, so a caller may use them only after true.
	if (!locked ()) {
		return false;
	}
	double spd;
	_current.read (last_position, when, spd);
	speed = spd;
	// Position 48000 heard at engine time 1000 with speed 0.5 gives, at 1480, 48000 + 480 * 0.5 =
	// 48240. A negative speed runs the position backwards.
	position = last_position + (samplepos_t) llrint ((double) (now - when) * spd);
	return true;
}

std::string
TransportMaster::position_string () const
{
	samplepos_t pos, when;
	double spd;
	_current.read (pos, when, spd);
	return Timecode::timecode_format_sampletime (pos, engine_rate (), 30.0, false);
}

std::string
TransportMaster::delta_string () const
{
	char buf[64];
	// The sign is always printed and the number is padded to seven places, so 120 becomes three
	// spaces and +120.
	snprintf (buf, sizeof (buf), "\u0394%+7" PRId64 "sm", (int64_t) _current_delta.load ());
	return buf;
}

bool
TransportMaster::stale_last_message (std::string& position_text, samplepos_t& last_time) const
{
	samplepos_t pos, when;
	double spd;
	_current.read (pos, when, spd);
	// The time is 0 until a message is stored and again after SafeTime::reset (). In both cases
	// the caller's note is left alone, so a position noted earlier is still reported as stale.
	if (when != 0 && when != last_time) {
		last_time = when;
		position_text = position_string ();
	}
	return last_time != 0;
}

void
TransportMaster::set_sample_clock_synced (bool yn)
{
	if (yn == _sclock_synced) {
		return;
	}
	_sclock_synced = yn;
	PropertyChanged (ZELT::PropertyChange (Properties::sclock_synced));
}

void
TransportMaster::request_reset (bool with_position)
{
	// Bit 1 asks for the reset and bit 2 for dropping the position, so requests combine: 1 from
	// one thread and 3 from another leave 3.
	_reset_request.fetch_or (with_position ? 3 : 1);
}

void
TransportMaster::reset_if_requested ()
{
	// Taking and clearing the flags in one step keeps a request that arrives during the reset
	// below for the next call.
	const int asked = _reset_request.exchange (0);
	if (asked) {
		reset (asked & 2);
	}
}

void
TransportMaster::set_collect (bool yn)
{
	if (yn == _collect) {
		return;
	}
	_collect = yn;
	if (!yn) {
		/* asked from the user's thread, while a cycle may be reading the input */
		request_reset (false);
	}
	PropertyChanged (ZELT::PropertyChange (Properties::collect));
}

void
TransportMaster::set_request_mask (TransportRequestType t)
{
	if ((int) t == _request_mask) {
		return;
	}
	_request_mask = t;
	PropertyChanged (ZELT::PropertyChange (Properties::allowed_transport_requests));
}

double
TransportMaster::engine_rate ()
{
	return (double) Temporal::most_recent_engine_sample_rate ();
}

samplecnt_t
TransportMaster::input_latency () const
{
	if (!_port) {
		return 0;
	}
	return _port->private_latency_range (false).max;
}

samplepos_t
TransportMaster::timecode_samples (int h, int m, int s, int f, double fps, bool drop)
{
	const Timecode::Time tc (false, h, m, s, f, 0, fps, drop);
	int64_t smp = 0;
	Timecode::timecode_to_sample (tc, smp, false, false, engine_rate (), 0, false, 0);
	return smp;
}

int
TransportMaster::register_input (DataType type)
{
	AudioEngine* e = AudioEngine::instance ();
	if (!e) {
		return -1;
	}
	unregister_port ();
	try {
		_port = e->register_input_port (type, _name + " in", false, (PortFlags) 0);
	} catch (...) {
		_port.reset ();
		return -1;
	}
	if (!_port) {
		return -1;
	}
	std::weak_ptr<Port> wp (_port);
	// The handler holds a bare this, so the connection must end before the object does; the
	// destructor sees to that through unregister_port ().
	_port->ConnectedOrDisconnected.connect_same_thread (_port_connection, [this] (std::weak_ptr<Port>, std::string, std::weak_ptr<Port>, std::string, bool) {
		PropertyChanged (ZELT::PropertyChange (Properties::connected));
	});
	return 0;
}

void
TransportMaster::unregister_port ()
{
	// Cut first, so that a disconnect signalled while the port is being unregistered does not emit
	// PropertyChanged and make the manager save.
	_port_connection.disconnect ();
	if (_port) {
		if (AudioEngine* e = AudioEngine::instance ()) {
			e->unregister_port (_port);
		}
		_port.reset ();
	}
}

void
TransportMaster::connect_port_using_state ()
{
	if (!_port) {
		return;
	}
	for (auto const& c : _saved_connections) {
		_port->connect (c);
	}
}

XMLNode&
TransportMaster::get_state () const
{
	// The node is allocated here and passes to the caller, as in the manager, which hangs it under
	// its own node without a copy.
	XMLNode* node = new XMLNode (state_node_name);
	node->set_property ("name", _name);
	node->set_property ("type", ZELT::EnumWriter::instance ().write (typeid (SyncSource).name (), (int) _type));
	node->set_property ("removeable", _removeable);
	node->set_property ("collect", _collect.load ());
	node->set_property ("sclock-synced", _sclock_synced.load ());
	node->set_property ("request-mask", _request_mask.load ());
	std::vector<std::string> conns;
	if (_port) {
		_port->get_connections (conns);
		if (conns.empty ()) {
			/* while the engine is stopped the port still knows what it was connected to */
			for (auto const& c : _port->remembered_connections ()) {
				conns.push_back (c);
			}
		}
	} else {
		// Without a port, the connections read by set_state () are written out again, so saving
		// before the port is made does not lose them.
		conns = _saved_connections;
	}
	for (auto const& c : conns) {
		XMLNode* cn = node->add_child ("Connection");
		cn->set_property ("other", c);
	}
	return *node;
}

int
TransportMaster::set_state (XMLNode const& node, int)
{
	bool b;
	if (node.get_property ("collect", b)) {
		_collect = b;
	}
	if (node.get_property ("sclock-synced", b)) {
		_sclock_synced = b;
	}
	int mask;
	if (node.get_property ("request-mask", mask)) {
		_request_mask = mask & (TR_StartStop | TR_Speed | TR_Locate);
	}
	// The list is replaced, so a node without Connection children empties it. The settings above
	// keep their value when their property is missing. Connecting is left to
	// connect_port_using_state (), once there is a port.
	_saved_connections.clear ();
	for (auto c : node.children ()) {
		std::string other;
		if (c->name () == "Connection" && c->get_property ("other", other) && !other.empty ()) {
			_saved_connections.push_back (other);
		}
	}
	return 0;
}
