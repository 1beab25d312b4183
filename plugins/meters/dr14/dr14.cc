// DR14 and TP+RMS meter GUI: ports, messages, meter display and DR panel.
#include "dr14/dr14.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Turns float port values from the DSP into a painted level meter, plus a panel of numbers in the
// DR14 variants, and sends control messages back on port 0. A port event passes through set_value,
// which stores the value and its pixel height under CUR and queues a redraw where it differs from
// SHOWN; meter_expose paints from CUR and then copies it to SHOWN. A new height only sets a flag,
// and the next expose runs relayout to rebuild scales and gradients before it paints. The state
// lives in the Dr14Ui that dr14_setup creates and dr14_cleanup deletes.
enum { SHOWN = 0, CUR = 1 };

// Pixels kept free above the bars: 45 leave room for the three readout rows of the TP+RMS
// variants, while DR14 prints its numbers in the panel and needs only 6.
float offset_top(const Dr14Ui* ui) { return ui->is_dr14 ? 6.f : 45.f; }
// Pixels available for the whole -70 to +3 dB range, with 5 left free below. A height of 396 gives
// 385 for DR14 and 346 for TP+RMS.
float meter_h(const Dr14Ui* ui) { return ui->height - offset_top(ui) - 5; }

// Sends a message that carries nothing but its type. The host gets the whole atom, header
// included, hence the total size and the event-transfer format. The atom is built in a stack
// buffer, so it is valid only during the write call.
void send(Dr14Ui* ui, LV2_URID otype)
{
	if (!ui->write)
		return;
	uint8_t buf[128];
	LV2_Atom_Forge forge;
	lv2_atom_forge_init(&forge, const_cast<LV2_URID_Map*>(ui->map));
	const LV2_Atom* msg = meter_forge_blank(&forge, buf, sizeof buf, otype);
	if (msg)
		ui->write(ui->controller, 0, lv2_atom_total_size(msg), ui->uris.atom_eventTransfer, msg);
	if (otype == ui->uris.meteroff)
		++ui->meteroff_sent;
}

// Queues the part of column i between two bar heights, given in pixels above the foot, widened by
// c for shapes that reach past their level. With height 396, old 100, nw 110 and c 3, the strip
// starts at y 278 and is 18 high.
void redraw_column(Dr14Ui* ui, int i, int old, int nw, int c)
{
	if (old == nw)
		return;
	const float x = 22.f + 30 * i;
	// The DR14 column is queued whole, because its DR block stretches from the peak level to a
	// second level that lies outside the old-to-new span.
	if (ui->is_dr14)
		nelkit_queue_draw_widget_area(ui->meter_widget, x, 6, 30, ui->height - 10.f);
	else
		nelkit_queue_draw_widget_area(ui->meter_widget, x, ui->height - 5.f - (std::max(old, nw) + c), 30,
		                              (float)(std::max(old, nw) + 2 * c - std::min(old, nw) + 2));
}

// Compares at a resolution of 0.01, the finest any text shows. Rounding both sides means a slow
// drift is still noticed when it crosses a hundredth: 7.004 and 7.006 differ, 7.001 and 7.004 do
// not.
bool changed(float a, float b) { return std::nearbyint(100 * a) != std::nearbyint(100 * b); }

// Common path for the four levels of a meter. Differences are taken against the SHOWN entries, not
// the last value received, so several events between two exposes still cover what is on screen.
// The row is 1 for max, 2 for peak, 3 for RMS and 0 for a value without a readout; panel marks
// values that the DR14 panel prints too.
void set_value(Dr14Ui* ui, int i, float v, float (*vals)[2], int (*px)[2], int margin, int row, bool panel)
{
	const int p = dr14_deflect(ui, v);
	redraw_column(ui, i, px[i][0], p, margin);
	px[i][CUR] = p;
	if (changed(vals[i][SHOWN], v)) {
		if (panel && ui->is_dr14 && ui->panel_widget)
			nelkit_queue_draw(ui->panel_widget);
		if (row > 0)
			nelkit_queue_draw_widget_area(ui->meter_widget, 22.f + 30 * i, row == 1 ? 2.f : row == 2 ? 14.f : 26.f, 30, 12);
	}
	vals[i][CUR] = v;
}

// Renders a colour gradient, tied to level, into a 20-pixel-wide image and wraps it as a pattern.
// Each stop is a fraction of the bar height followed by red, green and blue; the caller owns the
// result.
cairo_pattern_t* gradient_pattern(Dr14Ui* ui, const float (*stops)[4], int n, bool shade)
{
	const float a = meter_h(ui);
	cairo_pattern_t* v = cairo_pattern_create_linear(0, 0, 0, a);
	cairo_pattern_add_color_stop_rgb(v, 0, 0, 0, 0);
	for (int k = 0; k < n; ++k) {
		// Fractions count from the foot but the gradient runs from the top, hence the inversion:
		// .9589041 is 0 dB (70/73), at height 385 pixel 369, offset about .042. Fractions above 1
		// are clamped to the top.
		const int px = std::max(0, std::min((int)std::nearbyint(a * stops[k][0]), (int)a));
		cairo_pattern_add_color_stop_rgb(v, std::max(0.0, 1.0 - px / (double)a), stops[k][1], stops[k][2], stops[k][3]);
	}
	cairo_pattern_t* h = cairo_pattern_create_linear(0, 0, 20, 0);
	// A second gradient across the width goes over the colours: strong dark edges for a rounded
	// look, or just a faint gloss.
	if (shade) {
		const double st[][5] = {{0, 0, 0, 0, .9}, {.26, 0, 0, 0, .55}, {.4, 1, 1, 1, .12}, {.53, 0, 0, 0, .05}, {.74, 0, 0, 0, .55}, {1, 0, 0, 0, .9}};
		for (auto& s : st)
			cairo_pattern_add_color_stop_rgba(h, s[0], s[1], s[2], s[3], s[4]);
	} else {
		cairo_pattern_add_color_stop_rgba(h, 0, 0, 0, 0, .05);
		cairo_pattern_add_color_stop_rgba(h, 1, 1, 1, 1, .08);
	}
	cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, std::max(1, (int)a));
	cairo_t* cr = cairo_create(s);
	cairo_rectangle(cr, 0, 0, 20, a);
	cairo_set_source(cr, v);
	cairo_fill_preserve(cr);
	cairo_set_source(cr, h);
	cairo_fill(cr);
	cairo_destroy(cr);
	cairo_pattern_destroy(v);
	cairo_pattern_destroy(h);
	cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
	// The pattern holds its own reference to the image, so dropping this one does not free it.
	cairo_surface_destroy(s);
	return p;
}

// Rebuilds what depends on the height: both scale images, the gradients and the pixel position of
// every stored value. It runs from meter_expose, before anything is painted from these.
void relayout(Dr14Ui* ui)
{
	const float a = meter_h(ui);
	const int H = ui->height;
	static const float dr_labels[] = {3, 0, -3, -8, -14, -18, -20, -30, -40, -50, -60};
	static const float tp_labels[] = {3, 0, -3, -6, -9, -15, -18, -20, -25, -30, -35, -40, -50, -60};
	const float* labels = ui->is_dr14 ? dr_labels : tp_labels;
	const int nl = ui->is_dr14 ? 11 : 14;
	for (int side = 0; side < 2; ++side) {
		cairo_surface_t*& s = side ? ui->scale_right : ui->scale_left;
		if (s)
			cairo_surface_destroy(s);
		s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 22, H);
		cairo_t* cr = cairo_create(s);
		cairo_set_source_rgba(cr, ui->c_bg[0], ui->c_bg[1], ui->c_bg[2], 1);
		cairo_paint(cr);
		cairo_set_source_rgba(cr, ui->c_fg[0], ui->c_fg[1], ui->c_fg[2], 1);
		cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
		// Dots sit on the edge next to the bars: the right edge of the left scale and the left
		// edge of the right one.
		const double xd = side ? .5 : 21.5, xt = side ? 20 : 18;
		for (int k = 0; k < nl; ++k) {
			const float d = labels[k];
			// Must follow the same law as dr14_deflect, or labels and bars drift apart. At height
			// 396 the DR14 label -20 gives pixel 264 and y 127.
			const int px = std::max(0, std::min((int)std::nearbyint(a * ((d + 70) / 73.f)), (int)a));
			const double y = (H - 5) - px;
			cairo_set_line_width(cr, 1.5);
			cairo_move_to(cr, xd, (int)y + .5);
			// A closed path of zero length paints a dot, but only with the round line cap set
			// above.
			cairo_close_path(cr);
			cairo_stroke(cr);
			char t[16];
			snprintf(t, sizeof t, "%+.0f", (double)d);
			nelkit_draw_text_aligned(cr, t, ui->font_small, 1, ui->c_fg, xt, (int)y, 0);
		}
		cairo_set_line_width(cr, 1);
		// Smaller dots for each whole dB from -69 to +2.
		for (int d = -69; d <= 2; ++d) {
			const int px = std::max(0, std::min((int)std::nearbyint((d + 70) * a * 0.01369863f), (int)a));
			cairo_move_to(cr, xd, (int)((H - 5) - px) + .5);
			cairo_close_path(cr);
			cairo_stroke(cr);
		}
		nelkit_draw_text_aligned(cr, side ? "-\u221e " : "-\u221e", ui->font_small, 1, ui->c_fg, side ? 21 : 18, H - 7, 0);
		nelkit_draw_text_aligned(cr, side ? "dBTP" : "dBFS", ui->font_small, 6, ui->c_fg, side ? 21 : 18, H - 20, -M_PI / 2);
		// Row captions on the left and units on the right, spaced 12 pixels apart like the
		// readouts in meter_expose.
		if (!ui->is_dr14) {
			const char* rows[2][3] = {{"max", "peak", "RMS"}, {"dBTP", "dBFS", "dBFS"}};
			for (int r = 0; r < 3; ++r)
				nelkit_draw_text_aligned(cr, rows[side][r], ui->font_small, side ? 3 : 1, ui->c_fg, side ? 0 : 22, 8 + 12 * r, 0);
		}
		cairo_destroy(cr);
	}
	for (cairo_pattern_t** p : {&ui->bar_pattern, &ui->peak_pattern, &ui->rms_pattern, &ui->gloss_pattern})
		if (*p) {
			cairo_pattern_destroy(*p);
			*p = nullptr;
		}
	static const float peak_tp[][4] = {{0, 0, .2f, .5f}, {.06849315f, 0, .5f, .2f}, {.7082192f, 0, .7f, 0}, {.7123288f, 0, 1, 0},
	                                   {.83150685f, 0, 1, 0}, {.8356164f, .7f, .7f, 0}, {.91369855f, .7f, .7f, 0},
	                                   {.91780823f, .8f, .5f, 0}, {.95479447f, 1, .5f, 0}, {.9589041f, 1, 0, 0}, {1.0410959f, 1, 0, 0}};
	static const float peak_dr[][4] = {{0, 0, .2f, .5f}, {.06849315f, 0, .5f, .2f}, {.7123288f, 0, .7f, 0}, {.7671233f, .2f, .7f, 0},
	                                   {.8452055f, .5f, .7f, 0}, {.84931505f, .7f, .7f, 0}, {.9410958f, .7f, .7f, 0},
	                                   {.94520545f, .8f, .5f, 0}, {.95479447f, 1, .5f, 0}, {.9589041f, 1, 0, 0}, {1.0410959f, 1, 0, 0}};
	static const float rms[][4] = {{0, 0, .2f, .5f}, {.06849315f, 0, .5f, .2f}, {.40821916f, .2f, .7f, 0}, {.41232875f, 0, 1, 0},
	                               {.6808219f, 0, 1, 0}, {.6849315f, .9f, .9f, 0}, {.76575345f, .9f, .9f, 0}, {.769863f, 1, .6f, .2f},
	                               {.7917808f, 1, .6f, .2f}, {.8054794f, 1, 0, 0}, {1.0410959f, 1, 0, 0}};
	// Each of the three tables has 11 stops; the count passed below must match, as the pointer
	// carries no length.
	const float(*peak)[4] = ui->is_dr14 ? peak_dr : peak_tp;
	ui->bar_pattern = gradient_pattern(ui, peak, 11, true);
	ui->peak_pattern = gradient_pattern(ui, peak, 11, false);
	ui->rms_pattern = gradient_pattern(ui, rms, 11, false);
	ui->gloss_pattern = cairo_pattern_create_linear(0, 0, 20, 0);
	cairo_pattern_add_color_stop_rgba(ui->gloss_pattern, 0, 0, 0, 0, .05);
	cairo_pattern_add_color_stop_rgba(ui->gloss_pattern, 1, 1, 1, 1, .08);
	ui->resized = false;
	// Feeds the stored values through set_value again so that their pixel heights suit the new
	// size; the dB values stay the same.
	for (unsigned i = 0; i < ui->num_meters; ++i) {
		set_value(ui, (int)i, ui->rms_db[i][CUR], ui->rms_db, ui->rms_px, 0, 3, false);
		set_value(ui, (int)i, ui->peak_db[i][CUR], ui->peak_db, ui->peak_px, 3, 2, true);
		set_value(ui, (int)i, ui->bar_db[i][CUR], ui->bar_db, ui->bar_px, 0, 0, false);
		set_value(ui, (int)i, ui->max_db[i][CUR], ui->max_db, ui->max_px, 0, 1, true);
	}
}

// True if the two rectangles overlap; sharing just an edge does not count.
bool meets(const nelkit_rect* A, double x, double y, double w, double h)
{
	return A->x < x + w && x < A->x + A->width && A->y < y + h && y < A->y + A->height;
}

// The coordinates are the centres of the corner arcs, not the outline, which lies r further out: x
// 7 to 93 with r 5 spans 2 to 98.
void rounded(cairo_t* cr, double x0, double x1, double y0, double y1, double r)
{
	cairo_new_sub_path(cr);
	cairo_arc(cr, x1, y0, r, -M_PI / 2, 0);
	cairo_arc(cr, x1, y1, r, 0, M_PI / 2);
	cairo_arc(cr, x0, y1, r, M_PI / 2, M_PI);
	cairo_arc(cr, x0, y0, r, M_PI, 1.5 * M_PI);
	cairo_close_path(cr);
}

// Paints only the scales and columns that the exposed rectangle touches.
bool meter_expose(nelkit_widget* w, cairo_t* cr, const nelkit_rect* A)
{
	Dr14Ui* ui = (Dr14Ui*)w->self;
	if (ui->resized)
		relayout(ui);
	const int H = ui->height;
	const float o = offset_top(ui), a = meter_h(ui);
	cairo_save(cr);
	cairo_rectangle(cr, A->x, A->y, A->width, A->height);
	cairo_clip(cr);
	if (meets(A, 0, 0, 22, H)) {
		cairo_set_source_surface(cr, ui->scale_left, 0, 0);
		cairo_paint(cr);
	}
	if (meets(A, 22 + 30 * ui->num_meters, 0, 22, H)) {
		cairo_set_source_surface(cr, ui->scale_right, 22 + 30 * ui->num_meters, 0);
		cairo_paint(cr);
	}
	cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
	for (unsigned i = 0; i < ui->num_meters; ++i) {
		const double cx = 22 + 30.0 * i;
		if (!meets(A, cx, 0, 30, H))
			continue;
		cairo_set_source_rgba(cr, ui->c_bg[0], ui->c_bg[1], ui->c_bg[2], 1);
		cairo_rectangle(cr, cx, 0, 30, H);
		cairo_fill(cr);
		// These entries become the reference for the next text comparison in set_value.
		for (auto* v : {ui->rms_db, ui->peak_db, ui->bar_db, ui->max_db})
			v[i][SHOWN] = v[i][CUR];
		if (!ui->is_dr14) {
			const float vals[3] = {ui->max_db[i][CUR], ui->peak_db[i][CUR], ui->rms_db[i][CUR]};
			for (int r = 0; r < 3; ++r) {
				const double y0 = 2 + 12 * r, y1 = y0 + 11;
				const float v = vals[r];
				// Backs a readout with a warning colour: max and peak turn red above -1, RMS
				// orange above -9 and red above -1. At -5 only the RMS row is marked.
				if (r < 2 ? v > -1 : v > -9) {
					if (r == 2 && v <= -1)
						cairo_set_source_rgba(cr, .8, .5, 0, 1);
					else
						cairo_set_source_rgba(cr, .6, 0, 0, 1);
					rounded(cr, 29.5 + 30 * i, 44.5 + 30 * i, y0 + 3, y1 - 3, 3);
					cairo_fill(cr);
				}
				char t[16];
				dr14_readout_text(t, sizeof t, v);
				const float white[4] = {1, 1, 1, 1};
				nelkit_draw_text_aligned(cr, t, ui->font_small, 2, white, 36 + 30 * i, 8 + 12 * r, 0);
			}
		}
		// If only the readouts were exposed, the bar is not painted, so its SHOWN pixels must stay
		// as they are until it is.
		if (!meets(A, 27 + 30 * i, o, 20, H - 5 - o))
			continue;
		cairo_save(cr);
		rounded(cr, 32.5 + 30 * i, 41.5 + 30 * i, o + 5.5, H - 10.5, 6);
		cairo_set_line_width(cr, 1);
		cairo_set_source_rgba(cr, .5, .5, .5, 1);
		cairo_stroke(cr);
		rounded(cr, 33 + 30 * i, 41 + 30 * i, o + 6, H - 11, 6);
		cairo_set_source_rgba(cr, 0, 0, 0, 1);
		cairo_fill_preserve(cr);
		// The clip keeps all the following shapes inside the rounded track. The translation also
		// places the gradients, so a given level has the same colour however long the bar is.
		cairo_clip(cr);
		cairo_translate(cr, 27 + 30 * i, o);
		for (auto* p : {ui->rms_px, ui->peak_px, ui->bar_px, ui->max_px})
			p[i][0] = p[i][CUR];
		auto yp = [&](int p) { return a - p; };
		if (ui->rms_db[i][CUR] > -70) {
			const int p = ui->rms_px[i][CUR];
			cairo_rectangle(cr, 0, yp(p), 20, p);
			cairo_set_source(cr, ui->is_dr14 ? ui->peak_pattern : ui->rms_pattern);
			cairo_fill_preserve(cr);
			cairo_set_source_rgba(cr, 0, 0, 0, .35);
			cairo_fill(cr);
		}
		if (ui->peak_db[i][CUR] > -70) {
			const int p = ui->peak_px[i][CUR];
			if (!ui->is_dr14) {
				rounded(cr, 6, 14, yp(p) + 6, yp(p) - 5.5, 6);
				cairo_set_source(cr, ui->peak_pattern);
				cairo_fill_preserve(cr);
				cairo_set_source(cr, ui->gloss_pattern);
				cairo_fill(cr);
			} else if (ui->dr[i] < 21) {
				// The block reaches from the peak level up to peak plus DR. Peak -20 with DR 12 at
				// bar height 385 runs from pixel 264 to 327, in yellow.
				const int q = dr14_deflect(ui, ui->peak_db[i][CUR] + ui->dr[i]);
				const float d = ui->dr[i];
				if (d < 7.5f)
					cairo_set_source_rgba(cr, .9, .3, .3, .33);
				else if (d < 13.5f)
					cairo_set_source_rgba(cr, .9, .9, 0, .33);
				else
					cairo_set_source_rgba(cr, .3, .9, .3, .33);
				rounded(cr, 6, 14, yp(q) + 6, yp(q) + (q - p) - 6, 6);
				cairo_fill_preserve(cr);
				cairo_set_source(cr, ui->gloss_pattern);
				cairo_fill(cr);
			}
		}
		if (ui->bar_db[i][CUR] > -70) {
			const int p = ui->bar_px[i][CUR];
			rounded(cr, 8, 12, yp(p) + 3, a - 3, 3);
			cairo_set_source(cr, ui->bar_pattern);
			cairo_fill(cr);
		}
		if (ui->max_db[i][CUR] > -70) {
			const int p = ui->max_px[i][CUR];
			cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
			cairo_set_line_width(cr, 2);
			cairo_move_to(cr, 0, yp(p) + .5);
			cairo_line_to(cr, 20, yp(p) + .5);
			cairo_set_source(cr, ui->bar_pattern);
			cairo_stroke_preserve(cr);
			cairo_set_source_rgba(cr, 1, .7, .5, .3);
			cairo_stroke(cr);
		}
		cairo_restore(cr);
	}
	cairo_restore(cr);
	return true;
}

void meter_size_request(nelkit_widget* w, int* width, int* height)
{
	Dr14Ui* ui = (Dr14Ui*)w->self;
	*width = ui->width;
	*height = 396;
}

// Takes the height offered but keeps its own width. Rebuilding waits for the next expose, so
// repeated allocations cost one relayout.
void meter_size_allocate(nelkit_widget* w, int, int height)
{
	Dr14Ui* ui = (Dr14Ui*)w->self;
	ui->height = height;
	ui->resized = true;
	w->area.width = ui->width;
	w->area.height = height;
	nelkit_queue_draw(w);
}

nelkit_widget* meter_mousedown(nelkit_widget* w, const nelkit_event*)
{
	Dr14Ui* ui = (Dr14Ui*)w->self;
	send(ui, ui->uris.dr14reset);
	return nullptr;
}

// Draws 80 pixels per meter with P, R and DR, then 100 for the overall DR and the time. Values at
// or below -80, such as the initial -81, appear as dashes.
bool panel_expose(nelkit_widget* w, cairo_t* cr, const nelkit_rect* A)
{
	Dr14Ui* ui = (Dr14Ui*)w->self;
	const int n = (int)ui->num_meters;
	const float white[4] = {1, 1, 1, 1}, red[4] = {1, 0, 0, 1}, yellow[4] = {.9f, .9f, 0, 1}, green[4] = {0, 1, 0, 1};
	cairo_save(cr);
	cairo_rectangle(cr, A->x, A->y, A->width, A->height);
	cairo_clip(cr);
	cairo_set_source_rgba(cr, ui->c_bg[0], ui->c_bg[1], ui->c_bg[2], 1);
	cairo_rectangle(cr, 0, 0, 100, 80 * n + 100);
	cairo_fill(cr);
	rounded(cr, 7, 93, 7, 80 * n + 93, 5);
	cairo_set_source_rgba(cr, 0, 0, 0, 1);
	cairo_fill(cr);
	rounded(cr, 7.5, 92.5, 7.5, 80 * n + 92.5, 5);
	cairo_set_line_width(cr, 1);
	cairo_set_source_rgba(cr, .5, .5, .5, 1);
	cairo_stroke(cr);
	char t[64];
	for (int i = 0; i < n; ++i) {
		const double y = 75 + 80 * i;
		const float mx = ui->max_db[i][CUR], pk = ui->peak_db[i][CUR];
		if (mx <= -80)
			snprintf(t, sizeof t, "P: ---- ");
		else
			snprintf(t, sizeof t, "P:%+6.2f", (double)mx);
		nelkit_draw_text_aligned(cr, t, ui->font_value, 2, white, 50, y - 40, 0);
		if (pk <= -80)
			snprintf(t, sizeof t, "R: ---- ");
		else
			snprintf(t, sizeof t, "R:%+6.2f", (double)pk);
		nelkit_draw_text_aligned(cr, t, ui->font_value, 2, white, 50, y - 20, 0);
		if (ui->dr[i] >= 21)
			snprintf(t, sizeof t, "DR ---- ");
		else
			snprintf(t, sizeof t, "DR%6.2f", (double)ui->dr[i]);
		nelkit_draw_text_aligned(cr, t, ui->font_value, 2, white, 50, y, 0);
	}
	if (n == 2) {
		nelkit_draw_text_aligned(cr, "Left", ui->font_label, 2, white, 50, 20, 0);
		nelkit_draw_text_aligned(cr, "Right", ui->font_label, 2, white, 50, 100, 0);
	}
	// Stereo shows the combined value from port 18, mono its single channel's DR.
	const float D = n == 2 ? ui->dr_total : ui->dr[0];
	const double Y = 80 * n + 30;
	if (D < 21) {
		nelkit_draw_text_aligned(cr, "DR", ui->font_value, 2, white, 50, Y, 0);
		snprintf(t, sizeof t, "%.0f", (double)std::nearbyint(D));
		// The limits match the rounded number shown: 7.5 prints as 8 and is yellow, 13.5 prints as
		// 14 and is green.
		nelkit_draw_text_aligned(cr, t, ui->font_big, 5, D < 7.5f ? red : D < 13.5f ? yellow : green, 50, Y + 50, 0);
	}
	if (ui->integration_time > 0) {
		dr14_time_text(t, sizeof t, ui->integration_time);
		nelkit_draw_text_aligned(cr, t, ui->font_label, 2, white, 50, Y + 55, 0);
	}
	cairo_restore(cr);
	return true;
}

void panel_size_request(nelkit_widget* w, int* width, int* height)
{
	Dr14Ui* ui = (Dr14Ui*)w->self;
	*width = 100;
	*height = 80 * (int)ui->num_meters + 100;
}

bool transport_toggled(nelkit_widget*, void* h)
{
	Dr14Ui* ui = (Dr14Ui*)h;
	// Set while dr14_port_event moves the button; without this test the host's own value would be
	// written back to it.
	if (ui->updating)
		return true;
	const float v = ui->transport_button->active ? 1.f : 0.f;
	if (ui->write)
		ui->write(ui->controller, 1, sizeof(float), 0, &v);
	return true;
}

bool reset_clicked(nelkit_widget*, void* h)
{
	Dr14Ui* ui = (Dr14Ui*)h;
	send(ui, ui->uris.dr14reset);
	return true;
}

void dr14_show(void* p)
{
	Dr14Ui* ui = (Dr14Ui*)p;
	send(ui, ui->uris.meteron);
}
void dr14_hide(void* p)
{
	Dr14Ui* ui = (Dr14Ui*)p;
	send(ui, ui->uris.meteroff);
}

} // namespace

// Maps -70 to +3 dB linearly onto the bar height and clamps the result; the factor is 1/73. At bar
// height 385, 0 dB gives 369.
int dr14_deflect(const Dr14Ui* ui, float v)
{
	const float a = meter_h(ui);
	// Infinity has to be replaced before the conversion to int: plus infinity becomes full scale,
	// the rest the foot.
	if (!std::isfinite(v))
		v = v > 0 ? 3 : -70;
	const int px = (int)std::nearbyint(a * ((v + 70) * 0.01369863f));
	return std::max(0, std::min(px, (int)a));
}

// Keeps the text short enough for a 30-pixel column: 1.5 gives "+1.5", while -12.3 loses its
// decimal and gives "-12 ".
void dr14_readout_text(char* out, size_t n, float v)
{
	if (v > 99)
		snprintf(out, n, "++++");
	else if (v <= -69.9f)
		snprintf(out, n, " -\u221e ");
	else if (v <= -10)
		snprintf(out, n, "%.0f ", (double)v);
	else
		snprintf(out, n, "%+.1f", (double)v);
}

// The factors are 1/60 and 1/3600. 75 seconds give (01'15"), and 3725 give (1h02'05").
void dr14_time_text(char* out, size_t n, float t)
{
	const int s = (int)std::floor(t) % 60;
	if (t < 60)
		snprintf(out, n, "(%02d sec)", (int)std::floor(t));
	else if (t < 3600)
		snprintf(out, n, "(%02d'%02d\")", (int)std::floor(t * 0.016666668f) % 60, s);
	else
		snprintf(out, n, "(%dh%02d'%02d\")", (int)std::floor(t * 0.00027777778f), (int)std::floor(t * 0.016666668f) % 60, s);
}

void dr14_port_event(void* p, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
	Dr14Ui* ui = (Dr14Ui*)p;
	if (format != 0 || size < sizeof(float) || !buffer)
		return;
	const float v = *(const float*)buffer;
	// Only NaN is dropped; infinities go on and are handled by dr14_deflect.
	if (std::isnan(v))
		return;
	// Ports 13 to 17 are the second channel's, which a mono variant ignores.
	const int ch = (port >= 13 && port <= 17) ? 1 : 0;
	if (ch == 1 && ui->num_meters < 2)
		return;
	switch (port) {
	case 1:
		// The button exists only in the DR14 variants.
		if (!ui->is_dr14)
			break;
		ui->updating = true;
		nelkit_checkbutton_set_active(ui->transport_button, v != 0);
		ui->updating = false;
		break;
	case 3:
		if (v < 0) {
			// The DSP is not integrating: the GUI says it is off, and says it
			// is on again as soon as integration resumes, so a DSP that starts
			// with a negative time is not switched off for good.
			if (ui->integrating)
				send(ui, ui->uris.meteroff);
			ui->integrating = false;
		} else {
			// The message goes out only on the change from negative to non-negative, not with each
			// new time.
			if (!ui->integrating)
				send(ui, ui->uris.meteron);
			ui->integrating = true;
			if (v != ui->integration_time) {
				ui->integration_time = v;
				if (ui->is_dr14 && ui->panel_widget)
					nelkit_queue_draw(ui->panel_widget);
			}
		}
		break;
	case 6:
	case 13: set_value(ui, ch, v, ui->bar_db, ui->bar_px, 0, 0, false); break;
	case 7:
	case 14: set_value(ui, ch, v, ui->max_db, ui->max_px, 0, 1, true); break;
	case 8:
	case 15: set_value(ui, ch, v, ui->rms_db, ui->rms_px, 0, 3, false); break;
	case 9:
	case 16: set_value(ui, ch, v, ui->peak_db, ui->peak_px, 3, 2, true); break;
	case 10:
	case 17:
		if (ui->is_dr14 && changed(ui->dr[ch], v) && ui->panel_widget)
			nelkit_queue_draw(ui->panel_widget);
		ui->dr[ch] = v;
		break;
	case 18:
		if (ui->is_dr14 && changed(ui->dr_total, v) && ui->panel_widget)
			nelkit_queue_draw(ui->panel_widget);
		ui->dr_total = v;
		break;
	default: break;
	}
}

// Returns null, with *root null, if the host offers no URID map or the URI matches no variant.
// Both checks come before the allocation, so nothing has to be freed.
void* dr14_setup(nelkit_gui*, LV2UI_Write_Function write, LV2UI_Controller controller, nelkit_widget** root,
                 const LV2_Feature* const* features, const char* plugin_uri)
{
	*root = nullptr;
	const LV2_URID_Map* map = nullptr;
	for (int i = 0; features && features[i]; ++i)
		if (!strcmp(features[i]->URI, LV2_URID__map))
			map = (const LV2_URID_Map*)features[i]->data;
	if (!map) {
		fprintf(stderr, "UI: Host does not support urid:map\n");
		return nullptr;
	}
	const struct {
		const char* frag;
		unsigned n;
		bool dr14;
	} variants[] = {{"dr14mono", 1, true}, {"dr14stereo", 2, true}, {"TPnRMSmono", 1, false}, {"TPnRMSstereo", 2, false}};
	const int found = meter_variant(plugin_uri, variants);
	if (found < 0)
		return nullptr;
	Dr14Ui* ui = new Dr14Ui;
	ui->write = write;
	ui->controller = controller;
	ui->map = map;
	meter_map_urids(map, &ui->uris);
	ui->num_meters = variants[found].n;
	ui->is_dr14 = variants[found].dr14;
	// 30 pixels per meter plus two scales of 22: 74 for mono, 104 for stereo.
	ui->width = 30 * (int)ui->num_meters + 44;
	for (int i = 0; i < 2; ++i)
		for (int k = 0; k < 2; ++k) {
			// -81 lies below both the -70 needed to draw a bar and the -80 limit for dashes, so
			// nothing shows until a value arrives.
			ui->rms_db[i][k] = ui->peak_db[i][k] = ui->bar_db[i][k] = ui->max_db[i][k] = -81;
			ui->rms_px[i][k] = ui->peak_px[i][k] = ui->bar_px[i][k] = ui->max_px[i][k] = 0;
		}
	ui->font_small = pango_font_description_from_string("Mono 9px");
	ui->root = nelkit_hbox_new(false, 6);
	ui->meter_widget = nelkit_widget_new(ui, "dr14 (m0)");
	ui->meter_widget->expose = meter_expose;
	ui->meter_widget->size_request = meter_size_request;
	ui->meter_widget->size_allocate = meter_size_allocate;
	if (!ui->is_dr14)
		ui->meter_widget->mousedown = meter_mousedown;
	nelkit_box_pack(ui->root, ui->meter_widget, false, true);
	if (ui->is_dr14) {
		ui->font_value = pango_font_description_from_string("Mono 14px");
		ui->font_label = pango_font_description_from_string("Sans 10px");
		ui->font_big = pango_font_description_from_string("Mono 36px");
		ui->control_box = nelkit_vbox_new(false, 2);
		ui->panel_widget = nelkit_widget_new(ui, "dr14 (m1)");
		ui->panel_widget->expose = panel_expose;
		ui->panel_widget->size_request = panel_size_request;
		ui->info_label = nelkit_label_new(" P: dBTP (max)\n R: Top20 RMS/3s\n");
		ui->spacer = nelkit_separator_new(true);
		ui->spacer->line_width = 0;
		ui->transport_button = nelkit_checkbutton_new("Use Host\nTransport", -1, false);
		ui->transport_button->toggled = transport_toggled;
		ui->transport_button->toggled_handle = ui;
		ui->reset_button = nelkit_pushbutton_new("Reset");
		ui->reset_button->clicked = reset_clicked;
		ui->reset_button->clicked_handle = ui;
		nelkit_box_pack(ui->root, ui->control_box, false, false);
		nelkit_box_pack(ui->control_box, ui->panel_widget, false, false);
		nelkit_box_pack(ui->control_box, ui->info_label->widget, false, false);
		nelkit_box_pack(ui->control_box, ui->spacer->widget, true, true);
		nelkit_box_pack(ui->control_box, ui->transport_button->widget, false, false);
		nelkit_box_pack(ui->control_box, ui->reset_button->widget, false, false);
	}
	// Comes after the URIDs are mapped and the port function is stored, as send needs both.
	send(ui, ui->uris.meteron);
	*root = ui->root;
	return ui;
}

void dr14_cleanup(void* p)
{
	Dr14Ui* ui = (Dr14Ui*)p;
	// Patterns and scale images exist only once the meter has been drawn, and three of the fonts
	// only in DR14, hence the null tests.
	for (cairo_pattern_t* pt : {ui->bar_pattern, ui->peak_pattern, ui->rms_pattern, ui->gloss_pattern})
		if (pt)
			cairo_pattern_destroy(pt);
	for (cairo_surface_t* s : {ui->scale_left, ui->scale_right})
		if (s)
			cairo_surface_destroy(s);
	for (PangoFontDescription* f : {ui->font_small, ui->font_value, ui->font_label, ui->font_big})
		if (f)
			pango_font_description_free(f);
	if (ui->is_dr14) {
		nelkit_checkbutton_destroy(ui->transport_button);
		nelkit_pushbutton_destroy(ui->reset_button);
		nelkit_separator_destroy(ui->spacer);
		nelkit_label_destroy(ui->info_label);
		nelkit_container_destroy(ui->control_box);
		nelkit_widget_destroy(ui->panel_widget);
	}
	nelkit_widget_destroy(ui->meter_widget);
	nelkit_container_destroy(ui->root);
	delete ui;
}

// The last four functions cast their handle to Dr14Ui, so it must be the pointer dr14_setup
// returned.
const nelkit_unit dr14_unit = nelkit_unit_of(dr14_setup, dr14_port_event, dr14_cleanup, dr14_show, dr14_hide);
