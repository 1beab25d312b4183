// The DR14 and true-peak+RMS meter GUI: per-channel meters, and for DR14 a
// summary panel with peak, top-20 RMS and dynamic range.
#pragma once

#include "common/meter_uris.h"
#include "toolkit/nelkit.h"

struct Dr14Ui {
	LV2UI_Write_Function write = nullptr;
	LV2UI_Controller controller = nullptr;
	MeterUrids uris;
	const LV2_URID_Map* map = nullptr;
	nelkit_widget* root = nullptr;
	nelkit_widget* meter_widget = nullptr;
	nelkit_widget* panel_widget = nullptr;
	nelkit_widget* control_box = nullptr;
	nelkit_label* info_label = nullptr;
	nelkit_separator* spacer = nullptr;
	nelkit_checkbutton* transport_button = nullptr;
	nelkit_pushbutton* reset_button = nullptr;
	bool updating = false;
	unsigned num_meters = 1;
	bool is_dr14 = true;
	// (shown, current) pairs and (drawn, current) deflections per channel.
	float rms_db[2][2], peak_db[2][2], bar_db[2][2], max_db[2][2];
	int rms_px[2][2], peak_px[2][2], bar_px[2][2], max_px[2][2];
	float dr[2] = {21, 21};
	float dr_total = 21;
	float integration_time = 0;
	bool integrating = true;
	int width = 74, height = 396;
	bool resized = true;
	float c_fg[4] = {.9f, .9f, .9f, 1};
	float c_bg[4] = {.24f, .24f, .24f, 1};
	PangoFontDescription *font_small = nullptr, *font_value = nullptr, *font_label = nullptr, *font_big = nullptr;
	cairo_surface_t *scale_left = nullptr, *scale_right = nullptr;
	cairo_pattern_t *bar_pattern = nullptr, *peak_pattern = nullptr, *rms_pattern = nullptr, *gloss_pattern = nullptr;
	int meteroff_sent = 0; // for tests
};

extern const nelkit_unit dr14_unit;

int dr14_deflect(const Dr14Ui* ui, float v);
void dr14_readout_text(char* out, size_t n, float v);
void dr14_time_text(char* out, size_t n, float t);
void dr14_port_event(void* ui, uint32_t port, uint32_t size, uint32_t format, const void* buffer);
void* dr14_setup(nelkit_gui* gui, LV2UI_Write_Function write, LV2UI_Controller controller, nelkit_widget** root,
                 const LV2_Feature* const* features, const char* plugin_uri);
void dr14_cleanup(void* ui);
