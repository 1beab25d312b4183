/*
 * Takes commands as overrides of PublicEditor, so callers can work through the base class alone.
 * Commands such as play_with_preroll return quietly when no session is set, while the private
 * helpers locate and preroll_start use the session unchecked and rely on their callers for that
 * test.
 */
#pragma once

/* The editor's commands on the session: transport transitions, marks and
 * ranges at the playhead, nudges, grid steps, the track and time selection.
 * The edit position is the playhead (its audible position while rolling). */

#include <memory>


#include "editing/public_editor.h"

namespace VELMOR {
class Route;
}

class Editor : public PublicEditor
{
public:
	Editor ();
	~Editor () override;

	void set_session (VELMOR::Session*) override;
	void session_going_away () override;

	void escape () override;
	/* Does nothing while external sync is on and the current transport master is not the engine.
	   During an audition the call only ends the audition; it takes another one to roll. */
	void transition_to_rolling (bool forward) override;
	void play_solo_selection (bool restart) override;
	void play_selection () override;
	void play_with_preroll () override;
	void rec_with_preroll () override;
	void rec_with_count_in () override;

	/* n counts from 0 over the visible marks in order of start, so 2 is the third mark. A negative
	   n, or one past the last mark, moves nothing. */
	void goto_nth_marker (int n) override;
	void jump_to_loop_marker (bool start) override;
	void jump_forward_to_mark_flagged (VELMOR::Location::Flags, VELMOR::Location::Flags, VELMOR::Location::Flags) override;
	/* While rolling, a mark less than half a second back is passed over for the one before it: at
	   48 kHz, one 10000 samples behind is skipped, one 30000 behind is not. */
	void jump_backward_to_mark_flagged (VELMOR::Location::Flags, VELMOR::Location::Flags, VELMOR::Location::Flags) override;

	void add_location_from_playhead_cursor () override;
	void remove_location_at_playhead_cursor () override;
	void toggle_location_at_playhead_cursor () override;
	void add_section_from_playhead () override;
	void add_bbt_marker_at_playhead_cursor () override;
	void set_session_start_from_playhead () override;
	void set_session_end_from_playhead () override;

	void nudge_forward (bool next, bool force_playhead) override;
	void nudge_backward (bool next, bool force_playhead) override;
	void playhead_forward_to_grid () override;
	void playhead_backward_to_grid () override;

	void keyboard_selection_begin (Editing::EditIgnoreOption) override;
	void keyboard_selection_finish (bool add, Editing::EditIgnoreOption) override;
	void set_punch_start_from_edit_point () override;
	void set_punch_end_from_edit_point () override;
	void set_loop_start_from_edit_point () override;
	void set_loop_end_from_edit_point () override;

	void select_all_visible_lanes () override;
	void select_all_tracks () override;
	void deselect_all () override;
	void invert_selection () override;

	void external_audio_dialog () override;
	void stem_export () override;
	void quick_export () override;
	void surround_export () override;
	void export_audio () override;
	void cleanup_regions () override;
	void prepare_for_cleanup () override;
	void finish_cleanup () override;

	VELMOR::StripableList selected_stripables () const override;
	TimeRanges const& time_selection () const override { return _time_selection; }

	/* How far a nudge moves the playhead, in seconds. */
	static const double nudge_seconds;

private:
	VELMOR::samplepos_t edit_position () const;
	/* Positions below zero are raised to zero. */
	void locate (VELMOR::samplepos_t);
	void add_mark_at_playhead (VELMOR::Location::Flags, std::string const& base_name, std::string const& undo_name);
	bool remove_mark_at_playhead ();
	void set_range_end_from_edit_point (bool punch, bool start);
	/* Stops at zero: position 30000 with a pre-roll of 96000 samples gives 0. */
	VELMOR::samplepos_t preroll_start (VELMOR::samplepos_t) const;
	void prune_selection ();
	void selection_changed ();
	void unavailable (std::string const& what) const;

	std::list<std::weak_ptr<VELMOR::Route>> _selected;
	TimeRanges _time_selection;
	bool _have_pending_range_start;
	VELMOR::samplepos_t _pending_range_start;
};
