/*
 * Turns level, gain-reduction, loudness and correlation readings into small painted displays. Work
 * is split in two: a meter() call maps a reading to a stored position, step or lamp state and asks
 * for a redraw if that differs enough, and a const render() paints from the stored state and the
 * UI options. New readings are therefore compared with what is stored for drawing, not with the
 * previous reading. The level bar is handed its numbers, while the others poll the controls bound
 * to them and leave their picture alone while a control is missing.
 */
#include "strips/console/praxel_meters.h"

#include <cmath>

#include <pangomm/layout.h>

#include "velmor/config/rc_configuration.h"
#include "velmor/plugins/read_only_control.h"
#include "velmor/util/utils.h"

#include "canvas/canvas.h"
#include "zedor2ezu/colors.h"
#include "zedor2ezu/utils.h"

#include "config/ui_config.h"

using namespace VELMOR;

namespace {

void
set_rgba (Cairo::RefPtr<Cairo::Context> const& cr, uint32_t c)
{
	double r, g, b, a;
	Zedor2ezu::color_to_rgba (c, r, g, b, a);
	cr->set_source_rgba (r, g, b, a);
}

// Swaps the alpha, the lowest byte of an RGBA word, and keeps the three colour bytes. The factor
// is clamped first so the rounded result fits its byte: 0xff0000ff at 0.5 gives 127.5, rounds to
// 128 and becomes 0xff000080.
uint32_t
at_alpha (uint32_t c, double a)
{
	return (c & 0xffffff00u) | (uint32_t) lrint (std::max (0.0, std::min (1.0, a)) * 255.0);
}

// Maps a linear gain to a slider position on a scale that ends at the configured maximum gain, or
// at 2.0 while there is no Config yet.
float
P (double g)
{
	return (float) gain_to_slider_position_with_max (g, Config ? Config->get_max_gain () : 2.0);
}

/* the dark well a meter's lamps sit in, `w` by `h` */
void
dark_well (Cairo::RefPtr<Cairo::Context> const& cr, double w, double h)
{
	cr->set_source_rgba (0, 0, 0, 0.8);
	cr->rectangle (0, 0, w, h);
	cr->fill ();
}

} // namespace

/* ---------------------------------------------------------------- bar */

PraxelMeterBar::PraxelMeterBar (VelmorCanvas::Item* parent)
	: PraxelWidget (parent)
	, left_level (0), right_level (0), left_peak (0), right_peak (0)
	, left_over (0), right_over (0)
	, stereo (false)
{
}

float
PraxelMeterBar::position (float db)
{
	// The limits go through the same law as the level, because their positions shift with the
	// configured maximum gain and cannot be constants.
	float const top = P (pow (10.0, 0.3));
	float const floor60 = P (1e-3);
	float const floor80 = P (1e-4);
	// Converts dB to linear gain, with extremely low values, minus infinity and NaN all becoming a
	// gain of 0.
	double const g = db > -318.8f ? pow (10.0, db * 0.05) : 0.0;
	float const p = std::min (P (g), top);
	// Worked through: -90 dB is a gain of about 0.00003, below the lower floor, so the bar is
	// empty. At -70 dB the gain is about 0.0003, between the floors, so the bar stands at the -60
	// dB position.
	if (p < floor80) {
		return 0.f;
	}
	return p < floor60 ? floor60 : p;
}

void
PraxelMeterBar::meter (float l, float r, float lp, float rp, bool st, bool over_enable)
{
	float const meter_peak = UIConfiguration::instance ().get_meter_peak ();
	float const nl = position (l), nlp = position (lp);
	// In mono the right side is compared with itself below, so whatever the caller passes for it
	// cannot cause a redraw.
	float const nr = st ? position (r) : right_level, nrp = st ? position (rp) : right_peak;
	// The over test uses the raw peak in dB, not its bar position, which is capped and would hide
	// how far over the peak is.
	float const lo = (over_enable && lp >= meter_peak) ? 1.f : 0.f;
	float const ro = st ? ((over_enable && rp >= meter_peak) ? 1.f : 0.f) : right_over;
	/* drawn again only when what the bar shows changes: a level or peak
	 * that moves to another pixel row, an over lamp, the channel count */
	double const H = window_rect ().height ();
	/* a bar not laid out yet keeps every change it can later show */
	double const h = H >= 4 ? H - 1.5 : 500.0;
	// Row 0 is the top of the bar. With h = 200 a move from 0.500 to 0.502 stays on row 100 and is
	// skipped, while 0.510 lands on row 98 and counts.
	auto row = [h] (float p) { return lrint ((1.0 - p) * h); };
	bool const changed = st != stereo || lo != left_over || ro != right_over
	                     || row (nl) != row (left_level) || row (nlp) != row (left_peak)
	                     || row (nr) != row (right_level) || row (nrp) != row (right_peak);
	if (!changed) {
		return;
	}
	// Stored only along with a redraw. A slow drift is thus measured from the last accepted value
	// and crosses a row in the end, instead of being lost in steps too small to count.
	left_level = nl;
	left_peak = nlp;
	right_level = nr;
	right_peak = nrp;
	left_over = lo;
	right_over = ro;
	stereo = st;
	redraw ();
}

// Paints the whole bar green and then covers the part above each level with near-opaque black, so
// a cover's height is (1 - level) * h. At h = 200 a level of 0.25 leaves the lower 50 pixels
// bright.
void
PraxelMeterBar::render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> cr) const
{
	VelmorCanvas::Rect const rr = begin_render (cr);
	double const W = rr.width (), H = rr.height ();
	dark_well (cr, W, H);
	cr->set_source_rgba (0, 1, 0, stereo ? 0.8 : 0.55);
	cr->rectangle (2, 2, W - 4, H - 3);
	cr->fill ();
	float const h = (float) H - 1.5f;
	// A hold setting below 1 floors to 0 and turns the peak lines off.
	bool const peaks = (unsigned) floorf (UIConfiguration::instance ().get_meter_hold ()) != 0;
	if (stereo) {
		// Splits the width into left bar, black gap and right bar of equal width t. For W = 20, t
		// is 6: the bars cover 1 to 7 and 13 to 19, with the gap from 7 to 13.
		float const t = (float) W * (1.f / 3.f) - 2.f / 3.f;
		cr->set_source_rgba (0, 0, 0, 1);
		cr->rectangle (t + 1, 0, t, H);
		cr->fill ();
		cr->set_source_rgba (0, 0, 0, 0.85);
		cr->rectangle (1, 1.5, t, (1 - left_level) * h);
		cr->rectangle (W - 1 - t, 1.5, t, (1 - right_level) * h);
		cr->fill ();
		if (peaks) {
			// The peak line goes from translucent green to opaque red while the over flag is set.
			cr->set_source_rgba (left_over ? 1 : 0, left_over ? 0 : 1, 0, left_over ? 1.0 : 0.8);
			cr->rectangle (2, (1 - left_peak) * h, t - 1, 2);
			cr->fill ();
			cr->set_source_rgba (right_over ? 1 : 0, right_over ? 0 : 1, 0, right_over ? 1.0 : 0.8);
			cr->rectangle (W - 1 - t, (1 - right_peak) * h, t - 1, 2);
			cr->fill ();
		}
	} else {
		cr->set_source_rgba (0, 0, 0, 0.85);
		cr->rectangle (1, 1.5, W - 2, (1 - left_level) * h);
		cr->fill ();
		if (peaks) {
			cr->set_source_rgba (left_over ? 1 : 0, left_over ? 0 : 1, 0, left_over ? 1.0 : 0.55);
			cr->rectangle (2, (1 - left_peak) * h, W - 4, 2);
			cr->fill ();
		}
	}
	cr->restore ();
}

/* ---------------------------------------------------------------- dots */

PraxelMeterDot::PraxelMeterDot (VelmorCanvas::Item* parent)
	: PraxelWidget (parent)
	, threshold (0)
	, lights_below (false)
	, lit (false)
	, lit_color (Zedor2ezu::rgba_to_color (0, 1, 0, 0.8))
	, unlit_color (Zedor2ezu::rgba_to_color (0, 1, 0, 0.1))
{
}

// Drops any subscription and control held from an earlier binding, since this lamp is polled. The
// lamp keeps its old state until the next meter() call.
void
PraxelMeterDot::set_controllable (std::shared_ptr<Stripable> s, std::shared_ptr<ReadOnlyControl> c)
{
	_control_connection.disconnect ();
	_controllable.reset ();
	_stripable = s;
	_meter_control = c;
}

void
PraxelMeterDot::meter ()
{
	if (!_meter_control) {
		return;
	}
	float const v = (float) _meter_control->get_value ();
	bool const now = lights_below ? (v < threshold) : (v >= threshold);
	if (now != lit) {
		lit = now;
		redraw ();
	}
}

void
PraxelMeterDot::render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> cr) const
{
	VelmorCanvas::Rect const rr = begin_render (cr);
	double const W = rr.width (), H = rr.height ();
	dark_well (cr, W, H);
	set_rgba (cr, lit ? lit_color : unlit_color);
	cr->rectangle (1, 1, W - 2, H - 2);
	cr->fill ();
	cr->restore ();
}

// Starts as a threshold lamp, because start and end of the range are equal, and lights when the
// gain factor falls below the threshold. The last step of -1 matches no real step, so the first
// range reading is sure to redraw.
PraxelReduxDot::PraxelReduxDot (VelmorCanvas::Item* parent)
	: PraxelMeterDot (parent)
	, _base_color (Zedor2ezu::rgba_to_color (1, 0, 0, 1))
	, _range_start (0)
	, _range_end (0)
	, _step (0)
	, _last_step (-1)
{
	lights_below = true;
	lit_color = Zedor2ezu::rgba_to_color (1, 0, 0, 1);
	unlit_color = Zedor2ezu::rgba_to_color (1, 0, 0, 0.1);
}

void
PraxelReduxDot::set_color (uint32_t c)
{
	_base_color = c;
	lit_color = at_alpha (c, 1.0);
	unlit_color = at_alpha (c, 0.1);
}

// Chooses the mode for meter(). With a range, lit is forced on because render() picks the colour
// by it and range mode changes only the alpha of lit_color. Going back to equal ends leaves lit
// for the next threshold reading to settle.
void
PraxelReduxDot::set_range (float start, float end)
{
	_range_start = start;
	_range_end = end;
	_step = (float) ((double) (end - start) * 0.1);
	if (end != start) {
		lit = true;
		lit_color = at_alpha (_base_color, 0.3);
	} else {
		lit_color = at_alpha (_base_color, 1.0);
	}
}

// Expects the end to lie below the start, as reductions grow downward. For 0 to -20 dB the step is
// -2: -1 dB gives 0, -5 dB gives floor(2.5) = 2, and -25 dB is past the end and gives 10. Values
// above the start also give 0. Equal ends would divide by zero, so meter() handles that mode
// before calling here.
int
PraxelReduxDot::step_for (float d) const
{
	double const r = (d - _range_start) / _step;
	double const q = _range_start + _step * floor (r);
	if (q > _range_start + _step) {
		return 0;
	}
	if (q <= _range_end) {
		return 10;
	}
	return (int) floor (r);
}

void
PraxelReduxDot::meter ()
{
	if (!_meter_control) {
		return;
	}
	if (_range_start == _range_end) {
		PraxelMeterDot::meter ();
		return;
	}
	float const v = (float) _meter_control->get_value ();
	// A gain too small for a useful logarithm becomes minus infinity, which step_for() turns into
	// the full step 10.
	float const d = v >= 1e-15f ? 20.f * log10f (v) : -INFINITY;
	int const idx = step_for (d);
	// Runs from alpha 0.3 at step 0 to 1.0 at step 10, so step 2 gives 0.44.
	lit_color = at_alpha (_base_color, 0.3 + 0.07 * idx);
	if (idx != _last_step) {
		_last_step = idx;
		redraw ();
	}
}

void
PraxelRedux2Dot::set_controllables (std::shared_ptr<Stripable> s, std::shared_ptr<ReadOnlyControl> a, std::shared_ptr<ReadOnlyControl> b)
{
	set_controllable (s, a);
	_second = b;
}

// Releases the second control too, which makes meter() return early until both are bound again.
void
PraxelRedux2Dot::clear_connections ()
{
	PraxelWidget::clear_connections ();
	_second.reset ();
}

// Compares just the smaller factor: with a threshold of 0.9, readings of 1.0 and 0.8 light the
// lamp. A range set on this lamp plays no part here.
void
PraxelRedux2Dot::meter ()
{
	if (!_meter_control || !_second) {
		return;
	}
	float const v = std::min ((float) _meter_control->get_value (), (float) _second->get_value ());
	bool const now = v < threshold;
	if (now != lit) {
		lit = now;
		redraw ();
	}
}

/* ---------------------------------------------------------------- needle */

PraxelPointerMeter::PraxelPointerMeter (VelmorCanvas::Item* parent, bool k14)
	: PraxelWidget (parent)
	, _needle (0)
	, _k14 (k14)
{
}

void
PraxelPointerMeter::set_controllable (std::shared_ptr<Stripable> s, std::shared_ptr<ReadOnlyControl> c)
{
	_control_connection.disconnect ();
	_controllable.reset ();
	_stripable = s;
	_meter_control = c;
}

// Limits the target to 0..1 and snaps anything under 0.01 to 0, then eases. From rest toward 1 the
// needle goes 0.7, 0.91, 0.973, 0.992, 0.998 and stops there, as the remaining gap is inside the
// 0.005 dead band.
void
PraxelPointerMeter::meter (float x)
{
	if (std::isnan (x)) {
		return;
	}
	x = std::min (x, 1.f);
	if (x < 0.01f) {
		x = 0.f;
	}
	if (fabsf (x - _needle) > 0.005f) {
		redraw ();
		_needle = 0.7f * x + 0.3f * _needle;
	}
}

// The result is not limited; meter(float) does that.
float
PraxelPointerMeter::target (float value) const
{
	float const v = value;
	// The small offset keeps a reading of 0 finite: it comes out far below 0 on either law and
	// ends as a needle at rest.
	double const L = log10 ((double) v + 1e-12);
	if (_k14) {
		// Treats the value as a mean square, with 0.5 reading as 0 dB and full scale. A span of 28
		// dB fills the dial, so -14 dB sits at the middle.
		double const d = 10.0 * L + 3.01;
		return (float) (1.0 + d / 28.0);
	}
	double const d = 20.0 * L;
	// 0 dB is full scale and -20 dB gives about 0.76; the needle reaches its rest near -82.6 dB.
	return (float) (1.0 + 0.01211 * d);
}

void
PraxelPointerMeter::meter ()
{
	if (!_meter_control) {
		return;
	}
	meter (target ((float) _meter_control->get_value ()));
}

// Paints the still parts of the dial: shadow, box, scale, labels and shading. The needle is left
// to render(), so the geometry of both must agree.
void
PraxelPointerMeter::render_bg_top (Cairo::RefPtr<Cairo::Context> cr, bool) const
{
	VelmorCanvas::Rect const rr = begin_render (cr);
	double const W = rr.width (), H = rr.height ();
	UIConfiguration& ui (UIConfiguration::instance ());
	double const r = ui.get_boxy_buttons () ? 0 : 2;
	Cairo::Matrix frame;
	// Remembers the untransformed matrix so that arcs and ticks can each start from it after a
	// tick has moved and turned the context.
	cr->get_matrix (frame);

	cr->translate (2, 2);
	praxel_rrect (cr, 0, 0, W, H, r);
	cr->set_source_rgba (0, 0, 0, 0.3);
	cr->fill ();
	cr->translate (-2, -2);

	praxel_rrect (cr, 4, 4, W - 8, H - 8, r);
	uint32_t const bg = ui.color ("praxel vu bg");
	double br, bgc, bb, ba;
	Zedor2ezu::color_to_rgba (bg, br, bgc, bb, ba);
	cr->set_source_rgba (br, bgc, bb, 0.6);
	cr->fill ();
	cr->set_line_width (2);
	cr->set_source_rgba (0, 0, 0, 0.8);
	praxel_rrect (cr, 3, 3, W - 6, H - 6, r);
	cr->stroke ();
	cr->set_line_width (1);
	cr->set_source_rgb (0.3, 0.3, 0.3);
	praxel_rrect (cr, 1, 1, W - 2, H - 2, r);
	cr->stroke ();

	Glib::RefPtr<Pango::Layout> layout;
	// Without a canvas there is no Pango context, so the layout stays empty and the text is
	// skipped.
	if (canvas ()) {
		layout = Pango::Layout::create (canvas ()->get_pango_context ());
		layout->set_font_description (ScreenSizer::GetFontDesc (font_factor ()));
	}
	int tw = 0, th = 0;
	auto text_at = [&] (char const* t, double x, double y) {
		cr->move_to (x, y);
		layout->show_in_cairo_context (cr);
		(void) t;
	};
	if (_k14 && layout) {
		layout->set_text ("K-14");
		layout->get_pixel_size (tw, th);
		cr->set_source_rgb (0.4, 0.4, 0.4);
		text_at ("K-14", 6, H - th - 5);
	}

	cr->save ();
	cr->rectangle (4, 4, W - 8, H - 8);
	cr->clip ();
	// The pivot lies below the box, so only the upper part of the circle shows through the clip.
	// Cairo angles grow clockwise with 270 degrees straight up, which makes 225 to 315 the
	// needle's full swing.
	double const px = W / 2, py = 1.2 * H, R = 0.85 * H;
	auto deg = [] (double d) { return d * M_PI / 180.0; };
	auto arc = [&] (double r_, double g_, double b_, double a_, double from, double to, double radius, double lw) {
		cr->set_matrix (frame);
		cr->set_source_rgba (r_, g_, b_, a_);
		cr->set_line_width (lw);
		cr->arc (px, py, radius, deg (from), deg (to));
		cr->stroke ();
	};
	if (_k14) {
		arc (0, 1, 0, 0.5, 225, 270, R, 1);
		arc (1, 1, 0, 0.7, 270, 283, R, 1);
		arc (1, 0, 0, 0.7, 283, 315, R, 1);
	} else {
		arc (0, 0, 0, 0.7, 225, 300, R, 1);
		arc (1, 0, 0, 0.7, 300, 315, R - 1, 2);
	}
	// A tick is drawn along the downward axis, so its angle is 90 degrees less than the matching
	// arc angle: 180 points straight up, where the arc has 270.
	auto tick = [&] (double theta, double from, double to) {
		cr->set_matrix (frame);
		cr->translate (px, py);
		cr->rotate (deg (theta));
		cr->set_source_rgba (0, 0, 0, 0.7);
		cr->set_line_width (1);
		cr->move_to (0, from);
		cr->line_to (0, to);
		cr->stroke ();
	};
	if (_k14) {
		// These match the needle's law. 193 degrees is arc angle 283, needle position 0.644, about
		// -10 dB, which is 4 dB above the middle mark.
		for (double t : { 180.0, 193.0, 225.0 }) {
			tick (t, 0.75 * H, 0.9 * H);
		}
	} else {
		// Ten ticks run from 150 to 210 degrees, the last one meeting the start of the red arc at
		// 300.
		float a = 25;
		for (int i = 0; i < 10; ++i) {
			tick (125.0 + a, 0.85 * H, 0.95 * H);
			a += 6.6666665f;
		}
	}
	// Undoes the last tick's rotation; labels and gradients below are placed in plain box
	// coordinates.
	cr->set_matrix (frame);
	if (layout) {
		cr->set_source_rgba (0, 0, 0, 0.4);
		auto label = [&] (char const* t, std::function<void (int, int, double&, double&)> where) {
			layout->set_text (t);
			layout->get_pixel_size (tw, th);
			double x, y;
			where (tw, th, x, y);
			cr->move_to (floor (x), floor (y));
			layout->show_in_cairo_context (cr);
		};
		if (_k14) {
			label ("0", [&] (int w_, int h_, double& x, double& y) { x = (W - w_) / 2; y = 0.22 * H - h_ / 2.0; });
			label ("+4", [&] (int w_, int h_, double& x, double& y) { x = 0.64 * W - w_ / 2.0; y = 0.2 * H - h_ / 2.0; });
			label ("+14", [&] (int w_, int h_, double& x, double& y) { x = 0.84 * W - w_ / 2.0; y = 0.4 * H - h_ / 2.0; });
		} else {
			label ("-", [&] (int, int, double& x, double& y) { x = 0.16 * W; y = 8; });
			label ("+", [&] (int w_, int, double& x, double& y) { x = 0.84 * W - w_; y = 8; });
		}
	}
	// Four translucent layers go over scale and labels: a shade at the left edge, one toward the
	// lower right corner, one along the bottom, and a warm glow rising from the bottom centre.
	Cairo::RefPtr<Cairo::LinearGradient> g1 = Cairo::LinearGradient::create (0, H - 8, W, H - 12);
	g1->add_color_stop_rgba (0, 0, 0, 0, 0.3);
	g1->add_color_stop_rgba (0.2, 0, 0, 0, 0);
	g1->add_color_stop_rgba (1, 0, 0, 0, 0);
	cr->set_source (g1);
	cr->rectangle (4, 4, W - 8, H - 8);
	cr->fill ();
	Cairo::RefPtr<Cairo::LinearGradient> g2 = Cairo::LinearGradient::create (0, H / 2, W, H);
	g2->add_color_stop_rgba (0, 0, 0, 0, 0);
	g2->add_color_stop_rgba (0.7, 0, 0, 0, 0);
	g2->add_color_stop_rgba (1, 0, 0, 0, 0.4);
	cr->set_source (g2);
	cr->rectangle (4, 4, W - 8, H - 8);
	cr->fill ();
	Cairo::RefPtr<Cairo::LinearGradient> g3 = Cairo::LinearGradient::create (2, H - 6, 2.1, H);
	g3->add_color_stop_rgba (0, 0, 0, 0, 0);
	g3->add_color_stop_rgba (1, 0, 0, 0, 1);
	cr->set_source (g3);
	cr->rectangle (4, 4, W - 8, H - 8);
	cr->fill ();
	Cairo::RefPtr<Cairo::RadialGradient> g4 = Cairo::RadialGradient::create (W / 2, H, 1, W / 2, H, 0.65 * H);
	g4->add_color_stop_rgba (0, 0.9, 0.7, 0.5, 0.6);
	g4->add_color_stop_rgba (0.3, 0.9, 0.7, 0.5, 0.4);
	g4->add_color_stop_rgba (1, 0.9, 0.7, 0.5, 0);
	cr->set_source (g4);
	cr->rectangle (4, 3, W - 8, H - 7);
	cr->fill ();
	cr->restore ();
	cr->restore ();
}

void
PraxelPointerMeter::render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> cr) const
{
	VelmorCanvas::Rect const rr = begin_render (cr);
	double const W = rr.width (), H = rr.height ();
	// Turns a line drawn downward by 135 degrees plus 90 times the needle position. Position 0
	// points up and left, 0.5 straight up and 1 up and right, the same swing as the arcs.
	auto rotate = [&] () {
		cr->rotate (135.0 * M_PI / 180.0);
		cr->rotate (_needle * M_PI / 2);
	};
	cr->save ();
	cr->rectangle (4, 4, W - 8, H - 8);
	cr->clip ();
	// Needs its own save, or the next rotate() would add to this one.
	cr->save ();
	cr->translate (W / 2, 1.2 * H + 3);
	cr->set_source_rgba (0, 0, 0, 0.2);
	rotate ();
	cr->set_line_width (3);
	cr->move_to (1, 0.1 * H);
	cr->line_to (0, 0.93 * H);
	cr->stroke ();
	cr->restore ();
	cr->translate (W / 2, 1.2 * H);
	cr->set_source_rgb (0, 0, 0);
	rotate ();
	cr->set_line_width (1);
	cr->move_to (0, 0.1 * H);
	cr->line_to (0, 0.95 * H);
	cr->stroke ();
	cr->restore ();
	cr->save ();
	cr->rectangle (4, 4, W - 8, H - 8);
	cr->clip ();
	// A faint white line just above the black needle serves as its highlight.
	cr->translate (W / 2, 1.2 * H - 1.5);
	cr->set_source_rgba (1, 1, 1, 0.15);
	rotate ();
	cr->set_line_width (1);
	cr->move_to (0, 0.1 * H);
	cr->line_to (0, 0.95 * H);
	cr->stroke ();
	cr->restore ();
	cr->restore ();
}

/* ---------------------------------------------------------------- phase */

PraxelPhaseMeter::PraxelPhaseMeter (VelmorCanvas::Item* parent)
	: PraxelWidget (parent)
	, _first_pos (0)
	, _second_pos (0)
{
}

PraxelPhaseMeter::~PraxelPhaseMeter ()
{
	_first.reset ();
	_second.reset ();
}

void
PraxelPhaseMeter::set_controllable (std::shared_ptr<Stripable> s, std::shared_ptr<ReadOnlyControl> a, std::shared_ptr<ReadOnlyControl> b)
{
	_stripable = s;
	_first = a;
	_second = b;
}

void
PraxelPhaseMeter::meter (float r1, float r2)
{
	float const a = std::max (0.f, std::min (1.f, 0.5f * r1 + 0.5f));
	float const b = std::max (0.f, std::min (1.f, 0.5f * r2 + 0.5f));
	bool moved = false;
	if (fabsf (a - _first_pos) > 0.005f) {
		_first_pos = 0.7f * a + 0.3f * _first_pos;
		moved = true;
	}
	if (fabsf (b - _second_pos) > 0.005f) {
		_second_pos = 0.7f * b + 0.3f * _second_pos;
		moved = true;
	}
	if (moved) {
		redraw ();
	}
}

void
PraxelPhaseMeter::meter ()
{
	if (!_first || !_second) {
		return;
	}
	meter ((float) _first->get_value (), (float) _second->get_value ());
}

void
PraxelPhaseMeter::render_bg (Cairo::RefPtr<Cairo::Context> cr, bool, bool) const
{
	VelmorCanvas::Rect const rr = begin_render (cr);
	double const W = rr.width (), H = rr.height ();
	UIConfiguration& ui (UIConfiguration::instance ());
	double const r = ui.get_boxy_buttons () ? 0 : 2;
	if (!ui.get_flat_buttons ()) {
		cr->translate (1, 1);
		praxel_rrect (cr, 0, 0, W, H, r);
		cr->set_source_rgba (0, 0, 0, 0.3);
		cr->fill ();
		cr->translate (-1, -1);
	}
	praxel_rrect (cr, 3, 3, W - 6, H - 6, r);
	cr->set_source_rgb (0, 0, 0);
	cr->fill ();
	// The full colour strip, red at the left through green to yellow at the right, is painted
	// here; render() then hides all but an opening.
	Cairo::RefPtr<Cairo::LinearGradient> g = Cairo::LinearGradient::create (5, 0, W - 10, 0);
	g->add_color_stop_rgba (0, 1, 0, 0, 1);
	g->add_color_stop_rgba (0.4, 0, 1, 0, 0.6);
	g->add_color_stop_rgba (0.6, 0, 1, 0, 0.6);
	g->add_color_stop_rgba (1, 1, 1, 0, 1);
	cr->set_source (g);
	cr->rectangle (5, 5, W - 10, H - 10);
	cr->fill ();
	cr->set_line_width (2);
	cr->set_source_rgba (1, 1, 1, 0.3);
	praxel_rrect (cr, 2, 2, W - 4, H - 4, r);
	cr->stroke ();
	cr->restore ();
}

// Darkens both ends of the strip and leaves an opening between them. For W = 108 with both
// positions at 0.5, the covers span 4 to 44 and 60 to 104. If the first position is well above the
// second, the covers overlap and no opening remains.
void
PraxelPhaseMeter::render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> cr) const
{
	VelmorCanvas::Rect const rr = begin_render (cr);
	double const W = rr.width (), H = rr.height ();
	cr->set_source_rgba (0, 0, 0, 0.7);
	cr->rectangle (4, 3, (W - 8) * (0.8f * _first_pos), H - 8);
	cr->fill ();
	double const g = (W - 8) * (0.8f * _second_pos + 0.2f);
	cr->rectangle (g, 3, (W - 4) - g, H - 8);
	cr->fill ();
	cr->restore ();
}
