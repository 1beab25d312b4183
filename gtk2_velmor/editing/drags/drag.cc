/*
 * Turns a press, the pointer's movement and a release into the calls a concrete drag implements.
 * The press records the grab's position, time and button. Movement is held back until it passes a
 * threshold, then goes to motion(), with the pointer kept relative to the bounding item and times
 * in the drag's own domain. The release ends in finished() and a cancellation in aborted(), each
 * after the item has let go of the pointer. Subclasses share the grab, last-pointer and constraint
 * members, so an overriding start_grab() relies on this one having run first.
 */
#include <cmath>
#include <cstdlib>

#include "zelt/transmitter.h"

#include "zedor2ezu/bindings.h"
#include "zedor2ezu/utils.h"

#include "canvas/canvas.h"
#include "canvas/item.h"

#include "velmor/config/rc_configuration.h"
#include "velmor/session/session.h"

#include "app/shell/keyboard.h"
#include "app/ui/velmor_ui.h"
#include "config/ui_config.h"
#include "editing/drags/drag.h"
#include "editing/drags/drag_manager.h"
#include "editing/context/editing_context.h"
#include "editing/editor/editor_cursor.h"
#include "editing/drags/verbose_cursor.h"
#include "video/video_timeline.h"

using namespace Temporal;

Drag::Drag (EditingContext& ec, VelmorCanvas::Item* item, TimeDomain td, VelmorCanvas::Item const* bounding_item, bool hides_snapped_cursor)
	: _editing_context (ec)
	, _manager (0)
	, _item (item)
	, _bounding_item (bounding_item)
	, _pointer_offset (td)
	, _video_offset (td)
	, _preview_video (false)
	, _x_constrained (false)
	, _y_constrained (false)
	, _was_rolling (false)
	, _earliest_limit (td)
	, _copy (false)
	, _hides_snapped_cursor (hides_snapped_cursor)
	, _threshold_passed (false)
	, _movement_occurred (false)
	, _double_click (false)
	, _grab_x (0)
	, _grab_y (0)
	, _last_pointer_x (0)
	, _last_pointer_y (0)
	, _unsnapped_grab_time (td)
	, _grab_time (td)
	, _last_pointer_time (td)
	, _time_domain (td)
	, _snap_delta (td)
	, _constraint_held (false)
	, _grab_button (-1)
{
	// Counts drag objects in existence, not grabs: one that was built but not yet started is
	// included until its destructor runs.
	++Zedor2ezu::Bindings::_drag_active;
}

Drag::~Drag ()
{
	if (Zedor2ezu::Bindings::_drag_active > 0) {
		--Zedor2ezu::Bindings::_drag_active;
	}
}

samplepos_t
Drag::samples_of (timepos_t const& t)
{
	return t.samples ();
}

void
Drag::start_grab (GdkEvent* e, Gdk::Cursor* cursor)
{
	if (e->type != GDK_BUTTON_PRESS && e->type != GDK_2BUTTON_PRESS && e->type != GDK_3BUTTON_PRESS) {
		/* carries on: the gesture still works, though something called us oddly */
		ZELT::error << "Drag started with non-button-press event (" << Zedor2ezu::event_type_string (e->type) << ")" << endmsg;
	}

	_constraint_held = VelmorKeyboard::indicates_constraint (e->button.state);

	/* the manager has just recorded this event's pointer */
	double x = _manager ? _manager->current_pointer_x () : 0;
	double y = _manager ? _manager->current_pointer_y () : 0;
	samplepos_t s = _manager ? _manager->current_pointer_time ().samples () : std::max<samplepos_t> (0, _editing_context.window_event_sample (e, &x, &y));
	// The same origin is taken off in current_pointer_x() and current_pointer_y(); without it the
	// distances in motion_handler() would be wrong by the item's offset.
	if (_bounding_item) {
		const VelmorCanvas::Duple o = _bounding_item->canvas_origin ();
		x -= o.x;
		y -= o.y;
	}
	_grab_x = x;
	_grab_y = y;

	_unsnapped_grab_time = timepos_t (s);
	if (_time_domain == BeatTime) {
		Temporal::TempoMapScope scope (_editing_context);
		_unsnapped_grab_time = timepos_t (_unsnapped_grab_time.beats ());
	}
	_grab_button = e->button.button;

	// Has to come before adjusted_time() below, which subtracts the pointer offset.
	setup_pointer_offset ();
	setup_video_offset ();
	// The preference can only switch the preview off; it does not switch it on.
	if (!UIConfiguration::instance ().get_preview_video_frame_on_drag ()) {
		_preview_video = false;
	}
	/* the drag shows where its thing goes; the line at the snapped pointer
	 * would only stand in the way (drags that place it themselves keep it) */
	if (_hides_snapped_cursor) {
		if (EditorCursor* sc = _editing_context.snapped_cursor ()) {
			sc->hide ();
		}
	}

	_grab_time = adjusted_time (_unsnapped_grab_time, e);
	_last_pointer_time = _grab_time;
	_last_pointer_x = _grab_x;
	_last_pointer_y = _grab_y;

	if (_item) {
		_item->grab ();
	}
	if (cursor) {
		/* (the invalid cursor keeps the one shown) */
		_editing_context.set_canvas_cursor (cursor);
	}

	// Taken at the press because a subclass may stop the transport right afterwards: CursorDrag
	// does, and its release uses this to choose whether to roll again.
	VELMOR::Session* s_ = _editing_context.session ();
	_was_rolling = s_ && s_->transport_rolling ();
}

bool
Drag::end_grab (GdkEvent* e)
{
	if (_item) {
		_item->ungrab ();
	}
	// False here means a click. finished() must leave this object alive, since its members are
	// read again below.
	finished (e, _movement_occurred);
	if (_manager && _manager->verbose_cursor ()) {
		_manager->verbose_cursor ()->hide ();
	}
	return _movement_occurred;
}

void
Drag::abort ()
{
	if (_item) {
		_item->ungrab ();
	}
	// Passes the threshold flag, not _movement_occurred: it can be true although motion() was
	// never called, for instance when autoscrolling took over the event that crossed the
	// threshold.
	aborted (_threshold_passed);
	if (_manager && _manager->verbose_cursor ()) {
		_manager->verbose_cursor ()->hide ();
	}
}

// With sensitivity 1 and a UI scale of 1.5 a drag starts after 6 pixels either way; a copying drag
// needs 18 sideways but still 6 vertically.
std::pair<int, int>
Drag::move_threshold () const
{
	const int s = UIConfiguration::instance ().get_drag_sensitivity ();
	const double k = UIConfiguration::instance ().get_ui_scale ();
	const int tx = (int) (k * ((_copy ? 12 : 4) * s));
	const int ty = (int) (k * (4 * s));
	return std::make_pair (tx, ty);
}

bool
Drag::motion_handler (GdkEvent* e, bool from_autoscroll)
{
	const double cx = current_pointer_x ();
	const double cy = current_pointer_y ();

	// Once under way, events that change nothing on an axis the drag cares about are dropped.
	if (_threshold_passed && (!x_motion_relevant () || cx == _last_pointer_x) && (!y_motion_relevant () || cy == _last_pointer_y)) {
		return false;
	}

	const bool already_passed = _threshold_passed;
	const double dx = std::fabs (cx - _grab_x);
	const double dy = std::fabs (cy - _grab_y);
	// Passing is permanent: going back to the press point does not turn the drag into a click
	// again. Distance on an irrelevant axis does not count.
	if (!_threshold_passed) {
		const std::pair<int, int> t = move_threshold ();
		_threshold_passed = (dx >= t.first && x_motion_relevant ()) || (dy >= t.second && y_motion_relevant ());
	}

	if (!active (_editing_context.current_mouse_mode ())) {
		return false;
	}
	if (!_threshold_passed) {
		return false;
	}
	const guint state = e->motion.state;
	if (!(state & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK))) {
		return false;
	}

	const bool passed_now = !already_passed;
	// The constraints are settled once, as the threshold is crossed, and use the modifier as it
	// was at the press, so pressing it later has no effect here.
	if (passed_now) {
		if (VELMOR::Config->get_edit_mode () == VELMOR::Lock) {
			_x_constrained = !(state & GDK_BUTTON2_MASK);
			_y_constrained = false;
		} else if (state & GDK_BUTTON2_MASK) {
			if (_constraint_held) {
				_x_constrained = false;
				_y_constrained = true;
			} else {
				_x_constrained = true;
				_y_constrained = false;
			}
		} else if (_constraint_held) {
			// The longer travel so far picks the free axis: 3 pixels across and 8 down leaves only
			// vertical movement. A tie leaves horizontal.
			if (dy > dx) {
				_x_constrained = true;
				_y_constrained = false;
			} else {
				_x_constrained = false;
				_y_constrained = true;
			}
		}
	}

	if (!from_autoscroll && _manager) {
		_manager->maybe_autoscroll (e, autoscrolls_horizontally (), autoscrolls_vertically ());
		if (_manager->autoscroll_active ()) {
			/* while scrolling, the timer's events move the drag */
			return true;
		}
	}

	bool first = false;
	// The event that crossed the threshold may have returned above when autoscrolling began; the
	// scroll's own event then has to deliver the first move.
	if (passed_now || from_autoscroll) {
		first = !_movement_occurred;
		_movement_occurred = true;
	}
	motion (e, first);

	// Updated only after motion(), so the first move's delta covers the whole travel since the
	// press. The pointer is read again because the bounding item's origin may have changed
	// meanwhile.
	_last_pointer_x = current_pointer_x ();
	_last_pointer_y = current_pointer_y ();
	_last_pointer_time = adjusted_current_time (e, false);
	return true;
}

timepos_t
Drag::adjusted_time (timepos_t const& t, GdkEvent const* e, bool snap) const
{
	timepos_t pos (t.time_domain ());
	// Stops at zero: with an offset of 300, time 1000 gives 700 and time 200 gives 0.
	if (t > _pointer_offset) {
		pos = t.earlier (_pointer_offset);
	}
	if (snap) {
		_editing_context.snap_to_with_modifier (pos, e, RoundNearest, SnapToAny_Visual, false);
	}
	// Converted after snapping, so the caller gets the drag's own domain whatever domain came in.
	if (pos.time_domain () != _time_domain) {
		Temporal::TempoMapScope scope (_editing_context);
		pos.set_time_domain (_time_domain);
	}
	return pos;
}

timepos_t
Drag::adjusted_current_time (GdkEvent const* e, bool snap) const
{
	return adjusted_time (_manager ? _manager->current_pointer_time () : timepos_t (), e, snap);
}

// Zero without the modifier, so callers can add it before snapping and take it off afterwards
// without testing for it.
timecnt_t
Drag::snap_delta (guint state) const
{
	if (VelmorKeyboard::indicates_snap_delta (state)) {
		return _snap_delta;
	}
	return timecnt_t::zero (_editing_context.time_domain ());
}

void
Drag::setup_snap_delta (timepos_t const& pos)
{
	timepos_t snapped (pos);
	_editing_context.snap_to (snapped, RoundNearest, SnapToAny_Visual, true);
	// Signed, from the position to the grid: a point at 1030 with its grid line at 1000 gives -30.
	// Moved by 500 it is snapped as 1500 and ends at 1530.
	_snap_delta = pos.distance (snapped);
}

double
Drag::current_pointer_x () const
{
	double x = _manager ? _manager->current_pointer_x () : 0;
	if (_bounding_item) {
		x -= _bounding_item->canvas_origin ().x;
	}
	return x;
}

double
Drag::current_pointer_y () const
{
	double y = _manager ? _manager->current_pointer_y () : 0;
	if (_bounding_item) {
		y -= _bounding_item->canvas_origin ().y;
	}
	return y;
}

timepos_t
Drag::pixel_duration_to_time (double x) const
{
	// At 512 samples per pixel, 100 pixels make 51200 samples. For beats the length is counted
	// from the timeline's start, so the tempo there decides the result.
	const samplepos_t s = (samplepos_t) (_editing_context.samples_per_pixel () * x);
	timepos_t t (s);
	if (_time_domain == BeatTime) {
		Temporal::TempoMapScope scope (_editing_context);
		t = timepos_t (t.beats ());
	}
	return t;
}

void
Drag::swap_grab (VelmorCanvas::Item* new_item, Gdk::Cursor* cursor, timepos_t const&)
{
	if (_item) {
		_item->ungrab ();
	}
	// end_grab() and abort() release whatever is stored here, so it must name the item now holding
	// the grab. Null is allowed and leaves nothing grabbed; the grab's position and time stay as
	// they were.
	_item = new_item;
	if (cursor) {
		/* (the invalid cursor keeps the one shown) */
		_editing_context.set_canvas_cursor (cursor);
	}
	if (_item) {
		_item->grab ();
	}
}

void
Drag::set_grab_button_anyway (GdkEvent* e)
{
	_grab_button = e->button.button;
}

void
Drag::show_verbose_cursor_time (timepos_t const& t)
{
	// Without a manager or a verbose cursor nothing is shown. What is shown stays up until
	// end_grab() or abort() hides it.
	if (VerboseCursor* vc = _manager ? _manager->verbose_cursor () : 0) {
		vc->set_time (samples_of (t));
		vc->show ();
	}
}

void
Drag::show_verbose_cursor_duration (timepos_t const& start, timepos_t const& end, double)
{
	if (VerboseCursor* vc = _manager ? _manager->verbose_cursor () : 0) {
		vc->set_duration (samples_of (start), samples_of (end));
		vc->show ();
	}
}

void
Drag::show_verbose_cursor_text (std::string const& t)
{
	if (VerboseCursor* vc = _manager ? _manager->verbose_cursor () : 0) {
		vc->set (t);
		vc->show ();
	}
}

void
Drag::show_view_preview (timepos_t const& t)
{
	if (!_preview_video || !VELMOR_UI::theVelmorUI) {
		return;
	}
	/* without a video (or with the monitor off) the timeline seeks nothing */
	if (VideoTimeLine* vtl = VELMOR_UI::theVelmorUI->current_video_timeline ()) {
		vtl->manual_seek_video_monitor (samples_of (t));
	}
}
