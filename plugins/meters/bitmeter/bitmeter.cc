// Bit meter GUI: which bits of the float samples are in use (significand
// bits and sign), the magnitudes reached in powers of two, and counts of
// zero, NaN, infinite and denormal samples, as the DSP reports them.
#include "bitmeter/bitmeter.h"

#include "common/meter_link.h"

#include <lv2/atom/util.h>

#include <cmath>
#include <cstdio>
#include <cstring>

// Larger numbers in a unit get fewer decimals, so the text stays short: 12345 gives "12.3K",
// 123456 gives "123K" and 12345678 gives "12.35M". Values below 10000 are printed whole.
void bitmeter_count_text(int32_t v, char* out, size_t size)
{
	if (v >= 1000000000)
		snprintf(out, size, "%.0fM", (double)((float)v * 1e-6f));
	else if (v >= 100000000)
		snprintf(out, size, "%.1fM", (double)((float)v * 1e-6f));
	else if (v >= 10000000)
		snprintf(out, size, "%.2fM", (double)((float)v * 1e-6f));
	else if (v >= 100000)
		snprintf(out, size, "%.0fK", (double)((float)v * .001f));
	else if (v >= 10000)
		snprintf(out, size, "%.1fK", (double)((float)v * .001f));
	else
		snprintf(out, size, "%d", v);
}

void bitmeter_time_text(uint64_t n, float rate, char* out, size_t size)
{
	const float s = (float)n / rate;
	const int minutes = (int)(s * (1.f / 60.f));
	const int seconds = (int)std::floor(s) % 60;
	const int tenths = (int)((s - (float)(seconds + minutes * 60)) * 10);
	const int hours = (int)(s * (1.f / 3600.f));
	// Below a tenth of a second the bare count is shown: at 48000 Hz that is anything under 4800
	// samples, 0 included.
	if ((double)rate * .1 > (double)n)
		snprintf(out, size, "%u [spl]", (unsigned)n);
	else if (s < 10)
		snprintf(out, size, "%.2f\"", s);
	else if (s < 60)
		snprintf(out, size, "%.1f\"", s);
	else if (s < 600)
		snprintf(out, size, "%d'%02d\"%d", minutes, seconds, tenths);
	else if (s < 3600)
		snprintf(out, size, "%d'%02d\"", minutes, seconds);
	else
		snprintf(out, size, "%dh%02d'", hours, (int)std::floor(s * (1.f / 60.f)) % 60);
}

nelkit_widget* bitmeter_display(void* p);

namespace {

// State of one meter GUI: its widgets, the last figures received and what the labels show now.
// port_event stores the figures and darea_expose draws from them.
struct BitMeterUi : MeterLink {
	nelkit_widget *box = nullptr, *button_row = nullptr, *info_table = nullptr, *darea = nullptr;
	nelkit_checkbutton *freeze = nullptr, *integrate = nullptr;
	nelkit_pushbutton* reset = nullptr;
	nelkit_label* names[6] = {nullptr};
	nelkit_label* values[6] = {nullptr};
	PangoFontDescription *font_small = nullptr, *font_text = nullptr;
	// Set while port_event moves the check buttons to the reported state; send then stays quiet,
	// so a report is not returned as a command.
	bool updating = false;
	uint64_t sample_count = 0;
	// Counters from the bim_data vector. Drawing reads 560 to 582 for the significand bits, 118 to
	// 157 for the totals behind the magnitude squares and 398 to 437 for the counts set against
	// those totals.
	int32_t data[584] = {0};
	// -1 stands for nothing shown yet, so that the first count of 0 still differs and reaches its
	// label. The two levels below start at -1 for the same reason.
	int32_t shown_counts[3] = {-1, -1, -1};
	float min_level = -1, max_level = -1;
	int32_t zero_count = 0, positive_count = 0;
	float sample_rate = 48000;
	float c_fg[4] = {.9f, .9f, .9f, 1};
	// Legend, grid and texts, kept between redraws. Null means the next expose has to build it.
	cairo_surface_t* background = nullptr;
};

void send(BitMeterUi* ui, LV2_URID otype, int key)
{
	if (!ui->updating)
		ui->send_message(otype, key, 0);
}

void set_count(BitMeterUi* ui, int i, int32_t v)
{
	if (v == ui->shown_counts[i])
		return;
	const int32_t old = ui->shown_counts[i];
	nelkit_label* l = ui->values[i];
	// The colour changes only on a crossing between zero and non-zero: 0 to 5 turns the label red,
	// 5 to 9 leaves it alone and a return to 0 restores c_fg.
	if ((v == 0 && old >= 1) || (v >= 1 && old == 0)) {
		const float red[4] = {1, .2f, .2f, 1};
		memcpy(l->fg, v ? red : ui->c_fg, sizeof l->fg);
	}
	ui->shown_counts[i] = v;
	char t[32];
	bitmeter_count_text(v, t, sizeof t);
	nelkit_label_update_text(l, t);
}

// i is 0 for the smallest and 1 for the largest sample, whose labels are values[4] and values[5].
void set_level(BitMeterUi* ui, int i, float v)
{
	float& shown = i == 0 ? ui->min_level : ui->max_level;
	if (v == shown)
		return;
	shown = v;
	char t[32];
	// The logarithm needs a positive, finite level. A level of 0.5 gives 20 * log10(0.5), shown as
	// -6.0 dBFS.
	if (v <= 0 || std::isinf(v))
		snprintf(t, sizeof t, "N/A");
	else
		snprintf(t, sizeof t, "%.1f dBFS", 20.f * std::log10(v));
	nelkit_label_update_text(ui->values[4 + i], t);
}

// Geometry of the drawing area (W x H): column and square pitches, the
// x of each column and square, and the heights of the two sections.
struct Layout {
	double W, H;
	int v, bw, t, o;
	double cx, g, l, e;
	double bh, bottom, sq_y, fs_y, x0, G, y50, y_high, y_low, ys;
	// i / 8 is an integer division, so a gap of half a pitch opens after every eight columns. With
	// g at 432 and v at 16, column 0 is at 432 and column 8 at 432 - 8.5 * 16 = 296; higher
	// indices lie further left.
	double column(int i) const { return g - std::rint((i + .5 * std::floor(i / 8)) * v); }
	// Same grouping with pitch t. By the labels in draw_background, square i stands for 2^(i -
	// 32): square 8 is 2^-24 and square 32 is 1.0.
	double square(int i) const { return e - std::rint(t * (i + .5 * std::floor(i / 8))); }
};

// Derives everything from the size alone. At 480 x 200 this gives v 16, bw 12, g 432, l 32, t 10,
// o 8, e 440, bh 102 and bottom 112.
Layout layout(double W, double H)
{
	Layout L;
	L.W = W;
	L.H = H;
	// Clearing the lowest bit makes the pitch even, so the half-pitch gaps between groups of eight
	// are whole pixels.
	L.v = (int)std::floor((W - 28) / 28) & ~1;
	L.bw = (int)std::ceil(.75 * L.v);
	L.cx = W / 2;
	L.g = std::rint(L.cx + 12 * L.v);
	L.l = std::rint(L.cx - 13 * L.v);
	L.t = (int)std::floor(W / 45) & ~1;
	L.o = (int)std::ceil(.75 * L.t);
	L.e = (double)(int)(L.cx + 20 * L.t);
	// The bars get the height left over by both rows of squares and the fixed margins, so extra
	// height goes to them alone.
	L.bh = H - L.v - L.o - 74;
	L.bottom = 10 + L.bh;
	L.sq_y = H - L.v - L.o - 60;
	L.fs_y = H - 20 - L.o;
	L.x0 = L.g + L.bw + 2;
	L.G = std::rint(.375 * L.v);
	L.y50 = std::rint(10 + L.bh / 2);
	L.y_high = std::rint(10 + L.bh / 3);
	L.y_low = std::rint(10 + 2 * L.bh / 3);
	// Separator line, midway between the foot of the significand squares and the top of the
	// magnitude squares: (116 + 12 + 172) / 2 = 150 at 480 x 200.
	L.ys = std::trunc((H - L.v - L.o - 60 + L.bw + H - 20 - L.o) / 2);
	return L;
}

// d is the share of samples with the bit set, from 0 to 1. With h at 102 and d at .25, the upper
// 76.5 pixels are dark and the lower 25.5 white. A negative d gives a plain grey bar.
void draw_bar(cairo_t* cr, double x, double w, double h, float d)
{
	const double left = x + 2, width = w - 3;
	if (d < 0) {
		cairo_set_source_rgba(cr, .5, .5, .5, 1);
		cairo_rectangle(cr, left, 10, width, h);
		cairo_fill(cr);
		return;
	}
	cairo_set_source_rgba(cr, .2, .2, .2, 1);
	cairo_rectangle(cr, left, 10, width, (1 - d) * h);
	cairo_fill(cr);
	cairo_set_source_rgba(cr, 1, 1, 1, 1);
	// The negative height makes the white part grow upwards from the foot of the bar at 10 + h.
	cairo_rectangle(cr, left, 10 + h, width, -h * d);
	cairo_fill(cr);
}

// One indicator square: how often a bit (or magnitude) occurs, b of a
// samples; a < 0 stands for all samples.
void draw_indicator(const BitMeterUi* ui, cairo_t* cr, int32_t a, int32_t b, double x, double y, double size)
{
	// Grey is the starting colour and stays when there is nothing to judge: a total of 0, or
	// nothing but zero samples.
	double r = .5, g = .5, bl = .5;
	bool grey = false;
	if (a < 0) {
		a = (int32_t)ui->sample_count;
		grey = ui->zero_count == a;
	}
	if (grey || a == 0) {
	} else if (b == 0) {
		// The exact ends have colours of their own, dark blue for none and red for all, so a stuck
		// bit stands out from one that is merely rare or frequent.
		r = 0, g = 0, bl = .9;
	} else if (b == a) {
		r = .9, g = 0, bl = 0;
	} else {
		// What remains is split in thirds. Of 1000 samples, 700 give q = 2.1 and orange, 500 give
		// 1.5 and green, 200 give .6 and light blue.
		const float q = 3.f * (float)b / (float)a;
		if (q > 2)
			r = .8, g = .5, bl = .1;
		else if (q < 1)
			r = .1, g = .6, bl = .9;
		else
			r = .1, g = .9, bl = .1;
	}
	// The half-pixel offset puts the one-pixel outline exactly on pixels. The fill preserves the
	// path because the stroke uses it again.
	cairo_rectangle(cr, x + .5, y + .5, size, size);
	cairo_set_source_rgba(cr, r, g, bl, 1);
	cairo_fill_preserve(cr);
	cairo_set_line_width(cr, 1);
	cairo_set_source_rgba(cr, 0, 0, 0, 1);
	cairo_stroke(cr);
}

// Paints what depends on the size only and not on the samples, so darea_expose can reuse the
// result.
void draw_background(const BitMeterUi* ui, cairo_t* cr, const Layout& L)
{
	const float white[4] = {1, 1, 1, 1};
	// Legend: the colours of the squares against the bar height.
	cairo_set_source_rgba(cr, .8, .5, .1, 1);
	// The bands meet at y_high and y_low, the same thirds at which draw_indicator changes colour;
	// the red and blue lines at the ends match its colours for all and none.
	cairo_rectangle(cr, L.x0, 10, L.G, L.y_high - 10);
	cairo_fill(cr);
	cairo_set_source_rgba(cr, .1, .9, .1, 1);
	cairo_rectangle(cr, L.x0, L.y_high, L.G, L.y_low - L.y_high);
	cairo_fill(cr);
	cairo_set_source_rgba(cr, .1, .6, .9, 1);
	cairo_rectangle(cr, L.x0, L.y_low, L.G, L.bottom - L.y_low);
	cairo_fill(cr);
	cairo_set_line_width(cr, 2);
	cairo_set_source_rgba(cr, .9, 0, 0, 1);
	cairo_move_to(cr, L.x0, 10);
	cairo_line_to(cr, L.x0 + L.G, 10);
	cairo_stroke(cr);
	cairo_set_source_rgba(cr, 0, 0, .9, 1);
	cairo_move_to(cr, L.x0, L.bottom);
	cairo_line_to(cr, L.x0 + L.G, L.bottom);
	cairo_stroke(cr);
	// Grid.
	cairo_set_source_rgba(cr, .8, .8, .8, 1);
	cairo_set_line_width(cr, 1);
	cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
	const double dash[] = {1};
	cairo_set_dash(cr, dash, 1, 0);
	// A one-pixel horizontal line is sharp only when centred on a half pixel, hence the .5 in each
	// height.
	for (double y : {9.5, L.y_low + .5, L.y_high + .5, L.bottom + .5}) {
		cairo_move_to(cr, L.l - 2, y);
		cairo_line_to(cr, L.x0, y);
		cairo_stroke(cr);
	}
	cairo_move_to(cr, L.l - 2, L.y50 + .5);
	cairo_line_to(cr, L.l + L.v + 2, L.y50 + .5);
	cairo_stroke(cr);
	// The dash pattern would otherwise carry over to the bracket and the separator line.
	cairo_set_dash(cr, nullptr, 0, 0);
	// Bracket under the magnitudes of 1.0 and above.
	cairo_move_to(cr, L.e - 33 * L.t + 1.5, L.H - 20 - L.o - 1.5);
	cairo_line_to(cr, L.e - 33 * L.t + 1.5, L.H - 16.5);
	cairo_line_to(cr, std::rint(L.e - 35.5 * L.t) + .5, L.H - 16.5);
	cairo_stroke(cr);
	PangoFontDescription* fs = ui->font_small;
	nelkit_draw_text_aligned(cr, ">1.0", fs, 4, white, L.e - 33 * L.t, L.H - 2, 0);
	// Offsets count square pitches from e and point at the middle of a square. Square 16 starts at
	// -(16 + 1), and half a pitch more gives the -16.5 of 2^-16.
	const struct {
		const char* text;
		double at;
	} powers[] = {{"<markup>2<small><sup>-32</sup></small></markup>", .5},
	              {"<markup>2<small><sup>-24</sup></small></markup>", -8},
	              {"<markup>2<small><sup>-16</sup></small></markup>", -16.5},
	              {"<markup>2<small><sup>-8</sup></small></markup>", -25},
	              {"<markup>2<small><sup>7</sup></small></markup>", -40.5}};
	for (const auto& p : powers)
		nelkit_draw_text_aligned(cr, p.text, fs, 5, white, L.e + p.at * L.t, L.H - 2, 0);
	nelkit_draw_text_aligned(cr, "% time bit is set", fs, 8, white, L.x0 + L.G + 2, L.y50, -M_PI / 2);
	nelkit_draw_text_aligned(cr, "100%", fs, 1, white, L.l - 4, 10, 0);
	nelkit_draw_text_aligned(cr, "50%", fs, 1, white, L.l - 4, L.y50, 0);
	nelkit_draw_text_aligned(cr, "0%", fs, 1, white, L.l - 4, L.bottom, 0);
	cairo_set_source_rgba(cr, .6, .6, .6, 1);
	cairo_set_line_width(cr, 1);
	cairo_move_to(cr, 15, L.ys + .5);
	cairo_line_to(cr, L.W - 30, L.ys + .5);
	cairo_stroke(cr);
	nelkit_draw_text_aligned(cr, "Sign & Mantissa (23bit significand)", ui->font_text, 5, white, L.cx, L.ys - 2, 0);
	nelkit_draw_text_aligned(cr, "Full Scale", ui->font_text, 8, white, L.cx, L.ys + 3, 0);
}

// The paint order matters: grey ground, bars, cached background over the bars, squares, and last a
// message that may dim the whole area.
bool darea_expose(nelkit_widget* w, cairo_t* cr, const nelkit_rect* area)
{
	BitMeterUi* ui = (BitMeterUi*)w->self;
	const Layout L = layout(w->area.width, w->area.height);
	cairo_save(cr);
	cairo_rectangle(cr, area->x, area->y, area->width, area->height);
	cairo_clip(cr);
	cairo_set_source_rgba(cr, .3, .3, .3, 1);
	cairo_rectangle(cr, 0, 0, L.W, L.H);
	cairo_fill(cr);
	if (!ui->background) {
		ui->background = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, (int)L.W, (int)L.H);
		cairo_t* bg = cairo_create(ui->background);
		// The surface must be transparent where nothing is drawn, or it would hide the bars
		// beneath it.
		cairo_set_operator(bg, CAIRO_OPERATOR_CLEAR);
		cairo_paint(bg);
		cairo_set_operator(bg, CAIRO_OPERATOR_OVER);
		draw_background(ui, bg, L);
		cairo_destroy(bg);
	}
	const uint64_t N = ui->sample_count;
	// Also true before any samples have come, when both counts are 0; the divisions by N in the
	// other branch are then not reached.
	const bool all_zero = ui->zero_count == (int32_t)N;
	if (all_zero) {
		cairo_set_source_rgba(cr, .5, .5, .5, 1);
		cairo_rectangle(cr, L.l + 2, 10, L.bw - 3, L.bh);
		for (int i = 0; i < 23; ++i)
			cairo_rectangle(cr, L.column(i) + 2, 10, L.bw - 3, L.bh);
		cairo_fill(cr);
	} else {
		draw_bar(cr, L.l, L.bw, L.bh, (float)ui->positive_count / (float)N);
		for (int i = 0; i < 23; ++i)
			draw_bar(cr, L.column(i), L.bw, L.bh, (float)ui->data[560 + i] * (1.f / (float)N));
	}
	cairo_set_source_surface(cr, ui->background, 0, 0);
	cairo_paint(cr);
	// Sign square with its plus sign.
	draw_indicator(ui, cr, -1, ui->positive_count, L.l, L.sq_y, L.bw);
	// D is the middle of the square and F the length of an arm of the plus: 6.5 and 3 pixels with
	// v at 16.
	const double D = std::rint(.375 * L.v) + .5, F = std::ceil(.15 * L.v);
	cairo_set_source_rgba(cr, 1, 1, 1, 1);
	cairo_set_line_width(cr, 1);
	cairo_move_to(cr, L.l + D, L.sq_y + D - F);
	cairo_line_to(cr, L.l + D, L.sq_y + D + F);
	cairo_stroke(cr);
	cairo_move_to(cr, L.l + D - F, L.sq_y + D);
	cairo_line_to(cr, L.l + D + F, L.sq_y + D);
	cairo_stroke(cr);
	for (int i = 0; i < 23; ++i)
		draw_indicator(ui, cr, -1, ui->data[560 + i], L.column(i), L.sq_y, L.bw);
	// Each magnitude is judged against its own total, not the sample count, so a square whose
	// total is 0 stays grey.
	for (int i = 0; i < 40; ++i)
		draw_indicator(ui, cr, ui->data[118 + i], ui->data[398 + i], L.square(i), L.fs_y, L.o);
	const float white[4] = {1, 1, 1, 1}, black[4] = {0, 0, 0, 1};
	// Tested ahead of all_zero, which holds for an empty window too and would show the wrong
	// message.
	if (N == 0) {
		cairo_set_source_rgba(cr, 0, 0, 0, .6);
		cairo_rectangle(cr, 0, 0, L.W, L.H);
		cairo_fill(cr);
		nelkit_draw_text_aligned(cr, "<markup><b>No data available.</b></markup>", ui->font_text, 2, white,
		                         std::rint(L.W / 2), std::rint(L.H / 2), 0);
	} else if (N >= 2147483647u) {
		cairo_set_source_rgba(cr, .9, .9, .9, .5);
		cairo_rectangle(cr, 0, 0, L.W, L.H);
		cairo_fill(cr);
		nelkit_draw_text_aligned(cr,
		                         "<markup>Reached <b>2<sup><small>31</small></sup> sample limit.\nData acquisition "
		                         "suspended.</b></markup>",
		                         ui->font_text, 2, black, std::rint(L.W / 2), std::rint(L.H / 2), 0);
	} else if (all_zero) {
		nelkit_draw_text_aligned(cr, "<markup><b>All samples are zero.</b></markup>", ui->font_text, 2, white,
		                         std::rint(L.W / 2), std::rint(10 + L.bh / 2), 0);
	}
	cairo_restore(cr);
	return true;
}

void darea_size_request(nelkit_widget*, int* w, int* h)
{
	*w = 480;
	*h = 200;
}

void darea_size_allocate(nelkit_widget* w, int width, int height)
{
	BitMeterUi* ui = (BitMeterUi*)w->self;
	w->area.width = width;
	w->area.height = height;
	// The cached background fits one size only; dropping it makes the next expose draw it anew.
	if (ui->background) {
		cairo_surface_destroy(ui->background);
		ui->background = nullptr;
	}
	nelkit_queue_draw(w);
}

void box_size_default(nelkit_widget*, int* w, int* h)
{
	*w = 480;
	*h = 396;
}

// Sends key 2 when checked and 1 when not. The button also follows the DSP's own reports in
// port_event.
bool freeze_toggled(nelkit_widget*, void* h)
{
	BitMeterUi* ui = (BitMeterUi*)h;
	send(ui, ui->u.metercfg, ui->freeze->active ? 2 : 1);
	return true;
}
bool integrate_toggled(nelkit_widget*, void* h)
{
	BitMeterUi* ui = (BitMeterUi*)h;
	send(ui, ui->u.metercfg, ui->integrate->active ? 14 : 13);
	return true;
}
// Nothing is cleared here; the read-outs change when the next bim_stats message brings new
// figures.
bool reset_clicked(nelkit_widget*, void* h)
{
	BitMeterUi* ui = (BitMeterUi*)h;
	send(ui, ui->u.metercfg, 3);
	return true;
}

// Takes in three kinds of message: a control message with the sample rate under key 12, bim_stats
// with the counters and bim_information with the button states.
void port_event(void* p, uint32_t, uint32_t size, uint32_t format, const void* buffer)
{
	BitMeterUi* ui = (BitMeterUi*)p;
	const MeterUrids& u = ui->u;
	const MeterLink::Message m = ui->message_of(size, format, buffer);
	if (!m.object)
		return;
	if (m.control) {
		if (m.key == 12) {
			// bitmeter_time_text divides by the rate, so zero, negative and non-finite values
			// leave the old one in place.
			if (m.value > 0 && std::isfinite(m.value))
				ui->sample_rate = m.value;
			nelkit_queue_draw(ui->darea);
		}
	} else if (m.otype == u.bim_stats) {
		const LV2_Atom *tm = nullptr, *zr = nullptr, *ps = nullptr, *mn = nullptr, *mx = nullptr, *nn = nullptr,
		               *inf = nullptr, *den = nullptr, *data = nullptr;
		lv2_atom_object_get(m.object, u.ebu_integr_time, &tm, u.bim_zero, &zr, u.bim_pos, &ps, u.bim_min, &mn, u.bim_max, &mx,
		                    u.bim_nan, &nn, u.bim_inf, &inf, u.bim_den, &den, u.bim_data, &data, 0);
		int64_t count;
		int32_t zero, pos, nan, infc, denc;
		double dmin, dmax;
		// Everything is read into locals and checked before the first label changes, so a message
		// that fails here leaves the display as it was.
		if (!meter_get_long(tm, u.atom_Long, &count) || !meter_get_int(zr, u.atom_Int, &zero) ||
		    !meter_get_int(ps, u.atom_Int, &pos) || !meter_get_double(mn, u.atom_Double, &dmin) ||
		    !meter_get_double(mx, u.atom_Double, &dmax) || !meter_get_int(nn, u.atom_Int, &nan) ||
		    !meter_get_int(inf, u.atom_Int, &infc) || !meter_get_int(den, u.atom_Int, &denc) || !data ||
		    data->type != u.atom_Vector || data->size < sizeof(LV2_Atom_Vector_Body))
			return;
		set_count(ui, 0, nan);
		set_count(ui, 1, infc);
		set_count(ui, 2, denc);
		ui->positive_count = pos;
		ui->zero_count = zero;
		set_level(ui, 0, (float)dmin);
		set_level(ui, 1, (float)dmax);
		const LV2_Atom_Vector* vec = (const LV2_Atom_Vector*)data;
		if (vec->body.child_type == u.atom_Int && vec->body.child_size == sizeof(int32_t)) {
			// Number of elements after the vector header. A vector longer than data is cut at 584
			// entries; a shorter one replaces only the front and leaves the rest as it was.
			const uint32_t n = (data->size - (uint32_t)sizeof(LV2_Atom_Vector_Body)) / vec->body.child_size;
			memcpy(ui->data, vec + 1, sizeof(int32_t) * std::min<uint32_t>(n, 584));
		}
		const uint64_t c = count < 0 ? 0 : (uint64_t)count;
		if (c != ui->sample_count) {
			ui->sample_count = c;
			char d[64];
			bitmeter_time_text(c, ui->sample_rate, d, sizeof d);
			nelkit_label_update_text(ui->values[3], d);
		}
		// The DSP stops counting at 2^31 - 1 samples; Freeze then has no use.
		const bool sensitive = c < 2147483647u;
		if (ui->freeze->sensitive != sensitive)
			nelkit_checkbutton_set_sensitive(ui->freeze, sensitive);
		nelkit_queue_draw(ui->darea);
	} else if (m.otype == u.bim_information) {
		const LV2_Atom *ig = nullptr, *av = nullptr;
		lv2_atom_object_get(m.object, u.ebu_integrating, &ig, u.bim_averaging, &av, 0);
		bool b;
		ui->updating = true;
		// Freeze is the inverse of integrating: a report of true unchecks it. If the field cannot
		// be read, the button keeps its state.
		if (meter_get_bool(ig, u.atom_Bool, &b))
			nelkit_checkbutton_set_active(ui->freeze, !b);
		if (meter_get_bool(av, u.atom_Bool, &b))
			nelkit_checkbutton_set_active(ui->integrate, b);
		ui->updating = false;
	} else {
		fprintf(stderr, "UI: Unknown control message.\n");
	}
}

// Builds the widgets and returns the BitMeterUi that the other unit functions receive as p.
// Without a working link it returns null and root stays null.
void* setup(nelkit_gui*, LV2UI_Write_Function write, LV2UI_Controller controller, nelkit_widget** root,
            const LV2_Feature* const* features, const char*)
{
	*root = nullptr;
	BitMeterUi* ui = meter_link_new<BitMeterUi>(write, controller, features, "UI");
	if (!ui)
		return nullptr;
	ui->box = nelkit_vbox_new(false, 2);
	ui->box->size_default = box_size_default;
	ui->info_table = nelkit_table_new(3, 5);
	const char* names[6] = {"Not a number:", "Infinity:", "Denormal:", "Time window:", "Smallest non zero sample:",
	                        "Largest sample:"};
	for (int i = 0; i < 6; ++i) {
		ui->names[i] = nelkit_label_new(names[i]);
		ui->names[i]->widget->xalign = 1;
		ui->values[i] = nelkit_label_new("XXXXXXXXXX");
		ui->values[i]->widget->xalign = 0;
	}
	// Column and row of each name, with its value one column to the right. The three counts take
	// columns 2 and 3, the time window and levels columns 0 and 1.
	const int cells[6][2] = {{2, 0}, {2, 1}, {2, 2}, {0, 0}, {0, 1}, {0, 2}};
	for (int i = 0; i < 6; ++i) {
		const unsigned c = (unsigned)cells[i][0], r = (unsigned)cells[i][1];
		nelkit_table_attach(ui->info_table, ui->names[i]->widget, c, c + 1, r, r + 1, 3, 3);
		nelkit_table_attach(ui->info_table, ui->values[i]->widget, c + 1, c + 2, r, r + 1, 3, 3);
	}
	ui->darea = nelkit_drawing_area_new(ui, "bitmeter (m0)", darea_expose, darea_size_request, darea_size_allocate);
	ui->button_row = nelkit_hbox_new(true, 2);
	ui->freeze = nelkit_checkbutton_new("Freeze", 0, false);
	const float red[4] = {.8f, .1f, .1f, 1};
	memcpy(ui->freeze->c_ck, red, sizeof red);
	nelkit_checkbutton_create_patterns(ui->freeze);
	ui->integrate = nelkit_checkbutton_new("Integrate", 0, false);
	ui->reset = nelkit_pushbutton_new("Reset");
	nelkit_box_pack(ui->button_row, ui->freeze->widget, true, true);
	nelkit_box_pack(ui->button_row, ui->integrate->widget, true, true);
	nelkit_box_pack(ui->button_row, ui->reset->widget, true, true);
	nelkit_box_pack(ui->box, ui->info_table, false, true);
	nelkit_box_pack(ui->box, ui->darea, true, true);
	nelkit_box_pack(ui->box, ui->button_row, false, true);
	ui->freeze->toggled = freeze_toggled;
	ui->freeze->toggled_handle = ui;
	ui->integrate->toggled = integrate_toggled;
	ui->integrate->toggled_handle = ui;
	ui->reset->clicked = reset_clicked;
	ui->reset->clicked_handle = ui;
	ui->font_small = pango_font_description_from_string("Mono 9px");
	ui->font_text = pango_font_description_from_string("Sans 11px");
	// 0 differs from the initial -1, so these calls replace the sizing text with N/A, and the loop
	// after them does the same for the counts.
	set_level(ui, 0, 0);
	set_level(ui, 1, 0);
	for (int i = 0; i < 3; ++i)
		set_count(ui, i, 0);
	// The time window of no samples yet, in place of the sizing text.
	char t[64];
	bitmeter_time_text(0, ui->sample_rate, t, sizeof t);
	nelkit_label_update_text(ui->values[3], t);
	// Sent last, when the labels and the display that port_event works on are in place.
	send(ui, ui->u.meteron, 0);
	*root = ui->box;
	return ui;
}

// The DSP is told first, while the link still exists. Child widgets go before the containers that
// hold them, and the record goes last.
void cleanup(void* p)
{
	BitMeterUi* ui = (BitMeterUi*)p;
	send(ui, ui->u.meteroff, 0);
	pango_font_description_free(ui->font_small);
	pango_font_description_free(ui->font_text);
	for (int i = 0; i < 6; ++i) {
		nelkit_label_destroy(ui->names[i]);
		nelkit_label_destroy(ui->values[i]);
	}
	if (ui->background)
		cairo_surface_destroy(ui->background);
	nelkit_checkbutton_destroy(ui->freeze);
	nelkit_checkbutton_destroy(ui->integrate);
	nelkit_pushbutton_destroy(ui->reset);
	nelkit_widget_destroy(ui->darea);
	nelkit_container_destroy(ui->info_table);
	nelkit_container_destroy(ui->button_row);
	nelkit_container_destroy(ui->box);
	delete ui;
}

void show(void* p)
{
	BitMeterUi* ui = (BitMeterUi*)p;
	send(ui, ui->u.meteron, 0);
}
// Only the message goes out; widgets, figures and the cached background stay for the next show.
void hide(void* p)
{
	BitMeterUi* ui = (BitMeterUi*)p;
	send(ui, ui->u.meteroff, 0);
}

} // namespace

nelkit_widget* bitmeter_display(void* p) { return ((BitMeterUi*)p)->darea; }
nelkit_checkbutton* bitmeter_freeze_button(void* p) { return ((BitMeterUi*)p)->freeze; }
// The index must be 0 to 5, as it goes straight into the array.
nelkit_label* bitmeter_value_label(void* p, int index) { return ((BitMeterUi*)p)->values[index]; }

// A const object at namespace scope is local to its source file by default; the extern declaration
// in bitmeter.h makes this one visible to others.
const nelkit_unit bitmeter_unit = nelkit_unit_of(setup, port_event, cleanup, show, hide);
