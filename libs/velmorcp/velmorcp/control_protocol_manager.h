#pragma once

/* The control-surface protocols the program knows, which of them run, on
 * which device, and what each keeps between runs. Surfaces make themselves
 * known by registering a descriptor; the manager starts and stops them
 * (a protocol runs only with a session: one asked for without a session
 * starts when the next session is set), announces every change of a
 * protocol's status, and hands them the editor's selection. Its state (the
 * protocols asked for, their devices and their own state) lives in the
 * engine's configuration under "ControlProtocols". GUI thread, except
 * where a member says otherwise. */

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zelt/signals.h"

class XMLNode;

namespace VELMOR {

class Bundle;
class ControlProtocol;
class Session;
class Stripable;

struct ControlProtocolDescriptor {
	std::string name; /* what the preferences show */
	std::string id;   /* what the configuration keeps (stable) */
	/* whether it can run here at all (null: always) */
	std::function<bool ()> probe;
	/* makes the protocol for a session (null when it cannot) */
	std::function<ControlProtocol* (Session&)> initialize;
	/* the devices it can drive: group name -> device names (an empty list:
	 * the group itself is the device); null: one device, its name */
	std::function<std::map<std::string, std::vector<std::string>> ()> devices;
};

struct ControlProtocolInfo {
	std::shared_ptr<ControlProtocolDescriptor> descriptor;
	/* the running protocol, null while stopped */
	ControlProtocol* protocol = nullptr;
	std::string name;
	/* the device it was last started on */
	std::string device;
	/* asked to run (it starts with the next session when there is none) */
	bool requested = false;
	/* what it kept when it last stopped or was loaded */
	std::unique_ptr<XMLNode> state;

	std::map<std::string, std::vector<std::string>> available_devices () const;
	~ControlProtocolInfo ();
};

class ControlProtocolManager
{
public:
	static ControlProtocolManager& instance ();

	/* Makes a protocol known (a descriptor with an id already known replaces
	 * nothing and is refused: false). One that does not probe is left out. */
	bool register_protocol (ControlProtocolDescriptor const&);

	/* The records, in the order the protocols were made known. */
	std::list<ControlProtocolInfo*> const& control_protocol_info () const { return _infos; }
	ControlProtocolInfo* info_by_id (std::string const&) const;

	/* Starts the protocol on a device (0), or says it could not (non-zero:
	 * no session, no instance could be made, or the protocol refused). A
	 * protocol already running on another device is restarted there. */
	int activate (ControlProtocolInfo&, std::string const& device);
	/* Stops it (0), keeping its state; non-zero when it was not running. */
	int deactivate (ControlProtocolInfo&);
	/* a record whose protocol started or stopped (emitted in the GUI thread) */
	ZELT::Signal<void (ControlProtocolInfo*)> ProtocolStatusChange;

	/* The session the protocols drive: they are stopped with the old one
	 * (keeping their request) and the requested ones start with the new. */
	void set_session (Session*);
	Session* session () const { return _session; }

	/* What the running protocols share with the program */
	void stripable_selection_changed (std::vector<std::weak_ptr<Stripable>> const&);
	std::list<std::shared_ptr<Bundle>> bundles ();
	/* the program's windows close: every running protocol's settings GUI goes */
	void tear_down_guis ();

	XMLNode& get_state () const;
	int set_state (XMLNode const&, int version);
	static const char* state_node_name;

	/* Stops and forgets every protocol (the end of the program). */
	void drop_protocols ();

private:
	ControlProtocolManager ();
	~ControlProtocolManager ();
	ControlProtocol* instantiate (ControlProtocolInfo&);
	void teardown (ControlProtocolInfo&, bool keep_request);
	void save_to_config () const;

	std::list<ControlProtocolInfo*> _infos;
	Session* _session = nullptr;
	ZELT::ScopedConnection _session_going;
};

} /* namespace VELMOR */
