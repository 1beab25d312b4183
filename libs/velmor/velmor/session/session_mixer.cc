/* Session: the console's mixer services (mix busses and bus assignment). */

#include <cstdio>

#include "velmor/session/session.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/io.h"
#include "velmor/control/automation_control.h"
#include "velmor/mixer/mixer_scene.h"

using namespace VELMOR;

std::shared_ptr<Route>
Session::get_praxel (uint32_t n) const
{
	std::shared_ptr<RouteList const> rl = get_routes ();
	for (auto const& r : *rl) {
		if (r->praxel_bus_number () == n + 1 && (r->presentation_info ().flags () & PresentationInfo::PraxelBus)) {
			return r;
		}
	}
	return std::shared_ptr<Route> ();
}

RouteList
Session::add_praxel_busses (uint32_t count)
{
	RouteList made;
	count = std::min (count, max_praxel_busses);
	{
		ProcessorChangeBlocker pcb (this);
		for (uint32_t n = 1; n <= count; ++n) {
			if (get_praxel (n - 1)) {
				continue;
			}
			char name[32];
			snprintf (name, sizeof (name), "Praxel %u", n);
			const PresentationInfo::Flag flags = PresentationInfo::Flag (PresentationInfo::AudioBus | PresentationInfo::PraxelBus | PresentationInfo::PraxelEditorHidden);
			RouteList rl = new_audio_route (2, 2, nullptr, 1, name, flags, PresentationInfo::max_order);
			if (rl.empty ()) {
				continue;
			}
			rl.front ()->set_praxel_bus_number (n);
			made.push_back (rl.front ());
		}
	}
	if (made.empty ()) {
		return made;
	}
	/* every route now sends to the new busses (the busses 1 to 8 to 9 to 12 too) */
	std::shared_ptr<RouteList const> rl = get_routes ();
	for (auto const& r : *rl) {
		r->ensure_bus_sends ();
	}
	resort_routes ();
	update_latency_compensation ();
	set_dirty ();
	return made;
}

void
Session::set_all_chan_bussing (uint32_t bus, int yn)
{
	std::shared_ptr<AutomationControlList> cl (new AutomationControlList);
	std::shared_ptr<RouteList const> rl = get_routes ();
	for (auto const& r : *rl) {
		/* channels only: not the mix busses themselves, nor the special routes */
		if (r->praxel_bus_number () != 0 || r->is_master () || r->is_monitor () || r->is_auditioner () || r->is_foldbackbus () || r->is_surround_master ()) {
			continue;
		}
		if (std::shared_ptr<AutomationControl> c = r->bus_assign_control (bus)) {
			cl->push_back (c);
		}
	}
	if (!cl->empty ()) {
		set_controls (cl, yn ? 1.0 : 0.0, ZELT::Controllable::NoGroup);
	}
}

/* ---- mixer scenes */

std::shared_ptr<MixerScene>
Session::nth_mixer_scene (size_t n, bool create)
{
	if (n >= max_mixer_scenes) {
		return std::shared_ptr<MixerScene> ();
	}
	if (_mixer_scenes.size () <= n) {
		if (!create) {
			return std::shared_ptr<MixerScene> ();
		}
		_mixer_scenes.resize (n + 1);
	}
	if (!_mixer_scenes[n] && create) {
		_mixer_scenes[n].reset (new MixerScene (*this));
	}
	return _mixer_scenes[n];
}

bool
Session::store_nth_mixer_scene (size_t n)
{
	std::shared_ptr<MixerScene> s = nth_mixer_scene (n, true);
	if (!s) {
		return false;
	}
	_last_touched_mixer_scene_idx = n;
	s->snapshot ();
	set_dirty ();
	return true;
}

bool
Session::apply_nth_mixer_scene (size_t n)
{
	std::shared_ptr<MixerScene> s = nth_mixer_scene (n);
	if (!s || s->empty ()) {
		return false;
	}
	_last_touched_mixer_scene_idx = n;
	const bool ok = s->apply ();
	/* (the labels show the slot last recalled) */
	MixerScene::Change ();
	return ok;
}

bool
Session::apply_nth_mixer_scene (size_t n, RouteList const& routes)
{
	std::shared_ptr<MixerScene> s = nth_mixer_scene (n);
	if (!s || s->empty ()) {
		return false;
	}
	_last_touched_mixer_scene_idx = n;
	const bool ok = s->apply (routes);
	MixerScene::Change ();
	return ok;
}

XMLNode&
Session::mixer_scenes_state () const
{
	XMLNode* node = new XMLNode ("MixerScenes");
	for (size_t i = 0; i < _mixer_scenes.size (); ++i) {
		if (!_mixer_scenes[i]) {
			continue;
		}
		XMLNode& sn = _mixer_scenes[i]->get_state ();
		sn.set_property ("index", (uint32_t) i);
		node->add_child_nocopy (sn);
	}
	return *node;
}

void
Session::set_mixer_scenes_state (XMLNode const& node, int version)
{
	_mixer_scenes.clear ();
	for (auto const* c : node.children ("MixerScene")) {
		uint32_t i;
		if (!c->get_property ("index", i) || i >= max_mixer_scenes) {
			continue;
		}
		nth_mixer_scene (i, true)->set_state (*c, version);
	}
	MixerScene::Change ();
}
