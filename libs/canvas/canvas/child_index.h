/* The children of a group by their place, for drawing a part of a large
 * group (the strip the playhead uncovers) without looking at every child. */
#pragma once

#include <cstdint>
#include <vector>

#include "canvas/item.h"
#include "canvas/types.h"

namespace VelmorCanvas {

/* Keeps the children ordered by where they start across, with the
 * furthest end reached by those before each: the children that may meet an
 * area are the run between the first whose reach gets to it and the last
 * that starts before it ends. Made when a part is asked for, and again
 * when the group's children changed since (the group counts those changes
 * itself: see Item::children_generation). */
class ChildIndex
{
public:
	/* Whether a part as small as `area` (window coordinates) of `group`,
	 * whose window offset is `origin`, is worth the index: a draw of most
	 * of the group looks at every child anyway. */
	static bool worth (Item const& group, Rect const& area, Duple const& origin);

	/* The children of `group` whose extent meets `area` (window
	 * coordinates) grown by `margin`, in their stacking order. */
	std::vector<Item const*> const& near (Item const& group, Rect const& area, Duple const& origin, Distance margin);

	/* Calls `f` on the children of `group` a draw of `area` must look
	 * at, in their stacking order: those near it (within `margin`) when
	 * the index is worth it, else every one. */
	template <typename F>
	void for_each_to_draw (Item const& group, Rect const& area, Duple const& origin, Distance margin, F&& f)
	{
		if (worth (group, area, origin)) {
			for (Item const* child : near (group, area, origin, margin)) {
				f (child);
			}
		} else {
			for (Item const* child : group.items ()) {
				f (child);
			}
		}
	}

private:
	struct Placed {
		Rect box;
		Item const* item;
		size_t order;
	};
	void build (Item const& group);

	std::vector<Placed> _placed;
	std::vector<Coord> _reach;
	Item const* _group = nullptr;
	uint64_t _generation = 0;
	std::vector<Placed const*> _found;
	std::vector<Item const*> _near;
};

} // namespace VelmorCanvas
