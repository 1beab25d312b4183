/*
 * Runs a channel's feed to a mix bus under three toggle controls that are saved with it. The
 * enable value becomes the unassigned flag, for which Delivery::target_gain returns zero, so
 * switching off is a fade and not a cut. Pan enable links the panner shell to the route or unlinks
 * it, while the pick-up point only emits PointChanged and leaves the move to whoever listens.
 */
#include "zelt/xml.h"

#include "velmor/mixer/bus_send.h"
#include "velmor/control/automation_control.h"
#include "velmor/mixer/pannable.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

using namespace VELMOR;

namespace {

// Makes a control without an automation list. The name has to stay the same between sessions, as
// set_state finds the control for a saved state by it.
std::shared_ptr<AutomationControl>
toggle_control (Session& s, AutomationType t, char const* name, double initial)
{
	Noktal::Parameter p (t);
	std::shared_ptr<AutomationControl> c (new AutomationControl (s, p, ParameterDescriptor (p), std::shared_ptr<AutomationList> (), name));
	c->set_value_unchecked (initial);
	return c;
}

} // namespace

BusSend::BusSend (Session& s, std::shared_ptr<Pannable> p, std::shared_ptr<MuteMaster> mm, std::shared_ptr<Route> send_from, uint32_t bus_number)
	: InternalSend (s, p, mm, send_from, std::shared_ptr<Route> (), Delivery::Aux, true)
	, _bus_number (bus_number)
{
	/* a fresh send is off, at unity, after the fader and panned with its route */
	_enable_control = toggle_control (s, BusSendEnable, "send-enable", 0);
	_pan_enable_control = toggle_control (s, BusSendPanEnable, "send-pan-enable", 0);
	_point_control = toggle_control (s, BusSendPoint, "send-point", 0);
	add_control (_enable_control);
	add_control (_pan_enable_control);
	add_control (_point_control);
	// Set by hand to match the enable control's initial 0, since its Changed handler is connected
	// only further down.
	set_unassigned (true);
	if (_panshell) {
		_panshell->set_linked_to_route (true);
	}
	char buf[32];
	snprintf (buf, sizeof (buf), "bus send %u", bus_number);
	Processor::set_name (buf);
	_enable_control->Changed.connect_same_thread (_control_connections, [this] (bool, ZELT::Controllable::GroupControlDisposition) {
		set_unassigned (!enabled ());
	});
	_pan_enable_control->Changed.connect_same_thread (_control_connections, [this] (bool, ZELT::Controllable::GroupControlDisposition) { pan_enable_changed (); });
	_point_control->Changed.connect_same_thread (_control_connections, [this] (bool, ZELT::Controllable::GroupControlDisposition) { PointChanged (); });
}

BusSend::~BusSend ()
{
	// The handlers capture this, and the getters hand out shared pointers to the controls, which
	// can therefore outlive the send. Dropping the connections keeps a late change from calling
	// into a destroyed object.
	_control_connections.drop_connections ();
}

std::shared_ptr<AutomationControl>
BusSend::pan_control () const
{
	// Null while the panner shell has no pannable of its own, so callers must test the result.
	if (!_panshell || !_panshell->unlinked_pannable ()) {
		return std::shared_ptr<AutomationControl> ();
	}
	return _panshell->unlinked_pannable ()->pan_azimuth_control;
}

bool
BusSend::enabled () const
{
	return _enable_control->get_value () > 0.5;
}

bool
BusSend::pre_fader_point () const
{
	return _point_control->get_value () > 0.5;
}

void
BusSend::pan_enable_changed ()
{
	if (_panshell) {
		_panshell->set_linked_to_route (_pan_enable_control->get_value () <= 0.5);
	}
}

void
BusSend::set_target (std::shared_ptr<Route> r)
{
	if (r == target_route ()) {
		return;
	}
	use_target (r, false);
	if (r) {
		target_io_changed ();
	}
}

std::string
BusSend::display_name () const
{
	std::shared_ptr<Route> t = target_route ();
	return t ? t->name () : name ();
}

void
BusSend::run (BufferSet& bufs, samplepos_t start, samplepos_t end, double speed, pframes_t nframes, bool result_required)
{
	/* (also followed here: the enable control's value may come from automation) */
	const bool on = enabled ();
	set_unassigned (!on);
	// Both tests are needed: just after switching off the gain is still above zero, and the run
	// has to go on so that it can ramp down. A later cycle finds it at exactly zero and stops
	// here.
	if (!on && _current_gain == GAIN_COEFF_ZERO) {
		/* off and faded out: the mix bus hears nothing from here */
		no_output ();
		return;
	}
	InternalSend::run (bufs, start, end, speed, nframes, result_required);
}

XMLNode&
BusSend::state () const
{
	XMLNode& node = InternalSend::state ();
	node.set_property ("type", std::string ("bus-send"));
	node.set_property ("bus", _bus_number);
	/* (with their ids, which mixer scenes and surfaces find them by) */
	for (auto const& c : { _enable_control, _pan_enable_control, _point_control }) {
		XMLNode* n = node.add_child ("BusSendControl");
		n->add_child_nocopy (c->get_state ());
	}
	return node;
}

int
BusSend::set_state (XMLNode const& node, int version)
{
	InternalSend::set_state (node, version);
	node.get_property ("bus", _bus_number);
	for (auto const* c : node.children ("BusSendControl")) {
		XMLNode const* cn = c->child ("Controllable");
		std::string n;
		if (!cn || !cn->get_property ("name", n)) {
			continue;
		}
		// Matched by name and not by position, so a control with no saved state keeps the value it
		// has.
		for (auto const& ctl : { _enable_control, _pan_enable_control, _point_control }) {
			if (ctl->name () == n) {
				ctl->set_state (*cn, version);
			}
		}
	}
	// Applied directly, so that the flag and the pan link are right even if restoring a control
	// emitted no change.
	set_unassigned (!enabled ());
	pan_enable_changed ();
	/* a send that was off is faded out already */
	if (!enabled ()) {
		_current_gain = GAIN_COEFF_ZERO;
	}
	return 0;
}
