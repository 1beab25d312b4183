/* Session: the console's mixer services (mix busses and bus assignment). */

#include <algorithm>
#include <cstdio>

#include "velmor/session/session.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/io.h"
#include "velmor/control/automation_control.h"
#include "velmor/mixer/mixer_scene.h"
#include "velmor/mixer/surround_send.h"
#include "velmor/mixer/surround_return.h"
#include "velmor/export/surround_master_export.h"
#include "velmor/backend/audioengine.h"
#include "velmor/backend/port.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/plugins/io_plug.h"
#include "zelt/transmitter.h"
#include "zelt/xml.h"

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

/* ---- surround */

void
Session::setup_surround ()
{
	if (!_surround_config_connection.connected ()) {
		config.ParameterChanged.connect_same_thread (_surround_config_connection, [this] (std::string const& key) {
			if (key != "use-surround-master") {
				return;
			}
			if (config.get_use_surround_master ()) {
				add_surround_master ();
			} else {
				remove_surround_master ();
			}
		});
	}
	/* a session saved with its surround master says so; one that asks for it gets it */
	if (_surround_master) {
		if (!config.get_use_surround_master ()) {
			config.set_use_surround_master (true);
		}
		/* one saved before the master had its headphone pair gets it, and the
		 * input that brings the sends' pair along */
		const uint32_t want = SurroundSend::bed_channels + SurroundReturn::binaural_channels;
		if (_surround_master->input ()->n_ports ().n_audio () < want) {
			_surround_master->input ()->ensure_io (ChanCount (DataType::AUDIO, want), false, this);
		}
		if (_surround_master->output ()->n_ports ().n_audio () < want) {
			_surround_master->output ()->ensure_io (ChanCount (DataType::AUDIO, want), false, this);
			auto_connect_surround_master ();
		}
	} else if (config.get_use_surround_master ()) {
		add_surround_master ();
	}
}

void
Session::add_surround_master ()
{
	if (_surround_master || !_master_out) {
		return;
	}
	std::shared_ptr<Route> r (new Route (*this, "Surround", PresentationInfo::SurroundMaster, DataType::AUDIO));
	r->init ();
	/* the bed, then its headphone pair: the sends render their objects for
	 * headphones and bring the pair along */
	r->input ()->ensure_io (ChanCount (DataType::AUDIO, SurroundSend::bed_channels + SurroundReturn::binaural_channels), false, this);
	r->output ()->ensure_io (ChanCount (DataType::AUDIO, SurroundSend::bed_channels + SurroundReturn::binaural_channels), false, this);
	RouteList rl;
	rl.push_back (r);
	add_routes (rl, false, false, 0);
	auto_connect_surround_master ();
	/* every other route sends to it (switched out until the user switches it in) */
	std::shared_ptr<RouteList const> all = get_routes ();
	for (auto const& o : *all) {
		o->ensure_surround_send ();
	}
	resort_routes ();
	if (!config.get_use_surround_master ()) {
		config.set_use_surround_master (true);
	}
	SurroundMasterAddedOrRemoved ();
}

/* The surround master goes to the hardware: with as many outputs as it has,
 * all of them in order; with enough for the bed, the bed; with fewer (a
 * stereo interface), the headphone pair to the first two. Ports already
 * connected stay as they are. */
void
Session::auto_connect_surround_master ()
{
	std::shared_ptr<Route> r = _surround_master;
	if (!r || !(_engine.running () || _engine.current_backend ())) {
		return;
	}
	if (Config && !(Config->get_output_auto_connect () & (AutoConnectPhysical | AutoConnectMaster))) {
		return;
	}
	std::vector<std::string> outs;
	_engine.get_physical_outputs (DataType::AUDIO, outs);
	const uint32_t n = r->output ()->n_ports ().n_audio ();
	const uint32_t bed = SurroundSend::bed_channels;
	auto connect = [&] (uint32_t port, uint32_t phys) {
		std::shared_ptr<AudioPort> p = r->output ()->audio (port);
		if (p && phys < outs.size () && !p->connected ()) {
			p->connect (outs[phys]);
		}
	};
	if (outs.size () >= n) {
		for (uint32_t i = 0; i < n; ++i) {
			connect (i, i);
		}
	} else if (outs.size () >= bed) {
		for (uint32_t i = 0; i < bed; ++i) {
			connect (i, i);
		}
	} else if (n >= bed + SurroundReturn::binaural_channels) {
		connect (bed, 0);
		connect (bed + 1, 1);
	}
}

void
Session::remove_surround_master ()
{
	std::shared_ptr<Route> r = _surround_master;
	if (!r) {
		return;
	}
	std::shared_ptr<RouteList> gone (new RouteList);
	gone->push_back (r);
	remove_routes (gone);
	if (config.get_use_surround_master ()) {
		config.set_use_surround_master (false);
	}
}

bool
Session::zephal_barrier () const
{
	/* the surround sends' panning and the surround master's measurement are our own */
	return true;
}

bool
Session::zephal_export_barrier () const
{
	/* An immersive export writes the surround master's bed and objects as one
	 * ADM broadcast-wave file through the surround renderer plug-in: it can be
	 * offered where the renderer is installed. */
	return SurroundMasterExport::available ();
}

void
Session::set_all_srnd_bussing (bool praxel_busses, bool yn)
{
	std::shared_ptr<RouteList const> rl = get_routes ();
	for (auto const& r : *rl) {
		std::shared_ptr<SurroundSend> s = r->surround_send ();
		if (!s) {
			continue;
		}
		const bool is_bus = r->praxel_bus_number () > 0;
		if (is_bus != praxel_busses) {
			continue;
		}
		if (!yn) {
			if (s->active ()) s->deactivate ();
			continue;
		}
		if (!is_bus) {
			/* a track heard in surround leaves the mix busses 1 to 8 (not twice) */
			for (uint32_t i = 0; i < 8; ++i) {
				if (std::shared_ptr<AutomationControl> c = r->send_enable_control (i)) {
					c->set_value (0, ZELT::Controllable::NoGroup);
				}
			}
		}
		if (!s->active ()) s->activate ();
	}
}

/* ---- I/O plug-ins */

std::shared_ptr<IOPlugList const>
Session::io_plugs () const
{
	std::lock_guard<std::mutex> lm (_io_plugs_lock);
	return _io_plugs ? _io_plugs : std::shared_ptr<IOPlugList const> (new IOPlugList);
}

bool
Session::load_io_plugin (std::shared_ptr<IOPlug> p)
{
	if (!p || (!p->input () && !p->setup ())) {
		return false;
	}
	{
		std::lock_guard<std::mutex> lm (_io_plugs_lock);
		std::shared_ptr<IOPlugList> n (new IOPlugList (_io_plugs ? *_io_plugs : IOPlugList ()));
		n->push_back (p);
		_io_plugs = n;
	}
	rebuild_process_view ();
	set_dirty ();
	IOPluginsChanged ();
	return true;
}

bool
Session::unload_io_plugin (std::shared_ptr<IOPlug> p)
{
	{
		std::lock_guard<std::mutex> lm (_io_plugs_lock);
		if (!_io_plugs) {
			return false;
		}
		std::shared_ptr<IOPlugList> n (new IOPlugList (*_io_plugs));
		auto i = std::find (n->begin (), n->end (), p);
		if (i == n->end ()) {
			return false;
		}
		n->erase (i);
		_io_plugs = n;
	}
	/* (the cycles that may still run it hold it until they cannot) */
	rebuild_process_view ();
	/* once no cycle runs it, its ports go: what was wired through it is silent */
	run_in_process_thread ([] () {}, 500);
	if (p->input ()) {
		p->input ()->disconnect (this);
	}
	if (p->output ()) {
		p->output ()->disconnect (this);
	}
	p->drop_ports ();
	set_dirty ();
	IOPluginsChanged ();
	/* whoever shows it lets go of it */
	p->drop_references ();
	return true;
}

XMLNode&
Session::io_plugs_state () const
{
	XMLNode* node = new XMLNode ("IOPlugins");
	std::shared_ptr<IOPlugList const> plugs = io_plugs ();
	for (auto const& p : *plugs) {
		node->add_child_nocopy (p->get_state ());
	}
	for (auto const& kept : _io_plugs_kept) {
		node->add_child_copy (kept);
	}
	return *node;
}

void
Session::set_io_plugs_state (XMLNode const& node, int version)
{
	_io_plugs_kept.clear ();
	for (auto const* c : node.children ("IOPlug")) {
		if (get_disable_all_loaded_plugins ()) {
			/* safe mode: no plug-in is created; each is kept as it was saved */
			_io_plugs_kept.push_back (*c);
			continue;
		}
		std::shared_ptr<IOPlug> p (new IOPlug (*this));
		if (p->set_state (*c, version) || !load_io_plugin (p)) {
			std::string n;
			c->get_property ("name", n);
			ZELT::warning << "the I/O plug-in \"" << n << "\" cannot be loaded and is left out" << ZELT::endmsg;
		}
	}
}
