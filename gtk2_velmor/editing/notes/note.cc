/*
 * Draws a sustained note by handing each call to one canvas note, which holds the geometry,
 * colours and velocity bar. The constructor registers that item with NoteBase, which takes its
 * events, and the destructor deletes it. The item exists for the whole life of the object, so the
 * methods use it without a null test.
 */
#include "canvas/note.h"

#include "editing/notes/note.h"

using VelmorCanvas::Item;
using VelmorCanvas::Rect;
using VelmorCanvas::Rectangle;
using VelmorCanvas::safe_add;

Note::Note (MidiView& v, Item* parent, std::shared_ptr<NoteType> const& n, bool with_events)
	: NoteBase (v, with_events, n)
	, _note_item (new VelmorCanvas::Note (parent))
{
	_note_item->set_name ("note");
	set_item (_note_item);
}

Note::~Note ()
{
	// Runs before the NoteBase destructor, so the canvas item is already gone when that one calls
	// the view's note_deleted.
	delete _note_item;
}

void
Note::show ()
{
	_note_item->show ();
}

void
Note::hide ()
{
	_note_item->hide ();
}

void
Note::move_event (double dx, double dy)
{
	// Both edges of each axis shift alike, so the size stays: x 10 to 30 moved by 5 becomes 15 to
	// 35.
	Rect r = _note_item->get ();
	_note_item->set (Rect (safe_add (r.x0, dx), safe_add (r.y0, dy), safe_add (r.x1, dx), safe_add (r.y1, dy)));
}

void
Note::set_outline_color (uint32_t c)
{
	_note_item->set_outline_color (c);
}

void
Note::set_fill_color (uint32_t c)
{
	_note_item->set_fill_color (c);
}

void
Note::set_ignore_events (bool yn)
{
	_note_item->set_ignore_events (yn);
}

double
Note::x0 () const
{
	return _note_item->x0 ();
}

double
Note::y0 () const
{
	return _note_item->y0 ();
}

double
Note::x1 () const
{
	return _note_item->x1 ();
}

double
Note::y1 () const
{
	return _note_item->y1 ();
}

void
Note::set_velocity (double f)
{
	_note_item->set_velocity (f);
}

double
Note::visual_velocity () const
{
	return _note_item->visual_velocity ();
}

void
Note::set (Rect const& r)
{
	_note_item->set (r);
}

void
Note::set_x0 (double x)
{
	_note_item->set_x0 (x);
}

void
Note::set_y0 (double y)
{
	_note_item->set_y0 (y);
}

void
Note::set_x1 (double x)
{
	_note_item->set_x1 (x);
}

void
Note::set_y1 (double y)
{
	_note_item->set_y1 (y);
}

void
Note::set_outline_what (Rectangle::What w)
{
	_note_item->set_outline_what (w);
}

void
Note::set_outline_all ()
{
	_note_item->set_outline_all ();
}

Rectangle::What
Note::outline_what () const
{
	return _note_item->outline_what ();
}
