/*
 * Keeps a set of controls with the same parameter and passes a value or a touch on one of them to
 * all. Members are stored by id under a lock, and the calls that reach all of them work on a copy
 * from controls (), so no control is called with the lock held. The gain variant can instead move
 * its members by a common factor, limited so that their ratios survive.
 */
#include <algorithm>

#include "velmor/control/control_group.h"

#include "velmor/control/automation_control.h"
#include "velmor/mixer/stripable.h"
#include "velmor/control/controls.h"

using namespace VELMOR;

ControlGroup::ControlGroup (Noktal::Parameter p)
	: _parameter (p), _active (true), _mode (0)
{
}

ControlGroup::~ControlGroup ()
{
	clear ();
}

// Returns -1 for a null control, one with another parameter, or one already in the group. The
// group must be owned by a shared_ptr, as shared_from_this requires.
int
ControlGroup::add_control (std::shared_ptr<AutomationControl> ac, bool push)
{
	if (!ac || ac->parameter () != _parameter) {
		return -1;
	}
	{
		// Released before the control is called: the mutex is not recursive, so a call back into
		// the group would deadlock.
		std::lock_guard<std::mutex> lm (_lock);
		if (!_controls.insert (std::make_pair (ac->id (), ac)).second) {
			return -1;
		}
	}
	if (push) {
		ac->push_group (shared_from_this ());
	} else {
		ac->_group = shared_from_this ();
	}
	return 0;
}

int
ControlGroup::remove_control (std::shared_ptr<AutomationControl> ac, bool pop)
{
	if (!ac) {
		return -1;
	}
	size_t erased;
	{
		std::lock_guard<std::mutex> lm (_lock);
		erased = _controls.erase (ac->id ());
	}
	if (!erased) {
		return -1;
	}
	if (pop) {
		ac->pop_group ();
	} else if (ac->_group.get () == this) {
		// Reset only while it still points here; the control may have been given to another group
		// since.
		ac->_group.reset ();
	}
	return 0;
}

void
ControlGroup::pop_all ()
{
	clear (true);
}

void
ControlGroup::clear (bool pop)
{
	std::map<ZELT::ID, std::shared_ptr<AutomationControl>> c;
	{
		std::lock_guard<std::mutex> lm (_lock);
		// The swap empties the group in one step, and the local map keeps the controls alive until
		// each has let go of the group.
		c.swap (_controls);
	}
	for (auto& i : c) {
		if (pop) {
			i.second->pop_group ();
		} else if (i.second->_group.get () == this) {
			i.second->_group.reset ();
		}
	}
}

void
ControlGroup::fill_from_stripable_list (std::list<std::shared_ptr<Stripable>>& sl, Noktal::Parameter const& p)
{
	for (auto const& s : sl) {
		std::shared_ptr<AutomationControl> ac;
		switch ((AutomationType) p.type ()) {
		case GainAutomation: ac = s->gain_control (); break;
		case TrimAutomation: ac = s->trim_control (); break;
		case MuteAutomation: ac = s->mute_control (); break;
		case SoloAutomation: ac = s->solo_control (); break;
		case RecEnableAutomation: ac = s->rec_enable_control (); break;
		case MonitoringAutomation: ac = s->monitoring_control (); break;
		default: ac = s->automation_control_recurse (p); break;
		}
		// Strips without such a control are skipped, and add_control refuses duplicates and other
		// parameters.
		if (ac) {
			add_control (ac, true);
		}
	}
}

AutomationControlList
ControlGroup::controls () const
{
	AutomationControlList l;
	std::lock_guard<std::mutex> lm (_lock);
	for (auto const& i : _controls) l.push_back (i.second);
	return l;
}

size_t
ControlGroup::size () const
{
	std::lock_guard<std::mutex> lm (_lock);
	return _controls.size ();
}

void
ControlGroup::set_active (bool yn)
{
	_active = yn;
}

bool
ControlGroup::use_me (ZELT::Controllable::GroupControlDisposition gcd) const
{
	switch (gcd) {
	case ZELT::Controllable::InverseGroup:
		return !_active;
	case ZELT::Controllable::UseGroup:
		return _active;
	// ForGroup ends here too, the disposition the group uses when it sets its members.
	default:
		return false;
	}
}

void
ControlGroup::set_group_value (std::shared_ptr<AutomationControl> control, double val)
{
	for (auto const& c : controls ()) {
		c->actually_set_value (val, ZELT::Controllable::ForGroup);
	}
	if (_controls.find (control->id ()) == _controls.end ()) {
		control->actually_set_value (val, ZELT::Controllable::ForGroup);
	}
}

void
ControlGroup::start_touch (Temporal::timepos_t const& when)
{
	for (auto const& c : controls ()) c->start_touch (when);
}

void
ControlGroup::stop_touch (Temporal::timepos_t const& when)
{
	for (auto const& c : controls ()) c->stop_touch (when);
}

GainControlGroup::GainControlGroup (AutomationType t)
	: ControlGroup (Noktal::Parameter (t))
{
}

gain_t
GainControlGroup::get_max_factor (gain_t factor)
{
	for (auto const& c : controls ()) {
		const gain_t g = c->get_value ();
		// Silent members stay at 0 under any factor, and dividing by them is impossible.
		if (g <= 0) continue;
		const gain_t maxf = (gain_t) (c->upper () / g);
		factor = std::min (factor, maxf);
	}
	return factor;
}

gain_t
GainControlGroup::get_min_factor (gain_t factor)
{
	for (auto const& c : controls ()) {
		const gain_t g = c->get_value ();
		if (g <= 0) continue;
		/* never below -inf: the smallest usable gain is about -318 dB */
		const gain_t minf = 1e-15f / g;
		factor = std::max (factor, minf);
	}
	return factor;
}

void
GainControlGroup::set_group_value (std::shared_ptr<AutomationControl> control, double val)
{
	if (!(mode () & Relative)) {
		ControlGroup::set_group_value (control, val);
		return;
	}
	const gain_t usable = (gain_t) control->get_value ();
	if (usable <= 0) {
		/* from -inf there is no ratio: set everyone to the value */
		ControlGroup::set_group_value (control, val);
		return;
	}
	// Going from 0.5 to 1.0 gives 2, so a member at 0.25 moves to 0.5.
	gain_t factor = (gain_t) (val / usable);
	if (factor > 1) {
		factor = get_max_factor (factor);
	} else if (factor < 1) {
		factor = get_min_factor (factor);
	}
	// Also the case when a member already sits at its upper limit: a rise then moves nobody.
	if (factor == 1) {
		return;
	}
	for (auto const& c : controls ()) {
		const double nv = c->get_value () * factor;
		c->actually_set_value (nv, ZELT::Controllable::ForGroup);
	}
}
