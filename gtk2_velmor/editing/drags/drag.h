#pragma once

/* One mouse gesture on an editing canvas that moves something: a region,
 * an edge, a fade, a marker, the playhead, a selection rectangle. The
 * context's button-press handler makes it and hands it to the context's
 * DragManager, which owns it from then on, feeds it the motion and ends it
 * on the release of the button that started it, or aborts it. A press that
 * never passes the movement threshold is a click: finished () hears
 * movement_occurred false. Drags live and run in the GUI thread only. */

#include <string>
#include <utility>

#include <gdk/gdk.h>
#include <gdkmm/cursor.h>

#include "temporal/timeline.h"

#include "velmor/util/types.h"

#include "editing/context/editing.h"

using VELMOR::samplecnt_t;
using VELMOR::samplepos_t;

namespace VelmorCanvas {
class Item;
}

class DragManager;
class EditingContext;

/* The base of every drag; a subclass says what moves, commits in
 * finished () and puts things back in aborted (). */
class Drag
{
public:
	Drag (EditingContext&, VelmorCanvas::Item*, Temporal::TimeDomain, VelmorCanvas::Item const* bounding_item = 0,
	      bool hides_snapped_cursor = true);
	virtual ~Drag ();

	/* the manager that owns the drag; it feeds the pointer positions */
	void set_manager (DragManager* m) { _manager = m; }

	/* the button press that starts it: records the grab point and time
	 * (snapped, less the pointer offset), grabs the item, sets the cursor.
	 * Overrides call this first. */
	virtual void start_grab (GdkEvent*, Gdk::Cursor* cursor = 0);
	/* the release: ungrabs and calls finished (); true when it moved */
	virtual bool end_grab (GdkEvent*);
	/* one motion event (or an autoscroll step): checks the movement
	 * threshold, sets the constraints on the first real move, and calls
	 * motion (); true when the drag took the event */
	bool motion_handler (GdkEvent*, bool from_autoscroll);
	/* the base abort: ungrab, aborted (), hide the verbose cursor */
	void abort ();

	/* follows the pointer; first_move is true exactly once */
	virtual void motion (GdkEvent*, bool first_move) = 0;
	/* commits, or does the click when movement_occurred is false */
	virtual void finished (GdkEvent*, bool movement_occurred) = 0;
	/* puts back what motion () changed */
	virtual void aborted (bool movement_occurred) = 0;

	/* whether the drag moves in the context's current mouse mode */
	virtual bool active (Editing::MouseMode) { return true; }
	/* pixels in x and y before a press becomes a drag (x is wider for copies) */
	std::pair<int, int> move_threshold () const;
	virtual bool autoscrolls_vertically () const { return true; }
	virtual bool autoscrolls_horizontally () const { return true; }
	virtual bool x_motion_relevant () const { return true; }
	virtual bool y_motion_relevant () const { return true; }
	/* a key while the drag runs; true when the drag used it */
	virtual bool mid_drag_key_event (GdkEventKey*) { return false; }
	/* the distance from the dragged thing's start to the grab point, kept
	 * while it moves; called by start_grab () */
	virtual void setup_pointer_offset () { _pointer_offset = Temporal::timecnt_t (_pointer_offset.time_domain ()); }
	virtual void setup_video_offset ()
	{
		_video_offset = Temporal::timecnt_t ();
		_preview_video = false;
	}

	bool preview_video () const { return _preview_video; }
	bool started () const { return _grab_button >= 0; }
	int grab_button () const { return _grab_button; }
	bool threshold_passed () const { return _threshold_passed; }
	bool movement_occurred () const { return _movement_occurred; }
	void set_double_click (bool yn) { _double_click = yn; }
	VelmorCanvas::Item* item () const { return _item; }
	/* whether start_grab () hides the line at the snapped pointer */
	bool hides_snapped_cursor () const { return _hides_snapped_cursor; }

	/* a pointer time less the pointer offset, snapped by the context's
	 * rules (and the event's modifiers), in the drag's time domain */
	Temporal::timepos_t adjusted_time (Temporal::timepos_t const&, GdkEvent const*, bool snap = true) const;
	Temporal::timepos_t adjusted_current_time (GdkEvent const*, bool snap = true) const;
	/* the distance of the dragged thing from the grid, kept while the
	 * snap-delta modifier is held (zero otherwise) */
	Temporal::timecnt_t snap_delta (guint state) const;
	void setup_snap_delta (Temporal::timepos_t const&);
	/* the pointer in canvas coordinates, relative to the bounding item if any */
	double current_pointer_x () const;
	double current_pointer_y () const;
	Temporal::timepos_t pixel_duration_to_time (double) const;
	/* hands the grab to another item mid-drag (a copy made on the first move) */
	void swap_grab (VelmorCanvas::Item*, Gdk::Cursor*, Temporal::timepos_t const&);
	/* for drags started without start_grab (): the button whose release ends it */
	void set_grab_button_anyway (GdkEvent*);
	void set_time_domain (Temporal::TimeDomain td) { _time_domain = td; }
	void set_bounding_item (VelmorCanvas::Item const* i) { _bounding_item = i; }

	/* the manager's verbose cursor beside the pointer, if it has one */
	void show_verbose_cursor_time (Temporal::timepos_t const&);
	void show_verbose_cursor_duration (Temporal::timepos_t const& start, Temporal::timepos_t const& end, double xoffset = 0);
	void show_verbose_cursor_text (std::string const&);
	/* seeks the video monitor there while the drag previews video */
	void show_view_preview (Temporal::timepos_t const&);

	/* the samples of a position at the engine's rate */
	static samplepos_t samples_of (Temporal::timepos_t const&);

protected:
	EditingContext& _editing_context;
	DragManager* _manager;
	VelmorCanvas::Item* _item;
	VelmorCanvas::Item const* _bounding_item;
	Temporal::timecnt_t _pointer_offset;
	Temporal::timecnt_t _video_offset;
	bool _preview_video;
	bool _x_constrained;
	bool _y_constrained;
	bool _was_rolling;
	Temporal::timepos_t _earliest_limit;
	bool _copy;
	bool _hides_snapped_cursor;
	bool _threshold_passed;
	bool _movement_occurred;
	bool _double_click;
	double _grab_x;
	double _grab_y;
	double _last_pointer_x;
	double _last_pointer_y;
	Temporal::timepos_t _unsnapped_grab_time;
	Temporal::timepos_t _grab_time;
	Temporal::timepos_t _last_pointer_time;
	Temporal::TimeDomain _time_domain;
	Temporal::timecnt_t _snap_delta;
	bool _constraint_held;
	int32_t _grab_button;
};
