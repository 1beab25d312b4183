// The widget record, the tree, redraw requests and the redraw ring.
#include "toolkit/nelkit.h"
#include "view/plugin_view.h"

#include <cmath>
#include <cstring>

// Holds the widget tree together and carries redraw requests from widgets to the view. A request
// climbs the parent chain to the root, which is a widget that is its own parent, and finds the GUI
// there. Larger areas are merged into one bounding box in root coordinates, while small ones go
// through a ring as widget-relative rectangles and fall back to the box when the ring is full.
// Requests made before the GUI is reachable are remembered in redraw_pending.
nelkit_widget* nelkit_widget_new(void* self, const char* name)
{
	nelkit_widget* w = new nelkit_widget;
	w->self = self;
	// Longer names are cut. The last byte of the buffer is not written here, so termination relies
	// on the record starting out zeroed.
	if (name)
		strncpy(w->name, name, sizeof w->name - 1);
	return w;
}

nelkit_widget* nelkit_drawing_area_new(void* self, const char* name, nelkit_expose_fn expose,
                                       nelkit_size_fn size_request, nelkit_allocate_fn size_allocate)
{
	nelkit_widget* w = nelkit_widget_new(self, name);
	w->expose = expose;
	w->size_request = size_request;
	w->size_allocate = size_allocate;
	return w;
}

void nelkit_paint_layers(cairo_t* cr, const nelkit_rect* area, double dx, double dy, cairo_surface_t* below,
                         cairo_surface_t* added)
{
	cairo_save(cr);
	cairo_rectangle(cr, area->x, area->y, area->width, area->height);
	// Clipped before the translation, so area stays in widget coordinates whatever dx and dy are.
	cairo_clip(cr);
	cairo_translate(cr, dx, dy);
	cairo_set_source_surface(cr, below, 0, 0);
	cairo_paint(cr);
	cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
	cairo_set_source_surface(cr, added, 0, 0);
	cairo_paint(cr);
	cairo_restore(cr);
}

void nelkit_hue_channels(float h, float p, float q, double rgb[3])
{
	// Red, green and blue read the same curve a third of a turn apart. With h = 0, p = 0 and q = 1
	// this gives 1, 0, 0. One wrap is applied in each direction, which suits h from 0 to 1.
	const float offsets[3] = {h + 1.f / 3, h, h - 1.f / 3};
	for (int i = 0; i < 3; ++i) {
		float t = offsets[i];
		if (t < 0)
			t += 1;
		if (t > 1)
			t -= 1;
		if (t < 1.f / 6)
			rgb[i] = p + (q - p) * 6 * t;
		else if (t < .5f)
			rgb[i] = q;
		else if (t < 2.f / 3)
			rgb[i] = p + (q - p) * (2.f / 3 - t) * 6;
		else
			rgb[i] = p;
	}
}

void nelkit_widget_destroy(nelkit_widget* w) { delete w; }

nelkit_widget* nelkit_widget_root(nelkit_widget* w)
{
	// A chain that never reaches a widget that is its own parent has no root.
	for (int guard = 0; w && guard < 1000; ++guard) {
		if (w->parent == w)
			return w;
		w = w->parent;
	}
	return nullptr;
}

nelkit_gui* nelkit_widget_gui(nelkit_widget* w)
{
	nelkit_widget* root = nelkit_widget_root(w);
	if (!root || !root->top || !root->top->view)
		return nullptr;
	return root->top;
}

size_t nelkit_redraw_ring::pending() const
{
	const size_t r = read_index.load(std::memory_order_acquire);
	const size_t wr = write_index.load(std::memory_order_acquire);
	return ((wr + capacity - r) % capacity) / entry;
}

bool nelkit_redraw_ring::push(const nelkit_redraw_request& req)
{
	// The ring is built for one producer and one consumer: each side reads its own index relaxed
	// and the other side's with acquire.
	const size_t r = read_index.load(std::memory_order_acquire);
	const size_t wr = write_index.load(std::memory_order_relaxed);
	const size_t used = (wr + capacity - r) % capacity;
	const size_t free_space = capacity - used;
	// A new entry needs at least one byte to spare beyond itself, so the
	// ring never fills completely (equal indices mean empty).
	if (free_space <= entry)
		return false;
	// The entry is copied in one piece without wrapping, so capacity must be a multiple of entry.
	// The release store comes after it so the consumer cannot see the index before the data.
	memcpy(buf + wr, &req, entry);
	write_index.store((wr + entry) % capacity, std::memory_order_release);
	return true;
}

bool nelkit_redraw_ring::pop(nelkit_redraw_request* req)
{
	const size_t r = read_index.load(std::memory_order_relaxed);
	const size_t wr = write_index.load(std::memory_order_acquire);
	if (r == wr)
		return false;
	memcpy(req, buf + r, entry);
	read_index.store((r + entry) % capacity, std::memory_order_release);
	return true;
}

// Moves the read index, so it belongs to the consumer's side.
void nelkit_redraw_ring::clear() { read_index.store(write_index.load()); }

void nelkit_queue_draw_area(nelkit_widget* w, int x, int y, int width, int height)
{
	nelkit_gui* gui = nelkit_widget_gui(w);
	if (!gui) {
		w->redraw_pending = true;
		return;
	}
	if (x < 0)
		x = 0;
	if (y < 0)
		y = 0;
	if (x + width > w->area.width)
		width = (int)(w->area.width - x);
	if (y + height > w->area.height)
		height = (int)(w->area.height - y);
	// Adds up the offsets on the way to the root. The loop ends because nelkit_widget_gui has
	// already found a root in this chain.
	for (nelkit_widget* p = w;; p = p->parent) {
		x = (int)(x + p->area.x);
		y = (int)(y + p->area.y);
		if (p->parent == p)
			break;
	}
	nelkit_rect& e = gui->expose_area;
	if (e.width == 0 || e.height == 0) {
		e.x = x;
		e.y = y;
		e.width = width;
		e.height = height;
	} else {
		// The far edges are taken before e.x and e.y move. Merging 10,10 sized 20 by 20 with 50,15
		// sized 10 by 10 gives 10,10 sized 50 by 20.
		const double x1 = std::max(e.x + e.width, (double)x + width);
		const double y1 = std::max(e.y + e.height, (double)y + height);
		e.x = std::min(e.x, (double)x);
		e.y = std::min(e.y, (double)y);
		e.width = x1 - e.x;
		e.height = y1 - e.y;
	}
	plugin_view_post_redisplay(gui->view);
}

void nelkit_queue_draw(nelkit_widget* w) { nelkit_queue_draw_area(w, 0, 0, (int)w->area.width, (int)w->area.height); }

void nelkit_queue_tiny_area(nelkit_widget* w, float x, float y, float width, float height)
{
	// Without a valid cached position the whole widget is queued instead of a small rectangle.
	if (!w->cached_position) {
		w->redraw_pending = true;
		nelkit_queue_draw_area(w, 0, 0, (int)w->area.width, (int)w->area.height);
		return;
	}
	nelkit_gui* gui = nelkit_widget_gui(w);
	if (!gui) {
		w->redraw_pending = true;
		return;
	}
	// The request carries the raw widget pointer, so the widget must outlive its entries in the
	// ring.
	const nelkit_redraw_request req{w, x, y - 1.0, width, height + 1.0};
	if (!gui->redraw_ring->push(req))
		nelkit_queue_draw_area(w, (int)req.x, (int)req.y, (int)req.width, (int)req.height);
	plugin_view_post_redisplay(gui->view);
}

void nelkit_widget_set_scale_recursive(nelkit_widget* w, float scale)
{
	for (nelkit_widget* c : w->children)
		nelkit_widget_set_scale_recursive(c, scale);
	w->widget_scale = scale;
}

static void update_positions(nelkit_widget* w, bool* valid)
{
	for (nelkit_widget* c : w->children) {
		*valid = *valid && !c->hidden;
		update_positions(c, valid);
	}
	double x = 0, y = 0;
	// Stops at a missing parent as well as at the root, so a detached subtree gets positions
	// relative to its top.
	for (nelkit_widget* p = w;; p = p->parent) {
		x = (int)(x + p->area.x);
		y = (int)(y + p->area.y);
		if (!p->parent || p->parent == p)
			break;
	}
	w->trel = {x, y, w->area.width, w->area.height};
	w->resized = true;
	w->cached_position = *valid;
}

void nelkit_widget_update_positions(nelkit_widget* w, bool valid) { update_positions(w, &valid); }

void nelkit_widget_position_by_alignment(nelkit_widget* w, int pw, int ph)
{
	// Alignment 0 puts the widget at the start and 1 at the end: 100 wide in 200 with xalign .5
	// lands at 50.
	w->area.x = std::nearbyint((pw - w->area.width) * w->xalign);
	w->area.y = std::nearbyint((ph - w->area.height) * w->yalign);
}

void nelkit_widget_show(nelkit_widget* w, bool visible)
{
	// An unchanged state returns early and so does not trigger a relayout.
	if (w->hidden == !visible)
		return;
	w->hidden = !visible;
	if (nelkit_gui* gui = nelkit_widget_gui(w)) {
		gui->relayout_pending = true;
		plugin_view_post_redisplay(gui->view);
	}
}
