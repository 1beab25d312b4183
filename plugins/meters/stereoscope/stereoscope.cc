// Stereo scope GUI: for every FFT bin (or 1/12-octave band) of a stereo
// signal a line from the centre towards the louder channel, at its warped
// logarithmic frequency, coloured by level, over a fading history. Ports:
// 6 FFT size, 7 band mode, 8 persistence.
#include "common/spectrum_view.h"
#include "common/uri_base.h"
#include "toolkit/nelkit.h"

#include <lv2/atom/util.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

struct StereoScopeUi {
	LV2_Atom_Forge forge;
	MeterUrids u;
	LV2UI_Write_Function write = nullptr;
	LV2UI_Controller controller = nullptr;
	StereoAnalysis fft;
	nelkit_widget *root = nullptr, *display = nullptr, *control_row = nullptr;
	nelkit_dial* persistence_dial = nullptr;
	nelkit_select* fft_select = nullptr;
	nelkit_checkbutton* bands_button = nullptr;
	nelkit_label *fft_label = nullptr, *persistence_label = nullptr;
	nelkit_separator* spacer = nullptr;
	cairo_surface_t* history = nullptr;
	PangoFontDescription* font = nullptr;
	std::mutex lock;
	bool suppress = false, clear_history = false, fresh = false;
	float c_fg[4] = {.9f, .9f, .9f, 1};
};

void write_port(StereoScopeUi* ui, uint32_t port, float v)
{
	if (ui->write)
		ui->write(ui->controller, port, sizeof(float), 0, &v);
}

void send(StereoScopeUi* ui, LV2_URID otype)
{
	if (!ui->write)
		return;
	uint8_t buf[64];
	const LV2_Atom* a = meter_forge_blank(&ui->forge, buf, sizeof buf, otype);
	if (a)
		ui->write(ui->controller, 0, lv2_atom_total_size(a), ui->u.atom_eventTransfer, a);
}

void reinit(StereoScopeUi* ui, uint32_t bins)
{
	std::lock_guard<std::mutex> g(ui->lock);
	ui->fft.setup(bins, ui->fft.sample_rate);
	ui->clear_history = true;
}

bool display_expose(nelkit_widget* w, cairo_t* cr, const nelkit_rect* area)
{
	StereoScopeUi* ui = (StereoScopeUi*)w->self;
	const int W = (int)w->area.width, H = (int)w->area.height;
	const double top = 10, bottom = H - 20, cx = W / 2.0, half = W / 2.0 - 30;
	if (!ui->history || cairo_image_surface_get_width(ui->history) != W || cairo_image_surface_get_height(ui->history) != H) {
		if (ui->history)
			cairo_surface_destroy(ui->history);
		ui->history = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, W), std::max(1, H));
	}
	cairo_t* hc = cairo_create(ui->history);
	if (ui->clear_history) {
		cairo_set_operator(hc, CAIRO_OPERATOR_CLEAR);
		cairo_paint(hc);
		ui->clear_history = false;
	}
	if (ui->fresh) {
		ui->fresh = false;
		cairo_set_operator(hc, CAIRO_OPERATOR_DEST_OUT);
		cairo_set_source_rgba(hc, 0, 0, 0, 1 - ui->persistence_dial->cur / 100.f * .95f);
		cairo_paint(hc);
		cairo_set_operator(hc, CAIRO_OPERATOR_OVER);
		cairo_set_line_width(hc, 1.5);
		std::lock_guard<std::mutex> g(ui->lock);
		const FftAnalysisBuffer *L = ui->fft.left, *R = ui->fft.right;
		const uint32_t B = ui->fft.bin_count;
		auto line = [&](double hz, float pl, float pr) {
			const float p = pl + pr;
			if (!(p > 1e-10f))
				return;
			const float db = 3.018868f * fast_log2(p);
			if (db < -80)
				return;
			const double balance = (pr - pl) / p; // -1 left ... +1 right
			const double y = bottom - (bottom - top) * ui->fft.warp_pos(hz);
			float rgb[3];
			level_colour(db, rgb);
			cairo_set_source_rgba(hc, rgb[0], rgb[1], rgb[2], .9);
			cairo_move_to(hc, cx, y);
			cairo_line_to(hc, cx + half * balance, y);
			cairo_stroke(hc);
		};
		if (L && R) {
			if (!ui->bands_button->active) {
				for (uint32_t k = 1; k + 1 < B; ++k)
					line(k * L->hz_per_bin, L->power[k], R->power[k]);
			} else {
				uint32_t start = 1;
				for (uint32_t end : ui->fft.bands) {
					float pl = 0, pr = 0;
					for (uint32_t k = start; k < end && k + 1 < B; ++k) {
						pl += L->power[k];
						pr += R->power[k];
					}
					line((start + end) * .5 * L->hz_per_bin, pl, pr);
					start = end;
				}
			}
		}
	}
	cairo_destroy(hc);
	cairo_save(cr);
	cairo_rectangle(cr, area->x, area->y, area->width, area->height);
	cairo_clip(cr);
	cairo_set_source_rgb(cr, 0, 0, 0);
	cairo_paint(cr);
	cairo_set_source_rgba(cr, .5, .5, .5, .6);
	cairo_set_line_width(cr, 1);
	cairo_move_to(cr, cx + .5, top);
	cairo_line_to(cr, cx + .5, bottom);
	cairo_stroke(cr);
	char t[16];
	for (double f : {50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0}) {
		const double y = bottom - (bottom - top) * ui->fft.warp_pos(f);
		cairo_set_source_rgba(cr, .4, .4, .4, .5);
		cairo_move_to(cr, 30, y + .5);
		cairo_line_to(cr, W - 30, y + .5);
		cairo_stroke(cr);
		snprintf(t, sizeof t, f >= 1000 ? "%.0fk" : "%.0f", f >= 1000 ? f / 1000 : f);
		nelkit_draw_text_aligned(cr, t, ui->font, 1, ui->c_fg, 28, y, 0);
	}
	nelkit_draw_text_aligned(cr, "L", ui->font, 5, ui->c_fg, 30, H - 2, 0);
	nelkit_draw_text_aligned(cr, "R", ui->font, 5, ui->c_fg, W - 30, H - 2, 0);
	cairo_set_source_surface(cr, ui->history, 0, 0);
	cairo_paint(cr);
	cairo_restore(cr);
	return true;
}

void display_size_request(nelkit_widget*, int* w, int* h)
{
	*w = 400;
	*h = 300;
}

void display_size_allocate(nelkit_widget* w, int width, int height)
{
	w->area.width = width;
	w->area.height = height;
}

bool persistence_changed(nelkit_widget*, void* h)
{
	StereoScopeUi* ui = (StereoScopeUi*)h;
	if (!ui->suppress)
		write_port(ui, 8, ui->persistence_dial->cur);
	return true;
}

bool fft_changed(nelkit_widget*, void* h)
{
	StereoScopeUi* ui = (StereoScopeUi*)h;
	const uint32_t n = (uint32_t)nelkit_select_get_value(ui->fft_select);
	if (n != ui->fft.bin_count) {
		reinit(ui, n);
		write_port(ui, 6, 2.f * n);
	}
	return true;
}

bool bands_changed(nelkit_widget*, void* h)
{
	StereoScopeUi* ui = (StereoScopeUi*)h;
	ui->clear_history = true;
	if (!ui->suppress)
		write_port(ui, 7, ui->bands_button->active ? 1.f : 0.f);
	return true;
}

void port_event(void* p, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
	StereoScopeUi* ui = (StereoScopeUi*)p;
	if (!buffer)
		return;
	if (format == ui->u.atom_eventTransfer) {
		const LV2_Atom_Object* obj = meter_object(buffer, size, ui->u);
		if (!obj)
			return;
		if (obj->body.otype == ui->u.rawstereo) {
			const float *l, *r;
			uint32_t n;
			if (parse_rawstereo(obj, ui->u, &l, &r, &n)) {
				std::lock_guard<std::mutex> g(ui->lock);
				if (ui->fft.feed(l, r, n)) {
					ui->fresh = true;
					nelkit_queue_draw(ui->display);
				}
			}
		} else if (obj->body.otype == ui->u.ui_state) {
			const LV2_Atom* sr = nullptr;
			lv2_atom_object_get(obj, ui->u.samplerate, &sr, 0);
			float rate;
			if (meter_get_float(sr, ui->u.atom_Float, &rate) && rate > 0 && rate < 1e6f) {
				ui->fft.sample_rate = rate;
				reinit(ui, ui->fft.bin_count);
			}
		}
		return;
	}
	if (format != 0 || size < sizeof(float))
		return;
	const float v = *(const float*)buffer;
	if (!std::isfinite(v))
		return;
	if (port == 6) {
		const uint32_t n = v > 0 ? (uint32_t)(v * .5f) : 0;
		if (n != ui->fft.bin_count) {
			reinit(ui, n);
			nelkit_select_set_value(ui->fft_select, (float)ui->fft.bin_count);
		}
	} else if (port == 7) {
		ui->suppress = true;
		nelkit_checkbutton_set_active(ui->bands_button, v != 0);
		ui->suppress = false;
	} else if (port == 8) {
		ui->suppress = true;
		nelkit_dial_set_value(ui->persistence_dial, v);
		ui->suppress = false;
	}
}

void* setup(nelkit_gui*, LV2UI_Write_Function write, LV2UI_Controller controller, nelkit_widget** root,
            const LV2_Feature* const* features, const char* plugin_uri)
{
	*root = nullptr;
	if (!plugin_uri || strcmp(plugin_uri, METERS_URI "stereoscope") != 0)
		return nullptr;
	const LV2_URID_Map* map = nullptr;
	for (int i = 0; features && features[i]; ++i)
		if (!strcmp(features[i]->URI, LV2_URID__map))
			map = (const LV2_URID_Map*)features[i]->data;
	if (!map) {
		fprintf(stderr, "dezara.da2 UI: Host does not support urid:map\n");
		return nullptr;
	}
	StereoScopeUi* ui = new StereoScopeUi;
	meter_map_urids(map, &ui->u);
	lv2_atom_forge_init(&ui->forge, const_cast<LV2_URID_Map*>(map));
	ui->write = write;
	ui->controller = controller;
	ui->font = pango_font_description_from_string("Mono 9px");
	ui->root = nelkit_vbox_new(false, 2);
	ui->display = nelkit_widget_new(ui, "stsco (m0)");
	ui->display->expose = display_expose;
	ui->display->size_request = display_size_request;
	ui->display->size_allocate = display_size_allocate;
	ui->control_row = nelkit_hbox_new(false, 2);
	ui->persistence_label = nelkit_label_new("Persistence:");
	ui->persistence_dial = nelkit_dial_new(0, 100, 1, 22, 22, 10.5f, 10.5f, 10);
	nelkit_dial_set_value(ui->persistence_dial, 50);
	nelkit_dial_set_default(ui->persistence_dial, 50);
	ui->fft_label = nelkit_label_new("FFT Samples:");
	ui->fft_select = nelkit_select_new();
	const struct {
		float v;
		const char* t;
	} items[] = {{128, "256"}, {256, "512"}, {512, "1024"}, {1024, "2048"}, {2048, "4096"}, {4096, "8192"}, {6144, "12288"}, {8192, "16384"}};
	for (auto& it : items)
		nelkit_select_add_item(ui->fft_select, it.v, it.t);
	ui->fft_select->default_item = 3;
	nelkit_select_set_value(ui->fft_select, 1024);
	ui->bands_button = nelkit_checkbutton_new("N/Octave Bands", -1, false);
	const float on[4] = {.2f, .8f, .1f, 1}, off[4] = {.1f, .3f, .1f, 1};
	memcpy(ui->bands_button->c_on, on, sizeof on);
	memcpy(ui->bands_button->c_off, off, sizeof off);
	ui->spacer = nelkit_separator_new(true);
	ui->spacer->line_width = 0;
	nelkit_box_pack(ui->root, ui->display, true, true);
	nelkit_box_pack(ui->root, ui->control_row, false, true);
	nelkit_box_pack(ui->control_row, ui->persistence_label->widget, false, false);
	nelkit_box_pack(ui->control_row, ui->persistence_dial->widget, false, false);
	nelkit_box_pack(ui->control_row, ui->fft_label->widget, false, false);
	nelkit_box_pack(ui->control_row, ui->fft_select->widget, false, false);
	nelkit_box_pack(ui->control_row, ui->spacer->widget, true, false);
	nelkit_box_pack(ui->control_row, ui->bands_button->widget, false, false);
	ui->persistence_dial->value_cb = persistence_changed;
	ui->persistence_dial->value_handle = ui;
	ui->fft_select->value_cb = fft_changed;
	ui->fft_select->value_handle = ui;
	ui->bands_button->toggled = bands_changed;
	ui->bands_button->toggled_handle = ui;
	reinit(ui, 1024);
	send(ui, ui->u.ui_on);
	*root = ui->root;
	return ui;
}

void cleanup(void* p)
{
	StereoScopeUi* ui = (StereoScopeUi*)p;
	send(ui, ui->u.ui_off);
	if (ui->history)
		cairo_surface_destroy(ui->history);
	pango_font_description_free(ui->font);
	nelkit_dial_destroy(ui->persistence_dial);
	nelkit_select_destroy(ui->fft_select);
	nelkit_checkbutton_destroy(ui->bands_button);
	nelkit_label_destroy(ui->fft_label);
	nelkit_label_destroy(ui->persistence_label);
	nelkit_separator_destroy(ui->spacer);
	nelkit_widget_destroy(ui->display);
	nelkit_container_destroy(ui->control_row);
	nelkit_container_destroy(ui->root);
	delete ui;
}

void show(void* p)
{
	StereoScopeUi* ui = (StereoScopeUi*)p;
	send(ui, ui->u.ui_on);
}
void hide(void* p)
{
	StereoScopeUi* ui = (StereoScopeUi*)p;
	send(ui, ui->u.ui_off);
}

} // namespace

extern const nelkit_unit stereoscope_unit;
const nelkit_unit stereoscope_unit = [] {
	nelkit_unit u;
	u.build = setup;
	u.port_event = port_event;
	u.cleanup = cleanup;
	u.show = show;
	u.hide = hide;
	return u;
}();
