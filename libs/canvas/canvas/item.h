/* The base of everything drawn on a canvas. */
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include <cairomm/context.h>
#include <gdk/gdk.h>
#include <sigc++/sigc++.h>

#include "canvas/types.h"

namespace VelmorCanvas {

class Canvas;
class ScrollGroup;

/* An item lives in the coordinate space of its parent at its position: its own
 * ("item") coordinates are the parent's minus the position. The root item of a
 * canvas defines canvas coordinates. Window coordinates are canvas coordinates
 * minus the scroll offset of the scroll group the item lives in.
 *
 * Drawing: render() gets the area to draw in window coordinates and a cairo
 * context whose user space is window coordinates; items convert their own
 * geometry with item_to_window().
 *
 * Geometry changes go between begin_change() and end_change() (the old and the
 * new extent are redrawn); changes of appearance only between
 * begin_visual_change() and end_visual_change() (or call redraw()).
 *
 * An item owns its children and deletes them with itself. */
class Item : public virtual sigc::trackable
{
public:
	explicit Item (Canvas*);
	explicit Item (Item* parent);
	Item (Item* parent, Duple const& position);
	virtual ~Item ();

	/* Drawing ----------------------------------------------------------- */

	/* Draws the part of the item inside `area` (window coordinates). The
	 * default draws the children. */
	virtual void render (Rect const& area, Cairo::RefPtr<Cairo::Context>) const;
	/* Draws the visible children that meet `area`, in stacking order. */
	void render_children (Rect const& area, Cairo::RefPtr<Cairo::Context>) const;
	/* Asks the canvas to draw the item's whole extent again. */
	void redraw () const;
	/* Called before drawing for the visible part of the item (window
	 * coordinates), so that costly drawings can be made in advance; the
	 * default passes it to the visible children. */
	virtual void prepare_for_render (Rect const& area) const;
	/* Whether the item itself does anything in prepare_for_render (the
	 * walk before a draw passes by childless items that do not). */
	virtual bool prepares_for_render () const { return false; }

	/* Geometry ---------------------------------------------------------- */

	/* The extent of the item and its visible children, item coordinates;
	 * empty when there is nothing to draw. */
	Rect bounding_box () const;
	/* Called when the own extent is dirty: sets _bounding_box (own geometry
	 * only, children are added by bounding_box()) and clears the flag. */
	virtual void compute_bounding_box () const;
	void set_bounding_box_dirty () { _bounding_box_dirty = true; }

	Duple position () const { return _position; }
	void set_position (Duple);
	void set_x_position (Coord);
	void set_y_position (Coord);
	void move (Duple delta);

	Coord x () const { return _position.x; }
	Coord y () const { return _position.y; }
	/* Width and height of the bounding box (0 when empty). */
	Distance width () const;
	Distance height () const;

	/* Coordinate conversions. */
	Duple item_to_parent (Duple const&) const;
	Rect item_to_parent (Rect const&) const;
	Duple parent_to_item (Duple const&) const;
	Rect parent_to_item (Rect const&) const;
	Duple item_to_canvas (Duple const&) const;
	Rect item_to_canvas (Rect const&) const;
	Duple canvas_to_item (Duple const&) const;
	Rect canvas_to_item (Rect const&) const;
	void item_to_canvas (Coord& x, Coord& y) const;
	void canvas_to_item (Coord& x, Coord& y) const;
	/* With `rounded` the result is moved to whole pixels. */
	Duple item_to_window (Duple const&, bool rounded = true) const;
	Rect item_to_window (Rect const&, bool rounded = true) const;
	Duple window_to_item (Duple const&) const;
	Rect window_to_item (Rect const&) const;
	/* Where the item's origin is in canvas coordinates. */
	Duple canvas_origin () const;
	/* The scroll offset applied to this item (zero outside scroll groups). */
	Duple scroll_offset () const;

	/* Whether the item's own geometry covers a point in item coordinates.
	 * The default tests the own bounding box. */
	virtual bool covers (Duple const& point) const;
	/* Appends this item (if it covers the point) and then its descendants
	 * that do, bottom-most first; `point` is in canvas coordinates. */
	void add_items_at_point (Duple const& canvas_point, std::vector<Item const*>& items) const;

	void begin_change ();
	void end_change ();
	void begin_visual_change ();
	void end_visual_change ();

	/* While blocked, changes of the item and its descendants do not ask
	 * for redraws one by one; unblocking redraws everything they touched
	 * at once (for removing or adding many children). Calls nest. */
	void block_change_notifications ();
	/* With `redraw_extent` false the caller redraws what it knows changed
	 * (a whole view after a zoom) instead of the item's extents. */
	void unblock_change_notifications (bool redraw_extent = true);
	bool change_notifications_blocked () const { return _change_blocked > 0; }
	/* Whether the item or an ancestor holds back change notifications. */
	bool held_back () const;
	/* Asks for a window area to be drawn again, unless an ancestor holds
	 * the request back. */
	void queue_damage (Rect const& window_area) const;

	/* Layout ------------------------------------------------------------ */

	/* The size the item would like; defaults to its bounding box. */
	virtual void size_request (Distance& w, Distance& h) const;
	/* Gives the item an allocation (parent coordinates). Stores it and calls
	 * _size_allocate. */
	void size_allocate (Rect const&);
	Rect allocation () const { return _allocation; }
	void set_layout_sensitive (bool);
	bool layout_sensitive () const { return _layout_sensitive; }
	/* Asks the parent (a layout container) to lay out again. */
	void queue_resize ();

	/* Visibility -------------------------------------------------------- */

	void show ();
	void hide ();
	void set_visible (bool yn) { yn ? show () : hide (); }
	bool visible () const { return _visible; }
	/* Visible and every ancestor visible. */
	bool fully_visible () const;

	/* Tree -------------------------------------------------------------- */

	Item* parent () const { return _parent; }
	Canvas* canvas () const { return _canvas; }
	std::list<Item*> const& items () const { return _items; }
	size_t n_children () const { return _items.size (); }
	/* Changes whenever a child is added, removed, restacked, shown,
	 * hidden or changes its extent (or one of its descendants does):
	 * what a group works out from its children's places holds while
	 * this stays the same. */
	uint64_t children_generation () const { return _children_generation; }
	/* Takes ownership; the child must not have another parent. */
	void add (Item*);
	void add_front (Item*);
	/* Gives up ownership without deleting. */
	void remove (Item*);
	void clear (bool with_delete = false);
	void reparent (Item* new_parent, bool already_added = false);
	bool is_descendant_of (Item const& candidate_ancestor) const;
	/* Nesting level below the root (root is 0). */
	int depth () const;
	/* The nearest common ancestor of two items (null across canvases). */
	Item* closest_ancestor_with (Item const& other) const;

	void raise_to_top ();
	void lower_to_bottom ();
	void raise (int levels);
	void lower (int levels);
	void raise_child_to_top (Item*);
	void lower_child_to_bottom (Item*);
	void raise_child (Item*, int levels);
	void lower_child (Item*, int levels);

	/* Events ------------------------------------------------------------ */

	/* Emitted for pointer, button, key, scroll and crossing events that reach
	 * the item; handlers return true when they consumed the event. Pointer
	 * coordinates stay in window coordinates. */
	sigc::signal1<bool, GdkEvent*> Event;

	void set_ignore_events (bool);
	bool ignore_events () const { return _ignore_events; }
	void grab ();
	void ungrab ();
	void grab_focus ();

	void set_tooltip (std::string const&);
	std::string const& tooltip () const { return _tooltip; }

	/* Data keyed by name, for the program's own bookkeeping. */
	void set_data (std::string const& key, void* data);
	void* get_data (std::string const& key) const;

	/* A name for diagnostics. */
	std::string name;
	void set_name (std::string const& n) { name = n; }
	std::string whoami () const;

	/* Called by the canvas when the view was zoomed. */
	virtual void zoomed () {}

protected:
	/* Draws one visible child where it meets `area`, as render_children
	 * does each of them (for groups that draw some children their own way) */
	void render_child (Item const& child, Rect const& area, Cairo::RefPtr<Cairo::Context>) const;
	friend class Canvas;
	friend class ScrollGroup;

	virtual void _size_allocate (Rect const&);
	/* A layout container gets this when a child asked for a new layout. */
	virtual void child_queued_resize (Item*) {}

	mutable Rect _bounding_box;
	mutable bool _bounding_box_dirty;
	Duple _position;
	Canvas* _canvas;
	Item* _parent;
	ScrollGroup* _scroll_parent;
	bool _visible;
	Rect _allocation;

private:
	void init (Item* parent);
	void find_scroll_parent ();
	void children_changed ();
	void propagate_show_hide ();
	void invalidate_ancestors ();

	std::list<Item*> _items;
	mutable Rect _children_box;
	mutable bool _children_box_dirty;
	uint64_t _children_generation;
	Rect _pre_change_window_box;
	bool _pre_change_was_visible;
	int _change_depth;
	bool _ignore_events;
	bool _layout_sensitive;
	std::string _tooltip;
	std::map<std::string, void*> _data;
	int _change_blocked;
	mutable Rect _blocked_damage;

	void add_items_at (Duple const& point, std::vector<Item const*>&, bool window_space) const;
	friend class GtkCanvas;
};

} // namespace VelmorCanvas
