/*
 * Stores the mixer's control values under text keys and writes them back later. A snapshot walks
 * the session's routes and VCAs, keeping control values in _controls and channel strip values in
 * _strips, by route id. Applying sets each strip's styles first, then its values, and gathers the
 * live controls after that, so stored keys are matched against the processors present once a style
 * has changed. The saved XML carries both maps, and Change is emitted after a snapshot, clear,
 * rename or load.
 */
#include "zelt/xml.h"

#include "velmor/mixer/mixer_scene.h"
#include "velmor/control/automation_control.h"
#include "velmor/mixer/delivery.h"
#include "velmor/mixer/pannable.h"
#include "velmor/mixer/panner_shell.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/session/session.h"

using namespace VELMOR;

ZELT::Signal<void ()> MixerScene::Change;

namespace {

/* what a mixer scene leaves alone: the states of performing rather than mixing */
bool
is_mixer_setting (AutomationControl const& c)
{
	switch (c.automation_type ()) {
	case SoloAutomation:
	case SoloIsolateAutomation:
	case SoloSafeAutomation:
	case RecEnableAutomation:
	case RecSafeAutomation:
	case MonitoringAutomation:
	case MidiCCAutomation:
	case MidiPgmChangeAutomation:
	case MidiPitchBenderAutomation:
	case MidiChannelPressureAutomation:
	case MidiNotePressureAutomation:
	case MidiSystemExclusiveAutomation:
	case MidiVelocityAutomation:
	case NullAutomation:
		return false;
	default:
		return true;
	}
}

void
add_controls (std::string const& owner, Automatable const& a, MixerScene::ControlMap& out)
{
	for (auto const& c : a.controls ()) {
		if (c.second && is_mixer_setting (*c.second)) {
			Noktal::Parameter const& p = c.first;
			// The key is owner/type/channel/id, with the parameter's type as a number. It is saved
			// in the session, so another layout or a renumbered type would leave stored values
			// without a match.
			out[owner + "/" + std::to_string (p.type ()) + "/" + std::to_string (p.channel ()) + "/" + std::to_string (p.id ())] = c.second;
		}
	}
}

/* the strip's numbers a scene keeps: 0 to 56, with bands 0 to 3 for 2 to 5 */
template <typename F>
void
for_each_strip_number (F f)
{
	for (int id = 0; id <= 56; ++id) {
		// Four bands at most, since the callers pack the pair as id * 4 + idx.
		const int bands = (id >= 2 && id <= 5) ? 4 : 1;
		for (int idx = 0; idx < bands; ++idx) {
			f (id, idx);
		}
	}
}

} // namespace

MixerScene::MixerScene (Session& s)
	: SessionHandleRef (s)
{
}

MixerScene::~MixerScene ()
{
}

void
MixerScene::set_name (std::string const& n)
{
	if (n != _name) {
		_name = n;
		Change ();
	}
}

void
MixerScene::route_controls (Route const& r, ControlMap& out)
{
	const std::string rid = r.id ().to_s ();
	add_controls (rid, r, out);
	if (std::shared_ptr<Pannable> p = r.pannable ()) {
		// The suffix keeps the pan controls apart from the route's own, which share the same id.
		add_controls (rid + "/pan", *p, out);
	}
	for (auto const& proc : r.processors ()) {
		const std::string pid = proc->id ().to_s ();
		add_controls (pid, *proc, out);
		if (std::shared_ptr<Delivery> d = std::dynamic_pointer_cast<Delivery> (proc)) {
			/* a send's own pan */
			if (d->panner_shell () && d->panner_shell ()->unlinked_pannable () && d->panner_shell ()->unlinked_pannable () != r.pannable ()) {
				// When the send uses the route's pannable, those controls are already in the map
				// under the route's key, hence the comparison above.
				add_controls (pid + "/pan", *d->panner_shell ()->unlinked_pannable (), out);
			}
		}
	}
}

void
MixerScene::snapshot ()
{
	_controls.clear ();
	_strips.clear ();
	ControlMap all;
	std::shared_ptr<RouteList const> rl = _session.get_routes ();
	for (auto const& r : *rl) {
		if (r->is_auditioner ()) {
			continue;
		}
		route_controls (*r, all);
		if (!r->channel_strip ()) {
			continue;
		}
		StripValues sv;
		// A strip without this style control stores 0, and apply skips a style whose control is
		// missing.
		sv.styles[0] = r->eq_type_control () ? r->eq_type_control ()->get_value () : 0;
		sv.styles[1] = r->comp_type_control () ? r->comp_type_control ()->get_value () : 0;
		sv.styles[2] = r->gate_type_control () ? r->gate_type_control ()->get_value () : 0;
		for_each_strip_number ([&] (int id, int idx) {
			if (std::shared_ptr<AutomationControl> c = r->strip_control (id, idx)) {
				// Id 3, band 2 is stored under 14; apply gets them back as 14 / 4 = 3 and 14 % 4 =
				// 2.
				sv.values[id * 4 + idx] = c->get_value ();
			}
		});
		_strips[r->id ()] = sv;
	}
	for (auto const& v : _session.vca_manager ().vcas ()) {
		add_controls (v->id ().to_s (), *v, all);
	}
	for (auto const& c : all) {
		_controls[c.first] = c.second->get_value ();
	}
	Change ();
}

void
MixerScene::clear ()
{
	_controls.clear ();
	_strips.clear ();
	Change ();
}

bool
MixerScene::apply () const
{
	return apply (nullptr);
}

bool
MixerScene::apply (RouteList const& routes) const
{
	// Null routes are skipped. A list with no usable route gives an empty set, not a null pointer,
	// so apply then touches no route and no VCA.
	std::set<ZELT::ID> only;
	for (auto const& r : routes) {
		if (r) {
			only.insert (r->id ());
		}
	}
	return apply (&only);
}

bool
MixerScene::apply (std::set<ZELT::ID> const* only) const
{
	if (empty ()) {
		return false;
	}
	const ZELT::Controllable::GroupControlDisposition gcd = ZELT::Controllable::NoGroup;
	ControlMap live;
	std::shared_ptr<RouteList const> rl = _session.get_routes ();
	for (auto const& r : *rl) {
		if (only && !only->count (r->id ())) {
			continue;
		}
		/* the strip's styles first: they choose the processors the values go to */
		auto s = _strips.find (r->id ());
		if (s != _strips.end () && r->channel_strip ()) {
			std::shared_ptr<AutomationControl> styles[3] = { r->eq_type_control (), r->comp_type_control (), r->gate_type_control () };
			for (int i = 0; i < 3; ++i) {
				if (styles[i] && styles[i]->get_value () != s->second.styles[i]) {
					styles[i]->set_value (s->second.styles[i], gcd);
				}
			}
			for (auto const& v : s->second.values) {
				if (std::shared_ptr<AutomationControl> c = r->strip_control (v.first / 4, v.first % 4)) {
					c->set_value (v.second, gcd);
				}
			}
		}
		// Collected after the styles are set, so the map holds the controls of the processors the
		// route has now.
		route_controls (*r, live);
	}
	// VCAs belong to no route, so a recall limited to some routes leaves them alone.
	if (!only) {
		for (auto const& v : _session.vca_manager ().vcas ()) {
			add_controls (v->id ().to_s (), *v, live);
		}
	}
	for (auto const& c : _controls) {
		auto l = live.find (c.first);
		// A key with no live control is passed over: its owner may be gone, or its route may be
		// outside the requested ones. A control that already has the stored value is not set
		// again.
		if (l != live.end () && l->second->get_value () != c.second) {
			l->second->set_value (c.second, gcd);
		}
	}
	return true;
}

XMLNode&
MixerScene::get_state () const
{
	// Allocated here and returned by reference; the scene keeps no pointer to it.
	XMLNode* node = new XMLNode ("MixerScene");
	node->set_property ("name", _name);
	for (auto const& c : _controls) {
		XMLNode* n = node->add_child ("ControlValue");
		n->set_property ("key", c.first);
		n->set_property ("value", c.second);
	}
	for (auto const& s : _strips) {
		XMLNode* n = node->add_child ("StripValues");
		n->set_property ("route", s.first.to_s ());
		n->set_property ("eq-type", s.second.styles[0]);
		n->set_property ("comp-type", s.second.styles[1]);
		n->set_property ("gate-type", s.second.styles[2]);
		for (auto const& v : s.second.values) {
			XMLNode* vn = n->add_child ("Value");
			vn->set_property ("id", v.first / 4);
			vn->set_property ("index", v.first % 4);
			vn->set_property ("value", v.second);
		}
	}
	return *node;
}

int
MixerScene::set_state (XMLNode const& node, int)
{
	_controls.clear ();
	_strips.clear ();
	node.get_property ("name", _name);
	for (auto const* c : node.children ("ControlValue")) {
		std::string key;
		double v;
		// An entry lacking its key or its value is ignored, and the rest still load.
		if (c->get_property ("key", key) && c->get_property ("value", v)) {
			_controls[key] = v;
		}
	}
	for (auto const* c : node.children ("StripValues")) {
		std::string route;
		if (!c->get_property ("route", route)) {
			continue;
		}
		StripValues sv;
		sv.styles[0] = sv.styles[1] = sv.styles[2] = 0;
		c->get_property ("eq-type", sv.styles[0]);
		c->get_property ("comp-type", sv.styles[1]);
		c->get_property ("gate-type", sv.styles[2]);
		for (auto const* vn : c->children ("Value")) {
			int id, idx;
			double v;
			// The ranges keep the packed keys distinct: id 2 with index 4 would give 12, the key
			// of id 3 with index 0.
			if (vn->get_property ("id", id) && vn->get_property ("index", idx) && vn->get_property ("value", v) && id >= 0 && id <= 56 && idx >= 0 && idx < 4) {
				sv.values[id * 4 + idx] = v;
			}
		}
		_strips[ZELT::ID (route)] = sv;
	}
	Change ();
	return 0;
}
