#pragma once

#include <functional>
#include <list>

/* The base of every timeline editor: time to pixels and back, zoom around a
 * focus, the view changes collected into one pending record that one idle
 * callback applies per render, the grid and snap settings with the rulers'
 * scales, the mouse (tool) modes, the editing actions they share, and the
 * selection and cut buffer. Everything runs in the GUI thread; every call
 * that converts between audio and beat time runs in the context's tempo-map
 * scope. The editor tab and each clip editor is one; a context owns its
 * selection, cut buffer, drag manager, toolbar widgets and action copies;
 * the session and its tempo map stay the engine's. */

#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include <gdk/gdk.h>
#include <gtkmm/action.h>
#include <gtkmm/actiongroup.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/radioaction.h>
#include <gtkmm/toggleaction.h>
#include <sigc++/sigc++.h>

#include "zelt/signals.h"
#include "zelt/xml.h"

#include "temporal/tempo_map.h"
#include "temporal/timeline.h"

#include "canvas/ruler.h"
#include "canvas/types.h"

#include "widgets/velmor_button.h"
#include "widgets/velmor_dropdown.h"

#include "velmor/mixer/core_selection.h"
#include "velmor/music/chord_provider.h"
#include "velmor/session/session_handle.h"
#include "velmor/util/types.h"

#include "editing/context/editing.h"
#include "editing/editor/editor_items.h"

using VELMOR::samplecnt_t;
using VELMOR::samplepos_t;

namespace Gdk {
class Cursor;
}

namespace Gtk {
class Menu;
class Widget;
class Window;
}

namespace ZELT {
class Command;
class HistoryOwner;
class UndoHistory;
}

namespace VELMOR {
class AutomationControl;
class Location;
class MidiOperator;
class Quantize;
class Stripable;
}

class MidiView;

namespace VelmorCanvas {
class Canvas;
class Item;
class Container;
class GtkCanvas;
class GtkCanvasViewport;
class ScrollGroup;
}

namespace Zedor2ezu {
class Bindings;
}

class AxisView;
class ControlPoint;
class DragManager;
class MouseCursors;
class EditNoteDialog;
class EditorCursor;
class GridLines;
class MouseCursors;
class NoteBase;
class QuantizeDialog;
class RegionSelection;
class RegionView;
class ControlPoint;
class Selection;
class SelectableOwner;
class MidiView;
class NoteEditHistory;
class PianorollWindow;
class SelectionMemento;
class StripableTimeAxisView;
class TimeAxisView;
class TrackViewList;
class VelmorMarker;

/* Finds the row that shows a stripable or an automation control. */
class AxisViewProvider
{
public:
	virtual ~AxisViewProvider () {}
	virtual AxisView* axis_view_by_stripable (std::shared_ptr<VELMOR::Stripable>) const = 0;
	virtual AxisView* axis_view_by_control (std::shared_ptr<VELMOR::AutomationControl>) const = 0;
};

/* How a snap may search: every target, or the grid only (2: the grid
 * type's own division whatever the zoom). */
enum SnapPref {
	SnapToAny_Visual = 0,
	SnapToGrid_Scaled = 1,
	SnapToGrid_Unscaled = 2
};

// Derived by PublicEditor (the editor) and CueEditor (each clip editor); never
// made on its own. GUI thread only.
class EditingContext : public VELMOR::SessionHandlePtr,
                       public VELMOR::ChordProvider,
                       public AxisViewProvider,
                       public Temporal::ScopedTempoMapOwner,
                       public virtual sigc::trackable
{
public:
	/* A pending change of the view; bits of `pending`. */
	struct VisualChange {
		enum Type {
			TimeOrigin = 0x1,
			ZoomLevel = 0x2,
			YOrigin = 0x4,
			VideoTimeline = 0x8
		};
		// Which fields below hold a value to apply.
		uint32_t pending = 0;
		// the leftmost sample to show
		samplepos_t time_origin = 0;
		// the zoom to apply
		samplecnt_t samples_per_pixel = 0;
		// the vertical scroll, in pixels
		double y_origin = 0;
		// the idle callback queued to apply the change, -1 when none
		int idle_handler_id = -1;
		// set while the idle callback applies the change
		bool being_handled = false;
		void add (Type t) { pending = Type (pending | t); }
	};

	explicit EditingContext (std::string const& name);
	~EditingContext () override;

	// also turns the automation key bindings off
	void set_session (VELMOR::Session*) override;
	// the name the context's tempo-map scope is known by
	std::string scope_name () const override { return _name; }
	virtual std::string editor_name () const { return _name; }

	/* the context's own selection of rows, regions, points and time */
	virtual Selection& get_selection () const { return *selection; }

	/* where this context's edits are recorded: the session's history in
	 * the editor (none without a session); a clip editor keeps its own */
	virtual ZELT::HistoryOwner* history () const;
	// the note edits' history: the session's in the editor
	virtual NoteEditHistory note_edit_history () const;

	/* ---- quantizing MIDI (editor_quantize.cc) */

	/* the quantize dialog, made on first use and kept with its settings */
	QuantizeDialog* quantize_dialog () const { return _quantize_dialog.get (); }
	/* asks with the quantize dialog: a new quantize operation of its
	 * settings (the caller owns it), null when cancelled */
	virtual VELMOR::Quantize* get_quantize_op ();
	/* a new strum operation (the caller owns it): forward spreads a chord
	 * from its lowest note up; fine takes the smaller step */
	VELMOR::MidiOperator* get_strum_op (bool forward, bool fine);
	// the notes of the selected MIDI regions, as one undo step
	/* every note of the selected MIDI regions, as one undo step */
	void quantize_region ();
	// the notes of the views given (their selected notes, or all when none)
	void quantize_regions (std::vector<MidiView*> const&);

	/* ---- note operations on MIDI views (editing_context_note_ops.cc): each
	 * one undo step named after its operator, none when nothing changed;
	 * views showing the same MIDI data are changed once */

	/* asks with a transpose dialog, then moves the views' notes */
	void transpose_regions (std::vector<MidiView*> const&);
	/* each note lasts until the next starts (shrink_only: only overlaps cut) */
	void legatize_regions (std::vector<MidiView*> const&, bool shrink_only);
	/* asks with a transform dialog, then runs its program on the notes */
	void transform_regions (std::vector<MidiView*> const&);
	void strum_notes (std::vector<MidiView*> const&, bool forward);
	/* opens the properties of the view's selected notes (not modal); its
	 * response comes to note_edit_done, which applies it and deletes it */
	void edit_notes (MidiView*);
	void note_edit_done (int response, EditNoteDialog*);
	/* the same on the MIDI views of the region selection */
	// the quantize dialog's question first; nothing without a session
	void transpose_region ();
	void legatize_region (bool shrink_only);
	void transform_region ();

	// the MIDI views among the selected regions
	virtual std::vector<MidiView*> midiviews_from_region_selection (RegionSelection const&) const;
	// one view per MIDI source and start in it: views of the same notes are
	// changed once
	std::vector<MidiView*> filter_to_unique_midi_region_views (std::vector<MidiView*> const&) const;
	std::vector<MidiView*> filter_to_unique_midi_region_views (RegionSelection const&) const;
	/* on each view's selected notes, or all of its notes when none is selected */
	void apply_midi_note_edit_op (VELMOR::MidiOperator&, std::vector<MidiView*> const&);
	void apply_midi_note_edit_op (VELMOR::MidiOperator&, RegionSelection const&);
	/* on all notes of each view (of its visible channel when it has one) */
	void apply_midi_note_edit_op_no_selection (VELMOR::MidiOperator&, std::vector<MidiView*> const&);
	/* the command for one view, not yet applied, or null */
	ZELT::Command* apply_midi_note_edit_op_to_region (VELMOR::MidiOperator&, MidiView&);
	ZELT::Command* apply_midi_note_edit_op_to_region_no_selection (VELMOR::MidiOperator&, MidiView&);
	/* the window showing this context, else the program's; parent of its dialogs */
	Gtk::Window* current_toplevel () const;
	/* the menu of a note item (it carries its NoteBase as "notebase"): the
	 * note operations on the selected MIDI regions and the note's own view */
	void popup_note_context_menu (VelmorCanvas::Item*, GdkEvent*);
	Gtk::Menu* note_menu () const { return _note_menu.get (); }
	/* what cut and copy took, for paste */
	virtual Selection& get_cut_buffer () const { return *cut_buffer; }
	/* the manager of the drag under way (owned here) */
	DragManager* drags () const { return _drags; }

	/* ---- the piano-roll window (editing_context_pianoroll.cc): made on
	 * the first pianoroll_edit and kept (closing it only hides it); it
	 * shows the selected MIDI regions that start first, one of them active,
	 * and follows the region selection while it exists */
	void pianoroll_edit ();
	void pianoroll_follow_region_selection ();
	PianorollWindow* pianoroll_window () const { return _pianoroll_window; }
	// a drag is under way
	bool drag_active () const;
	/* a drag under way moves the video monitor along with it (the clocks
	 * and the monitor's own updates leave it alone meanwhile) */
	bool preview_video_drag_active () const;

	/* ---- time and pixels (pixels counted from the timeline's start) */

	/* at the current zoom; the plain forms round away from zero */
	double time_to_pixel (Temporal::timepos_t const&) const;
	// in pixels, not rounded
	double time_to_pixel_unrounded (Temporal::timepos_t const&) const;
	// the pixels between two positions (each rounded first)
	double time_delta_to_pixel (Temporal::timepos_t const& start, Temporal::timepos_t const& end) const;
	double duration_to_pixels (Temporal::timecnt_t const&) const;
	double duration_to_pixels_unrounded (Temporal::timecnt_t const&) const;
	double sample_to_pixel (samplepos_t s) const;
	// Samples and pixels at the current zoom (samples per pixel).
	double sample_to_pixel_unrounded (samplepos_t s) const { return s / (double) _samples_per_pixel; }
	samplepos_t pixel_to_sample (double pixel) const { return (samplepos_t) (pixel * _samples_per_pixel); }
	samplecnt_t get_current_zoom () const { return _samples_per_pixel; }
	samplecnt_t samples_per_pixel () const { return _samples_per_pixel; }
	// the first sample shown at the canvas's left edge
	samplepos_t leftmost_sample () const { return _leftmost_sample; }
	// the x where time 0 lies on the canvas (a clip editor's lanes start to
	// the right of their headers)
	double timeline_origin () const { return _timeline_origin; }
	// in pixels
	double visible_canvas_width () const { return _visible_canvas_width; }
	virtual double visible_canvas_height () const { return _canvas_height; }

	/* The sample under an event (window coordinates), 0 left of the
	 * timeline's origin; x and y through the pointers given. */
	samplepos_t canvas_event_sample (GdkEvent const*, double* px = 0, double* py = 0) const;
	// canvas_event_sample as a time in the context's time domain
	Temporal::timepos_t canvas_event_time (GdkEvent const*, double* px = 0, double* py = 0) const;
	// the event's sample without the timeline origin's offset
	samplepos_t window_event_sample (GdkEvent const*, double* px = 0, double* py = 0) const;

	/* ---- grid and snap */

	// The grid and snap settings live in the context's radio actions: setting
	// one activates its action, which updates the toolbar (a new grid type also
	// emits GridChanged).
	Editing::GridType grid_type () const;
	void set_grid_type (Editing::GridType);
	// a bars, beats or beat division grid
	bool grid_musical () const;
	static bool grid_type_is_musical (Editing::GridType g) { return g >= Editing::GridTypeBar && g <= Editing::GridTypeBeatDiv28; }
	Editing::SnapMode snap_mode () const;
	void set_snap_mode (Editing::SnapMode);
	// off and normal go to magnetic, magnetic to off
	void cycle_snap_mode ();
	// the next or previous grid of the toolbar's list, wrapping
	void next_grid_choice ();
	void prev_grid_choice ();
	// the session's default time domain; without a session, beats for a
	// musical grid while snapping, else audio time
	Temporal::TimeDomain time_domain () const;

	/* moves `first` to the nearest snap target the context offers (unless
	 * snapping is off and not ensured); nothing without a session */
	virtual void snap_to (Temporal::timepos_t& first, Temporal::RoundMode direction = Temporal::RoundNearest,
	                      SnapPref pref = SnapToAny_Visual, bool ensure_snap = false) const;
	/* the same, the event's snap modifier turning snapping on or off */
	virtual void snap_to_with_modifier (Temporal::timepos_t& first, GdkEvent const* ev, Temporal::RoundMode direction = Temporal::RoundNearest,
	                                    SnapPref pref = SnapToAny_Visual, bool ensure_snap = false) const;
	// the bar, beat or beat division the current grid offers near `start`
	virtual Temporal::timepos_t snap_to_bbt (Temporal::timepos_t const& start, Temporal::RoundMode direction, SnapPref) const;
	Temporal::timepos_t snap_to_bbt_via_grid (Temporal::timepos_t const& start, Temporal::RoundMode direction, SnapPref, Editing::GridType) const;
	// best becomes test when it is nearer to presnap than dist (which
	// shrinks); test is reset to the maximum
	void check_best_snap (Temporal::timepos_t const& presnap, Temporal::timepos_t& test, Temporal::timepos_t& dist, Temporal::timepos_t& best) const;
	// origin + x snapped, as a distance from origin; never before origin
	Temporal::timecnt_t snap_relative_time_to_relative_time (Temporal::timepos_t const& origin, Temporal::timecnt_t const& x, bool ensure_snap) const;
	// the duration at origin in another time domain
	Temporal::timecnt_t relative_distance (Temporal::timepos_t const& origin, Temporal::timecnt_t const& duration, Temporal::TimeDomain domain);

	// A grid step at `position` in beats: a beat's division, a bar or a beat of
	// the meter there; success false for a grid that is not musical.
	Temporal::Beats get_grid_type_as_beats (bool& success, Temporal::timepos_t const& position) const;
	Temporal::Beats get_a_grid_type_as_beats (Editing::GridType, bool& success, Temporal::timepos_t const& position) const;
	// The distance things are nudged by at `pos` (zero where the context
	// has no nudge distance of its own, as the clip editors have not); `next`
	// is that plus the smallest step of the position's time domain.
	virtual Temporal::timecnt_t get_nudge_distance (Temporal::timepos_t const& pos, Temporal::timecnt_t& next) const
	{
		next = pos.time_domain () == Temporal::AudioTime ? Temporal::timecnt_t ((Temporal::samplecnt_t) 1, pos)
		                                                 : Temporal::timecnt_t (Temporal::Beats::ticks (1), pos);
		return Temporal::timecnt_t (pos.time_domain ());
	}
	// divisions of a beat for a grid type: 0 for none and non-musical grids,
	// -1 for bars, 1 for beats
	int get_grid_beat_divisions (Editing::GridType) const;
	int get_grid_music_divisions (Editing::GridType g) const { return grid_divisions (g); }
	static int grid_divisions (Editing::GridType);
	// the number of bar lines from start to end
	unsigned int count_bars (Temporal::Beats const& start, Temporal::Beats const& end) const;

	/* ---- rulers and the drawn grid */

	// The rulers' scales for the samples shown (lower to upper); nothing
	// without a session.
	void compute_bbt_ruler_scale (samplepos_t lower, samplepos_t upper);
	/* the bars-and-beats ruler's marks of the grid points (from the tempo
	 * map's grid at the current ruler scale), labelled and styled by that
	 * scale; lower is where the ruler starts, in samples */
	void bbt_ruler_marks (Temporal::TempoMapPoints const& grid, samplepos_t lower, std::vector<VelmorCanvas::Ruler::Mark>& marks) const;
	void set_minsec_ruler_scale (samplepos_t lower, samplepos_t upper);
	void metric_get_minsec (std::vector<VelmorCanvas::Ruler::Mark>&, int64_t lower, int64_t upper, gint maxchars);
	static void sample_to_clock_parts (samplepos_t sample, samplepos_t sample_rate, long* hrs_p, long* mins_p, long* secs_p, long* millisecs_p);
	int bbt_ruler_scale_value () const { return bbt_ruler_scale; }
	int bbt_short_range_value () const { return bbt_short_range; }
	int minsec_ruler_scale_value () const { return minsec_ruler_scale; }
	int64_t minsec_mark_interval_value () const { return minsec_mark_interval; }
	int minsec_mark_modulo_value () const { return minsec_mark_modulo; }

	// draws the grid lines for the visible part, or hides them for no grid
	virtual void update_grid ();
	void maybe_draw_grid_lines (VelmorCanvas::Container*);
	void hide_grid_lines ();
	// hides and deletes the grid lines
	void drop_grid ();

	// the grid types' names in the dropdown, and their short forms, by GridType
	static std::vector<std::string> grid_type_strings;
	static std::vector<std::string> grid_type_short_labels;
	// the grid type changed
	sigc::signal<void> GridChanged;

	/* ---- zoom and scrolling */

	/* a new zoom (1 to 2592000 samples per pixel) around the zoom focus;
	 * applied by the pending view change */
	void temporal_zoom (samplecnt_t samples_per_pixel);
	void temporal_zoom_step (bool zoom_out) { temporal_zoom_step_scale (zoom_out, 2.0); }
	// zoom in or out by `scale` (at least a factor two when rounding leaves the
	// zoom unchanged)
	void temporal_zoom_step_scale (bool zoom_out, double scale);
	void temporal_zoom_step_mouse_focus (bool zoom_out) { temporal_zoom_step_mouse_focus_scale (zoom_out, 2.0); }
	// the same around the mouse, whatever the zoom focus
	void temporal_zoom_step_mouse_focus_scale (bool zoom_out, double scale);
	// shows start..end across the visible width
	void temporal_zoom_by_sample (samplepos_t start, samplepos_t end);
	// zooms out by half again or in to half, keeping `sample` where it is
	void temporal_zoom_to_sample (bool coarser, samplepos_t sample);
	// widens start and end by 10 mm of screen at the zoom that would show them
	void calc_extra_zoom_edges (samplepos_t& start, samplepos_t& end);

	Editing::ZoomFocus zoom_focus () const;
	virtual void set_zoom_focus (Editing::ZoomFocus);
	// left, right, centre, playhead, mouse, edit point, then left again
	virtual void cycle_zoom_focus ();
	virtual Editing::ZoomFocus effective_zoom_focus () const { return zoom_focus (); }

	/* queue the change in the pending record (the zoom no wider than the
	 * editor's whole extent); the idle handler applies them together */
	void reset_zoom (samplecnt_t);
	void reset_x_origin (samplepos_t);
	void reset_y_origin (double);
	/* the idle handler that applies the pending record, added once */
	void ensure_visual_change_idle_handler ();
	VisualChange const& pending_visual_change_record () const { return pending_visual_change; }
	/* the canvas is about to draw: changes still pending get their handler */
	void pre_render ();

	// the horizontal scroll, in pixels; setting it moves the leftmost sample
	// (not below 0) at once
	double horizontal_position () const;
	virtual void set_horizontal_position (double);
	// The sample under the pointer while it is over the canvas; false (and
	// where unchanged) otherwise.
	bool mouse_sample (samplepos_t&, bool& in_track_canvas) const;
	// scrolls so the sample is in the middle, unless it is already in view
	void center_screen (samplepos_t);
	void center_screen_internal (samplepos_t, float);
	// by an eighth of a page, or half a page, not before 0
	void scroll_left_step ();
	void scroll_right_step ();
	void scroll_left_half_page ();
	void scroll_right_half_page ();

	// on, and no drag is under way
	bool follow_playhead () const;
	void toggle_follow_playhead ();
	/* catch_up: the view jumps to the playhead now */
	void set_follow_playhead (bool yn, bool catch_up = true);
	bool stationary_playhead () const;
	void toggle_stationary_playhead ();
	void set_stationary_playhead (bool yn);
	// Keeps the playhead in view: when it left the page, the view jumps so it
	// shows again (backwards while the transport plays in reverse).
	void reset_x_origin_to_follow_playhead ();
	// the session's loop range, or nullptr
	VELMOR::Location* transport_loop_location ();

	// in pixels (horizontal) and canvas pixels (vertical)
	Gtk::Adjustment horizontal_adjustment;
	Gtk::Adjustment vertical_adjustment;

	/* ---- mouse modes and the common editing state */

	Editing::MouseMode current_mouse_mode () const;
	virtual Editing::MouseMode effective_mouse_mode () const { return current_mouse_mode (); }
	/* a tool that selects sections (ranges of time); nothing here */
	virtual void use_appropriate_mouse_mode_for_sections () {}
	/* through the mode's radio action (not during a drag); force runs the
	 * mode's handling even when the mode stays */
	virtual void set_mouse_mode (Editing::MouseMode, bool force = false);
	// the trim cursors near region edges: in the TimeFX, draw and content modes
	virtual bool allow_trim_cursors () const;
	/* the note tools: notes are edited, not regions */
	virtual bool internal_editing () const { return current_mouse_mode () == Editing::MouseContent || current_mouse_mode () == Editing::MouseDraw; }
	/* after every change of the mouse mode */
	sigc::signal<void> MouseModeChanged;

	/* ---- the canvas cursor: the one cursor set of the editors, the
	 * cursor last set on the canvas (null: the default arrow), and the
	 * cursor for an item under the pointer (the invalid cursor of the set
	 * keeps the one there is) */
	MouseCursors& cursors () const;
	virtual Gdk::Cursor* get_canvas_cursor () const;
	virtual void set_canvas_cursor (Gdk::Cursor*);
	// the cursor for an item the pointer entered, unless a drag runs or the
	// item keeps the cursor there is
	void choose_canvas_cursor_on_entry (ItemType);
	virtual Gdk::Cursor* which_canvas_cursor (ItemType) const;

	/* ---- mouse buttons, automation points and the note tools'
	 * buttons (editing_context_tools.cc) */

	/* The mouse-button bindings of every editor ("editor-mouse"), read
	 * once from the "Buttons" child of the editor's saved settings; a
	 * press or release bound there runs its action instead of the mouse
	 * mode's handling. */
	static Zedor2ezu::Bindings* button_bindings;
	/* a copy of the "Buttons" child of the editor settings (empty when none) */
	XMLNode button_settings () const;
	/* whether a binding took the press or release */
	bool button_binding_activated (GdkEventButton const*, bool press) const;
	/* a click on an automation line selects the two points around it:
	 * SelectionSet replaces, SelectionAdd adds, SelectionToggle toggles
	 * (single presses only) */
	void select_automation_line (GdkEventButton*, VelmorCanvas::Item*, VELMOR::SelectionOperation);
	/* the value of the point carried by the item (its "control_point"),
	 * typed in a dialog, for it alone or for the selected points of its line */
	void edit_control_point (VelmorCanvas::Item*);
	void remove_control_point (VelmorCanvas::Item*);
	/* the selected points back at their parameters' defaults, as one step */
	void reset_point_selection ();

	/* ---- clicks on automation points and bands swept over them, the same
	 * in every context (the point drags and the rubber bands use them) */

	/* the point whose press is being handled (the last one pressed) */
	ControlPoint* clicked_control_point () const { return _clicked_control_point; }
	void set_clicked_control_point (ControlPoint* cp) { _clicked_control_point = cp; }
	/* the clicked point's share of a click by the operation: set and add
	 * act at the press (set keeps several selected points for a drag and
	 * makes the point the only one at the release), toggle selects at the
	 * press or deselects at the release, never both; true when the
	 * selection changed */
	bool set_selected_control_point_from_click (bool press, VELMOR::SelectionOperation);
	/* the points selected changed: the context shows them */
	virtual void point_selection_changed () {}
	/* the regions selected changed */
	virtual void region_selection_changed () {}
	/* what a rubber band may select, and the selection of what lies in
	 * its span and between top and bottom (in the band group's
	 * coordinates, see get_trackview_group); keep_if_all_selected leaves a
	 * selection holding all of it alone */
	virtual std::list<SelectableOwner*> selectable_owners () { return std::list<SelectableOwner*> (); }
	virtual void select_all_within (Temporal::timepos_t const& start, Temporal::timepos_t const& end, double top, double bottom,
	                                std::list<SelectableOwner*> const& owners, VELMOR::SelectionOperation, bool keep_if_all_selected)
	{
		(void) start, (void) end, (void) top, (void) bottom, (void) owners, (void) keep_if_all_selected;
	}
	/* the group rubber bands are drawn in, its x = 0 at time zero */
	virtual VelmorCanvas::Container* get_trackview_group () const { return nullptr; }
	/* one step of the selection's history, where the context keeps one */
	virtual void begin_reversible_selection_op (std::string const&) {}
	virtual void commit_reversible_selection_op () {}
	virtual void abort_reversible_selection_op () {}
	virtual bool can_remove_control_point (VelmorCanvas::Item*) { return true; }
	/* the note tools: "sound-midi-notes" switched, the note mode
	 * switched, the visible MIDI channel chosen (0 to 15) */
	virtual void play_note_selection_clicked ();
	virtual void note_mode_clicked ();
	virtual void set_visible_channel (int) {}
	virtual void ui_parameter_changed (std::string const&);
	VelmorWidgets::VelmorButton play_note_selection_button;
	VelmorWidgets::VelmorButton note_mode_button;
	VelmorWidgets::VelmorDropdown visible_channel_selector;
	/* the pointer left an editor's canvas: the note views drop the keys
	 * they took */
	static ZELT::Signal<void ()> DropDownKeys;

	/* ---- note views: events on note items, and a note view's selection
	 * of notes after every change of it */
	/* a press on a note starts the note drag (the resize drag near the
	 * ends of a wide enough note), the grabbed note's motion and release
	 * feed and end it, a button-3 release opens the note's menu */
	virtual bool canvas_note_event (GdkEvent*, VelmorCanvas::Item*);
	/* events on a velocity lane's base rectangle (a drawn line with the
	 * draw tool, a band selecting notes by velocity with the others) and on
	 * one of its lollipops (its drag) */
	virtual bool canvas_velocity_base_event (GdkEvent*, VelmorCanvas::Item*);
	virtual bool canvas_velocity_event (GdkEvent*, VelmorCanvas::Item*);
	virtual void midi_view_selection_changed (std::set<NoteBase*> const&) {}
	/* the pointer went onto or off a note item of a note view */
	virtual void note_entered () {}
	virtual void note_left () {}

	// Saves and restores the zoom, grid and snap (also those of the note tools),
	// the leftmost sample and the draw velocity and channel as properties.
	void get_common_editing_state (XMLNode&) const;
	void set_common_editing_state (XMLNode const&);

	/* ---- the note-drawing settings (editing_context_draw.cc): the active
	 * action of each group; "Auto" is GridTypeNone for the length and -1
	 * for the velocity and channel */
	Editing::GridType draw_length () const;
	int draw_velocity () const;
	int draw_channel () const;
	void set_draw_length (Editing::GridType);
	void set_draw_velocity (int);
	void set_draw_channel (int);
	/* the length of a drawn note: the draw length, or the grid's for "Auto" */
	Temporal::Beats get_draw_length_as_beats (bool& success, Temporal::timepos_t const& position) const;
	void build_draw_midi_menus ();
	/* the toolbar's draw box: length, (channel,) velocity */
	void pack_draw_box (bool with_channel);

	/* ---- the chord drawn with each new note (editing_context_chords.cc)
	 *
	 * The chord names the chord tools offer, by index; shared by every
	 * editor of the program, edited by index. ChordsChanged follows every
	 * replaced name. */
	static std::vector<std::string> _chord_name_list;
	static ZELT::Signal<void ()> ChordsChanged;
	static void change_chord_list (size_t index, std::string const& name);
	/* the handler of the "Chords" radio actions: a negative index draws no
	 * chord; otherwise the chosen entry's name, while its action is active */
	void draw_chord_chosen (int index);
	/* the radio action of a chord index (null past the last one), and the
	 * action that draws no chord */
	Glib::RefPtr<Gtk::RadioAction> draw_chord_action (int index) const;
	Glib::RefPtr<Gtk::RadioAction> no_draw_chord () const { return no_draw_chord_action; }
	/* the short name of the chord to draw, empty for none */
	std::string const& current_draw_chord () const { return _current_chord; }
	/* the number of draw-chord actions */
	static constexpr int n_chord_actions = 30;

	/* ---- actions */

	// The context's zoom, follow, undo, redo, cut, copy, paste and tool actions
	// in its "<prefix>Editing" group.
	void register_common_actions (Zedor2ezu::Bindings*, std::string const& prefix);
	// Follow playhead on, stationary off, the grab tool, zoom focus left,
	// magnetic snap to beats, automatic draw length, velocity and channel, no
	// chord.
	void set_action_defaults ();
	void bind_mouse_mode_buttons ();
	void pack_snap_box ();
	void build_grid_type_menu ();
	void build_zoom_focus_menu ();

	static Glib::RefPtr<Gtk::Action> reg_sens (Glib::RefPtr<Gtk::ActionGroup>, char const* name, char const* label, sigc::slot<void>);
	static Glib::RefPtr<Gtk::ToggleAction> toggle_reg_sens (Glib::RefPtr<Gtk::ActionGroup>, char const* name, char const* label, sigc::slot<void>);
	static Glib::RefPtr<Gtk::RadioAction> radio_reg_sens (Glib::RefPtr<Gtk::ActionGroup>, Gtk::RadioAction::Group&, char const* name, char const* label, sigc::slot<void>);

	static bool need_shared_actions;

	/* The key-binding sets every editing context shares ("MIDI", "Editing"
	 * and "Automation"). The first context registers its actions for the
	 * sets themselves, unprefixed (menus and the key-binding editor name
	 * them); every context then registers its own actions, prefixed with
	 * its name, on copies of the three sets named after it. `bindings`
	 * holds the copies: automation, MIDI, editing. A set missing from the
	 * key-bindings file is made empty. */
	virtual void load_shared_bindings ();
	/* the copies alone: this context's prefixed actions on its own sets */
	void copy_shared_bindings ();
	std::vector<Zedor2ezu::Bindings*> bindings;
	/* whether the shared sets' (and so the menus') actions are this
	 * context's; every other context's copies stay out of the menus */
	bool serves_shared_actions () const { return shared_actions_owner == this; }

	/* The note commands (group prefix + "Notes"): each runs on the note
	 * views of the selected MIDI regions. They are usable only while the
	 * pointer is over a MIDI region in a note-editing mode. */
	void register_midi_actions (Zedor2ezu::Bindings*, std::string const& prefix);
	/* the automation point commands (group prefix + "Automation") */
	void register_automation_actions (Zedor2ezu::Bindings*, std::string const& prefix);
	/* the automation point commands usable (or not): only while the
	 * pointer is in an automation lane */
	void enable_automation_bindings ();
	void disable_automation_bindings ();
	Glib::RefPtr<Gtk::ActionGroup> automation_action_group () const { return automation_group; }
	virtual void midi_action (std::function<void (MidiView&)> const&);
	/* a note `semitones` above the lowest selected note of each selected
	 * MIDI region: one undo step, however many regions there are */
	virtual void add_semitone_interval (int semitones);
	void enable_midi_bindings ();
	void disable_midi_bindings ();
	Glib::RefPtr<Gtk::ActionGroup> notes_action_group () const { return notes_group; }

	/* ---- what each editor supplies */

	// the samples the canvas shows across its width
	virtual samplecnt_t current_page_samples () const = 0;
	// the start and end that a full zoom out may show
	virtual std::pair<Temporal::timepos_t, Temporal::timepos_t> max_zoom_extent () const = 0;
	virtual double zoom_fit_factor () const { return 1.0; }
	// queues a new leftmost sample and zoom together (the editor remembers the
	// view before it for visual undo)
	virtual void reposition_and_zoom (samplepos_t, double);
	/* applies one pending record: zoom, time and y origin */
	virtual void visual_changer (VisualChange const&) = 0;
	/* whether the canvas draws (and so calls pre_render) after a change */
	virtual bool canvas_renders () const { return true; }
	virtual void set_samples_per_pixel (samplecnt_t) = 0;
	virtual Temporal::timepos_t _get_preferred_edit_position (Editing::EditIgnoreOption, bool from_context_menu, bool from_outside_canvas) = 0;
	/* where an edit at the edit point goes: the playhead, the selected
	 * marker or the mouse as the edit-point setting says */
	Temporal::timepos_t get_preferred_edit_position (Editing::EditIgnoreOption ignore = Editing::EDIT_IGNORE_NONE, bool from_context_menu = false,
	                                                 bool from_outside_canvas = false)
	{
		return _get_preferred_edit_position (ignore, from_context_menu, from_outside_canvas);
	}
	virtual VelmorCanvas::GtkCanvas* get_canvas () const = 0;
	virtual VelmorCanvas::GtkCanvasViewport* get_canvas_viewport () const = 0;
	virtual double get_y_origin () const = 0;
	/* the editor's own snap search (markers, region edges, the grid) */
	virtual void snap_to_internal (Temporal::timepos_t& first, Temporal::RoundMode direction = Temporal::RoundNearest,
	                               SnapPref gpref = SnapToAny_Visual, bool ensure_snap = false) const = 0;
	virtual void metric_get_bbt (std::vector<VelmorCanvas::Ruler::Mark>&, int64_t, int64_t, gint) {}
	virtual void metric_get_timecode (std::vector<VelmorCanvas::Ruler::Mark>&, int64_t, int64_t, gint) {}
	virtual void update_tempo_based_rulers () {}
	virtual void show_rulers_for_grid () {}
	virtual void redisplay_grid (bool immediate_redraw) = 0;
	/* writes the editor's settings into the session's or program's state now */
	virtual void instant_save () = 0;
	virtual void mark_region_boundary_cache_dirty () {}
	/* every toggle of a mode's action: the mode left (action off), then
	 * the mode chosen (action on) */
	virtual void mouse_mode_chosen (Editing::MouseMode) {}
	/* the note mode's actions: the clip editors apply it, the main editor does not */
	virtual void note_mode_chosen (VELMOR::NoteMode) {}
	Glib::RefPtr<Gtk::RadioAction> note_mode_action (VELMOR::NoteMode m) const
	{
		auto i = note_mode_actions.find (m);
		return i == note_mode_actions.end () ? Glib::RefPtr<Gtk::RadioAction> () : i->second;
	}
	virtual void grid_type_chosen (Editing::GridType);
	virtual void snap_mode_chosen (Editing::SnapMode);
	virtual void zoom_focus_chosen (Editing::ZoomFocus);
	virtual EditorCursor* playhead_cursor () const { return _playhead_cursor; }
	/* the line at the snapped pointer position, where the context has one */
	virtual EditorCursor* snapped_cursor () const { return 0; }
	virtual void escape () {}
	/* automation from the keyboard, on the lane under the pointer (the
	 * editor's; nothing elsewhere) */
	virtual void automation_create_point_at_edit_point (bool /*with_guard_points*/) {}
	virtual void automation_raise_points () {}
	virtual void automation_lower_points () {}
	virtual void automation_move_points_later () {}
	virtual void automation_move_points_earlier () {}
	virtual void automation_begin_edit () {}
	virtual void automation_end_edit () {}
	virtual void delete_ () {}
	virtual void cut () {}
	virtual void copy () {}
	virtual void keyboard_paste () {}
	virtual void undo (uint32_t n = 1) { (void) n; }
	virtual void redo (uint32_t n = 1) { (void) n; }
	/* "Undo (<step>)" and "Redo (<step>)", usable only while there is a
	 * step to undo or redo: each editor calls it when its history changes */
	void update_undo_redo_actions (ZELT::UndoHistory const&);
	virtual void set_snapped_cursor_position (Temporal::timepos_t const&) {}
	bool dragging_playhead () const { return _dragging_playhead; }
	/* how far the canvas under the drags is scrolled (the rows' scroll) */
	virtual VelmorCanvas::Duple drag_scroll_offset () const { return VelmorCanvas::Duple (horizontal_adjustment.get_value (), vertical_adjustment.get_value ()); }
	/* while set, the playhead follows the drag, not the transport */
	void set_dragging_playhead (bool yn) { _dragging_playhead = yn; }

	/* Autoscroll, the same in every timeline editor: while a drag is held
	 * within an area's margins or past them (the area each editor gives in
	 * autoscroll_area), the view moves every 30 ms and the drag is fed
	 * motion as it goes. Across, each tick moves by the pointer's distance
	 * beyond the edge plus ten pixels, two more every second tick, scaled by
	 * "draggable-playhead-speed", never left of sample 0 nor past the
	 * largest position; up or down, one step (autoscroll_vertical_step)
	 * every tenth tick. A tick that finds the pointer back inside in every
	 * direction scrolled ends it. The drags report where the pointer is (in
	 * the coordinates of `w`) before each request. */
	void note_autoscroll_pointer (Gtk::Widget& w, double x, double y, guint state);
	void maybe_autoscroll (bool allow_horiz, bool allow_vert, bool from_headers);
	void start_canvas_autoscroll (bool allow_horiz, bool allow_vert, VelmorCanvas::Rect const& boundary);
	/* one tick; false when autoscroll has ended */
	bool autoscroll_canvas ();
	void stop_canvas_autoscroll ();
	bool autoscroll_active () const { return _autoscroll_timer.connected (); }
	int32_t autoscroll_ticks () const { return _autoscroll_ticks; }
	VelmorCanvas::Rect autoscroll_boundary () const { return _autoscroll_bounds; }
	/* whether this context ever scrolls across, or up and down, by itself */
	bool autoscroll_h_allowed = true;
	bool autoscroll_v_allowed = true;

	/* the rows that an editor shows (none in the clip editors) */
	virtual TimeAxisView* time_axis_view_from_stripable (std::shared_ptr<VELMOR::Stripable>) const { return 0; }
	virtual StripableTimeAxisView* get_stripable_time_axis_by_id (ZELT::ID const&) const { return 0; }
	virtual void get_regionviews_by_id (ZELT::ID const&, RegionSelection&) const {}
	/* the regions a region command acts on: here the selected ones */
	virtual RegionSelection get_regions_from_selection_and_entered () const;
	virtual VELMOR::Location* find_location_from_marker (VelmorMarker*, bool& is_start) const { is_start = false; return 0; }
	virtual VelmorMarker* find_marker_from_location_id (ZELT::ID const&, bool /*is_start*/) const { return 0; }
	AxisView* axis_view_by_stripable (std::shared_ptr<VELMOR::Stripable>) const override { return 0; }
	AxisView* axis_view_by_control (std::shared_ptr<VELMOR::AutomationControl>) const override { return 0; }

	/* Toolbar widgets shared by the editors. */
	VelmorWidgets::VelmorDropdown grid_type_selector;
	VelmorWidgets::VelmorButton snap_mode_button;
	VelmorWidgets::VelmorDropdown zoom_focus_selector;
	VelmorWidgets::VelmorButton zoom_in_button;
	VelmorWidgets::VelmorButton zoom_out_button;
	VelmorWidgets::VelmorButton full_zoom_button;
	VelmorWidgets::VelmorButton follow_playhead_button;
	VelmorWidgets::VelmorButton follow_range_button;
	VelmorWidgets::VelmorButton mouse_mode_buttons[Editing::n_mouse_modes];
	Gtk::HBox snap_box;
	Gtk::HBox draw_box;
	VelmorWidgets::VelmorDropdown draw_length_selector;
	VelmorWidgets::VelmorDropdown draw_velocity_selector;
	VelmorWidgets::VelmorDropdown draw_channel_selector;

	/* The mouse cursors of every timeline editor: one set in the process,
	 * made and loaded (from the "icon-set" option, and again when it
	 * changes) by the first editing context constructed. Its members
	 * change on a reload: fetch them each time one is set. */
	static MouseCursors* _cursors;

protected:
	/* the point the last press landed on, and whether that press
	 * toggled it into the selection */
	ControlPoint* _clicked_control_point = nullptr;
	bool _control_point_toggled_on_press = false;
	std::unique_ptr<QuantizeDialog> _quantize_dialog;
	/* rebuilt for every popup */
	std::shared_ptr<Gtk::Menu> _note_menu;
	static int _idle_visual_changer (void*);
	int idle_visual_changer ();
	bool snap_mode_button_clicked (GdkEventButton*);
	void follow_playhead_chosen ();
	void stationary_playhead_chosen ();

	std::string _name;
	// the pointer is over the track canvas (set by the editor's canvas events)
	bool within_track_canvas;

	Glib::RefPtr<Gtk::ActionGroup> editing_group;
	Glib::RefPtr<Gtk::ActionGroup> zoom_group;
	Glib::RefPtr<Gtk::ActionGroup> snap_group;

	// The grid and snap used outside the note tools (pre_internal_) and inside
	// them (internal_), kept apart when the grid follows the note tools.
	Editing::GridType pre_internal_grid_type;
	Editing::GridType internal_grid_type;
	Editing::SnapMode pre_internal_snap_mode;
	Editing::SnapMode internal_snap_mode;

	std::map<Editing::GridType, Glib::RefPtr<Gtk::RadioAction>> grid_actions;
	std::map<Editing::SnapMode, Glib::RefPtr<Gtk::RadioAction>> snap_mode_actions;
	std::map<Editing::MouseMode, Glib::RefPtr<Gtk::RadioAction>> mouse_mode_actions;
	std::map<VELMOR::NoteMode, Glib::RefPtr<Gtk::RadioAction>> note_mode_actions;
	std::map<Editing::ZoomFocus, Glib::RefPtr<Gtk::RadioAction>> zoom_focus_actions;
	std::map<int, Glib::RefPtr<Gtk::RadioAction>> draw_velocity_actions;
	std::map<int, Glib::RefPtr<Gtk::RadioAction>> draw_channel_actions;
	std::map<Editing::GridType, Glib::RefPtr<Gtk::RadioAction>> draw_length_actions;
	Glib::RefPtr<Gtk::ActionGroup> draw_length_group;
	Glib::RefPtr<Gtk::ActionGroup> draw_velocity_group;
	Glib::RefPtr<Gtk::ActionGroup> draw_channel_group;
	void register_draw_actions (Zedor2ezu::Bindings*, std::string const& prefix);
	void draw_length_chosen (Editing::GridType);
	void draw_velocity_chosen (int);
	void draw_channel_chosen (int);
	void show_draw_settings ();
	bool on_velocity_scroll_event (GdkEventScroll*);
	Glib::RefPtr<Gtk::ToggleAction> follow_playhead_action;
	Glib::RefPtr<Gtk::ToggleAction> stationary_playhead_action;
	Glib::RefPtr<Gtk::Action> undo_action;
	Glib::RefPtr<Gtk::Action> redo_action;
	Glib::RefPtr<Gtk::Action> alternate_redo_action;
	Glib::RefPtr<Gtk::Action> alternate_alternate_redo_action;

	// see timeline_origin ()
	double _timeline_origin;
	// the first sample shown, and the zoom in samples per pixel
	samplepos_t _leftmost_sample;
	samplecnt_t _samples_per_pixel;
	EditorCursor* _playhead_cursor;

	// the rulers' scales as compute_bbt_ruler_scale and set_minsec_ruler_scale
	// left them
	int bbt_ruler_scale;
	uint32_t bbt_bars;
	int bbt_short_range;
	int minsec_ruler_scale;
	int64_t minsec_mark_interval;
	int minsec_mark_modulo;
	int minsec_nmarks;

	// the canvas's size in pixels, as last allocated
	double _visible_canvas_width;
	double _canvas_width;
	double _canvas_height;

	// the marks the grid lines are drawn at (samples)
	std::vector<VelmorCanvas::Ruler::Mark> grid_marks;
	GridLines* grid_lines;
	VelmorCanvas::Container* grid_container;

	DragManager* _drags;
	// owned by the context
	Selection* selection;
	Selection* cut_buffer;
	SelectionMemento* selection_memento;

	VisualChange pending_visual_change;
	// a change was applied and the canvas has not rendered since: the next one
	// waits for pre_render
	bool visual_change_done_since_render;
	// set while a zoom borrows the mouse focus: the focus's own action does not
	// react
	bool temporary_zoom_focus;
	bool _dragging_playhead = false;
	std::vector<std::string> zoom_focus_strings;

	ZELT::ScopedConnectionList connections;
	PianorollWindow* _pianoroll_window = nullptr;

	/* the running autoscroll: its directions, the area the pointer moves
	 * freely in, where the pointer was last seen (in the frame's
	 * coordinates) and its buttons and keys, its ticks and its timer */
	bool _autoscroll_h_active = false;
	bool _autoscroll_v_active = false;
	VelmorCanvas::Rect _autoscroll_bounds;
	double _autoscroll_px = 0;
	double _autoscroll_py = 0;
	guint _autoscroll_state = 0;
	int32_t _autoscroll_ticks = 0;
	sigc::connection _autoscroll_timer;
	/* the primary selection's region changes reach region_selection_changed */
	sigc::connection _region_selection_connection;
	ZELT::ScopedConnection _escape_connection;
	void send_autoscroll_motion (double x, double y);

protected:
	/* What each editor supplies to the autoscroll. The widget whose
	 * coordinates it works in (none while the context is in no window). */
	virtual Gtk::Widget* autoscroll_frame () const;
	/* the area, in the frame's coordinates, where the pointer moves
	 * freely for a drag that may scroll across (h) and up or down (v), or
	 * false when there is none; `from_headers` asks for the area of the
	 * row headers (the editor's) */
	virtual bool autoscroll_area (bool h, bool v, bool from_headers, VelmorCanvas::Rect&);
	/* whether the view can go up (the pointer above the area starts
	 * autoscroll only then) or down (always, by default) */
	virtual bool autoscroll_can_go_up () const;
	virtual bool autoscroll_can_go_down () const { return true; }
	/* one step up or down, every tenth tick */
	virtual void autoscroll_vertical_step (bool down);
	/* After a tick that scrolled: false hands the drag the pointer as it
	 * is (the editor: the view moved under it); true holds it inside the
	 * area, also after a vertical step (the clip editors). */
	virtual bool autoscroll_holds_pointer_inside () const { return false; }
	/* a motion made by autoscroll, in the canvas widget's coordinates */
	virtual void autoscroll_motion (GdkEvent*);

	Glib::RefPtr<Gtk::ActionGroup> notes_group;
	Glib::RefPtr<Gtk::ActionGroup> automation_group;
	Glib::RefPtr<Gtk::ActionGroup> chords_group;
	std::vector<Glib::RefPtr<Gtk::RadioAction>> chord_actions;
	Glib::RefPtr<Gtk::RadioAction> no_draw_chord_action;
	std::string _current_chord;
	void register_chord_actions (Zedor2ezu::Bindings*, std::string const& prefix);
	/* an edit of the chord list takes effect on the chord being drawn */
	void chord_list_changed ();
	/* the mouse-button bindings and the note tools' buttons, at construction */
	void setup_tools ();
	ZELT::ScopedConnection _chord_list_connection;

private:
	/* the copies of the shared binding sets made for this context */
	std::vector<std::unique_ptr<Zedor2ezu::Bindings>> _shared_binding_copies;
	/* the context whose actions serve the shared sets, and their groups:
	 * dropped when that context goes, so that the next one registers them
	 * again rather than leave the sets running actions of a context that
	 * is gone */
	static EditingContext* shared_actions_owner;
	static std::vector<Glib::RefPtr<Gtk::ActionGroup>> shared_action_groups;
};
