/*
 * Gives a chain step its default channel handling, its link to an owning object and its saved
 * form. The setters for configuration and visibility store the new value before they emit a
 * signal, so a listener reads the current state. state builds the node that set_state reads back,
 * and set_state switches through the virtual activate and deactivate, so overrides take part in
 * loading.
 */
#include "velmor/process/processor.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

using namespace VELMOR;

const std::string Processor::state_node_name = "Processor";

Processor::Processor (Session& s, std::string const& name, Temporal::TimeDomain)
	: SessionObject (s, name)
	, Automatable (s)
	, _pending_active (false)
	, _configured (false)
	, _display_to_user (true)
	, _owner (nullptr)
{
}

Processor::~Processor ()
{
}

void
Processor::set_display_to_user (bool yn)
{
	if (yn != _display_to_user) {
		_display_to_user = yn;
		DisplayToUserChanged ();
	}
}

bool
Processor::can_support_io_configuration (ChanCount const& in, ChanCount& out)
{
	out = in;
	return true;
}

bool
Processor::configure_io (ChanCount in, ChanCount out)
{
	// Compared before the fields are overwritten: a second call with the same counts stores them
	// again but emits nothing.
	const bool changed = _configured_input != in || _configured_output != out;
	_configured_input = in;
	_configured_output = out;
	_configured = true;
	if (changed) {
		ConfigurationChanged (in, out);
	}
	return true;
}

void
Processor::set_owner (SessionObject* o)
{
	_owner = o;
}

Route*
Processor::route () const
{
	return dynamic_cast<Route*> (_owner);
}

void
Processor::unsettle_route () const
{
	// A processor may be held by another processor, so this climbs from owner to owner until it
	// meets a route. It ends without effect at a null owner or at an object that is neither.
	for (SessionObject* o = _owner; o;) {
		if (Route* r = dynamic_cast<Route*> (o)) {
			r->unsettle ();
			return;
		}
		Processor const* p = dynamic_cast<Processor const*> (o);
		o = p ? p->owner () : nullptr;
	}
}

XMLNode&
Processor::state () const
{
	XMLNode* node = new XMLNode (state_node_name);
	node->set_property ("id", id ().to_s ());
	node->set_property ("name", name ());
	node->set_property ("active", (bool) _pending_active);
	node->set_property ("user-latency", user_latency ());
	node->set_property ("use-user-latency", (bool) _use_user_latency);
	// The node is ours to place: deleted when it has no children, otherwise handed to the parent
	// without a copy.
	XMLNode& auto_state = get_automation_xml_state ();
	if (auto_state.children ().empty ()) {
		delete &auto_state;
	} else {
		node->add_child_nocopy (auto_state);
	}
	for (auto const& i : controls ()) {
		node->add_child_nocopy (i.second->get_state ());
	}
	return *node;
}

XMLNode&
Processor::get_state () const
{
	return state ();
}

int
Processor::set_state (XMLNode const& node, int version)
{
	set_id (node);
	std::string n;
	/* (a state copied onto another processor may keep that one's name) */
	bool ignore_name = false;
	node.get_property ("ignore-name", ignore_name);
	if (!ignore_name && node.get_property ("name", n)) {
		set_name (n);
	}
	bool yn;
	if (node.get_property ("use-user-latency", yn) && yn) {
		samplecnt_t l = 0;
		node.get_property ("user-latency", l);
		_use_user_latency = true;
		_user_latency = l;
	}
	for (auto c : node.children ()) {
		if (c->name () == "Controllable") {
			std::string pname;
			if (!c->get_property ("parameter", pname)) continue;
			AutomationType t = automation_type_from_symbol (pname);
			auto ac = automation_control (Noktal::Parameter (t));
			if (ac) {
				ac->set_state (*c, version);
			}
		} else if (c->name () == "Automation") {
			set_automation_xml_state (*c, Noktal::Parameter ());
		}
	}
	// Done last, so activate finds the controls already restored, and only on a real change, so
	// ActiveChanged stays quiet otherwise.
	if (node.get_property ("active", yn)) {
		if (yn) {
			if (!_pending_active) activate ();
		} else if (_pending_active) {
			deactivate ();
		}
	}
	return 0;
}
