#pragma once

/* The editing context of the clip editors (the piano roll, the audio clip
 * editor): one clip at a time on a canvas of their own, with their own
 * rulers, zoom, mouse modes (held to Draw and Content) and their own undo
 * history, which leaves the session's untouched. The clip is a region of a
 * track, or the clip of a cue slot (a trigger of a track's trigger box).
 *
 * The toolbar holds the two mouse-mode buttons, the snap box and the zoom
 * controls; with transport controls (the piano-roll window) the play, loop
 * and solo buttons act on the session's transport and the clip's track;
 * without them (the cue page) the play button launches the slot.
 *
 * Every time conversion and canvas event runs in the context's tempo-map
 * scope. GUI thread only. */

#include <atomic>
#include <memory>
#include <string>

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrollbar.h>

#include "zelt/history_owner.h"
#include "zelt/signals.h"
#include "zelt/xml.h"

#include "canvas/canvas.h"

#include "widgets/misc_widgets.h"
#include "widgets/velmor_button.h"
#include "widgets/velmor_dropdown.h"

#include "velmor/cues/trigger_reference.h"

#include "editing/context/editing_context.h"

namespace VELMOR {
class Region;
class Track;
}

struct RegionUISettings;

namespace VelmorCanvas {
class Container;
class Line;
class Rectangle;
class Ruler;
class ScrollGroup;
class Text;
}

// Not made on its own: the piano roll and the audio clip editor derive from
// it. GUI thread only; its undo history is its own and is dropped with the
// editor.
class CueEditor : public EditingContext, public ZELT::HistoryOwner
{
public:
	CueEditor (std::string const& name, bool with_transport_controls);
	~CueEditor () override;

	/* the outermost widget, to pack */
	virtual Gtk::Widget& contents () { return _contents; }

	/* ---- the own undo history */
	ZELT::HistoryOwner* history () const override { return const_cast<CueEditor*> (this); }
	/* the copies of the shared key sets made again (the user's keys changed) */
	virtual void bindings_changed ();
	/* rubber bands are drawn over the clip's data, below the rulers */
	VelmorCanvas::Container* get_trackview_group () const override { return _data_group; }
	NoteEditHistory note_edit_history () const override;
	void commit_reversible_command (ZELT::Command* cmd = nullptr) override;
	void undo (uint32_t n = 1) override { do_undo (n); }
	void redo (uint32_t n = 1) override { do_redo (n); }
	/* a drag in progress is aborted first */
	void do_undo (unsigned n);
	void do_redo (unsigned n);

	/* ---- what is edited */
	virtual void set_region (std::shared_ptr<VELMOR::Region>);
	virtual void set_track (std::shared_ptr<VELMOR::Track>);
	/* the "S" button: lit for the track's own solo, dimly for a solo others
	 * give it, off without a track that can solo */
	void update_solo_display ();
	/* the cue slot whose clip this editor edits (its launch button bangs it) */
	virtual void set_trigger (VELMOR::TriggerReference&);
	virtual void unset_region ();
	virtual void unset_trigger ();
	/* the bound slot's region, in its tempo map (again after the slot got another clip) */
	void show_trigger_region ();
	virtual void set_show_source (bool yn) { _show_source = yn; }
	std::shared_ptr<VELMOR::Region> region () const { return _region; }
	std::shared_ptr<VELMOR::Track> track () const { return _track; }
	VELMOR::TriggerReference trigger_reference () const { return _trigger_ref; }
	bool with_transport_controls () const { return _with_transport_controls; }

	/* ---- the saved state: a node named after the editor */
	XMLNode& get_state () const;
	int set_state (XMLNode const&, int version);

	/* ---- the toolbar's buttons (their release handlers; each returns true) */
	bool play_button_press (GdkEventButton*);
	bool loop_button_press (GdkEventButton*);
	bool solo_button_press (GdkEventButton*);
	bool bang_button_press (GdkEventButton*);
	VelmorWidgets::VelmorButton& play_button () { return _play_button; }

	/* ---- recording into the bound slot: the record button arms and
	 * disarms it, the length selector sets how long it records; the button
	 * blinks while the slot waits to record (lit steadily when strobing is
	 * off) and lights while the box records, the beats left before it
	 * records show over the canvas */
	bool rec_button_press (GdkEventButton*);
	void set_recording_length (Temporal::BBT_Offset const&);
	VelmorWidgets::VelmorButton& rec_button () { return _rec_button; }
	VelmorWidgets::VelmorDropdown& length_selector () { return _length_selector; }
	Gtk::HBox& record_box () { return _record_box; }
	/* the count-in shown over the canvas ("" while none is) */
	std::string overlay_text () const;
	/* the slot's arming, its box's record state, the count-in and the
	 * zoom that follows a recording, as they are now (the periodic refresh) */
	void poll_recording ();
	/* "%1 Bar" / "%1 Bars" */
	static std::string recording_length_label (int bars);
	VelmorWidgets::VelmorButton& loop_button () { return _loop_button; }
	VelmorWidgets::VelmorButton& solo_button () { return _solo_button; }
	/* with transport controls, play and loop light as the transport goes:
	 * play while it rolls (not while it loops when looping is a mode of
	 * its own), loop while it loops (and, as a mode, while it is stopped) */
	void map_transport_state ();
	/* the transport moved: the playhead goes there, and a view that
	 * follows it goes after it, also while the transport is stopped */
	void session_located ();

	/* ---- the canvas cursor: the mode's (none in the audio clip editor),
	 * and over an item the one its kind asks for (the boundaries' edges a
	 * left-right arrow where they are dragged) */
	virtual Gdk::Cursor* which_mode_cursor () const { return nullptr; }
	Gdk::Cursor* which_canvas_cursor (ItemType) const override;
	/* an item entered or left: its cursor, or the mode's again (not while a
	 * drag runs, which keeps the cursor it has) */
	void item_entered (ItemType);
	void item_left ();

	/* ---- what the editing context asks of every editor */
	void mouse_mode_chosen (Editing::MouseMode) override;
	bool internal_editing () const override { return true; }
	VelmorCanvas::GtkCanvas* get_canvas () const override { return _canvas; }
	VelmorCanvas::GtkCanvasViewport* get_canvas_viewport () const override { return _canvas_viewport; }
	double get_y_origin () const override { return 0; }
	void redisplay_grid (bool) override { update_grid (); }
	/* a canvas not on the screen (it, or a widget or window holding it, not
	 * mapped) draws nothing: a zoom or scroll queued meanwhile does not wait
	 * for it to draw */
	bool canvas_renders () const override;
	samplecnt_t current_page_samples () const override;
	void set_samples_per_pixel (samplecnt_t) override;
	void visual_changer (VisualChange const&) override;
	/* the clip (its source with show-source), or the first 32 beats when
	 * there is none or it has no length; zooming out stops at twice that */
	std::pair<Temporal::timepos_t, Temporal::timepos_t> get_context_extent () const;
	std::pair<Temporal::timepos_t, Temporal::timepos_t> max_zoom_extent () const override;
	Temporal::timepos_t _get_preferred_edit_position (Editing::EditIgnoreOption, bool from_context_menu, bool from_outside_canvas) override;
	void snap_to_internal (Temporal::timepos_t& first, Temporal::RoundMode direction = Temporal::RoundNearest, SnapPref pref = SnapToAny_Visual,
	                       bool ensure_snap = false) const override;
	void set_horizontal_position (double) override;
	/* the clip editors zoom about the left, the right, the centre or the
	 * mouse: a focus on the playhead is not theirs */
	void set_zoom_focus (Editing::ZoomFocus) override;
	/* where set_horizontal_position puts the view when asked for `p` */
	double reachable_horizontal_position (double p) const;
	/* how the clip is shown (grid, zoom, tools, what the subclass adds) is
	 * kept per region in the application's region settings, and the view
	 * comes back from them when the region is shown again */
	void instant_save () override;
	bool maybe_set_from_rsu (ZELT::ID const&);
	virtual void set_from_rsu (RegionUISettings&);
	virtual void set_inspector_visibility (bool) {}

	/* the height of one ruler row */
	double timebar_height () const { return _timebar_height; }

	void set_session (VELMOR::Session*) override;

	/* ---- the bars-and-beats ruler and the playhead */
	VelmorCanvas::Ruler* bbt_ruler () const { return _bbt_ruler; }
	VelmorCanvas::Line* playhead () const { return _playhead; }
	/* a click on the ruler (button 1, at its release) moves the playhead
	 * there; not while the editor shows a cue slot's clip, whose time is
	 * the slot's, not the timeline's */
	bool ruler_event (GdkEvent*);
	void ruler_locate (GdkEventButton const*);
	/* a ruler row's marks from `lower` to `upper` (samples of the canvas's
	 * time): bars, and beats where there is room, at their samples under
	 * the tempo map the clip lives in */
	void metric_get_bbt (std::vector<VelmorCanvas::Ruler::Mark>&, int64_t lower, int64_t upper, gint maxchars) override;
	/* the canvas's time of a timeline sample (the audio clip editor shows
	 * its source from the source's start) */
	virtual samplepos_t timeline_to_canvas_sample (samplepos_t s) const { return s; }

	/* ---- the clip's boundaries: the shading before its start and after
	 * its end, whose edges the user drags (ClipStartDrag, ClipEndDrag) to
	 * trim the clip. A press on a boundary starts its drag. */
	bool boundary_event (GdkEvent*, VelmorCanvas::Rectangle& boundary, bool start);
	/* where the start (or end) edge goes for the pointer at canvas x, in
	 * the coordinates of the boundary's parent: inside the source, never
	 * past the other edge (snapped where the editor snaps) */
	virtual double boundary_x (bool start, double canvas_x, GdkEvent const*) const { return canvas_x; }
	/* trims the clip's start (or end) to the edge at x (as boundary_x
	 * gives it): one step of the own history */
	virtual void trim_to_boundary (bool /*start*/, double /*x*/) {}
	/* moves the clip's contents later by `distance` (beat time): with
	 * `commit` as one step of the own history, else only on the canvas, as
	 * a preview (zero shows them where they are). Only the piano roll
	 * shifts anything (`shifts_contents`); in the others the start edge
	 * dragged past the timeline's left edge stays at the source's start. */
	virtual void shift_contents (Temporal::timepos_t const& /*distance*/, bool /*commit*/) {}
	virtual bool shifts_contents () const { return false; }
	/* the view starts at the clip's start: there is nothing left of it to
	 * scroll to */
	bool at_clip_start () const;

protected:
	void session_going_away () override;
	/* binds the region without touching the history */
	void bind_region (std::shared_ptr<VELMOR::Region>);
	/* after an edit, undo or redo: a bound slot is given the edited clip */
	void clip_edited ();
	/* the bound region was removed */
	virtual void region_going_away () { unset_region (); }
	void history_changed ();
	void build_upper_toolbar ();
	/* the editor's copies of the MIDI, Editing and Automation key sets (the
	 * user's keys with them), on its canvas; before register_actions */
	void load_bindings ();
	/* only the copies: the shared, unprefixed actions are the main editor's */
	void load_shared_bindings () override;
	/* a key pressed on the canvas, looked up in those sets (a set whose
	 * action is switched off leaves it to the next): true when one acted */
	bool activate_bindings (GdkEventKey const*);
	/* a shared set the copies come from changed: they are made again */
	void shared_bindings_changed (Zedor2ezu::Bindings*);
	sigc::connection _bindings_idle;
	void register_actions ();
	virtual Gtk::HBox* pack_mouse_mode_box ();
	virtual void pack_inner (Gtk::Box&) {}
	virtual void pack_outer (Gtk::Box&);
	void build_zoom_focus_menu ();
	/* the periodic refresh (the playhead) on the super-rapid timer */
	virtual void maybe_update ();
	std::pair<Temporal::timepos_t, Temporal::timepos_t> clip_extent (int lengths) const;

	/* Autoscroll (the editing context's) works in the canvas's own
	 * coordinates, over the canvas below the rulers (when it may scroll up
	 * or down) and right of what manage_possible_header keeps out (when it
	 * may scroll across); after a tick that scrolled the drag is held
	 * inside that area. */
	Gtk::Widget* autoscroll_frame () const override;
	bool autoscroll_area (bool h, bool v, bool from_headers, VelmorCanvas::Rect&) override;
	bool autoscroll_holds_pointer_inside () const override { return true; }
	/* what of the canvas's left is not the timeline (the piano keys) */
	virtual void manage_possible_header (VelmorCanvas::Rect&) {}
	/* the region waits for the canvas's first allocation to be zoomed */
	bool _zoom_pending = false;
	/* the ruler (in `_no_scroll_group`) and the playhead (in its own
	 * scroll group); placed by layout_ruler_and_playhead from the timeline
	 * origin and the canvas size */
	void build_ruler_and_playhead ();
	void layout_ruler_and_playhead ();
	void update_ruler ();
	/* the canvas after a zoom or scroll */
	virtual void zoom_or_scroll_changed () {}
	virtual void region_prop_change (ZELT::PropertyChange const&) {}
	virtual void trigger_prop_change (ZELT::PropertyChange const&) {}
	/* a recording into the slot starts and ends (what is captured shows
	 * as the slot's clip once it is done) */
	virtual void begin_write () {}
	virtual void end_write () {}
	/* the slot recorded more (`n` samples so far): one idle call of
	 * idle_data_captured for any number of these meanwhile */
	void data_captured (samplecnt_t n);
	/* the recording outgrows the view: the view zooms out; the subclasses
	 * draw what was captured after this. False: the idle call runs once */
	virtual bool idle_data_captured ();
	void trigger_arm_change ();
	void rec_enable_change ();
	void setup_record_blink ();
	void blink_rec_enable (bool);
	void count_in (Temporal::Beats const&);
	void set_overlay_text (std::string const&);
	void hide_overlay_text ();
	/* the extent shown in full: `zoom_fit_factor` times it across the
	 * canvas right of the keyboard, from its start; before the canvas has
	 * a size, the zoom waits for it */
	void zoom_to_show (std::pair<Temporal::timepos_t, Temporal::timepos_t> const&);
	void zoom_to_show (Temporal::timecnt_t const&);
	/* "Zoom to full clip": the clip across the whole canvas */
	void full_zoom_clicked ();
	/* the whole clip in view */
	virtual void full_zoom ();
	/* a region newly shown: as it was last shown, else whole */
	void show_region_view ();
	void initialize_region_ui_settings (RegionUISettings&);
	void add_region_ui_settings (ZELT::ID const&, RegionUISettings&);
	/* what a subclass keeps of its own in a region's settings */
	virtual void fill_region_ui_settings (RegionUISettings&) {}
	/* the region's view is set (restored or whole): its settings may be kept */
	bool _rsu_ready = false;
	bool _applying_rsu = false;
	void scrolled ();
	bool canvas_scroll_event (GdkEventScroll*);
	/* the first sample of the canvas's time that is shown: the clip's
	 * start on the timeline (0 without a region) */
	virtual samplepos_t clip_origin_sample () const;

	VelmorCanvas::GtkCanvasViewport* _canvas_viewport;
	VelmorCanvas::GtkCanvas* _canvas;
	VELMOR::TriggerReference _trigger_ref;
	std::shared_ptr<VELMOR::Region> _region;
	std::shared_ptr<VELMOR::Track> _track;
	bool _with_transport_controls;
	bool _show_source;

	VelmorWidgets::EventBoxExt _contents;
	Gtk::HBox _editor_box;
	Gtk::VBox _editor_column;
	Gtk::HScrollbar* _hscrollbar;

	VelmorCanvas::ScrollGroup* _h_scroll_group;
	VelmorCanvas::ScrollGroup* _cursor_scroll_group;
	VelmorCanvas::Container* _no_scroll_group;
	VelmorCanvas::Container* _data_group;

	Gtk::Label _record_label;
	Gtk::HBox _record_box;
	VelmorWidgets::VelmorButton _rec_button;
	VelmorWidgets::VelmorDropdown _length_selector;
	sigc::connection _rec_blink_connection;
	sigc::connection _rec_poll_connection;
	VelmorCanvas::Text* _overlay_text = nullptr;
	bool _rec_armed = false;
	int _rec_state = 0;
	/* what the slot recorded so far, and whether an idle call is queued to show it */
	samplecnt_t _captured_samples = 0;
	std::atomic<int> _capture_idle_pending {0};
	Gtk::HBox _transport_box;
	VelmorWidgets::VelmorButton _play_button;
	VelmorWidgets::VelmorButton _solo_button;
	VelmorWidgets::VelmorButton _loop_button;

	sigc::connection _update_connection;
	ZELT::ScopedConnection _history_connection;
	ZELT::ScopedConnectionList _region_connections;
	ZELT::ScopedConnectionList _trigger_connections;
	ZELT::ScopedConnectionList _track_connections;

	// The ruler's marks, asked of the editor's tempo map.
	struct BBTMetric : public VelmorCanvas::Ruler::Metric {
		explicit BBTMetric (CueEditor& e) : editor (e) {}
		void get_marks (std::vector<VelmorCanvas::Ruler::Mark>& m, int64_t l, int64_t u, int maxchars) const override
		{
			editor.metric_get_bbt (m, l, u, maxchars);
		}
		CueEditor& editor;
	};
	VelmorCanvas::Ruler* _bbt_ruler;
	BBTMetric _bbt_metric;
	VelmorCanvas::Line* _playhead;

	double _timebar_height;
	int _n_timebars;
	bool _hscroll_pressed;
	/* maybe_update is scrolling the view after the playhead */
	bool _following_playhead = false;
	/* the view goes after the playhead at canvas x when it is out of view
	 * (never left of the clip's start) */
	void follow_playhead_to (double x);
	ZELT::ScopedConnectionList _transport_connections;
	/* the mode a press of another mouse mode falls back to */
	Editing::MouseMode _clip_mouse_mode;
};
