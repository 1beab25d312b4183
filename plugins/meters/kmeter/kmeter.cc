// K-meter GUI: variants, ports, handshake, scales and bars.
#include "kmeter/kmeter.h"
#include "common/uri_base.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Turns port values into bar heights in pixels and paints them from cached cairo surfaces.
// kmeter_port_event converts linear values to dBFS, and set_value stores the new deflection and
// queues just the strip that changed; kmeter_expose later redraws whatever is stale and composes
// the surfaces. Drawing and invalidation both take their measures from geo(), which depends on the
// current height alone, so a new height must be stored before anything is measured. The resized
// and relabel flags carry work from the event handlers to the next expose.
struct Geo {
	int f7, c25, c28, m, bw, meter_w, scale_w, E;
	double y0;
};

// Scales every measure from the widget height. At a height of 400, f7 is 7, c25 is 26, m is 4 and
// bw is 11, so one bar column is 2 * 4.5 + 11 = 20 wide. E, the longest bar, is 400 - (26 + 7 + 5)
// - 2 = 360, and y0, the baseline the bars rise from, is 386.5.
Geo geo(const KMeterUi* ui)
{
	const float H = (float)ui->height;
	Geo g;
	g.f7 = (int)std::floor(H * 0.017676767f);
	g.c25 = (int)std::ceil(ui->height * 0.06313131313131314);
	g.c28 = (int)std::ceil(H * 0.07070707f);
	g.m = (int)std::floor(H * 0.011363637f);
	g.bw = (int)std::ceil(H * 0.025252525f);
	g.meter_w = (int)(2 * (g.m + .5) + g.bw);
	g.scale_w = (int)std::ceil(std::fma(17.f * H, 0.0025252525f, 4.f));
	g.E = ui->height - (g.c25 + g.f7 + 5) - 2;
	g.y0 = ui->height - 6.5 - g.f7;
	return g;
}

// Format 0 is LV2's plain float protocol. Without a write function the value is dropped.
void write_port(KMeterUi* ui, float v)
{
	if (ui->write)
		ui->write(ui->controller, 0, sizeof(float), 0, &v);
}

// A variable that is set but empty counts as unset. build_pattern asks again at each resize.
bool no_shade()
{
	const char* v = getenv("NO_METER_SHADE");
	return v && *v;
}

// Stores the value even when the deflection stays the same, because kmeter_size_allocate
// recomputes the pixels from the stored dB at a new height.
void set_value(KMeterUi* ui, int i, float db, bool peak)
{
	const Geo g = geo(ui);
	int& px = peak ? ui->peak_px[i] : ui->level_px[i];
	(peak ? ui->peak_db : ui->level_db)[i] = db;
	const int nw = kmeter_deflect(ui, db), old = px;
	px = nw;
	// The strip runs from the higher of the two deflections down to the lower, one pixel wider
	// than the bar on each side. A peak needs one more row than a level because its line is 3
	// pixels high and hangs below the deflection; with less, the old line would leave a trace.
	if (nw != old)
		nelkit_queue_draw_widget_area(ui->meter_widget, std::floor(g.scale_w + i * g.meter_w + g.m - .5f),
		                              std::floor(ui->height - g.f7 - 7.5f - std::max(old, nw)), g.bw + 2.f,
		                              (float)std::abs(nw - old) + (peak ? 4 : 3));
}

// Redraws one column's trough in place, with a the level and b the peak deflection in pixels. The
// tick marks beside the trough, drawn once by render_scales, stay untouched.
void render_bar(KMeterUi* ui, int i, int a, int b)
{
	const Geo g = geo(ui);
	cairo_t* cr = cairo_create(ui->meter_surface[i]);
	// SOURCE replaces pixels instead of blending, so the black fill wipes the previous bar
	// completely.
	cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
	cairo_set_source_rgba(cr, 0, 0, 0, 1);
	const double H = ui->height;
	auto trough = [&] {
		cairo_new_sub_path(cr);
		cairo_arc(cr, g.m + g.bw - 4.5, g.c25 + 6.5, 6, -M_PI / 2, 0);
		cairo_arc(cr, g.m + g.bw - 4.5, H - g.f7 - 12.5, 6, 0, M_PI / 2);
		cairo_arc(cr, g.m + 5.5, H - g.f7 - 12.5, 6, M_PI / 2, M_PI);
		cairo_arc(cr, g.m + 5.5, g.c25 + 6.5, 6, M_PI, 1.5 * M_PI);
		cairo_close_path(cr);
	};
	trough();
	cairo_fill_preserve(cr);
	// Bar and peak line are plain rectangles; the clip gives them the trough's rounded ends.
	cairo_clip(cr);
	if (ui->bar_pattern) {
		// The pattern covers the whole column, so a colour belongs to a height on the scale and
		// not to the bar's length: a longer bar uncovers more of the same picture.
		cairo_set_source(cr, ui->bar_pattern);
		cairo_rectangle(cr, g.m + .5, g.y0 - 1 - a, g.bw, a + 1);
		cairo_fill(cr);
		cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
		cairo_rectangle(cr, g.m + .5, g.y0 - .5 - b, g.bw, 3);
		cairo_fill_preserve(cr);
		cairo_set_source_rgba(cr, 1, 1, 1, .3);
		cairo_fill(cr);
		// The outline straddles the trough's edge, so the clip must go first or its outer half
		// would be cut off.
		cairo_reset_clip(cr);
		cairo_set_line_width(cr, .75);
		cairo_set_source_rgba(cr, .6, .6, .6, 1);
		trough();
		cairo_stroke(cr);
	}
	cairo_destroy(cr);
}

// Rebuilds the fonts, header, footer, both scales and every bar column for the current size,
// variant and unit. It ends in render_bar, so bar_pattern has to be built before it for the
// colours to show.
void render_scales(KMeterUi* ui)
{
	const Geo g = geo(ui);
	const int W = ui->width, H = ui->height, K = ui->kstandard;
	char f[32];
	if (ui->readout_font)
		pango_font_description_free(ui->readout_font);
	snprintf(f, sizeof f, "Mono %dpx", (int)std::ceil(H / 66.0 + 3));
	ui->readout_font = pango_font_description_from_string(f);
	snprintf(f, sizeof f, "Sans %dpx", (int)std::ceil(H * 0.015151515151515152 + 2));
	PangoFontDescription* font = pango_font_description_from_string(f);
	auto transparent = [](cairo_surface_t** s, int w, int h) {
		if (*s)
			cairo_surface_destroy(*s);
		*s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, w), std::max(1, h));
		cairo_t* cr = cairo_create(*s);
		cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
		cairo_set_source_rgba(cr, 0, 0, 0, 0);
		cairo_paint(cr);
		cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
		return cr;
	};
	{
		cairo_t* cr = transparent(&ui->footer_surface, W, (int)(g.f7 + 4.5));
		char t[16];
		snprintf(t, 9, "K%d/RMS", K);
		const float black[4] = {0, 0, 0, 1};
		nelkit_draw_text_aligned(cr, t, font, 4, black, W - 3, g.f7 + 3.5, 0);
		cairo_destroy(cr);
	}
	{
		cairo_t* cr = transparent(&ui->header_surface, W, (int)(g.c25 + .5));
		const bool stereo = ui->num_meters > 1;
		// The read-out box takes the middle c28 pixels of the header. Its captions go to either
		// side, broken over two lines in mono, where each side is narrow.
		nelkit_draw_text_aligned(cr, stereo ? "peak" : "pe\nak", font, 1, ui->c_fg, (W - g.c28) * .5 - 4,
		                         g.c25 * .5 + .25, 0);
		const char* unit = ui->show_dbfs ? (stereo ? "dBFS" : "dB\nFS") : (stereo ? "dB " : "dB");
		nelkit_draw_text_aligned(cr, unit, font, 3, ui->c_fg, (g.c28 + W) * .5 + 3, g.c25 * .5 + .25, 0);
		cairo_destroy(cr);
	}
	const struct {
		float x;
		const char* t;
		int colour; // 0 red, 1 yellow, 2 fg
	} labels[] = {{20, "+20", 0}, {15, "+15", 0}, {14, "+14", 0}, {12, "+12", 0}, {9, "+9", 0},   {6, "+6", 0},
	              {3, "+3", 1},   {0, " 0", 1},   {-3, "-3", 2},  {-9, "-9", 2},  {-15, "-15", 2}, {-20, "-20", 2},
	              {-25, "-25", 2}, {-30, "-30", 2}, {-35, "-35", 2}, {-40, "-40", 2}, {-60, "-60", 2}};
	const float red[4] = {1, 0, 0, 1}, yellow[4] = {.9f, .9f, 0, 1};
	for (cairo_surface_t** s : {&ui->scale_left, &ui->scale_right}) {
		if (*s)
			cairo_surface_destroy(*s);
		*s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, g.scale_w, H);
		cairo_t* cr = cairo_create(*s);
		cairo_set_source_rgba(cr, ui->c_bg[0], ui->c_bg[1], ui->c_bg[2], 1);
		cairo_paint(cr);
		for (auto& l : labels) {
			// Picks the top labels by variant: K-20 gets +20, +15 and +12, K-14 gets +14 and +12,
			// and K-12 starts at +12.
			if ((l.x == 20 && K < 20) || (l.x == 15 && K < 15) || (l.x == 14 && K != 14) || l.x > K)
				continue;
			const float* c = l.colour == 0 ? red : l.colour == 1 ? yellow : ui->c_fg;
			// Labels are on the K scale while kmeter_deflect expects dBFS, hence the subtraction:
			// for K-20 the " 0" label sits at the height of -20 dBFS.
			nelkit_draw_text_aligned(cr, l.t, font, 1, c, g.scale_w - 3, g.y0 - kmeter_deflect(ui, l.x - K), 0);
		}
		cairo_destroy(cr);
	}
	const float ticks[] = {20, 15, 12, 10, 9, 6, 4, 3, 0, -3, -6, -9, -10, -15, -20, -25, -30, -35, -40, -45, -50, -55, -60};
	for (unsigned i = 0; i < ui->num_meters; ++i) {
		if (ui->meter_surface[i])
			cairo_surface_destroy(ui->meter_surface[i]);
		ui->meter_surface[i] = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, g.meter_w, H);
		cairo_t* cr = cairo_create(ui->meter_surface[i]);
		cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
		cairo_set_source_rgba(cr, ui->c_bg[0], ui->c_bg[1], ui->c_bg[2], 1);
		cairo_paint(cr);
		cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
		cairo_set_line_width(cr, 1);
		cairo_set_source_rgba(cr, .8, .8, .8, 1);
		// The lines cross the whole column, and render_bar then covers their middle with the
		// trough, which leaves marks on both sides. A mark at the very top (x equal to K) is left
		// out.
		for (float x : ticks)
			if (x < K) {
				const double y = g.y0 - kmeter_deflect(ui, x - K);
				cairo_move_to(cr, 0, y);
				cairo_line_to(cr, g.meter_w, y);
				cairo_stroke(cr);
			}
		cairo_destroy(cr);
		render_bar(ui, (int)i, 2, 0);
		ui->drawn_level_px[i] = 2;
		// A deflection is at least 2, so 0 never matches peak_px. That makes kmeter_expose draw
		// the real level and peak over this empty bar in the same pass.
		ui->drawn_peak_px[i] = 0;
	}
	pango_font_description_free(font);
}

// Builds the colour picture that render_bar cuts its bars from. Positions are fractions of the
// height counted from the top, and the thresholds go through kmeter_deflect so that the colours
// line up with the labels at any size and variant.
void build_pattern(KMeterUi* ui)
{
	if (ui->bar_pattern)
		cairo_pattern_destroy(ui->bar_pattern);
	const Geo g = geo(ui);
	const double H = ui->height, Tt = g.c25 + .5, y0 = g.y0, e = 1.0 / g.E;
	const int K = ui->kstandard;
	auto d = [&](float r) { return (double)kmeter_deflect(ui, r - K); };
	cairo_pattern_t* v = cairo_pattern_create_linear(0, 0, 0, H);
	auto stop = [&](double pos, double r, double gg, double b) {
		cairo_pattern_add_color_stop_rgb(v, std::min(1.0, std::max(0.0, pos)), r, gg, b);
	};
	stop(0, 0, 0, 0);
	stop(Tt / H - e, 0, 0, 0);
	stop(Tt / H, .5, .5, .5);
	stop(Tt / H + e, 1, 0, 0);
	// Each threshold has two stops, 2e before and 2e after it, so neighbouring colours blend over
	// roughly four pixels. From the top: red down to +4, orange to +3, yellow to 0, then greens
	// that turn blue below -40.
	stop((y0 - d(4)) / H - 2 * e, 1, 0, 0);
	stop((y0 - d(4)) / H + 2 * e, 1, 128 / 255.0, 0);
	stop((y0 - d(3)) / H - 2 * e, 1, 128 / 255.0, 0);
	stop((y0 - d(3)) / H + 2 * e, 1, 240 / 255.0, 0);
	stop((y0 - d(0)) / H - 2 * e, 1, 240 / 255.0, 0);
	stop((y0 - d(0)) / H + 2 * e, 0, 1, 0);
	stop((y0 - d(-20)) / H - 2 * e, 0, 1, 0);
	stop((y0 - d(-20)) / H + 2 * e, 0, 187 / 255.0, 0);
	stop((y0 - d(-40)) / H - 2 * e, 0, 2 / 3.0, 0);
	stop((y0 - d(-40)) / H + 2 * e, 0, .6, .2);
	stop(y0 / H - 6 * e, 0, .2, .6);
	stop(y0 / H, .1, .1, .1);
	stop(y0 / H + e, 0, 0, 0);
	stop(1, 0, 0, 0);
	if (no_shade()) {
		// Here the gradient itself becomes bar_pattern, so it must not be destroyed; on the other
		// path it is only painted from and then released.
		ui->bar_pattern = v;
		return;
	}
	const int C = g.meter_w;
	cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, C, ui->height);
	cairo_t* cr = cairo_create(s);
	cairo_set_source(cr, v);
	cairo_paint(cr);
	cairo_pattern_t* h = cairo_pattern_create_linear(0, 0, C, 0);
	const double bx = g.m + .5;
	auto hs = [&](double pos, double c, double a) {
		cairo_pattern_add_color_stop_rgba(h, std::min(1.0, std::max(0.0, pos / C)), c, c, c, a);
	};
	// A faint horizontal shade over the colours, dark at the edges and light left of the middle,
	// makes the bar look round.
	hs(g.m - .5, 0, .15);
	hs(bx + .35 * g.bw, 1, .1);
	hs(bx + .53 * g.bw, 0, .05);
	hs(g.m + 1.5 + g.bw, 0, .25);
	cairo_set_source(cr, h);
	cairo_paint(cr);
	cairo_pattern_destroy(h);
	cairo_pattern_destroy(v);
	cairo_destroy(cr);
	ui->bar_pattern = cairo_pattern_create_for_surface(s);
	// The pattern holds its own reference to the surface, so this only drops the local one.
	cairo_surface_destroy(s);
}

// Brings stale surfaces up to date, then composes them inside the exposed area. Port events only
// record deflections, so several of them between two exposes cost a single render_bar per column.
bool kmeter_expose(nelkit_widget* w, cairo_t* cr, const nelkit_rect* area)
{
	KMeterUi* ui = (KMeterUi*)w->self;
	if (ui->resized) {
		// The pattern comes first because render_scales draws bars with it. render_scales also
		// covers a pending relabel, so both flags are cleared.
		build_pattern(ui);
		render_scales(ui);
		ui->resized = ui->relabel = false;
	} else if (ui->relabel) {
		ui->relabel = false;
		render_scales(ui);
	}
	const Geo g = geo(ui);
	cairo_save(cr);
	cairo_rectangle(cr, area->x, area->y, area->width, area->height);
	cairo_clip(cr);
	cairo_set_source_surface(cr, ui->scale_left, 0, 0);
	cairo_paint(cr);
	cairo_set_source_surface(cr, ui->scale_right, g.scale_w + g.meter_w * ui->num_meters, 0);
	cairo_paint(cr);
	for (unsigned i = 0; i < ui->num_meters; ++i) {
		if (ui->level_px[i] != ui->drawn_level_px[i] || ui->peak_px[i] != ui->drawn_peak_px[i]) {
			ui->drawn_level_px[i] = ui->level_px[i];
			ui->drawn_peak_px[i] = ui->peak_px[i];
			render_bar(ui, (int)i, ui->level_px[i], ui->peak_px[i]);
		}
		cairo_set_source_surface(cr, ui->meter_surface[i], g.scale_w + g.meter_w * i, 0);
		cairo_paint(cr);
	}
	{
		const double M = std::ceil(ui->height / 66.0 + 10), N = std::floor((g.c25 + .5 - M) / 2),
		             L = (ui->width - g.c28) / 2.0;
		cairo_save(cr);
		nelkit_rounded_rectangle(cr, L, N, g.c28, M, 4);
		// The box turns red for a held peak of -1 dBFS or more, black for a lower one, and grey
		// while nothing is held.
		if (ui->peak_hold_db >= -1)
			cairo_set_source_rgba(cr, .6, 0, 0, 1);
		else if (ui->peak_hold_db > -90)
			cairo_set_source_rgba(cr, 0, 0, 0, 1);
		else
			cairo_set_source_rgba(cr, .3, .3, .3, 1);
		cairo_fill_preserve(cr);
		cairo_set_line_width(cr, .75);
		cairo_set_source_rgba(cr, .6, .6, .6, 1);
		cairo_stroke_preserve(cr);
		cairo_clip(cr);
		char t[32];
		kmeter_readout_text(ui, t, sizeof t);
		nelkit_draw_text_aligned(cr, t, ui->readout_font, 1, ui->c_fg, (g.c28 + ui->width) / 2.0 - 4, g.c25 / 2.0 + .25, 0);
		cairo_restore(cr);
	}
	// Header and footer are transparent apart from their text, so they go on last, over the scales
	// and columns.
	cairo_set_source_surface(cr, ui->header_surface, 0, 0);
	cairo_paint(cr);
	cairo_set_source_surface(cr, ui->footer_surface, 0, ui->height - 4.5 - g.f7);
	cairo_paint(cr);
	cairo_restore(cr);
	return true;
}

int natural_width(const KMeterUi* ui)
{
	const Geo g = geo(ui);
	return g.meter_w * (int)ui->num_meters + 2 * g.scale_w;
}

void kmeter_size_request(nelkit_widget* w, int* width, int* height)
{
	KMeterUi* ui = (KMeterUi*)w->self;
	*width = natural_width(ui);
	*height = 396;
}

void kmeter_size_allocate(nelkit_widget* w, int width, int height)
{
	KMeterUi* ui = (KMeterUi*)w->self;
	ui->height = height;
	// natural_width reads ui->height, so the new height has to be stored first.
	ui->width = std::min(natural_width(ui), width);
	ui->resized = true;
	for (unsigned i = 0; i < ui->num_meters; ++i) {
		// Deflections are pixels of the old height and would put the bars wrong after a resize, so
		// they are recomputed from dB.
		ui->level_px[i] = kmeter_deflect(ui, ui->level_db[i]);
		ui->peak_px[i] = kmeter_deflect(ui, ui->peak_db[i]);
	}
	w->area.width = ui->width;
	w->area.height = height;
	nelkit_queue_draw(w);
}

nelkit_widget* kmeter_mouse_down(nelkit_widget* w, const nelkit_event* ev)
{
	KMeterUi* ui = (KMeterUi*)w->self;
	if (ev->state & 2) {
		ui->show_dbfs = !ui->show_dbfs;
		ui->relabel = true;
		nelkit_queue_draw(w);
		write_port(ui, ui->show_dbfs ? -4.f : 4.f);
	} else {
		const float v = ui->click_toggle ? 2.f : 1.f;
		// Two clicks in a row write different values: in dBFS -1 and then -2, on the K scale 1 and
		// then 2.
		write_port(ui, ui->show_dbfs ? -v : v);
		ui->click_toggle = !ui->click_toggle;
	}
	return nullptr;
}

} // namespace

// s is the level on the K scale. From -40 up, the bar is linear over K + 45 dB: for K-20 at a
// height of 400, -20 dBFS gives s = 0 and 360 * 45 / 65 = 249 pixels. Below -40 it follows the
// amplitude, and the factor 500 makes the branches meet, since 500 * 10^-2 = 5 = -40 + 45. At -90
// or less, or if the result is not finite, the fraction is 0, which the clamp raises to 2 pixels.
int kmeter_deflect(const KMeterUi* ui, float db)
{
	const Geo g = geo(ui);
	const float K = (float)ui->kstandard;
	const float s = K + db;
	float f;
	if (s < -40)
		f = s > -90 ? 500.f * std::pow(10.f, .05f * s) / (K + 45) : 0.f;
	else
		f = std::min((s + 45) / (K + 45), 1.f);
	if (!std::isfinite(f))
		f = 0;
	int px = (int)std::nearbyint((double)g.E * f);
	px = std::max(2, std::min(px, g.E));
	return px;
}

void kmeter_readout_text(const KMeterUi* ui, char* out, size_t n)
{
	const float v = ui->peak_hold_db;
	if (v > 99)
		snprintf(out, n, "++++");
	else if (v <= -90)
		snprintf(out, n, " -\u221e ");
	else {
		const float p = ui->show_dbfs ? v : v + ui->kstandard;
		// From 9.95 one decimal would print as "+10.0", so larger values lose the decimal and gain
		// a space to stay four characters wide. A hold of -12.3 dBFS in K-20 reads "+7.7", and in
		// dBFS "-12 ".
		if (std::fabs(p) > 9.94f)
			snprintf(out, n, "%+.0f ", (double)p);
		else
			snprintf(out, n, "%+.1f", (double)p);
	}
}

void kmeter_port_event(void* p, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
	KMeterUi* ui = (KMeterUi*)p;
	if (format != 0 || size < sizeof(float) || !buffer)
		return;
	const float v = *(const float*)buffer;
	if (!std::isfinite(v))
		return;
	if (port == 0) {
		// The cast truncates towards zero, so a value between -1 and 0 does not count as negative.
		const bool neg = (int)v < 0;
		if (ui->handshake == 0) {
			ui->handshake = 1;
			if (neg != ui->show_dbfs)
				ui->relabel = true;
			write_port(ui, neg ? -3.f : 3.f);
		}
		if (neg != ui->show_dbfs) {
			ui->show_dbfs = neg;
			ui->relabel = true;
			nelkit_queue_draw(ui->meter_widget);
		}
		return;
	}
	// Mono and stereo number their ports differently, so a port is accepted only with the matching
	// bar count; port 4, for one, is ignored in stereo.
	const uint32_t hold_port = ui->num_meters == 1 ? 5 : 9;
	if (ui->handshake == 1 && port == hold_port) {
		ui->handshake = 2;
		write_port(ui, ui->show_dbfs ? -4.f : 4.f);
	}
	// The threshold is the amplitude of -90 dB. Zero and negative values end up here too and never
	// reach the logarithm.
	const float db = v > 3.1623e-5f ? 20.f * std::log10(v) : -90.f;
	if (port == 3)
		set_value(ui, 0, db, false);
	else if (port == 6 && ui->num_meters == 2)
		set_value(ui, 1, db, false);
	else if (port == 4 && ui->num_meters == 1)
		set_value(ui, 0, db, true);
	else if (port == 7 && ui->num_meters == 2)
		set_value(ui, 0, db, true);
	else if (port == 8 && ui->num_meters == 2)
		set_value(ui, 1, db, true);
	else if (port == hold_port && db != ui->peak_hold_db) {
		ui->peak_hold_db = db;
		const Geo g = geo(ui);
		nelkit_queue_tiny_area(ui->meter_widget, std::floor((ui->width - g.c28) / 2.f - 1), std::floor(g.c25 / 2.f - 8.75f),
		                       g.c28 + 2.f, 18);
	}
}

void* kmeter_setup(nelkit_gui*, LV2UI_Write_Function write, LV2UI_Controller controller, nelkit_widget** root,
                   const LV2_Feature* const*, const char* plugin_uri)
{
	*root = nullptr;
	const struct {
		const char* frag;
		int k;
		unsigned n;
	} variants[] = {{"K12mono", 12, 1}, {"K14mono", 14, 1}, {"K20mono", 20, 1},
	                {"K12stereo", 12, 2}, {"K14stereo", 14, 2}, {"K20stereo", 20, 2}};
	// Each name is compared over its own length: a URI that begins with one
	// selects it.
	const int found = meter_variant_prefix(plugin_uri, variants);
	if (found < 0)
		return nullptr;
	KMeterUi* ui = new KMeterUi;
	ui->write = write;
	ui->controller = controller;
	ui->kstandard = variants[found].k;
	ui->num_meters = variants[found].n;
	// The width at the default height of 396: a column of 19 per bar and two scales of 21.
	ui->width = 19 * (int)ui->num_meters + 42;
	for (unsigned i = 0; i < 2; ++i) {
		// kstandard must be set by now, as kmeter_deflect depends on it.
		ui->level_px[i] = kmeter_deflect(ui, -90);
		ui->peak_px[i] = kmeter_deflect(ui, -90);
	}
	ui->root = nelkit_vbox_new(false, 0);
	ui->meter_widget = nelkit_widget_new(ui, "kmeter (m0)");
	ui->meter_widget->expose = kmeter_expose;
	ui->meter_widget->size_request = kmeter_size_request;
	ui->meter_widget->size_allocate = kmeter_size_allocate;
	ui->meter_widget->mousedown = kmeter_mouse_down;
	nelkit_box_pack(ui->root, ui->meter_widget, true, true);
	*root = ui->root;
	return ui;
}

void kmeter_cleanup(void* p)
{
	KMeterUi* ui = (KMeterUi*)p;
	// In mono the second column is never made, and before the first expose none of these exist,
	// hence the null check.
	for (cairo_surface_t* s : {ui->meter_surface[0], ui->meter_surface[1], ui->scale_left, ui->scale_right,
	                           ui->footer_surface, ui->header_surface})
		if (s)
			cairo_surface_destroy(s);
	if (ui->bar_pattern)
		cairo_pattern_destroy(ui->bar_pattern);
	if (ui->readout_font)
		pango_font_description_free(ui->readout_font);
	nelkit_widget_destroy(ui->meter_widget);
	nelkit_container_destroy(ui->root);
	delete ui;
}

const nelkit_unit kmeter_unit = nelkit_unit_of(kmeter_setup, kmeter_port_event, kmeter_cleanup, nullptr, nullptr);
