/*
 * Manages a session's routes, the signal graph between them, and what follows from both: process
 * order, solo state, sends, groups, bundles and the loop and punch ranges. The route and bundle
 * lists are replaced rather than edited: a writer copies the list under a lock, changes the copy
 * and publishes it atomically, so readers walk a snapshot that stays as it is. Adding or removing
 * routes and changing processors lead to resort_routes, which rebuilds the graph and then recounts
 * the solo state from it.
 */
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "zelt/compose.h"
#include "zelt/transmitter.h"

#include "velmor/session/session.h"
#include "velmor/plugins/preset_record.h"
#include "velmor/plugins/plugin_info.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/process/graph.h"
#include "velmor/control/automation_control.h"
#include "velmor/control/control_group.h"
#include "velmor/backend/audioengine.h"
#include "velmor/backend/bundle.h"
#include "velmor/backend/monitor_port.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/mixer/route_group.h"
#include "velmor/mixer/vca.h"
#include "velmor/mixer/vca_manager.h"
#include "velmor/mixer/core_selection.h"
#include "velmor/session/location.h"
#include "velmor/mixer/send.h"
#include "velmor/mixer/internal_return.h"
#include "velmor/mixer/amp.h"
#include "velmor/mixer/pannable.h"
#include "velmor/mixer/delivery.h"
#include "velmor/session/session_directory.h"
#include "velmor/session/session_handle.h"
#include "velmor/config/rc_configuration.h"
#include "velmor/util/utils.h"

using namespace VELMOR;

bool Session::_disable_all_loaded_plugins = false;
bool Session::_bypass_all_loaded_plugins = false;
// Static signals belong to the class and not to one session, so a handler can be connected before
// a Session object exists.
ZELT::Signal<int ()> Session::AskAboutPendingState;
ZELT::Signal<int (samplecnt_t, samplecnt_t)> Session::AskAboutSampleRateMismatch;
ZELT::Signal<void (samplecnt_t, samplecnt_t)> Session::NotifyAboutSampleRateMismatch;
ZELT::Signal<void (std::string, std::string)> Session::VersionMismatch;
ZELT::Signal<int (Session*, std::string, DataType)> Session::MissingFile;
ZELT::Signal<int (std::shared_ptr<Playlist>)> Session::AskAboutPlaylistDeletion;
ZELT::Signal<void (std::string)> Session::Dialog;
ZELT::Signal<void ()> Session::Quit;
ZELT::Signal<void ()> Session::RouteTemplatesChanged;
ZELT::Signal<void ()> Session::FinishedLoadingSession;
ZELT::Signal<void (samplepos_t)> Session::StartTimeChangedStatic;
ZELT::Signal<void ()> Session::SendFeedback;


/* ---- SoloMuteRelease */

SoloMuteRelease::SoloMuteRelease (bool was_active)
	: active (was_active)
{
}

// A route that was on goes into the on list, otherwise into the off list. The other list is
// emptied either way, because the two-list setter replaces both.
void
SoloMuteRelease::set (std::shared_ptr<Route> r)
{
	std::shared_ptr<RouteList> rl (new RouteList);
	if (active) {
		rl->push_back (r);
		set (rl, std::shared_ptr<RouteList> ());
	} else {
		rl->push_back (r);
		set (std::shared_ptr<RouteList> (), rl);
	}
}

// Unlike the single-route form, this fills one list and leaves the other as it was.
void
SoloMuteRelease::set (std::shared_ptr<RouteList> rl)
{
	if (active) {
		routes_on = rl;
	} else {
		routes_off = rl;
	}
}

void
SoloMuteRelease::set (std::shared_ptr<RouteList> on, std::shared_ptr<RouteList> off)
{
	routes_on = on;
	routes_off = off;
}

void
SoloMuteRelease::set (std::shared_ptr<std::list<std::string>> pml)
{
	port_monitors = pml;
}

// Restores the monitored inputs, then the on list, then the off list, so a route found in both
// ends up off. Lists that were not set are skipped. `mute` chooses the mute controls instead of
// the solo controls.
void
SoloMuteRelease::release (Session* s, bool mute) const
{
	if (!s) return;
	if (port_monitors) {
		/* the hardware inputs listened to before the press */
		s->engine ().monitor_port ().set_active_monitors (*port_monitors);
	}
	auto apply = [&] (std::shared_ptr<RouteList> rl, double v) {
		if (!rl) return;
		std::shared_ptr<AutomationControlList> cl (new AutomationControlList);
		for (auto const& r : *rl) {
			if (mute) cl->push_back (r->mute_control ());
			else cl->push_back (r->solo_control ());
		}
		// One call for the whole list matters with exclusive solo: set_controls switches off
		// soloed routes that are not in its list, so a call per route would leave just the last
		// one soloed.
		s->set_controls (cl, v, ZELT::Controllable::NoGroup);
	};
	apply (routes_on, 1.0);
	apply (routes_off, 0.0);
}

/* ---- ProcessorChangeBlocker */

Session::ProcessorChangeBlocker::ProcessorChangeBlocker (Session* s, bool rc)
	: _session (s), _reconfigure_on_delete (rc)
{
	// Blockers nest by counting. While the count is above zero, resort_routes and
	// route_processors_changed only note that work is pending.
	++_session->_processor_change_blocked;
}

// The last blocker to go does the postponed work once for all the changes made meanwhile, provided
// it was itself created with reconfiguring on; otherwise the pending flag stays set. The count has
// already reached zero here, so resort_routes does not postpone again.
Session::ProcessorChangeBlocker::~ProcessorChangeBlocker ()
{
	if (--_session->_processor_change_blocked == 0 && _reconfigure_on_delete && _session->_processor_change_pending) {
		_session->_processor_change_pending = false;
		_session->resort_routes ();
		_session->update_latency_compensation ();
	}
}

/* ---- routes */

std::shared_ptr<RouteList const>
Session::get_routes () const
{
	// Pairs with the atomic stores in add_routes and remove_routes. The caller gets a whole list,
	// old or new, which stays alive as long as the pointer is held.
	return std::atomic_load (&_routes);
}

RouteList
Session::get_routelist (bool mixer_order, PresentationInfo::Flag fl) const
{
	RouteList rl;
	// Holding the pointer in a variable keeps this snapshot alive for the whole walk, even if
	// another thread publishes a new list meanwhile.
	auto const held = get_routes ();
	for (auto const& r : *held) {
		// A route is taken when flag_match accepts it, or when it shares with `fl` at least one of
		// the AllRoutes bits.
		if (r->presentation_info ().flag_match (fl) || (fl & r->presentation_info ().flags () & PresentationInfo::AllRoutes)) {
			rl.push_back (r);
		}
	}
	rl.sort ([mixer_order] (std::shared_ptr<Route> a, std::shared_ptr<Route> b) { return Stripable::Sorter (mixer_order) (a, b); });
	return rl;
}

std::shared_ptr<RouteList>
Session::get_tracks () const
{
	std::shared_ptr<RouteList> tl (new RouteList);
	auto const held = get_routes ();
	for (auto const& r : *held) {
		if (std::dynamic_pointer_cast<Track> (r)) tl->push_back (r);
	}
	return tl;
}

std::shared_ptr<RouteList>
Session::get_routes_with_internal_returns () const
{
	std::shared_ptr<RouteList> rl (new RouteList);
	auto const held = get_routes ();
	for (auto const& r : *held) {
		if (r->internal_return ()) rl->push_back (r);
	}
	return rl;
}

StripableList
Session::get_stripables () const
{
	StripableList sl;
	get_stripables (sl, PresentationInfo::AllStripables);
	sl.sort (Stripable::Sorter ());
	return sl;
}

// Appends to `sl` without clearing or sorting it: first the routes that share a bit with `fl`,
// then the VCAs if asked for. Callers that need presentation order sort afterwards.
void
Session::get_stripables (StripableList& sl, PresentationInfo::Flag fl) const
{
	auto const held = get_routes ();
	for (auto const& r : *held) {
		if (r->presentation_info ().flags () & fl) sl.push_back (r);
	}
	if (fl & PresentationInfo::VCA) {
		for (auto const& v : _vca_manager->vcas ()) sl.push_back (v);
	}
}

uint32_t
Session::nroutes () const
{
	return get_routes ()->size ();
}

uint32_t
Session::ntracks () const
{
	uint32_t n = 0;
	auto const held = get_routes ();
	for (auto const& r : *held) {
		if (r->is_track ()) ++n;
	}
	return n;
}

// Singletons are left out, so this is not simply the number of routes minus the number of tracks.
uint32_t
Session::nbusses () const
{
	uint32_t n = 0;
	auto const held = get_routes ();
	for (auto const& r : *held) {
		if (!r->is_track () && !r->is_singleton ()) ++n;
	}
	return n;
}

std::shared_ptr<Route>
Session::route_by_name (std::string const& name) const
{
	auto const held = get_routes ();
	for (auto const& r : *held) {
		if (r->name () == name) return r;
	}
	return std::shared_ptr<Route> ();
}

std::shared_ptr<Route>
Session::route_by_id (ZELT::ID id) const
{
	auto const held = get_routes ();
	for (auto const& r : *held) {
		if (r->id () == id) return r;
	}
	return std::shared_ptr<Route> ();
}

std::shared_ptr<Stripable>
Session::stripable_by_id (ZELT::ID id) const
{
	std::shared_ptr<Route> r = route_by_id (id);
	if (r) return r;
	return _vca_manager ? _vca_manager->vca_by_id (id) : std::shared_ptr<Stripable> ();
}

// Routes are searched before VCAs, so a route wins when both carry the name.
std::shared_ptr<Stripable>
Session::stripable_by_name (std::string const& name) const
{
	std::shared_ptr<Route> r = route_by_name (name);
	if (r) return r;
	return _vca_manager ? _vca_manager->vca_by_name (name) : std::shared_ptr<Stripable> ();
}

// Counts from zero in presentation order. With n = 2 the test sees 2, 1 and 0 and the third route
// is returned; a list that is too short gives null.
std::shared_ptr<Route>
Session::get_remote_nth_route (PresentationInfo::order_t n) const
{
	RouteList rl = get_routelist (false, PresentationInfo::MixerRoutes);
	for (auto const& r : rl) {
		if (n-- == 0) return r;
	}
	return std::shared_ptr<Route> ();
}

std::shared_ptr<Stripable>
Session::get_remote_nth_stripable (PresentationInfo::order_t n, PresentationInfo::Flag fl) const
{
	StripableList sl;
	get_stripables (sl, fl);
	sl.sort (Stripable::Sorter ());
	for (auto const& s : sl) {
		if (n-- == 0) return s;
	}
	return std::shared_ptr<Stripable> ();
}

std::shared_ptr<AutomationControl>
Session::automation_control_by_id (ZELT::ID const& id)
{
	return std::dynamic_pointer_cast<AutomationControl> (controllable_by_id (id));
}

std::shared_ptr<ZELT::Controllable>
Session::controllable_by_id (ZELT::ID const& id)
{
	// Id 0 stands for "no control" and is answered without a lookup.
	if (id.get () == 0) return std::shared_ptr<ZELT::Controllable> ();
	return ZELT::Controllable::by_id (id);
}

bool
Session::route_name_internal (std::string const& n) const
{
	return n == "Monitor" || n == "Master" || n == "Click" || n == "LTC" || n == "Auditioner";
}

bool
Session::find_route_name (std::string const& base, uint32_t& id, std::string& name, bool definitely_add_number)
{
	/* names of the special busses are not for user routes */
	if (!definitely_add_number && !route_name_internal (base) && !route_by_name (base) && !_engine.port_name_prefix_is_unique (base) == false) {
		name = base;
		return true;
	}
	if (!definitely_add_number && !route_name_internal (base) && !route_by_name (base)) {
		name = base;
		return true;
	}
	// Routes made earlier in the same batch are not in the route list yet, so route_by_name cannot
	// see them; moving `id` past each number handed out keeps the batch free of duplicates. With
	// "Audio 1" taken and id 1, this gives "Audio 2" and leaves id at 3. If no number is free, the
	// result is false and `name` is unchanged.
	for (uint32_t n = std::max<uint32_t> (id, 1); n < 100000; ++n) {
		char buf[256];
		snprintf (buf, sizeof (buf), "%s %u", base.c_str (), n);
		if (!route_by_name (buf) && !route_name_internal (buf)) {
			name = buf;
			id = n + 1;
			return true;
		}
	}
	return false;
}

namespace {
std::string
name_from_template (std::string const& name_template, char const* fallback)
{
	return name_template.empty () ? std::string (fallback) : name_template;
}

/* A new MIDI route's instrument, ahead of its fader; false (with a message)
 * when the plug-in cannot be loaded or placed, and the route goes on
 * without it. */
bool
add_instrument (Session& s, std::shared_ptr<Route> const& r, std::shared_ptr<PluginInfo> const& instrument, Plugin::PresetRecord const* preset)
{
	std::shared_ptr<Plugin> p = instrument->load (s);
	if (!p) {
		ZELT::error << ZELT::string_compose ("the instrument \"%1\" could not be loaded for %2", instrument->name, r->name ()) << endmsg;
		return false;
	}
	/* the preset first: the insert's controls start from the values it set */
	if (preset && preset->valid && !p->load_preset (*preset)) {
		ZELT::warning << ZELT::string_compose ("the preset \"%1\" of \"%2\" could not be loaded for %3", preset->label, instrument->name, r->name ()) << endmsg;
	}
	std::shared_ptr<PluginInsert> pi (new PluginInsert (s, p));
	// add_processor reports failure with a non-zero result, so this branch is the error case.
	if (r->add_processor (pi, PreFader)) {
		ZELT::error << ZELT::string_compose ("the instrument \"%1\" could not be added to %2", instrument->name, r->name ()) << endmsg;
		return false;
	}
	return true;
}
} // namespace

AudioTrackList
Session::new_audio_track (int input_channels, int output_channels, RouteGroup* route_group, uint32_t how_many, std::string name_template, PresentationInfo::order_t order, TrackMode mode, bool input_auto_connect, bool trigger_visibility)
{
	AudioTrackList tracks;
	RouteList routes;
	new_audio_routes_tracks_bulk (routes, tracks, input_channels, output_channels, route_group, how_many, name_template, order, mode, input_auto_connect, trigger_visibility);
	return tracks;
}

// Builds the tracks one by one, then hands them to add_routes together, so that the batch is
// sorted into the graph and announced once. A track that cannot be made ends the loop but not the
// call: those finished before it are still added, so there may be fewer than how_many. The result
// is false when there are none.
bool
Session::new_audio_routes_tracks_bulk (RouteList& routes, AudioTrackList& tracks, int input_channels, int output_channels, RouteGroup* route_group, uint32_t how_many, std::string name_template, PresentationInfo::order_t order, TrackMode mode, bool input_auto_connect, bool trigger_visibility)
{
	const std::string base = name_from_template (name_template, "Audio");
	// A single track with a name of its own keeps it bare. "Drums" once asks for "Drums", while
	// three ask for "Drums 1" to "Drums 3". An empty template or the default name is numbered even
	// for one track.
	const bool use_number = how_many != 1 || name_template.empty () || name_template == "Audio";
	uint32_t id = 1;
	RouteList new_routes;
	for (uint32_t n = 0; n < how_many; ++n) {
		std::string name;
		if (!find_route_name (base, id, name, use_number)) {
			break;
		}
		std::shared_ptr<AudioTrack> track;
		try {
			track.reset (new AudioTrack (*this, name, mode));
			track->init ();
			if (track->input ()->ensure_io (ChanCount (DataType::AUDIO, std::max (0, input_channels)), false, this)) {
				break;
			}
			if (track->output ()->ensure_io (ChanCount (DataType::AUDIO, std::max (0, output_channels)), false, this)) {
				break;
			}
		} catch (PortManager::PortRegistrationFailure&) {
			// Port registration failures go on to the caller; other exceptions just end the batch.
			throw;
		} catch (...) {
			break;
		}
		if (trigger_visibility) {
			track->presentation_info ().set_trigger_track (true);
		}
		if (route_group) {
			route_group->add (track);
		}
		new_routes.push_back (track);
		tracks.push_back (track);
	}
	if (!new_routes.empty ()) {
		add_routes (new_routes, input_auto_connect, true, order);
		routes.insert (routes.end (), new_routes.begin (), new_routes.end ());
	}
	return !new_routes.empty ();
}

MidiTrackList
Session::new_midi_track (ChanCount const& input, ChanCount const& output, bool strict_io, std::shared_ptr<PluginInfo> instrument, PresetRecord* pset, RouteGroup* route_group, uint32_t how_many, std::string name_template, PresentationInfo::order_t order, TrackMode mode, bool input_auto_connect, bool trigger_visibility)
{
	MidiTrackList tracks;
	const std::string base = name_from_template (name_template, "MIDI");
	const bool use_number = how_many != 1 || name_template.empty () || name_template == "MIDI";
	uint32_t id = 1;
	RouteList new_routes;
	for (uint32_t n = 0; n < how_many; ++n) {
		std::string name;
		if (!find_route_name (base, id, name, use_number)) {
			break;
		}
		std::shared_ptr<MidiTrack> track (new MidiTrack (*this, name, mode));
		track->init ();
		track->set_strict_io (strict_io);
		/* an instrument sounds: the track puts out audio (stereo where the
		 * caller asked for MIDI alone) */
		const ChanCount out = instrument && output.n_audio () == 0 ? ChanCount (DataType::AUDIO, 2) : output;
		// With an instrument, a request for one MIDI output and no audio becomes two audio outputs
		// alone; a request that already has audio is taken unchanged. A non-zero result from
		// ensure_io means failure.
		if (track->input ()->ensure_io (input, false, this) || track->output ()->ensure_io (out, false, this)) {
			break;
		}
		if (instrument) {
			// A failed instrument has been reported by add_instrument and does not stop the track
			// from being created.
			add_instrument (*this, track, instrument, pset);
		}
		if (trigger_visibility) {
			track->presentation_info ().set_trigger_track (true);
		}
		if (route_group) {
			route_group->add (track);
		}
		new_routes.push_back (track);
		tracks.push_back (track);
	}
	if (!new_routes.empty ()) {
		add_routes (new_routes, input_auto_connect, true, order);
	}
	// Left until after add_routes, when the tracks are in the session's list and their connections
	// have been made.
	for (auto const& t : tracks) {
		t->send_initial_program ();
	}
	return tracks;
}

RouteList
Session::new_audio_route (int input_channels, int output_channels, RouteGroup* route_group, uint32_t how_many, std::string name_template, PresentationInfo::Flag flags, PresentationInfo::order_t order)
{
	RouteList ret;
	const bool foldback = flags & PresentationInfo::FoldbackBus;
	char const* fallback = foldback ? "Foldback" : "Bus";
	const std::string base = name_from_template (name_template, fallback);
	/* one bus of a name of its own keeps that name; the default name is numbered */
	const bool use_number = how_many != 1 || name_template.empty () || name_template == fallback;
	uint32_t id = 1;
	// Without one of these type bits, a lookup by bus type, such as get_stripables with AudioBus,
	// would miss the new bus. Audio is the default.
	if (!(flags & (PresentationInfo::AudioBus | PresentationInfo::FoldbackBus | PresentationInfo::MidiBus))) {
		flags = PresentationInfo::Flag (flags | PresentationInfo::AudioBus);
	}
	for (uint32_t n = 0; n < how_many; ++n) {
		std::string name;
		if (!find_route_name (base, id, name, use_number)) {
			break;
		}
		std::shared_ptr<Route> bus (new Route (*this, name, flags, DataType::AUDIO));
		bus->init ();
		if (bus->input ()->ensure_io (ChanCount (DataType::AUDIO, std::max (0, input_channels)), false, this) ||
		    bus->output ()->ensure_io (ChanCount (DataType::AUDIO, std::max (0, output_channels)), false, this)) {
			break;
		}
		if (route_group) {
			route_group->add (bus);
		}
		ret.push_back (bus);
	}
	if (!ret.empty ()) {
		/* busses take their signal from sends; only their outputs are connected */
		add_routes (ret, false, !foldback, order);
		if (foldback) {
			/* foldback busses go to the hardware, not to the master */
			for (auto const& r : ret) {
				auto_connect_route (r, false, false);
				std::vector<std::string> outs;
				_engine.get_physical_outputs (DataType::AUDIO, outs);
				// Channels are connected one to one without wrapping round. On a device with one
				// output, a stereo foldback bus gets just its first channel connected, whereas
				// auto_connect_route reuses outputs by modulo.
				for (uint32_t i = 0; i < r->output ()->n_ports ().n_audio () && i < outs.size (); ++i) {
					r->output ()->audio (i)->connect (outs[i]);
				}
			}
		}
	}
	return ret;
}

// Makes busses with one MIDI input and two audio outputs, whether or not there is an instrument.
// The name is numbered even for a single bus, so the default gives "Midi Bus 1" when that is free.
RouteList
Session::new_midi_route (RouteGroup* route_group, uint32_t how_many, std::string name_template, bool strict_io, std::shared_ptr<PluginInfo> instrument, PresetRecord* pset, PresentationInfo::Flag flags, PresentationInfo::order_t order)
{
	RouteList ret;
	const std::string base = name_from_template (name_template, "Midi Bus");
	uint32_t id = 1;
	for (uint32_t n = 0; n < how_many; ++n) {
		std::string name;
		if (!find_route_name (base, id, name, true)) break;
		std::shared_ptr<Route> bus (new Route (*this, name, PresentationInfo::Flag (flags | PresentationInfo::MidiBus), DataType::MIDI));
		bus->init ();
		bus->set_strict_io (strict_io);
		bus->input ()->ensure_io (ChanCount (DataType::MIDI, 1), false, this);
		bus->output ()->ensure_io (ChanCount (DataType::AUDIO, 2), false, this);
		if (instrument) {
			add_instrument (*this, bus, instrument, pset);
		}
		if (route_group) route_group->add (bus);
		ret.push_back (bus);
	}
	if (!ret.empty ()) {
		add_routes (ret, false, true, order);
	}
	return ret;
}

// Makes finished routes part of the session. Under the route lock it hands out orders and
// publishes the new list; with the lock released it connects the routes, adds their sends, sorts
// the graph and announces them. Publishing has to come first, because auto_connect_route and
// resort_routes find the routes through get_routes.
void
Session::add_routes (RouteList& new_routes, bool input_auto_connect, bool output_auto_connect, PresentationInfo::order_t order)
{
	/* the new (and moved) routes' orders reach the views as one change, not
	 * one per route: each change has every view re-sort its strips */
	PresentationInfo::suspend_change_signal ();
	{
		std::lock_guard<std::mutex> lm (_route_lock);
		std::shared_ptr<RouteList> n (new RouteList (*_routes));
		/* orders: appended, or made room for at `order` */
		PresentationInfo::order_t next = order;
		// Appending starts one above the highest order held by a route that is not a singleton.
		// Inserting opens a gap instead: with orders 0, 1 and 2 and two routes added at 1, the old
		// 1 and 2 become 3 and 4, and the new routes take 1 and 2.
		if (order == PresentationInfo::max_order || order >= n->size ()) {
			next = 0;
			for (auto const& r : *n) {
				if (!r->is_singleton ()) next = std::max (next, r->presentation_info ().order () + 1);
			}
		} else {
			for (auto const& r : *n) {
				if (r->presentation_info ().order () >= order) {
					r->presentation_info ().set_order (r->presentation_info ().order () + new_routes.size ());
				}
			}
		}
		for (auto const& r : new_routes) {
			if (!r->is_singleton ()) {
				r->presentation_info ().set_order (next++);
			}
			if (r->is_master ()) _master_out = r;
			if (r->is_monitor ()) _monitor_out = r;
			if (r->is_surround_master ()) _surround_master = r;
			n->push_back (r);
		}
		// The copy is complete before it is published, so no reader meets a list with part of the
		// batch.
		std::atomic_store (&_routes, std::shared_ptr<RouteList> (n));
	}
	PresentationInfo::unsuspend_change_signal ();
	for (auto const& r : new_routes) {
		setup_route_connections (r);
		// While a session is loading, this step makes no automatic connections and adds no sends.
		if (!loading ()) {
			auto_connect_route (r, input_auto_connect, output_auto_connect);
			/* a new channel sends to the mix busses there are */
			r->ensure_bus_sends ();
			r->ensure_surround_send ();
		}
	}
	setup_monitor_sends ();
	resort_routes ();
	update_latency_compensation ();
	if (!loading ()) {
		set_dirty ();
	}
	// Connected last, so the processors added above for the sends are not passed on to listeners
	// before RouteAdded tells them about the route.
	for (auto const& r : new_routes) {
		r->processors_changed.connect_same_thread (_session_connections, [this] (RouteProcessorChange c) { RouteProcessorsChanged (c); });
	}
	RouteAdded (new_routes);
}

// Goes over the whole list and not just the new routes: when the monitor bus itself is new, the
// routes that were there before need their sends too.
void
Session::setup_monitor_sends ()
{
	if (!_monitor_out) {
		return;
	}
	auto const held = get_routes ();
	for (auto const& r : *held) {
		r->enable_monitor_send ();
	}
}

void
Session::setup_route_connections (std::shared_ptr<Route> r)
{
	// The handler keeps a weak pointer because its connection is stored with the session; a shared
	// pointer captured there would keep a removed route alive.
	std::weak_ptr<Route> wr = r;
	r->solo_isolate_control ()->Changed.connect_same_thread (_session_connections, [this, wr] (bool, ZELT::Controllable::GroupControlDisposition) { route_solo_isolated_changed (wr); });
	r->processors_changed.connect_same_thread (_session_connections, [this] (RouteProcessorChange c) { route_processors_changed (c); });
	r->signal_latency_changed.connect_same_thread (_session_connections, [this] () { update_latency_compensation (); });
	r->PropertyChanged.connect_same_thread (_session_connections, [this] (ZELT::PropertyChange const&) { set_dirty (); });
}

void
Session::auto_connect_route (std::shared_ptr<Route> r, bool connect_inputs, bool connect_outputs, ChanCount const&, ChanCount const&)
{
	// Gives up only when the engine is not running and there is no backend either.
	if (!_engine.running () && !_engine.current_backend ()) {
		return;
	}
	if (connect_inputs && Config && (Config->get_input_auto_connect () & AutoConnectPhysical) && r->is_track ()) {
		/* tracks take the physical inputs in turn */
		std::vector<std::string> ins;
		_engine.get_physical_inputs (DataType::AUDIO, ins);
		if (!ins.empty ()) {
			uint32_t start = 0;
			auto const held = get_routes ();
			for (auto const& o : *held) {
				// Counting stops at the route itself, so its inputs follow on from those of the
				// tracks before it in the list. For a mono track after two other mono tracks on a
				// two-input device, `start` is 2 and 2 % 2 leads back to the first input.
				if (o == r) break;
				if (o->is_track ()) start += o->n_inputs ().n_audio ();
			}
			for (uint32_t i = 0; i < r->input ()->n_ports ().n_audio (); ++i) {
				r->input ()->audio (i)->connect (ins[(start + i) % ins.size ()]);
			}
		}
		std::vector<std::string> mins;
		_engine.get_physical_inputs (DataType::MIDI, mins);
		// MIDI inputs are not dealt out in turn: the first MIDI port of a track takes the first
		// physical one, whatever the tracks before it use. The test for an empty list also keeps
		// the modulo from dividing by zero.
		for (uint32_t i = 0; i < r->input ()->n_ports ().n_midi () && !mins.empty (); ++i) {
			r->input ()->midi (i)->connect (mins[i % mins.size ()]);
		}
	}
	if (connect_outputs && !r->is_master () && !r->is_monitor ()) {
		if (_master_out && Config && (Config->get_output_auto_connect () & AutoConnectMaster)) {
			const uint32_t mo = _master_out->n_inputs ().n_audio ();
			// Outputs wrap round the master's inputs, so three outputs into a stereo master go to
			// 0, 1 and 0. `mo` in the condition ends the loop for a master without audio inputs,
			// before `i % mo` could divide by zero.
			for (uint32_t i = 0; i < r->output ()->n_ports ().n_audio () && mo; ++i) {
				r->output ()->audio (i)->connect (_master_out->input ()->audio (i % mo)->full_name ());
			}
		} else if (Config && (Config->get_output_auto_connect () & AutoConnectPhysical)) {
			std::vector<std::string> outs;
			_engine.get_physical_outputs (DataType::AUDIO, outs);
			for (uint32_t i = 0; i < r->output ()->n_ports ().n_audio () && !outs.empty (); ++i) {
				r->output ()->audio (i)->connect (outs[i % outs.size ()]);
			}
		}
	}
}

void
Session::remove_route (std::shared_ptr<Route> r)
{
	std::shared_ptr<RouteList> rl (new RouteList);
	rl->push_back (r);
	remove_routes (rl);
}

// Takes each route apart in a fixed order. It leaves its group, the sends aimed at it and the
// selection while it is still listed; then it leaves the published list and the process order; its
// ports are disconnected last, when the process thread has had a cycle without it.
void
Session::remove_routes (std::shared_ptr<RouteList> gone)
{
	if (!gone || gone->empty ()) return;
	for (auto const& r : *gone) {
		/* the master (and monitor) stay unless the user allows their removal */
		if ((r->is_master () || r->is_monitor ()) && !(Config && Config->get_allow_special_bus_removal ())) {
			continue;
		}
		if (r->route_group ()) {
			r->route_group ()->remove (r);
		}
		/* sends to it from other routes go with it */
		auto const held = get_routes ();
		for (auto const& o : *held) {
			if (o == r) continue;
			std::shared_ptr<InternalSend> s = o->internal_send_for (r);
			if (s) o->remove_processor (s);
		}
		_selection->remove_stripable_by_id (r->id ());
		{
			// The lock covers just the copy, the change and the publishing. The special-bus
			// pointers are cleared along with the list so that they do not keep the route alive.
			std::lock_guard<std::mutex> lm (_route_lock);
			std::shared_ptr<RouteList> n (new RouteList (*_routes));
			n->remove (r);
			if (r == _master_out) _master_out.reset ();
			if (r == _monitor_out) _monitor_out.reset ();
			if (r == _surround_master) _surround_master.reset ();
			std::atomic_store (&_routes, std::shared_ptr<RouteList> (n));
		}
		if (r->is_surround_master ()) {
			/* the surround sends go with their master */
			std::shared_ptr<RouteList const> rest = get_routes ();
			for (auto const& o : *rest) {
				o->ensure_surround_send ();
			}
			SurroundMasterAddedOrRemoved ();
		}
		// Inside the loop, so each route is out of the process order before its own ports are
		// touched.
		resort_routes ();
		/* wait for a cycle that no longer runs it before the ports go */
		run_in_process_thread ([] () {}, 500);
		r->input ()->disconnect (this);
		r->output ()->disconnect (this);
		r->drop_references ();
	}
	update_route_solo_state ();
	update_latency_compensation ();
	set_dirty ();
}

std::string
Session::plugins_state_dir (ZELT::ID const& insert) const
{
	return path_join (session_directory ().plugins_path (), insert.to_s ());
}

void
Session::note_unknown_processor (std::string const& type, std::string const& route_name, std::string const& why)
{
	// Gives "type (route)", followed by ": why" when a reason was passed.
	_unknown_processors.push_back (type + " (" + route_name + ")" + (why.empty () ? std::string () : ": " + why));
}

std::list<std::string>
Session::unknown_processors () const
{
	return _unknown_processors;
}

/* ---- graph */

bool
Session::route_direct_feeds (Route const* a, Route const* b) const
{
	// Looks at single steps only. With A feeding B and B feeding C, the answer for A and C is
	// false here but true in route_feeds. The pointers serve as keys and are not followed.
	std::lock_guard<std::mutex> lm (_graph_lock);
	auto i = _direct_graph.find (a);
	return i != _direct_graph.end () && i->second.count (b);
}

/* ---- loop and punch ranges */

namespace {

/* readers retry while an update is under way (odd count) or happened meanwhile */
template <typename Read>
void
read_consistent (std::atomic<uint32_t> const& seq, Read read)
{
	// The writer makes the count odd before it changes the figures and even again afterwards.
	// `read` may run several times and may see a mixture of old and new, so it should do nothing
	// but overwrite its own copies.
	for (;;) {
		const uint32_t before = seq.load (std::memory_order_acquire);
		if (before & 1) {
			continue;
		}
		read ();
		// Keeps the loads in `read` from moving past the second look at the count; otherwise a
		// mixed pair could pass as whole.
		std::atomic_thread_fence (std::memory_order_acquire);
		if (seq.load (std::memory_order_relaxed) == before) {
			return;
		}
	}
}

/* one cached range, read whole; false (and the figures untouched) when there is none */
bool
read_range (std::atomic<uint32_t> const& seq, std::atomic<samplepos_t> const& first, std::atomic<samplepos_t> const& last, samplepos_t& start, samplepos_t& end)
{
	samplepos_t s, e;
	read_consistent (seq, [&] () { s = first.load (std::memory_order_relaxed); e = last.load (std::memory_order_relaxed); });
	// The start alone tells whether there is a range, since a missing one is stored as -1 for both
	// ends.
	if (s < 0) {
		return false;
	}
	start = s;
	end = e;
	return true;
}

} // namespace

bool
Session::loop_range (samplepos_t& start, samplepos_t& end) const
{
	return read_range (_range_cache_seq, _cached_loop_start, _cached_loop_end, start, end);
}

bool
Session::punch_range (samplepos_t& in, samplepos_t& out) const
{
	return read_range (_range_cache_seq, _cached_punch_in, _cached_punch_out, in, out);
}

// Copies the auto loop and auto punch ranges from the locations into atomics, from which
// loop_range and punch_range read without a lock. If the list holds several of a kind, the first
// one counts. It has to run again whenever one of these locations changes, since the readers do
// not look at the locations themselves.
void
Session::update_loop_punch_ranges ()
{
	samplepos_t ls = -1, le = -1, pi = -1, po = -1;
	if (_locations) {
		_locations->apply ([&] (Locations::LocationList const& ll) {
			for (auto l : ll) {
				if (l->is_auto_loop () && ls < 0) {
					ls = l->start_sample ();
					le = l->end_sample ();
				} else if (l->is_auto_punch () && pi < 0) {
					pi = l->start_sample ();
					po = l->end_sample ();
				}
			}
		});
	}
	{
		// Readers do without this lock; it keeps writers apart. Two overlapping updates would
		// bring the count back to even halfway through, and a reader would then accept unfinished
		// figures.
		std::lock_guard<std::mutex> lm (_range_cache_lock);
		_range_cache_seq.fetch_add (1, std::memory_order_acq_rel);
		// Pairs with the acquire fence in read_consistent: a reader that has seen one of the
		// stores below also sees the odd count and tries again.
		std::atomic_thread_fence (std::memory_order_release);
		_cached_loop_start.store (ls, std::memory_order_relaxed);
		_cached_loop_end.store (le, std::memory_order_relaxed);
		_cached_punch_in.store (pi, std::memory_order_relaxed);
		_cached_punch_out.store (po, std::memory_order_relaxed);
		_range_cache_seq.fetch_add (1, std::memory_order_release);
	}
	/* (the process thread reads these figures at the start of each cycle: a punch
	 * range that is gone no longer punches from the next cycle on) */
	if (ls < 0 && play_loop && !deletion_in_progress ()) {
		/* nothing left to loop over: play on from where the transport is */
		request_play_loop (false, true);
	} else if (play_loop) {
		/* the tracks' buffers may hold the jump back of the loop as it was:
		 * the butler reads them again for this one before the transport gets there */
		summon_butler ();
	}
}

/* ---- automation notifications */

void
Session::deliver_automation_changes ()
{
	/* VCAs first: what their slaves do follows from them */
	if (_vca_manager) {
		_vca_manager->deliver_automation_changes ();
	}
	auto const held = get_routes ();
	for (auto const& r : *held) {
		r->deliver_automation_changes ();
		r->deliver_processor_notices ();
		if (r->pannable ()) {
			r->pannable ()->deliver_automation_changes ();
		}
	}
}

bool
Session::route_feeds (Route const* a, Route const* b) const
{
	// Answers from the full reachability built by resort_routes, through any number of routes in
	// between. A route feeds itself here only when it is part of a loop.
	std::lock_guard<std::mutex> lm (_graph_lock);
	auto i = _reach_graph.find (a);
	return i != _reach_graph.end () && i->second.count (b);
}

std::shared_ptr<RouteList const>
Session::get_routes_in_process_order () const
{
	std::lock_guard<std::mutex> lm (_graph_lock);
	// Before the first sort there is no graph, and the caller gets an empty list instead of null,
	// so it can walk the result without a check.
	return _process_graph ? _process_graph->order : std::shared_ptr<RouteList const> (new RouteList);
}

namespace {

/* The order to process routes in: every route after the routes that feed it.
 * Among routes that do not depend on each other the list order holds, as if
 * the list were walked again and again, taking each route whose feeders were
 * all taken; but in one walk over routes and edges: a route's "pass" is the
 * walk that would take it (one more than a feeder's when that feeder comes
 * later in the list), and the routes go out by pass, then by list position.
 * Routes in a loop, and those after one, cannot be placed: they go last in
 * list order and `feedback` is set. The result holds list positions in process
 * order; `feeds` comes back with, by list position, the routes each one feeds. */
std::vector<size_t>
process_order_for (std::vector<std::shared_ptr<Route>> const& by_index, std::map<Route const*, std::set<Route const*>> const& direct,
                   std::vector<std::vector<size_t>>& feeds, bool& feedback)
{
	const size_t n = by_index.size ();
	std::unordered_map<Route const*, size_t> index;
	index.reserve (n);
	for (size_t i = 0; i < n; ++i) {
		index.emplace (by_index[i].get (), i);
	}
	feeds.assign (n, std::vector<size_t> ());
	std::vector<size_t> waiting (n, 0);
	for (auto const& e : direct) {
		auto from = index.find (e.first);
		if (from == index.end ()) {
			continue;
		}
		// Targets outside the list and edges from a route to itself are dropped. `waiting`
		// therefore counts just those feeders that the walk below can take off again.
		for (auto t : e.second) {
			auto to = index.find (t);
			if (to != index.end () && to->second != from->second) {
				feeds[from->second].push_back (to->second);
				++waiting[to->second];
			}
		}
	}
	const size_t unplaced = n;
	std::vector<size_t> pass (n, unplaced);
	std::vector<size_t> ready;
	for (size_t i = 0; i < n; ++i) {
		if (waiting[i] == 0) {
			pass[i] = 0;
			ready.push_back (i);
		}
	}
	size_t last_pass = 0;
	// Routes leave `ready` in no particular order, which does no harm: a route gets there only
	// after its last feeder, when its pass is final, and the sort below settles the order.
	while (!ready.empty ()) {
		const size_t i = ready.back ();
		ready.pop_back ();
		last_pass = std::max (last_pass, pass[i]);
		for (size_t t : feeds[i]) {
			/* final once the last feeder is done */
			const size_t p = pass[i] + (i > t ? 1 : 0);
			// Takes the latest pass that any feeder asks for. In the list A, B, C with C feeding A
			// and A feeding B, C has pass 0, A gets 1 because C comes later in the list, and B
			// gets 1 as well because A comes earlier. The order is C, A, B.
			pass[t] = (pass[t] == unplaced) ? p : std::max (pass[t], p);
			if (--waiting[t] == 0) {
				ready.push_back (t);
			}
		}
	}
	/* by pass, then by list position: a counting sort */
	std::vector<size_t> count (last_pass + 2, 0);
	// Routes still waiting belong to a loop or come after one. They share an extra bucket behind
	// the last pass, which puts them at the end.
	for (size_t i = 0; i < n; ++i) {
		++count[waiting[i] ? last_pass + 1 : pass[i]];
	}
	size_t start = 0;
	// Turns bucket sizes into starting places: sizes 1, 2 and 0 become 0, 1 and 3.
	for (auto& c : count) {
		const size_t k = c;
		c = start;
		start += k;
	}
	std::vector<size_t> order (n);
	// Going through the list in ascending order keeps list order within a bucket.
	for (size_t i = 0; i < n; ++i) {
		order[count[waiting[i] ? last_pass + 1 : pass[i]]++] = i;
	}
	for (size_t i : order) {
		if (waiting[i]) {
			feedback = true;
		}
	}
	return order;
}

} // namespace

// Rebuilds what follows from the connections: the direct edges, what each route reaches, the
// process order and the solo counts. During deletion it does nothing, and under a
// ProcessorChangeBlocker it only notes that a sort is due. Everything is worked out in local
// variables and swapped in at the end, so other threads go on using the previous graph meanwhile.
void
Session::resort_routes ()
{
	if (deletion_in_progress ()) {
		return;
	}
	if (_processor_change_blocked) {
		_processor_change_pending = true;
		return;
	}
	std::lock_guard<std::recursive_mutex> lm (_resort_lock);
	// Cleared before the connections are read, so that a change arriving during the sort sets it
	// again and is not lost.
	_resort_pending = false;
	std::shared_ptr<RouteList const> routes = get_routes ();

	/* direct edges: through port connections and through sends */
	std::map<std::string, Route const*> input_port_owner;
	for (auto const& r : *routes) {
		for (auto const& p : r->input ()->ports ()) {
			input_port_owner[p->full_name ()] = r.get ();
		}
		/* a plug-in's side-chain input hears for its route */
		for (auto const& proc : r->processors ()) {
			std::shared_ptr<PluginInsert> pi = std::dynamic_pointer_cast<PluginInsert> (proc);
			std::shared_ptr<IO> sc = pi ? pi->sidechain_input () : std::shared_ptr<IO> ();
			if (!sc) continue;
			for (auto const& p : sc->ports ()) {
				input_port_owner[p->full_name ()] = r.get ();
			}
		}
	}
	std::map<Route const*, std::set<Route const*>> direct;
	for (auto const& r : *routes) {
		std::set<Route const*>& out = direct[r.get ()];
		for (auto const& io : r->all_outputs ()) {
			for (auto const& p : io->ports ()) {
				std::vector<std::string> c;
				p->get_connections (c);
				for (auto const& n : c) {
					// Names are brought to the same form as the full names used as keys. A
					// connection to a port that belongs to no route, such as a hardware output,
					// finds no owner and adds no edge.
					auto i = input_port_owner.find (_engine.make_port_name_non_relative (n));
					if (i != input_port_owner.end () && i->second != r.get ()) {
						out.insert (i->second);
					}
				}
			}
		}
		for (auto const& proc : r->processors ()) {
			std::shared_ptr<InternalSend> is = std::dynamic_pointer_cast<InternalSend> (proc);
			// A send that allows feedback adds no edge, so by itself it neither counts as a loop
			// nor affects the order or the solo state.
			if (is && is->target_route () && !is->allow_feedback ()) {
				out.insert (is->target_route ().get ());
			}
		}
	}
	/* reachability */
	std::map<Route const*, std::set<Route const*>> reach;
	for (auto const& r : *routes) {
		// `seen` is both the result and what stops the walk from circling in a loop. The starting
		// route is not entered beforehand, so it appears in its own set just when a path leads
		// back to it.
		std::set<Route const*>& seen = reach[r.get ()];
		std::vector<Route const*> todo (direct[r.get ()].begin (), direct[r.get ()].end ());
		while (!todo.empty ()) {
			Route const* cur = todo.back ();
			todo.pop_back ();
			if (!seen.insert (cur).second) continue;
			for (auto n : direct[cur]) todo.push_back (n);
		}
	}

	bool feedback = false;
	std::vector<std::shared_ptr<Route>> by_index (routes->begin (), routes->end ());
	std::vector<std::vector<size_t>> feeds;
	const std::vector<size_t> order = process_order_for (by_index, direct, feeds, feedback);
	/* the same edges by process position, for the latency update */
	const size_t n = by_index.size ();
	std::vector<size_t> pos (n);
	std::shared_ptr<RouteList> sorted (new RouteList);
	for (size_t k = 0; k < n; ++k) {
		// `order` goes from process position to list position and `pos` the other way: an order of
		// 2, 0, 1 gives a `pos` of 1, 2, 0. The graph's edges use process positions, so both ends
		// are translated below.
		pos[order[k]] = k;
		sorted->push_back (by_index[order[k]]);
	}
	std::shared_ptr<ProcessGraph> graph (new ProcessGraph);
	graph->order = sorted;
	graph->fed_by.resize (n);
	graph->feeds_to.resize (n);
	for (size_t i = 0; i < n; ++i) {
		for (size_t t : feeds[i]) {
			graph->feeds_to[pos[i]].push_back (pos[t]);
			graph->fed_by[pos[t]].push_back (pos[i]);
		}
	}
	{
		// The three results are replaced under one hold of the lock, which lasts only as long as
		// the moves.
		std::lock_guard<std::mutex> glm (_graph_lock);
		_direct_graph = std::move (direct);
		_reach_graph = std::move (reach);
		_process_graph = graph;
	}
	if (feedback) {
		FeedbackDetected ();
	} else {
		SuccessfulGraphSort ();
	}
	// Has to stay outside the block above: it calls route_feeds, which takes the graph lock, and
	// that mutex is not recursive.
	update_route_solo_state ();
}

void
Session::route_processors_changed (RouteProcessorChange const& c)
{
	// Moving the meter point starts no sort and does not mark the session as changed here.
	if (c.type == RouteProcessorChange::MeterPointChange) {
		return;
	}
	if (_processor_change_blocked) {
		_processor_change_pending = true;
		return;
	}
	resort_routes ();
	update_latency_compensation ();
	set_dirty ();
}

void
Session::port_connections_changed (bool connected)
{
	if (deletion_in_progress () || loading ()) {
		return;
	}
	if (!connected) {
		_disconnection_pending = true;
	}
	/* connections change in bursts (a route's ports, a bundle): the butler sorts once after them */
	_resort_pending = true;
	summon_butler ();
}

/* ---- route groups */

RouteGroup*
Session::new_route_group (std::string const& name)
{
	RouteGroup* rg = new RouteGroup (*this, name);
	add_route_group (rg);
	return rg;
}

void
Session::add_route_group (RouteGroup* g)
{
	if (!g) return;
	_route_groups.push_back (g);
	// The group's signals are passed on as signals of the session, so a listener need not connect
	// to each group.
	g->RouteAdded.connect_same_thread (_session_connections, [this] (RouteGroup* rg, std::weak_ptr<Route> r) { route_added_to_route_group (rg, r); });
	g->RouteRemoved.connect_same_thread (_session_connections, [this] (RouteGroup* rg, std::weak_ptr<Route> r) { route_removed_from_route_group (rg, r); });
	g->PropertyChanged.connect_same_thread (_session_connections, [this, g] (ZELT::PropertyChange const&) { RouteGroupPropertyChanged (g); });
	RouteGroupAdded (g);
	route_groups_changed ();
	set_dirty ();
}

// Deletes the group, so the caller's reference is dead on return, and RouteGroupRemoved is sent
// without an argument. A group that is not in the session's list is left alone.
void
Session::remove_route_group (RouteGroup& rg)
{
	auto i = std::find (_route_groups.begin (), _route_groups.end (), &rg);
	if (i == _route_groups.end ()) return;
	_route_groups.erase (i);
	rg.clear ();
	delete &rg;
	RouteGroupRemoved ();
	route_groups_changed ();
	set_dirty ();
}

// The list passed in replaces the old one as it stands, so it has to contain all the groups; one
// left out would no longer be found by route_group_by_name.
void
Session::reorder_route_groups (std::list<RouteGroup*> groups)
{
	_route_groups = groups;
	RouteGroupsReordered ();
	set_dirty ();
}

RouteGroup*
Session::route_group_by_name (std::string const& name)
{
	for (auto rg : _route_groups) {
		if (rg->name () == name) return rg;
	}
	return nullptr;
}

void
Session::route_added_to_route_group (RouteGroup* rg, std::weak_ptr<Route> r)
{
	RouteAddedToRouteGroup (rg, r);
}

void
Session::route_removed_from_route_group (RouteGroup* rg, std::weak_ptr<Route> r)
{
	RouteRemovedFromRouteGroup (rg, r);
}

/* ---- controls */

void
Session::set_controls (std::shared_ptr<AutomationControlList> cl, double val, ZELT::Controllable::GroupControlDisposition gcd)
{
	// An empty list must stop here, since the last line takes back() of it. The entries themselves
	// have to be non-null because each is used directly.
	if (!cl || cl->empty ()) {
		return;
	}
	/* exclusive solo: every other self-solo goes first */
	if (Config && Config->get_exclusive_solo () && val > 0) {
		bool any_solo = false;
		for (auto const& c : *cl) {
			if (std::dynamic_pointer_cast<SoloControl> (c)) any_solo = true;
		}
		// The others go off only when the list holds a solo control and the value switches it on,
		// so muting or ending a solo leaves them as they are. They are set directly and with
		// NoGroup, which neither re-enters this function nor spreads to their groups.
		if (any_solo) {
			auto const held = get_routes ();
			for (auto const& r : *held) {
				std::shared_ptr<AutomationControl> sc = r->solo_control ();
				if (std::find (cl->begin (), cl->end (), sc) == cl->end () && r->solo_control ()->self_soloed ()) {
					sc->set_value (0.0, ZELT::Controllable::NoGroup);
				}
			}
		}
	}
	/* a group shared by several controls of the list is applied once */
	std::set<ControlGroup*> applied;
	for (auto const& c : *cl) {
		std::shared_ptr<ControlGroup> g = c->group ();
		// use_me says whether the group takes part under this disposition. If so, the first of its
		// controls in the list is set and the later ones are skipped; controls outside a
		// participating group are set one by one.
		if (g && g->use_me (gcd)) {
			if (!applied.insert (g.get ()).second) {
				continue;
			}
		}
		c->set_value (val, gcd);
	}
	_recently_touched_controllable = cl->back ();
}

void
Session::set_control (std::shared_ptr<AutomationControl> ac, double val, ZELT::Controllable::GroupControlDisposition gcd)
{
	if (!ac) return;
	std::shared_ptr<AutomationControlList> cl (new AutomationControlList);
	cl->push_back (ac);
	set_controls (cl, val, gcd);
}

// The accessor is passed as a member pointer, such as &Stripable::mute_control, so one function
// serves all kinds of control. Routes without the control are left out, because set_controls uses
// its entries without checking them.
std::shared_ptr<AutomationControlList>
Session::route_list_to_control_list (std::shared_ptr<RouteList> rl, std::shared_ptr<AutomationControl> (Stripable::*get_control) () const)
{
	std::shared_ptr<AutomationControlList> cl (new AutomationControlList);
	if (!rl) return cl;
	for (auto const& r : *rl) {
		std::shared_ptr<AutomationControl> ac = ((*r).*get_control) ();
		if (ac) cl->push_back (ac);
	}
	return cl;
}

std::shared_ptr<AutomationControlList>
Session::stripable_list_to_control_list (StripableList& sl, std::shared_ptr<AutomationControl> (Stripable::*get_control) () const)
{
	std::shared_ptr<AutomationControlList> cl (new AutomationControlList);
	for (auto const& s : sl) {
		std::shared_ptr<AutomationControl> ac = ((*s).*get_control) ();
		if (ac) cl->push_back (ac);
	}
	return cl;
}

void
Session::add_controllable (std::shared_ptr<ZELT::Controllable> c)
{
	std::lock_guard<std::mutex> lm (_controllables_lock);
	_controllables.insert (c);
}

// Found by address, as the caller passes a plain pointer; one that is not in the set changes
// nothing.
void
Session::remove_controllable (ZELT::Controllable* c)
{
	std::lock_guard<std::mutex> lm (_controllables_lock);
	for (auto i = _controllables.begin (); i != _controllables.end (); ++i) {
		if (i->get () == c) {
			_controllables.erase (i);
			return;
		}
	}
}

std::shared_ptr<ZELT::Controllable>
Session::recently_touched_controllable () const
{
	// The session keeps a weak pointer, so the result is null once the control is gone.
	return _recently_touched_controllable.lock ();
}

std::shared_ptr<GainControl>
Session::master_volume () const
{
	return _master_out ? _master_out->volume_control () : std::shared_ptr<GainControl> ();
}

bool
Session::monitor_active () const
{
	return _monitor_out != nullptr;
}

/* ---- solo */

void
Session::route_solo_changed (bool, ZELT::Controllable::GroupControlDisposition, std::weak_ptr<Route>)
{
	update_route_solo_state ();
}

void
Session::route_solo_isolated_changed (std::weak_ptr<Route>)
{
	update_route_solo_state ();
	IsolatedChanged ();
}

void
Session::route_mute_changed ()
{
	set_dirty ();
}

// Works out the solo state of all routes afresh instead of adjusting counts, so it can follow any
// change to solos or connections without knowing what changed. It relies on the reachability from
// the last sort. The lock is recursive, so a handler that leads back here on the same thread does
// not block itself.
void
Session::update_route_solo_state (std::shared_ptr<RouteList>)
{
	std::lock_guard<std::recursive_mutex> lm (_solo_lock);
	std::shared_ptr<RouteList const> routes = get_routes ();
	std::vector<std::shared_ptr<Route>> soloing, isolated;
	for (auto const& r : *routes) {
		if (r->can_solo () && r->solo_control ()->soloed_by_self_or_masters ()) {
			soloing.push_back (r);
		}
		if (r->solo_isolate_control ()->self_solo_isolated ()) {
			isolated.push_back (r);
		}
	}
	/* a soloed route keeps what feeds it and what it feeds audible */
	for (auto const& r : *routes) {
		// `up` counts soloed routes that feed this one, `down` soloed routes that it feeds. With a
		// track feeding a bus, the bus feeding the master and the bus soloed, the track gets down
		// = 1 and the master up = 1, so both stay audible.
		uint32_t up = 0, down = 0, iso = 0;
		for (auto const& s : soloing) {
			if (s == r) continue;
			if (route_feeds (s.get (), r.get ())) ++up;
			if (route_feeds (r.get (), s.get ())) ++down;
		}
		for (auto const& i : isolated) {
			if (i != r && route_feeds (r.get (), i.get ())) ++iso;
		}
		r->solo_control ()->set_soloed_by_others (up, down);
		r->solo_isolate_control ()->set_solo_isolated_by_upstream (iso);
		r->mute_master ()->set_solo_ignore (!r->can_be_muted_by_others () || r->solo_isolate_control ()->solo_isolated ());
	}
	int32_t iso_cnt = 0;
	for (auto const& r : *routes) {
		if (r->solo_isolate_control ()->solo_isolated ()) ++iso_cnt;
	}
	_solo_isolated_cnt = iso_cnt;

	// Listening needs the monitor bus; without one the setting is ignored and solo mutes the
	// others as usual.
	const bool listen_mode = Config && Config->get_solo_control_is_listen_control () && _monitor_out;
	bool now_soloing = !soloing.empty ();
	/* VCAs soloed by themselves count too */
	if (_vca_manager) {
		for (auto const& v : _vca_manager->vcas ()) {
			if (v->solo_control ()->self_soloed ()) now_soloing = true;
		}
	}
	const bool was = _non_soloed_outs_muted;
	// The two modes exclude each other: listening counts the soloed routes and mutes nothing,
	// while ordinary solo keeps the listen count at zero and sets the mute flag.
	if (listen_mode) {
		_listen_cnt = (int32_t) soloing.size ();
		_non_soloed_outs_muted = false;
	} else {
		_listen_cnt = 0;
		_non_soloed_outs_muted = now_soloing;
	}
	/* in listen mode a soloed route is heard through its listen send on the monitor bus */
	for (auto const& r : *routes) {
		r->set_listen (listen_mode && r->solo_control ()->soloed_by_self_or_masters ());
	}
	// SoloActive goes out only when the overall state flips, whereas SoloChanged below follows
	// each recount.
	if (was != _non_soloed_outs_muted) {
		SoloActive (_non_soloed_outs_muted);
	}
	/* the controls whose changes brought us here made the session dirty themselves;
	 * a recount after a graph change alone changes nothing that is saved */
	SoloChanged ();
}

bool
Session::listening () const
{
	return _listen_cnt > 0 || _engine.monitor_port ().monitoring ();
}

// Works in two steps: the routes' own solos are switched off through their controls, then
// clear_all_solo_state goes over all routes and recounts. With nothing soloed, set_controls
// returns at once and the second step still runs.
void
Session::cancel_all_solo ()
{
	std::shared_ptr<AutomationControlList> cl (new AutomationControlList);
	auto const held = get_routes ();
	for (auto const& r : *held) {
		if (r->solo_control ()->self_soloed ()) cl->push_back (r->solo_control ());
	}
	set_controls (cl, 0.0, ZELT::Controllable::NoGroup);
	clear_all_solo_state (std::shared_ptr<RouteList> ());
}

void
Session::cancel_all_mute ()
{
	std::shared_ptr<AutomationControlList> cl (new AutomationControlList);
	auto const held = get_routes ();
	for (auto const& r : *held) {
		// Takes only routes that are muted by themselves; a mute that comes from elsewhere is not
		// changed.
		if (r->mute_control ()->muted_by_self ()) cl->push_back (r->mute_control ());
	}
	set_controls (cl, 0.0, ZELT::Controllable::NoGroup);
}

void
Session::clear_all_solo_state (std::shared_ptr<RouteList>)
{
	auto const held = get_routes ();
	for (auto const& r : *held) {
		r->solo_control ()->clear_all_solo_state ();
	}
	update_route_solo_state ();
}

// Gets ready for a momentary solo of `route`, which is not itself soloed here. An exclusive press
// switches the other solos off and notes them in `smr`, so that SoloMuteRelease::release can bring
// them back. Without `smr` nothing is remembered.
void
Session::prepare_momentary_solo (SoloMuteRelease* smr, bool exclusive, std::shared_ptr<Route> route)
{
	std::shared_ptr<RouteList> was_soloed (new RouteList);
	std::shared_ptr<AutomationControlList> unsolo (new AutomationControlList);
	auto const held = get_routes ();
	for (auto const& r : *held) {
		if (r == route) continue;
		if (r->solo_control ()->self_soloed ()) {
			was_soloed->push_back (r);
			if (exclusive) unsolo->push_back (r->solo_control ());
		}
	}
	if (exclusive && !unsolo->empty ()) {
		set_controls (unsolo, 0.0, ZELT::Controllable::NoGroup);
	}
	if (smr && exclusive) {
		/* on release the others come back */
		smr->set (was_soloed, std::shared_ptr<RouteList> ());
	}
	if (_monitor_out) {
		/* the hardware inputs listened to come back on release; an exclusive
		 * press stops them now */
		if (smr) {
			std::shared_ptr<std::list<std::string>> pml (new std::list<std::string>);
			_engine.monitor_port ().active_monitors (*pml);
			// This setter fills in the port names alone and leaves the route lists set above
			// untouched.
			smr->set (pml);
		}
		if (exclusive) {
			_engine.monitor_port ().clear_ports (false);
		}
	}
}

bool
Session::solo_selection_active ()
{
	return _solo_selection_active;
}

/* Solo exactly the listed stripables (every other solo goes off), or end such
 * a solo: what it soloed goes off and the solos it found come back. */
void
Session::solo_selection (StripableList& sl, bool yn)
{
	std::shared_ptr<AutomationControlList> listed = stripable_list_to_control_list (sl, &Stripable::solo_control);
	auto const held = get_routes ();

	if (yn) {
		std::shared_ptr<AutomationControlList> off (new AutomationControlList);
		for (auto const& r : *held) {
			std::shared_ptr<SoloControl> sc = r->solo_control ();
			if (!sc || !r->can_solo () || !sc->self_soloed ()) continue;
			// What to restore is collected on the first call alone. When the selection changes
			// during such a solo, the solos found include those this function made, and they must
			// not be taken for earlier ones.
			if (!_solo_selection_active) {
				_solo_selection_restore.push_back (sc);
			}
			if (std::find (listed->begin (), listed->end (), sc) == listed->end ()) {
				off->push_back (sc);
			}
		}
		set_controls (off, 0.0, ZELT::Controllable::NoGroup);
		set_controls (listed, 1.0, ZELT::Controllable::NoGroup);
		_solo_selection_soloed.assign (listed->begin (), listed->end ());
		_solo_selection_active = true;
		return;
	}

	std::shared_ptr<AutomationControlList> off (new AutomationControlList (*listed));
	// What the solo switched on goes off even if the caller's list has changed since. Controls
	// that no longer exist are passed over.
	for (auto const& w : _solo_selection_soloed) {
		std::shared_ptr<AutomationControl> c = w.lock ();
		if (c && std::find (off->begin (), off->end (), c) == off->end ()) off->push_back (c);
	}
	std::shared_ptr<AutomationControlList> back (new AutomationControlList);
	// Without an active selection solo, the listed controls go off and nothing comes back.
	if (_solo_selection_active) {
		for (auto const& w : _solo_selection_restore) {
			if (std::shared_ptr<AutomationControl> c = w.lock ()) back->push_back (c);
		}
	}
	// Off has to come before on, because a control can be in both lists. With A soloed first and
	// then A and B selected, ending switches A and B off and A on again.
	set_controls (off, 0.0, ZELT::Controllable::NoGroup);
	set_controls (back, 1.0, ZELT::Controllable::NoGroup);
	_solo_selection_soloed.clear ();
	_solo_selection_restore.clear ();
	_solo_selection_active = false;
}

void
Session::set_exclusive_input_active (std::shared_ptr<RouteList> rt, bool onoff, bool flip_others)
{
	auto const held = get_tracks ();
	for (auto const& r : *held) {
		std::shared_ptr<MidiTrack> mt = std::dynamic_pointer_cast<MidiTrack> (r);
		if (!mt) continue;
		// A null list counts as empty; with flip_others every MIDI track then gets the opposite of
		// `onoff`.
		const bool listed = rt && std::find (rt->begin (), rt->end (), r) != rt->end ();
		if (listed) {
			mt->set_input_active (onoff);
		} else if (flip_others) {
			mt->set_input_active (!onoff);
		}
	}
}

/* ---- sends */

void
Session::add_internal_sends (std::shared_ptr<Route> dest, Placement p, std::shared_ptr<RouteList> senders)
{
	if (!senders) return;
	for (auto const& s : *senders) {
		add_internal_send (dest, p, s);
	}
}

void
Session::add_internal_send (std::shared_ptr<Route> dest, Placement p, std::shared_ptr<Route> sender)
{
	add_internal_send (dest, sender->before_processor_for_placement (p), sender);
}

void
Session::add_internal_send (std::shared_ptr<Route> dest, std::shared_ptr<Processor> before, std::shared_ptr<Route> sender)
{
	// Master-like singletons can be neither end of such a send, and a route cannot send to itself.
	// These cases are passed over silently, so callers may hand in a mixed list.
	if (!dest || !sender || sender->is_singleton () || sender == dest || dest->is_singleton ()) {
		return;
	}
	// The receiving end is created with the first send to this route and used again by later ones.
	if (!dest->internal_return ()) {
		dest->add_internal_return ();
	}
	sender->add_aux_send (dest, before);
}

void
Session::globally_add_internal_sends (std::shared_ptr<Route> dest, Placement p, bool include_buses)
{
	std::shared_ptr<RouteList> senders (new RouteList);
	auto const held = get_routes ();
	for (auto const& r : *held) {
		// The destination, singletons and foldback busses do not send; other busses do so only
		// with include_buses.
		if (r == dest || r->is_singleton () || r->is_foldbackbus ()) continue;
		if (!include_buses && !r->is_track ()) continue;
		senders->push_back (r);
	}
	add_internal_sends (dest, p, senders);
}

namespace {

/* the gain of every route's send to dest, from the route */
template <typename Gain>
void
set_send_gains (RouteList const& routes, std::shared_ptr<Route> const& dest, Gain gain)
{
	for (auto const& r : routes) {
		std::shared_ptr<InternalSend> s = r->internal_send_for (dest);
		if (s) {
			s->gain_control ()->set_value (gain (*r), ZELT::Controllable::NoGroup);
		}
	}
}

} // namespace

void
Session::globally_set_send_gains_to_zero (std::shared_ptr<Route> dest)
{
	// The temporary pointer from get_routes lives until the whole call is over, so the list behind
	// the reference stays valid during the walk.
	set_send_gains (*get_routes (), dest, [] (Route&) { return 0.0; });
}

void
Session::globally_set_send_gains_to_unity (std::shared_ptr<Route> dest)
{
	set_send_gains (*get_routes (), dest, [] (Route&) { return 1.0; });
}

void
Session::globally_set_send_gains_from_track (std::shared_ptr<Route> dest)
{
	// Copies the present fader value once; later fader moves are not followed.
	set_send_gains (*get_routes (), dest, [] (Route& r) { return r.gain_control ()->get_value (); });
}

/* ---- bundles */

namespace {
/* the writers of a session's bundle list; not the route lock: the sound
 * card's bundles are remade when ports come and go, which a route may do
 * while it is dropped under that lock */
std::mutex bundle_list_lock;
} /* namespace */

void
Session::add_bundle (std::shared_ptr<Bundle> b, bool emit_signal)
{
	{
		std::lock_guard<std::mutex> lm (bundle_list_lock);
		// Readers load the list without this lock, so the published one must not change under
		// them; the bundle goes into a copy. Holding the lock from copying to storing keeps one
		// writer from dropping another's change.
		std::shared_ptr<BundleList> n (new BundleList (*_bundles));
		n->push_back (b);
		std::atomic_store (&_bundles, n);
	}
	// Signalled after the lock is released, so a handler may itself add or remove a bundle without
	// blocking on the mutex.
	if (emit_signal) {
		BundleAddedOrRemoved ();
		set_dirty ();
	}
}

void
Session::remove_bundle (std::shared_ptr<Bundle> b)
{
	bool removed = false;
	{
		std::lock_guard<std::mutex> lm (bundle_list_lock);
		std::shared_ptr<BundleList> n (new BundleList (*_bundles));
		auto i = std::find (n->begin (), n->end (), b);
		if (i != n->end ()) {
			n->erase (i);
			removed = true;
		}
		std::atomic_store (&_bundles, n);
	}
	// Removing a bundle that was not listed sends no signal and does not mark the session as
	// changed.
	if (removed) {
		BundleAddedOrRemoved ();
		set_dirty ();
	}
}

namespace {
/* a bundle of the sound card's ports, made by the session itself */
class HardwareBundle : public Bundle
{
public:
	// Adds nothing to Bundle but a type of its own, by which setup_bundles tells the card's
	// bundles from the user's.
	HardwareBundle (std::string const& name, bool input) : Bundle (name, input) {}
};
} /* namespace */

/* The sound card's ports as bundles, so that a strip's input and output
 * buttons can offer them: each physical port alone ("in 1", "out 1"; a MIDI
 * port by its name) and the audio ports in pairs ("in 1+2", "out 3+4").
 * They follow the engine's physical ports, are not saved with the session and
 * leave the user's own bundles where they are. */
void
Session::setup_bundles ()
{
	std::vector<std::shared_ptr<Bundle>> made;

	auto midi_name = [this] (std::string const& port) {
		std::string n = _engine.get_pretty_name_by_name (port);
		return n.empty () ? port : n;
	};

	for (bool input : { false, true }) {
		/* capture ports send into the session (outputs); playback ports take from it (inputs) */
		std::vector<std::string> audio;
		std::vector<std::string> midi;
		if (input) {
			_engine.get_physical_outputs (DataType::AUDIO, audio);
			_engine.get_physical_outputs (DataType::MIDI, midi);
		} else {
			_engine.get_physical_inputs (DataType::AUDIO, audio);
			_engine.get_physical_inputs (DataType::MIDI, midi);
		}
		const std::string word = input ? "out" : "in";
		for (size_t i = 0; i < audio.size (); ++i) {
			std::shared_ptr<Bundle> b (new HardwareBundle (word + " " + std::to_string (i + 1), input));
			b->add_channel ("", DataType::AUDIO, audio[i]);
			made.push_back (b);
		}
		// Pairs do not overlap: five ports give 1+2 and 3+4, and the fifth is offered only on its
		// own.
		for (size_t i = 0; i + 1 < audio.size (); i += 2) {
			std::shared_ptr<Bundle> b (new HardwareBundle (word + " " + std::to_string (i + 1) + "+" + std::to_string (i + 2), input));
			b->add_channel ("L", DataType::AUDIO, audio[i]);
			b->add_channel ("R", DataType::AUDIO, audio[i + 1]);
			made.push_back (b);
		}
		for (auto const& m : midi) {
			std::shared_ptr<Bundle> b (new HardwareBundle (midi_name (m), input));
			b->add_channel ("", DataType::MIDI, m);
			made.push_back (b);
		}
	}

	bool changed = false;
	{
		std::lock_guard<std::mutex> lm (bundle_list_lock);
		std::shared_ptr<BundleList> n (new BundleList);
		std::vector<std::shared_ptr<Bundle>> held;
		for (auto const& b : *_bundles) {
			if (std::dynamic_pointer_cast<HardwareBundle> (b)) {
				held.push_back (b);
			} else {
				n->push_back (b);
			}
		}
		/* the same hardware as before: keep the bundles the GUI already holds */
		changed = held.size () != made.size ();
		// Comparing by position works because the card's bundles were stored in the order in which
		// they are made above. The same ports in another order therefore count as a change.
		for (size_t i = 0; !changed && i < made.size (); ++i) {
			changed = !(*held[i] == *made[i]);
		}
		if (changed) {
			// The user's bundles keep their order at the front and the card's follow.
			n->insert (n->end (), made.begin (), made.end ());
			std::atomic_store (&_bundles, n);
		}
	}
	if (changed) {
		BundleAddedOrRemoved ();
	}
}

std::shared_ptr<Bundle>
Session::bundle_by_name (std::string name) const
{
	auto const held = bundles ();
	for (auto const& b : *held) {
		if (b->name () == name) return b;
	}
	return std::shared_ptr<Bundle> ();
}

std::shared_ptr<BundleList const>
Session::bundles () const
{
	return std::atomic_load (&_bundles);
}

/* ---- names */

char
Session::session_name_is_legal (std::string const& path)
{
	/* characters that would make the name a path, or break other programs' use of it */
	static const char illegal[] = { '/', '\\', ':', ';', '\0' };
	// The '\0' at the end of the table stops the loop. The character found is returned so that the
	// caller can show it; 0 means no objection.
	for (int i = 0; illegal[i]; ++i) {
		if (path.find (illegal[i]) != std::string::npos) {
			return illegal[i];
		}
	}
	for (char c : path) {
		// The cast matters where char is signed: the bytes of UTF-8 letters would be negative and
		// pass for control characters.
		if ((unsigned char) c < 0x20) {
			return c;
		}
	}
	// Refuses names that begin with "..", such as "..take", but not "take..2".
	if (path == "." || path == ".." || path.find ("..") == 0) {
		return '.';
	}
	return 0;
}

bool
Session::io_name_is_legal_static (std::string const& name)
{
	return !name.empty () && name.find (':') == std::string::npos;
}

bool
Session::io_name_is_legal (std::string const& name) const
{
	// Stricter than the static test: the reserved names and names already used by a route are
	// refused too.
	if (!io_name_is_legal_static (name) || route_name_internal (name)) {
		return false;
	}
	return !route_by_name (name);
}

unsigned int
Session::next_name_id ()
{
	// Shared by all sessions in the process. The first number handed out is 1.
	static std::atomic<unsigned int> n (0);
	return ++n;
}

// Moves the physical MIDI inputs marked for selection to the selected MIDI track. The other MIDI
// tracks are disconnected from them first, so the same playing does not sound on two tracks. If no
// MIDI track with a MIDI input is selected, the connections stay as they are.
void
Session::follow_midi_selection ()
{
	if (!Config || !Config->get_midi_input_follows_selection () || !_selection) {
		return;
	}
	std::vector<std::string> sources;
	_engine.get_physical_inputs (DataType::MIDI, sources, MidiPortSelection);
	if (sources.empty ()) {
		return;
	}
	std::shared_ptr<MidiTrack> target;
	CoreSelection::StripableAutomationControls sel;
	_selection->get_stripables (sel);
	std::shared_ptr<Stripable> first = _selection->first_selected_stripable ();
	target = std::dynamic_pointer_cast<MidiTrack> (first);
	// The first selected stripable has priority; the rest of the selection is searched only when
	// that is not a MIDI track.
	for (auto const& s : sel) {
		if (target) {
			break;
		}
		target = std::dynamic_pointer_cast<MidiTrack> (s.stripable);
	}
	if (!target || !target->input () || target->input ()->n_ports ().n_midi () == 0) {
		return;
	}
	std::shared_ptr<RouteList const> r = get_routes ();
	for (auto const& i : *r) {
		std::shared_ptr<MidiTrack> mt = std::dynamic_pointer_cast<MidiTrack> (i);
		if (!mt || mt == target || !mt->input ()) {
			continue;
		}
		for (uint32_t n = 0; n < mt->input ()->n_ports ().n_midi (); ++n) {
			std::shared_ptr<Port> p = mt->input ()->midi (n);
			for (std::string const& src : sources) {
				if (p && p->connected_to (src)) {
					// Takes away just the connection to this source, so other connections of the
					// port remain.
					mt->input ()->disconnect (p, src, this);
				}
			}
		}
	}
	std::shared_ptr<Port> in = target->input ()->midi (0);
	for (std::string const& src : sources) {
		// Ports connected already are left alone, so selecting the same track again changes
		// nothing.
		if (in && !in->connected_to (src)) {
			target->input ()->connect (in, src, this);
		}
	}
}

void
Session::midi_panic ()
{
	std::shared_ptr<RouteList const> r = get_routes ();
	for (auto const& i : *r) {
		std::shared_ptr<MidiTrack> mt = std::dynamic_pointer_cast<MidiTrack> (i);
		if (!mt) {
			continue;
		}
		// Sends sustain off, all sound off and all notes off on all 16 channels of each MIDI
		// track. Sustain goes first, because a held pedal could otherwise keep notes sounding
		// after the notes-off message.
		for (uint8_t ch = 0; ch < 16; ++ch) {
			const uint8_t sustain_off[3] = { (uint8_t) (0xb0 | ch), 64, 0 };
			const uint8_t sound_off[3] = { (uint8_t) (0xb0 | ch), 120, 0 };
			const uint8_t notes_off[3] = { (uint8_t) (0xb0 | ch), 123, 0 };
			mt->write_immediate_event (3, sustain_off);
			mt->write_immediate_event (3, sound_off);
			mt->write_immediate_event (3, notes_off);
		}
	}
}

/* ---- the editor's selection on the timeline */

void
Session::set_range_selection (Temporal::timepos_t const& start, Temporal::timepos_t const& end)
{
	// Stored with the earlier position first, so readers can rely on the order even after a drag
	// to the left: 500 and 200 become 200 and 500.
	_range_selection = start <= end ? std::make_pair (start, end) : std::make_pair (end, start);
}

void
Session::clear_range_selection ()
{
	// No selection is stored as two default positions, which makes the range empty.
	_range_selection = std::make_pair (Temporal::timepos_t (), Temporal::timepos_t ());
}

void
Session::set_object_selection (Temporal::timepos_t const& start, Temporal::timepos_t const& end)
{
	// Ordered like the range selection but kept apart from it, so setting or clearing one leaves
	// the other alone.
	_object_selection = start <= end ? std::make_pair (start, end) : std::make_pair (end, start);
}

void
Session::clear_object_selection ()
{
	_object_selection = std::make_pair (Temporal::timepos_t (), Temporal::timepos_t ());
}
