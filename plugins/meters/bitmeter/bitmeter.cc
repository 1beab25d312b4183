// Bit meter GUI: which bits of the float samples are in use (significand
// bits and sign), the magnitudes reached in powers of two, and counts of
// zero, NaN, infinite and denormal samples, as the DSP reports them.
#include "common/meter_uris.h"
#include "toolkit/nelkit.h"

#include <lv2/atom/util.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

struct BitMeterUi {
	LV2_Atom_Forge forge;
	MeterUrids u;
	LV2UI_Write_Function write = nullptr;
	LV2UI_Controller controller = nullptr;
	nelkit_widget *box = nullptr, *button_row = nullptr, *info_table = nullptr, *darea = nullptr;
	nelkit_checkbutton *freeze = nullptr, *integrate = nullptr;
	nelkit_pushbutton* reset = nullptr;
	nelkit_label* names[6] = {nullptr};
	nelkit_label* values[6] = {nullptr};
	PangoFontDescription *font_small = nullptr, *font_text = nullptr;
	bool updating = false;
	uint64_t sample_count = 0;
	int32_t data[584] = {0};
	int32_t shown_counts[3] = {-1, -1, -1};
	float min_level = -1, max_level = -1;
	int32_t zero_count = 0, positive_count = 0;
	float sample_rate = 48000;
	float c_fg[4] = {.9f, .9f, .9f, 1};
};

void send(BitMeterUi* ui, LV2_URID otype, int key)
{
	if (ui->updating || !ui->write)
		return;
	uint8_t buf[1024];
	const LV2_Atom* a = meter_forge_message(&ui->forge, buf, sizeof buf, ui->u, otype, key, 0);
	if (a)
		ui->write(ui->controller, 0, lv2_atom_total_size(a), ui->u.atom_eventTransfer, a);
}

void set_count(BitMeterUi* ui, int i, int32_t v)
{
	if (v == ui->shown_counts[i])
		return;
	const int32_t old = ui->shown_counts[i];
	nelkit_label* l = ui->values[i];
	if ((v == 0 && old >= 1) || (v >= 1 && old == 0)) {
		const float red[4] = {1, .2f, .2f, 1};
		memcpy(l->fg, v ? red : ui->c_fg, sizeof l->fg);
	}
	ui->shown_counts[i] = v;
	char t[32];
	snprintf(t, sizeof t, "%d", v);
	nelkit_label_update_text(l, t);
}

void set_level(BitMeterUi* ui, int i, float v)
{
	float& shown = i == 0 ? ui->min_level : ui->max_level;
	if (v == shown)
		return;
	shown = v;
	char t[32];
	if (v <= 0)
		snprintf(t, sizeof t, "N/A");
	else
		snprintf(t, sizeof t, "%.1f dBFS", 20 * std::log10((double)v));
	nelkit_label_update_text(ui->values[4 + i], t);
}

void draw_bar(cairo_t* cr, double x, double y, double w, double h, double d)
{
	cairo_set_source_rgb(cr, .15, .15, .15);
	cairo_rectangle(cr, x + 2, y, w - 3, h);
	cairo_fill(cr);
	const double fill = std::min(1.0, std::max(0.0, d)) * h;
	cairo_set_source_rgb(cr, .2 + .6 * d, .8 - .3 * d, .2);
	cairo_rectangle(cr, x + 2, y + h - fill, w - 3, fill);
	cairo_fill(cr);
}

bool darea_expose(nelkit_widget* w, cairo_t* cr, const nelkit_rect* area)
{
	BitMeterUi* ui = (BitMeterUi*)w->self;
	const double W = w->area.width, H = w->area.height;
	cairo_save(cr);
	cairo_rectangle(cr, area->x, area->y, area->width, area->height);
	cairo_clip(cr);
	cairo_set_source_rgb(cr, 0, 0, 0);
	cairo_paint(cr);
	const int N = (int)std::min<uint64_t>(ui->sample_count, 2147483647);
	const double l = 20, bw = (W - 40) / 24.0, bh = H - 90;
	nelkit_draw_text_aligned(cr, "Sign", ui->font_small, 8, ui->c_fg, l + bw / 2, bh + 14, 0);
	nelkit_draw_text_aligned(cr, "Significand bits (23 \u2026 1)", ui->font_small, 8, ui->c_fg, l + bw * 12.5, bh + 14, 0);
	const bool none = ui->zero_count == N;
	if (none)
		cairo_set_source_rgb(cr, .5, .5, .5);
	for (int c = 0; c < 24; ++c) {
		const double x = l + c * bw;
		if (none) {
			cairo_set_source_rgb(cr, .5, .5, .5);
			cairo_rectangle(cr, x + 2, 10, bw - 3, bh);
			cairo_fill(cr);
			continue;
		}
		const double d = c == 0 ? (double)ui->positive_count / N : ui->data[560 + (22 - (c - 1))] * (1.0 / N);
		draw_bar(cr, x, 10, bw, bh, d);
	}
	// Magnitudes reached, 2^-32 .. 2^7: one square per power of two.
	const double sq = (W - 40) / 40.0;
	for (int i = 0; i < 40; ++i) {
		const int32_t first = ui->data[118 + i], second = ui->data[398 + i];
		const double x = l + i * sq, y = H - 40;
		if (second > 0)
			cairo_set_source_rgb(cr, .9, .8, .1);
		else if (first > 0)
			cairo_set_source_rgb(cr, .3, .6, .2);
		else
			cairo_set_source_rgb(cr, .25, .25, .25);
		cairo_rectangle(cr, x + 1, y, sq - 2, sq - 2);
		cairo_fill(cr);
	}
	nelkit_draw_text_aligned(cr, "2^-32", ui->font_small, 9, ui->c_fg, l, H - 14, 0);
	nelkit_draw_text_aligned(cr, "0 dBFS", ui->font_small, 8, ui->c_fg, l + 32.5 * sq, H - 14, 0);
	nelkit_draw_text_aligned(cr, "2^7", ui->font_small, 7, ui->c_fg, l + 40 * sq, H - 14, 0);
	if (N == 0) {
		const float grey[4] = {.8f, .8f, .8f, 1};
		nelkit_draw_text_aligned(cr, "No data available.", ui->font_text, -2, grey, W / 2, H / 2 - 30, 0);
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
	w->area.width = width;
	w->area.height = height;
	nelkit_queue_draw(w);
}

void box_size_default(nelkit_widget*, int* w, int* h)
{
	*w = 480;
	*h = 396;
}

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
bool reset_clicked(nelkit_widget*, void* h)
{
	BitMeterUi* ui = (BitMeterUi*)h;
	send(ui, ui->u.metercfg, 3);
	return true;
}

void port_event(void* p, uint32_t, uint32_t size, uint32_t format, const void* buffer)
{
	BitMeterUi* ui = (BitMeterUi*)p;
	const MeterUrids& u = ui->u;
	if (format != u.atom_eventTransfer || !buffer || size < sizeof(LV2_Atom))
		return;
	const LV2_Atom* a = (const LV2_Atom*)buffer;
	if (a->type != u.atom_Blank && a->type != u.atom_Object) {
		fprintf(stderr, "UI: Unknown message type.\n");
		return;
	}
	const LV2_Atom_Object* obj = meter_object(buffer, size, u);
	if (!obj)
		return;
	const LV2_URID t = obj->body.otype;
	if (t == u.control) {
		int32_t key;
		float v;
		if (!meter_read_control(obj, u, &key, &v)) {
			fprintf(stderr, "ZOVoz2: Malformed ctrl message has no key or value.\n");
			return;
		}
		if (key == 12) {
			if (v > 0 && std::isfinite(v))
				ui->sample_rate = v;
			nelkit_queue_draw(ui->darea);
		}
	} else if (t == u.bim_stats) {
		const LV2_Atom *tm = nullptr, *zr = nullptr, *ps = nullptr, *mn = nullptr, *mx = nullptr, *nn = nullptr,
		               *inf = nullptr, *den = nullptr, *data = nullptr;
		lv2_atom_object_get(obj, u.ebu_integr_time, &tm, u.bim_zero, &zr, u.bim_pos, &ps, u.bim_min, &mn, u.bim_max, &mx,
		                    u.bim_nan, &nn, u.bim_inf, &inf, u.bim_den, &den, u.bim_data, &data, 0);
		int64_t count;
		int32_t zero, pos, nan, infc, denc;
		double dmin, dmax;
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
			const uint32_t n = (data->size - (uint32_t)sizeof(LV2_Atom_Vector_Body)) / vec->body.child_size;
			memcpy(ui->data, vec + 1, sizeof(int32_t) * std::min<uint32_t>(n, 584));
		}
		const uint64_t c = count < 0 ? 0 : (uint64_t)count;
		if (c != ui->sample_count) {
			ui->sample_count = c;
			char d[32];
			const double secs = c / (double)ui->sample_rate;
			snprintf(d, sizeof d, secs < 60 ? "%.1f s" : "%.0f s", secs);
			nelkit_label_update_text(ui->values[3], d);
		}
		nelkit_queue_draw(ui->darea);
	} else if (t == u.bim_information) {
		const LV2_Atom *ig = nullptr, *av = nullptr;
		lv2_atom_object_get(obj, u.ebu_integrating, &ig, u.bim_averaging, &av, 0);
		bool b;
		ui->updating = true;
		if (meter_get_bool(ig, u.atom_Bool, &b))
			nelkit_checkbutton_set_active(ui->freeze, !b);
		if (meter_get_bool(av, u.atom_Bool, &b))
			nelkit_checkbutton_set_active(ui->integrate, b);
		ui->updating = false;
	} else {
		fprintf(stderr, "UI: Unknown control message.\n");
	}
}

void* setup(nelkit_gui*, LV2UI_Write_Function write, LV2UI_Controller controller, nelkit_widget** root,
            const LV2_Feature* const* features, const char*)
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
	BitMeterUi* ui = new BitMeterUi;
	ui->write = write;
	ui->controller = controller;
	meter_map_urids(map, &ui->u);
	lv2_atom_forge_init(&ui->forge, const_cast<LV2_URID_Map*>(map));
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
	const int cells[6][2] = {{2, 0}, {2, 1}, {2, 2}, {0, 0}, {0, 1}, {0, 2}};
	for (int i = 0; i < 6; ++i) {
		const unsigned c = (unsigned)cells[i][0], r = (unsigned)cells[i][1];
		nelkit_table_attach(ui->info_table, ui->names[i]->widget, c, c + 1, r, r + 1, 3, 3);
		nelkit_table_attach(ui->info_table, ui->values[i]->widget, c + 1, c + 2, r, r + 1, 3, 3);
	}
	ui->darea = nelkit_widget_new(ui, "bitmeter (m0)");
	ui->darea->expose = darea_expose;
	ui->darea->size_request = darea_size_request;
	ui->darea->size_allocate = darea_size_allocate;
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
	set_level(ui, 0, 0);
	set_level(ui, 1, 0);
	for (int i = 0; i < 3; ++i)
		set_count(ui, i, 0);
	nelkit_label_update_text(ui->values[3], "0.0 s");
	send(ui, ui->u.meteron, 0);
	*root = ui->box;
	return ui;
}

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
void hide(void* p)
{
	BitMeterUi* ui = (BitMeterUi*)p;
	send(ui, ui->u.meteroff, 0);
}

} // namespace

extern const nelkit_unit bitmeter_unit;
const nelkit_unit bitmeter_unit = [] {
	nelkit_unit u;
	u.build = setup;
	u.port_event = port_event;
	u.cleanup = cleanup;
	u.show = show;
	u.hide = hide;
	return u;
}();
