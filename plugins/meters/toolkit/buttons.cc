// Check buttons (with LED and flat variants), radio buttons and push buttons.
#include "toolkit/nelkit.h"

#include <cmath>
#include <cstring>

// Draws and runs the toolkit's clickable buttons: check buttons, radio buttons built on the flat
// check button, and push buttons. The constructors measure the text, hook handlers into a widget,
// and cache the text and gradients that expose later paints. A new allocation marks the text stale
// and remakes the gradients if the height changed; expose renders stale text before painting.
// Check button state changes pass through cbtn_toggle, whose callback slot the radio buttons use
// to switch off the rest of their group. Expose only tries the button's mutex and queues another
// draw if it is taken.
static const float kText[4] = {.9f, .9f, .9f, 1.f};

/* ---- check button ---- */

void nelkit_checkbutton_render_text(nelkit_checkbutton* b)
{
	const float s = b->widget->widget_scale;
	// Expose compares this with the widget's scale and renders again when they differ.
	b->scale_at_render = s;
	// Rendered at twice the widget's scale; expose paints it at half size, which gives finer text.
	nelkit_render_text_surface(&b->sf_txt_normal, b->text.c_str(), nullptr, kText, b->natural_width,
	                           b->natural_height, b->natural_width / 2, b->natural_height / 2, 2 * s);
	// The text for an active, non-flat button: black, or white on a dark c_ck. With an LED it
	// stays black, because the active gradient is then a fixed grey rather than c_ck.
	float contrast[4] = {0, 0, 0, 1};
	if (!b->led && nelkit_srgb_lightness(b->c_ck[0], b->c_ck[1], b->c_ck[2]) < .6f)
		contrast[0] = contrast[1] = contrast[2] = 1;
	nelkit_render_text_surface(&b->sf_txt_contrast, b->text.c_str(), nullptr, contrast, b->natural_width,
	                           b->natural_height, b->natural_width / 2, b->natural_height / 2, 2 * s);
}

// Sets the LED colours (RGBA) of a sensitive button that is not a radio button. Nothing is queued
// for drawing, so they show at the next expose.
void nelkit_checkbutton_set_colours(nelkit_checkbutton* b, const float on[4], const float off[4])
{
	memcpy(b->c_on, on, sizeof b->c_on);
	memcpy(b->c_off, off, sizeof b->c_off);
}

// Replaces the cached gradients, so it can be called again at any time after construction. It has
// to run after a change of height, led or c_ck, which it reads.
void nelkit_checkbutton_create_patterns(nelkit_checkbutton* b)
{
	for (cairo_pattern_t** p : {&b->btn_active, &b->btn_inactive, &b->btn_led})
		if (*p) {
			cairo_pattern_destroy(*p);
			*p = nullptr;
		}
	// The gradient spans the unscaled height because expose paints under cairo_scale. The fallback
	// of 1 keeps it from having zero length.
	const double h = b->height > 0 ? b->height : 1;
	b->btn_inactive = cairo_pattern_create_linear(0, 0, 0, h);
	cairo_pattern_add_color_stop_rgb(b->btn_inactive, 0, .468, .468, .468);
	cairo_pattern_add_color_stop_rgb(b->btn_inactive, .5, .18, .18, .18);
	b->btn_active = cairo_pattern_create_linear(0, 0, 0, h);
	if (b->led) {
		cairo_pattern_add_color_stop_rgb(b->btn_active, 0, .228, .228, .228);
		cairo_pattern_add_color_stop_rgb(b->btn_active, .5, .576, .576, .576);
	} else {
		const float L = nelkit_srgb_lightness(b->c_ck[0], b->c_ck[1], b->c_ck[2]);
		const bool light = L >= .5f;
		// In both cases the middle is twice as bright as the top: a light colour runs from c to
		// 2c, a dark one from c/2 to c. A component of .6 doubles to 1.2, which cairo clamps to 1.
		// Below the middle the last stop's colour carries on.
		const double k = light ? 2 : .5;
		cairo_pattern_add_color_stop_rgb(b->btn_active, light ? .5 : 0, b->c_ck[0] * k, b->c_ck[1] * k,
		                                 b->c_ck[2] * k);
		cairo_pattern_add_color_stop_rgb(b->btn_active, light ? 0 : .5, b->c_ck[0], b->c_ck[1], b->c_ck[2]);
	}
	// The 11 units are the diameter of the LED's ring, not the button's height; expose shifts the
	// origin to the ring's top to match.
	b->btn_led = cairo_pattern_create_linear(0, 0, 0, 11);
	cairo_pattern_add_color_stop_rgba(b->btn_led, 0, 0, 0, 0, .4);
	cairo_pattern_add_color_stop_rgba(b->btn_led, 1, 1, 1, 1, .7);
}

static void cbtn_size_request(nelkit_widget* w, int* width, int* height)
{
	nelkit_checkbutton* b = (nelkit_checkbutton*)w->self;
	const float s = w->widget_scale;
	*width = (int)(s * b->natural_width);
	*height = (int)(s * b->natural_height);
}

// A button of either kind given its allocation: its size in unscaled units,
// its text rendered again at the next expose when the size changed, and its
// gradients made again (remake) when the height did.
template <class Button, class Remake>
static void allocate_button(nelkit_widget* w, Button* b, int width, int height, Remake remake)
{
	const float s = w->widget_scale;
	// The stored size is unscaled and the new one is in pixels, so the old one is scaled before
	// comparing.
	const bool hchange = s * b->height != height;
	// Zero serves as "stale": it differs from any real widget scale, so the next expose renders
	// the text.
	if (s * b->width != width || hchange)
		b->scale_at_render = 0;
	b->width = width / s;
	b->height = height / s;
	// Must follow the assignment of b->height, from which remake takes the gradient's length.
	if (hchange)
		remake();
	w->area.width = width;
	w->area.height = height;
}

// Strokes the current path as a button's thin black outline.
static void stroke_outline(cairo_t* cr)
{
	cairo_set_line_width(cr, .75);
	cairo_set_source_rgb(cr, 0, 0, 0);
	// Stroking consumes the path, so callers fill with cairo_fill_preserve before coming here.
	cairo_stroke(cr);
}

static void cbtn_size_allocate(nelkit_widget* w, int width, int height)
{
	nelkit_checkbutton* b = (nelkit_checkbutton*)w->self;
	allocate_button(w, b, width, height, [b] { nelkit_checkbutton_create_patterns(b); });
}

// Adds a rounded rectangle with corners of radius 5. The outlined form sits on half units, its
// left edge at 7.5 - 5 = 2.5, so that at scale 1 the thin stroke falls within one pixel row; the
// flat form has no outline and uses whole units, its left edge at 2.
static void body_path(cairo_t* cr, const nelkit_checkbutton* b, bool flat)
{
	const double o = flat ? 7 : 7.5, e = flat ? 6 : 6.5;
	cairo_new_sub_path(cr);
	cairo_arc(cr, b->width - e, o, 5, -M_PI / 2, 0);
	cairo_arc(cr, b->width - e, b->height - e, 5, 0, M_PI / 2);
	cairo_arc(cr, o, b->height - e, 5, M_PI / 2, M_PI);
	cairo_arc(cr, o, o, 5, M_PI, 1.5 * M_PI);
	cairo_close_path(cr);
}

static bool cbtn_expose(nelkit_widget* w, cairo_t* cr, const nelkit_rect* area)
{
	nelkit_checkbutton* b = (nelkit_checkbutton*)w->self;
	// Drawing does not wait for a holder of the mutex. It queues the whole widget again and leaves
	// this frame unpainted.
	if (!b->mutex.try_lock()) {
		nelkit_queue_tiny_area(w, 0, 0, (float)w->area.width, (float)w->area.height);
		return true;
	}
	const float s = w->widget_scale;
	if (b->scale_at_render != s)
		nelkit_checkbutton_render_text(b);
	cairo_save(cr);
	// The exposed area is in scaled pixels, so the clip has to be set before cairo_scale.
	cairo_rectangle(cr, area->x, area->y, area->width, area->height);
	cairo_clip(cr);
	cairo_scale(cr, s, s);
	if (b->flat) {
		body_path(cr, b, true);
		cairo_set_source_rgb(cr, .24, .24, .24);
		cairo_fill(cr);
	} else {
		body_path(cr, b, false);
		if (b->active)
			cairo_set_source(cr, b->btn_active);
		else if (b->sensitive)
			cairo_set_source(cr, b->btn_inactive);
		else
			cairo_set_source_rgb(cr, .24, .24, .24);
		cairo_fill_preserve(cr);
		// An active button that is insensitive keeps its active gradient, dimmed by a 60 % grey on
		// top.
		if (!b->sensitive && b->active) {
			cairo_set_source_rgba(cr, .24, .24, .24, .6);
			cairo_fill_preserve(cr);
		}
		stroke_outline(cr);
	}
	{
		cairo_save(cr);
		const float sr = b->scale_at_render;
		const float ledw = b->led ? 17.f : 0.f;
		// The free width is shared out by xalign, less 17 for the LED; an LED on the left then
		// pushes the text right by 17. At natural width, scale 1 and xalign .5 this is -8.5 with
		// the LED on the right and +8.5 with it on the left, before rounding. Rounding to whole
		// pixels keeps the text sharp.
		const double tx = std::nearbyint(sr * (w->xalign * (b->width - b->natural_width - ledw) + (b->led < 0 ? 17 : 0)));
		const double ty = std::nearbyint(sr * (b->height - b->natural_height) * w->yalign);
		// The offsets are already in pixels, so the widget's scale is undone before translating.
		// The .5 afterwards brings the double-size text surface down to its real size.
		cairo_scale(cr, 1 / s, 1 / s);
		cairo_translate(cr, tx, ty);
		cairo_scale(cr, .5, .5);
		// Exclusion blends the text against what is already painted. The surrounding save and
		// restore confine the operator to the text.
		if (b->flat && !b->sensitive)
			cairo_set_operator(cr, CAIRO_OPERATOR_EXCLUSION);
		// The contrast text suits only the active gradient; a flat button's body stays grey when
		// active.
		cairo_set_source_surface(cr, (b->active && !b->flat) ? b->sf_txt_contrast : b->sf_txt_normal, 0, 0);
		cairo_paint(cr);
		cairo_restore(cr);
	}
	if (b->led) {
		const double lx = b->led < 0 ? 12.5 : b->width - 12.5, ly = b->height / 2 + 1;
		cairo_save(cr);
		// Puts the gradient's start at the top of the ring, whose centre is 5.5 below it.
		cairo_translate(cr, 0, ly - 5.5);
		cairo_arc(cr, lx, 5.5, 5.5, 0, 2 * M_PI);
		cairo_set_source(cr, b->btn_led);
		cairo_fill(cr);
		cairo_restore(cr);
		cairo_arc(cr, lx, ly, 3.5, 0, 2 * M_PI);
		cairo_set_source_rgb(cr, 0, 0, 0);
		cairo_fill(cr);
		cairo_arc(cr, lx, ly, 2.5, 0, 2 * M_PI);
		// Insensitive wins over any state colour, and radio buttons have their own greens instead
		// of c_on and c_off.
		if (!b->sensitive)
			cairo_set_source_rgb(cr, .24, .24, .24);
		else if (b->radio)
			b->active ? cairo_set_source_rgb(cr, .3, .8, .1) : cairo_set_source_rgb(cr, .1, .3, .1);
		else if (b->active)
			cairo_set_source_rgba(cr, b->c_on[0], b->c_on[1], b->c_on[2], b->c_on[3]);
		else
			cairo_set_source_rgba(cr, b->c_off[0], b->c_off[1], b->c_off[2], b->c_off[3]);
		cairo_fill(cr);
	}
	if (b->sensitive && b->prelight) {
		// The earlier fills consumed the path, so it is built again. On an outlined button the
		// highlight also covers the outline, which is therefore stroked anew.
		body_path(cr, b, b->flat);
		cairo_set_source_rgba(cr, 1, 1, 1, .1);
		if (b->flat) {
			cairo_fill(cr);
		} else {
			cairo_fill_preserve(cr);
			stroke_outline(cr);
		}
	}
	cairo_restore(cr);
	// The lock is released by hand: a return added after the try_lock above must unlock first, or
	// later exposes would only requeue themselves.
	b->mutex.unlock();
	return true;
}

// The one place a check button flips itself, by mouse or by program. The state changes before the
// callback runs, so the callback reads the new value from b->active.
static void cbtn_toggle(nelkit_checkbutton* b)
{
	b->active = !b->active;
	if (b->toggled)
		b->toggled(b->widget, b->toggled_handle);
	nelkit_queue_draw(b->widget);
}

static nelkit_widget* cbtn_mousedown(nelkit_widget* w, const nelkit_event* ev)
{
	nelkit_checkbutton* b = (nelkit_checkbutton*)w->self;
	// An active radio button ignores clicks; it goes off only when another one in its group goes
	// on.
	if (!b->sensitive || !b->prelight || (b->radio && b->active))
		return nullptr;
	// A left press announces the touch but does not normally toggle; that waits for the release.
	if (ev->button == 1 && b->touch)
		b->touch(b->touch_handle, b->touch_id, true);
	if (b->hover)
		b->hover(w, 0, b->hover_handle);
	const int a = b->alternate_toggle;
	// The bits of alternate_toggle choose what also toggles on press: 1 the right button, 2 and 4
	// the event state bits 1 and 2. As the release toggles too, the button acts as momentary: with
	// bit 1, a right press switches it over and the release switches it back.
	if (((a & 1) && ev->button == 3) || ((a & 2) && (ev->state & 1)) || ((a & 4) && (ev->state & 2)))
		cbtn_toggle(b);
	return nullptr;
}

static nelkit_widget* cbtn_mouseup(nelkit_widget* w, const nelkit_event* ev)
{
	nelkit_checkbutton* b = (nelkit_checkbutton*)w->self;
	if (!b->sensitive || (b->radio && b->active))
		return nullptr;
	if (ev->button != 1 && !(ev->button == 3 && (b->alternate_toggle & 1)))
		return nullptr;
	// A release after the pointer has left does not toggle, so a press can be abandoned by
	// dragging away.
	if (b->prelight)
		cbtn_toggle(b);
	// Sent after the toggle, so the change falls inside the touch, and sent even when the pointer
	// has left.
	if (ev->button == 1 && b->touch)
		b->touch(b->touch_handle, b->touch_id, false);
	return nullptr;
}

static void cbtn_enter(nelkit_widget* w)
{
	nelkit_checkbutton* b = (nelkit_checkbutton*)w->self;
	// Only a change of highlight needs a redraw, while the hover callback runs on each enter.
	if (!b->prelight) {
		b->prelight = true;
		nelkit_queue_draw(w);
	}
	if (b->hover)
		b->hover(w, 1, b->hover_handle);
}

static void cbtn_leave(nelkit_widget* w)
{
	nelkit_checkbutton* b = (nelkit_checkbutton*)w->self;
	if (b->prelight) {
		b->prelight = false;
		nelkit_queue_draw(w);
	}
	if (b->hover)
		b->hover(w, 0, b->hover_handle);
}

// The value of led chooses the form: 0 has none, a positive one puts it on the right, a negative
// one on the left, and -2 also makes it a radio button. A null text counts as empty.
nelkit_checkbutton* nelkit_checkbutton_new(const char* text, int led, bool flat)
{
	nelkit_checkbutton* b = new nelkit_checkbutton;
	b->text = text ? text : "";
	b->led = led;
	b->flat = flat;
	b->radio = led == -2;
	int tw = 0, th = 0;
	nelkit_text_extents(b->text.c_str(), nullptr, &tw, &th);
	// A 40 unit wide text with an LED gives 17 + 40 + 14 = 71; without text only 7 is added to the
	// LED's share.
	b->width = b->natural_width = (led ? 17 : 0) + (tw > 0 ? tw + 14 : 7);
	b->height = b->natural_height = th + 8;
	b->widget = nelkit_widget_new(b, "cbtn");
	nelkit_widget* w = b->widget;
	w->expose = cbtn_expose;
	w->size_request = cbtn_size_request;
	w->size_allocate = cbtn_size_allocate;
	w->mousedown = cbtn_mousedown;
	w->mouseup = cbtn_mouseup;
	w->enter = cbtn_enter;
	w->leave = cbtn_leave;
	// Needs the widget, for its scale, and the natural size; the gradients need the height. Both
	// calls therefore come last.
	nelkit_checkbutton_render_text(b);
	nelkit_checkbutton_create_patterns(b);
	return b;
}

// Goes through cbtn_toggle, so the callback runs for changes made by program too. Setting the
// present state does nothing, which ends loops between controls that set each other.
void nelkit_checkbutton_set_active(nelkit_checkbutton* b, bool active)
{
	if (b->active != active)
		cbtn_toggle(b);
}

void nelkit_checkbutton_set_sensitive(nelkit_checkbutton* b, bool sensitive)
{
	if (b->sensitive == sensitive)
		return;
	b->sensitive = sensitive;
	nelkit_queue_draw(b->widget);
}

// Frees the widget, gradients and text surfaces, which belong to the button. Null is accepted.
void nelkit_checkbutton_destroy(nelkit_checkbutton* b)
{
	if (!b)
		return;
	nelkit_widget_destroy(b->widget);
	for (cairo_pattern_t* p : {b->btn_active, b->btn_inactive, b->btn_led})
		if (p)
			cairo_pattern_destroy(p);
	for (cairo_surface_t* s : {b->sf_txt_normal, b->sf_txt_contrast})
		if (s)
			cairo_surface_destroy(s);
	delete b;
}

/* ---- radio button ---- */

static bool radio_group_toggled(nelkit_widget* w, void* handle)
{
	// Installed as the inner check button's toggled callback, so it runs after that button has
	// changed. When it went on, the others are switched off first and their callbacks run, then
	// its own.
	nelkit_radiobutton* r = (nelkit_radiobutton*)handle;
	if (r->cbtn->active) {
		std::vector<nelkit_radiobutton*> others;
		{
			// The list is copied so that the callbacks run without the group's mutex; one that
			// adds a button to the group would otherwise deadlock.
			std::lock_guard<std::mutex> g(r->group->mutex);
			others = r->group->buttons;
		}
		for (nelkit_radiobutton* o : others) {
			if (o == r || !o->cbtn->active)
				continue;
			// Cleared directly, then reported through the same callback. That nested call sees an
			// inactive button, skips the group loop and just runs the button's own cb, so the
			// recursion ends there.
			o->cbtn->active = false;
			if (o->cbtn->toggled)
				o->cbtn->toggled(o->cbtn->widget, o->cbtn->toggled_handle);
			nelkit_queue_draw(o->cbtn->widget);
		}
	}
	if (r->cb)
		r->cb(w, r->handle);
	return true;
}

// Joins the given group, or makes one and owns it when group is null. Further buttons join by
// being passed this one's group.
nelkit_radiobutton* nelkit_radiobutton_new(const char* text, nelkit_radiogroup* group)
{
	nelkit_radiobutton* r = new nelkit_radiobutton;
	r->cbtn = nelkit_checkbutton_new(text, -2, true);
	if (group) {
		r->group = group;
	} else {
		r->group = new nelkit_radiogroup;
		r->own_group = true;
	}
	{
		std::lock_guard<std::mutex> g(r->group->mutex);
		r->group->buttons.push_back(r);
	}
	// This slot keeps the group exclusive. Users hook r->cb instead; replacing toggled would let
	// several buttons be active at once.
	r->cbtn->toggled = radio_group_toggled;
	r->cbtn->toggled_handle = r;
	return r;
}

void nelkit_radiobutton_activate(nelkit_radiobutton* r)
{
	if (!r->cbtn->active)
		cbtn_toggle(r->cbtn);
}

void nelkit_radiobutton_destroy(nelkit_radiobutton* r)
{
	if (!r)
		return;
	{
		// Leaves the group before the check button is freed, so a later toggle in the group does
		// not reach a dead button.
		std::lock_guard<std::mutex> g(r->group->mutex);
		auto& v = r->group->buttons;
		for (size_t i = 0; i < v.size(); ++i)
			if (v[i] == r) {
				v.erase(v.begin() + (long)i);
				break;
			}
	}
	nelkit_checkbutton_destroy(r->cbtn);
	// A group outlives the button that made it while other buttons use it.
	if (r->own_group && r->group->buttons.empty())
		delete r->group;
	else if (r->own_group)
		for (nelkit_radiobutton* o : r->group->buttons)
			if (!o->own_group) {
				// Ownership passes to one remaining button. If A owns a group with B and C,
				// destroying A makes B the owner; destroying C then changes nothing, and
				// destroying B deletes the group. A group that none of its buttons owns is left to
				// whoever made it.
				o->own_group = true;
				break;
			}
	delete r;
}

/* ---- push button ---- */

void nelkit_pushbutton_create_patterns(nelkit_pushbutton* b)
{
	for (cairo_pattern_t** p : {&b->btn_active, &b->btn_inactive})
		if (*p) {
			cairo_pattern_destroy(*p);
			*p = nullptr;
		}
	const double h = b->height > 0 ? b->height : 1;
	const float* c = b->c_bg;
	const bool light = nelkit_srgb_lightness(c[0], c[1], c[2]) >= .5f;
	// The factors can exceed 1, so components are capped: a light .9 times 4/3 becomes 1, not 1.2.
	auto stop = [&](cairo_pattern_t* p, double off, double k) {
		cairo_pattern_add_color_stop_rgb(p, off, std::min(1.0, c[0] * k), std::min(1.0, c[1] * k),
		                                 std::min(1.0, c[2] * k));
	};
	// The pressed gradient is brighter at the top and the idle one brighter from the middle down.
	// For a dark component of .2, pressed runs from .39 to .15 and idle from .19 to .48.
	b->btn_active = cairo_pattern_create_linear(0, 0, 0, h);
	stop(b->btn_active, light ? .5 : 0, light ? 1 / 1.95 : 1.95);
	stop(b->btn_active, light ? 0 : .5, light ? 4. / 3 : .75);
	b->btn_inactive = cairo_pattern_create_linear(0, 0, 0, h);
	stop(b->btn_inactive, light ? .5 : 0, light ? 1 / .95 : .95);
	stop(b->btn_inactive, light ? 0 : .5, light ? 1 / 2.4 : 2.4);
}

// One text surface is enough here; expose gets the pressed look by changing the operator rather
// than from a second rendering.
static void pbtn_render(nelkit_pushbutton* b)
{
	const float s = b->widget->widget_scale;
	b->scale_at_render = s;
	nelkit_render_text_surface(&b->sf_txt, b->text.c_str(), nullptr, b->fg, b->natural_width, b->natural_height,
	                           b->natural_width / 2, b->natural_height / 2, 2 * s);
}

static void pbtn_size_request(nelkit_widget* w, int* width, int* height)
{
	nelkit_pushbutton* b = (nelkit_pushbutton*)w->self;
	*width = (int)(w->widget_scale * b->natural_width);
	*height = (int)(w->widget_scale * b->natural_height);
}

static void pbtn_size_allocate(nelkit_widget* w, int width, int height)
{
	nelkit_pushbutton* b = (nelkit_pushbutton*)w->self;
	allocate_button(w, b, width, height, [b] {
		// Keeps expose away from the gradients while they are destroyed and made again.
		// nelkit_pushbutton_create_patterns takes no lock itself.
		std::lock_guard<std::mutex> g(b->mutex);
		nelkit_pushbutton_create_patterns(b);
	});
}

static bool pbtn_expose(nelkit_widget* w, cairo_t* cr, const nelkit_rect* area)
{
	nelkit_pushbutton* b = (nelkit_pushbutton*)w->self;
	if (!b->mutex.try_lock()) {
		nelkit_queue_tiny_area(w, 0, 0, (float)w->area.width, (float)w->area.height);
		return true;
	}
	const float s = w->widget_scale;
	if (b->scale_at_render != s)
		pbtn_render(b);
	cairo_save(cr);
	cairo_rectangle(cr, area->x, area->y, area->width, area->height);
	cairo_clip(cr);
	cairo_scale(cr, s, s);
	// The same shape as an outlined check button. It is a lambda because stroking consumes the
	// path and the highlight needs it again.
	auto path = [&] {
		cairo_new_sub_path(cr);
		cairo_arc(cr, b->width - 6.5, 7.5, 5, -M_PI / 2, 0);
		cairo_arc(cr, b->width - 6.5, b->height - 6.5, 5, 0, M_PI / 2);
		cairo_arc(cr, 7.5, b->height - 6.5, 5, M_PI / 2, M_PI);
		cairo_arc(cr, 7.5, 7.5, 5, M_PI, 1.5 * M_PI);
		cairo_close_path(cr);
	};
	path();
	// Pressed is tested first, so it decides the look even before sensitivity; an insensitive
	// button gets the plain c_bg.
	if (b->pressed)
		cairo_set_source(cr, b->btn_active);
	else if (b->sensitive)
		cairo_set_source(cr, b->btn_inactive);
	else
		cairo_set_source_rgba(cr, b->c_bg[0], b->c_bg[1], b->c_bg[2], b->c_bg[3]);
	cairo_fill_preserve(cr);
	stroke_outline(cr);
	{
		cairo_save(cr);
		const float sr = b->scale_at_render;
		cairo_scale(cr, 1 / s, 1 / s);
		cairo_translate(cr, std::nearbyint((b->width - b->natural_width) * w->xalign * sr),
		                std::nearbyint((b->height - b->natural_height) * w->yalign * sr));
		cairo_scale(cr, .5, .5);
		// Exclusion sets the text off against the pressed gradient with the same surface as when
		// idle.
		if (b->pressed)
			cairo_set_operator(cr, CAIRO_OPERATOR_EXCLUSION);
		cairo_set_source_surface(cr, b->sf_txt, 0, 0);
		cairo_paint(cr);
		cairo_restore(cr);
	}
	if (b->sensitive && b->prelight) {
		path();
		cairo_set_source_rgba(cr, 1, 1, 1, .1);
		cairo_fill_preserve(cr);
		stroke_outline(cr);
	}
	cairo_restore(cr);
	b->mutex.unlock();
	return true;
}

// Takes any mouse button, since the event is not looked at. The pointer must be over the button.
static nelkit_widget* pbtn_mousedown(nelkit_widget* w, const nelkit_event*)
{
	nelkit_pushbutton* b = (nelkit_pushbutton*)w->self;
	if (b->sensitive && b->prelight) {
		b->pressed = true;
		if (b->down)
			b->down(w, b->down_handle);
		nelkit_queue_draw(w);
	}
	return nullptr;
}

static nelkit_widget* pbtn_mouseup(nelkit_widget* w, const nelkit_event*)
{
	nelkit_pushbutton* b = (nelkit_pushbutton*)w->self;
	if (!b->sensitive)
		return nullptr;
	// Clicked comes before up, and pressed is cleared only after both, so the callbacks still see
	// it set. Leaving clears pressed, so a release after dragging away triggers neither.
	if (b->pressed && b->clicked)
		b->clicked(w, b->clicked_handle);
	if (b->prelight && b->pressed && b->up)
		b->up(w, b->up_handle);
	b->pressed = false;
	nelkit_queue_draw(w);
	return nullptr;
}

static void pbtn_enter(nelkit_widget* w)
{
	nelkit_pushbutton* b = (nelkit_pushbutton*)w->self;
	if (!b->prelight) {
		b->prelight = true;
		nelkit_queue_draw(w);
	}
}

static void pbtn_leave(nelkit_widget* w)
{
	nelkit_pushbutton* b = (nelkit_pushbutton*)w->self;
	// Leaving while pressed ends the press with up but without clicked. Clearing pressed below
	// keeps the later release from sending a second up.
	if (b->prelight && b->pressed && b->up)
		b->up(w, b->up_handle);
	if (b->prelight || b->pressed) {
		b->prelight = b->pressed = false;
		nelkit_queue_draw(w);
	}
}

// Always pads the text by 14, even when it is empty or null: a text 20 wide gives a button of 34.
nelkit_pushbutton* nelkit_pushbutton_new(const char* text)
{
	nelkit_pushbutton* b = new nelkit_pushbutton;
	b->text = text ? text : "";
	int tw = 0, th = 0;
	nelkit_text_extents(b->text.c_str(), nullptr, &tw, &th);
	b->width = b->natural_width = tw + 14;
	b->height = b->natural_height = th + 8;
	b->widget = nelkit_widget_new(b, "pbtn");
	nelkit_widget* w = b->widget;
	w->expose = pbtn_expose;
	w->size_request = pbtn_size_request;
	w->size_allocate = pbtn_size_allocate;
	w->mousedown = pbtn_mousedown;
	w->mouseup = pbtn_mouseup;
	w->enter = pbtn_enter;
	w->leave = pbtn_leave;
	// Comes after the widget and natural size are set, as both are read while rendering.
	pbtn_render(b);
	nelkit_pushbutton_create_patterns(b);
	return b;
}

// Frees what the button owns: its widget, both gradients and the text surface. Null is accepted.
void nelkit_pushbutton_destroy(nelkit_pushbutton* b)
{
	if (!b)
		return;
	nelkit_widget_destroy(b->widget);
	for (cairo_pattern_t* p : {b->btn_active, b->btn_inactive})
		if (p)
			cairo_pattern_destroy(p);
	if (b->sf_txt)
		cairo_surface_destroy(b->sf_txt);
	delete b;
}
