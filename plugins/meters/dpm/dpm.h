// The digital peak meter GUI: true-peak bars (one or two) and the 30-band
// third-octave spectrum with display offset, response and peak hold.
#pragma once

#include "toolkit/nelkit.h"

// One digital peak or third-octave GUI, made by dpm_setup for the plug-in
// URI's variant and freed by dpm_cleanup; every member is for the host's
// GUI thread only. The write function and controller are the host's,
// borrowed until cleanup. Ports: true peak 3 and 6 the falling levels, 4
// (mono) or 7 and 8 the peaks, 0 the control; spectrum 0 to 29 the bands'
// levels, 30 to 59 their peaks (dB), 60 the response, 61 the control, 62
// the offset, 63 the peak-hold word.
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
	// per bar in dB (-100 nothing yet), and deflections in pixels, now and as
	// last drawn (only bars whose pixels moved are drawn again)
	float level[31], peak[31];
	int level_px[31], drawn_level_px[31], peak_px[31], drawn_peak_px[31];
	// set while a port event moves a control, so that its callback does not
	// write the value back to the port it came from
	bool suppress = false;
	// display offset in dB, -12 to +32; the scale and the bars remember the
	// offset they were rendered at (scale_offset, bars_offset)
	float offset = 0;
	// bars: 1 or 2 true-peak bars, or the 30 bands
	unsigned count = 1;
	bool spectrum = false;
	// a click on the meter writes 1 and 2 alternately to the control port,
	// which makes the DSP clear its peaks
	bool click_toggle = false;
	// 0 waiting for the control port's first value; 1 asked the DSP (-3 on the
	// control port) to mark a peak port with -500; 2 it did, and -4 was sent
	int handshake = 0;
	bool scale_dirty = true, rebuild = true, peakhold = true, force_bars = false;
	// bit 0: peak hold on (port 63)
	uint32_t peakhold_word = 1;
	float bars_offset = -100, scale_offset = -100;
	// the spectrum band under the pointer (its value is shown), -1 none
	int hover = -1;
	// geometry in pixels at GUI scale 1; scale is the GUI's scaling factor
	float column_width = 28, bar_width = 12, bar_x = 8.5f;
	int natural_width = 88, used_width = 0, alloc_width = 0, height = 396;
	// The root's allocation at scale 1, recorded once: the spectrum GUI's
	// widget scale follows the window's size relative to it.
	float base_width = 0, base_height = 0;
	int window_width = 0, window_height = 0; // the window's size at the last allocation
	// the scale set by the window's size; a scale set otherwise and the
	// window's size when it was set
	float auto_scale = 1, picked_scale = 0;
	int hold_width = 0, hold_height = 0;
	// The root box's own allocation, run by dpm_top_allocate.
	nelkit_allocate_fn box_allocate = nullptr;
	float foreground[4] = {.9f, .9f, .9f, 1};
	float background[4] = {.24f, .24f, .24f, 1};
	float scale = 1;
};

extern const nelkit_unit dpm_unit;

// The bar height in pixels for a level in dB (offset included), by the
// meter's law from -70 to +6 dB; at least 2, at most the usable height.
int dpm_deflect(const DpmGui* ui, float db);
// "++++" above 99, "+1.5" above -10, "-42 " above -99.9, minus infinity below.
void dpm_readout_text(char* out, size_t n, float v);
// Takes float port values only (format 0); non-finite values are dropped.
void dpm_port_event(void* ui, uint32_t port, uint32_t size, uint32_t format, const void* buffer);
// Null, with *root null, for a URI that is not one of the four variants.
void* dpm_setup(nelkit_gui* gui, LV2UI_Write_Function write, LV2UI_Controller controller, nelkit_widget** root,
                const LV2_Feature* const* features, const char* plugin_uri);
void dpm_cleanup(void* ui);
