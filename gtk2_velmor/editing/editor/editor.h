#pragma once

/* The editor tab: the toolbar, the rulers, one row per track, bus and VCA
 * with its header, the rows' regions on the canvas, the playhead; zoom and
 * scrolling from keys, wheel and toolbar; the editor's saved state; and
 * the editor's commands on the session (transport, marks and ranges,
 * nudges, grid steps, selection). The edit position is the playhead (its
 * audible position while rolling) unless the edit point says otherwise. */

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>

#include <gtkmm/box.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/notebook.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/layout.h>
#include <gtkmm/scrollbar.h>
#include <gtkmm/table.h>
#include <gtkmm/toggleaction.h>

#include "canvas/ruler.h"

#include "velmor/media/source.h"

#include "velmor/media/import_status.h"

#include "widgets/velmor_dropdown.h"
#include "zedor2ezu/actions.h"

#include "editing/editor/editor_items.h"
#include "shared_widgets/strip_width.h"
#include "editing/editor/public_editor.h"
#include "editing/context/region_selection.h"
#include "editing/context/track_view_list.h"
#include "video/video_timeline_editor.h"

namespace ZELT {
class Progress;
}

class VideoTimeLine;

namespace VELMOR {
class AnalysisGraph;
class MidiRegion;
class AudioTrack;
class MidiTrack;
class InterThreadInfo;
class Track;
class Filter;
class Source;
class AudioPlaylist;
class AudioRegion;
class ChanCount;
class Playlist;
class Region;
class Location;
class Route;
class RouteGroup;
class Stripable;
class VCA;
}

namespace Noktal {
class SMF;
}

namespace Gtk {
class Button;
class Dialog;
class Menu;
class MenuItem;
}

class EditorGroupTabs;
class EditorSummary;
class EditorVSummary;

namespace VelmorWidgets {
class Pane;
}

namespace VelmorCanvas {
class Container;
class GtkCanvas;
class Item;
class Line;
class GtkCanvasViewport;
class Rectangle;
class Ruler;
class ScrollGroup;
class Text;
}

class AudioClock;
class AudioRegionView;
class ProgressReporter;
class RegionLayeringOrderEditor;
class StripSilenceDialog;
class TimeFXDialog;
class ControlPoint;
class AutomationLine;
class AutomationTimeAxisView;
class MixerStrip;
class LocationMarkers;
class SectionBox;
class PolMaxResult;
class AnalysisWindow;
class RegionView;
class RegionPeakCursor;
class MidiTimeAxisView;
class RouteTimeAxisView;
class RouteUI;
class Selectable;
class SelectableOwner;
class StreamView;
class CrossCursor;
class EditorCursor;
class RegionUISettingsManager;
class StripableTimeAxisView;
class SelectionMemento;
class GUIObjectState;
class VelmorMessageDialog;
class EditorUndoObserver;
class TimeAxisView;
class VelmorMarker;
class SelectionMarker;
class MidiExportDialog;
class MetricMarker;
class TempoMarker;
class TempoCurve;
class MeterMarker;
class BBTMarker;
class TempoDialog;
class MeterDialog;
class BBTMarkerDialog;

class RhythmFerret;
class RulerDialog;
class TimecodeMetric;
class SamplesMetric;
class MinsecMetric;
class BBTMetric;
class EditorRouteGroups;
class EditorSections;
class EditorSnapshots;
class EditorLocations;
class EditorRoutes;
class EditorRegions;
class EditorSources;
class MidiToolsPanel;
class TriggerClipPicker;
class SelectionPropertiesBox;
class NoteBase;

/* The one editor, made by the application object with the program's
 * pages; a session's signals reach it in the GUI thread. */
class Editor : public PublicEditor, public VideoTimelineEditor
{
public:
	Editor ();
	~Editor () override;

	void set_session (VELMOR::Session*) override;
	/* tells the session the grid a stop on the grid waits for (the main
	 * editor's, while it is musical) */
	void publish_transport_grid ();
	sigc::connection _transport_grid_connection;
	void session_going_away () override;

	XMLNode& get_state () const;
	int set_state (XMLNode const&, int version);

	/* ---- the editor interface's lookups and hooks (editor_interface.cc) */
	bool first_idle_done () const override { return _has_idled; }
	VELMOR::samplepos_t playhead_cursor_sample () const override;
	void clear_grouped_playlists (RouteUI*) override;
	void new_playlists_for_grouped_tracks (RouteUI*, bool copy) override;
	void show_track_in_display (TimeAxisView*, bool scroll_to_it = false) override;
	void maximise_editing_space () override;
	void restore_editing_space () override;
	/* the toolbar's tooltips and flat buttons (editor_toolbar.cc) */
	void setup_tooltips () override;
	/* The rows' meters as "show-track-meters" says (started from silence,
	 * or hidden), the canvas laid out again for the headers' new width. */
	void toggle_meter_updating () override;
	/* The rows' meters started again (made afresh) or stopped (hidden),
	 * while the editor is mapped and has a session; `meters_running`
	 * says which was last. */
	void start_updating_meters ();
	void stop_updating_meters ();
	bool meters_running () const { return _meters_running; }
	void foreach_time_axis_view (sigc::slot<void, TimeAxisView&>) override;
	RegionView* regionview_from_region (std::shared_ptr<VELMOR::Region>) const override;
	RouteTimeAxisView* rtav_from_route (std::shared_ptr<VELMOR::Route>) const override;
	bool pending_locate_request () const override { return _pending_locate_request; }
	void set_pending_locate_request (bool yn) { _pending_locate_request = yn; }
	/* a playhead drag asked for a locate the session has not reported yet:
	 * the video monitor waits for it rather than seek to the old place */
	bool locate_request_pending () const override { return _pending_locate_request; }
	MixerStrip* get_current_mixer_strip () const override { return _editor_mixer_strip; }
	void access_action (std::string const& group, std::string const& name) override;
	void set_toggleaction (std::string const& group, std::string const& name, bool state) override;
	void get_pointer_position (double& x, double& y) const override;
	void get_regions_after (RegionSelection&, Temporal::timepos_t const& where, TrackViewList const& rows) const override;
	void set_entered_track (TimeAxisView*) override;
	void trigger_script (int slot) override;
	bool trigger_script_by_name (std::string const& name, std::string const& argument = std::string ()) override;
	void selection_change_without_scroll (bool yn) override { _no_scroll_on_editor_track_selection = yn; }
	bool selection_change_without_scroll () const override { return _no_scroll_on_track_selection; }
	void focus_on_clock () override;
	TimeAxisView* entered_track () const { return _entered_track; }
	/* the title of the editor's own window: the snapshot's name ("*" in
	 * front while there are unsaved changes), "Editor" and the program's
	 * name; nothing while the editor is a tab of the main window */
	void update_title ();
	/* The editor's own window shown with all it holds: what the session's
	 * options and the rows' heights hide (the overviews, the group tabs,
	 * a small row's lower controls, the strip's sections) hidden again,
	 * the toolbar laid out again for the zoom tools. */
	void own_window_shown ();
	/* a MIDI track among new routes may show its instrument's window */
	void add_instrument_routes (std::list<std::shared_ptr<VELMOR::Route>> const&);
	/* the window of the track's instrument, when "open-gui-after-creating-instrument-track" asks */
	void maybe_show_instrument_plugin (std::shared_ptr<VELMOR::MidiTrack>);
	/* the instrument's window of a new track, once the mixer made its proxy */
	void show_instrument_window (std::weak_ptr<VELMOR::MidiTrack>);
	/* "remove-last-capture" is usable while there is a last capture, no
	 * recording runs and no clean-up is under way */
	void capture_sources_changed (bool cleanup);
	/* a control surface moves the playhead by a fraction of a page; the
	 * session locates once, 250 ms after the last such move */
	void control_scroll (float fraction);
	bool deferred_control_scroll (VELMOR::samplepos_t);
	/* where the surface's scrolling has taken the playhead (-1: none under way) */
	VELMOR::samplepos_t control_scroll_target () const { return _control_scroll_target; }
	/* step entry on the MIDI rows, polled every 20 ms while it runs */
	void start_step_editing ();
	void stop_step_editing ();
	bool check_step_edit ();
	bool step_editing () const { return _step_edit_timer.connected (); }
	void hide_a_region (std::shared_ptr<VELMOR::Region>);
	void show_a_region (std::shared_ptr<VELMOR::Region>);
	/* "Edit..." and "Delete" for the point the item carries */
	void popup_control_point_context_menu (VelmorCanvas::Item*, GdkEvent*);
	/* a new, shown menu item of the editing action of that name, for the
	 * caller's menu (which then owns it); null for a name it does not know */
	Gtk::MenuItem* action_menu_item (std::string const& name);
	Gtk::Menu* control_point_menu () const { return _point_menu.get (); }
	bool can_remove_control_point (VelmorCanvas::Item*) override;

	/* ---- the canvas cursor (editor_canvas_cursors.cc): by mouse mode, by
	 * the part of a region or row under the pointer (its trim edges, fade
	 * handles and name bar), over markers and rulers */
	/* (in smart mode read at the last pointer event's position over the
	 * canvas, never by asking the server where the pointer is) */
	Gdk::Cursor* which_mode_cursor () const;
	Gdk::Cursor* which_track_cursor () const;
	/* the trim cursor of the entered region's edge, one-way when the
	 * region cannot grow that way; null without an entered region */
	Gdk::Cursor* which_trim_cursor (bool left) const;
	Gdk::Cursor* which_canvas_cursor (ItemType) const override;
	/* the topmost region view at a point of the canvas window, or null */
	RegionView* region_view_at_window (double wx, double wy) const;
	/* what is under the pointer at `ev` (a motion's window coordinates) */
	ItemType canvas_item_type_at (GdkEvent const* ev) const;
	/* the pointer moved over the canvas: the cursor follows what it is over */
	void pointer_cursor_follow (GdkEvent const* ev);
	/* while a drag draws on a MIDI row in the note tools or on an
	 * automation lane, the crosshair follows the pointer inside the row
	 * ("use-cross-cursor") */
	void update_cross_cursor (GdkEvent const* ev);
	CrossCursor* cross_cursor () const { return _cross_cursor; }
	/* What the pointer is over takes its entered look, and gives it up when
	 * the pointer leaves it: a control point shows its value in the verbose
	 * cursor (in the grab, draw and content tools), an automation lane's
	 * line takes the entered colour (in the grab and draw tools). Null
	 * leaves what was entered. */
	void set_entered_control_point (ControlPoint*);
	void set_entered_automation_line (std::shared_ptr<AutomationLine> const&);
	ControlPoint* entered_control_point () const { return _entered_control_point; }
	VelmorMarker* entered_marker () const { return _entered_marker; }
	std::shared_ptr<AutomationLine> entered_automation_line () const { return _entered_automation_line.lock (); }
	/* the line of a shown automation lane within a few pixels of a point
	 * of the canvas window, or none */
	std::shared_ptr<AutomationLine> automation_line_near (double wx, double wy) const;
	/* the undo and redo actions follow the session's history */
	void history_changed ();
	/* the rows above, the session overview below */
	VelmorWidgets::Pane* timeline_pane () const { return _timeline_pane; }

	/* ---- commands other windows and the actions use */

	void escape () override;
	/* automation from the keyboard (editor_automation_keys.cc) */
	void automation_create_point_at_edit_point (bool with_guard_points) override;
	void automation_raise_points () override;
	void automation_lower_points () override;
	void automation_move_points_later () override;
	void automation_move_points_earlier () override;
	void automation_begin_edit () override;
	void automation_end_edit () override;
	/* the lane under the pointer, and with `point` its one selected point
	 * (none when not exactly one of its points is selected) */
	AutomationTimeAxisView* keyboard_automation_lane (ControlPoint** point) const;
	void nudge_selected_automation_point (double value_step, int grid_steps, std::string const& undo_name);
	void transition_to_rolling (bool forward) override;
	void play_solo_selection (bool restart) override;
	void play_selection () override;
	void play_with_preroll () override;
	void rec_with_preroll () override;
	void rec_with_count_in () override;

	void goto_nth_marker (int n) override;
	void jump_to_loop_marker (bool start) override;
	void jump_forward_to_mark_flagged (VELMOR::Location::Flags, VELMOR::Location::Flags, VELMOR::Location::Flags) override;
	void jump_backward_to_mark_flagged (VELMOR::Location::Flags, VELMOR::Location::Flags, VELMOR::Location::Flags) override;

	void add_location_from_playhead_cursor () override;
	void remove_location_at_playhead_cursor () override;
	/* removes every mark on the playhead's sample; false when there was none */
	bool do_remove_location_at_playhead_cursor ();
	void toggle_location_at_playhead_cursor () override;
	void add_section_from_playhead () override;
	/* a mark at the playhead, named if the options ask */
	void set_mark ();
	void add_bbt_marker_at_playhead_cursor () override;
	void add_tempo_from_playhead_cursor ();
	void add_meter_from_playhead_cursor ();
	void set_session_start_from_playhead () override;
	void set_session_end_from_playhead () override;
	/* shows again the hidden marks, or the hidden range markers */
	void unhide_markers ();
	void unhide_ranges ();

	void nudge_forward (bool next, bool force_playhead) override;
	void nudge_backward (bool next, bool force_playhead) override;
	void playhead_forward_to_grid () override;
	void playhead_backward_to_grid () override;

	void keyboard_selection_begin (Editing::EditIgnoreOption) override;
	void keyboard_selection_finish (bool add, Editing::EditIgnoreOption) override;
	/* the loop jumps can be used only while there is a loop range */
	void loop_location_changed (VELMOR::Location*);
	/* where the keyboard's range commands start or end: the heard position
	 * while rolling with the edit point at the playhead, else the edit position */
	Temporal::timepos_t keyboard_edit_position (Editing::EditIgnoreOption);
	void set_punch_start_from_edit_point () override;
	void set_punch_end_from_edit_point () override;
	void set_loop_start_from_edit_point () override;
	void set_loop_end_from_edit_point () override;
	/* a range that is already there adds no undo step */
	void set_punch_range (Temporal::timepos_t const& start, Temporal::timepos_t const& end, std::string const& cmd);
	/* the session's punch range, or none */
	VELMOR::Location* transport_punch_location ();
	void set_loop_range (Temporal::timepos_t const& start, Temporal::timepos_t const& end, std::string const& cmd);

	void select_all_visible_lanes () override;
	void select_all_tracks () override;
	void deselect_all () override;
	/* every row's range boxes hidden, the whole selection cleared and no
	 * clicked range any more */
	void cancel_selection ();
	void invert_selection () override;

	void external_audio_dialog () override;
	void external_pt_dialog ();
	void stem_export () override;
	void quick_export () override;
	void surround_export () override;
	void loudness_assistant (bool range_selection) override;
	void export_audio () override;
	void cleanup_regions () override;
	void prepare_for_cleanup () override;
	void finish_cleanup () override;

	VELMOR::StripableList selected_stripables () const override;
	TimeRanges const& time_selection () const override;
	bool get_selection_extents (Temporal::timepos_t& start, Temporal::timepos_t& end) const override;

	/* How far a nudge moves until the nudge clock says otherwise, in seconds. */
	static const double nudge_seconds;

	/* ---- the toolbar (editor_toolbar.cc) */
	/* the nudge distance that every nudge reads */
	AudioClock& nudge_clock () const { return *_nudge_clock; }
	VelmorWidgets::VelmorButton& nudge_forward_button () { return _nudge_forward_button; }
	VelmorWidgets::VelmorButton& nudge_backward_button () { return _nudge_backward_button; }
	VelmorWidgets::VelmorButton& touched_automation_button () { return _touched_automation_button; }
	VelmorWidgets::VelmorButton& expand_tracks_button () { return tav_expand_button; }
	VelmorWidgets::VelmorButton& shrink_tracks_button () { return tav_shrink_button; }
	Gtk::HBox& toolbar_strip () { return _toolbar_strip; }
	/* the toolbar row; the editor page moves it into its header, above
	 * the sides, so that the mixer strip and the side pane never take
	 * its width */
	Gtk::HBox& toolbar_area () { return toolbar_hbox; }
	VelmorWidgets::VelmorDropdown& visible_tracks_dropdown () { return visible_tracks_selector; }
	VelmorWidgets::VelmorDropdown& zoom_preset_dropdown () { return zoom_preset_selector; }
	VelmorWidgets::VelmorDropdown& edit_point_dropdown () { return edit_point_selector; }
	/* released nudge buttons: the nudge of their direction; with the
	 * primary modifier only the playhead moves */
	bool nudge_forward_release (GdkEventButton*);
	bool nudge_backward_release (GdkEventButton*);
	/* whether touching a control shows its automation lane */
	bool show_touched_automation () const override;
	void set_show_touched_automation (bool);

	/* ---- rows */

	VelmorCanvas::Container* get_trackview_group () const override { return _trackview_group; }
	VelmorCanvas::Container* get_cursor_scroll_group () const override;
	bool canvas_marker_event (GdkEvent* ev, VelmorCanvas::Item*, VelmorMarker* m) override { return marker_item_event (ev, m); }
	TrackViewList const& get_track_views () const override { return track_views; }
	/* the rows in the editor's order, top to bottom (a lane right after its track) */
	void sort_track_selection (TrackViewList&) const;
	/* the row last pressed on in the canvas (null once it is gone), and the id
	 * of the time range last pressed on or made by the range tool (0 for none) */
	void set_clicked_axisview (TimeAxisView* tv) { _clicked_axisview = tv; }
	uint32_t clicked_selection () const { return _clicked_selection; }
	void set_clicked_selection (uint32_t id) { _clicked_selection = id; }
	void override_visible_track_count () override;
	void set_visible_track_count (int) override;
	int get_visible_track_count () const { return _visible_track_count; }
	void queue_redisplay_track_views () override;
	void start_track_drag (TimeAxisView&, int y, Gtk::Widget&, bool cursor_at_once) override;
	void mid_track_drag (GdkEventMotion*, Gtk::Widget&) override;
	void end_track_drag () override;
	bool track_dragging () const override { return _track_header_drag != 0; }
	/* during a header drag: the selected tracks one place on past a neighbour's middle */
	void maybe_move_tracks ();
	/* op on one row, one selection step; toggle keeps a selected row when no_remove */
	void set_selected_track (TimeAxisView&, VELMOR::SelectionOperation, bool no_remove = false) override;
	/* ---- rows and region views from clicks, the route mappings (editor_selection.cc) */
	/* adds the rows from the nearest selected row to `row`; false when nothing was added */
	bool extend_selection_to_track (TimeAxisView& row);
	/* op on the clicked row as a side effect of a canvas click (no selection step) */
	void set_selected_track_as_side_effect (VELMOR::SelectionOperation);
	void set_selected_track_from_click (bool press, VELMOR::SelectionOperation, bool no_remove);
	/* the clicked region view's click: true when the selection changed */
	bool set_selected_regionview_from_click (bool press, VELMOR::SelectionOperation);
	/* what the next click operations act on (set by the mouse's press) */
	void set_clicked_items (RegionView*, TimeAxisView*, ControlPoint*);
	RegionView* clicked_regionview () const { return _clicked_regionview; }
	TimeAxisView* clicked_axisview () const { return _clicked_axisview; }
	/* each mapping calls the slot once per row of its set */
	void mapover_grouped_routes (sigc::slot<void, RouteUI&> sl, RouteUI* basis, ZELT::PropertyID) const;
	void mapover_armed_routes (sigc::slot<void, RouteUI&> sl) const;
	void mapover_selected_routes (sigc::slot<void, RouteUI&> sl) const;
	void mapover_all_routes (sigc::slot<void, RouteUI&> sl) const;
	/* one row per playlist: the slot gets the row and the number of rows */
	void mapover_tracks_with_unique_playlists (sigc::slot<void, RouteTimeAxisView&, uint32_t> sl, TimeAxisView* basis, ZELT::PropertyID) const;
	void mapover_all_tracks_with_unique_playlists (sigc::slot<void, RouteTimeAxisView&, uint32_t> sl) const;
	/* every action of the region group usable (or not) */
	void sensitize_all_region_actions (bool yn);
	/* the actions that need the pointer on the canvas when editing at the mouse */
	void reset_canvas_action_sensitivity (bool pointer_in_canvas);
	/* a newly selected region opens the editor's bottom pane when the preference says so */
	void maybe_edit_region_in_bottom_pane (RegionView&);
	/* the rows show the selected control points */
	void point_selection_changed () override;
	/* whether the mixer and the editor should not scroll to the newly selected rows */
	bool track_selection_scroll_suppressed () const { return _no_scroll_on_track_selection || _no_scroll_on_editor_track_selection; }
	void ensure_time_axis_view_is_visible (TimeAxisView const&, bool at_top) override;
	bool canvas_scroll_event (GdkEventScroll*, bool from_canvas) override;
	void add_to_idle_resize (TimeAxisView*, int32_t delta) override;
	bool canvas_stream_view_event (GdkEvent*, VelmorCanvas::Item*, RouteTimeAxisView*) override;
	bool canvas_selection_start_trim_event (GdkEvent*, VelmorCanvas::Item*, TimeAxisView*, uint32_t range) override;
	bool canvas_selection_end_trim_event (GdkEvent*, VelmorCanvas::Item*, TimeAxisView*, uint32_t range) override;
	/* presses on notes start the note drags; their motion and release end them (editor_note_events.cc) */
	bool canvas_note_event (GdkEvent*, VelmorCanvas::Item*) override;
	/* presses on a velocity lane: a lollipop starts its drag, the lane's
	 * base a line (draw tool) or a band that selects by velocity (editor_velocity_events.cc) */
	bool canvas_velocity_base_event (GdkEvent*, VelmorCanvas::Item*) override;
	bool canvas_velocity_event (GdkEvent*, VelmorCanvas::Item*) override;
	/* cut, copy, delete and clear of the selected notes of the note views
	 * (and then of the selected control points), inside the caller's undo
	 * step; paste of the notes in the note-editing modes, false when it
	 * leaves it to the regions and automation */
	void cut_copy_midi (Editing::CutCopyOp);
	/* the delete command in the note tools without selected points */
	void delete_selected_notes ();
	bool paste_notes (Temporal::timepos_t const&, float times);
	void hide_track_in_display (TimeAxisView*, bool apply_to_selection = false) override;
	Gtk::Widget& contents () override { return _contents; }

	TimeAxisView* time_axis_view_from_stripable (std::shared_ptr<VELMOR::Stripable>) const override;
	StripableTimeAxisView* get_stripable_time_axis_by_id (ZELT::ID const&) const override;
	void get_regionviews_by_id (ZELT::ID const&, RegionSelection&) const override;
	AxisView* axis_view_by_stripable (std::shared_ptr<VELMOR::Stripable>) const override;
	AxisView* axis_view_by_control (std::shared_ptr<VELMOR::AutomationControl>) const override;
	VELMOR::Location* find_location_from_marker (VelmorMarker*, bool& is_start) const override;
	VelmorMarker* find_marker_from_location_id (ZELT::ID const&, bool is_start) const override;
	std::pair<TimeAxisView*, double> trackview_by_y_position (double y, bool trackview_relative_offset = true) const;
	/* the rows' area, canvas pixels */
	double trackviews_height () const;
	/* shows the rows in presentation order now, instead of at idle */
	void redisplay_track_views ();
	void redisplay_tracks_now () { redisplay_track_views (); }

	/* ---- view */

	samplecnt_t current_page_samples () const override;
	std::pair<Temporal::timepos_t, Temporal::timepos_t> max_zoom_extent () const override;
	/* from the session's start to its end, widened by the shown tracks'
	 * regions and a recording in progress; with slack, by the minutes of
	 * "extra-ui-extents-time" on both sides (never before zero) */
	std::pair<Temporal::timepos_t, Temporal::timepos_t> session_gui_extents (bool with_slack = true) const;
	void reposition_and_zoom (samplepos_t, double) override;
	void visual_changer (VisualChange const&) override;

	bool canvas_renders () const override;
	/* Whether the row shows on the screen, or within `margin` screen heights
	 * above or below it. */
	bool row_on_screen (TimeAxisView const*, double margin = 1.0) const;
	void set_samples_per_pixel (samplecnt_t) override;
	void set_horizontal_position (double) override;
	Temporal::timepos_t _get_preferred_edit_position (Editing::EditIgnoreOption, bool from_context_menu, bool from_outside_canvas) override;
	VelmorCanvas::GtkCanvas* get_canvas () const override;
	VelmorCanvas::GtkCanvasViewport* get_canvas_viewport () const override { return _track_canvas_viewport; }
	double get_y_origin () const override;
	void snap_to_internal (Temporal::timepos_t& first, Temporal::RoundMode direction = Temporal::RoundNearest,
	                       SnapPref gpref = SnapToAny_Visual, bool ensure_snap = false) const override;
	Temporal::timepos_t snap_to_grid (Temporal::timepos_t const& start, Temporal::RoundMode direction, SnapPref gpref) const;
	Temporal::timepos_t snap_to_marker (Temporal::timepos_t const& start, Temporal::RoundMode direction) const;
	/* the non-musical grids: steps of the timecode ruler's scale (frames,
	 * seconds or minutes of timecode, shifted by the timecode offset), of
	 * the minutes:seconds ruler's scale, or CD frames (seconds once the
	 * ruler shows whole seconds); the unscaled preference takes the grid's
	 * own unit */
	Temporal::timepos_t snap_to_timecode (Temporal::timepos_t const& start, Temporal::RoundMode direction, SnapPref gpref) const;
	Temporal::timepos_t snap_to_minsec (Temporal::timepos_t const& start, Temporal::RoundMode direction, SnapPref gpref) const;
	Temporal::timepos_t snap_to_cd_frames (Temporal::timepos_t const& start, Temporal::RoundMode direction, SnapPref gpref) const;
	void metric_get_bbt (std::vector<VelmorCanvas::Ruler::Mark>&, int64_t, int64_t, gint) override;
	void metric_get_timecode (std::vector<VelmorCanvas::Ruler::Mark>&, int64_t, int64_t, gint) override;
	void redisplay_grid (bool immediate_redraw) override;
	void instant_save () override;
	void mouse_mode_chosen (Editing::MouseMode) override;
	void mark_region_boundary_cache_dirty () override { _region_boundary_cache_dirty = true; }
	/* the starts, ends and sync points that snapping finds, rebuilt only
	 * when marked dirty (on the 100 ms timer, or by a snap that finds it
	 * dirty, so that no snap lands on a boundary that has gone) */
	void build_region_boundary_cache () const;
	std::set<Temporal::timepos_t> const& region_boundary_cache () const { return _region_boundary_cache; }

	void set_zoom_preset (int64_t ms);
	void super_rapid_screen_update ();
	/* the session has located: the playhead goes there (and the view with
	 * it when it follows, except for the locate that binding asked for) */
	void located ();
	/* the transport stands at `pos` now: a following view is centred on it
	 * when it lies off the page, and the playhead goes there unless a
	 * locate is under way */
	void map_position_change (VELMOR::samplepos_t pos);
	/* the view follows the playhead where it now stands: centred under a
	 * stationary playhead, else paged when it runs off the page */
	void view_follows_playhead ();
	bool pending_initial_locate () const { return _pending_initial_locate; }
	EditorCursor* playhead_cursor () const override { return _playhead_cursor; }
	EditorCursor* snapped_cursor () const override { return _snapped_cursor; }
	RegionPeakCursor* region_peak_cursor () const { return _region_peak_cursor; }

	Editing::EditPoint edit_point () const { return _edit_point; }
	void set_edit_point_preference (Editing::EditPoint, bool force = false);
	void set_snapped_cursor_position (Temporal::timepos_t const&) override;
	void cycle_edit_point (bool with_marker);
	Editing::MarkerClickBehavior marker_click_behavior () const { return _marker_click_behavior; }
	void set_marker_click_behavior (Editing::MarkerClickBehavior);
	void set_edit_mode (VELMOR::EditMode);
	void set_ripple_mode (VELMOR::RippleMode);
	/* what the toolbar's edit and ripple mode dropdowns show */
	std::string edit_mode_text () const { return edit_mode_selector.get_text (); }
	std::string ripple_mode_text () const { return ripple_mode_selector.get_text (); }
	bool ripple_mode_shown () const { return ripple_mode_selector.get_visible (); }
	void cycle_edit_mode ();

	/* ---- the mode and setting commands (editor_mode_actions.cc) */
	Glib::RefPtr<Gtk::RadioAction> marker_click_behavior_action (Editing::MarkerClickBehavior);
	void marker_click_behavior_chosen (Editing::MarkerClickBehavior);
	Glib::RefPtr<Gtk::RadioAction> edit_point_action (Editing::EditPoint);
	void edit_point_chosen (Editing::EditPoint);
	/* the global quantization radio of a grid, or none */
	Glib::RefPtr<Gtk::RadioAction> global_quantization_action (Editing::GridType) const;
	void global_quantization_chosen (Editing::GridType);
	/* the engine's default quantization becomes the grid's length */
	void set_global_quantization (Editing::GridType);
	/* the grid whose length is exactly `o`; false when there is none */
	bool bbt_to_grid (Temporal::BBT_Offset const& o, Editing::GridType&) const;
	void step_mouse_mode (bool next);
	void toggle_skip_playback ();
	void toggle_sound_midi_notes ();
	/* the overviews and group tabs as the session's options say */
	void set_summary ();
	void set_vsummary ();
	void set_group_tabs ();
	void apply_overview_visibility ();
	/* the tempo or time signature dialog of the point in effect where the
	 * primary clock stands */
	void edit_current_tempo ();
	void edit_current_meter ();
	/* the file chooser, importing as the mode says (to the source list only,
	 * onto the selected track, or as new tracks) */
	void add_external_audio_action (Editing::ImportMode);

	/* ---- editing the selection */

	bool should_ripple () const override;
	/* rippling moves every track's material and the markers too */
	bool should_ripple_all () const;
	/* `target` rippled from `at` by `distance` (earlier when negative), as
	 * ripple_playlists does with it alone */
	void do_ripple (std::shared_ptr<VELMOR::Playlist> target, Temporal::timepos_t const& at, Temporal::timecnt_t const& distance,
	                std::list<std::shared_ptr<VELMOR::Region>>* exclude, std::set<std::shared_ptr<VELMOR::Playlist>> const& affected);
	/* the playlists one operation edits, rippled from `at` for the caller
	 * to record (sparing `exclude`); when rippling all, every other track's
	 * playlist and the markers move once with them. Those in `affected`
	 * hold the caller's changes and are left for it to record; every other
	 * playlist records its ripple into the open undo step at once */
	void ripple_playlists (std::set<std::shared_ptr<VELMOR::Playlist>> const& targets, Temporal::timepos_t const& at,
	                       Temporal::timecnt_t const& distance, std::list<std::shared_ptr<VELMOR::Region>>* exclude,
	                       std::set<std::shared_ptr<VELMOR::Playlist>> const& affected = {});
	/* every track's playlist but those in `skip` rippled from `at`, each
	 * recorded at once but those in `held`, which the caller records */
	void ripple_other_tracks (std::set<std::shared_ptr<VELMOR::Playlist>> const& skip, std::set<std::shared_ptr<VELMOR::Playlist>> const& held,
	                          Temporal::timepos_t const& at, Temporal::timecnt_t const& distance);
	/* the session's markers from `at` on, as one undo record */
	void ripple_marks (Temporal::timepos_t at, Temporal::timecnt_t const& distance);
	/* the marker under the pointer; else in the note tools the selected
	 * notes; else the selected regions and control points; else the
	 * selected time range on the selected rows (with none, delete takes
	 * the section out of the session): one undo step */
	void cut_copy (Editing::CutCopyOp);
	/* whether cut and copy find a time range, a region or a control point */
	bool can_cut_copy () const;
	void begin_cut_copy_command (Editing::CutCopyOp, std::string const& name);
	void end_cut_copy_command (Editing::CutCopyOp);
	/* the selected stretch of time across the whole session: copied or moved to
	 * the playhead, time inserted there, or taken out */
	void cut_copy_section (VELMOR::SectionOperation);
	/* the selected regions into the cut buffer, one playlist per row, or out of their playlists */
	void cut_copy_regions (Editing::CutCopyOp, RegionSelection&);
	/* the selected control points: copies (times less `earliest`) into the
	 * cut buffer, and out of their lists, inside the caller's undo step */
	void cut_copy_points (Editing::CutCopyOp, Temporal::timepos_t const& earliest);
	/* the time selection on the selected rows (once per playlist, else the
	 * row under the pointer), inside the caller's undo step; rippling all,
	 * the markers in it go and the later ones move up */
	void cut_copy_ranges (Editing::CutCopyOp);
	/* in the note tools the selected points or notes, else cut_copy */
	void delete_ () override;
	void cut () override { cut_copy (Editing::Cut); }
	void copy () override { cut_copy (Editing::Copy); }
	void undo (uint32_t n = 1) override;
	void redo (uint32_t n = 1) override;

	/* ---- operations on regions (editor_region_ops.cc); each is one undo
	 * step, none when it changes nothing */

	/* a time selection separates its regions at its edges, else the
	 * selected regions (or those at the edit point on the selected tracks)
	 * split at the edit point */
	void split_region ();
	/* the regions of the tracks for a range action cut at the edges of
	 * every range, one undo step "separate"; afterwards the selection as
	 * "range-selection-after-split" says */
	void separate_regions_between (TimeSelection const&);
	/* the same for a location's range; nothing for a mark */
	void separate_regions_using_location (VELMOR::Location&);
	/* the front (or end) of the regions at the edit point to the edit
	 * position, or to `where`; locked regions stay (editor_align_trim.cc) */
	void trim_region (bool front);
	void trim_region (bool front, Temporal::timepos_t const& where);
	void trim_region_front () { trim_region (true); }
	void trim_region_back () { trim_region (false); }
	/* the selected audio regions' end to the next region's start, or their
	 * start to the previous region's end */
	void trim_to_region (bool forward);
	void trim_region_to_previous_region_end () { trim_to_region (false); }
	void trim_region_to_next_region_start () { trim_to_region (true); }
	/* the selected regions; false when none is selected */
	bool nudge_regions (bool forward, Temporal::timecnt_t const& distance);
	/* the same, each region by the distance measured where it lies */
	bool nudge_regions (bool forward, std::function<Temporal::timecnt_t (Temporal::timepos_t const&)> const& distance_at);
	Temporal::timecnt_t region_nudge_distance () const;
	/* ---- chord edits on the selected MIDI regions' notes (editor_quantize.cc) */
	void replace_chord (std::vector<int> const& notes);
	void drop_selected_chord (std::vector<int> const& notes);
	void invert_selected_chord (bool up);

	/* ---- the side pane and its MIDI tools (editor_midi_tools.cc) */
	/* the side pane beside the rows ("show-editor-list") and its pages */
	void show_editor_list (bool yn);
	bool editor_list_shown () const;
	Gtk::Notebook& editor_list_notebook () { return *_editor_list_notebook; }
	/* the "Ranges & Marks" page */
	EditorLocations* locations_page () const { return _locations; }
	/* the "Tracks & Busses" page */
	EditorRoutes* routes_page () const { return _routes; }
	/* the "Snapshots" page */
	EditorSnapshots* snapshots_page () const { return _snapshots; }
	/* the "Clips" page */
	TriggerClipPicker* clip_picker_page () const { return _clip_picker; }
	/* the "Arrangement" page */
	EditorSections* sections_page () const { return _sections; }
	/* the "Track & Bus Groups" page */
	EditorRouteGroups* route_groups_page () const { return _route_groups; }
	/* lights the selector whose page is shown (see editor_midi_tools.cc) */
	void mark_editor_list_selectors (std::string const& tab_text);
	Gtk::Widget& editor_list_column () { return *_editor_list_column; }
	/* the selection properties box below the rows ("show-editor-props",
	 * editor_props.cc); the page puts the row into its bottom attachment */
	void show_editor_props (bool yn);
	bool editor_props_shown () const;
	Gtk::HBox& properties_row () { return *_properties_row; }
	SelectionPropertiesBox& selection_properties_box () const { return *_properties_box; }
	/* the two page selectors above the pages, 1 and 2 */
	VelmorWidgets::MetaButton& editor_list_selector (int n) { return n == 1 ? *_editor_list_button1 : *_editor_list_button2; }
	MidiToolsPanel& midi_tools () const { return *_midi_tools; }
	/* the "Snapshots" page of the side pane */
	EditorSnapshots& snapshots () const { return *_snapshots; }
	/* whether the side pane shows the MIDI tools page */
	bool midi_tools_shown () const;
	/* the chord to draw: the MIDI tools' chord box says */
	bool get_midi_chord (int root, std::vector<int>& notes, bool& arpeggiate) const override;
	/* the chord box names the chord of the selected notes */
	void midi_view_selection_changed (std::set<NoteBase*> const&) override;
	/* the MIDI tools' quantize settings while their page is shown,
	 * otherwise the editing context's */
	VELMOR::Quantize* get_quantize_op () override;
	/* ---- nudging what is selected (editor_nudge.cc) */
	/* the nudge distance at `pos`; `next` is set to it plus the smallest step */
	Temporal::timecnt_t get_nudge_distance (Temporal::timepos_t const& pos, Temporal::timecnt_t& next) const override;
	/* the selected markers' locations; false when none moved */
	bool nudge_markers (bool forward, bool next);
	/* the selected control points, never onto or past a neighbour; false when none moved */
	bool nudge_points (bool forward, bool next);
	/* the selected regions, markers or points (the first kind selected); false when none is */
	bool nudge_selection (bool forwards, bool next);
	void nudge_forward_capture_offset ();
	void nudge_backward_capture_offset ();
	/* copies right after the selection's span, `times` over */
	void duplicate_regions (float times);
	/* copies of these regions, one span after the other from where the
	 * latest ends, each keeping its offset; the copies end up selected.
	 * Rippling, later material makes room (on every track when rippling all) */
	void duplicate_some_regions (RegionSelection&, float times);
	/* the time selection on the selected tracks, which then moves after the copy */
	void duplicate_selection (float times);
	/* the time selection when there is one with tracks selected, else the
	 * regions; with the dialog it first asks how many times */
	void duplicate_range (bool with_dialog);
	/* the count of the duplicate dialog; false when cancelled */
	bool ask_duplication_count (float& times);
	/* ---- placing and carving regions (editor_region_placement.cc) */
	/* copies of the selected regions, back to back after them, up to the session end */
	void region_fill_track ();
	/* each region's position to the nearest grid line */
	void snap_regions_to_grid ();
	/* asks for the crossfade and pull-back lengths, then closes the gaps */
	void close_region_gaps ();
	/* each later region of a track starts `pullback` earlier and the one
	 * before it ends `crossfade` after that */
	void close_region_gaps (RegionSelection const&, Temporal::timecnt_t const& crossfade, Temporal::timecnt_t const& pullback);
	/* removes what lies under the chosen regions, which stay */
	void separate_under_selected_regions ();
	/* one range marker over the regions, or one per region */
	void add_location_from_region ();
	void add_locations_from_region ();
	/* with "name-new-markers" on, asks for the name; false when cancelled */
	bool choose_new_marker_name (std::string& name, bool is_range);
	/* mono regions, one per channel, into the region lists */
	void split_multichannel_region ();
	/* the fade-in (or out) of the regions at the edit point, from the first
	 * region's start (or to its end) to the edit position */
	void set_fade_length (bool in);
	void set_fade_length_at (bool in, Temporal::timepos_t const& pos, RegionSelection const&);
	/* selects each region's view, now or once its row shows it */
	void select_regions_as_shown (std::vector<std::pair<RouteTimeAxisView*, std::shared_ptr<VELMOR::Region>>> const&);
	/* appends a view to the new-region-view list: an operation empties the
	 * list, connects this to the lanes' RegionViewAdded while it changes their
	 * playlists, and finds there the views made for its regions. The lanes
	 * make their views at the next turn of the GUI loop, so the connection
	 * must last until then. */
	void collect_new_region_view (RegionView*);
	RegionSelection const& new_region_views () const { return _new_region_views; }
	/* the cut buffer at the edit position, `times` over; pasting again at
	 * the same position goes after the previous paste */
	void paste (float times, bool from_context_menu);
	void keyboard_paste () override { paste (1, false); }
	/* once at the pointer's position, snapped; nothing when the pointer
	 * is not over the editor */
	void mouse_paste ();
	bool paste_internal (Temporal::timepos_t const&, float times);
	/* The cut buffer's automation into the selected automation lanes (editor_automation.cc). */
	bool paste_automation (Temporal::timepos_t const&, float times);
	uint32_t paste_count () const { return _paste_count; }
	/* how far after `pos` the paste of that count goes: `count` lengths of
	 * `duration` later, on to the next grid point unless already on one;
	 * zero for the first paste of a series */
	Temporal::timecnt_t get_paste_offset (Temporal::timepos_t const& pos, unsigned count, Temporal::timecnt_t const& duration) const override;
	/* the rows a paste goes to, in editor order: the selected ones, else
	 * the row under the pointer (editing at the mouse) or the row last cut
	 * or copied from and every row below it, each followed by its
	 * automation lanes */
	std::vector<TimeAxisView*> paste_target_rows () const;
	TimeAxisView* row_under_pointer () const;
	/* the topmost region view under the pointer, or null */
	RegionView* region_view_under_pointer () const;
	/* ---- what a region command acts on (editor_region_queries.cc) */
	/* the region view the pointer is over, or null */
	RegionView* entered_region_view () const;
	/* the canvas tells which region view the pointer entered (null: it
	 * left them); the entered one shows it */
	void set_entered_regionview (RegionView*);
	RegionView* entered_regionview () const { return _entered_regionview; }
	/* the selected region views, else the one under the pointer */
	RegionSelection get_regions_from_selection_and_entered () const override;
	/* editing at the mouse with nothing selected, the region view under the
	 * pointer; else the selected region views; else, when rows are
	 * selected, their regions at the edit position */
	RegionSelection get_regions_from_selection_and_edit_point (Editing::EditIgnoreOption = Editing::EDIT_IGNORE_NONE, bool from_context_menu = false,
	                                                           bool from_outside_canvas = false);
	RegionSelection regions_from_selection_and_edit_point (Temporal::timepos_t const& where) const;
	/* adds the region views at `where` on `rows` (every row when empty) */
	void get_regions_at (RegionSelection&, Temporal::timepos_t const& where, TrackViewList const& rows) const override;
	/* the region's counterparts on its group's rows (on every row for an
	 * explicitly grouped region), then the view itself */
	void get_equivalent_regions (RegionView*, std::vector<RegionView*>&, ZELT::PropertyID) const override;
	/* the counterparts on every track row, then the view itself */
	void get_all_equivalent_regions (RegionView*, std::vector<RegionView*>&) const;
	/* every view of the selection with its grouped counterparts */
	RegionSelection get_equivalent_regions (RegionSelection&, ZELT::PropertyID) const;
	void mapped_get_equivalent_regions (RouteTimeAxisView&, uint32_t, RegionView*, std::vector<RegionView*>*) const;
	/* op on the items, one selection step */
	void set_selection (std::list<Selectable*>, VELMOR::SelectionOperation);
	/* op on the views that show the region, one selection step */
	void set_selected_regionview_from_region_list (std::shared_ptr<VELMOR::Region>, VELMOR::SelectionOperation);
	bool set_selected_regionview_from_map_event (GdkEventAny*, StreamView*, std::weak_ptr<VELMOR::Region>);
	/* the region's view on every track row */
	void get_regionview_corresponding_to (std::shared_ptr<VELMOR::Region> const&, std::vector<RegionView*>&) const;
	/* the region views holding selected notes become the region selection */
	void catch_up_on_midi_selection ();
	/* every row, in list order */
	std::list<SelectableOwner*> selectable_owners () override;
	/* the selectables of the owners in the span and band become the selection as op says */
	void select_all_within (Temporal::timepos_t const& start, Temporal::timepos_t const& end, double top, double bottom,
	                        std::list<SelectableOwner*> const& owners, VELMOR::SelectionOperation, bool keep_if_all_selected) override;
	/* what a split cuts: an unselected region under the pointer when
	 * editing at the mouse, else the selection, else the regions at the
	 * edit position on the selected rows */
	RegionSelection regions_to_split ();
	TimeAxisView* last_cut_copy_source_track () const { return _last_cut_copy_source_track; }
	/* the regions across start and end on the selected tracks (all tracks
	 * when none is selected) trimmed to them, into the open undo step */
	void crop_region_to (Temporal::timepos_t const& start, Temporal::timepos_t const& end);
	/* to the edit range, one undo step; nothing without one */
	void crop_region_to_selection ();
	/* ---- region gain (editor_gain.cc) */

	/* what normalising aims at: a level in dB (a sample or a true peak), held
	 * down where the RMS or the loudness would go beyond its own target */
	struct NormalizeSettings {
		double target = 0;
		bool true_peak = false;
		bool constrain_rms = false;
		double rms_target = -9;
		bool constrain_lufs = false;
		double lufs_target = -14;
		bool individually = true; /* else all by the loudest region's levels */
	};
	/* the selected audio regions, one undo step "normalize"; true when a region
	 * changed. The analysis reports to `progress` and stops when it is cancelled
	 * (then nothing changes). */
	bool normalize_regions (NormalizeSettings const&, ZELT::Progress* progress = 0);
	/* these regions, of `n_views` region views sharing the progress */
	bool normalize_regions (std::vector<std::shared_ptr<VELMOR::AudioRegion>> const&, size_t n_views, NormalizeSettings const&,
	                        ZELT::Progress* progress = 0);
	/* to a peak of `target_db` dBFS, each by its own peak or all by the loudest one's */
	bool normalize_regions (double target_db, bool by_common_peak);
	/* asks with the normalise dialog, which shows the analysis */
	void normalize_region ();
	void adjust_region_gain (bool up);
	void reset_region_gain ();
	void reset_region_gain_envelopes ();
	/* each selected region's envelope on if it was off, off if it was on */
	void toggle_gain_envelope_active ();
	/* the gain lines of every audio region as the "show-region-gain" option and
	 * the mouse mode say */
	void set_gain_envelope_visibility ();
	void set_region_gain_visibility (RegionView*);
	/* lock and opacity have toggle_region_lock and toggle_opaque_region */
	enum RegionFlag { RegionMute };
	void toggle_region_flag (RegionFlag);
	/* the selected (or entered) regions locked, unlocked, or each one's lock
	 * or opacity flipped; one step each, nothing while the toggles follow
	 * the selection (editor_region_flags.cc) */
	void region_lock ();
	void region_unlock ();
	void toggle_region_lock ();
	void toggle_opaque_region ();
	/* what those share: `change` on each region, into one step `command` */
	void set_region_flag (std::string const& command, std::function<void (VELMOR::Region&)> const& change);
	enum LayerOperation { Raise, RaiseToTop, Lower, LowerToBottom };
	void do_layer_operation (LayerOperation);
	void raise_region () { do_layer_operation (Raise); }
	void raise_region_to_top () { do_layer_operation (RaiseToTop); }
	void lower_region () { do_layer_operation (Lower); }
	void lower_region_to_bottom () { do_layer_operation (LowerToBottom); }
	void toggle_region_polarity ();
	void toggle_region_video_lock ();
	void set_punch_from_region ();
	void rename_region ();
	/* asks for a new name of the clicked region (the edit click on its name
	 * bar); true: the click was taken */
	bool mouse_rename_region (VelmorCanvas::Item*, GdkEvent*);
	/* the delete click on a note: the note of the item's "notebase" goes */
	void remove_midi_note (VelmorCanvas::Item*, GdkEvent*);
	void remove_regions (RegionSelection const&, bool can_ripple, bool as_part_of_other_command);
	void remove_selected_regions ();
	/* the region a delete click went to, from the clicked row's playlist,
	 * rippling as the edit mode says: one undo step "remove region" */
	void remove_clicked_region (RouteTimeAxisView* clicked_row, RegionView* clicked_view);
	/* what removals offer back for the region lists: nothing is kept */
	void recover_regions (std::list<std::shared_ptr<VELMOR::Region>>) {}
	/* 1 the fade-ins, -1 the fade-outs, 0 both */
	void toggle_region_fades (int dir);
	/* the fades of the selected (or entered) audio regions; one step each,
	 * none without an audio region (editor_region_flags.cc) */
	void set_fade_in_shape (VELMOR::FadeShape);
	void set_fade_out_shape (VELMOR::FadeShape);
	void set_fade_in_active (bool);
	void set_fade_out_active (bool);
	/* every audio row's fades shown or hidden as "show-region-fades" says */
	void update_region_fade_visibility ();
	/* each region's point to the edit position (or `where`), one step
	 * "align selection" (editor_align_trim.cc) */
	void align_regions (VELMOR::RegionPoint);
	void align_regions (VELMOR::RegionPoint, Temporal::timepos_t const& where);
	/* one region, its own step "align region" */
	void align_region (std::shared_ptr<VELMOR::Region> const&, VELMOR::RegionPoint, Temporal::timepos_t const&);
	/* the move itself, into the open step */
	void align_region_internal (std::shared_ptr<VELMOR::Region> const&, VELMOR::RegionPoint, Temporal::timepos_t const&);
	/* the earliest region's point to the edit position, the others moved as
	 * far (editor_align_trim.cc); nothing when the earliest is there already */
	void align_regions_relative (VELMOR::RegionPoint);
	/* the selected regions cut to the part inside the loop or punch range */
	void trim_region_to_loop ();
	void trim_region_to_punch ();
	void trim_region_to_location (VELMOR::Location const&, std::string const& command);
	/* end to end in order of position from the earliest; locked ones stay */
	void sequence_regions ();
	/* the regions' sync point at the edit position */
	void set_region_sync_position ();
	/* at `where`, in each region of `views` that holds it; no step when none does */
	void set_sync_point (Temporal::timepos_t const& where, RegionSelection const& views);
	void remove_region_sync ();
	/* back to where each was recorded */
	void naturalize_region ();
	/* ---- region cue markers and gap removal (editor_cue_ops.cc) */

	/* a cue marker named in a dialog, at the edit position, in the sources of
	 * the regions there; one undo step */
	void add_region_marker ();
	void remove_region_marker (VELMOR::CueMarker&);
	/* the cue marker a region view shows, from that region (at idle, after
	 * the marker's delete click), one undo step */
	bool really_remove_region_marker (VelmorMarker*);
	void remove_cue_marker_from (std::list<std::shared_ptr<VELMOR::Region>> const&, VELMOR::CueMarker const&, std::string const& undo_name);
	void clear_region_markers ();
	/* the regions' cue markers as session markers (CD markers when asked) */
	void make_region_markers_global (bool as_cd_markers);
	/* asks for the smallest gap and the gap to leave, in seconds */
	void do_remove_gaps ();
	void remove_gaps (Temporal::timecnt_t const& threshold, Temporal::timecnt_t const& leave, bool markers);
	void remove_gap_marker_callback (Temporal::timepos_t, Temporal::timecnt_t);
	/* the cue markers of a region's sources within the region */
	static VELMOR::CueMarkers region_cue_markers (std::shared_ptr<VELMOR::Region> const&);

	/* ---- commands on the selected rows' routes (editor_track_ops.cc) */

	/* all of them the opposite of the first one's state */
	void toggle_tracks_active ();
	/* the selected tracks, busses and VCAs after the user agreed, at the next
	 * idle moment; cannot be undone */
	void remove_tracks ();
	bool idle_remove_tracks ();
	void _remove_tracks ();

	/* ---- inserting and removing time (editor_insert_time.cc) */

	/* on the selected tracks (their shown playlists, or all of each track's),
	 * their routes' automation, optionally markers and the tempo map; one undo
	 * step, true when something moved */
	bool insert_time (Temporal::timepos_t const& pos, Temporal::timecnt_t const& distance, Editing::InsertTimeOption,
	                  bool all_playlists, bool markers, bool locked_markers, bool tempo);
	bool remove_time (Temporal::timepos_t const& pos, Temporal::timecnt_t const& distance, Editing::InsertTimeOption,
	                  bool all_playlists, bool markers, bool locked_markers, bool tempo);
	bool remove_time (Temporal::timepos_t const& pos, Temporal::timecnt_t const& distance, bool markers, bool locked_markers);
	/* the actions: ask with the insert/remove time dialog */
	void do_insert_time ();
	void do_remove_time ();
	/* the regions of the selected tracks (all when none) wholly after or before a position */

	/* ---- rendering (editor_freeze.cc) */

	/* where a bounce goes: the source list, a clip slot, or in place of the range */
	enum BounceTarget { NewSource = 0, NewTrigger = 1, ReplaceRange = 2 };
	/* renders the clicked audio track's processing on a worker thread and plays
	 * the result in its place; not an undo step */
	void freeze_route ();
	void unfreeze_route ();
	/* the time selection of the selected tracks, as one undo step "bounce range"
	 * (none when no playlist changed) */
	void bounce_range_selection (BounceTarget, bool with_processing);
	/* what the bounce dialog asks: the name (or prefix), a clip slot (offered
	 * when asked for) and the clip library */
	struct BounceChoices {
		std::string prompt;
		std::string name;
		std::string note;
		bool offer_slot = false;
		bool allow_empty = false;
		bool to_slot = false; /* in: checked at the start; out: chosen */
		bool to_library = false;
		uint32_t slot = 0;
	};
	/* false when cancelled, or when the user declined to overwrite a slot
	 * that one of `tracks` already fills */
	bool ask_bounce_choices (BounceChoices&, std::vector<std::shared_ptr<VELMOR::Track>> const& tracks);
	/* what follows a bounce on `track` as `choice` asks: the new region into
	 * the clip library, and into the chosen trigger slot under
	 * `trigger_name`, making the track a trigger track */
	void place_bounced (VELMOR::Track& track, std::shared_ptr<VELMOR::Region> const& bounced, BounceChoices const& choice,
	                    std::string const& trigger_name, Temporal::timepos_t const& rendered_at);
	/* each selected region into a new region of new files for the source
	 * list (optionally a clip slot and the clip library), through the
	 * track's processing or as plain region audio; no playlist changes */
	void bounce_region_selection (bool with_processing);
	/* the row the track commands act on: the row of the last track context menu,
	 * else the first selected track row */
	RouteTimeAxisView* clicked_routeview () const;
	void set_clicked_routeview (RouteTimeAxisView*);
	/* answers the dialogs of these commands in place of running them (tests):
	 * given the dialog, shown, it returns the response */
	std::function<int (Gtk::Dialog&)> dialog_answer;
	/* told of a freeze's progress window, with its cancel button (tests) */
	std::function<void (Gtk::Button&)> freeze_progress_shown;
	/* ---- processing whole regions, and transients (editor_processing.cc) */

	/* each a single undo step under its name, none when nothing changed */
	void reverse_region ();
	/* the filter over each selected region, its results in the region's
	 * place; the number of regions changed */
	int apply_filter (VELMOR::Filter&, std::string const& command, ProgressReporter* = 0);
	/* asks for the silences to cut in the strip-silence dialog */
	void strip_region_silence ();
	/* editing regions in an outside program: there is none to hand them to */
	void external_edit_region () {}
	StripSilenceDialog* strip_silence_dialog () const { return _strip_silence_dialog; }
	/* the audio regions through the time-stretch dialog ("stretch/shrink"):
	 * -1 when the dialog was dismissed or the work cancelled, else 0 */
	int time_stretch (RegionSelection&, Temporal::ratio_t const&, bool fixed_end);
	/* the same over regions: audio through the dialog, MIDI at once by the ratio */
	int time_stretch (std::list<std::shared_ptr<VELMOR::Region>> const&, Temporal::ratio_t const&, bool fixed_end);
	/* the same in pitch mode ("pitch shift") */
	int pitch_shift (RegionSelection&, float factor);
	/* runs the dialog and the worker, then replaces the regions in the open
	 * command: -1 dismissed or cancelled, 0 nothing to do, else the number of
	 * playlists changed */
	int time_fx (std::list<std::shared_ptr<VELMOR::Region>>, Temporal::ratio_t const&, bool pitching, bool fixed_end);
	void pitch_shift_region ();
	void stretch_selected_regions ();
	TimeFXDialog* current_timefx_dialog () const { return timefx_dialog; }
	/* the "Contents" entry the next time-stretch dialog starts with */
	int stretch_option_index = 7;
	/* Splits a region into pieces at timeline samples; records into the
	 * caller's open command. More than 20 points ask first when `ask_first`. */
	void split_region_at_points (std::shared_ptr<VELMOR::Region>, std::vector<VELMOR::samplepos_t>&, bool ask_first, bool select_pieces);
	/* the onset analysis window, made on first use and kept */
	void show_rhythm_ferret ();
	RhythmFerret* rhythm_ferret () const { return _rhythm_ferret.get (); }
	void split_region_at_transients ();
	void place_transient ();
	/* remove the transient of the line `item` of an audio region view, as one undo step */
	void remove_transient (VelmorCanvas::Item* item);
	void tab_to_transient (bool forward);
	/* the tag dialog, then the tag on each region ("tag regions"); an empty
	 * or blank tag changes nothing (editor_region_tags.cc) */
	void tag_regions (std::list<std::shared_ptr<VELMOR::Region>> const&);
	void tag_selected_region ();
	void tag_last_capture ();
	/* answers the tag dialog in its place when set (tests): false cancels */
	std::function<bool (std::string&)> tag_dialog_answer;
	/* selected MIDI regions that share a source get one new source together;
	 * each gets its own; one region per channel (editor_midi_processing.cc) */
	void fork_regions_from_unselected ();
	void fork_selected_regions ();
	void deinterlace_midi_regions (std::vector<std::shared_ptr<VELMOR::MidiRegion>> const&);
	void deinterlace_selected_midi_regions ();
	/* A patch change from the dialog, at the edit position, in each selected
	 * MIDI region that holds it (each one undo step). */
	void insert_patch_change (bool from_context);
	/* the note list window of every selected MIDI region */
	void show_midi_list_editor ();
	/* a tempo that makes the first selected region, or the time selection, one bar */
	void set_tempo_from_region ();
	void use_range_as_bar ();
	/* false when refused (no length) or cancelled */
	bool define_one_bar (Temporal::timepos_t const& start, Temporal::timepos_t const& end, std::string const& from);
	/* answers the question (0) or the refusal (-1) in place of the dialogs when set (tests):
	 * 0 cancel, 1 a new tempo marker, 2 the global tempo */
	std::function<int (int)> define_bar_answer;

	/* ---- analyses of the selection */

	void loudness_analyze_region_selection ();
	void loudness_analyze_range_selection ();
	/* the spectrum of the selected regions or ranges in the analysis window
	 * (made on first use and kept) */
	void spectral_analyze_region_selection ();
	void spectral_analyze_range_selection ();
	AnalysisWindow* analysis_window () const { return _analysis_window.get (); }
	/* the result window (it deletes itself), or null */
	PolMaxResult* polarity_optimize_selection ();
	void try_polarity_optimize_selection ();

	/* ---- import */

	void do_import (std::vector<std::string> paths, Editing::ImportDisposition, Editing::ImportMode, VELMOR::SrcQuality,
	                VELMOR::MidiTrackNameSource, VELMOR::MidiTempoMapDisposition, Temporal::timepos_t& pos,
	                std::shared_ptr<VELMOR::PluginInfo> instrument = std::shared_ptr<VELMOR::PluginInfo> (),
	                std::shared_ptr<VELMOR::Track> track = std::shared_ptr<VELMOR::Track> (), bool with_markers = false) override;
	/* The files used where they are, not copied (audio files only), placed
	 * as do_import places them; `temporary`: the new tracks are only for now. */
	void do_embed (std::vector<std::string> paths, Editing::ImportDisposition, Editing::ImportMode, bool temporary, Temporal::timepos_t& pos,
	               std::shared_ptr<VELMOR::PluginInfo> instrument = std::shared_ptr<VELMOR::PluginInfo> (),
	               std::shared_ptr<VELMOR::Track> track = std::shared_ptr<VELMOR::Track> ());
	/* The files at `pos`: onto the track of `onto` one after the other
	 * (ImportToTrack), or each file by itself (new tracks, or the region list). */
	void do_import (std::vector<std::string> const& paths, Editing::ImportMode, TimeAxisView* onto, Temporal::timepos_t const& pos);
	void do_embed (std::vector<std::string> const& paths, Editing::ImportMode, TimeAxisView* onto, Temporal::timepos_t const& pos);

	/* What an import step and the worker thread that copies its files share;
	 * lives as long as the editor, reused by every import. */
	struct EditorImportStatus : public VELMOR::ImportStatus {
		Editing::ImportMode mode = Editing::ImportAsTrack;
		Temporal::timepos_t position;
		int target_tracks = 0;
		int target_regions = 0;
		std::shared_ptr<VELMOR::Track> track;
		bool replace = false;
		void clear () override
		{
			VELMOR::ImportStatus::clear ();
			track.reset ();
		}
	};
	EditorImportStatus import_status;
	/* the record a worker of the editor (the import, a freeze) reports through, or null */
	VELMOR::InterThreadInfo* current_interthread_info = nullptr;

	/* Turns new sources into regions and places them (the region list, an
	 * existing track, new tracks or a clip slot of a new track) as one undo
	 * step. Target regions 1: one region over all sources, else one per
	 * source; target tracks 1: all on one track, else a track per region.
	 * 0 when placed, -1 when no source was usable. */
	int add_sources (std::vector<std::string> paths, VELMOR::SourceList& sources, Temporal::timepos_t& pos, Editing::ImportDisposition,
	                 Editing::ImportMode, bool temporary, int target_regions, int target_tracks, std::shared_ptr<VELMOR::Track>& track,
	                 std::string const& pgroup_id, std::shared_ptr<VELMOR::PluginInfo> instrument);
	/* Places one region as the mode says: 0 placed (or nothing to place), -1
	 * when no track was found or could be made. */
	int finish_bringing_in_material (std::shared_ptr<VELMOR::Region>, uint32_t in_chans, uint32_t out_chans, Temporal::timepos_t& pos,
	                                 Editing::ImportMode, bool temporary, std::shared_ptr<VELMOR::Track>& track, std::string const& track_name,
	                                 std::string const& pgroup_id, std::shared_ptr<VELMOR::PluginInfo> instrument);
	/* the playlist of the clicked track row, else of the first selected row,
	 * else (none selected) of the row under the pointer; none when that row
	 * is no track or bus row */
	std::shared_ptr<VELMOR::Playlist> current_playlist () const;
	/* a copy of the source list's one selected region at the edit position
	 * of the current_playlist's row, `times` over, one undo step "insert
	 * region"; rippling moves what follows by the whole copies */
	void insert_source_list_selection (float times);
	/* the region of the source list's single selected row, or none (no row
	 * or several selected): the source list page answers through this */
	std::function<std::shared_ptr<VELMOR::Region> ()> source_list_single_selection;

	/* ---- the side pane's region and source lists (editor_region_lists.cc) */
	EditorRegions* region_list () const { return _regions; }
	EditorSources* source_list () const { return _sources; }
	/* emitted around operations on many regions: the lists stop updating
	 * their models in between */
	ZELT::Signal<void ()> BulkEditBegin;
	ZELT::Signal<void ()> BulkEditEnd;
	/* false while the region list itself changes the region selection */
	bool region_list_follows_selection = true;
	/* plays an audio region alone; asking again for the one playing stops it */
	void consider_auditioning (std::shared_ptr<VELMOR::Region>);
	void audition_region_from_region_list ();
	/* The tracks made by the placement under way, marked transient until it
	 * is complete: a cancelled one takes them away again. */
	std::vector<std::weak_ptr<VELMOR::Track>> tracks_made_by_import;
	/* The instrument a new MIDI track gets when none is asked for: the one
	 * the new-track instrument list offers first (none without plug-ins). */
	std::shared_ptr<VELMOR::PluginInfo> default_instrument () const;
	/* The audio (MIDI) track of the n-th selected audio (MIDI) track row
	 * counting from 0, the last selected row past the end; none when that
	 * row is not one. */
	std::shared_ptr<VELMOR::AudioTrack> get_nth_selected_audio_track (int n) const;
	std::shared_ptr<VELMOR::MidiTrack> get_nth_selected_midi_track (int n) const;
	/* Pastes the tempo map of a MIDI file into the session's at `pos`. */
	void import_smf_tempo_map (Noktal::SMF const&, Temporal::timepos_t const& pos);
	/* The answers to "this file's sample rate is not the session's". */
	enum EmbedRateAnswer { EmbedCancelAll, EmbedSkip, EmbedAll, EmbedAnyway };
	/* Answers the sample-rate question in place of the dialog when set
	 * (given the path and whether several files are embedded). */
	std::function<int (std::string const&, bool)> embed_rate_answer;
	/* Whether to import a file the session already has a source of: 1
	 * import it again, 2 skip it; the question is asked unless this
	 * answers it (given the path and whether the files go one by one). */
	int check_whether_and_how_to_import (std::string const& path, bool all_or_nothing);
	std::function<int (std::string const&, bool)> import_duplicate_answer;

	/* The context menus of the timeline, filled anew for each use: a track's
	 * or bus's lane, a time selection, a region's fade-in or fade-out. */
	Gtk::Menu* build_track_context_menu (RouteTimeAxisView*);
	Gtk::Menu* build_track_selection_context_menu ();
	Gtk::Menu* build_region_context_menu (RegionView*);
	/* The items of a track's (or, without a track, a bus's) lane. */
	void add_track_context_items (Gtk::Menu_Helpers::MenuList&, RouteTimeAxisView*);
	Gtk::Menu* build_fade_context_menu (AudioRegionView*, bool fade_in);
	/* Which fade, if any, a right click at `x` (pixels from the region's
	 * start) hits: 1 the fade-in, -1 the fade-out, 0 neither. */
	static int fade_zone_at (AudioRegionView const&, double x);
	/* A small picture of a fade shape's curve, rising for a fade-in. */
	static Glib::RefPtr<Gdk::Pixbuf> fade_shape_image (VELMOR::FadeShape, bool fade_in);

	/* What those menus run. */
	void play_from_start ();
	void play_from_edit_point ();
	/* the playhead and the selected marker moved by region boundaries and
	 * points, the time selection, the mouse and each other
	 * (editor_navigation_actions.cc); none of them makes an undo step */
	bool get_edit_op_range (Temporal::timepos_t& start, Temporal::timepos_t& end) const;
	Temporal::timepos_t find_next_region_boundary (Temporal::timepos_t const& pos, int dir, TrackViewList const& tracks);
	std::shared_ptr<VELMOR::Region> find_next_region (Temporal::timepos_t const& pos, VELMOR::RegionPoint, int dir, TrackViewList const& tracks,
	                                                  TimeAxisView** found_row = 0);
	Temporal::timepos_t get_region_boundary (Temporal::timepos_t const& pos, int dir, bool use_selected_tracks, bool onscreen_only);
	/* the next region boundary one sample on from `pos` in `dir`; false when there is none */
	bool region_boundary_from (VELMOR::samplepos_t pos, int dir, bool use_selected_tracks, Temporal::timepos_t& b);
	TrackViewList region_point_rows (bool clicked_row_too) const;
	/* appends the shown rows that reach into the visible rows */
	void get_onscreen_tracks (TrackViewList&) const;
	void cursor_to_next_region_boundary (bool use_selected_tracks) { cursor_to_region_boundary (use_selected_tracks, 1); }
	void cursor_to_previous_region_boundary (bool use_selected_tracks) { cursor_to_region_boundary (use_selected_tracks, -1); }
	void cursor_to_next_region_point (EditorCursor* c, VELMOR::RegionPoint p) { cursor_to_region_point (c, p, 1); }
	void cursor_to_previous_region_point (EditorCursor* c, VELMOR::RegionPoint p) { cursor_to_region_point (c, p, -1); }
	void cursor_to_selection_start (EditorCursor* c) { cursor_to_selection_edge (c, false); }
	void cursor_to_selection_end (EditorCursor* c) { cursor_to_selection_edge (c, true); }
	void selected_marker_to_next_region_boundary (bool use_selected_tracks) { selected_marker_to_region_boundary (use_selected_tracks, 1); }
	void selected_marker_to_previous_region_boundary (bool use_selected_tracks) { selected_marker_to_region_boundary (use_selected_tracks, -1); }
	void selected_marker_to_next_region_point (VELMOR::RegionPoint p) { selected_marker_to_region_point (p, 1); }
	void selected_marker_to_previous_region_point (VELMOR::RegionPoint p) { selected_marker_to_region_point (p, -1); }
	void selected_marker_to_selection_start () { selected_marker_to_selection_edge (false); }
	void selected_marker_to_selection_end () { selected_marker_to_selection_edge (true); }
	void move_range_selection_start_or_end_to_region_boundary (bool end_edge, bool forward);
	void scroll_playhead (bool forward);
	void cursor_align (bool playhead_to_edit);
	void set_playhead_cursor ();
	void set_edit_point ();
	void scroll_tracks_up ();
	void scroll_tracks_down ();
	/* moving the view without editing (editor_scrolling.cc): the timeline
	 * by a number of pages, the rows by a line, by one row or lane (true
	 * steps over the lanes; false when nothing was brought to the top) */
	void scroll_backward (float pages = 0.8f);
	void scroll_forward (float pages = 0.8f);
	void scroll_tracks_down_line () override;
	void scroll_tracks_up_line () override;
	bool scroll_down_one_track (bool skip_child_views = false) override;
	bool scroll_up_one_track (bool skip_child_views = false) override;
	/* the shown row (or, with false, the lane) covering height `y` of the rows to the top */
	bool scroll_to_track_at_y (double y, bool top_level_only);

	/* the overviews under and beside the canvas (editor_overviews.cc) */
	enum Direction {
		LEFT,
		RIGHT,
		UP,
		DOWN
	};
	/* the overview's scroll buttons: a step at the press, then, held, one
	 * more after half a second and one every 100 ms until the release */
	bool scroll_press (GdkEventButton*, Direction);
	bool scroll_release (GdkEventButton*);
	/* the wheel over the headers' side of the rows scrolls them */
	bool control_layout_scroll (GdkEventScroll*);
	/* presses and releases on the empty area of the row headers */
	bool edit_controls_button_event (GdkEventButton*);
	EditorSummary* summary () const { return _summary; }
	EditorVSummary* vsummary () const { return _vsummary; }
	/* the route-group tabs left of the row headers */
	EditorGroupTabs* group_tabs () const { return _group_tabs; }
	/* the height of the canvas, rulers included */
	double visible_canvas_height () const { return _canvas_height; }
	void move_to_start ();
	void move_to_end ();
	void control_view (uint32_t);
	void control_step_tracks_up ();
	void control_step_tracks_down ();
	void control_vertical_zoom_in_all ();
	void control_vertical_zoom_out_all ();
	void control_vertical_zoom_in_selected ();
	void control_vertical_zoom_out_selected ();
	/* the control surfaces' view signals, answered on the GUI thread */
	void connect_control_surface_view_commands ();
	void play_from_edit_point_and_return ();
	void play_edit_range ();
	/* rolls from the first chosen region's start to the last one's end, gaps
	 * included, and stops */
	void play_selected_region ();
	/* rolls over a range location and stops; nothing for a mark */
	void play_location (VELMOR::Location&);
	/* the loop range moved to a range location, looped from its start (only
	 * when the session has a loop range) */
	void loop_location (VELMOR::Location&);
	/* after an edit at `location`, the playhead parked the pre-roll before it
	 * (with "follow-edits", while stopped and not following outside sync) */
	void maybe_locate_with_edit_preroll (samplepos_t location) override;
	void audition_playlist_region_standalone (std::shared_ptr<VELMOR::Region>);
	/* part of the editor's interface; they do nothing */
	void reverse_selection () {}
	void edit_envelope () {}
	void set_loop_from_region (bool play);
	void set_loop_from_selection (bool play);
	void set_punch_from_selection ();
	void set_session_extents_from_selection ();
	void add_location_from_selection ();
	/* the clicked route row's items */
	void select_all_in_track (VELMOR::SelectionOperation);
	/* everything on the selected rows (every row without any) */
	void select_all_objects (VELMOR::SelectionOperation);
	/* in note editing, every selected (and the entered) MIDI region selects its
	 * notes; true when one did */
	bool select_all_internal_edit (VELMOR::SelectionOperation);
	void invert_selection_in_track ();
	/* everything after (or before) the cursor, or the edit point */
	void select_all_selectables_using_cursor (EditorCursor*, bool after);
	void select_all_selectables_using_edit (bool after, bool from_context_menu);
	void set_selection_from_loop ();
	void set_selection_from_punch ();
	void set_selection_from_region ();
	/* the location's span becomes the time selection, on every shown row when none is selected */
	void set_selection_from_range (VELMOR::Location&);
	void use_range_tool_for_selection ();
	void select_all_selectables_using_time_selection ();
	/* every region on the shown rows among `rows` with a sample in
	 * [start, end) becomes the selection, one selection step */
	void select_regions_touching (Temporal::timepos_t const& start, Temporal::timepos_t const& end, TrackViewList const& rows);
	/* ---- selection and range commands (editor_selection_actions.cc) */
	void select_all_selectables_using_punch ();
	void select_all_selectables_using_loop ();
	/* what overlaps the time selection (within false) or lies inside it
	 * (true); only with the range tool or smart mode */
	void select_all_selectables_between (bool within);
	/* the range from the playhead to the edit point becomes the time
	 * selection, the range tool taking over */
	void select_range_between ();
	/* the span becomes the only time range, the clicked row joining the
	 * selected rows */
	void select_range (Temporal::timepos_t const& start, Temporal::timepos_t const& end);
	/* the first shown row at the top of the visible rows becomes the track selection */
	void select_topmost_track () override;
	/* steps punch-in, then punch-out, then neither, from the playhead */
	void set_auto_punch_range ();
	void separate_region_from_selection () override;
	void separate_region_from_punch ();
	void separate_region_from_loop ();
	/* the selected tracks, else the rows of the selected regions, else every
	 * row; one row per playlist */
	TrackViewList get_tracks_for_range_action () const;
	/* new regions of the clicked range's material, one per row of
	 * get_tracks_for_range_action with a region at the range's start; they go
	 * into the region lists only */
	void region_from_selection ();
	/* the same, then the selection cancelled */
	void new_region_from_selection () override;
	/* appends new regions of the clicked range (else the whole time
	 * selection), one per selected playlist in row order, placed nowhere:
	 * the caller places them */
	void create_region_from_selection (std::vector<std::shared_ptr<VELMOR::Region>>&);
	/* fades the regions of the selected tracks in and out over the time selection */
	void fade_range ();
	/* the fade menus' commands: on the clicked region, and on the other
	 * selected ones when it is selected */
	void set_fade_active (AudioRegionView*, bool fade_in, bool yn);
	void set_fade_shape (AudioRegionView*, bool fade_in, VELMOR::FadeShape);
	void set_fade_active_of (std::vector<std::shared_ptr<VELMOR::AudioRegion>> const&, bool fade_in, bool yn);
	void set_fade_shape_of (std::vector<std::shared_ptr<VELMOR::AudioRegion>> const&, bool fade_in, VELMOR::FadeShape);
	/* one undo step named `command`, `change` made to each of the regions */
	void set_fade_of (std::vector<std::shared_ptr<VELMOR::AudioRegion>> const&, std::string const& command,
	                  std::function<void (VELMOR::AudioRegion&)> const& change);

	/* One remembered view: the vertical position, zoom, left edge and zoom
	 * focus. */
	struct VisualState {
		double y_position = 0;
		samplecnt_t samples_per_pixel = 1;
		samplepos_t leftmost_sample = 0;
		Editing::ZoomFocus zoom_focus = Editing::ZoomFocusLeft;
		/* with the rows' GUI state (heights, visibility) when asked for */
		std::shared_ptr<GUIObjectState> gui_state;
	};
	VisualState current_visual_state (bool with_gui_state = false) const;
	void use_visual_state (VisualState const&);
	/* Back to the view before the last zoom or reposition, and forward
	 * again; the toggle goes back while it can, else forward. */
	void undo_visual_state ();
	void redo_visual_state ();
	void swap_visual_state ();
	size_t visual_undo_depth () const { return _visual_undo.size (); }
	size_t visual_redo_depth () const { return _visual_redo.size (); }

	/* The selection's own history: each outermost operation that changes
	 * the selection on the user's behalf records the selection after it. */
	void begin_selection_op_history ();
	void begin_reversible_selection_op (std::string const& name) override;
	void commit_reversible_selection_op () override;
	void abort_reversible_selection_op () override;
	void undo_selection_op ();
	void redo_selection_op ();
	/* Clicks that change the selection enter the selection history: a
	 * press starts watching the selection, the release records it once
	 * when it changed in between (editor_mouse.cc). */
	void start_button_selection ();
	void finish_button_selection ();
	size_t selection_history_size () const { return _selection_history.size (); }
	/* the local regular files named by dropped URIs; anything else is refused */
	static std::vector<std::string> local_paths_from_uris (std::vector<std::string> const& uris);
	/* Files dropped at x, y of the canvas: imported (or, unless `copy` or
	 * only copying is set, embedded) once the drag is over, onto the track
	 * there, or as new tracks below the last row. */
	void drop_uris (std::vector<std::string> const& uris, double x, double y, bool copy);
	void drop_paths_part_two (std::vector<std::string> const& paths, Temporal::timepos_t const& where, double y, bool copy);
	/** Copies of the regions with these ids, one after another from the snapped time under (x, y) on the track row there. */
	/* Region ids from the region lists dropped at (x, y) of the canvas: one
	 * region is placed by an insert drag on the track row there (a new
	 * track below the rows); several go one after another from the
	 * snapped drop time, or, when they are the channels of one recording
	 * and the track has as many inputs, as one region of them all; below
	 * the rows each gets a new track. One undo step. */
	void drop_region (ZELT::ID const& id, double x, double y);
	void drop_regions (std::vector<ZELT::ID> const& ids, double x, double y);
	/* The canvas's answer while something is dragged over it at (x, y):
	 * regions only onto track rows of their own kind (or below the rows),
	 * files as a copy, or as a link when imports may use files in place.
	 * True when the motion was answered with an action. */
	bool track_canvas_drag_motion (Glib::RefPtr<Gdk::DragContext> const& context, int x, int y, guint time);
	/* the frame round the canvas while a drag over it would be taken (the
	 * canvas draws it: the toolkit's own would be drawn over) */
	VelmorCanvas::Rectangle* drop_highlight () const { return _drop_highlight; }
	void show_drop_highlight (bool);
	/* what a drag's motion over the canvas is answered (true: taken) */
	bool answer_drag_motion (Glib::RefPtr<Gdk::DragContext> const& context, int x, int y, guint time);
	/* starts and ends at once the insert drag of a region on a row */
	void insert_by_drag (std::shared_ptr<VELMOR::Region>, RouteTimeAxisView*, samplepos_t where, Temporal::TimeDomain, GdkEventButton& press);
	void insert_regions_on (RouteTimeAxisView*, std::vector<ZELT::ID> const& ids, samplepos_t where, GdkEventButton& press);

	/* ---- the mouse (editor_mouse.cc): presses start drags or clicks by
	 * mouse mode and item kind, motion feeds the drags, releases end them */

	bool button_press_handler (VelmorCanvas::Item*, GdkEvent*, ItemType, RegionView* = 0, TimeAxisView* = 0, VelmorMarker* = 0);
	bool button_release_handler (VelmorCanvas::Item*, GdkEvent*, ItemType);
	bool motion_handler (VelmorCanvas::Item*, GdkEvent*, bool from_autoscroll);
	/* the object tool with "set-mouse-mode-object-range" on: the upper half
	 * of a row takes ranges, the lower half objects */
	bool get_smart_mode () const;
	Editing::MouseMode effective_mouse_mode () const override;
	/* the range tool, unless the tool in use already selects ranges */
	void use_appropriate_mouse_mode_for_sections () override;
	/* drops what the current tool neither shows nor acts on from the
	 * selection (not while a session loads) */
	void update_time_selection_display ();
	void clear_regions_without_selected_notes ();
	/* the join state from a y of the rows: 0 none, 1 object, 2 range (the
	 * pointer's x says whether a controller's region is under it) */
	void update_join_object_range_location (double trackview_y);
	void update_join_object_range_location (double canvas_x, double trackview_y);
	int join_object_range_state () const { return _join_object_range_state; }
	/* a press on a row's time selection: the range tool's, or what lies under it */
	bool selection_item_press (VelmorCanvas::Item*, GdkEvent*);
	/* a press on the start (or end) handle of range `range` of a row */
	bool selection_trim_press (GdkEvent*, VelmorCanvas::Item* handle, TimeAxisView*, uint32_t range, bool start);
	/* ---- the editor's mixer strip (editor_mixer.cc) */

	void show_editor_mixer (bool);
	void create_editor_mixer ();
	/* the strip goes with the session it shows */
	void drop_editor_mixer ();
	/* follows a newly selected row while "show-editor-mixer" is on */
	void set_selected_mixer_strip (TimeAxisView&);
	/* a route of the session went hidden: a strip showing it, while the
	 * page's side is open, shows another */
	void editor_mixer_strip_route_hidden ();
	/* the route the strip shows was removed */
	void editor_mixer_strip_route_gone ();
	std::shared_ptr<VELMOR::Stripable> current_mixer_stripable () const;
	MixerStrip* editor_mixer_strip () const { return _editor_mixer_strip; }
	/* "mixer-width" of the saved state: the strip's width, once there is a strip */
	void maybe_add_mixer_strip_width (XMLNode&) const;

	/* the automation point within a few pixels of a window point, or null */
	ControlPoint* control_point_near (double wx, double wy) const;
	/* the ends of a region's line stay */
	bool can_remove_control_point (ControlPoint const&) const;
	/* the part of a region view an event is on */
	ItemType region_item_type_at (RegionView*, GdkEvent const*) const;
	/* trims the region's start (button 1) or end (button 2) to a position */
	void point_trim (GdkEvent*, Temporal::timepos_t const&, RegionView*);
	/* Brushing and slipping the contents of the clicked region (editor_region_drags.cc):
	 * a brush drag (not while rippling, nor of a region without a playlist);
	 * a slip drag of the clicked and selected regions (not of a locked region,
	 * nor in lock edit mode); one copy of a region laid at `pos` by a brush
	 * (none without a grid, nor at the region's own place), or null. */
	/* moves (or copies) the region with the selected regions; nothing for
	 * a region no longer in a playlist */
	void add_region_drag (VelmorCanvas::Item*, GdkEvent*, RegionView*, bool copy);
	void add_region_brush_drag (VelmorCanvas::Item*, GdkEvent*, RegionView*);
	/* hides the location of the marker item's "marker" (one undo step) */
	void hide_marker (VelmorCanvas::Item*, GdkEvent*);
	/* the clicked time range becomes a region of the clicked row, placed
	 * where the range starts, and the press moves it at once */
	void start_selection_grab (VelmorCanvas::Item*, GdkEvent*);
	/* a press of the range tool moves the playhead there when edits are followed */
	void follow_edits_locate (GdkEvent*);
	/* the object tool's press on a controller lane of a MIDI track */
	void midi_lane_press (VelmorCanvas::Item*, GdkEvent*, MidiTimeAxisView*);
	/* a press on a region's cue marker drags it (a double click renames it) */
	bool region_cue_marker_event (GdkEvent*, RegionView*, VelmorMarker*);
	void add_region_slip_drag (VelmorCanvas::Item*, GdkEvent*, RegionView*, std::list<RegionView*> const& selected);
	std::shared_ptr<VELMOR::Region> mouse_brush_insert_region (RegionView*, Temporal::timepos_t const& pos);
	/* the selected regions at a position, else the top one under the pointer's row */
	std::list<std::shared_ptr<VELMOR::Region>> regions_from_selection_and_mouse (Temporal::timepos_t const&, double trackview_y) const;
	/* every region that holds the position cut there, one step "split";
	 * the pieces then selected as "region-selection-after-split" says */
	void split_regions_at (Temporal::timepos_t const&, std::list<std::shared_ptr<VELMOR::Region>> const&);
	void split_regions_at (Temporal::timepos_t const&, RegionSelection const&);
	/* a click on empty row space: true when the selection should clear */
	bool rb_click (GdkEvent*, Temporal::timepos_t const&, TimeAxisView* clicked);

	/* ---- writing the selection to sound files (editor_export.cc) */

	/* the time selection's ranges of the selected tracks, else the selected regions */
	void write_selection ();
	int write_region_selection (RegionSelection&);
	/* one file per channel; path ends holding the last file name */
	bool write_region (std::string& path, std::shared_ptr<VELMOR::AudioRegion>);
	int write_audio_selection (TimeSelection&);
	bool write_audio_range (VELMOR::AudioPlaylist&, VELMOR::ChanCount const&, std::list<VELMOR::TimelineRange> const&);
	/* the export dialogs for the time selection, the marker menu's range
	 * and the first selected region */
	void export_selection ();
	void export_range ();
	void export_region ();
	/* the loudness assistant over the range of the marker menu's marker */
	void loudness_assistant_marker ();
	/* the checks before a measurement of the master bus (each refusal told
	 * to the user), then the loudness assistant over start to end; the
	 * assistant's answer, or RESPONSE_NONE when refused */
	int measure_master_loudness (samplepos_t start, samplepos_t end, bool range_selection);
	/* writes the region to the MIDI export dialog's file, asking first
	 * before it overwrites one; false keeps the dialog open for another try */
	bool process_midi_export_dialog (MidiExportDialog&, std::shared_ptr<VELMOR::MidiRegion>);
	/* answers the overwrite question in place of the user (tests) */
	std::function<bool ()> midi_overwrite_answer;

	/* ---- location markers (editor_markers.cc) */

	enum MarkerBarType {
		CueMarks = 0x1,
		SceneMarks = 0x2,
		CDMarks = 0x4,
		LocationMarks = 0x8
	};
	enum RangeBarType {
		PunchRange = 0x1,
		LoopRange = 0x2,
		SessionRange = 0x4,
		OtherRange = 0x8
	};
	LocationMarkers* find_location_markers (VELMOR::Location*) const;
	/* the markers a drag that ripples every track takes along from
	 * `pos` on (not the loop, punch and session ranges', which stay) */
	void get_markers_to_ripple (std::shared_ptr<VELMOR::Playlist>, Temporal::timepos_t const& pos, std::vector<VelmorMarker*>& markers) const;
	/* the region views of every row at or after `pos` */
	void get_regionviews_at_or_after (Temporal::timepos_t const& pos, RegionSelection&);
	void set_visible_marker_types (uint32_t marks, uint32_t ranges);
	/* the filters of the marker and range bars: each change shows and
	 * hides the markers and is announced */
	void set_visible_marker_types (MarkerBarType);
	void set_visible_range_types (RangeBarType);
	uint32_t visible_marker_types () const { return _visible_marker_types; }
	uint32_t visible_range_types () const { return _visible_range_types; }
	/* the "show-*-markers" and "show-*-ranges" radio actions: the one of
	 * `t` (of "all" for any other value) sets its filter when it is active */
	void show_marker_type (MarkerBarType t);
	void show_range_type (RangeBarType t);
	sigc::signal<void> VisibleMarkerTypesChanged;
	sigc::signal<void> VisibleRangeTypesChanged;
	void update_mark_and_range_visibility ();
	/* the two corners on the time rulers at the ends of the selection */
	void update_selection_markers ();
	void toggle_cue_behavior () override;
	bool canvas_selection_marker_event (GdkEvent*, VelmorCanvas::Item*);
	SelectionMarker* selection_start_marker () const { return _selection_start_marker; }
	SelectionMarker* selection_end_marker () const { return _selection_end_marker; }
	VelmorCanvas::Container* selection_ruler_group () const { return _selection_ruler_group; }
	void toggle_marker_lines ();
	Glib::RefPtr<Gtk::ToggleAction> _show_marker_lines_action;

	/* new (copy true: copied) playlists, one name and one playlist group
	 * for all of them, each track one undo step */
	void new_playlists_for_all_tracks (bool copy);
	void new_playlists_for_selected_tracks (bool copy);
	void new_playlists_for_armed_tracks (bool copy);
	/* asks for the name of new playlists; false when cancelled */
	bool stamp_new_playlist (std::string const& title, std::string& name, std::string& pgroup_id);
	void new_playlists_for_rows (std::string const& title, bool copy, std::function<bool (RouteTimeAxisView&)> const& chosen);
	/* the selected strips one place up or down in the presentation order,
	 * as a block; nothing when one of them would leave the list */
	void move_selected_tracks (bool up);
	/* the selected rows (all rows without a selection) one height step
	 * smaller (coarser) or larger */
	void tav_zoom_step (bool coarser);
	/* 5 pixels at a time, never below the small preset; all rows with
	 * `force_all` or without a selection, else the selected ones */
	void tav_zoom_smooth (bool coarser, bool force_all);
	void group_selected_regions ();
	void ungroup_selected_regions ();
	/* the room each label has up to its neighbours */
	void update_marker_labels ();
	void update_loop_range_view ();
	void update_punch_range_view ();
	void update_section_rects ();
	VelmorCanvas::Rectangle* loop_band () const { return _loop_rect; }
	VelmorCanvas::Rectangle* punch_band () const { return _punch_rect; }
	VelmorCanvas::Line* ruler_separator () const { return _ruler_separator; }
	VelmorCanvas::Container* range_marker_group () const { return _range_marker_group; }
	/* the span a sweep of the range bar makes, on that bar (hidden between sweeps) */
	VelmorCanvas::Rectangle* range_drag_rect () const { return _range_drag_rect; }
	/* the group of the grid lines over the rows */
	VelmorCanvas::Container* time_line_group () const { return grid_container; }
	/* the span last swept on the range bar (made on the first sweep, kept
	 * with the session) */
	VELMOR::Location* temp_location () const { return _temp_location.get (); }
	void set_temp_location (VELMOR::Location*);
	VelmorCanvas::Container* arranger_marker_group () const { return _arranger_marker_group; }
	VelmorCanvas::Container* location_marker_group () const { return _marker_group; }
	VelmorCanvas::Container* section_group () const { return _section_group; }

	/* ---- arrangement sections on the canvas (editor_section_box.cc) */

	/* the box over the rows at a time selection made without rows or
	 * regions; shown, placed or hidden as the selection stands */
	SectionBox* section_box () const { return _section_box; }
	void update_section_box ();
	bool canvas_section_box_event (GdkEvent*);
	/* a section's tint on the arrangement bar: a click locates to its
	 * start, a double click edits its marker, its context menu adds a
	 * section boundary or selects the section */
	bool section_rect_event (GdkEvent*, VELMOR::Location* section, VelmorCanvas::Rectangle* rect, std::string const& colour);
	/* ---- the zones of the canvas (editor_canvas_zones.cc)
	 *
	 * The drop zone lies below the last row, 20 pixels shorter than the
	 * visible rows: a press there starts a rubber band (object and content
	 * tools), regions dragged into it make new tracks. The grid zone covers
	 * the rows and takes their events in the grid tool only, where a press
	 * maps the tempo. A wheel over either scrolls as over the canvas. */
	VelmorCanvas::Rectangle* drop_zone_item () const { return drop_zone; }
	VelmorCanvas::Rectangle* grid_zone_item () const { return grid_zone; }
	/* the location markers' bar (lighter while the pointer is over it, as
	 * the other marker and tempo bars are) */
	VelmorCanvas::Rectangle* marker_bar_item () const { return _marker_bar; }
	VelmorCanvas::Rectangle* tempo_bar_item () const { return _tempo_bar; }
	VelmorCanvas::Rectangle* meter_bar_item () const { return _meter_bar; }
	VelmorCanvas::Rectangle* range_marker_bar_item () const { return _range_marker_bar; }
	VelmorCanvas::Rectangle* arranger_marker_bar_item () const { return _arranger_marker_bar; }
	/* a vertical-zoom wheel at a y of the canvas window: true when a row took the step */
	bool step_row_height_at (double y, bool smaller);
	/* the same from a row's header: the row the steps began on keeps
	 * taking them (`under_pointer` starts a new run) */
	void step_row_height (TimeAxisView& under_pointer, bool smaller);
	/* the playhead's own events, while it takes them: a press grabs it */
	bool canvas_playhead_cursor_event (GdkEvent*, VelmorCanvas::Item*);
	bool canvas_drop_zone_event (GdkEvent*);
	bool canvas_grid_zone_event (GdkEvent*);
	/* puts the drop zone below rows `h` pixels high */
	void reset_controls_layout_height (int h);
	/* the section commands, and the time selection's after them */
	void add_section_context_items (Gtk::Menu_Helpers::MenuList&);
	/* the range's commands; inside a section's menu only the short list */
	void add_selection_context_items (Gtk::Menu_Helpers::MenuList&, bool in_section);
	/* the section as the editor's time selection, as picking it in the
	 * arrangement list does */
	void select_arrangement_section (VELMOR::Location*);
	/* a section's tint of the theme colour `colour`, lighter while hovered */
	static uint32_t section_tint (std::string const& colour, bool lit = false);
	/* the menu the section box and the section tints pop up */
	Gtk::Menu* section_context_menu () const { return _section_context_menu; }

	/* ---- marker menus and commands (editor_marker_menus.cc) */

	void marker_context_menu (GdkEventButton*, VelmorMarker*);
	Gtk::Menu* build_marker_menu (VELMOR::Location*);
	Gtk::Menu* build_range_marker_menu (VELMOR::Location*, bool loop_or_punch, bool session_range);
	/* the labels of a menu's items (separators empty) */
	static std::vector<std::string> menu_labels (Gtk::Menu*);
	/* the marker the commands below act on */
	void set_marker_menu_marker (VelmorMarker* m) { _marker_menu_marker = m; }
	void forget_marker_menu_marker () { _marker_menu_marker = 0; }
	void marker_menu_set_playhead ();
	void marker_menu_play_from ();
	void marker_menu_set_from_playhead ();
	void marker_menu_range_to_next ();
	void marker_menu_rename ();
	void toggle_marker_menu_lock ();
	void toggle_marker_section ();
	void marker_menu_remove ();
	void marker_menu_play_range ();
	void marker_menu_loop_range ();
	void marker_menu_set_from_selection ();
	void marker_menu_zoom_to_range ();
	void marker_menu_hide ();
	void marker_menu_select_using_range ();
	void marker_menu_set_origin ();
	void marker_menu_separate_regions_using_location ();
	void marker_menu_select_all_selectables_using_range ();
	void marker_menu_change_cue (int32_t);
	void edit_marker (VelmorMarker*, bool edit);
	/* runs the location dialog; true when accepted */
	bool edit_location (VELMOR::Location*, bool edit, bool with_command);
	/* removes the marker's location (at idle), one undo step */
	void remove_marker (VelmorMarker*);
	void mouse_add_new_range (Temporal::timepos_t const&);
	/* one undo step of the location list around a change, none when nothing changed */
	void locations_command (std::string const& name, std::function<void ()> change);
	void mouse_add_new_loop (Temporal::timepos_t const&);
	void mouse_add_new_punch (Temporal::timepos_t const&);
	/* the marker bars' menu: new loop, punch and named ranges at a position */
	Gtk::Menu* build_ruler_menu (Temporal::timepos_t const&);

	/* ---- the rulers (editor_rulers.cc): ten rows above the tracks, each
	 * shown or hidden by its toggle action, stacked without gaps; which are
	 * shown is kept in the session */

	enum RulerRow {
		RulerMinsec = 0,
		RulerTimecode,
		RulerSamples,
		RulerBBT,
		RulerTempo,
		RulerMeter,
		RulerRange,
		RulerMarker,
		RulerArrangement,
		RulerVideo,
		RulerCount
	};
	/* the height of one ruler row, ruler label and marker bar: 15 until an
	 * editor is built, then from the GUI scale (17 at scale 1, never under 13) */
	static double timebar_height;
	Glib::RefPtr<Gtk::ToggleAction> ruler_action (RulerRow r) const { return _ruler_actions[r]; }
	bool ruler_visible (RulerRow) const;
	/* the row's y in the stack, -1 while it is hidden */
	double ruler_row_y (RulerRow) const;
	Gtk::Widget* ruler_label_box (RulerRow) const;
	/* the kind of ruler at a y of the canvas (NoItem below the rulers) */
	ItemType ruler_item_at (double y) const;
	void update_ruler_visibility ();
	/* a newly chosen grid shows the rulers of its time base; with
	 * "rulers-follow-grid" it also hides those of the other time bases */
	void show_rulers_for_grid () override;
	/* the ruler height follows the GUI scale: the rulers and bars are
	 * sized again, the rows laid out again and the location markers made
	 * again on their bars */
	void dpi_reset ();
	/* a context click on the label column presents the rulers' window
	 * (made on the first one) */
	bool ruler_label_button_release (GdkEventButton*);
	RulerDialog* ruler_dialog () const { return _ruler_dialog; }
	void store_ruler_visibility ();
	void restore_ruler_visibility ();
	void popup_ruler_menu (Temporal::timepos_t const& where, ItemType);
	/* the menu a context click at `where` on a ruler of that kind shows */
	Gtk::Menu* build_ruler_context_menu (Temporal::timepos_t const& where, ItemType);
	/* a mark with those flags at the position (none when one is there), one
	 * undo step; its marker is selected when it appears */
	void add_location_mark_with_flag (Temporal::timepos_t const&, VELMOR::Location::Flags, int32_t cue);
	bool _select_new_marker = false;
	/* the ruler menu's removals; each one undo step, none when nothing went */
	void clear_markers ();
	void clear_xrun_markers ();
	void clear_ranges ();
	void clear_cues ();
	void clear_scenes ();
	void clear_locations ();
	void clear_locations_with (std::string const& undo_name, std::function<void (VELMOR::Locations&)> clear);
	void compute_fixed_ruler_scale ();
	void update_just_timecode ();
	void update_tempo_based_rulers () override;
	void set_timecode_ruler_scale (samplepos_t lower, samplepos_t upper);
	void set_samples_ruler_scale (samplepos_t lower, samplepos_t upper);
	void metric_get_samples (std::vector<VelmorCanvas::Ruler::Mark>&, int64_t, int64_t, gint);
	void compute_current_bbt_points (Temporal::TempoMapPoints&, samplepos_t leftmost, samplepos_t rightmost);
	int timecode_ruler_scale () const { return timecode_scale; }
	int timecode_ruler_mark_count () const { return timecode_mark_count; }
	int64_t samples_ruler_mark_step () const { return samples_mark_step; }
	VelmorCanvas::Ruler* timecode_ruler () const { return _timecode_ruler; }
	VelmorCanvas::Ruler* samples_ruler () const { return _samples_ruler; }

	/* ---- the video ruler and the video monitor's actions
	 * (editor_video.cc); the video timeline the editor makes is the
	 * program's */

	VideoTimeLine* video_timeline () const { return _video_timeline.get (); }
	void queue_visual_videotimeline_update () override;
	int get_videotl_bar_height () const override { return _videotl_rows; }
	/* 2 to 8 rows; the same height again only when forced */
	void set_video_timeline_height (int rows, bool force) override;
	void update_video_timeline (bool flush);
	/* what the video timeline lays its thumbnails out for */
	samplecnt_t get_current_zoom () const override { return EditingContext::get_current_zoom (); }
	samplepos_t leftmost_sample () const override { return EditingContext::leftmost_sample (); }
	bool canvas_videotl_bar_event (GdkEvent*, VelmorCanvas::Item*) override;
	bool is_video_timeline_locked () const;
	void set_video_timeline_locked (bool);
	void toggle_video_timeline_locked ();
	void toggle_ruler_video (bool) override;
	void embed_audio_from_video (std::string path, VELMOR::samplepos_t pos, bool lock_to_video) override;
	void set_close_video_sensitive (bool) override;
	/* 0 off, 1 on, anything else the other state; the monitor's options
	 * are sensitive exactly while it is on */
	void toggle_quivara_proc (int state) override;
	/* options 1 to 6 as toggle_quivara_proc; other options change nothing */
	void toggle_quivara_viewoption (int what, int state) override;
	void set_quivara_sensitive (bool) override;
	bool dragging_playhead () const override { return EditingContext::dragging_playhead (); }
	bool preview_video_drag_active () const override { return EditingContext::preview_video_drag_active (); }
	/* the monitor's actions: 0 the monitor itself, 1 to 6 the options,
	 * 7 "Original Size" */
	enum { VideoMonitorActions = 8 };
	Glib::RefPtr<Gtk::Action> video_monitor_action (int what) const { return what >= 0 && what < VideoMonitorActions ? _vmon_actions[what] : Glib::RefPtr<Gtk::Action> (); }

	/* ---- the tempo map on the rulers (editor_tempodisplay.cc) and its
	 * edits (editor_tempo_ops.cc); every edit is one undo step */

	enum MidTempoChanges {
		TempoEdit = 0x1,
		MeterEdit = 0x2,
		MusicTimeEdit = 0x4,
		MappingEdit = 0x8
	};
	typedef std::list<MetricMarker*> Marks;
	Marks const& tempo_marks () const { return _tempo_marks; }
	Marks const& meter_marks () const { return _meter_marks; }
	Marks const& bbt_marks () const { return _bbt_marks; }
	void reset_metric_marks ();
	void reset_tempo_marks ();
	void reset_meter_marks ();
	void reset_bbt_marks ();
	void remove_metric_marks ();
	void tempo_map_changed ();
	void reassociate_metric_markers (Temporal::TempoMap::SharedPtr const&);
	void reassociate_tempo_marker (Temporal::TempoMap::SharedPtr const&, TempoMarker&);
	void reassociate_meter_marker (Temporal::TempoMap::SharedPtr const&, MeterMarker&);
	void reassociate_bartime_marker (Temporal::TempoMap::SharedPtr const&, BBTMarker&);
	void set_tempo_curve_range (double& max, double& min) const override;
	void update_tempo_curves (double min, double max, samplecnt_t sr);
	void tempo_curve_selected (Temporal::TempoPoint const*, bool yn);
	TempoMarker* find_marker_for_tempo (Temporal::TempoPoint const&) const;
	MeterMarker* find_marker_for_meter (Temporal::MeterPoint const&) const;
	VelmorCanvas::Container* tempo_group () const { return _tempo_group; }
	VelmorCanvas::Container* meter_group () const { return _meter_group; }
	VelmorCanvas::Container* bbt_marker_group () const { return _bbt_marker_group; }
	bool tempo_marker_event (GdkEvent*, MetricMarker*);
	bool canvas_tempo_curve_event (GdkEvent*, VelmorCanvas::Item*, TempoCurve*) override;
	/* the drag of a press on a tempo, meter or bars-and-beats marker or a tempo curve */
	bool start_tempo_marker_drag (VelmorCanvas::Item*, GdkEvent*, ItemType, VelmorMarker*);
	/* the markers and curves to the map's times at the editor's zoom */
	void reposition_metric_marks ();
	/* the views of material in beat time to its place under the map shown now */
	void retime_region_views ();

	Temporal::TempoMap::WritableSharedPtr begin_tempo_map_edit ();
	void abort_tempo_map_edit ();
	void _commit_tempo_map_edit (Temporal::TempoMap::WritableSharedPtr&, bool with_update);
	/* A mapping re-shapes the map under the material: what lives in the
	 * record's first domain is held where it sounds and re-timed at the
	 * commit, in the same undo operation. The editor owns the record from
	 * here until the commit or the abort. */
	Temporal::TempoMap::WritableSharedPtr begin_tempo_mapping (Temporal::DomainBounceInfo*);
	void abort_tempo_mapping ();
	void commit_tempo_mapping (Temporal::TempoMap::WritableSharedPtr&);
	/* whether a mapping also holds the location markers in place (the
	 * toolbar's marker-adjust switch; on by default) */
	bool adjust_markers () const { return _adjust_markers; }
	void set_adjust_markers (bool yn);
	/* the toolbar's "Adjust Markers" switch: markers follow a tempo mapping */
	Gtk::CheckButton& marker_adjust_button () { return _marker_adjust_button; }
	void mid_tempo_change (unsigned int what);
	/* the MIDI rows' region views, and those of their lanes, follow the copy */
	void mid_tempo_per_track_update (TimeAxisView&);
	void mid_tempo_per_region_update (RegionView*);
	/* the grid tool's press: 0 away from the grid, 1 near a bar line, 2 near a beat line */
	int determine_mapping_grid_snap (Temporal::timepos_t const&);
	/* starts the stretch or twist that suits the press; false when none does */
	bool choose_mapping_drag (VelmorCanvas::Item*, GdkEvent*);
	bool in_tempo_mapping () const { return _in_tempo_mapping; }

	void mouse_add_new_tempo_event (Temporal::timepos_t pos) override;
	void mouse_add_new_meter_event (Temporal::timepos_t pos) override;
	void mouse_add_bbt_marker_event (Temporal::timepos_t pos);
	void remove_tempo_marker (VelmorCanvas::Item*);
	void remove_meter_marker (VelmorCanvas::Item*);
	void remove_bbt_marker (VelmorCanvas::Item*);
	void real_remove_tempo_marker (Temporal::TempoPoint const*);
	void real_remove_meter_marker (Temporal::MeterPoint const*);
	void real_remove_bbt_marker (Temporal::MusicTimePoint const*);
	void edit_tempo_section (Temporal::TempoPoint const&) override;
	void edit_meter_section (Temporal::MeterPoint const&) override;
	void edit_bbt (BBTMarker&);
	/* the dialog of the marker's point */
	void edit_tempo_marker (TempoMarker&);
	void edit_meter_marker (MeterMarker&);
	void edit_bbt_marker (BBTMarker&);
	void clear_tempo_markers ();
	void clear_tempo_markers_before (Temporal::timepos_t where, bool stop_at_music_times);
	void clear_tempo_markers_after (Temporal::timepos_t where, bool stop_at_music_times);
	void tempo_map_marker_context_menu (GdkEventButton*, MetricMarker*);
	Gtk::Menu* build_tempo_marker_menu (TempoMarker*, bool can_remove);
	Gtk::Menu* build_meter_marker_menu (MeterMarker*, bool can_remove);
	Gtk::Menu* build_bbt_marker_menu (BBTMarker*);
	void set_tempo_menu_marker (MetricMarker* m) { _tempo_menu_marker = m; }
	void tempo_menu_edit ();
	void tempo_menu_remove ();
	void toggle_tempo_continues ();
	void toggle_tempo_type ();
	void ramp_to_next_tempo ();
	/* the dialogs the edits open answer with these instead, when set (tests) */
	std::function<bool (TempoDialog&)> tempo_dialog_answer;
	std::function<bool (MeterDialog&)> meter_dialog_answer;
	std::function<bool (BBTMarkerDialog&)> bbt_dialog_answer;

	/* ---- the undo steps (editor_undo_frame.cc): each step that holds a change
	 * also takes the view and selection back and forth */

	void add_command (ZELT::Command*);
	void add_commands (std::vector<ZELT::Command*> const&);
	void begin_reversible_command (std::string const& name);
	/* one of the engine's `VELMOR::Operations` */
	void begin_reversible_command (GQuark operation);
	void abort_reversible_command ();
	void commit_reversible_command ();
	/* nothing while recording; a drag in progress is aborted first */
	void do_undo (uint32_t n);
	void do_redo (uint32_t n);
	/* `n` steps of the session's history undone (or redone with `redo`):
	 * none while recording; a drag in progress is aborted first */
	void step_history (uint32_t n, bool redo);
	SelectionMemento& selection_memento_object () const { return *selection_memento; }
	/* the begins still open, each with the state captured when it began */
	size_t captured_selection_states () const;

	/* ---- commands on the selected tracks and the view (editor_track_commands.cc) */

	void center_playhead ();
	void center_edit_point ();
	/* empties the playlist into the caller's open undo step */
	void clear_playlist (std::shared_ptr<VELMOR::Playlist>);
	/* the selected tracks' regions from the start (or the edit point) on,
	   one undo step "nudge track" */
	void nudge_track (bool use_edit, bool forwards);
	/* asks first when the engine's option says so; not undoable */
	void remove_last_capture ();
	void toggle_record_enable ();
	void toggle_solo ();
	void toggle_mute ();
	void toggle_solo_isolate ();
	void select_next_stripable (bool routes_only);
	void select_prev_stripable (bool routes_only);

	/* ---- row heights, fitting, saved views and zoom (editor_views.cc) */

	/* each selected row to the preset */
	void set_track_height (int height); /* a TimeAxisView::Height */
	/* the selected rows, else the rows of the selected regions */
	void fit_selection ();
	/* the rows share the visible height, the rows between them hidden */
	void fit_tracks (TrackViewList&);
	/* the rows of the group's routes share the visible height */
	void fit_route_group (VELMOR::RouteGroup*);
	/* twelve views (zoom, scroll, row heights) to store and go back to */
	void save_visual_state (unsigned);
	void goto_visual_state (unsigned);
	void start_visual_state_op (unsigned);
	void cancel_visual_state_op (unsigned);
	size_t saved_view_slots () const { return _saved_views.size (); }
	bool saved_view_in (unsigned n) const { return n < _saved_views.size () && _saved_views[n]; }
	std::string const& last_view_popup_text () const { return _last_view_popup_text; }
	VelmorMessageDialog* fit_message () const { return _fit_message.get (); }
	void temporal_zoom_selection (Editing::ZoomAxis);
	void temporal_zoom_session ();
	void temporal_zoom_extents ();
	Editing::ZoomFocus effective_zoom_focus () const override;
	void find_and_display_track ();
	void edit_region_in_dedicated_window ();
	/* the double click on a region: a zoom to the selection, or the region
	 * edited where "region-edit-disposition" says (the bottom pane or a window) */
	void edit_region (RegionView*);
	/* the lowest and highest display order of the shown route rows (low the
	 * largest order and high 0 when none is shown) */
	void visible_order_range (int* low, int* high) const;
	std::string visible_tracks_text () const { return visible_tracks_selector.get_text (); }


	/* the selected regions of each track into one compound region, one undo
	   step "combine regions"; the new regions end up selected */
	void combine_regions ();
	/* the selected compound regions back into their parts, "uncombine regions" */
	void uncombine_regions ();
	/* each selected region to the opposite of its own mute, one undo step
	   "mute region" or "mute regions" */
	void toggle_region_mute ();
	/* copies the files the session uses from outside into its folder, with a
	   window naming each one */
	void bring_all_sources_into_session ();
	void bring_in_callback (Gtk::Label*, uint32_t n, uint32_t total, std::string name);
	void update_bring_in_message (Gtk::Label*, uint32_t n, uint32_t total, std::string name);
	std::vector<std::string> const& bring_in_messages () const { return _bring_in_messages; }

	/* rows and the window (editor_row_toggles.cc): the selected MIDI tracks'
	   input, to the opposite of the last one's */
	void toggle_midi_input_active (bool flip_others);
	/* the rows' automation hidden when some shows, else the existing shown */
	void toggle_all_existing_automation ();
	void toggle_layer_display ();
	void layer_display_overlaid ();
	void layer_display_stacked ();
	void launch_playlist_selector ();
	/* every action disabled behind a window until its button is clicked */
	void lock ();
	void unlock ();
	Gtk::Dialog* lock_window () const { return _lock_dialog.get (); }
	/* the idle lock: user input seen by the editor's window, and the
	 * check that locks after "lock-gui-after-seconds" without any */
	void start_lock_event_timing ();
	bool lock_timeout_callback ();
	bool generic_event_handler (GdkEvent*);
	int64_t last_user_event_time () const { return _last_event_time; }
	bool lock_check_running () const { return _lock_timer.connected (); }
	VelmorWidgets::VelmorButton* lock_button () const { return _lock_button; }


	std::vector<VelmorMarker*> const& location_markers () const { return _location_marker_list; }
	VelmorCanvas::Ruler* minsec_ruler () const { return _minsec_ruler; }
	VelmorCanvas::Ruler* bbt_ruler () const { return _bbt_ruler; }
	/* the rows' header box */
	Gtk::VBox& controls_vbox () { return edit_controls_vbox; }
	/* the scrolled area that holds it, empty below the last row */
	Gtk::Layout& controls_base () { return controls_layout; }
	double ruler_height () const { return _timebars_height; }
	bool pending_idle_work () const;

protected:
	void suspend_route_redisplay () override;
	void resume_route_redisplay () override;

private:
	/* a new name given to a region, one undo step "rename region"; a name
	 * the region refuses (with '/' or ':') is said in a message */
	void rename_region_to (std::shared_ptr<VELMOR::Region> const&, std::string const&);
	/* set_loop_range and set_punch_range: move loc, or add it under this name and flag */
	void set_transport_range (VELMOR::Location* loc, Temporal::timepos_t const& start, Temporal::timepos_t const& end,
	                          std::string const& cmd, std::string const& name, VELMOR::Location::Flags flag);
	bool button_press_handler_1 (VelmorCanvas::Item*, GdkEvent*, ItemType, RegionView*, TimeAxisView*, VelmorMarker*);
	/* A press on an automation lane's line or a region's gain line: the
	 * two points beside the pointer selected, added or toggled by the
	 * modifiers, in the tools that select by clicks (not the range tool,
	 * nor the draw tool on a lane); the release makes the history step. */
	void line_button_selection (VelmorCanvas::Item* line_item, GdkEvent*, ItemType);
	/* a context click on a row's empty lane makes that row the selection
	 * (the tools that select objects, no modifier held) */
	void button3_menu_select (TimeAxisView*, guint state);
	/* the last press was on a region's gain line: its release leaves the
	 * region selection as the press made it */
	bool _gain_line_pressed = false;
	/* presses and releases of buttons beyond the third: the mouse-button
	 * bindings ("editor-mouse"); true when a binding ran */
	bool button_press_dispatch (GdkEventButton*);
	bool button_release_dispatch (GdkEventButton*);
	/* a click on the marker or arrangement bar that dragged no playhead:
	 * adds a mark (on the arrangement bar, with exactly primary, a section) */
	bool bar_click (GdkEvent*);
	/* a delete click waits for its release */
	struct PendingDelete {
		ItemType type = NoItem;
		std::shared_ptr<VELMOR::Region> region;
		VelmorMarker* marker = 0;
		ControlPoint* point = 0;
		int button = -1;
	};
	PendingDelete _pending_delete;
	/* the edit click's press, acted on at its release over the same
	 * thing; a click of the middle button in the object tool raises or
	 * lowers the regions, on a release that no drag took */
	PendingDelete _pending_edit;
	void edit_click (PendingDelete const&, GdkEvent*);
	bool middle_click (GdkEvent*);
	bool region_range_press (GdkEvent*, RouteTimeAxisView*, samplepos_t where, double y);
	/* the bar a press started no drag on (NoItem: none) */
	ItemType _bar_click_type = NoItem;
	/* the row a vertical-zoom wheel steps the height of while the steps
	 * come quickly, wherever the pointer goes meanwhile; forgotten after a
	 * quiet quarter second */
	TimeAxisView* _stepping_row = 0;
	int64_t _last_height_step_us = 0;
	sigc::connection _height_step_timer;
	bool track_height_step_timeout ();
	void forget_stepping_row ();
	int _join_object_range_state = 0;
	/* where the last crossing or motion over the canvas put the pointer
	 * (window coordinates); unknown once it left */
	VelmorCanvas::Duple _pointer_event_point;
	bool _pointer_event_point_known = false;
	/* the tool most recently left (its action switched off) */
	Editing::MouseMode _previous_mouse_mode = Editing::MouseObject;
	Glib::RefPtr<Gtk::ToggleAction> _smart_mode_action;
	void register_mouse_actions ();
	MixerStrip* _editor_mixer_strip = 0;
	bool _button_selecting = false;
	bool _mouse_changed_selection = false;
	bool _watching_button_selection = false;
	Width _editor_mixer_strip_width = Wide;
	bool _pending_editor_mixer = false;
	Glib::RefPtr<Gtk::ToggleAction> _show_editor_mixer_action;
	Glib::RefPtr<Gtk::ToggleAction> _show_editor_list_action;
	Gtk::VBox* _editor_list_column = 0;
	Glib::RefPtr<Gtk::ToggleAction> _show_editor_props_action;
	Gtk::HBox* _properties_row = 0;
	SelectionPropertiesBox* _properties_box = 0;
	void build_properties_row ();
	Gtk::Notebook* _editor_list_notebook = 0;
	VelmorWidgets::MetaButton* _editor_list_button1 = 0;
	VelmorWidgets::MetaButton* _editor_list_button2 = 0;
	MidiToolsPanel* _midi_tools = 0;
	EditorSnapshots* _snapshots = 0;
	TriggerClipPicker* _clip_picker = 0;
	EditorSections* _sections = 0;
	EditorRouteGroups* _route_groups = 0;
	EditorLocations* _locations = 0;
	EditorRoutes* _routes = 0;
	EditorRegions* _regions = 0;
	EditorSources* _sources = 0;
	std::shared_ptr<VELMOR::Region> _auditioned_region;
	void build_region_lists ();
	void register_region_list_actions ();
	Gtk::ScrolledWindow* _midi_tools_scroller = 0;
	void build_side_pane ();
	void add_notebook_page (std::string const& short_name, std::string const& name, Gtk::Widget&);
	void editor_list_page_switched (uint32_t page);
	void update_midi_tools_region ();
	/* the region commands usable on what they would act on, and the region
	 * toggles' check state (editor_region_sensitivity.cc) */
	void sensitize_the_right_region_actions (bool because_canvas_crossing = false);
	/* the selection state of the click operations (editor_selection.cc) */
	bool _no_scroll_on_track_selection = false;
	bool _no_scroll_on_editor_track_selection = false;
	bool _region_release_may_deselect = false;
	RegionView* _clicked_regionview = 0;
	TimeAxisView* _clicked_axisview = 0;
	/* A row dragged up or down by its header to a new place in the order;
	 * made at the press on the header and deleted when the drag ends. */
	struct TrackHeaderDrag {
		RouteTimeAxisView* dragged_row = 0;
		Glib::RefPtr<Gdk::Window> cursor_window;
		TimeAxisView* last_passed_row = 0;
		double pointer_y = 0;
		double last_y = 0;
		bool cursor_installed = false;
		int32_t direction = 0;
		bool awaiting_threshold = true;
	};
	TrackHeaderDrag* _track_header_drag = 0;
	void install_track_drag_cursor ();
	/* the clicked row's route row, or null */
	RouteTimeAxisView* clicked_route_row () const;
	/* the selectables of the rows the span commands search, in [start, end] */
	void selectables_in_span (Temporal::timepos_t const& start, Temporal::timepos_t const& end, std::list<Selectable*>&, bool within) const;
	/* the span command's end: the selection becomes what the searched rows hold there */
	/* where "after" commands end: the session end, or a region's end beyond it */
	Temporal::timepos_t after_end () const;
	void select_span (Temporal::timepos_t const& start, Temporal::timepos_t const& end, bool notes, std::string const& step, bool within = false);
	bool screen_tall_enough_for_mixer () const;
	void delete_click (PendingDelete const&, GdkEvent*);

	/* rendering (editor_freeze.cc) */
	int run_dialog (Gtk::Dialog&);
	void show_render_message (std::string const& title, std::string const& msg);
	static void* _freeze_thread (void*);
	void freeze_thread ();
	std::shared_ptr<VELMOR::Track> _freeze_track;
	std::shared_ptr<VELMOR::Region> _freeze_result;
	std::weak_ptr<VELMOR::Route> _clicked_route;
	/* the id of the time range the user last clicked */
	uint32_t _clicked_selection = 0;
	RegionSelection _new_region_views;
	std::vector<std::shared_ptr<VELMOR::Playlist>> time_op_playlists (TimeAxisView*, bool all_playlists) const;
	/* the region processing's dialogs, worker and actions */
	TimeFXDialog* timefx_dialog = 0;
	StripSilenceDialog* _strip_silence_dialog = 0;
	std::vector<std::pair<std::shared_ptr<VELMOR::Region>, std::shared_ptr<VELMOR::Region>>> _timefx_results;
	static void* timefx_thread (void*);
	void do_timefx (TimeFXDialog&);
	std::vector<RegionView*> processing_region_views () const;
	void register_processing_actions (Glib::RefPtr<Gtk::ActionGroup>);
	void register_align_trim_actions (Glib::RefPtr<Gtk::ActionGroup>);
	void add_processing_context_items (Gtk::Menu_Helpers::MenuList&);
	void drop_processing_dialogs ();

	uint32_t _paste_count = 0;
	TimeAxisView* _last_cut_copy_source_track = 0;
	std::unique_ptr<RhythmFerret> _rhythm_ferret;
	std::unique_ptr<AnalysisWindow> _analysis_window;
	void spectral_analyze (bool regions);
	Temporal::timepos_t _last_paste_pos = Temporal::timepos_t::max (Temporal::AudioTime);
	/* the region operations' actions, targets and edit position */
	void register_region_actions ();
	void register_navigation_actions ();
	void cursor_to_region_boundary (bool use_selected_tracks, int dir);
	void cursor_to_region_point (EditorCursor*, VELMOR::RegionPoint, int dir);
	void cursor_to_selection_edge (EditorCursor*, bool end);
	void selected_marker_to_region_boundary (bool use_selected_tracks, int dir);
	void selected_marker_to_region_point (VELMOR::RegionPoint, int dir);
	void selected_marker_to_selection_edge (bool end);
	VELMOR::Location* first_selected_marker_location () const;
	void locate_cursor (EditorCursor*, samplepos_t);
	void register_track_command_actions ();
	void register_view_actions ();
	void register_section_actions ();
	void register_selection_actions ();
	void register_row_toggle_actions ();
	/* whole tracks and their playlists, region groups, row heights */
	void register_track_actions ();
	void set_rows_layer_display (int);
	std::shared_ptr<Gtk::Dialog> _lock_dialog;
	VelmorWidgets::VelmorButton* _lock_button = 0;
	std::shared_ptr<ActionManager::ActionStates> _locked_actions;
	void setup_idle_lock ();
	void on_realize ();
	void use_own_window ();
	int64_t _last_event_time = 0;
	Gtk::Window* _event_window = nullptr;
	sigc::connection _event_window_connection;
	sigc::connection _lock_timer;
	std::vector<std::shared_ptr<VisualState>> _saved_views;
	/* the saved views in the editor's state, and back */
	void add_saved_views (XMLNode&) const;
	/* the side pane's page, selectors and width, and the chosen chord */
	void add_side_pane_state (XMLNode&) const;
	void set_side_pane_state (XMLNode const&);
	void set_saved_views (XMLNode const&);
	std::string _last_view_popup_text;
	std::shared_ptr<VelmorMessageDialog> _fit_message;
	void show_fit_message (std::string const&);
	void register_combine_actions (Glib::RefPtr<Gtk::ActionGroup>);
	/* ---- the region commands that ask with a dialog or window
	 * (editor_region_dialog_actions.cc) */
	void register_region_dialog_actions (Glib::RefPtr<Gtk::ActionGroup>);
	/* "Choose Top..." in a region's menu: with manual layering, two or more
	 * regions of its track at the edit position and no layering window up */
	void add_choose_top_region_item (Gtk::Menu_Helpers::MenuList&, RegionView*);
	/* the "Choose Top Region" window, made on first use and kept */
	std::shared_ptr<RegionLayeringOrderEditor> _layering_window;

public:
	/* points the layering window at the clicked track and the edit position
	 * (from_context_menu: the position the context menu was opened at) */
	void change_region_layering_order (bool from_context_menu);
	/* an open layering window follows the clicked track and position */
	void update_region_layering_order_editor ();
	RegionLayeringOrderEditor* layering_window () const { return _layering_window.get (); }

private:
	Gtk::Label* _bring_in_label = 0;
	std::vector<std::string> _bring_in_messages;
	Temporal::timepos_t region_op_position ();
	TrackViewList region_op_tracks () const;
	/* the selected track and bus rows: time edits move a bus's automation too */
	TrackViewList time_op_routes () const;
	std::list<std::shared_ptr<VELMOR::Region>> operation_regions (Temporal::timepos_t const&) const;
	std::vector<std::shared_ptr<VELMOR::AudioRegion>> gain_op_regions () const;
	void register_gain_actions (Glib::RefPtr<Gtk::ActionGroup>);
	/* the region toggles of the group show the first selected region's state */
	void update_region_toggles (Glib::RefPtr<Gtk::ActionGroup>);
	void register_cue_actions (Glib::RefPtr<Gtk::ActionGroup>);
	/* set while the region toggles follow the selection (their actions do nothing then) */
	bool _updating_region_toggles = false;

	/* construction */
	void build_canvas ();
	void build_toolbar ();
	void register_actions ();
	void register_menu_titles ();
	void register_mode_actions ();
	/* the editor's own key-binding set ("Editor"), after the shared sets
	 * in the list its contents carry for the key dispatcher */
	void load_bindings ();
	Zedor2ezu::Bindings* own_bindings = nullptr;
	void register_view_preset_actions ();
	/* a setting changed elsewhere moves the command that shows it */
	void follow_mode_setting (std::string const&);
	void default_quantization_changed ();
	std::map<Editing::GridType, Glib::RefPtr<Gtk::RadioAction>> _global_quantization_actions;
	Gtk::Widget* _summary_box = 0;
	VelmorWidgets::Pane* _timeline_pane = 0;
	/* the rows' height over the session overview, from the saved state
	 * ("edit-vertical-pane-size"); negative: none saved */
	float _timeline_pane_size = -1;
	void restore_timeline_pane (XMLNode const*);
	float timeline_pane_size () const;
	Gtk::Widget* _vsummary_frame = 0;
	Gtk::Widget* group_tabs_widget () const;
	void canvas_allocate (Gtk::Allocation&);
	void update_rulers ();
	void update_fixed_rulers ();
	void color_handler ();

	/* session */
	void drop_session_views ();
	void delete_session_rows (TrackViewList const&);
	/* rows that have not yet followed the last zoom (off the screen) */
	void catch_up_rows (bool all);
	bool idle_zoom_rows ();
	std::set<TimeAxisView*> _rows_behind_zoom;
	sigc::connection _zoom_rows_idle;
	void add_stripables (VELMOR::StripableList const&);
	void add_routes (std::list<std::shared_ptr<VELMOR::Route>> const&);
	void remove_row (TimeAxisView*);
	/* the rows in the stripables' order, as the tracks list shows them */
	void sort_track_views ();
	void presentation_info_changed (ZELT::PropertyChange const&);
	/* one round of following the engine's presentation info: the rows
	 * shown as selected, the mixer strip, the actions on the selection,
	 * the control surfaces, hidden rows and the rows' order */
	void follow_presentation_info_change (ZELT::PropertyChange const&);
	bool _following_presentation_info = false;
	ZELT::PropertyChange _pending_presentation_info;
	bool idle_redisplay ();
	bool idle_resize ();
	void update_marker_display ();
	void clear_location_markers ();
	void session_state_saved (std::string const&);
	void first_idle ();

	/* canvas events */
	bool track_canvas_event (GdkEvent*);
	bool region_view_item_event (GdkEvent*, VelmorCanvas::Item*, RegionView*);
	bool marker_item_event (GdkEvent*, VelmorMarker*);
	/* the part of an audio region under the pointer shows it is entered (a
	 * fade handle, a transient line); NoItem: none of them */
	void show_entered_region_part (AudioRegionView*, ItemType, GdkEvent const*);
	bool key_press_handler (GdkEventKey*);
	void popup_track_context_menu (int button, guint32 time, TimeAxisView*, Temporal::timepos_t const&);
	/* a context click's position on the timeline: the menu's commands that
	 * act at the edit point act there */
	void note_context_click (GdkEvent const*);
	samplepos_t _context_click_sample = -1;
	void popup_region_context_menu (int button, guint32 time, RegionView*);
	void popup_range_context_menu (int button, guint32 time);
	void popup_xfade_context_menu (int button, guint32 time, AudioRegionView*, bool fade_in);
	void show_analysis_report (VELMOR::AnalysisGraph&);
	void region_selection_changed () override;
	void time_selection_changed ();
	void marker_selection_changed ();
	void track_selection_changed ();

	/* the editor's own commands */
	/* where the edit point says (the playhead, the selected marker, the mouse) */
	samplepos_t edit_position (Editing::EditIgnoreOption = Editing::EDIT_IGNORE_NONE) const;
	void locate (samplepos_t);
	void set_session_extents_from_playhead (bool start);
	void set_range_end_from_edit_point (bool punch, bool start);
	VELMOR::samplepos_t preroll_start (VELMOR::samplepos_t) const;
	void selection_changed ();
	void unavailable (std::string const& what) const;

	Gtk::VBox _contents;
	EditorSummary* _summary = nullptr;
	EditorVSummary* _vsummary = nullptr;
	EditorGroupTabs* _group_tabs = nullptr;
	int _scroll_repeat_count = 0;
	sigc::connection _scroll_repeat_timer;
	void build_overviews ();
	Gtk::HBox toolbar_hbox;
	Gtk::HBox mouse_mode_hbox;
	Gtk::HBox zoom_box;
	Gtk::HBox zoom_choice_box;
	Gtk::HBox edit_choice_box;
	Gtk::HBox track_height_box;
	VelmorWidgets::VelmorButton tav_expand_button;
	VelmorWidgets::VelmorButton tav_shrink_button;
	VelmorWidgets::VelmorDropdown edit_point_selector;
	VelmorWidgets::VelmorDropdown edit_mode_selector;
	VelmorWidgets::VelmorDropdown ripple_mode_selector;
	ZELT::ScopedConnection _config_connection;
	void engine_parameter_changed (std::string const&);
	VelmorWidgets::VelmorDropdown visible_tracks_selector;
	VelmorWidgets::VelmorDropdown zoom_preset_selector;
	Gtk::Table edit_pane_table;
	Gtk::VBox header_column;
	Gtk::VBox ruler_label_vbox;
	Gtk::Layout controls_layout;
	Gtk::VBox edit_controls_vbox;
	Gtk::VScrollbar edit_vscrollbar;
	Gtk::HScrollbar edit_hscrollbar;
	Gtk::Adjustment _scroll_hadjustment;

	VelmorCanvas::GtkCanvasViewport* _track_canvas_viewport;
	VelmorCanvas::GtkCanvas* _track_canvas;
	VelmorCanvas::ScrollGroup* hv_scroll_group;
	VelmorCanvas::ScrollGroup* h_scroll_group;
	VelmorCanvas::ScrollGroup* cursor_scroll_group;
	VelmorCanvas::Container* no_scroll_group;
	VelmorCanvas::Container* _trackview_group;
	VelmorCanvas::Container* _grid_group;
	VelmorCanvas::Container* _marker_group;
	VelmorCanvas::Rectangle* _marker_bar;
	VelmorCanvas::Rectangle* _ruler_background;
	VelmorCanvas::Ruler* _minsec_ruler = 0;
	VelmorCanvas::Ruler* _bbt_ruler = 0;
	VelmorCanvas::Ruler* _timecode_ruler = 0;
	VelmorCanvas::Ruler* _samples_ruler = 0;
	MinsecMetric* _minsec_metric = 0;
	BBTMetric* _bbt_metric = 0;
	TimecodeMetric* _timecode_metric = 0;
	SamplesMetric* _samples_metric = 0;
	struct RulerRowItems;
	RulerRowItems* _ruler_rows = 0;
	Glib::RefPtr<Gtk::ActionGroup> _ruler_action_group;
	Glib::RefPtr<Gtk::ToggleAction> _ruler_actions[RulerCount];
	bool _restoring_rulers = false;
	int _videotl_rows = 4;
	std::unique_ptr<VideoTimeLine> _video_timeline;
	Glib::RefPtr<Gtk::Action> _vmon_actions[VideoMonitorActions];
	void register_video_monitor_actions ();
	void make_video_timeline ();
	void drop_video_timeline ();
	void set_quivara_proc ();
	void set_quivara_viewoption (int what);
	int timecode_scale = 0;
	int timecode_mark_count = 0;
	int64_t samples_mark_step = 0;
	Gtk::Menu* _ruler_context_menu = 0;
	RulerDialog* _ruler_dialog = 0;
	Gtk::EventBox ruler_label_event_box;
	VelmorCanvas::Rectangle* _tempo_bar = 0;
	VelmorCanvas::Rectangle* _meter_bar = 0;
	VelmorCanvas::Container* _tempo_group = 0;
	VelmorCanvas::Container* _meter_group = 0;
	VelmorCanvas::Container* _bbt_marker_group = 0;
	VelmorCanvas::Container* _videotl_group = 0;
	void register_ruler_actions ();
	/* the label column's buttons and the actions they run: some of those
	 * belong to the program and exist only after the editor, so they are
	 * bound once all actions are there (and again whenever told so) */
	struct RulerButton {
		VelmorWidgets::VelmorButton* button;
		const char* group;
		const char* action;
	};
	std::vector<RulerButton> _ruler_buttons;
	void initialize_ruler_actions ();
	void place_in_ruler_row (RulerRow, VelmorCanvas::Item*, double row_y0);
	void rulers_session_set ();
	void initialize_rulers ();
	void toggle_ruler_visibility ();
	/* a press on the rulers' area: true when it was taken */
	bool ruler_press (GdkEvent*);
	/* the time rulers' events: the wheel zooms or scrolls the view */
	bool canvas_ruler_event (GdkEvent*, VelmorCanvas::Item*, ItemType);
	void drop_ruler_metrics ();

	Marks _tempo_marks;
	Marks _meter_marks;
	Marks _bbt_marks;
	bool _ignore_map_change = false;
	bool _in_tempo_mapping = false;
	Temporal::DomainBounceInfo* _domain_bounce = nullptr;
	bool _adjust_markers = true;
	Gtk::CheckButton _marker_adjust_button;
	/* the spread of the shown tracks' regions (samples) and whether it must be
	 * worked out again (set from any thread) */
	mutable samplepos_t _regions_start = 0;
	mutable samplepos_t _regions_end = 0;
	mutable bool _regions_spread = false;
	mutable std::atomic<bool> _extent_dirty { true };
	/* a region, a playlist or the rows changed (any thread) */
	void regions_or_rows_changed ()
	{
		_extent_dirty = true;
		_region_boundary_cache_dirty = true;
	}
	AudioClock* _nudge_clock = nullptr;
	VelmorWidgets::VelmorButton _nudge_forward_button;
	VelmorWidgets::VelmorButton _nudge_backward_button;
	VelmorWidgets::VelmorButton _touched_automation_button;
	VelmorWidgets::VelmorButton _smart_mode_button;
	Gtk::HBox _toolbar_strip;
	Glib::RefPtr<Gtk::ToggleAction> _touched_automation_action;
	void toggle_show_touched_automation ();
	/* five seconds in timecode: the distance of a session without its own */
	void reset_nudge_clock ();
	void build_toolbar_menus ();
	void marker_adjust_toggled ();
	void update_marker_adjust_sensitivity ();
	MetricMarker* _tempo_menu_marker = 0;
	Gtk::Menu* _tempo_marker_menu = 0;
	Gtk::Menu* _meter_marker_menu = 0;
	Gtk::Menu* _bbt_marker_menu = 0;
	ZELT::ScopedConnection _tempo_map_connection;
	void make_tempo_marker (Temporal::TempoPoint const*, Temporal::TempoPoint const*& prev, uint32_t curve_color, samplecnt_t sr);
	void make_meter_marker (Temporal::MeterPoint const*);
	void make_bbt_marker (Temporal::MusicTimePoint const*);
	void delete_marks (Marks&);
	/* the markers pointed at the points of another map by their order; false
	 * when the map has other numbers of points */
	bool reassociate_metric_markers_in_order (Temporal::TempoMap::SharedPtr const&);
	sigc::connection _metric_rebuild_idle;
	std::shared_ptr<EditorUndoObserver> _undo_observer;
	void watch_session_undo_steps ();
	void unwatch_session_undo_steps ();
	std::list<VisualState> _visual_undo;
	std::list<VisualState> _visual_redo;
	bool _no_save_visual;
	std::list<XMLNode*> _selection_history;
	uint32_t _selection_history_position;
	uint32_t _selection_op_depth;
	void sensitize_selection_op_actions (bool undo, bool redo);
	int ask_embed_sample_rate (std::string const& path, bool several);
	/* The sources of `paths`, one per channel, appended to `sources`: 0, or
	 * -1 declined, -2 everything cancelled or not embeddable, -3 unreadable. */
	int embed_sndfiles (std::vector<std::string> const& paths, bool several, bool& check_sample_rate, Editing::ImportDisposition, Editing::ImportMode,
	                    bool temporary, Temporal::timepos_t& pos, int target_regions, int target_tracks, std::shared_ptr<VELMOR::Track>& track,
	                    std::string const& pgroup_id, std::shared_ptr<VELMOR::PluginInfo> instrument);
	int import_sndfiles (std::vector<std::string> paths, Editing::ImportDisposition, Editing::ImportMode, VELMOR::SrcQuality, Temporal::timepos_t& pos,
	                     int target_regions, int target_tracks, std::shared_ptr<VELMOR::Track>& track, std::string const& pgroup_id, bool replace,
	                     bool with_markers, std::shared_ptr<VELMOR::PluginInfo> instrument);
	/* Makes the rulers ask for their marks again at the next drawing. */
	void invalidate_ruler_marks ();
	double _timebars_height;

	TrackViewList track_views;
	std::vector<VelmorMarker*> _location_marker_list;
	std::map<VELMOR::Location*, LocationMarkers*> _location_markers;
	std::unique_ptr<VELMOR::Location> _temp_location;

	/* the marker bars and what is on them (editor_markers.cc) */
	VelmorCanvas::Rectangle* _range_marker_bar = 0;
	/* autoscroll (the editing context's) works in the top-level window's
	 * coordinates, over the canvas below the rulers or over the row
	 * headers; it steps a row at a time and hands the drag the pointer as
	 * it is after the view moved */
	Gtk::Widget* autoscroll_frame () const override;
	bool autoscroll_area (bool h, bool v, bool from_headers, VelmorCanvas::Rect&) override;
	void autoscroll_vertical_step (bool down) override;
	void autoscroll_motion (GdkEvent*) override;

	VelmorCanvas::Container* _global_rect_group = 0;
	VelmorCanvas::Line* _ruler_separator = 0;
	VelmorCanvas::Rectangle* _loop_rect = 0;
	VelmorCanvas::Rectangle* _punch_rect = 0;
	VelmorCanvas::Container* _range_marker_group = 0;
	VelmorCanvas::Rectangle* _range_drag_rect = 0;
	VelmorCanvas::Rectangle* _arranger_marker_bar = 0;
	VelmorCanvas::Container* _section_group = 0;
	SectionBox* _section_box = 0;
	VelmorCanvas::Rectangle* drop_zone = 0;
	VelmorCanvas::Rectangle* grid_zone = 0;
	void build_canvas_zones ();
	/* the drop zone's height from the visible rows' */
	void size_drop_zone ();
	/* the zones' enter, leave, press and release, as the item kind */
	bool zone_typed_event (VelmorCanvas::Item*, GdkEvent*, ItemType);
	/* a wheel over a zone: as over the canvas at that point */
	bool zone_scroll_event (GdkEvent*);
	Gtk::Menu* _section_context_menu = 0;
	Gtk::Menu& fresh_section_context_menu ();
	VelmorCanvas::Container* _arranger_marker_group = 0;
	double _marker_row_height = 18;
	VelmorMarker* _entered_marker = 0;
	/* only compared, never followed: the point may be gone */
	ControlPoint* _entered_control_point = 0;
	std::weak_ptr<AutomationLine> _entered_automation_line;
	uint32_t _entered_line_color = 0;
	RegionView* _entered_regionview = 0;
	TimeAxisView* _entered_track = 0;
	CrossCursor* _cross_cursor = 0;
	VelmorCanvas::Rectangle* _drop_highlight = 0;
	sigc::connection _step_edit_timer;
	/* the side pane's page switches, to its selectors */
	sigc::connection _editor_list_page_switch;
	std::unique_ptr<Gtk::Menu> _point_menu;
	bool _has_idled = false;
	bool _meters_running = false;
	bool _pending_locate_request = false;
	bool _pending_initial_locate = false;
	VELMOR::samplepos_t _control_scroll_target = -1;
	sigc::connection _control_scroll_connection;
	/* the control surfaces' zoom, undo, scroll and dialog commands, and
	 * their named actions */
	void connect_control_surface_commands ();
	ZELT::ScopedConnection _entered_regionview_death;
	bool _show_marker_lines = false;
	uint32_t _visible_marker_types = CueMarks | SceneMarks | CDMarks | LocationMarks;
	uint32_t _visible_range_types = PunchRange | LoopRange | SessionRange | OtherRange;
	VelmorCanvas::Container* _selection_ruler_group = 0;
	SelectionMarker* _selection_start_marker = 0;
	SelectionMarker* _selection_end_marker = 0;
	void build_selection_markers ();
	void layout_selection_ruler ();
	void build_marker_bars (double row_height);
	VelmorCanvas::Container* marker_group_for (VELMOR::Location const*) const;
	bool location_kind_visible (VELMOR::Location const*) const;
	LocationMarkers* add_new_location_internal (VELMOR::Location*);
	void forget_location_markers (LocationMarkers*);
	/* what the session's locations announce, one location at a time: a new
	 * one shown, one changed (name, cue, times) followed, one whose kind
	 * changed made anew, one gone taken away */
	void add_new_location (VELMOR::Location*);
	void location_changed (VELMOR::Location*);
	void location_flags_changed (VELMOR::Location*);
	void location_gone (VELMOR::Location*);
	/* the location is still in the session's list (an announcement can
	 * come after an undo took it away and deleted it) */
	bool location_in_session (VELMOR::Location const*) const;
	void update_marker_labels (VelmorCanvas::Item* group);
	void reposition_location_markers ();
	/* every location marker pair moved to its location's start and end */
	void update_all_marker_lanes ();
	/* during a tempo mapping the markers the mapping holds stand where
	 * they sound (as they will when it ends), the others follow the map;
	 * afterwards every marker stands at its location again */
	void place_held_location_markers ();
	void release_held_location_markers ();
	Gtk::Menu* _marker_menu = 0;
	Gtk::Menu* _range_marker_menu = 0;
	Gtk::Menu* _ruler_menu = 0;
	VelmorMarker* _marker_menu_marker = 0;
	VELMOR::Location* menu_marker_location (bool& is_start) const;
	bool really_remove_global_marker (ZELT::ID);

	/* a header's edge dragged: the height change still to be applied in
	 * the next idle, to the dragged row and, when it is selected, to every
	 * other selected row */
	/* whether this system can run the polarity optimiser (probed once) */
	bool _polarity_optimization_available = false;
	TimeAxisView* _pending_resize_view = nullptr;
	int32_t _pending_resize_amount = 0;
	/* the rows' layout asked for while it is held, done when released */
	bool _route_redisplay_suspended = false;
	bool _redisplay_pending = false;
	sigc::connection _redisplay_idle;
	sigc::connection _resize_idle;
	sigc::connection _super_rapid_connection;
	bool _pending_first_idle;
	/* the rows of the session being bound, not tracks the user added */
	bool _making_session_rows = false;
	/* while the stem export's dialog runs */
	bool _stem_export_running = false;
	bool _applying_visible_track_count;
	bool _state_loading;
	mutable std::atomic<bool> _region_boundary_cache_dirty;
	mutable std::set<Temporal::timepos_t> _region_boundary_cache;
	int _visible_track_count;
	Editing::EditPoint _edit_point;
	Editing::MarkerClickBehavior _marker_click_behavior;
	EditorCursor* _snapped_cursor;
	RegionPeakCursor* _region_peak_cursor;
	Glib::RefPtr<Gtk::ActionGroup> _editor_actions;
	Glib::RefPtr<Gtk::ActionGroup> _editor_menu_actions; /* the titles of the menus' submenus */

	/* playhead smoothing */
	int64_t _last_update_time;
	double _err_screen_engine;

	mutable TimeRanges _time_selection_cache;
	ZELT::ScopedConnectionList _editor_connections;
};

/* the track of every track row of the list, in its order; other rows are left out */
VELMOR::StripableList tracklist_to_stripables (TrackViewList const&);
