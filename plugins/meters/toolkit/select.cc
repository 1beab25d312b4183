// The selector: one of a short list of labelled values between two arrows.
#include "toolkit/nelkit.h"

#include <cmath>

// Shows one item at a time and steps through the list by click or scroll. Input handlers and the
// public setters meet in select_change, which checks the index, stores it, runs the value callback
// and queues the repaint. Layout figures such as text sizes and s->width are kept unscaled and
// multiplied by the widget scale when used. Item labels belong to the selector but are not among
// its widget's children, so scaling, drawing and freeing them is done by hand here.
static void select_size_request(nelkit_widget* w, int* width, int* height)
{
	nelkit_select* s = (nelkit_select*)w->self;
	const float sc = w->widget_scale;
	if (s->cached_scale != sc) {
		s->cached_scale = sc;
		// nelkit_widget_set_scale_recursive walks the children and so does not reach the labels;
		// they get the new scale here.
		for (auto& it : s->items)
			it.label->widget->widget_scale = sc;
	}
	*width = (int)(sc * (s->max_text_w + 36));
	*height = (int)(sc * std::max(s->max_text_h + 6, 16.f));
}

static void select_size_allocate(nelkit_widget* w, int width, int height)
{
	nelkit_select* s = (nelkit_select*)w->self;
	// Stored unscaled, because expose draws under cairo_scale and zone() multiplies by the scale
	// again.
	s->width = width / w->widget_scale;
	s->height = std::max(s->max_text_h + 6, 16.f);
	w->area.width = width;
	w->area.height = height;
}

static bool select_expose(nelkit_widget* w, cairo_t* cr, const nelkit_rect* area)
{
	nelkit_select* s = (nelkit_select*)w->self;
	const float sc = w->widget_scale;
	const double W = (int)s->width, H = s->height;
	const double m = (int)(H * .5);
	auto path = [&] {
		cairo_new_sub_path(cr);
		cairo_arc(cr, s->width - 6.5, 7.5, 5, -M_PI / 2, 0);
		cairo_arc(cr, s->width - 6.5, H - 6.5, 5, 0, M_PI / 2);
		cairo_arc(cr, 7.5, H - 6.5, 5, M_PI / 2, M_PI);
		cairo_arc(cr, 7.5, 7.5, 5, M_PI, 1.5 * M_PI);
		cairo_close_path(cr);
	};
	if (!s->arrow_pattern) {
		// Built on the first paint and kept until nelkit_select_destroy.
		s->arrow_pattern = cairo_pattern_create_linear(0, 0, 0, H);
		cairo_pattern_add_color_stop_rgb(s->arrow_pattern, 0, .468, .468, .468);
		cairo_pattern_add_color_stop_rgb(s->arrow_pattern, .5, .18, .18, .18);
	}
	cairo_save(cr);
	cairo_rectangle(cr, area->x, area->y, area->width, area->height);
	cairo_clip(cr);
	cairo_scale(cr, sc, sc);
	path();
	cairo_clip(cr);
	path();
	cairo_set_source_rgb(cr, .24, .24, .24);
	cairo_fill(cr);
	cairo_set_line_width(cr, 1);
	cairo_set_source(cr, s->arrow_pattern);
	cairo_rectangle(cr, 2.5, 2.5, 14, H - 4);
	cairo_fill_preserve(cr);
	if (s->sensitive && s->prelight && s->hover == -1) {
		cairo_set_source_rgba(cr, 1, 1, 1, .1);
		cairo_fill_preserve(cr);
	}
	// The preserved arrow box would otherwise be outlined by the next stroke.
	cairo_new_path(cr);
	// The arrow is left out when there is no earlier item to step to.
	if (s->sensitive && s->active > 0) {
		cairo_set_source_rgb(cr, .9, .9, .9);
		cairo_move_to(cr, 12, m - 3.5);
		cairo_line_to(cr, 8, m + .5);
		cairo_line_to(cr, 12, m + 4.5);
		cairo_stroke(cr);
	}
	cairo_set_source(cr, s->arrow_pattern);
	cairo_rectangle(cr, W - 15.5, 2.5, 14, H - 4);
	cairo_fill_preserve(cr);
	if (s->prelight && s->hover == 1) {
		cairo_set_source_rgba(cr, 1, 1, 1, .1);
		cairo_fill_preserve(cr);
	}
	cairo_new_path(cr);
	if (s->sensitive && s->active != s->count - 1) {
		cairo_set_source_rgb(cr, .9, .9, .9);
		cairo_move_to(cr, W - 10.5, m - 3.5);
		cairo_line_to(cr, W - 6.5, m + .5);
		cairo_line_to(cr, W - 10.5, m + 4.5);
		cairo_stroke(cr);
	}
	if (s->active >= 0 && s->active < s->count) {
		const nelkit_select_item& it = s->items[(size_t)s->active];
		cairo_save(cr);
		// Undoes the widget scale, so the label is painted in device pixels and its origin can be
		// floored to a whole pixel.
		cairo_scale(cr, 1 / sc, 1 / sc);
		// Centres the text between the arrows: with width 100, text_w 40 and scale 1 it starts at
		// 16 + 12 = 28.
		cairo_translate(cr, std::floor(sc * (16 + (s->width - 36 - it.text_w) * .5)), std::floor(sc * 3));
		nelkit_rect r{0, 0, std::ceil(it.text_w * sc), std::ceil(s->max_text_h * sc)};
		it.label->widget->expose(it.label->widget, cr, &r);
		cairo_restore(cr);
	}
	// Outlined last, so the border lies on top of the arrow boxes and the label.
	path();
	cairo_set_source_rgb(cr, 0, 0, 0);
	cairo_set_line_width(cr, 1);
	cairo_stroke(cr);
	if (!s->sensitive) {
		cairo_rectangle(cr, 0, 0, W, H);
		cairo_set_source_rgba(cr, .216, .216, .216, .5);
		cairo_fill(cr);
	}
	cairo_restore(cr);
	return true;
}

// Out-of-range targets and the current item are ignored without a callback, so callers may pass
// active - 1 or active + 1 unchecked.
static void select_change(nelkit_select* s, int target)
{
	if (target >= 0 && target < s->count && target != s->active) {
		s->active = target;
		if (s->value_cb)
			s->value_cb(s->widget, s->value_handle);
		nelkit_queue_draw(s->widget);
	}
}

// Returns the step a click at x stands for. With width 100 and scale 1.5, x up to 27 gives -1, x
// from 123 gives 1, and the text between gives 0.
static int zone(const nelkit_select* s, int x, float sc)
{
	if (x <= 18 * sc)
		return -1;
	if (x >= sc * (s->width - 18))
		return 1;
	return 0;
}

// Does nothing with the press, but must stay installed: nelkit_scaling_overlay_mousedown takes a
// widget without a mousedown handler as free space and would open the overlay over the selector.
static nelkit_widget* select_mousedown(nelkit_widget*, const nelkit_event*) { return nullptr; }

static nelkit_widget* select_mouseup(nelkit_widget* w, const nelkit_event* ev)
{
	nelkit_select* s = (nelkit_select*)w->self;
	// A release counts only while the pointer is still inside, as select_leave clears prelight.
	if (!s->sensitive || !s->prelight)
		return nullptr;
	if (ev->state & 1) {
		if (s->default_item >= 0 && s->default_item < s->count)
			select_change(s, s->default_item);
		return nullptr;
	}
	// A release on the text adds 0, which select_change ignores as the current item.
	select_change(s, s->active + zone(s, ev->x, w->widget_scale));
	return nullptr;
}

static nelkit_widget* select_mousemove(nelkit_widget* w, const nelkit_event* ev)
{
	nelkit_select* s = (nelkit_select*)w->self;
	if (!s->sensitive)
		return nullptr;
	int h = zone(s, ev->x, w->widget_scale);
	// At either end of the list the arrow leads nowhere, so it gets no hover highlight.
	if (h == -1 && s->active == 0)
		h = 0;
	if (h == 1 && s->active == s->count - 1)
		h = 0;
	if (h != s->hover) {
		s->hover = h;
		nelkit_queue_draw(w);
	}
	return nullptr;
}

static nelkit_widget* select_scroll(nelkit_widget* w, const nelkit_event* ev)
{
	nelkit_select* s = (nelkit_select*)w->self;
	if (!s->sensitive)
		return nullptr;
	if (ev->direction == 2 || ev->direction == 3)
		select_change(s, s->active - 1);
	else if (ev->direction == 1 || ev->direction == 4)
		select_change(s, s->active + 1);
	return w;
}

static void select_enter(nelkit_widget* w)
{
	nelkit_select* s = (nelkit_select*)w->self;
	if (!s->prelight) {
		s->prelight = true;
		nelkit_queue_draw(w);
	}
}

static void select_leave(nelkit_widget* w)
{
	nelkit_select* s = (nelkit_select*)w->self;
	if (s->prelight) {
		s->prelight = false;
		nelkit_queue_draw(w);
	}
}

// Each value is half the number in its text, so reading the selector back gives 512 for the entry
// "1024". Entries below smallest are left out.
nelkit_select* nelkit_select_new_fft_sizes(float smallest)
{
	static const struct {
		float v;
		const char* t;
	} items[] = {{64, "128"},    {128, "256"},   {256, "512"},   {512, "1024"},   {1024, "2048"},
	             {2048, "4096"}, {4096, "8192"}, {6144, "12288"}, {8192, "16384"}};
	nelkit_select* s = nelkit_select_new();
	for (auto& it : items)
		if (it.v >= smallest)
			nelkit_select_add_item(s, it.v, it.t);
	s->default_item = 3;
	// Picks the nearest entry left in the list: with smallest at 1024 that is 1024 itself.
	nelkit_select_set_value(s, 512);
	return s;
}

nelkit_select* nelkit_select_new()
{
	nelkit_select* s = new nelkit_select;
	s->widget = nelkit_widget_new(s, "select");
	nelkit_widget* w = s->widget;
	w->expose = select_expose;
	w->mousedown = select_mousedown;
	w->mouseup = select_mouseup;
	w->mousemove = select_mousemove;
	w->mousescroll = select_scroll;
	w->enter = select_enter;
	w->leave = select_leave;
	return s;
}

void nelkit_select_add_item(nelkit_select* s, float value, const char* text)
{
	nelkit_select_item it;
	it.value = value;
	it.label = nelkit_label_new(text);
	// The label is never packed: give it a parent so its redraw requests
	// stay inside the selector's tree.
	it.label->widget->parent = s->widget;
	// The text is set again when the label was rendered at another scale, before its size is read
	// below.
	if (it.label->widget->widget_scale != it.label->scale_at_render) {
		std::lock_guard<std::mutex> g(it.label->mutex);
		nelkit_label_set_text(it.label, text);
	}
	s->max_text_w = std::max(s->max_text_w, (float)(int)it.label->width);
	s->max_text_h = std::max(s->max_text_h, (float)(int)it.label->height);
	it.text_w = (int)it.label->width;
	// The copy in the list holds the label pointer, which nelkit_select_destroy frees.
	s->items.push_back(it);
	++s->count;
	// Installed here and not in nelkit_select_new, so a selector without items has no size
	// functions from this code.
	s->widget->size_request = select_size_request;
	s->widget->size_allocate = select_size_allocate;
}

// Selects the item with the closest value, not just an exact match, and runs the callback if that
// changes the selection.
void nelkit_select_set_value(nelkit_select* s, float v)
{
	int best = 0;
	if (s->count >= 2) {
		float bd = std::fabs(v - s->items[0].value);
		for (int i = 1; i < s->count; ++i) {
			const float d = std::fabs(v - s->items[(size_t)i].value);
			// The strict comparison keeps the earlier item on a tie: 96 between 64 and 128 selects
			// 64.
			if (d < bd) {
				bd = d;
				best = i;
			}
		}
	}
	// With no items best stays 0, which equals the count, so nothing happens.
	if (best >= s->count || best == s->active)
		return;
	select_change(s, best);
}

void nelkit_select_set_item(nelkit_select* s, int k) { select_change(s, k); }

float nelkit_select_get_value(const nelkit_select* s)
{
	// Gives 0 when no valid item is active, which a caller cannot tell from an item whose value is
	// 0.
	return (s->active >= 0 && s->active < s->count) ? s->items[(size_t)s->active].value : 0.f;
}

void nelkit_select_destroy(nelkit_select* s)
{
	if (!s)
		return;
	for (auto& it : s->items)
		nelkit_label_destroy(it.label);
	nelkit_widget_destroy(s->widget);
	if (s->arrow_pattern)
		cairo_pattern_destroy(s->arrow_pattern);
	delete s;
}
