/*
 * Draws a group of children at a common opacity. Fully opaque groups paint straight through
 * render_children (), fully transparent ones paint nothing, and the rest go through a temporary
 * cairo group.
 */
#include "canvas/container.h"

#include <algorithm>

namespace VelmorCanvas {

Container::Container (Canvas* c)
	: Item (c)
	, _alpha (1.0)
{
}

Container::Container (Item* parent)
	: Item (parent)
	, _alpha (1.0)
{
}

Container::Container (Item* parent, Duple const& position)
	: Item (parent, position)
	, _alpha (1.0)
{
}

void
Container::set_render_with_alpha (double alpha)
{
	alpha = std::max (0.0, std::min (1.0, alpha));
	if (alpha == _alpha) {
		return;
	}
	_alpha = alpha;
	redraw ();
}

void
Container::render (Rect const& area, Cairo::RefPtr<Cairo::Context> context) const
{
	if (_alpha <= 0.0) {
		return;
	}
	if (_alpha >= 1.0) {
		render_children (area, context);
		return;
	}
	context->save ();
	context->rectangle (area.x0, area.y0, area.width (), area.height ());
	context->clip ();
	// Children are blended together first and faded once. At alpha 0.5, two overlapping opaque
	// children show just the upper one at half strength; fading each separately would let the
	// lower one shine through.
	context->push_group ();
	render_children (area, context);
	context->pop_group_to_source ();
	context->paint_with_alpha (_alpha);
	context->restore ();
}

Root::Root (Canvas* c)
	: Container (c)
{
	name = "root";
}

} // namespace VelmorCanvas
