// Tuner GUI: ports, controls and layout, the tuner display and the
// spectrum plot with its threshold overlay.
#include "tuner/tuner.h"
#include "common/meter_uris.h"

#include <lv2/atom/util.h>

#include <cmath>
#include <cstdio>
#include <cstring>

float tuner_mode_word(int mode_item, float freq, int octave, int note)
{
	if (mode_item == 1)
		return freq;
	if (mode_item == 2) {
		const int midi = (octave + 1) * 12 + note;
		return std::max(-128.f, (float)(-1 - midi));
	}
	return 0;
}

float tuner_meter_deflect(float db)
{
	// Piecewise linear, meeting -70 (5), -60 (12.5), -50 (22.5), -40 (35),
	// -30 (50), -20 (67.5) and 0 (110).
	struct P {
		float db, d;
	};
	static const P pts[] = {{-90, 0}, {-70, 5}, {-60, 12.5f}, {-50, 22.5f}, {-40, 35}, {-30, 50}, {-20, 67.5f}, {0, 110}};
	if (!(db > -90))
		return 0;
	if (db >= 0)
		return 110;
	for (int i = 1; i < 8; ++i)
		if (db <= pts[i].db)
			return pts[i - 1].d + (db - pts[i - 1].db) * (pts[i].d - pts[i - 1].d) / (pts[i].db - pts[i - 1].db);
	return 110;
}

namespace {

const char* const kNotes[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

struct TunerUi {
	LV2UI_Write_Function write = nullptr;
	LV2UI_Controller controller = nullptr;
	LV2_Atom_Forge forge;
	MeterUrids u;
	nelkit_widget *root = nullptr, *table = nullptr, *display = nullptr, *tab_box = nullptr;
	nelkit_xydraw* spectrum = nullptr;
	nelkit_radiobutton *tab_tuning = nullptr, *tab_debug = nullptr;
	nelkit_separator *sep_tabs = nullptr, *sep_mode = nullptr, *sep_freq = nullptr;
	nelkit_label *lbl_tuning = nullptr, *lbl_octave = nullptr, *lbl_note = nullptr, *lbl_freq = nullptr;
	nelkit_spin *spn_tuning = nullptr, *spn_octave = nullptr, *spn_freq = nullptr;
	nelkit_select *sel_note = nullptr, *sel_mode = nullptr;
	nelkit_label* lbl_debug[7] = {nullptr};
	nelkit_spin* spn_debug[7] = {nullptr};
	PangoFontDescription *font_value = nullptr, *font_title = nullptr, *font_note = nullptr, *font_small = nullptr;
	cairo_surface_t *bg_display = nullptr, *bg_spectrum = nullptr;
	cairo_pattern_t* level_gradient = nullptr;
	float p_level = -100, p_freq = 0, p_octave = 0, p_note = 0, p_cent = 0, p_accuracy = 0;
	float level_smoothed = -90, accuracy_smoothed = 0, cent_smoothed = 0;
	float strobe_counter = 0, strobe_last = 0, strobe_phase = 0;
	bool suppress_writes = false;
	bool has_spectrum = false;
	const char* version_text = "v0.6.10";
};

const float kGrey60[4] = {.6f, .6f, .6f, 1};
const float kWhite[4] = {1, 1, 1, 1};

void write_port(TunerUi* ui, uint32_t port, float v)
{
	if (!ui->suppress_writes && ui->write)
		ui->write(ui->controller, port, sizeof(float), 0, &v);
}

void send(TunerUi* ui, LV2_URID otype)
{
	if (!ui->has_spectrum || !ui->write)
		return;
	uint8_t buf[64];
	const LV2_Atom* a = meter_forge_blank(&ui->forge, buf, sizeof buf, otype);
	if (a)
		ui->write(ui->controller, 0, lv2_atom_total_size(a), ui->u.atom_eventTransfer, a);
}

void render_display_background(TunerUi* ui)
{
	if (ui->bg_display)
		cairo_surface_destroy(ui->bg_display);
	ui->bg_display = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 300);
	cairo_t* cr = cairo_create(ui->bg_display);
	cairo_set_source_rgb(cr, .24, .24, .24);
	cairo_paint(cr);
	nelkit_rounded_rectangle(cr, 4, 4, 392, 292, 12);
	cairo_pattern_t* tube = cairo_pattern_create_linear(0, 0, 0, 300);
	cairo_pattern_add_color_stop_rgb(tube, 0, .08, .08, .1);
	cairo_pattern_add_color_stop_rgb(tube, 1, .02, .02, .03);
	cairo_set_source(cr, tube);
	cairo_fill(cr);
	cairo_pattern_destroy(tube);
	// Cent scale from -50 to +50.
	cairo_set_line_width(cr, 1);
	for (int c = -50; c <= 50; c += 5) {
		const double x = 200 + c * 3.6;
		const double len = c % 25 == 0 ? 10 : c % 10 == 0 ? 7 : 4;
		cairo_set_source_rgba(cr, .6, .6, .6, c == 0 ? 1 : .7);
		cairo_move_to(cr, x + .5, 150);
		cairo_line_to(cr, x + .5, 150 + len);
		cairo_stroke(cr);
		if (c % 25 == 0) {
			char t[8];
			snprintf(t, sizeof t, "%+d", c);
			nelkit_draw_text_aligned(cr, c ? t : "0", ui->font_small, 8, kGrey60, x, 163, 0);
		}
	}
	nelkit_draw_text_aligned(cr, "cent", ui->font_small, 9, kGrey60, 22, 134, 0);
	nelkit_rounded_rectangle(cr, 18, 183, 364, 24, 4);
	cairo_set_source_rgb(cr, .3, .3, .3);
	cairo_fill(cr);
	nelkit_draw_text_aligned(cr, "S T R O B E", ui->font_title, 2, kGrey60, 200, 195, 0);
	nelkit_rounded_rectangle(cr, 18, 218, 364, 14, 4);
	cairo_set_source_rgb(cr, .3, .3, .3);
	cairo_fill(cr);
	nelkit_draw_text_aligned(cr, "signal level", ui->font_small, 2, kGrey60, 200, 225, 0);
	nelkit_rounded_rectangle(cr, 18, 238, 364, 14, 4);
	cairo_set_source_rgb(cr, .3, .3, .3);
	cairo_fill(cr);
	nelkit_draw_text_aligned(cr, "accuracy", ui->font_small, 2, kGrey60, 200, 245, 0);
	nelkit_draw_text_aligned(cr, ui->version_text, ui->font_small, 4, kGrey60, 390, 292, 0);
	cairo_destroy(cr);
	if (ui->level_gradient)
		cairo_pattern_destroy(ui->level_gradient);
	ui->level_gradient = cairo_pattern_create_linear(0, 0, 360, 0);
	const float stops[][5] = {{0, 0, 0, 0, 0}, {.045454543f, 0, 0, .5f, .6f}, {.15909091f, .1f, .2f, .8f, .6f},
	                          {.26136363f, 0, .7f, .1f, .6f}, {.65f, 0, .8f, 0, .6f}, {.86818177f, .4f, .8f, 0, .6f},
	                          {.92272723f, .8f, .8f, 0, .6f}, {.9590909f, .8f, .4f, 0, .6f}, {1, .8f, 0, 0, .6f}};
	for (auto& s : stops)
		cairo_pattern_add_color_stop_rgba(ui->level_gradient, s[0], s[1], s[2], s[3], s[4]);
}

bool display_expose(nelkit_widget* w, cairo_t* cr, const nelkit_rect* area)
{
	TunerUi* ui = (TunerUi*)w->self;
	cairo_save(cr);
	cairo_rectangle(cr, area->x, area->y, area->width, area->height);
	cairo_clip(cr);
	cairo_set_source_surface(cr, ui->bg_display, 0, 0);
	cairo_paint(cr);
	char t[64];
	const int note = (int)std::min(11.f, std::max(0.f, ui->p_note));
	snprintf(t, sizeof t, "%s%d", kNotes[note], (int)ui->p_octave);
	nelkit_draw_text_aligned(cr, t, ui->font_note, 2, kWhite, 200, 60, 0);
	if (std::fabs(ui->cent_smoothed) < 100) {
		snprintf(t, sizeof t, "%+.1f cent", (double)ui->cent_smoothed);
		nelkit_draw_text_aligned(cr, t, ui->font_value, 2, kWhite, 200, 118, 0);
	}
	// Expected frequency of the note at the tuning, and the measured one.
	const double tuning = ui->spn_tuning->dial->cur;
	const double expect = tuning * std::pow(2.0, ((ui->p_octave + 1) * 12 + note - 69) / 12.0);
	snprintf(t, sizeof t, "%.2f Hz", expect);
	nelkit_draw_text_aligned(cr, t, ui->font_small, 3, kGrey60, 20, 20, 0);
	if (ui->p_freq > 0) {
		snprintf(t, sizeof t, "%.2f Hz", (double)ui->p_freq);
		nelkit_draw_text_aligned(cr, t, ui->font_value, 7, kWhite, 385, 20, 0);
		const double c = std::min(50.f, std::max(-50.f, ui->cent_smoothed));
		const double x = 200 + c * 3.6;
		const bool good = std::fabs(c) < 2;
		cairo_set_source_rgba(cr, good ? .2 : .9, good ? .9 : .6, .2, .9);
		cairo_rectangle(cr, std::min(200.0, x), 140, std::fabs(x - 200) + 2, 8);
		cairo_fill(cr);
	} else {
		nelkit_draw_text_aligned(cr, " -- no signal -- ", ui->font_value, 7, kGrey60, 385, 20, 0);
	}
	const int lp = (int)std::nearbyint(tuner_meter_deflect(ui->level_smoothed) * 0.0090909f * 360.0);
	if (lp >= 5) {
		const double wlen = std::min(360.0, std::nearbyint(tuner_meter_deflect(ui->level_smoothed + 6) * 0.0090909f * 360.0));
		nelkit_rounded_rectangle(cr, 20, 220, wlen, 10, 3);
		cairo_set_source(cr, ui->level_gradient);
		cairo_fill(cr);
	}
	if (ui->p_freq != 0) {
		const double a = std::min(100.f, std::max(0.f, ui->accuracy_smoothed));
		cairo_set_source_rgba(cr, .2, .9 * a / 100, .9 * (1 - a / 100), .8);
		cairo_rectangle(cr, 20, 240, 3.6 * a, 10);
		cairo_fill(cr);
	}
	double r = .5, g = .5, b = .5;
	if (ui->strobe_counter != ui->strobe_last) {
		if (ui->strobe_counter > ui->strobe_last) {
			ui->strobe_phase += (ui->strobe_counter - ui->strobe_last) * 4 * ui->p_cent;
			r = g = .8;
			b = 0;
		}
		ui->strobe_last = ui->strobe_counter;
	}
	cairo_save(cr);
	cairo_rectangle(cr, 20, 185, 360, 20);
	cairo_clip(cr);
	cairo_set_source_rgba(cr, r, g, b, .8);
	const double d8 = 8, d16 = 16;
	cairo_set_dash(cr, &d8, 1, -2 * ui->strobe_phase);
	cairo_set_line_width(cr, 8);
	cairo_move_to(cr, 20, 195);
	cairo_line_to(cr, 380, 195);
	cairo_stroke(cr);
	cairo_set_dash(cr, &d16, 1, -ui->strobe_phase);
	cairo_set_line_width(cr, 16);
	cairo_move_to(cr, 20, 195);
	cairo_line_to(cr, 380, 195);
	cairo_stroke(cr);
	cairo_restore(cr);
	cairo_restore(cr);
	return true;
}

void display_size_request(nelkit_widget*, int* w, int* h)
{
	*w = 400;
	*h = 300;
}

double level_y(double db) { return 10 - db * 3.0434782608695654; }

void render_spectrum_background(TunerUi* ui)
{
	nelkit_xydraw_set_surface(ui->spectrum, nullptr, 1.0f);
	if (ui->bg_spectrum)
		cairo_surface_destroy(ui->bg_spectrum);
	ui->bg_spectrum = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 400);
	cairo_t* cr = cairo_create(ui->bg_spectrum);
	cairo_set_source_rgb(cr, 0, 0, 0);
	cairo_paint(cr);
	cairo_set_line_width(cr, 1);
	const double dash[2] = {3, 1.5};
	cairo_set_dash(cr, dash, 2, 0);
	char t[16];
	for (int d = 6; d <= 90; d += 6) {
		const float y0 = (float)level_y(-d);
		const double y = std::nearbyint(y0) + .5;
		cairo_set_source_rgba(cr, .3, .3, .3, 1);
		cairo_move_to(cr, 10, y);
		cairo_line_to(cr, 390, y);
		cairo_stroke(cr);
		snprintf(t, sizeof t, "%+0.0fdB", (double)-d);
		nelkit_draw_text_aligned(cr, t, ui->font_small, 1, kGrey60, 385, y0, 0);
	}
	for (int f = 100; f < 1500; f += 100) {
		const double x = std::nearbyint(10 + 380 * f / 1500.0) + .5;
		cairo_set_source_rgba(cr, .3, .3, .3, 1);
		cairo_move_to(cr, x, 10);
		cairo_line_to(cr, x, 290);
		cairo_stroke(cr);
		if (f % 500 == 0) {
			snprintf(t, sizeof t, "%dHz", f);
			nelkit_draw_text_aligned(cr, t, ui->font_small, 8, kGrey60, x, 291, 0);
		}
	}
	cairo_destroy(cr);
	nelkit_xydraw_set_surface(ui->spectrum, ui->bg_spectrum, 1.0f);
}

void spectrum_overlay(cairo_t* cr, void* h)
{
	TunerUi* ui = (TunerUi*)h;
	const float thr_abs = ui->spn_debug[0]->dial->cur, thr_rms = ui->spn_debug[1]->dial->cur;
	cairo_set_line_width(cr, 1);
	cairo_set_source_rgba(cr, .8, .2, .2, .6);
	cairo_move_to(cr, 10, level_y(thr_abs));
	cairo_line_to(cr, 390, level_y(thr_abs));
	cairo_stroke(cr);
	cairo_set_source_rgba(cr, .2, .6, .9, .25);
	const double ytop = level_y(ui->level_smoothed), ythr = level_y(ui->level_smoothed + thr_rms);
	cairo_rectangle(cr, 10, std::min(ytop, ythr), 380, std::fabs(ythr - ytop));
	cairo_fill(cr);
	if (ui->p_freq > 0 && ui->p_freq < 1500) {
		cairo_set_source_rgba(cr, .9, .9, .2, .7);
		for (int k = 1; k <= 4 && ui->p_freq * k < 1500; ++k) {
			const double x = 10 + 380 * ui->p_freq * k / 1500.0;
			cairo_move_to(cr, x, 10);
			cairo_line_to(cr, x, 290);
			cairo_stroke(cr);
		}
	}
}

bool on_mode_changed(nelkit_widget*, void* h)
{
	TunerUi* ui = (TunerUi*)h;
	const int mode = ui->sel_mode->active;
	nelkit_select* ns = ui->sel_note;
	const bool note = mode == 2, freq = mode == 1;
	if (ns->sensitive != note) {
		ns->sensitive = note;
		nelkit_queue_draw(ns->widget);
	}
	nelkit_spin_set_sensitive(ui->spn_octave, note);
	nelkit_spin_set_sensitive(ui->spn_freq, freq);
	write_port(ui, 4, tuner_mode_word(mode, ui->spn_freq->dial->cur, (int)ui->spn_octave->dial->cur, ns->active));
	return true;
}

bool on_tuning_changed(nelkit_widget*, void* h)
{
	TunerUi* ui = (TunerUi*)h;
	write_port(ui, 5, ui->spn_tuning->dial->cur);
	nelkit_queue_draw(ui->display);
	return true;
}

bool on_debug_changed(nelkit_widget* w, void* h)
{
	TunerUi* ui = (TunerUi*)h;
	for (int i = 0; i < 7; ++i)
		if (ui->spn_debug[i]->dial->widget == w)
			write_port(ui, 13 + (uint32_t)i, ui->spn_debug[i]->dial->cur);
	nelkit_queue_draw(ui->spectrum->widget);
	return true;
}

bool on_tab_changed(nelkit_widget*, void* h)
{
	TunerUi* ui = (TunerUi*)h;
	const bool debug = ui->tab_debug->cbtn->active;
	for (int i = 0; i < 7; ++i) {
		nelkit_widget_show(ui->lbl_debug[i]->widget, debug);
		nelkit_widget_show(ui->spn_debug[i]->hbox, debug);
	}
	for (nelkit_widget* wd : {ui->lbl_tuning->widget, ui->spn_tuning->hbox, ui->sep_mode->widget, ui->sel_mode->widget,
	                          ui->lbl_note->widget, ui->sel_note->widget, ui->lbl_octave->widget, ui->spn_octave->hbox,
	                          ui->sep_freq->widget, ui->lbl_freq->widget, ui->spn_freq->hbox})
		nelkit_widget_show(wd, !debug);
	return true;
}

void port_event(void* p, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
	TunerUi* ui = (TunerUi*)p;
	if (!buffer)
		return;
	if (format == ui->u.atom_eventTransfer) {
		const LV2_Atom_Object* obj = meter_object(buffer, size, ui->u);
		if (!obj || obj->body.otype != ui->u.tuner_spectrum)
			return;
		const LV2_Atom *ax = nullptr, *ay = nullptr;
		lv2_atom_object_get(obj, ui->u.tuner_data_x, &ax, ui->u.tuner_data_y, &ay, 0);
		uint32_t nx = 0, ny = 0;
		const float* x = meter_get_float_vector(ax, ui->u, &nx);
		const float* y = meter_get_float_vector(ay, ui->u, &ny);
		if (!x || !y)
			return;
		// Only as many points as both vectors hold.
		nelkit_xydraw_set_points(ui->spectrum, std::min(nx, ny), x, y);
		return;
	}
	if (format != 0 || size < sizeof(float) || port < 4 || port > 19)
		return;
	const float v = *(const float*)buffer;
	if (std::isnan(v))
		return;
	switch (port) {
	case 4:
		ui->suppress_writes = true;
		if (v > 0 && v <= 10000) {
			nelkit_select_set_item(ui->sel_mode, 1);
			nelkit_dial_set_value(ui->spn_freq->dial, v);
		} else if (v >= -128 && v <= -1) {
			nelkit_select_set_item(ui->sel_mode, 2);
			const int n = (int)std::trunc(-1 - v);
			nelkit_dial_set_value(ui->spn_octave->dial, (float)(n / 12 - 1));
			nelkit_select_set_item(ui->sel_note, n % 12);
		} else {
			nelkit_select_set_item(ui->sel_mode, 0);
		}
		ui->suppress_writes = false;
		break;
	case 5:
		ui->suppress_writes = true;
		nelkit_dial_set_value(ui->spn_tuning->dial, v);
		ui->suppress_writes = false;
		break;
	case 6:
		ui->p_level = v;
		ui->level_smoothed = v < -90 ? -90.f : (float)(ui->level_smoothed + 0.3 * (v - ui->level_smoothed) + 1e-12);
		if (v > -100 && ui->strobe_counter == 0)
			nelkit_queue_draw(ui->display);
		break;
	case 7:
		ui->p_freq = v;
		if (!(v > 0))
			ui->cent_smoothed = 0;
		break;
	case 8: ui->p_octave = v; break;
	case 9: ui->p_note = std::min(11.f, std::max(0.f, v)); break;
	case 10:
		ui->p_cent = v;
		if (std::isfinite(v))
			ui->cent_smoothed = (float)(ui->cent_smoothed + 0.4 * (v - ui->cent_smoothed) + 1e-12);
		break;
	case 11:
		ui->p_accuracy = v;
		ui->accuracy_smoothed = v == 0 ? 0.f : (float)(ui->accuracy_smoothed + 0.03 * (v - ui->accuracy_smoothed) + 1e-12);
		break;
	case 12:
		ui->strobe_counter = v;
		nelkit_queue_draw(ui->display);
		break;
	default:
		ui->suppress_writes = true;
		nelkit_dial_set_value(ui->spn_debug[port - 13]->dial, v);
		ui->suppress_writes = false;
		break;
	}
}

nelkit_spin* spin(float mn, float mx, float st, float dfl)
{
	nelkit_spin* s = nelkit_spin_new(mn, mx, st);
	nelkit_dial_set_default(s->dial, dfl);
	nelkit_dial_set_value(s->dial, dfl);
	return s;
}

void* setup(nelkit_gui*, LV2UI_Write_Function write, LV2UI_Controller controller, nelkit_widget** root,
            const LV2_Feature* const* features, const char* plugin_uri)
{
	*root = nullptr;
	bool two;
	if (plugin_uri && !strcmp(plugin_uri, TUNER_URI "one"))
		two = false;
	else if (plugin_uri && !strcmp(plugin_uri, TUNER_URI "two"))
		two = true;
	else
		return nullptr;
	const LV2_URID_Map* map = nullptr;
	for (int i = 0; features && features[i]; ++i)
		if (!strcmp(features[i]->URI, LV2_URID__map))
			map = (const LV2_URID_Map*)features[i]->data;
	if (!map) {
		fprintf(stderr, "Brelo.lv2 UI: Host does not support urid:map\n");
		return nullptr;
	}
	TunerUi* ui = new TunerUi;
	ui->has_spectrum = two;
	ui->write = write;
	ui->controller = controller;
	meter_map_urids(map, &ui->u);
	lv2_atom_forge_init(&ui->forge, const_cast<LV2_URID_Map*>(map));
	ui->font_value = pango_font_description_from_string("Mono 18px");
	ui->font_title = pango_font_description_from_string("Sans 14px");
	ui->font_note = pango_font_description_from_string("Mono 56px");
	ui->font_small = pango_font_description_from_string("Mono 11px");
	ui->root = nelkit_hbox_new(false, 2);
	ui->display = nelkit_widget_new(ui, "tuner (m0)");
	ui->display->expose = display_expose;
	ui->display->size_request = display_size_request;
	ui->display->xalign = ui->display->yalign = 0;
	ui->spectrum = nelkit_xydraw_new();
	ui->spectrum->line_width = 1.5f;
	const float red[4] = {1, 0, .2f, 1};
	memcpy(ui->spectrum->colour, red, sizeof red);
	ui->spectrum->x_scale = 1 / 1500.f;
	ui->spectrum->y_scale = 1 / 92.f;
	ui->spectrum->y_offset = 1;
	ui->spectrum->area_x = 10;
	ui->spectrum->area_w = 380;
	ui->spectrum->area_y = 10;
	ui->spectrum->area_h = 279.5f;
	ui->spectrum->draw_cb = spectrum_overlay;
	ui->spectrum->draw_handle = ui;
	ui->table = nelkit_table_new(3, 2);
	ui->tab_box = nelkit_hbox_new(false, 2);
	ui->tab_tuning = nelkit_radiobutton_new("Tuning", nullptr);
	ui->tab_debug = nelkit_radiobutton_new("Debug", ui->tab_tuning->group);
	ui->sep_tabs = nelkit_separator_new(true);
	ui->sep_mode = nelkit_separator_new(true);
	ui->sep_freq = nelkit_separator_new(true);
	ui->sep_tabs->line_width = ui->sep_mode->line_width = 0;
	ui->spn_tuning = spin(220, 880, .5f, 440);
	ui->spn_octave = spin(-1, 9, 1, 4);
	ui->spn_freq = spin(20, 1000, .5f, 440);
	const float dbg[7][3] = {{-100, 0, -75}, {-50, 0, -45}, {-50, 10, -40}, {0, 40, 20}, {0, 60, 5}, {-100, 0, -30}, {-100, 0, -15}};
	const char* dbg_names[7] = {"Threshold (abs)", "Threshold (rms)", "Fund. (rms)", "1st over (fund)", "1st cut  (fund)",
	                            "Filt 1st (fund)", "Filt Nth (n-1)"};
	for (int i = 0; i < 7; ++i) {
		ui->spn_debug[i] = spin(dbg[i][0], dbg[i][1], .5f, dbg[i][2]);
		ui->lbl_debug[i] = nelkit_label_new(dbg_names[i]);
		ui->lbl_debug[i]->widget->xalign = 0;
	}
	ui->sel_mode = nelkit_select_new();
	nelkit_select_add_item(ui->sel_mode, 0, "Auto");
	nelkit_select_add_item(ui->sel_mode, 1, "Freq");
	nelkit_select_add_item(ui->sel_mode, 2, "Note");
	ui->sel_note = nelkit_select_new();
	for (int i = 0; i < 12; ++i)
		nelkit_select_add_item(ui->sel_note, (float)i, kNotes[i]);
	ui->sel_note->default_item = 9;
	nelkit_select_set_item(ui->sel_note, 9);
	ui->lbl_tuning = nelkit_label_new("Tuning");
	ui->lbl_octave = nelkit_label_new("Octave");
	ui->lbl_note = nelkit_label_new("Note");
	ui->lbl_freq = nelkit_label_new("Freq");
	ui->sel_note->sensitive = false;
	nelkit_spin_set_sensitive(ui->spn_octave, false);
	nelkit_spin_set_sensitive(ui->spn_freq, false);
	ui->spn_octave->hbox->xalign = 0;
	nelkit_spin_set_label_width(ui->spn_octave, 20);
	ui->spn_tuning->hbox->xalign = 1;
	nelkit_spin_set_label_width(ui->spn_tuning, 0);
	ui->spn_freq->hbox->xalign = 0;
	nelkit_spin_set_label_width(ui->spn_freq, 0);
	for (nelkit_widget* w : {ui->sel_note->widget, ui->lbl_octave->widget, ui->lbl_note->widget, ui->lbl_freq->widget})
		w->xalign = 0;
	nelkit_box_pack(ui->tab_box, ui->tab_tuning->cbtn->widget, false, false);
	nelkit_box_pack(ui->tab_box, ui->tab_debug->cbtn->widget, false, false);
	auto at = [&](nelkit_widget* w, unsigned l, unsigned r, unsigned t, int xo, int yo) {
		nelkit_table_attach_padded(ui->table, w, l, r, t, t + 1, xo, yo, 2);
	};
	const unsigned r0 = two ? 9 : 0;
	if (two) {
		at(ui->tab_box, 0, 2, 0, 3, 0);
		at(ui->sep_tabs->widget, 0, 2, 1, 0, 3);
		for (unsigned i = 0; i < 7; ++i) {
			at(ui->lbl_debug[i]->widget, 0, 1, 2 + i, 3, 0);
			at(ui->spn_debug[i]->hbox, 1, 2, 2 + i, 3, 0);
		}
	}
	at(ui->lbl_tuning->widget, 0, 1, r0, 0, 0);
	at(ui->spn_tuning->hbox, 1, 2, r0, 0, 0);
	at(ui->sep_mode->widget, 0, 2, r0 + 1, 0, 3);
	at(ui->sel_mode->widget, 0, 2, r0 + 2, 3, 0);
	at(ui->lbl_note->widget, 0, 1, r0 + 3, 0, 0);
	at(ui->sel_note->widget, 1, 2, r0 + 3, 3, 0);
	at(ui->lbl_octave->widget, 0, 1, r0 + 4, 0, 0);
	at(ui->spn_octave->hbox, 1, 2, r0 + 4, 0, 0);
	at(ui->sep_freq->widget, 1, 2, r0 + 5, 3, 0);
	at(ui->lbl_freq->widget, 0, 1, r0 + 6, 0, 0);
	at(ui->spn_freq->hbox, 1, 2, r0 + 6, 0, 0);
	nelkit_box_pack(ui->root, ui->display, false, false);
	if (two)
		nelkit_box_pack(ui->root, ui->spectrum->widget, false, false);
	nelkit_box_pack(ui->root, ui->table, false, false);
	ui->tab_tuning->cb = on_tab_changed;
	ui->tab_tuning->handle = ui;
	ui->tab_debug->cb = on_tab_changed;
	ui->tab_debug->handle = ui;
	ui->sel_mode->value_cb = on_mode_changed;
	ui->sel_mode->value_handle = ui;
	ui->sel_note->value_cb = on_mode_changed;
	ui->sel_note->value_handle = ui;
	ui->spn_octave->value_cb = on_mode_changed;
	ui->spn_octave->value_handle = ui;
	ui->spn_freq->value_cb = on_mode_changed;
	ui->spn_freq->value_handle = ui;
	ui->spn_tuning->value_cb = on_tuning_changed;
	ui->spn_tuning->value_handle = ui;
	if (two) {
		for (nelkit_spin* s : ui->spn_debug) {
			s->value_cb = on_debug_changed;
			s->value_handle = ui;
		}
		nelkit_radiobutton_activate(ui->tab_tuning);
		on_tab_changed(nullptr, ui);
	}
	render_display_background(ui);
	render_spectrum_background(ui);
	send(ui, ui->u.tuner_ui_on);
	*root = ui->root;
	return ui;
}

void cleanup(void* p)
{
	TunerUi* ui = (TunerUi*)p;
	// The host's write function is still valid here: tell the DSP first.
	send(ui, ui->u.tuner_ui_off);
	nelkit_xydraw_set_surface(ui->spectrum, nullptr, 1.f);
	for (cairo_surface_t* s : {ui->bg_display, ui->bg_spectrum})
		if (s)
			cairo_surface_destroy(s);
	if (ui->level_gradient)
		cairo_pattern_destroy(ui->level_gradient);
	for (PangoFontDescription* f : {ui->font_value, ui->font_title, ui->font_note, ui->font_small})
		pango_font_description_free(f);
	for (int i = 0; i < 7; ++i) {
		nelkit_spin_destroy(ui->spn_debug[i]);
		nelkit_label_destroy(ui->lbl_debug[i]);
	}
	for (nelkit_spin* s : {ui->spn_tuning, ui->spn_octave, ui->spn_freq})
		nelkit_spin_destroy(s);
	for (nelkit_label* l : {ui->lbl_tuning, ui->lbl_octave, ui->lbl_note, ui->lbl_freq})
		nelkit_label_destroy(l);
	nelkit_select_destroy(ui->sel_mode);
	nelkit_select_destroy(ui->sel_note);
	nelkit_radiobutton_destroy(ui->tab_debug);
	nelkit_radiobutton_destroy(ui->tab_tuning);
	for (nelkit_separator* s : {ui->sep_tabs, ui->sep_mode, ui->sep_freq})
		nelkit_separator_destroy(s);
	nelkit_xydraw_destroy(ui->spectrum);
	nelkit_widget_destroy(ui->display);
	nelkit_container_destroy(ui->tab_box);
	nelkit_container_destroy(ui->table);
	nelkit_container_destroy(ui->root);
	delete ui;
}

} // namespace

const nelkit_unit tuner_unit = [] {
	nelkit_unit u;
	u.build = setup;
	u.port_event = port_event;
	u.cleanup = cleanup;
	u.resizable = true;
	u.fit_canvas = true;
	u.title = TUNER_URI;
	return u;
}();
