/*
 * Turns the pointer into one edge of a time range held in the editor's selection. The constructor
 * captures both edges and start_grab picks the one that moves. From then on motion rewrites the
 * range through set_range, starting from the captured edges, and finished or aborted closes the
 * history step that the first motion opened.
 */
#include <cstdlib>

#include "canvas/container.h"

#include "text/i18n.h"
#include "editing/editor/editor.h"
#include "editing/context/selection.h"
#include "editing/drags/selection_marker_drag.h"

using namespace Temporal;

SelectionMarkerDrag::SelectionMarkerDrag (Editor& e, VelmorCanvas::Item* i)
	: EditorDrag (e, i, e.time_domain (), 0, false)
	, _moving_start (false)
{
	// The extents are read before the clearing below, which would lose them. With neither time nor
	// regions selected, the two edges stay equal and set_range adds nothing.
	Selection& sel = e.get_selection ();
	if (!sel.time.empty ()) {
		_time_start_before = sel.time.start_time ();
		_time_end_before = sel.time.end_time ();
	} else if (!sel.regions.empty ()) {
		_time_start_before = sel.regions.start_time ();
		_time_end_before = sel.regions.end_time ();
	}
	/* the marker moves a time range alone: what else was selected goes */
	sel.clear_objects (true);
	sel.clear_tracks (true);
	set_range (_time_start_before, _time_end_before);
}

void
SelectionMarkerDrag::set_range (timepos_t const& s, timepos_t const& e)
{
	Selection& sel = _editor.get_selection ();
	sel.clear_time (true);
	if (s < e) {
		sel.add (s, e);
	}
}

void
SelectionMarkerDrag::start_grab (GdkEvent* e, Gdk::Cursor*)
{
	Drag::start_grab (e, 0);
	const timepos_t p = adjusted_current_time (e, false);
	// For a range from 1000 to 5000, a press at 2000 moves the start (1000 against 3000) and one
	// at 3000 the end.
	const samplecnt_t to_start = std::llabs (p.samples () - _time_start_before.samples ());
	const samplecnt_t to_end = std::llabs (p.samples () - _time_end_before.samples ());
	/* equal distances move the end */
	_moving_start = to_start < to_end;
}

void
SelectionMarkerDrag::motion (GdkEvent* e, bool first_move)
{
	if (first_move) {
		_editor.begin_reversible_selection_op (X_("set time selection"));
	}
	const timepos_t p = adjusted_current_time (e, true);
	if (_moving_start) {
		// A pointer at or past the fixed edge leaves the last valid range standing.
		if (!(p < _time_end_before)) {
			return;
		}
		set_range (p, _time_end_before);
	} else {
		if (!(p > _time_start_before)) {
			return;
		}
		set_range (_time_start_before, p);
	}
	_editor.set_snapped_cursor_position (p);
}

void
SelectionMarkerDrag::finished (GdkEvent*, bool movement_occurred)
{
	if (movement_occurred) {
		_editor.commit_reversible_selection_op ();
	}
}

void
SelectionMarkerDrag::aborted (bool movement_occurred)
{
	if (movement_occurred) {
		_editor.abort_reversible_selection_op ();
	}
	set_range (_time_start_before, _time_end_before);
}
