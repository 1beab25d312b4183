// Phase wheel GUI: FFT bins of a stereo signal on a polar plot (angle: phase
// of right minus left; radius: warped log frequency; colour: level), a
// correlation meter, a level legend with a draggable threshold, and the
// gain, persistence, FFT size, band and auto-gain controls (ports 7 to 12).
#include "common/spectrum_view.h"
#include "common/uri_base.h"
#include "toolkit/nelkit.h"

#include <lv2/atom/util.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

struct PhaseWheelUi {
	LV2_Atom_Forge forge;
	const LV2_URID_Map* map = nullptr;
	MeterUrids u;
	LV2UI_Write_Function write = nullptr;
	LV2UI_Controller controller = nullptr;
	StereoAnalysis fft;
	nelkit_widget *root = nullptr, *display = nullptr, *corr = nullptr, *legend = nullptr;
	nelkit_widget *top_row = nullptr, *middle_row = nullptr, *bottom_row = nullptr;
	nelkit_dial *persistence_dial = nullptr, *gain_dial = nullptr;
	nelkit_checkbutton *bands_button = nullptr, *autogain_button = nullptr;
	nelkit_select* fft_select = nullptr;
	nelkit_label *fft_label = nullptr, *persistence_label = nullptr;
	nelkit_separator* seps[5] = {nullptr};
	cairo_surface_t* plot = nullptr;
	PangoFontDescription* font = nullptr;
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
	if (!ui->suppress && ui->write)
		ui->write(ui->controller, port, sizeof(float), 0, &v);
}

void send(PhaseWheelUi* ui, LV2_URID otype)
{
	if (!ui->write)
		return;
	uint8_t buf[64];
	const LV2_Atom* a = meter_forge_blank(&ui->forge, buf, sizeof buf, otype);
	if (a)
		ui->write(ui->controller, 0, lv2_atom_total_size(a), ui->u.atom_eventTransfer, a);
}

void update_threshold(PhaseWheelUi* ui)
{
	ui->threshold_power = std::pow(10.f, (ui->threshold_db - ui->gain_dial->cur) / 10.f);
}

void setup_analysis(PhaseWheelUi* ui, uint32_t bins)
{
	std::lock_guard<std::mutex> g(ui->lock);
	ui->fft.setup(bins, ui->fft.sample_rate);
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

bool display_expose(nelkit_widget* w, cairo_t* cr, const nelkit_rect* area)
{
	PhaseWheelUi* ui = (PhaseWheelUi*)w->self;
	const double W = w->area.width, H = w->area.height, S = std::min(W, H);
	const double cx = W / 2, cy = H / 2, R = S / 2 - 10;
	if (!ui->plot || cairo_image_surface_get_width(ui->plot) != (int)W || cairo_image_surface_get_height(ui->plot) != (int)H) {
		if (ui->plot)
			cairo_surface_destroy(ui->plot);
		ui->plot = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, (int)W), std::max(1, (int)H));
	}
	cairo_t* pc = cairo_create(ui->plot);
	// Persistence: older dots fade by the dial's share each frame.
	const float keep = ui->persistence_dial->cur / 100.f;
	cairo_set_operator(pc, CAIRO_OPERATOR_DEST_OUT);
	cairo_set_source_rgba(pc, 0, 0, 0, 1 - keep * .95f);
	cairo_paint(pc);
	cairo_set_operator(pc, CAIRO_OPERATOR_OVER);
	{
		std::lock_guard<std::mutex> g(ui->lock);
		const uint32_t B = (uint32_t)ui->level.size();
		const bool bands = ui->bands_button->active;
		auto dot = [&](uint32_t k, float lv, float pd) {
			const float db = 3.018868f * fast_log2(lv) + ui->gain_dial->cur;
			if (db < ui->threshold_db)
				return;
			float rgb[3];
			level_colour(db, rgb);
			const double rad = R * ui->fft.warp_pos(k * ui->fft.left->hz_per_bin);
			const double a = pd - M_PI / 2;
			cairo_set_source_rgba(pc, rgb[0], rgb[1], rgb[2], .8);
			cairo_arc(pc, cx + rad * cos(a), cy + rad * sin(a), 2, 0, 2 * M_PI);
			cairo_fill(pc);
		};
		if (!bands) {
			for (uint32_t k = 1; k + 1 < B; ++k)
				if (ui->level[k] > 0)
					dot(k, ui->level[k], ui->phase_diff[k]);
		} else {
			uint32_t start = 1;
			for (uint32_t end : ui->fft.bands) {
				float sum = 0, pd = 0;
				for (uint32_t k = start; k < end && k < B; ++k)
					if (ui->level[k] > 0) {
						sum += ui->level[k];
						pd += ui->level[k] * ui->phase_diff[k];
					}
				if (sum > 0)
					dot((start + end) / 2, sum, pd / sum);
				start = end;
			}
		}
	}
	cairo_destroy(pc);
	cairo_save(cr);
	cairo_rectangle(cr, area->x, area->y, area->width, area->height);
	cairo_clip(cr);
	cairo_set_source_rgb(cr, 0, 0, 0);
	cairo_paint(cr);
	cairo_set_line_width(cr, 1);
	cairo_set_source_rgba(cr, .5, .5, .5, .6);
	for (double f : {100.0, 1000.0, 10000.0}) {
		cairo_arc(cr, cx, cy, R * ui->fft.warp_pos(f), 0, 2 * M_PI);
		cairo_stroke(cr);
	}
	for (int d = 0; d < 360; d += 45) {
		cairo_move_to(cr, cx, cy);
		cairo_line_to(cr, cx + R * cos(d * M_PI / 180), cy + R * sin(d * M_PI / 180));
	}
	cairo_stroke(cr);
	const char* labels[4] = {"0\u00b0", "+90\u00b0", "180\u00b0", "-90\u00b0"};
	const double la[4] = {-M_PI / 2, 0, M_PI / 2, M_PI};
	for (int i = 0; i < 4; ++i)
		nelkit_draw_text_aligned(cr, labels[i], ui->font, 2, ui->c_fg, cx + (R + 2) * cos(la[i]) * .92, cy + (R + 2) * sin(la[i]) * .92, 0);
	cairo_set_source_surface(cr, ui->plot, 0, 0);
	cairo_paint(cr);
	cairo_restore(cr);
	return true;
}

void display_size_request(nelkit_widget*, int* w, int* h)
{
	*w = 330;
	*h = 330;
}

void display_size_allocate(nelkit_widget* w, int width, int height)
{
	w->area.width = width;
	w->area.height = height;
}

bool corr_expose(nelkit_widget* w, cairo_t* cr, const nelkit_rect* area)
{
	PhaseWheelUi* ui = (PhaseWheelUi*)w->self;
	const double H = w->area.height;
	cairo_save(cr);
	cairo_rectangle(cr, area->x, area->y, area->width, area->height);
	cairo_clip(cr);
	cairo_set_source_rgb(cr, .24, .24, .24);
	cairo_paint(cr);
	nelkit_rounded_rectangle(cr, 20, 10, 20, H - 20, 4);
	cairo_set_source_rgb(cr, .1, .1, .1);
	cairo_fill(cr);
	nelkit_draw_text_aligned(cr, "+1", ui->font, 2, ui->c_fg, 30, 5, 0);
	nelkit_draw_text_aligned(cr, "-1", ui->font, 2, ui->c_fg, 30, H - 5, 0);
	const double y = 12 + ui->correlation_pos * (H - 34);
	cairo_set_source_rgb(cr, ui->correlation_pos < .5 ? .2 : .9, ui->correlation_pos < .5 ? .9 : .3, .2);
	nelkit_rounded_rectangle(cr, 22, y, 16, 10, 2);
	cairo_fill(cr);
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

bool legend_expose(nelkit_widget* w, cairo_t* cr, const nelkit_rect* area)
{
	PhaseWheelUi* ui = (PhaseWheelUi*)w->self;
	cairo_save(cr);
	cairo_rectangle(cr, area->x, area->y, area->width, area->height);
	cairo_clip(cr);
	cairo_set_source_rgb(cr, .24, .24, .24);
	cairo_paint(cr);
	for (int x = 0; x < 300; ++x) {
		float rgb[3];
		level_colour(-80 + x * 80.f / 300, rgb);
		cairo_set_source_rgb(cr, rgb[0], rgb[1], rgb[2]);
		cairo_rectangle(cr, 15 + x, 4, 1, 12);
		cairo_fill(cr);
	}
	const double tx = 15 + (ui->threshold_db + 80) * 300 / 80;
	cairo_set_source_rgba(cr, 0, 0, 0, .7);
	cairo_rectangle(cr, 15, 4, tx - 15, 12);
	cairo_fill(cr);
	cairo_set_source_rgb(cr, 1, 1, 1);
	cairo_move_to(cr, tx, 2);
	cairo_line_to(cr, tx, 18);
	cairo_stroke(cr);
	char t[32];
	for (int db = -80; db <= 0; db += 20) {
		snprintf(t, sizeof t, "%+d", db + (int)std::lround(-ui->gain_dial->cur));
		nelkit_draw_text_aligned(cr, t, ui->font, 8, ui->c_fg, 15 + (db + 80) * 300 / 80.0, 19, 0);
	}
	cairo_restore(cr);
	return true;
}

void legend_size_request(nelkit_widget*, int* w, int* h)
{
	*w = 330;
	*h = 32;
}

nelkit_widget* legend_down(nelkit_widget* w, const nelkit_event* ev)
{
	PhaseWheelUi* ui = (PhaseWheelUi*)w->self;
	ui->drag_x = ev->x;
	ui->drag_start_db = ui->threshold_db;
	return w;
}

nelkit_widget* legend_move(nelkit_widget* w, const nelkit_event* ev)
{
	PhaseWheelUi* ui = (PhaseWheelUi*)w->self;
	if (ui->drag_x < 0)
		return nullptr;
	const float db = std::min(-10.f, std::max(-80.f, ui->drag_start_db + (ev->x - ui->drag_x) * 80.f / 300));
	if (db != ui->threshold_db) {
		ui->threshold_db = db;
		update_threshold(ui);
		write_port(ui, 8, db);
		nelkit_queue_draw(w);
	}
	return w;
}

nelkit_widget* legend_up(nelkit_widget* w, const nelkit_event*)
{
	((PhaseWheelUi*)w->self)->drag_x = -1;
	return nullptr;
}

bool gain_changed(nelkit_widget*, void* h)
{
	PhaseWheelUi* ui = (PhaseWheelUi*)h;
	update_threshold(ui);
	nelkit_queue_draw(ui->legend);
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
		write_port(ui, 9, 2.f * n);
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
	if (!buffer)
		return;
	if (format == ui->u.atom_eventTransfer) {
		const LV2_Atom_Object* obj = meter_object(buffer, size, ui->u);
		if (!obj)
			return;
		if (obj->body.otype == ui->u.rawstereo) {
			const float *l, *r;
			uint32_t n;
			if (parse_rawstereo(obj, ui->u, &l, &r, &n))
				analyse(ui, l, r, n);
		} else if (obj->body.otype == ui->u.ui_state) {
			const LV2_Atom* sr = nullptr;
			lv2_atom_object_get(obj, ui->u.samplerate, &sr, 0);
			float rate;
			if (meter_get_float(sr, ui->u.atom_Float, &rate) && rate > 0 && rate < 1e6f) {
				ui->fft.sample_rate = rate;
				setup_analysis(ui, ui->fft.bin_count);
			}
		}
		return;
	}
	if (format != 0 || size < sizeof(float))
		return;
	const float v = *(const float*)buffer;
	if (!std::isfinite(v))
		return;
	ui->suppress = true;
	switch (port) {
	case 6: {
		const float pos = .5f - .5f * std::min(1.f, std::max(-1.f, v));
		if (std::lround(pos * 500) != std::lround(ui->correlation_pos * 500)) {
			ui->correlation_pos = pos;
			nelkit_queue_draw(ui->corr);
		}
		break;
	}
	case 7: nelkit_dial_set_value(ui->gain_dial, v); break;
	case 8:
		if (v >= -80 && v <= -10) {
			ui->threshold_db = v;
			update_threshold(ui);
			nelkit_queue_draw(ui->legend);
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
	if (!plugin_uri || strcmp(plugin_uri, METERS_URI "phasewheel") != 0)
		return nullptr;
	const LV2_URID_Map* map = nullptr;
	for (int i = 0; features && features[i]; ++i)
		if (!strcmp(features[i]->URI, LV2_URID__map))
			map = (const LV2_URID_Map*)features[i]->data;
	if (!map) {
		fprintf(stderr, "dezara.da2 UI: Host does not support urid:map\n");
		return nullptr;
	}
	PhaseWheelUi* ui = new PhaseWheelUi;
	ui->map = map;
	meter_map_urids(map, &ui->u);
	lv2_atom_forge_init(&ui->forge, const_cast<LV2_URID_Map*>(map));
	ui->write = write;
	ui->controller = controller;
	ui->font = pango_font_description_from_string("Mono 9px");
	ui->root = nelkit_vbox_new(false, 2);
	ui->top_row = nelkit_hbox_new(false, 0);
	ui->middle_row = nelkit_hbox_new(false, 0);
	ui->bottom_row = nelkit_hbox_new(false, 2);
	ui->display = nelkit_widget_new(ui, "mphase (m0)");
	ui->display->expose = display_expose;
	ui->display->size_request = display_size_request;
	ui->display->size_allocate = display_size_allocate;
	ui->corr = nelkit_widget_new(ui, "phase (m1)");
	ui->corr->expose = corr_expose;
	ui->corr->size_request = corr_size_request;
	ui->corr->size_allocate = corr_size_allocate;
	ui->legend = nelkit_widget_new(ui, "gain (m2)");
	ui->legend->expose = legend_expose;
	ui->legend->size_request = legend_size_request;
	ui->legend->mousedown = legend_down;
	ui->legend->mousemove = legend_move;
	ui->legend->mouseup = legend_up;
	ui->gain_dial = nelkit_dial_new(-40, 40, .01f, 60, 40, 30.5f, 16.5f, 10);
	ui->gain_dial->widget->xalign = 1;
	nelkit_dial_set_value(ui->gain_dial, 0);
	nelkit_dial_set_default(ui->gain_dial, 20);
	ui->persistence_dial = nelkit_dial_new(0, 100, 1, 22, 22, 10.5f, 10.5f, 10);
	nelkit_dial_set_value(ui->persistence_dial, 33);
	ui->persistence_dial->dfl = 33;
	ui->fft_select = nelkit_select_new();
	const struct {
		float v;
		const char* t;
	} items[] = {{64, "128"}, {128, "256"}, {256, "512"}, {512, "1024"}, {1024, "2048"},
	             {2048, "4096"}, {4096, "8192"}, {6144, "12288"}, {8192, "16384"}};
	for (auto& it : items)
		nelkit_select_add_item(ui->fft_select, it.v, it.t);
	ui->fft_select->default_item = 3;
	nelkit_select_set_value(ui->fft_select, 512);
	ui->bands_button = nelkit_checkbutton_new("N/Octave Bands", -1, false);
	ui->autogain_button = nelkit_checkbutton_new("Auto-Gain", -1, false);
	for (nelkit_checkbutton* b : {ui->bands_button, ui->autogain_button}) {
		const float on[4] = {.2f, .8f, .1f, 1}, off[4] = {.1f, .3f, .1f, 1};
		memcpy(b->c_on, on, sizeof on);
		memcpy(b->c_off, off, sizeof off);
	}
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
	send(ui, ui->u.ui_on);
	*root = ui->root;
	return ui;
}

void cleanup(void* p)
{
	PhaseWheelUi* ui = (PhaseWheelUi*)p;
	send(ui, ui->u.ui_off);
	if (ui->plot)
		cairo_surface_destroy(ui->plot);
	pango_font_description_free(ui->font);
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

void show(void* p)
{
	PhaseWheelUi* ui = (PhaseWheelUi*)p;
	send(ui, ui->u.ui_on);
}
void hide(void* p)
{
	PhaseWheelUi* ui = (PhaseWheelUi*)p;
	send(ui, ui->u.ui_off);
}

} // namespace

extern const nelkit_unit phasewheel_unit;
const nelkit_unit phasewheel_unit = [] {
	nelkit_unit u;
	u.build = setup;
	u.port_event = port_event;
	u.cleanup = cleanup;
	u.show = show;
	u.hide = hide;
	return u;
}();
