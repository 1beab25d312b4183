#pragma once

/* The piano roll: the MIDI clip editor. It shows the notes of one MIDI
 * region (or of several regions that start together, one of them active)
 * on a canvas of its own: a bars-and-beats ruler from the tempo map the
 * region lives in, the keyboard at the left, the note rows, the notes of
 * each region over a band of its extent, and the playhead. Notes are drawn
 * with the Draw tool and edited (moved, resized, selected, deleted) with
 * the Content tool; every edit is one step of the piano roll's own undo
 * history. Below the notes, controller lanes (chosen from the "A" menu)
 * show velocities or a controller's line; the keyboard selects the notes of
 * a pitch; the side inspector ("<") holds the chord and quantize tools.
 * The editor window shows it in a window of its own
 * (PianorollWindow, with transport controls); the cue page embeds one
 * without them. GUI thread only. */

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include <gtkmm/menu.h>
#include <gtkmm/scrolledwindow.h>

#include "noktal/parameter.h"

#include "midi/cue_editor.h"

namespace VELMOR {
class MidiRegion;
class MidiTrack;
}

namespace VelmorCanvas {
class Item;
class PianoRollHeader;
class Rectangle;
}

class ControlPoint;
class CrossCursor;
class MidiToolsPanel;
class PianorollMidiBackground;
class PianorollMidiView;

// Made by the piano-roll window, the editor's region properties box and the
// cue page, each owning its own; GUI thread. The regions and tracks it shows
// are shared with the session.
class Pianoroll : public CueEditor
{
public:
	Pianoroll (std::string const& name, bool with_transport_controls = false, bool with_size_button = false, bool single_region = false);
	~Pianoroll () override;


	/* ---- the regions shown: each with its track; the active one is the
	 * one edited (the others are shown with it) */
	void add_region (std::shared_ptr<VELMOR::MidiRegion>, std::shared_ptr<VELMOR::MidiTrack>);
	void remove_regions ();
	/* the region shown alone and edited in place of all those shown */
	void replace_region (std::shared_ptr<VELMOR::MidiRegion>, std::shared_ptr<VELMOR::MidiTrack>);
	/* the inspector's Region Properties follow the active region: the one
	 * set, none once it is unset or removed */
	void set_region (std::shared_ptr<VELMOR::Region>) override;
	/* while regions are shown it leaves them, their history and their
	 * connections be; the last of them to go takes them */
	void unset_region () override;
	/* letting go of a clip slot lets go of its clip's region too */
	void unset_trigger () override;
	void set_track (std::shared_ptr<VELMOR::Track>) override;
	std::shared_ptr<VELMOR::MidiTrack> midi_track () const;
	std::shared_ptr<VELMOR::MidiRegion> midi_region () const;
	/* drawing into a piano roll that shows no region: a new empty region
	 * of 32 beats from the clip's start, on a new MIDI file named after the
	 * track, given to the bound slot, shown and active. None without a
	 * session or a MIDI track. */
	std::shared_ptr<VELMOR::MidiRegion> make_a_region ();
	PianorollMidiView* active_view () const;
	std::vector<PianorollMidiView*> views () const;
	/* the view that shows a recording into the bound slot as it comes: the
	 * active view, or, while the slot has no clip yet, a view of the track
	 * without a region (made when the recording starts, gone when a region
	 * is shown); null when there is neither */
	PianorollMidiView* recording_view () const;

	/* ---- what the canvas is made of */
	VelmorCanvas::PianoRollHeader* keyboard () const { return _keyboard; }
	PianorollMidiBackground& background () const { return *_bg; }
	/* the canvas x of a time (timeline) */
	double time_to_canvas_x (Temporal::timepos_t const&) const;
	double velocity_lane_height () const { return _velocity_lane_height; }

	/* ---- the note commands, on the active view, each one undo step */
	void delete_ () override;
	void cut () override;
	void copy () override;
	/* the selected notes and controller points deleted, cut, copied or
	 * cleared as one step named after the operation ("cut MIDI"); all but
	 * a delete empty the cut buffer first */
	void cut_copy (Editing::CutCopyOp);
	void keyboard_paste () override;
	/* a clip shown whole keeps a margin after its end */
	double zoom_fit_factor () const override { return 1.2; }
	/* the piano keys at the canvas's left do not scroll */
	void manage_possible_header (VelmorCanvas::Rect& r) override { r.x0 = std::max (r.x0, _timeline_origin); }
	/* a drag held above or below the notes moves them a note at a time */
	void autoscroll_vertical_step (bool down) override;
	bool autoscroll_can_go_up () const override { return can_scroll_notes (false); }
	bool autoscroll_can_go_down () const override { return can_scroll_notes (true); }
	bool can_scroll_notes (bool down) const;
	/* the note commands (keys and actions) act on the views the editing
	 * policy edits: the piano roll's regions are never an object selection */
	std::vector<MidiView*> midiviews_from_region_selection (RegionSelection const&) const override;

	/* the piano roll's own keys, before the program's bindings: Escape ends a
	 * drag, Delete, undo and redo (Primary-Z, Primary-Shift-Z, Primary-R),
	 * cut, copy and paste, "d" Draw and "e" Content; false for any other */
	bool key_press (GdkEventKey*);

	/* ---- controller names: the engine's names of MIDI parameters,
	 * shortened for a lane's header by one table of the process */
	static std::map<std::string, std::string> controller_name_map;
	static void build_midi_controller_name_map ();
	std::string parameter_name (Noktal::Parameter const&) const;

	/* ---- controller lanes below the notes, in parameter order */
	class AutomationLane;
	/* shows the parameter's lane, or closes it when shown */
	void toggle_automation (Noktal::Parameter);
	void add_automation_lane (Noktal::Parameter const&);
	void remove_automation_lane (Noktal::Parameter const&);
	/* the lane's events of every view (All Regions) or the active one */
	void clear_automation_lane (Noktal::Parameter const&);
	bool automation_group_event (GdkEvent*, Noktal::Parameter);
	bool automation_close_event (GdkEvent*, Noktal::Parameter);
	bool automation_clear_event (GdkEvent*, Noktal::Parameter);
	void automation_button_clicked ();
	/* none without a track */
	Gtk::Menu* build_automation_menu ();
	void add_single_controller_item (Gtk::Menu_Helpers::MenuList&, int controller, std::string const& name);
	void add_multi_controller_item (Gtk::Menu_Helpers::MenuList&, uint16_t channels, int controller, std::string const& name);
	std::map<Noktal::Parameter, AutomationLane*> const& automation_lanes () const { return _automation_lanes; }
	AutomationLane* automation_lane (Noktal::Parameter const&) const;
	VelmorWidgets::VelmorButton& automation_button () { return _automation_button; }
	/* the width of the keyboard's column */
	double header_width () const;
	/* where the lanes' headers are drawn (over the keyboard's column) */
	VelmorCanvas::Container* lane_header_group () const { return _no_scroll_group; }
	/* the height of the notes' rows (the rest goes to the lanes) */
	double note_area_height () const;

	/* ---- the keyboard's clicks: the notes of a pitch on the channels the
	 * active view's track plays */
	void set_note_selection (uint8_t note);
	void add_note_selection (uint8_t note);
	void extend_note_selection (uint8_t note);
	void toggle_note_selection (uint8_t note);

	/* ---- chords of the inspector's chord box: replacing acts on the
	 * active view, inverting and dropping by the editing policy */
	enum EditingPolicy { AllRegions = 0, ActiveRegion = 1 };
	/* with ActiveRegion, the other views' selections are cleared */
	void set_editing_policy (EditingPolicy);
	EditingPolicy editing_policy () const { return _editing_policy; }
	void replace_chord (std::vector<int> const& intervals);
	void invert_selected_chord (bool up);
	void drop_selected_chord (std::vector<int> const& indices);
	/* the inspector's quantize settings (the caller owns it) */
	VELMOR::Quantize* get_quantize_op () override;

	/* ---- how notes are coloured: by velocity, channel, track colour or
	 * pitch (the "Setup" entry of the dropdown edits the pitch colours) */
	void set_color_mode (VELMOR::ColorMode);
	VELMOR::ColorMode color_mode () const { return _color_mode; }
	/* the pitch colour dialog, modal; each colour chosen recolours the
	 * notes and is kept */
	void setup_colors ();
	void update_pitch_colors ();
	VelmorWidgets::VelmorDropdown& color_mode_dropdown () { return _color_mode_dropdown; }
	/* the regions shown, by name (the window of several regions only):
	 * choosing one makes it the active region */
	VelmorWidgets::VelmorDropdown& region_dropdown () { return _region_dropdown; }
	VelmorWidgets::VelmorDropdown& editing_policy_dropdown () { return _editing_policy_dropdown; }

	/* ---- the context menus of the canvas (each made anew when asked
	 * for; the caller pops it up and owns it): a control point's ("Edit...",
	 * "Delete") and the region's (note tools, the automation menu) */
	Gtk::Menu* build_control_point_context_menu (ControlPoint&);
	Gtk::Menu* build_region_context_menu ();
	/* the control point drawn at a canvas point, if any */
	ControlPoint* control_point_at (double x, double y) const;
	/* removes the point of a control point's item: one undo step */
	void remove_control_point_of (VelmorCanvas::Item*);
	/* a press or release of the first two buttons on a controller point:
	 * it is selected as the modifiers say (never a note drawn there) and
	 * dragged, and a delete click removes it. True when the event was a
	 * point's. */
	bool control_point_button (GdkEvent*);
	/* the lines show the points selected */
	void point_selection_changed () override;
	/* a band swept over the lanes selects their points (never the velocity
	 * lane's), by the editing policy; top and bottom in the data group */
	void select_all_within (Temporal::timepos_t const& start, Temporal::timepos_t const& end, double top, double bottom,
	                        std::list<SelectableOwner*> const& owners, VELMOR::SelectionOperation, bool keep_if_all_selected) override;
	/* the middle button works on notes and lollipops as the first does */
	bool canvas_note_event (GdkEvent*, VelmorCanvas::Item*) override;
	/* a note under the pointer is not covered by the crosshair */
	void note_entered () override;
	bool canvas_velocity_event (GdkEvent*, VelmorCanvas::Item*) override;
	/* the velocity lane's background: the middle button as the first; in
	 * Content mode a band over it selects notes by velocity, and a click
	 * lets the notes of the editing policy's views go */
	bool canvas_velocity_base_event (GdkEvent*, VelmorCanvas::Item*) override;
	/* a press, release or motion of the middle button, as the first's */
	static GdkEvent as_first_button (GdkEvent const*);
	/* the menu of the last context-menu click (none before one) */
	Gtk::Menu* context_menu () const { return _context_menu; }
	/* the crosshair over the canvas while a drag draws or moves */
	CrossCursor* cross_cursor () const { return _cross_cursor; }

	/* ---- the clip's boundaries: the active region's start and end on
	 * the grid (the snap is forced), never off the source's start nor
	 * past each other */
	double boundary_x (bool start, double canvas_x, GdkEvent const*) const override;
	void trim_to_boundary (bool start, double x) override;
	/* the active view's notes, patch changes and system exclusives later
	 * by the distance ("Shift MIDI by ...") */
	void shift_contents (Temporal::timepos_t const& distance, bool commit) override;
	bool shifts_contents () const override { return true; }

	/* ---- the size button (the editor's own piano roll below its rows
	 * only): the editor page's rows give way to the bottom pane holding
	 * the piano roll, or come back */
	void toggle_size ();
	bool size_maximised () const;
	VelmorWidgets::VelmorButton& size_button () { return _size_button; }

	/* ---- the visible MIDI channel (0 to 15) */
	void set_visible_channel (int) override;
	void visible_channel_changed ();
	/* the key-binding sets were changed: the editor takes fresh copies */
	void bindings_changed () override;

	/* the pencil while drawing, the grabber while editing; over notes the
	 * note grabber, over lollipops the up-down arrow, over the clip's
	 * boundaries the left-right arrow while editing */
	Gdk::Cursor* which_mode_cursor () const override;
	Gdk::Cursor* which_canvas_cursor (ItemType) const override;
	/* a note's ends show the trim cursors while stretching or editing
	 * content, never while drawing */
	bool allow_trim_cursors () const override;

	/* the pointer over the canvas: it takes the keys, and the note
	 * commands work only while it is there */
	bool canvas_enter_leave (GdkEventCrossing*);
	bool midi_note_actions_enabled () const { return _midi_note_actions_enabled; }

	/* the note commands act on the views of the editing policy: all shown,
	 * or the active one */
	void midi_action (std::function<void (MidiView&)> const&) override;
	void escape () override;

	/* ---- note mode, chords and snapping */
	/* the note mode chosen by its action: the background (and so how the
	 * views draw and create notes) and the button follow */
	void note_mode_chosen (VELMOR::NoteMode) override;
	VELMOR::NoteMode note_mode () const;
	/* the chord box names the chord of the active view's selected notes */
	void midi_view_selection_changed (std::set<NoteBase*> const&) override;
	/* drawing a note draws the chord chosen in the inspector's chord box */
	bool get_midi_chord (int root, std::vector<int>& notes, bool& arpeggiate) const override;
	/* the bars-and-beats grid, only within the snap threshold unless the
	 * snap is ensured */
	void snap_to_internal (Temporal::timepos_t& first, Temporal::RoundMode direction = Temporal::RoundNearest, SnapPref pref = SnapToAny_Visual,
	                       bool ensure_snap = false) const override;
	int visible_channel () const { return _visible_channel; }

	/* ---- the side inspector */
	void set_inspector_visibility (bool) override;
	void inspector_button_clicked ();
	bool inspector_visible () const;
	MidiToolsPanel& inspector () const { return *_inspector; }
	VelmorWidgets::VelmorButton& inspector_button () { return _inspector_button; }

protected:
	void pack_inner (Gtk::Box&) override;
	void pack_outer (Gtk::Box&) override;
	/* the lanes, the note range, note drawing and the inspector too */
	void fill_region_ui_settings (RegionUISettings&) override;
	void set_from_rsu (RegionUISettings&) override;
	/* the lanes that any of the regions shown was last shown with, each once */
	void show_automation_for_all ();
	void show_lanes (std::set<Noktal::Parameter> const&);
	/* the keyboard's names follow the note-name option */
	void ui_parameter_changed (std::string const&) override;
	void load_note_names ();
	void zoom_or_scroll_changed () override;
	void region_prop_change (ZELT::PropertyChange const&) override;
	void region_going_away () override;
	/* a recording into the bound slot: its notes drawn as they come */
	void begin_write () override;
	void end_write () override;
	bool idle_data_captured () override;

private:
	void drop_empty_view ();
	void build_canvas ();
	void canvas_allocate (Gtk::Allocation&);
	void layout ();
	void tempo_map_changed ();
	PianorollMidiView* view_of (std::shared_ptr<VELMOR::MidiRegion> const&) const;
	/* the selected controller points into the cut buffer (cut, copy),
	 * out of their lists (cut, delete): a step of the open command */
	void cut_copy_points (Editing::CutCopyOp);
	/* the note area and the lanes share the height below the ruler */
	void partition_height ();
	void recolor_lanes ();
	/* the views an operation of the editing policy acts on */
	std::vector<PianorollMidiView*> policy_views () const;
	/* which views take events and show their clip bounds, by the policy */
	void set_sensitivities ();
	void pitch_selection (uint8_t note, int how);
	void rebuild_region_dropdown ();
	/* the note rows from the lowest to the highest note of all regions shown */
	void show_note_range_of_all ();
	/* presses on the note area no view takes: a draw into an empty piano
	 * roll makes a region, the context-menu click opens the region's menu */
	bool data_group_event (GdkEvent*);
	void popup_menu (Gtk::Menu*, GdkEventButton const*);
	/* the crosshair follows the pointer during drags */
	bool canvas_motion (GdkEventMotion*);
	/* the active view's boundaries take the trimming drags */
	void take_boundaries ();
	/* the boundary's time for a canvas x, snapped and kept inside */
	Temporal::timepos_t boundary_time (bool start, Temporal::timepos_t) const;
	/* the editor page's area above its bottom pane, hidden while maximised */
	Gtk::Widget* editor_main_area () const;
	void restore_size ();

	bool _with_size_button;
	bool _single_region;
	bool _keep_view = false;

	VelmorCanvas::Rectangle* _header_bg;
	VelmorCanvas::PianoRollHeader* _keyboard;
	PianorollMidiBackground* _bg;
	VelmorCanvas::Container* _lanes_group;
	VelmorCanvas::Container* _views_group;
	double _velocity_lane_height;

	/* each region shown, with its track and its view */
	struct Shown {
		std::shared_ptr<VELMOR::MidiTrack> track;
		PianorollMidiView* view;
	};
	std::map<std::shared_ptr<VELMOR::MidiRegion>, Shown> _views;
	std::shared_ptr<VELMOR::MidiRegion> _active;
	/* a view of the track without a region, for a recording into an empty slot */
	PianorollMidiView* _empty_view = nullptr;
	ZELT::ScopedConnection _tempo_map_connection;
	ZELT::ScopedConnectionList _view_connections;

	EditingPolicy _editing_policy;
	bool _midi_note_actions_enabled = false;
	VelmorWidgets::VelmorButton _automation_button;
	bool _ignore_automation_toggles;
	std::map<Noktal::Parameter, AutomationLane*> _automation_lanes;
	double _note_area_height;
	int _visible_channel;
	bool _ignore_channel_changes;
	MidiToolsPanel* _inspector;
	Gtk::ScrolledWindow* _inspector_scroller;
	VelmorWidgets::VelmorButton _inspector_button;
	VelmorWidgets::VelmorButton _size_button;
	sigc::connection _size_restore_connection;
	VelmorWidgets::VelmorDropdown _editing_policy_dropdown;
	VelmorWidgets::VelmorDropdown _color_mode_dropdown;
	VelmorWidgets::VelmorDropdown _region_dropdown;
	VELMOR::ColorMode _color_mode;
	CrossCursor* _cross_cursor;
	Gtk::Menu* _context_menu;
	Gtk::Label _channel_label;
};
