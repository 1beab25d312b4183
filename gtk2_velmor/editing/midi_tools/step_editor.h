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

class StepEditor : public ZELT::ScopedConnectionList, public sigc::trackable
{
public:
	StepEditor (PublicEditor&, std::shared_ptr<VELMOR::MidiTrack>, MidiTimeAxisView&);
	virtual ~StepEditor ();

	void start_step_editing ();
	void stop_step_editing ();
	/* enters what was played into the track since the last poll */
	void check_step_edit ();

	/* a zero length is the step-entry window's note length */
	int step_add_note (uint8_t channel, uint8_t note, uint8_t velocity, Temporal::Beats length);
	int step_add_bank_change (uint8_t channel, uint8_t bank);
	int step_add_program_change (uint8_t channel, uint8_t program);
	void step_edit_sustain (Temporal::Beats length);
	/* a zero length is one grid unit */
	void step_edit_rest (Temporal::Beats length);
	void move_step_edit_beat_pos (Temporal::Beats offset);
	void step_edit_beat_sync ();
	void step_edit_bar_sync ();
	void resync_step_edit_to_edit_point ();
	void resync_step_edit_position ();
	void prepare_step_edit_region ();
	void reset_step_edit_beat_pos ();
	void set_step_edit_cursor_width (Temporal::Beats);

	void step_edit_toggle_chord ();
	void step_to_next_chord ();
	bool step_edit_within_chord () const { return _chord_mode; }
	void step_edit_toggle_triplet ();
	bool step_edit_within_triplet () const { return _triplet_countdown != 0; }

	std::string name () const;

	/* where entry stands */
	std::shared_ptr<VELMOR::MidiRegion> edit_region () const { return _edit_region; }
	Temporal::Beats beat_pos () const { return _beat_pos; }
	Temporal::Beats chord_length () const { return _chord_length; }

	/* the longest event read from the track's incoming MIDI */
	static const uint32_t max_event_size = 1024;

	bool step_entry_hidden (GdkEventAny*);
	void step_entry_done ();

private:
	Temporal::timepos_t _insert_pos;
	Temporal::Beats _beat_pos;
	std::shared_ptr<VELMOR::MidiRegion> _edit_region;
	MidiRegionView* _edit_region_view;
	uint8_t _triplet_countdown;
	bool _chord_mode;
	Temporal::Beats _chord_length;
	ZELT::ScopedConnection _region_removed_connection;
	PublicEditor& _editor;
	std::shared_ptr<VELMOR::MidiTrack> _track;
	MidiTimeAxisView& _row;
	Temporal::Beats _last_note_pos;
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
