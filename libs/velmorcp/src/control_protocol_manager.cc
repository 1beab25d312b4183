/*
 * Keeps one info record for each registered protocol and starts or stops the protocol objects as
 * sessions come and go. A record holds the user's wish (requested, device), the last known state
 * and, while it runs, the protocol itself. instantiate and teardown do the starting and stopping
 * for the other methods; the records and running protocols belong to the manager until
 * drop_protocols deletes them. A protocol is built on a session, so it must be gone before that
 * session is.
 */
#include "velmorcp/control_protocol_manager.h"

#include "zelt/xml.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"

#include "velmorcp/control_protocol.h"

using namespace VELMOR;

// get_state writes this name and both set_state and register_protocol look for it, so changing it
// would orphan saved settings.
const char* ControlProtocolManager::state_node_name = "ControlProtocols";

ControlProtocolInfo::~ControlProtocolInfo ()
{
}

std::map<std::string, std::vector<std::string>>
ControlProtocolInfo::available_devices () const
{
	if (descriptor && descriptor->devices) {
		return descriptor->devices ();
	}
	std::map<std::string, std::vector<std::string>> m;
	// Indexing creates the entry: a protocol that cannot list devices gives one group, its own
	// name, with an empty list.
	m[name];
	return m;
}

ControlProtocolManager&
ControlProtocolManager::instance ()
{
	static ControlProtocolManager m;
	return m;
}

ControlProtocolManager::ControlProtocolManager ()
{
}

ControlProtocolManager::~ControlProtocolManager ()
{
	drop_protocols ();
}

bool
ControlProtocolManager::register_protocol (ControlProtocolDescriptor const& d)
{
	// An id must be unique, since info_by_id and the saved settings find a protocol by it alone.
	if (d.id.empty () || !d.initialize || info_by_id (d.id)) {
		return false;
	}
	if (d.probe && !d.probe ()) {
		return false;
	}
	ControlProtocolInfo* i = new ControlProtocolInfo;
	i->descriptor.reset (new ControlProtocolDescriptor (d));
	i->name = d.name.empty () ? d.id : d.name;
	// The record must be in the list before instantiate runs, because a protocol may look up its
	// own record while it is being activated, as the generic MIDI one does for its device.
	_infos.push_back (i);
	/* what the user had: asked for, on which device, with what state */
	if (Config) {
		if (XMLNode* node = Config->extra_xml (state_node_name)) {
			for (XMLNode const* c : node->children ("Protocol")) {
				std::string id;
				if (!c->get_property ("id", id) || id != d.id) {
					continue;
				}
				c->get_property ("active", i->requested);
				c->get_property ("device", i->device);
				if (!c->children ().empty ()) {
					i->state.reset (new XMLNode (*c->children ().front ()));
				}
			}
		}
	}
	// Without a session the wish is only noted, and set_session starts the protocol later.
	if (i->requested && _session) {
		if ((i->protocol = instantiate (*i))) {
			ProtocolStatusChange (i);
		}
	}
	return true;
}

void
ControlProtocolManager::save_to_config () const
{
	if (Config) {
		Config->add_extra_xml (get_state ());
	}
}

ControlProtocolInfo*
ControlProtocolManager::info_by_id (std::string const& id) const
{
	for (auto i : _infos) {
		if (i->descriptor && i->descriptor->id == id) {
			return i;
		}
	}
	return nullptr;
}

// Does not store the new protocol in the record; the caller does that and emits the status signal.
// Null means nothing is left running.
ControlProtocol*
ControlProtocolManager::instantiate (ControlProtocolInfo& i)
{
	if (!_session || !i.descriptor || !i.descriptor->initialize) {
		return nullptr;
	}
	ControlProtocol* p = nullptr;
	try {
		p = i.descriptor->initialize (*_session);
	} catch (...) {
		p = nullptr;
	}
	if (!p) {
		return nullptr;
	}
	// The state goes in before activation, so the protocol starts up with its settings already in
	// place.
	if (i.state) {
		p->set_state (*i.state, 0);
	}
	if (p->set_active (true) != 0) {
		delete p;
		return nullptr;
	}
	return p;
}

void
ControlProtocolManager::teardown (ControlProtocolInfo& i, bool keep_request)
{
	if (!i.protocol) {
		// Nothing runs, so a wish can be kept or dropped here but not created.
		i.requested = keep_request && i.requested;
		return;
	}
	ControlProtocol* p = i.protocol;
	/* its state is kept for the next start */
	i.state.reset (&p->get_state ());
	p->tear_down_gui ();
	// The record is cleared before the delete and the signal comes last, so a listener finds no
	// pointer to the dead protocol.
	p->set_active (false);
	i.protocol = nullptr;
	i.requested = keep_request;
	delete p;
	ProtocolStatusChange (&i);
}

int
ControlProtocolManager::activate (ControlProtocolInfo& i, std::string const& device)
{
	if (i.protocol) {
		if (i.device == device) {
			return 0;
		}
		// A change of device is a restart: teardown stores the state and instantiate hands it to
		// the new object.
		teardown (i, true);
	}
	// Must be set before instantiate, since the protocol may read the device from the record while
	// starting.
	i.device = device;
	if (!_session) {
		return -1;
	}
	ControlProtocol* p = instantiate (i);
	if (!p) {
		i.requested = false;
		return -1;
	}
	i.protocol = p;
	i.requested = true;
	save_to_config ();
	ProtocolStatusChange (&i);
	return 0;
}

int
ControlProtocolManager::deactivate (ControlProtocolInfo& i)
{
	if (!i.protocol) {
		i.requested = false;
		// The wish is dropped even so; -1 only tells that nothing was running.
		return -1;
	}
	teardown (i, false);
	save_to_config ();
	return 0;
}

void
ControlProtocolManager::set_session (Session* s)
{
	if (s == _session) {
		return;
	}
	_session_going.disconnect ();
	bool stopped = false;
	for (auto i : _infos) {
		stopped = stopped || i->protocol;
		teardown (*i, true);
	}
	/* what the stopped surfaces kept is remembered */
	if (stopped) {
		// Saved while the old session's protocols are already stopped; keeping requested true
		// makes get_state still write them as active.
		save_to_config ();
	}
	_session = s;
	if (!_session) {
		return;
	}
	/* the session is going: its protocols stop with it, still asked for */
	_session->DropReferences.connect_same_thread (_session_going, [this] { set_session (nullptr); });
	for (auto i : _infos) {
		if (!i->requested) {
			continue;
		}
		// A failed start leaves requested set, so the next session tries again.
		ControlProtocol* p = instantiate (*i);
		if (p) {
			i->protocol = p;
			ProtocolStatusChange (i);
		}
	}
}

void
ControlProtocolManager::stripable_selection_changed (std::vector<std::weak_ptr<Stripable>> const& sel)
{
	for (auto i : _infos) {
		if (i->protocol) {
			i->protocol->stripable_selection_changed (sel);
		}
	}
}

std::list<std::shared_ptr<Bundle>>
ControlProtocolManager::bundles ()
{
	std::list<std::shared_ptr<Bundle>> all;
	for (auto i : _infos) {
		if (i->protocol) {
			std::list<std::shared_ptr<Bundle>> b = i->protocol->bundles ();
			// splice moves the list nodes over and leaves b empty, without copying the pointers.
			all.splice (all.end (), b);
		}
	}
	return all;
}

void
ControlProtocolManager::tear_down_guis ()
{
	for (auto i : _infos) {
		if (i->protocol && i->protocol->has_editor ()) {
			i->protocol->tear_down_gui ();
		}
	}
}

XMLNode&
ControlProtocolManager::get_state () const
{
	XMLNode* node = new XMLNode (state_node_name);
	for (auto i : _infos) {
		if (!i->descriptor) {
			continue;
		}
		XMLNode* c = node->add_child ("Protocol");
		c->set_property ("id", i->descriptor->id);
		c->set_property ("name", i->name);
		// A protocol that is wanted but not running, for lack of a session, is saved as active
		// too, so it comes back on the next start.
		c->set_property ("active", i->protocol != nullptr || i->requested);
		c->set_property ("device", i->device);
		if (i->protocol) {
			// A running protocol gives its current state, and the new node is handed to the tree;
			// otherwise the state kept by the last teardown is copied.
			c->add_child_nocopy (i->protocol->get_state ());
		} else if (i->state) {
			c->add_child_copy (*i->state);
		}
	}
	return *node;
}

int
ControlProtocolManager::set_state (XMLNode const& node, int version)
{
	if (node.name () != state_node_name) {
		return -1;
	}
	for (XMLNode const* c : node.children ("Protocol")) {
		std::string id;
		if (!c->get_property ("id", id)) {
			continue;
		}
		/* protocols no longer known here are left out */
		ControlProtocolInfo* i = info_by_id (id);
		if (!i) {
			continue;
		}
		bool active = false;
		c->get_property ("active", active);
		c->get_property ("device", i->device);
		if (!c->children ().empty ()) {
			i->state.reset (new XMLNode (*c->children ().front ()));
		}
		// A saved "active" starts a stopped protocol, or just notes the wish without a session; a
		// saved "inactive" stops a running one or clears the wish.
		if (active && !i->protocol) {
			i->requested = true;
			if (_session) {
				ControlProtocol* p = instantiate (*i);
				if (p) {
					i->protocol = p;
					ProtocolStatusChange (i);
				}
			}
		} else if (!active && i->protocol) {
			teardown (*i, false);
		} else if (!active) {
			i->requested = false;
		}
		// This reaches protocols that were already running. One just started got the state from
		// instantiate with version 0 and now gets it again with the real version.
		if (i->protocol && i->state) {
			i->protocol->set_state (*i->state, version);
		}
	}
	return 0;
}

void
ControlProtocolManager::drop_protocols ()
{
	_session_going.disconnect ();
	for (auto i : _infos) {
		if (i->protocol) {
			// The pointer is cleared before the protocol is stopped and deleted, so the record
			// does not point at an object on its way out.
			ControlProtocol* p = i->protocol;
			i->protocol = nullptr;
			p->set_active (false);
			delete p;
		}
		delete i;
	}
	_infos.clear ();
	_session = nullptr;
}
