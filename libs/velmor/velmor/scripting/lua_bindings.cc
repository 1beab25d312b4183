/*
 * Tells a Lua state which classes, lists, constants and functions a script may use. stddef opens
 * classes empty and registers the list types, common fills in members, and rt and non_rt each give
 * Session its own set of calls, the second including those that create, remove and locate.
 * set_session then puts one session, or nil, in a global. A binding is either a plain member
 * pointer or a small lambda that checks numbers, supplies fixed arguments, copies a list or
 * settles a return type around the native call.
 */
#include <list>
#include <memory>
#include <string>

#include "velmor/backend/audioengine.h"
#include "velmor/backend/port.h"
#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/media/midi_region.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/plugins/plugin_insert.h"
#include "velmor/util/timeline_range.h"
#include "velmor/process/chan_count.h"
#include "velmor/control/controls.h"
#include "velmor/process/data_type.h"
#include "velmor/process/processor.h"
#include "velmor/mixer/presentation_info.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/session/session.h"
#include "velmor/mixer/track.h"
#include "velmor/session/location.h"
#include "temporal/timeline.h"
#include "velmor/util/types.h"

#include "zelt/controllable.h"
#include "zelt/properties.h"

#include "luabinder/luabinder.h"

#include "velmor/scripting/lua_bindings.h"

using namespace VELMOR;
using luabinder::LuaException;
using luabinder::Namespace;

// These name the container types that stddef registers. TimelineRangeList holds its ranges by
// value; the others hold pointers or shared pointers, so a copy of such a list still refers to the
// same objects.
typedef std::list<RouteGroup*> RouteGroupList;
typedef std::list<Location*> LocationList;
typedef std::list<std::shared_ptr<Region>> RegionList;
typedef std::list<std::shared_ptr<AutomationList>> AutomationListList;
typedef std::list<TimelineRange> TimelineRangeList;
// The same type as VELMOR's own ProcessorList, which the using directive also makes visible. Two
// typedefs of one type are not ambiguous, but changing only one of them would make the plain name
// fail to compile here.
typedef std::list<std::shared_ptr<Processor>> ProcessorList;

namespace {

/* counts cannot be negative: a script's -1 must not become four billion */
uint32_t
count_arg (int64_t n, char const* what)
{
	// The argument is a signed 64-bit number so that a bad value arrives intact and can be tested
	// before it is narrowed: 4294967295 passes, 4294967296 throws. `what` starts the message, as
	// in "channel count out of range".
	if (n < 0 || n > 0xffffffffLL) {
		throw LuaException (std::string (what) + " out of range");
	}
	// Exact after the test above; nothing wraps.
	return (uint32_t) n;
}

} // namespace

// Declares names and base classes without members; common, rt and non_rt open many of the same
// classes again to add functions. The derivation of Track from Route is stated only here, since
// common reopens Track without naming a base. A base stands ahead of the classes derived from it,
// and a new entry should keep to that order.
void
LuaBindings::stddef (lua_State* L)
{
	Namespace (L, "VELMOR")
		.begin_class<Route> ("Route").end_class ()
		.derive_class<Track, Route> ("Track").end_class ()
		.derive_class<AudioTrack, Track> ("AudioTrack").end_class ()
		.derive_class<MidiTrack, Track> ("MidiTrack").end_class ()
		.begin_class<RouteGroup> ("RouteGroup").end_class ()
		.add_list<RouteList> ("RouteList")
		.add_list<AudioTrackList> ("AudioTrackList")
		.add_list<MidiTrackList> ("MidiTrackList")
		.add_list<RouteGroupList> ("RouteGroupList")
		.begin_class<Location> ("Location").end_class ()
		.add_list<LocationList> ("LocationList")
		.begin_class<Region> ("Region").end_class ()
		.derive_class<MidiRegion, Region> ("MidiRegion").end_class ()
		.add_list<RegionList> ("RegionList")
		.begin_class<Playlist> ("Playlist").end_class ()
		.begin_class<AutomationList> ("AutomationList").end_class ()
		.add_list<AutomationListList> ("AutomationListList")
		.begin_class<TimelineRange> ("TimelineRange").end_class ()
		.add_list<TimelineRangeList> ("TimelineRangeList")
		.begin_class<Processor> ("Processor").end_class ()
		.add_list<ProcessorList> ("ProcessorList")
		.begin_class<Port> ("Port").end_class ()
		.begin_class<AudioEngine> ("AudioEngine").end_class ();
}

// Adds members to classes that stddef opened, and registers others that it does not name, such as
// DataType, ChanCount, the controls and Locations. A pointer to member carries no default
// arguments, so where a script should pass fewer arguments than the native function takes, a
// lambda fills in the rest.
void
LuaBindings::common (lua_State* L)
{
	// The two conversion lambdas pass false as the last argument, so a script gives just the
	// value. The disposition constants sit in a namespace of their own beside the class.
	Namespace (L, "ZELT")
		.begin_class<ZELT::Controllable> ("Controllable")
			.add_function ("name", &ZELT::Controllable::name)
			.add_function ("get_value", &ZELT::Controllable::get_value)
			.add_function ("set_value", &ZELT::Controllable::set_value)
			.add_function ("lower", &ZELT::Controllable::lower)
			.add_function ("upper", &ZELT::Controllable::upper)
			.add_function ("normal", &ZELT::Controllable::normal)
			.add_function ("internal_to_interface", [] (ZELT::Controllable const* c, double v) { return c->internal_to_interface (v, false); })
			.add_function ("interface_to_internal", [] (ZELT::Controllable const* c, double v) { return c->interface_to_internal (v, false); })
		.end_class ()
		.begin_namespace ("GroupControlDisposition")
			.add_constant ("InverseGroup", ZELT::Controllable::InverseGroup)
			.add_constant ("NoGroup", ZELT::Controllable::NoGroup)
			.add_constant ("UseGroup", ZELT::Controllable::UseGroup)
			.add_constant ("ForGroup", ZELT::Controllable::ForGroup)
		.end_namespace ();

	// Lets a script carry an ID as text: to_s gives the string and the constructor takes one.
	// Region's id function, further down, returns this type.
	Namespace (L, "ZELT")
		.begin_class<ZELT::ID> ("ID")
			.add_constructor_function ([] (std::string const& text) { return ZELT::ID (text); })
			.add_function ("to_s", &ZELT::ID::to_s)
		.end_class ();

	/* what changed, by the properties' names */
	Namespace (L, "ZELT")
		.begin_class<ZELT::PropertyChange> ("PropertyChange")
			.add_function ("contains", [] (ZELT::PropertyChange const* c, std::string const& name) {
				// An id of 0 counts as no such property, and the change is then not asked at all.
				// A misspelt name therefore reads as "not changed" rather than raising an error.
				const ZELT::PropertyID id = ZELT::find_property_id (name.c_str ());
				return id != 0 && c->contains (id);
			})
			.add_function ("empty", [] (ZELT::PropertyChange const* c) { return c->empty (); })
			.add_function ("size", [] (ZELT::PropertyChange const* c) { return (int64_t) c->size (); })
		.end_class ();

	// Of these three types only timepos_t gets a constructor here, and it takes samples. Beats and
	// timecnt_t are bound for reading alone, with their results cast to int64_t so that a script
	// sees plain integers.
	Namespace (L, "Temporal")
		.begin_class<Temporal::timepos_t> ("timepos_t")
			.add_constructor_function ([] (int64_t samples) {
				// Tested while the number is still what the script gave: 0 is accepted, -1 raises
				// the error.
				if (samples < 0) {
					throw LuaException ("a position cannot be negative");
				}
				return Temporal::timepos_t ((samplepos_t) samples);
			})
			.add_function ("samples", &Temporal::timepos_t::samples)
			.add_function ("is_beats", [] (Temporal::timepos_t const* t) { return t->is_beats (); })
		.end_class ()
		.begin_class<Temporal::Beats> ("Beats")
			.add_function ("get_beats", [] (Temporal::Beats const* b) { return (int64_t) b->get_beats (); })
			.add_function ("get_ticks", [] (Temporal::Beats const* b) { return (int64_t) b->get_ticks (); })
			.add_function ("to_ticks", [] (Temporal::Beats const* b) { return (int64_t) b->to_ticks (); })
		.end_class ()
		.begin_class<Temporal::timecnt_t> ("timecnt_t")
			.add_function ("samples", [] (Temporal::timecnt_t const* t) { return (int64_t) t->samples (); })
		.end_class ();

	// The DataType constants are DataType objects, so they fit directly where ChanCount's
	// functions take one. PresentationInfo is both a class, for objects, and a namespace, for its
	// Flag constants. presentation_info spells out its reference return type because a lambda
	// would otherwise return a copy; processors does return a copy of the list, and route_list
	// copies too, giving an empty list when the group has none. The end of a Location or
	// TimelineRange is bound as _end because `end` is a reserved word in Lua.
	Namespace (L, "VELMOR")
		.begin_class<DataType> ("DataType")
			.add_constructor<std::string const&> ()
			.add_function ("to_string", [] (DataType const* t) { return std::string (t->to_string ()); })
			.add_constant ("AUDIO", DataType (DataType::AUDIO))
			.add_constant ("MIDI", DataType (DataType::MIDI))
			.add_constant ("NIL", DataType (DataType::NIL))
		.end_class ()
		.begin_class<ChanCount> ("ChanCount")
			.add_constructor_function ([] (DataType t, int64_t n) { return ChanCount (t, count_arg (n, "channel count")); })
			.add_function ("n_audio", &ChanCount::n_audio)
			.add_function ("n_midi", &ChanCount::n_midi)
			.add_function ("n_total", &ChanCount::n_total)
			.add_function ("get", &ChanCount::get)
			.add_function ("set", [] (ChanCount* c, DataType t, int64_t n) { c->set (t, count_arg (n, "channel count")); })
		.end_class ()
		.begin_namespace ("TrackMode")
			.add_constant ("Normal", Normal)
			.add_constant ("NonLayered", NonLayered)
			.add_constant ("Destructive", Destructive)
		.end_namespace ()
		.begin_class<PresentationInfo> ("PresentationInfo")
			.add_function ("order", &PresentationInfo::order)
			.add_function ("flags", &PresentationInfo::flags)
			.add_function ("hidden", &PresentationInfo::hidden)
			.add_constant ("max_order", PresentationInfo::max_order)
		.end_class ()
		.begin_namespace ("PresentationInfo")
			.begin_namespace ("Flag")
				.add_constant ("AudioTrack", PresentationInfo::AudioTrack)
				.add_constant ("MidiTrack", PresentationInfo::MidiTrack)
				.add_constant ("AudioBus", PresentationInfo::AudioBus)
				.add_constant ("MidiBus", PresentationInfo::MidiBus)
				.add_constant ("VCA", PresentationInfo::VCA)
				.add_constant ("MasterOut", PresentationInfo::MasterOut)
				.add_constant ("MonitorOut", PresentationInfo::MonitorOut)
				.add_constant ("Auditioner", PresentationInfo::Auditioner)
				.add_constant ("Hidden", PresentationInfo::Hidden)
				.add_constant ("GroupOrderSet", PresentationInfo::GroupOrderSet)
				.add_constant ("FoldbackBus", PresentationInfo::FoldbackBus)
				.add_constant ("TriggerTrack", PresentationInfo::TriggerTrack)
				.add_constant ("SurroundMaster", PresentationInfo::SurroundMaster)
				.add_constant ("PraxelBus", PresentationInfo::PraxelBus)
			.end_namespace ()
		.end_namespace ()
		.derive_class<AutomationControl, ZELT::Controllable> ("AutomationControl").end_class ()
		.derive_class<SlavableAutomationControl, AutomationControl> ("SlavableAutomationControl").end_class ()
		.derive_class<GainControl, SlavableAutomationControl> ("GainControl").end_class ()
		.derive_class<MuteControl, SlavableAutomationControl> ("MuteControl").end_class ()
		.derive_class<SoloControl, SlavableAutomationControl> ("SoloControl").end_class ()
		.derive_class<RecordEnableControl, SlavableAutomationControl> ("RecordEnableControl").end_class ()
		.derive_class<PhaseControl, AutomationControl> ("PhaseControl").end_class ()
		.begin_class<Route> ("Route")
			.add_function ("name", &Route::name)
			.add_function ("set_name", &Route::set_name)
			.add_function ("active", &Route::active)
			.add_function ("set_active", [] (Route* r, bool yn) { r->set_active (yn, nullptr); })
			.add_function ("strict_io", &Route::strict_io)
			.add_function ("set_strict_io", &Route::set_strict_io)
			.add_function ("n_inputs", &Route::n_inputs)
			.add_function ("n_outputs", &Route::n_outputs)
			.add_function ("is_track", &Route::is_track)
			.add_function ("is_master", [] (Route const* r) { return r->is_master (); })
			.add_function ("is_monitor", [] (Route const* r) { return r->is_monitor (); })
			.add_function ("is_foldbackbus", [] (Route const* r) { return r->is_foldbackbus (); })
			.add_function ("presentation_info", [] (Route* r) -> PresentationInfo& { return r->presentation_info (); })
			.add_function ("route_group", &Route::route_group)
			.add_function ("gain_control", &Route::gain_control)
			.add_function ("trim_control", &Route::trim_control)
			.add_function ("mute_control", &Route::mute_control)
			.add_function ("solo_control", &Route::solo_control)
			.add_function ("phase_control", &Route::phase_control)
			.add_function ("pan_azimuth_control", &Route::pan_azimuth_control)
			.add_function ("pan_width_control", &Route::pan_width_control)
			/* a parameter of the console strip by its number and band (empty where the route has none) */
			.add_function ("strip_control", [] (Route const* r, int64_t id, int64_t index) {
				// Both numbers go through count_arg under different labels, so the error tells a
				// script which one was wrong: a band of -1 gives "band out of range". Band 0 is
				// the lowest accepted.
				return r->strip_control ((int) count_arg (id, "strip control"), (int) count_arg (index, "band"));
			})
			.add_function ("set_presentation_order", [] (Route* r, int64_t order) {
				// A negative order is refused here, before the cast to order_t could turn it into
				// some other position.
				r->set_presentation_order ((PresentationInfo::order_t) count_arg (order, "order"));
			})
			.add_function ("processors", [] (Route const* r) { return r->processors (); })
			.add_function ("nth_plugin", [] (Route const* r, int64_t n) { return r->nth_plugin (count_arg (n, "plug-in number")); })
			.add_cast<Track> ("to_track")
		.end_class ()
		.begin_class<RouteProcessorChange> ("RouteProcessorChange")
			.add_data ("type", &RouteProcessorChange::type, false)
			.add_data ("meter_visibly_changed", &RouteProcessorChange::meter_visibly_changed, false)
			.add_constant ("GeneralChange", RouteProcessorChange::GeneralChange)
			.add_constant ("MeterPointChange", RouteProcessorChange::MeterPointChange)
			.add_constant ("RealTimeChange", RouteProcessorChange::RealTimeChange)
			.add_constant ("SendReturnChange", RouteProcessorChange::SendReturnChange)
			.add_constant ("CustomPinChange", RouteProcessorChange::CustomPinChange)
			.add_constant ("PinMapChange", RouteProcessorChange::PinMapChange)
		.end_class ()
		.begin_class<Track> ("Track")
			.add_function ("mode", &Track::mode)
			.add_function ("set_mode", &Track::set_mode)
			.add_function ("rec_enable_control", &Track::rec_enable_control)
			.add_cast<AudioTrack> ("to_audio_track")
			.add_cast<MidiTrack> ("to_midi_track")
		.end_class ()
		.begin_class<RouteGroup> ("RouteGroup")
			.add_function ("name", &RouteGroup::name)
			.add_function ("set_name", &RouteGroup::set_name)
			.add_function ("is_active", &RouteGroup::is_active)
			.add_function ("set_active", [] (RouteGroup* g, bool yn) { g->set_active (yn, nullptr); })
			.add_function ("empty", &RouteGroup::empty)
			.add_function ("size", &RouteGroup::size)
			.add_function ("add", &RouteGroup::add)
			.add_function ("remove", &RouteGroup::remove)
			.add_function ("has_route", &RouteGroup::has_route)
			.add_function ("route_list", [] (RouteGroup* g) { return g->route_list () ? *g->route_list () : RouteList (); })
		.end_class ()
		.begin_namespace ("LocationFlags")
			.add_constant ("IsMark", Location::IsMark)
			.add_constant ("IsAutoPunch", Location::IsAutoPunch)
			.add_constant ("IsAutoLoop", Location::IsAutoLoop)
			.add_constant ("IsHidden", Location::IsHidden)
			.add_constant ("IsCDMarker", Location::IsCDMarker)
			.add_constant ("IsRangeMarker", Location::IsRangeMarker)
			.add_constant ("IsSessionRange", Location::IsSessionRange)
			.add_constant ("IsCueMarker", Location::IsCueMarker)
			.add_constant ("IsSection", Location::IsSection)
		.end_namespace ()
		.begin_class<Location> ("Location")
			.add_function ("name", &Location::name)
			.add_function ("set_name", &Location::set_name)
			.add_function ("start", &Location::start)
			.add_function ("_end", &Location::end)
			.add_function ("length", &Location::length)
			.add_function ("start_sample", &Location::start_sample)
			.add_function ("end_sample", &Location::end_sample)
			.add_function ("flags", [] (Location const* l) { return (int64_t) l->flags (); })
			.add_function ("is_mark", &Location::is_mark)
			.add_function ("is_range_marker", &Location::is_range_marker)
			.add_function ("is_session_range", &Location::is_session_range)
			.add_function ("is_auto_loop", &Location::is_auto_loop)
			.add_function ("is_auto_punch", &Location::is_auto_punch)
			.add_function ("is_hidden", &Location::is_hidden)
		.end_class ()
		.begin_class<Region> ("Region")
			.add_function ("name", &Region::name)
			.add_function ("position", &Region::position)
			.add_function ("length", &Region::length)
			.add_function ("muted", &Region::muted)
			.add_function ("set_muted", &Region::set_muted)
			.add_function ("layer", [] (Region const* r) { return (int64_t) r->layer (); })
			.add_function ("id", [] (Region const* r) { return r->id (); })
			.add_cast<MidiRegion> ("to_midiregion")
		.end_class ()
		.begin_class<AudioEngine> ("AudioEngine")
			.add_function ("current_backend_name", &AudioEngine::current_backend_name)
			.add_function ("running", &AudioEngine::running)
			.add_function ("sample_rate", [] (AudioEngine const* e) { return (int64_t) e->sample_rate (); })
			.add_function ("samples_per_cycle", [] (AudioEngine const* e) { return (int64_t) e->samples_per_cycle (); })
			.add_function ("get_dsp_load", &AudioEngine::get_dsp_load)
		.end_class ()
		.begin_class<Port> ("Port")
			.add_function ("name", [] (Port const* p) { return p->name (); })
			.add_function ("pretty_name", [] (Port const* p) { return p->pretty_name (true); })
			.add_function ("connected", &Port::connected)
		.end_class ()
		.begin_class<Processor> ("Processor")
			.add_function ("name", &Processor::name)
			.add_function ("display_name", &Processor::display_name)
			.add_function ("active", &Processor::active)
			.add_cast<PluginInsert> ("to_insert")
		.end_class ()
		.derive_class<PluginInsert, Processor> ("PluginInsert")
			/* every parameter back to its default (not those whose automation plays) */
			.add_function ("reset_parameters_to_default", [] (PluginInsert* p) { return p->reset_parameters_to_default (); })
			.add_function ("enabled", &PluginInsert::enabled)
			.add_function ("enable", &PluginInsert::enable)
		.end_class ()
		.begin_class<Playlist> ("Playlist")
			.add_function ("name", &Playlist::name)
		.end_class ()
		.begin_class<TimelineRange> ("TimelineRange")
			.add_constructor_function ([] (Temporal::timepos_t const& start, Temporal::timepos_t const& end, int64_t id) {
				// Only the id needs a check, as it is narrowed from 64 bits; start and end already
				// arrive as timepos_t objects.
				return TimelineRange (start, end, count_arg (id, "id"));
			})
			.add_function ("start", &TimelineRange::start)
			.add_function ("_end", &TimelineRange::end)
			.add_function ("length", &TimelineRange::length)
		.end_class ()
		.begin_class<Locations> ("Locations")
			.add_function ("list", [] (Locations const* l) { return l->list_copy (); })
			.add_function ("num_range_markers", &Locations::num_range_markers)
			.add_function ("session_range_location", &Locations::session_range_location)
			.add_function ("auto_loop_location", &Locations::auto_loop_location)
			.add_function ("auto_punch_location", &Locations::auto_punch_location)
		.end_class ();
}

// Gives Session a small set of calls with nothing that creates, removes or locates. get_routes
// hands over a copy of the route list, or an empty one when there is none, so a script can loop
// without testing for null. A call that waits for the process thread belongs in non_rt instead.
void
LuaBindings::rt (lua_State* L)
{
	/* what a session script may call from the process thread: reading the
	 * transport and the routes, setting controls */
	Namespace (L, "VELMOR")
		.begin_class<Session> ("Session")
			.add_function ("name", &Session::name)
			.add_function ("nominal_sample_rate", [] (Session const* s) { return (int64_t) s->nominal_sample_rate (); })
			.add_function ("transport_rolling", &Session::transport_rolling)
			.add_function ("transport_sample", &Session::transport_sample)
			.add_function ("route_by_name", &Session::route_by_name)
			.add_function ("master_out", &Session::master_out)
			.add_function ("get_routes", [] (Session const* s) { return s->get_routes () ? RouteList (*s->get_routes ()) : RouteList (); })
		.end_class ();
}

// Gives Session the wide set of calls and Route its remove_processor, which answers -1 for a null
// processor without asking the route. The functions that rt offers as well, such as name and
// master_out, are listed again here rather than shared, so a change to one of them has to be made
// in both methods.
void
LuaBindings::non_rt (lua_State* L)
{
	// get_routes, get_tracks and route_groups return copies, so a script that removes routes or
	// adds groups while it loops is not walking the session's own list. For the first two, a null
	// list becomes an empty one.
	Namespace (L, "VELMOR")
		/* instruments and their presets are handed on, never looked into */
		.begin_class<PluginInfo> ("PluginInfo").end_class ()
		.begin_class<PresetRecord> ("PresetRecord").end_class ()
		.begin_class<Session> ("Session")
			.add_function ("name", &Session::name)
			.add_function ("path", &Session::path)
			.add_function ("nominal_sample_rate", [] (Session const* s) { return (int64_t) s->nominal_sample_rate (); })
			.add_function ("ntracks", &Session::ntracks)
			.add_function ("nbusses", &Session::nbusses)
			.add_function ("route_by_name", &Session::route_by_name)
			.add_function ("master_out", &Session::master_out)
			.add_function ("get_routes", [] (Session const* s) { return s->get_routes () ? RouteList (*s->get_routes ()) : RouteList (); })
			.add_function ("get_tracks", [] (Session const* s) { return s->get_tracks () ? RouteList (*s->get_tracks ()) : RouteList (); })
			.add_function ("get_remote_nth_route", &Session::get_remote_nth_route)
			.add_function ("new_audio_track",
			               [] (Session* s, int in, int out, RouteGroup* g, int64_t how_many, std::string const& name, int64_t order, TrackMode mode,
			                   bool input_auto_connect, bool trigger_visibility) {
				               // Arguments are evaluated before the call, so a bad count or order
				               // throws before any track is made: how_many = -1 gives "count out
				               // of range". The channel numbers in and out are plain ints and are
				               // passed on as given.
				               return s->new_audio_track (in, out, g, count_arg (how_many, "count"), name, count_arg (order, "order"), mode,
				                                          input_auto_connect, trigger_visibility);
			               })
			.add_function ("new_midi_track",
			               [] (Session* s, ChanCount const& in, ChanCount const& out, bool strict_io, std::shared_ptr<PluginInfo> instrument,
			                   PresetRecord* preset, RouteGroup* g, int64_t how_many, std::string const& name, int64_t order, TrackMode mode,
			                   bool input_auto_connect, bool trigger_visibility) {
				               // Channels come as ChanCount objects here, not as two ints. One
				               // built by a script has had its number checked by the constructor
				               // bound in common, which leaves the count and the order to check.
				               return s->new_midi_track (in, out, strict_io, instrument, preset, g, count_arg (how_many, "count"), name,
				                                         count_arg (order, "order"), mode, input_auto_connect, trigger_visibility);
			               })
			.add_function ("new_audio_route",
			               [] (Session* s, int in, int out, RouteGroup* g, int64_t how_many, std::string const& name, PresentationInfo::Flag flags,
			                   int64_t order) {
				               // The flags come before the order, whereas the track calls take the
				               // order before the mode. Scripts pass arguments by position, so
				               // this sequence is part of what they rely on.
				               return s->new_audio_route (in, out, g, count_arg (how_many, "count"), name, flags, count_arg (order, "order"));
			               })
			.add_function ("new_midi_route",
			               [] (Session* s, RouteGroup* g, int64_t how_many, std::string const& name, bool strict_io, std::shared_ptr<PluginInfo> instrument,
			                   PresetRecord* preset, PresentationInfo::Flag flags, int64_t order) {
				               // Unlike its audio counterpart this takes no channel counts, and
				               // the group comes first. Flags again precede the order.
				               return s->new_midi_route (g, count_arg (how_many, "count"), name, strict_io, instrument, preset, flags,
				                                         count_arg (order, "order"));
			               })
			.add_function ("new_route_group", [] (Session* s, std::string const& name) -> RouteGroup* {
				// Refused with an error rather than a nil result, so the script stops at the call
				// that went wrong.
				if (name.empty ()) {
					throw LuaException ("a route group needs a name");
				}
				return s->new_route_group (name);
			})
			.add_function ("remove_route", [] (Session* s, std::shared_ptr<Route> r) {
				/* the master and the monitor section stay */
				if (r && !r->is_master () && !r->is_monitor ()) {
					// Reached only for a route that may go. A null pointer, the master or the
					// monitor is passed over without an error, so a script can run through the
					// whole route list and these stay. The null test has to come first because the
					// other two look into the route.
					s->remove_route (r);
				}
			})
			.add_function ("route_group_by_name", &Session::route_group_by_name)
			.add_function ("route_groups", [] (Session const* s) { return RouteGroupList (s->route_groups ()); })
			.add_function ("locations", &Session::locations)
			.add_function ("transport_rolling", &Session::transport_rolling)
			.add_function ("transport_sample", &Session::transport_sample)
			.add_function ("request_roll", [] (Session* s) { s->request_roll (); })
			.add_function ("request_stop", [] (Session* s, bool abort, bool clear_state) { s->request_stop (abort, clear_state); })
			.add_function ("request_locate", [] (Session* s, int64_t sample) {
				// The same limit as in timepos_t's constructor, repeated because this call takes a
				// bare sample number: 0 is the earliest target.
				if (sample < 0) {
					throw LuaException ("a position cannot be negative");
				}
				s->request_locate ((samplepos_t) sample);
			})
			.add_function ("request_transport_speed", [] (Session* s, double speed) { s->request_transport_speed (speed); })
			.add_function ("get_xrun_count", &Session::get_xrun_count)
			.add_function ("set_dirty", &Session::set_dirty)
			.add_function ("dirty", &Session::dirty)
			.add_function ("snap_name", &Session::snap_name)
			.add_function ("add_marker", [] (Session* s, int64_t sample, std::string const& name) -> Location* {
				/* a plain marker at a sample position, named as given (or the next free "mark" name) */
				if (sample < 0) {
					// Thrown before a name is looked up or a Location is made, so a refused call
					// leaves the session unchanged.
					throw LuaException ("a position cannot be negative");
				}
				// A copy, because `name` is const and next_available_name needs a string it can
				// write its result into.
				std::string n = name;
				if (n.empty ()) {
					s->locations ()->next_available_name (n, "mark");
				}
				// Used for both start and end below, which gives the marker a single position and
				// no length.
				const Temporal::timepos_t where ((samplepos_t) sample);
				Location* l = new Location (*s, where, where, n, Location::IsMark);
				// The list is given the pointer itself, and nothing here deletes it afterwards.
				// What the script gets back is the same object, so a later set_name acts on the
				// marker in the session.
				s->locations ()->add (l, true);
				return l;
			})
		.end_class ()
		/* taking a plug-in out of the chain waits for the process thread: never from there */
		.begin_class<Route> ("Route")
			.add_function ("remove_processor", [] (Route* r, std::shared_ptr<Processor> p) { return p ? r->remove_processor (p) : -1; })
		.end_class ();
}

// Registers nothing; a state passed here stays as it was.
void
LuaBindings::osc (lua_State*)
{
}

// Sets the global `Session` to the object a script works on. The class of that name lives inside
// the VELMOR namespace, so the two do not collide. Calling this again replaces the earlier value.
void
LuaBindings::set_session (lua_State* L, Session* s)
{
	if (s) {
		luabinder::Stack<Session*>::push (L, s);
	} else {
		// A null session becomes nil, which a script can test for and which also clears a session
		// set before.
		lua_pushnil (L);
	}
	// Pops the value that either branch pushed, so the Lua stack ends at the height it had on
	// entry. Both branches must therefore push exactly one value.
	lua_setglobal (L, "Session");
}
