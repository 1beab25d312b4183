/*
 * Slaves an object's gain, solo and mute controls to those of VCAs and keeps the assignments as a
 * set of VCA numbers. Loading only restores the numbers; the controls are connected later, when
 * Assign is emitted with a manager that knows the VCAs. assign and drop_master are the two places
 * that touch the controls, and AssignmentChange follows a real change. _master_lock guards the
 * number set and is not recursive.
 */
#include "velmor/control/slavable.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/control/controls.h"
#include "velmor/control/automation_control.h"

using namespace VELMOR;

ZELT::Signal<void (VCAManager*)> Slavable::Assign;

Slavable::Slavable ()
{
	// One emission of the static signal reaches every Slavable, so the loader needs no list of
	// them.
	Assign.connect_same_thread (_assign_connection, [this] (VCAManager* m) { do_assign (m); });
}

XMLNode&
Slavable::get_state () const
{
	XMLNode* node = new XMLNode ("Slavable");
	std::lock_guard<std::mutex> lm (_master_lock);
	for (auto n : _masters) {
		XMLNode* c = node->add_child ("Master");
		c->set_property ("number", n);
	}
	return *node;
}

int
Slavable::set_state (XMLNode const& node, int)
{
	// A node of another name is refused before the present numbers are cleared.
	if (node.name () != "Slavable") {
		return -1;
	}
	std::lock_guard<std::mutex> lm (_master_lock);
	_masters.clear ();
	for (auto c : node.children ()) {
		uint32_t n;
		if (c->name () == "Master" && c->get_property ("number", n)) {
			_masters.insert (n);
		}
	}
	return 0;
}

void
Slavable::do_assign (VCAManager* manager)
{
	if (!manager) return;
	std::set<uint32_t> m;
	{
		std::lock_guard<std::mutex> lm (_master_lock);
		// Works on a copy because assign takes the same lock and inserts into the same set.
		m = _masters;
	}
	for (auto n : m) {
		// A number without a VCA is skipped but stays in _masters.
		std::shared_ptr<VCA> v = manager->vca_by_number (n);
		if (v) {
			assign (v);
		}
	}
}

void
Slavable::assign (std::shared_ptr<VCA> v)
{
	if (!v) return;
	/* a VCA never masters itself, directly or through others */
	VCA* self = dynamic_cast<VCA*> (this);
	// Matters only when this object is itself a VCA. If VCA 2 is slaved to VCA 1, making 2 a
	// master of 1 would close a loop, so it is refused.
	if (self && (self == v.get () || v->slaved_to (std::dynamic_pointer_cast<VCA> (self->shared_from_this ())))) {
		return;
	}
	bool already;
	{
		std::lock_guard<std::mutex> lm (_master_lock);
		already = false;
		// The gain control is asked, not the number set: after set_state the number is already
		// there although no control is slaved yet.
		auto gc = slavable_control (GainAutomation);
		if (gc && gc->slaved_to (v->gain_control ())) {
			already = true;
		}
		_masters.insert (v->number ());
	}
	// Leaving here avoids second masters, a second Drop connection and a repeated signal.
	if (already) {
		return;
	}
	for (uint32_t t : { (uint32_t) GainAutomation, (uint32_t) SoloAutomation, (uint32_t) MuteAutomation }) {
		std::shared_ptr<SlavableAutomationControl> c = slavable_control (t);
		if (!c) continue;
		switch (t) {
		case GainAutomation: c->add_master (v->gain_control ()); break;
		case SoloAutomation: c->add_master (v->solo_control ()); break;
		case MuteAutomation: c->add_master (v->mute_control ()); break;
		}
	}
	// The handler captures a plain pointer, since a shared one stored with the VCA's own signal
	// would keep the VCA alive.
	VCA* vp = v.get ();
	v->Drop.connect_same_thread (_unassign_connections, [this, vp] () { master_dropped (vp); });
	AssignmentChange (v, true);
}

void
Slavable::master_dropped (VCA* v)
{
	/* emitted while the VCA still exists (its controls too), but maybe from its
	 * destructor: its controls must go from our masters all the same */
	std::shared_ptr<VCA> sp = std::dynamic_pointer_cast<VCA> (v->weak_from_this ().lock ());
	// drop_master stands first so the controls are released even when sp is null; only the signal
	// needs a shared pointer.
	if (drop_master (*v) && sp) {
		AssignmentChange (sp, false);
	}
}

void
Slavable::unassign (std::shared_ptr<VCA> v)
{
	if (v && drop_master (*v)) {
		AssignmentChange (v, false);
	}
}

bool
Slavable::drop_master (VCA& v)
{
	{
		std::lock_guard<std::mutex> lm (_master_lock);
		// Erasing the number decides who does the work: a later Drop for a VCA already unassigned
		// finds nothing and returns false, so no second signal goes out.
		if (_masters.erase (v.number ()) == 0) {
			return false;
		}
	}
	for (uint32_t t : { (uint32_t) GainAutomation, (uint32_t) SoloAutomation, (uint32_t) MuteAutomation }) {
		std::shared_ptr<SlavableAutomationControl> c = slavable_control (t);
		if (!c) continue;
		switch (t) {
		case GainAutomation: c->remove_master (v.gain_control ()); break;
		case SoloAutomation: c->remove_master (v.solo_control ()); break;
		case MuteAutomation: c->remove_master (v.mute_control ()); break;
		}
	}
	return true;
}

bool
Slavable::assigned_to (VCAManager* manager, std::shared_ptr<VCA> v) const
{
	if (!v) return false;
	std::lock_guard<std::mutex> lm (_master_lock);
	// Goes by number, so it is also true for a loaded assignment whose controls are not slaved
	// yet.
	return _masters.count (v->number ()) > 0;
}

std::vector<std::shared_ptr<VCA>>
Slavable::masters (VCAManager* manager) const
{
	std::vector<std::shared_ptr<VCA>> r;
	if (!manager) return r;
	std::lock_guard<std::mutex> lm (_master_lock);
	for (auto n : _masters) {
		auto v = manager->vca_by_number (n);
		// Numbers the manager does not know are left out, so the list can be shorter than
		// master_numbers ().
		if (v) r.push_back (v);
	}
	return r;
}

std::set<uint32_t>
Slavable::master_numbers () const
{
	std::lock_guard<std::mutex> lm (_master_lock);
	return _masters;
}
