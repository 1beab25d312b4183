// Signal distribution histogram GUI: mirrors the DSP's histogram and
// statistics, sends collect / reset / transport / scale commands.
#include "sdh/sdh.h"
#include "common/meter_link.h"
#include "toolkit/nelkit.h"

#include <lv2/atom/util.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// Draws a histogram of sample values with its mean, deviation and peak, and turns button clicks
// into control messages for the DSP. setup builds one SdhUi, which the callbacks all receive as
// their handle. port_event copies incoming counts, statistics and settings into it, and sdh_expose
// paints from that state without asking the DSP for anything. The sample total and the histogram
// arrive in separate messages, so a redraw combines the latest of each. Clicks leave through send,
// which stays silent while port_event is setting the buttons itself.
float sdh_bin_value(int32_t k) { return std::fma((float)k, 0.006666667f, -1.2f); }

// Maps a sample value to the logarithmic x scale, keeping its sign. Full scale stays put: 1 gives
// 0.16 * 2.5 * 2.5 = 1, while 0.5 moves out to about 0.774. NaN and zero give 0.
float sdh_signed_log(float v)
{
	if (!(v == v) || v == 0)
		return 0;
	const float a = std::fabs(v);
	// Below about 10^-2.5 the term l turns negative and its square would grow again, sending tiny
	// values back outwards. The cut also puts the centre bin, whose value is not exactly zero, at
	// 0.
	if (a < 0.00316f)
		return 0;
	const double l = (double)std::log10(a) + 2.5;
	const float r = (float)(0.1599999964237213 * l * l);
	return v > 0 ? r : -r;
}

// Shortens a count to fit the narrow right-hand column. The thresholds drop decimals as the number
// grows: 9999 stays as it is, 12345 becomes 12.3K, 1234567 becomes 1235K and 12345678 becomes
// 12.35M.
void sdh_format_count(char* out, size_t n, int32_t c)
{
	const float f = (float)c;
	if (c >= 1000000000)
		snprintf(out, n, "%.0fM", (double)(f * 0.000001f));
	else if (c >= 100000000)
		snprintf(out, n, "%.1fM", (double)(f * 0.000001f));
	else if (c >= 10000000)
		snprintf(out, n, "%.2fM", (double)(f * 0.000001f));
	else if (c >= 100000)
		snprintf(out, n, "%.0fK", (double)(f * 0.001f));
	else if (c >= 10000)
		snprintf(out, n, "%.1fK", (double)(f * 0.001f));
	else
		snprintf(out, n, "%d", c);
}

// Formats seconds with less detail the longer they run: 75.5 gives 1'15"5 with tenths after the
// seconds, 725 gives 12'05" and 3725 gives 1h02'.
void sdh_format_duration(char* out, size_t n, float T)
{
	if (T < 60) {
		snprintf(out, n, "%.1f\"", (double)T);
		return;
	}
	const int m = (int)(T * 0.016666668f);
	const int s = (int)std::floor(T) % 60;
	if (T < 600)
		snprintf(out, n, "%d'%02d\"%d", m, s, (int)((T - (float)(s + 60 * m)) * 10));
	else if (T < 3600)
		snprintf(out, n, "%d'%02d\"", m, s);
	else
		snprintf(out, n, "%dh%02d'", (int)(T * 0.00027777778f), (int)std::floor(T * 0.016666668f) % 60);
}

// The buffer must hold at least one character, since the sign is checked after printing. The
// memmove length equals the digits plus the terminator, because the dropped minus sign is counted
// in strlen.
void sdh_format_statistic(char* out, size_t n, double value)
{
	snprintf(out, n, "%.3f", value);
	// The centre bin's value and a mean of a symmetric signal come out a
	// hair below zero; "-0.000" would suggest a sign that is not there.
	if (out[0] == '-' && out[1] && strspn(out + 1, "0.") == strlen(out + 1))
		memmove(out, out + 1, strlen(out));
}

namespace {

// State shared by the drawing code, the button handlers and port_event. hist_avg and hist_var are
// running sums, not finished statistics: sdh_expose divides them by N and N - 1.
struct SdhUi : MeterLink {
	nelkit_widget *box = nullptr, *darea = nullptr, *table = nullptr;
	nelkit_checkbutton *collect = nullptr, *transport = nullptr, *reset_on_start = nullptr, *ylog = nullptr, *xlog = nullptr;
	nelkit_pushbutton* reset = nullptr;
	PangoFontDescription *font_mono = nullptr, *font_sans = nullptr;
	// True only while port_event applies a setting received from the DSP, so that a toggle handler
	// run by that change does not echo it back.
	bool updating = false;
	uint64_t sample_count = 0;
	int32_t bins[751] = {0};
	// A peak of -1 means no peak bin, and a maximum of 0 means there is nothing to plot.
	int32_t hist_max = 0, hist_peak = -1;
	double hist_avg = 0, hist_var = 0;
	float sample_rate = 48000;
	float c_fg[4] = {.9f, .9f, .9f, 1};
};

void send(SdhUi* ui, LV2_URID otype, int key, float value)
{
	if (!ui->updating)
		ui->send_message(otype, key, value);
}

// Collecting by hand is possible only when the host transport is not in charge and the count is
// below the 32-bit limit at which sdh_expose reports a full buffer. Call it whenever either input
// changes.
void update_collect_sensitivity(SdhUi* ui)
{
	nelkit_checkbutton_set_sensitive(ui->collect, !ui->transport->active && ui->sample_count < 2147483647ull);
}

// Geometry comes from the widget's own size; area only limits what is repainted. The right 69 and
// bottom 16 pixels hold scales and text, and the top 10 pixels of the plot are kept for the peak
// arrow.
bool sdh_expose(nelkit_widget* w, cairo_t* cr, const nelkit_rect* area)
{
	SdhUi* ui = (SdhUi*)w->self;
	const float W = (float)w->area.width, H = (float)w->area.height;
	const float PW = W - 69, PH = H - 16, CX = std::nearbyint(PW * .5f) - .5f, SH = PH - 10;
	// B is the width of one bin, with 360 bin steps across the plot. The curve's line never gets
	// thinner than 2 pixels.
	const float B = PW * 0.0027777778f, LW = std::max(B, 2.f);
	const bool xl = ui->xlog->active, yl = ui->ylog->active;
	// Two samples are needed because the variance divides by N - 1, and a positive maximum because
	// the curve's scale divides by it.
	const bool data = ui->sample_count >= 2 && ui->hist_max > 0;
	// Sample value to x, with 150 bins per unit and zero at bin 180. So -1.2 falls on 0 and 1.2 on
	// 360 * B in linear mode. The values -1 and 1 land at bins 30 and 330 in both modes, which is
	// why their guide lines ignore the scale.
	auto X = [&](float v) { return (double)B * (150.0 * (xl ? sdh_signed_log(v) : v) + 180); };
	const float white[4] = {1, 1, 1, 1}, light[4] = {.8f, .8f, .8f, 1}, black[4] = {0, 0, 0, 1};

	cairo_save(cr);
	cairo_rectangle(cr, area->x, area->y, area->width, area->height);
	cairo_clip(cr);
	cairo_rectangle(cr, 0, 0, W, H);
	cairo_clip(cr);
	cairo_set_source_rgba(cr, .1, .1, .1, 1);
	cairo_rectangle(cr, PW, 0, 69, H);
	cairo_rectangle(cr, 0, PH, PW, 16);
	cairo_fill(cr);
	const double plot_grey = data ? .3 : .6;
	cairo_set_source_rgba(cr, plot_grey, plot_grey, plot_grey, 1);
	cairo_rectangle(cr, 0, 0, PW, PH);
	cairo_fill(cr);

	cairo_set_line_width(cr, 1);
	cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
	cairo_set_source_rgba(cr, .8, .8, .8, 1);
	const double dashed[] = {2, 2}, dotted[] = {1, 3};
	if (data) {
		cairo_set_dash(cr, dashed, 2, 0);
		cairo_move_to(cr, CX, 0);
		cairo_line_to(cr, CX, PH);
		cairo_stroke(cr);
		cairo_set_dash(cr, dotted, 2, 0);
		cairo_move_to(cr, 0, 9.5);
		cairo_line_to(cr, PW, 9.5);
		cairo_stroke(cr);
		// The scale ticks that follow must be solid, so the dash pattern has to be cleared first.
		cairo_set_dash(cr, nullptr, 0, 0);
	}
	// Height fraction of tick i of the count scale.
	auto q = [&](int i) { return yl ? std::log(1 + .4 * i) * 0.4551196 : .05 * i; };
	// Twenty steps up the count scale, with a longer tick at every fifth. In log mode the factor
	// in q is 1 / ln 9, so tick 20 still reaches exactly the full height.
	for (int i = 0; i <= 20; ++i) {
		const double y = PH - .5 - std::nearbyint(SH * q(i));
		cairo_move_to(cr, PW, y);
		cairo_line_to(cr, PW + (i % 5 ? 2.5 : 4.5), y);
	}
	// Ticks at every 0.1 of sample value, which is 15 bins in linear mode, with longer ones at
	// multiples of 0.5. The half-pixel shift keeps one-pixel lines sharp in cairo.
	for (int i = -12; i <= 12; ++i) {
		const double x = (xl ? std::nearbyint(X(.1f * i)) : std::nearbyint((15.0 * i + 180) * PW / 360)) - .5;
		cairo_move_to(cr, x, PH);
		cairo_line_to(cr, x, PH + ((i + 10) % 5 ? 2.5 : 4.5));
	}
	cairo_stroke(cr);
	const double xm = std::nearbyint(PW * 0.083333336f) - .5, xp = std::nearbyint(PW * 0.9166667f) - .5;
	cairo_set_dash(cr, dashed, 2, 0);
	for (double x : {xm, xp}) {
		cairo_move_to(cr, x, 0);
		cairo_line_to(cr, x, PH);
		cairo_stroke(cr);
	}
	cairo_set_dash(cr, nullptr, 0, 0);

	nelkit_draw_text_aligned(cr, "-1.0 ", ui->font_mono, 5, white, xm, H, 0);
	nelkit_draw_text_aligned(cr, "1.0", ui->font_mono, 5, white, xp, H, 0);
	// The fractions are the precomputed places of 0.5: bin 255 of 360 in linear mode, and (150 *
	// 0.774 + 180) / 360 in log mode. They must change together with X and sdh_signed_log.
	nelkit_draw_text_aligned(cr, "0.5", ui->font_mono, 5, white,
	                         std::nearbyint(PW * (xl ? 0.8223646375868056 : 0.7083333333333334)), H, 0);
	nelkit_draw_text_aligned(cr, "-0.5 ", ui->font_mono, 5, white,
	                         std::nearbyint(PW * (xl ? 63.94874572753906 : 105.0) / 360), H, 0);
	nelkit_draw_text_aligned(cr, "[sample]", ui->font_sans, 5, light, CX, H, 0);
	nelkit_draw_text_aligned(cr, "[multiplicity]", ui->font_sans, 4, light, W - 3, 5, -M_PI / 2);

	char t[64];
	if (!data) {
		nelkit_draw_text_aligned(cr, "No histogram\ndata available.", ui->font_sans, 2, black, CX, std::nearbyint(H / 2), 0);
	} else {
		const double N = (double)ui->sample_count;
		// The sum over N gives the mean; the squared deviations over N - 1 give the sample
		// standard deviation.
		const double mu = ui->hist_avg / N, sigma = std::sqrt(ui->hist_var / (N - 1));
		// Keeps the band, arrow and curve inside the plot. The matching restore must come before
		// the count labels, which lie outside this clip.
		cairo_save(cr);
		cairo_rectangle(cr, 0, 0, PW, PH);
		cairo_clip(cr);
		// Standard deviation band about the mean.
		const double F = X((float)mu);
		// Half the band's width in pixels, so the band is symmetric about the mean on screen in
		// both modes. With B = 1 and a sigma of 0.1 it is 15 pixels in linear mode and 150 * 0.36
		// = 54 in log mode.
		const double E = xl ? (sigma < 0.00316 ? 0 : (double)B * 150 * sdh_signed_log((float)sigma)) : (double)B * 150 * sigma;
		// A band of a pixel or less is left out, and a NaN deviation fails this test too.
		if (E > 1) {
			cairo_set_source_rgba(cr, 0, 0, .9, .5);
			cairo_rectangle(cr, (F - .5) + .5 - E, 0, 2 * E, PH);
			cairo_fill(cr);
		}
		if (ui->hist_peak >= 0) {
			// In linear mode the bin index is already the x position in bin units, because the 150
			// and 180 in X undo sdh_bin_value.
			const double P = xl ? 150.0 * sdh_signed_log(sdh_bin_value(ui->hist_peak)) + 180 : (double)ui->hist_peak;
			const double K = std::nearbyint(B * P);
			cairo_set_source_rgba(cr, .8, .5, 0, 1);
			cairo_set_line_width(cr, 1.5);
			cairo_move_to(cr, K - .5, 0);
			cairo_line_to(cr, K - .5, 10);
			cairo_line_to(cr, K - 2.5, 6);
			cairo_line_to(cr, K - .5, 7);
			cairo_line_to(cr, K + 1.5, 6);
			cairo_line_to(cr, K - .5, 10);
			cairo_stroke(cr);
		}
		cairo_set_line_width(cr, 1);
		if (F - .5 > 0 && F - .5 < PW) {
			cairo_set_source_rgba(cr, .9, .9, 0, 1);
			cairo_move_to(cr, F - .5, 0);
			cairo_line_to(cr, F - .5, PH);
			cairo_stroke(cr);
		}
		// The curve.
		auto f = [&](int32_t c) { return yl ? std::log(std::fma(.4f, (float)c, 1.f)) : (float)c; };
		// Scales the tallest bin to end LW + 10 pixels below the top, clear of the arrow strip. A
		// cannot be zero here, since data requires a positive maximum.
		const double A = f(ui->hist_max), S = (PH - LW - 10) / A;
		cairo_set_source_rgba(cr, 1, 0, 0, 1);
		cairo_set_line_width(cr, LW);
		// Bin 0 stands for -1.2, which the log scale places at 20.35 / 360 of the width instead of
		// at the left edge.
		cairo_move_to(cr, xl ? PW * 0.05652161 - .5 : 0, PH - S * f(ui->bins[0]));
		// Only bins 0 to 360, values -1.2 to 1.2, are plotted, although the array has room for
		// 751.
		for (int k = 1; k <= 360; ++k) {
			const double x = xl ? B * (150.0 * sdh_signed_log(sdh_bin_value(k)) + 180) - .5 : (double)B * k - .5;
			cairo_line_to(cr, x, PH - S * f(ui->bins[k]));
		}
		cairo_stroke(cr);
		cairo_restore(cr);

		// Count labels of the vertical scale.
		sdh_format_count(t, sizeof t, ui->hist_max);
		nelkit_draw_text_aligned(cr, t, ui->font_mono, 3, white, W - 63, 10, 0);
		nelkit_draw_text_aligned(cr, "0", ui->font_mono, 3, white, W - 63, PH, 0);
		// Label heights as fractions of the scale, matching the long ticks 5, 10 and 15. The log
		// values are q(5), q(10) and q(15) worked out beforehand.
		const double lin_q[3] = {.25, .5, .75}, log_q[3] = {.5, .7324868, .88562185};
		for (int i = 0; i < 3; ++i) {
			const double fq = yl ? log_q[i] : lin_q[i];
			// Inverts the curve's log mapping to find the count at that height. With a maximum of
			// 1000 and a fraction of 0.5, the square root of 401 is 20.02, and 2.5 * 20.02 - 2.5
			// rounds to 48.
			const int32_t c = yl ? (int32_t)std::nearbyint(2.5 * std::exp(fq * std::log(1 + .4 * ui->hist_max)) - 2.5)
			                     : (int32_t)(ui->hist_max * fq);
			sdh_format_count(t, sizeof t, c);
			nelkit_draw_text_aligned(cr, t, ui->font_mono, 3, white, W - 63, PH - std::nearbyint(SH * fq), 0);
		}

		// Statistics column.
		const double TY = yl ? PH - 150 : std::nearbyint(PH * .625) - 24;
		const float peak_c[4] = {.8f, .5f, 0, 1}, avg_c[4] = {.9f, .9f, 0, 1}, sd_c[4] = {.2f, .2f, 1, 1},
		            time_c[4] = {0, 1, 0, 1};
		char v[64];
		const auto row = [&](const char* title, const float* colour, double y, const char* value, double vy) {
			nelkit_draw_text_aligned(cr, title, ui->font_sans, 9, colour, W - 57, y, 0);
			nelkit_draw_text_aligned(cr, value, ui->font_mono, 7, white, W - 3, vy, 0);
		};
		sdh_format_statistic(v, sizeof v, sdh_bin_value(ui->hist_peak));
		row("Peak:", peak_c, PH - 78, v, PH - 66);
		sdh_format_statistic(v, sizeof v, mu);
		row("Avg:", avg_c, PH - 54, v, PH - 42);
		sdh_format_statistic(v, sizeof v, sigma);
		row("StdDev:", sd_c, PH - 30, v, PH - 18);
		// Time is derived from the sample count, not from a clock: 96000 samples at 48000 Hz show
		// as 2.0". In linear mode TY centres these two rows between the quarter and half count
		// labels.
		sdh_format_duration(v, sizeof v, (float)ui->sample_count / ui->sample_rate);
		row("Time:", time_c, TY, v, TY + 12);
		// The count is 64 bits wide, so it is capped before the cast to int32_t; from the limit
		// upwards the display stays at 2147M.
		sdh_format_count(v, sizeof v, (int32_t)std::min<uint64_t>(ui->sample_count, 2147483647u));
		row("Samples:", time_c, TY + 24, v, TY + 36);
		if (ui->sample_count >= 2147483647u)
			nelkit_draw_text_aligned(cr, "The histogram buffer is full.\nData acquisition suspended.", ui->font_sans, 2,
			                         white, CX, std::nearbyint(H / 2), 0);
	}
	cairo_set_line_width(cr, 1);
	cairo_set_source_rgba(cr, .8, .8, .8, 1);
	cairo_move_to(cr, 0, PH + .5);
	cairo_line_to(cr, PW + .5, PH + .5);
	cairo_move_to(cr, PW + .5, 0);
	cairo_line_to(cr, PW + .5, PH + .5);
	cairo_stroke(cr);
	cairo_restore(cr);
	return true;
}

// At this size the plot is exactly 360 by 336 pixels once the margins are taken off, so each bin
// step is one pixel wide.
void sdh_size_request(nelkit_widget*, int* w, int* h)
{
	*w = 429;
	*h = 352;
}

void sdh_size_allocate(nelkit_widget* w, int width, int height)
{
	w->area.width = width;
	w->area.height = height;
	nelkit_queue_draw(w);
}

// Key 1 starts collecting and key 2 stops it; the value is not used to tell them apart.
bool collect_toggled(nelkit_widget*, void* h)
{
	SdhUi* ui = (SdhUi*)h;
	send(ui, ui->u.metercfg, ui->collect->active ? 1 : 2, 0);
	nelkit_queue_draw(ui->darea);
	return true;
}
// Only asks the DSP to reset. The local histogram stays on screen until port_event receives key
// 10.
bool reset_clicked(nelkit_widget*, void* h)
{
	SdhUi* ui = (SdhUi*)h;
	send(ui, ui->u.metercfg, 3, 0);
	nelkit_queue_draw(ui->darea);
	return true;
}
// The sensitivity update runs even when send is muted, so the collect button also follows a
// transport setting that came from the DSP.
bool transport_toggled(nelkit_widget*, void* h)
{
	SdhUi* ui = (SdhUi*)h;
	update_collect_sensitivity(ui);
	send(ui, ui->u.metercfg, 4, ui->transport->active ? 1.f : 0.f);
	return true;
}
bool reset_on_start_toggled(nelkit_widget*, void* h)
{
	SdhUi* ui = (SdhUi*)h;
	send(ui, ui->u.metercfg, 5, ui->reset_on_start->active ? 1.f : 0.f);
	return true;
}
// Both scale buttons share this handler and are sent as one bit mask, 1 for y and 2 for x, so both
// on gives 3. Case 7 in port_event decodes the same mask.
bool scale_toggled(nelkit_widget*, void* h)
{
	SdhUi* ui = (SdhUi*)h;
	send(ui, ui->u.metercfg, 7, (float)((ui->ylog->active ? 1 : 0) + (ui->xlog->active ? 2 : 0)));
	nelkit_queue_draw(ui->darea);
	return true;
}

// Takes three kinds of message: single control values chosen by key, a whole histogram, and
// collection status with the sample total. Whatever message_of does not yield as an object is
// ignored.
void port_event(void* p, uint32_t, uint32_t size, uint32_t format, const void* buffer)
{
	SdhUi* ui = (SdhUi*)p;
	const MeterUrids& u = ui->u;
	const MeterLink::Message m = ui->message_of(size, format, buffer);
	if (!m.object)
		return;
	if (m.control) {
		const float v = m.value;
		if (!std::isfinite(v))
			return;
		switch (m.key) {
		case 7: {
			// Converting a negative float to unsigned is undefined, so values of zero or less
			// count as both scales off.
			const unsigned w = v > 0 ? (unsigned)v : 0;
			ui->updating = true;
			nelkit_checkbutton_set_active(ui->ylog, w & 1);
			nelkit_checkbutton_set_active(ui->xlog, (w & 2) != 0);
			ui->updating = false;
			nelkit_queue_draw(ui->darea);
			break;
		}
		case 9: {
			const int w = (int)v;
			ui->updating = true;
			// This mask differs from the scale mask: bit 1 is the host transport and bit 2 is
			// reset on start.
			nelkit_checkbutton_set_active(ui->reset_on_start, (w & 2) != 0);
			nelkit_checkbutton_set_active(ui->transport, (w & 1) != 0);
			ui->updating = false;
			break;
		}
		// sample_count is left alone here and changes only with the status message. Clearing
		// hist_max is enough to make sdh_expose show its no-data text.
		case 10:
			memset(ui->bins, 0, sizeof ui->bins);
			ui->hist_max = 0;
			ui->hist_avg = ui->hist_var = 0;
			ui->hist_peak = -1;
			nelkit_queue_draw(ui->darea);
			update_collect_sensitivity(ui);
			break;
		case 11: nelkit_queue_draw(ui->darea); break;
		case 12:
			// The displayed time divides by the rate, so zero and negative values keep the
			// previous one.
			if (v > 0)
				ui->sample_rate = v;
			nelkit_queue_draw(ui->darea);
			break;
		default: break;
		}
	} else if (m.otype == u.sdh_histogram) {
		// lv2_atom_object_get fills in only the properties it finds, so the pointers must start
		// out null.
		const LV2_Atom *mx = nullptr, *avg = nullptr, *var = nullptr, *pk = nullptr, *data = nullptr;
		lv2_atom_object_get(m.object, u.sdh_hist_max, &mx, u.sdh_hist_avg, &avg, u.sdh_hist_var, &var, u.sdh_hist_peak, &pk,
		                    u.sdh_hist_data, &data, 0);
		int32_t imx, ipk;
		double davg, dvar;
		// Everything is read into locals and checked before the state is touched, so a rejected
		// message leaves the old histogram whole. The size check also keeps the subtraction in the
		// element count from wrapping below zero.
		if (!meter_get_int(mx, u.atom_Int, &imx) || !meter_get_int(pk, u.atom_Int, &ipk) ||
		    !meter_get_double(avg, u.atom_Double, &davg) || !meter_get_double(var, u.atom_Double, &dvar) || !data ||
		    data->type != u.atom_Vector || data->size < sizeof(LV2_Atom_Vector_Body))
			return;
		ui->hist_max = imx;
		ui->hist_peak = ipk;
		ui->hist_avg = davg;
		ui->hist_var = dvar;
		const LV2_Atom_Vector* vec = (const LV2_Atom_Vector*)data;
		if (vec->body.child_type == u.atom_Int && vec->body.child_size == sizeof(int32_t)) {
			// At most the 751 bins there are room for, however long the vector.
			const uint32_t count = (data->size - (uint32_t)sizeof(LV2_Atom_Vector_Body)) / vec->body.child_size;
			// The elements follow directly after the vector header. A shorter vector leaves the
			// remaining bins as they were.
			memcpy(ui->bins, vec + 1, sizeof(int32_t) * std::min<uint32_t>(count, 751));
		}
		nelkit_queue_draw(ui->darea);
	} else if (m.otype == u.sdh_information) {
		const LV2_Atom *ig = nullptr, *tm = nullptr;
		lv2_atom_object_get(m.object, u.ebu_integrating, &ig, u.ebu_integr_time, &tm, 0);
		int64_t count;
		// The two properties are handled independently, so a message may carry just one of them.
		if (meter_get_long(tm, u.atom_Long, &count)) {
			ui->sample_count = count < 0 ? 0 : (uint64_t)count;
			update_collect_sensitivity(ui);
		}
		bool on;
		// The button is touched only when its state really differs.
		if (meter_get_bool(ig, u.atom_Bool, &on) && on != ui->collect->active) {
			ui->updating = true;
			nelkit_checkbutton_set_active(ui->collect, on);
			ui->updating = false;
		}
	} else {
		fprintf(stderr, "UI: Unknown control message.\n");
	}
}

// Builds the widgets and returns the SdhUi that the other entry points get back as their void
// pointer. The root is cleared first, so a failed setup leaves the host with null.
void* setup(nelkit_gui*, LV2UI_Write_Function write, LV2UI_Controller controller, nelkit_widget** root,
            const LV2_Feature* const* features, const char*)
{
	*root = nullptr;
	SdhUi* ui = meter_link_new<SdhUi>(write, controller, features, "UI");
	if (!ui)
		return nullptr;
	ui->box = nelkit_vbox_new(false, 2);
	strcpy(ui->box->name, "sigdist");
	ui->table = nelkit_table_new(2, 3);
	ui->darea = nelkit_drawing_area_new(ui, "sigco (m0)", sdh_expose, sdh_size_request, sdh_size_allocate);
	ui->collect = nelkit_checkbutton_new("Collect Data", 0, false);
	ui->reset = nelkit_pushbutton_new("Reset");
	ui->transport = nelkit_checkbutton_new("Host Transport", -1, true);
	ui->reset_on_start = nelkit_checkbutton_new("Reset on Start", -1, true);
	ui->ylog = nelkit_checkbutton_new("Y-LogScale", -1, true);
	ui->xlog = nelkit_checkbutton_new("X-LogScale", -1, true);
	const float on[4] = {.1f, .3f, .8f, 1}, off[4] = {.1f, .1f, .3f, 1};
	for (nelkit_checkbutton* b : {ui->ylog, ui->xlog})
		nelkit_checkbutton_set_colours(b, on, off);
	nelkit_box_pack(ui->box, ui->darea, true, true);
	nelkit_table_attach(ui->table, ui->collect->widget, 0, 1, 0, 1, 3, 3);
	nelkit_table_attach(ui->table, ui->reset->widget, 0, 1, 1, 2, 3, 3);
	nelkit_table_attach(ui->table, ui->transport->widget, 1, 2, 0, 1, 3, 3);
	nelkit_table_attach(ui->table, ui->reset_on_start->widget, 1, 2, 1, 2, 3, 3);
	nelkit_table_attach(ui->table, ui->ylog->widget, 2, 3, 0, 1, 3, 3);
	nelkit_table_attach(ui->table, ui->xlog->widget, 2, 3, 1, 2, 3, 3);
	nelkit_box_pack(ui->box, ui->table, false, true);
	ui->collect->toggled = collect_toggled;
	ui->collect->toggled_handle = ui;
	ui->reset->clicked = reset_clicked;
	ui->reset->clicked_handle = ui;
	ui->transport->toggled = transport_toggled;
	ui->transport->toggled_handle = ui;
	ui->reset_on_start->toggled = reset_on_start_toggled;
	ui->reset_on_start->toggled_handle = ui;
	ui->ylog->toggled = scale_toggled;
	ui->ylog->toggled_handle = ui;
	ui->xlog->toggled = scale_toggled;
	ui->xlog->toggled_handle = ui;
	ui->font_mono = pango_font_description_from_string("Mono 10px");
	ui->font_sans = pango_font_description_from_string("Sans 10px");
	// Sent last, because the replies port_event handles write to buttons that must exist by then.
	send(ui, ui->u.meteron, 0, 0);
	*root = ui->box;
	return ui;
}

// The DSP is told first, while the link still exists. Child widgets go before the table and box
// that hold them, and the SdhUi goes last because it stores all the pointers used here.
void cleanup(void* p)
{
	SdhUi* ui = (SdhUi*)p;
	send(ui, ui->u.meteroff, 0, 0);
	pango_font_description_free(ui->font_mono);
	pango_font_description_free(ui->font_sans);
	for (nelkit_checkbutton* b : {ui->collect, ui->transport, ui->reset_on_start, ui->ylog, ui->xlog})
		nelkit_checkbutton_destroy(b);
	nelkit_pushbutton_destroy(ui->reset);
	nelkit_widget_destroy(ui->darea);
	nelkit_container_destroy(ui->table);
	nelkit_container_destroy(ui->box);
	delete ui;
}

// Sends the same message as setup, and hide the same one as cleanup, but the widgets and the
// collected state stay in place between them.
void show(void* p)
{
	SdhUi* ui = (SdhUi*)p;
	send(ui, ui->u.meteron, 0, 0);
}
void hide(void* p)
{
	SdhUi* ui = (SdhUi*)p;
	send(ui, ui->u.meteroff, 0, 0);
}

} // namespace

// Gives access to the drawing area; p must be the pointer returned by setup.
nelkit_widget* sdh_display(void* p) { return ((SdhUi*)p)->darea; }

// A const object at namespace scope has internal linkage by default in C++; the extern declaration
// makes the definition below visible to other files.
extern const nelkit_unit sdh_unit;
const nelkit_unit sdh_unit = nelkit_unit_of(setup, port_event, cleanup, show, hide);
