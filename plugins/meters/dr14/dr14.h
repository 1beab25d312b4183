// The DR14 and true-peak+RMS meter GUI: per-channel meters, and for DR14 a
// summary panel with peak, top-20 RMS and dynamic range.
#pragma once

#include "common/meter_uris.h"
#include "toolkit/nelkit.h"

// One DR14 or true-peak+RMS GUI, mono or stereo, made by dr14_setup for the
// plug-in URI's variant and freed by dr14_cleanup; GUI thread only. The
// write function, controller and urid:map are the host's, borrowed until
// cleanup. Ports: 1 "Use Host Transport", 3 the integration time in
// seconds (negative while the DSP does not integrate); 6 to 10 and 13 to
// 17 each channel's bar level, true-peak maximum, RMS, top-20 RMS (for
// TP+RMS the peak) and DR, in dB; 18 the total DR.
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
	// set while a port event moves the transport switch, so that its callback
	// does not write the value back
	bool updating = false;
	unsigned num_meters = 1;
	bool is_dr14 = true;
	// (shown, current) pairs and (drawn, current) deflections per channel.
	float rms_db[2][2], peak_db[2][2], bar_db[2][2], max_db[2][2];
	int rms_px[2][2], peak_px[2][2], bar_px[2][2], max_px[2][2];
	// the DSP's DR values; 21 and above means none yet
	float dr[2] = {21, 21};
	float dr_total = 21;
	// seconds; integrating follows the port's sign, and the GUI sends meteron
	// or meteroff as it flips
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

// Pixels for a level in dB, linear from -70 to +3 dB.
int dr14_deflect(const Dr14Ui* ui, float v);
void dr14_readout_text(char* out, size_t n, float v);
// "(42 sec)", "(03'05")" or "(1h03'05")".
void dr14_time_text(char* out, size_t n, float t);
// Float port values only; NaN is dropped, a second channel's values on a
// mono GUI too.
void dr14_port_event(void* ui, uint32_t port, uint32_t size, uint32_t format, const void* buffer);
// Null, with *root null, without urid:map (said on stderr) or for a URI
// that is not one of the four variants. The unit's show and hide send
// meteron and meteroff.
void* dr14_setup(nelkit_gui* gui, LV2UI_Write_Function write, LV2UI_Controller controller, nelkit_widget** root,
                 const LV2_Feature* const* features, const char* plugin_uri);
void dr14_cleanup(void* ui);
