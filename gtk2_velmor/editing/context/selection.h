#pragma once

/* What is selected in one editing context: rows, region views, time
 * ranges, automation lists, playlists, control points and markers, each
 * kind with its own change signal. The kinds exclude each other in fixed
 * ways (selecting objects drops the time ranges and the track selection,
 * selecting time drops the objects). The primary selection's rows follow
 * the engine's core selection: track operations change the core selection
 * and the rows are rebuilt when the engine reports it; the cut buffer does
 * not touch the core selection. GUI thread only. */

#include <functional>
#include <list>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <sigc++/sigc++.h>

#include "zelt/id.h"
#include "zelt/properties.h"
#include "zelt/signals.h"
#include "zelt/xml.h"

#include "noktal/types.h"

#include "temporal/timeline.h"

#include "editing/context/region_selection.h"
#include "editing/context/track_view_list.h"

namespace VELMOR {
class AutomationList;
class Playlist;
class Session;
class Track;
class Trigger;
}

namespace Noktal {
class ControlList;
template <typename Time>
class Note;
}

class ControlPoint;
class EditingContext;
class RegionView;
class Selectable;
class TimeAxisView;
class VelmorMarker;

typedef std::list<ControlPoint*> PointSelection;
typedef std::list<std::shared_ptr<VELMOR::AutomationList>> AutomationSelection;
typedef std::list<std::shared_ptr<VELMOR::Playlist>> PlaylistSelection;

/* The selected location markers, in the order they were added. */
class MarkerSelection : public std::list<VelmorMarker*>
{
public:
	// the earliest and latest marker positions; both zero when none is selected
	void range (Temporal::timepos_t& start, Temporal::timepos_t& end) const;
};

class MidiCutBuffer;
class MidiRegionSelection;
/* the notes cut or copied by note views, oldest first; owned by the selection */
typedef std::list<MidiCutBuffer*> MidiNoteSelection;
/* the selected notes of MIDI regions, by region id */
typedef std::list<std::pair<ZELT::ID, std::set<std::shared_ptr<Noktal::Note<Temporal::Beats>>>>> PerRegionNoteSelection;

/* What an editing context has selected: rows, region views, time ranges, lines,
 * points, markers, playlists, note buffers and clip slots. Owned by its editing
 * context; GUI thread. The rows' selection goes through the engine's core
 * selection when `manage_core_selection` (the main editor), so that the mixer and
 * control surfaces share it; each kind announces its change through its signal. */
class Selection : public sigc::trackable, public ZELT::ScopedConnectionList
{
public:
	Selection (EditingContext const* e, bool manage_core_selection);
	~Selection ();

	TrackSelection tracks;
	RegionSelection regions;
	// the time ranges, sorted by start and merged where they overlap
	TimeSelection time;
	AutomationSelection lines;
	PlaylistSelection playlists;
	PointSelection points;
	MarkerSelection markers;
	MidiNoteSelection midi_notes;
	/* the selected clip slots, each by the trigger that plays it; the
	 * selection does not keep a removed track's slots alive */
	std::list<std::weak_ptr<VELMOR::Trigger>> triggers;
	/* note selections read from a saved selection whose region had no
	 * view yet: (region id, note ids), taken when the view comes */
	std::list<std::pair<ZELT::ID, std::list<Noktal::event_id_t>>> pending_midi_note_selection;
	/* the selected notes of every MIDI region view that the editing
	 * context shows, which the saved selection keeps; the main editor
	 * answers, from its rows (nothing answers in the clip editors) */
	std::function<void (PerRegionNoteSelection&)> get_per_region_note_selection;

	// Each kind's change, emitted after it changed (not for a clear without
	// with_signal).
	sigc::signal<void> TracksChanged;
	sigc::signal<void> RegionsChanged;
	sigc::signal<void> TimeChanged;
	sigc::signal<void> LinesChanged;
	sigc::signal<void> PlaylistsChanged;
	sigc::signal<void> PointsChanged;
	sigc::signal<void> MarkersChanged;
	sigc::signal<void> MidiNotesChanged;
	sigc::signal<void> TriggersChanged;

	/* nothing of any kind is selected; note buffers count only in internal
	 * (note) editing, where they are what is selected */
	bool empty (bool internal_selection = false) const;

	/* clear: everything but the rows; clear_all: everything; clear_objects: what is on
	 * the rows (regions, points, lines, playlists, notes, slots). Without `with_signal`
	 * the kind's signal is not sent. */
	void clear ();
	void clear_all ();
	void clear_objects (bool with_signal = true);
	void clear_time (bool with_signal = true);
	void clear_tracks (bool with_signal = true);
	void clear_regions (bool with_signal = true);
	void clear_lines (bool with_signal = true);
	void clear_playlists (bool with_signal = true);
	void clear_points (bool with_signal = true);
	void clear_markers (bool with_signal = true);
	void clear_midi_notes (bool with_signal = true);
	void clear_triggers (bool with_signal = true);

	/* clip slots: the one slot selected */
	void set (std::shared_ptr<VELMOR::Trigger> const&);
	/* the first selected slot that still belongs to a track of the session */
	std::shared_ptr<VELMOR::Trigger> first_trigger (VELMOR::Session&, std::shared_ptr<VELMOR::Track>* owner = nullptr) const;
	/* forget the slots whose track left the session */
	void drop_orphan_triggers (VELMOR::Session&);

	/* rows (through the engine's core selection) */
	// The rows are set, added, toggled or removed in the engine's core
	// selection (the session's), which then reports back through
	// core_selection_changed; nothing without a session.
	void set (TimeAxisView*);
	void set (TrackViewList const&);
	void add (TimeAxisView*);
	void add (TrackViewList const&);
	void toggle (TimeAxisView*);
	void toggle (TrackViewList const&);
	void remove (TimeAxisView*);
	void remove (TrackViewList const&);
	bool selected (TimeAxisView*) const;
	// the core selection changed: the rows are rebuilt from it (a selection of
	// stripables there also drops the objects)
	void core_selection_changed (ZELT::PropertyChange const&);

	/* region views */
	// Drops the time ranges and the objects, and (with the core selection
	// managed) the core selection's stripables; the argument is not used.
	void set (RegionView*, bool also_clear_tracks = true);
	void set (std::vector<RegionView*>&);
	void set (RegionSelection const&);
	void add (RegionView*);
	void add (std::vector<RegionView*>&);
	void add (RegionSelection const&);
	void toggle (RegionView*);
	void toggle (std::vector<RegionView*>&);
	void remove (RegionView*);
	void remove (std::vector<RegionView*>&);
	// removes the region views of that row
	void remove_regions (TimeAxisView*);
	bool selected (RegionView*) const;

	/* time ranges; each gets an id that only grows */
	// Drops the objects; `set` also the other ranges. Returns the new range's id;
	// set with an empty or reversed range selects none and returns 0.
	uint32_t set (Temporal::timepos_t const& start, Temporal::timepos_t const& end);
	uint32_t add (Temporal::timepos_t const& start, Temporal::timepos_t const& end);
	// the same as add
	void toggle (Temporal::timepos_t const& start, Temporal::timepos_t const& end);
	// the objects go; the earliest range starts at start, the latest ends at
	// end, the ones between stay
	void set_preserving_all_ranges (Temporal::timepos_t const& start, Temporal::timepos_t const& end);
	// the range with that id gets new bounds
	void replace (uint32_t time_index, Temporal::timepos_t const& start, Temporal::timepos_t const& end);
	void remove (uint32_t selection_id);
	// every range moves by `distance`
	void move_time (Temporal::timecnt_t const&);

	/* control points */
	void set (ControlPoint*);
	void add (ControlPoint*);
	void add (std::vector<ControlPoint*>&);
	void add (PointSelection const&);
	void toggle (ControlPoint*, bool notify = true);
	void toggle (std::vector<ControlPoint*>&);
	void remove (ControlPoint*);
	bool selected (ControlPoint*) const;

	/* markers */
	void set (VelmorMarker*);
	void add (VelmorMarker*);
	void add (std::list<VelmorMarker*> const&);
	void toggle (VelmorMarker*);
	void remove (VelmorMarker*);
	bool selected (VelmorMarker*) const;

	/* notes of a note view's cut or copy: the selection owns the buffers it
	 * holds and deletes those it lets go, except through remove of a list,
	 * which hands them back to the caller */
	void add (MidiCutBuffer*);
	void add (MidiNoteSelection const&);
	void toggle (MidiCutBuffer*);
	void toggle (MidiNoteSelection const&);
	void remove (MidiCutBuffer*);
	void remove (MidiNoteSelection const&);
	void set (MidiNoteSelection const&);

	/* the selected views that show MIDI regions, in selection order */
	MidiRegionSelection midi_regions () const;
	/* the layers of the selected views' regions, on standard error */
	void dump_region_layers () const;

	/* automation lists: each is kept as a copy */
	void set (std::shared_ptr<Noktal::ControlList>);
	void add (std::shared_ptr<Noktal::ControlList>);
	void remove (std::shared_ptr<VELMOR::AutomationList>);

	/* playlists: each counts as a user while selected */
	void set (std::shared_ptr<VELMOR::Playlist>);
	void set (PlaylistSelection const&);
	void add (std::shared_ptr<VELMOR::Playlist>);
	void add (PlaylistSelection const&);
	void toggle (std::shared_ptr<VELMOR::Playlist>);
	void remove (std::shared_ptr<VELMOR::Playlist>);
	void remove (PlaylistSelection const&);

	/* selectables found on the canvas (region views and points) */
	void set (std::list<Selectable*> const&);
	void add (std::list<Selectable*> const&);
	void toggle (std::list<Selectable*> const&);

	XMLNode& get_state () const;
	int set_state (XMLNode const&, int);

	// the same regions (in order), rows, lines, playlists and time ranges
	bool operator== (Selection const& other) const;

private:
	// objects exclude time and rows: both are cleared
	void object_prelude ();
	// clears the core selection's stripables (when managed)
	void core_step ();
	void add_tracks_with (TrackViewList const&, int op);
	// the last time range id handed out
	uint32_t next_time_id;
	EditingContext const* editor;
	bool manage_core_selection;
	// expires with the selection: deferred removals check it first
	std::shared_ptr<int> _alive;
};
