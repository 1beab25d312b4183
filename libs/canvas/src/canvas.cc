/*
 * Draws a tree of items, finds the item under the pointer and hands it events, with one canvas
 * drawing into memory and one living in a GTK widget. Pointer events update the last position,
 * pick the topmost item, send enter and leave events for the change, and then travel from the
 * target up through its parents until one handles them. A grab overrides the pick. Handlers may
 * delete items while events are being delivered, so items must report their going through
 * item_going_away, which clears the stored pointers. Item changes come back as redraw requests,
 * which each canvas collects in its own way.
 */
#include "canvas/canvas.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <cmath>

#include <gdkmm/general.h>
#include <glibmm/main.h>
#include <pango/pangocairo.h>
#include <pangomm/init.h>

#include "canvas/scroll_group.h"
#include "canvas/utils.h"

namespace VelmorCanvas {

// In milliseconds and shared by all canvases; a change applies from the next wait that is started.
uint32_t Canvas::_tooltip_timeout_msecs = 750;

Canvas::Canvas ()
	: items_rendered (0)
	, _root (this)
	, _bg_color (0x000000ff)
	, _use_intermediate_surface (false)
	, _current_item (nullptr)
	, _grabbed_item (nullptr)
	, _focused_item (nullptr)
	, _pointer_in_canvas (false)
	, _last_state (0)
	, _pick_pending (false)
	, _destroying (false)
{
}

Canvas::~Canvas ()
{
	// From here on item_going_away and item_removed return at once, so the teardown neither edits
	// the lists nor queues picks.
	_destroying = true;
	/* nothing is drawn any more: the derived canvas is gone */
	_root._canvas = nullptr;
	_root.clear (true);
}

void
ensure_pango_wrappers ()
{
	/* a canvas may draw without a GTK main object (into memory) */
	static bool done = false;
	// Glib::wrap needs the pangomm types registered, and once per process is enough.
	if (!done) {
		Pango::init ();
		done = true;
	}
}

Glib::RefPtr<Pango::Context>
Canvas::get_pango_context ()
{
	ensure_pango_wrappers ();
	return Glib::wrap (pango_font_map_create_context (pango_cairo_font_map_get_default ()));
}

void
Canvas::render (Rect const& area, Cairo::RefPtr<Cairo::Context> const& context) const
{
	// Reset on each call, so after several rectangles the count covers only the last one.
	items_rendered = 0;
	if (area.empty ()) {
		return;
	}
	context->save ();
	context->rectangle (area.x0, area.y0, area.width (), area.height ());
	context->clip ();
	context->save ();
	// SOURCE replaces the old pixels, alpha included, where the default operator would blend a
	// translucent background over them. The inner save and restore keep it away from the items.
	context->set_operator (Cairo::OPERATOR_SOURCE);
	set_source_rgba (context, _bg_color);
	context->paint ();
	context->restore ();
	if (_root.visible ()) {
		_root.render (area, context);
	}
	context->restore ();
}

void
Canvas::prepare_for_render () const
{
	Rect area = visible_area ();
	if (!area.empty () && _root.visible ()) {
		_root.prepare_for_render (area);
	}
}

void
Canvas::set_background_color (Color c)
{
	if (c == _bg_color) {
		return;
	}
	_bg_color = c;
	request_redraw (visible_area ());
}

/* ---------------------------------------------------------------- scrolling */

void
Canvas::add_scroller (ScrollGroup& sg)
{
	if (std::find (_scrollers.begin (), _scrollers.end (), &sg) == _scrollers.end ()) {
		_scrollers.push_back (&sg);
		// A group added late must catch up here, since scroll_to does nothing while the position
		// stays the same.
		sg.scroll_to (_scroll_position);
	}
}

bool
Canvas::has_scroll_groups_below (Item const* item) const
{
	for (ScrollGroup* sg : _scrollers) {
		if (sg->is_descendant_of (*item)) {
			return true;
		}
	}
	return false;
}

void
Canvas::scroll_to (Coord x, Coord y)
{
	Duple d (x, y);
	if (d == _scroll_position) {
		return;
	}
	_scroll_position = d;
	for (ScrollGroup* sg : _scrollers) {
		sg->scroll_to (d);
	}
	// The pointer has not moved, but other items may now lie under it, so a pick is queued along
	// with the redraw.
	request_redraw (visible_area ());
	queue_pick ();
}

Duple
Canvas::window_to_canvas (Duple const& d) const
{
	ScrollGroup* best = nullptr;
	for (ScrollGroup* sg : _scrollers) {
		if (!sg->fully_visible () || !sg->covers_window (d)) {
			continue;
		}
		// The larger flag value wins: a group with both directions (3) beats horizontal (2), which
		// beats vertical (1). Among equals the first one registered stays. With an offset of (100,
		// 0), window point (20, 5) becomes canvas point (120, 5).
		if (!best || sg->sensitivity () > best->sensitivity ()) {
			best = sg;
		}
	}
	return best ? d.translate (best->scroll_offset ()) : d;
}

Duple
Canvas::canvas_to_window (Duple const& d, bool rounded) const
{
	ScrollGroup* best = nullptr;
	for (ScrollGroup* sg : _scrollers) {
		if (!sg->fully_visible () || !sg->covers_canvas (d)) {
			continue;
		}
		if (!best || sg->sensitivity () > best->sensitivity ()) {
			best = sg;
		}
	}
	// The reverse of window_to_canvas: the offset is subtracted, and rounding comes after the
	// shift. Canvas x 100.6 with an offset of 50 gives 50.6, rounded to 51.
	Duple w = best ? d.translate (-best->scroll_offset ()) : d;
	if (rounded) {
		w.x = std::round (w.x);
		w.y = std::round (w.y);
	}
	return w;
}

void
Canvas::zoomed ()
{
	stop_tooltip_timeout ();
	queue_pick ();
}

void
Canvas::use_intermediate_surface (bool yn)
{
	_use_intermediate_surface = yn;
}

void
Canvas::set_tooltip_timeout (uint32_t msecs)
{
	_tooltip_timeout_msecs = msecs;
}

void
Canvas::items_at_window_point (Duple const& d, std::vector<Item const*>& items) const
{
	_root.add_items_at (d, items, true);
}

Item*
Canvas::item_at_window_point (Duple const& d) const
{
	std::vector<Item const*> items;
	items_at_window_point (d, items);
	// Walked from the back, because the item listed last is the one taken as topmost.
	for (auto i = items.rbegin (); i != items.rend (); ++i) {
		/* an item that ignores events lets them through with all its
		 * parts: the pointer reaches what lies below it */
		bool ignored = false;
		for (Item const* a = *i; a && !ignored; a = a->parent ()) {
			ignored = a->ignore_events ();
		}
		if (!ignored) {
			return const_cast<Item*> (*i);
		}
	}
	return nullptr;
}

/* ---------------------------------------------------------------- changes */

void
Canvas::item_changed (Item* item, Rect const& pre_change_window_box, bool was_visible)
{
	// The item may have moved or shrunk, so the area it used to cover is damaged separately from
	// the area it covers now.
	if (was_visible && !pre_change_window_box.empty ()) {
		item->queue_damage (pre_change_window_box);
	}
	item->redraw ();
}

void
Canvas::item_visual_property_changed (Item* item)
{
	item->redraw ();
}

void
Canvas::item_shown_or_hidden (Item* item)
{
	if (item->visible ()) {
		item->redraw ();
	} else if (_current_item && (_current_item == item || _current_item->is_descendant_of (*item))) {
		// The hidden item or one of its descendants was under the pointer, so the pick must look
		// for what is visible there now.
		queue_pick ();
	}
}

// Entries are nulled and not erased, so that a delivery loop in progress keeps its index and
// simply skips the item. Several chains can be live at once when a handler sets off another
// delivery.
static void
null_in_chains (std::list<std::vector<Item*>*>& chains, Item* item)
{
	for (auto* chain : chains) {
		for (auto& i : *chain) {
			if (i == item) {
				i = nullptr;
			}
		}
	}
}

void
Canvas::item_going_away (Item* item)
{
	if (_destroying) {
		return;
	}
	null_in_chains (_delivery_chains, item);
	// Otherwise scroll_to and the coordinate conversions would still call the destroyed group.
	_scrollers.remove_if ([item] (ScrollGroup* sg) { return static_cast<Item*> (sg) == item; });
	if (item == _grabbed_item) {
		_grabbed_item = nullptr;
	}
	if (item == _focused_item) {
		_focused_item = nullptr;
	}
	if (item == _current_item) {
		// The item gets no leave event, as it is being destroyed. The replacement is picked later,
		// not in the middle of the destruction.
		_current_item = nullptr;
		stop_tooltip_timeout ();
		queue_pick ();
	}
}

void
Canvas::item_removed (Item* item)
{
	if (_destroying || !item) {
		return;
	}
	// Removal takes the whole subtree out of the canvas, so a grab, focus or pointer held by a
	// descendant is dropped too. item_going_away, by contrast, deals with one item at a time.
	auto affected = [item] (Item* i) { return i && (i == item || i->is_descendant_of (*item)); };
	if (affected (_grabbed_item)) {
		_grabbed_item = nullptr;
	}
	if (affected (_focused_item)) {
		_focused_item = nullptr;
	}
	if (affected (_current_item)) {
		_current_item = nullptr;
		stop_tooltip_timeout ();
		queue_pick ();
	}
}

void
Canvas::grab (Item* item)
{
	_grabbed_item = item;
	stop_tooltip_timeout ();
}

void
Canvas::ungrab ()
{
	_grabbed_item = nullptr;
	// Events under a grab do not change the current item, so the pick catches up here and sends
	// the crossings that were held back.
	if (_pointer_in_canvas) {
		pick_current_item (_last_pointer, _last_state);
	}
}

void
Canvas::focus (Item* item)
{
	_focused_item = item;
}

void
Canvas::unfocus (Item* item)
{
	if (item == _focused_item) {
		_focused_item = nullptr;
	}
}

void
Canvas::item_tooltip_changed (Item* item)
{
	if (item == _current_item && _pointer_in_canvas && !_grabbed_item) {
		// Starting over hides a tooltip already showing and makes the new text wait the full time.
		stop_tooltip_timeout ();
		if (!item->tooltip ().empty ()) {
			start_tooltip_timeout (item);
		}
	}
}

/* ---------------------------------------------------------------- events */

static bool
event_position (GdkEvent const* ev, Duple& d, guint& state, guint32& time)
{
	// Fills in the three outputs for the pointer events listed; for others, such as keys, they
	// stay untouched and the result is false.
	switch (ev->type) {
	case GDK_MOTION_NOTIFY:
		d = Duple (ev->motion.x, ev->motion.y);
		state = ev->motion.state;
		time = ev->motion.time;
		return true;
	case GDK_BUTTON_PRESS:
	case GDK_2BUTTON_PRESS:
	case GDK_3BUTTON_PRESS:
	case GDK_BUTTON_RELEASE:
		d = Duple (ev->button.x, ev->button.y);
		state = ev->button.state;
		time = ev->button.time;
		return true;
	case GDK_SCROLL:
		d = Duple (ev->scroll.x, ev->scroll.y);
		state = ev->scroll.state;
		time = ev->scroll.time;
		return true;
	case GDK_ENTER_NOTIFY:
	case GDK_LEAVE_NOTIFY:
		d = Duple (ev->crossing.x, ev->crossing.y);
		state = ev->crossing.state;
		time = ev->crossing.time;
		return true;
	default:
		return false;
	}
}

bool
Canvas::handle_event (GdkEvent* ev)
{
	Duple where;
	guint state = 0;
	guint32 time = 0;
	bool positional = event_position (ev, where, state, time);

	switch (ev->type) {
	case GDK_ENTER_NOTIFY:
		_pointer_in_canvas = true;
		_last_pointer = where;
		_last_state = state;
		if (!_grabbed_item) {
			pick_current_item (where, state);
		}
		return false;

	case GDK_LEAVE_NOTIFY:
		_pointer_in_canvas = false;
		_last_pointer = where;
		stop_tooltip_timeout ();
		if (!_grabbed_item && _current_item && items_take_events ()) {
			Item* old = _current_item;
			// Cleared before the handlers run, so they already see a canvas without a current
			// item.
			_current_item = nullptr;
			deliver_crossings (old, nullptr, state, where, time);
		}
		return false;

	case GDK_MOTION_NOTIFY:
		_pointer_in_canvas = true;
		_last_pointer = where;
		_last_state = state;
		// Sent before picking and delivery, and also during a grab, so listeners follow the
		// pointer whatever item is under it.
		MouseMotion (where);
		if (!_grabbed_item) {
			pick_current_item (where, state);
		}
		return deliver_event (ev, _grabbed_item ? _grabbed_item : _current_item);

	case GDK_BUTTON_PRESS:
	case GDK_2BUTTON_PRESS:
	case GDK_3BUTTON_PRESS:
	case GDK_BUTTON_RELEASE:
	case GDK_SCROLL:
		if (positional) {
			_last_pointer = where;
			_last_state = state;
			_pointer_in_canvas = true;
		}
		stop_tooltip_timeout ();
		// Picking first lets a press reach the right item even when no motion event came before
		// it, for instance after the items moved.
		if (!_grabbed_item && positional) {
			pick_current_item (where, state);
		}
		return deliver_event (ev, _grabbed_item ? _grabbed_item : _current_item);

	case GDK_KEY_PRESS:
	case GDK_KEY_RELEASE:
		// A focused item takes the keys even while another item holds the grab.
		if (_focused_item) {
			return deliver_event (ev, _focused_item);
		}
		return deliver_event (ev, _grabbed_item ? _grabbed_item : _current_item);

	default:
		return false;
	}
}

bool
Canvas::deliver_event (GdkEvent* ev, Item* target)
{
	if (!target || !items_take_events ()) {
		return false;
	}
	// The path to the root is fixed before any handler runs, so changes of parent during delivery
	// do not alter who is asked.
	std::vector<Item*> chain;
	for (Item* i = target; i; i = i->parent ()) {
		chain.push_back (i);
	}
	// Registered so that item_going_away can null entries. It must be taken out again before this
	// local vector goes out of scope.
	_delivery_chains.push_back (&chain);
	bool handled = false;
	for (size_t n = 0; n < chain.size () && !handled; ++n) {
		Item* i = chain[n];
		if (!i || i->ignore_events ()) {
			continue;
		}
		handled = i->Event (ev);
	}
	_delivery_chains.remove (&chain);
	return handled;
}

void
Canvas::pick_current_item (Duple const& where, guint state)
{
	if (!items_take_events ()) {
		/* the items keep the item they were told they are in: once the
		 * gate opens the next pick gives them the crossings that happened */
		_pick_pending = true;
		return;
	}
	_pick_pending = false;
	Item* item = item_at_window_point (where);
	if (item == _current_item) {
		return;
	}
	Item* old = _current_item;
	// Set before the crossings go out: if a handler deletes the new item, item_going_away clears
	// this pointer and the check below notices.
	_current_item = item;
	stop_tooltip_timeout ();
	// No event time is known here; 0 is GDK_CURRENT_TIME.
	deliver_crossings (old, item, state, where, 0);

	/* the handlers may have removed the new item */
	if (_current_item && _current_item == item) {
		// The nearest item with a tooltip supplies it, so a part without one shows that of its
		// parent.
		for (Item* i = item; i; i = i->parent ()) {
			if (!i->tooltip ().empty ()) {
				start_tooltip_timeout (i);
				break;
			}
		}
	}
}

// Builds the list of crossings first and then delivers it, using the detail values GDK uses for
// windows. The two vectors run in parallel: what[n] is the event for items[n].
void
Canvas::deliver_crossings (Item* from, Item* to, guint state, Duple const& where, guint32 time)
{
	if (from == to || !items_take_events ()) {
		return;
	}

	struct Crossing {
		GdkEventType type;
		GdkNotifyType detail;
	};
	std::vector<Item*> items;
	std::vector<Crossing> what;

	Item* common = (from && to) ? from->closest_ancestor_with (*to) : nullptr;

	if (from && to && common == from) {
		/* into a descendant */
		items.push_back (from);
		// For a tree G > A > B, going from G to B gives G a leave with INFERIOR, A an enter with
		// VIRTUAL and B an enter with ANCESTOR. A handler can therefore tell that the pointer is
		// still within G, as Button does.
		what.push_back ({ GDK_LEAVE_NOTIFY, GDK_NOTIFY_INFERIOR });
		// Collected from the bottom up and then walked in reverse, so that outer items are entered
		// before inner ones.
		std::vector<Item*> down;
		for (Item* i = to->parent (); i && i != from; i = i->parent ()) {
			down.push_back (i);
		}
		for (auto i = down.rbegin (); i != down.rend (); ++i) {
			items.push_back (*i);
			what.push_back ({ GDK_ENTER_NOTIFY, GDK_NOTIFY_VIRTUAL });
		}
		items.push_back (to);
		what.push_back ({ GDK_ENTER_NOTIFY, GDK_NOTIFY_ANCESTOR });
	} else if (from && to && common == to) {
		/* out to an ancestor */
		items.push_back (from);
		// The mirror case, from B out to G: B leaves with ANCESTOR, A leaves with VIRTUAL and G is
		// entered with INFERIOR.
		what.push_back ({ GDK_LEAVE_NOTIFY, GDK_NOTIFY_ANCESTOR });
		for (Item* i = from->parent (); i && i != to; i = i->parent ()) {
			items.push_back (i);
			what.push_back ({ GDK_LEAVE_NOTIFY, GDK_NOTIFY_VIRTUAL });
		}
		items.push_back (to);
		what.push_back ({ GDK_ENTER_NOTIFY, GDK_NOTIFY_INFERIOR });
	} else {
		/* across the tree, or in from / out to outside the canvas */
		Item* stop = common ? common : static_cast<Item*> (&_root);
		// Going from B in A to D in C, both groups within G: B and A leave, then C and D are
		// entered, and G hears nothing because the pointer stays inside it. With one side null
		// only the other half is built, and the root gets no virtual crossing.
		if (from) {
			items.push_back (from);
			what.push_back ({ GDK_LEAVE_NOTIFY, GDK_NOTIFY_NONLINEAR });
			for (Item* i = from->parent (); i && i != stop; i = i->parent ()) {
				items.push_back (i);
				what.push_back ({ GDK_LEAVE_NOTIFY, GDK_NOTIFY_NONLINEAR_VIRTUAL });
			}
		}
		if (to) {
			std::vector<Item*> down;
			for (Item* i = to->parent (); i && i != stop; i = i->parent ()) {
				down.push_back (i);
			}
			for (auto i = down.rbegin (); i != down.rend (); ++i) {
				items.push_back (*i);
				what.push_back ({ GDK_ENTER_NOTIFY, GDK_NOTIFY_NONLINEAR_VIRTUAL });
			}
			items.push_back (to);
			what.push_back ({ GDK_ENTER_NOTIFY, GDK_NOTIFY_NONLINEAR });
		}
	}

	_delivery_chains.push_back (&items);
	for (size_t n = 0; n < items.size (); ++n) {
		Item* i = items[n];
		if (!i || i->ignore_events ()) {
			continue;
		}
		GdkEvent ev;
		// Fields not set below, such as the window, are then null for the handlers.
		memset (&ev, 0, sizeof (ev));
		ev.crossing.type = what[n].type;
		ev.crossing.send_event = TRUE;
		ev.crossing.time = time;
		ev.crossing.x = where.x;
		ev.crossing.y = where.y;
		ev.crossing.mode = GDK_CROSSING_NORMAL;
		ev.crossing.detail = what[n].detail;
		ev.crossing.state = state;
		// The result is ignored, since handling a crossing in one item must not keep it from the
		// others.
		i->Event (&ev);
	}
	_delivery_chains.remove (&items);
}

void
Canvas::re_enter ()
{
	if (!_pointer_in_canvas || _grabbed_item) {
		return;
	}
	/* forget the current item without leaving it, so that the item under
	 * the pointer gets a fresh enter */
	_current_item = nullptr;
	// Picks at the stored pointer position, since no event supplies a new one.
	pick_current_item (_last_pointer, _last_state);
}

/* ---------------------------------------------------------------- ImageCanvas */

ImageCanvas::ImageCanvas (int width, int height, Cairo::Format format)
	: _surface (Cairo::ImageSurface::create (format, std::max (1, width), std::max (1, height)))
{
}

void
ImageCanvas::resize (int width, int height)
{
	// At least one pixel each way. The new surface starts without the old contents, so the whole
	// area becomes damage.
	_surface = Cairo::ImageSurface::create (_surface->get_format (), std::max (1, width), std::max (1, height));
	_damage.clear ();
	_damage.push_back (visible_area ());
}

Rect
ImageCanvas::visible_area () const
{
	return Rect (0, 0, _surface->get_width (), _surface->get_height ());
}

Glib::RefPtr<Pango::Context>
ImageCanvas::get_pango_context ()
{
	if (!_pango_context) {
		_pango_context = Canvas::get_pango_context ();
	}
	return _pango_context;
}

void
ImageCanvas::request_redraw (Rect const& area)
{
	// Rounded outwards to whole pixels before clipping: (1.2, 1.2) to (3.5, 3.5) becomes (1, 1) to
	// (4, 4), so partly covered edge pixels are redrawn too.
	Rect r = Rect (std::floor (area.x0), std::floor (area.y0), std::ceil (area.x1), std::ceil (area.y1)).intersection (visible_area ());
	if (r.empty ()) {
		return;
	}
	for (auto& d : _damage) {
		if (d.intersection (r) == r) {
			return;
		}
		if (r.intersection (d) == d) {
			// Only the first rectangle inside the new one is replaced, so the list may still hold
			// overlapping entries; they cost a second drawing but do no harm.
			d = r;
			return;
		}
	}
	_damage.push_back (r);
	// The 65th rectangle collapses the list into one bounding box, trading a larger area for fewer
	// passes. The box starts empty, which extend ignores.
	if (_damage.size () > 64) {
		Rect u;
		for (auto const& d : _damage) {
			u = u.extend (d);
		}
		_damage.clear ();
		_damage.push_back (u);
	}
}

void
ImageCanvas::render_all ()
{
	PreRender ();
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (_surface);
	render (visible_area (), cr);
	// Cleared after PreRender, so damage added by its handlers goes too; the full drawing has
	// covered it.
	_damage.clear ();
	_surface->flush ();
}

size_t
ImageCanvas::render_damage ()
{
	// PreRender is not sent either when there is nothing to draw.
	if (_damage.empty ()) {
		return 0;
	}
	PreRender ();
	std::vector<Rect> damage;
	// Swapped after PreRender, so changes made by its handlers are drawn now, while damage
	// requested during drawing stays for the next call.
	damage.swap (_damage);
	Cairo::RefPtr<Cairo::Context> cr = Cairo::Context::create (_surface);
	for (auto const& r : damage) {
		render (r, cr);
	}
	_surface->flush ();
	return damage.size ();
}

uint32_t
ImageCanvas::pixel (int x, int y) const
{
	// The result is packed 0xAARRGGBB, unlike Color, and is 0 outside the surface.
	if (x < 0 || y < 0 || x >= _surface->get_width () || y >= _surface->get_height ()) {
		return 0;
	}
	_surface->flush ();
	unsigned char const* data = _surface->get_data ();
	// Reads four bytes per pixel, as ARGB32 and RGB24 store them; the flush above completes
	// pending drawing first.
	uint32_t p = *reinterpret_cast<uint32_t const*> (data + y * _surface->get_stride () + x * 4);
	if (_surface->get_format () != Cairo::FORMAT_ARGB32) {
		// The top byte means nothing in a format without alpha, so the pixel is reported as
		// opaque.
		return p | 0xff000000;
	}
	uint32_t a = p >> 24;
	if (a == 0 || a == 255) {
		return p;
	}
	// Cairo stores colours multiplied by alpha, and this divides it out: red 64 at alpha 128 gives
	// 64 * 255 / 128 = 127. The min below keeps a channel from spilling into its neighbour.
	uint32_t r = ((p >> 16) & 0xff) * 255 / a;
	uint32_t g = ((p >> 8) & 0xff) * 255 / a;
	uint32_t b = (p & 0xff) * 255 / a;
	return (a << 24) | (std::min (r, 255u) << 16) | (std::min (g, 255u) << 8) | std::min (b, 255u);
}

/* ---------------------------------------------------------------- GtkCanvas */

GtkCanvas::GtkCanvas ()
	: _tooltip_item (nullptr)
	, _tooltip_window (nullptr)
	, _tooltip_label (nullptr)
	, _single_exposure (false)
{
	/* the program asks for software drawing through the environment */
	if (const char* e = getenv ("VELMOR_IMAGE_SURFACE")) {
		// An empty value or "0" turns it off and any other value turns it on; an unset variable
		// keeps the default.
		_use_intermediate_surface = (*e != '\0' && std::string (e) != "0");
	}
	add_events (Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK
	            | Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::KEY_PRESS_MASK
	            | Gdk::KEY_RELEASE_MASK | Gdk::SCROLL_MASK | Gdk::FOCUS_CHANGE_MASK);
	set_can_focus (true);
	set_app_paintable (true);
}

GtkCanvas::~GtkCanvas ()
{
	// The main loop must not call back into an object being destroyed.
	_tooltip_timeout_connection.disconnect ();
	_pick_connection.disconnect ();
	/* Items go while this object is whole: widget items unparent their
	 * widgets through it. */
	_root.clear (true);
	// Widgets that are still hosted are unparented directly, because on_remove would erase from
	// the list being walked.
	for (auto& h : _hosted) {
		gtk_widget_unparent (h.widget->gobj ());
	}
	_hosted.clear ();
	// The label is managed by the window and goes with it.
	delete _tooltip_window;
	_tooltip_window = nullptr;
}

void
GtkCanvas::request_redraw (Rect const& area)
{
	// Without a window there is nothing to invalidate.
	if (!get_realized ()) {
		return;
	}
	Rect r = area.intersection (visible_area ());
	if (r.empty ()) {
		return;
	}
	// Rounded outwards: 10.4 to 20.1 becomes x 10 with width 11.
	int x0 = (int) std::floor (r.x0);
	int y0 = (int) std::floor (r.y0);
	int x1 = (int) std::ceil (r.x1);
	int y1 = (int) std::ceil (r.y1);
	queue_draw_area (x0, y0, x1 - x0, y1 - y0);
}

Rect
GtkCanvas::visible_area () const
{
	Gtk::Allocation a = get_allocation ();
	return Rect (0, 0, std::max (0, a.get_width ()), std::max (0, a.get_height ()));
}

Glib::RefPtr<Pango::Context>
GtkCanvas::get_pango_context ()
{
	return Gtk::Widget::get_pango_context ();
}

bool
GtkCanvas::on_expose_event (GdkEventExpose* ev)
{
	PreRender ();

	Cairo::RefPtr<Cairo::Context> cr = get_window ()->create_cairo_context ();
	GdkRectangle* rects = nullptr;
	gint n = 0;
	gdk_region_get_rectangles (ev->region, &rects, &n);

	std::vector<Rect> areas;
	// Each rectangle means a walk through the item tree, so many of them are drawn as one bounding
	// box, clipped to the region that was really exposed.
	if (_single_exposure || n > 16) {
		areas.push_back (Rect (ev->area.x, ev->area.y, ev->area.x + ev->area.width, ev->area.y + ev->area.height));
		gdk_cairo_region (cr->cobj (), ev->region);
		cr->clip ();
	} else {
		for (gint i = 0; i < n; ++i) {
			areas.push_back (Rect (rects[i].x, rects[i].y, rects[i].x + rects[i].width, rects[i].y + rects[i].height));
		}
	}
	g_free (rects);

	for (auto const& r : areas) {
		if (_use_intermediate_surface) {
			int w = (int) r.width ();
			int h = (int) r.height ();
			// The surface only grows, and is at least as large as the canvas, so that later
			// exposures can reuse it.
			if (!_intermediate || _intermediate->get_width () < w || _intermediate->get_height () < h) {
				Gtk::Allocation a = get_allocation ();
				_intermediate = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, std::max (w, a.get_width ()), std::max (h, a.get_height ()));
			}
			Cairo::RefPtr<Cairo::Context> icr = Cairo::Context::create (_intermediate);
			// Moves the corner of the exposed area to the surface's origin; set_source below
			// shifts it back by the same amount.
			icr->translate (-r.x0, -r.y0);
			render (r, icr);
			_intermediate->flush ();
			cr->save ();
			cr->rectangle (r.x0, r.y0, r.width (), r.height ());
			cr->clip ();
			cr->set_source (_intermediate, r.x0, r.y0);
			cr->set_operator (Cairo::OPERATOR_SOURCE);
			cr->paint ();
			cr->restore ();
		} else {
			render (r, cr);
		}
	}

	// Hosted widgets are drawn last and so appear above the items.
	for (auto& h : _hosted) {
		propagate_expose (*h.widget, ev);
	}
	return true;
}

bool
GtkCanvas::on_button_press_event (GdkEventButton* ev)
{
	// GTK sends keys to the widget with the focus, so a click makes the canvas receive them.
	grab_focus ();
	return handle_event (reinterpret_cast<GdkEvent*> (ev));
}

bool
GtkCanvas::on_button_release_event (GdkEventButton* ev)
{
	return handle_event (reinterpret_cast<GdkEvent*> (ev));
}

bool
GtkCanvas::on_motion_notify_event (GdkEventMotion* ev)
{
	return handle_event (reinterpret_cast<GdkEvent*> (ev));
}

bool
GtkCanvas::on_scroll_event (GdkEventScroll* ev)
{
	return handle_event (reinterpret_cast<GdkEvent*> (ev));
}

bool
GtkCanvas::on_key_press_event (GdkEventKey* ev)
{
	if (handle_event (reinterpret_cast<GdkEvent*> (ev))) {
		return true;
	}
	// Only keys that no item handled reach GTK's own handling.
	return Gtk::EventBox::on_key_press_event (ev);
}

bool
GtkCanvas::on_key_release_event (GdkEventKey* ev)
{
	if (handle_event (reinterpret_cast<GdkEvent*> (ev))) {
		return true;
	}
	return Gtk::EventBox::on_key_release_event (ev);
}

bool
GtkCanvas::on_enter_notify_event (GdkEventCrossing* ev)
{
	handle_event (reinterpret_cast<GdkEvent*> (ev));
	return false;
}

bool
GtkCanvas::on_leave_notify_event (GdkEventCrossing* ev)
{
	if (ev->detail == GDK_NOTIFY_INFERIOR) {
		/* into one of our own child windows (a hosted widget): the
		 * pointer leaves the items but stays with the canvas */
		stop_tooltip_timeout ();
	}
	handle_event (reinterpret_cast<GdkEvent*> (ev));
	return false;
}

bool
GtkCanvas::on_focus_in_event (GdkEventFocus* ev)
{
	return Gtk::EventBox::on_focus_in_event (ev);
}

bool
GtkCanvas::on_focus_out_event (GdkEventFocus* ev)
{
	return Gtk::EventBox::on_focus_out_event (ev);
}

void
GtkCanvas::on_size_request (Gtk::Requisition* req)
{
	req->width = 1;
	req->height = 1;
}

void
GtkCanvas::on_size_allocate (Gtk::Allocation& a)
{
	Gtk::EventBox::on_size_allocate (a);
	for (auto& h : _hosted) {
		// GTK expects a size request before an allocation; the answer does not change the area,
		// which the item decides.
		Gtk::Requisition r = h.widget->size_request ();
		(void) r;
		// GTK allocations must be at least one pixel, so a width of 0.3, rounded to 0, becomes 1.
		Gtk::Allocation ca ((int) std::round (h.area.x0), (int) std::round (h.area.y0),
		                    std::max (1, (int) std::round (h.area.width ())), std::max (1, (int) std::round (h.area.height ())));
		h.widget->size_allocate (ca);
	}
	if (get_realized ()) {
		queue_draw ();
	}
}

void
GtkCanvas::on_realize ()
{
	Gtk::EventBox::on_realize ();
}

void
GtkCanvas::on_unmap ()
{
	// The tooltip is a window of its own and would stay on the screen after the canvas has gone.
	hide_tooltip ();
	Gtk::EventBox::on_unmap ();
}

void
GtkCanvas::forall_vfunc (gboolean include_internals, GtkCallback callback, gpointer callback_data)
{
	Gtk::EventBox::forall_vfunc (include_internals, callback, callback_data);
	// A copy is walked, because a callback may remove its widget and so change _hosted.
	std::vector<Gtk::Widget*> ws;
	for (auto& h : _hosted) {
		ws.push_back (h.widget);
	}
	for (Gtk::Widget* w : ws) {
		callback (w->gobj (), callback_data);
	}
}

void
GtkCanvas::on_remove (Gtk::Widget* w)
{
	for (auto i = _hosted.begin (); i != _hosted.end (); ++i) {
		if (i->widget == w) {
			// Erasing invalidates the iterator, hence the return. The entry goes before the
			// unparenting, so the list no longer names a widget without its parent.
			_hosted.erase (i);
			gtk_widget_unparent (w->gobj ());
			queue_draw ();
			return;
		}
	}
	Gtk::EventBox::on_remove (w);
}

void
GtkCanvas::put_child (Gtk::Widget& w, Rect const& area)
{
	for (auto& h : _hosted) {
		if (h.widget == &w) {
			// The widget already has this canvas as its parent, and GTK refuses to set a parent
			// twice.
			move_child (w, area);
			return;
		}
	}
	_hosted.push_back ({ &w, area });
	gtk_widget_set_parent (w.gobj (), GTK_WIDGET (gobj ()));
	move_child (w, area);
}

void
GtkCanvas::move_child (Gtk::Widget& w, Rect const& area)
{
	for (auto& h : _hosted) {
		if (h.widget == &w) {
			// Remembered so that on_size_allocate can place the widget again when the canvas is
			// resized.
			h.area = area;
			w.size_request ();
			Gtk::Allocation ca ((int) std::round (area.x0), (int) std::round (area.y0),
			                    std::max (1, (int) std::round (area.width ())), std::max (1, (int) std::round (area.height ())));
			w.size_allocate (ca);
			return;
		}
	}
}

void
GtkCanvas::remove_child (Gtk::Widget& w)
{
	on_remove (&w);
}

void
GtkCanvas::item_going_away (Item* item)
{
	// The tooltip may belong to an ancestor of the current item, a case the base class does not
	// cover with its own check.
	if (item == _tooltip_item) {
		stop_tooltip_timeout ();
	}
	Canvas::item_going_away (item);
}

void
GtkCanvas::re_enter ()
{
	if (get_realized ()) {
		int x, y;
		Gdk::ModifierType mask;
		// Asks for the real pointer position, since the stored one is only as recent as the last
		// event.
		get_window ()->get_pointer (x, y, mask);
		Gtk::Allocation a = get_allocation ();
		_pointer_in_canvas = (x >= 0 && y >= 0 && x < a.get_width () && y < a.get_height ());
		if (_pointer_in_canvas) {
			_last_pointer = Duple (x, y);
			_last_state = (guint) mask;
		}
	}
	Canvas::re_enter ();
}

void
GtkCanvas::queue_pick ()
{
	Canvas::queue_pick ();
	// One idle callback serves all requests made before it runs.
	if (!_pick_connection.connected ()) {
		_pick_connection = Glib::signal_idle ().connect (sigc::mem_fun (*this, &GtkCanvas::idle_pick));
	}
}

bool
GtkCanvas::idle_pick ()
{
	// A pick made in the meantime has cleared the pending flag, and then there is nothing left to
	// do.
	if (_pick_pending && _pointer_in_canvas && !_grabbed_item) {
		pick_current_item (_last_pointer, _last_state);
	}
	_pick_pending = false;
	return false;
}

void
GtkCanvas::start_tooltip_timeout (Item* item)
{
	// Keeps a single wait running, for a single item.
	stop_tooltip_timeout ();
	_tooltip_item = item;
	_tooltip_timeout_connection = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &GtkCanvas::show_tooltip), tooltip_timeout ());
}

void
GtkCanvas::stop_tooltip_timeout ()
{
	_tooltip_timeout_connection.disconnect ();
	_tooltip_item = nullptr;
	// Stopping also hides a tooltip that is already up, so callers need not know which stage it
	// had reached.
	hide_tooltip ();
}

bool
GtkCanvas::show_tooltip ()
{
	if (!_tooltip_item || _tooltip_item->tooltip ().empty () || !get_realized ()) {
		return false;
	}
	// Built on first use and then kept for later tooltips.
	if (!_tooltip_window) {
		_tooltip_window = new Gtk::Window (Gtk::WINDOW_POPUP);
		_tooltip_window->set_name ("tooltip");
		_tooltip_label = Gtk::manage (new Gtk::Label);
		_tooltip_label->set_padding (4, 4);
		_tooltip_window->add (*_tooltip_label);
		_tooltip_window->set_resizable (false);
	}
	_tooltip_label->set_text (_tooltip_item->tooltip ());
	int ox, oy;
	// Popups are placed in screen coordinates: with the window at (100, 200) and the pointer at
	// (30, 40), the tooltip goes to (142, 256), clear of the pointer.
	get_window ()->get_origin (ox, oy);
	_tooltip_window->move (ox + (int) _last_pointer.x + 12, oy + (int) _last_pointer.y + 16);
	_tooltip_window->show_all ();
	// False makes the timeout run once.
	return false;
}

void
GtkCanvas::hide_tooltip ()
{
	if (_tooltip_window) {
		_tooltip_window->hide ();
	}
}

bool
GtkCanvas::tooltip_showing () const
{
	return _tooltip_window && _tooltip_window->get_visible ();
}

std::string
GtkCanvas::tooltip_text () const
{
	return _tooltip_label ? std::string (_tooltip_label->get_text ()) : std::string ();
}

/* ---------------------------------------------------------------- viewport */

GtkCanvasViewport::GtkCanvasViewport (Gtk::Adjustment& hadj, Gtk::Adjustment& vadj)
	: Gtk::Alignment (0, 0, 1.0, 1.0)
	, _hadj (hadj)
	, _vadj (vadj)
{
	add (_canvas);
	_hadj.signal_value_changed ().connect (sigc::mem_fun (*this, &GtkCanvasViewport::scrolled));
	_vadj.signal_value_changed ().connect (sigc::mem_fun (*this, &GtkCanvasViewport::scrolled));
}

void
GtkCanvasViewport::scrolled ()
{
	// Both adjustments lead here, and both values are read whichever one changed.
	_canvas.scroll_to (_hadj.get_value (), _vadj.get_value ());
}

void
GtkCanvasViewport::on_size_request (Gtk::Requisition* req)
{
	/* Small, so that the scroller around us can shrink; the canvas asks
	 * for what it needs through its own request. */
	Gtk::Requisition cr = _canvas.size_request ();
	// The canvas itself asks for 1 by 1, so these minimums normally decide the size.
	req->width = std::max (16, cr.width);
	req->height = std::max (16, cr.height);
}

} // namespace VelmorCanvas
