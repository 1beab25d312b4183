// EBU R128 loudness meter GUI: set-up, controls, messages, drawing and the
// partial redraws that follow each update.
#include "ebur/ebur.h"

#include <lv2/atom/util.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Indices into ui->font; the order must match the names table in make_caches.
enum { F_M18, F_M14, F_M12, F_M10, F_S12, F_S10 };
const float kWhite[4] = {1, 1, 1, 1};
const float kGrey3[4] = {.3f, .3f, .3f, 1};
const float kGrey5[4] = {.5f, .5f, .5f, 1};
const float kGrey8[4] = {.8f, .8f, .8f, 1};
// Common centre of radar and ring in widget pixels. The 240-pixel radar image is placed at 58.5,
// 76.5 so that its middle lands here.
constexpr double kCx = 178.5, kCy = 196.5;
constexpr double kDeg = M_PI / 180.0;

bool active(const nelkit_radiobutton* r) { return r && r->cbtn->active; }
bool is_lufs(const EbuMeterGui* ui) { return active(ui->cbx_lufs); }
bool narrow(const EbuMeterGui* ui) { return active(ui->cbx_sc9); }
bool ring_short(const EbuMeterGui* ui) { return active(ui->cbx_ring_short); }
bool hist_short(const EbuMeterGui* ui) { return active(ui->cbx_hist_short); }
bool histogram_view(const EbuMeterGui* ui) { return active(ui->cbx_histogram); }
// Decides whether the bottom panel exists, and with it where the secondary readout sits. Drawing
// and invalidation both ask this function so that their rectangles agree.
bool integrated_shown(const EbuMeterGui* ui) { return ui->il > -60 || ui->btn_start->active; }

// While disable_signals is set nothing goes out. ebu_port_event sets it when it moves widgets to
// match the DSP, otherwise their callbacks would send the same settings straight back.
void send_meter_message(EbuMeterGui* ui, LV2_URID otype, int key, float value)
{
	if (!ui->disable_signals && ui->send_message(otype, key, value))
		++ui->sent;
}

// Also marks each area flag as queued, so that queue_tiny adds no partial requests on top of the
// full one until ebu_draw clears the flags.
void queue_all_areas(EbuMeterGui* ui)
{
	nelkit_queue_draw(ui->m0);
	for (bool& q : ui->queued)
		q = true;
}

// Queues an area at most once between two draws. The flag numbers are 0 for the main level, 1 true
// peak, 2 its maximum, 3 the integrated panel, 4 the secondary readout and 5 a histogram wedge.
void queue_tiny(EbuMeterGui* ui, int flag, float x, float y, float w, float h)
{
	if (ui->queued[flag])
		return;
	ui->queued[flag] = true;
	nelkit_queue_tiny_area(ui->m0, x, y, w, h);
}

// Queues the bounding box of the triangle formed by the centre and two rim points. The radius of
// 122 and the extra pixels around the box allow for antialiased edges beyond the 120-pixel disc.
void radar_rect(EbuMeterGui* ui, double a0, double a1)
{
	const double r = 122;
	const double xs[3] = {kCx, std::nearbyint(kCx + r * cos(a0)), std::nearbyint(kCx + r * cos(a1))};
	const double ys[3] = {kCy, std::nearbyint(kCy + r * sin(a0)), std::nearbyint(kCy + r * sin(a1))};
	const double left = std::min({xs[0], xs[1], xs[2]}) - 1, top = std::min({ys[0], ys[1], ys[2]}) - 1;
	const double right = std::max({xs[0], xs[1], xs[2]}) + 2, bottom = std::max({ys[0], ys[1], ys[2]}) + 2;
	nelkit_queue_tiny_area(ui->m0, (float)left, (float)top, (float)(right - left), (float)(bottom - top));
}

void queue_radar_square(EbuMeterGui* ui)
{
	// Tells ebu_draw that the radar needs repainting even if the exposed rectangle turns out to be
	// the one used for the ring.
	ui->fullhist = true;
	nelkit_queue_draw_area(ui->m0, 56, 74, 245, 245);
}

// Compares the new values with those last drawn and queues just the parts that differ. Mode 0
// checks readouts, radar and ring; any other mode, such as the 4 used for radar points, checks the
// radar alone.
void invalidate_changed_areas(EbuMeterGui* ui, int mode)
{
	// Compares at the 0.1 resolution of the display, so -23.04 and -22.96 both become -230 and
	// cause no redraw. Infinities and NaN map to one sentinel, since lround has no defined result
	// for them.
	auto r10 = [](float v) { return std::isfinite(v) ? (long)std::lround(v * 10) : -100000L; };
	const float cur = ring_short(ui) ? ui->ls : ui->lm;
	const float mx = ring_short(ui) ? ui->ms : ui->mm;
	// The pair not chosen for the ring is shown in the small secondary readout, so its values swap
	// roles with the main ones when the ring source changes.
	const float ocur = ring_short(ui) ? ui->lm : ui->ls;
	const float omx = ring_short(ui) ? ui->mm : ui->ms;
	if (mode == 0) {
		if (r10(cur) != r10(ui->prev_lufs[0]))
			queue_tiny(ui, 0, 118, 11, 120, 24);
		if (ui->cbx_truepeak->active && r10(ui->tp) != r10(ui->prev_lufs[4]))
			queue_tiny(ui, 1, 25, 11, 75, 38);
		if (r10(mx) != r10(ui->prev_lufs[1]))
			queue_tiny(ui, 2, 266, 11, 87, 38);
		// Queued without a comparison, because the elapsed time shown in this panel moves along
		// with the readings.
		if (integrated_shown(ui))
			queue_tiny(ui, 3, 8, 361, 340, 45);
		// Without the integrated panel the secondary readout moves 47 pixels down, from 314 to
		// 361, just as B does in ebu_draw.
		if (r10(ocur) != r10(ui->prev_lufs[2]) || r10(omx) != r10(ui->prev_lufs[3]))
			queue_tiny(ui, 4, 233, integrated_shown(ui) ? 314 : 361, 117, 40);
	}
	// A negative radar_queued means that no sweep update is pending. The position is stored so
	// that draw_radar can repair just the slots around it; further moves before that draw do not
	// queue again.
	if (!histogram_view(ui) && ui->radar_pos_cur != ui->radar_pos_disp && ui->radar_queued < 0) {
		if (ui->radar_pos_max >= 1) {
			const int q = ui->radar_pos_cur;
			ui->radar_queued = q;
			const double a = 2 * M_PI / ui->radar_pos_max;
			radar_rect(ui, (q - 1) * a, (q + 13) * a);
		} else {
			queue_radar_square(ui);
		}
	}
	// circ_val and circ_max hold the ring positions last painted, so level changes smaller than
	// one tick cost nothing. ebu_draw recognises this request by its origin of 23, 52.
	if (mode == 0) {
		const int c = ebu_ring_position(cur, narrow(ui)), m = ebu_ring_position(mx, narrow(ui));
		if (c != ui->circ_val || m != ui->circ_max)
			nelkit_queue_draw_area(ui->m0, 23, 52, 320, 290);
	}
}

/* ---- drawing ---- */

double ring_angle(double p) { return M_PI / 2 + p * 2.5 * kDeg; }

// Builds fonts, patterns and surfaces on the first draw and reuses them afterwards; just the
// labels are rebuilt on request. The order matters: labels and overlay need the fonts, and the lit
// rings need the zone patterns and the tick mask.
void make_caches(EbuMeterGui* ui)
{
	if (!ui->fonts_made) {
		const char* names[6] = {"Mono 18px", "Mono 14px", "Mono 12px", "Mono 10px", "Sans 12px", "Sans 10px"};
		for (int i = 0; i < 6; ++i)
			ui->font[i] = pango_font_description_from_string(names[i]);
		ui->fonts_made = true;
	}
	if (!ui->radar_pat) {
		// The colour depends on distance from the centre, matching the radar's scale of 2 pixels
		// per LU. -23 LUFS lies at radius 74, or 0.617 of 120, between the last green stop and the
		// first yellow one.
		cairo_pattern_t* p = cairo_pattern_create_radial(0, 0, 0, 0, 0, 120);
		const double stops[][4] = {{0, .05, .05, .05}, {.05, 0, 0, 0},       {.11666667, 0, 0, .5}, {.2, 0, 0, .8},
		                           {.225, 0, .5, .4},  {.4, 0, .6, 0},       {.43333334, 0, .8, 0}, {.6, .1, .9, .1},
		                           {.6333333, .75, .75, 0}, {.8083333, .8, .4, 0}, {.825, .7, .1, .1}, {.925, .9, 0, 0},
		                           {.94166666, 1, .1, 0}, {1, 1, .1, 0}};
		for (auto& s : stops)
			cairo_pattern_add_color_stop_rgb(p, s[0], s[1], s[2], s[3]);
		// Rendered once into an image: filling wedges from an image is far
		// cheaper than evaluating the radial gradient for every point.
		cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 240, 240);
		cairo_t* ic = cairo_create(img);
		cairo_translate(ic, 120, 120);
		cairo_set_source(ic, p);
		cairo_paint(ic);
		cairo_destroy(ic);
		cairo_pattern_destroy(p);
		ui->radar_pat = cairo_pattern_create_for_surface(img);
		cairo_surface_destroy(img);
		cairo_matrix_t m;
		// A pattern matrix maps user space to pattern space, so this makes the user origin read
		// the middle of the image. The pattern holds its own reference to the surface, which is
		// why the surface can be released above.
		cairo_matrix_init_translate(&m, 120, 120);
		cairo_pattern_set_matrix(ui->radar_pat, &m);
	}
	// Index 0 holds the wide scale and index 1 the narrow one, so switching the range picks
	// another cached pattern without rebuilding.
	for (int r = 0; r < 2; ++r) {
		if (!ui->hist_pat[r]) {
			cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 240, 240);
			cairo_t* cr = cairo_create(s);
			cairo_translate(cr, 120, 120);
			cairo_pattern_t* g = cairo_pattern_create_radial(0, 0, 0, 0, 0, 120);
			const double stops[][5] = {{0, 0, 0, 0, 0}, {.06, 0, 0, 0, 0}, {.09, .1, .1, .1, 1}, {.2, .2, .2, .2, 1},
			                           {.5, .4, .4, .4, 1}, {.91, .5, .5, .5, 1}, {1, 1, .2, .2, 1}};
			for (auto& st : stops)
				cairo_pattern_add_color_stop_rgba(g, st[0], st[1], st[2], st[3], st[4]);
			// Covers three quarters of the disc, from the bottom clockwise to the right, which is
			// the sweep the histogram uses.
			cairo_move_to(cr, 0, 0);
			cairo_arc(cr, 0, 0, 120, M_PI / 2, 2 * M_PI);
			cairo_close_path(cr);
			cairo_set_source(cr, g);
			cairo_fill(cr);
			cairo_pattern_destroy(g);
			// Takes hue and saturation from the zone colours painted next but keeps the luminosity
			// of the grey gradient below, so brightness still grows with radius.
			cairo_set_operator(cr, CAIRO_OPERATOR_HSL_COLOR);
			struct Zone {
				double a0, a1, r, g, b;
			};
			// Angles in degrees. Both tables put -23 LUFS at 270, where green turns to yellow; the
			// wide scale spends 5 degrees per LU and the narrow one 10.
			const Zone wide[] = {{90, 120, 0, 0, .4}, {120, 150, 0, 0, .8}, {150, 210, 0, .4, 0}, {210, 270, 0, .8, 0},
			                     {270, 330, .75, .75, 0}, {330, 345, .8, .4, 0}, {345, 360, 1, 0, 0}};
			const Zone narrowz[] = {{90, 150, 0, .4, 0}, {150, 270, 0, .8, 0}, {270, 360, .75, .75, 0}};
			const Zone* z = r == 0 ? wide : narrowz;
			const int nz = r == 0 ? 7 : 3;
			for (int i = 0; i < nz; ++i) {
				cairo_move_to(cr, 0, 0);
				cairo_arc(cr, 0, 0, 120, z[i].a0 * kDeg, z[i].a1 * kDeg);
				cairo_close_path(cr);
				cairo_set_source_rgba(cr, z[i].r, z[i].g, z[i].b, .6);
				cairo_fill(cr);
			}
			cairo_destroy(cr);
			ui->hist_pat[r] = cairo_pattern_create_for_surface(s);
			cairo_matrix_t m;
			cairo_matrix_init_translate(&m, 120, 120);
			cairo_pattern_set_matrix(ui->hist_pat[r], &m);
			cairo_surface_destroy(s);
		}
		if (!ui->ring_pat[r]) {
			cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 286, 286);
			cairo_t* cr = cairo_create(s);
			struct Zone {
				int p0, p1;
				double r, g, b;
			};
			// Zones are given in ring positions and not degrees. They run on to 120, past the last
			// tick at 108, so that tick lies fully inside its colour.
			const Zone wide[] = {{0, 12, 0, 0, .4}, {12, 24, 0, 0, .8}, {24, 48, 0, .4, 0}, {48, 72, 0, .8, 0},
			                     {72, 96, .75, .75, 0}, {96, 102, .8, .4, 0}, {102, 120, 1, 0, 0}};
			const Zone narrowz[] = {{0, 24, 0, .4, 0}, {24, 72, 0, .8, 0}, {72, 120, .75, .75, 0}};
			const Zone* z = r == 0 ? wide : narrowz;
			const int nz = r == 0 ? 7 : 3;
			for (int i = 0; i < nz; ++i) {
				cairo_move_to(cr, 143, 143);
				// The 1.25 degrees are half a tick step, so a colour change falls between two
				// ticks: position 24 is centred on 150 degrees and its zone starts at 148.75.
				cairo_arc(cr, 143, 143, 143, ring_angle(z[i].p0) - 1.25 * kDeg, ring_angle(z[i].p1) - 1.25 * kDeg);
				cairo_close_path(cr);
				cairo_set_source_rgb(cr, z[i].r, z[i].g, z[i].b);
				cairo_fill(cr);
			}
			cairo_destroy(cr);
			ui->ring_pat[r] = cairo_pattern_create_for_surface(s);
			cairo_matrix_t m;
			// Places the image centre, 143, 143, on the ring centre in widget coordinates, since
			// the lit ring is painted in those coordinates.
			cairo_matrix_init_translate(&m, 143 - kCx, 143 - kCy);
			cairo_pattern_set_matrix(ui->ring_pat[r], &m);
			cairo_surface_destroy(s);
		}
	}
	// An alpha-only picture of the 109 ticks. Masking different sources through it gives coloured
	// and grey rings whose ticks coincide exactly.
	if (!ui->tick_mask) {
		ui->tick_mask = cairo_image_surface_create(CAIRO_FORMAT_A8, 356, 339);
		cairo_t* cr = cairo_create(ui->tick_mask);
		cairo_set_line_width(cr, 2.5);
		cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
		cairo_set_source_rgba(cr, 1, 1, 1, 1);
		for (int p = 0; p <= 108; ++p) {
			const double a = ring_angle(p);
			cairo_move_to(cr, kCx + 130 * cos(a), kCy + 130 * sin(a));
			cairo_line_to(cr, kCx + 139 * cos(a), kCy + 139 * sin(a));
			cairo_stroke(cr);
		}
		cairo_destroy(cr);
	}
	// The lit and unlit rings, composed once: drawing the ring then only
	// copies wedges of them.
	for (int r = 0; r < 2; ++r)
		if (!ui->ring_lit[r]) {
			ui->ring_lit[r] = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 356, 339);
			cairo_t* cr = cairo_create(ui->ring_lit[r]);
			cairo_set_source(cr, ui->ring_pat[r]);
			cairo_mask_surface(cr, ui->tick_mask, 0, 0);
			cairo_destroy(cr);
		}
	if (!ui->ring_grey) {
		ui->ring_grey = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 356, 339);
		cairo_t* cr = cairo_create(ui->ring_grey);
		cairo_set_source_rgb(cr, .3, .3, .3);
		cairo_mask_surface(cr, ui->tick_mask, 0, 0);
		cairo_destroy(cr);
	}
	// The labels depend on unit and range, so whoever changes either must set redraw_labels. The
	// surface is reused, hence the explicit clear: drawing over it would leave the old digits
	// visible.
	if (!ui->label_surf || ui->redraw_labels) {
		ui->redraw_labels = false;
		if (!ui->label_surf)
			ui->label_surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 356, 412);
		cairo_t* cr = cairo_create(ui->label_surf);
		cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
		cairo_paint(cr);
		cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
		struct L {
			double x, y;
			int align;
			int wide_lu, wide_lufs, narrow_lu, narrow_lufs;
		};
		// Neighbouring labels are 30 degrees apart, which is 12 ring positions: 6 LU on the wide
		// scale and 3 LU on the narrow one. The numbers must agree with ebu_ring_position.
		const L labels[] = {{178.5, 339.5, 8, -36, -59, -18, -41}, {107, 320.34, 7, -30, -53, -15, -38},
		                    {54.66, 268, 1, -24, -47, -12, -35},   {35.5, 196.5, 1, -18, -41, -9, -32},
		                    {54.66, 125, 1, -12, -35, -6, -29},    {107, 72.66, 4, -6, -29, -3, -26},
		                    {178.5, 53.5, 5, 0, -23, 0, -23},      {250, 72.66, 6, 6, -17, 3, -20},
		                    {302.34, 125, 3, 12, -11, 6, -17},     {321.5, 196.5, 3, 18, -5, 9, -14}};
		for (const L& l : labels) {
			const int v = narrow(ui) ? (is_lufs(ui) ? l.narrow_lufs : l.narrow_lu) : (is_lufs(ui) ? l.wide_lufs : l.wide_lu);
			char t[16];
			snprintf(t, sizeof t, "%+.0f", (double)v);
			nelkit_draw_text_aligned(cr, t, ui->font[F_M10], l.align, kGrey5, l.x, l.y, 0);
		}
		cairo_destroy(cr);
	}
	if (!ui->overlay_surf) {
		ui->overlay_surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 240, 240);
		cairo_t* cr = cairo_create(ui->overlay_surf);
		cairo_set_source_rgba(cr, .5, .5, .5, 1);
		cairo_set_line_width(cr, 1);
		// The radii follow the histogram's logarithmic scale, 120 + 120 * log10(share): 20% gives
		// 36.12, 40% gives 72.24 and 80% gives 108.36. Changing the scale in draw_radar means
		// changing these.
		const double radii[3] = {36.12, 72.24, 108.36};
		const char* texts[3] = {"20%", "40%", "80%"};
		for (int i = 0; i < 3; ++i) {
			cairo_new_sub_path(cr);
			cairo_arc(cr, 120, 120, radii[i], M_PI / 2, 2 * M_PI);
			cairo_stroke(cr);
			nelkit_draw_text_aligned(cr, texts[i], ui->font[F_M10], 2, kGrey5, 120 + radii[i], 134.5, -M_PI / 2);
		}
		cairo_destroy(cr);
	}
}

// The coordinates are the centres of the corner arcs, so the painted box reaches 10 pixels further
// on each side: x 308 to 328 covers 298 to 338. The overlap tests in ebu_draw use the outer
// bounds.
void box_rgb(cairo_t* cr, double x0, double x1, double y0, double y1, double r, double g, double b)
{
	cairo_new_sub_path(cr);
	cairo_arc(cr, x1, y0, 10, -M_PI / 2, 0);
	cairo_arc(cr, x1, y1, 10, 0, M_PI / 2);
	cairo_arc(cr, x0, y1, 10, M_PI / 2, M_PI);
	cairo_arc(cr, x0, y0, 10, M_PI, 1.5 * M_PI);
	cairo_close_path(cr);
	cairo_set_source_rgb(cr, r, g, b);
	cairo_fill(cr);
}

void box(cairo_t* cr, double x0, double x1, double y0, double y1, double grey)
{
	box_rgb(cr, x0, x1, y0, y1, grey, grey, grey);
}

// Strict comparisons: rectangles that merely touch along an edge do not overlap.
bool overlap(const nelkit_rect* a, double x0, double x1, double y0, double y1)
{
	return a->x < x1 && x0 < a->x + a->width && a->y < y1 && y0 < a->y + a->height;
}

// Paints the history radar or the histogram into radar_surf and copies that to the widget. The
// surface persists between draws, which lets the history view repair a few slots; the histogram is
// redrawn whole each time.
void draw_radar(EbuMeterGui* ui, cairo_t* cr)
{
	if (!ui->radar_surf) {
		ui->radar_surf = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 240, 240);
		ui->radar_queued = -1;
	}
	cairo_t* rc = cairo_create(ui->radar_surf);
	cairo_translate(rc, 120, 120);
	if (!histogram_view(ui)) {
		// Records the sweep position now on screen, so invalidate_changed_areas asks for nothing
		// more until it moves.
		ui->radar_pos_disp = ui->radar_pos_cur;
		const int q = ui->radar_queued;
		const int N = ui->radar_pos_max;
		// With no pending position, or no points yet, the whole disc is cleared; otherwise just
		// the slots near the sweep are.
		if (q < 0 || N < 1) {
			cairo_arc(rc, 0, 0, 120, 0, 2 * M_PI);
			cairo_set_source_rgb(rc, .05, .05, .05);
			cairo_fill(rc);
		}
		if (N >= 1) {
			const double a = 2 * M_PI / N;
			const std::vector<float>& v = hist_short(ui) ? ui->radar_s : ui->radar_m;
			int k0 = 0, k1 = N - 1;
			if (q >= 0) {
				// Starts three slots behind the queued position, wrapping at zero: with N = 120
				// and q = 1, s is 118. The extra N and second modulo keep the result non-negative
				// for very small N as well.
				const int s = ((q + N - 3) % N + N) % N;
				cairo_move_to(rc, 0, 0);
				cairo_arc(rc, 0, 0, 120, (s + 1) * a, (s + 9) * a);
				cairo_close_path(rc);
				cairo_set_source_rgb(rc, .05, .05, .05);
				cairo_fill(rc);
				// A point is drawn 1.5 slots wide and so spills into the next one. Slot s itself
				// is not cleared, but it is drawn again to restore its overlap into s + 1.
				k0 = s;
				k1 = s + 9;
			}
			for (int k = k0; k <= k1; ++k) {
				const float val = v[(size_t)(k % N)];
				// Two pixels per LU: -60 is the centre, -23 gives 74, and anything above 0 is held
				// at the rim. The negated comparison also sends NaN to 0, so such points are
				// skipped.
				const double r = !(val >= -60) ? 0 : val > 0 ? 120 : 120 + 2 * val;
				if (r <= 0)
					continue;
				// A wedge of a degree or two: a triangle draws it as well as
				// an arc and costs the rasteriser far less.
				cairo_move_to(rc, 0, 0);
				cairo_line_to(rc, r * cos(k * a), r * sin(k * a));
				if (N < 90)
					cairo_arc(rc, 0, 0, r, k * a, (k + 1.5) * a);
				else
					cairo_line_to(rc, r * cos((k + 1.5) * a), r * sin((k + 1.5) * a));
				cairo_close_path(rc);
			}
			// The wedges were collected into one path and are filled together, so overlapping
			// neighbours leave no seams.
			cairo_set_source(rc, ui->radar_pat);
			cairo_fill(rc);
			const int c = ui->radar_pos_cur;
			// Darkens the slots ahead of the sweep, from 6/7 opaque next to it down to nothing at
			// the seventh, so the oldest points fade out before they are overwritten.
			for (int j = 1; j <= 7; ++j) {
				cairo_move_to(rc, 0, 0);
				cairo_arc(rc, 0, 0, 120, (c + j) * a, (c + j + 1) * a);
				cairo_close_path(rc);
				cairo_set_source_rgba(rc, 0, 0, 0, (7 - j) / 7.0);
				cairo_fill(rc);
			}
			cairo_move_to(rc, 0, 0);
			cairo_arc(rc, 0, 0, 120, c * a, (c + 1) * a);
			cairo_close_path(rc);
			cairo_set_source_rgba(rc, .7, .7, .7, .3);
			cairo_fill(rc);
		}
		// Releases the pending slot so that the next radar point can queue its own area.
		ui->radar_queued = -1;
		cairo_destroy(rc);
		cairo_set_source_surface(cr, ui->radar_surf, 58.5, 76.5);
		cairo_paint(cr);
		cairo_save(cr);
		cairo_translate(cr, kCx, kCy);
		cairo_set_line_width(cr, 1.5);
		cairo_set_source_rgba(cr, .6, .6, .9, .75);
		// The stronger circle marks -23 LUFS: 120 - 2 * 23 = 74. This grid goes onto the widget
		// and not onto radar_surf, where its translucent lines would build up with each partial
		// update.
		cairo_arc(cr, 0, 0, 74, 0, 2 * M_PI);
		cairo_stroke(cr);
		cairo_set_line_width(cr, 1);
		cairo_set_source_rgba(cr, .5, .5, .8, .75);
		// On the same scale these radii are -47, -35, -11 and 0 LUFS.
		for (double r : {26.0, 50.0, 98.0, 120.0}) {
			cairo_arc(cr, 0, 0, r, 0, 2 * M_PI);
			cairo_stroke(cr);
		}
		for (int i = 0; i < 12; ++i) {
			const double a = i * 30 * kDeg;
			cairo_move_to(cr, 26 * cos(a), 26 * sin(a));
			cairo_line_to(cr, 120 * cos(a), 120 * sin(a));
			cairo_stroke(cr);
		}
		cairo_restore(cr);
		return;
	}
	// Histogram view.
	cairo_save(rc);
	// Both views share this surface, so the previous picture has to be wiped, transparent corners
	// included.
	cairo_set_operator(rc, CAIRO_OPERATOR_CLEAR);
	cairo_paint(rc);
	cairo_restore(rc);
	// T is the total number of readings and H the count per bin; the radius depends on their
	// ratio, which is why a new total calls for a full redraw.
	const int T = hist_short(ui) ? ui->histLenS : ui->histLenM;
	const int* H = hist_short(ui) ? ui->histS : ui->histM;
	cairo_arc(rc, 0, 0, 120, 0, 2 * M_PI);
	if (T >= 1)
		cairo_set_source_rgb(rc, .05, .05, .05);
	else
		cairo_set_source_rgb(rc, .25, 0, 0);
	cairo_fill(rc);
	if (T < 1) {
		nelkit_draw_text_aligned(rc, "No integration\ndata available.", ui->font[F_S10], 8, kGrey8, 60, 5, 0);
	} else {
		const bool nr = narrow(ui);
		// A bin is 0.1 LU. The wide view shows 540 bins of half a degree and the narrow one 270
		// bins of one degree, both filling 270 degrees. Bin 470 lands at the top in either, the
		// place of -23 LUFS.
		const int first = nr ? 290 : 110, last = nr ? 559 : 649;
		const double step = nr ? M_PI / 180 : M_PI / 360;
		for (int i = first; i <= last; ++i) {
			if (H[i] < 1)
				continue;
			// A logarithmic share: all readings in one bin reach the rim at 120, and a tenth of
			// them gives radius 0. Bins below about 11% come out under 5 pixels and are skipped.
			const double r = 120 + 120 * std::log10((double)H[i] / T);
			if (r < 5)
				continue;
			// The triangle reaches one step to either side of its bin, so neighbours overlap: bin
			// 470 on the wide scale spans 269.5 to 270.5 degrees.
			const double a0 = M_PI / 2 + step * (i - 1 - first), a1 = M_PI / 2 + step * (i + 1 - first);
			cairo_move_to(rc, 0, 0);
			cairo_line_to(rc, r * cos(a0), r * sin(a0));
			cairo_line_to(rc, r * cos(a1), r * sin(a1));
			cairo_close_path(rc);
		}
		cairo_set_source(rc, ui->hist_pat[nr ? 1 : 0]);
		cairo_fill(rc);
		cairo_arc(rc, 0, 0, 120, 0, 2 * M_PI);
		cairo_set_source_rgb(rc, .2, .2, .2);
		cairo_set_line_width(rc, 1);
		cairo_stroke(rc);
		cairo_set_source_surface(rc, ui->overlay_surf, -120, -120);
		cairo_paint(rc);
	}
	cairo_arc(rc, 0, 0, 6, 0, 2 * M_PI);
	cairo_set_source_rgb(rc, 0, 0, 0);
	cairo_fill_preserve(rc);
	cairo_set_source_rgb(rc, .5, .5, .5);
	cairo_set_line_width(rc, 1);
	cairo_stroke(rc);
	cairo_arc(rc, 0, 0, 9, M_PI / 2, 2 * M_PI);
	cairo_stroke(rc);
	const double dash[2] = {3, 5};
	cairo_set_dash(rc, dash, 2, 4);
	cairo_set_line_width(rc, 1.5);
	cairo_set_line_cap(rc, CAIRO_LINE_CAP_ROUND);
	for (int d = 90; d <= 360; d += 30) {
		const double a = d * kDeg;
		cairo_move_to(rc, 6 * cos(a), 6 * sin(a));
		cairo_line_to(rc, 125 * cos(a), 125 * sin(a));
		cairo_stroke(rc);
	}
	cairo_destroy(rc);
	// The complete histogram is now in the surface, so a later bin change may ask for the square
	// again.
	ui->fullhist = false;
	cairo_set_source_surface(cr, ui->radar_surf, 58.5, 76.5);
	cairo_paint(cr);
}

// Draws the ring as two clipped wedges of prepared pictures, lit up to the current level and grey
// beyond it, then the red maximum tick and the labels.
void draw_ring(EbuMeterGui* ui, cairo_t* cr)
{
	const float q = ring_short(ui) ? ui->ls : ui->lm;
	const float m = ring_short(ui) ? ui->ms : ui->mm;
	const int c = ebu_ring_position(q, narrow(ui)), mp = ebu_ring_position(m, narrow(ui));
	// Remembers the drawn positions for the comparison in invalidate_changed_areas. They are
	// stored uncapped, as that function computes them.
	ui->circ_val = c;
	ui->circ_max = mp;
	const int E = 108;
	if (std::min(E, c) >= 0) {
		cairo_save(cr);
		cairo_move_to(cr, kCx, kCy);
		// The constants are 88.33 and 91.67 degrees plus 2.5 degrees per position, so both edges
		// fall between ticks. A level of -23 LUFS is position 72, and the lit wedge ends at 271.67
		// degrees.
		cairo_arc(cr, kCx, kCy, 142, 1.541707506, 1.599885148 + std::min(E, c) * 0.043633231);
		cairo_close_path(cr);
		cairo_clip(cr);
		cairo_set_source_surface(cr, ui->ring_lit[narrow(ui) ? 1 : 0], 0, 0);
		cairo_paint(cr);
		cairo_restore(cr);
	}
	// Starts exactly where the lit wedge ends, or before tick 0 when the level is below the scale.
	// At full scale no grey part is left to draw.
	if (c < E) {
		cairo_save(cr);
		const double from = c >= 0 ? 1.599885148 + c * 0.043633231 : 1.541707506;
		cairo_move_to(cr, kCx, kCy);
		cairo_arc(cr, kCx, kCy, 142, from, 1.599885148 + E * 0.043633231);
		cairo_close_path(cr);
		cairo_clip(cr);
		cairo_set_source_surface(cr, ui->ring_grey, 0, 0);
		cairo_paint(cr);
		cairo_restore(cr);
	}
	// A maximum at or below the first tick gets no mark. The line reaches 142, three pixels beyond
	// the ordinary ticks, and a maximum above the scale stays on the last tick.
	if (mp >= 1) {
		const double a = ring_angle(std::min(E, mp));
		cairo_set_line_width(cr, 2.5);
		cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
		cairo_set_source_rgb(cr, 1, 0, 0);
		cairo_move_to(cr, kCx + 130 * cos(a), kCy + 130 * sin(a));
		cairo_line_to(cr, kCx + 142 * cos(a), kCy + 142 * sin(a));
		cairo_stroke(cr);
	}
	cairo_set_source_surface(cr, ui->label_surf, 0, 0);
	cairo_paint(cr);
}

bool ebu_draw(nelkit_widget* w, cairo_t* cr, const nelkit_rect* area)
{
	EbuMeterGui* ui = (EbuMeterGui*)w->self;
	make_caches(ui);
	cairo_save(cr);
	// What to draw follows from the exposed rectangle: the ring's own
	// redraw area gets the ring alone (clipped to its outline) unless the
	// whole radar was queued too; a rectangle inside the radar gets the
	// radar alone, clipped to its disc.
	bool do_radar, do_ring;
	if (area->x == 0 && area->y == 0 && area->width == 356 && area->height == 412) {
		cairo_rectangle(cr, 0, 0, 356, 412);
		cairo_clip(cr);
		do_radar = do_ring = true;
	} else if (area->x == 233 && area->y == 313 && area->width == 117 && area->height == 41) {
		cairo_rectangle(cr, area->x, area->y, area->width, area->height);
		cairo_clip(cr);
		do_radar = do_ring = false;
	} else if (area->x == 23 && area->y == 52) {
		// A ring update and a full radar update can arrive merged into one rectangle with this
		// origin. Without the flag the radar half would be dropped.
		if (ui->fullhist) {
			ui->fullhist = false;
			cairo_rectangle(cr, area->x, area->y, area->width, area->height);
			cairo_clip(cr);
			do_radar = do_ring = true;
		} else {
			static const double poly[][2] = {{50, 196}, {68, 130}, {111, 86}, {178, 67}, {244, 86}, {289, 132}, {305, 196},
			                                 {305, 206}, {281, 274}, {328, 274}, {343, 206}, {343, 191}, {323, 118},
			                                 {255, 53}, {178, 39}, {100, 53}, {33, 119}, {13, 196}, {38, 273}, {93, 338},
			                                 {178, 351}, {193, 351}, {193, 321}, {173, 322}, {114, 307}, {67, 260}};
			// The polygon follows the band of ticks and labels and leaves out the radar disc, so
			// the panel fill below cannot erase a radar that is not being redrawn.
			cairo_move_to(cr, poly[0][0], poly[0][1]);
			for (auto& pt : poly)
				cairo_line_to(cr, pt[0], pt[1]);
			cairo_close_path(cr);
			cairo_clip(cr);
			do_radar = false;
			do_ring = true;
		}
	} else if (area->x >= 53.5 && area->x <= 303.5 && area->y >= 71.5 && area->y <= 321.5) {
		// Successive clips intersect, so painting is limited to the part of the rectangle inside
		// the disc and the ring around it stays untouched.
		cairo_arc(cr, kCx, kCy, 122, 0, 2 * M_PI);
		cairo_clip(cr);
		cairo_rectangle(cr, area->x, area->y, area->width, area->height);
		cairo_clip(cr);
		do_radar = true;
		do_ring = false;
	} else {
		cairo_rectangle(cr, area->x, area->y, area->width, area->height);
		cairo_clip(cr);
		do_radar = overlap(area, 49.5, 301.5, 67.5, 319.5);
		do_ring = overlap(area, 23, 343, 52, 342);
	}
	// Until the first radar image exists there is nothing to keep, so it is made whatever area was
	// exposed.
	if (!ui->radar_surf)
		do_radar = true;
	// From here on new changes may queue their areas again.
	for (bool& q : ui->queued)
		q = false;
	// Panel.
	nelkit_rounded_rectangle(cr, 0, 4, 356, 406, 10);
	// Blacks out the whole clipped region, so each element that overlaps the exposed area has to
	// be painted again below.
	cairo_set_source_rgb(cr, 0, 0, 0);
	cairo_fill_preserve(cr);
	cairo_set_line_width(cr, .75);
	cairo_set_source_rgb(cr, .3, .3, .3);
	cairo_stroke(cr);
	const bool lu = !is_lufs(ui);
	const char* unit = lu ? "LU" : "LUFS";
	char num[32], txt[128];
	if (overlap(area, 12, 22, 11, 61))
		nelkit_draw_text_aligned(cr, ui->nfo ? ui->nfo : "zy7 EBU R128 LV2", ui->font[F_S10], 7, kGrey3, 1, 15,
		                         3 * M_PI / 2);
	const float q = ring_short(ui) ? ui->ls : ui->lm;
	const float mx = ring_short(ui) ? ui->ms : ui->mm;
	if (overlap(area, 118, 238, 11, 35)) {
		ebu_format_number(num, sizeof num, q, lu);
		snprintf(txt, sizeof txt, "%s %s", num, unit);
		nelkit_draw_text_aligned(cr, txt, ui->font[F_M18], 8, kWhite, 178.5, 15, 0);
		// Stored just when the number is really painted. A change whose area was not exposed stays
		// different from prev_lufs and is queued again with the next update.
		ui->prev_lufs[0] = q;
	}
	if (overlap(area, 298, 338, 36, 66)) {
		box(cr, 308, 328, 46, 56, .2);
		nelkit_draw_text_aligned(cr, ring_short(ui) ? "Short" : "Mom", ui->font[F_S10], 8, kWhite, 318, 51, 0);
	}
	// Width of the maximum box; LUFS is the longer unit and needs 12 more pixels.
	const double V = lu ? 75 : 87;
	if (overlap(area, 348 - V, 348, 11, 49)) {
		box(cr, 358 - V, 338, 21, 39, .3);
		ebu_format_number(num, sizeof num, mx, lu);
		snprintf(txt, sizeof txt, "Max:\n%s %s", num, unit);
		nelkit_draw_text_aligned(cr, txt, ui->font[F_M12], 7, kWhite, 338, 16, 0);
		ui->prev_lufs[1] = mx;
	}
	if (ui->cbx_truepeak->active) {
		if (overlap(area, 35, 75, 36, 66)) {
			box(cr, 45, 65, 46, 56, .2);
			nelkit_draw_text_aligned(cr, "True", ui->font[F_S10], 8, kWhite, 55, 51, 0);
		}
		if (overlap(area, 25, 100, 11, 49)) {
			if (ui->tp >= 0.8912f)
				box_rgb(cr, 35, 90, 21, 39, .8, .2, .2);
			else
				box(cr, 35, 90, 21, 39, .3);
			ebu_format_number(num, sizeof num, ui->tp, false);
			nelkit_draw_text_aligned(cr, num, ui->font[F_M12], 7, kWhite, 90, 16, 0);
			nelkit_draw_text_aligned(cr, "dBTP", ui->font[F_M12], 7, kWhite, 90, 30, 0);
			ui->prev_lufs[4] = ui->tp;
		}
	}
	if (do_radar) {
		cairo_save(cr);
		draw_radar(ui, cr);
		cairo_restore(cr);
	}
	if (do_ring)
		draw_ring(ui, cr);
	const bool ib = integrated_shown(ui);
	if (ib) {
		if (overlap(area, 18, 58, 341, 371)) {
			box(cr, 28, 48, 351, 361, .2);
			nelkit_draw_text_aligned(cr, "Long", ui->font[F_S10], 5, kWhite, 38, 359, 0);
		}
		if (overlap(area, 8, 348, 361, 401)) {
			box(cr, 18, 338, 371, 391, .3);
			// The panel can be open without a result, because an active Integrate button is enough
			// to show it; a placeholder text then stands in for the number.
			if (ui->il > -60) {
				ebu_format_number(num, sizeof num, ui->il, lu);
				snprintf(txt, sizeof txt, "Int:   %s %s", num, unit);
				nelkit_draw_text_aligned(cr, txt, ui->font[F_M12], 6, kWhite, 18, 381, 0);
			} else {
				nelkit_draw_text_aligned(cr, "[Integrating over 5 sec]", ui->font[F_S12], 6, kWhite, 18, 381, 0);
			}
			if (ui->rx > -60 && ui->ry > -60) {
				char a[32], b[32];
				ebu_format_number(a, sizeof a, ui->rx, lu);
				ebu_format_number(b, sizeof b, ui->ry, lu);
				snprintf(txt, sizeof txt, "Range: %s..%s %s (%4.1f)", a, b, unit, (double)(ui->ry - ui->rx));
				nelkit_draw_text_aligned(cr, txt, ui->font[F_M12], 6, kWhite, 18, 396, 0);
			} else {
				nelkit_draw_text_aligned(cr, "[Collecting 10 sec range.]", ui->font[F_S12], 6, kWhite, 18, 396, 0);
			}
			ebu_format_time(txt, sizeof txt, ui->it);
			nelkit_draw_text_aligned(cr, txt, ui->font[F_M14], 4, kWhite, 333, 391, 0);
		}
	}
	// Top reference of the secondary readout. Its box covers B + 20 to B + 60, which is 314 to 354
	// above the integrated panel or 361 to 401 in its place, the same rectangles that
	// invalidate_changed_areas queues.
	const double B = ib ? 294 : 341;
	const double W = lu ? 253 : 241;
	if (overlap(area, 348 - V, 348, B, B + 40 + 20)) {
		const float oq = ring_short(ui) ? ui->lm : ui->ls;
		const float om = ring_short(ui) ? ui->mm : ui->ms;
		box(cr, 307, 327, B + 10, B + 20, .2);
		nelkit_draw_text_aligned(cr, ring_short(ui) ? "Mom" : "Short", ui->font[F_S10], 8, kWhite, 318, B + 5, 0);
		box(cr, W, 338, B + 30, B + 50, .3);
		ebu_format_number(num, sizeof num, oq, lu);
		snprintf(txt, sizeof txt, "%s %s", num, unit);
		nelkit_draw_text_aligned(cr, txt, ui->font[F_M12], 7, kWhite, 338, B + 25, 0);
		ebu_format_number(num, sizeof num, om, lu);
		snprintf(txt, sizeof txt, "Max:%s %s", num, unit);
		nelkit_draw_text_aligned(cr, txt, ui->font[F_M12], 7, kWhite, 338, B + 40, 0);
		ui->prev_lufs[2] = oq;
		ui->prev_lufs[3] = om;
	}
	cairo_restore(cr);
	return true;
}

void ebu_size_request(nelkit_widget*, int* w, int* h)
{
	*w = 356;
	*h = 412;
}

/* ---- controls ---- */

bool cb_integrate(nelkit_widget*, void* h)
{
	EbuMeterGui* ui = (EbuMeterGui*)h;
	// Key 1 starts and key 2 stops the integration. Everything is redrawn because the button also
	// decides whether the integrated panel is shown, which moves the secondary readout.
	send_meter_message(ui, ui->u.metercfg, ui->btn_start->active ? 1 : 2, 0);
	queue_all_areas(ui);
	return true;
}

bool cb_reset(nelkit_widget*, void* h)
{
	EbuMeterGui* ui = (EbuMeterGui*)h;
	send_meter_message(ui, ui->u.metercfg, 3, 0);
	queue_all_areas(ui);
	return true;
}

bool cb_history(nelkit_widget*, void* h)
{
	EbuMeterGui* ui = (EbuMeterGui*)h;
	send_meter_message(ui, ui->u.metercfg, 6, ui->spn_radartime->dial->cur);
	return true;
}

bool cb_display(nelkit_widget*, void* h)
{
	EbuMeterGui* ui = (EbuMeterGui*)h;
	// All display switches travel together in one number, so the DSP's copy is replaced as a
	// whole. The largest word, 95, is exactly representable as a float.
	send_meter_message(ui, ui->u.metercfg, 7, (float)ebu_display_word(ui));
	ui->redraw_labels = true;
	queue_all_areas(ui);
	return true;
}

bool cb_transport(nelkit_widget*, void* h)
{
	EbuMeterGui* ui = (EbuMeterGui*)h;
	// While the host transport controls integration, the manual button is made insensitive.
	nelkit_checkbutton_set_sensitive(ui->btn_start, !ui->cbx_transport->active);
	send_meter_message(ui, ui->u.metercfg, 4, ui->cbx_transport->active ? 1.f : 0.f);
	return true;
}

bool cb_autoreset(nelkit_widget*, void* h)
{
	EbuMeterGui* ui = (EbuMeterGui*)h;
	send_meter_message(ui, ui->u.metercfg, 5, ui->cbx_autoreset->active ? 1.f : 0.f);
	return true;
}

// A radio button's own callback runs whenever it changes state; the display
// callback hangs on one radio of each pair.
void attach_display(EbuMeterGui* ui, nelkit_radiobutton* r)
{
	r->cb = cb_display;
	r->handle = ui;
}

void set_radio_pair(nelkit_radiobutton* on, nelkit_radiobutton* off)
{
	(void)off;
	nelkit_radiobutton_activate(on);
}

} // namespace

// Maps loudness to ring ticks. Wide uses 2 ticks per LU, with -59 at 0 and -5 at 108; narrow uses
// 4, with -41 at 0 and -14 at 108. Both put -23 at 72. Results may lie outside 0 to 108, and
// draw_ring caps them.
int ebu_ring_position(float lufs, bool narrow_range)
{
	// Converting an infinity or NaN to int is undefined, so these become positions far off the
	// scale; NaN counts as low.
	if (!std::isfinite(lufs))
		return lufs > 0 ? 1000 : -1000;
	return narrow_range ? (int)std::nearbyint(4 * lufs + 164) : (int)std::nearbyint((lufs + 59) * 2);
}

void ebu_format_number(char* out, size_t n, float v, bool lu)
{
	// The negated test also catches NaN, which prints as minus infinity just like silence. In LU
	// mode 23 is added, so -20.5 shows as +2.5.
	if (!(v >= -100))
		snprintf(out, n, "   -\u221e");
	else
		snprintf(out, n, "%+5.1f", (double)(lu ? v + 23 : v));
}

// Drops precision as the time grows: 42.5 gives 42.5", 125.4 gives 2'05"4, and 3725 gives 1h02'.
void ebu_format_time(char* out, size_t n, float t)
{
	if (t < 60)
		snprintf(out, n, "%.1f\"", (double)t);
	else if (t < 600) {
		const int m = (int)(t / 60), s = (int)t % 60, tenths = (int)((t - (int)t) * 10);
		snprintf(out, n, "%d'%02d\"%d", m, s, tenths);
	} else if (t < 3600)
		snprintf(out, n, "%d'%02d\"", (int)(t / 60), (int)t % 60);
	else
		snprintf(out, n, "%dh%02d'", (int)(t / 3600), (int)(t / 60) % 60);
}

// Packs the display switches into bits; LUFS, narrow range and histogram view together give 1 + 2
// + 16 = 19. Key 7 in ebu_port_event unpacks the same bits, so the two must change together. Bit
// 32 stays zero.
int ebu_display_word(const EbuMeterGui* ui)
{
	return (is_lufs(ui) ? 1 : 0) | (narrow(ui) ? 2 : 0) | (ring_short(ui) ? 4 : 0) | (hist_short(ui) ? 8 : 0) |
	       (histogram_view(ui) ? 16 : 0) | (ui->cbx_truepeak->active ? 64 : 0);
}

// Takes one message from the DSP, stores its values in the GUI state and queues the areas that
// changed. No drawing happens here; ebu_draw later reads the stored state.
void ebu_port_event(void* p, uint32_t, uint32_t size, uint32_t format, const void* buffer)
{
	EbuMeterGui* ui = (EbuMeterGui*)p;
	const MeterUrids& u = ui->u;
	const MeterLink::Message m = ui->message_of(size, format, buffer);
	const LV2_Atom_Object* obj = m.object;
	if (!obj)
		return;
	const int32_t key = m.key;
	const float value = m.value;
	const LV2_URID t = m.otype;
	if (t == u.ebulevels) {
		const LV2_Atom *lm, *mm, *ls, *ms, *il, *rx, *ry, *it, *tp, *ii;
		// lv2_atom_object_get writes only the keys it finds, so the pointers must start as null to
		// tell a missing value from a present one.
		lm = mm = ls = ms = il = rx = ry = it = tp = ii = nullptr;
		lv2_atom_object_get(obj, u.ebu_loudnessM, &lm, u.ebu_maxloudnM, &mm, u.ebu_loudnessS, &ls, u.ebu_maxloudnS,
		                    &ms, u.ebu_integrated, &il, u.ebu_range_min, &rx, u.ebu_range_max, &ry, u.ebu_integr_time,
		                    &it, u.truepeak, &tp, u.ebu_integrating, &ii, 0);
		bool changed = false;
		// Copies a value if it is present and different. NaN is refused, as it compares unequal to
		// itself and would force a redraw with each message; minus infinity is accepted, being the
		// reading for silence.
		auto take = [&](const LV2_Atom* atom, float* field) {
			float v;
			if (meter_get_float(atom, u.atom_Float, &v) && !std::isnan(v) && v != *field) {
				*field = v;
				changed = true;
			}
		};
		take(lm, &ui->lm);
		take(mm, &ui->mm);
		take(ls, &ui->ls);
		take(ms, &ui->ms);
		take(il, &ui->il);
		take(rx, &ui->rx);
		take(ry, &ui->ry);
		take(tp, &ui->tp);
		float v;
		// From 10.0 a step to 10.1 is ignored and one to 10.25 is taken. The difference is
		// measured from the stored time, so small steps add up, and a step backwards, as after a
		// reset, is always accepted.
		if (meter_get_float(it, u.atom_Float, &v) && std::isfinite(v) && v != ui->it) {
			// A small forward step is noise on the display; keep the old.
			if (!(v > ui->it && v - ui->it < 0.2f)) {
				ui->it = v;
				changed = true;
			}
		}
		bool b;
		// Follows the DSP's integration state, which can change without a click here, for example
		// through the host transport. Signals are off so that the button's callback does not send
		// a start or stop back.
		if (meter_get_bool(ii, u.atom_Bool, &b) && b != ui->btn_start->active) {
			ui->disable_signals = true;
			nelkit_checkbutton_set_active(ui->btn_start, b);
			ui->disable_signals = false;
		}
		if (changed)
			invalidate_changed_areas(ui, 0);
	} else if (m.control) {
		// The values below are cast to int, which is undefined for infinities and NaN. Returning
		// here also comes before signals are disabled, so they cannot stay off.
		if (!std::isfinite(value))
			return;
		ui->disable_signals = true;
		switch (key) {
		// Restores the switches from a word laid out as in ebu_display_word. Activating one radio
		// of a pair is enough, as its group releases the other.
		case 7: {
			const int vv = (int)value;
			nelkit_radiobutton_activate((vv & 1) ? ui->cbx_lufs : ui->cbx_lu);
			nelkit_radiobutton_activate((vv & 2) ? ui->cbx_sc9 : ui->cbx_sc18);
			nelkit_radiobutton_activate((vv & 4) ? ui->cbx_ring_short : ui->cbx_ring_mom);
			nelkit_radiobutton_activate((vv & 8) ? ui->cbx_hist_short : ui->cbx_hist_mom);
			nelkit_radiobutton_activate((vv & 16) ? ui->cbx_histogram : ui->cbx_radar);
			nelkit_checkbutton_set_active(ui->cbx_truepeak, (vv & 64) != 0);
			ui->redraw_labels = true;
			queue_all_areas(ui);
			break;
		}
		case 8: nelkit_dial_set_value(ui->spn_radartime->dial, value); break;
		// Bit 1 is host transport and bit 2 is reset on start.
		case 9: {
			const int vv = (int)value;
			nelkit_checkbutton_set_active(ui->cbx_autoreset, (vv & 2) != 0);
			nelkit_checkbutton_set_active(ui->cbx_transport, (vv & 1) != 0);
			break;
		}
		// Clears history, histogram and peak but keeps the number of radar points, so the vectors
		// retain their size. The negative radar_queued makes the next draw of the history view
		// start from an empty disc.
		case 10:
			std::fill(ui->radar_s.begin(), ui->radar_s.end(), -INFINITY);
			std::fill(ui->radar_m.begin(), ui->radar_m.end(), -INFINITY);
			ui->radar_pos_cur = 0;
			ui->radar_queued = -1;
			ui->tp = 0;
			memset(ui->histS, 0, sizeof ui->histS);
			memset(ui->histM, 0, sizeof ui->histM);
			ui->histLenS = ui->histLenM = 0;
			queue_all_areas(ui);
			break;
		case 11: queue_all_areas(ui); break;
		default: break;
		}
		ui->disable_signals = false;
	} else if (t == u.rdr_radarpoint) {
		const LV2_Atom *pm = nullptr, *ps = nullptr, *pp = nullptr, *pc = nullptr, *px = nullptr;
		lv2_atom_object_get(obj, u.ebu_loudnessM, &pm, u.ebu_loudnessS, &ps, u.rdr_pointpos, &pp, u.rdr_pos_cur, &pc,
		                    u.rdr_pos_max, &px, 0);
		// A loudness missing from the message stays at minus infinity and leaves its slot empty; a
		// missing index stays at -1 and the message is refused below.
		float vm = -INFINITY, vs = -INFINITY;
		int32_t pos = -1, cur = -1, max = -1;
		meter_get_float(pm, u.atom_Float, &vm);
		meter_get_float(ps, u.atom_Float, &vs);
		meter_get_int(pp, u.atom_Int, &pos);
		meter_get_int(pc, u.atom_Int, &cur);
		meter_get_int(px, u.atom_Int, &max);
		// Bounded: a DSP asking for an absurd number of points is ignored.
		if (max < 1 || max > 100000 || pos < 0 || cur < 0 || pos >= max)
			return;
		// A new history length changes the angle of each slot, so the old points are discarded
		// along with the old size.
		if (max != ui->radar_pos_max) {
			ui->radar_m.assign((size_t)max, -INFINITY);
			ui->radar_s.assign((size_t)max, -INFINITY);
			ui->radar_pos_max = max;
		}
		ui->radar_m[(size_t)pos] = vm;
		ui->radar_s[(size_t)pos] = vs;
		// The sweep position may equal or exceed the number of points, and wraps so that it can
		// serve as a slot number.
		ui->radar_pos_cur = cur % max;
		if (!histogram_view(ui))
			invalidate_changed_areas(ui, 4);
	} else if (t == u.rdr_histpoint) {
		const LV2_Atom *pp = nullptr, *pm = nullptr, *ps = nullptr;
		lv2_atom_object_get(obj, u.rdr_pointpos, &pp, u.ebu_loudnessM, &pm, u.ebu_loudnessS, &ps, 0);
		int32_t bin = -1, cm, cs;
		if (!meter_get_int(pp, u.atom_Int, &bin) || bin < 0 || bin > 750)
			return;
		// The count is read before and after from the array on display, so a change in the hidden
		// one causes no redraw.
		const int before = hist_short(ui) ? ui->histS[bin] : ui->histM[bin];
		if (meter_get_int(pm, u.atom_Int, &cm))
			ui->histM[bin] = cm;
		if (meter_get_int(ps, u.atom_Int, &cs))
			ui->histS[bin] = cs;
		const int after = hist_short(ui) ? ui->histS[bin] : ui->histM[bin];
		const bool nr = narrow(ui);
		const int first = nr ? 290 : 110, last = nr ? 560 : 650;
		if (histogram_view(ui) && after != before && bin >= first && bin <= last) {
			// The first changed bin after a draw queues its narrow wedge. A second one before the
			// next draw widens the request to the whole radar, and with fullhist set further bins
			// add nothing.
			if (!ui->queued[5]) {
				const double step = nr ? M_PI / 180 : M_PI / 360;
				ui->queued[5] = true;
				radar_rect(ui, M_PI / 2 + step * (bin - 1 - first), M_PI / 2 + step * (bin + 1 - first));
			} else if (!ui->fullhist) {
				queue_radar_square(ui);
			}
		}
	} else if (t == u.rdr_histogram) {
		const LV2_Atom *pm = nullptr, *ps = nullptr;
		lv2_atom_object_get(obj, u.ebu_loudnessM, &pm, u.ebu_loudnessS, &ps, 0);
		int32_t v;
		if (meter_get_int(pm, u.atom_Int, &v))
			ui->histLenM = v;
		if (meter_get_int(ps, u.atom_Int, &v))
			ui->histLenS = v;
		// The total divides each bin's count, so a new total can alter the length of all wedges at
		// once.
		if (histogram_view(ui))
			queue_radar_square(ui);
	} else {
		fprintf(stderr, "UI: Unknown control message.\n");
	}
}

// Creates the link to the host, builds the widgets, lays them out and connects callbacks, in that
// order. If the link cannot be made it returns null with *root still null.
void* ebu_setup(nelkit_gui* gui, LV2UI_Write_Function write, LV2UI_Controller controller, nelkit_widget** root,
                const LV2_Feature* const* features, const char*)
{
	*root = nullptr;
	EbuMeterGui* ui = meter_link_new<EbuMeterGui>(write, controller, features, "UI");
	if (!ui)
		return nullptr;
	ui->nfo = gui ? gui->version_text : nullptr;

	ui->box = nelkit_vbox_new(false, 2);
	strcpy(ui->box->name, "ebur128");
	ui->m0 = nelkit_widget_new(ui, "ebur128 (m0)");
	ui->m0->expose = ebu_draw;
	ui->m0->size_request = ebu_size_request;
	ui->btn_start = nelkit_checkbutton_new("Integrate", 0, false);
	ui->btn_reset = nelkit_pushbutton_new("Reset");
	ui->cbx_lu = nelkit_radiobutton_new("LU", nullptr);
	ui->cbx_lufs = nelkit_radiobutton_new("LUFS", ui->cbx_lu->group);
	ui->cbx_sc18 = nelkit_radiobutton_new("-36..+18LU", nullptr);
	ui->cbx_sc9 = nelkit_radiobutton_new("-18..+9LU", ui->cbx_sc18->group);
	ui->cbx_ring_mom = nelkit_radiobutton_new("Momentary", nullptr);
	ui->cbx_ring_short = nelkit_radiobutton_new("Short", ui->cbx_ring_mom->group);
	ui->cbx_hist_mom = nelkit_radiobutton_new("Momentary", nullptr);
	ui->cbx_hist_short = nelkit_radiobutton_new("Short", ui->cbx_hist_mom->group);
	ui->cbx_transport = nelkit_checkbutton_new("Host Transport", -1, false);
	ui->cbx_autoreset = nelkit_checkbutton_new("Reset on Start", -1, false);
	ui->cbx_truepeak = nelkit_checkbutton_new("Compute True-Peak", -1, false);
	ui->cbx_radar = nelkit_radiobutton_new("History", nullptr);
	ui->cbx_histogram = nelkit_radiobutton_new("Histogram", ui->cbx_radar->group);
	ui->spn_radartime = nelkit_spin_new(30, 600, 15);
	// Set before value_cb is connected, so the default of 120 seconds is not sent to the DSP as if
	// the user had chosen it.
	nelkit_dial_set_value(ui->spn_radartime->dial, 120);
	ui->lbl_ringinfo = nelkit_label_new("Level Display");
	ui->lbl_radarinfo = nelkit_label_new("History Length [s]:");
	for (int i = 0; i < 5; ++i)
		ui->sep[i] = nelkit_separator_new(i != 1);
	// The last separator is an invisible filler: packed to expand, it takes up spare height so
	// that the meter and the table keep their size.
	ui->sep[4]->line_width = 0;

	ui->table = nelkit_table_new(6, 5);
	// Attaches a widget to cells given as left, right, top and bottom edges; the right and bottom
	// edges are exclusive.
	auto at = [&](nelkit_widget* w, unsigned l, unsigned r, unsigned t, unsigned b, int xo = 3, int yo = 0) {
		nelkit_table_attach(ui->table, w, l, r, t, b, xo, yo);
	};
	at(ui->lbl_ringinfo->widget, 0, 2, 0, 1);
	at(ui->sep[0]->widget, 0, 2, 1, 2, 3, 3);
	at(ui->cbx_lu->cbtn->widget, 0, 1, 2, 3);
	at(ui->cbx_lufs->cbtn->widget, 1, 2, 2, 3);
	at(ui->cbx_sc18->cbtn->widget, 0, 1, 3, 4);
	at(ui->cbx_sc9->cbtn->widget, 1, 2, 3, 4);
	at(ui->cbx_truepeak->widget, 0, 2, 4, 5);
	at(ui->cbx_ring_mom->cbtn->widget, 0, 1, 5, 6);
	at(ui->cbx_ring_short->cbtn->widget, 1, 2, 5, 6);
	at(ui->sep[1]->widget, 2, 3, 0, 6, 3, 3);
	at(ui->cbx_histogram->cbtn->widget, 3, 4, 0, 1);
	at(ui->cbx_radar->cbtn->widget, 4, 5, 0, 1);
	at(ui->sep[2]->widget, 3, 5, 1, 2, 3, 3);
	at(ui->lbl_radarinfo->widget, 3, 4, 2, 3);
	at(ui->spn_radartime->hbox, 4, 5, 2, 3);
	at(ui->cbx_autoreset->widget, 3, 4, 3, 4);
	at(ui->btn_reset->widget, 4, 5, 3, 4, 2);
	at(ui->cbx_transport->widget, 3, 4, 4, 5);
	at(ui->btn_start->widget, 4, 5, 4, 5, 2);
	at(ui->cbx_hist_mom->cbtn->widget, 3, 4, 5, 6);
	at(ui->cbx_hist_short->cbtn->widget, 4, 5, 5, 6);
	nelkit_box_pack(ui->box, ui->m0, false, false);
	nelkit_box_pack(ui->box, ui->table, false, false);
	nelkit_box_pack(ui->box, ui->sep[4]->widget, true, true);

	ui->btn_start->toggled = cb_integrate;
	ui->btn_start->toggled_handle = ui;
	ui->btn_reset->clicked = cb_reset;
	ui->btn_reset->clicked_handle = ui;
	ui->spn_radartime->value_cb = cb_history;
	ui->spn_radartime->value_handle = ui;
	// One radio of each pair is enough, because it changes state whichever of the two is pressed.
	// Connecting both would send the display word twice per click.
	for (nelkit_radiobutton* r : {ui->cbx_lufs, ui->cbx_sc18, ui->cbx_ring_short, ui->cbx_hist_short, ui->cbx_histogram})
		attach_display(ui, r);
	ui->cbx_truepeak->toggled = cb_display;
	ui->cbx_truepeak->toggled_handle = ui;
	ui->cbx_transport->toggled = cb_transport;
	ui->cbx_transport->toggled_handle = ui;
	ui->cbx_autoreset->toggled = cb_autoreset;
	ui->cbx_autoreset->toggled_handle = ui;
	(void)set_radio_pair;
	ui->redraw_labels = true;
	*root = ui->box;
	// Sent last, when the widgets and callbacks that the DSP's replies act on are in place.
	send_meter_message(ui, ui->u.meteron, 0, 0);
	return ui;
}

// Tells the DSP to stop first, while the link still exists, then frees drawing resources,
// controls, containers and finally the state they all point into.
void ebu_cleanup(void* p)
{
	EbuMeterGui* ui = (EbuMeterGui*)p;
	send_meter_message(ui, ui->u.meteroff, 0, 0);
	for (cairo_pattern_t* pt : {ui->radar_pat, ui->hist_pat[0], ui->hist_pat[1], ui->ring_pat[0], ui->ring_pat[1]})
		if (pt)
			cairo_pattern_destroy(pt);
	// These stay null if the window was closed before its first draw, since make_caches and
	// draw_radar create them on demand.
	for (cairo_surface_t* s : {ui->tick_mask, ui->radar_surf, ui->label_surf, ui->overlay_surf, ui->ring_lit[0],
	                           ui->ring_lit[1], ui->ring_grey})
		if (s)
			cairo_surface_destroy(s);
	for (PangoFontDescription* f : ui->font)
		if (f)
			pango_font_description_free(f);
	nelkit_checkbutton_destroy(ui->btn_start);
	nelkit_pushbutton_destroy(ui->btn_reset);
	for (nelkit_radiobutton* r : {ui->cbx_lufs, ui->cbx_lu, ui->cbx_sc9, ui->cbx_sc18, ui->cbx_ring_short,
	                              ui->cbx_ring_mom, ui->cbx_hist_short, ui->cbx_hist_mom, ui->cbx_radar,
	                              ui->cbx_histogram})
		nelkit_radiobutton_destroy(r);
	for (nelkit_checkbutton* c : {ui->cbx_transport, ui->cbx_autoreset, ui->cbx_truepeak})
		nelkit_checkbutton_destroy(c);
	nelkit_spin_destroy(ui->spn_radartime);
	nelkit_label_destroy(ui->lbl_ringinfo);
	nelkit_label_destroy(ui->lbl_radarinfo);
	for (nelkit_separator* s : ui->sep)
		nelkit_separator_destroy(s);
	// The containers go after the widgets packed into them.
	nelkit_widget_destroy(ui->m0);
	nelkit_container_destroy(ui->table);
	nelkit_container_destroy(ui->box);
	delete ui;
}

namespace {

// The window shown or hidden by the host: the DSP sends only while it is up.
void ebu_show(void* p)
{
	EbuMeterGui* ui = (EbuMeterGui*)p;
	send_meter_message(ui, ui->u.meteron, 0, 0);
}

// Nothing is freed here, so the last readings remain and ebu_show can resume with a single
// message.
void ebu_hide(void* p)
{
	EbuMeterGui* ui = (EbuMeterGui*)p;
	send_meter_message(ui, ui->u.meteroff, 0, 0);
}

} // namespace

// The entry points of this meter in the order nelkit_unit_of takes them; the other functions are
// reached through these or through the callbacks that ebu_setup connects.
const nelkit_unit ebur_unit = nelkit_unit_of(ebu_setup, ebu_port_event, ebu_cleanup, ebu_show, ebu_hide, false);
