// The dial: a round knob dragged, scrolled or clicked, with detents, steps,
// wrap-around, a value arc and click states; and the spin box around it.
#include "toolkit/nelkit.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

// The monotonic clock doesn't jump when the wall clock is set, so the gaps between scroll events
// that dial_scroll measures stay meaningful.
static void system_clock_now(int64_t* sec, int64_t* nsec)
{
	timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	*sec = ts.tv_sec;
	*nsec = ts.tv_nsec;
}
// A writable pointer, so another clock can be put in its place. A replacement has to fill both
// outputs, since nelkit_dial_new and dial_scroll read them straight after the call.
void (*nelkit_clock_now)(int64_t* sec, int64_t* nsec) = system_clock_now;

// Any non-empty value counts, so NO_METER_SHADE=0 turns the shading off as well.
static bool no_shade()
{
	const char* v = getenv("NO_METER_SHADE");
	return v && *v;
}

float nelkit_dial_normalise(const nelkit_dial* d, float v)
{
	// This has to come before the wrap loops: infinity minus the range is still infinity, so the
	// loop would never end, and a NaN would pass through both comparisons.
	if (!std::isfinite(v))
		v = d->min;
	const float range = d->max - d->min;
	// Wrapping folds by whole ranges: with 0 to 360, 370 becomes 10 and -20 becomes 340. Both ends
	// are kept as they are, so 360 isn't turned into 0. A wrapping dial with an empty range is
	// clamped instead.
	if (d->wrap && range > 0) {
		while (v < d->min)
			v += range;
		while (v > d->max)
			v -= range;
	} else {
		v = std::min(d->max, std::max(d->min, v));
	}
	// Steps are counted from min, not from zero: with min 1 and step 2, a value of 4.2 lies 1.6
	// steps up, rounds to 2 and gives 5.
	if (d->constrained && d->step > 0)
		v = d->min + d->step * std::nearbyint((v - d->min) / d->step);
	return v;
}

static void set_value(nelkit_dial* d, float v)
{
	v = nelkit_dial_normalise(d, v);
	// The comparison uses the normalised value, so pushing against an end stop or moving less than
	// a step causes no callback and no redraw. cur is written before value_cb runs, because the
	// callback takes no value and has to read it from the dial.
	if (v != d->cur) {
		d->cur = v;
		if (d->value_cb)
			d->value_cb(d->widget, d->value_handle);
		nelkit_queue_draw(d->widget);
	}
}

void nelkit_dial_update_value(nelkit_dial* d, float v) { set_value(d, v); }

void nelkit_dial_set_default(nelkit_dial* d, float v)
{
	// The default goes on the same grid as the values from set_value. dial_mousedown compares cur
	// with dfl exactly, and an off-grid default would never match.
	if (d->constrained && d->step > 0)
		v = d->min + d->step * std::nearbyint((v - d->min) / d->step);
	// alt is the value a right click returns to, so setting a default forgets the one remembered
	// before.
	d->dfl = d->alt = v;
}

// Replaces the whole detent list with the default as it is now. A later nelkit_dial_set_default
// doesn't move this detent.
void nelkit_dial_set_detent_default(nelkit_dial* d) { d->detents.assign(1, d->dfl); }

// The pointer is stored without taking a cairo reference, and nelkit_dial_destroy drops none, so
// the caller has to keep the image alive while the dial can be drawn.
void nelkit_dial_set_surface(nelkit_dial* d, cairo_surface_t* image, float scale)
{
	d->image = image;
	d->image_scale = scale;
}

void nelkit_dial_set_sensitive(nelkit_dial* d, bool sensitive)
{
	if (d->sensitive == sensitive)
		return;
	// A drag under way isn't ended here; the next dial_mousemove sees the flag and ends it.
	d->sensitive = sensitive;
	nelkit_queue_draw(d->widget);
}

// Cairo angles start at three o'clock and grow clockwise on screen. A wrapping dial uses the full
// turn from six o'clock; the others sweep 270 degrees from lower left to lower right. In both
// cases the middle value gives 1.5 pi, straight up.
static double angle_of(const nelkit_dial* d, float v)
{
	const double range = d->max - d->min;
	const double f = range > 0 ? (v - d->min) / range : 0;
	return d->wrap ? 2 * M_PI * f + M_PI / 2 : 1.5 * M_PI * f + .75 * M_PI;
}

static bool dial_expose(nelkit_widget* w, cairo_t* cr, const nelkit_rect* area)
{
	nelkit_dial* d = (nelkit_dial*)w->self;
	cairo_save(cr);
	// The clip is set before scaling because the area is in widget pixels, while the drawing below
	// uses the dial's unscaled units.
	cairo_rectangle(cr, area->x, area->y, area->width, area->height);
	cairo_clip(cr);
	cairo_scale(cr, w->widget_scale, w->widget_scale);
	// Flag 16 leaves the background alone, so whatever was drawn beneath the dial stays visible
	// around the knob.
	if (!(d->flags & 16)) {
		cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
		cairo_set_source_rgb(cr, .24, .24, .24);
		cairo_rectangle(cr, 0, 0, d->w, d->h);
		cairo_fill(cr);
	}
	if (d->image) {
		cairo_set_operator(cr, d->sensitive ? CAIRO_OPERATOR_OVER : CAIRO_OPERATOR_SOFT_LIGHT);
		cairo_save(cr);
		cairo_scale(cr, d->image_scale, d->image_scale);
		cairo_set_source_surface(cr, d->image, 0, 0);
		cairo_paint(cr);
		cairo_restore(cr);
	}
	cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
	cairo_arc(cr, d->cx, d->cy, d->radius, 0, 2 * M_PI);
	if (d->sensitive)
		cairo_set_source(cr, d->knob_pattern);
	else
		cairo_set_source_rgb(cr, .24, .24, .24);
	// The path is kept so that the stroke below outlines the same circle.
	cairo_fill_preserve(cr);
	cairo_set_line_width(cr, .75);
	cairo_set_source_rgb(cr, 0, 0, 0);
	cairo_stroke(cr);
	if (d->sensitive && d->click_state > 0) {
		// State 0 has no tint, state 1 takes the first colour, and state 3 and above share the
		// third.
		const float* c = d->click_colours[std::min(2, d->click_state - 1)];
		cairo_arc(cr, d->cx, d->cy, d->radius - 1, 0, 2 * M_PI);
		cairo_set_source_rgba(cr, c[0], c[1], c[2], c[3]);
		cairo_fill(cr);
	}
	const double a = angle_of(d, d->cur);
	const float* ic = d->dcol[d->sensitive ? 0 : 1];
	cairo_set_source_rgba(cr, ic[0], ic[1], ic[2], ic[3]);
	if (d->flags & 1) {
		cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
		cairo_set_line_width(cr, 3.5);
		const double r = d->radius - 5;
		// A subpath without length strokes as a dot as wide as the line, but only with the round
		// cap set above; with a butt cap nothing would appear.
		cairo_move_to(cr, d->cx + r * cos(a), d->cy + r * sin(a));
		cairo_close_path(cr);
		cairo_stroke(cr);
		if (d->flags & 2) {
			const double r2 = d->radius - 4.75;
			cairo_set_source_rgba(cr, .2, .2, .2, .1);
			cairo_set_line_width(cr, 1.5);
			cairo_move_to(cr, d->cx + r2 * cos(a), d->cy + r2 * sin(a));
			cairo_close_path(cr);
			cairo_stroke(cr);
		}
	} else {
		cairo_set_line_width(cr, 1.5);
		cairo_move_to(cr, d->cx, d->cy);
		// The arc spans about 2 degrees to either side of the value. As the current point is the
		// centre, cairo first adds a line from there, which forms the pointer.
		cairo_arc(cr, d->cx, d->cy, d->radius, a - 0.034906585, a + 0.034906585);
		cairo_stroke(cr);
	}
	if ((d->flags & 4) && !d->wrap) {
		cairo_set_line_width(cr, 1.5);
		cairo_set_source_rgba(cr, d->dcol[3][0], d->dcol[3][1], d->dcol[3][2], d->dcol[3][3]);
		cairo_arc(cr, d->cx, d->cy, d->radius + 1.5, .75 * M_PI, 2.25 * M_PI);
		cairo_stroke(cr);
		const float* vc = d->dcol[d->sensitive ? 2 : 3];
		cairo_set_source_rgba(cr, vc[0], vc[1], vc[2], vc[3]);
		double a0 = (d->flags & 8) ? angle_of(d, d->dfl) : .75 * M_PI, a1 = a;
		// cairo_arc raises an end angle below the start by full turns, which would paint the long
		// way round. With range 0 to 1, default .5 and value .25, the arc would run from 1.5 pi to
		// 1.125 pi, so the two are swapped.
		if (a1 < a0)
			std::swap(a0, a1);
		cairo_arc(cr, d->cx, d->cy, d->radius + 1.5, a0, a1);
		cairo_stroke(cr);
	}
	if (d->sensitive && (d->prelight || d->dragging)) {
		cairo_arc(cr, d->cx, d->cy, d->radius - 1, 0, 2 * M_PI);
		cairo_set_source_rgba(cr, 1, 1, 1, .15);
		cairo_fill(cr);
		// The callback draws last, over the knob, and inherits the clip and the widget scale, so
		// it works in the dial's own units.
		if (d->annotation_cb)
			d->annotation_cb(d, cr, d->annotation_handle);
	}
	cairo_restore(cr);
	return true;
}

static void dial_size_request(nelkit_widget* w, int* width, int* height)
{
	nelkit_dial* d = (nelkit_dial*)w->self;
	*width = (int)(d->w * w->widget_scale);
	*height = (int)(d->h * w->widget_scale);
}

// Reports changes only: a run of scroll events gives one start of touch, and a later release or
// dial_leave gives one end.
static void touch(nelkit_dial* d, bool on)
{
	if (d->touching == on)
		return;
	d->touching = on;
	if (d->touch_cb)
		d->touch_cb(d->touch_handle, d->touch_id, on);
}

static nelkit_widget* dial_mousedown(nelkit_widget* w, const nelkit_event* ev)
{
	nelkit_dial* d = (nelkit_dial*)w->self;
	if (!d->sensitive)
		return nullptr;
	touch(d, true);
	// A press with modifier 1 resets the value and the click state, and may call value_cb once for
	// each. It starts no drag, so the release doesn't advance the click state.
	if (ev->state & 1) {
		set_value(d, d->dfl);
		const int cs = std::min(d->click_states, std::max(d->click_state_default, 0));
		if (cs != d->click_state) {
			d->click_state = cs;
			if (d->value_cb)
				d->value_cb(w, d->value_handle);
			nelkit_queue_draw(w);
		}
	} else if (ev->button == 1) {
		// clicking stays set until the pointer moves, which is how dial_mouseup tells a click from
		// a drag.
		d->dragging = d->clicking = true;
		d->drag_x = ev->x;
		d->drag_y = ev->y;
		d->drag_value = d->cur;
	} else if (ev->button == 3) {
		float target;
		// The right button toggles between the default and the last other value: with default 0
		// and value .7, one press gives 0 and the next .7 again.
		if (d->cur != d->dfl) {
			d->alt = d->cur;
			target = d->dfl;
		} else {
			target = d->alt;
		}
		set_value(d, target);
	}
	nelkit_queue_draw(w);
	return w;
}

static nelkit_widget* dial_mousemove(nelkit_widget* w, const nelkit_event* ev)
{
	nelkit_dial* d = (nelkit_dial*)w->self;
	if (!d->dragging)
		return nullptr;
	d->clicking = false;
	if (!d->sensitive) {
		d->dragging = false;
		nelkit_queue_draw(w);
		return nullptr;
	}
	const float rate = (ev->state & 2) ? .1f * d->drag_factor : d->drag_factor;
	// Rightward and upward travel both raise the value; screen y grows downwards, hence the
	// reversed subtraction. Moving 10 right and 5 up counts as 15.
	float diff = (ev->x - d->drag_x) + (d->drag_y - ev->y);
	if (diff == 0)
		return w;
	const int n = (int)d->detents.size();
	if (n > 0) {
		// The more detents there are, the less each one holds: 33 pixels for a single detent, down
		// to 1 pixel from 33 detents on.
		const float hold = (float)(34 - std::min(n, 33));
		for (float t : d->detents) {
			const float dist = d->cur - t;
			// The product is negative when the move would carry the value from one side of the
			// detent to the other, and zero when the value already sits on it.
			if (dist * (dist + diff * rate) < 0) {
				const float over = std::trunc(diff - std::trunc(dist * rate));
				if (std::fabs(over) <= hold) {
					set_value(d, t);
					d->dead_zone = over / hold;
					d->drag_x = ev->x;
					d->drag_y = ev->y;
					d->drag_value = d->cur;
					return w;
				}
				diff = std::trunc(over + (over > 0 ? -.5f : .5f) * hold) + std::trunc(dist * rate);
				d->dead_zone = 0;
			}
			// On a detent the value stays put while dead_zone gathers travel as a fraction of
			// hold. With one detent, moves of 5 pixels add about .15 each, so seven are absorbed
			// and the eighth gets through.
			if (std::fabs(std::nearbyint(dist / rate) + d->dead_zone) < 1) {
				set_value(d, t);
				d->dead_zone += diff / hold;
				// The origin moves along with the held pointer, otherwise travel already counted
				// in dead_zone would be counted again by the next event.
				d->drag_x = ev->x;
				d->drag_y = ev->y;
				d->drag_value = d->cur;
				return w;
			}
		}
	}
	float delta = diff * rate;
	if (d->constrained && d->step > 0)
		delta = d->step * std::nearbyint(delta * (d->max - d->min) / d->step);
	else
		delta *= (d->max - d->min);
	if (delta != 0)
		d->dead_zone = 0;
	set_value(d, d->drag_value + delta);
	// The origin stays until the value changes, so moves too small for a step add up. With range 0
	// to 10, step 1 and factor .0048, 10 pixels make .48 of a step and do nothing, while 11 make
	// .53 and round to a whole one.
	if (d->drag_value != d->cur) {
		d->drag_x = ev->x;
		d->drag_y = ev->y;
		d->drag_value = d->cur;
	}
	return w;
}

static nelkit_widget* dial_mouseup(nelkit_widget* w, const nelkit_event*)
{
	nelkit_dial* d = (nelkit_dial*)w->self;
	d->dragging = false;
	if (!d->sensitive) {
		d->clicking = false;
		return nullptr;
	}
	if (d->clicking && d->click_states > 0) {
		// Clicks cycle through 0 to click_states inclusive: with two states the order is 0, 1, 2,
		// 0.
		const int cs = std::min(d->click_states, std::max(0, (d->click_state + 1) % (d->click_states + 1)));
		if (cs != d->click_state) {
			d->click_state = cs;
			if (d->value_cb)
				d->value_cb(w, d->value_handle);
		}
	}
	d->clicking = false;
	touch(d, false);
	nelkit_queue_draw(w);
	return nullptr;
}

static nelkit_widget* dial_scroll(nelkit_widget* w, const nelkit_event* ev)
{
	nelkit_dial* d = (nelkit_dial*)w->self;
	if (!d->sensitive)
		return nullptr;
	d->dragging = false;
	if (d->scroll_accel_enabled) {
		int64_t sec, nsec;
		nelkit_clock_now(&sec, &nsec);
		// Milliseconds across a second boundary: from 1 s 950 ms to 2 s 20 ms gives 1000 + 20 -
		// 950 = 70.
		const int64_t elapsed = (sec - d->last_scroll_sec) * 1000 + nsec / 1000000 - d->last_scroll_nsec / 1000000;
		if (elapsed >= 100) {
			d->scroll_run = 0;
			d->scroll_accel = 1;
		} else if (std::abs(d->scroll_run) >= 11 && d->scroll_accel < 4) {
			// scroll_run stops counting at 11 in either direction. From then on each event closer
			// than 100 ms to the last adds .025, so reaching the limit of 4 takes about 120 more.
			d->scroll_accel = std::min(4.f, d->scroll_accel + .025f);
		}
		d->last_scroll_sec = sec;
		d->last_scroll_nsec = nsec;
	} else {
		d->scroll_run = 0;
		d->scroll_accel = 1;
	}
	const float amount = (ev->state & 2) ? d->step : d->scroll_mult * d->step;
	float target = d->cur;
	if (ev->direction == 2 || ev->direction == 3) {
		// Reversing direction drops the acceleration before the target is computed, so the first
		// notch back moves by the plain amount.
		if (d->scroll_run > 0) {
			d->scroll_run = 0;
			d->scroll_accel = 1;
		} else if (d->scroll_run >= -10) {
			--d->scroll_run;
		}
		target = d->cur - amount * d->scroll_accel;
	} else if (ev->direction == 1 || ev->direction == 4) {
		if (d->scroll_run < 0) {
			d->scroll_run = 0;
			d->scroll_accel = 1;
		} else if (d->scroll_run <= 10) {
			++d->scroll_run;
		}
		target = d->cur + amount * d->scroll_accel;
	}
	// Scrolling has no release event; the touch begun here lasts until dial_leave or a button
	// release.
	touch(d, true);
	set_value(d, target);
	return nullptr;
}

static void dial_enter(nelkit_widget* w)
{
	nelkit_dial* d = (nelkit_dial*)w->self;
	if (!d->prelight) {
		d->prelight = true;
		nelkit_queue_draw(w);
	}
}

static void dial_leave(nelkit_widget* w)
{
	nelkit_dial* d = (nelkit_dial*)w->self;
	// During a drag the button is still held, so the touch is left for dial_mouseup to end.
	if (!d->dragging)
		touch(d, false);
	if (d->prelight) {
		d->prelight = false;
		d->scroll_accel = 1;
		d->scroll_run = 0;
		nelkit_queue_draw(w);
	}
}

nelkit_dial* nelkit_dial_new(float min, float max, float step, float w, float h, float cx, float cy, float radius)
{
	nelkit_dial* d = new nelkit_dial;
	d->min = min;
	d->max = max;
	d->step = step;
	d->cur = d->dfl = d->alt = min;
	// With fewer than 12 steps the drag rate follows the step size, so that one step corresponds
	// to about 21 pixels of travel however few there are.
	if (max > min && step > 0 && (max - min) / step < 12)
		d->drag_factor = (float)(0.004 * (12.0 * step / (max - min)));
	d->w = w;
	d->h = h;
	d->cx = cx;
	d->cy = cy;
	d->radius = radius;
	nelkit_clock_now(&d->last_scroll_sec, &d->last_scroll_nsec);
	cairo_pattern_t* vert = cairo_pattern_create_linear(0, 0, 0, h);
	cairo_pattern_add_color_stop_rgb(vert, std::max(0.f, (cy - radius) / h), .576, .576, .576);
	cairo_pattern_add_color_stop_rgb(vert, std::min(1.f, (cy + radius) / h), .228, .228, .228);
	if (no_shade()) {
		// The pattern now belongs to the dial, so it isn't destroyed here.
		d->knob_pattern = vert;
	} else {
		// Both gradients are rendered into an image once, so an exposure has a single pattern to
		// paint.
		cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, (int)w), std::max(1, (int)h));
		cairo_t* cr = cairo_create(img);
		cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
		cairo_set_source(cr, vert);
		cairo_paint(cr);
		cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
		cairo_pattern_t* hor = cairo_pattern_create_linear(0, 0, w, 0);
		auto clamp01 = [](double v) { return std::min(1.0, std::max(0.0, v)); };
		const double o1 = clamp01((cx - radius) / w), om = clamp01(o1 + .7 * radius / w);
		cairo_pattern_add_color_stop_rgba(hor, o1, 0, 0, 0, .15);
		cairo_pattern_add_color_stop_rgba(hor, om, 1, 1, 1, .1);
		// Two stops at one offset make a hard change from the light tint to the dark one.
		cairo_pattern_add_color_stop_rgba(hor, om, 0, 0, 0, .05);
		cairo_pattern_add_color_stop_rgba(hor, clamp01((cx + radius) / w), 0, 0, 0, .25);
		cairo_set_source(cr, hor);
		cairo_paint(cr);
		cairo_pattern_destroy(hor);
		cairo_destroy(cr);
		cairo_pattern_destroy(vert);
		d->knob_pattern = cairo_pattern_create_for_surface(img);
		// The pattern holds its own reference to the image, so this one can be dropped.
		cairo_surface_destroy(img);
	}
	d->widget = nelkit_widget_new(d, "dial");
	nelkit_widget* wd = d->widget;
	wd->expose = dial_expose;
	wd->size_request = dial_size_request;
	wd->mousedown = dial_mousedown;
	wd->mouseup = dial_mouseup;
	wd->mousemove = dial_mousemove;
	wd->mousescroll = dial_scroll;
	wd->enter = dial_enter;
	wd->leave = dial_leave;
	return d;
}

void nelkit_dial_destroy(nelkit_dial* d)
{
	if (!d)
		return;
	// The widget goes first, as its self pointer refers to the dial. A null dial is accepted.
	nelkit_widget_destroy(d->widget);
	if (d->knob_pattern)
		cairo_pattern_destroy(d->knob_pattern);
	delete d;
}

/* ---- spin box ---- */

void nelkit_spin_update_text(nelkit_spin* s)
{
	// The lock ends with this function, so spin_dial_changed calls the client without holding it,
	// and the client may update the text itself.
	std::lock_guard<std::mutex> g(s->lock);
	char buf[32];
	snprintf(buf, sizeof buf, s->format, (double)s->dial->cur);
	buf[31] = 0;
	if (s->label_flags & 1)
		nelkit_label_update_text(s->label_left, buf);
	if (s->label_flags & 2)
		nelkit_label_update_text(s->label_right, buf);
}

static bool spin_dial_changed(nelkit_widget* w, void* handle)
{
	nelkit_spin* s = (nelkit_spin*)handle;
	// The labels are updated before the client is told, so its callback finds them already showing
	// the new value.
	nelkit_spin_update_text(s);
	if (s->value_cb)
		s->value_cb(w, s->value_handle);
	return true;
}

nelkit_spin* nelkit_spin_new(float min, float max, float step)
{
	nelkit_spin* s = new nelkit_spin;
	s->dial = nelkit_dial_new(min, max, step, 25, 30, 12.5f, 12.5f, 10);
	// The spin box takes the dial's one callback slot. Clients use the spin's own value_cb;
	// replacing the dial's would stop the labels following the value.
	s->dial->value_cb = spin_dial_changed;
	s->dial->value_handle = s;
	s->label_right = nelkit_label_new("");
	s->label_left = nelkit_label_new("");
	s->hbox = nelkit_hbox_new(false, 2);
	nelkit_box_pack(s->hbox, s->label_left->widget, false, false);
	nelkit_box_pack(s->hbox, s->dial->widget, false, false);
	nelkit_box_pack(s->hbox, s->label_right->widget, false, false);
	s->hbox->position_set = nelkit_widget_position_by_alignment;
	// Decimals follow the step: .05 has a logarithm of about -1.3, floored to -2, giving two
	// digits and the format "%.2f". A step of 1 gives "%.0f", and four digits are the most.
	const int digits = step > 0 ? (int)-std::floor(std::log10(step)) : 0;
	if (digits > 0)
		snprintf(s->format, sizeof s->format, "%%.%df", std::min(digits, 4));
	else
		snprintf(s->format, sizeof s->format, "%%.0f");
	s->label_left->widget->hidden = true;
	nelkit_spin_update_text(s);
	return s;
}

void nelkit_spin_set_sensitive(nelkit_spin* s, bool sensitive)
{
	if (s->sensitive != sensitive) {
		s->sensitive = sensitive;
		for (nelkit_label* l : {s->label_right, s->label_left})
			if (l->sensitive != sensitive) {
				l->sensitive = sensitive;
				nelkit_queue_draw(l->widget);
			}
	}
	nelkit_dial_set_sensitive(s->dial, sensitive);
}

void nelkit_spin_set_label_width(nelkit_spin* s, float width)
{
	nelkit_widget_show(s->label_left->widget, false);
	if (width < 0) {
		nelkit_widget_show(s->label_right->widget, false);
	} else {
		{
			// nelkit_label_set_text is called with the label's mutex held; the inner braces
			// release it before the label is shown and its text updated.
			std::lock_guard<std::mutex> g(s->label_right->mutex);
			s->label_right->min_width = width;
			s->label_right->min_height = 0;
			s->label_right->scale_at_render = 0;
			nelkit_label_set_text(s->label_right, s->label_right->text.c_str());
		}
		nelkit_widget_show(s->label_right->widget, true);
	}
	nelkit_spin_update_text(s);
}

void nelkit_spin_destroy(nelkit_spin* s)
{
	if (!s)
		return;
	// The dial's value_handle points to the spin box, so the dial has to go before s is deleted.
	nelkit_dial_destroy(s->dial);
	nelkit_label_destroy(s->label_left);
	nelkit_label_destroy(s->label_right);
	nelkit_container_destroy(s->hbox);
	delete s;
}
