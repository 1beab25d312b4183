// Tuner GUI: ports, controls and layout, the tuner display and the
// spectrum plot with its threshold overlay.
#include "tuner/tuner.h"
#include "common/meter_link.h"

#include <lv2/atom/util.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Builds and runs the tuner's window. setup creates the widgets, connects their callbacks and
// renders the fixed backgrounds; port_event then stores and smooths values from the DSP, or passes
// spectrum points to the plot, and queues redraws. display_expose and spectrum_overlay draw from
// that stored state and from the spinners' current values. User changes go the other way, through
// the callbacks and write_port, which is muted while port_event itself sets widgets. The free
// functions at the top hold the conversions for the mode port and the level scale, and cleanup
// undoes setup.
float tuner_mode_word(int mode_item, float freq, int octave, int note)
{
	if (mode_item == 1)
		return freq;
	if (mode_item == 2) {
		// Notes travel as negative numbers so that they cannot be mistaken for a frequency. Octave
		// 4 with note 9 gives MIDI 69 and the word -70, which port_event decodes back. The clamp
		// stops at MIDI 127: octave 9 with note 11 would be 131, or -132, and is sent as -128.
		const int midi = (octave + 1) * 12 + note;
		return std::max(-128.f, (float)(-1 - midi));
	}
	return 0;
}

float tuner_meter_deflect(float db)
{
	// Piecewise linear, meeting -70 (5), -60 (12.5), -50 (22.5), -40 (35),
	// -30 (50) and -20 (67.5); the last piece runs on to 2 dB, where the
	// deflection falls back to full scale.
	if (db < -80)
		return 0;
	if (db < -70)
		return .5f * db + 40;
	if (db < -60)
		return .75f * db + 57.5f;
	if (db < -50)
		return db + 72.5f;
	if (db < -40)
		return 1.25f * db + 85;
	if (db < -30)
		return 1.5f * db + 95;
	if (db < -20)
		return 1.75f * db + 102.5f;
	if (db < 2)
		return 2 * db + 107.5f;
	// Tested rather than assumed, because NaN fails this comparison like all those before it and
	// so reaches the final return.
	if (db >= 2)
		return 110;
	return 0; // not a number
}

// Scales a deflection of 110 to 360 pixels, the length of the level bar. Lengths that round to 2,
// 3 or 4 all become 4, and anything shorter disappears: a deflection of 1 is 3.27 pixels, rounds
// to 3 and returns 4. The upper limit matters just below 2 dB, where the deflection exceeds 110.
int tuner_level_pixels(float deflection)
{
	const int p = (int)std::nearbyint((double)(deflection * 0.0090909f) * 360.0);
	if (p < 2)
		return 0;
	if (p <= 4)
		return 4;
	return std::min(p, 360);
}

namespace {

// The index is the semitone above C, as in a MIDI note modulo 12. The note selector uses the same
// indices, so the order is part of what is sent on the mode port.
const char* const kNotes[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// All state of one open window, handed around as the void pointer that setup returns. The p_
// fields keep values as received (the note clamped), while the _smoothed fields are running
// averages used for drawing. The surfaces, fonts, gradient and widgets belong to this struct and
// are released in cleanup.
struct TunerUi : MeterLink {
	nelkit_widget *root = nullptr, *table = nullptr, *display = nullptr, *tab_box = nullptr;
	nelkit_xydraw* spectrum = nullptr;
	nelkit_radiobutton *tab_tuning = nullptr, *tab_debug = nullptr;
	nelkit_separator *sep_tabs = nullptr, *sep_mode = nullptr, *sep_freq = nullptr;
	nelkit_label *lbl_tuning = nullptr, *lbl_octave = nullptr, *lbl_note = nullptr, *lbl_freq = nullptr;
	nelkit_spin *spn_tuning = nullptr, *spn_octave = nullptr, *spn_freq = nullptr;
	nelkit_select *sel_note = nullptr, *sel_mode = nullptr;
	nelkit_label* lbl_debug[7] = {nullptr};
	nelkit_spin* spn_debug[7] = {nullptr};
	PangoFontDescription *font_value = nullptr, *font_title = nullptr, *font_note = nullptr, *font_small = nullptr;
	cairo_surface_t *bg_display = nullptr, *bg_spectrum = nullptr;
	cairo_pattern_t* level_gradient = nullptr;
	float p_level = -100, p_freq = 0, p_octave = 0, p_note = 0, p_cent = 0, p_accuracy = 0;
	float level_smoothed = -90, accuracy_smoothed = 0, cent_smoothed = 0;
	// The counter as last received, the counter as last drawn, and the dash offset built up from
	// their differences. display_expose updates the last two, so drawing advances the strobe.
	float strobe_counter = 0, strobe_last = 0, strobe_phase = 0;
	// Set while port_event moves widgets to values that came from the DSP, so that their callbacks
	// do not send the same values back.
	bool suppress_writes = false;
	// The plot and the debug spinners are created either way; this decides whether the DSP is told
	// about the GUI at all.
	bool has_spectrum = false;
	const char* version_text = "v0.6.10";
};

const float kGrey60[4] = {.6f, .6f, .6f, 1};
const float kWhite[4] = {1, 1, 1, 1};

// The callbacks write through this function instead of calling the base class directly, which
// would bypass suppress_writes. The qualified call below picks the MeterLink member of the same
// name.
void write_port(TunerUi* ui, uint32_t port, float v)
{
	if (!ui->suppress_writes)
		ui->MeterLink::write_port(port, v);
}

// Only the tuner with a spectrum display has it sent.
void send(TunerUi* ui, LV2_URID otype)
{
	if (ui->has_spectrum)
		ui->send_blank(otype);
}

// A closed path of four quarter arcs of radius r about the corner centres
// (x0, y0) top left and (x1, y1) bottom right.
void rounded_box(cairo_t* cr, double x0, double y0, double x1, double y1, double r)
{
	cairo_new_path(cr);
	// The angles run on from one arc to the next, and cairo joins each arc to the previous one
	// with a straight edge. The box reaches r beyond the given centres: (20, 20) to (380, 280)
	// with radius 10 covers 10 to 390 across and 10 to 290 down.
	cairo_arc(cr, x1, y0, r, -M_PI / 2, 0);
	cairo_arc(cr, x1, y1, r, 0, M_PI / 2);
	cairo_arc(cr, x0, y1, r, M_PI / 2, M_PI);
	cairo_arc(cr, x0, y0, r, M_PI, 1.5 * M_PI);
	cairo_close_path(cr);
}

// Paints the parts of the display that do not change, once per window, so that an expose can
// simply copy them. It also creates the gradient for the level bar. The fonts must be loaded
// first, and the surface must exist before display_expose runs.
void render_display_background(TunerUi* ui)
{
	if (ui->bg_display)
		return;
	ui->bg_display = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 300);
	cairo_t* cr = cairo_create(ui->bg_display);
	cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
	cairo_set_source_rgba(cr, .24, .24, .24, 1);
	cairo_paint(cr);
	rounded_box(cr, 20, 20, 380, 280, 10);
	cairo_set_source_rgba(cr, 0, 0, 0, 1);
	cairo_fill(cr);
	// The opaque base was written with SOURCE, which replaces pixels outright. From here on,
	// translucent colours and text have to blend with it.
	cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
	cairo_set_line_width(cr, 1);
	nelkit_draw_text_aligned(cr, "The Brelo Tuner Tube", ui->font_title, 2, kWhite, 200, 30, 0);

	rounded_box(cr, 22, 152, 378, 168, 4);
	cairo_set_source_rgba(cr, .3, .3, .3, 1);
	cairo_fill(cr);
	nelkit_draw_text_aligned(cr, "C E N T", ui->font_title, 2, kGrey60, 200, 160, 0);
	// The in-tune band about 0 cent.
	cairo_pattern_t* band = cairo_pattern_create_linear(163.5, 0, 236, 0);
	const float stops[7][5] = {{0, .8f, .8f, 0, 0},   {.1f, .8f, .8f, 0, .3f}, {.25f, 0, .8f, 0, .3f}, {.5f, 0, .8f, 0, .4f},
	                           {.75f, 0, .8f, 0, .3f}, {.9f, .8f, .8f, 0, .3f}, {1, .8f, .8f, 0, 0}};
	for (const auto& st : stops)
		cairo_pattern_add_color_stop_rgba(band, st[0], st[1], st[2], st[3], st[4]);
	cairo_rectangle(cr, 164, 150, 72.5, 20);
	cairo_set_source(cr, band);
	cairo_fill(cr);
	cairo_pattern_destroy(band);
	const double dash = 1.5;
	for (int c = -40; c <= 40; c += 5) {
		if (c == 0)
			cairo_set_source_rgba(cr, 0, 1, 0, 1);
		else if (std::abs(c) <= 10)
			cairo_set_source_rgba(cr, .9, .9, 0, 1);
		else
			cairo_set_source_rgba(cr, 1, 0, 0, 1);
		// The half pixel centres a one pixel line on a pixel column, which keeps it sharp: +10
		// cents gives 236 - .5 = 235.5. A larger w shortens the mark from both ends, so the odd
		// fives are shorter than the tens.
		const double x = std::nearbyint(200 + 3.6 * c) - .5, w = c % 10 ? 4.5 : 1.5;
		cairo_set_dash(cr, &dash, 1, 0);
		cairo_move_to(cr, x, 150 + w);
		cairo_line_to(cr, x, 169.5 - w);
		cairo_stroke(cr);
		// Dashes stay in the context until cleared, and the level marks further down are meant to
		// be solid.
		cairo_set_dash(cr, nullptr, 0, 0);
	}
	nelkit_draw_text_aligned(cr, "-45", ui->font_small, 2, kGrey60, 37.5, 160, 0);
	nelkit_draw_text_aligned(cr, "+45", ui->font_small, 2, kGrey60, 361.5, 160, 0);

	rounded_box(cr, 22, 187, 378, 203, 4);
	cairo_set_source_rgba(cr, .3, .3, .3, 1);
	cairo_fill(cr);
	nelkit_draw_text_aligned(cr, "S T R O B E", ui->font_title, 2, kGrey60, 200, 195, 0);

	rounded_box(cr, 22, 222, 378, 228, 4);
	cairo_set_source_rgba(cr, .3, .3, .3, 1);
	cairo_fill(cr);
	// A negative grey is a marker and not a colour: it selects red for the 0 dB mark.
	const struct {
		float db, grey;
	} ticks[] = {{-72, .5f}, {-66, .5f}, {-60, .5f}, {-54, .6f}, {-48, .6f}, {-42, .6f},
	             {-36, .6f}, {-18, .8f}, {-12, .8f}, {-6, .8f},  {0, -1}};
	for (const auto& t : ticks) {
		// Uses the same two conversions as the live bar, so a change to the scale moves marks and
		// bar together. For -18 dB the deflection is 71.5, which is 234 pixels and puts the mark
		// at 253.5.
		const double x = tuner_level_pixels(tuner_meter_deflect(t.db)) + 20 - .5;
		if (t.grey < 0)
			cairo_set_source_rgba(cr, 1, 0, 0, 1);
		else
			cairo_set_source_rgba(cr, t.grey, t.grey, t.grey, 1);
		cairo_move_to(cr, x, 221.5);
		cairo_line_to(cr, x, 228.5);
		cairo_stroke(cr);
	}
	nelkit_draw_text_aligned(cr, "signal level", ui->font_small, 2, kGrey60, 200, 225, 0);

	rounded_box(cr, 22, 242, 378, 248, 4);
	cairo_set_source_rgba(cr, .3, .3, .3, 1);
	cairo_fill(cr);
	nelkit_draw_text_aligned(cr, "accuracy", ui->font_small, 2, kGrey60, 200, 245, 0);
	const float grey20[4] = {.2f, .2f, .2f, 1};
	nelkit_draw_text_aligned(cr, ui->version_text, ui->font_small, 7, grey20, 15, 20, 4.712389);
	cairo_destroy(cr);

	// The gradient is fixed in display coordinates and not stretched to the bar, so a rising level
	// uncovers further colours. Beyond x = 360 cairo repeats the last stop, which colours the rest
	// of a full bar.
	ui->level_gradient = cairo_pattern_create_linear(0, 0, 360, 0);
	const float lstops[][5] = {{0, 0, 0, 0, 0}, {.045454543f, 0, 0, .5f, .6f}, {.15909091f, .1f, .2f, .8f, .6f},
	                           {.26136363f, 0, .7f, .1f, .6f}, {.65f, 0, .8f, 0, .6f}, {.86818177f, .4f, .8f, 0, .6f},
	                           {.92272723f, .8f, .8f, 0, .6f}, {.9590909f, .8f, .4f, 0, .6f}, {1, .8f, 0, 0, .6f}};
	for (const auto& st : lstops)
		cairo_pattern_add_color_stop_rgba(ui->level_gradient, st[0], st[1], st[2], st[3], st[4]);
}

// Draws the tuner display from the stored port values over the prepared background. It also moves
// the strobe on, so the number of exposes does not matter but the counter change since the last
// one does.
bool display_expose(nelkit_widget* w, cairo_t* cr, const nelkit_rect* area)
{
	TunerUi* ui = (TunerUi*)w->self;
	cairo_save(cr);
	cairo_rectangle(cr, area->x, area->y, area->width, area->height);
	cairo_clip(cr);
	cairo_set_source_surface(cr, ui->bg_display, 0, 0);
	cairo_paint(cr);
	cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
	char t[256];
	// Keeps the array index between 0 and 11 and drops any fraction.
	const int note = (int)std::min(11.f, std::max(0.f, ui->p_note));
	// Padding the name to two characters keeps the octave in the same place, as in "C 4" and
	// "C#4".
	snprintf(t, sizeof t, "%-2s%.0f", kNotes[note], (double)ui->p_octave);
	nelkit_draw_text_aligned(cr, t, ui->font_note, 3, kWhite, 100, 80, 0);
	// A deviation of a semitone or more is not printed.
	if (std::fabs(ui->cent_smoothed) < 100) {
		snprintf(t, sizeof t, "%+6.2f\u00a2", (double)ui->cent_smoothed);
		nelkit_draw_text_aligned(cr, t, ui->font_value, 1, kWhite, 325, 80, 0);
	}
	// Expected frequency of the note (MIDI note m) at the tuning.
	const float tuning = ui->spn_tuning->dial->cur;
	const float m = ui->p_note + 12 * ui->p_octave + 12;
	// The exponent is zero at MIDI 69, since 69 / 12 = 5.75, so note 9 in octave 4 shows exactly
	// the tuning. MIDI 81 gives twice that, 880 Hz at 440. Outside the MIDI range just the tuning
	// is shown.
	if (m >= 0 && m < 128)
		snprintf(t, sizeof t, "%7.2fHz @ %5.1fHz", (double)(tuning * std::exp2(m * 0.083333336f - 5.75f)), (double)tuning);
	else
		snprintf(t, sizeof t, "@ %5.1fHz\n", (double)tuning);
	nelkit_draw_text_aligned(cr, t, ui->font_small, 2, kWhite, 160, 125, 0);
	// NaN fails this test as well, so it shows as no signal.
	if (ui->p_freq > 0) {
		snprintf(t, sizeof t, "%.2fHz", (double)ui->p_freq);
		nelkit_draw_text_aligned(cr, t, ui->font_value, 5, kWhite, 200, 280, 0);
		if (std::fabs(ui->cent_smoothed) <= 5)
			cairo_set_source_rgba(cr, 0, .8, 0, .7);
		else
			cairo_set_source_rgba(cr, .8, 0, 0, .7);
		// A flat note gives a negative width, and the rectangle then extends to the left: -10
		// cents is 36 pixels left of the centre.
		cairo_rectangle(cr, 199.5, 150, 3.6 * ui->cent_smoothed, 20);
		cairo_fill(cr);
	} else {
		nelkit_draw_text_aligned(cr, " -- no signal -- ", ui->font_value, 5, kGrey60, 200, 280, 0);
	}
	const int raw = (int)std::nearbyint((double)(tuner_meter_deflect(ui->level_smoothed) * 0.0090909f) * 360.0);
	// Leaves out very short bars. The threshold is passed at about -77 dB, where the length
	// computed with the extra 6 dB is already around 14 pixels, so the right corner centre stays
	// right of the left one.
	if (raw >= 5) {
		// The length is read 6 dB above the smoothed level. At -24 dB it is that of -18, 234
		// pixels, and with the radius of 3 the bar ends at x = 254.
		const double wl = tuner_level_pixels(tuner_meter_deflect(ui->level_smoothed + 6));
		rounded_box(cr, 23, 223, wl + 17, 227, 3);
		cairo_set_source(cr, ui->level_gradient);
		cairo_fill(cr);
	}
	if (ui->p_freq != 0) {
		// The accuracy bar grows from the centre to the side given by the sign, and its colour
		// changes at 10, 25, 50 and 100.
		const float a = ui->accuracy_smoothed;
		double width = 0;
		bool bar = true;
		if (std::fabs(a) < 10) {
			rounded_box(cr, 164, 244, 236, 246, 4);
			cairo_set_source_rgba(cr, 0, .8, 0, .4);
			cairo_fill(cr);
			// Up to 2 either way the green box stands alone, without a bar on top.
			bar = std::fabs(a) > 2;
			cairo_set_source_rgba(cr, 0, 0, .9, .2);
			width = 2.4 * a;
		} else if (a > -25 && a < 25) {
			cairo_set_source_rgba(cr, .2, .3, .9, .7);
			width = 2.4 * a;
		} else if (a > -50 && a < 50) {
			cairo_set_source_rgba(cr, .6, .6, .2, .7);
			width = 2.4 * a;
		} else if (a > -100 && a < 100) {
			cairo_set_source_rgba(cr, .9, .3, .2, .7);
			// Compresses the outer range so that it ends where the fixed width takes over: at 100,
			// 133.3 * 1.35 is 180.
			width = (a > 0 ? a + 33.3 : a - 33.3) * 1.3503375843960987;
		} else if (a >= 100 || a <= -100) {
			cairo_set_source_rgba(cr, .9, 0, 0, .7);
			width = a >= 100 ? 180 : -180;
		} else {
			bar = false; // not a number
		}
		if (bar) {
			cairo_rectangle(cr, 200, 240, width, 10);
			cairo_fill(cr);
		}
	}
	// Strobe: moves with the DSP's counter by the cents off pitch.
	double r = .5, g = .5, b = .5;
	// The strobe is tinted yellow on a draw where the counter has risen and stays grey otherwise.
	// A counter that fell, as after a restart, moves nothing and is just taken as the new
	// reference.
	if (ui->strobe_counter != ui->strobe_last) {
		if (ui->strobe_counter > ui->strobe_last) {
			// The distance is the counter's advance times four times the cents, so an exact pitch
			// stands still. An advance of .1 at 5 cents adds 2 to the phase.
			ui->strobe_phase += (ui->strobe_counter - ui->strobe_last) * 4 * ui->p_cent;
			r = g = .8;
			b = 0;
		}
		ui->strobe_last = ui->strobe_counter;
	}
	cairo_save(cr);
	cairo_set_source_rgba(cr, r, g, b, .8);
	const double d8 = 8, d16 = 16;
	// A negative offset shifts the dashes to the right, so a sharp note runs right and a flat one
	// left. The fine pattern moves at twice the speed of the coarse one below.
	cairo_set_dash(cr, &d8, 1, -2 * ui->strobe_phase);
	cairo_set_line_width(cr, 8);
	cairo_move_to(cr, 20, 195);
	cairo_line_to(cr, 380, 195);
	cairo_stroke(cr);
	cairo_set_dash(cr, &d16, 1, -ui->strobe_phase);
	cairo_set_line_width(cr, 16);
	cairo_move_to(cr, 20, 195);
	cairo_line_to(cr, 380, 195);
	cairo_stroke(cr);
	cairo_restore(cr);
	cairo_restore(cr);
	return true;
}

void display_size_request(nelkit_widget*, int* w, int* h)
{
	*w = 400;
	*h = 300;
}


void render_spectrum_background(TunerUi* ui)
{
	// The plot keeps a bare pointer to the surface, so it is detached before the old surface is
	// destroyed and attached again once the new one is complete.
	nelkit_xydraw_set_surface(ui->spectrum, nullptr, 1.0f);
	if (ui->bg_spectrum)
		cairo_surface_destroy(ui->bg_spectrum);
	ui->bg_spectrum = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 400);
	cairo_t* cr = cairo_create(ui->bg_spectrum);
	cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
	cairo_set_source_rgba(cr, .24, .24, .24, 1);
	cairo_rectangle(cr, 0, 0, 400, 300);
	cairo_fill(cr);
	cairo_save(cr);
	rounded_box(cr, 20, 20, 380, 280, 10);
	cairo_set_source_rgba(cr, 0, 0, 0, 1);
	// The path is kept because the next call clips to it, holding the grid inside the rounded box.
	cairo_fill_preserve(cr);
	cairo_clip(cr);
	cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
	cairo_set_line_width(cr, 1);
	char t[16];
	const double level_dash[2] = {3, 1.5}, freq_dash = 1.5;
	for (int d = 6; d <= 90; d += 6) {
		// 280 pixels for 92 dB, the range of the plot: -60 dB lies at 10 + 182.6 = 192.6, and its
		// line is drawn at 193.5. The same factor appears in level_y.
		const float y0 = 10.f + (float)d * 3.0434782608695654f;
		const double y = std::nearbyint(y0) + .5;
		cairo_set_source_rgba(cr, .2, .2, .2, 1);
		cairo_set_dash(cr, level_dash, 2, 0);
		cairo_move_to(cr, 10, y);
		cairo_line_to(cr, 390, y);
		cairo_stroke(cr);
		cairo_set_dash(cr, nullptr, 0, 0);
		snprintf(t, sizeof t, "%+0.0fdB", (double)-d);
		nelkit_draw_text_aligned(cr, t, ui->font_small, 1, kGrey60, 385, y0, 0);
	}
	for (int f = 50; f <= 1450; f += 50) {
		// 380 pixels for 1500 Hz, matching x_scale and area_w set in setup: 600 Hz lies at x =
		// 162. spectrum_overlay repeats this factor, so all of them have to change together.
		const float x0 = 10.f + (float)f * 0.2533333333333333f;
		const double x = std::nearbyint(x0) - .5;
		cairo_set_source_rgba(cr, .2, .2, .2, 1);
		// Lines at the odd fifties are dashed; the hundreds are solid and carry labels up to 1300
		// Hz.
		if (f % 100)
			cairo_set_dash(cr, &freq_dash, 1, 0);
		cairo_move_to(cr, x, 10);
		cairo_line_to(cr, x, 290);
		cairo_stroke(cr);
		cairo_set_dash(cr, nullptr, 0, 0);
		if (f % 100 == 0 && f <= 1300) {
			if (f < 1000)
				snprintf(t, sizeof t, "%dHz", f);
			else
				snprintf(t, sizeof t, "%0.1fkHz", f / 1000.0);
			nelkit_draw_text_aligned(cr, t, ui->font_small, 1, kGrey60, x0, 10, 4.712389);
		}
	}
	cairo_restore(cr);
	cairo_destroy(cr);
	nelkit_xydraw_set_surface(ui->spectrum, ui->bg_spectrum, 1.0f);
}

// Height of a level on the plot, from 10 at 0 dB to 290 at -92 dB. Differences of two results
// serve as rectangle heights and may be negative, which cairo accepts.
float level_y(float db) { return 10.f - db * 3.0434782608695654f; }

// Draws the thresholds and the detected pitch between the plot's background and its bars, called
// from xydraw_expose. The thresholds are read straight from the spinners, so a change shows at the
// next redraw without a reply from the DSP.
void spectrum_overlay(cairo_t* cr, void* h)
{
	TunerUi* ui = (TunerUi*)h;
	const float thr_abs = ui->spn_debug[0]->dial->cur, thr_rms = ui->spn_debug[1]->dial->cur,
	            fund_rms = ui->spn_debug[2]->dial->cur, over = ui->spn_debug[3]->dial->cur,
	            cut = ui->spn_debug[4]->dial->cur, filt1 = ui->spn_debug[5]->dial->cur, filtn = ui->spn_debug[6]->dial->cur;
	rounded_box(cr, 20, 20, 380, 280, 10);
	// The clip is set before the save below and therefore outlives this function: it also confines
	// the spectrum bars, until xydraw_expose restores its own state.
	cairo_clip(cr);
	const float yt = level_y(thr_abs);
	cairo_set_source_rgba(cr, .2, .2, .4, .5);
	cairo_rectangle(cr, 0, yt, 400, 290 - yt);
	cairo_fill(cr);
	cairo_save(cr);
	const float yl = level_y(ui->level_smoothed);
	const auto level_line = [&] {
		const double d = 1.5;
		cairo_set_source_rgba(cr, .6, .6, .8, .6);
		cairo_set_line_width(cr, 1.5);
		cairo_set_dash(cr, &d, 1, 0);
		cairo_move_to(cr, 0, std::nearbyint(yl) - .5);
		cairo_line_to(cr, 400, std::nearbyint(yl) - .5);
		cairo_stroke(cr);
		cairo_set_dash(cr, nullptr, 0, 0);
	};
	if (ui->p_freq > 0) {
		if (ui->level_smoothed > -90) {
			const float xf = 10.f + ui->p_freq * 0.2533333333333333f;
			level_line();
			cairo_set_source_rgba(cr, .1, .5, .1, .3);
			// Shades from the current level to the level plus the threshold. At -20 dB with a
			// threshold of -45 the band runs from -20 down to -65 dB.
			cairo_rectangle(cr, 0, yl, 400, level_y(ui->level_smoothed + thr_rms) - yl);
			cairo_fill(cr);
			cairo_set_source_rgba(cr, .1, .5, .4, .4);
			// The same idea for the second threshold, limited to a 10 pixel strip around the
			// detected frequency. A positive threshold makes the strip point upwards.
			cairo_rectangle(cr, xf - 5.5, yl, 10, level_y(ui->level_smoothed + fund_rms) - yl);
			cairo_fill(cr);
		}
		const nelkit_xydraw* plot = ui->spectrum;
		if (ui->tab_debug->cbtn->active && plot->count > 0) {
			// The strongest point within 10 Hz of the fundamental and the
			// filter regions the thresholds describe from there.
			float peak = -100;
			for (uint32_t i = 0; i < plot->count; ++i)
				if (std::fabs(plot->xs[i] - ui->p_freq) < 10 && plot->ys[i] > peak)
					peak = plot->ys[i];
			// With no usable point near the fundamental the regions would have no level to hang
			// from, so they are left out.
			if (peak > -85) {
				// fx is the distance of one fundamental in pixels and x0 its place on the plot. At
				// 300 Hz fx is 76 and x0 is 86; x0 + fx = 162 is 600 Hz and x0 + 3 * fx = 314 is
				// 1200 Hz.
				const float fx = ui->p_freq * 0.2533333333333333f, x0 = fx + 10, yp = level_y(peak);
				const struct {
					float x, w, db, r, g, b, a;
				} regions[] = {{x0, 400 - x0, cut, .5f, .1f, .1f, .3f},
				               {x0, 400 - x0, over + cut, .8f, .1f, .1f, .3f},
				               {x0, fx, filt1, .1f, .1f, .6f, .4f},
				               {x0 + fx, 400 - x0 - fx, filt1 + filtn, .2f, .1f, .6f, .3f},
				               {x0 + 3 * fx, 400 - x0 - 3 * fx, filt1 + 2 * filtn, .2f, .1f, .6f, .3f}};
				// Regions overlap, and their translucent colours add up. At a high fundamental a
				// start can lie beyond x = 400 and the width turns negative; the rectangle then
				// falls outside the clip.
				for (const auto& r : regions) {
					cairo_set_source_rgba(cr, r.r, r.g, r.b, r.a);
					cairo_rectangle(cr, r.x, yp, r.w, level_y(peak + r.db) - yp);
					cairo_fill(cr);
				}
				const double X = std::nearbyint(x0), Y = std::nearbyint(yp);
				cairo_set_line_width(cr, 1);
				cairo_set_source_rgba(cr, .9, .9, .9, .8);
				cairo_move_to(cr, X - 3.5, Y - 3);
				cairo_line_to(cr, X + 2.5, Y + 3);
				cairo_stroke(cr);
				cairo_move_to(cr, X + 2.5, Y - 3);
				cairo_line_to(cr, X - 3.5, Y + 3);
				cairo_stroke(cr);
			}
		}
		cairo_set_source_rgba(cr, 0, .9, 0, .6);
		cairo_set_line_width(cr, 3.5);
		const double xf = std::nearbyint(10.f + ui->p_freq * 0.2533333333333333f) - .5;
		cairo_move_to(cr, xf, 10);
		cairo_line_to(cr, xf, 290);
		cairo_stroke(cr);
		const double d = 1.5;
		cairo_set_dash(cr, &d, 1, 0);
		cairo_set_line_width(cr, 4);
		cairo_set_source_rgba(cr, .2, .8, 0, .6);
		// Dashed lines at one, two and three octaves above the fundamental; those past the right
		// edge are clipped.
		for (int k : {2, 4, 8}) {
			const double x = std::nearbyint(10.f + (float)k * ui->p_freq * 0.2533333333333333f);
			cairo_move_to(cr, x, 10);
			cairo_line_to(cr, x, 290);
			cairo_stroke(cr);
		}
		cairo_set_dash(cr, nullptr, 0, 0);
	} else if (ui->level_smoothed > -80) {
		level_line();
	}
	cairo_restore(cr);
}

// Shared by the mode and note selectors and the octave and frequency spinners, since the port
// value depends on all four. It enables the inputs the mode uses and sends the whole word again.
// During a port event the sensitivity still follows while the write is dropped.
bool on_mode_changed(nelkit_widget*, void* h)
{
	TunerUi* ui = (TunerUi*)h;
	const int mode = ui->sel_mode->active;
	nelkit_select* ns = ui->sel_note;
	const bool note = mode == 2, freq = mode == 1;
	// The flag is set directly on the selector, so the redraw has to be requested here, and only
	// when something changed.
	if (ns->sensitive != note) {
		ns->sensitive = note;
		nelkit_queue_draw(ns->widget);
	}
	nelkit_spin_set_sensitive(ui->spn_octave, note);
	nelkit_spin_set_sensitive(ui->spn_freq, freq);
	write_port(ui, 4, tuner_mode_word(mode, ui->spn_freq->dial->cur, (int)ui->spn_octave->dial->cur, ns->active));
	return true;
}

bool on_tuning_changed(nelkit_widget*, void* h)
{
	TunerUi* ui = (TunerUi*)h;
	write_port(ui, 5, ui->spn_tuning->dial->cur);
	// The expected frequency on the display is computed from this spinner.
	nelkit_queue_draw(ui->display);
	return true;
}

bool on_debug_changed(nelkit_widget*, void* h)
{
	TunerUi* ui = (TunerUi*)h;
	// All seven thresholds, whichever changed: the DSP takes them as a set.
	for (int i = 0; i < 7; ++i)
		write_port(ui, 13 + (uint32_t)i, ui->spn_debug[i]->dial->cur);
	// The overlay draws its regions from these spinners, so the plot has to follow.
	nelkit_queue_draw(ui->spectrum->widget);
	return true;
}

// Switches the control table between the tuning and debug rows. It looks at the debug button's
// state and ignores the widget argument, which lets both buttons share it and setup call it with
// null.
bool on_tab_changed(nelkit_widget*, void* h)
{
	TunerUi* ui = (TunerUi*)h;
	const bool debug = ui->tab_debug->cbtn->active;
	for (int i = 0; i < 7; ++i) {
		nelkit_widget_show(ui->lbl_debug[i]->widget, debug);
		nelkit_widget_show(ui->spn_debug[i]->hbox, debug);
	}
	for (nelkit_widget* wd : {ui->lbl_tuning->widget, ui->spn_tuning->hbox, ui->sep_mode->widget, ui->sel_mode->widget,
	                          ui->lbl_note->widget, ui->sel_note->widget, ui->lbl_octave->widget, ui->spn_octave->hbox,
	                          ui->lbl_freq->widget, ui->spn_freq->hbox})
		nelkit_widget_show(wd, !debug);
	// The rows of the other page take their place at once, and the window
	// fits the new table (hidden rows take no space).
	const bool relayout = ui->sep_freq->widget->hidden != debug;
	// This separator's visibility records which page was shown last, so it had to be compared
	// before it changes here. A second call for the same page then finds no difference and skips
	// the relayout.
	nelkit_widget_show(ui->sep_freq->widget, !debug);
	if (nelkit_gui* gui = relayout ? nelkit_widget_gui(ui->root) : nullptr)
		nelkit_toplevel_relayout(gui, true, false);
	return true;
}

// Receives everything the DSP sends: spectrum atoms in the event format, and single floats in
// format 0 for ports 4 to 19. Values are stored or put into widgets here, and drawing happens
// later from that state.
void port_event(void* p, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
	TunerUi* ui = (TunerUi*)p;
	if (!buffer)
		return;
	if (format == ui->u.atom_eventTransfer) {
		const LV2_Atom_Object* obj = meter_object(buffer, size, ui->u);
		if (!obj || obj->body.otype != ui->u.tuner_spectrum)
			return;
		// lv2_atom_object_get leaves the pointer of a missing key untouched, so both start as
		// null. The 0 ends its argument list.
		const LV2_Atom *ax = nullptr, *ay = nullptr;
		lv2_atom_object_get(obj, ui->u.tuner_data_x, &ax, ui->u.tuner_data_y, &ay, 0);
		uint32_t nx = 0, ny = 0;
		const float* x = meter_get_float_vector(ax, ui->u, &nx);
		const float* y = meter_get_float_vector(ay, ui->u, &ny);
		if (!x || !y)
			return;
		// Only as many points as both vectors hold.
		nelkit_xydraw_set_points(ui->spectrum, std::min(nx, ny), x, y);
		return;
	}
	if (format != 0 || size < sizeof(float) || port < 4 || port > 19)
		return;
	const float v = *(const float*)buffer;
	// A value that is not a number selects Auto on the mode port and means
	// no signal on the frequency port; on the others, whose values are
	// smoothed or set into widgets, it is dropped.
	if (std::isnan(v) && port != 4 && port != 7)
		return;
	switch (port) {
	case 4:
		ui->suppress_writes = true;
		// Positive values are a fixed frequency, -1 to -128 a note, and everything else, including
		// 0 and NaN, is Auto.
		if (v > 0 && v <= 10000) {
			nelkit_select_set_item(ui->sel_mode, 1);
			nelkit_dial_set_value(ui->spn_freq->dial, v);
		} else if (v >= -128 && v <= -1) {
			nelkit_select_set_item(ui->sel_mode, 2);
			// Inverse of tuner_mode_word: -70 gives MIDI 69, hence octave 69 / 12 - 1 = 4 and note
			// 69 % 12 = 9. The lowest word, -128, gives octave 9 and note 7.
			const int n = (int)std::trunc(-1 - v);
			nelkit_dial_set_value(ui->spn_octave->dial, (float)(n / 12 - 1));
			nelkit_select_set_item(ui->sel_note, n % 12);
		} else {
			nelkit_select_set_item(ui->sel_mode, 0);
		}
		ui->suppress_writes = false;
		break;
	case 5:
		ui->suppress_writes = true;
		nelkit_dial_set_value(ui->spn_tuning->dial, v);
		ui->suppress_writes = false;
		break;
	case 6:
		ui->p_level = v;
		// Moves 30% of the way to the new level: from -90 a reading of -20 gives -69. Below -90
		// the average snaps to the floor instead of creeping towards it.
		ui->level_smoothed = v < -90 ? -90.f : (float)(ui->level_smoothed + 0.3 * (v - ui->level_smoothed) + 1e-12);
		// While the strobe counter is nonzero its own port triggers the redraws; the level does so
		// just as long as the counter is zero.
		if (v > -100 && ui->strobe_counter == 0)
			nelkit_queue_draw(ui->display);
		break;
	case 7:
		ui->p_freq = v;
		// Written so that NaN counts as no signal too. Clearing the average lets the next note
		// start from 0 and not from the last deviation.
		if (!(v > 0))
			ui->cent_smoothed = 0;
		break;
	case 8: ui->p_octave = v; break;
	case 9: ui->p_note = std::min(11.f, std::max(0.f, v)); break;
	case 10:
		ui->p_cent = v;
		// An infinite value would stay in the running average for good, so it is kept out.
		if (std::isfinite(v))
			ui->cent_smoothed = (float)(ui->cent_smoothed + 0.4 * (v - ui->cent_smoothed) + 1e-12);
		break;
	case 11:
		ui->p_accuracy = v;
		// Zero takes effect at once, while other values are followed slowly, 3% of the gap per
		// update.
		ui->accuracy_smoothed = v == 0 ? 0.f : (float)(ui->accuracy_smoothed + 0.03 * (v - ui->accuracy_smoothed) + 1e-12);
		break;
	case 12:
		ui->strobe_counter = v;
		nelkit_queue_draw(ui->display);
		break;
	default:
		ui->suppress_writes = true;
		// Ports 13 to 19 map to indices 0 to 6. The spinners exist even in the variant that does
		// not show them, so the access is valid there too.
		nelkit_dial_set_value(ui->spn_debug[port - 13]->dial, v);
		ui->suppress_writes = false;
		break;
	}
}

nelkit_spin* spin(float mn, float mx, float st, float dfl)
{
	nelkit_spin* s = nelkit_spin_new(mn, mx, st);
	nelkit_dial_set_default(s->dial, dfl);
	nelkit_dial_set_value(s->dial, dfl);
	return s;
}

// Builds the window for one of two variants and returns the state, or null with an empty root when
// the URI matches neither. The order matters: fonts before the backgrounds that use them, initial
// values before callbacks, and the message to the DSP last.
void* setup(nelkit_gui*, LV2UI_Write_Function write, LV2UI_Controller controller, nelkit_widget** root,
            const LV2_Feature* const* features, const char* plugin_uri)
{
	*root = nullptr;
	// A variant is named by the URI the plug-in's begins with, so a longer
	// URI ("...#oneX") still selects it.
	auto begins_with = [plugin_uri](const char* variant) {
		return plugin_uri && !strncmp(plugin_uri, variant, strlen(variant));
	};
	bool two;
	if (begins_with(TUNER_URI "one"))
		two = false;
	else if (begins_with(TUNER_URI "two"))
		two = true;
	else
		return nullptr;
	TunerUi* ui = meter_link_new<TunerUi>(write, controller, features, "Brelo.lv2 UI");
	if (!ui)
		return nullptr;
	ui->has_spectrum = two;
	ui->font_value = pango_font_description_from_string("Mono 18px");
	ui->font_title = pango_font_description_from_string("Sans 14px");
	ui->font_note = pango_font_description_from_string("Mono 56px");
	ui->font_small = pango_font_description_from_string("Mono 11px");
	ui->root = nelkit_hbox_new(false, 2);
	ui->display = nelkit_widget_new(ui, "tuner (m0)");
	ui->display->expose = display_expose;
	ui->display->size_request = display_size_request;
	ui->display->xalign = ui->display->yalign = 0;
	// Created in both variants because port_event, the background rendering and cleanup use it
	// without a check; just the packing depends on the variant.
	ui->spectrum = nelkit_xydraw_new();
	ui->spectrum->line_width = 1.5f;
	const float red[4] = {1, 0, .2f, 1};
	memcpy(ui->spectrum->colour, red, sizeof red);
	// With these factors 0 to 1500 Hz fills the width, and -92 to 0 dB the height: the offset of 1
	// puts 0 dB at the top and -92 dB at the bottom.
	ui->spectrum->x_scale = 1 / 1500.f;
	ui->spectrum->y_scale = 1 / 92.f;
	ui->spectrum->y_offset = 1;
	ui->spectrum->area_x = 10;
	ui->spectrum->area_w = 380;
	ui->spectrum->area_y = 10;
	ui->spectrum->area_h = 279.5f;
	ui->spectrum->draw_cb = spectrum_overlay;
	ui->spectrum->draw_handle = ui;
	ui->table = nelkit_table_new(3, 2);
	ui->tab_box = nelkit_hbox_new(false, 2);
	ui->tab_tuning = nelkit_radiobutton_new("Tuning", nullptr);
	// Joining the first button's group makes the two tabs exclusive.
	ui->tab_debug = nelkit_radiobutton_new("Debug", ui->tab_tuning->group);
	ui->sep_tabs = nelkit_separator_new(true);
	ui->sep_mode = nelkit_separator_new(true);
	ui->sep_freq = nelkit_separator_new(true);
	ui->sep_tabs->line_width = ui->sep_mode->line_width = 0;
	ui->spn_tuning = spin(220, 880, .5f, 440);
	ui->spn_octave = spin(-1, 9, 1, 4);
	ui->spn_freq = spin(20, 1000, .5f, 440);
	// Minimum, maximum and initial value of each threshold. The row order is also the order of the
	// ports from 13 up and of the values read in spectrum_overlay.
	const float dbg[7][3] = {{-100, 0, -75}, {-50, 0, -45}, {-50, 10, -40}, {0, 40, 20}, {0, 60, 5}, {-100, 0, -30}, {-100, 0, -15}};
	const char* dbg_names[7] = {"Threshold (abs)", "Threshold (rms)", "Fund. (rms)", "1st over (fund)", "1st cut  (fund)",
	                            "Filt 1st (fund)", "Filt Nth (n-1)"};
	for (int i = 0; i < 7; ++i) {
		ui->spn_debug[i] = spin(dbg[i][0], dbg[i][1], .5f, dbg[i][2]);
		ui->lbl_debug[i] = nelkit_label_new(dbg_names[i]);
		ui->lbl_debug[i]->widget->xalign = 0;
		ui->spn_debug[i]->hbox->xalign = 0;
	}
	ui->sel_mode = nelkit_select_new();
	nelkit_select_add_item(ui->sel_mode, 0, "Auto");
	nelkit_select_add_item(ui->sel_mode, 1, "Freq");
	nelkit_select_add_item(ui->sel_mode, 2, "Note");
	ui->sel_note = nelkit_select_new();
	for (int i = 0; i < 12; ++i)
		nelkit_select_add_item(ui->sel_note, (float)i, kNotes[i]);
	// Item 9 is A, which with the octave's initial 4 makes MIDI 69.
	ui->sel_note->default_item = 9;
	nelkit_select_set_item(ui->sel_note, 9);
	ui->lbl_tuning = nelkit_label_new("Tuning");
	ui->lbl_octave = nelkit_label_new("Octave");
	ui->lbl_note = nelkit_label_new("Note");
	ui->lbl_freq = nelkit_label_new("Freq");
	// Note, octave and frequency start disabled, the same state on_mode_changed gives them in
	// Auto.
	ui->sel_note->sensitive = false;
	nelkit_spin_set_sensitive(ui->spn_octave, false);
	nelkit_spin_set_sensitive(ui->spn_freq, false);
	ui->spn_octave->hbox->xalign = 0;
	nelkit_spin_set_label_width(ui->spn_octave, 20);
	ui->spn_tuning->hbox->xalign = 1;
	nelkit_spin_set_label_width(ui->spn_tuning, 0);
	ui->spn_freq->hbox->xalign = 0;
	nelkit_spin_set_label_width(ui->spn_freq, 0);
	for (nelkit_widget* w : {ui->sel_note->widget, ui->lbl_octave->widget, ui->lbl_note->widget, ui->lbl_freq->widget})
		w->xalign = 0;
	nelkit_box_pack(ui->tab_box, ui->tab_tuning->cbtn->widget, false, false);
	nelkit_box_pack(ui->tab_box, ui->tab_debug->cbtn->widget, false, false);
	auto at = [&](nelkit_widget* w, unsigned l, unsigned r, unsigned t, int xo, int yo) {
		nelkit_table_attach_padded(ui->table, w, l, r, t, t + 1, xo, yo, 2);
	};
	// The tabs, a separator and the seven thresholds take rows 0 to 8 in the larger variant, so
	// the tuning controls start at row 9 there and at 0 otherwise.
	const unsigned r0 = two ? 9 : 0;
	if (two) {
		at(ui->tab_box, 0, 2, 0, 3, 0);
		at(ui->sep_tabs->widget, 0, 2, 1, 0, 3);
		for (unsigned i = 0; i < 7; ++i) {
			at(ui->lbl_debug[i]->widget, 0, 1, 2 + i, 3, 0);
			at(ui->spn_debug[i]->hbox, 1, 2, 2 + i, 3, 0);
		}
	}
	at(ui->lbl_tuning->widget, 0, 1, r0, 0, 0);
	at(ui->spn_tuning->hbox, 1, 2, r0, 0, 0);
	at(ui->sep_mode->widget, 0, 2, r0 + 1, 0, 3);
	at(ui->sel_mode->widget, 0, 2, r0 + 2, 3, 0);
	at(ui->lbl_note->widget, 0, 1, r0 + 3, 0, 0);
	at(ui->sel_note->widget, 1, 2, r0 + 3, 3, 0);
	at(ui->lbl_octave->widget, 0, 1, r0 + 4, 0, 0);
	at(ui->spn_octave->hbox, 1, 2, r0 + 4, 0, 0);
	at(ui->sep_freq->widget, 1, 2, r0 + 5, 3, 0);
	at(ui->lbl_freq->widget, 0, 1, r0 + 6, 0, 0);
	at(ui->spn_freq->hbox, 1, 2, r0 + 6, 0, 0);
	nelkit_box_pack(ui->root, ui->display, false, false);
	if (two)
		nelkit_box_pack(ui->root, ui->spectrum->widget, false, false);
	nelkit_box_pack(ui->root, ui->table, false, false);
	// Callbacks are connected after the initial values are in place, so building the window writes
	// none of them to the DSP's ports.
	ui->tab_tuning->cb = on_tab_changed;
	ui->tab_tuning->handle = ui;
	ui->tab_debug->cb = on_tab_changed;
	ui->tab_debug->handle = ui;
	ui->sel_mode->value_cb = on_mode_changed;
	ui->sel_mode->value_handle = ui;
	ui->sel_note->value_cb = on_mode_changed;
	ui->sel_note->value_handle = ui;
	ui->spn_octave->value_cb = on_mode_changed;
	ui->spn_octave->value_handle = ui;
	ui->spn_freq->value_cb = on_mode_changed;
	ui->spn_freq->value_handle = ui;
	ui->spn_tuning->value_cb = on_tuning_changed;
	ui->spn_tuning->value_handle = ui;
	if (two) {
		for (nelkit_spin* s : ui->spn_debug) {
			s->value_cb = on_debug_changed;
			s->value_handle = ui;
		}
		nelkit_radiobutton_activate(ui->tab_tuning);
		// Called directly so that the rows match the active tab whether or not the activation
		// above reached the callback.
		on_tab_changed(nullptr, ui);
	}
	render_display_background(ui);
	render_spectrum_background(ui);
	// Sent once the plot and its background are ready to take the spectrum the DSP will start
	// sending.
	send(ui, ui->u.tuner_ui_on);
	*root = ui->root;
	return ui;
}

void cleanup(void* p)
{
	TunerUi* ui = (TunerUi*)p;
	// The host's write function is still valid here: tell the DSP first.
	send(ui, ui->u.tuner_ui_off);
	// The plot has to let go of its background before the loop below destroys it.
	nelkit_xydraw_set_surface(ui->spectrum, nullptr, 1.f);
	for (cairo_surface_t* s : {ui->bg_display, ui->bg_spectrum})
		if (s)
			cairo_surface_destroy(s);
	if (ui->level_gradient)
		cairo_pattern_destroy(ui->level_gradient);
	for (PangoFontDescription* f : {ui->font_value, ui->font_title, ui->font_note, ui->font_small})
		pango_font_description_free(f);
	// These were created in both variants, so no check on has_spectrum is needed.
	for (int i = 0; i < 7; ++i) {
		nelkit_spin_destroy(ui->spn_debug[i]);
		nelkit_label_destroy(ui->lbl_debug[i]);
	}
	for (nelkit_spin* s : {ui->spn_tuning, ui->spn_octave, ui->spn_freq})
		nelkit_spin_destroy(s);
	for (nelkit_label* l : {ui->lbl_tuning, ui->lbl_octave, ui->lbl_note, ui->lbl_freq})
		nelkit_label_destroy(l);
	nelkit_select_destroy(ui->sel_mode);
	nelkit_select_destroy(ui->sel_note);
	nelkit_radiobutton_destroy(ui->tab_debug);
	nelkit_radiobutton_destroy(ui->tab_tuning);
	for (nelkit_separator* s : {ui->sep_tabs, ui->sep_mode, ui->sep_freq})
		nelkit_separator_destroy(s);
	nelkit_xydraw_destroy(ui->spectrum);
	nelkit_widget_destroy(ui->display);
	// The containers go after the widgets they held, and the root after the two boxes inside it.
	nelkit_container_destroy(ui->tab_box);
	nelkit_container_destroy(ui->table);
	nelkit_container_destroy(ui->root);
	delete ui;
}

} // namespace

// The state type is local to this file, so these accessors take the pointer setup returned as
// void. The index must be 0 to 6 and is not checked.
nelkit_spin* tuner_debug_spin(void* p, int i) { return ((TunerUi*)p)->spn_debug[i]; }
nelkit_select* tuner_mode_select(void* p) { return ((TunerUi*)p)->sel_mode; }
// Pairs the frequency as received with the smoothed cents, the same two values the display shows.
TunerPitch tuner_pitch(void* p) { return {((TunerUi*)p)->p_freq, ((TunerUi*)p)->cent_smoothed}; }

// The table through which the toolkit runs this GUI. The pointer that build returns is the one
// port_event and cleanup cast back to TunerUi.
const nelkit_unit tuner_unit = [] {
	nelkit_unit u;
	u.build = setup;
	u.port_event = port_event;
	u.cleanup = cleanup;
	u.resizable = true;
	u.fit_canvas = true;
	u.title = TUNER_URI;
	return u;
}();
