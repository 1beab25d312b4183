// The K-meter GUI: K-12, K-14 or K-20 bars with peak lines, K-relative
// scales and a peak-hold read-out.
#pragma once

#include "toolkit/nelkit.h"

// One K-meter GUI (K-12, K-14 or K-20, mono or stereo), made by
// kmeter_setup for the plug-in URI's variant and freed by kmeter_cleanup;
// GUI thread only. The write function and controller are the host's,
// borrowed until cleanup. Ports: 3 and 6 the levels, 4 (mono) or 7 and 8
// the peaks, 5 (mono) or 9 the peak hold, as linear values; 0 the control,
// whose sign is the scale (negative: dBFS, else K-relative).
struct KMeterUi {
	nelkit_widget* root = nullptr;
	LV2UI_Write_Function write = nullptr;
	LV2UI_Controller controller = nullptr;
	nelkit_widget* meter_widget = nullptr;
	cairo_surface_t* meter_surface[2] = {nullptr, nullptr};
	cairo_surface_t *scale_left = nullptr, *scale_right = nullptr, *footer_surface = nullptr, *header_surface = nullptr;
	cairo_pattern_t* bar_pattern = nullptr;
	PangoFontDescription* readout_font = nullptr;
	// per bar in dBFS (-90 nothing), and deflections in pixels now and as last
	// drawn
	float level_db[2] = {-90, -90}, peak_db[2] = {-90, -90};
	int level_px[2] = {2, 2}, peak_px[2] = {2, 2}, drawn_level_px[2] = {0, 0}, drawn_peak_px[2] = {0, 0};
	float peak_hold_db = -90;
	unsigned num_meters = 1;
	// the scales are rendered again (resized: the whole meter as well)
	bool resized = true, relabel = true;
	// 12, 14 or 20: where 0 dB of the K scale sits below full scale
	int kstandard = 20;
	// 0 waiting for the control port's first value; 1 answered it (3 or -3 by
	// the scale); 2 the peak hold arrived and 4 or -4 was sent
	int handshake = 0;
	// a click writes 1 and 2 alternately (negated in dBFS): the DSP clears its
	// peaks; a Control-click switches the scale and writes 4 or -4
	bool click_toggle = false;
	bool show_dbfs = true;
	int width = 61, height = 396;
	float c_fg[4] = {.9f, .9f, .9f, 1};
	float c_bg[4] = {.24f, .24f, .24f, 1};
};
typedef KMeterUi KmeterGui;

extern const nelkit_unit kmeter_unit;

// The bar height in pixels for a level in dBFS: linear in dB from -40 on
// the K scale up, in amplitude below; at least 2 pixels.
int kmeter_deflect(const KMeterUi* ui, float db);
// The peak hold as shown: in dBFS or K-relative by the scale, minus
// infinity at or below -90, "++++" above 99.
void kmeter_readout_text(const KMeterUi* ui, char* out, size_t n);
// Float port values only; non-finite ones are dropped. The control port's
// first value starts the handshake (see handshake).
void kmeter_port_event(void* ui, uint32_t port, uint32_t size, uint32_t format, const void* buffer);
// Null, with *root null, for a URI that begins with none of the six variants.
void* kmeter_setup(nelkit_gui* gui, LV2UI_Write_Function write, LV2UI_Controller controller, nelkit_widget** root,
                   const LV2_Feature* const* features, const char* plugin_uri);
void kmeter_cleanup(void* ui);
