// The K-meter GUI: K-12, K-14 or K-20 bars with peak lines, K-relative
// scales and a peak-hold read-out.
#pragma once

#include "toolkit/nelkit.h"

struct KMeterUi {
	nelkit_widget* root = nullptr;
	LV2UI_Write_Function write = nullptr;
	LV2UI_Controller controller = nullptr;
	nelkit_widget* meter_widget = nullptr;
	cairo_surface_t* meter_surface[2] = {nullptr, nullptr};
	cairo_surface_t *scale_left = nullptr, *scale_right = nullptr, *footer_surface = nullptr, *header_surface = nullptr;
	cairo_pattern_t* bar_pattern = nullptr;
	PangoFontDescription* readout_font = nullptr;
	float level_db[2] = {-90, -90}, peak_db[2] = {-90, -90};
	int level_px[2] = {2, 2}, peak_px[2] = {2, 2}, drawn_level_px[2] = {0, 0}, drawn_peak_px[2] = {0, 0};
	float peak_hold_db = -90;
	unsigned num_meters = 1;
	bool resized = true, relabel = true;
	int kstandard = 20;
	int handshake = 0;
	bool click_toggle = false;
	bool show_dbfs = true;
	int width = 61, height = 396;
	float c_fg[4] = {.9f, .9f, .9f, 1};
	float c_bg[4] = {.24f, .24f, .24f, 1};
};
typedef KMeterUi KmeterGui;

extern const nelkit_unit kmeter_unit;

int kmeter_deflect(const KMeterUi* ui, float db);
void kmeter_readout_text(const KMeterUi* ui, char* out, size_t n);
void kmeter_port_event(void* ui, uint32_t port, uint32_t size, uint32_t format, const void* buffer);
void* kmeter_setup(nelkit_gui* gui, LV2UI_Write_Function write, LV2UI_Controller controller, nelkit_widget** root,
                   const LV2_Feature* const* features, const char* plugin_uri);
void kmeter_cleanup(void* ui);
