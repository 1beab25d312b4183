// Surround meter GUI: the levels of 3 to 8 channels as a "flower" inside a
// black disc (one petal per channel, joined by Bezier curves), optional peak
// needles, and the correlation of up to four selectable channel pairs.
// Control ports only: 0 zoom (dB), 1+3i / 2+3i pair channels (0-based),
// 3+3i pair correlation, 15+4k RMS and 16+4k peak of channel k (linear).
#include "surround/surround.h"

#include "common/uri_base.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Shows surround levels and pair correlations from plain float ports. surmeter_port_event stores
// each value in drawing form, levels as square roots and correlations mapped to 0..1, and queues a
// redraw of the widget concerned. The expose functions draw from this state over cached
// backgrounds and gradients, which are rebuilt when a stale flag is set by a change of size or
// zoom. Changes made by the user go out through write_port, which stays silent while updating
// marks a value that came from the host. No lock guards the state, so the callbacks must not run
// at the same time.
struct SurMeterUi {
	LV2UI_Write_Function write = nullptr;
	LV2UI_Controller controller = nullptr;
	nelkit_widget *box = nullptr, *table = nullptr;
	bool updating = false;
	bool fonts_made = false;
	PangoFontDescription *font_caption = nullptr, *font_value = nullptr, *font_label = nullptr;
	float text_colour[4] = {.9f, .9f, .9f, 1};
	float back_colour[4] = {.24f, .24f, .24f, 1};
	nelkit_widget* darea = nullptr;
	uint32_t width = 400, height = 400;
	cairo_surface_t* background = nullptr;
	// Serves twice: for the dB rings while the background is built, and afterwards, without zoom,
	// for the peak needles.
	cairo_pattern_t* ring_gradient = nullptr;
	cairo_pattern_t* shape_gradient = nullptr;
	bool background_stale = true, shape_gradient_stale = true;
	nelkit_widget* corr_meters[4] = {nullptr};
	uint32_t corr_width = 80, corr_height = 28;
	// One picture shared by all the pair meters, which therefore need to have the same size.
	cairo_surface_t* corr_background = nullptr;
	bool corr_background_stale = true;
	nelkit_label *pair_label = nullptr, *chn_labels[2] = {nullptr, nullptr};
	nelkit_select *selectors_a[4] = {nullptr}, *selectors_b[4] = {nullptr};
	// Square roots of the linear levels, which makes them fractions of the disc radius before
	// zoom.
	float peak[8] = {0}, rms[8] = {0};
	// Mapped from -1..1 to 0..1, so .5 stands for no correlation.
	float correlation[4] = {.5f, .5f, .5f, .5f};
	nelkit_checkbutton* peak_button = nullptr;
	cairo_surface_t* zoom_image = nullptr;
	nelkit_dial* zoom_dial = nullptr;
	// A factor on the radius, the square root of the linear gain; see surmeter_zoom_changed.
	float zoom = 1;
	nelkit_dial *shape_dial = nullptr, *bulb_dial = nullptr;
	cairo_surface_t *shape_image = nullptr, *bulb_image = nullptr;
	uint8_t channel_count = 0, pair_count = 0;
};

void write_port(SurMeterUi* ui, uint32_t port, float v)
{
	// Format 0 marks a plain float in the LV2 UI protocol. While updating is set the write is
	// dropped, so host values do not echo.
	if (!ui->updating && ui->write)
		ui->write(ui->controller, port, sizeof(float), 0, &v);
}

// Radial gradient of the level colours; `scale` is where 0 dB lies.
cairo_pattern_t* level_gradient(double radius, float scale, double alpha)
{
	// Centred on the origin, so the caller must move the origin to the disc centre before using it
	// as a source. The caller also owns the pattern.
	cairo_pattern_t* p = cairo_pattern_create_radial(0, 0, 0, 0, 0, radius);
	auto stop = [&](double offset, double r, double g, double b) {
		cairo_pattern_add_color_stop_rgba(p, std::min(1.0, offset), r, g, b, alpha);
	};
	// e is dB / 20 and the root matches the stored levels: -.475 is -9.5 dB, a linear level of
	// .335, and lies at .579 of the radius at scale 1. Stops that zoom pushes past the rim are
	// held at 1.
	auto at = [scale](float e) { return (double)(scale * std::sqrt(std::pow(10.f, e))); };
	stop(0, .05, .05, .05);
	stop(at(-1.225f), 0, 0, .8);
	stop(at(-1.175f), 0, .5, .4);
	stop(at(-0.475f), 0, .6, 0);
	stop(at(-0.425f), 0, .8, 0);
	stop(at(-0.315f), .1, .9, .1);
	stop(at(-0.285f), .6, .9, 0);
	stop(at(-0.16f), .75, .75, 0);
	stop(at(-0.14f), .8, .4, .1);
	stop(at(-0.075f), .9, 0, 0);
	stop(at(-0.025f), 1, .1, 0);
	stop(scale, 1, .1, 0);
	return p;
}

// The disc's radius and centre in pixels, and the scale for marks and text, which is 1 at a size
// of 400.
struct Geometry {
	double r, cx, cy, s;
};

Geometry geometry(const SurMeterUi* ui)
{
	const double W = ui->width, H = ui->height, m = std::min(W, H);
	// At 400 x 400 this gives a radius of 180.5, a centre of 200.5 / 200.5 and a scale of 1. The
	// shorter side decides, so the disc fits any shape of area.
	return {std::rint(.45 * m) + .5, std::rint(.5 * W) + .5, std::rint(.5 * H) + .5, .0025 * m};
}

// Unit point of channel k's spoke (clockwise from straight up).
void spoke(const SurMeterUi* ui, double r, int k, double* x, double* y)
{
	// y counts upwards here, unlike in cairo, so callers negate it. With 4 channels, k = 1 gives a
	// quarter turn and points right.
	const float a = (float)(2 * k) * (float)M_PI / (float)ui->channel_count;
	*x = r * std::sin(a);
	*y = r * std::cos(a);
}

// Draws all that does not depend on the levels. It also leaves ring_gradient ready for the
// needles, so surmeter_expose has to call it before drawing them.
void rebuild_background(SurMeterUi* ui)
{
	const Geometry g = geometry(ui);
	if (ui->background)
		cairo_surface_destroy(ui->background);
	ui->background = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, (int)ui->width, (int)ui->height);
	cairo_t* cr = cairo_create(ui->background);
	const float* bg = ui->back_colour;
	cairo_set_source_rgba(cr, bg[0], bg[1], bg[2], bg[3]);
	cairo_paint(cr);
	cairo_set_line_width(cr, 1);
	cairo_arc(cr, g.cx, g.cy, g.r, 0, 2 * M_PI);
	cairo_set_source_rgba(cr, 0, 0, 0, 1);
	cairo_fill_preserve(cr);
	cairo_set_source_rgba(cr, .9, .9, .9, 1);
	cairo_stroke(cr);
	cairo_translate(cr, g.cx, g.cy);

	PangoFontDescription* mark = pango_font_description_from_string("Mono 32px");
	const float watermark[4] = {.2f, .2f, .2f, 1};
	nelkit_draw_text_aligned(cr, "beta-version", mark, 2, watermark, 0, 0, -.23);
	pango_font_description_free(mark);

	char t[16];
	for (int k = 0; k < ui->channel_count; ++k) {
		cairo_save(cr);
		// Turns the axes so that this channel's spoke points straight up, then moves the origin to
		// the rim; the marker code is the same for each channel.
		cairo_rotate(cr, 2 * M_PI * k / ui->channel_count);
		cairo_translate(cr, 0, -g.r);
		cairo_scale(cr, g.s, g.s);
		cairo_save(cr);
		cairo_rotate(cr, -M_PI / 2);
		cairo_scale(cr, 1.5, 1.5);
		cairo_move_to(cr, 2, -.5);
		// Relative steps of a symmetric marker: 15 units wide at the rim, narrowing to a stem 5
		// wide. Scaled by 1.5, it reaches from 3 to 18 units outside the disc.
		const double steps[7][2] = {{0, -7}, {5, 5}, {5, 0}, {0, 5}, {-5, 0}, {-5, 5}, {0, -7}};
		for (const auto& st : steps)
			cairo_rel_line_to(cr, st[0], st[1]);
		cairo_close_path(cr);
		cairo_set_source_rgba(cr, .6, .6, .6, 1);
		cairo_fill(cr);
		// Drops the quarter turn and the extra scale, so the number stands upright along the
		// spoke. It is drawn in the background colour on top of the marker.
		cairo_restore(cr);
		snprintf(t, sizeof t, "%d", k + 1);
		nelkit_draw_text_aligned(cr, t, ui->font_label, 2, ui->back_colour, 0, -10, 0);
		cairo_restore(cr);
	}

	// Dotted level rings with their dB, where they fall inside the disc.
	const double dash[] = {1.5, 3.5};
	cairo_set_dash(cr, dash, 2, 2);
	cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
	if (ui->ring_gradient)
		cairo_pattern_destroy(ui->ring_gradient);
	// Uses the zoomed scale, so that each ring gets the colour of the level it marks.
	ui->ring_gradient = level_gradient(g.r, ui->zoom * .99f, 1.0);
	cairo_set_line_width(cr, 1.5);
	cairo_arc(cr, 0, 0, g.r, 0, 2 * M_PI);
	cairo_clip(cr);
	for (int d : {0, -3, -6, -9, -13, -18, -24, -36, -48}) {
		// The same mapping as for the levels. At zoom 1, -6 dB gives .708 of the radius; 0 dB
		// gives 1 and is left out, as are -36 and -48 dB, which fall under .2.
		const float f = ui->zoom * std::sqrt(std::pow(10.f, (float)d / 20.f));
		if (!(f > .2f && f < .95f))
			continue;
		cairo_arc(cr, 0, 0, g.r * f + .5, 0, 2 * M_PI);
		cairo_set_source(cr, ui->ring_gradient);
		cairo_stroke(cr);
		cairo_save(cr);
		cairo_rotate(cr, M_PI / 3);
		cairo_scale(cr, g.s, g.s);
		snprintf(t, sizeof t, "%d", d);
		// The axes are scaled by g.s here, so the pixel radius is divided by it. The half turn of
		// the text undoes part of its place in the lower left of the disc.
		nelkit_draw_text_aligned(cr, t, ui->font_label, -2, ui->text_colour, 0, g.r * f / g.s + .5, M_PI);
		cairo_restore(cr);
	}
	cairo_destroy(cr);
	cairo_pattern_destroy(ui->ring_gradient);
	// The needles ignore zoom, so their colours need 0 dB at the rim again.
	ui->ring_gradient = level_gradient(g.r, 1.f, .8);
	ui->background_stale = false;
}

bool surmeter_expose(nelkit_widget* w, cairo_t* cr, const nelkit_rect* area)
{
	SurMeterUi* ui = (SurMeterUi*)w->self;
	// Has to come first, as it also creates the ring gradient used for the needles.
	if (ui->background_stale || !ui->background)
		rebuild_background(ui);
	const Geometry g = geometry(ui);
	if (ui->shape_gradient_stale || !ui->shape_gradient) {
		if (ui->shape_gradient)
			cairo_pattern_destroy(ui->shape_gradient);
		// The scale follows zoom like the shape itself, so a level keeps its colour however far
		// out it is drawn.
		ui->shape_gradient = level_gradient(g.r, ui->zoom, .6);
		ui->shape_gradient_stale = false;
	}
	cairo_save(cr);
	cairo_rectangle(cr, 0, 0, ui->width, ui->height);
	cairo_clip(cr);
	cairo_rectangle(cr, area->x, area->y, area->width, area->height);
	cairo_clip(cr);
	// Copies the background outright instead of blending it with what is on the surface.
	cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
	cairo_set_source_surface(cr, ui->background, 0, 0);
	cairo_paint(cr);
	cairo_set_line_width(cr, 1);
	cairo_arc(cr, g.cx, g.cy, g.r, 0, 2 * M_PI);
	// Levels or zoom above 0 dB can push the shape past the rim; the clip cuts it off there.
	cairo_clip(cr);
	cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
	cairo_translate(cr, g.cx, g.cy);

	// Level shape: one petal per channel out to its RMS, curved over to the
	// next channel's. Shape turns the tangents away from the spokes, Bulb
	// sets how far the control points reach.
	const int n = ui->channel_count;
	// a is the angle between a spoke and its control point. Dividing by cos(a) puts that point
	// level with the petal's tip when Bulb is 1, so the curve leaves the tip at a right angle to
	// the spoke. With 4 channels and Shape 2, a = .5 and kb = 1.14.
	const double a = ui->shape_dial->cur / n, kb = ui->bulb_dial->cur / std::cos(a);
	for (int j = 0; j < n; ++j) {
		// The last channel joins back to the first, which closes the flower.
		const int o = (j + 1) % n;
		const double lj = ui->zoom * ui->rms[j], lo = ui->zoom * ui->rms[o];
		const double t1 = 2 * M_PI * j / n + a, t2 = 2 * M_PI * o / n - a;
		double xj, yj, xo, yo;
		spoke(ui, g.r, j, &xj, &yj);
		spoke(ui, g.r, o, &xo, &yo);
		cairo_move_to(cr, 0, 0);
		cairo_line_to(cr, lj * xj, -lj * yj);
		cairo_curve_to(cr, lj * g.r * kb * std::sin(t1), -lj * g.r * kb * std::cos(t1), lo * g.r * kb * std::sin(t2),
		               -lo * g.r * kb * std::cos(t2), lo * xo, -lo * yo);
		// All petals collect in one path, so the translucent fill below covers any overlap once
		// only.
		cairo_close_path(cr);
	}
	cairo_set_source_rgba(cr, .6, .6, .6, .8);
	cairo_stroke_preserve(cr);
	cairo_set_source(cr, ui->shape_gradient);
	cairo_fill(cr);

	if (ui->peak_button->active) {
		cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
		// Shortens the needle by half its width, so the round cap ends at the rim: at radius 180.5
		// the width is 5 and gg = 178 / 180.5.
		const double lw = std::ceil(.025 * g.r), gg = (g.r - .5 * lw) / g.r;
		for (int k = 0; k < n; ++k) {
			// Peaks over full scale stop at the rim.
			const double p = std::min(ui->peak[k], 1.f);
			double x, y;
			spoke(ui, g.r, k, &x, &y);
			cairo_move_to(cr, 0, 0);
			cairo_line_to(cr, p * gg * x, -p * gg * y);
			cairo_set_line_width(cr, lw);
			cairo_set_source_rgba(cr, .1, .1, .1, .8);
			cairo_stroke_preserve(cr);
			// Two pixels narrower than the dark stroke beneath, which leaves a border of one pixel
			// on each side.
			cairo_set_line_width(cr, lw - 2);
			cairo_set_source(cr, ui->ring_gradient);
			cairo_stroke(cr);
		}
	}
	cairo_restore(cr);
	return true;
}

void surmeter_size_request(nelkit_widget* w, int* width, int* height)
{
	*width = (int)(400 * w->widget_scale);
	*height = (int)(400 * w->widget_scale);
}

void surmeter_size_allocate(nelkit_widget* w, int width, int height)
{
	SurMeterUi* ui = (SurMeterUi*)w->self;
	// At least 1, so that the background surface has a pixel even when the allocation is empty.
	ui->width = (uint32_t)std::max(1, width);
	ui->height = (uint32_t)std::max(1, height);
	w->area.width = width;
	w->area.height = height;
	// Radius and centre come from the size, so both the background picture and the gradient have
	// to be made anew.
	ui->background_stale = ui->shape_gradient_stale = true;
	nelkit_queue_draw(w);
}

// A rounded box through four quarter arcs of radius rr whose centres lie rr
// (plus `inset`) inside the corners.
void corr_outline(cairo_t* cr, double W, double H, double c, double rr)
{
	// c is the distance of the arc centres from the edges, so the box sits c - rr inside the
	// widget.
	cairo_new_path(cr);
	cairo_arc(cr, W - c, c, rr, -M_PI / 2, 0);
	cairo_arc(cr, W - c, H - c, rr, 0, M_PI / 2);
	cairo_arc(cr, c, H - c, rr, M_PI / 2, M_PI);
	cairo_arc(cr, c, c, rr, M_PI, 1.5 * M_PI);
	cairo_close_path(cr);
}

void rebuild_corr_background(SurMeterUi* ui)
{
	const double W = ui->corr_width, H = ui->corr_height;
	if (ui->corr_background)
		cairo_surface_destroy(ui->corr_background);
	ui->corr_background = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, (int)W, (int)H);
	cairo_t* cr = cairo_create(ui->corr_background);
	const float* bg = ui->back_colour;
	cairo_set_source_rgba(cr, bg[0], bg[1], bg[2], bg[3]);
	cairo_paint(cr);
	// 9 - 5 puts the box 4 pixels in. surmeter_corr_expose clips with 10 and 6, the same box with
	// rounder corners.
	corr_outline(cr, W, H, 9, 5);
	cairo_set_source_rgba(cr, .6, .6, .6, 1);
	cairo_stroke_preserve(cr);
	cairo_set_source_rgba(cr, .3, .3, .3, 1);
	cairo_fill_preserve(cr);
	cairo_clip(cr);
	cairo_set_source_rgba(cr, .6, .6, .6, 1);
	cairo_set_line_width(cr, 1);
	const double dash[] = {1, 2};
	cairo_set_dash(cr, dash, 2, 2);
	for (double f : {.1, .2, .3, .4, .6, .7, .8, .9}) {
		// The scale of the bar in surmeter_corr_expose, from 10.5 to W - 9.5: at a width of 80, .1
		// lies at 16.5. The middle has no line because the 0 stands there.
		const double x = std::rint(f * W - 20 * f) + 10.5;
		cairo_move_to(cr, x, 5);
		cairo_line_to(cr, x, H - 5);
		cairo_stroke(cr);
	}
	// Falls back to 1 because the coordinates below are divided by it. The text grows with the
	// scale while its position stays in pixels.
	const double sc = ui->box->widget_scale > 0 ? ui->box->widget_scale : 1;
	cairo_scale(cr, sc, sc);
	nelkit_draw_text_aligned(cr, "-1", ui->font_label, 3, ui->text_colour, 8 / sc, H / 2 / sc, 0);
	nelkit_draw_text_aligned(cr, "0", ui->font_label, 2, ui->text_colour, std::rint(W / 2 / sc), H / 2 / sc, 0);
	nelkit_draw_text_aligned(cr, "+1", ui->font_label, 1, ui->text_colour, (W - 8) / sc, H / 2 / sc, 0);
	cairo_destroy(cr);
	ui->corr_background_stale = false;
}

bool surmeter_corr_expose(nelkit_widget* w, cairo_t* cr, const nelkit_rect* area)
{
	SurMeterUi* ui = (SurMeterUi*)w->self;
	if (ui->corr_background_stale || !ui->corr_background)
		rebuild_corr_background(ui);
	const double W = w->area.width, H = w->area.height;
	cairo_save(cr);
	cairo_rectangle(cr, area->x, area->y, area->width, area->height);
	cairo_clip(cr);
	cairo_set_source_surface(cr, ui->corr_background, 0, 0);
	cairo_paint(cr);
	corr_outline(cr, W, H, 10, 6);
	cairo_clip(cr);
	int i = 0;
	// The meters share one callback, so the pair is found by looking up the widget. If it is not
	// found, just the background is drawn.
	while (i < ui->pair_count && ui->corr_meters[i] != w)
		++i;
	if (i < ui->pair_count) {
		const float c = ui->correlation[i];
		cairo_set_line_width(cr, 13);
		cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
		// At a width of 80, a correlation of 0 is stored as .5 and gives x = 40.5. The colour
		// limits .35 and .65 are correlations of -.3 and +.3.
		const double x = (W - 20) * c + 10.5;
		cairo_move_to(cr, x, 9);
		cairo_line_to(cr, x, H - 9);
		if (c < .35f)
			cairo_set_source_rgba(cr, .8, .1, .1, .7);
		else if (c < .65f)
			cairo_set_source_rgba(cr, .75, .75, 0, .7);
		else
			cairo_set_source_rgba(cr, .1, .8, .1, .7);
		cairo_stroke(cr);
	}
	cairo_restore(cr);
	return true;
}

void surmeter_corr_size_request(nelkit_widget* w, int* width, int* height)
{
	*width = (int)(80 * w->widget_scale);
	*height = (int)(28 * w->widget_scale);
}

void surmeter_corr_size_allocate(nelkit_widget* w, int width, int height)
{
	SurMeterUi* ui = (SurMeterUi*)w->self;
	ui->corr_width = (uint32_t)std::max(1, width);
	ui->corr_height = (uint32_t)std::max(1, height);
	ui->corr_background_stale = true;
	w->area.width = width;
	w->area.height = height;
	nelkit_queue_draw(w);
}

// A 65 x 42 dial picture drawn at twice the size: dots around the dial and
// the caption under it.
cairo_surface_t* dial_picture(SurMeterUi* ui, const std::vector<std::pair<double, double>>& dots, const char* caption)
{
	// Needs font_caption to be loaded. The caller owns the surface, and surround_dial shows it at
	// half scale.
	cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 130, 84);
	cairo_t* cr = cairo_create(s);
	cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
	// Transparent black under the SOURCE operator clears the whole picture.
	cairo_set_source_rgba(cr, 0, 0, 0, 0);
	cairo_paint(cr);
	cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
	cairo_scale(cr, 2, 2);
	cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
	cairo_set_line_width(cr, 2.5);
	cairo_set_source_rgba(cr, .8, .8, .8, 1);
	for (const auto& d : dots) {
		// A subpath without length, drawn with round caps, comes out as a dot as wide as the line.
		cairo_move_to(cr, d.first, d.second);
		cairo_close_path(cr);
		cairo_stroke(cr);
	}
	const float c[4] = {.8f, .8f, .8f, 1};
	nelkit_draw_text_aligned(cr, caption, ui->font_caption, 5, c, 32.5, 42, 0);
	cairo_destroy(cr);
	return s;
}

void surmeter_zoom_annotation(nelkit_dial* d, cairo_t* cr, void* h)
{
	SurMeterUi* ui = (SurMeterUi*)h;
	char t[16];
	snprintf(t, sizeof t, "%+5.1fdB", d->cur);
	int tw = 0, th = 0;
	// The size is measured first, so that the dark box fits the text, including its sign.
	nelkit_text_extents(t, ui->font_value, &tw, &th);
	cairo_save(cr);
	cairo_translate(cr, d->w / 2, d->h - 3);
	cairo_translate(cr, -tw / 2.0, -th);
	cairo_new_path(cr);
	cairo_arc(cr, tw - 1, 2, 3, -M_PI / 2, 0);
	cairo_arc(cr, tw - 1, th - 3, 3, 0, M_PI / 2);
	cairo_arc(cr, 2, th - 3, 3, M_PI / 2, M_PI);
	cairo_arc(cr, 2, 2, 3, M_PI, 1.5 * M_PI);
	cairo_close_path(cr);
	cairo_set_source_rgba(cr, 0, 0, 0, .5);
	cairo_fill(cr);
	const float white[4] = {1, 1, 1, 1};
	nelkit_draw_text_aligned(cr, t, ui->font_value, 9, white, 0, 0, 0);
	cairo_restore(cr);
	// Leaves no path behind for the dial's own drawing to pick up.
	cairo_new_path(cr);
}

bool surmeter_zoom_changed(nelkit_widget*, void* h)
{
	SurMeterUi* ui = (SurMeterUi*)h;
	// Levels are drawn as square roots, so the gain is rooted as well: +6 dB is a factor of 2 in
	// level and 1.41 in radius.
	ui->zoom = std::sqrt(std::pow(10.f, ui->zoom_dial->cur * .05f));
	ui->background_stale = ui->shape_gradient_stale = true;
	nelkit_queue_draw(ui->darea);
	// Dropped when the host set the dial, while the redraw above still takes place.
	write_port(ui, 0, ui->zoom_dial->cur);
	return true;
}

bool surmeter_channel_selected(nelkit_widget* w, void* h)
{
	SurMeterUi* ui = (SurMeterUi*)h;
	if (ui->updating)
		return true;
	// Finds the selector by its widget. Pair i has its channels on ports 1 + 3i and 2 + 3i, so the
	// second pair writes to 4 or 5.
	for (int i = 0; i < ui->pair_count; ++i) {
		if (ui->selectors_a[i]->widget == w)
			write_port(ui, 1 + 3 * i, nelkit_select_get_value(ui->selectors_a[i]));
		else if (ui->selectors_b[i]->widget == w)
			write_port(ui, 2 + 3 * i, nelkit_select_get_value(ui->selectors_b[i]));
	}
	return true;
}

// Shape, Bulb and Peak change the drawing alone and have no port, so nothing is written.
bool surmeter_redraw(nelkit_widget*, void* h)
{
	nelkit_queue_draw(((SurMeterUi*)h)->darea);
	return true;
}

void surmeter_port_event(void* p, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
	SurMeterUi* ui = (SurMeterUi*)p;
	if (format != 0 || size < sizeof(float) || !buffer)
		return;
	const float v = *(const float*)buffer;
	// Drops NaN and infinity before they can reach the drawing coordinates or a widget.
	if (!std::isfinite(v))
		return;
	if (port == 0) {
		ui->updating = true;
		nelkit_dial_set_value(ui->zoom_dial, v);
		ui->updating = false;
	} else if (port <= 12) {
		// Port 8 gives i = 7 / 3 = 2 and remainder 1, the second channel of the third pair. The 3
		// channel version has three pairs and ignores ports 10 to 12.
		const int i = (int)(port - 1) / 3;
		if (i >= ui->pair_count)
			return;
		switch ((port - 1) % 3) {
		case 0:
			ui->updating = true;
			nelkit_select_set_value(ui->selectors_a[i], std::rint(v));
			ui->updating = false;
			break;
		case 1:
			ui->updating = true;
			nelkit_select_set_value(ui->selectors_b[i], std::rint(v));
			ui->updating = false;
			break;
		default:
			// Limited to -1..1 first, so the bar stays within its box.
			ui->correlation[i] = .5f * std::min(1.f, std::max(-1.f, v)) + .5f;
			nelkit_queue_draw(ui->corr_meters[i]);
			break;
		}
	} else if (port <= (uint32_t)(4 * ui->channel_count + 12)) {
		// With 3 channels the last port is 24: 11 / 4 = 2 and remainder 3, the peak of the third
		// channel. Ports 13 and 14 leave remainders 0 and 1 and are ignored, as are the same two
		// of each later channel.
		const int k = (int)(port - 13) / 4;
		switch ((port - 13) % 4) {
		// An RMS of .25 is stored as .5 and reaches halfway to the rim. Negative input counts as
		// 0, which keeps the root defined.
		case 2: ui->rms[k] = std::sqrt(std::max(0.f, v)); break;
		case 3: ui->peak[k] = std::sqrt(std::max(0.f, v)); break;
		default: return;
		}
		nelkit_queue_draw(ui->darea);
	}
}

// Sets the value before the caller adds a callback. The image still belongs to the UI, and
// surmeter_cleanup destroys it after the dial.
nelkit_dial* surround_dial(SurMeterUi* ui, float min, float max, float step, float value, cairo_surface_t* image)
{
	nelkit_dial* d = nelkit_dial_new_with_size(min, max, step, 65, 42, 32.5f, 16.5f, 10);
	nelkit_dial_set_default(d, value);
	nelkit_dial_set_value(d, value);
	nelkit_dial_set_surface(d, image, .5f);
	d->value_handle = ui;
	return d;
}

void* surmeter_instantiate(nelkit_gui*, LV2UI_Write_Function write, LV2UI_Controller controller, nelkit_widget** root,
                           const LV2_Feature* const*, const char* plugin_uri)
{
	*root = nullptr;
	int n = 0;
	// The channel count comes from the plugin URI, which must end in surround3 to surround8. For
	// another URI, or none, no UI is made.
	for (int c = 3; c <= 8 && plugin_uri; ++c) {
		char uri[256];
		snprintf(uri, sizeof uri, "%ssurround%d", METERS_URI, c);
		if (!strcmp(plugin_uri, uri))
			n = c;
	}
	if (!n)
		return nullptr;
	SurMeterUi* ui = new SurMeterUi;
	ui->write = write;
	ui->controller = controller;
	ui->channel_count = (uint8_t)n;
	ui->pair_count = (uint8_t)(n == 3 ? 3 : 4);

	ui->box = nelkit_vbox_new(false, 2);
	strcpy(ui->box->name, "surmeter");
	ui->box->mousedown = nelkit_scaling_overlay_mousedown;
	ui->table = nelkit_table_new(7, 3);
	strcpy(ui->table->name, "surlayout");

	// Loaded before the dial pictures, which draw their captions with these fonts.
	ui->font_caption = pango_font_description_from_string("Mono 9px");
	ui->font_value = pango_font_description_from_string("Mono 10px");
	ui->font_label = pango_font_description_from_string("Sans 10px");
	ui->fonts_made = true;

	// Seven dots, one for every 3 dB of the dial's range from -3 to 15.
	ui->zoom_image = dial_picture(ui, {{23.5, 25.5}, {19.5, 16.5}, {23.5, 7.5}, {32.5, 3.5}, {41.5, 7.5}, {45.5, 16.5}, {41.5, 25.5}},
	                              "RMS Zoom");
	// The angle at which the Shape dial points for its default of 2, on a sweep of 270 degrees
	// starting at -135. With 4 channels it is .15 pi, or 27 degrees; the middle dot marks it.
	const double t = 2.25 * M_PI / (.5 * n + .5) - .75 * M_PI;
	ui->shape_image = dial_picture(
	    ui, {{23.5, 25.5}, {std::rint(33 + 13 * std::sin(t)) - .5, std::rint(17 - 13 * std::cos(t)) - .5}, {41.5, 25.5}}, "Shape");
	ui->bulb_image = dial_picture(ui, {{23.5, 25.5}, {43.5, 9.5}, {41.5, 25.5}}, "Bulb");

	ui->darea = nelkit_widget_new(ui, "surmeter (m0)");
	ui->darea->expose = surmeter_expose;
	ui->darea->size_request = surmeter_size_request;
	ui->darea->size_allocate = surmeter_size_allocate;
	nelkit_table_attach_full(ui->table, ui->darea, 0, 5, 0, 1, 0, 0, 3, 3);

	ui->peak_button = nelkit_checkbutton_new("Peak", -1, false);
	nelkit_table_attach_full(ui->table, ui->peak_button->widget, 3, 4, 1, 2, 0, 0, 0, 0);

	ui->zoom_dial = surround_dial(ui, -3, 15, .1f, 0, ui->zoom_image);
	nelkit_dial_set_detent_default(ui->zoom_dial);
	ui->zoom_dial->scroll_mult = 2;
	ui->zoom_dial->annotation_cb = surmeter_zoom_annotation;
	ui->zoom_dial->annotation_handle = ui;
	// The upper end grows with n, which holds the angle cur / n in surmeter_expose at .83 or less,
	// well short of a right angle, where cos would reach 0.
	ui->shape_dial = surround_dial(ui, .5f, n * .5f + 1, .05f, 2, ui->shape_image);
	ui->bulb_dial = surround_dial(ui, .5f, 1.2f, .05f, 1, ui->bulb_image);
	nelkit_table_attach_full(ui->table, ui->zoom_dial->widget, 4, 5, 1, 2, 0, 8, 0, 0);
	nelkit_table_attach_full(ui->table, ui->shape_dial->widget, 0, 1, 1, 2, 0, 8, 0, 0);
	nelkit_table_attach_full(ui->table, ui->bulb_dial->widget, 1, 2, 1, 2, 0, 8, 0, 0);

	ui->chn_labels[0] = nelkit_label_new("Chn");
	ui->pair_label = nelkit_label_new("Stereo Pair Correlation");
	ui->chn_labels[1] = nelkit_label_new("Chn");
	nelkit_table_attach_full(ui->table, ui->chn_labels[0]->widget, 0, 1, 2, 3, 0, 0, 0, 0);
	nelkit_table_attach_full(ui->table, ui->pair_label->widget, 2, 3, 2, 3, 0, 0, 3, 0);
	nelkit_table_attach_full(ui->table, ui->chn_labels[1]->widget, 4, 5, 2, 3, 0, 0, 0, 0);

	char text[16];
	for (int i = 0; i < ui->pair_count; ++i) {
		ui->selectors_a[i] = nelkit_select_new();
		ui->selectors_b[i] = nelkit_select_new();
		for (int k = 0; k < n; ++k) {
			// The item's value is the 0-based channel that the port carries, and its text is the
			// 1-based number.
			snprintf(text, sizeof text, "%d", k + 1);
			nelkit_select_add_item(ui->selectors_a[i], (float)k, text);
			nelkit_select_add_item(ui->selectors_b[i], (float)k, text);
		}
		// Pairs start as channels 1/2, 3/4, 5/6, 7/8, wrapping around n.
		nelkit_select_set_value(ui->selectors_a[i], (float)((2 * i) % n));
		// With 3 channels this makes the pairs 1/2, 3/1 and 2/3, so each pairing shows once.
		nelkit_select_set_value(ui->selectors_b[i], (float)((2 * i + 1) % n));
		ui->corr_meters[i] = nelkit_widget_new(ui, "surcorr");
		ui->corr_meters[i]->expose = surmeter_corr_expose;
		ui->corr_meters[i]->size_request = surmeter_corr_size_request;
		ui->corr_meters[i]->size_allocate = surmeter_corr_size_allocate;
		// Rows 0 to 2 hold the display, the dials and the headings.
		const unsigned row = 3 + (unsigned)i;
		nelkit_table_attach_full(ui->table, ui->selectors_a[i]->widget, 0, 1, row, row + 1, 12, 0, 0, 0);
		nelkit_table_attach_full(ui->table, ui->corr_meters[i], 1, 4, row, row + 1, 0, 2, 3, 3);
		nelkit_table_attach_full(ui->table, ui->selectors_b[i]->widget, 4, 5, row, row + 1, 12, 0, 0, 0);
		for (nelkit_select* s : {ui->selectors_a[i], ui->selectors_b[i]}) {
			s->value_cb = surmeter_channel_selected;
			s->value_handle = ui;
		}
	}

	// Callbacks after the initial values, so that nothing is written.
	ui->zoom_dial->value_cb = surmeter_zoom_changed;
	ui->shape_dial->value_cb = surmeter_redraw;
	ui->bulb_dial->value_cb = surmeter_redraw;
	ui->peak_button->toggled = surmeter_redraw;
	ui->peak_button->toggled_handle = ui;

	nelkit_box_pack(ui->box, ui->table, true, true);
	ui->updating = false;
	*root = ui->box;
	return ui;
}

void surmeter_cleanup(void* p)
{
	SurMeterUi* ui = (SurMeterUi*)p;
	if (ui->fonts_made) {
		pango_font_description_free(ui->font_caption);
		pango_font_description_free(ui->font_value);
		pango_font_description_free(ui->font_label);
	}
	for (int i = 0; i < ui->pair_count; ++i) {
		nelkit_select_destroy(ui->selectors_a[i]);
		nelkit_select_destroy(ui->selectors_b[i]);
		nelkit_widget_destroy(ui->corr_meters[i]);
	}
	nelkit_label_destroy(ui->pair_label);
	nelkit_label_destroy(ui->chn_labels[0]);
	nelkit_label_destroy(ui->chn_labels[1]);
	nelkit_checkbutton_destroy(ui->peak_button);
	nelkit_dial_destroy(ui->zoom_dial);
	nelkit_dial_destroy(ui->shape_dial);
	nelkit_dial_destroy(ui->bulb_dial);
	// The two backgrounds stay null until their first expose, as do the gradients below, so a UI
	// that was never shown has none to free.
	for (cairo_surface_t* s : {ui->zoom_image, ui->shape_image, ui->bulb_image, ui->background, ui->corr_background})
		if (s)
			cairo_surface_destroy(s);
	for (cairo_pattern_t* g : {ui->ring_gradient, ui->shape_gradient})
		if (g)
			cairo_pattern_destroy(g);
	// The drawing area goes before the table that holds it, and the table before the outer box.
	nelkit_widget_destroy(ui->darea);
	nelkit_container_destroy(ui->table);
	nelkit_container_destroy(ui->box);
	delete ui;
}

} // namespace

void surround_test_state(void* p, SurroundTestState* out)
{
	const SurMeterUi* ui = (const SurMeterUi*)p;
	out->channels = ui->channel_count;
	out->pairs = ui->pair_count;
	for (int i = 0; i < 4; ++i) {
		// Pairs this version does not have read -1, and their selectors, which are null, are left
		// alone.
		out->pair_a[i] = i < ui->pair_count ? (int)nelkit_select_get_value(ui->selectors_a[i]) : -1;
		out->pair_b[i] = i < ui->pair_count ? (int)nelkit_select_get_value(ui->selectors_b[i]) : -1;
		out->correlation[i] = ui->correlation[i];
	}
	for (int k = 0; k < 8; ++k) {
		// Levels are given as stored, so a port value of .25 reads .5. Channels the version lacks
		// stay 0.
		out->rms[k] = ui->rms[k];
		out->peak[k] = ui->peak[k];
	}
	out->zoom_db = ui->zoom_dial->cur;
	out->zoom = ui->zoom;
}

nelkit_widget* surround_display(void* p) { return ((SurMeterUi*)p)->darea; }
// i must be 0 to 3. The 3 channel version returns null for 3.
nelkit_widget* surround_corr_meter(void* p, int i) { return ((SurMeterUi*)p)->corr_meters[i]; }
nelkit_checkbutton* surround_peak_button(void* p) { return ((SurMeterUi*)p)->peak_button; }

// Gives the const object below external linkage, which it would not have by default in C++.
extern const nelkit_unit surround_unit;
const nelkit_unit surround_unit = nelkit_unit_of(surmeter_instantiate, surmeter_port_event, surmeter_cleanup, nullptr, nullptr);
