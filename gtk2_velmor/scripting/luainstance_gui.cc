/* The GUI's own classes as scripts see them: the editor and its editing
 * context, the editor's rows and items, markers and the selection. */

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <memory>

#include <glibmm/miscutils.h>
#include <gtkmm/toggleaction.h>

#include "zedor2ezu/actions.h"
#include "zedor2ezu/keyboard.h"

#include "velmor/media/midi_region.h"
#include "velmor/media/playlist.h"
#include "velmor/media/region.h"
#include "velmor/mixer/presentation_info.h"
#include "velmor/process/processor.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/track.h"
#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"

#include "luabinder/luabinder.h"

#include "network/http_get.h"
#include "app/ui/velmor_ui.h"
#include "editing/automation/control_point.h"
#include "editing/context/editing_context.h"
#include "editing/context/region_selection.h"
#include "editing/context/selection.h"
#include "editing/context/track_view_list.h"
#include "editing/editor/editor.h"
#include "editing/editor/public_editor.h"
#include "editing/markers/velmor_marker.h"
#include "editing/midi/midi_time_axis_view.h"
#include "editing/properties/region_editor.h"
#include "editing/regions/audio_region_view.h"
#include "editing/regions/region_view.h"
#include "editing/regions/time_axis_view_item.h"
#include "editing/rows/route_time_axis_view.h"
#include "editing/rows/time_axis_view.h"
#include "mixer/window/mixer_ui.h"
#include "plugins/processors/processor_box.h"

#include "scripting/luainstance.h"

using luabinder::LuaException;
using luabinder::Stack;
using namespace VELMOR;

// Makes the editor, its rows, region views, markers and selection usable from Lua, and adds the
// helper functions and enumeration constants that scripts need with them. bind_gui_classes fills
// the VelmorUI table with classes, and bind_gui_functions adds to that table and fills Keyboard
// and Editing. Enumerations cross the boundary as plain integers; most wrappers that take one
// compare it with its first and last enumerator, throw LuaException on a mismatch, and cast it
// only then. Functions whose C++ arguments are references work on the raw Lua stack and hand the
// changed values back through push_arguments. The sandbox flag is copied into the two functions
// that limit what a script may do.
typedef std::list<VelmorMarker*> VelmorMarkerList;
typedef std::list<ControlPoint*> ControlPointList;
typedef std::list<std::shared_ptr<AutomationList>> AutomationListList;
// The type the Editor's set_selection takes, so a script fills a list of this kind with rows,
// region views or control points and passes it whole.
typedef std::list<Selectable*> SelectionList;
// Registered with add_const_list, unlike the other lists here; to_tav_list returns a TrackViewList
// in this form.
typedef std::list<TimeAxisView*> TrackViewStdList;

namespace {

/* the program's one editor behind the interface */
Editor&
editor_of (PublicEditor* e)
{
	// Scripts hold a PublicEditor, but some commands are called on the concrete Editor, and those
	// wrappers come through here. A null pointer also ends in the exception, because dynamic_cast
	// of null yields null.
	Editor* ed = dynamic_cast<Editor*> (e);
	if (!ed) {
		throw LuaException ("not the program's editor");
	}
	return *ed;
}

// Narrows a script's 64-bit integer to the 32-bit unsigned counts, heights and indexes the GUI
// calls take. The check has to come before the cast, which would silently wrap: -1 would turn into
// 4294967295, a huge undo count or row height.
uint32_t
unsigned_arg (int64_t n)
{
	// Both ends are inclusive: 0 and 4294967295 pass, -1 and 4294967296 throw.
	if (n < 0 || n > 0xffffffffLL) {
		throw LuaException ("count out of range");
	}
	return (uint32_t) n;
}

/* results of a function with reference arguments: its result, then a table
 * of all its arguments as they are after the call */
void
push_arguments (lua_State* L, std::initializer_list<std::function<void ()>> pushers)
{
	// The size is a hint for the array part. The table stays on top of the stack while the pushers
	// run, so each of them must leave exactly one value and disturb nothing below it.
	lua_createtable (L, (int) pushers.size (), 0);
	// Counts from 1 as Lua arrays do. It advances for each pusher, even one that pushes nil, so an
	// entry keeps the number of its argument and later ones do not shift.
	lua_Integer i = 0;
	for (auto const& p : pushers) {
		p ();
		// Takes the value just pushed off the stack and stores it in the table, now at -2, leaving
		// the table on top for the next round.
		lua_rawseti (L, -2, ++i);
	}
}

/* an enumeration's value from a script: within [lo, hi] or an error */
int64_t
enum_arg (lua_State* L, int i, int64_t lo, int64_t hi, char const* what)
{
	// Raises a Lua error by itself when argument i is missing or not a number that fits an
	// integer, so the range test below deals with real integers.
	const int64_t v = (int64_t) luaL_checkinteger (L, i);
	// Tests the two ends and nothing between them, so the enumerators from lo to hi must be
	// contiguous. Callers pass the first and last enumerator, and one added outside that span is
	// refused until the caller's bounds change.
	if (v < lo || v > hi) {
		// The caller's words complete the message: "import mode" gives "unknown import mode".
		throw LuaException (std::string ("unknown ") + what);
	}
	return v;
}

/* file paths from a script: a table of strings, or one string */
std::vector<std::string>
path_list (lua_State* L, int i)
{
	std::vector<std::string> paths;
	// The exact type is tested instead of lua_isstring, which also accepts numbers. A lone string
	// "a.wav" becomes a vector of one path.
	if (lua_type (L, i) == LUA_TSTRING) {
		paths.push_back (lua_tostring (L, i));
		return paths;
	}
	luaL_checktype (L, i, LUA_TTABLE);
	// Raw length, so a __len metamethod is not consulted. An empty table gives 0 and an empty
	// vector, which is returned without an error.
	const lua_Integer n = (lua_Integer) lua_rawlen (L, i);
	for (lua_Integer k = 1; k <= n; ++k) {
		lua_rawgeti (L, i, k);
		// The same strict test as for a lone path: a number in the table is refused, and so is a
		// nil from a gap.
		if (lua_type (L, -1) != LUA_TSTRING) {
			// Takes the offending element off first, so the stack is as the caller left it when
			// the exception goes out.
			lua_pop (L, 1);
			throw LuaException ("file paths must be strings");
		}
		// The copy into the std::string must come before the pop, since Lua guarantees its pointer
		// only while the string is still referenced.
		paths.push_back (lua_tostring (L, -1));
		lua_pop (L, 1);
	}
	return paths;
}

// The way back from path_list. It leaves a single table on the stack, which is what push_arguments
// expects of a pusher, and it gives a table even when the script passed one string.
void
push_path_list (lua_State* L, std::vector<std::string> const& paths)
{
	lua_createtable (L, (int) paths.size (), 0);
	lua_Integer k = 0;
	for (std::string const& p : paths) {
		lua_pushstring (L, p.c_str ());
		lua_rawseti (L, -2, ++k);
	}
}

} // namespace

// Registers the classes in three steps on the same namespace: the rows, items and selection first,
// then EditingContext, then the editor that derives from it. The two alias names are set between
// the first and second step, once the lists they refer to exist.
void
LuaInstance::bind_gui_classes (lua_State* L)
{
	// This object stays in use to the end of the method, so raw Lua stack work in between has to
	// leave the stack at the height it found.
	luabinder::Namespace ui (L, "VelmorUI");
	// Heights, orders, sample positions and enumerations are cast to int64_t on the way out, so
	// scripts see plain integers. The casts registered with add_cast are how a script gets from a
	// general row or region view to a more specific class.
	ui.add_list<VelmorMarkerList> ("VelmorMarkerList")
		.add_list<ControlPointList> ("ControlPointList")
		.add_list<AutomationListList> ("VELMOR::AutomationListList")
		.begin_class<VelmorMarker> ("VelmorMarker")
			.add_function ("name", &VelmorMarker::name)
			.add_function ("position", &VelmorMarker::position)
			.add_function ("_type", [] (VelmorMarker* m) { return (int64_t) m->type (); })
		.end_class ()
		.begin_class<Selectable> ("Selectable").end_class ()
		.derive_class<AxisView, Selectable> ("AxisView").end_class ()
		.derive_class<TimeAxisView, AxisView> ("TimeAxisView")
			.add_cast<MidiTimeAxisView> ("to_midi_time_axis_view")
			.add_function ("order", [] (TimeAxisView const* t) { return (int64_t) t->order (); })
			.add_function ("y_position", [] (TimeAxisView const* t) { return (int64_t) t->y_position (); })
			.add_function ("effective_height", [] (TimeAxisView const* t) { return (int64_t) t->effective_height (); })
			.add_function ("current_height", [] (TimeAxisView const* t) { return (int64_t) t->current_height (); })
			.add_function ("set_height", [] (TimeAxisView* t, int64_t h, int64_t mode, bool from_idle) {
				// Compared as a 64-bit integer before the cast, so a value outside the enumeration
				// cannot reach set_height. Scripts find the permitted values in
				// VelmorUI.TrackHeightMode.
				if (mode < TimeAxisView::OnlySelf || mode > TimeAxisView::HeightPerLane) {
					throw LuaException ("unknown height mode");
				}
				// The height goes through unsigned_arg, so a negative one throws instead of
				// becoming an enormous row.
				t->set_height (unsigned_arg (h), (TimeAxisView::TrackHeightMode) mode, from_idle);
			})
		.end_class ()
		.derive_class<StripableTimeAxisView, TimeAxisView> ("StripableTimeAxisView").end_class ()
		.derive_class<MidiTimeAxisView, TimeAxisView> ("MidiTimeAxisView")
			.add_function ("add_region", [] (MidiTimeAxisView* m, Temporal::timepos_t const& pos, Temporal::timecnt_t const& len, bool with_command) {
				return m->add_region (pos, len, with_command);
			})
		.end_class ()
		.derive_class<TimeAxisViewItem, Selectable> ("TimeAxisViewItem")
			.add_function ("get_time_axis_view", [] (TimeAxisViewItem const* i) -> TimeAxisView* { return &i->get_time_axis_view (); })
		.end_class ()
		.derive_class<RegionView, TimeAxisViewItem> ("RegionView")
			.add_cast<AudioRegionView> ("to_audioregionview")
			.add_function ("show_region_editor", [] (RegionView* r) { r->show_region_editor (); })
			.add_function ("hide_region_editor", [] (RegionView* r) {
				// A region view may have no editor window, in which case there is nothing to hide
				// and the call does nothing.
				if (RegionEditorWindow* w = r->region_editor_window ()) {
					w->hide ();
				}
			})
		.end_class ()
		/* audio region views take the name: they are what most scripts meet */
		.derive_class<AudioRegionView, RegionView> ("RegionView")
			.add_function ("set_region_gain_line", [] (AudioRegionView* r) { r->set_region_gain_line (); })
			.add_function ("set_region_fx_line", [] (AudioRegionView* r, int64_t plugin, int64_t param) {
				// Plugin and parameter are indexes, so -1 throws here and is not passed on as
				// 4294967295.
				return r->set_region_fx_line (unsigned_arg (plugin), unsigned_arg (param));
			})
		.end_class ()
		.derive_class<RouteUI, Selectable> ("RouteUI").end_class ()
		.derive_class<RouteTimeAxisView, RouteUI> ("RouteTimeAxisView")
			.add_cast<StripableTimeAxisView> ("to_stripabletimeaxisview")
			.add_cast<TimeAxisView> ("to_timeaxisview")
		.end_class ()
		.add_list<SelectionList> ("SelectionList")
		.add_const_list<TrackViewStdList> ("TrackViewStdList")
		.derive_class<ControlPoint, Selectable> ("ControlPoint").end_class ()
		.begin_class<RegionSelection> ("RegionSelection")
			.add_function ("start_time", &RegionSelection::start_time)
			.add_function ("end_time", &RegionSelection::end_time)
			.add_function ("n_midi_regions", [] (RegionSelection const* s) {
				int64_t n = 0;
				for (RegionView* rv : *s) {
					// The cast succeeds for MIDI regions alone and the comparison adds 1 or 0. Two
					// audio regions and one MIDI region give 1; an empty selection gives 0.
					n += std::dynamic_pointer_cast<MidiRegion> (rv->region ()) != nullptr;
				}
				return n;
			})
			.add_function ("regionlist", &RegionSelection::regionlist)
		.end_class ()
		.derive_class<TimeSelection, std::list<TimelineRange>> ("TimeSelection")
			.add_function ("start_time", &TimeSelection::start_time)
			.add_function ("end_time", &TimeSelection::end_time)
			.add_function ("start_sample", [] (TimeSelection const* t) { return (int64_t) t->start_sample (); })
			.add_function ("end_sample", [] (TimeSelection const* t) { return (int64_t) t->end_sample (); })
			.add_function ("length", &TimeSelection::length)
		.end_class ()
		.derive_class<MarkerSelection, VelmorMarkerList> ("MarkerSelection").end_class ()
		.begin_class<TrackViewList> ("TrackViewList")
			.add_function ("to_tav_list", [] (TrackViewList const* t) -> TrackViewStdList const& { return *t; })
			.add_function ("contains", [] (TrackViewList const* t, TimeAxisView const* v) { return t->contains (v); })
			.add_function ("routelist", &TrackViewList::routelist)
		.end_class ()
		.derive_class<TrackSelection, TrackViewList> ("TrackSelection").end_class ()
		.begin_class<Selection> ("Selection")
			.add_function ("clear", [] (Selection* s) { s->clear (); })
			.add_function ("clear_all", [] (Selection* s) {
				s->clear_time (true);
				s->clear_tracks (true);
				s->clear_objects (true);
			})
			.add_function ("empty", [] (Selection const* s, bool internal) { return s->empty (internal); })
			.add_data ("tracks", &Selection::tracks)
			.add_data ("regions", &Selection::regions)
			.add_data ("time", &Selection::time)
			.add_data ("markers", &Selection::markers)
			.add_data ("lines", &Selection::lines)
			.add_data ("points", &Selection::points)
		.end_class ();

	/* "PointSelection" and "AutomationSelection" are the lists themselves */
	lua_getglobal (L, "VelmorUI");
	// The lists are already registered at this point; before that this lookup would find nil and
	// the alias would name nothing.
	lua_getfield (L, -1, "ControlPointList");
	// Stores the same table under a second name, so both names share whatever the binding put
	// there. It also pops the value, leaving VelmorUI on top for the next pair.
	lua_setfield (L, -2, "PointSelection");
	// The whole string, colons included, is one key of the VelmorUI table; lua_getfield does not
	// walk through a nested VELMOR table.
	lua_getfield (L, -1, "VELMOR::AutomationListList");
	lua_setfield (L, -2, "AutomationSelection");
	// Removes the VelmorUI table pushed by lua_getglobal, which brings the stack back to where it
	// was before `ui` is used again.
	lua_pop (L, 1);

	// The calls that any editing view offers. The Editor class below derives from this one, so
	// scripts use these on the editor as well.
	ui.begin_class<EditingContext> ("EditingContext")
		.add_function ("set_mouse_mode", [] (EditingContext* e, int64_t m, bool force) {
			// The bounds are the first and last mouse mode that bind_gui_functions publishes in
			// the Editing table; a mode added outside them has to move the bound too.
			if (m < Editing::MouseObject || m > Editing::MouseContent) {
				throw LuaException ("unknown mouse mode");
			}
			e->set_mouse_mode ((Editing::MouseMode) m, force);
		})
		.add_function ("current_mouse_mode", [] (EditingContext const* e) { return (int64_t) e->current_mouse_mode (); })
		.add_function ("pixel_to_sample", [] (EditingContext const* e, double px) {
			// The zoom is in samples per pixel. The result is cut toward zero: at 300 samples per
			// pixel, 2.5 pixels give 750, and 0.001 pixels give 0.
			return (int64_t) std::trunc (px * (double) e->get_current_zoom ());
		})
		.add_function ("sample_to_pixel", [] (EditingContext const* e, int64_t s) {
			// Divides as doubles and rounds to a whole pixel, still returned as a floating-point
			// number. The way back is therefore not exact: at 300 samples per pixel, sample 1000
			// becomes pixel 3, and pixel 3 becomes sample 900.
			return std::round ((double) s / (double) e->get_current_zoom ());
		})
		.add_function ("get_selection", [] (EditingContext const* e) -> Selection& { return e->get_selection (); })
		.add_function ("get_cut_buffer", [] (EditingContext const* e) -> Selection& { return e->get_cut_buffer (); })
		.add_function ("set_zoom_focus", [] (EditingContext* e, int64_t f) {
			// Same scheme as for the mouse mode: the limits are the outer two of the six ZoomFocus
			// constants in the Editing table.
			if (f < Editing::ZoomFocusLeft || f > Editing::ZoomFocusEdit) {
				throw LuaException ("unknown zoom focus");
			}
			e->set_zoom_focus ((Editing::ZoomFocus) f);
		})
		.add_function ("zoom_focus", [] (EditingContext const* e) { return (int64_t) e->zoom_focus (); })
		.add_function ("get_current_zoom", [] (EditingContext const* e) { return (int64_t) e->get_current_zoom (); })
		.add_function ("reset_zoom", [] (EditingContext* e, int64_t spp) {
			// The zoom is the divisor in sample_to_pixel, so 0 has to be kept out; a negative one
			// would turn positions around. The smallest accepted value is 1.
			if (spp < 1) {
				throw LuaException ("a zoom is at least one sample per pixel");
			}
			e->reset_zoom ((samplecnt_t) spp);
		})
		.add_function ("reset_x_origin", [] (EditingContext* e, int64_t s) { e->reset_x_origin ((samplepos_t) std::max<int64_t> (0, s)); })
		.add_function ("get_y_origin", [] (EditingContext const* e) { return e->get_y_origin (); })
		.add_function ("reset_y_origin", [] (EditingContext* e, double y) { e->reset_y_origin (y); })
		.add_function ("get_grid_beat_divisions", [] (EditingContext const* e, int64_t g) {
			// The limits match the first and last entry of the grid type list in
			// bind_gui_functions, so each value published there is meant to fall inside them.
			if (g < Editing::GridTypeNone || g > Editing::GridTypeCDFrame) {
				throw LuaException ("unknown grid type");
			}
			return (int64_t) e->get_grid_beat_divisions ((Editing::GridType) g);
		})
		.add_function ("get_nudge_distance", [] (lua_State* L) -> int {
			// Written on the raw stack because it returns two things, the distance and the table
			// of arguments. The context is argument 1, so the script's own arguments start at
			// index 2.
			EditingContext& e = Stack<EditingContext&>::get (L, 1);
			Temporal::timepos_t const& pos = Stack<Temporal::timepos_t const&>::get (L, 2);
			// A copy, since get_nudge_distance takes it by reference and may change it. The
			// script's own object keeps its value and the new one comes back in the table.
			Temporal::timecnt_t next = Stack<Temporal::timecnt_t const&>::get (L, 3);
			// The nudge distance is asked of the concrete Editor. Any other editing context makes
			// the cast fail and gives the script an error in place of a made-up distance.
			Editor* ed = dynamic_cast<Editor*> (&e);
			if (!ed) {
				throw LuaException ("no nudge distance outside the editor");
			}
			const Temporal::timecnt_t d = ed->get_nudge_distance (pos, next);
			luabinder::push (L, Temporal::timecnt_t (d));
			// The table is {pos, next} without the context itself, so entry 2 holds the second
			// distance as the call left it.
			push_arguments (L, { [&] { luabinder::push (L, Temporal::timepos_t (pos)); }, [&] { luabinder::push (L, Temporal::timecnt_t (next)); } });
			return 2;
		})
		.add_function ("get_grid_type_as_beats", [] (lua_State* L) -> int {
			EditingContext const& e = Stack<EditingContext const&>::get (L, 1);
			// Both input and output: the call receives it by reference and the table carries it
			// back. lua_toboolean reads nil or a missing argument as false.
			bool ok = lua_toboolean (L, 2);
			Temporal::timepos_t const& pos = Stack<Temporal::timepos_t const&>::get (L, 3);
			// Has to run before the pushers, which read `ok` through a reference capture when
			// push_arguments calls them and so report its final value.
			const Temporal::Beats b = e.get_grid_type_as_beats (ok, pos);
			luabinder::push (L, b);
			push_arguments (L, { [&] { lua_pushboolean (L, ok); }, [&] { luabinder::push (L, Temporal::timepos_t (pos)); } });
			// The beats first, then the table {ok, pos}. A script should look at entry 1 of the
			// table to see what the call left in the flag.
			return 2;
		})
		.add_function ("get_draw_length_as_beats", [] (lua_State* L) -> int {
			EditingContext const& e = Stack<EditingContext const&>::get (L, 1);
			// The same in-and-out flag as in get_grid_type_as_beats, whose calling convention and
			// result layout this function shares.
			bool ok = lua_toboolean (L, 2);
			Temporal::timepos_t const& pos = Stack<Temporal::timepos_t const&>::get (L, 3);
			const Temporal::Beats b = e.get_draw_length_as_beats (ok, pos);
			luabinder::push (L, b);
			push_arguments (L, { [&] { lua_pushboolean (L, ok); }, [&] { luabinder::push (L, Temporal::timepos_t (pos)); } });
			return 2;
		})
		.add_function ("grid_type", [] (EditingContext const* e) { return (int64_t) e->grid_type (); })
		.add_function ("snap_mode", [] (EditingContext const* e) { return (int64_t) e->snap_mode (); })
		.add_function ("set_snap_mode", [] (EditingContext* e, int64_t m) {
			// Accepts what lies between SnapOff and SnapMagnetic, the outer two of the three snap
			// constants in the Editing table.
			if (m < Editing::SnapOff || m > Editing::SnapMagnetic) {
				throw LuaException ("unknown snap mode");
			}
			e->set_snap_mode ((Editing::SnapMode) m);
		})
		.add_function ("undo", [] (EditingContext* e, int64_t n) { e->undo (unsigned_arg (n)); })
		.add_function ("redo", [] (EditingContext* e, int64_t n) { e->redo (unsigned_arg (n)); })
		.add_function ("get_stripable_time_axis_by_id", [] (EditingContext const* e, ZELT::ID const& id) { return e->get_stripable_time_axis_by_id (id); })
		.add_function ("axis_views_from_routes", [] (EditingContext const* e, RouteList const& routes) {
			TrackViewList rows;
			for (std::shared_ptr<Route> const& r : routes) {
				// A null route and a route without a row are both skipped. The result can thus be
				// shorter than the input, and row n need not belong to route n: three routes of
				// which the second has no row give two rows.
				if (TimeAxisView* t = r ? e->time_axis_view_from_stripable (r) : nullptr) {
					rows.push_back (t);
				}
			}
			// Returned by value, so the script gets a list of its own that later changes to the
			// editor's rows do not alter.
			return rows;
		})
		.add_function ("find_location_from_marker", [] (lua_State* L) -> int {
			EditingContext const& e = Stack<EditingContext const&>::get (L, 1);
			VelmorMarker* m = Stack<VelmorMarker*>::get (L, 2);
			// Filled in by the lookup through its reference argument. What the script passes is
			// merely the starting value, which comes back unchanged when there is no marker.
			bool is_start = lua_toboolean (L, 3);
			// Without a marker the lookup is skipped and the location is null.
			Location* loc = m ? e.find_location_from_marker (m, is_start) : nullptr;
			Stack<Location*>::push (L, loc);
			// Entry 1 is the marker as passed and entry 2 is is_start, which matters when a
			// location has a marker at both its ends.
			push_arguments (L, { [&] { Stack<VelmorMarker*>::push (L, m); }, [&] { lua_pushboolean (L, is_start); } });
			return 2;
		})
		.add_function ("find_marker_from_location_id", [] (EditingContext const* e, ZELT::ID const& id, bool is_start) {
			return e->find_marker_from_location_id (id, is_start);
		})
	.end_class ();

	// Scripts see the PublicEditor interface under the name "Editor". Wrappers call the interface
	// directly where it has the command and go through editor_of for the rest, so those can also
	// throw when the object is not the program's Editor.
	ui.derive_class<PublicEditor, EditingContext> ("Editor")
		.add_function ("consider_auditioning", [] (PublicEditor* e, std::shared_ptr<Region> r) { editor_of (e).consider_auditioning (r); })
		.add_function ("new_region_from_selection", [] (PublicEditor* e) { e->new_region_from_selection (); })
		.add_function ("separate_region_from_selection", [] (PublicEditor* e) { e->separate_region_from_selection (); })
		.add_function ("get_selection_extents", [] (lua_State* L) -> int {
			PublicEditor& e = Stack<PublicEditor&>::get (L, 1);
			// Start and end are copies because the call writes its result into them; the time
			// positions the script passed in stay as they were.
			Temporal::timepos_t start = Stack<Temporal::timepos_t const&>::get (L, 2);
			Temporal::timepos_t end = Stack<Temporal::timepos_t const&>::get (L, 3);
			const bool r = e.get_selection_extents (start, end);
			lua_pushboolean (L, r);
			// The extents come back as {start, end} after the boolean. The script should test the
			// boolean first, since the table is filled either way.
			push_arguments (L, { [&] { luabinder::push (L, Temporal::timepos_t (start)); }, [&] { luabinder::push (L, Temporal::timepos_t (end)); } });
			return 2;
		})
		.add_function ("current_mixer_stripable", [] (PublicEditor* e) { return std::dynamic_pointer_cast<Route> (editor_of (e).current_mixer_stripable ()); })
		.add_function ("set_selection", [] (PublicEditor* e, SelectionList const& l, int64_t op) {
			// Checked here because a Lua integer can hold anything. VelmorUI.SelectionOp has names
			// for the operations, which spare scripts the bare numbers.
			if (op < VELMOR::SelectionSet || op > VELMOR::SelectionExtend) {
				throw LuaException ("unknown selection operation");
			}
			editor_of (e).set_selection (l, (SelectionOperation) op);
		})
		.add_function ("play_selection", [] (PublicEditor* e) { e->play_selection (); })
		.add_function ("play_with_preroll", [] (PublicEditor* e) { e->play_with_preroll (); })
		.add_function ("maybe_locate_with_edit_preroll", [] (PublicEditor* e, int64_t s) { e->maybe_locate_with_edit_preroll ((samplepos_t) std::max<int64_t> (0, s)); })
		.add_function ("goto_nth_marker", [] (PublicEditor* e, int64_t n) { e->goto_nth_marker ((int) n); })
		.add_function ("add_location_from_playhead_cursor", [] (PublicEditor* e) { e->add_location_from_playhead_cursor (); })
		.add_function ("remove_location_at_playhead_cursor", [] (PublicEditor* e) { e->remove_location_at_playhead_cursor (); })
		.add_function ("add_location_mark", [] (PublicEditor* e, Temporal::timepos_t const& where, int64_t flags, int64_t cue) {
			// Flags are cast without a range check, so the script is responsible for passing a
			// valid Location flag value. The cue number is narrowed to 32 bits.
			editor_of (e).add_location_mark_with_flag (where, (Location::Flags) flags, (int32_t) cue);
		})
		.add_function ("mouse_add_new_marker", [] (PublicEditor* e, Temporal::timepos_t const& where, int64_t flags, int64_t cue) {
			// The same call as add_location_mark under a second name. The position comes from the
			// argument, not from the pointer.
			editor_of (e).add_location_mark_with_flag (where, (Location::Flags) flags, (int32_t) cue);
		})
		.add_function ("update_grid", [] (PublicEditor* e) { e->update_grid (); })
		.add_function ("remove_tracks", [] (PublicEditor* e) { editor_of (e).remove_tracks (); })
		.add_function ("set_loop_range", [] (PublicEditor* e, Temporal::timepos_t const& s, Temporal::timepos_t const& end, std::string const& cmd) {
			editor_of (e).set_loop_range (s, end, cmd);
		})
		.add_function ("set_punch_range", [] (PublicEditor* e, Temporal::timepos_t const& s, Temporal::timepos_t const& end, std::string const& cmd) {
			editor_of (e).set_punch_range (s, end, cmd);
		})
		.add_function ("effective_mouse_mode", [] (PublicEditor const* e) { return (int64_t) e->effective_mouse_mode (); })
		.add_function ("export_audio", [] (PublicEditor* e) { e->export_audio (); })
		.add_function ("stem_export", [] (PublicEditor* e) { e->stem_export (); })
		.add_function ("export_selection", [] (PublicEditor* e) { editor_of (e).export_selection (); })
		.add_function ("export_range", [] (PublicEditor* e) { editor_of (e).export_range (); })
		.add_function ("quick_export", [] (PublicEditor* e) { e->quick_export (); })
		.add_function ("clear_playlist", [] (PublicEditor* e, std::shared_ptr<Playlist> p) {
			// An empty playlist pointer makes this a no-op, so the editor is not called with null.
			if (p) {
				editor_of (e).clear_playlist (p);
			}
		})
		.add_function ("clear_grouped_playlists", [] (PublicEditor* e, RouteUI* r) {
			// A null route row is ignored. The playlist wrappers that take a row share this rule,
			// while those for all, armed or selected tracks need no such argument.
			if (r) {
				e->clear_grouped_playlists (r);
			}
		})
		.add_function ("new_playlists_for_grouped_tracks", [] (PublicEditor* e, RouteUI* r, bool copy) {
			if (r) {
				e->new_playlists_for_grouped_tracks (r, copy);
			}
		})
		.add_function ("new_playlists_for_all_tracks", [] (PublicEditor* e, bool copy) { editor_of (e).new_playlists_for_all_tracks (copy); })
		.add_function ("new_playlists_for_armed_tracks", [] (PublicEditor* e, bool copy) { editor_of (e).new_playlists_for_armed_tracks (copy); })
		.add_function ("new_playlists_for_selected_tracks", [] (PublicEditor* e, bool copy) { editor_of (e).new_playlists_for_selected_tracks (copy); })
		/* the files (a table of paths) at the position, which comes back
		 * advanced in the table of arguments */
		.add_function ("do_import", [] (lua_State* L) -> int {
			// The arguments sit at stack indexes 2 to 11 after the editor at 1. In the returned
			// table each moves down by one, so the position, read from index 8, comes back as
			// entry 7.
			PublicEditor& e = Stack<PublicEditor&>::get (L, 1);
			std::vector<std::string> paths = path_list (L, 2);
			// All five enumerations are checked before anything is imported, so a wrong one stops
			// the call with no file touched.
			const int64_t disposition = enum_arg (L, 3, Editing::ImportDistinctFiles, Editing::ImportDistinctChannels, "import disposition");
			const int64_t mode = enum_arg (L, 4, Editing::ImportAsRegion, Editing::ImportAsTrigger, "import mode");
			const int64_t quality = enum_arg (L, 5, VELMOR::SrcBest, VELMOR::SrcFastest, "conversion quality");
			const int64_t names = enum_arg (L, 6, VELMOR::SMFTrackNumber, VELMOR::SMFInstrumentName, "track name source");
			const int64_t tempo = enum_arg (L, 7, VELMOR::SMFTempoIgnore, VELMOR::SMFTempoUse, "tempo map disposition");
			// A local copy, because do_import moves it along by reference; the script's own
			// position object does not move. To place more files after these, the script passes
			// entry 7 of the result to the next call.
			Temporal::timepos_t pos = Stack<Temporal::timepos_t const&>::get (L, 8);
			std::shared_ptr<VELMOR::PluginInfo> instrument = Stack<std::shared_ptr<VELMOR::PluginInfo>>::get (L, 9);
			std::shared_ptr<VELMOR::Track> track = Stack<std::shared_ptr<VELMOR::Track>>::get (L, 10);
			// A script may leave this last argument out: a missing value reads as false.
			const bool with_markers = lua_toboolean (L, 11);
			// The order of these arguments repeats the order of the reads above; the pushers below
			// must keep it as well, or the entries would no longer match the script's arguments.
			e.do_import (paths, (Editing::ImportDisposition) disposition, (Editing::ImportMode) mode, (VELMOR::SrcQuality) quality,
			             (VELMOR::MidiTrackNameSource) names, (VELMOR::MidiTempoMapDisposition) tempo, pos, instrument, track, with_markers);
			// The pushers read `pos` by reference after the import, so they see the advanced
			// value. The other entries go back as they were read, with the paths always as a
			// table.
			push_arguments (L, { [&] { push_path_list (L, paths); }, [&] { lua_pushinteger (L, disposition); }, [&] { lua_pushinteger (L, mode); },
			                     [&] { lua_pushinteger (L, quality); }, [&] { lua_pushinteger (L, names); }, [&] { lua_pushinteger (L, tempo); },
			                     [&] { luabinder::push (L, Temporal::timepos_t (pos)); }, [&] { Stack<std::shared_ptr<VELMOR::PluginInfo>>::push (L, instrument); },
			                     [&] { Stack<std::shared_ptr<VELMOR::Track>>::push (L, track); }, [&] { lua_pushboolean (L, with_markers); } });
			// One result, the table alone, because do_import itself returns nothing to pass on.
			return 1;
		})
		.add_function ("do_embed", [] (lua_State* L) -> int {
			// Follows the pattern of do_import with fewer arguments: no conversion quality, MIDI
			// name source, tempo choice or marker flag, but a `temporary` flag at index 5.
			PublicEditor& e = Stack<PublicEditor&>::get (L, 1);
			std::vector<std::string> paths = path_list (L, 2);
			const int64_t disposition = enum_arg (L, 3, Editing::ImportDistinctFiles, Editing::ImportDistinctChannels, "import disposition");
			const int64_t mode = enum_arg (L, 4, Editing::ImportAsRegion, Editing::ImportAsTrigger, "import mode");
			const bool temporary = lua_toboolean (L, 5);
			// Copied for the same reason as in do_import. It is read from index 6 here, so the
			// script finds the updated position in entry 5 of the table.
			Temporal::timepos_t pos = Stack<Temporal::timepos_t const&>::get (L, 6);
			std::shared_ptr<VELMOR::PluginInfo> instrument = Stack<std::shared_ptr<VELMOR::PluginInfo>>::get (L, 7);
			std::shared_ptr<VELMOR::Track> track = Stack<std::shared_ptr<VELMOR::Track>>::get (L, 8);
			e.do_embed (paths, (Editing::ImportDisposition) disposition, (Editing::ImportMode) mode, temporary, pos, instrument, track);
			push_arguments (L, { [&] { push_path_list (L, paths); }, [&] { lua_pushinteger (L, disposition); }, [&] { lua_pushinteger (L, mode); },
			                     [&] { lua_pushboolean (L, temporary); }, [&] { luabinder::push (L, Temporal::timepos_t (pos)); },
			                     [&] { Stack<std::shared_ptr<VELMOR::PluginInfo>>::push (L, instrument); },
			                     [&] { Stack<std::shared_ptr<VELMOR::Track>>::push (L, track); } });
			return 1;
		})
		.add_function ("toggle_meter_updating", [] (PublicEditor* e) { e->toggle_meter_updating (); })
		.add_function ("select_all_visible_lanes", [] (PublicEditor* e) { e->select_all_visible_lanes (); })
		.add_function ("select_all_tracks", [] (PublicEditor* e) { e->select_all_tracks (); })
		.add_function ("deselect_all", [] (PublicEditor* e) { e->deselect_all (); })
		.add_function ("set_selected_track", [] (PublicEditor* e, TimeAxisView& t, int64_t op, bool no_remove) {
			// The same limits as in set_selection, which takes a list of items where this takes a
			// single row.
			if (op < VELMOR::SelectionSet || op > VELMOR::SelectionExtend) {
				throw LuaException ("unknown selection operation");
			}
			e->set_selected_track (t, (SelectionOperation) op, no_remove);
		})
		.add_function ("ensure_time_axis_view_is_visible", [] (PublicEditor* e, TimeAxisView const& t, bool at_top) { e->ensure_time_axis_view_is_visible (t, at_top); })
		.add_function ("hide_track_in_display", [] (PublicEditor* e, TimeAxisView* t, bool apply_to_selection) {
			// A null row, such as a failed lookup may have given the script, is ignored.
			if (t) {
				e->hide_track_in_display (t, apply_to_selection);
			}
		})
		.add_function ("show_track_in_display", [] (PublicEditor* e, TimeAxisView* t, bool scroll_to_it) {
			if (t) {
				e->show_track_in_display (t, scroll_to_it);
			}
		})
		.add_function ("regionview_from_region", [] (PublicEditor const* e, std::shared_ptr<Region> r) -> RegionView* { return e->regionview_from_region (r); })
		.add_function ("maximise_editing_space", [] (PublicEditor*) {
			// The editor argument is there for the method syntax alone; the work is done by the
			// program's main UI object. If that does not exist the call has no effect.
			if (VELMOR_UI::theVelmorUI) {
				VELMOR_UI::theVelmorUI->maximise_editing_space ();
			}
		})
		.add_function ("restore_editing_space", [] (PublicEditor*) {
			if (VELMOR_UI::theVelmorUI) {
				VELMOR_UI::theVelmorUI->restore_editing_space ();
			}
		})
		.add_function ("get_pointer_position", [] (lua_State* L) -> int {
			/* where the pointer is over the editor's canvas */
			PublicEditor& e = Stack<PublicEditor&>::get (L, 1);
			// Start values for the two numbers get_pointer_position writes to through its
			// reference arguments.
			double x = 0, y = 0;
			e.get_pointer_position (x, y);
			// There is no separate return value: the script receives one table, with x in entry 1
			// and y in entry 2.
			push_arguments (L, { [&] { lua_pushnumber (L, x); }, [&] { lua_pushnumber (L, y); } });
			return 1;
		})
		.add_function ("set_visible_track_count", [] (PublicEditor* e, int64_t n) { e->set_visible_track_count ((int) n); })
		.add_function ("fit_selection", [] (PublicEditor* e) { editor_of (e).fit_selection (); })
		.add_function ("set_stationary_playhead", [] (PublicEditor* e, bool yn) { e->set_stationary_playhead (yn); })
		.add_function ("stationary_playhead", [] (PublicEditor const* e) { return e->stationary_playhead (); })
		.add_function ("set_follow_playhead", [] (PublicEditor* e, bool yn, bool catch_up) { e->set_follow_playhead (yn, catch_up); })
		.add_function ("follow_playhead", [] (PublicEditor const* e) { return e->follow_playhead (); })
		.add_function ("dragging_playhead", [] (PublicEditor const* e) { return e->dragging_playhead (); })
		.add_function ("leftmost_sample", [] (PublicEditor const* e) { return (int64_t) e->leftmost_sample (); })
		.add_function ("current_page_samples", [] (PublicEditor const* e) { return (int64_t) e->current_page_samples (); })
		.add_function ("visible_canvas_height", [] (PublicEditor* e) { return editor_of (e).visible_canvas_height (); })
		.add_function ("temporal_zoom_step", [] (PublicEditor* e, bool zoom_out) { e->temporal_zoom_step (zoom_out); })
		.add_function ("override_visible_track_count", [] (PublicEditor* e) { e->override_visible_track_count (); })
		.add_function ("scroll_tracks_down_line", [] (PublicEditor* e) { e->scroll_tracks_down_line (); })
		.add_function ("scroll_tracks_up_line", [] (PublicEditor* e) { e->scroll_tracks_up_line (); })
		.add_function ("scroll_down_one_track", [] (PublicEditor* e, bool skip) { return e->scroll_down_one_track (skip); })
		.add_function ("scroll_up_one_track", [] (PublicEditor* e, bool skip) { return e->scroll_up_one_track (skip); })
		.add_function ("remove_last_capture", [] (PublicEditor* e) { editor_of (e).remove_last_capture (); })
		.add_function ("get_paste_offset", [] (PublicEditor const* e, Temporal::timepos_t const& pos, int64_t count, Temporal::timecnt_t const& duration) {
			// The count is checked like the others: -1 throws, 0 is passed on.
			return e->get_paste_offset (pos, unsigned_arg (count), duration);
		})
		.add_function ("toggle_ruler_video", [] (PublicEditor* e, bool yn) { editor_of (e).toggle_ruler_video (yn); })
		.add_function ("toggle_quivara_proc", [] (PublicEditor* e, int64_t state) { editor_of (e).toggle_quivara_proc ((int) state); })
		.add_function ("get_videotl_bar_height", [] (PublicEditor* e) { return (int64_t) editor_of (e).get_videotl_bar_height (); })
		.add_function ("set_video_timeline_height", [] (PublicEditor* e, int64_t rows, bool force) { editor_of (e).set_video_timeline_height ((int) rows, force); })
		.add_function ("get_track_views", [] (PublicEditor const* e) -> TrackViewList const& { return e->get_track_views (); })
		.add_function ("rtav_from_route", [] (PublicEditor const* e, std::shared_ptr<Route> r) -> RouteTimeAxisView* { return e->rtav_from_route (r); })
		.add_function ("center_screen", [] (PublicEditor* e, int64_t s) { e->center_screen ((samplepos_t) std::max<int64_t> (0, s)); })
		.add_function ("get_smart_mode", [] (PublicEditor* e) { return editor_of (e).get_smart_mode (); })
		/* any action of the program, by group and name ("Common", "Save") */
		.add_function ("access_action", [] (PublicEditor*, std::string const& group, std::string const& name) {
			// An unknown group or name gives an empty pointer, which the test below turns into a
			// script error.
			Glib::RefPtr<Gtk::Action> a = ActionManager::get_action (group, name, false);
			if (!a) {
				// Names the action as group/name, so a misspelt one shows up as "no action
				// Common/Svae".
				throw LuaException ("no action " + group + "/" + name);
			}
			// Runs the action just as a menu item would, with whatever dialogs and side effects it
			// has.
			a->activate ();
		})
		.add_function ("set_toggleaction", [] (PublicEditor*, std::string const& group, std::string const& name, bool yn) {
			Glib::RefPtr<Gtk::ToggleAction> a = ActionManager::get_toggle_action (group, name, false);
			if (!a) {
				throw LuaException ("no toggle action " + group + "/" + name);
			}
			// GTK activates a toggle action only when its state changes, so setting it to the
			// state it already has runs nothing. That makes this repeatable, where access_action
			// on the same action would flip it each time.
			a->set_active (yn);
		})
		/* more of the editor's commands */
		.add_function ("toggle_location_at_playhead_cursor", [] (PublicEditor* e) { e->toggle_location_at_playhead_cursor (); })
		.add_function ("add_section_from_playhead", [] (PublicEditor* e) { e->add_section_from_playhead (); })
		.add_function ("set_session_start_from_playhead", [] (PublicEditor* e) { e->set_session_start_from_playhead (); })
		.add_function ("set_session_end_from_playhead", [] (PublicEditor* e) { e->set_session_end_from_playhead (); })
		.add_function ("jump_to_loop_marker", [] (PublicEditor* e, bool start) { e->jump_to_loop_marker (start); })
		.add_function ("nudge_forward", [] (PublicEditor* e, bool next, bool force) { e->nudge_forward (next, force); })
		.add_function ("nudge_backward", [] (PublicEditor* e, bool next, bool force) { e->nudge_backward (next, force); })
		.add_function ("playhead_forward_to_grid", [] (PublicEditor* e) { e->playhead_forward_to_grid (); })
		.add_function ("playhead_backward_to_grid", [] (PublicEditor* e) { e->playhead_backward_to_grid (); })
		.add_function ("transition_to_rolling", [] (PublicEditor* e, bool forward) { e->transition_to_rolling (forward); })
		.add_function ("rec_with_preroll", [] (PublicEditor* e) { e->rec_with_preroll (); })
		.add_function ("invert_selection", [] (PublicEditor* e) { e->invert_selection (); })
		.add_function ("select_topmost_track", [] (PublicEditor* e) { e->select_topmost_track (); })
	.end_class ();
}

namespace {

/* Keyboard's variables: read and written through the program's own
 * modifiers; the rest of the namespace as it is */
struct ModifierVariable {
	// The key as scripts write it after "Keyboard.", matched exactly and with case.
	char const* name;
	// Points at the program's own variable, not at a copy: a write by a script changes the
	// modifier for the whole program. Nothing here owns or frees it.
	uint32_t* var;
};

// One row serves both reading and writing, since the two metamethods share this table. A further
// modifier needs just a new row.
ModifierVariable const modifier_variables[] = {
	{ "CopyModifier", &Zedor2ezu::Keyboard::CopyModifier },
	{ "RangeSelectModifier", &Zedor2ezu::Keyboard::RangeSelectModifier },
	{ "GainFineScaleModifier", &Zedor2ezu::Keyboard::GainFineScaleModifier },
	{ "GainExtraFineScaleModifier", &Zedor2ezu::Keyboard::GainExtraFineScaleModifier },
	{ "ScrollZoomVerticalModifier", &Zedor2ezu::Keyboard::ScrollZoomVerticalModifier },
	{ "ScrollZoomHorizontalModifier", &Zedor2ezu::Keyboard::ScrollZoomHorizontalModifier },
	{ "ScrollHorizontalModifier", &Zedor2ezu::Keyboard::ScrollHorizontalModifier },
};

// Finds the variable that the key at stack index i names. Null means the key is not one of these,
// and both callers then fall back on what the Keyboard table did before.
uint32_t*
modifier_variable (lua_State* L, int i)
{
	// Must come before lua_tostring, which turns a number into a string in place on the stack and
	// would so change the key that the fallback looks up.
	if (lua_type (L, i) != LUA_TSTRING) {
		return nullptr;
	}
	char const* k = lua_tostring (L, i);
	for (auto const& v : modifier_variables) {
		if (!strcmp (k, v.name)) {
			return v.var;
		}
	}
	return nullptr;
}

// The __index function for Keyboard, called with the table and the key. Modifier variables are
// looked up first, so they win over a constant of the same name.
int
keyboard_index (lua_State* L)
{
	if (uint32_t* v = modifier_variable (L, 2)) {
		// Reads the variable at each access, so a script sees a change made elsewhere in the
		// program since its last look.
		lua_pushinteger (L, *v);
		return 1;
	}
	/* the constants */
	lua_pushvalue (L, lua_upvalueindex (1));
	// The upvalue table is now below the key copy, at -2, which is where lua_rawget expects it.
	lua_pushvalue (L, 2);
	// A raw read does not go through metamethods. An unknown name gives nil.
	lua_rawget (L, -2);
	return 1;
}

// The __newindex function for Keyboard, called with the table, the key and the value. A key that
// is no modifier variable goes to the handler that was there before.
int
keyboard_newindex (lua_State* L)
{
	if (uint32_t* v = modifier_variable (L, 2)) {
		int ok = 0;
		// `ok` tells a real 0, which is a valid empty mask, from a failed conversion, for which
		// lua_tointegerx also returns 0.
		const lua_Integer m = lua_tointegerx (L, 3, &ok);
		// The variable has 32 bits. 0xffffffff passes; -1, 0x100000000 and nil are refused and
		// leave the variable unchanged.
		if (!ok || m < 0 || m > 0xffffffffLL) {
			// luaL_error does not come back; the return merely makes that plain to the compiler.
			return luaL_error (L, "a modifier is a mask of keys");
		}
		*v = (uint32_t) m;
		return 0;
	}
	// The earlier handler goes in as the first upvalue and must end up below its arguments: the
	// stack turns from t, k, v, f into f, t, k, v.
	lua_pushvalue (L, lua_upvalueindex (1));
	lua_insert (L, 1);
	// Three arguments and no results. An error raised by the earlier handler passes on to the
	// script.
	lua_call (L, 3, 0);
	return 0;
}

// Wraps both metamethods of the Keyboard table. The table and its metatable must exist already,
// and this must run once per Lua state: a second run would give keyboard_index a function as its
// upvalue, where lua_rawget needs a table.
void
add_keyboard_variables (lua_State* L)
{
	lua_getglobal (L, "Keyboard");
	lua_getmetatable (L, -1);
	lua_getfield (L, -1, "__index"); /* the constants' table */
	// Takes the constants' table off the stack and keeps it as upvalue 1 of the closure. It is the
	// same table, not a copy, so names added to it later are found too.
	lua_pushcclosure (L, keyboard_index, 1);
	lua_setfield (L, -2, "__index");
	// Fetched before it is replaced, since the new function passes unknown keys to this one.
	lua_getfield (L, -1, "__newindex");
	lua_pushcclosure (L, keyboard_newindex, 1);
	lua_setfield (L, -2, "__newindex");
	// The Keyboard table and its metatable; both lua_setfield calls have already consumed their
	// closures.
	lua_pop (L, 2);
}

/* whether `path` lies inside the session's folder */
bool
in_session_folder (std::string const& path)
{
	// With no main UI or no open session there is no folder to compare with, so the answer is no.
	Session* s = VELMOR_UI::theVelmorUI ? VELMOR_UI::theVelmorUI->session () : nullptr;
	// Two dots anywhere in the path refuse it, even inside a plain name such as "mix..1.png".
	if (!s || path.find ("..") != std::string::npos) {
		return false;
	}
	// Put in canonical form like the path below, so that doubled or trailing separators cannot
	// make the text comparison fail.
	const std::string folder = Glib::canonicalize_filename (s->path ());
	// A relative path is taken from the session's folder, not from the working directory:
	// "shot.png" in session /s/a becomes /s/a/shot.png.
	const std::string p = Glib::canonicalize_filename (path, s->path ());
	// The separator is part of the comparison, so with folder /s/a the path /s/a/shot.png matches
	// but /s/ab/shot.png does not. The folder itself does not match either.
	return p.compare (0, folder.size () + 1, folder + G_DIR_SEPARATOR_S) == 0;
}

/* every action with a label, by group: { group = { label = path } } */
int
action_list (lua_State* L)
{
	// Parallel vectors: entry i of each describes the same action. Paths and labels are the ones
	// used below.
	std::vector<std::string> paths, labels, tooltips, keys;
	std::vector<Glib::RefPtr<Gtk::Action>> actions;
	ActionManager::get_all_actions (paths, labels, tooltips, keys, actions);
	// Groups named here do not appear in the result; the comparison is exact and with case.
	static char const* const left_out[] = { "Main_menu", "JACK", "redirectmenu", "RegionList", "ProcessorMenu" };
	lua_newtable (L);
	for (size_t i = 0; i < paths.size () && i < labels.size (); ++i) {
		// The label is the key in the result, so an action without one has nothing to be listed
		// under.
		if (labels[i].empty ()) {
			continue;
		}
		std::vector<std::string> parts;
		size_t from = 0;
		for (;;) {
			const size_t slash = paths[i].find ('/', from);
			// Cuts the path at each slash. "a/b/c" gives a, b and c; the piece after the last
			// slash runs to the end of the string.
			parts.push_back (paths[i].substr (from, slash == std::string::npos ? std::string::npos : slash - from));
			if (slash == std::string::npos) {
				break;
			}
			from = slash + 1;
		}
		// A path without a slash has no group part, and parts[1] below would be out of range.
		if (parts.size () < 2) {
			continue;
		}
		// The second piece is the group, so "a/b/c" is filed under b.
		std::string const& group = parts[1];
		if (std::find_if (std::begin (left_out), std::end (left_out), [&] (char const* g) { return group == g; }) != std::end (left_out)) {
			continue;
		}
		// Looks for the group's table from an earlier action; the first action of a group finds
		// nil here and the branch below makes the table.
		lua_getfield (L, -1, group.c_str ());
		if (!lua_istable (L, -1)) {
			lua_pop (L, 1);
			lua_newtable (L);
			// lua_setfield pops what it stores, so a second reference goes into the result and the
			// first stays on top for the label. The result is at -3 while both are there.
			lua_pushvalue (L, -1);
			lua_setfield (L, -3, group.c_str ());
		}
		lua_pushstring (L, paths[i].c_str ());
		// Two actions with the same label in one group share a key, and the later path replaces
		// the earlier.
		lua_setfield (L, -2, labels[i].c_str ());
		// Drops the group's table, leaving the result on top for the next action and for the
		// return.
		lua_pop (L, 1);
	}
	return 1;
}

} // namespace

// Adds the free functions and constants. `sandbox` is captured by value in http_get and
// mixer_screenshot, so the setting is fixed for this Lua state at the time of binding.
void
LuaInstance::bind_gui_functions (lua_State* L, bool sandbox)
{
	// The constants hold each modifier as it was at binding. The functions with the lower-case
	// names read it when called, so they are the ones to use if a modifier may change while a
	// script runs.
	luabinder::Namespace (L, "Keyboard")
		.add_constant ("PrimaryModifier", (int64_t) Zedor2ezu::Keyboard::PrimaryModifier)
		.add_constant ("SecondaryModifier", (int64_t) Zedor2ezu::Keyboard::SecondaryModifier)
		.add_constant ("TertiaryModifier", (int64_t) Zedor2ezu::Keyboard::TertiaryModifier)
		.add_constant ("Level4Modifier", (int64_t) Zedor2ezu::Keyboard::Level4Modifier)
		.add_constant ("CapsLockModifier", (int64_t) Zedor2ezu::Keyboard::CapsLockModifier)
		.add_function ("primary_modifier", [] () { return (int64_t) Zedor2ezu::Keyboard::PrimaryModifier; })
		.add_function ("secondary_modifier", [] () { return (int64_t) Zedor2ezu::Keyboard::SecondaryModifier; })
		.add_function ("tertiary_modifier", [] () { return (int64_t) Zedor2ezu::Keyboard::TertiaryModifier; })
		.add_function ("level4_modifier", [] () { return (int64_t) Zedor2ezu::Keyboard::Level4Modifier; });
	// Has to follow the registration above, which creates the Keyboard table whose metatable this
	// changes.
	add_keyboard_variables (L);

	// Adds to the same global table that bind_gui_classes fills with classes.
	luabinder::Namespace (L, "VelmorUI")
		.add_function ("http_get", [sandbox] (std::string const& url) {
			/* http and https only, with the fetcher's time-outs and size
			 * limit; nothing for scripts that arrived with a session */
			if (sandbox || (url.compare (0, 7, "http://") != 0 && url.compare (0, 8, "https://") != 0)) {
				return std::string ();
			}
			const std::string body = VelmorCurl::http_get (url, false);
			// Keeps the text up to the first zero byte. Without one, find returns npos and substr
			// gives the whole body.
			return body.substr (0, body.find ('\0'));
		})
		.add_function ("mixer_screenshot", [sandbox] (std::string const& path) {
			Mixer_UI* m = Mixer_UI::instance ();
			// The folder test applies to sandboxed scripts; others may write to any path they
			// name. A refused call returns quietly, so a script cannot tell it from a finished
			// one.
			if (!m || path.empty () || (sandbox && !in_session_folder (path))) {
				return;
			}
			m->screenshot (path);
		})
		.add_function ("processor_selection", [] () {
			std::vector<std::shared_ptr<Processor>> v;
			// Without a current processor box the vector stays empty and the script gets an empty
			// list, not an error.
			if (ProcessorBox::_current_processor_box) {
				ProcessorBox::_current_processor_box->get_selected_processors (v);
			}
			// The box fills a vector, which is copied into the std::list returned to scripts. The
			// shared pointers keep the processors alive while the script holds the list.
			return std::list<std::shared_ptr<Processor>> (v.begin (), v.end ());
		})
		.add_function ("translate_order", [] (int64_t where) -> int64_t {
			// Tested before the check for the UI, so a wrong value raises an error whether or not
			// there is a UI.
			if (where < VELMOR_UI::AddRouteRequest::First || where > VELMOR_UI::AddRouteRequest::Last) {
				throw LuaException ("unknown insert position");
			}
			if (!VELMOR_UI::theVelmorUI) {
				// With no UI there is no selection to count from, and the highest order stands in
				// for a position.
				return (int64_t) PresentationInfo::max_order;
			}
			return (int64_t) VELMOR_UI::theVelmorUI->translate_order ((VELMOR_UI::AddRouteRequest::InsertAt) where);
		})
		.begin_namespace ("InsertAt")
			.add_constant ("BeforeSelection", (int64_t) VELMOR_UI::AddRouteRequest::BeforeSelection)
			.add_constant ("AfterSelection", (int64_t) VELMOR_UI::AddRouteRequest::AfterSelection)
			.add_constant ("First", (int64_t) VELMOR_UI::AddRouteRequest::First)
			.add_constant ("Last", (int64_t) VELMOR_UI::AddRouteRequest::Last)
		.end_namespace ()
		.begin_namespace ("MarkerType")
			.add_constant ("Mark", (int64_t) VelmorMarker::Mark)
			.add_constant ("Tempo", (int64_t) VelmorMarker::Tempo)
			.add_constant ("Meter", (int64_t) VelmorMarker::Meter)
			.add_constant ("SessionStart", (int64_t) VelmorMarker::SessionStart)
			.add_constant ("SessionEnd", (int64_t) VelmorMarker::SessionEnd)
			.add_constant ("RangeStart", (int64_t) VelmorMarker::RangeStart)
			.add_constant ("RangeEnd", (int64_t) VelmorMarker::RangeEnd)
			.add_constant ("LoopStart", (int64_t) VelmorMarker::LoopStart)
			.add_constant ("LoopEnd", (int64_t) VelmorMarker::LoopEnd)
			.add_constant ("PunchIn", (int64_t) VelmorMarker::PunchIn)
			.add_constant ("PunchOut", (int64_t) VelmorMarker::PunchOut)
		.end_namespace ()
		.begin_namespace ("SelectionOp")
			.add_constant ("Toggle", (int64_t) VELMOR::SelectionToggle)
			.add_constant ("Set", (int64_t) VELMOR::SelectionSet)
			.add_constant ("Extend", (int64_t) VELMOR::SelectionExtend)
			.add_constant ("Add", (int64_t) VELMOR::SelectionAdd)
		.end_namespace ()
		.begin_namespace ("TrackHeightMode")
			.add_constant ("OnlySelf", (int64_t) TimeAxisView::OnlySelf)
			.add_constant ("TotalHeight", (int64_t) TimeAxisView::TotalHeight)
			.add_constant ("HeightPerLane", (int64_t) TimeAxisView::HeightPerLane)
		.end_namespace ()
		.add_function ("actionlist", action_list)
		.begin_namespace ("Gtk")
			.begin_namespace ("WindowPosition")
				.add_constant ("None", (int64_t) Gtk::WIN_POS_NONE)
				.add_constant ("Center", (int64_t) Gtk::WIN_POS_CENTER)
				.add_constant ("Mouse", (int64_t) Gtk::WIN_POS_MOUSE)
				.add_constant ("CenterAlways", (int64_t) Gtk::WIN_POS_CENTER_ALWAYS)
				.add_constant ("CenterOnParent", (int64_t) Gtk::WIN_POS_CENTER_ON_PARENT)
			.end_namespace ()
		.end_namespace ();

	// Scripts pass these integers back to functions such as set_mouse_mode, set_snap_mode and
	// do_import.
	luabinder::Namespace e (L, "Editing");
// The name is made from the enumerator itself, so the script's name and the C++ name cannot drift
// apart.
#define EDITING_CONSTANT(n) e.add_constant (#n, (int64_t) Editing::n)
	for (auto g : { Editing::GridTypeNone, Editing::GridTypeBar, Editing::GridTypeBeat, Editing::GridTypeBeatDiv2, Editing::GridTypeBeatDiv4,
	                Editing::GridTypeBeatDiv8, Editing::GridTypeBeatDiv16, Editing::GridTypeBeatDiv32, Editing::GridTypeBeatDiv3,
	                Editing::GridTypeBeatDiv6, Editing::GridTypeBeatDiv12, Editing::GridTypeBeatDiv24, Editing::GridTypeBeatDiv5,
	                Editing::GridTypeBeatDiv10, Editing::GridTypeBeatDiv20, Editing::GridTypeBeatDiv7, Editing::GridTypeBeatDiv14,
	                Editing::GridTypeBeatDiv28, Editing::GridTypeTimecode, Editing::GridTypeMinSec, Editing::GridTypeCDFrame }) {
		// Grid types take their names from enum2str instead of the macro, so what a script writes
		// is the string that function returns.
		e.add_constant (Editing::enum2str (g), (int64_t) g);
	}
	// SnapOff and SnapMagnetic are also the limits set_snap_mode checks against.
	EDITING_CONSTANT (SnapOff);
	EDITING_CONSTANT (SnapNormal);
	EDITING_CONSTANT (SnapMagnetic);
	EDITING_CONSTANT (MouseObject);
	EDITING_CONSTANT (MouseRange);
	EDITING_CONSTANT (MouseCut);
	EDITING_CONSTANT (MouseTimeFX);
	EDITING_CONSTANT (MouseGrid);
	EDITING_CONSTANT (MouseDraw);
	EDITING_CONSTANT (MouseContent);
	EDITING_CONSTANT (ZoomFocusLeft);
	EDITING_CONSTANT (ZoomFocusRight);
	EDITING_CONSTANT (ZoomFocusCenter);
	EDITING_CONSTANT (ZoomFocusPlayhead);
	EDITING_CONSTANT (ZoomFocusMouse);
	EDITING_CONSTANT (ZoomFocusEdit);
	EDITING_CONSTANT (FollowPlayhead);
	EDITING_CONSTANT (ShowMeasures);
	EDITING_CONSTANT (ShowWaveforms);
	EDITING_CONSTANT (ShowWaveformsRecording);
	// Import modes for argument 4 of do_import and do_embed, whose range check runs from
	// ImportAsRegion to ImportAsTrigger.
	EDITING_CONSTANT (ImportAsRegion);
	EDITING_CONSTANT (ImportToTrack);
	EDITING_CONSTANT (ImportAsTrack);
	EDITING_CONSTANT (ImportAsTrigger);
	EDITING_CONSTANT (ImportAtTimestamp);
	EDITING_CONSTANT (ImportAtEditPoint);
	EDITING_CONSTANT (ImportAtPlayhead);
	EDITING_CONSTANT (ImportAtStart);
	// Dispositions, passed as argument 3 of the same two functions; ImportDistinctFiles and
	// ImportDistinctChannels are the limits there.
	EDITING_CONSTANT (ImportDistinctFiles);
	EDITING_CONSTANT (ImportMergeFiles);
	EDITING_CONSTANT (ImportSerializeFiles);
	EDITING_CONSTANT (ImportDistinctChannels);
	EDITING_CONSTANT (Always);
	EDITING_CONSTANT (WithMIDNAM);
	EDITING_CONSTANT (Never);
	EDITING_CONSTANT (BottomPaneOnly);
	EDITING_CONSTANT (OpenBottomPane);
	EDITING_CONSTANT (PreferBottomPane);
	EDITING_CONSTANT (NeverBottomPane);
#undef EDITING_CONSTANT
}
