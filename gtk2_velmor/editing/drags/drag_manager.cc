/*
 * Passes pointer and key events to a list of drags, and deletes those drags when their button is
 * released or the gesture is aborted. Press, motion and release each go through record_pointer ()
 * first, so the drags share one canvas position and time. A drag enters through set (), which
 * starts it at once, or through add (), which leaves it waiting for start_grab (). Ending and
 * aborting both stop the autoscroll first and keep _ending raised while the drags close.
 */
#include <algorithm>
#include <cmath>

#include <glibmm/main.h>

#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "canvas/item.h"

#include "config/ui_config.h"
#include "editing/drags/drag_manager.h"
#include "editing/context/editing_context.h"
#include "editing/drags/velocity_drags.h"
#include "editing/drags/verbose_cursor.h"

DragManager::DragManager (EditingContext* e)
	: _editing_context (e)
	, _ending (false)
	, _current_pointer_x (0)
	, _current_pointer_y (0)
	, _verbose_cursor (0)
{
}

DragManager::~DragManager ()
{
	stop_autoscroll ();
	// The drags go before the verbose cursor, because a drag's abort still hides that cursor.
	abort ();
	delete _verbose_cursor;
}

VerboseCursor*
DragManager::verbose_cursor ()
{
	if (!_verbose_cursor && _editing_context->get_canvas ()) {
		_verbose_cursor = new VerboseCursor (*_editing_context, *_editing_context->get_canvas ());
	}
	return _verbose_cursor;
}

void
DragManager::record_pointer (GdkEvent const* e)
{
	/* events arrive in window coordinates: the drags work on the canvas,
	 * scrolled as the rows are wherever the pointer is (also beyond the
	 * last row, where no scrolled item lies) */
	double x = 0, y = 0;
	// An event without coordinates leaves the last recorded position and time in force.
	if (!gdk_event_get_coords (const_cast<GdkEvent*> (e), &x, &y)) {
		return;
	}
	const VelmorCanvas::Duple sp = _editing_context->drag_scroll_offset ();
	x += sp.x;
	y += sp.y;
	_current_pointer_x = x;
	_current_pointer_y = y;
	// With x 350, the timeline's origin at 100 and 512 samples per pixel this gives 250 * 512 =
	// 128000. Left of the origin the result is negative and the time is held at 0, while the
	// stored x stays as it is.
	const samplepos_t s = (samplepos_t) ((x - _editing_context->timeline_origin ()) * _editing_context->samples_per_pixel ());
	_current_pointer_time = Temporal::timepos_t (std::max<samplepos_t> (0, s));
}

void
DragManager::set (Drag* d, GdkEvent* e, Gdk::Cursor* c)
{
	d->set_manager (this);
	_drags.push_back (d);
	start_grab (e, c);
}

void
DragManager::add (Drag* d)
{
	d->set_manager (this);
	_drags.push_back (d);
}

void
DragManager::start_grab (GdkEvent* e, Gdk::Cursor* c)
{
	record_pointer (e);
	for (Drag* d : _drags) {
		// Drags already under way are skipped, so a later press cannot reset their grab point.
		if (!d->started ()) {
			d->start_grab (e, c);
		}
	}
}

bool
DragManager::motion_handler (GdkEvent* e, bool from_autoscroll)
{
	record_pointer (e);
	bool r = false;
	/* a drag may end the whole gesture from its motion (an abort): walk a copy */
	std::list<Drag*> drags (_drags);
	for (Drag* d : drags) {
		// An earlier drag's abort deletes the others too. Only the pointer value is compared here,
		// so a deleted drag is never touched.
		if (std::find (_drags.begin (), _drags.end (), d) == _drags.end ()) {
			continue;
		}
		// The call stands left of the || so that a drag still gets the motion after another one
		// has taken it.
		r = d->motion_handler (e, from_autoscroll) || r;
	}
	return r;
}

void
DragManager::maybe_autoscroll (GdkEvent const* e, bool allow_horiz, bool allow_vert)
{
	VelmorCanvas::GtkCanvas* c = _editing_context->get_canvas ();
	if (!c || !e) {
		return;
	}
	double x, y;
	guint state = 0;
	if (gdk_event_get_coords (const_cast<GdkEvent*> (e), &x, &y)) {
		gdk_event_get_state (const_cast<GdkEvent*> (e), (GdkModifierType*) &state);
		_editing_context->note_autoscroll_pointer (*c, x, y, state);
	}
	_editing_context->maybe_autoscroll (allow_horiz, allow_vert, false);
}

void
DragManager::stop_autoscroll ()
{
	_editing_context->stop_canvas_autoscroll ();
}

bool
DragManager::autoscroll_active () const
{
	return _editing_context->autoscroll_active ();
}

bool
DragManager::end_grab (GdkEvent* e)
{
	_ending = true;
	stop_autoscroll ();
	record_pointer (e);
	bool r = false;
	for (auto i = _drags.begin (); i != _drags.end ();) {
		Drag* d = *i;
		if (d->grab_button () == (int) e->button.button) {
			// Taken off the list before end_grab () runs: finished () then sees active () false if
			// this was the last drag, with ending () true.
			i = _drags.erase (i);
			r = d->end_grab (e) || r;
			delete d;
		} else {
			++i;
		}
	}
	_ending = false;
	return r;
}

void
DragManager::abort ()
{
	_ending = true;
	stop_autoscroll ();
	std::list<Drag*> drags;
	// The list is emptied first, so an abort () called again from a drag's aborted () finds
	// nothing to delete twice.
	drags.swap (_drags);
	for (Drag* d : drags) {
		d->abort ();
		delete d;
	}
	/* the open step goes from the history the drag recorded into: a clip
	 * editor's own, and the session's (where the editor's drags record) */
	ZELT::HistoryOwner* const h = _editing_context->history ();
	if (h) {
		h->abort_reversible_command ();
	}
	if (VELMOR::Session* s = _editing_context->session ()) {
		// When the context records into the session itself, h is the session and its step has
		// already been dropped above.
		if (static_cast<ZELT::HistoryOwner*> (s) != h) {
			s->abort_reversible_command ();
		}
	}
	_ending = false;
}

bool
DragManager::mid_drag_key_event (GdkEventKey* k)
{
	for (Drag* d : _drags) {
		if (d->mid_drag_key_event (k)) {
			return true;
		}
	}
	return false;
}

void
DragManager::mark_double_click ()
{
	for (Drag* d : _drags) {
		d->set_double_click (true);
	}
}

bool
DragManager::have_item (VelmorCanvas::Item* i) const
{
	for (Drag* d : _drags) {
		if (d->item () == i) {
			return true;
		}
	}
	return false;
}

bool
DragManager::preview_video () const
{
	for (Drag* d : _drags) {
		if (d->preview_video ()) {
			return true;
		}
	}
	return false;
}

bool
DragManager::dragging_lollipop () const
{
	for (Drag* d : _drags) {
		if (dynamic_cast<LollipopDrag*> (d)) {
			return true;
		}
	}
	return false;
}
