/*
 * Holds a scroll offset that can change only along the axes in _sensitivity, registers itself as
 * its own _scroll_parent on construction, and tests points against its bounding box in canvas or
 * window coordinates.
 */
#include "canvas/scroll_group.h"

namespace VelmorCanvas {

ScrollGroup::ScrollGroup (Canvas* c, ScrollSensitivity s)
	: Container (c)
	, _sensitivity (s)
{
	_scroll_parent = this;
}

ScrollGroup::ScrollGroup (Item* parent, ScrollSensitivity s)
	: Container (parent)
	, _sensitivity (s)
{
	_scroll_parent = this;
}

ScrollGroup::ScrollGroup (Item* parent, Duple const& position, ScrollSensitivity s)
	: Container (parent, position)
	, _sensitivity (s)
{
	_scroll_parent = this;
}

void
ScrollGroup::scroll_to (Duple const& d)
{
	Duple o = _scroll_offset;
	// An axis without its bit keeps its old offset: with only ScrollsVertically, going from (0, 0)
	// to (30, 50) stores (0, 50).
	if (_sensitivity & ScrollsHorizontally) {
		o.x = d.x;
	}
	if (_sensitivity & ScrollsVertically) {
		o.y = d.y;
	}
	_scroll_offset = o;
}

bool
ScrollGroup::covers_canvas (Duple const& d) const
{
	Rect r = bounding_box ();
	if (r.empty ()) {
		return false;
	}
	return item_to_canvas (r).contains (d);
}

bool
ScrollGroup::covers_window (Duple const& d) const
{
	Rect r = bounding_box ();
	if (r.empty ()) {
		return false;
	}
	return item_to_window (r, false).contains (d);
}

} // namespace VelmorCanvas
