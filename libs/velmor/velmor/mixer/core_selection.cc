/*
 * Keeps the shared selection as a set of stripable and control id pairs, each with a rising order
 * number. The select calls end in do_select, which edits the set under _lock and, with the lock
 * released, updates the stripables' selected flags and announces the change. Readers turn the ids
 * back into objects through the session and pass over those that no longer resolve. The set itself
 * is sorted by id, so whoever needs the sequence of selection sorts by the order number.
 */
#include <algorithm>

#include "velmor/mixer/core_selection.h"
#include "velmor/session/session.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/control/automation_control.h"
#include "velmor/config/rc_configuration.h"

using namespace VELMOR;

// A null stripable or control is stored as id 0. A control id of 0 marks the entry as being for
// the stripable itself, which is what selected() looks for.
CoreSelection::SelectedStripable::SelectedStripable (std::shared_ptr<Stripable> s, std::shared_ptr<AutomationControl> c, int o)
	: stripable (s ? s->id () : ZELT::ID ((uint64_t) 0))
	, controllable (c ? c->id () : ZELT::ID ((uint64_t) 0))
	, order (o)
{
}

CoreSelection::CoreSelection (Session& s)
	: _session (s), _first_selected_stripable ((uint64_t) 0), _selection_order (0)
{
}

CoreSelection::~CoreSelection ()
{
}

// Called after the block that holds _lock has ended, so a handler may wait for another thread that
// reads the selection without a deadlock.
void
CoreSelection::send_selection_change ()
{
	ZELT::PropertyChange pc;
	pc.add (Properties::selected);
	PresentationInfo::send_static_change (pc);
	SelectionChanged ();
}

// Settles the list of stripables first, then edits the set, then sets flags and signals. A null
// stripable gives an empty list, so with SelectionSet it clears the selection. The group passed
// last is the one that is not expanded: its members stay out unless named themselves.
bool
CoreSelection::do_select (std::shared_ptr<Stripable> s, std::shared_ptr<AutomationControl> c, SelectionOperation op, bool with_group, bool routes_only, RouteGroup* not_allowed_in_group)
{
	std::shared_ptr<Route> r;
	StripableList sl;
	if (s && with_group) {
		r = std::dynamic_pointer_cast<Route> (s);
		// The group comes along only while it is active and shares selection; otherwise the
		// stripable goes alone.
		if (r && r->route_group () && r->route_group () != not_allowed_in_group && r->route_group ()->is_active () && r->route_group ()->is_select ()) {
			for (auto const& m : *r->route_group ()->route_list ()) {
				sl.push_back (m);
			}
		}
	}
	if (sl.empty () && s) {
		sl.push_back (s);
	}
	if (routes_only) {
		StripableList rl;
		for (auto const& x : sl) {
			// VCAs pass along with routes; anything else is dropped, which can leave the list
			// empty.
			if (std::dynamic_pointer_cast<Route> (x) || (x->presentation_info ().flags () & PresentationInfo::VCA)) rl.push_back (x);
		}
		sl = rl;
	}

	bool changed = false;
	std::vector<std::shared_ptr<Stripable>> newly_on, newly_off;
	{
		std::lock_guard<std::recursive_mutex> lm (_lock);
		switch (op) {
		case SelectionSet:
			for (auto const& ss : _stripables) {
				auto st = _session.stripable_by_id (ss.stripable);
				if (st && std::find (sl.begin (), sl.end (), st) == sl.end ()) newly_off.push_back (st);
			}
			// An earlier selection counts as a change even when the same stripable is set again,
			// so the signal goes out then too.
			if (!_stripables.empty ()) changed = true;
			_stripables.clear ();
			/* fall through */
		case SelectionAdd:
		case SelectionExtend:
			for (auto const& x : sl) {
				// The order is not part of the comparison, so a pair already present is refused
				// and keeps its old number, while the counter moves on. With A at 1, adding A
				// again and then B gives B the number 3; the gap does not matter for sorting.
				SelectedStripable ss (x, c, ++_selection_order);
				if (_stripables.insert (ss).second) {
					changed = true;
					newly_on.push_back (x);
					if (_stripables.size () == 1) _first_selected_stripable = x->id ();
				}
			}
			break;
		case SelectionRemove:
			for (auto const& x : sl) {
				// Order 0 will do here, as erase compares only the two ids.
				SelectedStripable ss (x, c, 0);
				if (_stripables.erase (ss)) {
					changed = true;
					newly_off.push_back (x);
				}
			}
			break;
		case SelectionToggle:
			for (auto const& x : sl) {
				SelectedStripable ss (x, c, ++_selection_order);
				if (_stripables.erase (ss)) {
					newly_off.push_back (x);
				} else {
					_stripables.insert (ss);
					newly_on.push_back (x);
				}
				changed = true;
			}
			break;
		}
		if (_stripables.empty ()) {
			_first_selected_stripable = ZELT::ID ((uint64_t) 0);
		}
	}
	PresentationInfo::suspend_change_signal ();
	for (auto const& x : newly_off) {
		// A stripable can be in the set several times, under different controls. Its flag stays on
		// while the entry for the stripable itself is still there.
		if (!selected (std::shared_ptr<const Stripable> (x))) x->presentation_info ().set_selected (false);
	}
	for (auto const& x : newly_on) {
		x->presentation_info ().set_selected (true);
	}
	PresentationInfo::unsuspend_change_signal ();
	if (changed) {
		send_selection_change ();
	}
	return changed;
}

bool
CoreSelection::select_stripable_and_maybe_group (std::shared_ptr<Stripable> s, SelectionOperation op, bool with_group, bool routes_only, RouteGroup* rg)
{
	return do_select (s, std::shared_ptr<AutomationControl> (), op, with_group, routes_only, rg);
}

void
CoreSelection::select_stripable_with_control (std::shared_ptr<Stripable> s, std::shared_ptr<AutomationControl> c, SelectionOperation op)
{
	do_select (s, c, op, false, false, nullptr);
}

void
CoreSelection::clear_stripables ()
{
	// Collected before the set is cleared, as the ids are gone afterwards, and unflagged once the
	// lock is released.
	std::vector<std::shared_ptr<Stripable>> off;
	{
		std::lock_guard<std::recursive_mutex> lm (_lock);
		if (_stripables.empty ()) return;
		for (auto const& ss : _stripables) {
			auto st = _session.stripable_by_id (ss.stripable);
			if (st) off.push_back (st);
		}
		_stripables.clear ();
		_first_selected_stripable = ZELT::ID ((uint64_t) 0);
	}
	PresentationInfo::suspend_change_signal ();
	for (auto const& s : off) s->presentation_info ().set_selected (false);
	PresentationInfo::unsuspend_change_signal ();
	send_selection_change ();
}

bool
CoreSelection::selected (std::shared_ptr<const Stripable> s) const
{
	if (!s) return false;
	std::lock_guard<std::recursive_mutex> lm (_lock);
	for (auto const& ss : _stripables) {
		// Entries made together with a control do not count here.
		if (ss.stripable == s->id () && ss.controllable.get () == 0) return true;
	}
	return false;
}

bool
CoreSelection::selected (std::shared_ptr<const AutomationControl> c) const
{
	if (!c) return false;
	std::lock_guard<std::recursive_mutex> lm (_lock);
	for (auto const& ss : _stripables) {
		if (ss.controllable == c->id ()) return true;
	}
	return false;
}

uint32_t
CoreSelection::selected () const
{
	std::lock_guard<std::recursive_mutex> lm (_lock);
	return _stripables.size ();
}

std::shared_ptr<Stripable>
CoreSelection::first_selected_stripable () const
{
	std::lock_guard<std::recursive_mutex> lm (_lock);
	return _session.stripable_by_id (_first_selected_stripable);
}

void
CoreSelection::get_stripables (StripableAutomationControls& sl) const
{
	std::lock_guard<std::recursive_mutex> lm (_lock);
	for (auto const& ss : _stripables) {
		std::shared_ptr<Stripable> s = _session.stripable_by_id (ss.stripable);
		std::shared_ptr<AutomationControl> c = _session.automation_control_by_id (ss.controllable);
		// Kept when either half resolves, so callers must be ready for a null stripable or a null
		// control.
		if (s || c) {
			sl.push_back (StripableAutomationControl (s, c, ss.order));
		}
	}
	std::sort (sl.begin (), sl.end (), [] (StripableAutomationControl const& a, StripableAutomationControl const& b) { return a.order < b.order; });
}

// Appends to sl without clearing it. Three cases are tried in turn: the whole selection, if the
// target is part of it and the option is on; the target's group, if active and sharing the
// property; else the target alone. A null target adds nothing. With A and B selected and B sharing
// a group with C, an operation on A covers A, B and C.
void
CoreSelection::get_stripables_for_op (StripableList& sl, std::shared_ptr<Stripable> target, bool (RouteGroup::*group_predicate) () const) const
{
	std::shared_ptr<Route> r = std::dynamic_pointer_cast<Route> (target);
	/* the selection acts as one group only when the user asked for it */
	if (target && target->is_selected () && Config && Config->get_implicit_selection_op_groups ()) {
		/* the selection, and the groups of its members that share the property */
		StripableAutomationControls sac;
		get_stripables (sac);
		// The same stripable can turn up under several controls and again through a group; seen
		// lets it in once, so a toggling operation is not applied twice.
		std::set<std::shared_ptr<Stripable>> seen;
		for (auto const& s : sac) {
			if (!s.stripable || !seen.insert (s.stripable).second) continue;
			sl.push_back (s.stripable);
			std::shared_ptr<Route> sr = std::dynamic_pointer_cast<Route> (s.stripable);
			if (sr && sr->route_group () && sr->route_group ()->is_active () && group_predicate && (sr->route_group ()->*group_predicate) ()) {
				for (auto const& m : *sr->route_group ()->route_list ()) {
					if (seen.insert (m).second) sl.push_back (m);
				}
			}
		}
		return;
	}
	if (r && r->route_group () && r->route_group ()->is_active () && group_predicate && (r->route_group ()->*group_predicate) ()) {
		for (auto const& m : *r->route_group ()->route_list ()) {
			sl.push_back (m);
		}
		return;
	}
	if (target) {
		sl.push_back (target);
	}
}

void
CoreSelection::get_stripables_for_op (std::shared_ptr<StripableList> sl, std::shared_ptr<Stripable> target, bool (RouteGroup::*group_predicate) () const) const
{
	if (sl) {
		get_stripables_for_op (*sl, target, group_predicate);
	}
}

namespace {
/* The session's routes (or all its stripables) in the order of the mixer or
 * of the editor. */
StripableList
ordered_stripables (Session& s, bool mixer_order, bool routes_only)
{
	StripableList all;
	s.get_stripables (all, routes_only ? PresentationInfo::MixerRoutes : PresentationInfo::MixerStripables);
	all.sort (Stripable::Sorter (mixer_order));
	return all;
}
}

void
CoreSelection::select_next_stripable (bool mixer_order, bool routes_only)
{
	StripableList all = ordered_stripables (_session, mixer_order, routes_only);
	if (all.empty ()) return;
	auto i = std::find (all.begin (), all.end (), first_selected_stripable ());
	// With nothing selected, or at the last one, the step goes to the first. The end test must
	// come before ++i, which is not allowed on end().
	if (i == all.end () || ++i == all.end ()) {
		i = all.begin ();
	}
	select_stripable_and_maybe_group (*i, SelectionSet, true, routes_only, nullptr);
}

void
CoreSelection::select_prev_stripable (bool mixer_order, bool routes_only)
{
	StripableList all = ordered_stripables (_session, mixer_order, routes_only);
	if (all.empty ()) return;
	auto i = std::find (all.begin (), all.end (), first_selected_stripable ());
	// The mirror case: nothing selected, or at the first one, goes to the last. The list is known
	// not to be empty, so std::prev is valid.
	if (i == all.end () || i == all.begin ()) {
		i = std::prev (all.end ());
	} else {
		--i;
	}
	select_stripable_and_maybe_group (*i, SelectionSet, true, routes_only, nullptr);
}

void
CoreSelection::remove_control_by_id (ZELT::ID const& id)
{
	std::lock_guard<std::recursive_mutex> lm (_lock);
	for (auto i = _stripables.begin (); i != _stripables.end ();) {
		if (i->controllable == id) i = _stripables.erase (i);
		else ++i;
	}
}

void
CoreSelection::remove_stripable_by_id (ZELT::ID const& id)
{
	bool changed = false;
	{
		std::lock_guard<std::recursive_mutex> lm (_lock);
		for (auto i = _stripables.begin (); i != _stripables.end ();) {
			if (i->stripable == id) {
				i = _stripables.erase (i);
				changed = true;
			} else {
				++i;
			}
		}
		if (_first_selected_stripable == id) _first_selected_stripable = ZELT::ID ((uint64_t) 0);
	}
	if (changed) send_selection_change ();
}

XMLNode&
CoreSelection::get_state () const
{
	XMLNode* node = new XMLNode ("Selection");
	std::lock_guard<std::recursive_mutex> lm (_lock);
	// Copied out of the set to be sorted, so the saved children follow the order of selection and
	// not that of the ids.
	std::vector<SelectedStripable> v (_stripables.begin (), _stripables.end ());
	std::sort (v.begin (), v.end (), [] (SelectedStripable const& a, SelectedStripable const& b) { return a.order < b.order; });
	for (auto const& ss : v) {
		XMLNode* c = node->add_child ("StripableAutomationControl");
		c->set_property ("stripable", ss.stripable.to_s ());
		c->set_property ("control", ss.controllable.to_s ());
		c->set_property ("order", ss.order);
	}
	return *node;
}

int
CoreSelection::set_state (XMLNode const& node, int)
{
	std::lock_guard<std::recursive_mutex> lm (_lock);
	_stripables.clear ();
	for (auto c : node.children ()) {
		std::string s, ctl;
		int order = 0;
		if (!c->get_property ("stripable", s)) continue;
		c->get_property ("control", ctl);
		c->get_property ("order", order);
		_stripables.insert (SelectedStripable (ZELT::ID (s), ZELT::ID (ctl), order));
		// Raised to the highest restored number, so later picks sort after the restored ones:
		// after orders 3 and 7 the next is 8.
		_selection_order = std::max (_selection_order, order);
	}
	return 0;
}
