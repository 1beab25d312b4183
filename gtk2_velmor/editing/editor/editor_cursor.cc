#include <cmath>

#include "canvas/container.h"
#include "canvas/line.h"
#include "canvas/polygon.h"

#include "editing/context/editing_context.h"
#include "editing/editor/editor_cursor.h"

using namespace VelmorCanvas;

EditorCursor::EditorCursor (EditingContext& ed, Container* parent, bool with_head)
	: _editor (ed)
	, _head (0)
	, _current_sample (0)
	, _visible (true)
	, _sensitive (false)
{
	_group = new Container (parent);
	_group->set_name ("cursor");
	_line = new Line (_group);
	_line->set (Duple (0, 0), Duple (0, COORD_MAX));
	_line->set_outline_width (1.0);
	_line->set_ignore_events (true);
	if (with_head) {
		_head = new Polygon (_group);
		Points pts;
		/* a head 16 px wide and 9 high, pointing down at the line */
		pts.push_back (Duple (-8, 0));
		pts.push_back (Duple (8, 0));
		pts.push_back (Duple (0, 9));
		_head->set (pts);
		/* the head is drawn again in strips as the cursor moves: drawn from
		 * its picture, its slanted edges look the same whatever strip is
		 * drawn */
		_head->set_drawn_from_picture (true);
		_head->set_ignore_events (true);
	}
	_group->set_data ("cursor", this);
}

void
EditorCursor::set_sensitive (bool yn)
{
	_sensitive = yn;
	_line->set_ignore_events (!yn);
	if (_head) {
		_head->set_ignore_events (!yn);
	}
}

EditorCursor::~EditorCursor ()
{
	delete _group;
}

double
EditorCursor::x () const
{
	return _group->position ().x;
}

void
EditorCursor::set_position (samplepos_t s)
{
	/* the first position, 0 included, is told; a listener is told before
	 * the cursor moves, so it still finds the cursor where it was */
	const bool changed = !_told || s != _current_sample;
	_told = true;
	if (changed) {
		PositionChanged (s); /* EMIT SIGNAL */
	}
	_current_sample = s;
	reposition ();
}

void
EditorCursor::reposition ()
{
	const double px = _editor.sample_to_pixel_unrounded (_current_sample);
	/* the nearest pixel (halves away from zero); the line draws itself on
	 * that pixel's centre, so it stays one sharp pixel wide in the column
	 * of that pixel (a half here as well put it one column to the right) */
	_group->set_x_position (px < 0 ? -std::floor (-px + 0.5) : std::floor (px + 0.5));
}

void
EditorCursor::set_color (Color c)
{
	_line->set_outline_color (c);
	if (_head) {
		_head->set_fill_color (c);
		_head->set_outline_color (c);
	}
}

void
EditorCursor::show ()
{
	_visible = true;
	_group->show ();
}

void
EditorCursor::hide ()
{
	_visible = false;
	_group->hide ();
}
