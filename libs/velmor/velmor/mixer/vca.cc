/*
 * Gives a VCA its number, its gain, solo and mute controls, and its saved state. The constructor
 * only stores the number; init makes the controls and has to run before soloed, get_state or
 * set_state, which dereference them. The gain control also stands for the VCA's place under other
 * VCAs, so slaved and slaved_to ask it first. Numbers come from one static counter shared by all
 * VCAs.
 */
#include <algorithm>
#include <cstdio>

#include "velmor/mixer/vca.h"
#include "velmor/session/session.h"
#include "velmor/control/automation_control.h"
#include "velmor/mixer/route.h"
#include "velmor/backend/audioengine.h"

using namespace VELMOR;

std::string VCA::xml_node_name ("VCA");
int32_t VCA::next_number = 1;

std::string
VCA::default_name_template ()
{
	return "VCA %n";
}

int32_t
VCA::next_vca_number ()
{
	// Returns the value before the step: after set_next_vca_number (5) the next two calls give 5
	// and 6. Restoring a number in set_state does not move the counter.
	return next_number++;
}

void
VCA::set_next_vca_number (int32_t n)
{
	next_number = n;
}

VCA::VCA (Session& s, int32_t num, std::string const& name)
	: Stripable (s, name, PresentationInfo (PresentationInfo::VCA))
	, Muteable (s, name)
	, Automatable (s)
	, _number (num)
{
}

VCA::~VCA ()
{
	Drop ();
}

int
VCA::init ()
{
	_gain_control.reset (new GainControl (_session, Noktal::Parameter (GainAutomation)));
	_solo_control.reset (new SoloControl (_session, "solo", *this, *this));
	_mute_control.reset (new MuteControl (_session, "mute", *this));
	add_control (_gain_control);
	add_control (_solo_control);
	add_control (_mute_control);
	return 0;
}

std::string
VCA::full_name () const
{
	char buf[32];
	snprintf (buf, sizeof (buf), "%d", _number);
	return std::string ("VCA ") + buf + " : " + name ();
}

bool
VCA::soloed () const
{
	return _solo_control->self_soloed () || _solo_control->soloed_by_masters ();
}

std::shared_ptr<AutomationControl>
VCA::automation_control_recurse (Noktal::Parameter const& p) const
{
	std::shared_ptr<const AutomationControl> c = Automatable::automation_control (p);
	return std::const_pointer_cast<AutomationControl> (c);
}

std::shared_ptr<SlavableAutomationControl>
VCA::slavable_control (uint32_t t) const
{
	switch ((AutomationType) t) {
	case GainAutomation: return _gain_control;
	case SoloAutomation: return _solo_control;
	case MuteAutomation: return _mute_control;
	default: return std::shared_ptr<SlavableAutomationControl> ();
	}
}

bool
VCA::slaved_to (std::shared_ptr<VCA> v) const
{
	if (!v || !_gain_control) return false;
	/* directly or through a chain of VCAs */
	if (_gain_control->slaved_to (v->gain_control ())) return true;
	// Each master asks its own masters in turn: with A under B and B under C, A finds B here, and
	// B answers true for C. No list of visited VCAs is kept, so the walk relies on the assignments
	// forming no loop.
	for (auto const& m : Slavable::masters (_session.vca_manager_ptr ())) {
		if (m->slaved_to (v)) return true;
	}
	return false;
}

bool
VCA::slaved () const
{
	return _gain_control && _gain_control->slaved ();
}

XMLNode&
VCA::get_state () const
{
	// Allocated here and returned by reference, so the caller has to take the node over.
	XMLNode* node = new XMLNode (xml_node_name);
	node->set_property ("name", name ());
	node->set_property ("number", _number);
	node->set_property ("id", id ().to_s ());
	node->add_child_nocopy (_presentation_info.get_state ());
	node->add_child_nocopy (_gain_control->get_state ());
	node->add_child_nocopy (_solo_control->get_state ());
	node->add_child_nocopy (_mute_control->get_state ());
	node->add_child_nocopy (_mute_master->get_state ());
	node->add_child_nocopy (Slavable::get_state ());
	return *node;
}

int
VCA::set_state (XMLNode const& node, int version)
{
	set_id (node);
	std::string n;
	if (node.get_property ("name", n)) {
		SessionObject::set_name (n);
	}
	node.get_property ("number", _number);
	// Made after the name is restored, so that it carries the loaded name, and alive until the
	// return, so that it spans the children.
	Session::LoadPlace place (_session, "VCA \"" + name () + "\"");
	for (auto c : node.children ()) {
		if (c->name () == PresentationInfo::state_node_name) {
			_presentation_info.set_state (*c, version);
		} else if (c->name () == "Controllable") {
			// The controls share one node name, so the parameter property tells them apart; a node
			// with another parameter is skipped.
			std::string pn;
			c->get_property ("parameter", pn);
			if (pn == "gain") _gain_control->set_state (*c, version);
			else if (pn == "solo") _solo_control->set_state (*c, version);
			else if (pn == "mute") _mute_control->set_state (*c, version);
		} else if (c->name () == "MuteMaster") {
			_mute_master->set_state (*c, version);
		} else if (c->name () == "Slavable") {
			Slavable::set_state (*c, version);
		}
	}
	return 0;
}
