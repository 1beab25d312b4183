// Digital peak meter GUI: variants, ports, handshake, controls and drawing.
#include "dpm/dpm.h"
#include "common/uri_base.h"
#include "view/plugin_view.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Column j of the spectrum shows kBands[j]; its level comes from port j and its peak from port 30
// + j.
const char* const kBands[30] = {" 25 Hz", "31.5 Hz", " 40 Hz", " 50 Hz", " 63 Hz", " 80 Hz", "100 Hz", "125 Hz",
                                "160 Hz", "200 Hz", "250 Hz", "315 Hz", "400 Hz", "500 Hz", "630 Hz", "800 Hz",
                                " 1 kHz", "1250 Hz", "1.6 kHz", " 2 kHz", "2.5 kHz", "3150 Hz", " 4 kHz", " 5 kHz",
                                "6.3 kHz", " 8 kHz", "10 kHz", "12.5 kHz", "16 kHz", "20 kHz"};

float S_of(const DpmGui* ui) { return std::ceil(30 * ui->scale); }
// At scale 1 the peak meters keep 17 + 12.5 = 29.5 pixels at each end for the readout boxes; the
// spectrum keeps 4.5 above and 51 + 8.5 = 59.5 below, where the band labels go.
float top_margin(const DpmGui* ui) { return ui->spectrum ? 4.5f : std::ceil(9 * ui->scale + 8) + 12.5f; }
float bottom_margin(const DpmGui* ui) { return ui->spectrum ? std::ceil(51 * ui->scale) + 8.5f : std::ceil(9 * ui->scale + 8) + 12.5f; }
float usable(const DpmGui* ui) { return ui->height - top_margin(ui) - bottom_margin(ui); }
// Deflections are counted upwards from this y.
float zero_line(const DpmGui* ui) { return ui->height - bottom_margin(ui); }
// Takes the commands to the DSP: -3 and -4 of the handshake, and 1 or 2 for a click that clears
// the peaks.
int control_port(const DpmGui* ui) { return ui->spectrum ? 61 : 0; }

void write_port(DpmGui* ui, uint32_t port, float v)
{
	if (ui->write)
		ui->write(ui->controller, port, sizeof(float), 0, &v);
}

bool no_shade()
{
	const char* v = getenv("NO_METER_SHADE");
	return v && *v;
}

// Stores column j's new level and peak, in dB and in pixels, and queues redraws of just the strips
// that differ. The comparisons with the old values have to come before the stores. offset_changed
// calls it with unchanged dB values to refresh the pixels.
void set_meter(DpmGui* ui, int j, float a, float p)
{
	const float S = S_of(ui), M = ui->column_width, y0 = zero_line(ui);
	const int la = dpm_deflect(ui, ui->offset + a);
	int pd = dpm_deflect(ui, ui->offset + p);
	// Rounded up to an even count, so 7 becomes 8 and the peak mark moves in steps of two pixels;
	// dpm_size_allocate rounds in the same way.
	pd = 2 * (int)std::ceil(pd / 2.0);
	const float R = std::ceil(9 * ui->scale + 8);
	if (!ui->spectrum) {
		// The readouts show at most one decimal, so a change within the same tenth needs no
		// redraw.
		if (std::lround(10 * a) != std::lround(10 * ui->level[j]))
			nelkit_queue_tiny_area(ui->meter_area, S + M * j, ui->height - R - 5, M, R + 1);
		if (std::lround(10 * p) != std::lround(10 * ui->peak[j]))
			nelkit_queue_tiny_area(ui->meter_area, S + M * j, 5, M, R + 1);
	} else if (j == ui->hover && (std::lround(10 * a) != std::lround(10 * ui->level[j]) || pd != ui->peak_px[j])) {
		const float c = std::ceil(32 * ui->scale);
		nelkit_queue_tiny_area(ui->meter_area, S + M * j + M / 2 - c - .5f, ui->height - std::ceil(51 * ui->scale) - 8,
		                       2 * c + 1, std::ceil(51 * ui->scale));
	}
	const int old_l = ui->level_px[j], old_p = ui->peak_px[j];
	ui->level[j] = a;
	ui->level_px[j] = la;
	ui->peak[j] = p;
	ui->peak_px[j] = pd;
	const float x = S + M * j + ui->bar_x - 1;
	// Covers the stretch between the old and the new bar top: going from 40 to 52 pixels, the
	// strip starts 53 above the foot line and is 12 + 3 high.
	if (la != old_l)
		nelkit_queue_tiny_area(ui->meter_area, x, y0 - std::max(old_l, la) - 1, ui->bar_width + 2,
		                       (float)std::abs(old_l - la) + 3);
	if (pd != old_p && ui->peakhold)
		nelkit_queue_tiny_area(ui->meter_area, x, y0 - std::max(old_p, pd) - 1, ui->bar_width + 2,
		                       (float)std::abs(old_p - pd) + 4);
}

void update_fonts(DpmGui* ui)
{
	for (PangoFontDescription** f : {&ui->font_small, &ui->font_band, &ui->font_num, &ui->font_hover})
		if (*f)
			pango_font_description_free(*f);
	char t[32];
	snprintf(t, sizeof t, "Sans %dpx", (int)(8 * ui->scale));
	ui->font_small = pango_font_description_from_string(t);
	snprintf(t, sizeof t, "Sans %dpx", (int)(10 * ui->scale));
	ui->font_band = pango_font_description_from_string(t);
	snprintf(t, sizeof t, "Mono %dpx", (int)(9 * ui->scale));
	ui->font_num = pango_font_description_from_string(t);
	snprintf(t, sizeof t, "Mono %dpx", (int)(10 * ui->scale));
	ui->font_hover = pango_font_description_from_string(t);
}

// Runs after update_fonts, because the labels use font_band. The band labels are made anew each
// time; the dial's annotation is made once, and dpm_setup needs it to exist before it hands the
// surface to the dial.
void render_labels(DpmGui* ui)
{
	if (ui->spectrum) {
		const int h = (int)std::ceil(51 * ui->scale) + 13;
		for (unsigned i = 0; i < ui->count; ++i) {
			if (ui->label_surface[i])
				cairo_surface_destroy(ui->label_surface[i]);
			ui->label_surface[i] = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 24, h);
			cairo_t* cr = cairo_create(ui->label_surface[i]);
			cairo_set_source_rgb(cr, 0, 0, 0);
			cairo_paint(cr);
			nelkit_draw_text_aligned(cr, kBands[i], ui->font_band, 7, ui->foreground, 0, 0, -M_PI / 2);
			cairo_destroy(cr);
		}
	}
	if (!ui->dial_annotation) {
		ui->dial_annotation = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 110, 80);
		cairo_t* cr = cairo_create(ui->dial_annotation);
		// Drawn at twice the dial's size of 55 by 40; dpm_setup gives it to the dial with a factor
		// of .5.
		cairo_scale(cr, 2, 2);
		cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
		cairo_set_line_width(cr, 1.5);
		const struct {
			double x, y;
			const char* t;
			double tx, ty;
		} rows[] = {{36.5, 31.5, "1/8", 41.79, 36.79}, {40.5, 24.5, " 1/4", 47.30, 25.79}, {38.5, 16.5, " 1/2", 45.08, 13.59},
		            {32.5, 10.5, "1", 36.04, 5.24},     {24.5, 9.5, "2", 23.81, 3.96},       {17.5, 14.5, "4", 13.17, 10.33},
		            {14.5, 24.5, "10 ", 8.70, 25.79},   {18.5, 31.5, "20", 14.21, 36.79}};
		PangoFontDescription* small = pango_font_description_from_string("Sans 8px");
		for (auto& r : rows) {
			cairo_set_source_rgba(cr, ui->foreground[0], ui->foreground[1], ui->foreground[2], ui->foreground[3]);
			cairo_move_to(cr, r.x, r.y);
			// Closing a path of a single point and stroking it with round caps gives a dot, the
			// dial's tick.
			cairo_close_path(cr);
			cairo_stroke(cr);
			nelkit_draw_text_aligned(cr, r.t, small, 2, ui->foreground, r.tx, r.ty, 0);
		}
		pango_font_description_free(small);
		cairo_destroy(cr);
	}
}

// Builds the colours of a full bar over the widget's whole height; render_bar uncovers as much of
// them as the level asks for. The dB limits go in without the offset, so the colours stay at fixed
// heights and an offset change needs no new pattern.
void build_pattern(DpmGui* ui)
{
	if (ui->meter_pattern)
		cairo_pattern_destroy(ui->meter_pattern);
	const double H = ui->height, T = top_margin(ui), y0 = zero_line(ui), U = usable(ui), e = 1 / U;
	const float saved = ui->offset;
	auto d = [&](float db) { return (double)dpm_deflect(ui, db); };
	(void)saved;
	cairo_pattern_t* v = cairo_pattern_create_linear(0, 0, 0, H);
	auto stop = [&](double pos, double r, double g, double b) {
		cairo_pattern_add_color_stop_rgb(v, std::min(1.0, std::max(0.0, pos)), r, g, b);
	};
	stop(0, 0, 0, 0);
	stop(T / H - e, 0, 0, 0);
	stop(T / H, .5, .5, .5);
	stop(T / H + e, 1, 0, 0);
	// Pairs of stops a few pixels apart make a change of colour a short blend: red above 0 dB,
	// orange down to -3, yellow to -9, green to -18 and a darker green below.
	stop((y0 - d(0)) / H - 2 * e, 1, 0, 0);
	stop((y0 - d(0)) / H + 2 * e, 1, 128 / 255.0, 0);
	stop((y0 - d(-3)) / H - 2 * e, 1, 128 / 255.0, 0);
	stop((y0 - d(-3)) / H + 2 * e, 1, 240 / 255.0, 0);
	stop((y0 - d(-9)) / H - 2 * e, 1, 240 / 255.0, 0);
	stop((y0 - d(-9)) / H + 2 * e, 0, 1, 0);
	stop((y0 - d(-18)) / H - 2 * e, 0, 1, 0);
	stop((y0 - d(-18)) / H + 2 * e, 0, 187 / 255.0, 0);
	const double A[3] = {0, .667, 0}, B[3] = {0, .6, .133}, C[3] = {0, .533, .267};
	const double As[3] = {.133, .533, .533}, Bs[3] = {.067, .533, .733}, Cs[3] = {0, .267, .533};
	const double* a = ui->spectrum ? As : A;
	const double* b = ui->spectrum ? Bs : B;
	const double* c = ui->spectrum ? Cs : C;
	stop((y0 - d(-40)) / H - 2 * e, a[0], a[1], a[2]);
	stop((y0 - d(-40)) / H + 2 * e, b[0], b[1], b[2]);
	stop(y0 / H - 6 * e, c[0], c[1], c[2]);
	stop(y0 / H, .1, .1, .1);
	stop(y0 / H + e, 0, 0, 0);
	stop(1, 0, 0, 0);
	if (no_shade()) {
		ui->meter_pattern = v;
		return;
	}
	// The shaded form is an image one column wide and as high as the widget, so it fits the
	// current layout alone; dpm_size_allocate asks for a rebuild.
	const int M = std::max(1, (int)ui->column_width);
	cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, M, ui->height);
	cairo_t* cr = cairo_create(s);
	cairo_set_source(cr, v);
	cairo_paint(cr);
	cairo_pattern_t* h = cairo_pattern_create_linear(0, 0, M, 0);
	const double bx = ui->bar_x, bw = ui->bar_width;
	auto hs = [&](double pos, double r, double a2) {
		cairo_pattern_add_color_stop_rgba(h, std::min(1.0, std::max(0.0, pos / M)), r, r, r, a2);
	};
	hs(0, 0, .9);
	hs(bx - 1, 0, .55);
	hs(bx + .35 * bw, 1, .12);
	hs(bx + .53 * bw, 0, .05);
	hs(bx + 1 + bw, 0, .55);
	hs(M, 0, .9);
	cairo_set_source(cr, h);
	cairo_paint(cr);
	cairo_set_source_rgba(cr, 0, 0, 0, .6);
	cairo_set_line_width(cr, 1);
	for (double y = .5; y < ui->height; y += 2) {
		cairo_move_to(cr, 0, y);
		cairo_line_to(cr, M, y);
	}
	cairo_stroke(cr);
	cairo_destroy(cr);
	cairo_pattern_destroy(h);
	cairo_pattern_destroy(v);
	// The pattern holds its own reference to the image, which is why the surface can be released
	// at once.
	ui->meter_pattern = cairo_pattern_create_for_surface(s);
	cairo_surface_destroy(s);
}

const struct {
	float v;
	const char* t;
} kScaleMarks[] = {{25, "+25dB"}, {20, "+20dB"}, {18, "+18dB"}, {15, "+15dB"}, {9, "+9dB"},   {6, "+6dB"},
                   {3, "+3dB"},   {0, " 0dB"},   {-3, "-3dB"},   {-9, "-9dB"},   {-15, "-15dB"}, {-18, "-18dB"},
                   {-20, "-20dB"}, {-25, "-25dB"}, {-30, "-30dB"}, {-40, "-40dB"}, {-50, "-50dB"}, {-60, "-60dB"}};

// Paints both scale strips and notes the offset they were made for, which dpm_expose compares
// later. A mark names the level before the offset is added: with an offset of 12, "-9dB" stands at
// the deflection of 3 dB, and "-3dB" is left out because 9 is past the upper limit.
void build_scales(DpmGui* ui)
{
	ui->scale_offset = ui->offset;
	const int S = (int)S_of(ui);
	const float y0 = zero_line(ui);
	for (cairo_surface_t** s : {&ui->left_scale, &ui->right_scale}) {
		if (*s)
			cairo_surface_destroy(*s);
		*s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, S, ui->height);
		cairo_t* cr = cairo_create(*s);
		cairo_set_source_rgba(cr, ui->background[0], ui->background[1], ui->background[2], 1);
		cairo_paint(cr);
		for (auto& m : kScaleMarks)
			if (ui->offset + m.v >= -60 && ui->offset + m.v < 6)
				nelkit_draw_text_aligned(cr, m.t, ui->font_small, 1, ui->foreground, S - 3,
				                         y0 - dpm_deflect(ui, ui->offset + m.v), 0);
		if (ui->spectrum)
			nelkit_draw_text_aligned(cr, "dBFS", ui->font_small, 1, ui->foreground, S - 5,
			                         ui->height - std::ceil(51 * ui->scale) - 5, 0);
		else if (s == &ui->right_scale) {
			const float R = std::ceil(9 * ui->scale + 8);
			nelkit_draw_text_aligned(cr, "dBTP", ui->font_small, 1, ui->foreground, S - 5,
			                         std::ceil(R / 2) + ui->height - R - 5, 0);
		}
		cairo_destroy(cr);
	}
}

// Redraws column j's trough on the column's own surface, with a level of a pixels and a peak mark
// at b; dpm_expose copies that surface to the screen. Beside the trough, the background and scale
// lines from build_troughs stay.
void render_bar(DpmGui* ui, int j, int a, int b)
{
	cairo_t* cr = cairo_create(ui->bar_surface[j]);
	const double T = top_margin(ui), y0 = zero_line(ui), bx = ui->bar_x, bw = ui->bar_width;
	cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
	cairo_set_source_rgb(cr, 0, 0, 0);
	nelkit_rounded_rectangle(cr, bx - .5, T, bw + 1, y0 - T, 6);
	cairo_fill_preserve(cr);
	cairo_clip(cr);
	cairo_set_source(cr, ui->meter_pattern);
	cairo_rectangle(cr, bx, y0 - a - 1, bw, a + 1);
	cairo_fill(cr);
	if (ui->peakhold) {
		cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
		cairo_rectangle(cr, bx, y0 - b - .5, bw, 3);
		// Filled twice: first with the pattern, which gives the mark the colour of its height,
		// then with 30% white.
		cairo_fill_preserve(cr);
		cairo_set_source_rgba(cr, 1, 1, 1, .3);
		cairo_fill(cr);
	}
	// With the clip still set, the outline's outer half would be cut off at the top and bottom of
	// the trough.
	cairo_reset_clip(cr);
	cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
	nelkit_rounded_rectangle(cr, bx, T, bw, y0 - T, 6);
	cairo_set_line_width(cr, .75);
	cairo_set_source_rgb(cr, .6, .6, .6);
	cairo_stroke(cr);
	cairo_destroy(cr);
}

// Makes the columns' surfaces afresh: background, lines across at the scale marks, then an almost
// empty trough over them, so the lines show beside it. Needs meter_pattern, which render_bar
// paints with.
void build_troughs(DpmGui* ui)
{
	ui->bars_offset = ui->offset;
	const float y0 = zero_line(ui);
	for (unsigned j = 0; j < ui->count; ++j) {
		if (ui->bar_surface[j])
			cairo_surface_destroy(ui->bar_surface[j]);
		ui->bar_surface[j] = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, (int)ui->column_width), ui->height);
		cairo_t* cr = cairo_create(ui->bar_surface[j]);
		cairo_set_source_rgba(cr, ui->background[0], ui->background[1], ui->background[2], 1);
		cairo_paint(cr);
		cairo_set_line_width(cr, 1);
		cairo_set_source_rgb(cr, .8, .8, .8);
		for (auto& m : kScaleMarks)
			if (ui->offset + m.v < 5.99f) {
				const double y = y0 - dpm_deflect(ui, ui->offset + m.v);
				cairo_move_to(cr, 0, y);
				cairo_line_to(cr, ui->column_width, y);
				cairo_stroke(cr);
			}
		cairo_destroy(cr);
		render_bar(ui, (int)j, 2, 0);
		// These are the values just drawn; where they differ from level_px and peak_px, dpm_expose
		// draws the current bar.
		ui->drawn_level_px[j] = 2;
		ui->drawn_peak_px[j] = 0;
	}
}

bool meets(const nelkit_rect* a, double x, double y, double w, double h)
{
	return a->x < x + w && x < a->x + a->width && a->y < y + h && y < a->y + a->height;
}

// The box's place and height match the areas that set_meter queues, so the two have to change
// together. The peak box at the top turns red from -1 dB up.
void readout_box(DpmGui* ui, cairo_t* cr, int j, bool upper, float v)
{
	const float S = S_of(ui), M = ui->column_width, R = std::ceil(9 * ui->scale + 8);
	const double x0 = S + M * j + 2, x1 = S + M * (j + 1) - 2;
	const double y = upper ? 5 : ui->height - R - 5;
	cairo_save(cr);
	nelkit_rounded_rectangle(cr, x0, y, x1 - x0, R, 4);
	if (upper)
		v >= -1 ? cairo_set_source_rgb(cr, .6, 0, 0) : cairo_set_source_rgb(cr, 0, 0, 0);
	else
		cairo_set_source_rgba(cr, ui->background[0], ui->background[1], ui->background[2], 1);
	cairo_fill(cr);
	nelkit_rounded_rectangle(cr, x0 - .5, y + .5, x1 - x0 + 1, R - 1, 4);
	cairo_set_line_width(cr, 1);
	cairo_set_source_rgb(cr, .6, .6, .6);
	cairo_stroke_preserve(cr);
	cairo_clip(cr);
	char t[32];
	dpm_readout_text(t, sizeof t, v);
	nelkit_draw_text_aligned(cr, t, ui->font_num, 1, ui->foreground, S + M * (j + 1) - 5, std::ceil(R / 2) + y, 0);
	cairo_restore(cr);
}

bool dpm_expose(nelkit_widget* w, cairo_t* cr, const nelkit_rect* area)
{
	DpmGui* ui = (DpmGui*)w->self;
	// The order matters: the labels use the fonts, and the troughs made further down are painted
	// with the pattern.
	if (ui->rebuild) {
		update_fonts(ui);
		render_labels(ui);
		build_pattern(ui);
	}
	if (ui->rebuild || ui->scale_dirty) {
		// Offsets are compared in steps of 0.2 dB: going from 0 to 0.05 keeps the surfaces (0 and
		// 0), going to 0.15 rebuilds them (0 and 1).
		if (ui->rebuild || std::lround(5 * ui->scale_offset) != std::lround(5 * ui->offset))
			build_scales(ui);
		if (ui->rebuild || std::lround(5 * ui->bars_offset) != std::lround(5 * ui->offset))
			build_troughs(ui);
		ui->scale_dirty = ui->rebuild = false;
	}
	const float S = S_of(ui), M = ui->column_width;
	cairo_save(cr);
	cairo_rectangle(cr, area->x, area->y, area->width, area->height);
	cairo_clip(cr);
	if (meets(area, 0, 0, S, ui->height)) {
		cairo_set_source_surface(cr, ui->left_scale, 0, 0);
		cairo_paint(cr);
	}
	if (meets(area, S + M * ui->count, 0, S, ui->height)) {
		cairo_set_source_surface(cr, ui->right_scale, S + M * ui->count, 0);
		cairo_paint(cr);
	}
	for (unsigned j = 0; j < ui->count; ++j) {
		if (!meets(area, S + M * j, 0, M, ui->height))
			continue;
		// A bar is rendered where its pixels differ from what the surface shows; force_bars covers
		// changes that leave the pixel values alone, such as switching peak hold.
		if (ui->level_px[j] != ui->drawn_level_px[j] || ui->peak_px[j] != ui->drawn_peak_px[j] || ui->force_bars) {
			ui->drawn_level_px[j] = ui->level_px[j];
			ui->drawn_peak_px[j] = ui->peak_px[j];
			render_bar(ui, (int)j, ui->level_px[j], ui->peak_px[j]);
		}
		cairo_set_source_surface(cr, ui->bar_surface[j], S + M * j, 0);
		cairo_paint(cr);
	}
	// A partial redraw renders just the columns it meets, so the flag stays until one draw has
	// covered the full size.
	if (area->width >= ui->alloc_width && area->height >= ui->height)
		ui->force_bars = false;
	if (!ui->spectrum) {
		for (unsigned j = 0; j < ui->count; ++j) {
			readout_box(ui, cr, (int)j, true, ui->peak[j]);
			readout_box(ui, cr, (int)j, false, ui->level[j]);
		}
	} else {
		const float L = ui->height - std::ceil(51 * ui->scale);
		for (unsigned j = 0; j < ui->count; ++j)
			if (meets(area, S + M * j, L, 24, 64)) {
				cairo_set_source_surface(cr, ui->label_surface[j], S + M * j + std::nearbyint(M / 2 - 6.5), L);
				cairo_paint(cr);
			}
		if (ui->hover >= 0 && ui->hover < (int)ui->count) {
			const int h = ui->hover;
			const double cx = S + M * h + M / 2, c = std::ceil(32 * ui->scale);
			char a[16], b[16], t[64];
			// The forms are five characters wide, so the numbers stay aligned below each other:
			// -6.02 gives " -6.0", and -100, a cleared peak, gives the infinity sign.
			auto fmt = [](char* o, size_t n, float v) {
				if (v > 99)
					snprintf(o, n, "+++++");
				else if (v > -99.9f)
					snprintf(o, n, "%+5.1f", (double)v);
				else
					snprintf(o, n, " -\u221e  ");
			};
			fmt(a, sizeof a, ui->level[h]);
			fmt(b, sizeof b, ui->peak[h]);
			snprintf(t, sizeof t, "%s\nc:%s\np:%s", kBands[h], a, b);
			cairo_set_line_width(cr, .75);
			cairo_set_source_rgba(cr, ui->foreground[0], ui->foreground[1], ui->foreground[2], 1);
			const double lx = S + M * h + ui->bar_x + ui->bar_width / 2;
			cairo_move_to(cr, lx, L - 8.5);
			cairo_line_to(cr, lx, L - 4.5);
			cairo_stroke(cr);
			nelkit_rounded_rectangle(cr, cx - c, L - 4.5, 2 * c, std::ceil(46 * ui->scale), 3);
			cairo_set_source_rgba(cr, 0, 0, 0, .8);
			cairo_fill_preserve(cr);
			cairo_set_source_rgb(cr, .6, .6, .6);
			cairo_stroke_preserve(cr);
			cairo_clip(cr);
			nelkit_draw_text_aligned(cr, t, ui->font_hover, 2, ui->foreground, cx, L + 18 * ui->scale, 0);
		}
	}
	cairo_restore(cr);
	return true;
}

void dpm_size_request(nelkit_widget* w, int* width, int* height)
{
	DpmGui* ui = (DpmGui*)w->self;
	*width = ui->natural_width;
	*height = 396;
}

// Works out the layout for the given size. Later steps build on earlier ones: the scale sets the
// strips, the strips the columns, the columns the bars, and the pixel values come last because
// dpm_deflect needs the new height and scale.
void dpm_size_allocate(nelkit_widget* w, int width, int height)
{
	DpmGui* ui = (DpmGui*)w->self;
	ui->height = height & ~1;
	ui->alloc_width = width;
	ui->rebuild = true;
	// The factor is 1/396, the natural height. A spectrum of 450 by 396 gets scale 1, strips of
	// 30, columns of (450 - 60) / 30 = 13, bars of 10 and bar_x 1.5.
	ui->scale = std::min(ui->height * 0.0025252525f, (float)width / ui->natural_width);
	ui->scale = std::min(2.5f, std::max(1.f, ui->scale));
	const float S = S_of(ui);
	const float f = std::floor((width - 2 * S) / ui->count);
	if (!ui->spectrum) {
		ui->column_width = std::min(f, 60.f);
		ui->bar_width = std::nearbyint(.42f * ui->column_width);
	} else {
		ui->column_width = std::min(f, 40.f);
		ui->bar_width = std::nearbyint(.75f * ui->column_width);
	}
	ui->bar_x = std::floor((ui->column_width - ui->bar_width) / 2) + .5f;
	ui->used_width = (int)(2 * S + ui->column_width * ui->count);
	w->area.width = std::min(width, ui->used_width);
	w->area.height = height;
	for (unsigned j = 0; j < ui->count; ++j) {
		ui->level_px[j] = dpm_deflect(ui, ui->offset + ui->level[j]);
		ui->peak_px[j] = 2 * (int)std::ceil(dpm_deflect(ui, ui->offset + ui->peak[j]) / 2.0);
	}
	nelkit_queue_draw(w);
}

nelkit_widget* dpm_mouse_down(nelkit_widget* w, const nelkit_event*)
{
	DpmGui* ui = (DpmGui*)w->self;
	// Alternating 1 and 2 makes each click a change of the port's value.
	write_port(ui, (uint32_t)control_port(ui), ui->click_toggle ? 2.f : 1.f);
	ui->click_toggle = !ui->click_toggle;
	// The peaks are cleared here without waiting for the DSP; 2 is the pixel value that
	// dpm_deflect gives for -100.
	const int minimum = std::min(2, (int)usable(ui));
	for (unsigned j = 0; j < ui->count; ++j) {
		ui->peak[j] = -100;
		ui->peak_px[j] = minimum;
	}
	nelkit_queue_draw(w);
	return nullptr;
}

// Finds the bar under the pointer and keeps its column in hover, with -1 for none; a redraw is
// queued when that changes.
nelkit_widget* dpm_mouse_move(nelkit_widget* w, const nelkit_event* ev)
{
	DpmGui* ui = (DpmGui*)w->self;
	if (ev->y >= 5 && ev->y <= ui->height - std::ceil(51 * ui->scale) - 8.5) {
		const int dx = (int)(ev->x - S_of(ui));
		const int m = (int)ui->column_width;
		// At the natural size, x 60 gives dx 30, column 2 and remainder 4, inside the bar's 1.5 to
		// 11.5. Division truncates towards zero, so a dx of -5 would give column 0 as well; hence
		// the test for dx >= 0.
		const int b = m > 0 ? dx / m : -1, r = dx - b * m;
		if (dx >= 0 && r >= ui->bar_x && r <= ui->bar_x + ui->bar_width && b >= 0 && b < (int)ui->count) {
			if (b != ui->hover)
				nelkit_queue_draw(w);
			ui->hover = b;
			return w;
		}
	}
	if (ui->hover != -1)
		nelkit_queue_draw(w);
	ui->hover = -1;
	return nullptr;
}

// The spectrum GUI's root: its widget scale follows the window's size in
// tenths (1.0 to 2.0) of the size it first had at scale 1. Only a window
// resized from outside counts: a scale the user picked (or the one asked
// for at start) holds while the window keeps the size it had then, or the
// GUI's own natural size, or the size it was last laid out at.
void dpm_top_allocate(nelkit_widget* w, int width, int height)
{
	// Relies on the packing order in dpm_setup: root, then meter_box, then meter_area.
	DpmGui* ui = (DpmGui*)w->children[0]->children[0]->self;
	if ((ui->base_width == 0 || ui->base_height == 0) && w->widget_scale == 1.f) {
		// the box's size request has left its natural size in its area
		ui->base_width = (float)w->area.width;
		ui->base_height = (float)w->area.height;
	}
	nelkit_gui* gui = w->top;
	bool from_window = ui->base_width > 0 && ui->base_height > 0;
	if (gui) {
		// the glue lays the tree out before it has a window: nothing to follow
		from_window = from_window && gui->view;
		if (gui->view) {
			int ww = 0, wh = 0;
			plugin_view_get_size(gui->view, &ww, &wh);
			// A requested scale that is neither the one set below nor the one already noted came
			// from elsewhere. It is held for the window size seen at the previous layout, or for
			// the present one when there was none.
			if (gui->requested_scale != ui->auto_scale && gui->requested_scale != ui->picked_scale) {
				ui->picked_scale = gui->requested_scale;
				ui->hold_width = ui->window_width ? ui->window_width : ww;
				ui->hold_height = ui->window_height ? ui->window_height : wh;
			}
			const bool moved = ww != ui->window_width || wh != ui->window_height;
			const bool natural = ww == (int)w->area.width && wh == (int)w->area.height;
			const bool held = gui->requested_scale == ui->picked_scale && ww == ui->hold_width && wh == ui->hold_height;
			ui->window_width = ww;
			ui->window_height = wh;
			from_window = from_window && moved && !natural && !held;
		}
	}
	if (from_window) {
		// With a base size of 600 by 400, a window of 900 by 580 gives min(1.5, 1.45), cut to 1.4.
		float s = std::floor(10 * std::min(width / ui->base_width, height / ui->base_height)) / 10;
		s = std::min(2.f, std::max(1.f, s));
		w->widget_scale = s;
		// Noted as this function's own choice, so that the next layout does not take it for a
		// picked scale.
		ui->auto_scale = s;
		ui->picked_scale = 0;
		if (gui && s != gui->requested_scale) {
			gui->requested_scale = s;
			plugin_view_post_resize(gui->view);
			nelkit_queue_draw(w);
		}
	}
	ui->box_allocate(w, width, height);
}

bool offset_changed(nelkit_widget*, void* h)
{
	DpmGui* ui = (DpmGui*)h;
	const float v = std::min(32.f, std::max(-12.f, ui->offset_scale->value));
	if (v == ui->offset)
		return true;
	ui->offset = v;
	// While dpm_port_event sets the widget, suppress keeps the value from being written back to
	// the port it came from.
	if (!ui->suppress)
		write_port(ui, 62, v);
	if (ui->spectrum) {
		// A new offset puts the handshake back to its first request, even under suppress.
		ui->handshake = 1;
		write_port(ui, 61, -3);
	}
	ui->scale_dirty = true;
	// The dB values stay; set_meter works out their pixels again for the new offset.
	for (unsigned j = 0; j < ui->count; ++j)
		set_meter(ui, (int)j, ui->level[j], ui->peak[j]);
	nelkit_queue_draw(ui->meter_area);
	return true;
}

bool response_changed(nelkit_widget*, void* h)
{
	DpmGui* ui = (DpmGui*)h;
	// An exponential law: dial position 0 gives 0.05, 52 gives 1 and 88.1 gives 7.99.
	// dpm_port_event holds the inverse, so the two have to change together.
	if (!ui->suppress)
		write_port(ui, 60, std::pow(10.f, 0.025f * ui->response_dial->cur - 1.3f));
	return true;
}

bool peakhold_changed(nelkit_widget*, void* h)
{
	DpmGui* ui = (DpmGui*)h;
	// Peak hold is bit 0 alone; the other bits of the word are kept as they are.
	if (ui->peakhold_button->active)
		ui->peakhold_word |= 1;
	else
		ui->peakhold_word &= ~1u;
	ui->peakhold = ui->peakhold_button->active;
	// The pixel values do not change with this option, so the bars have to be rendered by force.
	ui->force_bars = true;
	if (!ui->suppress)
		write_port(ui, 63, (float)ui->peakhold_word);
	if (ui->meter_area)
		nelkit_queue_draw(ui->meter_area);
	return true;
}

} // namespace

// Height in pixels of x dB above the foot line. The pieces of the curve meet at their ends: at -20
// both neighbours give 50, and at 6 the curve reaches its top of 115. With 332 usable pixels, -20
// dB gives 332 * 50 / 115 = 144.
int dpm_deflect(const DpmGui* ui, float x)
{
	float h;
	// Written as a negation so that NaN ends at 0 too.
	if (!(x >= -70))
		h = 0;
	else if (x < -60)
		h = .25f * x + 17.5f;
	else if (x < -50)
		h = .5f * x + 32.5f;
	else if (x < -40)
		h = .75f * x + 45;
	else if (x < -30)
		h = 1.5f * x + 75;
	else if (x < -20)
		h = 2 * x + 90;
	else if (x < 6)
		h = 2.5f * x + 100;
	else
		h = 115;
	const float U = usable(ui);
	int d = (int)std::nearbyint(U * h * 0.008695652f);
	// Small deflections become 2 pixels, so a silent bar keeps a visible foot; the limit to U
	// comes after it and wins in a very low window.
	if (d < 3)
		d = 2;
	if (d > (int)U)
		d = (int)U;
	return d;
}

// For example, -9.54 prints as "-9.5", -12.3 as "-12 " without decimals, and -100 as the infinity
// sign.
void dpm_readout_text(char* out, size_t n, float v)
{
	if (v > 99)
		snprintf(out, n, "++++");
	else if (v > -10)
		snprintf(out, n, "%+.1f", (double)v);
	else if (v > -99.9f)
		snprintf(out, n, "%.0f ", (double)v);
	else
		snprintf(out, n, " -\u221e ");
}

// Takes a float from the host into the meters or the controls, and runs the handshake: state 0
// lasts until an event of the control port, answered with -3; state 1 until a peak port brings
// -500 or less, answered with -4; then it is 2.
void dpm_port_event(void* p, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
	DpmGui* ui = (DpmGui*)p;
	if (format != 0 || size < sizeof(float) || !buffer)
		return;
	const float v = *(const float*)buffer;
	const bool handshake_port =
	    ui->spectrum ? (port >= 30 && port < 60) : (port == (ui->count == 1 ? 4u : 7u));
	// Has to come before the filters below, which drop values of -500 and less.
	if (ui->handshake == 1 && v <= -500 && handshake_port) {
		ui->handshake = 2;
		write_port(ui, (uint32_t)control_port(ui), -4);
	} else if (ui->handshake == 0 && (int)port == control_port(ui)) {
		ui->handshake = 1;
		write_port(ui, (uint32_t)control_port(ui), -3);
	}
	if (!std::isfinite(v))
		return;
	if (!ui->spectrum) {
		if (v <= -500)
			return;
		// These ports carry linear amplitudes: 0.5 becomes -6.0 dB, while 0.00001 and less, down
		// to 0 where the logarithm has no finite value, becomes -100.
		const float db = v > 0.00001f ? 20.f * std::log10(v) : -100.f;
		if (port == 3)
			set_meter(ui, 0, db, ui->peak[0]);
		else if (port == 6 && ui->count == 2)
			set_meter(ui, 1, db, ui->peak[1]);
		else if (port == 7 && ui->count == 2)
			set_meter(ui, 0, ui->level[0], db);
		else if (port == 8 && ui->count == 2)
			set_meter(ui, 1, ui->level[1], db);
		else if (port == 4 && ui->count == 1)
			set_meter(ui, 0, ui->level[0], db);
		return;
	}
	ui->suppress = true;
	if (port == 60 && v > 0 && v < 15) {
		// The inverse of response_changed, in tenths of a dial unit: 2 gives (0.301 + 1.3) * 400 =
		// 640, so position 64.0.
		const float d = v <= 0.05f ? 0.f : std::nearbyint((std::log10(v) + 1.3f) * 400) / 10;
		nelkit_dial_update_value(ui->response_dial, d);
	} else if (port == 63 && v >= 0 && v <= 256) {
		nelkit_checkbutton_set_active(ui->peakhold_button, ((int)v & 1) != 0);
	} else if (port == 62 && v >= -12 && v <= 32) {
		// Snapped to the widget's steps of 0.05 counted from -12: 3.02 becomes 3.0.
		nelkit_scale_set_value(ui->offset_scale, -12 + .05f * std::nearbyint((v + 12) / .05f));
	} else if (port < 30 && v > -500) {
		// The spectrum's ports are already in dB and go in unconverted.
		set_meter(ui, (int)port, v, ui->peak[port]);
	} else if (port >= 30 && port < 60 && v > -500) {
		set_meter(ui, (int)port - 30, ui->level[port - 30], v);
	}
	ui->suppress = false;
}

void* dpm_setup(nelkit_gui*, LV2UI_Write_Function write, LV2UI_Controller controller, nelkit_widget** root,
                const LV2_Feature* const*, const char* plugin_uri)
{
	*root = nullptr;
	const struct {
		const char* frag;
		bool spectrum;
		unsigned count;
	} variants[] = {{"spectr30mono", true, 30}, {"spectr30stereo", true, 30}, {"dBTPmono", false, 1}, {"dBTPstereo", false, 2}};
	const int found = meter_variant(plugin_uri, variants);
	if (found < 0)
		return nullptr;
	DpmGui* ui = new DpmGui;
	ui->write = write;
	ui->controller = controller;
	ui->spectrum = variants[found].spectrum;
	ui->count = variants[found].count;
	for (int j = 0; j < 31; ++j) {
		ui->level[j] = ui->peak[j] = -100;
		ui->level_px[j] = ui->peak_px[j] = ui->drawn_level_px[j] = ui->drawn_peak_px[j] = 0;
	}
	if (ui->spectrum) {
		// The layout that dpm_size_allocate finds at the natural width of 2 * 30 + 13 * 30 = 450.
		ui->column_width = 13;
		ui->bar_width = 10;
		ui->bar_x = 1.5f;
	}
	ui->natural_width = (int)(2 * 30 + ui->column_width * ui->count);
	update_fonts(ui);
	render_labels(ui);
	ui->root = nelkit_hbox_new(false, 2);
	ui->meter_box = nelkit_vbox_new(false, 0);
	ui->control_box = nelkit_vbox_new(false, 2);
	ui->meter_area = nelkit_widget_new(ui, "dpm (m0)");
	ui->meter_area->expose = dpm_expose;
	ui->meter_area->size_request = dpm_size_request;
	ui->meter_area->size_allocate = dpm_size_allocate;
	ui->meter_area->mousedown = dpm_mouse_down;
	if (ui->spectrum)
		ui->meter_area->mousemove = dpm_mouse_move;
	ui->separator = nelkit_separator_new(false);
	ui->offset_scale = nelkit_scale_new(-12, 32, .05f, false);
	ui->offset_scale->default_value = 0;
	// The widgets get their first values before the callbacks are attached at the end, so setup
	// writes to no port.
	nelkit_scale_set_value(ui->offset_scale, -12 + .05f * std::nearbyint(12 / .05f));
	const struct {
		float v;
		const char* t;
	} marks[] = {{-9, "-9dB"}, {-6, "-6dB"},  {-3, "-3dB"},  {0, "0dB"},    {3, "+3dB"},   {6, "+6dB"},   {9, "+9dB"},
	             {10, ""},      {12, "+12dB"}, {15, "+15dB"}, {18, "+18dB"}, {20, "+20dB"}, {25, "+25dB"}, {30, "+30dB"}};
	for (auto& m : marks)
		nelkit_scale_add_mark(ui->offset_scale, m.t, m.v);
	ui->response_label = nelkit_label_new("Response [s]");
	ui->response_dial = nelkit_dial_new(0, 88.1f, .1f, 55, 40, 27.5f, 22.5f, 10);
	nelkit_dial_set_default(ui->response_dial, 52);
	ui->response_dial->cur = ui->response_dial->dfl;
	nelkit_dial_set_surface(ui->response_dial, ui->dial_annotation, .5f);
	ui->peakhold_button = nelkit_checkbutton_new("Peak Hold", -1, true);
	ui->peakhold_button->active = true;
	nelkit_box_pack(ui->root, ui->meter_box, true, true);
	nelkit_box_pack(ui->meter_box, ui->meter_area, true, true);
	// The peak meters get the same controls made but not packed; dpm_cleanup destroys them for
	// both kinds.
	if (ui->spectrum) {
		ui->root->mousedown = nelkit_scaling_overlay_mousedown;
		// The box's own allocation is saved before it is replaced, since dpm_top_allocate ends by
		// calling it.
		ui->box_allocate = ui->root->size_allocate;
		ui->root->size_allocate = dpm_top_allocate;
		nelkit_box_pack(ui->root, ui->separator->widget, false, true);
		nelkit_box_pack(ui->root, ui->control_box, false, true);
		nelkit_box_pack(ui->control_box, ui->offset_scale->widget, true, true);
		nelkit_box_pack(ui->control_box, ui->response_label->widget, false, false);
		nelkit_box_pack(ui->control_box, ui->response_dial->widget, false, false);
		nelkit_box_pack(ui->control_box, ui->peakhold_button->widget, false, false);
	}
	ui->offset_scale->value_cb = offset_changed;
	ui->offset_scale->value_handle = ui;
	ui->response_dial->value_cb = response_changed;
	ui->response_dial->value_handle = ui;
	ui->peakhold_button->toggled = peakhold_changed;
	ui->peakhold_button->toggled_handle = ui;
	*root = ui->root;
	return ui;
}

void dpm_cleanup(void* p)
{
	DpmGui* ui = (DpmGui*)p;
	for (unsigned j = 0; j < 31; ++j) {
		// Surfaces can be null: bars and scales are first made by a draw, and labels exist in the
		// spectrum alone.
		if (ui->bar_surface[j])
			cairo_surface_destroy(ui->bar_surface[j]);
		if (ui->label_surface[j])
			cairo_surface_destroy(ui->label_surface[j]);
	}
	for (PangoFontDescription* f : {ui->font_small, ui->font_band, ui->font_num, ui->font_hover})
		if (f)
			pango_font_description_free(f);
	if (ui->meter_pattern)
		cairo_pattern_destroy(ui->meter_pattern);
	for (cairo_surface_t* s : {ui->left_scale, ui->right_scale, ui->dial_annotation})
		if (s)
			cairo_surface_destroy(s);
	// The controls go before the boxes that may hold them, and ui goes last because the widgets
	// refer to it.
	nelkit_scale_destroy(ui->offset_scale);
	nelkit_label_destroy(ui->response_label);
	nelkit_checkbutton_destroy(ui->peakhold_button);
	nelkit_dial_destroy(ui->response_dial);
	nelkit_separator_destroy(ui->separator);
	nelkit_widget_destroy(ui->meter_area);
	nelkit_container_destroy(ui->control_box);
	nelkit_container_destroy(ui->meter_box);
	nelkit_container_destroy(ui->root);
	delete ui;
}

const nelkit_unit dpm_unit = nelkit_unit_of(dpm_setup, dpm_port_event, dpm_cleanup, nullptr, nullptr);
