// The scale: a linear slider with a thin knob bar and optional text marks.
// Plain cairo on a nelkit widget, so any GUI that links the toolkit can use it.
#include "toolkit/nelkit.h"

#include <cmath>

// Maps a float range onto a pixel slider and keeps the two in step. The mouse and scroll handlers
// turn input into a candidate value and pass it to nelkit_scale_set_value, which clamps it, runs
// the value callback and queues a repaint of the strip the knob crossed. Painting, mark snapping
// and that strip all build on nelkit_scale_knob_position, so a change to its 8 pixel margin must
// be carried into their offsets. Marks are rendered once into a surface, which the next expose
// rebuilds after marks_dirty is set.
int nelkit_scale_knob_position(const nelkit_scale* s, float v)
{
	const float range = s->max - s->min;
	// An empty or reversed range pins the knob at 0 instead of dividing by zero.
	if (range <= 0)
		return 0;
	if (s->horizontal)
		return (int)std::nearbyint((s->width - 8) * (v - s->min) / range);
	// Vertical scales are flipped because y grows downwards: with a height of 250, max gives 0 and
	// min gives 242.
	return (int)std::nearbyint(((s->min - v) / range + 1) * (s->height - 8));
}

// The extent is in unscaled pixels, so callers multiply it by the widget scale. It counts as 0
// until an expose has rendered the mark surface.
static float extent(const nelkit_scale* s) { return s->mark_surface ? s->mark_extent : 0.f; }

void nelkit_scale_set_value(nelkit_scale* s, float v)
{
	// Without this test the clamp below would turn NaN into min and an infinity into one end of
	// the range.
	if (!std::isfinite(v))
		return;
	v = std::min(s->max, std::max(s->min, v));
	if (v == s->value)
		return;
	// The old position has to be taken before the value is overwritten, or the strip to repaint is
	// lost.
	const int k_old = nelkit_scale_knob_position(s, s->value);
	// Stored before the callback runs, so a handler that reads the scale back sees the new value.
	s->value = v;
	if (s->value_cb)
		s->value_cb(s->widget, s->value_handle);
	const int k_new = nelkit_scale_knob_position(s, v);
	if (k_old == k_new || !s->widget->cached_position)
		return;
	// The strip covers both knob bars with a small margin. Moving from 100 to 110 repaints x from
	// 101 to 120, while the bars cover 103 to 106 and 113 to 116.
	const float S = s->widget->widget_scale, E = extent(s);
	if (s->horizontal)
		nelkit_queue_draw_widget_area(s->widget, (float)std::min(k_old, k_new) + 1, S * E + 5,
		                              (float)std::abs(k_old - k_new) + 9, s->height - 9 - S * E);
	else
		nelkit_queue_draw_widget_area(s->widget, 5, (float)std::min(k_old, k_new) + 1, s->width - 9 - S * E,
		                              (float)std::abs(k_old - k_new) + 9);
}

void nelkit_scale_add_mark(nelkit_scale* s, const char* label, float value)
{
	int tw = 0, th = 0;
	const bool has = label && *label;
	if (has)
		nelkit_text_extents(label, s->font, &tw, &th);
	std::lock_guard<std::mutex> g(s->lock);
	// The text width serves both orientations, since horizontal scales draw their labels turned by
	// 90 degrees. A mark without text still reserves 3 pixels.
	s->mark_extent = std::max(s->mark_extent, (float)tw + 3);
	s->mark_values.push_back(value);
	s->mark_labels.push_back(label ? label : "");
	s->mark_has_label.push_back(label != nullptr);
	++s->mark_count;
	s->marks_dirty = true;
}

static void scale_size_request(nelkit_widget* w, int* width, int* height)
{
	nelkit_scale* s = (nelkit_scale*)w->self;
	// Truncated before scaling: an extent of 40 at scale 1.5 asks for 58 * 1.5 = 87 pixels. The
	// length of 250 is not scaled.
	const float c = s->mark_count > 0 ? std::trunc(s->mark_extent + 18) : 18.f;
	const int thick = (int)(c * w->widget_scale);
	if (s->horizontal) {
		*width = 250;
		*height = thick;
	} else {
		*width = thick;
		*height = 250;
	}
	s->width = (float)*width;
	s->height = (float)*height;
}

static void scale_size_allocate(nelkit_widget* w, int width, int height)
{
	nelkit_scale* s = (nelkit_scale*)w->self;
	const float S = w->widget_scale;
	// The thickness is capped here, so a larger allocation lengthens the scale but does not fatten
	// it.
	const float thick = S * (s->mark_count > 0 ? s->mark_extent + 18 : 18);
	if (s->horizontal) {
		s->width = (float)width;
		s->height = std::min((float)height, thick);
	} else {
		s->height = (float)height;
		s->width = std::min((float)width, thick);
	}
	w->area.width = (int)s->width;
	w->area.height = (int)s->height;
	// Mark positions and the surface size follow from the size just set, so the cached surface is
	// stale.
	if (s->mark_count > 0)
		s->marks_dirty = true;
}

static bool scale_expose(nelkit_widget* w, cairo_t* cr, const nelkit_rect* area)
{
	nelkit_scale* s = (nelkit_scale*)w->self;
	const float S = w->widget_scale;
	cairo_save(cr);
	cairo_rectangle(cr, area->x, area->y, area->width, area->height);
	cairo_clip(cr);
	cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
	cairo_set_source_rgb(cr, .24, .24, .24);
	cairo_rectangle(cr, 0, 0, s->width, s->height);
	cairo_fill(cr);
	{
		// Held while the lists are read and the surface is rebuilt, so nelkit_scale_add_mark
		// cannot grow the vectors in the middle of the loop.
		std::lock_guard<std::mutex> g(s->lock);
		if (s->mark_count > 0 && s->marks_dirty) {
			s->marks_dirty = false;
			if (s->mark_surface)
				cairo_surface_destroy(s->mark_surface);
			// Rendered at twice the widget size and painted back at half size for finer lines and
			// text. Coordinates below are therefore doubled.
			s->mark_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, (int)(2 * s->width)),
			                                             std::max(1, (int)(2 * s->height)));
			cairo_t* mc = cairo_create(s->mark_surface);
			cairo_set_operator(mc, CAIRO_OPERATOR_OVER);
			cairo_set_source_rgba(mc, .7, .7, .7, 1);
			cairo_set_line_width(mc, 2);
			for (int i = 0; i < s->mark_count; ++i) {
				const char* label = s->mark_labels[(size_t)i].c_str();
				const bool has = *label != 0;
				if (s->horizontal) {
					// The 4, together with the + 1 after doubling, puts the tick at k + 4.5, the
					// centre of the knob bar drawn from k + 3 to k + 6.
					const double x = nelkit_scale_knob_position(s, s->mark_values[(size_t)i]) + 4;
					if (has) {
						cairo_save(mc);
						// Text is scaled by 2 * S, so its coordinates are divided by S to land on
						// the same spot as the tick.
						cairo_scale(mc, 2 * S, 2 * S);
						nelkit_draw_text_aligned(mc, label, s->font, 1, s->mark_colour, x / S, 1, -M_PI / 2);
						cairo_restore(mc);
					}
					cairo_set_source_rgba(mc, .7, .7, .7, 1);
					cairo_move_to(mc, 2 * x + 1, 2 * S * s->mark_extent + 3);
					cairo_line_to(mc, 2 * x + 1, 2 * s->height - 1);
					cairo_stroke(mc);
				} else {
					const double y = nelkit_scale_knob_position(s, s->mark_values[(size_t)i]) + 4;
					if (has) {
						cairo_save(mc);
						cairo_scale(mc, 2 * S, 2 * S);
						nelkit_draw_text_aligned(mc, label, s->font, 1, s->mark_colour, (s->width - 2) / S, y / S, 0);
						cairo_restore(mc);
					}
					cairo_set_source_rgba(mc, .7, .7, .7, 1);
					cairo_move_to(mc, 3, 2 * y + 1);
					cairo_line_to(mc, 2 * (s->width - .5 - S * s->mark_extent), 2 * y + 1);
					cairo_stroke(mc);
				}
			}
			cairo_destroy(mc);
		}
		if (s->mark_surface) {
			cairo_save(cr);
			cairo_set_operator(cr, s->sensitive ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOFT_LIGHT);
			cairo_scale(cr, .5, .5);
			cairo_set_source_surface(cr, s->mark_surface, 0, 0);
			cairo_paint(cr);
			cairo_restore(cr);
		}
	}
	cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
	// Read only after the block above, because extent() changes from 0 once the surface exists.
	const float E = extent(s);
	const double eh = s->horizontal ? S * E : 0, ev = s->horizontal ? 0 : S * E;
	cairo_matrix_t m;
	// A pattern matrix maps user space to pattern space, so the negative offset moves the gradient
	// down to where the trough starts below the labels.
	cairo_matrix_init_translate(&m, 0, s->horizontal ? -eh : 0);
	auto trough = [&] {
		cairo_new_sub_path(cr);
		cairo_arc(cr, s->width - 8.5 - ev, eh + 9.5, 5, -M_PI / 2, 0);
		cairo_arc(cr, s->width - 8.5 - ev, s->height - 8.5, 5, 0, M_PI / 2);
		cairo_arc(cr, 9.5, s->height - 8.5, 5, M_PI / 2, M_PI);
		cairo_arc(cr, 9.5, eh + 9.5, 5, M_PI, 1.5 * M_PI);
		cairo_close_path(cr);
	};
	cairo_pattern_set_matrix(s->trough_pattern, &m);
	cairo_pattern_set_matrix(s->knob_pattern, &m);
	trough();
	if (s->sensitive)
		cairo_set_source(cr, s->trough_pattern);
	else
		cairo_set_source_rgb(cr, .5, .5, .5);
	cairo_fill_preserve(cr);
	cairo_set_line_width(cr, .75);
	s->sensitive ? cairo_set_source_rgb(cr, 0, 0, 0) : cairo_set_source_rgb(cr, .5, .5, .5);
	cairo_stroke_preserve(cr);
	// Clips to the trough outline, so the square-cornered value rectangles and the knob stay
	// within the rounded corners.
	cairo_clip(cr);
	const int k = nelkit_scale_knob_position(s, s->value);
	// Red marks the side towards min and green the side towards max; the two rectangles meet at k
	// + 3, where the knob is drawn over the seam.
	if (s->sensitive)
		cairo_set_source_rgba(cr, .5, 0, 0, .3);
	else
		cairo_set_source_rgba(cr, .5, .2, .2, .3);
	if (s->horizontal)
		cairo_rectangle(cr, 3, eh + 5, k, s->height - 9 - eh);
	else
		cairo_rectangle(cr, 5, k + 3, s->width - 9 - ev, s->height - 7 - k);
	cairo_fill(cr);
	if (s->sensitive)
		cairo_set_source_rgba(cr, 0, .5, 0, .3);
	else
		cairo_set_source_rgba(cr, .2, .5, .2, .3);
	if (s->horizontal)
		cairo_rectangle(cr, k + 3, eh + 5, s->width - 7 - k, s->height - 9 - eh);
	else
		cairo_rectangle(cr, 5, 3, s->width - 9 - ev, k);
	cairo_fill(cr);
	if (s->sensitive)
		cairo_set_source(cr, s->knob_pattern);
	else
		cairo_set_source_rgba(cr, .7, .7, .7, .7);
	if (s->horizontal)
		cairo_rectangle(cr, k + 3, eh + 5, 3, s->height - 9 - eh);
	else
		cairo_rectangle(cr, 5, k + 3, s->width - 9 - ev, 3);
	cairo_fill(cr);
	if (s->sensitive && (s->prelight || s->drag_x > 0)) {
		// The trough clip would cut off the outer half of the outline. Resetting drops the expose
		// clip as well, so that one is set again before drawing.
		cairo_reset_clip(cr);
		cairo_rectangle(cr, area->x, area->y, area->width, area->height);
		cairo_clip(cr);
		trough();
		cairo_set_source_rgba(cr, 1, 1, 1, .1);
		cairo_fill_preserve(cr);
		cairo_set_source_rgb(cr, 0, 0, 0);
		cairo_set_line_width(cr, .75);
		cairo_stroke(cr);
	}
	cairo_restore(cr);
	return true;
}

static nelkit_widget* scale_mousedown(nelkit_widget* w, const nelkit_event* ev)
{
	nelkit_scale* s = (nelkit_scale*)w->self;
	if (!s->sensitive)
		return nullptr;
	if (s->touch_cb)
		s->touch_cb(s->touch_handle, s->touch_id, 1);
	// With this state bit set the press resets to the default and records no drag origin.
	if (ev->state & 1) {
		nelkit_scale_set_value(s, s->default_value);
	} else {
		s->drag_x = (float)ev->x;
		s->drag_y = (float)ev->y;
		// Drags are measured from this value, not from the last one, so step rounding does not
		// build up during a drag.
		s->drag_value = s->value;
	}
	nelkit_queue_draw(w);
	return w;
}

static nelkit_widget* scale_mousemove(nelkit_widget* w, const nelkit_event* ev)
{
	nelkit_scale* s = (nelkit_scale*)w->self;
	// Negative coordinates mean no drag is in progress.
	if (s->drag_x < 0 || s->drag_y < 0)
		return nullptr;
	if (!s->sensitive) {
		s->drag_x = s->drag_y = -1;
		nelkit_queue_draw(w);
		return nullptr;
	}
	const float t = s->horizontal ? ev->x - s->drag_x : s->drag_y - ev->y;
	const float L = s->horizontal ? s->width : s->height;
	// Pixels become whole steps. With L = 208, range 0 to 100 and step 5, a move of 23 pixels is
	// 2.3 steps, rounded to 2, so v rises by 10.
	float v = s->drag_value + s->step * std::nearbyint(t * (s->max - s->min) / ((L - 8) * s->step));
	{
		// The lock ends with this block: nelkit_scale_set_value runs the user's callback, which
		// would deadlock if it added a mark while the mutex was held.
		std::lock_guard<std::mutex> g(s->lock);
		const int kv = nelkit_scale_knob_position(s, v);
		// A mark within 2 pixels wins over the step grid, and the first one added wins over later
		// ones. In the example above, 30 sits at 60 and a mark at 31 sits at 62, so the value
		// becomes 31.
		for (float m : s->mark_values)
			if (std::abs(nelkit_scale_knob_position(s, m) - kv) <= 2) {
				v = m;
				break;
			}
	}
	nelkit_scale_set_value(s, v);
	return w;
}

static nelkit_widget* scale_mouseup(nelkit_widget* w, const nelkit_event*)
{
	nelkit_scale* s = (nelkit_scale*)w->self;
	if (s->sensitive) {
		s->drag_x = s->drag_y = -1;
		if (s->touch_cb)
			s->touch_cb(s->touch_handle, s->touch_id, 0);
		nelkit_queue_draw(w);
	}
	return nullptr;
}

static nelkit_widget* scale_scroll(nelkit_widget* w, const nelkit_event* ev)
{
	nelkit_scale* s = (nelkit_scale*)w->self;
	if (!s->sensitive)
		return nullptr;
	s->drag_x = s->drag_y = -1;
	float v = s->value;
	if (ev->direction == 1 || ev->direction == 4)
		v += s->step;
	else if (ev->direction == 2 || ev->direction == 3)
		v -= s->step;
	// Scrolling has no release event, so the touch is opened once, before the first change, and
	// stays open until scale_leave closes it.
	if (s->touch_cb && !s->touching) {
		s->touch_cb(s->touch_handle, s->touch_id, 1);
		s->touching = true;
	}
	nelkit_scale_set_value(s, v);
	return nullptr;
}

static void scale_enter(nelkit_widget* w)
{
	nelkit_scale* s = (nelkit_scale*)w->self;
	if (!s->prelight) {
		s->prelight = true;
		nelkit_queue_draw(w);
	}
}

static void scale_leave(nelkit_widget* w)
{
	nelkit_scale* s = (nelkit_scale*)w->self;
	if (s->touching) {
		if (s->touch_cb)
			s->touch_cb(s->touch_handle, s->touch_id, 0);
		s->touching = false;
	}
	if (s->prelight) {
		s->prelight = false;
		nelkit_queue_draw(w);
	}
}

nelkit_scale* nelkit_scale_new(float min, float max, float step, bool horizontal)
{
	nelkit_scale* s = new nelkit_scale;
	s->min = min;
	s->max = max;
	s->step = step;
	s->value = s->default_value = min;
	s->horizontal = horizontal;
	s->width = horizontal ? 250 : 18;
	s->height = horizontal ? 18 : 250;
	s->font = pango_font_description_from_string("Sans 11px");
	// The gradient runs across the 18 pixel thickness, so its direction depends on the
	// orientation.
	const double gx = horizontal ? 0 : 18, gy = horizontal ? 18 : 0;
	s->trough_pattern = cairo_pattern_create_linear(0, 0, gx, gy);
	cairo_pattern_add_color_stop_rgb(s->trough_pattern, 0, .3, .3, .33);
	cairo_pattern_add_color_stop_rgb(s->trough_pattern, .4, .5, .5, .55);
	cairo_pattern_add_color_stop_rgb(s->trough_pattern, 1, .2, .2, .22);
	s->knob_pattern = cairo_pattern_create_linear(0, 0, gx, gy);
	cairo_pattern_add_color_stop_rgb(s->knob_pattern, 0, 0, 0, 0);
	cairo_pattern_add_color_stop_rgb(s->knob_pattern, .4, 1, 1, 1);
	cairo_pattern_add_color_stop_rgb(s->knob_pattern, 1, .1, .1, .1);
	// The widget keeps s as self, which the handlers cast back, so the two must live and die
	// together.
	s->widget = nelkit_widget_new(s, "scale");
	nelkit_widget* w = s->widget;
	w->expose = scale_expose;
	w->size_request = scale_size_request;
	w->size_allocate = scale_size_allocate;
	w->mousedown = scale_mousedown;
	w->mouseup = scale_mouseup;
	w->mousemove = scale_mousemove;
	w->mousescroll = scale_scroll;
	w->enter = scale_enter;
	w->leave = scale_leave;
	return s;
}

void nelkit_scale_destroy(nelkit_scale* s)
{
	if (!s)
		return;
	if (s->mark_surface)
		cairo_surface_destroy(s->mark_surface);
	pango_font_description_free(s->font);
	cairo_pattern_destroy(s->trough_pattern);
	cairo_pattern_destroy(s->knob_pattern);
	nelkit_widget_destroy(s->widget);
	delete s;
}
