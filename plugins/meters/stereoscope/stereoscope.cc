// Stereo scope GUI: for every FFT bin (or 1/12-octave band) of a stereo
// signal a line from the centre towards the louder channel, at its warped
// logarithmic frequency, coloured by level, over a fading history. Ports:
// 6 FFT size, 7 band mode, 8 persistence.
#include "common/meter_link.h"
#include "common/stereo_analysis.h"
#include "common/uri_base.h"
#include "toolkit/nelkit.h"

#include <lv2/atom/util.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Turns a stereo signal into a fading picture of where each frequency sits between left and right.
// port_event feeds audio to the FFT and analyse smooths the result into position and level, after
// which a redraw is queued; display_expose then draws the bins over the faded previous picture.
// lock guards the FFT and both arrays between these two paths, and reinit takes it itself, so
// reinit must not be called with the lock held. It also marks grid and history stale for the next
// expose. The arrays hold 8192 entries, so bin_count must stay within that.
struct StereoScopeUi : MeterLink {
	StereoAnalysis fft;
	nelkit_widget *root = nullptr, *display = nullptr, *display_row = nullptr, *control_row = nullptr;
	nelkit_dial* persistence_dial = nullptr;
	nelkit_select* fft_select = nullptr;
	nelkit_checkbutton* bands_button = nullptr;
	nelkit_label *fft_label = nullptr, *persistence_label = nullptr;
	nelkit_separator *spacer = nullptr, *rule = nullptr;
	cairo_surface_t *plot_surface = nullptr, *grid_surface = nullptr;
	PangoFontDescription *font_small = nullptr, *font_medium = nullptr;
	// Smoothed stereo position (0 left, 0.5 centre, 1 right) and power of
	// each bin; a negative level is a bin without data yet.
	float position[8192];
	float level[8192];
	std::mutex lock;
	// suppress is set while a host value is put into a widget, so that the widget's callback does
	// not send it back to the port.
	bool suppress = false, update_grid = true, clear_history = true;
	int width = 370, height = 370;
	// The values reinit works out for 48 kHz: (1 - 10000/48000) / (5000/48000)^2 = 72.96, and
	// log10(73.96) is about 1.869.
	float warp = 72.96f, warp_norm = 1.8689f;
	float c_fg[4] = {.9f, .9f, .9f, 1};
	float c_bg[4] = {.24f, .24f, .24f, 1};
};

void reinit(StereoScopeUi* ui, uint32_t bins)
{
	std::lock_guard<std::mutex> g(ui->lock);
	// The floor of 128 also covers the count of 0 that port_event passes on for a port value that
	// is not positive.
	ui->fft.setup(std::max<uint32_t>(128, bins), ui->fft.sample_rate);
	const float sr = (float)ui->fft.sample_rate;
	// Solves (1 + warp * a)^2 = 1 + warp for a = 5000 / sr, which puts 2500 Hz at half the plot
	// height whatever the sample rate.
	ui->warp = (1 + (-10000 / sr)) / ((5000 / sr) * (5000 / sr));
	ui->warp_norm = std::log10(ui->warp + 1);
	ui->update_grid = ui->clear_history = true;
	for (uint32_t k = 0; k < ui->fft.bin_count; ++k) {
		ui->position[k] = .5f;
		ui->level[k] = -100;
	}
}

// Smooths each bin's stereo position and power towards the new analysis.
void analyse(StereoScopeUi* ui)
{
	const FftAnalysisBuffer *L = ui->fft.left, *R = ui->fft.right;
	for (uint32_t k = 1; k + 1 < ui->fft.bin_count; ++k) {
		const float l = L->power[k], r = R->power[k];
		// Both channels silent: the division by sqrt(m) below would have nothing to work on, so
		// the bin goes to the centre at level 0, which draws no line.
		if (l < 1e-20f && r < 1e-20f) {
			ui->position[k] = .5f;
			ui->level[k] = 0;
			continue;
		}
		const float m = std::max(l, r);
		// The amplitude difference relative to the louder channel: l = 1 and r = .25 give .5 + .5
		// * (.5 - 1) / 1 = .25, while a signal on the right alone gives 1.
		const double p = .5 + .5 * ((double)std::sqrt(r) - (double)std::sqrt(l)) / (double)std::sqrt(m);
		// Each analysis moves the level a tenth of the way to the louder channel's power. A fresh
		// bin climbs from -100, so at a steady power of 1 it turns positive after 44 analyses.
		ui->level[k] = (float)(ui->level[k] + (.1 * (m - ui->level[k]) + 1e-20));
		ui->position[k] = (float)(ui->position[k] + (.1 * (float)(p - ui->position[k]) + 1e-10));
	}
}

// y of a frequency given as a fraction of the Nyquist frequency.
double freq_y(const StereoScopeUi* ui, float x)
{
	// 360 is the plot height and .3018868 nearly log10(2), so x = 0 lands at 365 and x = 1 close
	// to 5. The final .5 puts a thin line on a pixel centre.
	const float scale = 360.f / ui->warp_norm;
	return std::rint(365 - scale * .3018868f * fast_log2(1 + ui->warp * x)) + .5;
}

// Colour of a power; false when it draws nothing.
bool level_colour_of(float power, double rgb[3], float* v)
{
	// Written as a negated comparison so that NaN is rejected too.
	if (!(power > 1e-12f))
		return false;
	// db is about 10 * log10(power). Powers below -86 dB draw nothing and those above -6 dB
	// saturate: 1e-4 is -40 dB and gives v = 46 * .0125 = .575.
	const float db = 3.018868f * fast_log2(power), t = db + 6;
	if (t < -80)
		return false;
	*v = t > 0 ? 1.f : (db + 86) * .0125f;
	// As v goes from 0 to 1, the hue falls from .7 to -.02 and the lightness rises from .3 to .7.
	const float h = .7f - .72f * *v, l = .3f + .4f * *v;
	// The two helper values of the usual HSL to RGB conversion, for a saturation of .9.
	const float q = l < .5f ? l * 1.9f : l * .100000024f + .9f, pp = 2 * l - q;
	nelkit_hue_channels(h, pp, q, rgb);
	return true;
}

// Leaves a rounded square as the current path for the caller to fill, stroke or clip. Its edges
// lie at 5 - o and 365 + o.
void plot_area(cairo_t* cr, double o)
{
	cairo_new_path(cr);
	cairo_arc(cr, 360 + o, 10 - o, 5, -M_PI / 2, 0);
	cairo_arc(cr, 360 + o, 360 + o, 5, 0, M_PI / 2);
	cairo_arc(cr, 10 - o, 360 + o, 5, M_PI / 2, M_PI);
	cairo_arc(cr, 10 - o, 10 - o, 5, M_PI, 1.5 * M_PI);
	cairo_close_path(cr);
}

void draw_grid(StereoScopeUi* ui)
{
	cairo_t* cr = cairo_create(ui->grid_surface);
	cairo_set_source_rgba(cr, ui->c_bg[0], ui->c_bg[1], ui->c_bg[2], ui->c_bg[3]);
	cairo_rectangle(cr, 0, 0, ui->width, ui->height);
	cairo_fill(cr);
	cairo_set_line_width(cr, 1);
	plot_area(cr, 0);
	cairo_set_source_rgba(cr, 0, 0, 0, 1);
	cairo_fill(cr);
	// Half a pixel further out, the one pixel border runs just outside the black area instead of
	// over its edge.
	plot_area(cr, .5);
	cairo_set_source_rgba(cr, .9, .9, .9, 1);
	cairo_stroke(cr);
	const double dash[2] = {1, 2};
	cairo_set_dash(cr, dash, 2, 0);
	const float label[4] = {.6f, .6f, .6f, .5f};
	const float sr = (float)ui->fft.sample_rate;
	char t[16];
	// Octave lines up to the Nyquist frequency; rounding up makes the first label 63 Hz, and 1000
	// Hz reads 1 KHz.
	for (float f = 62.5f; f < sr / 2; f *= 2) {
		if (f < 1000)
			snprintf(t, sizeof t, "%d Hz", (int)std::ceil(f));
		else
			snprintf(t, sizeof t, "%d KHz", (int)std::ceil(f * .001f));
		const double y = freq_y(ui, 2 * f / sr);
		cairo_set_source_rgba(cr, .4, .4, .4, 1);
		cairo_move_to(cr, 5, y);
		cairo_line_to(cr, 365, y);
		cairo_stroke(cr);
		nelkit_draw_text_aligned(cr, t, ui->font_small, -1, label, 360, y, 0);
	}
	// x of a level difference on each side, on the scale 5 + 360 * position. For 6 dB the quieter
	// amplitude is .501 of the louder, so the position is .749 and x about 275.
	const struct {
		double a, b;
		const char* text;
	} positions[] = {{205.5, 165.5, "1dB"}, {238.5, 132.5, "3dB"}, {275.5, 95.5, "6dB"}, {308.5, 62.5, "10dB"}, {347.5, 23.5, "20dB"}};
	for (const auto& p : positions) {
		cairo_set_source_rgba(cr, .4, .4, .4, 1);
		for (double x : {p.a, p.b}) {
			cairo_move_to(cr, x, 5);
			cairo_line_to(cr, x, 365);
			cairo_stroke(cr);
		}
		for (double x : {p.a, p.b})
			nelkit_draw_text_aligned(cr, p.text, ui->font_small, -1, label, x, 8, -M_PI / 2);
	}
	cairo_set_source_rgba(cr, .4, .4, .4, 1);
	cairo_set_line_width(cr, 3.5);
	const double centre_dash[2] = {1, 3};
	cairo_set_dash(cr, centre_dash, 2, 2);
	cairo_move_to(cr, 185.5, 5);
	cairo_line_to(cr, 185.5, 365);
	cairo_stroke(cr);
	cairo_set_dash(cr, nullptr, 0, 0);
	const float grey[4] = {.5f, .5f, .5f, 1};
	nelkit_draw_text_aligned(cr, "L", ui->font_medium, -2, grey, 11, 17, 0);
	nelkit_draw_text_aligned(cr, "R", ui->font_medium, -2, grey, 359, 17, 0);
	cairo_destroy(cr);
	ui->update_grid = false;
}

// The caller must hold the lock, since the bins are read here. Each call fades the old picture
// once, so persistence counts redraws and not time.
void draw_data(StereoScopeUi* ui)
{
	cairo_t* cr = cairo_create(ui->plot_surface);
	plot_area(cr, 0);
	// Keeping the path lets the fade below fill the same area that now clips the lines.
	cairo_clip_preserve(cr);
	cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
	const float P = ui->persistence_dial->cur;
	const uint32_t B = ui->fft.bin_count;
	double rgb[3];
	float v;
	if (!ui->bands_button->active) {
		// Black laid over the old picture: at persistence 50 its alpha is .125, at 100 it is 0 and
		// nothing fades, and at 0 the picture is wiped each time.
		cairo_set_source_rgba(cr, 0, 0, 0, P > 0 ? .25 - .0025 * P : 1.0);
		cairo_fill(cr);
		cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
		cairo_set_line_width(cr, 1);
		// With a history the strokes of successive redraws add up, so each one is much fainter.
		const double a0 = P > 0 ? .05 : .5;
		// The first and last bin are left out as in analyse, which never gives them data.
		for (uint32_t k = 1; k + 1 < B; ++k) {
			if (ui->level[k] < 0 || !level_colour_of(ui->level[k], rgb, &v))
				continue;
			const double y1 = freq_y(ui, (float)k / B), y2 = freq_y(ui, (float)(k + 1) / B);
			cairo_set_source_rgba(cr, rgb[0], rgb[1], rgb[2], a0 + .2 * v);
			// Fills the gap to the next bin. With 512 bins at 48 kHz, bins 1 and 2 lie about 10
			// pixels apart, while the highest bins share a pixel row.
			cairo_set_line_width(cr, std::max(1.0, y1 - y2));
			cairo_move_to(cr, 185.5, y1);
			cairo_line_to(cr, 5 + 360 * ui->position[k], y1);
			cairo_stroke(cr);
		}
	} else {
		cairo_set_source_rgba(cr, 0, 0, 0, P > 0 ? .33 - .0033 * P : 1.0);
		cairo_fill(cr);
		cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
		const double hz = ui->fft.left->hz_per_bin;
		const float sr = (float)ui->fft.sample_rate;
		uint32_t s = 1;
		for (uint32_t e : ui->fft.bands) {
			// Each entry of bands is the end, exclusive, of a band that starts where the last one
			// ended. One that ends no further on has no bins of its own.
			if (s >= e)
				continue;
			int n = 0;
			float sum_f = 0, sum_l = 0, sum_p = 0;
			for (uint32_t k = s; k < e && k < B; ++k) {
				if (ui->level[k] < 0)
					continue;
				sum_f += (float)(k * hz);
				// Powers are summed, so the colour shows the band's total, while position and
				// frequency are plain means over the bins with data.
				sum_l += ui->level[k];
				sum_p += ui->position[k];
				++n;
			}
			// Moved on before the check below, so that a band without data does not hand its bins
			// to the next.
			s = e;
			if (!n || !level_colour_of(sum_l, rgb, &v))
				continue;
			const float p = sum_p / n, f = sum_f / n;
			// The same curve as freq_y, with 360 * .3018868 multiplied out to 108.679245.
			const double y = std::rint(365 - 108.679245f / ui->warp_norm * fast_log2(1 + ui->warp * (2 * f / sr))) + .5;
			cairo_set_source_rgba(cr, rgb[0], rgb[1], rgb[2], .8);
			// Near the centre the line is shorter than 18 pixels, so it is drawn thicker to stay
			// visible.
			cairo_set_line_width(cr, std::fabs(p - .5f) < .05f ? 3 : 1);
			cairo_move_to(cr, 185.5, y);
			cairo_line_to(cr, 5 + 360 * p, y);
			cairo_stroke(cr);
		}
	}
	cairo_destroy(cr);
}

bool display_expose(nelkit_widget* w, cairo_t* cr, const nelkit_rect* area)
{
	StereoScopeUi* ui = (StereoScopeUi*)w->self;
	if (ui->update_grid)
		draw_grid(ui);
	if (ui->clear_history) {
		cairo_t* pc = cairo_create(ui->plot_surface);
		plot_area(pc, 0);
		cairo_set_source_rgba(pc, 0, 0, 0, 1);
		cairo_fill(pc);
		cairo_destroy(pc);
		ui->clear_history = false;
	}
	// Does not wait for a running analysis: if the lock is taken, the picture from the last draw
	// is shown again.
	if (ui->lock.try_lock()) {
		draw_data(ui);
		ui->lock.unlock();
	}
	nelkit_paint_layers(cr, area, 0, 0, ui->grid_surface, ui->plot_surface);
	return true;
}

void display_size_request(nelkit_widget* w, int* width, int* height)
{
	const StereoScopeUi* ui = (const StereoScopeUi*)w->self;
	*width = ui->width;
	*height = ui->height;
}

void display_size_allocate(nelkit_widget* w, int, int)
{
	// The offered size is ignored because both surfaces and all plot coordinates are fixed at 370
	// x 370.
	const StereoScopeUi* ui = (const StereoScopeUi*)w->self;
	w->area.width = ui->width;
	w->area.height = ui->height;
}

bool persistence_changed(nelkit_widget*, void* h)
{
	StereoScopeUi* ui = (StereoScopeUi*)h;
	if (!ui->suppress)
		ui->write_port(8, ui->persistence_dial->cur);
	return true;
}

bool fft_changed(nelkit_widget*, void* h)
{
	StereoScopeUi* ui = (StereoScopeUi*)h;
	const uint32_t n = (uint32_t)nelkit_select_get_value(ui->fft_select);
	// This comparison takes the place of suppress: port_event calls reinit before it sets the
	// selector, so the counts already agree and nothing is written.
	if (n != ui->fft.bin_count) {
		reinit(ui, n);
		// The port carries the FFT size, which is twice the bin count: 512 bins are written as
		// 1024.
		ui->write_port(6, 2.f * n);
	}
	return true;
}

bool bands_changed(nelkit_widget*, void* h)
{
	StereoScopeUi* ui = (StereoScopeUi*)h;
	// Needed for host changes as well, as the lines of the other mode would otherwise linger under
	// the new ones.
	ui->clear_history = true;
	if (!ui->suppress)
		ui->write_port(7, ui->bands_button->active ? 1.f : 0.f);
	return true;
}

void port_event(void* p, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
	StereoScopeUi* ui = (StereoScopeUi*)p;
	const StereoEvent e = read_stereo_event(*ui, size, format, buffer);
	switch (e.kind) {
	case StereoEvent::Audio: {
		// Held over feed and analyse together, so a draw never sees half-updated bins.
		std::lock_guard<std::mutex> g(ui->lock);
		if (ui->fft.feed(e.left, e.right, e.frames)) {
			analyse(ui);
			nelkit_queue_draw(ui->display);
		}
		return;
	}
	case StereoEvent::Rate:
		ui->fft.sample_rate = e.rate;
		// Runs without the lock, which reinit takes. The bin count stays, but the warp and the FFT
		// depend on the new rate.
		reinit(ui, ui->fft.bin_count);
		return;
	case StereoEvent::Nothing: return;
	case StereoEvent::Value: break;
	}
	const float v = e.value;
	if (port == 6) {
		const uint32_t n = v > 0 ? (uint32_t)(v * .5f) : 0;
		if (n != ui->fft.bin_count) {
			reinit(ui, n);
			// Reads the count back from the FFT, as reinit may have raised the requested one.
			nelkit_select_set_value(ui->fft_select, (float)ui->fft.bin_count);
		}
	} else if (port == 7) {
		ui->suppress = true;
		nelkit_checkbutton_set_active(ui->bands_button, v != 0);
		ui->suppress = false;
	} else if (port == 8) {
		ui->suppress = true;
		nelkit_dial_set_value(ui->persistence_dial, v);
		ui->suppress = false;
	}
}

void* setup(nelkit_gui*, LV2UI_Write_Function write, LV2UI_Controller controller, nelkit_widget** root,
            const LV2_Feature* const* features, const char* plugin_uri)
{
	*root = nullptr;
	StereoScopeUi* ui = meter_link_new<StereoScopeUi>(write, controller, features, "dezara.da2 UI", plugin_uri, METERS_URI "stereoscope");
	if (!ui)
		return nullptr;
	ui->font_small = pango_font_description_from_string("Mono 9px");
	ui->font_medium = pango_font_description_from_string("Mono 10px");
	ui->grid_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 370, 370);
	ui->plot_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 370, 370);
	{
		cairo_t* cr = cairo_create(ui->grid_surface);
		cairo_set_source_rgba(cr, ui->c_bg[0], ui->c_bg[1], ui->c_bg[2], ui->c_bg[3]);
		cairo_paint(cr);
		cairo_destroy(cr);
		cr = cairo_create(ui->plot_surface);
		// Clears to transparent first, so that only the rounded plot area becomes opaque.
		cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
		cairo_paint(cr);
		cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
		plot_area(cr, 0);
		cairo_set_source_rgba(cr, 0, 0, 0, 1);
		cairo_fill(cr);
		cairo_destroy(cr);
	}
	ui->root = nelkit_vbox_new(false, 2);
	ui->display_row = nelkit_hbox_new(false, 0);
	ui->rule = nelkit_separator_new(true);
	ui->display = nelkit_drawing_area_new(ui, "stsco (m0)", display_expose, display_size_request, display_size_allocate);
	ui->control_row = nelkit_hbox_new(false, 2);
	ui->persistence_label = nelkit_label_new("Persistence:");
	ui->persistence_dial = nelkit_dial_new(0, 100, 1, 22, 22, 10.5f, 10.5f, 10);
	nelkit_dial_set_value(ui->persistence_dial, 50);
	nelkit_dial_set_default(ui->persistence_dial, 50);
	ui->fft_label = nelkit_label_new("FFT Samples:");
	ui->fft_select = nelkit_select_new_fft_sizes(128);
	ui->bands_button = nelkit_checkbutton_new("N/Octave Bands", -1, false);
	const float on[4] = {.2f, .8f, .1f, 1}, off[4] = {.1f, .3f, .1f, 1};
	nelkit_checkbutton_set_colours(ui->bands_button, on, off);
	ui->spacer = nelkit_separator_new(true);
	ui->spacer->line_width = 0;
	nelkit_box_pack(ui->display_row, ui->display, false, false);
	nelkit_box_pack(ui->root, ui->display_row, false, false);
	nelkit_box_pack(ui->root, ui->rule->widget, false, false);
	nelkit_box_pack(ui->root, ui->control_row, false, false);
	nelkit_box_pack(ui->control_row, ui->persistence_label->widget, false, false);
	nelkit_box_pack(ui->control_row, ui->persistence_dial->widget, false, false);
	nelkit_box_pack(ui->control_row, ui->fft_label->widget, false, false);
	nelkit_box_pack(ui->control_row, ui->fft_select->widget, false, false);
	nelkit_box_pack(ui->control_row, ui->spacer->widget, true, false);
	nelkit_box_pack(ui->control_row, ui->bands_button->widget, false, false);
	ui->persistence_dial->value_cb = persistence_changed;
	ui->persistence_dial->value_handle = ui;
	ui->fft_select->value_cb = fft_changed;
	ui->fft_select->value_handle = ui;
	ui->bands_button->toggled = bands_changed;
	ui->bands_button->toggled_handle = ui;
	reinit(ui, 512);
	// Sent last, once the widgets, surfaces and bins that port_event relies on exist.
	ui->send_blank(ui->u.ui_on);
	*root = ui->root;
	return ui;
}

void cleanup(void* p)
{
	StereoScopeUi* ui = (StereoScopeUi*)p;
	ui->send_blank(ui->u.ui_off);
	cairo_surface_destroy(ui->grid_surface);
	cairo_surface_destroy(ui->plot_surface);
	pango_font_description_free(ui->font_small);
	pango_font_description_free(ui->font_medium);
	nelkit_dial_destroy(ui->persistence_dial);
	nelkit_select_destroy(ui->fft_select);
	nelkit_checkbutton_destroy(ui->bands_button);
	nelkit_label_destroy(ui->fft_label);
	nelkit_label_destroy(ui->persistence_label);
	nelkit_separator_destroy(ui->spacer);
	nelkit_separator_destroy(ui->rule);
	// Children go before the boxes that held them, and the state they point to goes last.
	nelkit_widget_destroy(ui->display);
	nelkit_container_destroy(ui->display_row);
	nelkit_container_destroy(ui->control_row);
	nelkit_container_destroy(ui->root);
	delete ui;
}

} // namespace

// Takes the lock so that both values come from the same analysis. k is not checked and must be
// below 8192.
void stereoscope_bin(void* p, uint32_t k, float* position, float* level)
{
	StereoScopeUi* ui = (StereoScopeUi*)p;
	std::lock_guard<std::mutex> g(ui->lock);
	*position = ui->position[k];
	*level = ui->level[k];
}

// A const object at namespace scope is local to its source file in C++; this declaration gives it
// external linkage.
extern const nelkit_unit stereoscope_unit;
const nelkit_unit stereoscope_unit = nelkit_unit_of(setup, port_event, cleanup, meter_ui_on<StereoScopeUi>, meter_ui_off<StereoScopeUi>);
