#include "canvas/polygon.h"

#include "editing/notes/hit.h"

using namespace VelmorCanvas;

Hit::Hit (MidiView& v, Item* parent, double size, std::shared_ptr<NoteType> const& n, bool with_events)
	: NoteBase (v, with_events, n)
	, _polygon (new Polygon (parent))
	, _size (size)
{
	_polygon->set_name ("note");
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
	/* the diamond moves, its position (the note's place) stays */
	Points p = _polygon->get ();
	for (Duple& d : p) {
		d.x = d.x + dx >= COORD_MAX ? COORD_MAX : d.x + dx;
		d.y = d.y + dy >= COORD_MAX ? COORD_MAX : d.y + dy;
	}
	_polygon->set (p);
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

/* the diamond's points: left, top, right, bottom (and left again) */

double
Hit::x0 () const
{
	return _polygon->position ().x + _polygon->get ()[0].x;
}

double
Hit::y0 () const
{
	return _polygon->position ().y + _polygon->get ()[1].y;
}

double
Hit::x1 () const
{
	return _polygon->position ().x + _polygon->get ()[2].x;
}

double
Hit::y1 () const
{
	return _polygon->position ().y + _polygon->get ()[3].y;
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
	/* the diamond made anew around the position (a shift goes with it);
	 * nothing to do for the same diamond unmoved */
	Points const& p = _polygon->get ();
	if (size == _size && !p.empty () && p[0].x == -size / 2.0 && p[0].y == 0) {
		return;
	}
	_size = size;
	setup_points ();
}
