/* Fill properties shared by the items that fill an area. */
#pragma once

#include <utility>
#include <vector>

#include <cairomm/context.h>
#include <cairomm/pattern.h>

#include "canvas/types.h"

namespace VelmorCanvas {

class Item;

/* The fill of an item (a colour, a gradient or a pattern), mixed into the items
 * that fill their shape; GUI thread, as every canvas item. A change redraws the item. */
class Fill
{
public:
	/* Gradient stops: (offset 0..1, colour). */
	typedef std::vector<std::pair<double, Color>> StopList;

	explicit Fill (Item& self);
	virtual ~Fill () {}

	virtual void set_fill_color (Color);
	virtual void set_fill (bool);
	Color fill_color () const { return _fill_color; }
	bool fill () const { return _fill; }
	/* Fully transparent fill colour: nothing to draw. */
	bool transparent () const { return _transparent; }

	/* Fill with a gradient across the item (vertical: top to bottom);
	 * an empty list goes back to the plain colour. */
	void set_gradient (StopList const& stops, bool is_vertical);
	/* Fill with an arbitrary pattern (overrides colour and gradient). */
	void set_pattern (Cairo::RefPtr<Cairo::Pattern>);
	bool has_pattern () const { return (bool) _pattern; }

protected:
	void setup_fill_context (Cairo::RefPtr<Cairo::Context> const&) const;
	/* Sets the gradient source for an item drawn in `window_self`. */
	void setup_gradient_context (Cairo::RefPtr<Cairo::Context> const&, Rect const& window_self) const;
	bool has_gradient () const { return !_stops.empty (); }

	Item& _self;
	Color _fill_color;
	bool _fill;
	bool _transparent;
	StopList _stops;
	bool _vertical_gradient;
	Cairo::RefPtr<Cairo::Pattern> _pattern;
};

} // namespace VelmorCanvas
