#pragma once

/* The canvas view of the notes of one MIDI model: one item per note
 * (sustained notes or percussive hits), the patch-change and
 * system-exclusive flags, the ghost note under the pointer and the state of
 * note editing. A MIDI region view shows a region on a track's timeline
 * through it; a clip editor shows a whole source. The vertical axis comes
 * from a MidiViewBackground, time to pixels, snapping, mouse modes and undo
 * from the EditingContext. Every change of the model (through its
 * contents-changed signal) runs the display pass, which reuses the items it
 * already has. GUI thread only. */

#include <array>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <gdk/gdk.h>
#include <sigc++/sigc++.h>

#include "zelt/properties.h"
#include "zelt/signals.h"

#include "temporal/beats.h"
#include "temporal/timeline.h"

#include "velmor/media/midi_model.h"

#include "midipp/midnam_patch.h"

#include "canvas/rectangle.h"

#include "editing/context/editing.h"
#include "editing/midi/midi_view_background.h"
#include "editing/notes/note_diff.h"
#include "editing/notes/note_splitter.h"

namespace VELMOR {
class MidiRegion;
class MidiSource;
class MidiTrack;
}

namespace Temporal {
class TempoMap;
}

namespace VelmorCanvas {
class Container;
class Item;
class Rectangle;
}

class Drag;
class EditingContext;
class MidiCutBuffer;
class MidiListEditor;
class Selection;
struct NoteResizeRecord;
struct PasteContext;
namespace VELMOR {
class MidiOperator;
}
class Hit;
class Note;
class NoteBase;
class PatchChange;
class SysEx;
class TimeAxisView;

class StartBoundaryRect;
class EndBoundaryRect;

// Owned by the view that shows it: a MidiRegionView on a track's row, or the
// clip editor's PianorollMidiView. It owns its note items (through the note
// group on the canvas). Model and track changes reach it through the GUI
// event loop.
class MidiView : public virtual sigc::trackable
{
public:
	typedef Temporal::Beats TimeType;
	typedef Noktal::Note<TimeType> NoteType;
	typedef std::shared_ptr<NoteType> NotePtr;
	// the canvas item of each note of the model
	typedef std::unordered_map<NotePtr, NoteBase*> Events;
	// the selected note items
	typedef std::set<NoteBase*> Selection;

	/* the end of a note still being recorded */
	static const TimeType unfinished_end;
	static bool unfinished (NoteType const& n) { return n.end_time () == unfinished_end; }

	MidiView (std::shared_ptr<VELMOR::MidiTrack>, VelmorCanvas::Item& parent, EditingContext&, MidiViewBackground&);
	MidiView (MidiView const& other);
	virtual ~MidiView ();

	virtual void set_samples_per_pixel (double) {}
	virtual bool display_is_enabled () const { return true; }
	virtual VelmorCanvas::Item* drag_group () const = 0;
	virtual void set_height (double);
	virtual void color_handler ();
	// Shows the region's model (or none: the view is cleared); follows the
	// region's bounds and its going away.
	virtual void set_region (std::shared_ptr<VELMOR::MidiRegion>);
	// the track whose channel mode, mask and instrument names colour the notes
	virtual void set_track (std::shared_ptr<VELMOR::MidiTrack>);
	// Shows a model and follows its ContentsChanged; chooses the first channel
	// with notes as the visible one.
	virtual void set_model (std::shared_ptr<VELMOR::MidiModel>);
	// Whether the note lies in the region's time range; `visible` says whether
	// its pitch is in the view's note range. Without a region, always true.
	virtual bool note_in_region_range (NotePtr const&, bool& visible) const;
	// off the timeline (the clip editor) every note is in range
	virtual bool note_in_region_time_range (NotePtr const&) const;
	virtual void set_visibility_note_range (MidiViewBackground::VisibleNoteRange, bool);
	virtual void select_self (bool) {}
	virtual void unselect_self () {}
	virtual void select_self_uniquely () {}
	/* around a drag that edits notes (the velocity line); the region view
	 * selects itself when the drag starts */
	virtual void begin_drag_edit (std::string const&) {}
	virtual void end_drag_edit () {}
	/* after a paste of notes: the owner may paste the rest of the clipboard
	 * (its controller data); true when it pasted anything */
	virtual bool post_paste (Temporal::timepos_t const&, ::Selection const&, PasteContext&) { return false; }
	virtual bool midi_canvas_group_event (GdkEvent*);
	virtual bool note_group_event (GdkEvent*);
	// start or length changed: the boundaries and the note layout follow
	virtual void region_resized (ZELT::PropertyChange const&);
	// lays the notes out again; patch change flags wider than the region hide
	virtual void reset_width_dependent_items (double pixel_width);
	// Deletes every note item and the ghost note; the selection empties.
	virtual void clear_events ();
	virtual void clear_ghost_events () {}
	virtual void ghosts_model_changed () {}
	virtual void ghosts_view_changed () {}
	virtual void ghost_remove_note (NoteBase*) {}
	virtual void ghost_add_note (NoteBase*) {}
	virtual void ghost_sync_selection (NoteBase*) {}
	// Sets a note's rectangle (pixels within the view) and velocity shading.
	virtual void update_sustained (Note*);
	// Places a percussive note's diamond; hidden outside the note range.
	virtual void update_hit (Hit*);
	virtual bool motion (GdkEventMotion*);
	virtual bool scroll (GdkEventScroll*);
	virtual bool key_press (GdkEventKey*);
	virtual bool key_release (GdkEventKey*);
	virtual bool button_press (GdkEventButton*);
	virtual bool button_release (GdkEventButton*);
	virtual bool enter_notify (GdkEventCrossing*);
	virtual bool leave_notify (GdkEventCrossing*);
	virtual void mouse_mode_changed ();
	// The pointer came into the view: the MIDI key bindings while editing
	// notes, and the ghost note in the draw tool. Leaving hides both.
	virtual void enter_internal (uint32_t state);
	virtual void leave_internal ();
	// in pixels, from the background
	virtual double height () const;
	virtual int midi_height () const { return (int) height () - 2; }

	/* ---- binding */
	// Installs the note drags, follows the background's range and note mode and
	// binds the track (when given).
	void init (std::shared_ptr<VELMOR::MidiTrack>);
	std::shared_ptr<VELMOR::MidiTrack> midi_track () const { return _midi_track; }
	std::shared_ptr<VELMOR::MidiRegion> midi_region () const { return _midi_region; }
	std::shared_ptr<VELMOR::MidiModel> model () const { return _model; }
	EditingContext& editing_context () const { return _editing_context; }
	MidiViewBackground& midi_context () const { return _background; }
	VelmorCanvas::Container* note_group () const { return _note_group; }
	// shows the view's own model again (the argument is not used)
	void display_model (std::shared_ptr<VELMOR::MidiModel>);
	// view_only: only the layout for the region's bounds; else the whole model
	void redisplay (bool view_only);
	void set_show_source (bool yn) { _show_source = yn; }
	void set_on_timeline (bool yn) { _on_timeline = yn; }
	// the view is on the editor's timeline (false in the clip editor)
	bool on_timeline () const { return _on_timeline; }
	// the clip editor shows the whole source, not only the region's part
	void set_draw_whole_source (bool yn) { _draw_whole_source = yn; }

	/* ---- display */
	// The model's contents changed: every note item is made or updated, items of
	// removed notes deleted, in one pass. Deferred while the display is off.
	void model_changed ();
	// Lays out the items again (zoom, scroll, note range); the notes are the same.
	void view_changed ();
	// Makes the item of a note (a Note or, in percussive mode, a Hit) and lays it
	// out; nullptr in any other note mode. The canvas's note group owns it.
	NoteBase* add_note (NotePtr const&, bool visible);
	void update_note (NoteBase*);
	// Colours by the background's colour mode; faint outside the visible channel
	// or the track's key, or while the view is insensitive.
	void color_note (NoteBase*, int channel);
	void apply_note_range (uint8_t lowest, uint8_t highest, bool force);
	// The background's note range (lowest and highest note number); maybe_
	// widens it only.
	void set_note_range (uint8_t lowest, uint8_t highest);
	void maybe_set_note_range (uint8_t lowest, uint8_t highest);
	// While the view travels away from its lane (dragged below the rows, or
	// over another MIDI row) it lays its notes out from `lowest` to `highest`
	// in `contents_height` pixels of its own; clearing gives it back the
	// lane's range.
	void show_own_note_range (uint8_t lowest, uint8_t highest, double contents_height);
	void clear_own_note_range ();
	bool has_own_note_range () const { return _own_range.has_value (); }
	// the range the notes are laid out in now: the view's own, or its lane's
	uint8_t lowest_shown_note () const;
	uint8_t highest_shown_note () const;
	double shown_note_height () const;
	int shown_note_to_y (uint8_t note) const;
	bool shown_note_visible (uint8_t note) const;
	double shown_contents_height () const;
	Events const& events () const { return _events; }
	size_t n_events () const { return _events.size (); }

	// the item of a model note, or nullptr
	NoteBase* find_canvas_note (NotePtr const&);
	NoteBase* find_canvas_note (Noktal::event_id_t id);
	// the items of the notes the operator selects (by pitch, channel mask)
	void get_events (Events&, Noktal::Sequence<TimeType>::NoteOperator, uint8_t val, int chan_mask = 0);
	// false for the ghost note, while insensitive, or a note off the visible
	// channel
	bool should_be_editable (NoteBase*) const;
	bool note_editable (NoteBase* n) const { return should_be_editable (n); }

	/* ---- channels and sensitivity */
	// the lowest channel with notes, 0 when none
	int pick_visible_channel () const;
	// Only in a view that shows one channel at a time (takes_visible_channel):
	// notes of other channels are faint and take no events. Emits
	// VisibleChannelChanged.
	void set_visible_channel (int channel, bool clear_selection = true);
	// off the timeline; a clip editor's view that keeps the timeline's
	// geometry says so itself
	virtual bool takes_visible_channel () const { return !_on_timeline; }
	int visible_channel () const { return _visible_channel; }
	// the track's channel mode or mask changed: notes and patch changes follow
	void midi_channel_mode_changed ();
	// the track's playback channel mode as a number, 0 without a track
	int get_channel_mode () const;
	// An insensitive view takes no events and draws its notes faint.
	void set_sensitive (bool);
	bool sensitive () const { return _sensitive; }

	/* ---- selection (the set of selected items; changes are reported to
	 * SelectionChanged and the editing context) */
	Selection const& selection () const { return _selection; }
	void add_to_selection (NoteBase*);
	void remove_from_selection (NoteBase*);
	void clear_selection_internal ();
	// empties the note selection and tells SelectionChanged and the editing
	// context; the view keeps its place in the editor's selection
	void clear_note_selection_and_report ();
	// emits SelectionChanged and tells the editing context
	void selection_changed_notify ();

	/* ---- what the note items tell their view */
	// A note item is being deleted: the view stops pointing at it.
	void note_deleted (NoteBase*);
	void note_entered (NoteBase*);
	void note_left (NoteBase*);
	// sets the trim or grab cursor over the entered note
	void note_mouse_position (float xfrac, float yfrac, bool can_set_cursor);
	NoteBase* entered_note () const { return _entered_note; }
	void patch_entered (PatchChange*);
	void patch_left (PatchChange*);
	void sysex_entered (SysEx*);
	void sysex_left (SysEx*);

	/* ---- the ghost note: the note a click would make, under the pointer
	 * in the draw tool */
	// The ghost note follows the pointer (window coordinates), snapped to the
	// grid; hidden before the start or, for hits, after the region's end.
	void create_ghost_note (double x, double y, uint32_t state);
	void update_ghost_note (double x, double y, uint32_t state);
	void remove_ghost_note ();
	NoteBase* ghost_note () const { return _ghost_note; }
	bool entered () const { return _entered; }

	/* the text of a note (name and number) beside the pointer */
	void show_verbose_cursor (NotePtr const&) const;
	void hide_verbose_cursor ();

	/* The drags a press in the view starts, by mouse mode; each makes a new
	 * drag for the drag manager, or none. The note-editing drags fill them
	 * in. */
	struct Drags {
		std::function<Drag* (EditingContext&, MidiView&)> vertical_select;
		std::function<Drag* (EditingContext&, MidiView&)> rubberband_select;
		std::function<Drag* (EditingContext&, VelmorCanvas::Item*, MidiView&)> note_create;
		std::function<Drag* (EditingContext&, VelmorCanvas::Item*, MidiView&)> hit_create;
		/* ticks between strokes, kind (1 notes, 2 velocities), value */
		std::function<Drag* (EditingContext&, VelmorCanvas::Item*, MidiView&, int, int, int)> note_brush;
	};
	static Drags drags;
	Drag* select_drag () const { return _select_drag; }
	Drag* draw_drag () const { return _draw_drag; }

	/* ---- time conversions of this view (source beats and timeline) */
	// a source time (beats from the source's start) on the timeline, and back;
	// without a region the beats are the time
	Temporal::timepos_t source_beats_to_timeline (TimeType const&) const;
	TimeType timeline_to_source_beats (Temporal::timepos_t const&) const;
	// pixels from the view's start (the region's, or the source's off the
	// timeline)
	double source_beats_to_x (TimeType const&) const;

	/* ---- patch-change and system-exclusive flags, clip boundaries */
	typedef std::shared_ptr<Noktal::PatchChange<TimeType>> PatchChangePtr;
	typedef std::shared_ptr<Noktal::Event<TimeType>> SysExPtr;
	typedef std::unordered_map<PatchChangePtr, std::shared_ptr<PatchChange>> PatchChanges;
	typedef std::unordered_map<SysExPtr, std::shared_ptr<SysEx>> SysExes;
	// The system-exclusive flags of the region's range; periodic messages only
	// while zoomed in enough (unless the option hides them).
	void display_sysexes ();
	void update_sysexes ();
	// A flag for each patch change, placed in the region's range (hidden outside).
	void display_patch_changes ();
	void display_patch_changes_on_channel (uint8_t channel, bool);
	void add_canvas_patch_change (PatchChangePtr const&);
	void update_patch_changes ();
	std::shared_ptr<PatchChange> find_canvas_patch_change (PatchChangePtr const&) const;
	std::shared_ptr<SysEx> find_canvas_sys_ex (SysExPtr const&) const;
	PatchChanges const& patch_changes () const { return _patch_changes; }
	SysExes const& sys_exes () const { return _sys_exes; }
	// The clip's start and end boundaries (shaded rectangles over the source
	// before and after the region); off deletes them.
	void show_start (bool);
	void show_end (bool);
	// sized to the region's current start and length
	void size_start_rect ();
	void size_end_rect ();
	StartBoundaryRect* start_boundary_rect () const { return _start_boundary_rect; }
	EndBoundaryRect* end_boundary_rect () const { return _end_boundary_rect; }

	/* ---- the live display of a recording */
	// A recording starts: notes arrive through data_recorded and are shown as
	// they are played. end_write stops the live display.
	void begin_write ();
	void end_write ();
	bool writing () const { return _active_notes != nullptr; }
	// the notes still sounding reach to the region's end, or `d` from its start
	void extend_unfinished_live_notes ();
	void extend_unfinished_live_notes (Temporal::timecnt_t const&);
	// The track's GUI feed of what was recorded since the last call: note ons
	// start live notes, note offs finish them (only for this region's source).
	void data_recorded (std::weak_ptr<VELMOR::MidiSource>);
	/* The same for a recording into a clip (the track's cue slot): what
	 * the track's trigger box fed since the last call, `captured` samples
	 * recorded so far; the notes still sounding reach that far. */
	void clip_data_recorded (Temporal::samplecnt_t captured);
	std::vector<Note*> const& finished_live_notes () const { return _finished_live_notes; }
	Note* active_note (uint8_t n) const { return _active_notes && n < 128 ? (*_active_notes)[n] : nullptr; }
	/* ---- note edits, each one undo step (midi_view_edits.cc) */
	// Opens the view's note-diff command (with_reversible_command: also an undo
	// step of that name in the editing context's history).
	void start_note_diff_command (std::string const& name = "midi edit", bool with_reversible_command = true);
	void note_diff_add_note (NotePtr const&, bool selected, bool show_velocity = false);
	// record into the open command; nothing when none is open
	void note_diff_remove_note (NoteBase*);
	void note_diff_add_change (NoteBase*, VELMOR::MidiModel::NoteDiffCommand::Property, uint8_t);
	void note_diff_add_change (NoteBase*, VELMOR::MidiModel::NoteDiffCommand::Property, TimeType);
	// Applies the command to the model (as_subcommand: into the caller's open
	// step); the selected notes stay selected.
	void apply_note_diff (bool as_subcommand = false, bool was_copy = false);
	void end_note_diff_command ();
	// drops the command unapplied and clears the selection
	void abort_note_diff ();
	bool note_diff_open () const { return _note_diff_command != nullptr; }

	// Single-note changes recorded in the open command (relative: added to the
	// note's value); nothing when no command is open.
	void change_note_velocity (NoteBase*, int8_t velocity, bool relative = false);
	void change_note_channel (NoteBase*, int8_t channel, bool relative = false);
	// returns the new note number
	uint8_t change_note_note (NoteBase*, int8_t note, bool relative = false);
	void change_note_time (NoteBase*, TimeType, bool relative = false);
	void change_note_length (NoteBase*, TimeType);
	void trim_note (NoteBase*, TimeType front_delta, TimeType end_delta);

	// Each of these over the selected notes is one undo step of its own, made
	// here; see NoteEditOps for the steps and limits.
	void change_velocities (bool up, bool fine, bool allow_smush, bool all_together);
	// delta zero: 15 ticks when fine, 1 tick for hits, else the draw length
	void change_note_lengths (bool fine, bool shorter, TimeType delta, bool start, bool end);
	// every selected note to `velocity`, or only that note when it is not selected
	void set_velocity (NoteBase*, int velocity);
	/* while a velocity bar is dragged: every selected note shows the fraction
	 * (0..1), nothing recorded */
	void sync_velocity_drag (double fraction);
	// each note to the velocity at the same place; true when anything changed
	bool set_velocities_for_notes (std::vector<NoteBase*>&, std::vector<int>&);
	// by a semitone (fine) or an octave; the notes sound afterwards when the
	// option says so
	void transpose (bool up, bool fine, bool allow_smush);
	// by the grid step at the first selected note (a quarter of it when fine)
	void nudge_notes (bool forward, bool fine);
	// Deletes the selected notes (not while a drag runs); one undo step.
	void delete_selection ();
	// removes one note; one undo step
	void delete_note (NotePtr);
	/* quantize, strum and the like over the selected notes (all when none) */
	void apply_note_operator (VELMOR::MidiOperator&);
	/* the editing context's quantize and strum operations, one undo step each */
	void quantize_selected_notes ();
	void strum_notes (bool forward, bool fine);
	void strum_notes_forward () { strum_notes (true, false); }
	void strum_notes_backward () { strum_notes (false, false); }

	/* ---- creating notes */
	// Adds a note (or the editing context's chord) at `pos` (source beats) and
	// the pitch under y, then selects it; nothing for a length under a tick, an
	// existing equal note or, when the track enforces its key, a pitch off it.
	// commit: its own undo step (and the note sounds); else into the open one.
	void create_note_at (Temporal::timepos_t const&, double y, TimeType length, uint32_t state, bool shift_snap, bool commit = true);
	// see NoteEditOps::channel_for_add and velocity_for_add
	uint8_t get_channel_for_add (TimeType) const;
	uint8_t get_velocity_for_add (TimeType) const;
	// the draw length at `pos`: a tick for hits, else the editing context's
	// (a beat when it has none)
	TimeType get_draw_length_beats (Temporal::timepos_t const&) const;
	// The step editor's note: one undo step, the region growing to the note's
	// end within it; the new note alone is selected.
	void step_add_note (uint8_t channel, uint8_t number, uint8_t velocity, TimeType time, TimeType length);
	// lengthens the selected notes' ends by `d`
	void step_sustain (TimeType);
	void show_step_edit_cursor (TimeType);
	void move_step_edit_cursor (TimeType);
	void set_step_edit_cursor_width (TimeType);
	void hide_step_edit_cursor ();
	// the step-entry cursor, once shown (null before)
	VelmorCanvas::Rectangle const* step_edit_cursor () const { return _step_edit_cursor; }
	// "name #number", channel, velocity and length in beats, for the verbose
	// cursor; the instrument's note names when it has them
	std::string get_note_name (NotePtr const&, uint8_t number) const;
	void show_verbose_cursor_for_new_note_value (NotePtr const&, uint8_t number) const;
	void show_verbose_cursor (std::string const&, double xoffset, double yoffset) const;

	/* ---- chords, splitting, joining, duplicating */
	/* a note `interval` semitones above the lowest selected note, as its
	 * own undo step, or into the step the caller has open */
	void add_semitone_interval (int interval, bool inside_open_command = false);
	// the selected model notes (or all with all_if_none), sorted by start:
	// what the chord edits play
	void selection_as_notevector (std::vector<NotePtr>&, bool all_if_none) const;
	/* the model notes of the selection; of every note when none is selected
	 * and all_if_none: what the note edit operators and the remembered note
	 * selections take */
	void selection_as_notelist (Noktal::Sequence<TimeType>::Notes&, bool all_if_none) const;
	/* adds the model note of every note item (the notes the view shows,
	 * not those of the source outside the region), or only those of the
	 * visible channel when one is chosen */
	void notes_as_notelist (Noktal::Sequence<TimeType>::Notes&) const;
	/* the channels the track plays (its playback mask); 0 without a track */
	uint16_t get_selected_channels () const;
	// Chord edits of the selected notes, each one undo step (see NoteEditOps).
	bool chord_is_selected () const;
	void invert_selected_chord (bool up);
	void drop_selected_chord (std::vector<int> const& positions);
	void replace_chord (std::vector<int> const& intervals);
	// The note splitter over the selected notes: each split step changes the
	// notes in one undo step; end_note_splitting forgets the splitter's state.
	void start_note_splitting ();
	void end_note_splitting ();
	void split_notes_grid ();
	void split_notes_more ();
	void split_notes_less ();
	// joins the selected notes, channel by channel (see NoteEditOps)
	void join_notes ();
	void join_notes_on_channel (int channel);
	// A copy of the selected notes after their end (snapped to the grid when
	// snapping is on), selected instead; one undo step.
	void duplicate_selection () { _duplicate_notes (1); }
	void multi_duplicate_notes () { _duplicate_notes (1); }
	/* moves the whole contents later by `distance`: with commit, the notes
	 * and patch changes as one undo step ("Shift MIDI by 1:0"); without,
	 * only the items on the canvas (while the user drags) */
	void shift_midi (Temporal::timepos_t const& distance, bool commit);
	void _duplicate_notes (int);

	/* ---- auditioning */
	// Sounds the notes through the track (only when the option to sound notes is
	// on and the view is not selecting silently).
	void play_midi_note (NotePtr);
	void start_playing_midi_note (NotePtr);
	void start_playing_midi_chord (std::vector<NotePtr> const&);
	void set_silent_select (bool yn) { _silent_select = yn; }

	/* ---- selecting notes */
	// empties the note selection and unselects the view; reports nothing
	void clear_note_selection ();
	// as clear_note_selection, then empties the editor's whole selection;
	// reports nothing
	void clear_selection ();
	// clears the note selection and the editor's, then selects this note only
	void unique_select (NoteBase*);
	void selection_changed ();
	// add: join the selection; extend: also every note between the selection's
	// extent and this note
	void note_selected (NoteBase*, bool add, bool extend = false);
	void note_deselected (NoteBase*);
	// Selects by model id, now or when the notes are displayed later.
	void select_notes (std::list<Noktal::event_id_t> const&, bool allow_audition);
	void select_all_notes ();
	void invert_selection ();
	// the notes starting between the timeline positions (inclusive), silently
	void select_range (Temporal::timepos_t const& start, Temporal::timepos_t const& end);
	// adds every note starting at or after the earliest selected one
	void extend_selection ();
	// Notes of that number on the channels of the mask: replace the selection,
	// add to it, or with extend every pitch between the selection's and this.
	void select_matching_notes (uint8_t number, uint16_t channel_mask, bool add, bool extend);
	// flips the selection of each matching note
	void toggle_matching_notes (uint8_t number, uint16_t channel_mask);
	// selects the next note after the selection (in the track's channel mask),
	// or wraps to the first; `add` keeps the selection
	void goto_next_note (bool add);
	void goto_previous_note (bool add);
	/* the note after the selected ones (before them, backwards) among those the
	 * channel mask plays, selected or added; past the end, the first one again */
	void goto_adjacent_note (bool add, bool forward);
	// the earliest selected note's start; a very large time when none is
	TimeType earliest_in_selection () const;
	/* the notes inside a band from `start` to `end` (timeline) and from y0
	 * to y1 (this view's coordinates); true when any note is selected */
	virtual bool update_drag_selection (Temporal::timepos_t const& start, Temporal::timepos_t const& end, double y0, double y1, bool extend, bool in_progress);
	/* the notes whose bottom edge lies between y0 and y1 */
	virtual void update_vertical_drag_selection (double y0, double y1, bool extend);
	/* the notes starting between the two times whose velocity lies between
	 * low and high; true when any note is selected */
	virtual bool select_notes_by_velocity (Temporal::timepos_t const& start, Temporal::timepos_t const& end, int low, int high, bool extend);
	/* with the tertiary modifier the notes at or above the pitch under y,
	 * with the primary at or below it, join the selection (silently) */
	void maybe_select_by_position (GdkEventButton*, double x, double y);
	/* the selected notes in the selection's order */
	std::vector<NotePtr> selected_notes () const;

	/* ---- dragging and resizing notes */
	// While the selection is dragged: the items move by dx (time) and dy
	// (pixels); nothing is recorded until note_dropped.
	void move_selection (Temporal::timecnt_t const& dx, double dy, double cumulative_dy);
	// Copies of the selected notes for a copy drag (the view owns them); returns
	// the copy of `primary`.
	NoteBase* copy_selection (NoteBase* primary);
	void move_copies (Temporal::timecnt_t const& dx, double dy, double cumulative_dy);
	// The drag ended: the selection (or the copies) moved by dt and dnote, one
	// undo step; the copies are deleted.
	void note_dropped (NoteBase*, Temporal::timecnt_t const& dt, int8_t dnote, bool copy);
	/* removes the copies of an aborted copy drag */
	void clear_drag_copies ();
	// A resize drag: begin_resizing makes a ghost rectangle per selected note,
	// update_resizing moves its edge, finish_resizing records every note's new
	// start or end (one undo step), abort_resizing drops the ghosts.
	void begin_resizing (bool at_front);
	void update_resizing (NoteBase*, bool at_front, double delta_x, bool relative, double snap_delta, bool with_snap);
	void finish_resizing (NoteBase*, bool at_front, double delta_x, bool relative, double snap_delta, bool with_snap);
	void abort_resizing ();
	// x (pixels from the view's start) as a snapped distance from the view's
	// origin; snap_to_pixel gives it back in pixels
	Temporal::timecnt_t snap_pixel_to_time (double x, bool ensure_snap) const;
	double snap_to_pixel (double x, bool ensure_snap) const;
	// a timeline position as a distance in beats from the view's origin
	Temporal::timecnt_t view_position_to_model_position (Temporal::timepos_t const&) const;
	// the region's start in its source (zero off the timeline)
	Temporal::timepos_t start () const;

	/* ---- patch changes and system-exclusive events, each one undo step */
	MIDI::Name::PatchPrimaryKey patch_change_to_patch_key (std::shared_ptr<Noktal::PatchChange<TimeType>> const&) const;
	// the bank and program in force at t on the channel
	void get_patch_key_at (TimeType, uint8_t channel, MIDI::Name::PatchPrimaryKey&) const;
	// Patch change edits, recorded in the editing context's note edit history;
	// the flags are shown again afterwards.
	void change_patch_change (PatchChange&, MIDI::Name::PatchPrimaryKey const&);
	void change_patch_change (std::shared_ptr<Noktal::PatchChange<TimeType>> const& old, Noktal::PatchChange<TimeType> const& values);
	/* at `distance` from the region's position */
	void add_patch_change (Temporal::timecnt_t const& distance, Noktal::PatchChange<TimeType> const& values);
	void move_patch_change (PatchChange&, TimeType);
	/* destroys the flag */
	void delete_patch_change (PatchChange*);
	// bank: the bank by `delta`, else the program
	void step_patch (PatchChange&, bool bank, int delta);
	// forgets the flag of a patch change (the model keeps the change)
	void remove_canvas_patch_change (PatchChange*);
	// removes the event from the model (one undo step) and its flag: the
	// item is gone when this returns
	void delete_sysex (SysEx*);
	/* The patch change dialog on a flag: Apply changes it, Delete removes it. */
	void edit_patch_change (PatchChange*);
	/* the same from an idle call, if the flag is still there then */
	void edit_patch_change_later (std::shared_ptr<Noktal::PatchChange<TimeType>> const&);

	/* Dialogs that give every selected note one channel or one velocity
	 * (the first selected note's to start with), one undo step each. */
	void channel_edit ();
	void velocity_edit ();
	/* the window listing the region's notes for editing, made on first use */
	void show_list_editor ();
	MidiListEditor* list_editor () const { return _list_editor; }

	/* ---- cut, copy and paste */
	// Cut and copy put the selected notes into the editor's cut buffer; cut and
	// clear then remove them (one undo step, "Cut").
	virtual void cut_copy_clear (Editing::CutCopyOp);
	// a new cut buffer of copies of the selected notes, owned by the caller
	MidiCutBuffer* selection_as_cut_buffer () const;
	/* the clipboard's next cut buffer (by `index`, which advances) at `pos` */
	bool paste (Temporal::timepos_t const& pos, ::Selection const& clipboard, PasteContext&);
	/* the same, for a paste of notes alone: `index` is the next note set to take */
	bool paste (Temporal::timepos_t const& pos, ::Selection const& clipboard, size_t& index, unsigned paste_count, float times);
	// pastes the buffer at `pos` (times over, grid-spaced), the region growing
	// to hold it; one undo step
	void paste_internal (Temporal::timepos_t const& pos, unsigned paste_count, float times, MidiCutBuffer const&);
	// the grid step at pos in beats, a beat when there is none
	TimeType get_grid_beats (Temporal::timepos_t const&) const;

	// the note selection changed
	sigc::signal<void> SelectionChanged;
	// the visible channel changed (clip editor)
	ZELT::Signal<void ()> VisibleChannelChanged;

protected:
	/* a scroll up or down over the selected notes: their velocities, when
	 * the preference allows (finer without the secondary modifier) */
	bool scroll_velocities (GdkEventScroll*);
	// the region or track was deleted: the view lets go of it
	void region_going_away ();
	void track_going_away ();
	void note_mode_changed ();
	void instrument_settings_changed ();
	void snap_changed ();
	void set_canvas_cursor (Gdk::Cursor*);
	void drop_down_keys () {}
	/* What laying out the notes of a region on the timeline needs from the
	 * region and the zoom: the same for every note of one display pass, so
	 * worked out once per pass rather than once per note. */
	struct RegionLayout {
		VELMOR::MidiRegion const* region { nullptr };
		int64_t position { 0 };            /* the region's start, in samples */
		double samples_per_pixel { 1 };
		Temporal::Beats start;             /* the region's first and last source beats */
		Temporal::Beats end;
		double length_pixels { 1 };
		/* pixels from the region's start of a time within the source */
		double x_of (Temporal::Beats const&) const;
	};
	RegionLayout region_layout () const;
	/* holds one layout for the display pass it is made in (the outermost
	 * of nested passes) */
	class LayoutPass
	{
	public:
		explicit LayoutPass (MidiView&);
		~LayoutPass ();
		LayoutPass (LayoutPass const&) = delete;
		LayoutPass& operator= (LayoutPass const&) = delete;

	private:
		MidiView& _view;
		bool _owner;
	};
	std::optional<RegionLayout> _pass_layout;
	struct OwnRange {
		uint8_t lowest;
		uint8_t highest;
		double contents_height;
	};
	std::optional<OwnRange> _own_range;
	void region_update_sustained (Note*, RegionLayout const&, double& x0, double& y0, double& x1, double& y1);
	void clip_capture_update_sustained (Note*, double& x0, double& y0, double& x1, double& y1);
	void layout_finished_notes ();
	void live_note_on (uint8_t const* msg, TimeType const& t, bool& range_applied);
	bool live_channel_filtered (uint8_t status) const;

	ZELT::ScopedConnectionList _model_connections;
	ZELT::ScopedConnection _track_going_away_connection;
	ZELT::ScopedConnectionList _region_connections;
	std::shared_ptr<VELMOR::MidiTrack> _midi_track;
	EditingContext& _editing_context;
	MidiViewBackground& _background;
	std::shared_ptr<VELMOR::MidiModel> _model;
	std::shared_ptr<VELMOR::MidiRegion> _midi_region;
	Events _events;
	std::vector<NoteBase*> _drag_copies;
	PatchChanges _patch_changes;
	SysExes _sys_exes;
	/* notes being recorded by note number, and those finished during this
	 * recording (the live display) */
	std::array<Note*, 128>* _active_notes { nullptr };
	std::vector<Note*> _finished_live_notes;
	// how far the live notes of a recording reach
	Temporal::timecnt_t _capture_extent;
	VelmorCanvas::Container* _note_group;
	VELMOR::MidiModel::NoteDiffCommand* _note_diff_command { nullptr };
	NoteBase* _ghost_note { nullptr };
	double _last_ghost_x { 0 };
	double _last_ghost_y { 0 };
	StartBoundaryRect* _start_boundary_rect { nullptr };
	EndBoundaryRect* _end_boundary_rect { nullptr };
	bool _show_source { false };
	bool _on_timeline { true };
	Drag* _select_drag { nullptr };
	Drag* _draw_drag { nullptr };
	int _visible_channel { -1 };
	bool _sensitive { true };
	Selection _selection;
	std::set<NotePtr> _marked_for_selection;
	// ids to select once their notes are displayed
	std::set<Noktal::event_id_t> _pending_select_ids;
	// notes whose velocity shows once displayed (added with show_velocity)
	std::set<NotePtr> _marked_for_velocity;
	Events::iterator _find_hint;
	bool _find_hint_valid { false };
	bool _silent_select { false };
	/* the region's note list window, made on first use */
	MidiListEditor* _list_editor { nullptr };
	// the zoom of the last layout while recording, in samples per pixel
	int64_t _last_display_zoom { 0 };
	double _last_event_x { 0 };
	double _last_event_y { 0 };
	bool _entered { false };
	NoteBase* _entered_note { nullptr };
	bool _select_all_notes_after_add { false };
	bool _mouse_changed_selection { false };
	bool _in_button_release { false };
	uint32_t _patch_change_outline { 0 };
	uint32_t _patch_change_fill { 0 };
	bool _draw_whole_source { false };
	bool _redisplaying { false };
	// the display was off when the model changed: redisplay catches up
	bool _model_change_pending { false };
	sigc::connection _range_connection;
	sigc::connection _note_mode_connection;
	sigc::connection _grid_connection;
	sigc::connection _mouse_mode_connection;

	/* note editing (midi_view_edits.cc) */
	NoteDiff note_diff ();
	void note_moved_items (std::vector<NoteBase*> const&, Temporal::timecnt_t const& dx, double dy, double cumulative_dy);
	void resize_target (NoteResizeRecord const&, NoteBase* primary, bool at_front, double delta_x, bool relative, double snap_delta,
	                    bool with_snap, bool ensure_snap, double& x, TimeType& snap_beats, TimeType& t) const;
	NoteSplitter _splitter;
	std::vector<NoteResizeRecord*> _resize_records;
	VelmorCanvas::Rectangle* _step_edit_cursor { nullptr };
	TimeType _step_edit_cursor_width;
	TimeType _step_edit_cursor_position;
};
