/*
 * Keeps a control's own value in one atomic and moves it between the user, groups, automation and
 * masters. A user's change enters at set_value, is refused while a list plays, and goes either to
 * the group or to actually_set_value, which stores, records and announces it. Playback takes
 * another path: automation_run stores the list's value in the process thread and marks a change,
 * which deliver_automation_change announces later from another thread. A slavable control leaves
 * its own value alone and combines it with its masters' on reading, from a list replaced whole
 * under a lock so that a process cycle can walk it without one.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "velmor/control/automation_control.h"
#include "velmor/control/automation_pass_writer.h"
#include "velmor/control/automation_watch.h"
#include "velmor/backend/audioengine.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/control/automatable.h"
#include "velmor/control/automation_list.h"
#include "velmor/session/session.h"
#include "velmor/control/automation_types.h"
#include "velmor/mixer/stripable.h"
#include "velmor/mixer/route_group.h"
#include "velmor/control/control_group.h"
#include "velmor/control/controls.h"

using namespace VELMOR;

namespace {

/* whether the value is a gain factor shown in decibels (a plug-in's
 * decibel parameter holds the decibels themselves) */
bool
gain_like (ParameterDescriptor const& desc)
{
	// A linear decibel descriptor is left out too, so get_user_string prints its value as it
	// stands instead of converting a coefficient.
	return desc.unit == ParameterDescriptor::DB && desc.type != PluginAutomation && !desc.is_linear ();
}

/* the watcher samples the control while it writes (its state or its touch changed) */
void
follow_writing (AutomationControl& c)
{
	/* (not yet, or no longer, held by a shared pointer: nothing to sample) */
	std::shared_ptr<ZELT::Controllable> self = c.weak_from_this ().lock ();
	if (self) {
		AutomationWatch::instance ()->follow (std::static_pointer_cast<AutomationControl> (self));
	}
}

}

/* ---- AutomationControl */

AutomationControl::AutomationControl (Session& s, Noktal::Parameter const& p, ParameterDescriptor const& desc,
                                      std::shared_ptr<AutomationList> l, std::string const& name, ZELT::Controllable::Flag flags)
	: ZELT::Controllable (name.empty () ? automation_type_to_symbol ((AutomationType) p.type ()) : name, flags)
	, _session (s)
	, _parameter (p)
	, _desc (desc)
	, _list (l)
	, _user_value (desc.normal)
{
	if (desc.toggled) {
		set_flag (ZELT::Controllable::Toggle);
	}
	if (gain_like (desc)) {
		set_flag (ZELT::Controllable::GainLike);
	}
}

AutomationControl::~AutomationControl ()
{
}

void
AutomationControl::set_list (std::shared_ptr<AutomationList> l)
{
	// Swaps the pointer and leaves the value as it is; with a null list the control reads as Off
	// and plays nothing.
	_list = l;
}

AutoState
AutomationControl::automation_state () const
{
	return _list ? _list->automation_state () : Off;
}

void
AutomationControl::set_automation_state (AutoState as)
{
	// Setting the mode it already has must not start a second write pass or mark the session
	// dirty.
	if (!_list || as == _list->automation_state ()) {
		return;
	}
	_list->set_automation_state (as);
	follow_writing (*this);
	// Write records at once, but Touch and Latch record while held, so switching to them starts a
	// pass here only if the user already holds the control.
	if (as == Write || ((as == Touch || as == Latch) && touching ())) {
		if (_session.transport_rolling ()) {
			_list->start_write_pass (AutomationPassWriter::position (_session));
		}
	} else if (as == Play && !_list->empty ()) {
		/* take the value of the list at once */
		actually_set_value (_list->eval (Temporal::timepos_t (_session.transport_sample ())), ZELT::Controllable::NoGroup);
	}
	// Marked even when no value moved, since the mode is saved in the list's node.
	_session.set_dirty ();
}

void
AutomationControl::start_touch (Temporal::timepos_t const&)
{
	if (touching ()) {
		return;
	}
	// Two touch flags are kept: the control's, which turns away a second touch, and the list's,
	// which switches Touch and Latch from playback to recording.
	set_touching (true);
	if (_list) {
		/* the pass is placed where its values are written (the caller's
		 * position may come from another clock) */
		_list->start_touch (AutomationPassWriter::position (_session));
		follow_writing (*this);
		/* the value at the touch starts the written line (in Touch and Latch,
		 * while the transport rolls) */
		AutomationPassWriter::write_current (_session, *this);
	}
	// Sent without a list as well. shared_from_this needs the control to be owned by a shared
	// pointer.
	ZELT::Controllable::ControlTouched (std::weak_ptr<ZELT::Controllable> (shared_from_this ()));
}

void
AutomationControl::stop_touch (Temporal::timepos_t const&)
{
	if (!touching ()) {
		return;
	}
	// Both touch flags stay set on this return, so grabbing the control again does nothing in
	// start_touch and the running pass goes on.
	if (_list && _list->automation_state () == Latch && _session.transport_rolling ()) {
		/* a latch holds until the transport stops */
		return;
	}
	set_touching (false);
	AutomationPassWriter::stop_touch (_session, *this);
	follow_writing (*this);
}

// Touch and Latch are not refused, because there the user must be able to take over from the line.
// An empty list has no value to impose, so it does not block either.
bool
AutomationControl::writable () const
{
	/* while automation plays, the user's value would be overwritten at once */
	if (_list && _list->automation_state () == Play && !_list->empty ()) {
		return false;
	}
	return true;
}

void
AutomationControl::set_value (double val, ZELT::Controllable::GroupControlDisposition gcd)
{
	if (!writable ()) {
		return;
	}
	val = _desc.clamp (val);
	if (_group && _group->use_me (gcd)) {
		// Nothing is stored on this branch: setting the value, for this control too, is left to
		// the group.
		_group->set_group_value (std::static_pointer_cast<AutomationControl> (shared_from_this ()), val);
	} else {
		actually_set_value (val, gcd);
	}
}

double
AutomationControl::get_value () const
{
	// The list is not evaluated on reading; automation_run has already put the played value here.
	return _user_value;
}

void
AutomationControl::actually_set_value (double val, ZELT::Controllable::GroupControlDisposition gcd)
{
	// Clamped here as well, because set_value_unchecked and the jump to a list's value in
	// set_automation_state do not pass through set_value.
	val = _desc.clamp (val);
	const double old = _user_value.exchange (val);
	// Called before the comparison, so a value set again unchanged during a pass still reaches the
	// writer.
	maybe_write (val);
	if (old != val) {
		// True marks a change made on this control itself; playback and masters announce with
		// false.
		Changed (true, gcd);
		if (!_session.loading () && !_session.deletion_in_progress ()) {
			_session.set_dirty ();
		}
	}
}

void
AutomationControl::maybe_write (double val)
{
	(void) val; /* (the value it holds now, which is newer when another set it since) */
	AutomationPassWriter::write_current (_session, *this);
}

bool
AutomationControl::played_value (samplepos_t start, double& val) const
{
	// automation_playback is also false while a Touch or Latch control is held, which keeps the
	// old line from pulling the value out of the user's hand.
	if (!_list || !automation_playback ()) {
		return false;
	}
	bool ok = false;
	const double v = _list->rt_safe_eval (Temporal::timepos_t (start), ok);
	if (!ok) {
		return false;
	}
	// val is written on success alone, so a caller must test the result before reading it.
	val = _desc.clamp (v);
	return true;
}

void
AutomationControl::automation_run (samplepos_t start, pframes_t)
{
	double val;
	if (!played_value (start, val)) {
		return;
	}
	// Neither recorded nor announced here. If three cycles store 0.5, 0.6 and 0.7 before a
	// delivery, the flag is set three times but listeners get one Changed and read 0.7.
	if (_user_value.exchange (val) != val) {
		automation_changed_value ();
	}
}

bool
AutomationControl::deliver_automation_change ()
{
	// The flag is cleared before the announcement, so a change that arrives while listeners run
	// sets it again and is delivered next time. Acquire pairs with the release in
	// automation_changed_value.
	if (!_automation_change_pending.exchange (false, std::memory_order_acq_rel)) {
		return false;
	}
	announce_automation_change ();
	return true;
}

void
AutomationControl::announce_automation_change ()
{
	// NoGroup keeps a played value from being passed on to the group's other controls.
	Changed (false, ZELT::Controllable::NoGroup);
}

double
AutomationControl::internal_to_interface (double i, bool rotary) const
{
	return _desc.to_interface ((float) i, rotary);
}

double
AutomationControl::interface_to_internal (double i, bool rotary) const
{
	return _desc.from_interface ((float) i, rotary);
}

std::string
AutomationControl::get_user_string () const
{
	char buf[64];
	const double v = get_value ();
	// A given text function goes before all the rules below, toggles included.
	if (_value_text) {
		return _value_text (v);
	}
	if (_desc.toggled) {
		return v > 0 ? "on" : "off";
	}
	if (gain_like (_desc)) {
		// Zero has no finite decibel value, so it is caught before the logarithm.
		if (v <= 0) {
			return "-inf";
		}
		// The value is a coefficient: 1.0 reads "0.0 dB" and 0.5 reads "-6.0 dB".
		snprintf (buf, sizeof (buf), "%.1f dB", accurate_coefficient_to_dB ((float) v));
		return buf;
	}
	if (_desc.unit == ParameterDescriptor::DB) {
		// The value is already in decibels: -6 reads "-6.0 dB".
		snprintf (buf, sizeof (buf), "%.1f dB", v);
		return buf;
	}
	snprintf (buf, sizeof (buf), "%.2f", v);
	return buf;
}

bool
AutomationControl::push_group (std::shared_ptr<ControlGroup> cg)
{
	if (_group == cg) {
		return false;
	}
	// The previous group is pushed even when null. From no group, pushing A then B leaves null and
	// A on the stack; one pop returns to A, the next to no group, and a third finds the stack
	// empty and returns false.
	_group_stack.push_back (_group);
	_group = cg;
	return true;
}

bool
AutomationControl::pop_group ()
{
	if (_group_stack.empty ()) {
		_group.reset ();
		return false;
	}
	_group = _group_stack.back ();
	_group_stack.pop_back ();
	return true;
}

AutomationControlList
AutomationControl::grouped_controls () const
{
	// An inactive group counts as none, so the control then stands alone.
	if (_group && _group->active ()) {
		return _group->controls ();
	}
	AutomationControlList l;
	l.push_back (std::const_pointer_cast<AutomationControl> (std::static_pointer_cast<const AutomationControl> (shared_from_this ())));
	return l;
}

void
AutomationControl::add_linked_control (std::shared_ptr<AutomationControl> const& c)
{
	if (!c || c.get () == this) {
		return;
	}
	std::lock_guard<std::mutex> lm (_linked_lock);
	/* gone ones are dropped as the list changes */
	_linked.erase (std::remove_if (_linked.begin (), _linked.end (), [] (std::weak_ptr<AutomationControl> const& w) { return w.expired (); }), _linked.end ());
	for (std::weak_ptr<AutomationControl> const& w : _linked) {
		if (w.lock () == c) {
			return;
		}
	}
	_linked.push_back (c);
}

void
AutomationControl::remove_linked_control (std::shared_ptr<AutomationControl> const& c)
{
	std::lock_guard<std::mutex> lm (_linked_lock);
	// Links to controls that are gone are dropped on the way, even when c itself is not in the
	// list.
	_linked.erase (std::remove_if (_linked.begin (), _linked.end (),
	                               [&c] (std::weak_ptr<AutomationControl> const& w) { std::shared_ptr<AutomationControl> l = w.lock (); return !l || l == c; }),
	               _linked.end ());
}

std::vector<std::weak_ptr<AutomationControl>>
AutomationControl::linked_controls () const
{
	std::lock_guard<std::mutex> lm (_linked_lock);
	// Returns a copy, so the caller walks it without the lock and must expect entries that have
	// expired.
	return _linked;
}

void
AutomationControl::commit_transaction (bool did_write)
{
	if (!_list || !did_write) {
		return;
	}
	_list->write_pass_finished (Temporal::timepos_t (_session.transport_sample ()), Config ? Config->get_automation_thinning_factor () : 0.0);
}

XMLNode&
AutomationControl::get_state () const
{
	XMLNode& node = ZELT::Controllable::get_state ();
	node.set_property ("parameter", automation_type_to_symbol ((AutomationType) _parameter.type ()));
	node.set_property ("value", get_save_value ());
	// An empty list that is Off is not saved; an empty one in another mode is, or its mode would
	// be lost.
	if (_list && !_list->empty ()) {
		node.add_child_nocopy (_list->get_state ());
	} else if (_list && _list->automation_state () != Off) {
		XMLNode& ln = _list->get_state ();
		node.add_child_nocopy (ln);
	}
	return node;
}

int
AutomationControl::set_state (XMLNode const& node, int version)
{
	ZELT::Controllable::set_state (node, version);
	double v;
	if (node.get_property ("value", v)) {
		/* a loading value bypasses groups and write passes; one that is not a number or
		 * lies outside the control's range is repaired, and the user told: a fader at NaN
		 * once read as silence without a word */
		const double lo = std::min (_desc.lower, _desc.upper);
		const double hi = std::max (_desc.lower, _desc.upper);
		// Rounding in the saved text is forgiven. For a range of 0 to 2 the slack is 0.000002:
		// 2.000001 is quietly clamped to 2, while 2.1 is reported.
		const double slack = (hi - lo) * 1e-6;
		if (!std::isfinite (v) || v < lo - slack || v > hi + slack) {
			// NaN has no nearest bound, so the default takes its place; an infinity goes to the
			// end of the range it lies beyond.
			_user_value = std::isnan (v) ? _desc.clamp (_desc.normal) : _desc.clamp (v);
			std::string what;
			if (!node.get_property ("parameter", what) || what.empty ()) {
				what = name ();
			}
			const std::string& place = _session.load_place ();
			// The value must be repaired before this, as get_user_string reads it back for the
			// message.
			_session.note_load_problem ((place.empty () ? std::string () : place + ", ") + "control \"" + what + "\": its value " +
			                            node.attribute_value ("value") + (std::isnan (v) ? " is not a number" : " is outside its range") +
			                            "; it was set to " + get_user_string ());
		} else {
			_user_value = _desc.clamp (v);
		}
	}
	XMLNode* ln = node.child ("AutomationList");
	// A saved list is read into the list the control already has; none is created here.
	if (ln && _list) {
		_list->set_state (*ln, version);
		follow_writing (*this);
	}
	return 0;
}

/* ---- SlavableAutomationControl */

SlavableAutomationControl::SlavableAutomationControl (Session& s, Noktal::Parameter const& p, ParameterDescriptor const& desc,
                                                      std::shared_ptr<AutomationList> l, std::string const& name, ZELT::Controllable::Flag flags)
	: AutomationControl (s, p, desc, l, name, flags)
{
}

SlavableAutomationControl::~SlavableAutomationControl ()
{
	/* no cycle walks the lists of a control that is going */
	delete _master_list.exchange (nullptr);
}

void
SlavableAutomationControl::publish_masters (RetiredVersions<MasterList>::Due& due)
{
	MasterList* ml = nullptr;
	if (!_masters.empty ()) {
		// Without masters the null list is published, which masters_value reads as neutral.
		ml = new MasterList;
		ml->controls.reserve (_masters.size ());
		ml->slavable.reserve (_masters.size ());
		for (auto const& m : _masters) {
			std::shared_ptr<AutomationControl> sp = m.second.lock ();
			if (sp) {
				ml->controls.push_back (sp);
				// The cast is made once here, so the process thread need not repeat it each cycle.
				// Both vectors must grow together, since masters_value pairs them by index.
				ml->slavable.push_back (dynamic_cast<SlavableAutomationControl const*> (sp.get ()));
			}
		}
	}
	_n_masters = _masters.size ();
	_retired_master_lists.replace (_master_list, ml, _session.engine ());
	// Lists that are due are handed to the caller, who declares `due` outside the lock's scope so
	// that they are destroyed after unlocking.
	_retired_master_lists.take_due (_session.engine (), due);
}

void
SlavableAutomationControl::add_master (std::shared_ptr<AutomationControl> m)
{
	if (!m || m.get () == this) {
		return;
	}
	/* freed after the lock: the last hold on a master may go with an old list */
	RetiredVersions<MasterList>::Due due;
	{
		std::lock_guard<std::mutex> lm (_master_lock);
		// A master already present is left alone; a second connection would announce each of its
		// changes twice.
		if (_masters.find (m->id ()) != _masters.end ()) {
			return;
		}
		_masters[m->id ()] = m;
		auto c = std::make_shared<ZELT::ScopedConnection> ();
		m->Changed.connect_same_thread (*c, [this] (bool from_self, ZELT::Controllable::GroupControlDisposition gcd) { master_changed (from_self, gcd); });
		// The connection captures this, so it is held here, where it ends with the entry or with
		// the control.
		_master_connections[m->id ()] = c;
		publish_masters (due);
	}
	// Must stay outside the lock: listeners of Changed may ask for the effective value, which
	// takes the same non-recursive mutex outside a process cycle.
	master_changed (false, ZELT::Controllable::NoGroup);
	MasterStatusChange ();
}

void
SlavableAutomationControl::remove_master (std::shared_ptr<AutomationControl> m)
{
	if (!m) {
		return;
	}
	RetiredVersions<MasterList>::Due due;
	{
		std::lock_guard<std::mutex> lm (_master_lock);
		if (_masters.erase (m->id ()) == 0) {
			return;
		}
		_master_connections.erase (m->id ());
		publish_masters (due);
	}
	master_changed (false, ZELT::Controllable::NoGroup);
	MasterStatusChange ();
}

void
SlavableAutomationControl::clear_masters ()
{
	RetiredVersions<MasterList>::Due due;
	{
		std::lock_guard<std::mutex> lm (_master_lock);
		if (_masters.empty ()) {
			return;
		}
		_masters.clear ();
		_master_connections.clear ();
		// The map is empty by now, so this publishes null and a count of zero.
		publish_masters (due);
	}
	master_changed (false, ZELT::Controllable::NoGroup);
	MasterStatusChange ();
}

// Tests direct masters; a master's own master gives false.
bool
SlavableAutomationControl::slaved_to (std::shared_ptr<AutomationControl> m) const
{
	std::lock_guard<std::mutex> lm (_master_lock);
	return m && _masters.find (m->id ()) != _masters.end ();
}

bool
SlavableAutomationControl::slaved () const
{
	return _n_masters.load (std::memory_order_relaxed) > 0;
}

std::vector<std::shared_ptr<AutomationControl>>
SlavableAutomationControl::masters () const
{
	std::vector<std::shared_ptr<AutomationControl>> r;
	std::lock_guard<std::mutex> lm (_master_lock);
	for (auto const& m : _masters) {
		auto sp = m.second.lock ();
		if (sp) r.push_back (sp);
	}
	return r;
}

double
SlavableAutomationControl::masters_value (MasterList const* ml) const
{
	const bool toggle = _desc.toggled;
	// The starting values are neutral: 0 for "any", 1 for a product.
	double v = toggle ? 0.0 : 1.0;
	if (!ml) {
		return v;
	}
	const size_t n = ml->controls.size ();
	for (size_t i = 0; i < n; ++i) {
		SlavableAutomationControl const* sm = ml->slavable[i];
		// A master with masters of its own counts with them included: at 0.5 under another at 0.5
		// it gives 0.25.
		const double mv = sm ? sm->get_effective_value () : ml->controls[i]->get_value ();
		if (toggle) {
			if (mv > 0) v = 1.0;
		} else {
			v *= mv;
		}
	}
	return v;
}

double
SlavableAutomationControl::get_masters_value () const
{
	if (PortManager::in_cycle ()) {
		/* the list stays until no cycle can see it (masters of masters alike) */
		return masters_value (_master_list.load (std::memory_order_acquire));
	}
	/* elsewhere: the list is only replaced under the lock, so the one read under it
	 * is not released while it is walked */
	std::lock_guard<std::mutex> lm (_master_lock);
	// The lock stays held for the whole walk, and each slavable master with masters takes its own
	// lock within it.
	return masters_value (_master_list.load (std::memory_order_acquire));
}

double
SlavableAutomationControl::get_effective_value () const
{
	const double own = AutomationControl::get_value ();
	// Controls without masters skip the list and, outside a cycle, the lock.
	if (!slaved ()) {
		return own;
	}
	if (_desc.toggled) {
		return (own > 0 || get_masters_value () > 0) ? 1.0 : 0.0;
	}
	// An own gain of 0.5 under masters at 0.5 and 0.8 gives 0.2; the stored 0.5 stays, so removing
	// the masters brings it back.
	return own * get_masters_value ();
}

// The own value did not move, so nothing is recorded or marked dirty. Controls slaved to this one
// are connected to its Changed, so the news travels down the chain.
void
SlavableAutomationControl::master_changed (bool, ZELT::Controllable::GroupControlDisposition gcd)
{
	/* our effective value moved: tell the views */
	Changed (false, gcd);
}

// Adds nothing to the base node: the masters are not written here.
XMLNode&
SlavableAutomationControl::get_state () const
{
	return AutomationControl::get_state ();
}

int
SlavableAutomationControl::set_state (XMLNode const& node, int version)
{
	return AutomationControl::set_state (node, version);
}


