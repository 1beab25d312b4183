// The digital peak meter GUI: true-peak bars (one or two) and the 30-band
// third-octave spectrum with display offset, response and peak hold.
#pragma once

#include "toolkit/nelkit.h"

struct DpmGui {
	nelkit_widget* root = nullptr;
	LV2UI_Write_Function write = nullptr;
	LV2UI_Controller controller = nullptr;
	nelkit_widget *meter_box = nullptr, *control_box = nullptr, *meter_area = nullptr;
	nelkit_scale* offset_scale = nullptr;
	nelkit_label* response_label = nullptr;
	nelkit_checkbutton* peakhold_button = nullptr;
	nelkit_dial* response_dial = nullptr;
	nelkit_separator* separator = nullptr;
	cairo_surface_t* bar_surface[31] = {nullptr};
	cairo_surface_t* label_surface[31] = {nullptr};
	cairo_surface_t *left_scale = nullptr, *right_scale = nullptr, *dial_annotation = nullptr;
	cairo_pattern_t* meter_pattern = nullptr;
	PangoFontDescription *font_small = nullptr, *font_band = nullptr, *font_num = nullptr, *font_hover = nullptr;
	float level[31], peak[31];
	int level_px[31], drawn_level_px[31], peak_px[31], drawn_peak_px[31];
	bool suppress = false;
	float offset = 0;
	unsigned count = 1;
	bool spectrum = false;
	bool click_toggle = false;
	int handshake = 0;
	bool scale_dirty = true, rebuild = true, peakhold = true, force_bars = false;
	uint32_t peakhold_word = 1;
	float bars_offset = -100, scale_offset = -100;
	int hover = -1;
	float column_width = 28, bar_width = 12, bar_x = 8.5f;
	int natural_width = 88, used_width = 0, alloc_width = 0, height = 396;
	float foreground[4] = {.9f, .9f, .9f, 1};
	float background[4] = {.24f, .24f, .24f, 1};
	float scale = 1;
};

extern const nelkit_unit dpm_unit;

int dpm_deflect(const DpmGui* ui, float db);
void dpm_readout_text(char* out, size_t n, float v);
void dpm_port_event(void* ui, uint32_t port, uint32_t size, uint32_t format, const void* buffer);
void* dpm_setup(nelkit_gui* gui, LV2UI_Write_Function write, LV2UI_Controller controller, nelkit_widget** root,
                const LV2_Feature* const* features, const char* plugin_uri);
void dpm_cleanup(void* ui);
