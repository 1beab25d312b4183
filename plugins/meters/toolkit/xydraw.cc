// The xy plot: points drawn as one bar per pixel column over a background.
#include "toolkit/nelkit.h"

#include <cmath>

// Draws a series of points as vertical bars over a picture, or over black when no picture is set.
// nelkit_xydraw_new hooks the size and expose functions into a widget whose self is the plot.
// nelkit_xydraw_set_points copies new data in and queues a redraw, and xydraw_expose turns the
// data into bars after the background and the optional draw callback. The mutex guards the points
// and their count between those two.
static void xydraw_size_request(nelkit_widget* w, int* width, int* height)
{
	nelkit_xydraw* p = (nelkit_xydraw*)w->self;
	*width = (int)p->width;
	*height = (int)p->height;
}

static bool xydraw_expose(nelkit_widget* w, cairo_t* cr, const nelkit_rect* e)
{
	nelkit_xydraw* p = (nelkit_xydraw*)w->self;
	cairo_save(cr);
	cairo_rectangle(cr, e->x, e->y, e->width, e->height);
	cairo_clip(cr);
	if (p->image) {
		cairo_save(cr);
		cairo_scale(cr, p->image_scale, p->image_scale);
		cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
		cairo_set_source_surface(cr, p->image, 0, 0);
		cairo_paint(cr);
		cairo_restore(cr);
	} else {
		cairo_set_source_rgb(cr, 0, 0, 0);
		cairo_rectangle(cr, 0, 0, p->width, p->height);
		cairo_fill(cr);
	}
	if (p->draw_cb)
		p->draw_cb(cr, p->draw_handle);
	// Drawing does not wait for a writer: while the points are locked, the background and the
	// callback's drawing stay, and false is returned without bars.
	if (!p->lock.try_lock()) {
		cairo_restore(cr);
		return false;
	}
	cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
	cairo_set_line_width(cr, p->line_width);
	cairo_set_source_rgba(cr, p->colour[0], p->colour[1], p->colour[2], p->colour[3]);
	const float bottom = p->area_y + p->area_h;
	auto bar = [&](float c, float top) {
		const double x = std::max(c - .5f, 0.f);
		cairo_move_to(cr, x, top + .5);
		cairo_line_to(cr, x, bottom);
		cairo_stroke(cr);
	};
	if (p->count > 0) {
		float col = std::trunc(p->area_x + p->area_w * (p->x_scale * p->xs[0] + p->x_offset));
		float top = bottom;
		bool open = false;
		for (uint32_t i = 0; i < p->count; ++i) {
			const float X = p->area_x + p->area_w * (p->x_scale * p->xs[i] + p->x_offset);
			// Written as a negation so that a NaN X, which fails both comparisons, is skipped too.
			if (!(X >= p->area_x && X <= p->area_x + p->area_w))
				continue;
			float Y = bottom - p->area_h * (p->y_scale * p->ys[i] + p->y_offset);
			Y = std::min(bottom, std::max(p->area_y, std::isfinite(Y) ? Y : bottom));
			const float c = std::nearbyint(X);
			// Neighbouring points that round to the same column share one bar, as high as the
			// highest of them (the smallest Y). A new column first flushes the old bar.
			if (c != col) {
				if (open)
					bar(col, top);
				col = c;
				top = Y;
			} else {
				top = std::min(top, Y);
			}
			open = true;
		}
		if (open)
			bar(col, top);
	}
	p->lock.unlock();
	cairo_restore(cr);
	return true;
}

nelkit_xydraw* nelkit_xydraw_new()
{
	nelkit_xydraw* p = new nelkit_xydraw;
	p->widget = nelkit_widget_new(p, "xydraw");
	p->widget->xalign = p->widget->yalign = 0;
	p->widget->expose = xydraw_expose;
	p->widget->size_request = xydraw_size_request;
	return p;
}

void nelkit_xydraw_set_surface(nelkit_xydraw* p, cairo_surface_t* image, float scale)
{
	p->image = image;
	p->image_scale = scale;
}

void nelkit_xydraw_set_points(nelkit_xydraw* p, uint32_t n, const float* xs, const float* ys)
{
	{
		std::lock_guard<std::mutex> g(p->lock);
		// The storage grows but does not shrink, so count, not the vector size, says how many
		// entries are valid.
		if (p->capacity < n) {
			p->xs.resize(n);
			p->ys.resize(n);
			p->capacity = n;
		}
		std::copy(xs, xs + n, p->xs.begin());
		std::copy(ys, ys + n, p->ys.begin());
		p->count = n;
	}
	nelkit_queue_draw(p->widget);
}

void nelkit_xydraw_destroy(nelkit_xydraw* p)
{
	if (!p)
		return;
	nelkit_widget_destroy(p->widget);
	p->count = 0;
	delete p;
}
