// Goniometer GUI: settings in the DSP instance, the sample path (ring,
// oversampling, smoothing, plotting, automatic gain) and the display.
#include "goniometer/goniometer.h"
#include "common/uri_base.h"

#include <lv2/instance-access/instance-access.h>
#include <zita-resampler/resampler.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

using meters::GonioDspInstance;
using meters::SampleRingBuffer;

namespace meters {

// Draws a stereo phase scope with a correlation meter beside it and keeps its settings in the DSP
// instance. gonio_setup checks the instance, builds the widgets and loads the settings; the
// settings callbacks later write them back through save_state. Port events move the meter or the
// gain scale, or record a notification and queue a redraw. That redraw runs gonio_update, which
// drains the sample ring through an optional resampler and a smoothing filter into one of three
// plot surfaces, and gonio_expose then composes the surfaces. GonioUi is the state shared by all
// of this until gonio_cleanup deletes it.
struct GonioUi {
	GonioDspInstance* dsp = nullptr;
	LV2UI_Write_Function write = nullptr;
	LV2UI_Controller controller = nullptr;
	nelkit_widget *root = nullptr, *display = nullptr, *switch_row = nullptr, *settings_table = nullptr;
	nelkit_checkbutton *oversample_button = nullptr, *autogain_button = nullptr, *settings_button = nullptr,
	                   *lines_button = nullptr, *persistency_button = nullptr;
	nelkit_spin *oversampling_spin = nullptr, *size_spin = nullptr, *fps_spin = nullptr;
	nelkit_dial *inflate_dial = nullptr, *attack_dial = nullptr, *decay_dial = nullptr, *zoom_dial = nullptr,
	            *rms_peak_dial = nullptr, *persistence_dial = nullptr;
	nelkit_separator *sep_top = nullptr, *sep_mid = nullptr, *sep_v = nullptr;
	nelkit_label* labels[8] = {nullptr};
	nelkit_scale* gain_scale = nullptr;
	float annotation_colour[4] = {.9f, .9f, .9f, 1};
	// Surface that gonio_update drew into last. It moves on by one, modulo 3, without persistence
	// and stays put with it.
	int plot_index = 0;
	cairo_surface_t* plot_surface[3] = {nullptr, nullptr, nullptr};
	// What the frame that last drew into each plot surface changed.
	float dirty_x_min[3] = {373, 373, 373}, dirty_y_min[3] = {373, 373, 373};
	// A maximum of 0 under a minimum of 373 is the empty rectangle, and any plotted point inside
	// the square replaces both.
	float dirty_x_max[3] = {0, 0, 0}, dirty_y_max[3] = {0, 0, 0};
	cairo_surface_t* label_surf[7] = {nullptr};
	cairo_surface_t* dial_faces[4] = {nullptr};
	// Last plotted point, starting at the centre of the 373-pixel square. It outlives a frame so
	// that the next one can continue the line and measure distance from it.
	float last_x = 186.5f, last_y = 186.5f;
	float state_l = 0, state_r = 0;
	float filter_coefficient = 0;
	float correlation_position = .5f;
	// The two start out different, so the first expose gets past the equality test in gonio_update
	// even before a notification has arrived.
	uint32_t drawn_notify = 1, notify = 0;
	float gain = 1;
	// True while this code itself moves the gain scale, which keeps on_gain_changed from sending
	// that value back to the host.
	bool suppress_writes = false;
	float attack_coefficient = 0, decay_coefficient = 0, zoom_factor = 1, rms_mix = .5f;
	// Owned here; null whenever oversampling is off or its setup failed.
	Resampler* resampler = nullptr;
	std::vector<float> resample_in, resample_out;
	float oversampling = 1;
	// Below zero it counts the draws of the grace period, above zero the draws left for the
	// warning box.
	int overflow_countdown = -100;
};

} // namespace meters

using meters::GonioUi;

namespace {

// Scale units per decibel, with -40 dB at position 0. Unity gain is 0 dB, so it sits at 40 *
// 0.15147 = 6.0587, the position of the "0dB" mark.
constexpr float kDbToPos = 0.15146787517835342f;

void write_gain(GonioUi* ui)
{
	if (ui->write)
		ui->write(ui->controller, 4, sizeof(float), 0, &ui->gain);
}

// Copies the whole widget state at once, so it must not run before the widgets have been loaded
// from the instance, or their defaults would replace the stored settings.
void save_state(GonioUi* ui)
{
	GonioDspInstance* d = ui->dsp;
	d->auto_gain = ui->autogain_button->active;
	d->oversample = ui->oversample_button->active;
	d->draw_lines = ui->lines_button->active;
	d->persistency = ui->persistency_button->active;
	d->show_settings = ui->settings_button->active;
	d->oversampling_factor = (int32_t)ui->oversampling_spin->dial->cur;
	// One spin button serves both sizes. Only the field of the current mode is written, and the
	// other mode's size survives until the user switches back.
	if (d->draw_lines)
		d->line_width = ui->size_spin->dial->cur;
	else
		d->point_size = ui->size_spin->dial->cur;
	d->persistence = ui->persistence_dial->cur;
	d->fps = ui->fps_spin->dial->cur;
	d->attack = ui->attack_dial->cur;
	d->decay = ui->decay_dial->cur;
	d->inflate = ui->inflate_dial->cur;
	d->target_zoom = ui->zoom_dial->cur;
	d->rms_peak = ui->rms_peak_dial->cur;
}

// Rounds to the scale's 0.01 grid, counted from its lower end at 3.0: 6.058715 is 305.87 steps up,
// becomes 306 and gives 6.06.
float snap_gain_pos(float v) { return 3.0f + 0.01f * std::nearbyint((v - 3.0f) / 0.01f); }

// Rebuilds the resampler for ratio f, with h as its filter half-length and r as its relative
// bandwidth. Any f up to 1 just removes it, which is how on_oversampling_changed switches
// oversampling off with zeros.
void set_oversampling(GonioUi* ui, int h, float f, float r)
{
	const double rate = ui->dsp->sample_rate > 0 ? ui->dsp->sample_rate : 48000;
	if (ui->resampler) {
		delete ui->resampler;
		ui->resampler = nullptr;
		ui->resample_in.clear();
		ui->resample_out.clear();
		// The coefficient depends on the rate at which frames reach the filter, so dropping the
		// resampler means going back to the plain sample rate.
		ui->filter_coefficient = (float)std::exp(-125.66370614359172 / rate);
	}
	if (f <= 1) {
		ui->oversampling = 1;
		return;
	}
	Resampler* rs = new Resampler;
	// A ratio the resampler cannot do leaves the scope without oversampling
	// rather than with a filter that was never set up.
	if (rs->setup((unsigned)rate, (unsigned)(rate * f), 2, (unsigned)h, r) != 0) {
		delete rs;
		ui->oversampling = 1;
		ui->filter_coefficient = (float)std::exp(-125.66370614359172 / rate);
		return;
	}
	ui->filter_coefficient = std::exp((float)(-125.66370614359172 / (rate * f)));
	ui->oversampling = f;
	ui->resampler = rs;
	// One second of interleaved frames, and never less than the priming run.
	const size_t frames = std::max<size_t>((size_t)rate, 8192);
	// Two floats per frame. At 48000 Hz and a ratio of 4 this is 96000 floats in and 384064 out;
	// gonio_update takes its limit per update from the input size.
	ui->resample_in.assign(2 * frames, 0.f);
	ui->resample_out.assign((size_t)(2 * frames * f) + 64, 0.f);
	// Runs 8192 silent frames through the new filter, so that its history is filled before real
	// samples arrive. The output is never read: gonio_update points the resampler at the start of
	// both buffers again before each run.
	rs->inp_count = 8192;
	rs->out_count = (unsigned)(f * 8192);
	rs->inp_data = ui->resample_in.data();
	rs->out_data = ui->resample_out.data();
	rs->process();
}

bool on_gain_changed(nelkit_widget*, void* h)
{
	GonioUi* ui = (GonioUi*)h;
	// Inverse of the kDbToPos mapping: 0.33010295 is 1 / (20 * kDbToPos). Position 6.06 gives
	// 10^0.0004, a gain of about 1.001.
	ui->gain = std::pow(10.f, (float)(ui->gain_scale->value * 0.33010295 - 2));
	if (!ui->autogain_button->active && !ui->suppress_writes)
		write_gain(ui);
	return true;
}

// Serves both the button and the spin, so a new ratio chosen while the button is off is saved
// without building a resampler.
bool on_oversampling_changed(nelkit_widget*, void* h)
{
	GonioUi* ui = (GonioUi*)h;
	if (ui->oversample_button->active)
		set_oversampling(ui, 12, ui->oversampling_spin->dial->cur, 1.0f);
	else
		set_oversampling(ui, 0, 0, 0);
	save_state(ui);
	return true;
}

// The manual gain scale and the four automatic gain dials are usable in turn, never together.
// gonio_setup also calls this with a null widget, which is fine because that argument is not used.
bool on_autogain_toggled(nelkit_widget*, void* h)
{
	GonioUi* ui = (GonioUi*)h;
	const bool on = ui->autogain_button->active;
	if (ui->gain_scale->sensitive == on) {
		ui->gain_scale->sensitive = !on;
		nelkit_queue_draw(ui->gain_scale->widget);
	}
	for (nelkit_dial* d : {ui->attack_dial, ui->decay_dial, ui->zoom_dial, ui->rms_peak_dial})
		nelkit_dial_set_sensitive(d, on);
	// On the way back to manual control the host's gain port receives the value the automatic gain
	// had reached, so the two agree.
	if (!on)
		write_gain(ui);
	save_state(ui);
	return true;
}

bool on_ballistics_changed(nelkit_widget*, void* h)
{
	GonioUi* ui = (GonioUi*)h;
	// Exponential dial curve: 0 gives 0.1 - 0.09 = 0.01, the floor, 54 gives about 2.46 and 100
	// about 40.3. These are multipliers that update_gain scales further by the length of the
	// update.
	ui->attack_coefficient = std::max(0.01f, (float)(0.1 * std::exp(0.06 * ui->attack_dial->cur) - 0.09));
	ui->decay_coefficient = std::max(0.01f, (float)(0.1 * std::exp(0.06 * ui->decay_dial->cur) - 0.09));
	ui->rms_mix = ui->rms_peak_dial->cur * 0.01f;
	// A larger zoom setting gives a smaller factor, which lowers the measured level and so raises
	// the gain aimed for. Setting 0 gives about 6.05, 40 gives 1.43 and 100 gives 0.165.
	ui->zoom_factor = std::max(0.15f, (float)std::exp(1.8 - 0.036 * ui->zoom_dial->cur));
	save_state(ui);
	return true;
}

bool on_redraw(nelkit_widget*, void* h)
{
	GonioUi* ui = (GonioUi*)h;
	nelkit_queue_draw(ui->display);
	save_state(ui);
	return true;
}

bool on_save(nelkit_widget*, void* h)
{
	save_state((GonioUi*)h);
	return true;
}

bool on_draw_lines_toggled(nelkit_widget*, void* h)
{
	GonioUi* ui = (GonioUi*)h;
	const bool lines = ui->lines_button->active;
	nelkit_label_update_text(ui->labels[1], lines ? "Line Width [px]:" : "Point Size [px]:");
	// The spin still holds the size of the mode being left. It has to be stored before
	// nelkit_dial_set_value below overwrites it with the size of the new mode.
	if (lines)
		ui->dsp->point_size = ui->size_spin->dial->cur;
	else
		ui->dsp->line_width = ui->size_spin->dial->cur;
	nelkit_dial_set_default(ui->size_spin->dial, lines ? .75f : 1.75f);
	nelkit_dial_set_value(ui->size_spin->dial, lines ? ui->dsp->line_width : ui->dsp->point_size);
	nelkit_queue_draw(ui->display);
	save_state(ui);
	return true;
}

bool on_persistency_toggled(nelkit_widget*, void* h)
{
	GonioUi* ui = (GonioUi*)h;
	nelkit_dial_set_sensitive(ui->persistence_dial, ui->persistency_button->active);
	nelkit_queue_draw(ui->display);
	save_state(ui);
	return true;
}

bool on_fps_changed(nelkit_widget*, void* h)
{
	GonioUi* ui = (GonioUi*)h;
	const float v = ui->fps_spin->dial->cur;
	if (v < 10 || v > 100) {
		nelkit_dial_set_value(ui->fps_spin->dial, v < 10 ? 10 : 100);
		return true;
	}
	// Number of samples between two updates: 48000 Hz at 50 frames per second gives 960.
	ui->dsp->samples_per_update = (uint32_t)std::lround(ui->dsp->sample_rate / v);
	save_state(ui);
	return true;
}

bool on_settings_toggled(nelkit_widget*, void* h)
{
	GonioUi* ui = (GonioUi*)h;
	nelkit_widget_show(ui->settings_table, ui->settings_button->active);
	save_state(ui);
	// The whole picture scales with the window only while the settings are hidden, the same rule
	// gonio_setup applies when it opens.
	if (nelkit_gui* g = nelkit_widget_gui(ui->root))
		nelkit_gui_set_fit_canvas(g, !ui->settings_button->active);
	nelkit_queue_draw(ui->root);
	return true;
}

// Renders a caption once so that later draws merely paint the surface. The caller owns the result;
// gonio_cleanup destroys those kept in label_surf.
cairo_surface_t* text_surface(int w, int h, const char* text, const char* font, double cx, double cy, const float* c)
{
	cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
	cairo_t* cr = cairo_create(s);
	PangoFontDescription* fd = pango_font_description_from_string(font);
	nelkit_draw_text_aligned(cr, text, fd, 2, c, cx, cy, 0);
	pango_font_description_free(fd);
	cairo_destroy(cr);
	return s;
}

// The 55 by 30 size equals that of the dials made in gonio_setup, with the two captions in the
// bottom corners. The surface belongs to the caller.
cairo_surface_t* dial_face(GonioUi* ui, const char* left, const char* right)
{
	cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 55, 30);
	cairo_t* cr = cairo_create(s);
	PangoFontDescription* fd = pango_font_description_from_string("Sans 8px");
	nelkit_draw_text_aligned(cr, left, fd, 6, ui->annotation_colour, 2, 29, 0);
	nelkit_draw_text_aligned(cr, right, fd, 4, ui->annotation_colour, 54, 29, 0);
	pango_font_description_free(fd);
	cairo_destroy(cr);
	return s;
}

// Moves the gain part of the way to the value that would bring the measured level to 2. dt is the
// length of the update in seconds, m the number of frames measured, sl and sr their sums of
// squares, and the last four the extremes of the difference and sum signals.
void update_gain(GonioUi* ui, double dt, uint64_t m, float sl, float sr, float mina, float maxa, float minb, float maxb)
{
	// Diagonal of the box the trace filled before gain. The extremes start at 0 in gonio_update,
	// so the box includes the centre of the scope.
	const float peak = 0.707f * std::sqrt((maxb - minb) * (maxb - minb) + (maxa - mina) * (maxa - mina));
	float level = peak;
	// Testing m keeps the mean below from dividing by zero.
	if (ui->rms_mix > 0 && m > 0)
		level = (1 - ui->rms_mix) * peak + ui->rms_mix * std::sqrt(std::max(sl, sr) / m) * 5.436f;
	level *= ui->zoom_factor;
	if (!std::isfinite(level))
		level = 0;
	// A level of 0.5 asks for gain 4. Near silence would ask for an enormous gain, so it is held
	// at 100, and a level above 100 gets 0.02. A non-finite level was turned into 0 above and
	// takes the silent case.
	const float target = level < 0.01f ? 100.f : level > 100 ? 0.02f : 2 / level;
	float k;
	// Attack applies when the gain must fall, decay when it may rise. With dt = 0.02 and the
	// default dials, the attack step is 2.46 * 0.14, about 34 % of the distance, while the decay
	// step is 3.16 * 0.0026, about 0.8 %.
	if (target < ui->gain)
		k = (float)(ui->attack_coefficient * (0.31 + 0.1 * std::log10((float)dt)));
	else
		k = (float)(ui->decay_coefficient * (0.03 + 0.007 * std::log((float)dt)));
	const float g = ui->gain + (target - ui->gain) * k;
	float d = std::min(20.f, std::max(0.001f, g));
	d = std::max(d, 0.03f);
	const float pos = (20 * std::log10(d) + 40) * kDbToPos;
	// 75.73393758917672 is 500 * kDbToPos, so both sides are scale positions in steps of 0.002 and
	// the scale is left alone when they agree.
	if (std::lround((20 * std::log10(d) + 40) * 75.73393758917672) != std::lround(ui->gain_scale->value * 500)) {
		ui->suppress_writes = true;
		nelkit_scale_set_value(ui->gain_scale, snap_gain_pos(pos));
		ui->suppress_writes = false;
	}
	// Assigned after the scale was moved, because on_gain_changed derives ui->gain from the
	// snapped position. Keeping the unrounded value lets steps smaller than the scale's 0.01 grid
	// add up over several updates.
	ui->gain = std::max(g, 0.001f);
}

// Frames waiting in the ring; an empty or absent ring has none.
uint64_t waiting(const SampleRingBuffer* r)
{
	if (!r || r->length == 0)
		return 0;
	// The acquire load pairs with a release by the writer, so the frames counted here are visible.
	// The read index can be loaded relaxed because this side is the one that moves it.
	const uint64_t w = r->write_index.load(std::memory_order_acquire);
	const uint64_t rd = r->read_index.load(std::memory_order_relaxed);
	// Adding length keeps the unsigned subtraction from wrapping: with length 1024, write 10 and
	// read 1000 this gives 34. Equal indices mean empty, so at most length - 1 frames can be
	// counted.
	return (w + r->length - rd) % r->length;
}

bool pop(SampleRingBuffer* r, float* l, float* rr)
{
	if (waiting(r) == 0)
		return false;
	const uint64_t rd = r->read_index.load(std::memory_order_relaxed);
	*l = r->left[rd];
	*rr = r->right[rd];
	// Published only after both samples have been copied, so a writer that honours the index
	// cannot reuse the slot while it is being read.
	r->read_index.store((rd + 1) % r->length, std::memory_order_release);
	return true;
}

// Dirty rectangle of a plot surface (what the frame that last drew into it
// changed), in surface pixels; empty when max <= min.
bool dirty_empty(const GonioUi* ui, int i)
{
	return ui->dirty_x_max[i] <= ui->dirty_x_min[i] || ui->dirty_y_max[i] <= ui->dirty_y_min[i];
}

// Saves the context and clips it to the bounding box of the dirty
// rectangles of surfaces i and j (an empty one does not widen it), shifted
// into the scope square; false, without saving, when both are empty.
bool clip_to_dirty_union(const GonioUi* ui, cairo_t* cr, int i, int j)
{
	double x0, y0, x1, y1;
	// Surface i needs no check of its own here: if nothing was plotted into it, its minima of 373
	// and maxima of 0 do not affect the min and max.
	if (!dirty_empty(ui, j)) {
		x0 = std::min(ui->dirty_x_min[i], ui->dirty_x_min[j]);
		y0 = std::min(ui->dirty_y_min[i], ui->dirty_y_min[j]);
		x1 = std::max(ui->dirty_x_max[i], ui->dirty_x_max[j]);
		y1 = std::max(ui->dirty_y_max[i], ui->dirty_y_max[j]);
	} else if (!dirty_empty(ui, i)) {
		x0 = ui->dirty_x_min[i];
		y0 = ui->dirty_y_min[i];
		x1 = ui->dirty_x_max[i];
		y1 = ui->dirty_y_max[i];
	} else {
		return false;
	}
	// From here the caller owes a cairo_restore, and it owes one only when the result is true.
	cairo_save(cr);
	// The scope square starts 40 pixels in, right of the correlation meter, while dirty rectangles
	// count from the surface's own left edge.
	cairo_rectangle(cr, x0 + 40, y0, x1 - x0, y1 - y0);
	cairo_clip(cr);
	return true;
}

void paint_plot(const GonioUi* ui, cairo_t* cr, int i)
{
	cairo_set_source_surface(cr, ui->plot_surface[i], 40, 0);
	cairo_paint(cr);
}

// Builds the path and leaves filling to the caller. The new sub-path keeps cairo from drawing a
// line from an earlier current point to the first arc.
void rounded_box(cairo_t* cr, double x0, double y0, double x1, double y1, double r)
{
	cairo_new_sub_path(cr);
	cairo_arc(cr, x1 - r, y0 + r, r, -M_PI / 2, 0);
	cairo_arc(cr, x1 - r, y1 - r, r, 0, M_PI / 2);
	cairo_arc(cr, x0 + r, y1 - r, r, M_PI / 2, M_PI);
	cairo_arc(cr, x0 + r, y0 + r, r, M_PI, 1.5 * M_PI);
	cairo_close_path(cr);
}

// The overflow warning's state: a grace period after opening, then a box
// that stays for a few frames after the DSP dropped samples and fades out.
bool overflow_warning_due(GonioUi* ui)
{
	int& c = ui->overflow_countdown;
	// Starting at -100, the first hundred scope draws clear the flag and show nothing.
	if (c < 0) {
		++c;
		ui->dsp->overflow = 0;
		return false;
	}
	if (!ui->dsp->overflow) {
		if (c < 1)
			return false;
		// The count goes down once per scope draw, not by time. Set to 36, the box shows on that
		// draw and on the next 35, then 1 drops to 0 and it disappears. A new overflow in between
		// starts the count again.
		--c;
		return c >= 1;
	}
	ui->dsp->overflow = 0;
	// With this variable set the flag is still cleared, but the countdown is never started, so the
	// box stays away.
	if (getenv("ZY7_GONIOMETER_NO_WARN"))
		return c >= 1;
	c = 36;
	return true;
}

void draw_overflow_warning(const GonioUi* ui, cairo_t* cr)
{
	const int c = ui->overflow_countdown;
	cairo_save(cr);
	cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
	// Full strength is 0.75 down to a count of 30, and from 29 it falls by 0.025 per draw, so the
	// fade begins without a jump. Text and sign are not faded.
	cairo_set_source_rgba(cr, 1, 0, 0, c > 29 ? .75 : c * .025);
	rounded_box(cr, 238, 340, 408, 368, 6);
	cairo_fill(cr);
	const float text[4] = {.9f, .9f, .9f, 1};
	PangoFontDescription* fd = pango_font_description_from_string("Sans 8px");
	nelkit_draw_text_aligned(cr, "Display buffer overflow\nYour system is not fast enough.", fd, 0, text, 271, 346, 0);
	pango_font_description_free(fd);
	cairo_set_source_rgba(cr, 0, 0, 0, 1);
	cairo_set_line_width(cr, 1.5);
	cairo_move_to(cr, 255.5, 345.5);
	cairo_line_to(cr, 245.5, 362.5);
	cairo_line_to(cr, 265.5, 362.5);
	cairo_close_path(cr);
	cairo_stroke(cr);
	cairo_move_to(cr, 255.5, 351.5);
	cairo_line_to(cr, 255.5, 356.5);
	cairo_stroke(cr);
	// A line of no length: with the round cap set above, cairo paints it as the dot of the
	// exclamation mark.
	cairo_move_to(cr, 255.5, 359.5);
	cairo_line_to(cr, 255.5, 359.5);
	cairo_stroke(cr);
	cairo_restore(cr);
}

// Paints the scope and the meter separately, each only where the requested area overlaps it. A
// redraw of the meter strip alone therefore consumes no samples and does not advance the overflow
// count.
bool gonio_expose(nelkit_widget* w, cairo_t* cr, const nelkit_rect* area)
{
	GonioUi* ui = (GonioUi*)w->self;
	cairo_save(cr);
	cairo_rectangle(cr, area->x, area->y, area->width, area->height);
	cairo_clip(cr);
	const double ax0 = area->x, ay0 = area->y, ax1 = area->x + area->width, ay1 = area->y + area->height;
	if (std::max(ax0, 40.0) < std::min(ax1, 413.0) && std::max(ay0, 0.0) < std::min(ay1, 373.0)) {
		// Has to come before any painting, since it may change plot_index and the dirty rectangles
		// used below.
		gonio_update(ui);
		// Scope: on opaque black, the newest plot surface alone with
		// persistence; otherwise the last three, each clipped to what the
		// frames since changed, so that each later one dims what lies under
		// it with its veil.
		cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
		cairo_set_source_rgba(cr, 0, 0, 0, 1);
		cairo_rectangle(cr, 40, 0, 373, 373);
		cairo_fill(cr);
		cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
		const int p = ui->plot_index;
		if (ui->persistency_button->active) {
			paint_plot(ui, cr, p);
		} else {
			// The surface after p is the next to be overwritten and so the oldest; p + 2 is the
			// same as p - 1. With p = 0 the oldest is 1 and the previous one is 2.
			const int oldest = (p + 1) % 3, previous = (p + 2) % 3;
			if (!dirty_empty(ui, oldest)) {
				cairo_save(cr);
				cairo_rectangle(cr, ui->dirty_x_min[oldest] + 40, ui->dirty_y_min[oldest],
				                ui->dirty_x_max[oldest] - ui->dirty_x_min[oldest],
				                ui->dirty_y_max[oldest] - ui->dirty_y_min[oldest]);
				cairo_clip(cr);
				paint_plot(ui, cr, oldest);
				cairo_restore(cr);
			}
			if (clip_to_dirty_union(ui, cr, p, oldest)) {
				paint_plot(ui, cr, p);
				cairo_restore(cr);
			}
			bool clipped;
			if (ui->dirty_x_max[oldest] <= ui->dirty_x_min[p] || ui->dirty_y_max[oldest] <= ui->dirty_y_min[p]) {
				clipped = clip_to_dirty_union(ui, cr, previous, p);
			} else {
				const double x0 = (double)std::min({ui->dirty_x_min[0], ui->dirty_x_min[1], ui->dirty_x_min[2]});
				const double y0 = (double)std::min({ui->dirty_y_min[0], ui->dirty_y_min[1], ui->dirty_y_min[2]});
				const double x1 = (double)std::max({ui->dirty_x_max[0], ui->dirty_x_max[1], ui->dirty_x_max[2]});
				const double y1 = (double)std::max({ui->dirty_y_max[0], ui->dirty_y_max[1], ui->dirty_y_max[2]});
				cairo_save(cr);
				cairo_rectangle(cr, x0 + 40, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0));
				cairo_clip(cr);
				clipped = true;
			}
			if (clipped) {
				paint_plot(ui, cr, previous);
				cairo_restore(cr);
			}
		}
		// Graticule and channel labels.
		cairo_save(cr);
		cairo_translate(cr, 40, 0);
		// Screen blending can only brighten, so the labels and axes never darken the trace beneath
		// them.
		cairo_set_operator(cr, CAIRO_OPERATOR_SCREEN);
		const double pos[5][2] = {{70.5, 70.5}, {270.5, 70.5}, {8.5, 169.5}, {332.5, 169.5}, {154.5, 8.5}};
		for (int i = 0; i < 5; ++i) {
			cairo_set_source_surface(cr, ui->label_surf[i], pos[i][0], pos[i][1]);
			cairo_paint(cr);
		}
		cairo_set_line_width(cr, 3.5);
		cairo_set_source_rgba(cr, .5, .5, .6, 1);
		cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
		const double dash[] = {1, 2};
		cairo_set_dash(cr, dash, 2, 0);
		cairo_move_to(cr, 44.92, 186.5);
		cairo_line_to(cr, 328.08, 186.5);
		cairo_stroke(cr);
		cairo_move_to(cr, 186.5, 44.92);
		cairo_line_to(cr, 186.5, 328.08);
		cairo_stroke(cr);
		cairo_restore(cr);
		if (overflow_warning_due(ui))
			draw_overflow_warning(ui, cr);
	}
	if (std::max(ax0, 0.0) < std::min(ax1, 40.0) && std::max(ay0, 0.0) < std::min(ay1, 373.0)) {
		// Correlation meter, +1 at the top.
		cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
		cairo_set_source_rgba(cr, .2, .2, .2, 1);
		cairo_rectangle(cr, 0, 0, 40, 373);
		cairo_fill(cr);
		cairo_set_source_rgba(cr, 0, 0, 0, 1);
		rounded_box(cr, 9, 10.5, 31, 362.5, 6);
		cairo_fill(cr);
		cairo_set_source_rgba(cr, .7, .7, .1, 1);
		// The bar's top runs from 13 at correlation +1 to 350 at -1. At 0 it is 168.5 rounded to
		// 168, plus 13, so the 9-pixel bar covers 181 to 190, centred on the middle mark at 185.5.
		const double y0 = std::nearbyint(ui->correlation_position * 337) + 13;
		rounded_box(cr, 10, y0, 30, y0 + 9, 2);
		cairo_fill(cr);
		cairo_set_operator(cr, CAIRO_OPERATOR_SCREEN);
		cairo_set_source_rgba(cr, .5, .5, .6, 1);
		cairo_set_line_width(cr, 1.5);
		for (double y : {46.5, 81.5, 116.5, 151.5, 220.5, 255.5, 290.5, 325.5}) {
			cairo_move_to(cr, 12, y);
			cairo_line_to(cr, 28, y);
			cairo_stroke(cr);
		}
		cairo_set_source_surface(cr, ui->label_surf[5], 10, 11);
		cairo_paint(cr);
		cairo_set_source_surface(cr, ui->label_surf[6], 10, 342);
		cairo_paint(cr);
		cairo_set_source_rgba(cr, .7, .7, .8, 1);
		cairo_move_to(cr, 12, 185.5);
		cairo_line_to(cr, 28, 185.5);
		cairo_stroke(cr);
	}
	cairo_restore(cr);
	return true;
}

void gonio_size_request(nelkit_widget*, int* w, int* h)
{
	*w = 413;
	*h = 373;
}

} // namespace

// Draws the waiting frames into a plot surface and returns how many were processed, counted after
// oversampling. It returns 0, with the surfaces untouched, if the notification was already handled
// or too little is waiting.
size_t gonio_update(void* p)
{
	GonioUi* ui = (GonioUi*)p;
	if (ui->notify == ui->drawn_notify)
		return 0;
	// Marked as handled before the count is checked: fewer than 64 frames stay in the ring and are
	// drawn with a later notification.
	ui->drawn_notify = ui->notify;
	SampleRingBuffer* ring = ui->dsp->ring;
	uint64_t n = waiting(ring);
	if (n < 64)
		return 0;
	const bool persist = ui->persistency_button->active, autogain = ui->autogain_button->active,
	           lines = ui->lines_button->active;
	const float s = ui->size_spin->dial->cur, P = ui->persistence_dial->cur;
	// Done after the early returns, so a repaint without new samples keeps the order of the three
	// surfaces.
	if (!persist)
		ui->plot_index = (ui->plot_index + 1) % 3;
	cairo_t* cr = cairo_create(ui->plot_surface[ui->plot_index]);
	if (!persist) {
		// The source operator replaces the old trace with a veil of 42 % black, through which the
		// surfaces painted earlier still show.
		cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
		cairo_set_source_rgba(cr, 0, 0, 0, .42);
		cairo_paint(cr);
	} else {
		// Share of the old trace that survives an update. Setting 33 gives 0.665, so black is laid
		// over it at 0.335. Setting 100 gives 1 and nothing fades, while 0 gives 0.5 and the
		// surface is cleared outright.
		const float wgt = P * .005f + .5f;
		if (wgt < 1 && wgt > .5f) {
			cairo_set_source_rgba(cr, 0, 0, 0, 1 - wgt);
			cairo_paint(cr);
		} else if (wgt <= .5f) {
			cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
			cairo_set_source_rgba(cr, 0, 0, 0, 1);
			cairo_paint(cr);
		}
	}
	cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
	if (lines) {
		cairo_set_source_rgba(cr, .88, .88, .15, .6);
		cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
		// Starts at the last point of the previous update, so the line continues across frames.
		cairo_move_to(cr, ui->last_x, ui->last_y);
	} else {
		cairo_set_source_rgba(cr, .88, .88, .15, .7);
		cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
	}
	cairo_set_line_width(cr, s);
	const float* frames = nullptr;
	uint64_t count = n;
	if (ui->oversampling > 1 && ui->resampler) {
		// At most one second of frames per update: the staging buffer's size.
		const uint64_t cap = ui->resample_in.size() / 2;
		n = std::min(n, cap);
		uint64_t got = 0;
		while (got < n && pop(ring, &ui->resample_in[2 * got], &ui->resample_in[2 * got + 1]))
			++got;
		// process() advances these pointers and counts as it works, so all four are set anew for
		// each run.
		ui->resampler->inp_count = (unsigned)got;
		ui->resampler->out_count = (unsigned)(ui->oversampling * got);
		ui->resampler->inp_data = ui->resample_in.data();
		ui->resampler->out_data = ui->resample_out.data();
		ui->resampler->process();
		// What is left in out_count was not produced. For 960 frames at ratio 4, 3840 were asked
		// for and the remainder is subtracted.
		count = (uint64_t)(ui->oversampling * got) - ui->resampler->out_count;
		frames = ui->resample_out.data();
	}
	const int d = ui->plot_index;
	// Back to the empty rectangle, since the surface is about to hold this frame's points instead.
	ui->dirty_x_min[d] = ui->dirty_y_min[d] = 373;
	ui->dirty_x_max[d] = ui->dirty_y_max[d] = 0;
	uint64_t m = 0;
	float sum_l = 0, sum_r = 0, mina = 0, maxa = 0, minb = 0, maxb = 0;
	int batch = 0;
	size_t taken = 0;
	for (uint64_t i = 0; i < count; ++i) {
		float L, R;
		if (frames) {
			L = frames[2 * i];
			R = frames[2 * i + 1];
		} else if (!pop(ring, &L, &R)) {
			break;
		}
		++taken;
		// The tiny offset keeps the filter states from decaying into denormal floats during
		// silence, where arithmetic can become very slow.
		ui->state_l += (L - ui->state_l) * ui->filter_coefficient + 1e-12f;
		ui->state_r += (R - ui->state_r) * ui->filter_coefficient + 1e-12f;
		// Difference and sum of the channels turn the plot by 45 degrees. Equal channels give a =
		// 0, a vertical line; states of 0.5 each at gain 1 land at x = 186.5, y = 86.5. Left alone
		// points to the upper left, where its label is.
		const float a = ui->state_l - ui->state_r, b = ui->state_l + ui->state_r;
		// Measured before the two skips below, so thinning out close points does not alter the
		// automatic gain.
		if (autogain) {
			++m;
			sum_l += ui->state_l * ui->state_l;
			sum_r += ui->state_r * ui->state_r;
			mina = std::min(mina, a);
			maxa = std::max(maxa, a);
			minb = std::min(minb, b);
			maxb = std::max(maxb, b);
		}
		const float x = 186.5f - a * ui->gain * 100, y = 186.5f - b * ui->gain * 100;
		// Must precede the store into last_x and last_y: a NaN there would spoil the distance test
		// and the line's starting point for what follows.
		if (!std::isfinite(x) || !std::isfinite(y))
			continue;
		// Drops points less than the square root of 2 pixels from the last plotted one. One pixel
		// sideways gives 1 and is skipped; one pixel on both axes gives 2 and is drawn.
		if ((ui->last_x - x) * (ui->last_x - x) + (ui->last_y - y) * (ui->last_y - y) < 2)
			continue;
		ui->last_x = x;
		ui->last_y = y;
		if (ui->dirty_x_max[d] < x)
			ui->dirty_x_max[d] = x + 1;
		if (x < ui->dirty_x_min[d])
			ui->dirty_x_min[d] = x - 1;
		if (ui->dirty_y_max[d] < y)
			ui->dirty_y_max[d] = y + 1;
		if (y < ui->dirty_y_min[d])
			ui->dirty_y_min[d] = y - 1;
		if (lines) {
			cairo_line_to(cr, x, y);
			cairo_move_to(cr, x, y);
		} else {
			cairo_rectangle(cr, std::nearbyint(x - s / 2), std::nearbyint(y - s / 2), s, s);
		}
		// Flushes the path after 257 points, so it does not grow with the number of frames.
		if (batch > 255) {
			if (lines) {
				cairo_stroke(cr);
				// Stroking discards the path along with its current point, so the next segment
				// needs its start set again.
				cairo_move_to(cr, x, y);
			} else {
				cairo_fill(cr);
			}
			batch = 0;
		} else {
			++batch;
		}
	}
	if (batch > 0) {
		if (lines)
			cairo_stroke(cr);
		else
			cairo_fill(cr);
	}
	cairo_destroy(cr);
	// The filter feeds on its own state, so one NaN or infinite sample would stay in it for good
	// without this reset.
	if (!std::isfinite(ui->state_l))
		ui->state_l = 0;
	if (!std::isfinite(ui->state_r))
		ui->state_r = 0;
	// n counts ring frames before oversampling, so n divided by the sample rate is the true
	// duration: 960 frames at 48000 Hz are 0.02 s.
	if (autogain)
		update_gain(ui, n / ui->dsp->sample_rate, m, sum_l, sum_r, mina, maxa, minb, maxb);
	return taken;
}

float gonio_gain(const void* p) { return ((const GonioUi*)p)->gain; }

nelkit_widget* gonio_display(void* p) { return ((GonioUi*)p)->display; }

nelkit_spin* gonio_spin(void* p, int which)
{
	GonioUi* ui = (GonioUi*)p;
	return which == 0 ? ui->oversampling_spin : which == 1 ? ui->size_spin : ui->fps_spin;
}

void gonio_port_event(void* p, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
	GonioUi* ui = (GonioUi*)p;
	// Format 0 is LV2's plain float control value; anything else, or a buffer too short for a
	// float, is ignored.
	if (format != 0 || size < sizeof(float) || !buffer)
		return;
	const float v = *(const float*)buffer;
	if (!std::isfinite(v))
		return;
	if (port == 6) {
		// Records the notification and leaves the samples in the ring until the queued redraw.
		// Negative values are raised to 0 first, as converting them to unsigned would be
		// undefined.
		ui->notify = (uint32_t)std::max(0.f, v);
		nelkit_queue_draw_area(ui->display, 40, 0, 373, 373);
	} else if (port == 5) {
		// Turns correlation +1 into 0, the top, and -1 into 1, the bottom.
		const float pos = .5f - .5f * std::min(1.f, std::max(-1.f, v));
		if (std::lround(ui->correlation_position * 674) != std::lround(pos * 674)) {
			const float lo = std::min(ui->correlation_position, pos), hi = std::max(ui->correlation_position, pos);
			ui->correlation_position = pos;
			// Redraws just the stretch between the old and new bar. Going from 0.5 to 0.4 gives y
			// = 147 and height 44, which covers the bars at 181 to 190 and 148 to 157.
			nelkit_queue_draw_area(ui->display, 10, (int)std::floor(lo * 337 + 12.5), 20,
			                       (int)std::ceil(hi * 337 + 10 - lo * 337));
		}
	} else if (port == 4 && v >= 0.001f && v <= 20) {
		// The value came from the host, so moving the scale to it must not write it back. Gain 2
		// gives 46.02 * kDbToPos = 6.971, snapped to 6.97.
		ui->suppress_writes = true;
		const float pos = v <= 0.01f ? 0.f : (20 * std::log10(v) + 40) * kDbToPos;
		nelkit_scale_set_value(ui->gain_scale, snap_gain_pos(pos));
		ui->suppress_writes = false;
	}
}

// Returns the GonioUi that the other entry points receive as their pointer, or null with a null
// root. The refusals come before the first allocation, so they leave nothing to free.
void* gonio_setup(nelkit_gui* gui, LV2UI_Write_Function write, LV2UI_Controller controller, nelkit_widget** root,
                  const LV2_Feature* const* features, const char* plugin_uri)
{
	*root = nullptr;
	// Only the goniometer's own DSP has the record this GUI reads.
	if (!plugin_uri || strcmp(plugin_uri, METERS_URI "goniometer") != 0)
		return nullptr;
	void* instance = nullptr;
	for (int i = 0; features && features[i]; ++i)
		if (!strcmp(features[i]->URI, LV2_INSTANCE_ACCESS_URI))
			instance = features[i]->data;
	if (!instance) {
		fprintf(stderr, "dezara.da2 error: Host does not support instance-access\n");
		return nullptr;
	}
	GonioDspInstance* dsp = (GonioDspInstance*)instance;
	// Checked before other fields are used, because the host passes the instance as an untyped
	// pointer.
	if (dsp->magic != meters::kGonioMagic || dsp->version != meters::kGonioVersion) {
		fprintf(stderr, "dezara.da2 error: the plug-in instance is not a goniometer\n");
		return nullptr;
	}
	GonioUi* ui = new GonioUi;
	ui->dsp = dsp;
	ui->write = write;
	ui->controller = controller;
	const double rate = dsp->sample_rate > 0 ? dsp->sample_rate : 48000;
	// Written this way the test also catches NaN. The fallback is stored in the instance because
	// on_fps_changed and gonio_update use its rate directly.
	if (!(dsp->sample_rate > 0))
		dsp->sample_rate = rate;
	for (cairo_surface_t*& s : ui->plot_surface) {
		s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 373, 373);
		cairo_t* cr = cairo_create(s);
		cairo_set_source_rgba(cr, 0, 0, 0, 1);
		cairo_paint(cr);
		cairo_destroy(cr);
	}
	const float lc[4] = {.5f, .5f, .6f, 1};
	const char* texts[5] = {"L", "R", "+S", "-S", "Mono"};
	for (int i = 0; i < 4; ++i)
		ui->label_surf[i] = text_surface(32, 32, texts[i], "Mono 22px", 16, 16, lc);
	ui->label_surf[4] = text_surface(64, 32, texts[4], "Mono 22px", 32, 16, lc);
	ui->label_surf[5] = text_surface(32, 32, "+1", "Mono 12px", 10, 10, lc);
	ui->label_surf[6] = text_surface(32, 32, "-1", "Mono 12px", 10, 10, lc);
	ui->filter_coefficient = (float)std::exp(-125.66370614359172 / rate);

	ui->root = nelkit_vbox_new(false, 2);
	strcpy(ui->root->name, "goni");
	// Passing ui here is what lets gonio_expose get it back from the widget's self pointer.
	ui->display = nelkit_widget_new(ui, "goni (m0)");
	ui->display->expose = gonio_expose;
	ui->display->size_request = gonio_size_request;
	ui->display->yalign = 0;
	ui->switch_row = nelkit_hbox_new(true, 6);
	ui->settings_button = nelkit_checkbutton_new("Settings", -1, false);
	ui->autogain_button = nelkit_checkbutton_new("Auto Gain", -1, false);
	ui->oversample_button = nelkit_checkbutton_new("Oversample", -1, false);
	ui->lines_button = nelkit_checkbutton_new("Draw Lines", -1, false);
	const float on1[4] = {.1f, .3f, .8f, 1}, off1[4] = {.1f, .1f, .3f, 1};
	memcpy(ui->lines_button->c_on, on1, sizeof on1);
	memcpy(ui->lines_button->c_off, off1, sizeof off1);
	const float on2[4] = {.2f, .8f, .1f, 1}, off2[4] = {.1f, .3f, .1f, 1};
	memcpy(ui->settings_button->c_on, on2, sizeof on2);
	memcpy(ui->settings_button->c_off, off2, sizeof off2);
	ui->persistency_button = nelkit_checkbutton_new("CRT Persistency:", -1, true);
	ui->persistency_button->widget->xalign = 1;
	ui->oversampling_spin = nelkit_spin_new(2, 32, 1);
	ui->size_spin = nelkit_spin_new(.25f, 5.25f, .25f);
	snprintf(ui->size_spin->format, sizeof ui->size_spin->format, "%%.2f");
	ui->fps_spin = nelkit_spin_new(10, 100, 5);
	nelkit_dial_set_default(ui->oversampling_spin->dial, 4);
	nelkit_dial_set_default(ui->size_spin->dial, 1.25f);
	nelkit_dial_set_default(ui->fps_spin->dial, 50);
	for (nelkit_spin* sp : {ui->oversampling_spin, ui->size_spin, ui->fps_spin}) {
		sp->hbox->xalign = 0;
		nelkit_spin_set_label_width(sp, 32);
		// The empty left label stays as a 12-pixel spacer before the dial.
		nelkit_label* left = sp->label_left;
		{
			std::lock_guard<std::mutex> g(left->mutex);
			left->min_width = 12;
			left->min_height = 0;
			left->scale_at_render = 0;
			nelkit_label_set_text(left, left->text.c_str());
		}
		nelkit_widget_show(left->widget, true);
		nelkit_spin_update_text(sp);
	}
	auto dial = [&](float mn, float mx, float st, float dfl, int face) {
		nelkit_dial* d = nelkit_dial_new(mn, mx, st, 55, 30, 27.5f, 12.5f, 10);
		nelkit_dial_set_default(d, dfl);
		if (face >= 0)
			nelkit_dial_set_surface(d, ui->dial_faces[face], 1.0f);
		return d;
	};
	// The faces must exist before the dials are made, since the helper above hands their surfaces
	// over during construction.
	ui->dial_faces[0] = dial_face(ui, "slow", "fast");
	ui->dial_faces[1] = dial_face(ui, "peak", "rms ");
	ui->dial_faces[2] = dial_face(ui, "  0%", "100%");
	ui->dial_faces[3] = dial_face(ui, " 15%", "600%");
	ui->persistence_dial = dial(0, 100, .5f, 33, 2);
	ui->attack_dial = dial(0, 100, 1, 54, 0);
	ui->decay_dial = dial(0, 100, 1, 58, 0);
	ui->zoom_dial = dial(0, 100, 1, 40, 3);
	ui->rms_peak_dial = dial(0, 100, 1, 50, 1);
	ui->inflate_dial = dial(0, 100, .5f, 0, 2);
	ui->attack_dial->widget->xalign = ui->zoom_dial->widget->xalign = 0;
	const char* names[8] = {"Oversampling:", "Line/Point [Px]:", "Limit FPS [Hz]:", "Inflate:",
	                        "Attack Speed:", "Decay Speed:", "Target Zoom:", "RMS / Peak:"};
	for (int i = 0; i < 8; ++i) {
		ui->labels[i] = nelkit_label_new(names[i]);
		ui->labels[i]->widget->xalign = 1;
	}
	ui->sep_top = nelkit_separator_new(true);
	ui->sep_mid = nelkit_separator_new(true);
	ui->sep_v = nelkit_separator_new(false);
	ui->sep_v->line_width = 0;
	ui->sep_v->min_width = 3;
	// Position 3.0 is about -20.2 dB and 9.1 about +20.1 dB, just beyond the outermost marks.
	ui->gain_scale = nelkit_scale_new(3.0f, 9.1f, .01f, true);
	ui->gain_scale->default_value = 6.058715f;
	nelkit_scale_set_value(ui->gain_scale, snap_gain_pos(6.058715f));
	const struct {
		float v;
		const char* t;
	} marks[] = {{8.785123f, "+18dB"}, {8.33073f, "+15dB"}, {7.876306f, "+12dB"}, {7.4218874f, "+9dB"},
	             {6.967481f, "+6dB"},  {6.513084f, "+3dB"},  {6.058715f, "0dB"},   {5.6042266f, "-3dB"},
	             {5.1499414f, "-6dB"}, {4.6954546f, "-9dB"}, {4.2406363f, "-12dB"}, {3.78649f, "-15dB"},
	             {3.331326f, "-18dB"}};
	for (auto& m : marks)
		nelkit_scale_add_mark(ui->gain_scale, m.t, m.v);
	ui->settings_table = nelkit_table_new(6, 5);
	// l and r bound the columns, t and b the rows, each upper bound exclusive: 0, 5, 1, 2 spans
	// all five columns of the second row.
	auto at = [&](nelkit_widget* w, unsigned l, unsigned r, unsigned t, unsigned b, int xp, int yp, int xo, int yo) {
		nelkit_table_attach_full(ui->settings_table, w, l, r, t, b, xp, yp, xo, yo);
	};
	at(ui->sep_top->widget, 0, 5, 0, 1, 0, 4, 3, 0);
	at(ui->gain_scale->widget, 0, 5, 1, 2, 0, 0, 3, 3);
	at(ui->labels[4]->widget, 0, 1, 2, 3, 2, 0, 0, 0);
	at(ui->attack_dial->widget, 1, 2, 2, 3, 0, 0, 3, 3);
	at(ui->labels[5]->widget, 3, 4, 2, 3, 2, 0, 0, 0);
	at(ui->decay_dial->widget, 4, 5, 2, 3, 0, 0, 3, 3);
	at(ui->labels[6]->widget, 0, 1, 3, 4, 2, 0, 0, 0);
	at(ui->zoom_dial->widget, 1, 2, 3, 4, 0, 0, 3, 3);
	at(ui->labels[7]->widget, 3, 4, 3, 4, 2, 0, 0, 0);
	at(ui->rms_peak_dial->widget, 4, 5, 3, 4, 0, 0, 3, 3);
	at(ui->sep_mid->widget, 0, 5, 4, 5, 0, 2, 3, 0);
	at(ui->sep_v->widget, 2, 3, 5, 8, 3, 0, 0, 2);
	at(ui->labels[0]->widget, 0, 1, 5, 6, 2, 0, 0, 0);
	at(ui->oversampling_spin->hbox, 1, 2, 5, 6, 0, 0, 3, 3);
	at(ui->persistency_button->widget, 3, 4, 5, 6, 2, 0, 0, 0);
	at(ui->persistence_dial->widget, 4, 5, 5, 6, 0, 0, 3, 3);
	at(ui->labels[1]->widget, 0, 1, 6, 7, 2, 0, 0, 0);
	at(ui->size_spin->hbox, 1, 2, 6, 7, 0, 0, 3, 3);
	at(ui->labels[2]->widget, 3, 4, 6, 7, 2, 0, 0, 0);
	at(ui->fps_spin->hbox, 4, 5, 6, 7, 0, 0, 3, 3);
	nelkit_box_pack(ui->switch_row, ui->settings_button->widget, false, false);
	nelkit_box_pack(ui->switch_row, ui->autogain_button->widget, false, false);
	nelkit_box_pack(ui->switch_row, ui->oversample_button->widget, false, false);
	nelkit_box_pack(ui->switch_row, ui->lines_button->widget, false, false);
	nelkit_box_pack(ui->root, ui->display, false, true);
	nelkit_box_pack(ui->root, ui->switch_row, false, true);
	nelkit_box_pack(ui->root, ui->settings_table, false, true);

	// Load the settings kept in the DSP instance through each widget's own
	// clamping and step.
	ui->suppress_writes = true;
	nelkit_dial_set_value(ui->oversampling_spin->dial, (float)dsp->oversampling_factor);
	nelkit_dial_set_value(ui->size_spin->dial, dsp->draw_lines ? dsp->line_width : dsp->point_size);
	nelkit_dial_set_value(ui->fps_spin->dial, dsp->fps);
	nelkit_dial_set_value(ui->persistence_dial, dsp->persistence);
	nelkit_dial_set_value(ui->attack_dial, dsp->attack);
	nelkit_dial_set_value(ui->decay_dial, dsp->decay);
	nelkit_dial_set_value(ui->inflate_dial, dsp->inflate);
	nelkit_dial_set_value(ui->zoom_dial, dsp->target_zoom);
	nelkit_dial_set_value(ui->rms_peak_dial, dsp->rms_peak);
	ui->autogain_button->active = dsp->auto_gain != 0;
	ui->oversample_button->active = dsp->oversample != 0;
	ui->lines_button->active = dsp->draw_lines != 0;
	ui->persistency_button->active = dsp->persistency != 0;
	ui->settings_button->active = dsp->show_settings != 0;
	// The handlers are not attached yet, so they are called by hand to bring the dependent state
	// in line. Each ends in save_state, which is why every setting had to be loaded first.
	on_autogain_toggled(nullptr, ui);
	if (ui->oversample_button->active)
		set_oversampling(ui, 12, ui->oversampling_spin->dial->cur, 1.0f);
	save_state(ui);
	dsp->samples_per_update = (uint32_t)std::lround(rate / ui->fps_spin->dial->cur);
	on_persistency_toggled(nullptr, ui);
	on_ballistics_changed(nullptr, ui);
	ui->suppress_writes = false;
	if (!ui->settings_button->active)
		ui->settings_table->hidden = true;
	// With the settings hidden the whole picture scales with the window;
	// with them shown the widgets keep their pixel size.
	if (gui)
		gui->fit_canvas = !ui->settings_button->active;

	// Attached last, so that loading the settings above could not trigger them halfway through.
	ui->gain_scale->value_cb = on_gain_changed;
	ui->gain_scale->value_handle = ui;
	ui->oversample_button->toggled = on_oversampling_changed;
	ui->oversample_button->toggled_handle = ui;
	ui->oversampling_spin->value_cb = on_oversampling_changed;
	ui->oversampling_spin->value_handle = ui;
	ui->autogain_button->toggled = on_autogain_toggled;
	ui->autogain_button->toggled_handle = ui;
	for (nelkit_dial* d : {ui->attack_dial, ui->decay_dial, ui->zoom_dial, ui->rms_peak_dial}) {
		d->value_cb = on_ballistics_changed;
		d->value_handle = ui;
	}
	ui->size_spin->value_cb = on_redraw;
	ui->size_spin->value_handle = ui;
	ui->inflate_dial->value_cb = on_redraw;
	ui->inflate_dial->value_handle = ui;
	ui->persistence_dial->value_cb = on_save;
	ui->persistence_dial->value_handle = ui;
	ui->lines_button->toggled = on_draw_lines_toggled;
	ui->lines_button->toggled_handle = ui;
	ui->persistency_button->toggled = on_persistency_toggled;
	ui->persistency_button->toggled_handle = ui;
	ui->fps_spin->value_cb = on_fps_changed;
	ui->fps_spin->value_handle = ui;
	ui->settings_button->toggled = on_settings_toggled;
	ui->settings_button->toggled_handle = ui;
	// Skips whatever the ring gathered before the window opened, so the first frame does not plot
	// old audio.
	if (dsp->ring)
		dsp->ring->read_index.store(dsp->ring->write_index.load());
	ui->overflow_countdown = -100;
	// Raised once the ring is emptied and the widgets are complete; gonio_cleanup lowers it before
	// taking anything apart.
	dsp->ui_active = 1;
	*root = ui->root;
	return ui;
}

void gonio_cleanup(void* p)
{
	GonioUi* ui = (GonioUi*)p;
	ui->dsp->ui_active = 0;
	for (cairo_surface_t* s : ui->plot_surface)
		cairo_surface_destroy(s);
	for (cairo_surface_t* s : ui->label_surf)
		if (s)
			cairo_surface_destroy(s);
	for (cairo_surface_t* s : ui->dial_faces)
		if (s)
			cairo_surface_destroy(s);
	for (nelkit_spin* s : {ui->oversampling_spin, ui->size_spin, ui->fps_spin})
		nelkit_spin_destroy(s);
	for (nelkit_dial* d : {ui->inflate_dial, ui->attack_dial, ui->decay_dial, ui->zoom_dial, ui->rms_peak_dial,
	                       ui->persistence_dial})
		nelkit_dial_destroy(d);
	for (nelkit_checkbutton* b : {ui->oversample_button, ui->autogain_button, ui->settings_button, ui->lines_button,
	                              ui->persistency_button})
		nelkit_checkbutton_destroy(b);
	for (nelkit_label* l : ui->labels)
		nelkit_label_destroy(l);
	for (nelkit_separator* s : {ui->sep_top, ui->sep_mid, ui->sep_v})
		nelkit_separator_destroy(s);
	// Controls were destroyed first; their containers follow from the inside out, with the root
	// last.
	nelkit_scale_destroy(ui->gain_scale);
	nelkit_container_destroy(ui->settings_table);
	nelkit_container_destroy(ui->switch_row);
	nelkit_widget_destroy(ui->display);
	nelkit_container_destroy(ui->root);
	delete ui->resampler;
	// Needs ui->dsp, so it has to come before ui is deleted.
	ui->dsp->gui_slot = 0;
	delete ui;
}

const nelkit_unit goniometer_unit = nelkit_unit_of(gonio_setup, gonio_port_event, gonio_cleanup, nullptr, nullptr);
