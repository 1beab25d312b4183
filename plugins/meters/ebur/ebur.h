// The EBU R128 loudness meter GUI: level ring, read-outs, history radar and
// loudness histogram, above a table of display and integration controls.
// It has no control ports: everything travels as meter messages.
#pragma once

#include "common/meter_link.h"
#include "toolkit/nelkit.h"

#include <vector>

// One EBU R128 GUI, made by ebu_setup (null without urid:map) and freed by
// ebu_cleanup; GUI thread only. Its state is what the DSP last sent: the
// levels object, control messages that restore the settings (7 the
// display word, 8 the radar time, 9 transport and auto-reset, 10 a reset
// of the history, 11 a redraw), radar points and histogram points.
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

	// set while a message moves a control, so that its callback sends nothing back
	bool disable_signals = false;

	// momentary loudness and its maximum, short-term and its maximum,
	// integrated, range low and high (LUFS; -60 and below: none yet),
	// integration time (s) and true peak (linear)
	float lm = 0, mm = 0, ls = 0, ms = 0, il = 0, rx = 0, ry = 0, it = 0, tp = 0;

	// the radar's short-term and momentary history, one point per position
	// (radar_pos_max of them, at most 100000, as the DSP says), radar_pos_cur
	// the newest
	std::vector<float> radar_s, radar_m;
	int radar_pos_cur = 0, radar_pos_max = 0;

	// loudness histograms, 751 bins as the DSP counts them, with the total of each
	int histS[751] = {0}, histM[751] = {0};
	int histLenS = 0, histLenM = 0;

	// what is drawn now, to redraw only what changed: the radar position, the
	// ring's pixels, whether the whole histogram is due, a queued radar point
	// and which read-outs are queued, and the values last drawn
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
// The display settings as the DSP keeps them: 1 LUFS, 2 the narrow (+9)
// scale, 4 the ring shows short-term, 8 the histogram short-term, 16 the
// histogram instead of the radar, 64 true peak shown.
int ebu_display_word(const EbuMeterGui* ui);
// The ring's tick for a loudness (narrow: the +9 scale); 1000 for +inf,
// -1000 for any other value that is not finite.
int ebu_ring_position(float lufs, bool narrow);
// "-23.0", or relative to -23 LUFS in LU; minus infinity below -100.
void ebu_format_number(char* out, size_t n, float v, bool lu);
// 42.5" under a minute, 3'05"2 under ten minutes, 12'05" under an hour,
// 1h03' above.
void ebu_format_time(char* out, size_t n, float seconds);
// Null, with *root null, when the host offers no urid:map; the version text
// shown is the glue's.
void* ebu_setup(nelkit_gui* gui, LV2UI_Write_Function write, LV2UI_Controller controller, nelkit_widget** root,
                const LV2_Feature* const* features, const char* plugin_uri);
void ebu_cleanup(void* ui);
