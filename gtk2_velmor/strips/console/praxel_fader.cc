/*
 * Draws aligned text and a gain fader whose scale and cap are painted separately. The scale and
 * the groove belong to the background pass, while the cap is drawn from the last shown interface
 * value. Binding a route reads that value once, and the gain control's Changed signal updates it
 * from then on. Both passes compute the cap size and the travel with the same formulas, so a
 * change to one has to be made in the other or the cap will no longer meet the marks.
 */
#include "strips/console/praxel_fader.h"

#include <algorithm>
#include <cmath>

#include <pangomm/layout.h>

#include "velmor/config/rc_configuration.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/route.h"
#include "velmor/util/utils.h"

#include "canvas/canvas.h"
#include "zedor2ezu/colors.h"
#include "zedor2ezu/utils.h"

#include "event_loop/gui_loop.h"
#include "config/ui_config.h"

using namespace VELMOR;

PraxelLabel::PraxelLabel (VelmorCanvas::Item* parent)
	: PraxelWidget (parent)
	, font (ScreenSizer::GetBigBoldFontDesc (1.0f))
	, x_align (0.5f)
	, y_align (0.f)
{
}

void
PraxelLabel::render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> cr) const
{
	// The early return has to come before begin_render, whose saved context state is put back by
	// the restore at the end.
	if (!canvas () || text.empty ()) {
		return;
	}
	VelmorCanvas::Rect const r = begin_render (cr);
	Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (canvas ()->get_pango_context ());
	layout->set_font_description (font);
	layout->set_text (text);
	int tw, th;
	layout->get_pixel_size (tw, th);
	// This amounts to the alignment times the free space: text 40 wide in a width of 100 starts at
	// 30 for 0.5 and at 60 for 1.
	cr->move_to (floor (r.width () * x_align - x_align * tw), floor (r.height () * y_align - y_align * th));
	praxel_set_source (cr, get_sub_color_from_strip_info (_strip_type, _strip_section, "lineart"), 1.0);
	layout->show_in_cairo_context (cr);
	cr->restore ();
}

PraxelFader::PraxelFader (VelmorCanvas::Item* parent)
	: PraxelKnob (parent, false)
	, fader_color (0)
{
	_rotary = false;
	// The order matters: legible_labels takes index 2 as 0 dB, 0 as the top and 8 as the bottom,
	// and does so only for exactly nine marks.
	_scale_marks = { { 6.f, "6" }, { 3.f, "3" }, { 0.f, "0" }, { -3.f, "-3" }, { -6.f, "-6" },
	                 { -12.f, "12" }, { -24.f, "24" }, { -40.f, "40" }, { -200.f, "90" } };
}

void
PraxelFader::set_fader_route (std::shared_ptr<Route> r)
{
	// The old control is let go first, so its changes cannot move the cap after the rebind.
	_control_connection.disconnect ();
	_controllable.reset ();
	_stripable = r;
	std::shared_ptr<ZELT::Controllable> c = r ? std::shared_ptr<ZELT::Controllable> (r->gain_control ()) : std::shared_ptr<ZELT::Controllable> ();
	_controllable = c;
	_binding_proxy.set_controllable (c);
	if (!c) {
		return;
	}
	_normal_position = (float) c->internal_to_interface (c->normal (), false);
	// Taken directly from the control, since update_display runs only when a change is reported.
	_display_value = c->get_interface (false);
	c->Changed.connect (_control_connection, _invalidation, [this] (bool, ZELT::Controllable::GroupControlDisposition) { update_display (); }, gui_loop ());
	redraw ();
}

void
PraxelFader::update_display ()
{
	if (_controllable) {
		show_value (_display_value, _controllable->get_interface (false));
	}
}

std::vector<bool>
PraxelFader::legible_labels (std::vector<double> const& centres, double text_height)
{
	size_t const n = centres.size ();
	std::vector<bool> shown (n, false);
	/* 0 dB, the top, the bottom, then from the top down */
	std::vector<size_t> order;
	// With any other number of marks there is no priority, and the labels are tried in their given
	// order.
	if (n == 9) {
		order = { 2, 0, 8 };
	}
	for (size_t i = 0; i < n; ++i) {
		if (std::find (order.begin (), order.end (), i) == order.end ()) {
			order.push_back (i);
		}
	}
	for (size_t i : order) {
		bool clear = true;
		for (size_t j = 0; j < n && clear; ++j) {
			// A gap equal to the text height is enough. For centres 10, 18, 26, 34, 42, 58, 80,
			// 100, 120 and height 12, index 2 is placed first, then 0 and 8; 18 and 34 are each
			// only 8 from 26 and are dropped, and the rest fit.
			clear = !shown[j] || std::fabs (centres[i] - centres[j]) >= text_height;
		}
		shown[i] = clear;
	}
	return shown;
}

void
PraxelFader::render_bg (Cairo::RefPtr<Cairo::Context> cr, bool, bool) const
{
	VelmorCanvas::Rect const rr = window_rect ();
	double const w = rr.width (), h = rr.height ();
	float const s = unit ();
	/* one geometry for the scale and the cap, so the cap's centre line sits
	 * on the marks in every width mode */
	double const cw = w - 12 * s;
	double const c = 1.4 * cw;
	double const a = 5 * s;
	// T is the distance the cap's top edge can travel. With w = 32, h = 300 and s = 1, cw is 20, c
	// is 28 and T is 268.
	double const T = h - 4 * s - c;
	double const mg = Config ? Config->get_max_gain () : 2.0;
	uint32_t const lineart = get_sub_color_from_strip_info (_strip_type, _strip_section, "lineart");

	cr->save ();
	cr->translate (rr.x0, rr.y0 - 0.5);
	cr->set_line_width (0.75);
	Glib::RefPtr<Pango::Layout> layout;
	if (canvas ()) {
		layout = Pango::Layout::create (canvas ()->get_pango_context ());
		layout->set_font_description (ScreenSizer::GetFontDesc (font_factor ()));
	}
	std::vector<double> ys;
	for (auto const& m : _scale_marks) {
		// Turns decibels into linear gain: 0 gives 1 and -6 gives about 0.5. The lowest mark,
		// -200, is above the cutoff, so it gives a tiny gain and not exactly 0.
		double const g = m.first > -318.8f ? pow (10.0, 0.05 * m.first) : 0.0;
		double const p = gain_to_slider_position_with_max (g, mg);
		// Adding c / 2 puts the mark at the cap's centre. In the example above, position 1 gives
		// 16 and position 0 gives 284.
		ys.push_back ((1 - p) * T + c / 2 + 2 * s);
	}
	int text_height = 0;
	if (layout) {
		int tw;
		layout->set_text ("0");
		layout->get_pixel_size (tw, text_height);
	}
	std::vector<bool> const shown = legible_labels (ys, text_height);
	size_t i = 0;
	for (auto const& m : _scale_marks) {
		double const y = ys[i];
		praxel_set_source (cr, lineart, m.first == 0.f ? 0.9 : 0.7);
		cr->move_to (2 * s, floor (y));
		cr->line_to (w - 2 * s, floor (y));
		cr->stroke ();
		if (layout && shown[i]) {
			layout->set_text (m.second);
			int tw, th;
			layout->get_pixel_size (tw, th);
			// The label's right edge is at s, so the text runs out to the left of the fader's
			// rectangle.
			cr->move_to (floor (s - tw), floor (y - (th / 2)));
			layout->show_in_cairo_context (cr);
		}
		++i;
	}
	cr->translate ((w - a) / 2 + 2 * s, 2 * s);
	Zedor2ezu::rounded_rectangle (cr, 0, c / 2 - 2 * s, a, 10 * s + T, 3 * s);
	cr->set_source_rgba (1, 1, 1, 0.1);
	cr->fill ();
	// The black groove is drawn one unit up and left over the pale copy, which leaves a light edge
	// at the lower right.
	cr->translate (-s, -s);
	Zedor2ezu::rounded_rectangle (cr, 0, c / 2 - 2 * s, a, 10 * s + T, 3 * s);
	cr->set_source_rgb (0, 0, 0);
	cr->fill ();
	cr->restore ();
}

void
PraxelFader::render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> cr) const
{
	VelmorCanvas::Rect const rr = window_rect ();
	double const w = rr.width (), h = rr.height ();
	float const s = unit ();
	UIConfiguration& ui (UIConfiguration::instance ());
	double const cw = w - 12 * s;
	double const c = 1.4 * cw;
	double const r = 0.05 * w;
	double const T = h - 4 * s - c;
	// Clamped so that the cap stays within its travel.
	double const v = std::max (0.f, std::min (1.f, _display_value));

	cr->save ();
	cr->translate (rr.x0, rr.y0 - 0.5);
	cr->translate ((w - cw) / 2 + s, 2 * s + (1 - v) * T);
	cr->translate (2 * s, 2 * s);
	Zedor2ezu::rounded_rectangle (cr, 0, 0, cw, c, r + 2 * s);
	cr->set_source_rgba (0, 0, 0, 0.4);
	cr->fill ();
	// Undoes the shadow's offset, so the cap itself is drawn up and left of the shadow.
	cr->translate (-2 * s, -2 * s);

	Zedor2ezu::rounded_rectangle (cr, 0, 0, cw, c, r);
	if (ui.get_use_route_color_widely ()) {
		double fr, fg, fb, fa;
		Zedor2ezu::color_to_rgba (fader_color, fr, fg, fb, fa);
		// Mixes the route colour with one third white: a component of 0 becomes 0.33 and 1 stays
		// 1, so even a black route gives a grey cap.
		cr->set_source_rgb (fr * 2 / 3 + 1.0 / 3, fg * 2 / 3 + 1.0 / 3, fb * 2 / 3 + 1.0 / 3);
	} else {
		praxel_set_source (cr, ui.color ("praxel fader: fill"), 1.0);
	}
	cr->fill_preserve ();
	if (_dragging || (ui.get_widget_prelight () && _hovering)) {
		cr->set_source_rgb (0.7, 0.7, 0.7);
		cr->set_line_width (3);
	} else {
		cr->set_source_rgb (0, 0, 0);
		cr->set_line_width (2);
	}
	cr->stroke ();

	// The gradient spans the whole cap but fills only its second quarter, where the shade fades
	// from 0.4 to nothing at the centre line.
	Cairo::RefPtr<Cairo::LinearGradient> g1 = Cairo::LinearGradient::create (0, 0, 0, c);
	g1->add_color_stop_rgba (0, 0, 0, 0, 0.4);
	g1->add_color_stop_rgba (0.25, 0, 0, 0, 0.4);
	g1->add_color_stop_rgba (0.5, 0, 0, 0, 0);
	g1->add_color_stop_rgba (1, 0, 0, 0, 0);
	cr->rectangle (0, c / 4, cw, c / 4);
	cr->set_source (g1);
	cr->fill ();
	Cairo::RefPtr<Cairo::LinearGradient> g2 = Cairo::LinearGradient::create (0, 0, 0, c);
	g2->add_color_stop_rgba (0, 0, 0, 0, 0);
	g2->add_color_stop_rgba (0.74, 0, 0, 0, 0);
	g2->add_color_stop_rgba (0.75, 0, 0, 0, 0.2);
	g2->add_color_stop_rgba (1, 0, 0, 0, 0.6);
	cr->rectangle (0, 0.75 * c, cw, c / 4);
	cr->set_source (g2);
	cr->fill ();
	cr->set_source_rgb (0, 0, 0);
	cr->set_line_width (0.75);
	// At c / 2 this line falls on the scale mark for the same position, since the cap's top is at
	// 2 * s + (1 - v) * T.
	cr->move_to (s, c / 2);
	cr->line_to (cw + s, c / 2);
	cr->stroke ();
	cr->restore ();
}
