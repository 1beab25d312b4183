#pragma once

/* What owns selectable items on a canvas (the editor's rows): it hands out
 * its items in a time span and a vertical band, and the items that the
 * selection does not hold. */

#include <list>

#include "temporal/timeline.h"

class Selectable;
class Selection;

/* An interface; the editor's rows implement it. */
class SelectableOwner
{
public:
	virtual ~SelectableOwner () {}
	/* the items that overlap [start, end] (with `within`, only those wholly
	 * inside) and lie between canvas y `top` and `bottom` */
	virtual void _get_selectables (Temporal::timepos_t const& start, Temporal::timepos_t const& end, double top, double bottom,
	                               std::list<Selectable*>& results, bool within) = 0;
	/* every item that the selection does not hold */
	virtual void get_inverted_selectables (Selection&, std::list<Selectable*>& results) = 0;
};
