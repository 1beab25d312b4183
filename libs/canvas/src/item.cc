/*
 * Implements the item tree: nested positions, cached extents, redraw, hit testing, stacking and
 * links to the canvas. Each item keeps its own box and the union of its visible children's boxes
 * in local coordinates, and a change below marks the union stale in every ancestor. Geometry
 * changes run between begin_change () and end_change (), so that the canvas learns both the old
 * place and the new. Damage is in window coordinates and climbs the parents until a blocking item
 * collects it or the canvas receives it.
 */
#include "canvas/item.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "canvas/canvas.h"
#include "canvas/scroll_group.h"

namespace VelmorCanvas {

Item::Item (Canvas* canvas)
	: _bounding_box_dirty (true)
	, _canvas (canvas)
	, _parent (nullptr)
	, _scroll_parent (nullptr)
	, _visible (true)
	, _children_box_dirty (true)
	, _children_generation (0)
	, _pre_change_was_visible (false)
	, _change_depth (0)
	, _ignore_events (false)
	, _layout_sensitive (false)
	, _change_blocked (0)
{
}

Item::Item (Item* parent)
	: Item (parent ? parent->canvas () : nullptr)
{
	init (parent);
}

Item::Item (Item* parent, Duple const& position)
	: Item (parent ? parent->canvas () : nullptr)
{
	_position = position;
	init (parent);
}

void
Item::init (Item* parent)
{
	/* No drawing yet: the derived parts do not exist. */
	if (parent) {
		parent->_items.push_back (this);
		_parent = parent;
		// While this constructor runs the object is still a plain Item, so the dynamic_cast inside
		// cannot recognise a derived scroll group as itself; the search finds the nearest one
		// above.
		find_scroll_parent ();
		parent->children_changed ();
	}
	_bounding_box_dirty = true;
}

Item::~Item ()
{
	if (_canvas) {
		_canvas->item_going_away (this);
	}
	if (_parent) {
		/* Redraw where we were; the own box is whatever was last
		 * computed, since derived parts are gone now. */
		Item* p = _parent;
		if (_visible && p->fully_visible () && _canvas) {
			Rect box = _bounding_box.extend (_children_box);
			if (!box.empty ()) {
				p->queue_damage (item_to_window (box, false));
			}
		}
		/* an item is in its parent's list once: stop at it (children
		 * deleted in their order then cost nothing to find) */
		std::list<Item*>::iterator me = std::find (p->_items.begin (), p->_items.end (), this);
		if (me != p->_items.end ()) {
			p->_items.erase (me);
		}
		_parent = nullptr;
		p->children_changed ();
	}
	/* Children go without redrawing one by one: our extent covered them. */
	std::list<Item*> children;
	children.swap (_items);
	for (Item* c : children) {
		// With no parent link, the child's destructor skips both the damage and the search in the
		// parent's list.
		c->_parent = nullptr;
		delete c;
	}
}

/* ---------------------------------------------------------------- drawing */

void
Item::render (Rect const& area, Cairo::RefPtr<Cairo::Context> context) const
{
	render_children (area, context);
}

void
Item::render_children (Rect const& area, Cairo::RefPtr<Cairo::Context> context) const
{
	// List order is paint order: the last child ends up on top.
	for (Item const* child : _items) {
		if (child->_visible) {
			render_child (*child, area, context);
		}
	}
}

void
Item::render_child (Item const& child, Rect const& area, Cairo::RefPtr<Cairo::Context> context) const
{
	Rect box = child.bounding_box ();
	if (box.empty ()) {
		return;
	}
	Rect draw = child.item_to_window (box, false).intersection (area);
	if (draw.empty ()) {
		/* a plain group holding scroll groups shows its
		 * contents elsewhere than its own extent says */
		if (!_canvas || child._scroll_parent || child._items.empty () || !_canvas->has_scroll_groups_below (&child)) {
			return;
		}
		draw = area;
	}
	child.render (draw, context);
	if (_canvas) {
		++_canvas->items_rendered;
	}
}

void
Item::prepare_for_render (Rect const& area) const
{
	for (Item const* child : _items) {
		// Childless items are skipped unless they ask for preparation; the pruning below matches
		// render_child (), so what gets drawn was prepared with the same area.
		if (!child->_visible || (child->_items.empty () && !child->prepares_for_render ())) {
			continue;
		}
		Rect box = child->bounding_box ();
		if (box.empty ()) {
			continue;
		}
		Rect draw = child->item_to_window (box, false).intersection (area);
		if (draw.empty () && !(_canvas && !child->_scroll_parent && !child->_items.empty () && _canvas->has_scroll_groups_below (child))) {
			continue;
		}
		child->prepare_for_render (draw.empty () ? area : draw);
	}
}

void
Item::redraw () const
{
	if (!_canvas || held_back () || !fully_visible ()) {
		/* an item holding back its redraws redraws its whole extent when
		 * it lets go: nothing to work out one by one */
		return;
	}
	Rect box = bounding_box ();
	if (!box.empty ()) {
		queue_damage (item_to_window (box, false));
	}
}

void
Item::queue_damage (Rect const& area) const
{
	if (!_canvas || area.empty ()) {
		return;
	}
	// The walk starts at the item itself, and the nearest blocking item keeps the damage. Its own
	// unblock later passes it on, possibly to another blocker further up.
	for (Item const* i = this; i; i = i->_parent) {
		if (i->_change_blocked > 0) {
			i->_blocked_damage = i->_blocked_damage.extend (area);
			return;
		}
	}
	_canvas->request_redraw (area);
}

bool
Item::held_back () const
{
	for (Item const* i = this; i; i = i->_parent) {
		if (i->_change_blocked > 0) {
			return true;
		}
	}
	return false;
}

void
Item::block_change_notifications ()
{
	// Blocks nest by count, and just the outermost records the old extent. Two blocks need two
	// unblocks before anything is drawn.
	if (_change_blocked++ == 0 && _canvas && fully_visible ()) {
		/* where the contents were: drawn again when the block ends */
		const Rect b = bounding_box ();
		_blocked_damage = b.empty () ? Rect () : item_to_window (b, false);
	}
}

void
Item::unblock_change_notifications (bool redraw_extent)
{
	if (_change_blocked == 0 || --_change_blocked > 0) {
		return;
	}
	// The count is already zero here, so queue_damage () can pass this item and reach an outer
	// blocker or the canvas. The collected damage covers the old places and redraw () adds the
	// current extent. Without redraw_extent the collected damage is dropped.
	Rect d = _blocked_damage;
	_blocked_damage = Rect ();
	if (redraw_extent) {
		queue_damage (d);
		redraw ();
	}
}

/* ---------------------------------------------------------------- geometry */

void
Item::compute_bounding_box () const
{
	// A plain item has no extent of its own; what bounding_box () returns for it comes from its
	// children.
	_bounding_box = Rect ();
	_bounding_box_dirty = false;
}

Rect
Item::bounding_box () const
{
	if (_bounding_box_dirty) {
		compute_bounding_box ();
		_bounding_box_dirty = false;
	}
	// Two caches with separate flags: moving a child makes the union stale but leaves this item's
	// own box valid. Hidden and empty children do not count. A child box from 0,0 to 10,10 at
	// position 5,5 adds 5,5 to 15,15.
	if (_children_box_dirty) {
		Rect u;
		for (Item const* c : _items) {
			if (!c->_visible) {
				continue;
			}
			Rect cb = c->bounding_box ();
			if (!cb.empty ()) {
				u = u.extend (c->item_to_parent (cb));
			}
		}
		_children_box = u;
		_children_box_dirty = false;
	}
	return _bounding_box.extend (_children_box);
}

Distance
Item::width () const
{
	Rect b = bounding_box ();
	return b.empty () ? 0 : b.width ();
}

Distance
Item::height () const
{
	Rect b = bounding_box ();
	return b.empty () ? 0 : b.height ();
}

void
Item::set_position (Duple p)
{
	if (p == _position) {
		return;
	}
	// Boxes are in local coordinates, so a move leaves this item's caches valid; end_change ()
	// marks those of the ancestors stale.
	begin_change ();
	_position = p;
	end_change ();
}

void
Item::set_x_position (Coord x)
{
	set_position (Duple (x, _position.y));
}

void
Item::set_y_position (Coord y)
{
	set_position (Duple (_position.x, y));
}

void
Item::move (Duple delta)
{
	set_position (_position.translate (delta));
}

Duple
Item::item_to_parent (Duple const& d) const
{
	return d.translate (_position);
}

Rect
Item::item_to_parent (Rect const& r) const
{
	return r.translate (_position);
}

Duple
Item::parent_to_item (Duple const& d) const
{
	return d.translate (-_position);
}

Rect
Item::parent_to_item (Rect const& r) const
{
	return r.translate (-_position);
}

Duple
Item::canvas_origin () const
{
	Duple d;
	// Sums the positions up to the top item: 5,5 inside 10,0 gives 15,5. Nothing is cached, so the
	// cost grows with depth.
	for (Item const* i = this; i; i = i->_parent) {
		d = d.translate (i->_position);
	}
	return d;
}

Duple
Item::item_to_canvas (Duple const& d) const
{
	return d.translate (canvas_origin ());
}

Rect
Item::item_to_canvas (Rect const& r) const
{
	return r.translate (canvas_origin ());
}

Duple
Item::canvas_to_item (Duple const& d) const
{
	return d.translate (-canvas_origin ());
}

Rect
Item::canvas_to_item (Rect const& r) const
{
	return r.translate (-canvas_origin ());
}

void
Item::item_to_canvas (Coord& x, Coord& y) const
{
	Duple d = item_to_canvas (Duple (x, y));
	x = d.x;
	y = d.y;
}

void
Item::canvas_to_item (Coord& x, Coord& y) const
{
	Duple d = canvas_to_item (Duple (x, y));
	x = d.x;
	y = d.y;
}

Duple
Item::scroll_offset () const
{
	// Asks just the nearest scroll group, which for a scroll group is the item itself once
	// find_scroll_parent () has run on the finished object.
	return _scroll_parent ? _scroll_parent->ScrollGroup::scroll_offset () : Duple ();
}

static inline Coord
round_coord (Coord c)
{
	// Values at or past the coordinate limit stand for unbounded extents and stay exactly as they
	// are.
	if (c >= COORD_MAX || c <= -COORD_MAX) {
		return c;
	}
	return std::round (c);
}

Duple
Item::item_to_window (Duple const& d, bool rounded) const
{
	// Window space is canvas space less the scroll offset: canvas x 100 scrolled by 30 shows at
	// 70. window_to_item () adds the offset back first.
	Duple w = item_to_canvas (d).translate (-scroll_offset ());
	if (rounded) {
		w.x = round_coord (w.x);
		w.y = round_coord (w.y);
	}
	return w;
}

Rect
Item::item_to_window (Rect const& r, bool rounded) const
{
	Duple off = canvas_origin ().translate (-scroll_offset ());
	Rect w = r.translate (off);
	if (rounded) {
		w.x0 = round_coord (w.x0);
		w.y0 = round_coord (w.y0);
		w.x1 = round_coord (w.x1);
		w.y1 = round_coord (w.y1);
	}
	return w;
}

Duple
Item::window_to_item (Duple const& d) const
{
	return canvas_to_item (d.translate (scroll_offset ()));
}

Rect
Item::window_to_item (Rect const& r) const
{
	return canvas_to_item (r.translate (scroll_offset ()));
}

bool
Item::covers (Duple const& point) const
{
	if (_bounding_box_dirty) {
		compute_bounding_box ();
		_bounding_box_dirty = false;
	}
	// Tests the item's own box, not its children's; the point is in item coordinates.
	return _bounding_box.contains (point);
}

void
Item::add_items_at_point (Duple const& canvas_point, std::vector<Item const*>& items) const
{
	add_items_at (canvas_to_item (canvas_point), items, false);
}

void
Item::add_items_at (Duple const& p, std::vector<Item const*>& items, bool window_space) const
{
	if (!_visible) {
		return;
	}
	/* In window space the extent of an item above scroll groups says
	 * nothing about where their scrolled contents show. */
	const bool can_prune = !window_space || _scroll_parent || _items.empty () || !_canvas || !_canvas->has_scroll_groups_below (this);
	if (can_prune && !bounding_box ().contains (p)) {
		return;
	}
	// An item goes in before its children, and children follow in paint order, so the last entry
	// is the topmost hit.
	if (covers (p)) {
		items.push_back (this);
	}
	for (Item const* c : _items) {
		if (!c->_visible) {
			continue;
		}
		Duple cp = c->parent_to_item (p);
		if (window_space && c->_scroll_parent == c) {
			// The offset is added once, on entering the scroll group, and the items below inherit
			// the shifted point. With the group scrolled down by 40, a point at y 10 tests content
			// at y 50.
			cp = cp.translate (c->_scroll_parent->ScrollGroup::scroll_offset ());
		}
		c->add_items_at (cp, items, window_space);
	}
}

void
Item::begin_change ()
{
	// Just the outermost begin records the old window box, so nested setters lead to one report.
	// It has to run before any property is altered, since bounding_box () may compute from the
	// current values.
	if (_change_depth++ == 0) {
		if (held_back ()) {
			/* the blocking ancestor redraws the old and new extents */
			_pre_change_was_visible = false;
			_pre_change_window_box = Rect ();
			return;
		}
		_pre_change_was_visible = fully_visible ();
		if (_pre_change_was_visible && _canvas) {
			Rect b = bounding_box ();
			_pre_change_window_box = b.empty () ? Rect () : item_to_window (b, false);
		} else {
			_pre_change_window_box = Rect ();
		}
	}
}

void
Item::end_change ()
{
	if (_change_depth == 0) {
		/* An end without a begin: treat as a plain redraw of the
		 * new state after invalidating the cached extents. */
		invalidate_ancestors ();
		redraw ();
		return;
	}
	if (--_change_depth == 0) {
		// Ancestor caches go stale before the canvas is told, so extents it asks for in
		// item_changed () include the new state. The item's own box is not touched here: a setter
		// that alters it must call set_bounding_box_dirty () itself.
		invalidate_ancestors ();
		if (_canvas) {
			_canvas->item_changed (this, _pre_change_window_box, _pre_change_was_visible);
		}
	}
}

void
Item::begin_visual_change ()
{
}

void
Item::end_visual_change ()
{
	if (_canvas) {
		_canvas->item_visual_property_changed (this);
	}
}

void
Item::invalidate_ancestors ()
{
	// Goes all the way up without stopping at an ancestor already dirty, because the generation
	// must rise with each change: ChildIndex compares it to notice stale boxes.
	for (Item* p = _parent; p; p = p->_parent) {
		p->_children_box_dirty = true;
		++p->_children_generation;
	}
}

void
Item::children_changed ()
{
	_children_box_dirty = true;
	++_children_generation;
	invalidate_ancestors ();
}

/* ---------------------------------------------------------------- layout */

void
Item::size_request (Distance& w, Distance& h) const
{
	Rect b = bounding_box ();
	if (b.empty ()) {
		w = h = 0;
	} else {
		w = b.width ();
		h = b.height ();
	}
}

void
Item::size_allocate (Rect const& r)
{
	_allocation = r;
	// The base class just stores the allocation; derived items act on it in _size_allocate ().
	_size_allocate (r);
}

void
Item::_size_allocate (Rect const&)
{
}

void
Item::set_layout_sensitive (bool yn)
{
	_layout_sensitive = yn;
}

void
Item::queue_resize ()
{
	if (_parent) {
		_parent->child_queued_resize (this);
	}
}

/* ---------------------------------------------------------------- visibility */

bool
Item::fully_visible () const
{
	for (Item const* i = this; i; i = i->_parent) {
		if (!i->_visible) {
			return false;
		}
	}
	return true;
}

void
Item::show ()
{
	if (_visible) {
		return;
	}
	_visible = true;
	// Hidden children are left out of the parent's union, so toggling visibility alters the
	// ancestors' extents.
	invalidate_ancestors ();
	if (_canvas) {
		_canvas->item_shown_or_hidden (this);
	}
}

void
Item::hide ()
{
	if (!_visible) {
		return;
	}
	/* Draw the area again while the item still counts as visible. */
	redraw ();
	_visible = false;
	invalidate_ancestors ();
	if (_canvas) {
		_canvas->item_shown_or_hidden (this);
	}
}

/* ---------------------------------------------------------------- tree */

void
Item::find_scroll_parent ()
{
	// A scroll group is its own scroll parent. The recursion carries the result through the whole
	// subtree, so this must run after each change of _parent.
	ScrollGroup* sg = dynamic_cast<ScrollGroup*> (this);
	if (!sg) {
		for (Item* p = _parent; p; p = p->_parent) {
			if ((sg = dynamic_cast<ScrollGroup*> (p))) {
				break;
			}
		}
	}
	_scroll_parent = sg;
	for (Item* c : _items) {
		c->find_scroll_parent ();
	}
}

void
Item::add (Item* i)
{
	if (!i || i == this || i->_parent == this) {
		return;
	}
	if (i->_parent) {
		// Leaving the old parent first keeps the item in one list at a time and redraws the place
		// it leaves.
		i->_parent->remove (i);
	}
	_items.push_back (i);
	i->_parent = this;
	i->find_scroll_parent ();
	children_changed ();
	i->redraw ();
}

void
Item::add_front (Item* i)
{
	add (i);
	// Also serves an item that is already a child here: add () then does nothing and the item just
	// moves to the bottom of the stack.
	if (i && i->_parent == this) {
		_items.remove (i);
		_items.push_front (i);
		++_children_generation;
	}
}

void
Item::remove (Item* i)
{
	if (!i || i->_parent != this) {
		return;
	}
	// Redraw while still linked, since the window position is derived from the parents. The item
	// is unlinked but not deleted; it stays with the caller.
	i->redraw ();
	_items.remove (i);
	i->_parent = nullptr;
	i->find_scroll_parent ();
	children_changed ();
	if (_canvas) {
		_canvas->item_removed (i);
	}
}

void
Item::clear (bool with_delete)
{
	if (_items.empty ()) {
		return;
	}
	// One redraw of the whole extent replaces one for each child. Children that are not deleted
	// live on without a parent, and the canvas is told of each.
	redraw ();
	std::list<Item*> children;
	children.swap (_items);
	for (Item* c : children) {
		c->_parent = nullptr;
		if (with_delete) {
			delete c;
		} else {
			c->find_scroll_parent ();
			if (_canvas) {
				_canvas->item_removed (c);
			}
		}
	}
	children_changed ();
}

void
Item::reparent (Item* new_parent, bool already_added)
{
	if (!new_parent || new_parent == _parent) {
		return;
	}
	if (already_added) {
		/* The new parent's list holds us already; just fix links. */
		if (_parent) {
			// The old place is damaged before the link changes, the new one after it.
			redraw ();
			_parent->_items.remove (this);
			_parent->children_changed ();
		}
		_parent = new_parent;
		find_scroll_parent ();
		new_parent->children_changed ();
		redraw ();
		return;
	}
	new_parent->add (this);
}

bool
Item::is_descendant_of (Item const& candidate) const
{
	// Starts at the parent, so an item is not its own descendant.
	for (Item const* p = _parent; p; p = p->_parent) {
		if (p == &candidate) {
			return true;
		}
	}
	return false;
}

int
Item::depth () const
{
	int d = 0;
	for (Item const* p = _parent; p; p = p->_parent) {
		++d;
	}
	return d;
}

Item*
Item::closest_ancestor_with (Item const& other) const
{
	Item const* a = this;
	Item const* b = &other;
	int da = a->depth ();
	int db = b->depth ();
	// Both sides climb to equal depth, then step up together. From depths 5 and 3, the first
	// climbs two levels. The result can be one of the two items; in separate trees both run out
	// together and the result is null.
	while (da > db) {
		a = a->_parent;
		--da;
	}
	while (db > da) {
		b = b->_parent;
		--db;
	}
	while (a && b && a != b) {
		a = a->_parent;
		b = b->_parent;
	}
	return (a == b) ? const_cast<Item*> (a) : nullptr;
}

void
Item::raise_to_top ()
{
	if (_parent) {
		_parent->raise_child_to_top (this);
	}
}

void
Item::lower_to_bottom ()
{
	if (_parent) {
		_parent->lower_child_to_bottom (this);
	}
}

void
Item::raise (int levels)
{
	if (_parent) {
		_parent->raise_child (this, levels);
	}
}

void
Item::lower (int levels)
{
	if (_parent) {
		_parent->lower_child (this, levels);
	}
}

void
Item::raise_child_to_top (Item* i)
{
	if (!i || i->_parent != this || (!_items.empty () && _items.back () == i)) {
		return;
	}
	_items.remove (i);
	_items.push_back (i);
	// Order does not affect the union of boxes, so just the generation rises; ChildIndex stores
	// the order and must rebuild.
	++_children_generation;
	i->redraw ();
}

void
Item::lower_child_to_bottom (Item* i)
{
	if (!i || i->_parent != this || (!_items.empty () && _items.front () == i)) {
		return;
	}
	_items.remove (i);
	_items.push_front (i);
	++_children_generation;
	i->redraw ();
}

void
Item::raise_child (Item* i, int levels)
{
	if (!i || i->_parent != this || levels == 0) {
		return;
	}
	if (levels < 0) {
		lower_child (i, -levels);
		return;
	}
	auto it = std::find (_items.begin (), _items.end (), i);
	// splice () inserts before dest, so dest starts one past the item. Raising A by 2 in A B C D
	// moves dest from B to D and gives B C A D. Too many levels stop at the end, which is the top.
	auto dest = it;
	++dest;
	for (int n = 0; n < levels && dest != _items.end (); ++n) {
		++dest;
	}
	_items.splice (dest, _items, it);
	++_children_generation;
	i->redraw ();
}

void
Item::lower_child (Item* i, int levels)
{
	if (!i || i->_parent != this || levels == 0) {
		return;
	}
	if (levels < 0) {
		raise_child (i, -levels);
		return;
	}
	auto it = std::find (_items.begin (), _items.end (), i);
	// Here dest starts at the item itself: lowering D by 2 in A B C D stops at B and gives A D B
	// C.
	auto dest = it;
	for (int n = 0; n < levels && dest != _items.begin (); ++n) {
		--dest;
	}
	_items.splice (dest, _items, it);
	++_children_generation;
	i->redraw ();
}

/* ---------------------------------------------------------------- events */

void
Item::set_ignore_events (bool yn)
{
	_ignore_events = yn;
	if (yn && _canvas && _canvas->current_item () == this) {
		_canvas->item_removed (this);
	}
}

void
Item::grab ()
{
	if (_canvas) {
		_canvas->grab (this);
	}
}

void
Item::ungrab ()
{
	// Leaves a grab held by another item alone.
	if (_canvas && _canvas->grabbed_item () == this) {
		_canvas->ungrab ();
	}
}

void
Item::grab_focus ()
{
	if (_canvas) {
		_canvas->focus (this);
	}
}

void
Item::set_tooltip (std::string const& s)
{
	if (s == _tooltip) {
		return;
	}
	_tooltip = s;
	if (_canvas) {
		_canvas->item_tooltip_changed (this);
	}
}

void
Item::set_data (std::string const& key, void* data)
{
	// Stores the bare pointer. The item does not own what it points to, and setting a key again
	// replaces the old pointer without freeing it.
	_data[key] = data;
}

void*
Item::get_data (std::string const& key) const
{
	auto i = _data.find (key);
	return i == _data.end () ? nullptr : i->second;
}

std::string
Item::whoami () const
{
	if (!name.empty ()) {
		return name;
	}
	// Gives the type of the actual derived object; the spelling depends on the compiler.
	return typeid (*this).name ();
}

} // namespace VelmorCanvas
