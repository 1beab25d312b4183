#pragma once

/* The range tool's drags of the time selection: a new range swept from the
 * press (the rows under the band become the selected rows; with the copy
 * modifier it is added to the ranges there are), or one edge of the clicked
 * range, or the whole range moved, or (a click with the range-select
 * modifier) the time selection extended to the pointer. Selection changes
 * only: an abort puts back the time and row selection as they were. */

#include "editing/drags/editor_drag.h"
#include "editing/context/track_view_list.h"

class TimeAxisView;

/* Started by a press on a row, a region, a lane or the selection in Range
 * mode; the press and its modifiers pick the operation. */
class SelectionDrag : public EditorDrag
{
public:
	enum Operation {
		CreateSelection,
		SelectionStartTrim,
		SelectionEndTrim,
		SelectionMove,
		ExtendSelection
	};

	SelectionDrag (Editor&, VelmorCanvas::Item*, Operation, TimeAxisView* clicked_row, uint32_t clicked_id = 0);

	void start_grab (GdkEvent*, Gdk::Cursor*) override;
	void setup_pointer_offset () override;
	void motion (GdkEvent*, bool first_move) override;
	void finished (GdkEvent*, bool movement_occurred) override;
	void aborted (bool) override;

private:
	VELMOR::TimelineRange* clicked_range ();

	Operation _operation;
	TimeAxisView* _clicked_row;
	uint32_t _clicked_id;
	bool _add_range = false;
	/* the row sweep of a new range: with `use_groups`, rows of an active
	 * group that shares selection stay selected while one of them is
	 * under the band */
	void sweep_rows (bool first_move, bool use_groups);
	/* after the release: playback follows the new selection */
	void follow_with_playback ();

	TimeSelection _time_before;
	/* the rows selected when the drag was made (an abort restores them)
	 * and at its first move (they stay selected during the sweep) */
	TrackViewList _rows_before;
	TrackViewList _rows_before_drag;
	Temporal::timepos_t _range_start;
	Temporal::timepos_t _range_end;
};
