// Surround meter GUI: levels of 3 to 8 channels as a radial shape with peak
// needles, and the correlation of up to four selectable channel pairs.
// Control ports only: 0 zoom, 1+3i / 2+3i pair channels, 3+3i correlation,
// 15+4k RMS and 16+4k peak of channel k.
#include "common/uri_base.h"
#include "toolkit/nelkit.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

struct SurroundUi {
	LV2UI_Write_Function write = nullptr;
	LV2UI_Controller controller = nullptr;
	nelkit_widget *root = nullptr, *table = nullptr, *darea = nullptr, *corr[4] = {nullptr};
	nelkit_dial* zoom_dial = nullptr;
	nelkit_checkbutton* peak_button = nullptr;
	nelkit_select *sel_a[4] = {nullptr}, *sel_b[4] = {nullptr};
	nelkit_label* pair_labels[4] = {nullptr};
	PangoFontDescription* font = nullptr;
	bool updating = false;
	float zoom = 1;
	float peak[8] = {0}, rms[8] = {0};
	float correlation[4] = {.5f, .5f, .5f, .5f};
	int n = 5, pairs = 4;
	float c_fg[4] = {.9f, .9f, .9f, 1};
};

void write_port(SurroundUi* ui, uint32_t port, float v)
{
	if (!ui->updating && ui->write)
		ui->write(ui->controller, port, sizeof(float), 0, &v);
}

double channel_angle(const SurroundUi* ui, int k) { return -M_PI / 2 + 2 * M_PI * k / ui->n; }

bool darea_expose(nelkit_widget* w, cairo_t* cr, const nelkit_rect* area)
{
	SurroundUi* ui = (SurroundUi*)w->self;
	const double W = w->area.width, H = w->area.height, cx = W / 2, cy = H / 2, R = std::min(W, H) / 2 - 24;
	cairo_save(cr);
	cairo_rectangle(cr, area->x, area->y, area->width, area->height);
	cairo_clip(cr);
	cairo_set_source_rgb(cr, .1, .1, .1);
	cairo_paint(cr);
	cairo_set_source_rgba(cr, .5, .5, .5, .5);
	cairo_set_line_width(cr, 1);
	for (double db : {-40.0, -20.0, -10.0, 0.0}) {
		const double r = R * std::min(1.0, std::sqrt(std::pow(10.0, db / 20.0)) * ui->zoom);
		cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
		cairo_stroke(cr);
	}
	// Level shape through the channels' RMS.
	for (int k = 0; k < ui->n; ++k) {
		const double a = channel_angle(ui, k), r = R * std::min(1.f, ui->rms[k] * ui->zoom);
		if (k == 0)
			cairo_move_to(cr, cx + r * cos(a), cy + r * sin(a));
		else
			cairo_line_to(cr, cx + r * cos(a), cy + r * sin(a));
	}
	cairo_close_path(cr);
	cairo_set_source_rgba(cr, .2, .7, .3, .5);
	cairo_fill_preserve(cr);
	cairo_set_source_rgba(cr, .3, .9, .4, 1);
	cairo_stroke(cr);
	char t[16];
	for (int k = 0; k < ui->n; ++k) {
		const double a = channel_angle(ui, k);
		if (ui->peak_button->active) {
			const double r = R * std::min(1.f, ui->peak[k] * ui->zoom);
			cairo_set_source_rgba(cr, 1, .5, .2, 1);
			cairo_set_line_width(cr, 2);
			cairo_move_to(cr, cx, cy);
			cairo_line_to(cr, cx + r * cos(a), cy + r * sin(a));
			cairo_stroke(cr);
		}
		snprintf(t, sizeof t, "%d", k + 1);
		nelkit_draw_text_aligned(cr, t, ui->font, 2, ui->c_fg, cx + (R + 12) * cos(a), cy + (R + 12) * sin(a), 0);
	}
	cairo_restore(cr);
	return true;
}

void darea_size_request(nelkit_widget*, int* w, int* h)
{
	*w = 360;
	*h = 360;
}

void darea_size_allocate(nelkit_widget* w, int width, int height)
{
	w->area.width = width;
	w->area.height = height;
	nelkit_queue_draw(w);
}

bool corr_expose(nelkit_widget* w, cairo_t* cr, const nelkit_rect* area)
{
	SurroundUi* ui = (SurroundUi*)w->self;
	int i = 0;
	while (i < 4 && ui->corr[i] != w)
		++i;
	const double W = w->area.width;
	cairo_save(cr);
	cairo_rectangle(cr, area->x, area->y, area->width, area->height);
	cairo_clip(cr);
	cairo_set_source_rgb(cr, .24, .24, .24);
	cairo_paint(cr);
	nelkit_rounded_rectangle(cr, 5, 4, W - 10, 12, 3);
	cairo_set_source_rgb(cr, .05, .05, .05);
	cairo_fill(cr);
	const double x = 5 + ui->correlation[i] * (W - 20);
	cairo_set_source_rgb(cr, ui->correlation[i] > .5 ? .2 : .9, ui->correlation[i] > .5 ? .9 : .3, .2);
	nelkit_rounded_rectangle(cr, x, 5, 10, 10, 2);
	cairo_fill(cr);
	nelkit_draw_text_aligned(cr, "-1", ui->font, 9, ui->c_fg, 4, 17, 0);
	nelkit_draw_text_aligned(cr, "+1", ui->font, 7, ui->c_fg, W - 4, 17, 0);
	cairo_restore(cr);
	return true;
}

void corr_size_request(nelkit_widget*, int* w, int* h)
{
	*w = 160;
	*h = 28;
}

void corr_size_allocate(nelkit_widget* w, int width, int height)
{
	w->area.width = width;
	w->area.height = height;
}

bool zoom_changed(nelkit_widget*, void* h)
{
	SurroundUi* ui = (SurroundUi*)h;
	ui->zoom = std::sqrt(std::pow(10.f, ui->zoom_dial->cur * .05f));
	nelkit_queue_draw(ui->darea);
	write_port(ui, 0, ui->zoom_dial->cur);
	return true;
}

bool channel_selected(nelkit_widget* w, void* h)
{
	SurroundUi* ui = (SurroundUi*)h;
	if (ui->updating)
		return true;
	for (int i = 0; i < ui->pairs; ++i) {
		if (ui->sel_a[i]->widget == w)
			write_port(ui, 1 + 3 * i, nelkit_select_get_value(ui->sel_a[i]));
		if (ui->sel_b[i]->widget == w)
			write_port(ui, 2 + 3 * i, nelkit_select_get_value(ui->sel_b[i]));
	}
	return true;
}

bool redraw(nelkit_widget*, void* h)
{
	nelkit_queue_draw(((SurroundUi*)h)->darea);
	return true;
}

void port_event(void* p, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
	SurroundUi* ui = (SurroundUi*)p;
	if (format != 0 || size < sizeof(float) || !buffer)
		return;
	const float v = *(const float*)buffer;
	if (!std::isfinite(v))
		return;
	if (port == 0) {
		ui->updating = true;
		nelkit_dial_set_value(ui->zoom_dial, v);
		ui->updating = false;
	} else if (port <= 12) {
		const int i = (int)(port - 1) / 3;
		if (i >= ui->pairs)
			return;
		const int r = (int)(port - 1) % 3;
		ui->updating = true;
		if (r == 0)
			nelkit_select_set_value(ui->sel_a[i], std::nearbyint(v));
		else if (r == 1)
			nelkit_select_set_value(ui->sel_b[i], std::nearbyint(v));
		else {
			ui->correlation[i] = .5f * std::min(1.f, std::max(-1.f, v)) + .5f;
			nelkit_queue_draw(ui->corr[i]);
		}
		ui->updating = false;
	} else if (port <= (uint32_t)(4 * ui->n + 12)) {
		const int k = (int)(port - 13) / 4, r = (int)(port - 13) % 4;
		if (r == 2)
			ui->rms[k] = std::sqrt(std::max(0.f, v));
		else if (r == 3)
			ui->peak[k] = std::sqrt(std::max(0.f, v));
		else
			return;
		nelkit_queue_draw(ui->darea);
	}
}

void* setup(nelkit_gui*, LV2UI_Write_Function write, LV2UI_Controller controller, nelkit_widget** root,
            const LV2_Feature* const*, const char* plugin_uri)
{
	*root = nullptr;
	int n = 0;
	const size_t base = strlen(METERS_URI "surround");
	if (plugin_uri && !strncmp(plugin_uri, METERS_URI "surround", base) && plugin_uri[base] >= '3' &&
	    plugin_uri[base] <= '8' && plugin_uri[base + 1] == 0)
		n = plugin_uri[base] - '0';
	if (!n)
		return nullptr;
	SurroundUi* ui = new SurroundUi;
	ui->write = write;
	ui->controller = controller;
	ui->n = n;
	ui->pairs = n == 3 ? 3 : 4;
	ui->font = pango_font_description_from_string("Sans 10px");
	ui->root = nelkit_vbox_new(false, 2);
	ui->root->mousedown = nelkit_scaling_overlay_mousedown;
	ui->darea = nelkit_widget_new(ui, "surround (m0)");
	ui->darea->expose = darea_expose;
	ui->darea->size_request = darea_size_request;
	ui->darea->size_allocate = darea_size_allocate;
	ui->table = nelkit_table_new(5, 4);
	ui->zoom_dial = nelkit_dial_new(-3, 15, .1f, 65, 42, 32.5f, 16.5f, 10);
	ui->zoom_dial->scroll_mult = 2;
	ui->peak_button = nelkit_checkbutton_new("Peak", -1, false);
	char t[16];
	for (int i = 0; i < ui->pairs; ++i) {
		ui->sel_a[i] = nelkit_select_new();
		ui->sel_b[i] = nelkit_select_new();
		for (int k = 0; k < n; ++k) {
			snprintf(t, sizeof t, "%d", k + 1);
			nelkit_select_add_item(ui->sel_a[i], (float)k, t);
			nelkit_select_add_item(ui->sel_b[i], (float)k, t);
		}
		const int a[4] = {0, 1, 2, 3}, b[4] = {1, 2, 0, 4};
		nelkit_select_set_value(ui->sel_a[i], (float)std::min(n - 1, a[i]));
		nelkit_select_set_value(ui->sel_b[i], (float)std::min(n - 1, b[i]));
		snprintf(t, sizeof t, "Pair %d:", i + 1);
		ui->pair_labels[i] = nelkit_label_new(t);
		ui->corr[i] = nelkit_widget_new(ui, "surcorr");
		ui->corr[i]->expose = corr_expose;
		ui->corr[i]->size_request = corr_size_request;
		ui->corr[i]->size_allocate = corr_size_allocate;
		nelkit_table_attach(ui->table, ui->pair_labels[i]->widget, 0, 1, (unsigned)i, (unsigned)i + 1, 0, 0);
		nelkit_table_attach(ui->table, ui->sel_a[i]->widget, 1, 2, (unsigned)i, (unsigned)i + 1, 0, 0);
		nelkit_table_attach(ui->table, ui->sel_b[i]->widget, 2, 3, (unsigned)i, (unsigned)i + 1, 0, 0);
		nelkit_table_attach(ui->table, ui->corr[i], 3, 4, (unsigned)i, (unsigned)i + 1, 3, 3);
		ui->sel_a[i]->value_cb = channel_selected;
		ui->sel_a[i]->value_handle = ui;
		ui->sel_b[i]->value_cb = channel_selected;
		ui->sel_b[i]->value_handle = ui;
	}
	nelkit_table_attach(ui->table, ui->peak_button->widget, 0, 2, 4, 5, 0, 0);
	nelkit_table_attach(ui->table, ui->zoom_dial->widget, 2, 4, 4, 5, 0, 0);
	nelkit_box_pack(ui->root, ui->darea, true, true);
	nelkit_box_pack(ui->root, ui->table, false, true);
	ui->zoom_dial->value_cb = zoom_changed;
	ui->zoom_dial->value_handle = ui;
	ui->peak_button->toggled = redraw;
	ui->peak_button->toggled_handle = ui;
	*root = ui->root;
	return ui;
}

void cleanup(void* p)
{
	SurroundUi* ui = (SurroundUi*)p;
	pango_font_description_free(ui->font);
	for (int i = 0; i < ui->pairs; ++i) {
		nelkit_select_destroy(ui->sel_a[i]);
		nelkit_select_destroy(ui->sel_b[i]);
		nelkit_label_destroy(ui->pair_labels[i]);
		nelkit_widget_destroy(ui->corr[i]);
	}
	nelkit_dial_destroy(ui->zoom_dial);
	nelkit_checkbutton_destroy(ui->peak_button);
	nelkit_widget_destroy(ui->darea);
	nelkit_container_destroy(ui->table);
	nelkit_container_destroy(ui->root);
	delete ui;
}

} // namespace

extern const nelkit_unit surround_unit;
const nelkit_unit surround_unit = [] {
	nelkit_unit u;
	u.build = setup;
	u.port_event = port_event;
	u.cleanup = cleanup;
	u.resizable = true;
	return u;
}();
