// The EBU R128 loudness meter GUI: level ring, read-outs, history radar and
// loudness histogram, above a table of display and integration controls.
// It has no control ports: everything travels as meter messages.
#pragma once

#include "common/meter_link.h"
#include "toolkit/nelkit.h"

#include <vector>

struct EbuMeterGui : MeterLink {

	nelkit_widget* box = nullptr;
	nelkit_checkbutton* btn_start = nullptr; // "Integrate"
	nelkit_pushbutton* btn_reset = nullptr;
	nelkit_widget* table = nullptr;
	nelkit_radiobutton *cbx_lufs = nullptr, *cbx_lu = nullptr;
	nelkit_radiobutton *cbx_sc9 = nullptr, *cbx_sc18 = nullptr;
	nelkit_radiobutton *cbx_ring_short = nullptr, *cbx_ring_mom = nullptr;
	nelkit_radiobutton *cbx_hist_short = nullptr, *cbx_hist_mom = nullptr;
	nelkit_checkbutton *cbx_transport = nullptr, *cbx_autoreset = nullptr, *cbx_truepeak = nullptr;
	nelkit_radiobutton *cbx_radar = nullptr, *cbx_histogram = nullptr;
	nelkit_spin* spn_radartime = nullptr;
	nelkit_label *lbl_ringinfo = nullptr, *lbl_radarinfo = nullptr;
	nelkit_separator* sep[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
	nelkit_widget* m0 = nullptr;

	cairo_pattern_t* radar_pat = nullptr;
	cairo_pattern_t* hist_pat[2] = {nullptr, nullptr};
	cairo_pattern_t* ring_pat[2] = {nullptr, nullptr};
	cairo_surface_t* tick_mask = nullptr;
	cairo_surface_t* ring_lit[2] = {nullptr, nullptr}; // every tick lit, per range
	cairo_surface_t* ring_grey = nullptr;              // every tick unlit
	cairo_surface_t* radar_surf = nullptr;
	cairo_surface_t* label_surf = nullptr;
	cairo_surface_t* overlay_surf = nullptr;
	bool redraw_labels = true;
	bool fonts_made = false;
	PangoFontDescription* font[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

	bool disable_signals = false;

	float lm = 0, mm = 0, ls = 0, ms = 0, il = 0, rx = 0, ry = 0, it = 0, tp = 0;

	std::vector<float> radar_s, radar_m;
	int radar_pos_cur = 0, radar_pos_max = 0;

	int histS[751] = {0}, histM[751] = {0};
	int histLenS = 0, histLenM = 0;

	int radar_pos_disp = -1;
	int circ_max = -1, circ_val = -1;
	bool fullhist = false;
	int radar_queued = -1;
	bool queued[6] = {false, false, false, false, false, false};
	float prev_lufs[5] = {0, 0, 0, 0, 0};

	const char* nfo = nullptr;
	int sent = 0; // messages sent (tests read it)
};

extern const nelkit_unit ebur_unit;

// Message handling and helpers, exposed for tests.
void ebu_port_event(void* ui, uint32_t port, uint32_t size, uint32_t format, const void* buffer);
int ebu_display_word(const EbuMeterGui* ui);
int ebu_ring_position(float lufs, bool narrow);
void ebu_format_number(char* out, size_t n, float v, bool lu);
void ebu_format_time(char* out, size_t n, float seconds);
void* ebu_setup(nelkit_gui* gui, LV2UI_Write_Function write, LV2UI_Controller controller, nelkit_widget** root,
                const LV2_Feature* const* features, const char* plugin_uri);
void ebu_cleanup(void* ui);
