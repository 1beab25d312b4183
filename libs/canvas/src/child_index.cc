/*
 * Finds the children of a group that lie near an area without testing the whole child list. near
 * () calls build () when the group or its children generation differs from the last build, narrows
 * the candidates by x with two binary searches, then filters by real overlap. worth () separately
 * tells whether a lookup pays off.
 */
#include "canvas/child_index.h"

#include <algorithm>

#include "canvas/item.h"

namespace VelmorCanvas {

bool
ChildIndex::worth (Item const& group, Rect const& area, Duple const& origin)
{
	if (group.n_children () < 64) {
		return false;
	}
	const Rect box = group.bounding_box ();
	if (box.empty ()) {
		return false;
	}
	const Rect shown = box.translate (origin).intersection (area);
	// A box 8000 wide qualifies with 900 showing (7200 < 8000) but not with 1000.
	return !shown.empty () && shown.width () * 8 < box.width ();
}

void
ChildIndex::build (Item const& group)
{
	_placed.clear ();
	size_t order = 0;
	for (Item const* child : group.items ()) {
		Rect b = child->bounding_box ();
		if (!b.empty ()) {
			b = child->item_to_parent (b);
		}
		_placed.push_back (Placed { b, child, order++ });
	}
	std::sort (_placed.begin (), _placed.end (), [] (Placed const& a, Placed const& b) { return a.box.x0 < b.box.x0; });
	_reach.resize (_placed.size ());
	Coord reach = -COORD_MAX;
	for (size_t i = 0; i < _placed.size (); ++i) {
		if (!_placed[i].box.empty ()) {
			reach = std::max (reach, _placed[i].box.x1);
		}
		// The largest right edge so far never falls, so it can be searched. Right edges 100, 20,
		// 60 give 100, 100, 100, and a search from x 70 still starts at the first, wide box.
		_reach[i] = reach;
	}
	_group = &group;
	_generation = group.children_generation ();
}

std::vector<Item const*> const&
ChildIndex::near (Item const& group, Rect const& area, Duple const& origin, Distance margin)
{
	if (_group != &group || _generation != group.children_generation ()) {
		build (group);
	}
	const Rect want = area.translate (Duple (-origin.x, -origin.y)).expand (margin);
	auto first = std::lower_bound (_reach.begin (), _reach.end (), want.x0);
	auto last = std::upper_bound (_placed.begin (), _placed.end (), want.x1, [] (Coord x, Placed const& p) { return x < p.box.x0; });
	_found.clear ();
	for (auto i = _placed.begin () + (first - _reach.begin ()); i < last; ++i) {
		if (!i->box.empty () && !i->box.intersection (want).empty ()) {
			_found.push_back (&*i);
		}
	}
	// Back to list order, which is paint order and was lost in the sort by x0.
	std::sort (_found.begin (), _found.end (), [] (Placed const* a, Placed const* b) { return a->order < b->order; });
	_near.clear ();
	for (Placed const* p : _found) {
		_near.push_back (p->item);
	}
	return _near;
}

} // namespace VelmorCanvas
