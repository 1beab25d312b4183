// Phase wheel GUI: FFT bins of a stereo signal on a polar plot (angle: phase
// of right minus left; radius: warped log frequency; colour: level), a
// correlation meter, a level legend with a draggable threshold, and the
// gain, persistence, FFT size, band and auto-gain controls (ports 7 to 12).
#include "phasewheel/phasewheel.h"

#include "common/meter_link.h"
#include "common/stereo_analysis.h"
#include "common/uri_base.h"
#include "toolkit/nelkit.h"

#include <lv2/atom/util.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

struct PhaseWheelUi : MeterLink {
	StereoAnalysis fft;
	nelkit_widget *root = nullptr, *display = nullptr, *corr = nullptr, *legend = nullptr;
	nelkit_widget *top_row = nullptr, *middle_row = nullptr, *bottom_row = nullptr;
	nelkit_dial *persistence_dial = nullptr, *gain_dial = nullptr;
	nelkit_checkbutton *bands_button = nullptr, *autogain_button = nullptr;
	nelkit_select* fft_select = nullptr;
	nelkit_label *fft_label = nullptr, *persistence_label = nullptr;
	nelkit_separator* seps[5] = {nullptr};
	cairo_surface_t *grid_surface = nullptr, *plot_surface = nullptr, *legend_surface = nullptr;
	cairo_surface_t *dial_face = nullptr, *label_plus1 = nullptr, *label_minus1 = nullptr;
	int display_size = 330, alloc_width = 330, alloc_height = 330;
	float scale = 0, scale_sqrt = 1;
	bool display_dirty = true, legend_dirty = true, legend_hover = false;
	float legend_gain = -100;
	PangoFontDescription *font_small = nullptr, *font_medium = nullptr;
	float c_bg[4] = {.24f, .24f, .24f, 1};
	float threshold_db = -60, threshold_power = 1e-6f;
	float correlation_pos = .5f;
	std::vector<float> phase_diff, level;
	float peak_avg = 0;
	std::mutex lock;
	bool suppress = false;
	int drag_x = -1;
	float drag_start_db = -60;
	float c_fg[4] = {.9f, .9f, .9f, 1};
};

void write_port(PhaseWheelUi* ui, uint32_t port, float v)
{
	if (!ui->suppress)
		ui->MeterLink::write_port(port, v);
}

// The power floor of the analysis: what the gain maps to -80 dB on the
// display (the display threshold then decides what is drawn).
void update_threshold(PhaseWheelUi* ui)
{
	const float a = std::pow(10.f, (-80.f - ui->gain_dial->cur) * .05f);
	ui->threshold_power = a * a;
}

void setup_analysis(PhaseWheelUi* ui, uint32_t bins)
{
	std::lock_guard<std::mutex> g(ui->lock);
	ui->fft.setup(bins, ui->fft.sample_rate);
	ui->display_dirty = true;
	ui->phase_diff.assign(ui->fft.bin_count, 0.f);
	ui->level.assign(ui->fft.bin_count, -100.f);
}

void analyse(PhaseWheelUi* ui, const float* l, const float* r, uint32_t n)
{
	std::lock_guard<std::mutex> g(ui->lock);
	if (!ui->fft.feed(l, r, n))
		return;
	const uint32_t B = ui->fft.bin_count;
	float peak = 0;
	for (uint32_t k = 1; k + 1 < B; ++k) {
		const float pl = ui->fft.left->power[k], pr = ui->fft.right->power[k];
		if (pl < ui->threshold_power || pr < ui->threshold_power) {
			ui->phase_diff[k] = 0;
			ui->level[k] = -100;
		} else {
			ui->phase_diff[k] = ui->fft.right->phase[k] - ui->fft.left->phase[k];
			ui->level[k] = std::max(pl, pr);
			peak = std::max(peak, ui->level[k]);
		}
	}
	float avg = (float)(ui->peak_avg + (peak - ui->peak_avg) * 0.04 + 1e-15);
	if (std::isnan(avg))
		avg = 0;
	ui->peak_avg = std::min(avg, 1000.f);
	if (ui->autogain_button->active) {
		const float target = ui->peak_avg > 1e-12f ? -3.018868f * fast_log2(ui->peak_avg) : INFINITY;
		nelkit_dial_set_value(ui->gain_dial, target);
	}
	nelkit_queue_draw(ui->display);
}

// Colour of intensity v (0 at the threshold, 1 at 0 dB): hue from blue to
// red-magenta, lightness rising with it.
void intensity_colour(float v, double rgb[3])
{
	const float h = .68f - .72f * v, l = .2f + .4f * v;
	const float q = l < .5f ? l * 1.9f : l * .10000002f + .9f, pp = 2 * l - q;
	nelkit_hue_channels(h, pp, q, rgb);
}

float radius_of(const PhaseWheelUi* ui, double x) { return ui->scale * 48.301888f * fast_log2((float)x) / ui->fft.warp_norm; }

void draw_point(const PhaseWheelUi* ui, cairo_t* cr, float v, double x, double y, double centre, double radius, double angle)
{
	double rgb[3];
	intensity_colour(v, rgb);
	const double alpha = .3 + .7 * v;
	cairo_set_source_rgba(cr, rgb[0], rgb[1], rgb[2], alpha);
	cairo_set_line_width(cr, 3 * ui->scale_sqrt);
	cairo_new_path(cr);
	cairo_move_to(cr, x, y);
	cairo_close_path(cr);
	if (centre == 0) {
		cairo_stroke_preserve(cr);
		cairo_set_source_rgba(cr, rgb[0], rgb[1], rgb[2], .1);
		cairo_set_line_width(cr, 1 + 6 * ui->scale_sqrt);
		cairo_stroke(cr);
		return;
	}
	cairo_stroke(cr);
	if (centre > 0 && radius > 0) {
		const double d = centre * .01256 / radius;
		cairo_set_source_rgba(cr, rgb[0], rgb[1], rgb[2], .1);
		cairo_set_line_width(cr, 3 * ui->scale_sqrt);
		cairo_arc(cr, centre, centre, radius, angle - M_PI / 2 - d, angle - M_PI / 2 + d);
		cairo_stroke(cr);
	}
}

void rebuild_display(PhaseWheelUi* ui)
{
	const int S = (int)std::floor(ui->scale * 330);
	ui->display_size = S;
	const double D = S - 5, c = std::floor(S * .5) + .5, R = D * .5, L = std::round(D * .03125);
	if (ui->grid_surface)
		cairo_surface_destroy(ui->grid_surface);
	ui->grid_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, S), std::max(1, S));
	cairo_t* cr = cairo_create(ui->grid_surface);
	cairo_set_source_rgba(cr, ui->c_bg[0], ui->c_bg[1], ui->c_bg[2], ui->c_bg[3]);
	cairo_paint(cr);
	cairo_set_line_width(cr, 1);
	cairo_arc(cr, c, c, R, 0, 2 * M_PI);
	cairo_set_source_rgba(cr, 0, 0, 0, 1);
	cairo_fill_preserve(cr);
	cairo_set_source_rgba(cr, .9, .9, .9, 1);
	cairo_stroke(cr);
	cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
	cairo_set_line_width(cr, L * .1);
	const double dash[2] = {1.0, L * .2};
	cairo_set_dash(cr, dash, 2, 0);
	cairo_set_source_rgba(cr, .4, .4, .4, 1);
	char name[32];
	snprintf(name, sizeof name, "Mono %.0fpx", std::round(D * .028125));
	PangoFontDescription* font = pango_font_description_from_string(name);
	const float rate = (float)ui->fft.sample_rate, warp = ui->fft.warp;
	const float label_colour[4] = {.6f, .6f, .6f, .6f};
	char t[32];
	for (float f = 62.5f; f < rate * .5f;) {
		if (f < 1000)
			snprintf(t, sizeof t, "%d Hz", (int)std::ceil(f));
		else
			snprintf(t, sizeof t, "%d kHz", (int)std::ceil(f * .001f));
		f *= 2;
		const double r = radius_of(ui, 1 + warp * f / rate);
		cairo_arc(cr, c, c, r, 0, 2 * M_PI);
		cairo_stroke(cr);
		nelkit_draw_text_aligned(cr, t, font, -2, label_colour, c - .70710677 * r, c + .70710677 * r, -2.3561945);
		cairo_set_source_rgba(cr, .4, .4, .4, 1);
		if (!(f < rate * .5f))
			break;
	}
	cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
	cairo_set_line_width(cr, L * .15);
	cairo_move_to(cr, c, c);
	cairo_line_to(cr, c - R, c);
	cairo_move_to(cr, c, c);
	cairo_line_to(cr, c + R, c);
	cairo_stroke(cr);
	cairo_set_line_width(cr, L * .25);
	cairo_move_to(cr, c, c);
	cairo_line_to(cr, c, c - R);
	cairo_move_to(cr, c, c);
	cairo_line_to(cr, c, c + R);
	cairo_stroke(cr);
	cairo_set_dash(cr, nullptr, 0, 0);
	const float axis[4] = {.5f, .5f, .5f, 1};
	const struct {
		const char* text;
		double dx, dy;
	} labels[] = {{"+L", 0, -.46},         {"-L", 0, .46},          {"0\u00b0", 0, -.4}, {"180\u00b0", 0, .4},
	              {"-R", -.46, 0},         {"+R", .46, 0},          {"-90\u00b0", -.4, 0}, {"+90\u00b0", .4, 0}};
	for (const auto& l : labels)
		nelkit_draw_text_aligned(cr, l.text, font, -2, axis, c + l.dx * D, c + l.dy * D, 0);
	pango_font_description_free(font);
	cairo_destroy(cr);
	if (ui->plot_surface)
		cairo_surface_destroy(ui->plot_surface);
	ui->plot_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, S), std::max(1, S));
	cr = cairo_create(ui->plot_surface);
	cairo_arc(cr, c, c, R, 0, 2 * M_PI);
	cairo_set_source_rgba(cr, 0, 0, 0, 1);
	cairo_fill(cr);
	cairo_destroy(cr);
	ui->display_dirty = false;
}

// Fades what was drawn before and adds the latest analysis.
void update_plot(PhaseWheelUi* ui)
{
	const int S = ui->display_size;
	const double D = S - 5, c = std::floor(S * .5) + .5, R = D * .5;
	cairo_t* cr = cairo_create(ui->plot_surface);
	const float gain = ui->gain_dial->cur, P = ui->persistence_dial->cur;
	const bool bands = ui->bands_button->active;
	cairo_arc(cr, c, c, R, 0, 2 * M_PI);
	cairo_clip_preserve(cr);
	const double fade = P <= 0 ? 1 : bands ? .33 - .0033 * P : .3 - .003 * P;
	cairo_set_source_rgba(cr, 0, 0, 0, fade);
	cairo_fill(cr);
	cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
	const auto db_of = [&](float p) { return p > 1e-12f ? gain + 3.018868f * fast_log2(p) : -INFINITY; };
	const auto intensity = [&](float db) { return db > 0 ? 1.f : (ui->threshold_db - db) / ui->threshold_db; };
	const uint32_t B = (uint32_t)ui->level.size();
	const float warp = ui->fft.warp, rate = (float)ui->fft.sample_rate;
	if (!bands) {
		for (uint32_t k = 1; k + 1 < B; ++k) {
			if (ui->level[k] < 0)
				continue;
			const float db = db_of(ui->level[k]);
			if (db < ui->threshold_db)
				continue;
			const double r = radius_of(ui, 1 + warp * (double)k / B), phi = ui->phase_diff[k];
			draw_point(ui, cr, intensity(db), c + r * std::sin(phi), c - r * std::cos(phi), c, r, phi);
		}
	} else {
		uint32_t l = 1;
		const double hz = ui->fft.left ? ui->fft.left->hz_per_bin : rate / (2.0 * B);
		for (uint32_t e : ui->fft.bands) {
			if (l >= e)
				continue;
			int count = 0;
			double sum_p = 0, sum_s = 0, sum_c = 0;
			float sum_f = 0, single = 0;
			for (uint32_t k = l; k < e && k < B; ++k) {
				if (ui->level[k] < 0)
					continue;
				++count;
				sum_p += ui->level[k];
				sum_f = (float)(sum_f + k * hz);
				sum_s += std::sin(ui->phase_diff[k]);
				sum_c += std::cos(ui->phase_diff[k]);
				single = ui->phase_diff[k];
			}
			l = e;
			if (!count)
				continue;
			const float db = db_of((float)sum_p);
			if (db < ui->threshold_db)
				continue;
			const double phi = count == 1 ? single : std::atan2(sum_s, sum_c);
			const double r = radius_of(ui, 1 + sum_f / count * 2 * warp / rate);
			draw_point(ui, cr, intensity(db), c + r * std::sin(phi), c - r * std::cos(phi), 0, 0, 0);
		}
	}
	cairo_destroy(cr);
}

bool display_expose(nelkit_widget* w, cairo_t* cr, const nelkit_rect* area)
{
	PhaseWheelUi* ui = (PhaseWheelUi*)w->self;
	if (ui->scale <= 0)
		ui->scale = std::min(w->area.width, w->area.height) * .003030303f;
	if (ui->display_dirty || !ui->grid_surface)
		rebuild_display(ui);
	const int S = ui->display_size;
	cairo_save(cr);
	cairo_translate(cr, std::floor((ui->alloc_width - S) * .5), std::floor((ui->alloc_height - S) * .5));
	if (ui->lock.try_lock()) {
		update_plot(ui);
		ui->lock.unlock();
	}
	cairo_restore(cr);
	nelkit_paint_layers(cr, area, std::floor((ui->alloc_width - S) * .5), std::floor((ui->alloc_height - S) * .5),
	                    ui->grid_surface, ui->plot_surface);
	return true;
}

void display_size_request(nelkit_widget*, int* w, int* h)
{
	*w = 330;
	*h = 330;
}

void display_size_allocate(nelkit_widget* w, int width, int height)
{
	PhaseWheelUi* ui = (PhaseWheelUi*)w->self;
	const float s = std::min(width * .003030303f, height * .003030303f);
	if (s != ui->scale || width != ui->alloc_width || height != ui->alloc_height) {
		ui->alloc_width = width;
		ui->alloc_height = height;
		ui->scale = s;
		ui->scale_sqrt = std::sqrt(s);
		ui->display_dirty = true;
	}
	nelkit_queue_draw(w);
	w->area.width = width;
	w->area.height = height;
}

void pill(cairo_t* cr, double x0, double y0, double x1, double y1, double r)
{
	cairo_new_path(cr);
	cairo_arc(cr, x1, y0, r, -M_PI / 2, 0);
	cairo_arc(cr, x1, y1, r, 0, M_PI / 2);
	cairo_arc(cr, x0, y1, r, M_PI / 2, M_PI);
	cairo_arc(cr, x0, y0, r, M_PI, 1.5 * M_PI);
	cairo_close_path(cr);
}

bool corr_expose(nelkit_widget* w, cairo_t* cr, const nelkit_rect* area)
{
	PhaseWheelUi* ui = (PhaseWheelUi*)w->self;
	const double H = ui->display_size;
	cairo_save(cr);
	cairo_translate(cr, 0, std::nearbyint((w->area.height - H) * .5));
	cairo_rectangle(cr, area->x, area->y - std::nearbyint((w->area.height - H) * .5), area->width, area->height);
	cairo_clip(cr);
	cairo_set_source_rgba(cr, ui->c_bg[0], ui->c_bg[1], ui->c_bg[2], ui->c_bg[3]);
	cairo_rectangle(cr, 0, 0, 60, H);
	cairo_fill(cr);
	pill(cr, 21, 9, 39, H - 9, 3);
	cairo_set_source_rgba(cr, 0, 0, 0, 1);
	cairo_set_line_width(cr, 1);
	cairo_fill_preserve(cr);
	cairo_save(cr);
	cairo_clip(cr);
	const double y0 = std::nearbyint(5 + ui->correlation_pos * (H - 20));
	pill(cr, 23, y0 + 4, 37, y0 + 6, 4);
	cairo_set_source_rgba(cr, .7, .7, .1, 1);
	cairo_fill(cr);
	cairo_set_source_surface(cr, ui->label_plus1, 19, 10);
	cairo_paint(cr);
	cairo_set_source_surface(cr, ui->label_minus1, 19, H - 30);
	cairo_paint(cr);
	cairo_restore(cr);
	pill(cr, 21.5, 8.5, 38.5, H - 8.5, 3);
	cairo_set_source_rgba(cr, .9, .9, .9, 1);
	cairo_stroke(cr);
	cairo_set_operator(cr, CAIRO_OPERATOR_SCREEN);
	cairo_set_source_rgba(cr, .4, .4, .4, 1);
	for (double f : {.1, .2, .3, .4, .6, .7, .8, .9}) {
		const double y = std::nearbyint(5 + (H - 10) * f) + .5;
		cairo_move_to(cr, 23, y);
		cairo_line_to(cr, 37, y);
		cairo_stroke(cr);
	}
	cairo_set_source_rgba(cr, .7, .7, .8, 1);
	cairo_set_line_width(cr, 1.5);
	const double yc = std::nearbyint(5 + (H - 10) * .5) + .5;
	cairo_move_to(cr, 20.5, yc);
	cairo_line_to(cr, 39.5, yc);
	cairo_stroke(cr);
	cairo_restore(cr);
	return true;
}

void corr_size_request(nelkit_widget*, int* w, int* h)
{
	*w = 60;
	*h = 330;
}

void corr_size_allocate(nelkit_widget* w, int, int height)
{
	w->area.width = 60;
	w->area.height = height;
	nelkit_queue_draw(w);
}

void render_legend(PhaseWheelUi* ui)
{
	if (!ui->legend_surface)
		ui->legend_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 330, 40);
	cairo_t* cr = cairo_create(ui->legend_surface);
	cairo_set_source_rgba(cr, ui->c_bg[0], ui->c_bg[1], ui->c_bg[2], ui->c_bg[3]);
	cairo_rectangle(cr, 0, 0, 330, 40);
	cairo_fill(cr);
	const bool lit = ui->drag_x >= 0 || ui->legend_hover;
	pill(cr, 9, 9, 321, 23, 6);
	if (lit)
		cairo_set_source_rgba(cr, .15, .15, .15, 1);
	else
		cairo_set_source_rgba(cr, 0, 0, 0, 1);
	cairo_fill(cr);
	cairo_set_line_width(cr, 1);
	const int t = (int)std::floor(ui->threshold_db * 3.55f + 284);
	for (int i = 0; i < 284; ++i) {
		if (i < t) {
			cairo_set_source_rgba(cr, .1, .1, .1, 1);
		} else {
			double rgb[3];
			intensity_colour((float)(i - t) / (float)(284 - t), rgb);
			cairo_set_source_rgba(cr, rgb[0], rgb[1], rgb[2], 1);
		}
		cairo_move_to(cr, i + 23.5, 20);
		cairo_line_to(cr, i + 23.5, 25);
		cairo_stroke(cr);
	}
	const float gain = ui->gain_dial->cur, white[4] = {1, 1, 1, 1};
	char text[32];
	for (int g = -80; g <= 0; g += 10) {
		if (g < 0)
			snprintf(text, sizeof text, "%+.0fdB", (double)(g - gain));
		else
			snprintf(text, sizeof text, "\u2265%+.0fdB", (double)-gain);
		const double x = std::nearbyint(g * 3.55 + 284) + 23;
		nelkit_draw_text_aligned(cr, text, ui->font_small, 2, white, x, 11, 0);
		cairo_set_source_rgba(cr, .8, .8, .8, .8);
		cairo_move_to(cr, x + .5, 18);
		cairo_line_to(cr, x + .5, 25);
		cairo_stroke(cr);
	}
	if (ui->threshold_db > -80 && lit) {
		const double x = std::nearbyint(ui->threshold_db * 3.55 + 284);
		cairo_set_source_rgba(cr, 0, 0, 0, .7);
		cairo_rectangle(cr, 23, 6, x, 19);
		cairo_fill(cr);
		cairo_set_source_rgba(cr, .9, .5, .5, .6);
		cairo_move_to(cr, x + 23.5, 19);
		cairo_line_to(cr, x + 23.5, 26);
		cairo_stroke(cr);
	}
	cairo_destroy(cr);
	ui->legend_dirty = false;
}

bool legend_expose(nelkit_widget* w, cairo_t* cr, const nelkit_rect* area)
{
	PhaseWheelUi* ui = (PhaseWheelUi*)w->self;
	if (ui->legend_dirty || !ui->legend_surface)
		render_legend(ui);
	cairo_save(cr);
	cairo_rectangle(cr, area->x, area->y, area->width, area->height);
	cairo_clip(cr);
	cairo_set_source_surface(cr, ui->legend_surface, 0, 0);
	cairo_paint(cr);
	cairo_restore(cr);
	return true;
}

void legend_size_request(nelkit_widget*, int* w, int* h)
{
	*w = 330;
	*h = 32; // the legend image is 40 high; its lower rows are empty
}

void legend_changed(PhaseWheelUi* ui)
{
	ui->legend_dirty = true;
	nelkit_queue_draw(ui->legend);
}

void legend_enter(nelkit_widget* w)
{
	PhaseWheelUi* ui = (PhaseWheelUi*)w->self;
	if (!ui->legend_hover) {
		ui->legend_hover = true;
		legend_changed(ui);
	}
}

void legend_leave(nelkit_widget* w)
{
	PhaseWheelUi* ui = (PhaseWheelUi*)w->self;
	if (ui->legend_hover) {
		ui->legend_hover = false;
		legend_changed(ui);
	}
}

void gain_annotation(nelkit_dial* d, cairo_t* cr, void* h)
{
	PhaseWheelUi* ui = (PhaseWheelUi*)h;
	char t[32];
	snprintf(t, sizeof t, "%+4.1fdB", (double)d->cur);
	int tw = 0, th = 0;
	nelkit_text_extents(t, ui->font_medium, &tw, &th);
	cairo_save(cr);
	cairo_translate(cr, d->cx, d->h);
	cairo_translate(cr, -tw * .5 - .5, -th);
	pill(cr, 2, 2, tw - 1, th - 3, 3);
	cairo_set_source_rgba(cr, 0, 0, 0, .7);
	cairo_fill(cr);
	const float white[4] = {1, 1, 1, 1};
	nelkit_draw_text_aligned(cr, t, ui->font_medium, 9, white, 0, 0, 0);
	cairo_restore(cr);
	cairo_new_path(cr);
}

cairo_surface_t* text_image(int w, int h, const char* text, PangoFontDescription* font, double cx, double cy,
                            const float* colour)
{
	cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
	cairo_t* cr = cairo_create(s);
	cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
	cairo_paint(cr);
	cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
	nelkit_draw_text_aligned(cr, text, font, 2, colour, cx, cy, 0);
	cairo_destroy(cr);
	return s;
}

nelkit_widget* legend_down(nelkit_widget* w, const nelkit_event* ev)
{
	PhaseWheelUi* ui = (PhaseWheelUi*)w->self;
	legend_changed(ui);
	if (ev->state & 1) {
		// Shift-click: the default threshold, not written to the DSP.
		ui->threshold_db = -45;
		return nullptr;
	}
	ui->drag_x = ev->x;
	ui->drag_start_db = ui->threshold_db;
	return w;
}

nelkit_widget* legend_move(nelkit_widget* w, const nelkit_event* ev)
{
	PhaseWheelUi* ui = (PhaseWheelUi*)w->self;
	if (ui->drag_x < 0)
		return nullptr;
	const float db = std::min(-10.f, std::max(-80.f, ui->drag_start_db + (ev->x - ui->drag_x) * 0.28169015f));
	if (db != ui->threshold_db) {
		ui->threshold_db = db;
		legend_changed(ui);
		write_port(ui, 8, db);
	}
	return w;
}

nelkit_widget* legend_up(nelkit_widget* w, const nelkit_event*)
{
	PhaseWheelUi* ui = (PhaseWheelUi*)w->self;
	ui->drag_x = -1;
	legend_changed(ui);
	return nullptr;
}

bool gain_changed(nelkit_widget*, void* h)
{
	PhaseWheelUi* ui = (PhaseWheelUi*)h;
	const float g = ui->gain_dial->cur;
	if (std::nearbyint(g) != std::nearbyint(ui->legend_gain)) {
		ui->legend_gain = g;
		legend_changed(ui);
	}
	update_threshold(ui);
	if (!ui->autogain_button->active)
		write_port(ui, 7, ui->gain_dial->cur);
	return true;
}

bool persistence_changed(nelkit_widget*, void* h)
{
	PhaseWheelUi* ui = (PhaseWheelUi*)h;
	write_port(ui, 12, ui->persistence_dial->cur);
	return true;
}

bool fft_changed(nelkit_widget*, void* h)
{
	PhaseWheelUi* ui = (PhaseWheelUi*)h;
	const uint32_t n = (uint32_t)nelkit_select_get_value(ui->fft_select);
	if (n != ui->fft.bin_count) {
		setup_analysis(ui, n);
		// Written even while a host value is applied: a size the selector
		// does not offer became its nearest item, which the DSP must learn.
		ui->MeterLink::write_port(9, 2.f * n);
	}
	return true;
}

bool bands_toggled(nelkit_widget*, void* h)
{
	PhaseWheelUi* ui = (PhaseWheelUi*)h;
	write_port(ui, 10, ui->bands_button->active ? 1.f : 0.f);
	nelkit_queue_draw(ui->display);
	return true;
}

bool autogain_toggled(nelkit_widget*, void* h)
{
	PhaseWheelUi* ui = (PhaseWheelUi*)h;
	write_port(ui, 11, ui->autogain_button->active ? 1.f : 0.f);
	nelkit_dial_set_sensitive(ui->gain_dial, !ui->autogain_button->active);
	return true;
}

void port_event(void* p, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
	PhaseWheelUi* ui = (PhaseWheelUi*)p;
	const StereoEvent e = read_stereo_event(*ui, size, format, buffer);
	switch (e.kind) {
	case StereoEvent::Audio: analyse(ui, e.left, e.right, e.frames); return;
	case StereoEvent::Rate:
		ui->fft.sample_rate = e.rate;
		setup_analysis(ui, ui->fft.bin_count);
		return;
	case StereoEvent::Nothing: return;
	case StereoEvent::Value: break;
	}
	const float v = e.value;
	ui->suppress = true;
	switch (port) {
	case 6: {
		// A move of less than half a pixel of the indicator's travel is
		// dropped; a larger one redraws the strip between both positions.
		const float pos = .5f - .5f * std::min(1.f, std::max(-1.f, v));
		const double S = ui->display_size, H = S - 20, top = std::nearbyint((ui->corr->area.height - S) * .5);
		if (std::nearbyint(2 * ui->correlation_pos * H) != std::nearbyint(2 * pos * H)) {
			const double lo = std::min(ui->correlation_pos, pos), hi = std::max(ui->correlation_pos, pos);
			ui->correlation_pos = pos;
			nelkit_queue_draw_area(ui->corr, 19, (int)(top + std::floor(H * lo + 5)), 22,
			                       (int)std::ceil(H * hi + 11 - H * lo));
		}
		break;
	}
	case 7: nelkit_dial_set_value(ui->gain_dial, v); break;
	case 8:
		if (v >= -80 && v <= -10 && ui->drag_x < 0) {
			ui->threshold_db = v;
			legend_changed(ui);
		}
		break;
	case 9:
		if (v > 0 && (uint32_t)(v / 2) != ui->fft.bin_count) {
			setup_analysis(ui, (uint32_t)(v / 2));
			nelkit_select_set_value(ui->fft_select, (float)ui->fft.bin_count);
		}
		break;
	case 10: nelkit_checkbutton_set_active(ui->bands_button, v != 0); break;
	case 11: nelkit_checkbutton_set_active(ui->autogain_button, v != 0); break;
	case 12: nelkit_dial_set_value(ui->persistence_dial, v); break;
	default: break;
	}
	ui->suppress = false;
}

void* setup(nelkit_gui*, LV2UI_Write_Function write, LV2UI_Controller controller, nelkit_widget** root,
            const LV2_Feature* const* features, const char* plugin_uri)
{
	*root = nullptr;
	PhaseWheelUi* ui = meter_link_new<PhaseWheelUi>(write, controller, features, "dezara.da2 UI", plugin_uri, METERS_URI "phasewheel");
	if (!ui)
		return nullptr;
	ui->font_small = pango_font_description_from_string("Mono 9px");
	ui->font_medium = pango_font_description_from_string("Mono 10px");
	const float label_grey[4] = {.5f, .5f, .5f, 1};
	ui->label_plus1 = text_image(22, 16, "+1", ui->font_medium, 11, 10, label_grey);
	ui->label_minus1 = text_image(22, 16, "-1", ui->font_medium, 11, 10, label_grey);
	ui->root = nelkit_vbox_new(false, 2);
	ui->top_row = nelkit_hbox_new(false, 0);
	ui->middle_row = nelkit_hbox_new(false, 0);
	ui->bottom_row = nelkit_hbox_new(false, 2);
	ui->display = nelkit_drawing_area_new(ui, "mphase (m0)", display_expose, display_size_request, display_size_allocate);
	ui->corr = nelkit_drawing_area_new(ui, "phase (m1)", corr_expose, corr_size_request, corr_size_allocate);
	ui->legend = nelkit_drawing_area_new(ui, "gain (m2)", legend_expose, legend_size_request, nullptr);
	ui->legend->mousedown = legend_down;
	ui->legend->mousemove = legend_move;
	ui->legend->mouseup = legend_up;
	ui->legend->enter = legend_enter;
	ui->legend->leave = legend_leave;
	ui->gain_dial = nelkit_dial_new(-40, 40, .01f, 60, 40, 30.5f, 16.5f, 10);
	ui->gain_dial->widget->xalign = 1;
	nelkit_dial_set_value(ui->gain_dial, 0);
	nelkit_dial_set_default(ui->gain_dial, 20);
	// The gain dial's face: dots around it and its range.
	ui->dial_face = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 60, 40);
	{
		cairo_t* cr = cairo_create(ui->dial_face);
		cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
		cairo_set_line_width(cr, 1.5);
		cairo_set_source_rgba(cr, ui->c_fg[0], ui->c_fg[1], ui->c_fg[2], ui->c_fg[3]);
		const double dots[9][2] = {{21.5, 25.5}, {17.5, 19.5}, {18.5, 11.5}, {23.5, 5.5}, {30.5, 3.5},
		                           {37.5, 5.5},  {42.5, 11.5}, {43.5, 19.5}, {39.5, 25.5}};
		for (const auto& d : dots) {
			cairo_move_to(cr, d[0], d[1]);
			cairo_close_path(cr);
			cairo_stroke(cr);
		}
		nelkit_draw_text_aligned(cr, "-40", ui->font_small, 2, ui->c_fg, 17.211418, 30.788582, 0);
		nelkit_draw_text_aligned(cr, "+40", ui->font_small, 2, ui->c_fg, 44.788582, 30.788582, 0);
		cairo_destroy(cr);
	}
	nelkit_dial_set_surface(ui->gain_dial, ui->dial_face, 1);
	ui->gain_dial->annotation_cb = gain_annotation;
	ui->gain_dial->annotation_handle = ui;
	ui->persistence_dial = nelkit_dial_new(0, 100, 1, 22, 22, 10.5f, 10.5f, 10);
	ui->persistence_dial->widget->xalign = 1;
	nelkit_dial_set_value(ui->persistence_dial, 33);
	ui->persistence_dial->dfl = 33;
	ui->fft_select = nelkit_select_new_fft_sizes(64);
	ui->bands_button = nelkit_checkbutton_new("N/Octave Bands", -1, false);
	ui->autogain_button = nelkit_checkbutton_new("Auto-Gain", -1, false);
	const float on[4] = {.2f, .8f, .1f, 1}, off[4] = {.1f, .3f, .1f, 1};
	for (nelkit_checkbutton* b : {ui->bands_button, ui->autogain_button})
		nelkit_checkbutton_set_colours(b, on, off);
	ui->fft_label = nelkit_label_new("FFT:");
	ui->persistence_label = nelkit_label_new("Persistence:");
	for (int i = 0; i < 5; ++i) {
		ui->seps[i] = nelkit_separator_new(true);
		if (i != 2)
			ui->seps[i]->line_width = 0;
	}
	nelkit_box_pack(ui->root, ui->top_row, true, true);
	nelkit_box_pack(ui->top_row, ui->display, true, true);
	nelkit_box_pack(ui->top_row, ui->corr, false, true);
	nelkit_box_pack(ui->root, ui->middle_row, false, true);
	nelkit_box_pack(ui->middle_row, ui->seps[0]->widget, true, true);
	nelkit_box_pack(ui->middle_row, ui->legend, false, false);
	nelkit_box_pack(ui->middle_row, ui->seps[1]->widget, true, true);
	nelkit_box_pack(ui->middle_row, ui->gain_dial->widget, false, false);
	nelkit_box_pack(ui->root, ui->seps[2]->widget, false, true);
	nelkit_box_pack(ui->root, ui->bottom_row, false, true);
	nelkit_box_pack(ui->bottom_row, ui->persistence_label->widget, false, false);
	nelkit_box_pack(ui->bottom_row, ui->persistence_dial->widget, false, false);
	nelkit_box_pack(ui->bottom_row, ui->fft_label->widget, false, false);
	nelkit_box_pack(ui->bottom_row, ui->fft_select->widget, false, false);
	nelkit_box_pack(ui->bottom_row, ui->seps[3]->widget, true, false);
	nelkit_box_pack(ui->bottom_row, ui->bands_button->widget, false, false);
	nelkit_box_pack(ui->bottom_row, ui->seps[4]->widget, true, false);
	nelkit_box_pack(ui->bottom_row, ui->autogain_button->widget, false, false);
	ui->gain_dial->value_cb = gain_changed;
	ui->gain_dial->value_handle = ui;
	ui->persistence_dial->value_cb = persistence_changed;
	ui->persistence_dial->value_handle = ui;
	ui->fft_select->value_cb = fft_changed;
	ui->fft_select->value_handle = ui;
	ui->bands_button->toggled = bands_toggled;
	ui->bands_button->toggled_handle = ui;
	ui->autogain_button->toggled = autogain_toggled;
	ui->autogain_button->toggled_handle = ui;
	update_threshold(ui);
	setup_analysis(ui, 512);
	ui->send_blank(ui->u.ui_on);
	*root = ui->root;
	return ui;
}

void cleanup(void* p)
{
	PhaseWheelUi* ui = (PhaseWheelUi*)p;
	ui->send_blank(ui->u.ui_off);
	for (cairo_surface_t* sf : {ui->grid_surface, ui->plot_surface, ui->legend_surface, ui->dial_face, ui->label_plus1,
	                            ui->label_minus1})
		if (sf)
			cairo_surface_destroy(sf);
	pango_font_description_free(ui->font_small);
	pango_font_description_free(ui->font_medium);
	nelkit_dial_destroy(ui->gain_dial);
	nelkit_dial_destroy(ui->persistence_dial);
	nelkit_select_destroy(ui->fft_select);
	nelkit_checkbutton_destroy(ui->bands_button);
	nelkit_checkbutton_destroy(ui->autogain_button);
	nelkit_label_destroy(ui->fft_label);
	nelkit_label_destroy(ui->persistence_label);
	for (nelkit_separator* s : ui->seps)
		nelkit_separator_destroy(s);
	for (nelkit_widget* w : {ui->display, ui->corr, ui->legend})
		nelkit_widget_destroy(w);
	for (nelkit_widget* w : {ui->top_row, ui->middle_row, ui->bottom_row, ui->root})
		nelkit_container_destroy(w);
	delete ui;
}

} // namespace

nelkit_widget* phasewheel_legend(void* p) { return ((PhaseWheelUi*)p)->legend; }
float phasewheel_threshold_db(const void* p) { return ((const PhaseWheelUi*)p)->threshold_db; }
float phasewheel_correlation_position(const void* p) { return ((const PhaseWheelUi*)p)->correlation_pos; }

const nelkit_unit phasewheel_unit = nelkit_unit_of(setup, port_event, cleanup, meter_ui_on<PhaseWheelUi>, meter_ui_off<PhaseWheelUi>);
