#include "velmor/control/automation_list.h"

#include "velmor/backend/audioengine.h"
#include "velmor/control/automation_types.h"

using namespace VELMOR;

ZELT::Signal<void (AutomationList*)> AutomationList::AutomationListCreated;

std::atomic<int> AutomationList::_n_in_use (0);

AutomationList::AutomationList (Noktal::Parameter const& p, ParameterDescriptor const& d, Temporal::TimeDomain td)
	: Noktal::ControlList (p, d, td)
	, _state (Off)
	, _touching (false)
{
	/* the natural style of the list is also its default */
	if (d.toggled || d.enumeration || d.integer_step) {
		set_default_interpolation (Discrete);
		set_interpolation (Discrete);
	} else if (d.type == GainAutomation || d.type == BusSendLevel || d.type == TrimAutomation || d.type == MainOutVolume) {
		set_default_interpolation (Exponential);
		set_interpolation (Exponential);
	}
	AutomationListCreated (this);
}

AutomationList::AutomationList (AutomationList const& o)
	: Noktal::ControlList (o)
	, ZELT::StatefulDestructible ()
	, _state (o._state.load ())
	, _touching (false)
{
	if (_state != Off) {
		++_n_in_use;
	}
}

AutomationList::~AutomationList ()
{
	if (_state != Off) {
		--_n_in_use;
	}
}

std::shared_ptr<Noktal::ControlList>
AutomationList::create (Noktal::Parameter const& p, Noktal::ParameterDescriptor const& d, Temporal::TimeDomain td) const
{
	ParameterDescriptor pd (p);
	static_cast<Noktal::ParameterDescriptor&> (pd) = d;
	return std::make_shared<AutomationList> (p, pd, td);
}

void
AutomationList::set_automation_state (AutoState s)
{
	if (s == _state) {
		return;
	}
	if (_state == Off) {
		++_n_in_use;
	} else if (s == Off) {
		--_n_in_use;
	}
	_state = s;
	automation_state_changed (s);
	StateChanged ();
}

void
AutomationList::start_touch (Temporal::timepos_t const& when)
{
	if (_state == Touch || _state == Latch) {
		start_write_pass (when);
	}
	_touching = true;
}

void
AutomationList::stop_touch (Temporal::timepos_t const& when)
{
	if (!_touching) {
		return;
	}
	/* (the control keeps a latch touching while the transport rolls; when this is
	 * called, the touch ends whatever the mode) */
	_touching = false;
	if ((_state == Touch || _state == Latch) && in_write_pass ()) {
		/* let go in Touch, the line goes back to its old course at once */
		write_pass_finished (when, 0.0, _state == Touch);
	}
}

XMLNode&
AutomationList::get_state () const
{
	XMLNode& node = Noktal::ControlList::get_state ();
	node.set_name ("AutomationList");
	node.set_property ("id", id ().to_s ());
	node.set_property ("automation-id", automation_type_to_symbol ((AutomationType) parameter ().type ()));
	node.set_property ("state", auto_state_to_string (_state == Write ? Touch : (AutoState) _state.load ()));
	return node;
}

int
AutomationList::set_state (XMLNode const& node, int version)
{
	/* a damaged node changes nothing, not even the state */
	const int r = Noktal::ControlList::set_state (node, version);
	if (r) {
		return r;
	}
	/* older states carry no id: the list keeps the one it has */
	if (node.property ("id")) {
		set_id (node);
	}
	std::string s;
	if (node.get_property ("state", s)) {
		AutoState as = string_to_auto_state (s);
		/* a session never starts in write mode */
		if (as == Write) {
			as = Touch;
		}
		if (_state == Off && as != Off) {
			++_n_in_use;
		} else if (_state != Off && as == Off) {
			--_n_in_use;
		}
		_state = as;
	}
	return r;
}
