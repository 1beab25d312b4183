/* Outline properties shared by the items that stroke a path. */
#pragma once

#include <cairomm/context.h>

#include "canvas/types.h"

namespace VelmorCanvas {

class Item;

/* The stroke of an item (colour, width, on or off), mixed into the items that draw
 * an outline; a change redraws the item. */
class Outline
{
public:
	explicit Outline (Item& self);
	virtual ~Outline () {}

	virtual void set_outline_color (Color);
	virtual void set_outline_width (Distance);
	virtual void set_outline (bool);
	Color outline_color () const { return _outline_color; }
	Distance outline_width () const { return _outline_width; }
	bool outline () const { return _outline; }

protected:
	void setup_outline_context (Cairo::RefPtr<Cairo::Context> const&) const;

	Item& _self;
	Color _outline_color;
	Distance _outline_width;
	bool _outline;
};

} // namespace VelmorCanvas
