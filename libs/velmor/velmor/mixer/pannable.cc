/*
 * Builds the five pan controls, registers them with the Automatable base and from then on handles
 * them as a group through controls (). Automation state, touch and saved state are passed on in
 * loops over that list, so a control that skipped add_control would be left out. The text for a
 * value comes from the attached panner while it is alive, otherwise from a plain number format.
 */
#include <cstdio>

#include "velmor/mixer/pannable.h"

#include "velmor/mixer/panner.h"
#include "velmor/control/automation_control.h"
#include "velmor/session/session.h"
#include "velmor/control/automation_list.h"
#include "velmor/control/automation_types.h"

using namespace VELMOR;

Pannable::Pannable (Session& s, Temporal::TimeDomain)
	: SessionObject (s, "pannable")
	, Automatable (s)
	, _auto_state (Off)
{
	auto mk = [&] (AutomationType t) {
		Noktal::Parameter p (t);
		ParameterDescriptor d (p);
		auto c = std::make_shared<AutomationControl> (s, p, d, std::make_shared<AutomationList> (p, d));
		add_control (c);
		return c;
	};
	pan_azimuth_control = mk (PanAzimuthAutomation);
	pan_elevation_control = mk (PanElevationAutomation);
	pan_width_control = mk (PanWidthAutomation);
	pan_frontback_control = mk (PanFrontBackAutomation);
	pan_lfe_control = mk (PanLFEAutomation);
	pan_azimuth_control->set_value (0.5, ZELT::Controllable::NoGroup);
	pan_width_control->set_value (1.0, ZELT::Controllable::NoGroup);
}

Pannable::~Pannable ()
{
}

void
Pannable::set_panner (std::shared_ptr<Panner> p)
{
	_panner = p;
}

void
Pannable::set_automation_state (AutoState s)
{
	if (s == _auto_state) {
		return;
	}
	_auto_state = s;
	for (auto const& i : controls ()) {
		i.second->set_automation_state (s);
	}
	// Sent after the loop, so listeners find the controls already switched; setting the same state
	// again returns early and sends nothing.
	automation_state_changed (s);
}

void
Pannable::start_touch (Temporal::timepos_t const& when)
{
	for (auto const& i : controls ()) i.second->start_touch (when);
}

void
Pannable::stop_touch (Temporal::timepos_t const& when)
{
	for (auto const& i : controls ()) i.second->stop_touch (when);
}

std::string
Pannable::value_as_string (std::shared_ptr<const AutomationControl> ac) const
{
	std::shared_ptr<Panner> p = _panner.lock ();
	if (p) {
		return p->value_as_string (ac);
	}
	// With no panner attached, or one already gone, the value is shown with two decimals, and a
	// null control gives 0.00.
	char buf[32];
	snprintf (buf, sizeof (buf), "%.2f", ac ? ac->get_value () : 0.0);
	return buf;
}

XMLNode&
Pannable::get_state () const
{
	XMLNode* node = new XMLNode ("Pannable");
	for (auto const& i : controls ()) {
		node->add_child_nocopy (i.second->get_state ());
	}
	return *node;
}

int
Pannable::set_state (XMLNode const& node, int version)
{
	// Children that are not controls, carry no parameter or match no control here are skipped
	// without an error, so the result is 0 either way.
	for (auto c : node.children ()) {
		if (c->name () != "Controllable") continue;
		std::string pname;
		if (!c->get_property ("parameter", pname)) continue;
		auto ac = automation_control (Noktal::Parameter (automation_type_from_symbol (pname)));
		if (ac) {
			ac->set_state (*c, version);
			ac->Changed (false, ZELT::Controllable::NoGroup);
		}
	}
	return 0;
}
