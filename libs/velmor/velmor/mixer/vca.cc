#include <algorithm>
#include <cstdio>

#include "velmor/mixer/vca.h"
#include "velmor/session/session.h"
#include "velmor/mixer/route.h"
#include "velmor/backend/audioengine.h"

using namespace VELMOR;

std::string VCA::xml_node_name ("VCA");
std::string VCAManager::xml_node_name ("VCAManager");
int32_t VCA::next_number = 1;

std::string
VCA::default_name_template ()
{
	return "VCA %n";
}

int32_t
VCA::next_vca_number ()
{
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
	for (auto c : node.children ()) {
		if (c->name () == PresentationInfo::state_node_name) {
			_presentation_info.set_state (*c, version);
		} else if (c->name () == "Controllable") {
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

/* ---- VCAManager */

VCAManager::VCAManager (Session& s)
	: _session (s), _vcas_loaded (false)
{
}

VCAManager::~VCAManager ()
{
	clear ();
	/* no cycle walks the lists of a session that is going */
	delete _cycle_vcas.exchange (nullptr);
}

void
VCAManager::publish (RetiredVersions<CycleVCAs>::Due& due)
{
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
	RetiredVersions<CycleVCAs>::Due due;
	std::lock_guard<std::mutex> lm (_lock);
	_retired.take_due (_session.engine (), due);
}

void
VCAManager::automation_run (samplepos_t start, pframes_t nframes)
{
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
		const std::string::size_type pos = name.find ("%n");
		if (pos != std::string::npos) {
			name.replace (pos, 2, std::to_string (num));
		} else if (how_many > 1 || vca_by_name (name)) {
			name += " " + std::to_string (num);
		}
		std::shared_ptr<VCA> vca (new VCA (_session, num, name));
		vca->init ();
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
	for (auto c : node.children ()) {
		if (c->name () != VCA::xml_node_name) continue;
		std::string name;
		int32_t num = 0;
		c->get_property ("name", name);
		c->get_property ("number", num);
		std::shared_ptr<VCA> vca (new VCA (_session, num, name));
		vca->init ();
		vca->set_state (*c, version);
		max_num = std::max (max_num, num);
		vcal.push_back (vca);
	}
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
