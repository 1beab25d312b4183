/*
 * Holds what the editors share: converting between samples and canvas pixels, choosing grid, snap,
 * zoom focus and mouse mode, computing ruler marks, and registering commands. The current choices
 * live in radio actions: setters activate an action, its handler stores and shows the result, and
 * getters look for the active one. Scrolling and zooming do not act at once; they record a pending
 * change that an idle handler applies, and pre_render() lets the next one through.
 * load_shared_bindings() registers the actions, so it has to run before the setters, menus and
 * buttons have something to work on.
 */
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>

#include <glibmm/main.h>
#include <gtkmm/menu.h>

#include "zelt/compose.h"
#include "zelt/enumwriter.h"
#include "zelt/string_convert.h"
#include "zelt/undo.h"

#include "temporal/beats.h"

#include "velmor/session/location.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "canvas/container.h"

#include "zedor2ezu/actions.h"
#include "zedor2ezu/bindings.h"
#include "zedor2ezu/menu_groups.h"

#include "widgets/misc_widgets.h"

#include "program/actions.h"
#include "app/shell/keyboard.h"
#include "text/i18n.h"
#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "editing/context/mouse_cursors.h"

#include "editing/drags/drag_manager.h"
#include "editing/context/editing_context.h"
#include "event_loop/gui_loop.h"
#include "editing/context/mouse_cursors.h"
#include "editing/editor/editor_cursor.h"
#include "editing/editor/grid_lines.h"
#include "editing/notes/note_diff.h"
#include "editing/midi_tools/quantize_widget.h"
#include "midi/pianoroll_window.h"
#include "editing/context/selection.h"
#include "editing/context/selection_memento.h"

using namespace Editing;
using namespace Temporal;
using std::max;
using std::min;

// These statics span the contexts: the first one to call load_shared_bindings() registers the
// unprefixed commands and becomes their owner, and its destructor sets the flag again so that a
// later context can take over.
bool EditingContext::need_shared_actions = true;
EditingContext* EditingContext::shared_actions_owner = nullptr;
std::vector<Glib::RefPtr<Gtk::ActionGroup>> EditingContext::shared_action_groups;
MouseCursors* EditingContext::_cursors = nullptr;
std::vector<std::string> EditingContext::grid_type_strings;
std::vector<std::string> EditingContext::grid_type_short_labels;

namespace {

// The position in this list is the GridType value, since grid_type_strings is looked up by it. The
// short labels below must keep the same order and length: the constructor walks both lists with
// one index and stops at the 0 of this one. N_() just marks the text; _() translates it when the
// strings are filled in.
const char* grid_labels[] = {
	N_("No Grid"), N_("Bar"), N_("1/4 Note"), N_("1/8 Note"), N_("1/16 Note"), N_("1/32 Note"), N_("1/64 Note"), N_("1/128 Note"),
	N_("1/3 (8th triplet)"), N_("1/6 (16th triplet)"), N_("1/12 (32nd triplet)"), N_("1/24 (64th triplet)"),
	N_("1/5 (8th quintuplet)"), N_("1/10 (16th quintuplet)"), N_("1/20 (32nd quintuplet)"),
	N_("1/7 (8th septuplet)"), N_("1/14 (16th septuplet)"), N_("1/28 (32nd septuplet)"),
	N_("Timecode"), N_("MinSec"), N_("CD Frames"), 0
};

const char* grid_short_labels[] = {
	N_("No Grid"), N_("Bar"), N_("1/4 Note"), N_("1/8 Note"), N_("1/16 Note"), N_("1/32 Note"), N_("1/64 Note"), N_("1/128 Note"),
	N_("1/3 Note"), N_("1/6 Note"), N_("1/12 Note"), N_("1/24 Note"), N_("1/5 Note"), N_("1/10 Note"), N_("1/20 Note"),
	N_("1/7 Note"), N_("1/14 Note"), N_("1/28 Note"), N_("Timecode"), N_("MinSec"), N_("CD Frames"), 0
};

// Kept in ZoomFocus order, since zoom_focus_strings is read by that value.
const char* zoom_focus_labels[] = { N_("Left"), N_("Right"), N_("Center"), N_("Playhead"), N_("Mouse"), N_("Edit point"), 0 };

/* beat divisions by grid type (a whole bar is -1, absolute-time types 0) */
const int grid_division_table[] = { 0, -1, 1, 2, 4, 8, 16, 32, 3, 6, 12, 24, 5, 10, 20, 7, 14, 28, 0, 0, 0 };
/* subdivisions a snap uses when it asks for the grid's own division */
const int unscaled_snap_table[] = { 0, 0, 1, 2, 4, 8, 16, 32, 3, 6, 12, 24, 5, 10, 20, 7, 14, 28, 0, 0, 0 };

/* rounding to the nearest integer, halves away from zero */
inline double
round_away (double x)
{
	// The negative side is mirrored so that halves go outwards: 2.5 gives floor(3.0) = 3 and -2.5
	// gives -floor(3.0) = -3, where a plain floor(x + 0.5) would give -2.
	return x < 0 ? -std::floor (-x + 0.5) : std::floor (x + 0.5);
}

/* a left edge computed in double arithmetic, kept inside 0 .. max - page */
samplepos_t
limit_left (double x, samplecnt_t new_page)
{
	if (x < 0) {
		return 0;
	}
	// The constant is 2^63, one past the largest 64-bit position. A double above it cannot be
	// converted, so the edge goes to the last position that still leaves room for a page.
	if (x > 9223372036854775808.0) {
		return std::numeric_limits<samplepos_t>::max () - new_page;
	}
	return (samplepos_t) x;
}

bool
event_coords (GdkEvent const* ev, double& x, double& y)
{
	// Read into locals first, so x and y keep their values when the event has no coordinates. The
	// const_cast is there because the GDK function takes a non-const event.
	gdouble ex, ey;
	if (!ev || !gdk_event_get_coords (const_cast<GdkEvent*> (ev), &ex, &ey)) {
		return false;
	}
	x = ex;
	y = ey;
	return true;
}

} // namespace

EditingContext::EditingContext (std::string const& name)
	: horizontal_adjustment (0.0, 0.0, 1e16, 1.0, 10.0, 0.0)
	, vertical_adjustment (0.0, 0.0, 10.0, 400.0, 10.0, 0.0)
	, _name (name)
	, within_track_canvas (false)
	, pre_internal_grid_type (GridTypeBeat)
	, internal_grid_type (GridTypeBeat)
	, pre_internal_snap_mode (SnapOff)
	, internal_snap_mode (SnapOff)
	, _timeline_origin (0.)
	, _leftmost_sample (0)
	, _samples_per_pixel (2048)
	, _playhead_cursor (0)
	, bbt_ruler_scale (0)
	, bbt_bars (0)
	, bbt_short_range (0)
	, minsec_ruler_scale (0)
	, minsec_mark_interval (0)
	, minsec_mark_modulo (0)
	, minsec_nmarks (0)
	, _visible_canvas_width (0)
	, _canvas_width (0)
	, _canvas_height (0)
	, grid_lines (0)
	, grid_container (0)
	, _drags (new DragManager (this))
	, selection (new Selection (this, true))
	, cut_buffer (new Selection (this, false))
	, selection_memento (new SelectionMemento ())
	, visual_change_done_since_render (false)
	, temporary_zoom_focus (false)
{
	if (!_cursors) {
		_cursors = &MouseCursors::shared ();
	}
	// The strings are shared by the contexts, so the first one fills them and later ones find them
	// ready.
	if (grid_type_strings.empty ()) {
		for (int i = 0; grid_labels[i]; ++i) {
			grid_type_strings.push_back (_(grid_labels[i]));
			grid_type_short_labels.push_back (_(grid_short_labels[i]));
		}
	}
	for (int i = 0; zoom_focus_labels[i]; ++i) {
		zoom_focus_strings.push_back (_(zoom_focus_labels[i]));
	}

	zoom_focus_selector.set_name ("zoom button");
	snap_mode_button.set_text (_("Snap"));
	snap_mode_button.set_name ("mouse mode button");
	// Connected ahead of the button's own handler. The slot returns true, which stops the event
	// there, so the button's default press handling does not run as well.
	snap_mode_button.signal_button_press_event ().connect (sigc::mem_fun (*this, &EditingContext::snap_mode_button_clicked), false);
	zoom_in_button.set_icon (VelmorWidgets::VelmorIcon::ZoomIn);
	zoom_out_button.set_icon (VelmorWidgets::VelmorIcon::ZoomOut);
	full_zoom_button.set_icon (VelmorWidgets::VelmorIcon::ZoomFull);
	follow_playhead_button.set_text (_("Follow Playhead"));
	follow_range_button.set_text (_("Follow Range"));
	VelmorWidgets::set_tooltip (draw_length_selector, _("Note Length to Draw (AUTO uses the current Grid setting)"));
	VelmorWidgets::set_tooltip (draw_velocity_selector, _("Note Velocity to Draw (AUTO uses the nearest note's velocity)"));
	VelmorWidgets::set_tooltip (draw_channel_selector, _("Note Channel to Draw (AUTO uses the nearest note's channel)"));

	VelmorWidgets::set_tooltip (grid_type_selector, _("Grid Mode"));
	VelmorWidgets::set_tooltip (snap_mode_button, _("Snap Mode\n\nRight-click to visit Snap preferences."));
	VelmorWidgets::set_tooltip (zoom_focus_selector, _("Zoom Focus"));
	setup_tools ();

	/* every editor shows its own selection whoever changes it: a click, an
	 * undone selection, a cleared one (virtual, so the editor's own runs) */
	selection->PointsChanged.connect ([this] () { point_selection_changed (); });
	_region_selection_connection = selection->RegionsChanged.connect ([this] () { region_selection_changed (); });
	/* the program's Escape (deselect all) reaches every editor, the clip
	 * editors too */
	if (VELMOR_UI::theVelmorUI) {
		VELMOR_UI::theVelmorUI->Escape.connect_same_thread (_escape_connection, [this] () { escape (); });
	}
}

ZELT::HistoryOwner*
EditingContext::history () const
{
	// Null without a session, since the session itself owns the undo history.
	return _session;
}

NoteEditHistory
EditingContext::note_edit_history () const
{
	return NoteEditHistory (_session);
}

EditingContext::~EditingContext ()
{
	_autoscroll_timer.disconnect ();
	delete _pianoroll_window;
	_pianoroll_window = nullptr;
	// The idle source holds a bare pointer to this object as its argument; left in place, it would
	// call idle_visual_changer() on freed memory.
	if (pending_visual_change.idle_handler_id >= 0) {
		g_source_remove (pending_visual_change.idle_handler_id);
		pending_visual_change.idle_handler_id = -1;
	}
	/* the groups of this context's own copies of the commands: their
	 * handlers call on the context */
	for (auto g : { notes_group, editing_group, snap_group, draw_length_group, draw_channel_group, draw_velocity_group, zoom_group, automation_group, chords_group }) {
		if (g) {
			ActionManager::drop_action_group (g);
		}
	}
	// The unprefixed groups are dropped by their owner alone. Setting need_shared_actions makes
	// the next context that calls load_shared_bindings() register them anew; contexts already set
	// up keep their own prefixed copies.
	if (shared_actions_owner == this) {
		for (Glib::RefPtr<Gtk::ActionGroup> const& g : shared_action_groups) {
			ActionManager::drop_action_group (g);
		}
		shared_action_groups.clear ();
		shared_actions_owner = nullptr;
		need_shared_actions = true;
	}
	delete grid_lines;
	grid_lines = 0;
	/* the selections refer back to the context: they go first */
	delete selection_memento;
	delete cut_buffer;
	delete selection;
	delete _drags;
}

void
EditingContext::set_session (VELMOR::Session* s)
{
	SessionHandlePtr::set_session (s);
	disable_automation_bindings ();
	/* it shows a region of the session that was */
	delete _pianoroll_window;
	_pianoroll_window = nullptr;
}

MouseCursors&
EditingContext::cursors () const
{
	return MouseCursors::shared ();
}

Gdk::Cursor*
EditingContext::get_canvas_cursor () const
{
	/* what the canvas window shows, as one of the set's */
	VelmorCanvas::GtkCanvas* canvas = get_canvas ();
	Glib::RefPtr<Gdk::Window> w = canvas ? canvas->get_window () : Glib::RefPtr<Gdk::Window> ();
	GdkCursor* native = w ? gdk_window_get_cursor (w->gobj ()) : 0;
	return native ? cursors ().from_gdk_cursor (native) : 0;
}

namespace {

/* the cursor last asked for on a canvas (null: the default arrow), kept
 * with the canvas */
const char* const wanted_cursor_key = "velmor-wanted-cursor";
const char* const follows_map_key = "velmor-cursor-follows-map";

} // namespace

void
EditingContext::set_canvas_cursor (Gdk::Cursor* c)
{
	if (c == MouseCursors::invalid_cursor ()) {
		return;
	}
	VelmorCanvas::GtkCanvas* canvas = get_canvas ();
	if (canvas) {
		/* The canvas shows the cursor last asked for whenever it is mapped:
		 * one asked for while it had no window (before it was first shown,
		 * or as it moved to another window, which makes its window anew) is
		 * not lost. */
		canvas->set_data (wanted_cursor_key, c);
		// The second data key marks that the handler is connected; without it, repeated calls
		// would pile up map handlers. The handler asks for the stored cursor again, and by then
		// the canvas has a window to set it on.
		if (!canvas->get_data (follows_map_key)) {
			canvas->set_data (follows_map_key, canvas);
			canvas->signal_map ().connect ([this, canvas] () {
				set_canvas_cursor (static_cast<Gdk::Cursor*> (canvas->get_data (wanted_cursor_key)));
			}, true);
		}
	}
	Glib::RefPtr<Gdk::Window> w = canvas ? canvas->get_window () : Glib::RefPtr<Gdk::Window> ();
	// Skips the change and the flush when the window already shows this cursor. A null c is
	// compared with a null GdkCursor, which stands for the default arrow.
	if (!w || gdk_window_get_cursor (w->gobj ()) == (c ? c->gobj () : 0)) {
		return;
	}
	if (c) {
		w->set_cursor (*c);
	} else {
		w->set_cursor ();
	}
	gdk_flush ();
}

void
EditingContext::choose_canvas_cursor_on_entry (ItemType type)
{
	if (drag_active ()) {
		return;
	}
	// The base which_canvas_cursor() answers with the invalid cursor, so a context that does not
	// override it leaves the cursor as it is.
	Gdk::Cursor* c = which_canvas_cursor (type);
	if (c != MouseCursors::invalid_cursor ()) {
		set_canvas_cursor (c);
	}
}

Gdk::Cursor*
EditingContext::which_canvas_cursor (ItemType) const
{
	return MouseCursors::invalid_cursor ();
}

bool
EditingContext::drag_active () const
{
	return _drags && _drags->active ();
}

bool
EditingContext::preview_video_drag_active () const
{
	return _drags && _drags->preview_video ();
}

/* ---- time and pixels */

double
EditingContext::time_to_pixel (timepos_t const& pos) const
{
	// Rounded to whole pixels, while the unrounded form below keeps the fraction. At 2048 samples
	// per pixel, sample 5120 lies at 2.5 pixels and comes out as 3.
	return round_away (pos.samples () / (double) _samples_per_pixel);
}

double
EditingContext::time_to_pixel_unrounded (timepos_t const& pos) const
{
	return pos.samples () / (double) _samples_per_pixel;
}

double
EditingContext::time_delta_to_pixel (timepos_t const& start, timepos_t const& end) const
{
	// Rounds the two ends separately, so the width matches edges placed with time_to_pixel(). With
	// ends at 1.4 and 2.6 pixels it gives 3 - 1 = 2, where duration_to_pixels() of the same span
	// rounds 1.2 to 1.
	return time_to_pixel (end) - time_to_pixel (start);
}

double
EditingContext::duration_to_pixels (timecnt_t const& dur) const
{
	return round_away (dur.samples () / (double) _samples_per_pixel);
}

double
EditingContext::duration_to_pixels_unrounded (timecnt_t const& dur) const
{
	return dur.samples () / (double) _samples_per_pixel;
}

double
EditingContext::sample_to_pixel (samplepos_t s) const
{
	return round_away (s / (double) _samples_per_pixel);
}

samplepos_t
EditingContext::canvas_event_sample (GdkEvent const* ev, double* px, double* py) const
{
	double x, y;
	// An event without coordinates gives sample 0 and leaves the px and py targets unset.
	if (!event_coords (ev, x, y)) {
		std::cerr << "!NO c COORDS for event type " << (ev ? (int) ev->type : -1) << std::endl;
		return 0;
	}
	if (px) {
		*px = x;
	}
	if (py) {
		*py = y;
	}
	// Positions left of the timeline's start count as sample 0. With the origin at 100 and 2048
	// samples per pixel, x = 150 gives 50 * 2048 = 102400.
	if (x >= _timeline_origin) {
		return (samplepos_t) ((x - _timeline_origin) * _samples_per_pixel);
	}
	return 0;
}

timepos_t
EditingContext::canvas_event_time (GdkEvent const* ev, double* px, double* py) const
{
	const timepos_t pos (canvas_event_sample (ev, px, py));
	// The audio position is turned into beats so that the result is in the domain this context
	// edits in. The scope comes first because beats() needs a tempo map to convert by.
	if (time_domain () == BeatTime) {
		TempoMapScope scope (*this);
		return timepos_t (pos.beats ());
	}
	return pos;
}

samplepos_t
EditingContext::window_event_sample (GdkEvent const* ev, double* px, double* py) const
{
	double x, y;
	if (!event_coords (ev, x, y)) {
		return 0;
	}
	VelmorCanvas::GtkCanvas* c = get_canvas ();
	VelmorCanvas::Duple d (x, y);
	if (c) {
		// Window coordinates do not include scrolling, so they are converted to canvas ones first;
		// without a canvas they are used as they are.
		d = c->window_to_canvas (d);
	}
	if (px) {
		*px = d.x;
	}
	if (py) {
		*py = d.y;
	}
	// Unlike canvas_event_sample(), this does not clamp: a point left of the origin gives a
	// negative sample.
	return (samplepos_t) ((d.x - _timeline_origin) * _samples_per_pixel);
}

/* ---- grid and snap */

template <typename M>
static typename M::key_type
first_active (M const& m, typename M::key_type fallback)
{
	// Entries can be empty, because the setters use operator[], which adds one for a key not yet
	// registered; hence the test of e.second. The fallback also serves before the actions have
	// been registered.
	for (auto const& e : m) {
		if (e.second && e.second->get_active ()) {
			return e.first;
		}
	}
	return fallback;
}

GridType
EditingContext::grid_type () const
{
	return first_active (grid_actions, GridTypeNone);
}

void
EditingContext::set_grid_type (GridType g)
{
	// For an unregistered type operator[] makes an empty entry and nothing is activated. Otherwise
	// the activation runs grid_type_chosen(), which does the storing and redrawing.
	Glib::RefPtr<Gtk::RadioAction>& a = grid_actions[g];
	if (a) {
		a->set_active (true);
	}
}

bool
EditingContext::grid_musical () const
{
	return grid_type_is_musical (grid_type ());
}

SnapMode
EditingContext::snap_mode () const
{
	return first_active (snap_mode_actions, SnapOff);
}

void
EditingContext::set_snap_mode (SnapMode m)
{
	Glib::RefPtr<Gtk::RadioAction>& a = snap_mode_actions[m];
	if (a) {
		a->set_active (true);
	}
}

void
EditingContext::cycle_snap_mode ()
{
	switch (snap_mode ()) {
	case SnapOff:
	case SnapNormal:
		set_snap_mode (SnapMagnetic);
		break;
	case SnapMagnetic:
		set_snap_mode (SnapOff);
		break;
	}
}

/* Stepping walks the straight divisions, with no grid between the finest
 * and a bar; from the other grids (tuplets, timecode, clock time, CD
 * frames) it does not step at all. */

void
EditingContext::next_grid_choice ()
{
	// The arithmetic relies on the GridType values running None, Bar, Beat, Div2, Div4, Div8,
	// Div16, Div32 without a gap. From Bar (1), adding one gives Beat (2); from Div32 the walk
	// goes on to no grid, and from there back to Bar.
	const GridType g = first_active (grid_actions, GridTypeNone);
	if (g == GridTypeNone) {
		set_grid_type (GridTypeBar);
	} else if (g >= GridTypeBar && g <= GridTypeBeatDiv16) {
		set_grid_type ((GridType) (g + 1));
	} else if (g == GridTypeBeatDiv32) {
		set_grid_type (GridTypeNone);
	}
}

void
EditingContext::prev_grid_choice ()
{
	const GridType g = first_active (grid_actions, GridTypeNone);
	if (g == GridTypeNone) {
		set_grid_type (GridTypeBeatDiv32);
	} else if (g >= GridTypeBar && g <= GridTypeBeatDiv32) {
		// Bar minus one is GridTypeNone, so stepping back from a bar turns the grid off, and the
		// step after that wraps to the finest straight division.
		set_grid_type ((GridType) (g - 1));
	}
}

TimeDomain
EditingContext::time_domain () const
{
	if (_session) {
		return _session->config.get_default_time_domain ();
	}
	// Without a session the domain is inferred: positions are musical when snapping is on and the
	// grid is a musical one, and audio time otherwise.
	if (snap_mode () == SnapOff) {
		return AudioTime;
	}
	switch (grid_type ()) {
	case GridTypeNone:
	case GridTypeTimecode:
	case GridTypeMinSec:
	case GridTypeCDFrame:
		return AudioTime;
	default:
		return BeatTime;
	}
}

void
EditingContext::snap_to (timepos_t& start, RoundMode direction, SnapPref pref, bool ensure_snap) const
{
	if (!_session) {
		return;
	}
	// ensure_snap makes the snap happen even while snapping is switched off.
	if (snap_mode () != SnapOff || ensure_snap) {
		snap_to_internal (start, direction, pref, ensure_snap);
	}
}

void
EditingContext::snap_to_with_modifier (timepos_t& start, GdkEvent const* event, RoundMode direction, SnapPref pref, bool ensure_snap) const
{
	if (!_session || !event) {
		return;
	}
	guint state = 0;
	GdkModifierType mt;
	if (gdk_event_get_state (const_cast<GdkEvent*> (event), &mt)) {
		state = mt;
	}
	if (VelmorKeyboard::indicates_snap (state)) {
		/* the snap modifier turns snapping around */
		if (snap_mode () == SnapOff) {
			snap_to_internal (start, direction, pref, ensure_snap);
		}
	} else if (snap_mode () != SnapOff) {
		snap_to_internal (start, direction, pref, false);
	} else if (VelmorKeyboard::indicates_snap_delta (state)) {
		// With snapping off, the snap-delta modifier also turns it on for this one event.
		snap_to_internal (start, direction, pref, ensure_snap);
	}
}

timepos_t
EditingContext::snap_to_bbt (timepos_t const& presnap, RoundMode direction, SnapPref gpref) const
{
	return snap_to_bbt_via_grid (presnap, direction, gpref, grid_type ());
}

// Rounds in quarter notes, in one of three ways: a bar grid goes to the meter's bar lines,
// SnapToGrid_Unscaled uses the grid's own division from unscaled_snap_table, and other preferences
// follow the ruler's current level of detail, so that positions snap to what the ruler shows. A
// division of zero or less returns the position unchanged.
timepos_t
EditingContext::snap_to_bbt_via_grid (timepos_t const& presnap, RoundMode direction, SnapPref gpref, GridType grid_type) const
{
	TempoMapScope scope (*this);
	TempoMap::SharedPtr tmap (TempoMap::use ());
	const Beats presnap_qn = tmap->quarters_at (presnap);

	if (grid_type == GridTypeBar) {
		/* to a bar line of the meter there */
		BBT_Time bbt = tmap->bbt_at (presnap_qn);
		BBT_Time lower (bbt.bars, 1, 0);
		BBT_Time upper (bbt.bars + 1, 1, 0);
		// In 4/4, quarter 5 lies in bar 2, so ql = 4 and qu = 8. The nearest is 4, since 1 < 3;
		// quarter 6 is halfway and goes up to 8, because the comparison is strict.
		const Beats ql = tmap->quarters_at (BBT_Argument (lower));
		const Beats qu = tmap->quarters_at (BBT_Argument (upper));
		Beats r;
		switch (direction) {
		case RoundDownMaybe:
			r = ql;
			break;
		case RoundDownAlways:
			// From a position already on a bar line this goes back to the bar before. max() stops
			// at bar 1, so the start of bar 1 stays where it is.
			r = (ql == presnap_qn) ? tmap->quarters_at (BBT_Argument (BBT_Time (max<int32_t> (1, bbt.bars - 1), 1, 0))) : ql;
			break;
		case RoundUpMaybe:
			r = (ql == presnap_qn) ? ql : qu;
			break;
		case RoundUpAlways:
			r = qu;
			break;
		default:
			r = (presnap_qn - ql < qu - presnap_qn) ? ql : qu;
			break;
		}
		return timepos_t (r);
	}

	int divisions;
	if (gpref == SnapToGrid_Unscaled) {
		divisions = (grid_type >= 0 && grid_type <= 20) ? unscaled_snap_table[grid_type] : 0;
	} else {
		// base is the grid's family: 1 for beats, 3, 5 or 7 for tuplets, 2 for the rest. From
		// ruler scale 6 on it is doubled with each finer level. GridTypeBeatDiv6 has base 3, so at
		// scale 6 it snaps to thirds of a quarter and at scale 7 to 3 * 2 = 6 divisions.
		int base;
		switch (grid_type) {
		case GridTypeNone:
			return presnap;
		case GridTypeBeat:
			base = 1;
			break;
		case GridTypeBeatDiv3:
		case GridTypeBeatDiv6:
		case GridTypeBeatDiv12:
		case GridTypeBeatDiv24:
			base = 3;
			break;
		case GridTypeBeatDiv5:
		case GridTypeBeatDiv10:
		case GridTypeBeatDiv20:
			base = 5;
			break;
		case GridTypeBeatDiv7:
		case GridTypeBeatDiv14:
		case GridTypeBeatDiv28:
			base = 7;
			break;
		default:
			base = 2;
			break;
		}
		if (bbt_ruler_scale > 10) {
			return presnap;
		}
		switch (bbt_ruler_scale) {
		case 5:
			divisions = 1;
			break;
		case 6:
			divisions = base;
			break;
		case 7:
			divisions = base * 2;
			break;
		case 8:
			divisions = base * 4;
			break;
		case 9:
			divisions = base * 8;
			break;
		case 10:
			divisions = base * 16;
			break;
		default:
			/* bar levels: snap to the bar */
			return snap_to_bbt_via_grid (presnap, direction, gpref, GridTypeBar);
		}
	}
	if (divisions <= 0) {
		return presnap;
	}
	return timepos_t (presnap_qn.round_to_subdivision (divisions, direction));
}

// Keeps the candidate nearest to presnap in best, with its distance in dist, so dist has to start
// large. Ties keep the earlier one: for 100, candidates 90 and then 110 both lie 10 away, and 90
// stays. test is then set to the maximum, so that a stale value does not win the next comparison.
void
EditingContext::check_best_snap (timepos_t const& presnap, timepos_t& test, timepos_t& dist, timepos_t& best) const
{
	const timepos_t diff = timepos_t (presnap.distance (test).abs ());
	if (diff < dist) {
		dist = diff;
		best = test;
	}
	test = timepos_t::max (test.time_domain ());
}

timecnt_t
EditingContext::snap_relative_time_to_relative_time (timepos_t const& origin, timecnt_t const& x, bool ensure_snap) const
{
	timepos_t snapped = origin + x;
	snap_to (snapped, RoundNearest, SnapToAny_Visual, ensure_snap);
	// A snap to before the origin would turn the result negative, so it is done again rounding up.
	// On a one-beat grid with origin 1.25 and x = 0.125, 1.375 rounds to 1, before the origin;
	// rounded up it is 2, and 0.75 is returned.
	if (snapped < origin) {
		snapped = origin + x;
		snap_to (snapped, RoundUpAlways, SnapToAny_Visual, ensure_snap);
	}
	return origin.distance (snapped);
}

timecnt_t
EditingContext::relative_distance (timepos_t const& origin, timecnt_t const& duration, TimeDomain domain)
{
	TempoMapScope scope (*this);
	return TempoMap::use ()->convert_duration (duration, origin, domain);
}

int
EditingContext::grid_divisions (GridType g)
{
	// Out-of-range values give 0, as do no grid and the absolute-time grids. A bar gives -1, so
	// callers have to check the result before they divide by it.
	if ((int) g < 0 || (int) g > 20) {
		return 0;
	}
	return grid_division_table[g];
}

int
EditingContext::get_grid_beat_divisions (GridType g) const
{
	return grid_divisions (g);
}

Beats
EditingContext::get_grid_type_as_beats (bool& success, timepos_t const& position) const
{
	return get_a_grid_type_as_beats (grid_type (), success, position);
}

Beats
EditingContext::get_a_grid_type_as_beats (GridType gt, bool& success, timepos_t const& position) const
{
	success = true;
	TempoMapScope scope (*this);

	const int divisions = grid_divisions (gt);
	// Straight divisions and tuplets are plain fractions of a quarter: division 3 gives a third of
	// PPQN ticks. Bars (-1) and beats (1) go on to the switch, as they depend on the meter at the
	// position.
	if (divisions > 1) {
		return Beats::ticks (Beats::PPQN / divisions);
	}

	TempoMap::SharedPtr tmap (TempoMap::use ());
	switch (gt) {
	case GridTypeBar: {
		if (!_session) {
			return Beats ();
		}
		Meter const& m = tmap->meter_at (position);
		// The bar's length in quarters: 6/8 gives 6 * 4 / 8 = 3 and 4/4 gives 4.
		const double q = m.divisions_per_bar () * 4.0 / m.note_value ();
		return Beats::from_double (q);
	}
	case GridTypeBeat: {
		Meter const& m = tmap->meter_at (position);
		return Beats::from_double (m.note_value () / 4.0);
	}
	default:
		// No grid and the absolute-time grids have no length in beats, so the caller has to look
		// at success before using the result.
		success = false;
		return Beats ();
	}
}

unsigned int
EditingContext::count_bars (Beats const& start, Beats const& end) const
{
	TempoMapScope scope (*this);
	TempoMapPoints bar_grid;
	TempoMap::SharedPtr tmap (TempoMap::use ());
	// Reserved up front, so that a long span does not make the vector grow in many small steps.
	bar_grid.reserve (4096);
	const superclock_t s (tmap->superclock_at (start));
	const superclock_t e (tmap->superclock_at (end));
	tmap->get_grid (bar_grid, s, e, 1, 1);
	return (unsigned int) bar_grid.size ();
}

// Turns grid points into ruler marks at the detail bbt_ruler_scale asks for: 1 to 3 show groups of
// bars, 4 bars, 5 beats, 6 to 10 divisions of a beat, and 0 a single message. The scale and
// bbt_short_range come from compute_bbt_ruler_scale(), so that has to run first for the same
// range. An empty grid or a scale out of range adds nothing.
void
EditingContext::bbt_ruler_marks (TempoMapPoints const& grid, samplepos_t lower, std::vector<VelmorCanvas::Ruler::Mark>& marks) const
{
	using VelmorCanvas::Ruler;
	if (grid.empty () || bbt_ruler_scale < 0 || bbt_ruler_scale > 10) {
		return;
	}
	const int sr = most_recent_engine_sample_rate ();
	char buf[64];
	auto add = [&marks] (std::string const& l, samplepos_t pos, Ruler::Mark::Style st) { marks.push_back (Ruler::Mark (l, (double) pos, st)); };
	auto sample_of = [sr] (TempoMapPoint const& p) { return superclock_to_samples (p.sclock (), sr); };
	auto number = [&buf] (uint32_t n) {
		snprintf (buf, sizeof (buf), "%u", n);
		return std::string (buf);
	};

	switch (bbt_ruler_scale) {
	case 0:
		snprintf (buf, sizeof (buf), _("cannot handle %u bars"), bbt_bars);
		add (buf, lower, Ruler::Mark::Major);
		break;
	case 1:
	case 2:
	case 3: {
		/* a group of bars, labelled every fourth group, the middle one minor */
		const uint32_t group = bbt_ruler_scale == 1 ? 64 : (bbt_ruler_scale == 2 ? 16 : 4);
		// Bars count from 1, so a group starts where the remainder is 1. At scale 3 the group is 4
		// and a label comes at steps of 16: bars 1 and 17 are labelled, and 5, 9 and 13 are minor.
		// At scale 2, bars 1 and 65 are labelled, 33 is minor, and 17 and 49 are micro.
		const uint32_t labelled = group * 4;
		for (TempoMapPoint const& p : grid) {
			BBT_Time const b = p.bbt ();
			if (b.bars % group != 1 || b.beats != 1 || b.ticks != 0) {
				continue;
			}
			if (b.bars % labelled == 1) {
				add (number (b.bars), sample_of (p), Ruler::Mark::Major);
			} else if (bbt_ruler_scale == 3) {
				add ("", sample_of (p), Ruler::Mark::Minor);
			} else {
				add ("", sample_of (p), b.bars % labelled == labelled / 2 + 1 ? Ruler::Mark::Minor : Ruler::Mark::Micro);
			}
		}
		break;
	}
	case 4:
		for (TempoMapPoint const& p : grid) {
			BBT_Time const b = p.bbt ();
			if (b.beats == 1 && b.ticks == 0) {
				add (number (b.bars), sample_of (p), Ruler::Mark::Major);
			}
		}
		break;
	case 5:
		// Added before the loop so that marks.back() below has a mark to label, the one at the
		// left edge. In a short range it takes its label from the grid points before lower, a
		// later one replacing an earlier.
		add ("", lower, Ruler::Mark::Micro);
		for (TempoMapPoint const& p : grid) {
			BBT_Time const b = p.bbt ();
			const samplepos_t pos = sample_of (p);
			if (pos < lower && bbt_short_range) {
				/* the bar and beat the ruler starts in, on its first mark */
				snprintf (buf, sizeof (buf), "<%u|%u", (unsigned) b.bars, (unsigned) b.beats);
				marks.back ().label = buf;
				continue;
			}
			if (b.beats == 1 && b.ticks == 0) {
				add (number (b.bars), pos, Ruler::Mark::Major);
			} else if (b.beats == 1) {
				add ("", pos, Ruler::Mark::Minor);
			} else {
				// Odd beats stand out over even ones: in 4/4, beat 3 is minor while 2 and 4 are
				// micro.
				add ("", pos, (b.beats % 2) == 1 ? Ruler::Mark::Minor : Ruler::Mark::Micro);
			}
		}
		break;
	default: {
		add ("", lower, Ruler::Mark::Micro);
		bool lead_in = false;
		const double spp = (double) _samples_per_pixel;
		for (TempoMapPoint const& p : grid) {
			BBT_Time const b = p.bbt ();
			const samplepos_t pos = sample_of (p);
			if (pos < lower && bbt_short_range) {
				snprintf (buf, sizeof (buf), "<%u|%u", (unsigned) b.bars, (unsigned) b.beats);
				marks.back ().label = buf;
				// Remembered so that a label closer than three pixels to the left edge is left out
				// below; its mark is still drawn.
				lead_in = true;
				continue;
			}
			Ruler::Mark m;
			m.position = (double) pos;
			if (b.ticks != 0) {
				m.style = Ruler::Mark::Micro;
			} else if (b.beats == 1) {
				m.label = number (b.bars);
				m.style = Ruler::Mark::Major;
			} else {
				m.label = number (b.beats);
				m.style = Ruler::Mark::Minor;
			}
			/* not over the lead-in label */
			if (lead_in && (double) pos < lower + 3 * spp) {
				m.label.clear ();
			}
			marks.push_back (m);
		}
		break;
	}
	}
}

// Picks the ruler's level of detail from how densely beats fall on the canvas, then limits it by
// the grid, so that a coarse grid does not fill the ruler with fine marks. bbt_ruler_marks() draws
// by the result, and snap_to_bbt_via_grid() snaps by it, so a change here alters both. Without a
// session the old scale stays.
void
EditingContext::compute_bbt_ruler_scale (samplepos_t lower, samplepos_t upper)
{
	if (!_session) {
		return;
	}
	TempoMapScope scope (*this);
	TempoMap::SharedPtr tmap (TempoMap::use ());
	const int rate = most_recent_engine_sample_rate ();

	Beats floor_lower_beat = tmap->quarters_at_superclock (samples_to_superclock (lower, rate)).round_down_to_beat ();
	if (floor_lower_beat < Beats ()) {
		floor_lower_beat = Beats ();
	}
	const samplepos_t beat_before_lower_pos = tmap->sample_at (floor_lower_beat);
	const samplepos_t beat_after_upper_pos = tmap->sample_at (tmap->quarters_at_superclock (samples_to_superclock (upper, rate)).round_down_to_beat () + Beats (1, 0));

	// Reset first, so that the early return below leaves a defined state: scale 0, no bars and no
	// short range.
	bbt_ruler_scale = 0;
	bbt_bars = 0;
	bbt_short_range = 0;

	const Beats ceil_upper_beat = tmap->quarters_at_superclock (samples_to_superclock (upper, rate)).round_up_to_beat () + Beats (1, 0);
	if (ceil_upper_beat == floor_lower_beat) {
		return;
	}

	bbt_bars = count_bars (floor_lower_beat, ceil_upper_beat);
	const double beats = (ceil_upper_beat - floor_lower_beat).get_beats ();

	const double w = _canvas_width / (UIConfiguration::instance ().get_ruler_granularity () * 5.);
	// Beats per slot, where w is the number of slots on the canvas: 1000 pixels with a granularity
	// of 20 give 10. For a view of 16 beats from zero, beats is 17 and the divisor spans 17 beats,
	// so the density is about 16 * 18 / 17 / 10 = 1.7, which picks the x > 1 row below.
	const float beat_density = (float) (((double) (upper - lower) * (beats + 1.)) / ((double) (beat_after_upper_pos - beat_before_lower_pos + 1) * w));

	// In a short range the bar and beat of the left edge are written on the first mark, since
	// there may be no bar number in view to count from.
	if (bbt_bars < 2 || beats < 5) {
		bbt_short_range = 1;
	}

	/* candidate scales: finest, bar grid, beat grid, d < 4, d < 8, d < 16, d < 32 */
	int s[7];
	auto set = [&s] (int a, int b, int c, int d, int e, int f, int g) {
		s[0] = a; s[1] = b; s[2] = c; s[3] = d; s[4] = e; s[5] = f; s[6] = g;
	};
	const double x = beat_density;
	if (x > 2048) {
		set (0, 0, 0, 0, 0, 0, 0);
	} else if (x > 1024) {
		set (1, 1, 1, 1, 1, 1, 1);
	} else if (x > 256) {
		set (2, 2, 2, 2, 2, 2, 2);
	} else if (x > 64) {
		set (3, 3, 3, 3, 3, 3, 3);
	} else if (x > 16) {
		set (5, 4, 5, 5, 5, 5, 5);
	} else if (x > 2) {
		set (6, 4, 5, 6, 6, 6, 6);
	} else if (x > 1) {
		set (7, 4, 5, 6, 7, 7, 7);
	} else if (x > 0.5) {
		set (8, 4, 5, 6, 7, 8, 8);
	} else if (x > 0.25) {
		set (9, 4, 5, 6, 7, 8, 9);
	} else {
		set (10, 4, 5, 6, 7, 8, 9);
	}

	// At a density of 1.7 the candidates are 7, 4, 5, 6, 7, 7, 7: a bar grid takes s[1] = 4, a
	// beat grid s[2] = 5, a division of 3 takes s[3] = 6 and one of 4 takes s[4] = 7. No grid
	// counts as division 0 and so also takes s[3].
	const GridType g = grid_type ();
	const int d = grid_divisions (g);
	if (g == GridTypeBar) {
		bbt_ruler_scale = s[1];
	} else if (g == GridTypeBeat) {
		bbt_ruler_scale = s[2];
	} else if (d < 4) {
		bbt_ruler_scale = s[3];
	} else if (d < 8) {
		bbt_ruler_scale = s[4];
	} else if (d < 16) {
		bbt_ruler_scale = s[5];
	} else if (d < 32) {
		bbt_ruler_scale = s[6];
	} else {
		bbt_ruler_scale = s[0];
	}
}

// Chooses the spacing and labelling of clock-time marks. s is the visible span, plus 128 pixels at
// either side, in thousandths of a sample, so a limit in milliseconds is simply r times that
// number. The first row whose limit is not exceeded wins, which is why the rows must stay in
// ascending order.
void
EditingContext::set_minsec_ruler_scale (samplepos_t lower, samplepos_t upper)
{
	if (!_session) {
		return;
	}
	const int64_t r = _session->sample_rate ();
	const samplepos_t margin = 128 * _samples_per_pixel;
	lower = max<samplepos_t> (0, lower - margin);
	upper = upper + margin;
	const int64_t s = (int64_t) (upper - lower) * 1000;

	struct Row {
		int64_t upto;
		int scale;
		int64_t interval;
		int modulo;
	};
	const Row rows[] = {
		{ r * 100, 0, r, 10 },
		{ r * 500, 1, r * 10, 100 },
		{ r * 1000, 2, r * 100, 200 },
		{ r * 2000, 2, r * 100, 500 },
		{ r * 8000, 2, r * 200, 1000 },
		{ r * 16000, 3, r * 1000, 2 },
		{ r * 60000, 3, r * 1000, 5 },
		{ r * 120000, 3, r * 5000, 3 },
		{ r * 240000, 3, r * 5000, 30 },
		{ r * 600000, 3, r * 30000, 120 },
		{ r * 1800000, 4, r * 60000, 5 },
		{ r * 3600000, 4, r * 120000, 10 },
		{ r * 14400000, 4, r * 300000, 30 },
		{ r * 28800000, 4, r * 1200000, 60 },
	};
	// At 48000 Hz a span of 10 s makes s = 480,000,000. That is above r * 8000 = 384,000,000 but
	// within r * 16000, so marks come one second apart with labels on even seconds, and
	// minsec_nmarks is 10 + 2 = 12. The two extra leave room for the partial steps at the ends.
	for (Row const& row : rows) {
		if (s <= row.upto) {
			minsec_ruler_scale = row.scale;
			minsec_mark_interval = row.interval;
			minsec_mark_modulo = row.modulo;
			minsec_nmarks = (int) (s / row.interval + 2);
			return;
		}
	}
	const int64_t hour = r * 3600000;
	if (s <= r * 57600000) {
		minsec_ruler_scale = 5;
		minsec_mark_interval = hour;
		minsec_mark_modulo = 2;
		minsec_nmarks = (int) (s / hour + 2);
		return;
	}
	/* many hours: about one label per 70 pixels */
	minsec_ruler_scale = 6;
	VelmorCanvas::GtkCanvas* c = get_canvas ();
	const int n = c ? (int) (c->visible_area ().width () * (1.0 / 70.0)) : 0;
	// A canvas 720 pixels wide gives n = 10; a span of 100 hours then gives modulo 100 / 10 + 1 =
	// 11, so marks come at 11-hour steps. Without a canvas n is 0 and no marks are asked for.
	const int64_t hours = s / hour;
	int64_t modulo = n > 0 ? hours / n + 1 : 1;
	if (modulo < 1) {
		modulo = 1;
	}
	minsec_mark_modulo = (int) modulo;
	minsec_mark_interval = modulo * hour;
	minsec_nmarks = n;
}

// Takes its position in thousandths of a sample, as metric_get_minsec() counts, which is why the
// divisors carry a factor of 1000. At a rate of 48000, 4,344,000,000 gives 0 hours, 1 minute
// (2,880,000,000), 30 seconds (1,440,000,000) and, from the remaining 24,000,000, 500
// milliseconds. The order matters, as the larger parts are taken off before the smaller ones are
// worked out.
void
EditingContext::sample_to_clock_parts (samplepos_t sample, samplepos_t sample_rate, long* hrs_p, long* mins_p, long* secs_p, long* millisecs_p)
{
	samplepos_t left = sample;
	const long hrs = (long) (left / (sample_rate * 60 * 60 * 1000));
	left -= (samplepos_t) hrs * sample_rate * 60 * 60 * 1000;
	const long mins = (long) (left / (sample_rate * 60 * 1000));
	left -= (samplepos_t) mins * sample_rate * 60 * 1000;
	const long secs = (long) (left / (sample_rate * 1000));
	left -= (samplepos_t) secs * sample_rate * 1000;
	const long millisecs = (long) (left / sample_rate);
	*millisecs_p = millisecs;
	*secs_p = secs;
	*mins_p = mins;
	*hrs_p = hrs;
}

void
EditingContext::metric_get_minsec (std::vector<VelmorCanvas::Ruler::Mark>& marks, int64_t lower, int64_t upper, gint /*maxchars*/)
{
	// An interval of zero means that set_minsec_ruler_scale() has not set one yet; going on would
	// divide by it.
	if (!_session || minsec_mark_interval == 0) {
		return;
	}
	const samplepos_t rate = _session->sample_rate ();
	// Starts 128 pixels before the edge, the same margin as in the scale. Counting in thousandths
	// of a sample keeps millisecond steps whole: at 44100 Hz one is 44.1 samples but exactly 44100
	// here. The next line moves to the nearest multiple of the interval, so marks keep their
	// places while the view scrolls.
	int64_t pos = max<int64_t> (lower - 128 * _samples_per_pixel, 0) * 1000;
	pos = ((pos + minsec_mark_interval / 2) / minsec_mark_interval) * minsec_mark_interval;

	char buf[64];
	long hrs, mins, secs, millisecs;
	int n = 0;
	VelmorCanvas::Ruler::Mark mark;

	// Captures by reference, so it uses the loop's current pos, turned back into samples. A mark
	// without a label comes out micro whatever style is passed.
	auto mark_at = [&] (bool labelled, char const* text, VelmorCanvas::Ruler::Mark::Style style) {
		mark.label = labelled ? text : "";
		mark.style = labelled ? style : VelmorCanvas::Ruler::Mark::Micro;
		mark.position = pos / 1000.0;
		marks.push_back (mark);
	};

	using Style = VelmorCanvas::Ruler::Mark::Style;
	switch (minsec_ruler_scale) {
	case 0:
	case 1:
	case 2: {
		const int mul = minsec_ruler_scale == 0 ? 1 : (minsec_ruler_scale == 1 ? 10 : 100);
		for (n = 0; n < minsec_nmarks && n < upper; pos += minsec_mark_interval, ++n) {
			sample_to_clock_parts (pos, rate, &hrs, &mins, &secs, &millisecs);
			const bool labelled = (millisecs * mul) % minsec_mark_modulo == 0;
			snprintf (buf, sizeof (buf), "%02ld:%02ld:%02ld.%03ld", hrs, mins, secs, millisecs);
			mark_at (labelled, buf, millisecs == 0 ? Style::Major : Style::Minor);
		}
		break;
	}
	case 3:
		for (n = 0; n < minsec_nmarks; pos += minsec_mark_interval, ++n) {
			sample_to_clock_parts (pos, rate, &hrs, &mins, &secs, &millisecs);
			snprintf (buf, sizeof (buf), "%02ld:%02ld:%02ld", hrs, mins, secs);
			mark_at (secs % minsec_mark_modulo == 0, buf, secs == 0 ? Style::Major : Style::Minor);
		}
		break;
	case 4:
		for (n = 0; n < minsec_nmarks; pos += minsec_mark_interval, ++n) {
			sample_to_clock_parts (pos, rate, &hrs, &mins, &secs, &millisecs);
			snprintf (buf, sizeof (buf), "%02ld:%02ld:%02ld", hrs, mins, secs);
			mark_at (mins % minsec_mark_modulo == 0, buf, mins == 0 ? Style::Major : Style::Minor);
		}
		break;
	case 5:
		for (n = 0; n < minsec_nmarks; pos += minsec_mark_interval, ++n) {
			sample_to_clock_parts (pos, rate, &hrs, &mins, &secs, &millisecs);
			snprintf (buf, sizeof (buf), "%02ld:%02ld", hrs, mins);
			mark_at (hrs % minsec_mark_modulo == 0, buf, Style::Major);
		}
		break;
	case 6:
		for (n = 0; n < minsec_nmarks; pos += minsec_mark_interval) {
			sample_to_clock_parts (pos, rate, &hrs, &mins, &secs, &millisecs);
			if (hrs % minsec_mark_modulo == 0) {
				snprintf (buf, sizeof (buf), "%02ld:00", hrs);
				mark_at (true, buf, Style::Major);
				// Counts the marks added, not the steps taken, so a skipped hour does not use up
				// the count.
				++n;
			}
		}
		break;
	}
}

void
EditingContext::update_grid ()
{
	if (!_session) {
		return;
	}
	if (grid_type () == GridTypeNone) {
		hide_grid_lines ();
	} else if (grid_container) {
		maybe_draw_grid_lines (grid_container);
	}
}

// Creates the lines once, in the group first given, and refills grid_marks for the visible page on
// later calls. The clock-time scale is worked out here; for musical grids grid_type_chosen() has
// compute_bbt_ruler_scale() run before it redraws.
void
EditingContext::maybe_draw_grid_lines (VelmorCanvas::Container* group)
{
	if (!_session || !group) {
		return;
	}
	if (!grid_lines) {
		grid_lines = new GridLines (group);
	}
	grid_marks.clear ();
	const samplepos_t lower = _leftmost_sample;
	const samplepos_t upper = lower + current_page_samples ();
	const GridType g = grid_type ();
	if (grid_musical ()) {
		metric_get_bbt (grid_marks, lower, upper, 12);
	} else if (g == GridTypeMinSec || g == GridTypeCDFrame) {
		set_minsec_ruler_scale (lower, upper);
		metric_get_minsec (grid_marks, lower, upper, 12);
	} else if (g == GridTypeTimecode) {
		metric_get_timecode (grid_marks, lower, upper, 12);
	}
	grid_lines->draw (grid_marks, *this);
	grid_lines->show ();
}

void
EditingContext::hide_grid_lines ()
{
	if (grid_lines) {
		grid_lines->hide ();
	}
}

// Deletes the lines rather than just hiding them. With the pointer back at null, the next
// maybe_draw_grid_lines() makes new ones, in whatever group it is then given.
void
EditingContext::drop_grid ()
{
	hide_grid_lines ();
	delete grid_lines;
	grid_lines = 0;
}

void
EditingContext::grid_type_chosen (GridType gt)
{
	Glib::RefPtr<Gtk::RadioAction> ract = grid_actions[gt];
	// The handler may also be called for the action being switched off; that one is inactive by
	// now and must not store its grid.
	if (!ract || !ract->get_active ()) {
		return;
	}
	// Internal editing can have a grid of its own: the choice goes to the internal slot if the
	// preference asks for that, and otherwise to the common one.
	if (internal_editing () && UIConfiguration::instance ().get_grid_follows_internal ()) {
		internal_grid_type = gt;
	} else {
		pre_internal_grid_type = gt;
	}
	if ((size_t) gt < grid_type_short_labels.size ()) {
		grid_type_selector.set_text (grid_type_short_labels[gt]);
	}
	if (UIConfiguration::instance ().get_show_grids_ruler ()) {
		show_rulers_for_grid ();
	}
	instant_save ();

	if (grid_type_is_musical (gt)) {
		compute_bbt_ruler_scale (_leftmost_sample, _leftmost_sample + current_page_samples ());
		update_tempo_based_rulers ();
	} else if (current_mouse_mode () == MouseGrid) {
		// The grid tool is usable with musical grids alone. The object tool is chosen before the
		// grid tool's action is made insensitive below, so that the current tool is not left
		// disabled.
		Glib::RefPtr<Gtk::RadioAction> obj = mouse_mode_actions[MouseObject];
		if (obj) {
			obj->set_active (true);
		}
	}
	if (Glib::RefPtr<Gtk::RadioAction> grid_tool = mouse_mode_actions[MouseGrid]) {
		grid_tool->set_sensitive (grid_type_is_musical (gt));
	}

	mark_region_boundary_cache_dirty ();
	redisplay_grid (false);
	GridChanged (); /* EMIT SIGNAL */
}

void
EditingContext::snap_mode_chosen (SnapMode mode)
{
	/* "normal" snapping is magnetic snapping: act on the action that was
	 * activated, so that what is stored, saved and lit agrees with what
	 * snap_mode() reports */
	Glib::RefPtr<Gtk::RadioAction> ract = snap_mode_actions[mode];
	if (!ract || !ract->get_active ()) {
		return;
	}
	if (mode == SnapNormal) {
		mode = SnapMagnetic;
	}
	// Unlike the grid, the snap mode is kept apart for internal editing without asking a
	// preference.
	if (internal_editing ()) {
		internal_snap_mode = mode;
	} else {
		pre_internal_snap_mode = mode;
	}
	snap_mode_button.set_active (mode != SnapOff);
	instant_save ();
}

bool
EditingContext::snap_mode_button_clicked (GdkEventButton* ev)
{
	/* two quick clicks come as two presses and a double press: only the
	 * presses are clicks, or the second one turned snapping back on */
	if (ev->type != GDK_BUTTON_PRESS) {
		return true;
	}
	if (ev->button == 3) {
		/* the snap preferences' own page */
		if (VELMOR_UI::theVelmorUI) {
			VELMOR_UI::theVelmorUI->show_preferences_at (_("Editor/Snap"));
		}
		return true;
	}
	cycle_snap_mode ();
	return true;
}

/* ---- zoom */

ZoomFocus
EditingContext::zoom_focus () const
{
	return first_active (zoom_focus_actions, ZoomFocusLeft);
}

void
EditingContext::set_zoom_focus (ZoomFocus f)
{
	Glib::RefPtr<Gtk::RadioAction>& a = zoom_focus_actions[f];
	if (a) {
		a->set_active (true);
	}
}

void
EditingContext::cycle_zoom_focus ()
{
	static ZoomFocus const order[] = { ZoomFocusLeft, ZoomFocusRight, ZoomFocusCenter, ZoomFocusPlayhead, ZoomFocusMouse, ZoomFocusEdit };
	size_t const n = sizeof (order) / sizeof (order[0]);
	size_t at = 0;
	while (at < n && order[at] != zoom_focus ()) {
		++at;
	}
	/* the next one this context takes (a clip editor takes four) */
	for (size_t step = 1; step <= n; ++step) {
		ZoomFocus const next = order[(at + step) % n];
		set_zoom_focus (next);
		// Asking for a focus this context has not registered leaves the old one active, so reading
		// it back tells whether the step was taken.
		if (zoom_focus () == next) {
			return;
		}
	}
}

void
EditingContext::zoom_focus_chosen (ZoomFocus f)
{
	// During a mouse-focused zoom step the focus changes for a moment; returning here keeps that
	// from being shown and saved.
	if (temporary_zoom_focus) {
		return;
	}
	Glib::RefPtr<Gtk::RadioAction> a = zoom_focus_actions[f];
	if (a && a->get_active () && (size_t) f < zoom_focus_strings.size ()) {
		zoom_focus_selector.set_text (zoom_focus_strings[f]);
		instant_save ();
	}
}

// Works out the new left edge so that the chosen focus is respected, then hands edge and zoom to
// reposition_and_zoom() as one pending change. fpp is samples per pixel, so a smaller value is
// closer in; it is held between 1 and 2592000.
void
EditingContext::temporal_zoom (samplecnt_t fpp)
{
	if (!_session || fpp == _samples_per_pixel) {
		return;
	}
	const samplecnt_t page = current_page_samples ();
	const samplepos_t left = _leftmost_sample;

	samplecnt_t nfpp = min<samplecnt_t> (fpp, (samplecnt_t) 2592000);
	nfpp = max<samplecnt_t> (1, nfpp);

	const samplecnt_t new_page = (samplecnt_t) std::floor (_visible_canvas_width * nfpp);
	const samplecnt_t half_page = new_page / 2;
	samplepos_t leftmost_after_zoom = 0;

	switch (effective_zoom_focus ()) {
	case ZoomFocusLeft:
		leftmost_after_zoom = left;
		break;
	case ZoomFocusRight:
		// Keeps the right edge in place: with left 1000, page 800 and a new page of 400 the view
		// starts at 1400 and still ends at 1800. Zooming out near the start would go below zero,
		// hence the max().
		leftmost_after_zoom = max<samplepos_t> (0, left + page - new_page);
		break;
	case ZoomFocusCenter:
		leftmost_after_zoom = max<samplepos_t> (0, left + page / 2 - half_page);
		break;
	case ZoomFocusPlayhead:
		leftmost_after_zoom = limit_left ((double) _session->transport_sample () - new_page * 0.5, new_page);
		break;
	case ZoomFocusMouse: {
		samplepos_t where;
		bool in_canvas = false;
		bool have;
		// During a drag the drag's own pointer time is used, since the pointer may have left the
		// canvas, where mouse_sample() gives up.
		if (drag_active ()) {
			where = _drags->current_pointer_time ().samples ();
			have = true;
		} else {
			have = mouse_sample (where, in_canvas);
			if (!in_canvas) {
				have = false;
			}
		}
		// With no pointer over the canvas there is nothing to zoom around, so the view is centred
		// on the playhead instead.
		if (!have) {
			leftmost_after_zoom = max<samplepos_t> (0, _session->transport_sample () - half_page);
		} else {
			// The pointer keeps its share of the page. With left 10000, page 8000 and the pointer
			// at 12000 the share is 0.25, so a new page of 4000 starts at 12000 - 1000 = 11000.
			leftmost_after_zoom = limit_left (where - new_page * ((double) (where - left) / (double) page), new_page);
		}
		break;
	}
	case ZoomFocusEdit: {
		const samplepos_t where = const_cast<EditingContext*> (this)->_get_preferred_edit_position (EDIT_IGNORE_NONE, false, false).samples ();
		leftmost_after_zoom = limit_left (where - new_page * ((double) (where - left) / (double) page), new_page);
		break;
	}
	default:
		leftmost_after_zoom = 0;
		break;
	}

	reposition_and_zoom (leftmost_after_zoom, nfpp);
}

void
EditingContext::temporal_zoom_step_scale (bool zoom_out, double scale)
{
	ensure_gui_thread ("EditingContext::temporal_zoom_step_scale");
	const double c = (double) _samples_per_pixel;
	samplecnt_t nspp;
	if (zoom_out) {
		nspp = (samplecnt_t) (c * scale);
		// Truncation can swallow a small step: 10 samples per pixel times 1.05 is 10 again. The
		// zoom then doubles, so that the command still has an effect.
		if (nspp == _samples_per_pixel) {
			nspp = (samplecnt_t) (c * 2.0);
		}
	} else {
		nspp = (samplecnt_t) (c / scale);
		if (nspp == _samples_per_pixel) {
			nspp = (samplecnt_t) (c * 0.5);
		}
	}
	const std::pair<timepos_t, timepos_t> ext = max_zoom_extent ();
	if (_visible_canvas_width > 0) {
		// Caps the zoom where the whole extent fills the width: 480000 samples over 1000 pixels
		// give a limit of 480 samples per pixel.
		const samplecnt_t limit = (samplecnt_t) ((ext.second.samples () - ext.first.samples ()) / _visible_canvas_width);
		nspp = min (nspp, limit);
	}
	temporal_zoom (nspp);
}

void
EditingContext::temporal_zoom_step_mouse_focus_scale (bool zoom_out, double scale)
{
	const ZoomFocus old_focus = zoom_focus ();
	const bool old_temporary = temporary_zoom_focus;
	// Undoes the switch however the method is left. The focus goes back while temporary_zoom_focus
	// is still set, so zoom_focus_chosen() ignores that change too; the other order would relabel
	// the selector and save. The zoom is not disturbed, because its left edge has been worked out
	// by then.
	struct Restore {
		EditingContext& ec;
		ZoomFocus f;
		bool t;
		~Restore ()
		{
			ec.set_zoom_focus (f);
			ec.temporary_zoom_focus = t;
		}
	} restore { *this, old_focus, old_temporary };
	temporary_zoom_focus = true;
	set_zoom_focus (ZoomFocusMouse);
	temporal_zoom_step_scale (zoom_out, scale);
}

void
EditingContext::temporal_zoom_by_sample (samplepos_t start, samplepos_t end)
{
	if (!_session || end < start || (start == 0 && end == 0)) {
		return;
	}
	const samplepos_t range = end - start;
	// Rounded up so that the range fits: 10001 samples over 1000 pixels take 11 per pixel, as 10
	// would leave the last sample outside.
	const double new_fpp = std::ceil ((double) range / (double) _visible_canvas_width);
	const samplepos_t half = (samplepos_t) (range * 0.5);
	const samplepos_t mid = (samplepos_t) std::floor ((double) start + half);
	samplepos_t new_left = (samplepos_t) std::floor ((double) mid - half);
	if (new_left > mid) {
		new_left = 0;
	}
	new_left = max<samplepos_t> (0, new_left);
	reposition_and_zoom (new_left, new_fpp);
}

void
EditingContext::temporal_zoom_to_sample (bool coarser, samplepos_t sample)
{
	if (!_session) {
		return;
	}
	const samplecnt_t c = _samples_per_pixel;
	samplecnt_t z;
	if (coarser) {
		// One step is half as much again or half as much: 100 becomes 150 or 50. At 1 the halving
		// gives nothing, so zooming out is set to 2, and zooming in leaves z equal to c and
		// returns below.
		z = c < 2 ? 2 : c + (samplecnt_t) ((uint64_t) c / 2);
	} else {
		z = c > 0 ? c - (samplecnt_t) ((uint64_t) c / 2) : c;
	}
	if (z == c) {
		return;
	}
	samplepos_t d = sample - _leftmost_sample;
	// The distance to the left edge changes by the same factor as the zoom, so the sample stays at
	// its pixel. With left 3000 and sample 5000, 2000 / 100 = 20 pixels becomes 3000 / 150 = 20,
	// and the new edge is 2000.
	if (coarser) {
		d = d + d / 2;
	} else {
		d = d - d / 2;
	}
	samplepos_t new_left = d < 0 ? 0 : sample - d;
	new_left = max<samplepos_t> (0, new_left);
	reposition_and_zoom (new_left, z);
}

// Widens the range at both ends by what ten millimetres of screen would show at the zoom that fits
// the range. With 4 pixels per millimetre and 100 samples per pixel that is 4000 samples a side.
// Without a canvas width, one sample per pixel is assumed.
void
EditingContext::calc_extra_zoom_edges (samplepos_t& start, samplepos_t& end)
{
	GdkScreen* screen = gdk_screen_get_default ();
	const int pixwidth = gdk_screen_get_width (screen);
	// A display may report a width of 0 mm; max() keeps the division below from failing.
	const int mmwidth = max (1, gdk_screen_get_width_mm (screen));
	const double pix_per_mm = (double) pixwidth / (double) mmwidth;
	const double spp = _visible_canvas_width > 0 ? std::ceil ((double) (end - start) / _visible_canvas_width) : 1.0;
	const samplepos_t extra = (samplepos_t) std::floor (pix_per_mm * 10 * spp);
	start = (start - extra > 0) ? start - extra : 0;
	const samplepos_t mx = std::numeric_limits<samplepos_t>::max ();
	// Tested by subtracting from the maximum, since end + extra could overflow.
	end = (end < mx - extra) ? end + extra : mx;
}

// Records the left edge and the zoom together, so that they are applied in one pass and the canvas
// is not drawn with just one of them changed. A further request before the idle handler runs
// overwrites these values, so the latest one wins.
void
EditingContext::reposition_and_zoom (samplepos_t sample, double fpp)
{
	pending_visual_change.add (VisualChange::TimeOrigin);
	pending_visual_change.time_origin = sample;
	pending_visual_change.add (VisualChange::ZoomLevel);
	pending_visual_change.samples_per_pixel = (samplecnt_t) fpp;
	ensure_visual_change_idle_handler ();
}

void
EditingContext::reset_zoom (samplecnt_t spp)
{
	if (_visible_canvas_width <= 0) {
		return;
	}
	const std::pair<timepos_t, timepos_t> ext = max_zoom_extent ();
	samplecnt_t fit = (samplecnt_t) ((ext.second.samples () - ext.first.samples ()) / _visible_canvas_width);
	// A canvas with more pixels than the extent has samples divides down to 0, which is no usable
	// zoom; 1 sample per pixel is the finest.
	if (fit == 0) {
		fit = 1;
	}
	fit = (samplecnt_t) (zoom_fit_factor () * fit);
	samplecnt_t z = spp == 0 ? 1 : spp;
	z = min (z, fit);
	if (z == _samples_per_pixel) {
		return;
	}
	pending_visual_change.add (VisualChange::ZoomLevel);
	pending_visual_change.samples_per_pixel = z;
	ensure_visual_change_idle_handler ();
}

void
EditingContext::reset_x_origin (samplepos_t sample)
{
	pending_visual_change.add (VisualChange::TimeOrigin);
	pending_visual_change.time_origin = sample;
	ensure_visual_change_idle_handler ();
}

void
EditingContext::reset_y_origin (double y)
{
	pending_visual_change.add (VisualChange::YOrigin);
	pending_visual_change.y_origin = y;
	ensure_visual_change_idle_handler ();
}

void
EditingContext::ensure_visual_change_idle_handler ()
{
	// A handler that is already queued will pick up the values recorded since, so one is enough.
	if (pending_visual_change.idle_handler_id < 0) {
		/* after the toolkit's own high-priority work, before its redraw */
		pending_visual_change.idle_handler_id = g_idle_add_full (110, _idle_visual_changer, this, 0);
		pending_visual_change.being_handled = false;
	}
}

int
EditingContext::_idle_visual_changer (void* arg)
{
	return static_cast<EditingContext*> (arg)->idle_visual_changer ();
}

// Applies the pending changes, at most once between two renders. The copy is taken and pending
// cleared before visual_changer() runs, so that a change requested meanwhile counts as a new one
// and is not wiped afterwards. Returning 0 removes the idle source, so its id is reset at the
// start and a new handler can be queued from within.
int
EditingContext::idle_visual_changer ()
{
	pending_visual_change.idle_handler_id = -1;
	// When the last change has not been rendered yet, the new ones stay recorded, and pre_render()
	// queues the handler again.
	if (pending_visual_change.pending == 0 || visual_change_done_since_render) {
		return 0;
	}
	pending_visual_change.being_handled = true;
	VisualChange vc = pending_visual_change;
	pending_visual_change.pending = 0;
	visual_changer (vc);
	pending_visual_change.being_handled = false;
	/* a canvas that is not drawn (not on screen) never renders: the next
	 * change need not wait for it */
	visual_change_done_since_render = canvas_renders ();
	return 0;
}

void
EditingContext::pre_render ()
{
	visual_change_done_since_render = false;
	if (pending_visual_change.pending) {
		ensure_visual_change_idle_handler ();
	}
}

double
EditingContext::horizontal_position () const
{
	return horizontal_adjustment.get_value ();
}

void
EditingContext::set_horizontal_position (double p)
{
	p = max (0., p);
	// p is in pixels, so the left edge in samples follows from the current zoom, rounded down.
	// Both have to change together, as the conversions and the grid use the sample value.
	_leftmost_sample = (samplepos_t) std::floor (p * _samples_per_pixel);
	horizontal_adjustment.set_value (p);
}

// where is set on success alone, and the early returns leave in_track_canvas untouched, so callers
// must set it to false beforehand, as temporal_zoom() does.
bool
EditingContext::mouse_sample (samplepos_t& where, bool& in_track_canvas) const
{
	if (!within_track_canvas) {
		return false;
	}
	VelmorCanvas::GtkCanvas* c = get_canvas ();
	if (!c) {
		return false;
	}
	Glib::RefPtr<Gdk::Window> canvas_window = const_cast<VelmorCanvas::GtkCanvas*> (c)->get_window ();
	if (!canvas_window) {
		return false;
	}
	int x, y;
	GdkWindow* pointer_window = gdk_display_get_window_at_pointer (gdk_display_get_default (), &x, &y);
	if (!pointer_window) {
		return false;
	}
	if (pointer_window != canvas_window->gobj ()) {
		in_track_canvas = false;
		return false;
	}
	in_track_canvas = true;
	/* the time under the pointer is where the timeline is scrolled to,
	 * over the rulers as over the rows */
	where = (samplepos_t) ((x + drag_scroll_offset ().x - _timeline_origin) * _samples_per_pixel);
	return true;
}

void
EditingContext::center_screen (samplepos_t sample)
{
	const samplecnt_t page = (samplecnt_t) (_canvas_width * _samples_per_pixel);
	// A sample already in view leaves the scroll position alone.
	if (sample >= _leftmost_sample && sample < _leftmost_sample + page) {
		return;
	}
	center_screen_internal (sample, (float) page);
}

void
EditingContext::center_screen_internal (samplepos_t sample, float page)
{
	page *= 0.5f;
	// The page starts half its length before the sample, or at 0 near the start: with a page of
	// 1000, sample 5000 gives an edge of 4500 and sample 300 gives 0.
	if (sample > page) {
		sample -= (samplepos_t) page;
	} else {
		sample = 0;
	}
	reset_x_origin (sample);
}

void
EditingContext::scroll_left_step ()
{
	const samplepos_t xdelta = current_page_samples () / 8;
	// Compared before subtracting, so that the edge stops at 0.
	reset_x_origin (_leftmost_sample > xdelta ? _leftmost_sample - xdelta : 0);
}

void
EditingContext::scroll_right_step ()
{
	const samplepos_t xdelta = current_page_samples () / 8;
	const samplepos_t mx = std::numeric_limits<samplepos_t>::max ();
	// The test subtracts from the maximum so that the sum cannot overflow; at the far end the last
	// whole page is shown.
	reset_x_origin (_leftmost_sample < mx - xdelta ? _leftmost_sample + xdelta : mx - current_page_samples ());
}

void
EditingContext::scroll_left_half_page ()
{
	const samplepos_t xdelta = current_page_samples () / 2;
	reset_x_origin (_leftmost_sample > xdelta ? _leftmost_sample - xdelta : 0);
}

void
EditingContext::scroll_right_half_page ()
{
	const samplepos_t xdelta = current_page_samples () / 2;
	const samplepos_t mx = std::numeric_limits<samplepos_t>::max ();
	reset_x_origin (_leftmost_sample < mx - xdelta ? _leftmost_sample + xdelta : mx - current_page_samples ());
}

/* ---- following the playhead */

bool
EditingContext::follow_playhead () const
{
	// A drag suspends following, so that the canvas does not scroll away under it. The action
	// stays on, and following resumes when the drag ends.
	return follow_playhead_action && follow_playhead_action->get_active () && !drag_active ();
}

void
EditingContext::toggle_follow_playhead ()
{
	if (!follow_playhead_action) {
		return;
	}
	// Read from the action, because follow_playhead() would answer no during a drag. Catching up
	// with the playhead is asked for when switching on, not when switching off.
	const bool was = follow_playhead_action->get_active ();
	set_follow_playhead (!was, !was);
}

void
EditingContext::set_follow_playhead (bool yn, bool catch_up)
{
	if (follow_playhead_action) {
		follow_playhead_action->set_active (yn);
	}
	if (yn && catch_up) {
		reset_x_origin_to_follow_playhead ();
	}
}

void
EditingContext::follow_playhead_chosen ()
{
	instant_save ();
}

bool
EditingContext::stationary_playhead () const
{
	return stationary_playhead_action && stationary_playhead_action->get_active ();
}

void
EditingContext::toggle_stationary_playhead ()
{
	if (stationary_playhead_action) {
		stationary_playhead_action->set_active (!stationary_playhead_action->get_active ());
	}
}

void
EditingContext::set_stationary_playhead (bool yn)
{
	if (stationary_playhead_action) {
		stationary_playhead_action->set_active (yn);
	}
}

void
EditingContext::stationary_playhead_chosen ()
{
	instant_save ();
}

void
EditingContext::reset_x_origin_to_follow_playhead ()
{
	if (!_playhead_cursor || !_session) {
		return;
	}
	const samplepos_t sample = _playhead_cursor->current_sample ();
	const samplepos_t left = _leftmost_sample;
	const samplecnt_t page = current_page_samples ();

	// A playhead exactly on the left edge counts as out of view, one on the right edge as in view.
	if (sample > left && sample <= left + page) {
		return;
	}
	// When the transport runs backwards, the centre asked for lies half a page before the
	// playhead, so that the page shows what is about to be played.
	if (_session->transport_speed () < 0) {
		if (sample > page / 2) {
			center_screen (sample - page / 2);
		} else {
			center_screen (page / 2);
		}
		return;
	}
	samplepos_t target;
	const bool rolling = _session->transport_rolling ();
	if (sample < left) {
		target = rolling ? sample - page : sample - page / 4;
	} else {
		// With the transport stopped, the playhead lands three quarters across: a page of 1000 and
		// sample 5000 give an edge of 4250. While rolling it becomes the left edge itself, with
		// the page ahead of it.
		target = rolling ? sample : sample - (3 * page) / 4;
	}
	// The half page added here is taken off again below, so the edge comes out as target, held at
	// 0, apart from float rounding.
	const samplepos_t c = max<samplepos_t> (target, 0) + page / 2;
	const float half = page * 0.5f;
	reset_x_origin (half < c ? c - (samplepos_t) half : 0);
}

VELMOR::Location*
EditingContext::transport_loop_location ()
{
	if (!_session || !_session->locations ()) {
		return 0;
	}
	return _session->locations ()->auto_loop_location ();
}

/* ---- mouse modes */

MouseMode
EditingContext::current_mouse_mode () const
{
	return first_active (mouse_mode_actions, MouseObject);
}

void
EditingContext::set_mouse_mode (MouseMode m, bool force)
{
	// Changing the tool in the middle of a drag is refused, as the drag was begun with the current
	// one.
	if (drag_active ()) {
		return;
	}
	Glib::RefPtr<Gtk::RadioAction>& act = mouse_mode_actions[m];
	if (!act) {
		return;
	}
	if (force && act->get_active ()) {
		/* let the activation below toggle the action again, so that its
		 * handler runs even though the mode stays */
		act->set_active (false);
	}
	act->set_active (true);
}

bool
EditingContext::allow_trim_cursors () const
{
	const MouseMode m = current_mouse_mode ();
	return m == MouseTimeFX || m == MouseDraw || m == MouseContent;
}

// The property names are the ones set_common_editing_state() reads back, so a name changed here
// has to change there too. Grid types and snap modes are written by name, so a saved state does
// not depend on their numbers.
void
EditingContext::get_common_editing_state (XMLNode& node) const
{
	node.set_property (X_("zoom"), ZELT::int64_to_string (_samples_per_pixel));
	node.set_property (X_("grid-type"), std::string (gridtypestrs[grid_type ()]));
	node.set_property (X_("snap-mode"), std::string (snapmodestrs[snap_mode ()]));
	node.set_property (X_("internal-grid-type"), std::string (gridtypestrs[internal_grid_type]));
	node.set_property (X_("internal-snap-mode"), std::string (snapmodestrs[internal_snap_mode]));
	node.set_property (X_("pre-internal-grid-type"), std::string (gridtypestrs[pre_internal_grid_type]));
	node.set_property (X_("pre-internal-snap-mode"), std::string (snapmodestrs[pre_internal_snap_mode]));
	node.set_property (X_("left-frame"), ZELT::int64_to_string (_leftmost_sample));
	node.set_property (X_("draw-velocity"), ZELT::int32_to_string (draw_velocity ()));
	node.set_property (X_("draw-channel"), ZELT::int32_to_string (draw_channel ()));
}

namespace {

/* a grid type or snap mode stored by its registered name; names this
 * version does not know give `fallback` */
template <typename E>
E
read_enum (XMLNode const& node, char const* prop, E fallback, bool& present)
{
	std::string s;
	present = node.get_property (prop, s);
	if (!present) {
		return fallback;
	}
	// present stays true after a failed lookup, so the caller then assigns the fallback. For the
	// internal and pre-internal fields that is the field's own value, and nothing changes.
	try {
		return ZELT::string_2_enum (s, fallback);
	} catch (...) {
		return fallback;
	}
}

} // namespace

// Restores the choices by activating actions, so that the handlers update widgets and fields as
// they do for a user's choice; the actions have to be registered by then. Zoom and left edge go
// into the pending change and take effect when the idle handler runs.
void
EditingContext::set_common_editing_state (XMLNode const& node)
{
	std::string s;
	double zoom;
	if (node.get_property (X_("zoom"), s) && ZELT::string_to_double (s, zoom)) {
		reset_zoom ((samplecnt_t) llrintf ((float) zoom));
	} else {
		// Without a readable zoom the current one is passed through reset_zoom(), which still
		// holds it to the extent.
		reset_zoom (_samples_per_pixel);
	}

	bool present;
	set_grid_type (read_enum (node, X_("grid-type"), GridTypeNone, present));
	set_snap_mode (read_enum (node, X_("snap-mode"), SnapOff, present));

	// Read after set_grid_type() and set_snap_mode(), since their handlers write these very
	// fields. In the other order the restored values would be overwritten by the current grid and
	// snap mode.
	GridType g = read_enum (node, X_("internal-grid-type"), internal_grid_type, present);
	if (present) {
		internal_grid_type = g;
	}
	SnapMode sm = read_enum (node, X_("internal-snap-mode"), internal_snap_mode, present);
	if (present) {
		internal_snap_mode = sm;
	}
	g = read_enum (node, X_("pre-internal-grid-type"), pre_internal_grid_type, present);
	if (present) {
		pre_internal_grid_type = g;
	}
	sm = read_enum (node, X_("pre-internal-snap-mode"), pre_internal_snap_mode, present);
	if (present) {
		pre_internal_snap_mode = sm;
	}

	MouseMode mm = MouseObject;
	if (node.get_property (X_("mouse-mode"), s)) {
		mm = str2mousemode (s);
	}
	// Forced, so that the mode's handlers run even if the stored mode is already the active one.
	set_mouse_mode (mm, true);

	int64_t lf;
	if (node.get_property (X_("left-frame"), s) && ZELT::string_to_int64 (s, lf)) {
		// A negative stored position is raised to 0, the start of the timeline.
		reset_x_origin (max<int64_t> (0, lf));
	}

	int32_t v;
	if (node.get_property (X_("draw-velocity"), s) && ZELT::string_to_int32 (s, v)) {
		// find() rather than operator[], so a number that has no action adds no entry and leaves
		// the current choice in force. -1 is a valid key: set_action_defaults() activates it.
		auto i = draw_velocity_actions.find (v);
		if (i != draw_velocity_actions.end () && i->second) {
			i->second->set_active (true);
		}
	}
	if (node.get_property (X_("draw-channel"), s) && ZELT::string_to_int32 (s, v)) {
		auto i = draw_channel_actions.find (v);
		if (i != draw_channel_actions.end () && i->second) {
			i->second->set_active (true);
		}
	}
}

/* ---- actions */

Glib::RefPtr<Gtk::Action>
EditingContext::reg_sens (Glib::RefPtr<Gtk::ActionGroup> group, char const* name, char const* label, sigc::slot<void> slot)
{
	Glib::RefPtr<Gtk::Action> act = ActionManager::register_action (group, name, label, slot);
	// Entered in the common list so that the command can be switched with the session; note that
	// some actions below are registered directly and do not enter it.
	ActionManager::session_sensitive_actions.push_back (act);
	return act;
}

Glib::RefPtr<Gtk::ToggleAction>
EditingContext::toggle_reg_sens (Glib::RefPtr<Gtk::ActionGroup> group, char const* name, char const* label, sigc::slot<void> slot)
{
	Glib::RefPtr<Gtk::ToggleAction> act = ActionManager::register_toggle_action (group, name, label, slot);
	ActionManager::session_sensitive_actions.push_back (act);
	return act;
}

Glib::RefPtr<Gtk::RadioAction>
EditingContext::radio_reg_sens (Glib::RefPtr<Gtk::ActionGroup> group, Gtk::RadioAction::Group& radio_group, char const* name, char const* label, sigc::slot<void> slot)
{
	Glib::RefPtr<Gtk::RadioAction> act = ActionManager::register_radio_action (group, radio_group, name, label, slot);
	ActionManager::session_sensitive_actions.push_back (act);
	return act;
}

void
EditingContext::register_automation_actions (Zedor2ezu::Bindings* bindings, std::string const& prefix)
{
	Glib::RefPtr<Gtk::ActionGroup> g = ActionManager::create_action_group (bindings, prefix + X_("Automation"));
	automation_group = g;
	reg_sens (g, "create-point", _("Create Automation Point"), [this] () { automation_create_point_at_edit_point (false); });
	reg_sens (g, "create-point-with-guards", _("Create Automation Point (with Guard Points)"), [this] () { automation_create_point_at_edit_point (true); });
	reg_sens (g, "move-points-later", _("Move Selected Automation Points Later"), [this] () { automation_move_points_later (); });
	reg_sens (g, "move-points-earlier", _("Move Selected Automation Points Earlier"), [this] () { automation_move_points_earlier (); });
	reg_sens (g, "raise-points", _("Increase Value of Selected Automation Points"), [this] () { automation_raise_points (); });
	reg_sens (g, "lower-points", _("Decrease Value of Selected Automation Points"), [this] () { automation_lower_points (); });
	reg_sens (g, "begin-edit", _("Open value entry window for automation editing"), [this] () { automation_begin_edit (); });
	reg_sens (g, "end-edit", _("Close value entry window for automation editing"), [this] () { automation_end_edit (); });
	// The commands start switched off and wait for enable_automation_bindings().
	disable_automation_bindings ();
	if (!prefix.empty () && !serves_shared_actions ()) {
		ActionManager::keep_out_of_menus (g);
	}
}

namespace {

/* a set the key-bindings file does not have is made empty, so that its
 * actions still have an owner and keys can be given to them */
Zedor2ezu::Bindings*
shared_bindings (char const* name)
{
	Zedor2ezu::Bindings* b = Zedor2ezu::Bindings::get_bindings (name);
	return b ? b : new Zedor2ezu::Bindings (name);
}

} // namespace

// The first caller registers the unprefixed commands on the shared key sets. Then the caller,
// whether first or later, gets prefixed copies of its own, so in the owner the commands exist
// twice.
void
EditingContext::load_shared_bindings ()
{
	using Zedor2ezu::Bindings;
	Bindings* midi = shared_bindings (X_("MIDI"));
	Bindings* editing = shared_bindings (X_("Editing"));
	Bindings* automation = shared_bindings (X_("Automation"));

	if (need_shared_actions) {
		register_midi_actions (midi, std::string ());
		register_common_actions (editing, std::string ());
		register_automation_actions (automation, std::string ());
		need_shared_actions = false;
		shared_actions_owner = this;
		shared_action_groups.clear ();
		// Collected before copy_shared_bindings() runs, as its registrations put the prefixed
		// groups into these same members. Afterwards the destructor could no longer reach the
		// unprefixed ones through them.
		for (auto g : { notes_group, editing_group, zoom_group, snap_group, draw_length_group, draw_velocity_group, draw_channel_group, chords_group, automation_group }) {
			if (g) {
				shared_action_groups.push_back (g);
			}
		}
	}

	copy_shared_bindings ();
}

// Registers the commands again under this context's name, on copies of the shared key sets, so
// that the same keys can act on this editor. The action members and maps end up holding these
// copies, and the setters, menus and buttons of this context then work on them.
void
EditingContext::copy_shared_bindings ()
{
	using Zedor2ezu::Bindings;
	Bindings* midi = shared_bindings (X_("MIDI"));
	Bindings* editing = shared_bindings (X_("Editing"));
	Bindings* automation = shared_bindings (X_("Automation"));

	Bindings* midi_copy = new Bindings (_name, *midi);
	_shared_binding_copies.emplace_back (midi_copy);
	register_midi_actions (midi_copy, _name);
	midi_copy->associate (false);

	Bindings* editing_copy = new Bindings (_name, *editing);
	_shared_binding_copies.emplace_back (editing_copy);
	register_common_actions (editing_copy, _name);
	editing_copy->associate (false);

	Bindings* automation_copy = new Bindings (_name, *automation);
	_shared_binding_copies.emplace_back (automation_copy);
	register_automation_actions (automation_copy, _name);
	automation_copy->associate (false);

	bindings.push_back (automation_copy);
	bindings.push_back (midi_copy);
	bindings.push_back (editing_copy);
}

void
EditingContext::enable_automation_bindings ()
{
	/* the group's own sensitivity: the actions keep theirs, which
	 * follows the session */
	if (automation_group) {
		automation_group->set_sensitive (true);
	}
}

void
EditingContext::disable_automation_bindings ()
{
	if (automation_group) {
		automation_group->set_sensitive (false);
	}
}

void
EditingContext::register_common_actions (Zedor2ezu::Bindings* common_bindings, std::string const& prefix)
{
	editing_group = ActionManager::create_action_group (common_bindings, prefix + X_("Editing"));

	reg_sens (editing_group, "temporal-zoom-out", _("Zoom Out"), sigc::bind (sigc::mem_fun (*this, &EditingContext::temporal_zoom_step), true));
	reg_sens (editing_group, "temporal-zoom-in", _("Zoom In"), sigc::bind (sigc::mem_fun (*this, &EditingContext::temporal_zoom_step), false));
	follow_playhead_action = toggle_reg_sens (editing_group, "toggle-follow-playhead", _("Follow Playhead"), sigc::mem_fun (*this, &EditingContext::follow_playhead_chosen));
	follow_playhead_action->set_tooltip (_("Scroll automatically to keep playhead visible"));
	stationary_playhead_action = toggle_reg_sens (editing_group, "toggle-stationary-playhead", _("Stationary Playhead"), sigc::mem_fun (*this, &EditingContext::stationary_playhead_chosen));

	undo_action = reg_sens (editing_group, "undo", S_("Command|Undo"), sigc::bind (sigc::mem_fun (*this, &EditingContext::undo), 1));
	redo_action = reg_sens (editing_group, "redo", _("Redo"), sigc::bind (sigc::mem_fun (*this, &EditingContext::redo), 1));
	// The same command under further names, so that more than one key can be bound to it.
	alternate_redo_action = reg_sens (editing_group, "alternate-redo", _("Redo"), sigc::bind (sigc::mem_fun (*this, &EditingContext::redo), 1));
	alternate_alternate_redo_action = reg_sens (editing_group, "alternate-alternate-redo", _("Redo"), sigc::bind (sigc::mem_fun (*this, &EditingContext::redo), 1));
	reg_sens (editing_group, "editor-delete", _("Delete"), sigc::mem_fun (*this, &EditingContext::delete_));
	reg_sens (editing_group, "alternate-editor-delete", _("Delete"), sigc::mem_fun (*this, &EditingContext::delete_));
	reg_sens (editing_group, "editor-cut", _("Cut"), sigc::mem_fun (*this, &EditingContext::cut));
	reg_sens (editing_group, "editor-copy", _("Copy"), sigc::mem_fun (*this, &EditingContext::copy));
	reg_sens (editing_group, "editor-paste", _("Paste"), sigc::mem_fun (*this, &EditingContext::keyboard_paste));

	/* "percussivee": the name the binding files know */
	Gtk::RadioAction::Group note_mode_group;
	const std::pair<char const*, VELMOR::NoteMode> nms[] = { { "set-note-mode-sustained", VELMOR::Sustained }, { "set-note-mode-percussivee", VELMOR::Percussive } };
	const char* const nm_labels[] = { N_("Sustained"), N_("Percussive") };
	for (size_t i = 0; i < 2; ++i) {
		const VELMOR::NoteMode nm = nms[i].second;
		note_mode_actions[nm] = ActionManager::register_radio_action (editing_group, note_mode_group, nms[i].first, _(nm_labels[i]), [this, nm] () {
			// Looked up by mode when the handler runs, because the map entry is filled after the
			// registration returns. The active test leaves out the mode being switched off.
			Glib::RefPtr<Gtk::RadioAction> a = note_mode_actions[nm];
			if (a && a->get_active ()) {
				note_mode_chosen (nm);
			}
		});
	}

	Gtk::RadioAction::Group mouse_mode_group;
	struct MM {
		char const* name;
		char const* label;
		MouseMode mode;
	};
	const MM mms[] = {
		{ "set-mouse-mode-object", N_("Grab (Object Tool)"), MouseObject },
		{ "set-mouse-mode-range", N_("Range Tool"), MouseRange },
		{ "set-mouse-mode-draw", N_("Note Drawing Tool"), MouseDraw },
		{ "set-mouse-mode-timefx", N_("Time FX Tool"), MouseTimeFX },
		{ "set-mouse-mode-grid", N_("Grid Tool"), MouseGrid },
		{ "set-mouse-mode-content", N_("Internal Edit (Content Tool)"), MouseContent },
		{ "set-mouse-mode-cut", N_("Cut Tool"), MouseCut },
	};
	for (MM const& m : mms) {
		const MouseMode mode = m.mode;
		// Registered with an empty slot and connected to signal_toggled instead, because that
		// signal comes for the tool being left as well as for the one chosen.
		Glib::RefPtr<Gtk::RadioAction> act = ActionManager::register_radio_action (editing_group, mouse_mode_group, m.name, _(m.label), sigc::slot<void> ());
		act->signal_toggled ().connect ([this, mode] () {
			Glib::RefPtr<Gtk::RadioAction> a = mouse_mode_actions[mode];
			// The entry is empty until the loop stores the action, which happens after this
			// handler is connected.
			if (!a) {
				return;
			}
			/* both notices: the tool left (told first), then the tool chosen */
			mouse_mode_chosen (mode);
			if (a->get_active ()) {
				/* the note commands belong to note editing, whether or not a
				 * note view is left to switch them off */
				if (!internal_editing ()) {
					disable_midi_bindings ();
				}
				MouseModeChanged (); /* EMIT SIGNAL */
			}
		});
		mouse_mode_actions[mode] = act;
	}

	zoom_group = ActionManager::create_action_group (common_bindings, prefix + X_("Zoom"));
	Gtk::RadioAction::Group zoom_focus_group;
	const char* zf_names[] = { "zoom-focus-left", "zoom-focus-right", "zoom-focus-center", "zoom-focus-playhead", "zoom-focus-mouse", "zoom-focus-edit" };
	for (int i = 0; i < 6; ++i) {
		// Names, strings and enumeration are matched by number, so their order must stay the same:
		// 0 is left and 5 the edit point. The strings come from the constructor.
		const ZoomFocus f = ZoomFocus (i);
		zoom_focus_actions[f] = radio_reg_sens (zoom_group, zoom_focus_group, zf_names[i], zoom_focus_strings[i].c_str (),
		                                        sigc::bind (sigc::mem_fun (*this, &EditingContext::zoom_focus_chosen), f));
	}
	ActionManager::register_action (zoom_group, "cycle-zoom-focus", _("Next Zoom Focus"), sigc::mem_fun (*this, &EditingContext::cycle_zoom_focus));

	ActionManager::register_action (editing_group, "GridChoice", _("Snap & Grid"));
	Gtk::RadioAction::Group snap_group_radio;
	const char* sm_names[] = { "snap-off", "snap-normal", "snap-magnetic" };
	const char* sm_labels[] = { N_("No Grid"), N_("Grid"), N_("Magnetic") };
	for (int i = 0; i < 3; ++i) {
		// The same matching by number: 0 is off, 1 normal and 2 magnetic.
		const SnapMode m = SnapMode (i);
		snap_mode_actions[m] = ActionManager::register_radio_action (editing_group, snap_group_radio, sm_names[i], _(sm_labels[i]),
		                                                             sigc::bind (sigc::mem_fun (*this, &EditingContext::snap_mode_chosen), m));
	}
	ActionManager::register_action (editing_group, "cycle-snap-mode", _("Toggle Snap"), sigc::mem_fun (*this, &EditingContext::cycle_snap_mode));
	ActionManager::register_action (editing_group, "next-grid-choice", _("Next Quantize Grid Choice"), sigc::mem_fun (*this, &EditingContext::next_grid_choice));
	ActionManager::register_action (editing_group, "prev-grid-choice", _("Previous Quantize Grid Choice"), sigc::mem_fun (*this, &EditingContext::prev_grid_choice));

	snap_group = ActionManager::create_action_group (common_bindings, prefix + X_("Snap"));
	Gtk::RadioAction::Group grid_choice_group;
	struct G {
		char const* name;
		GridType type;
	};
	const G gs[] = {
		{ "grid-type-thirtyseconds", GridTypeBeatDiv32 }, { "grid-type-twentyeighths", GridTypeBeatDiv28 },
		{ "grid-type-twentyfourths", GridTypeBeatDiv24 }, { "grid-type-twentieths", GridTypeBeatDiv20 },
		{ "grid-type-asixteenthbeat", GridTypeBeatDiv16 }, { "grid-type-fourteenths", GridTypeBeatDiv14 },
		{ "grid-type-twelfths", GridTypeBeatDiv12 }, { "grid-type-tenths", GridTypeBeatDiv10 },
		{ "grid-type-eighths", GridTypeBeatDiv8 }, { "grid-type-sevenths", GridTypeBeatDiv7 },
		{ "grid-type-sixths", GridTypeBeatDiv6 }, { "grid-type-fifths", GridTypeBeatDiv5 },
		{ "grid-type-quarters", GridTypeBeatDiv4 }, { "grid-type-thirds", GridTypeBeatDiv3 },
		{ "grid-type-halves", GridTypeBeatDiv2 }, { "grid-type-timecode", GridTypeTimecode },
		{ "grid-type-minsec", GridTypeMinSec }, { "grid-type-cdframe", GridTypeCDFrame },
		{ "grid-type-beat", GridTypeBeat }, { "grid-type-bar", GridTypeBar }, { "grid-type-none", GridTypeNone },
	};
	// The labels are looked up by type, not by position in this list, so the list may be reordered
	// freely. The constructor has to have filled the strings first.
	for (G const& g : gs) {
		const GridType t = g.type;
		grid_actions[t] = ActionManager::register_radio_action (snap_group, grid_choice_group, g.name, grid_type_strings[t].c_str (),
		                                                        sigc::bind (sigc::mem_fun (*this, &EditingContext::grid_type_chosen), t));
	}
	for (G const& g : gs) {
		grid_actions[g.type]->property_short_label () = grid_type_short_labels[g.type];
	}

	register_draw_actions (common_bindings, prefix);

	/* The menus name actions without their group, and the newest group
	 * holding a name serves them: the copies of a clip editor (or of any
	 * context but the one the shared sets serve) are its own keys' only,
	 * and leave the menus to the main editor's undo, redo and the rest. */
	if (!prefix.empty () && !serves_shared_actions ()) {
		for (auto g : { editing_group, zoom_group, snap_group, draw_length_group, draw_velocity_group, draw_channel_group }) {
			ActionManager::keep_out_of_menus (g);
		}
	}
}

void
EditingContext::update_undo_redo_actions (ZELT::UndoHistory const& history)
{
	if (undo_action) {
		// The test comes before back(), which is undefined on an empty list. The last entry's name
		// goes into the label, so with a step called X at the end of the list the menu reads "Undo
		// (X)".
		if (!history.undo_list ().empty ()) {
			undo_action->property_label () = ZELT::string_compose (S_("Command|Undo (%1)"), history.undo_list ().back ()->name ());
			undo_action->set_sensitive (true);
		} else {
			// S_() drops the part before the bar, which is there to give translators the context.
			undo_action->property_label () = S_("Command|Undo");
			undo_action->set_sensitive (false);
		}
	}
	if (redo_action) {
		if (!history.redo_list ().empty ()) {
			redo_action->property_label () = ZELT::string_compose (_("Redo (%1)"), history.redo_list ().back ()->name ());
			redo_action->set_sensitive (true);
		} else {
			redo_action->property_label () = _("Redo");
			redo_action->set_sensitive (false);
		}
	}
}

void
EditingContext::set_action_defaults ()
{
	/* Each default is set by going through the other state first, so that
	 * its handler runs (and the widgets follow) even where the action was
	 * already in that state. Each map entry is checked: the defaults may
	 * be asked for before a registration filled the maps. */
	if (follow_playhead_action) {
		follow_playhead_action->set_active (false);
		follow_playhead_action->set_active (true);
	}
	if (stationary_playhead_action) {
		stationary_playhead_action->set_active (true);
		stationary_playhead_action->set_active (false);
	}
	auto activate = [] (auto& m, auto key) {
		// find() keeps a missing key from adding an empty entry. The lambda is generic because the
		// maps differ in their key types.
		auto i = m.find (key);
		if (i != m.end () && i->second) {
			i->second->set_active (false);
			i->second->set_active (true);
		}
	};
	activate (mouse_mode_actions, MouseObject);
	activate (zoom_focus_actions, ZoomFocusLeft);
	activate (snap_mode_actions, SnapMagnetic);
	activate (grid_actions, GridTypeBeat);
	activate (draw_length_actions, GridTypeNone);
	activate (draw_velocity_actions, -1);
	activate (draw_channel_actions, -1);
	if (no_draw_chord_action) {
		no_draw_chord_action->set_active (false);
		no_draw_chord_action->set_active (true);
	}
}

void
EditingContext::bind_mouse_mode_buttons ()
{
	// Looked up in this context's prefixed group, which exists once copy_shared_bindings() has
	// run. If the action is not found, the button is left without one.
	if (Glib::RefPtr<Gtk::Action> zi = ActionManager::get_action (_name + X_("Editing"), X_("temporal-zoom-in"), false)) {
		zi->set_tooltip (_("Zoom In"));
		zoom_in_button.set_related_action (zi);
	}
	if (Glib::RefPtr<Gtk::Action> zo = ActionManager::get_action (_name + X_("Editing"), X_("temporal-zoom-out"), false)) {
		zo->set_tooltip (_("Zoom Out"));
		zoom_out_button.set_related_action (zo);
	}
	if (follow_playhead_action) {
		follow_playhead_button.set_related_action (follow_playhead_action);
	}

	struct B {
		MouseMode mode;
		VelmorWidgets::VelmorIcon::Icon icon;
		char const* tip;
	};
	namespace VelmorIcon = VelmorWidgets::VelmorIcon;
	const B bs[] = {
		{ MouseObject, VelmorIcon::ToolGrab, N_("Grab Mode (select/move objects)") },
		{ MouseRange, VelmorIcon::ToolRange, N_("Range Mode (select time ranges)") },
		{ MouseCut, VelmorIcon::ToolCut, N_("Cut Mode (split regions)") },
		{ MouseTimeFX, VelmorIcon::ToolStretch, N_("Stretch Mode (time-stretch audio and midi regions, preserving pitch)") },
		{ MouseGrid, VelmorIcon::ToolGrid, N_("Grid Mode (edit tempo-map, drag/drop music-time grid)") },
		{ MouseDraw, VelmorIcon::ToolDraw, N_("Draw Mode (draw and edit gain/notes/automation)") },
		{ MouseContent, VelmorIcon::ToolContent, N_("Internal Edit Mode (edit notes and automation points)") },
	};
	for (B const& b : bs) {
		VelmorWidgets::VelmorButton& button = mouse_mode_buttons[b.mode];
		// For a tool without an action operator[] gives an empty pointer; its button still gets an
		// icon and a name, but does nothing through this route.
		if (Glib::RefPtr<Gtk::RadioAction> a = mouse_mode_actions[b.mode]) {
			button.set_related_action (a);
		}
		button.set_icon (b.icon);
		button.set_name ("mouse mode button");
	}
	for (B const& b : bs) {
		VelmorWidgets::set_tooltip (mouse_mode_buttons[b.mode], _(b.tip));
	}
}

void
EditingContext::pack_snap_box ()
{
	snap_box.set_spacing (2);
	snap_box.pack_start (snap_mode_button, false, false);
	snap_box.pack_start (grid_type_selector, false, false);
}

void
EditingContext::build_grid_type_menu ()
{
	// Cleared first, so that building the menu again does not double the entries. The grid actions
	// must be registered by now, since the entries are made from them.
	grid_type_selector.clear_items ();
	auto add = [this] (GridType g) { grid_type_selector.append (grid_actions[g]); };
	add (GridTypeNone);
	grid_type_selector.add_separator ();
	for (GridType g : { GridTypeBar, GridTypeBeat, GridTypeBeatDiv2, GridTypeBeatDiv4, GridTypeBeatDiv8, GridTypeBeatDiv16, GridTypeBeatDiv32 }) {
		add (g);
	}
	grid_type_selector.add_separator ();
	struct Sub {
		char const* name;
		std::vector<GridType> types;
	};
	const Sub subs[] = {
		{ N_("Triplets"), { GridTypeBeatDiv3, GridTypeBeatDiv6, GridTypeBeatDiv12, GridTypeBeatDiv24 } },
		{ N_("Quintuplets"), { GridTypeBeatDiv5, GridTypeBeatDiv10, GridTypeBeatDiv20 } },
		{ N_("Septuplets"), { GridTypeBeatDiv7, GridTypeBeatDiv14, GridTypeBeatDiv28 } },
	};
	for (Sub const& s : subs) {
		Gtk::Menu& m = grid_type_selector.add_submenu (_(s.name));
		for (GridType g : s.types) {
			// Gtk::manage() hands the item to the menu it is appended to, which then deletes it
			// along with itself.
			Gtk::MenuItem* item = Gtk::manage (ActionManager::create_menu_item (grid_actions[g]));
			m.append (*item);
			item->show ();
		}
	}
	grid_type_selector.add_separator ();
	for (GridType g : { GridTypeTimecode, GridTypeMinSec, GridTypeCDFrame }) {
		add (g);
	}
	// Called after the last entry is in, so that the size takes account of the whole list.
	grid_type_selector.set_sizing_from_items ();
	// Shows the short label, as grid_type_chosen() does, so the text is right before the first
	// change.
	grid_type_selector.set_text (grid_type_short_labels[grid_type ()]);
}

void
EditingContext::build_zoom_focus_menu ()
{
	zoom_focus_selector.clear_items ();
	for (int i = 0; i < 6; ++i) {
		// Here operator[] supplies the action by number, so the entries come in the same order as
		// the names in register_common_actions(), which has to have run.
		zoom_focus_selector.append (zoom_focus_actions[ZoomFocus (i)]);
	}
	zoom_focus_selector.set_sizing_from_items ();
	// Shows the focus now in force, as zoom_focus_chosen() does for later changes.
	zoom_focus_selector.set_text (zoom_focus_strings[zoom_focus ()]);
}
