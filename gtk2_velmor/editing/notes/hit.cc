#include "canvas/polygon.h"

#include "editing/notes/hit.h"

using namespace VelmorCanvas;

Hit::Hit (MidiView& v, Item* parent, double size, std::shared_ptr<NoteType> const& n, bool with_events)
	: NoteBase (v, with_events, n)
	, _polygon (new Polygon (parent))
	, _size (size)
{
	_polygon->set_name ("hit");
	setup_points ();
	set_item (_polygon);
}

Hit::~Hit ()
{
	delete _polygon;
}

void
Hit::setup_points ()
{
	/* a diamond around the item's origin, which is the hit's centre */
	const double h = _size / 2.0;
	Points p;
	p.push_back (Duple (-h, 0));
	p.push_back (Duple (0, -h));
	p.push_back (Duple (h, 0));
	p.push_back (Duple (0, h));
	p.push_back (Duple (-h, 0));
	_polygon->set (p);
}

void
Hit::show ()
{
	_polygon->show ();
}

void
Hit::hide ()
{
	_polygon->hide ();
}

void
Hit::move_event (double dx, double dy)
{
	_polygon->move (Duple (dx, dy));
}

void
Hit::set_outline_color (uint32_t c)
{
	_polygon->set_outline_color (c);
}

void
Hit::set_fill_color (uint32_t c)
{
	_polygon->set_fill_color (c);
}

void
Hit::set_ignore_events (bool yn)
{
	_polygon->set_ignore_events (yn);
}

double
Hit::x0 () const
{
	return _polygon->position ().x - _size / 2.0;
}

double
Hit::y0 () const
{
	return _polygon->position ().y - _size / 2.0;
}

double
Hit::x1 () const
{
	return _polygon->position ().x + _size / 2.0;
}

double
Hit::y1 () const
{
	return _polygon->position ().y + _size / 2.0;
}

void
Hit::set_position (Duple const& centre)
{
	_polygon->set_position (centre);
}

Duple
Hit::position () const
{
	return _polygon->position ();
}

void
Hit::set_height (double size)
{
	if (size == _size) {
		return;
	}
	_size = size;
	setup_points ();
}
