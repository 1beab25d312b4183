#pragma once

/* The step entry of one MIDI track: the region that step-entered notes go
 * into, the insert point in it (in beats from the region's start), chords
 * and triplets, and the link to the one step-entry window. The track's row
 * owns it; the editor polls `check_step_edit` while the track step edits,
 * which turns the notes played into the track into entered notes. GUI
 * thread. */

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gdk/gdk.h>
#include <sigc++/trackable.h>

#include "temporal/beats.h"
#include "temporal/timeline.h"

#include "zelt/signals.h"

#include "velmor/process/midi_note_tracker.h"

namespace VELMOR {
class MidiRegion;
class MidiTrack;
class Region;
}

class MidiRegionView;
class MidiTimeAxisView;
class PublicEditor;

// The step editing of one MIDI track: made by the track's row on first use
// (it owns it). GUI thread: what is played into the track while step editing is
// queued by the process thread in the track's step-edit ring and read here by
// the editor's 20 ms poll.
class StepEditor : public ZELT::ScopedConnectionList, public sigc::trackable
{
public:
	StepEditor (PublicEditor&, std::shared_ptr<VELMOR::MidiTrack>, MidiTimeAxisView&);
	virtual ~StepEditor ();

	// Takes the edit point, finds (or makes) the region there and shows the
	// step-entry window for this track; stop hides the window and the cursor.
	void start_step_editing ();
	void stop_step_editing ();
	/* enters what was played into the track since the last poll */
	void check_step_edit ();

	/* a zero length is the step-entry window's note length */
	// Adds a note at the insert point (one undo step) and moves on by its
	// length, or in chord mode remembers the chord's longest note. A missing
	// region is made first. Returns 0.
	int step_add_note (uint8_t channel, uint8_t note, uint8_t velocity, Temporal::Beats length);
	// bank and program changes are not entered (0)
	int step_add_bank_change (uint8_t channel, uint8_t bank);
	int step_add_program_change (uint8_t channel, uint8_t program);
	// lengthens the selected notes by `length`
	void step_edit_sustain (Temporal::Beats length);
	/* a zero length is one grid unit */
	void step_edit_rest (Temporal::Beats length);
	// moves the insert point (within the region, not before its start)
	void move_step_edit_beat_pos (Temporal::Beats offset);
	// the insert point rounded up to the next beat, or to the next bar
	void step_edit_beat_sync ();
	void step_edit_bar_sync ();
	// the insert point to the editor's edit point
	void resync_step_edit_to_edit_point ();
	void resync_step_edit_position ();
	// the region under the insert point, or a new one a bar long
	void prepare_step_edit_region ();
	// the insert point from the edit point, in beats from the region's start
	void reset_step_edit_beat_pos ();
	void set_step_edit_cursor_width (Temporal::Beats);

	// chord mode: notes stack at one point until it is turned off (which moves on
	// by the chord's longest note) or step_to_next_chord
	void step_edit_toggle_chord ();
	void step_to_next_chord ();
	bool step_edit_within_chord () const { return _chord_mode; }
	// three notes as a triplet (turning chord mode off)
	void step_edit_toggle_triplet ();
	bool step_edit_within_triplet () const { return _triplet_countdown != 0; }

	// the track's name, for the window's title
	std::string name () const;

	/* where entry stands */
	std::shared_ptr<VELMOR::MidiRegion> edit_region () const { return _edit_region; }
	// beats from the edit region's start (-1 beat once the region was removed)
	Temporal::Beats beat_pos () const { return _beat_pos; }
	Temporal::Beats chord_length () const { return _chord_length; }

	/* the longest event read from the track's incoming MIDI */
	static const uint32_t max_event_size = 1024;

	// the window closed: step editing ends (the window stays, hidden)
	bool step_entry_hidden (GdkEventAny*);
	// the window hid or serves another track: the track stops step editing
	void step_entry_done ();

private:
	// where entry started (the edit point, in beats)
	Temporal::timepos_t _insert_pos;
	Temporal::Beats _beat_pos;
	std::shared_ptr<VELMOR::MidiRegion> _edit_region;
	MidiRegionView* _edit_region_view;
	// notes left in the current triplet (0: no triplet)
	uint8_t _triplet_countdown;
	bool _chord_mode;
	Temporal::Beats _chord_length;
	ZELT::ScopedConnection _region_removed_connection;
	PublicEditor& _editor;
	std::shared_ptr<VELMOR::MidiTrack> _track;
	MidiTimeAxisView& _row;
	// the insert point of the last note (a new point starts a new chord)
	Temporal::Beats _last_note_pos;
	// the notes sounding on the track's input, and those of the current chord
	VELMOR::MidiNoteTracker _live_notes;
	VELMOR::MidiNoteTracker _chord_notes;
	sigc::connection _entry_delete_connection;
	sigc::connection _entry_hide_connection;
	std::vector<uint8_t> _event_buffer;

	void take_edit_point ();
	/* the view of the step-edit region in the row's lane, or null */
	MidiRegionView* view ();
	void advance (Temporal::Beats);
	void move_cursor ();
	void playlist_changed ();
	void region_removed (std::weak_ptr<VELMOR::Region>);
};
