/*
 * Passes grabs, motion, key presses and releases on to a list of drags that the manager owns and
 * deletes when they end or are aborted. Grabs, motions and releases first record the pointer, so
 * the drags see its current place and time.
 */
#include <algorithm>

#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "canvas/item.h"

#include "editing/drag_manager.h"
#include "editing/editing_context.h"
#include "editing/verbose_cursor.h"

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
	// Aborting uses the editing context and its session, so the context has to outlive the
	// manager.
	abort ();
	delete _verbose_cursor;
}

VerboseCursor*
DragManager::verbose_cursor ()
{
	// Made on first use. Without a canvas the result is null, and a later call tries again.
	if (!_verbose_cursor && _editing_context->get_canvas ()) {
		_verbose_cursor = new VerboseCursor (*_editing_context, *_editing_context->get_canvas ());
	}
	return _verbose_cursor;
}

void
DragManager::record_pointer (GdkEvent const* e)
{
	/* events arrive in window coordinates: the drags work on the canvas */
	const samplepos_t s = _editing_context->window_event_sample (e, &_current_pointer_x, &_current_pointer_y);
	// Left of the timeline's start the sample is negative; it is held at 0.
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
		// Drags queued earlier with `add` start here too, while those already under way aren't
		// started twice.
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
		if (std::find (_drags.begin (), _drags.end (), d) == _drags.end ()) {
			continue;
		}
		// The call stands before the `||`, so a drag still gets the motion after another has
		// handled it.
		r = d->motion_handler (e, from_autoscroll) || r;
	}
	return r;
}

bool
DragManager::end_grab (GdkEvent* e)
{
	_ending = true;
	record_pointer (e);
	bool r = false;
	for (auto i = _drags.begin (); i != _drags.end ();) {
		Drag* d = *i;
		if (d->grab_button () == (int) e->button.button) {
			// Taken off the list before it finishes, so the manager no longer counts it as active
			// meanwhile.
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
	std::list<Drag*> drags;
	// Emptied first, so code called from a drag's abort finds no drags left to abort again.
	drags.swap (_drags);
	for (Drag* d : drags) {
		d->abort ();
		delete d;
	}
	if (VELMOR::Session* s = _editing_context->session ()) {
		s->abort_reversible_command ();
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
