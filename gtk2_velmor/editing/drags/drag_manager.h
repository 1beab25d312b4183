#pragma once

/* The drags in progress on one editing context's canvas. The context's
 * button-press handler constructs a drag and hands it over with set ();
 * from then on the manager owns it, records the pointer of every event it
 * is given, feeds the motion to each drag and ends a drag on the release
 * of the button that started it, deleting it. abort () cancels them all
 * and drops the undo operation they opened. GUI thread only; the context
 * owns its manager. */

#include <list>

#include <gdk/gdk.h>
#include <gdkmm/cursor.h>
#include <sigc++/connection.h>

#include "temporal/timeline.h"

#include "editing/drags/drag.h"

namespace VelmorCanvas {
class Item;
}

class EditingContext;
class VerboseCursor;

/* Made with its editing context and deleted with it; it owns the verbose
 * cursor its drags show. */
class DragManager
{
public:
	explicit DragManager (EditingContext*);
	~DragManager ();

	/* takes the drag and starts it with the press */
	void set (Drag*, GdkEvent*, Gdk::Cursor* cursor = 0);
	/* lists a drag without starting it (start_grab () does) */
	void add (Drag*);
	/* starts every listed drag with the press */
	void start_grab (GdkEvent*, Gdk::Cursor* cursor = 0);
	/* records the pointer and feeds every drag; true when one took it */
	bool motion_handler (GdkEvent*, bool from_autoscroll);
	/* true when an ended drag had moved */
	bool end_grab (GdkEvent*);
	void abort ();
	/* a key while dragging, offered to each drag; true when one used it */
	bool mid_drag_key_event (GdkEventKey*);
	/* the starting press was a double click */
	void mark_double_click ();

	bool active () const { return !_drags.empty (); }
	/* while the drags are being ended (their finished () runs) */
	bool ending () const { return _ending; }
	/* whether a drag holds this canvas item as its grabbed item */
	bool have_item (VelmorCanvas::Item*) const;
	bool preview_video () const;
	/* whether a velocity lollipop is being dragged */
	bool dragging_lollipop () const;
	std::list<Drag*> const& drags () const { return _drags; }

	double current_pointer_x () const { return _current_pointer_x; }
	double current_pointer_y () const { return _current_pointer_y; }
	Temporal::timepos_t current_pointer_time () const { return _current_pointer_time; }
	void set_current_pointer_time (Temporal::timepos_t const& t) { _current_pointer_time = t; }

	/* hands the editing context the pointer of the event and asks it to
	 * autoscroll in the directions the drag allows */
	void maybe_autoscroll (GdkEvent const*, bool allow_horiz, bool allow_vert);
	void stop_autoscroll ();
	bool autoscroll_active () const;

	/* the text beside the pointer (made on first use; null without a canvas) */
	VerboseCursor* verbose_cursor ();
	/* the verbose cursor if it was made, never making it (for code that
	 * runs while the canvas may be going) */
	VerboseCursor* existing_verbose_cursor () const { return _verbose_cursor; }
	EditingContext& editing_context () const { return *_editing_context; }

private:
	void record_pointer (GdkEvent const*);

	EditingContext* _editing_context;
	std::list<Drag*> _drags;
	bool _ending;
	double _current_pointer_x;
	double _current_pointer_y;
	Temporal::timepos_t _current_pointer_time;
	VerboseCursor* _verbose_cursor;
};
