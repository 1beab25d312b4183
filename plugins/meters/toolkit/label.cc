// Text label and separator.
#include "toolkit/nelkit.h"

#include <cmath>

// Draws a text label and a separator line as widgets, each record hooked to its widget through
// self and handler pointers. Label setters and scale changes all end in nelkit_label_set_text,
// which measures the text, renders it to an image surface and sets the widget's area; expose then
// only paints that surface. The label's mutex guards this state and must be held around that call.
// The separator keeps no rendered image and draws itself from its allocated size.
static bool label_expose(nelkit_widget* w, cairo_t* cr, const nelkit_rect* area);
static void label_size_request(nelkit_widget* w, int* width, int* height);

nelkit_label* nelkit_label_new(const char* text)
{
	nelkit_label* l = new nelkit_label;
	l->widget = nelkit_widget_new(l, "label");
	l->widget->expose = label_expose;
	l->widget->size_request = label_size_request;
	// The mutex is not recursive, so code holding it calls nelkit_label_set_text directly; going
	// through nelkit_label_update_text would lock it twice.
	std::lock_guard<std::mutex> g(l->mutex);
	l->text = text ? text : "";
	nelkit_label_set_text(l, l->text.c_str());
	return l;
}

void nelkit_label_set_font(nelkit_label* l, const char* desc)
{
	std::lock_guard<std::mutex> g(l->mutex);
	if (l->font)
		pango_font_description_free(l->font);
	l->font = desc ? pango_font_description_from_string(desc) : nullptr;
	// Zero matches no real scale, so the next render drops the minimum size kept from the old font
	// and the label may shrink.
	l->scale_at_render = 0;
	nelkit_label_set_text(l, l->text.c_str());
}

// Renders the given text without storing it in l->text, which is what a later scale or font change
// renders again.
void nelkit_label_set_text(nelkit_label* l, const char* text)
{
	const float s = l->widget->widget_scale;
	int tw = 0, th = 0;
	nelkit_text_extents(text, l->font, &tw, &th);
	// On a new scale the floor restarts from the unscaled minimums; otherwise it holds the last
	// size.
	if (s != l->scale_at_render) {
		l->min_width_scaled = s * l->min_width;
		l->min_height_scaled = s * l->min_height;
	}
	l->width = std::ceil(s * (tw + 4));
	l->height = std::ceil(s * (th + 4));
	l->scale_at_render = s;
	l->width = std::max(l->width, l->min_width_scaled);
	l->height = std::max(l->height, l->min_height_scaled);
	// The size reached becomes the next floor, so changing text does not make the label jitter. At
	// scale 1 a text 40 wide gives 44; a following one 30 wide still gives 44, not 34.
	l->min_width_scaled = l->width;
	l->min_height_scaled = l->height;
	const float s2 = 2 * s;
	// Sizes and centre are passed in units of s2. At scale 1.5 a text 40 wide gives width 66 and
	// s2 3, so the surface is 132 / 3 = 44 wide with its centre at ceil(67 / 3) = 23.
	nelkit_render_text_surface(&l->surface, text, l->font, l->fg, std::ceil(2 * l->width) / s2,
	                           std::ceil(2 * l->height) / s2, std::ceil((std::ceil(l->width) + 1) / s2),
	                           std::ceil((std::ceil(l->height) + 1) / s2), s2);
	// The label has no size_allocate handler, so its area is set here.
	l->widget->area.width = (int)l->width;
	l->widget->area.height = (int)l->height;
	nelkit_queue_tiny_area(l->widget, 0, 0, l->width, l->height);
}

void nelkit_label_update_text(nelkit_label* l, const char* text)
{
	std::lock_guard<std::mutex> g(l->mutex);
	l->text = text ? text : "";
	nelkit_label_set_text(l, l->text.c_str());
}

static void label_size_request(nelkit_widget* w, int* width, int* height)
{
	nelkit_label* l = (nelkit_label*)w->self;
	if (w->widget_scale != l->scale_at_render) {
		std::lock_guard<std::mutex> g(l->mutex);
		nelkit_label_set_text(l, l->text.c_str());
	}
	*width = (int)l->width;
	*height = (int)l->height;
}

static bool label_expose(nelkit_widget* w, cairo_t* cr, const nelkit_rect* area)
{
	nelkit_label* l = (nelkit_label*)w->self;
	// Drawing never waits for a setter: when the lock is taken, the whole widget is queued again
	// and this pass paints nothing.
	if (!l->mutex.try_lock()) {
		nelkit_queue_tiny_area(w, 0, 0, (float)w->area.width, (float)w->area.height);
		return true;
	}
	if (w->widget_scale != l->scale_at_render)
		nelkit_label_set_text(l, l->text.c_str());
	cairo_save(cr);
	cairo_rectangle(cr, area->x, area->y, area->width, area->height);
	cairo_clip(cr);
	cairo_set_source_rgba(cr, l->bg[0], l->bg[1], l->bg[2], l->bg[3]);
	if (l->rounded) {
		cairo_rectangle(cr, 0, 0, l->width, l->height);
		cairo_fill(cr);
		cairo_set_source_rgb(cr, .24, .24, .24);
		nelkit_rounded_rectangle(cr, .5, .5, l->width - 1, l->height - 1, 5);
		cairo_set_source_rgba(cr, l->bg[0], l->bg[1], l->bg[2], l->bg[3]);
		cairo_fill_preserve(cr);
		cairo_set_line_width(cr, .75);
		cairo_set_source_rgb(cr, 0, 0, 0);
		cairo_stroke(cr);
	} else {
		cairo_rectangle(cr, 0, 0, l->width, l->height);
		cairo_fill(cr);
	}
	if (l->surface) {
		// The surface holds twice the widget's pixels, so it is halved here.
		cairo_scale(cr, .5, .5);
		if (!l->sensitive)
			cairo_set_operator(cr, CAIRO_OPERATOR_EXCLUSION);
		cairo_set_source_surface(cr, l->surface, 0, 0);
		cairo_paint(cr);
	}
	cairo_restore(cr);
	l->mutex.unlock();
	return true;
}

void nelkit_label_destroy(nelkit_label* l)
{
	if (!l)
		return;
	nelkit_widget_destroy(l->widget);
	if (l->surface)
		cairo_surface_destroy(l->surface);
	// A null font stands for the shared default, which must not be freed.
	if (l->font)
		pango_font_description_free(l->font);
	delete l;
}

static bool separator_expose(nelkit_widget* w, cairo_t* cr, const nelkit_rect* area)
{
	nelkit_separator* s = (nelkit_separator*)w->self;
	cairo_save(cr);
	cairo_rectangle(cr, area->x, area->y, area->width, area->height);
	cairo_clip(cr);
	cairo_set_source_rgb(cr, .24, .24, .24);
	cairo_rectangle(cr, 0, 0, s->width, s->height);
	cairo_fill(cr);
	if (s->line_width > 0) {
		cairo_set_source_rgba(cr, .9, .9, .9, .7);
		// A single dash entry makes the strokes and the gaps equally long.
		if (s->dash > 0)
			cairo_set_dash(cr, &s->dash, 1, s->dash_offset);
		cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
		cairo_set_line_width(cr, 1);
		if (s->horizontal) {
			// The half-pixel offset lets a one-pixel line fill one row instead of blurring over
			// two: height 4 gives y = 1.5, covering 1 to 2.
			const double y = std::nearbyint(s->height / 2) - .5;
			cairo_move_to(cr, .5, y);
			cairo_line_to(cr, s->width - .5, y);
		} else {
			const double x = std::nearbyint(s->width / 2) - .5;
			cairo_move_to(cr, x, .5);
			cairo_line_to(cr, x, s->height - .5);
		}
		cairo_stroke(cr);
	}
	cairo_restore(cr);
	return true;
}

static void separator_size_request(nelkit_widget* w, int* width, int* height)
{
	nelkit_separator* s = (nelkit_separator*)w->self;
	*width = (int)s->min_width;
	*height = (int)s->min_height;
}

static void separator_size_allocate(nelkit_widget* w, int width, int height)
{
	nelkit_separator* s = (nelkit_separator*)w->self;
	// Expose draws from the record's size while the toolkit reads the widget's area, so both are
	// set together.
	s->width = width;
	s->height = height;
	w->area.width = width;
	w->area.height = height;
}

nelkit_separator* nelkit_separator_new(bool horizontal)
{
	nelkit_separator* s = new nelkit_separator;
	s->horizontal = horizontal;
	s->widget = nelkit_widget_new(s, horizontal ? "hsep" : "vsep");
	s->widget->expose = separator_expose;
	s->widget->size_request = separator_size_request;
	s->widget->size_allocate = separator_size_allocate;
	return s;
}

void nelkit_separator_destroy(nelkit_separator* s)
{
	if (!s)
		return;
	nelkit_widget_destroy(s->widget);
	delete s;
}
