// Signal distribution histogram GUI: mirrors the DSP's histogram and
// statistics, sends collect / reset / transport / scale commands.
#include "sdh/sdh.h"
#include "common/meter_uris.h"
#include "toolkit/nelkit.h"

#include <lv2/atom/util.h>

#include <cmath>
#include <cstdio>
#include <cstring>

float sdh_bin_value(int32_t k) { return std::fma((float)k, 0.006666667f, -1.2f); }

float sdh_signed_log(float v)
{
	if (!(v == v) || v == 0)
		return 0;
	const float a = std::fabs(v);
	if (a < 0.00316f)
		return 0;
	const double l = (double)std::log10(a) + 2.5;
	const float r = (float)(0.1599999964237213 * l * l);
	return v > 0 ? r : -r;
}

void sdh_format_count(char* out, size_t n, int32_t c)
{
	const float f = (float)c;
	if (c >= 1000000000)
		snprintf(out, n, "%.0fM", (double)(f * 0.000001f));
	else if (c >= 100000000)
		snprintf(out, n, "%.1fM", (double)(f * 0.000001f));
	else if (c >= 10000000)
		snprintf(out, n, "%.2fM", (double)(f * 0.000001f));
	else if (c >= 100000)
		snprintf(out, n, "%.0fK", (double)(f * 0.001f));
	else if (c >= 10000)
		snprintf(out, n, "%.1fK", (double)(f * 0.001f));
	else
		snprintf(out, n, "%d", c);
}

void sdh_format_duration(char* out, size_t n, float T)
{
	if (T < 60) {
		snprintf(out, n, "%.1f\"", (double)T);
		return;
	}
	const int m = (int)(T * 0.016666668f);
	const int s = (int)std::floor(T) % 60;
	if (T < 600)
		snprintf(out, n, "%d'%02d\"%d", m, s, (int)((T - (float)(s + 60 * m)) * 10));
	else if (T < 3600)
		snprintf(out, n, "%d'%02d\"", m, s);
	else
		snprintf(out, n, "%dh%02d'", (int)(T * 0.00027777778f), (int)std::floor(T * 0.016666668f) % 60);
}

namespace {

struct SdhUi {
	LV2_Atom_Forge forge;
	MeterUrids u;
	LV2UI_Write_Function write = nullptr;
	LV2UI_Controller controller = nullptr;
	nelkit_widget *box = nullptr, *darea = nullptr, *table = nullptr;
	nelkit_checkbutton *collect = nullptr, *transport = nullptr, *reset_on_start = nullptr, *ylog = nullptr, *xlog = nullptr;
	nelkit_pushbutton* reset = nullptr;
	PangoFontDescription *font_mono = nullptr, *font_sans = nullptr;
	bool updating = false;
	uint64_t sample_count = 0;
	int32_t bins[751] = {0};
	int32_t hist_max = 0, hist_peak = -1;
	double hist_avg = 0, hist_var = 0;
	float sample_rate = 48000;
	float c_fg[4] = {.9f, .9f, .9f, 1};
};

void send(SdhUi* ui, LV2_URID otype, int key, float value)
{
	if (ui->updating || !ui->write)
		return;
	uint8_t buf[1024];
	const LV2_Atom* a = meter_forge_message(&ui->forge, buf, sizeof buf, ui->u, otype, key, value);
	if (a)
		ui->write(ui->controller, 0, lv2_atom_total_size(a), ui->u.atom_eventTransfer, a);
}

void update_collect_sensitivity(SdhUi* ui)
{
	nelkit_checkbutton_set_sensitive(ui->collect, !ui->transport->active && ui->sample_count < 2147483647ull);
}

bool sdh_expose(nelkit_widget* w, cairo_t* cr, const nelkit_rect* area)
{
	SdhUi* ui = (SdhUi*)w->self;
	const double W = w->area.width, H = w->area.height;
	const double x0 = 40, x1 = W - 10, y0 = 20, y1 = H - 70;
	cairo_save(cr);
	cairo_rectangle(cr, area->x, area->y, area->width, area->height);
	cairo_clip(cr);
	cairo_set_source_rgb(cr, 0, 0, 0);
	cairo_paint(cr);
	const bool xl = ui->xlog->active, yl = ui->ylog->active;
	auto xpos = [&](float v) { return x0 + (x1 - x0) * (150 * (xl ? sdh_signed_log(v) : v) + 180) / 360; };
	auto f = [&](int c) { return yl ? std::log(std::fma(0.4f, (float)c, 1.f)) : (float)c; };
	cairo_set_line_width(cr, 1);
	cairo_set_source_rgba(cr, .4, .4, .4, .7);
	for (float v : {-1.f, -.5f, 0.f, .5f, 1.f}) {
		cairo_move_to(cr, xpos(v) + .5, y0);
		cairo_line_to(cr, xpos(v) + .5, y1);
	}
	cairo_stroke(cr);
	char t[128];
	for (float v : {-1.f, -.5f, 0.f, .5f, 1.f}) {
		snprintf(t, sizeof t, "%+.1f", (double)v);
		nelkit_draw_text_aligned(cr, t, ui->font_mono, 8, ui->c_fg, xpos(v), y1 + 3, 0);
	}
	if (ui->hist_max > 0 && ui->sample_count > 0) {
		const float A = f(ui->hist_max);
		cairo_move_to(cr, xpos(sdh_bin_value(0)), y1);
		for (int k = 0; k <= 360; ++k)
			cairo_line_to(cr, xpos(sdh_bin_value(k)), y1 - (y1 - y0) * f(ui->bins[k]) / A);
		cairo_line_to(cr, xpos(sdh_bin_value(360)), y1);
		cairo_close_path(cr);
		cairo_set_source_rgba(cr, .3, .6, 1, .5);
		cairo_fill_preserve(cr);
		cairo_set_source_rgba(cr, .5, .8, 1, 1);
		cairo_stroke(cr);
		if (ui->sample_count >= 2) {
			const double mean = ui->hist_avg / (double)ui->sample_count;
			const double sd = std::sqrt(ui->hist_var / (double)(ui->sample_count - 1));
			const float T = (float)ui->sample_count / ui->sample_rate;
			char c[32], d[32];
			sdh_format_count(c, sizeof c, (int32_t)std::min<uint64_t>(ui->sample_count, 2147483647));
			sdh_format_duration(d, sizeof d, T);
			snprintf(t, sizeof t, "Average: %+.5f  Std.Dev.: %.5f  Peak: %+.3f", mean, sd,
			         (double)sdh_bin_value(ui->hist_peak));
			nelkit_draw_text_aligned(cr, t, ui->font_sans, 9, ui->c_fg, x0, y1 + 22, 0);
			snprintf(t, sizeof t, "Samples: %s  Time: %s", c, d);
			nelkit_draw_text_aligned(cr, t, ui->font_sans, 9, ui->c_fg, x0, y1 + 38, 0);
			cairo_set_source_rgba(cr, 1, .3, .3, .8);
			cairo_move_to(cr, xpos((float)mean) + .5, y0);
			cairo_line_to(cr, xpos((float)mean) + .5, y1);
			cairo_stroke(cr);
		}
	} else {
		const float grey[4] = {.6f, .6f, .6f, 1};
		nelkit_draw_text_aligned(cr, "No data available.", ui->font_sans, 2, grey, (x0 + x1) / 2, (y0 + y1) / 2, 0);
	}
	cairo_restore(cr);
	return true;
}

void sdh_size_request(nelkit_widget*, int* w, int* h)
{
	*w = 429;
	*h = 352;
}

void sdh_size_allocate(nelkit_widget* w, int width, int height)
{
	w->area.width = width;
	w->area.height = height;
	nelkit_queue_draw(w);
}

bool collect_toggled(nelkit_widget*, void* h)
{
	SdhUi* ui = (SdhUi*)h;
	send(ui, ui->u.metercfg, ui->collect->active ? 1 : 2, 0);
	nelkit_queue_draw(ui->darea);
	return true;
}
bool reset_clicked(nelkit_widget*, void* h)
{
	SdhUi* ui = (SdhUi*)h;
	send(ui, ui->u.metercfg, 3, 0);
	nelkit_queue_draw(ui->darea);
	return true;
}
bool transport_toggled(nelkit_widget*, void* h)
{
	SdhUi* ui = (SdhUi*)h;
	update_collect_sensitivity(ui);
	send(ui, ui->u.metercfg, 4, ui->transport->active ? 1.f : 0.f);
	return true;
}
bool reset_on_start_toggled(nelkit_widget*, void* h)
{
	SdhUi* ui = (SdhUi*)h;
	send(ui, ui->u.metercfg, 5, ui->reset_on_start->active ? 1.f : 0.f);
	return true;
}
bool scale_toggled(nelkit_widget*, void* h)
{
	SdhUi* ui = (SdhUi*)h;
	send(ui, ui->u.metercfg, 7, (float)((ui->ylog->active ? 1 : 0) + (ui->xlog->active ? 2 : 0)));
	nelkit_queue_draw(ui->darea);
	return true;
}

void port_event(void* p, uint32_t, uint32_t size, uint32_t format, const void* buffer)
{
	SdhUi* ui = (SdhUi*)p;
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
		if (!std::isfinite(v))
			return;
		switch (key) {
		case 7: {
			const unsigned w = v > 0 ? (unsigned)v : 0;
			ui->updating = true;
			nelkit_checkbutton_set_active(ui->ylog, w & 1);
			nelkit_checkbutton_set_active(ui->xlog, (w & 2) != 0);
			ui->updating = false;
			nelkit_queue_draw(ui->darea);
			break;
		}
		case 9: {
			const int w = (int)v;
			ui->updating = true;
			nelkit_checkbutton_set_active(ui->reset_on_start, (w & 2) != 0);
			nelkit_checkbutton_set_active(ui->transport, (w & 1) != 0);
			ui->updating = false;
			break;
		}
		case 10:
			memset(ui->bins, 0, sizeof ui->bins);
			ui->hist_max = 0;
			ui->hist_avg = ui->hist_var = 0;
			ui->hist_peak = -1;
			nelkit_queue_draw(ui->darea);
			update_collect_sensitivity(ui);
			break;
		case 11: nelkit_queue_draw(ui->darea); break;
		case 12:
			if (v > 0)
				ui->sample_rate = v;
			nelkit_queue_draw(ui->darea);
			break;
		default: break;
		}
	} else if (t == u.sdh_histogram) {
		const LV2_Atom *mx = nullptr, *avg = nullptr, *var = nullptr, *pk = nullptr, *data = nullptr;
		lv2_atom_object_get(obj, u.sdh_hist_max, &mx, u.sdh_hist_avg, &avg, u.sdh_hist_var, &var, u.sdh_hist_peak, &pk,
		                    u.sdh_hist_data, &data, 0);
		int32_t imx, ipk;
		double davg, dvar;
		if (!meter_get_int(mx, u.atom_Int, &imx) || !meter_get_int(pk, u.atom_Int, &ipk) ||
		    !meter_get_double(avg, u.atom_Double, &davg) || !meter_get_double(var, u.atom_Double, &dvar) || !data ||
		    data->type != u.atom_Vector || data->size < sizeof(LV2_Atom_Vector_Body))
			return;
		ui->hist_max = imx;
		ui->hist_peak = ipk;
		ui->hist_avg = davg;
		ui->hist_var = dvar;
		const LV2_Atom_Vector* vec = (const LV2_Atom_Vector*)data;
		if (vec->body.child_type == u.atom_Int && vec->body.child_size == sizeof(int32_t)) {
			// At most the 751 bins there are room for, however long the vector.
			const uint32_t count = (data->size - (uint32_t)sizeof(LV2_Atom_Vector_Body)) / vec->body.child_size;
			memcpy(ui->bins, vec + 1, sizeof(int32_t) * std::min<uint32_t>(count, 751));
		}
		nelkit_queue_draw(ui->darea);
	} else if (t == u.sdh_information) {
		const LV2_Atom *ig = nullptr, *tm = nullptr;
		lv2_atom_object_get(obj, u.ebu_integrating, &ig, u.ebu_integr_time, &tm, 0);
		int64_t count;
		if (meter_get_long(tm, u.atom_Long, &count)) {
			ui->sample_count = count < 0 ? 0 : (uint64_t)count;
			update_collect_sensitivity(ui);
		}
		bool on;
		if (meter_get_bool(ig, u.atom_Bool, &on) && on != ui->collect->active) {
			ui->updating = true;
			nelkit_checkbutton_set_active(ui->collect, on);
			ui->updating = false;
		}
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
	SdhUi* ui = new SdhUi;
	ui->write = write;
	ui->controller = controller;
	meter_map_urids(map, &ui->u);
	lv2_atom_forge_init(&ui->forge, const_cast<LV2_URID_Map*>(map));
	ui->box = nelkit_vbox_new(false, 2);
	strcpy(ui->box->name, "sigdist");
	ui->table = nelkit_table_new(2, 3);
	ui->darea = nelkit_widget_new(ui, "sigco (m0)");
	ui->darea->expose = sdh_expose;
	ui->darea->size_request = sdh_size_request;
	ui->darea->size_allocate = sdh_size_allocate;
	ui->collect = nelkit_checkbutton_new("Collect Data", 0, false);
	ui->reset = nelkit_pushbutton_new("Reset");
	ui->transport = nelkit_checkbutton_new("Host Transport", -1, true);
	ui->reset_on_start = nelkit_checkbutton_new("Reset on Start", -1, true);
	ui->ylog = nelkit_checkbutton_new("Y-LogScale", -1, true);
	ui->xlog = nelkit_checkbutton_new("X-LogScale", -1, true);
	for (nelkit_checkbutton* b : {ui->ylog, ui->xlog}) {
		const float on[4] = {.1f, .3f, .8f, 1}, off[4] = {.1f, .1f, .3f, 1};
		memcpy(b->c_on, on, sizeof on);
		memcpy(b->c_off, off, sizeof off);
	}
	nelkit_box_pack(ui->box, ui->darea, true, true);
	nelkit_table_attach(ui->table, ui->collect->widget, 0, 1, 0, 1, 3, 3);
	nelkit_table_attach(ui->table, ui->reset->widget, 0, 1, 1, 2, 3, 3);
	nelkit_table_attach(ui->table, ui->transport->widget, 1, 2, 0, 1, 3, 3);
	nelkit_table_attach(ui->table, ui->reset_on_start->widget, 1, 2, 1, 2, 3, 3);
	nelkit_table_attach(ui->table, ui->ylog->widget, 2, 3, 0, 1, 3, 3);
	nelkit_table_attach(ui->table, ui->xlog->widget, 2, 3, 1, 2, 3, 3);
	nelkit_box_pack(ui->box, ui->table, false, true);
	ui->collect->toggled = collect_toggled;
	ui->collect->toggled_handle = ui;
	ui->reset->clicked = reset_clicked;
	ui->reset->clicked_handle = ui;
	ui->transport->toggled = transport_toggled;
	ui->transport->toggled_handle = ui;
	ui->reset_on_start->toggled = reset_on_start_toggled;
	ui->reset_on_start->toggled_handle = ui;
	ui->ylog->toggled = scale_toggled;
	ui->ylog->toggled_handle = ui;
	ui->xlog->toggled = scale_toggled;
	ui->xlog->toggled_handle = ui;
	ui->font_mono = pango_font_description_from_string("Mono 10px");
	ui->font_sans = pango_font_description_from_string("Sans 10px");
	send(ui, ui->u.meteron, 0, 0);
	*root = ui->box;
	return ui;
}

void cleanup(void* p)
{
	SdhUi* ui = (SdhUi*)p;
	send(ui, ui->u.meteroff, 0, 0);
	pango_font_description_free(ui->font_mono);
	pango_font_description_free(ui->font_sans);
	for (nelkit_checkbutton* b : {ui->collect, ui->transport, ui->reset_on_start, ui->ylog, ui->xlog})
		nelkit_checkbutton_destroy(b);
	nelkit_pushbutton_destroy(ui->reset);
	nelkit_widget_destroy(ui->darea);
	nelkit_container_destroy(ui->table);
	nelkit_container_destroy(ui->box);
	delete ui;
}

void show(void* p)
{
	SdhUi* ui = (SdhUi*)p;
	send(ui, ui->u.meteron, 0, 0);
}
void hide(void* p)
{
	SdhUi* ui = (SdhUi*)p;
	send(ui, ui->u.meteroff, 0, 0);
}

} // namespace

extern const nelkit_unit sdh_unit;
const nelkit_unit sdh_unit = [] {
	nelkit_unit u;
	u.build = setup;
	u.port_event = port_event;
	u.cleanup = cleanup;
	u.show = show;
	u.hide = hide;
	return u;
}();
