/*
 * Moves one automation point with the pointer and turns the whole drag into one undo step. The
 * list's state is saved at the grab, the list is frozen at the first motion and edited directly
 * from then on. Release thaws it and pairs the saved state with the new one in a command; abort
 * thaws it and loads the saved state again.
 */
#include <algorithm>
#include <cmath>

#include "zelt/memento_command.h"

#include "noktal/control_list.h"

#include "velmor/control/automation_list.h"
#include "velmor/session/session.h"

#include "canvas/container.h"
#include "canvas/rectangle.h"

#include "config/i18n.h"
#include "editing/automation_line.h"
#include "editing/control_point.h"
#include "editing/control_point_drag.h"
#include "editing/editor.h"
#include "editing/selection.h"

using namespace Temporal;

ControlPointDrag::ControlPointDrag (Editor& e, ControlPoint* p)
	: EditorDrag (e, p->item (), AudioTime, 0, true)
	, _point (p)
	, _list (p->line () ? p->line ()->the_list () : std::shared_ptr<VELMOR::AutomationList> ())
	, _before (0)
	, _grab_value_fraction (0)
	, _grab_point_x (p->get_x ())
	, _grab_point_y (p->get_y ())
	, _frozen (false)
{
}

ControlPointDrag::~ControlPointDrag ()
{
	delete _before;
}

void
ControlPointDrag::start_grab (GdkEvent* e, Gdk::Cursor* c)
{
	Drag::start_grab (e, c);
	if (_list) {
		// Taken before any motion can touch the list, since both undo and abort depend on it.
		_before = &_list->get_state ();
	}
	if (_point->model ()) {
		show_verbose_cursor_time (_point->model ()->when);
	}
}

void
ControlPointDrag::motion (GdkEvent* e, bool first_move)
{
	AutomationLine* line = _point->line ();
	if (!_list || !line || !_point->model ()) {
		return;
	}
	if (first_move && !_frozen) {
		/* one announcement of the change, at the end */
		_list->freeze ();
		_frozen = true;
	}
	/* the point moves by what the pointer moved */
	const double dx = current_pointer_x () - _grab_x;
	const double dy = current_pointer_y () - _grab_y;
	// A constrained axis keeps the coordinate the point had at the grab, whatever the pointer
	// does.
	double x = _x_constrained ? _grab_point_x : _grab_point_x + dx;
	const double y = _y_constrained ? _grab_point_y : _grab_point_y + dy;
	const double h = std::max (1.0, (double) line->height () - 4.0);
	// The line is drawn with a margin of 2 above and below, and y grows downwards. With a height
	// of 104, h is 100: y 2 gives 1.0, y 52 gives 0.5, and y 102 or more gives 0.
	const double fraction = std::min (1.0, std::max (0.0, 1.0 - (y - 2.0) / h));
	const double value = line->view_to_model_fraction (fraction);

	/* not past its neighbours in time */
	Noktal::ControlList::iterator it = _list->end ();
	Noktal::ControlList::iterator prev = _list->end ();
	Noktal::ControlList::iterator next = _list->end ();
	for (auto i = _list->begin (); i != _list->end (); ++i) {
		if (*i == _point->model ()) {
			it = i;
			next = std::next (i);
			break;
		}
		prev = i;
	}
	if (it == _list->end ()) {
		return;
	}
	timepos_t when (std::max<samplepos_t> (0, (samplepos_t) (std::max (0.0, x) * _editor.samples_per_pixel ())));
	_editor.snap_to_with_modifier (when, e);
	// Checked after snapping, because the snap itself can land on or beyond a neighbour. A time at
	// or before the previous point becomes the next step after it.
	if (prev != _list->end () && when <= (*prev)->when) {
		when = (*prev)->when.increment ();
	}
	if (next != _list->end () && when >= (*next)->when) {
		when = (*next)->when.decrement ();
	}
	_list->modify (it, when, value);
	show_verbose_cursor_time (when);
}

void
ControlPointDrag::finished (GdkEvent*, bool movement_occurred)
{
	if (!movement_occurred) {
		_editor.get_selection ().set (_point);
		return;
	}
	if (_frozen) {
		_list->thaw ();
		_frozen = false;
	}
	VELMOR::Session* s = _editor.session ();
	if (!s || !_before) {
		return;
	}
	s->begin_reversible_command (_("automation event move"));
	s->add_command (new ZELT::MementoCommand<VELMOR::AutomationList> (*_list, _before, &_list->get_state ()));
	// The command now holds the saved state, so the pointer is cleared to keep the destructor from
	// deleting it.
	_before = 0;
	s->commit_reversible_command ();
}

void
ControlPointDrag::aborted (bool movement_occurred)
{
	if (!_list || !_before) {
		return;
	}
	(void) movement_occurred;
	if (_frozen) {
		_list->thaw ();
		_frozen = false;
	}
	// The saved state stays with the drag here and is deleted by the destructor.
	_list->set_state (*_before, 0);
}
