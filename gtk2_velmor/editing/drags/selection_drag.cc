#include <algorithm>

#include "canvas/container.h"

#include "velmor/mixer/core_selection.h"
#include "velmor/session/session.h"

#include "zedor2ezu/keyboard.h"

#include "app/shell/keyboard.h"
#include "editing/drags/drag_manager.h"
#include "editing/editor/editor.h"
#include "editing/context/selection.h"
#include "editing/drags/selection_drag.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/rows/time_axis_view.h"

using namespace Temporal;

SelectionDrag::SelectionDrag (Editor& e, VelmorCanvas::Item* i, Operation op, TimeAxisView* row, uint32_t id)
	: EditorDrag (e, i, e.time_domain (), e.get_trackview_group (), true)
	, _operation (op)
	, _clicked_row (row)
	, _clicked_id (id)
{
	Selection& sel = e.get_selection ();
	_time_before = sel.time;
	_rows_before = sel.tracks;
	if (VELMOR::TimelineRange* r = clicked_range ()) {
		_range_start = r->start ();
		_range_end = r->end ();
	}
}

VELMOR::TimelineRange*
SelectionDrag::clicked_range ()
{
	return _clicked_id ? _editor.get_selection ().time.find (_clicked_id) : 0;
}

void
SelectionDrag::setup_pointer_offset ()
{
	switch (_operation) {
	case SelectionStartTrim:
	case SelectionMove:
		_pointer_offset = _range_start.distance (_unsnapped_grab_time);
		break;
	case SelectionEndTrim:
		_pointer_offset = _range_end.distance (_unsnapped_grab_time);
		break;
	default:
		_pointer_offset = timecnt_t (_editor.time_domain ());
		break;
	}
}

void
SelectionDrag::start_grab (GdkEvent* e, Gdk::Cursor* c)
{
	if (!_editor.session ()) {
		return;
	}
	Drag::start_grab (e, c);
	/* the copy modifier adds the new range to the ones there are */
	_add_range = _operation == CreateSelection && Zedor2ezu::Keyboard::modifier_state_equals (e->button.state, Zedor2ezu::Keyboard::CopyModifier);
	show_verbose_cursor_time (_operation == SelectionMove ? _range_start : adjusted_current_time (e));
}

void
SelectionDrag::motion (GdkEvent* e, bool first_move)
{
	const timepos_t pending = adjusted_current_time (e);
	Selection& sel = _editor.get_selection ();
	timepos_t start, end;

	switch (_operation) {
	case CreateSelection: {
		const timepos_t grab = _grab_time;
		start = std::min (grab, pending);
		end = std::max (grab, pending);
		if (first_move) {
			if (_add_range) {
				if (_clicked_row && !sel.selected (_clicked_row)) {
					sel.add (_clicked_row);
				}
				_clicked_id = sel.add (start, end);
				_add_range = false;
			} else {
				if (_clicked_row && !sel.selected (_clicked_row)) {
					sel.set (_clicked_row);
				}
				_clicked_id = sel.set (start, end);
			}
		}
		if (dynamic_cast<AutomationTimeAxisView*> (_clicked_row)) {
			/* a range swept on a lane is the lane's alone */
			if (!sel.selected (_clicked_row)) {
				sel.add (_clicked_row);
			}
			break;
		}
		/* the rows under the band, and the ones selected before */
		const double y0 = std::min (_grab_y, current_pointer_y ());
		const double y1 = std::max (_grab_y, current_pointer_y ());
		if (y1 >= 0 && _grab_y >= 0) {
			TrackViewList covered;
			for (TimeAxisView* tv : _editor.get_track_views ()) {
				if (!tv->hidden () && tv->y_position () + tv->current_height () > y0 && tv->y_position () <= y1) {
					covered.push_back (tv);
				}
			}
			TrackViewList to_remove;
			for (TimeAxisView* tv : sel.tracks) {
				if (std::find (covered.begin (), covered.end (), tv) == covered.end ()
				    && std::find (_rows_before.begin (), _rows_before.end (), tv) == _rows_before.end ()) {
					to_remove.push_back (tv);
				}
			}
			TrackViewList to_add;
			for (TimeAxisView* tv : covered) {
				if (!sel.selected (tv)) {
					to_add.push_back (tv);
				}
			}
			if (!to_add.empty ()) {
				sel.add (to_add);
			}
			for (TimeAxisView* tv : to_remove) {
				sel.remove (tv);
			}
		}
		break;
	}
	case SelectionStartTrim:
		end = _range_end;
		start = std::min (pending, end);
		break;
	case SelectionEndTrim:
		start = _range_start;
		end = std::max (pending, start);
		break;
	case ExtendSelection:
		/* extends on the click only */
		return;
	case SelectionMove: {
		const timecnt_t len = _range_start.distance (_range_end);
		const timecnt_t dist = _range_start.distance (pending);
		start = pending;
		end = pending + len;
		if (!(start == end)) {
			sel.clear_time (false);
			for (VELMOR::TimelineRange const& r : _time_before) {
				sel.add (r.start () + dist, r.end () + dist);
			}
			_clicked_id = 0;
		}
		show_verbose_cursor_time (start);
		return;
	}
	}
	if (!(start == end) && _clicked_id) {
		sel.replace (_clicked_id, start, end);
	}
	show_verbose_cursor_time (pending);
}

void
SelectionDrag::finished (GdkEvent* e, bool movement_occurred)
{
	Selection& sel = _editor.get_selection ();
	if (movement_occurred) {
		motion (e, false);
		sel.time.consolidate ();
		/* the range made or changed is the clicked one from now on */
		_editor.set_clicked_selection (_clicked_id && sel.time.find (_clicked_id) ? _clicked_id : 0);
		return;
	}
	if (_operation == ExtendSelection) {
		if (!_time_before.empty ()) {
			const timepos_t p = adjusted_current_time (e, false);
			sel.set (std::min (_time_before.start_time (), p), std::max (_time_before.end_time (), p));
		}
		return;
	}
	/* a click: the copy modifier takes the clicked range out, a click
	 * elsewhere clears the ranges */
	if (Zedor2ezu::Keyboard::modifier_state_equals (e->button.state, Zedor2ezu::Keyboard::CopyModifier)) {
		if (_clicked_id) {
			sel.remove (_clicked_id);
		}
	} else if (!_clicked_id) {
		sel.clear_time (true);
	}
	if (_clicked_row && !sel.selected (_clicked_row)) {
		sel.set (_clicked_row);
	}
}

void
SelectionDrag::aborted (bool)
{
	Selection& sel = _editor.get_selection ();
	sel.clear_time (false);
	for (VELMOR::TimelineRange const& r : _time_before) {
		sel.add (r.start (), r.end ());
	}
	sel.set (_rows_before);
}
