/*
 * Keeps a session's VCAs in two forms: the list _vcas, guarded by _lock, and a snapshot behind an
 * atomic pointer that the process thread walks without locking. Each change to _vcas calls
 * publish() in the same locked section, so the two agree once the lock is free. Replaced snapshots
 * go to _retired and are freed later, by a further change or by deliver_automation_changes().
 * Drop, DropReferences and VCAAdded are sent with the lock released, because a handler that asks
 * the manager for a VCA takes the same non-recursive mutex.
 */
#include <algorithm>
#include <set>
#include <vector>

#include "velmor/mixer/vca_manager.h"
#include "velmor/session/session.h"
#include "velmor/mixer/route.h"
#include "velmor/backend/audioengine.h"

using namespace VELMOR;

std::string VCAManager::xml_node_name ("VCAManager");

VCAManager::VCAManager (Session& s)
	: _session (s), _vcas_loaded (false)
{
}

VCAManager::~VCAManager ()
{
	// clear() publishes a new, empty snapshot, so the delete has to follow it; in the other order
	// that last snapshot would leak.
	clear ();
	/* no cycle walks the lists of a session that is going */
	delete _cycle_vcas.exchange (nullptr);
}

void
VCAManager::publish (RetiredVersions<CycleVCAs>::Due& due)
{
	// A cycle may be walking the current snapshot, so a new one is built instead of editing it.
	// The raw pointers in `all` stay valid because `vcas` in the same snapshot shares ownership.
	CycleVCAs* cv = new CycleVCAs;
	cv->vcas = _vcas;
	cv->all.reserve (_vcas.size ());
	for (auto const& v : _vcas) {
		cv->all.push_back (v.get ());
	}
	_retired.replace (_cycle_vcas, cv, _session.engine ());
	_retired.take_due (_session.engine (), due);
}

void
VCAManager::add_vcas (VCAList const& vcal)
{
	/* freed after the lock: a VCA that goes lets go of its slaves */
	RetiredVersions<CycleVCAs>::Due due;
	std::lock_guard<std::mutex> lm (_lock);
	_vcas.insert (_vcas.end (), vcal.begin (), vcal.end ());
	publish (due);
}

void
VCAManager::release_retired ()
{
	// Declared ahead of the guard, as in add_vcas: locals are destroyed in reverse order, so the
	// lock is released before the old lists are freed.
	RetiredVersions<CycleVCAs>::Due due;
	std::lock_guard<std::mutex> lm (_lock);
	_retired.take_due (_session.engine (), due);
}

void
VCAManager::automation_run (samplepos_t start, pframes_t nframes)
{
	// Loaded once, so the whole cycle sees one list even if another is published meanwhile. It is
	// null until the first publish().
	CycleVCAs const* cv = _cycle_vcas.load (std::memory_order_seq_cst);
	if (!cv) {
		return;
	}
	for (VCA* v : cv->all) {
		v->Automatable::automation_run (start, nframes);
	}
}

void
VCAManager::deliver_automation_changes ()
{
	// vcas() hands back a copy, so handlers run without the lock and may add or remove VCAs during
	// the walk.
	for (auto const& v : vcas ()) {
		v->Automatable::deliver_automation_changes ();
	}
	release_retired ();
}

void
VCAManager::clear ()
{
	VCAList v;
	{
		RetiredVersions<CycleVCAs>::Due due;
		std::lock_guard<std::mutex> lm (_lock);
		v.swap (_vcas);
		publish (due);
	}
	for (auto const& vca : v) {
		vca->Drop ();
		vca->DropReferences ();
	}
}

VCAList
VCAManager::create_vca (uint32_t how_many, std::string const& name_template)
{
	VCAList vcal;
	for (uint32_t n = 0; n < how_many; ++n) {
		int32_t num = VCA::next_vca_number ();
		std::string name = name_template.empty () ? VCA::default_name_template () : name_template;
		// With next number 4, "Bus %n" gives "Bus 4", and a request for two "Drums" gives "Drums
		// 4" and "Drums 5". A single "Drums" stays as it is unless the name is taken.
		// vca_by_name() takes _lock, so it must not be held here.
		const std::string::size_type pos = name.find ("%n");
		if (pos != std::string::npos) {
			name.replace (pos, 2, std::to_string (num));
		} else if (how_many > 1 || vca_by_name (name)) {
			name += " " + std::to_string (num);
		}
		std::shared_ptr<VCA> vca (new VCA (_session, num, name));
		vca->init ();
		// n_vcas() does not count this batch until add_vcas() runs below, hence the n: with 10
		// routes and 2 VCAs, two new ones get orders 12 and 13.
		vca->presentation_info ().set_order (_session.nroutes () + n_vcas () + n);
		vcal.push_back (vca);
	}
	if (!vcal.empty ()) {
		add_vcas (vcal);
		VCAAdded (vcal);
		_session.set_dirty ();
	}
	return vcal;
}

void
VCAManager::remove_vca (std::shared_ptr<VCA> vca)
{
	{
		RetiredVersions<CycleVCAs>::Due due;
		std::lock_guard<std::mutex> lm (_lock);
		auto i = std::find (_vcas.begin (), _vcas.end (), vca);
		// A VCA that is not in the list gets no Drop and does not make the session dirty.
		if (i == _vcas.end ()) return;
		_vcas.erase (i);
		publish (due);
	}
	/* everything slaved to it lets go (through Drop) */
	vca->Drop ();
	vca->DropReferences ();
	_session.set_dirty ();
}

std::shared_ptr<VCA>
VCAManager::vca_by_number (int32_t n) const
{
	std::lock_guard<std::mutex> lm (_lock);
	for (auto const& v : _vcas) {
		if (v->number () == n) return v;
	}
	return std::shared_ptr<VCA> ();
}

std::shared_ptr<VCA>
VCAManager::vca_by_name (std::string const& n) const
{
	std::lock_guard<std::mutex> lm (_lock);
	for (auto const& v : _vcas) {
		if (v->name () == n) return v;
	}
	return std::shared_ptr<VCA> ();
}

std::shared_ptr<VCA>
VCAManager::vca_by_id (ZELT::ID const& id) const
{
	std::lock_guard<std::mutex> lm (_lock);
	for (auto const& v : _vcas) {
		if (v->id () == id) return v;
	}
	return std::shared_ptr<VCA> ();
}

VCAList
VCAManager::vcas () const
{
	std::lock_guard<std::mutex> lm (_lock);
	return _vcas;
}

size_t
VCAManager::n_vcas () const
{
	std::lock_guard<std::mutex> lm (_lock);
	return _vcas.size ();
}

XMLNode&
VCAManager::get_state () const
{
	XMLNode* node = new XMLNode (xml_node_name);
	std::lock_guard<std::mutex> lm (_lock);
	for (auto const& v : _vcas) {
		node->add_child_nocopy (v->get_state ());
	}
	return *node;
}

int
VCAManager::set_state (XMLNode const& node, int version)
{
	if (node.name () != xml_node_name) {
		return -1;
	}
	clear ();
	VCAList vcal;
	int32_t max_num = 0;
	std::set<int32_t> taken;
	// The highest number is found before any VCA is made, so a replacement number cannot collide
	// with one further on. Saved numbers 1, 1, 3 become 1, 4, 3, and the next new VCA gets 5.
	for (auto c : node.children ()) {
		if (c->name () != VCA::xml_node_name) continue;
		int32_t num = 0;
		if (c->get_property ("number", num) && num > 0) {
			max_num = std::max (max_num, num);
		}
	}
	for (auto c : node.children ()) {
		if (c->name () != VCA::xml_node_name) continue;
		std::string name;
		int32_t num = 0;
		c->get_property ("name", name);
		c->get_property ("number", num);
		if (num <= 0 || taken.count (num)) {
			/* numbers count from 1, one per VCA: routes find their masters by them */
			const int32_t given = ++max_num;
			_session.note_load_problem ("VCA \"" + name + "\": its number " + std::to_string (num) + (num <= 0 ? " is not one a VCA can have" : " is another VCA's") +
			                            "; it was given number " + std::to_string (given));
			num = given;
		}
		taken.insert (num);
		std::shared_ptr<VCA> vca (new VCA (_session, num, name));
		vca->init ();
		/* (its state names the number it had) */
		XMLNode numbered (*c);
		numbered.set_property ("number", num);
		vca->set_state (numbered, version);
		vcal.push_back (vca);
	}
	// All the VCAs are listed before any is assigned, so one may be slaved to a VCA that comes
	// later in the node.
	add_vcas (vcal);
	VCA::set_next_vca_number (max_num + 1);
	_vcas_loaded = true;
	/* VCAs slaved to VCAs */
	for (auto const& v : vcal) {
		v->do_assign (this);
	}
	if (!vcal.empty ()) {
		VCAAdded (vcal);
	}
	return 0;
}
