#pragma once

/* The editor as other windows, the global actions and the editor's own
 * rows see it: the commands that move the playhead, make marks and ranges,
 * select, nudge and export, and what a row asks of the editor that shows
 * it. There is one editor; `PublicEditor::instance ()` is it (null before
 * it is made). */

#include <atomic>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtkmm/action.h>
#include <gtkmm/actiongroup.h>
#include <sigc++/signal.h>

#include "velmor/session/location.h"
#include "velmor/session/session_handle.h"
#include "velmor/mixer/core_selection.h"
#include "velmor/mixer/stripable.h"
#include "velmor/util/types.h"
#include "zelt/properties.h"

#include "editing/context/editing.h"
#include "editing/context/editing_context.h"
#include "editing/context/track_view_list.h"

namespace Gtk {
class Widget;
class Window;
}

namespace VELMOR {
class PluginInfo;
class Playlist;
class Track;
}

namespace VelmorCanvas {
class Container;
class Item;
}

class MixerStrip;
class RegionSelection;
class RegionView;
class RouteTimeAxisView;
class RouteUI;
class Selectable;
class TempoCurve;
class TimeAxisView;
class VelmorMarker;

namespace VELMOR {
class Region;
class Route;
}

/* The interface the rest of the program includes instead of the editor. */
class PublicEditor : public EditingContext
{
public:
	typedef std::list<std::pair<VELMOR::samplepos_t, VELMOR::samplepos_t>> TimeRanges;

	PublicEditor ();
	virtual ~PublicEditor ();

	static PublicEditor* _instance;
	static PublicEditor* instance () { return _instance; }

	/* layout constants of the editor's windows and containers */
	static const int window_border_width = 12;
	static const int container_border_width = 12;
	static const int vertical_spacing = 6;
	static const int horizontal_spacing = 6;

	/* the position the editor moved the playhead to by itself (a control
	 * surface scrolling it); the transport clocks follow */
	sigc::signal<void, VELMOR::samplepos_t> UpdateTransportClocks;

	/* the region actions by name, and the editor's groups of menu titles
	 * and region actions (filled when the editor registers its actions) */
	std::map<std::string, Glib::RefPtr<Gtk::Action>> region_action_map;
	Glib::RefPtr<Gtk::ActionGroup> editor_menu_actions;
	Glib::RefPtr<Gtk::ActionGroup> region_actions;

	/* A mapper's step for switching playlists across tracks: the track of
	 * `controls` takes the playlist that matches `playlist` and records its
	 * own undo step. */
	void mapped_select_playlist_matching (RouteUI& controls, std::weak_ptr<VELMOR::Playlist> playlist);
	/* the data type of the regions being dragged out of a region list: 0
	 * audio, 1 MIDI, 2 none (no list drag under way) */
	static int zeltid_dragged_dt;

	/* Ends what is going on: the selection and a range play. */
	virtual void escape () = 0;

	virtual void transition_to_rolling (bool forward) = 0;
	virtual void play_solo_selection (bool restart) = 0;
	virtual void play_selection () = 0;
	virtual void play_with_preroll () = 0;
	/* after an edit at the sample, the playhead parked the pre-roll before it */
	virtual void maybe_locate_with_edit_preroll (VELMOR::samplepos_t) = 0;
	/* new regions of the clicked time range for the region lists, then no selection */
	virtual void new_region_from_selection () = 0;
	virtual void separate_region_from_selection () = 0;
	virtual void rec_with_preroll () = 0;
	virtual void rec_with_count_in () = 0;

	virtual void goto_nth_marker (int n) = 0;
	virtual void jump_to_loop_marker (bool start) = 0;
	virtual void jump_forward_to_mark_flagged (VELMOR::Location::Flags whitelist, VELMOR::Location::Flags blacklist, VELMOR::Location::Flags equalist) = 0;
	virtual void jump_backward_to_mark_flagged (VELMOR::Location::Flags whitelist, VELMOR::Location::Flags blacklist, VELMOR::Location::Flags equalist) = 0;
	void jump_forward_to_mark () { jump_forward_to_mark_flagged (VELMOR::Location::Flags (0), VELMOR::Location::Flags (0), VELMOR::Location::Flags (0)); }
	void jump_backward_to_mark () { jump_backward_to_mark_flagged (VELMOR::Location::Flags (0), VELMOR::Location::Flags (0), VELMOR::Location::Flags (0)); }

	virtual void add_location_from_playhead_cursor () = 0;
	virtual void remove_location_at_playhead_cursor () = 0;
	virtual void toggle_location_at_playhead_cursor () = 0;
	virtual void add_section_from_playhead () = 0;
	virtual void add_bbt_marker_at_playhead_cursor () = 0;
	virtual void set_session_start_from_playhead () = 0;
	virtual void set_session_end_from_playhead () = 0;

	virtual void nudge_forward (bool next, bool force_playhead) = 0;
	virtual void nudge_backward (bool next, bool force_playhead) = 0;
	virtual void playhead_forward_to_grid () = 0;
	virtual void playhead_backward_to_grid () = 0;

	virtual void keyboard_selection_begin (Editing::EditIgnoreOption) = 0;
	virtual void keyboard_selection_finish (bool add, Editing::EditIgnoreOption) = 0;
	virtual void set_punch_start_from_edit_point () = 0;
	virtual void set_punch_end_from_edit_point () = 0;
	virtual void set_loop_start_from_edit_point () = 0;
	virtual void set_loop_end_from_edit_point () = 0;

	virtual void select_all_visible_lanes () = 0;
	virtual void select_all_tracks () = 0;
	virtual void deselect_all () = 0;
	virtual void invert_selection () = 0;

	virtual void external_audio_dialog () = 0;
	/* Copies the files into the session and places them as the disposition
	 * and mode say, at the position (the largest audio-time position: each
	 * file at its own time); the position is advanced past what was laid end
	 * to end. With the tempo-map disposition SMFTempoUse the first MIDI file
	 * holding tempo data sets the session's tempo map at the position. */
	virtual void do_import (std::vector<std::string> paths, Editing::ImportDisposition, Editing::ImportMode, VELMOR::SrcQuality,
	                        VELMOR::MidiTrackNameSource, VELMOR::MidiTempoMapDisposition, Temporal::timepos_t& pos,
	                        std::shared_ptr<VELMOR::PluginInfo> instrument = std::shared_ptr<VELMOR::PluginInfo> (),
	                        std::shared_ptr<VELMOR::Track> track = std::shared_ptr<VELMOR::Track> (), bool with_markers = false) = 0;
	virtual void stem_export () = 0;
	virtual void quick_export () = 0;
	virtual void surround_export () = 0;
	/* The loudness assistant on the master bus: over the time selection when
	 * `range_selection` is set and there is one, else over the session. */
	virtual void loudness_assistant (bool range_selection) = 0;
	virtual void export_audio () = 0;
	/* A new tempo or time signature at the position, asked for in its
	 * dialog (as a click with the tempo tool does). */
	virtual void mouse_add_new_tempo_event (Temporal::timepos_t pos) = 0;
	virtual void mouse_add_new_meter_event (Temporal::timepos_t pos) = 0;
	/* The dialog of a tempo or time signature of the map; a change made
	 * there is one undo step. */
	virtual void edit_tempo_section (Temporal::TempoPoint const&) = 0;
	virtual void edit_meter_section (Temporal::MeterPoint const&) = 0;
	/* The tempo range the tempo curves span: the map's highest and lowest
	 * tempo, widened to at least 40 to 200 notes per minute. */
	virtual void set_tempo_curve_range (double& max, double& min) const = 0;
	virtual void cleanup_regions () = 0;
	virtual void prepare_for_cleanup () = 0;
	virtual void finish_cleanup () = 0;

	/* The selected stripables (tracks first, in presentation order) and the
	 * selected time ranges. */
	virtual VELMOR::StripableList selected_stripables () const = 0;
	virtual TimeRanges const& time_selection () const = 0;
	/* From the earliest start to the latest end of the selected regions,
	 * else of the time selection; false when neither gives a usable span. */
	virtual bool get_selection_extents (Temporal::timepos_t& start, Temporal::timepos_t& end) const = 0;

	/* ---- start-up, regions and selection */

	/* true after the editor's first idle step on its session */
	virtual bool first_idle_done () const = 0;
	virtual void first_idle () = 0;
	virtual VELMOR::samplepos_t playhead_cursor_sample () const = 0;
	virtual void consider_auditioning (std::shared_ptr<VELMOR::Region>) = 0;
	virtual void reverse_region () = 0;
	virtual void normalize_region () = 0;
	virtual void pitch_shift_region () = 0;
	virtual void set_selection (std::list<Selectable*>, VELMOR::SelectionOperation) = 0;
	virtual std::shared_ptr<VELMOR::Stripable> current_mixer_stripable () const = 0;
	virtual bool extend_selection_to_track (TimeAxisView& row) = 0;

	/* ---- marks, loop and punch */
	virtual void add_location_mark_with_flag (Temporal::timepos_t const&, VELMOR::Location::Flags, int32_t cue) = 0;
	void add_location_mark (Temporal::timepos_t const& where, VELMOR::Location::Flags flags, int32_t cue) { add_location_mark_with_flag (where, flags, cue); }
	virtual void remove_tracks () = 0;
	virtual void set_loop_range (Temporal::timepos_t const& start, Temporal::timepos_t const& end, std::string const& cmd) = 0;
	virtual void set_punch_range (Temporal::timepos_t const& start, Temporal::timepos_t const& end, std::string const& cmd) = 0;

	/* ---- import and export */
	/* The audio files used where they are, not copied into the session,
	 * placed as `do_import` places them; `temporary`: the new tracks are
	 * only for now. */
	virtual void do_embed (std::vector<std::string> paths, Editing::ImportDisposition, Editing::ImportMode, bool temporary, Temporal::timepos_t& pos,
	                       std::shared_ptr<VELMOR::PluginInfo> instrument = std::shared_ptr<VELMOR::PluginInfo> (),
	                       std::shared_ptr<VELMOR::Track> track = std::shared_ptr<VELMOR::Track> ()) = 0;
	virtual void export_selection () = 0;
	virtual void export_range () = 0;

	/* ---- playlists and the route mappings */
	/* the caller opens and commits the undo step */
	virtual void clear_playlist (std::shared_ptr<VELMOR::Playlist>) = 0;
	/* the playlists of the track and of the tracks of its group that
	 * share selection emptied, as one undo step */
	virtual void clear_grouped_playlists (RouteUI*) = 0;
	virtual void mapover_grouped_routes (sigc::slot<void, RouteUI&> sl, RouteUI* basis, ZELT::PropertyID) const = 0;
	virtual void mapover_armed_routes (sigc::slot<void, RouteUI&> sl) const = 0;
	virtual void mapover_selected_routes (sigc::slot<void, RouteUI&> sl) const = 0;
	virtual void mapover_all_routes (sigc::slot<void, RouteUI&> sl) const = 0;
	virtual void new_playlists_for_all_tracks (bool copy) = 0;
	/* a new (or copied) playlist, asked for by name, for the track and its group */
	virtual void new_playlists_for_grouped_tracks (RouteUI*, bool copy) = 0;
	virtual void new_playlists_for_selected_tracks (bool copy) = 0;
	virtual void new_playlists_for_armed_tracks (bool copy) = 0;

	/* ---- rows, visibility and meters */
	virtual void set_selected_mixer_strip (TimeAxisView&) = 0;
	/* the row shown again (and with `scroll_to_it` brought into view) */
	virtual void show_track_in_display (TimeAxisView*, bool scroll_to_it = false) = 0;
	/* cue markers trigger their cues, or no longer (bit 0 of "cue-behavior") */
	virtual void toggle_cue_behavior () = 0;
	virtual double visible_canvas_height () const = 0;
	virtual void fit_selection () = 0;
	virtual void remove_last_capture () = 0;
	/* the program's window given to editing, or back */
	virtual void maximise_editing_space () = 0;
	virtual void restore_editing_space () = 0;
	/* the tooltips and the flat look of the editor's own controls, given
	 * once the program's windows are built */
	virtual void setup_tooltips () = 0;
	/* the row meters run or stop as "show-track-meters" says */
	virtual void toggle_meter_updating () = 0;

	/* ---- editing and lookups */
	virtual void split_regions_at (Temporal::timepos_t const&, RegionSelection const&) = 0;
	virtual void split_region_at_points (std::shared_ptr<VELMOR::Region>, std::vector<VELMOR::samplepos_t>&, bool ask_first, bool select_pieces) = 0;
	/* calls the slot once for each row, in the rows' order */
	virtual void foreach_time_axis_view (sigc::slot<void, TimeAxisView&>) = 0;
	/* the first view of the region, or null */
	virtual RegionView* regionview_from_region (std::shared_ptr<VELMOR::Region>) const = 0;
	/* the row of the route, or null */
	virtual RouteTimeAxisView* rtav_from_route (std::shared_ptr<VELMOR::Route>) const = 0;
	/* a locate asked for by a playhead drag not yet seen by the playhead */
	virtual bool pending_locate_request () const = 0;
	/* the editor's mixer strip, or null */
	virtual MixerStrip* get_current_mixer_strip () const = 0;
	/* runs the action of that group and name; an unknown one is reported
	 * on the standard error stream */
	virtual void access_action (std::string const& group, std::string const& name) = 0;
	virtual void set_toggleaction (std::string const& group, std::string const& name, bool state) = 0;
	/* the pointer in canvas coordinates */
	virtual void get_pointer_position (double& x, double& y) const = 0;
	virtual std::pair<Temporal::timepos_t, Temporal::timepos_t> session_gui_extents (bool with_slack = true) const = 0;
	/* adds the region views touching the span from `where` on (every row when `rows` is empty) */
	virtual void get_regions_after (RegionSelection&, Temporal::timepos_t const& where, TrackViewList const& rows) const = 0;
	virtual void build_region_boundary_cache () const = 0;
	/* the row under the mouse (null for none) */
	virtual void set_entered_track (TimeAxisView*) = 0;
	/* the action script of a slot, or one by its name with its argument */
	virtual void trigger_script (int slot) = 0;
	virtual bool trigger_script_by_name (std::string const& name, std::string const& argument = std::string ()) = 0;
	/* while set, a change of the track selection does not scroll the
	 * selected row into view */
	virtual void selection_change_without_scroll (bool) = 0;
	/* true while the editor sets the track selection in bulk (all tracks,
	 * all shown rows): views following the selection do not scroll to it */
	virtual bool selection_change_without_scroll () const = 0;
	/* the keyboard to the primary clock */
	virtual void focus_on_clock () = 0;

	/* ---- what the rows ask of the editor */

	/* the canvas group the rows draw in */
	virtual VelmorCanvas::Container* get_trackview_group () const = 0;
	/* the canvas group that scrolls with the timeline over the whole canvas
	 * (the playhead's, the markers' lines) */
	virtual VelmorCanvas::Container* get_cursor_scroll_group () const = 0;
	/* events of a marker's items: presses select, move and locate, the
	 * context click opens its menu */
	virtual bool canvas_marker_event (GdkEvent*, VelmorCanvas::Item*, VelmorMarker*) = 0;
	/* events of a tempo curve (`item` its drawn curve): a press with the
	 * primary modifier changes the tempo of its section or, as a click,
	 * adds one there; a plain press moves the playhead; the context click
	 * opens the tempo bar's menu */
	virtual bool canvas_tempo_curve_event (GdkEvent*, VelmorCanvas::Item*, TempoCurve*) = 0;
	virtual TrackViewList const& get_track_views () const = 0;
	virtual void override_visible_track_count () = 0;
	virtual void set_visible_track_count (int) = 0;
	virtual void queue_redisplay_track_views () = 0;
	virtual void set_selected_track (TimeAxisView&, VELMOR::SelectionOperation, bool no_remove = false) = 0;
	/* dragging a track header up or down reorders the selected tracks */
	virtual void start_track_drag (TimeAxisView&, int, Gtk::Widget&, bool) {}
	virtual void mid_track_drag (GdkEventMotion*, Gtk::Widget&) {}
	virtual void end_track_drag () {}
	virtual bool track_dragging () const { return false; }
	virtual void ensure_time_axis_view_is_visible (TimeAxisView const&, bool at_top) = 0;
	virtual void scroll_tracks_down_line () = 0;
	virtual void scroll_tracks_up_line () = 0;
	virtual bool scroll_down_one_track (bool skip_child_views = false) = 0;
	virtual bool scroll_up_one_track (bool skip_child_views = false) = 0;
	virtual void select_topmost_track () = 0;
	virtual bool canvas_scroll_event (GdkEventScroll*, bool from_canvas) = 0;
	virtual void add_to_idle_resize (TimeAxisView*, int32_t delta) = 0;
	virtual bool canvas_stream_view_event (GdkEvent*, VelmorCanvas::Item*, RouteTimeAxisView*) = 0;
	/* events on the edge handles of a row's time-selection range `range`:
	 * a press there moves that edge of that range */
	virtual bool canvas_selection_start_trim_event (GdkEvent*, VelmorCanvas::Item* handle, TimeAxisView*, uint32_t range) = 0;
	virtual bool canvas_selection_end_trim_event (GdkEvent*, VelmorCanvas::Item* handle, TimeAxisView*, uint32_t range) = 0;
	virtual void hide_track_in_display (TimeAxisView*, bool apply_to_selection = false) = 0;
	/* whether edits close the gaps they leave (the ripple edit mode) */
	/* whether touching a control shows its automation lane on its row */
	virtual bool show_touched_automation () const { return false; }
	virtual bool should_ripple () const = 0;
	/* where a repeated paste of that count goes, measured from `pos` */
	virtual Temporal::timecnt_t get_paste_offset (Temporal::timepos_t const& pos, unsigned count, Temporal::timecnt_t const& duration) const = 0;
	/* the widget that holds the whole editor (toolbar, rulers, rows) */
	virtual Gtk::Widget& contents () = 0;

	/* adds the region views at `where` on `rows` (every row when empty) */
	virtual void get_regions_at (RegionSelection&, Temporal::timepos_t const& where, TrackViewList const& rows) const = 0;
	/* the region views an edit of `rv` also applies to under the group
	 * property `prop`: the equivalent regions on the other tracks of its
	 * route group when the group shares that property, then `rv` itself */
	virtual void get_equivalent_regions (RegionView* rv, std::vector<RegionView*>&, ZELT::PropertyID prop) const = 0;

	/* Track-list redisplay: suspended while any caller holds a suspension. */
	void enter_track_list_suspension ();
	void leave_track_list_suspension ();
	bool track_list_suspended () const { return _suspend_route_redisplay_counter.load () > 0; }

	/* holds the editor's track-list redisplay suspended while it lives (no
	 * editor: nothing to hold), so that a batch of route changes is laid out
	 * once, on every way out of the scope */
	class TrackListSuspension
	{
	public:
		TrackListSuspension ()
			: _editor (PublicEditor::instance ())
		{
			if (_editor) {
				_editor->enter_track_list_suspension ();
			}
		}
		~TrackListSuspension ()
		{
			if (_editor) {
				_editor->leave_track_list_suspension ();
			}
		}
		TrackListSuspension (TrackListSuspension const&) = delete;
		TrackListSuspension& operator= (TrackListSuspension const&) = delete;

	private:
		PublicEditor* _editor;
	};

	/* true while the rows of a session that goes are deleted: what they
	 * keep in the GUI state stays for the session's next opening */
	bool dropping_session_views () const { return _dropping_session_views; }

protected:
	virtual void suspend_route_redisplay () {}
	virtual void resume_route_redisplay () {}
	bool _dropping_session_views = false;

private:
	std::atomic<int> _suspend_route_redisplay_counter;
};
