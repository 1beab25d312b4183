#include <algorithm>
#include <set>

#include "canvas/container.h"

#include "velmor/mixer/core_selection.h"
#include "velmor/mixer/route_group.h"
#include "velmor/session/session.h"

#include "zedor2ezu/keyboard.h"

#include "app/shell/keyboard.h"
#include "config/ui_config.h"
#include "editing/drags/drag_manager.h"
#include "editing/editor/editor.h"
#include "editing/context/selection.h"
#include "editing/context/mouse_cursors.h"
#include "editing/drags/selection_drag.h"
#include "editing/automation/automation_time_axis_view.h"
#include "editing/rows/route_time_axis_view.h"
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
	/* the pointer tells a new range from a trimmed edge */
	MouseCursors const& mc = _editor.cursors ();
	switch (_operation) {
	case CreateSelection:
		c = mc.i_beam;
		break;
	case SelectionStartTrim:
		c = mc.trim_left;
		if (_clicked_row) {
			_clicked_row->order_selection_trims (_clicked_row->selection_trim (_clicked_id, true), true);
		}
		break;
	case SelectionEndTrim:
		c = mc.trim_right;
		if (_clicked_row) {
			_clicked_row->order_selection_trims (_clicked_row->selection_trim (_clicked_id, false), false);
		}
		break;
	default:
		break;
	}
	Drag::start_grab (e, c);
	/* the copy modifier adds the new range to the ones there are */
	_add_range = _operation == CreateSelection && Zedor2ezu::Keyboard::modifier_state_equals (e->button.state, Zedor2ezu::Keyboard::CopyModifier);
	show_verbose_cursor_time (_operation == SelectionMove ? _range_start : adjusted_current_time (e));
}

void
SelectionDrag::sweep_rows (bool first_move, bool use_groups)
{
	Selection& sel = _editor.get_selection ();
	const double y = current_pointer_y ();
	if (y < 0 || _grab_y < 0) {
		return;
	}
	const double y0 = std::min (_grab_y, y);
	const double y1 = std::max (_grab_y, y);
	auto shares_selection = [] (TimeAxisView* tv) -> VELMOR::RouteGroup* {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		VELMOR::RouteGroup* g = rtv ? rtv->route_group () : 0;
		return g && g->is_active () && g->is_select () ? g : 0;
	};
	TrackViewList covered;
	for (TimeAxisView* tv : _editor.get_track_views ()) {
		if (tv->covered_by_y_range (y0, y1)) {
			covered.push_back (tv);
		}
	}
	std::set<VELMOR::RouteGroup*> visited;
	TrackViewList to_remove;
	if (!first_move) {
		for (TimeAxisView* tv : sel.tracks) {
			const bool keep = std::find (covered.begin (), covered.end (), tv) != covered.end ()
			                  || std::find (_rows_before_drag.begin (), _rows_before_drag.end (), tv) != _rows_before_drag.end ();
			if (keep) {
				if (use_groups) {
					if (VELMOR::RouteGroup* g = shares_selection (tv)) {
						visited.insert (g);
					}
				}
			} else {
				to_remove.push_back (tv);
			}
		}
	}
	TrackViewList to_add;
	for (TimeAxisView* tv : covered) {
		if (!sel.selected (tv)) {
			to_add.push_back (tv);
		}
		if (use_groups) {
			if (VELMOR::RouteGroup* g = shares_selection (tv)) {
				visited.insert (g);
			}
		}
	}
	if (!to_add.empty ()) {
		sel.add (to_add);
	}
	for (TimeAxisView* tv : to_remove) {
		/* a row of a group the band touches stays with its group */
		VELMOR::RouteGroup* g = shares_selection (tv);
		if (!g || !visited.count (g)) {
			sel.remove (tv);
		}
	}
}

void
SelectionDrag::motion (GdkEvent* e, bool first_move)
{
	const timepos_t pending = adjusted_current_time (e);
	Selection& sel = _editor.get_selection ();
	timepos_t start, end;

	if (first_move) {
		if (_editor.should_ripple_all ()) {
			/* rippling every track: the range is every row's */
			const bool quiet = _editor.track_selection_scroll_suppressed ();
			_editor.selection_change_without_scroll (true);
			sel.set (_editor.get_track_views ());
			if (!quiet) {
				_editor.selection_change_without_scroll (false);
			}
		}
		_rows_before_drag = sel.tracks;
	}
	/* the group-override modifier leaves the groups out, unless no row
	 * was selected to begin with */
	bool use_groups = true;
	if (e && (e->type == GDK_MOTION_NOTIFY || e->type == GDK_BUTTON_RELEASE || e->type == GDK_BUTTON_PRESS)) {
		const guint state = e->type == GDK_MOTION_NOTIFY ? e->motion.state : e->button.state;
		if (Zedor2ezu::Keyboard::modifier_state_equals (state, Zedor2ezu::Keyboard::group_override_modifiers)) {
			use_groups = !_rows_before_drag.empty ();
		}
	}

	switch (_operation) {
	case CreateSelection: {
		timepos_t grab = _grab_time;
		if (first_move) {
			/* the range starts on the grid line on the near side of the
			 * pointer: below it going later, above it going earlier */
			grab = adjusted_current_time (e, false);
			_editor.snap_to (grab, grab < pending ? RoundDownMaybe : RoundUpMaybe, SnapToAny_Visual, false);
		}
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
		if (!_editor.should_ripple_all ()) {
			sweep_rows (first_move, use_groups);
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
SelectionDrag::follow_with_playback ()
{
	VELMOR::Session* s = _editor.session ();
	Selection& sel = _editor.get_selection ();
	if (!s) {
		return;
	}
	const bool follow = UIConfiguration::instance ().get_follow_edits ();
	if (!s->config.get_external_sync () && !sel.time.empty ()) {
		if (s->transport_rolling ()) {
			if (s->solo_selection_active ()) {
				_editor.play_solo_selection (true);
			} else if (follow && s->get_play_range ()) {
				/* the range being played becomes the new one */
				std::list<std::pair<samplepos_t, samplepos_t>> ranges;
				for (VELMOR::TimelineRange const& r : sel.time) {
					ranges.push_back (std::make_pair (r.start ().samples (), r.end ().samples ()));
				}
				s->request_play_range (&ranges, true);
			}
		} else if (follow) {
			s->request_locate (sel.time.start_sample (), false, VELMOR::RollIfAppropriate, VELMOR::TRS_UI);
		}
	}
	/* the session's range selection is the new one (the editor leaves it
	 * alone while a drag is under way) */
	if (!sel.time.empty () && sel.time.length_samples () != 0) {
		s->set_range_selection (sel.time.start_time (), sel.time.end_time ());
	} else {
		s->clear_range_selection ();
	}
}

void
SelectionDrag::finished (GdkEvent* e, bool movement_occurred)
{
	Selection& sel = _editor.get_selection ();
	_editor.begin_reversible_selection_op ("Change Time Selection");
	if (movement_occurred) {
		motion (e, false);
		if (sel.time.consolidate ()) {
			sel.TimeChanged (); /* EMIT SIGNAL */
		}
		follow_with_playback ();
		/* the range made or changed is the clicked one from now on: the
		 * commands on "the clicked range" act on it */
		_clicked_id = _clicked_id && sel.time.find (_clicked_id) ? _clicked_id : 0;
	} else if (_double_click && UIConfiguration::instance ().get_use_double_click_to_zoom_to_selection ()) {
		/* the view fits the selection, in time and rows */
		_editor.temporal_zoom_selection (Editing::Both);
	} else {
		if (_operation == ExtendSelection) {
			if (!_time_before.empty ()) {
				const timepos_t p = adjusted_current_time (e, false);
				sel.set (std::min (_time_before.start_time (), p), std::max (_time_before.end_time (), p));
			}
		} else if (Zedor2ezu::Keyboard::modifier_state_equals (e->button.state, Zedor2ezu::Keyboard::CopyModifier)) {
			/* a click: the copy modifier takes the clicked range out, a
			 * click elsewhere clears the ranges */
			if (_clicked_id) {
				sel.remove (_clicked_id);
			}
		} else if (!_clicked_id) {
			sel.clear_time (true);
		}
		if (_clicked_row && !sel.selected (_clicked_row)) {
			sel.set (_clicked_row);
		}
		/* a click while a range plays stops it */
		if (VELMOR::Session* s = _editor.session ()) {
			if (s->get_play_range () && s->transport_rolling ()) {
				s->request_stop (false, false, VELMOR::TRS_UI);
			}
		}
	}
	if (_manager) {
		_manager->stop_autoscroll ();
	}
	_editor.set_clicked_selection (movement_occurred ? _clicked_id : 0);
	_editor.commit_reversible_selection_op ();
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
