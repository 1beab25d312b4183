/*
 * Draws and drives the console section of one VCA: a gain fader with its dB scale, mute and solo
 * toggles and a spill button. PraxelVcaStrip makes the widgets, binds them to the VCA's controls,
 * lays them out and paints the panel behind them. Pointer events on the fader write to the gain
 * control only; its Changed signal comes back through the GUI loop to update_display, and that
 * moves the cap. The scale and slot are background, the cap is drawn by render, and both must
 * compute the same geometry. When the VCA drops its references, the widgets are unbound.
 */
#include "strips/console/praxel_vca_strips.h"

#include <cmath>

#include <pangomm/layout.h>

#include "velmor/config/rc_configuration.h"
#include "velmor/control/automation_control.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/vca.h"
#include "velmor/session/session.h"
#include "velmor/util/utils.h"

#include "canvas/canvas.h"
#include "zedor2ezu/colors.h"
#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/utils.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "strips/console/praxel_fader.h"
#include "strips/console/praxel_toggles.h"

using namespace VELMOR;
using Zedor2ezu::Keyboard;

namespace {

// Takes only the RGB of c; the alpha stored in the colour is ignored in favour of the argument. A
// scale below 1 darkens the colour, as the dB lines do with 0.9 and 0.7.
void
set_source (Cairo::RefPtr<Cairo::Context> const& cr, uint32_t c, double alpha, double scale = 1.0)
{
	double r, g, b, a;
	Zedor2ezu::color_to_rgba (c, r, g, b, a);
	cr->set_source_rgba (r * scale, g * scale, b * scale, alpha);
}

} // namespace

/* ---------------------------------------------------------------- fader */

PraxelVcaFader::PraxelVcaFader (VelmorCanvas::Item* parent)
	: PraxelWidget (parent)
	, _fader_position (0)
	, _last_y (0)
{
	Event.connect (sigc::mem_fun (*this, &PraxelVcaFader::vca_event));
}

void
PraxelVcaFader::set_vca_controllable (std::shared_ptr<ZELT::Controllable> c, std::shared_ptr<VCA> v)
{
	// The old connection goes first, so the previous control can no longer move this fader once
	// _controllable points elsewhere.
	_control_connection.disconnect ();
	_controllable = c;
	_vca = v;
	_stripable = v;
	_binding_proxy.set_controllable (c);
	if (c) {
		// Changed reports later changes only, so the present value is read here; otherwise the cap
		// would stay at the old place until the gain moved. A null control skips this block and
		// the cap keeps its last position.
		_fader_position = c->get_interface (false);
		c->Changed.connect (_control_connection, _invalidation, [this] (bool, ZELT::Controllable::GroupControlDisposition) { update_display (); }, gui_loop ());
		redraw ();
	}
}

void
PraxelVcaFader::update_display ()
{
	if (_controllable) {
		show_value (_fader_position, _controllable->get_interface (false));
	}
}

void
PraxelVcaFader::start_touch (std::shared_ptr<ZELT::Controllable> c)
{
	// The cast gives null for a null control too, so an unbound fader can be pressed without a
	// check in the caller. The touch is stamped with the current transport position, as its end is
	// in stop_touch.
	if (std::shared_ptr<AutomationControl> ac = std::dynamic_pointer_cast<AutomationControl> (c)) {
		ac->start_touch (Temporal::timepos_t (ac->session ().transport_sample ()));
	}
}

void
PraxelVcaFader::stop_touch (std::shared_ptr<ZELT::Controllable> c)
{
	if (std::shared_ptr<AutomationControl> ac = std::dynamic_pointer_cast<AutomationControl> (c)) {
		ac->stop_touch (Temporal::timepos_t (ac->session ().transport_sample ()));
	}
}

bool
PraxelVcaFader::vca_event (GdkEvent* ev)
{
	switch (ev->type) {
	case GDK_BUTTON_PRESS:
		// The binding proxy sees the press first; if it takes it, no touch, grab or drag begins.
		if (_binding_proxy.button_press_handler (&ev->button)) {
			return true;
		}
		start_touch (_controllable);
		grab ();
		_last_y = ev->button.y;
		_hovering = true;
		_dragging = true;
		return true;
	case GDK_MOTION_NOTIFY: {
		if (!_dragging) {
			return false;
		}
		// y grows downwards, so moving up gives a positive dy and more gain. _last_y follows the
		// pointer, so dy is the step since the previous event: ten steps of 4 pixels up add 40 *
		// 0.0025 = 0.1.
		int const dy = (int) (_last_y - ev->motion.y);
		_last_y = ev->motion.y;
		if (dy == 0 || !_controllable) {
			return true;
		}
		float const s = (ev->motion.state & Keyboard::GainFineScaleModifier) ? 0.00025f : 0.0025f;
		// The step is added to the control's own value, not to _fader_position, which lags until
		// the change has come back through the GUI loop.
		float const v = std::max (0.f, _controllable->get_interface (false) + dy * s);
		_controllable->set_interface (v, false, ZELT::Controllable::NoGroup);
		return true;
	}
	// GDK sends an ordinary press before this event and a release after it, so a drag and its
	// touch may already be open here; the release case closes them.
	case GDK_2BUTTON_PRESS:
		if (!_controllable) {
			return false;
		}
		_controllable->set_value (_controllable->normal (), ZELT::Controllable::NoGroup);
		return true;
	case GDK_BUTTON_RELEASE:
		// A press taken by the binding proxy leaves _dragging false, so its release must not end a
		// touch or grab that never began.
		if (_dragging) {
			ungrab ();
			stop_touch (_controllable);
			_dragging = false;
			redraw ();
		}
		return true;
	case GDK_ENTER_NOTIFY:
	case GDK_LEAVE_NOTIFY:
		set_hovering (ev->type == GDK_ENTER_NOTIFY, _controllable);
		return false;
	case GDK_SCROLL: {
		if (ev->scroll.direction == GDK_SCROLL_LEFT || ev->scroll.direction == GDK_SCROLL_RIGHT) {
			return true;
		}
		std::shared_ptr<AutomationControl> ac = std::dynamic_pointer_cast<AutomationControl> (_controllable);
		if (!ac) {
			return true;
		}
		// The wheel path calls neither start_touch nor stop_touch. The state is switched before
		// the value is set, so the step already arrives in Write.
		if (ac->automation_state () == Touch) {
			ac->set_automation_state (Write);
		}
		float step = 0.02f;
		if (ev->scroll.state & Keyboard::GainFineScaleModifier) {
			// The extra fine step is tested only inside the fine branch, so the fine modifier must
			// be held as well.
			step = (ev->scroll.state & Keyboard::GainExtraFineScaleModifier) ? 0.0002f : 0.002f;
		}
		float const v = ac->get_interface (false) + (ev->scroll.direction == GDK_SCROLL_UP ? step : -step);
		ac->set_interface (v, false, ZELT::Controllable::NoGroup);
		return true;
	}
	default:
		return false;
	}
}

void
PraxelVcaFader::render_bg (Cairo::RefPtr<Cairo::Context> cr, bool, bool) const
{
	VelmorCanvas::Rect const r = window_rect ();
	double const W = r.width (), H = r.height ();
	float const u = unit ();
	// t is the y of the cap's centre at the top of its travel and T the length of that travel;
	// render places the cap by the same sums, so change both together. With u = 1 and a 32 by 190
	// fader, cw is 22, ch 30.8, t 17.4 and T 155.2, so the centre runs from 17.4 to 172.6.
	double const cw = W - 10 * u, ch = 1.4 * cw;
	double const t = 2 * u + ch / 2, T = H - 4 * u - ch;
	double const mg = Config ? Config->get_max_gain () : 2.0;
	uint32_t const lineart = get_sub_color_from_strip_info (_strip_type, _strip_section, "lineart");

	cr->save ();
	cr->translate (r.x0, r.y0 - 0.5);
	cr->set_line_width (0.75);
	Glib::RefPtr<Pango::Layout> layout;
	// Without a canvas there is no Pango context: the lines and the slot are still drawn, the
	// labels are left out.
	if (canvas ()) {
		layout = Pango::Layout::create (canvas ()->get_pango_context ());
		layout->set_font_description (ScreenSizer::GetFontDesc (font_factor ()));
	}
	float const marks[] = { 6, 3, 0, -3, -6, -12, -24, -40, -200 };
	char const* const labels[] = { "6", "3", "0", "-3", "-6", "12", "24", "40", "90" };
	std::vector<double> ys;
	for (int i = 0; i < 9; ++i) {
		// Decibels become a gain factor (0 dB is 1.0, 6 dB about 2.0), then a slider position. The
		// position is inverted because y grows downwards.
		double const p = gain_to_slider_position_with_max (pow (10.0, marks[i] / 20.0), mg);
		ys.push_back (t + (1 - p) * T);
	}
	int text_height = 0;
	if (layout) {
		int tw;
		layout->set_text ("0");
		layout->get_pixel_size (tw, text_height);
	}
	// The height of a "0" stands for that of all the labels. A mark whose label is dropped still
	// gets its line.
	std::vector<bool> const shown = PraxelFader::legible_labels (ys, text_height);
	for (int i = 0; i < 9; ++i) {
		double const y = ys[i];
		set_source (cr, lineart, 1.0, marks[i] == 0 ? 0.9 : 0.7);
		cr->move_to (0, y);
		cr->line_to (W - 2 * u, y);
		cr->stroke ();
		if (layout && shown[i]) {
			layout->set_text (labels[i]);
			int tw, th;
			layout->get_pixel_size (tw, th);
			// Labels are right-aligned to end one unit left of the widget, outside its own
			// rectangle: with u = 1, a label 14 pixels wide starts at -15.
			cr->move_to (floor (-(u + tw)), floor (y - th / 2.0));
			layout->show_in_cairo_context (cr);
		}
	}
	// Painted before the black slot and one pixel right of and below it, so just a thin light edge
	// stays visible.
	if (!UIConfiguration::instance ().get_flat_buttons ()) {
		cr->set_source_rgba (1, 1, 1, 0.1);
		Zedor2ezu::rounded_rectangle (cr, cw / 2, ch / 2 - 1, 6, T + 10, 3);
		cr->fill ();
	}
	cr->set_source_rgb (0, 0, 0);
	Zedor2ezu::rounded_rectangle (cr, cw / 2 - 1, ch / 2 - 2, 6, T + 10, 3);
	cr->fill ();
	cr->restore ();
}

void
PraxelVcaFader::render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> cr) const
{
	VelmorCanvas::Rect const r = window_rect ();
	double const W = r.width (), H = r.height ();
	float const u = unit ();
	UIConfiguration& ui (UIConfiguration::instance ());
	double const cw = W - 10 * u, ch = 1.4 * cw;
	// Clamped for drawing only, so an interface value outside 0 to 1 cannot push the cap off its
	// travel.
	double const p = std::max (0.f, std::min (1.f, _fader_position));

	cr->save ();
	cr->translate (r.x0, r.y0 - 0.5);
	// Moves the origin to the cap's top edge; all that follows is in cap coordinates. With H =
	// 190, u = 1 and p = 0.5 the shift is 2 + 0.5 * 155.2 = 79.6, which puts the centre line at
	// 95, half the height.
	cr->translate (0, 2 * u + (1 - p) * (H - ch - 4 * u));

	cr->set_source_rgba (0, 0, 0, 0.4);
	Zedor2ezu::rounded_rectangle (cr, 2 * u + 4 * u, 4 * u, cw, ch, 2 * u + 0.05 * W);
	cr->fill ();

	Zedor2ezu::rounded_rectangle (cr, 2 * u, 0, cw, ch, 0.05 * W);
	if (_vca && ui.get_use_route_color_widely ()) {
		double cr_, cg, cb, ca;
		Zedor2ezu::color_to_rgba (_vca->presentation_info ().color (), cr_, cg, cb, ca);
		// Two thirds of the VCA's colour and one third white: black becomes a grey of 0.33, so the
		// black outline and centre line stay visible on a dark colour.
		cr->set_source_rgb (cr_ * 2 / 3 + 1.0 / 3, cg * 2 / 3 + 1.0 / 3, cb * 2 / 3 + 1.0 / 3);
	} else {
		set_source (cr, ui.color ("praxel fader: fill"), 1.0);
	}
	// The path is kept, as the outline below strokes the same shape.
	cr->fill_preserve ();
	if ((ui.get_widget_prelight () && _hovering) || _dragging) {
		cr->set_source_rgb (0.7, 0.7, 0.7);
		cr->set_line_width (3 * u);
	} else {
		cr->set_source_rgb (0, 0, 0);
		cr->set_line_width (2 * u);
	}
	cr->stroke ();

	// Both gradients span the whole cap, but each fills one quarter: the second quarter fades from
	// 0.4 to clear at the middle, the last darkens from 0.2 to 0.6.
	Cairo::RefPtr<Cairo::LinearGradient> g1 = Cairo::LinearGradient::create (0, 0, 0, ch);
	g1->add_color_stop_rgba (0, 0, 0, 0, 0.4);
	g1->add_color_stop_rgba (0.25, 0, 0, 0, 0.4);
	g1->add_color_stop_rgba (0.5, 0, 0, 0, 0);
	g1->add_color_stop_rgba (1, 0, 0, 0, 0);
	cr->rectangle (2 * u, 0.25 * ch, cw, 0.25 * ch);
	cr->set_source (g1);
	cr->fill ();
	Cairo::RefPtr<Cairo::LinearGradient> g2 = Cairo::LinearGradient::create (0, 0, 0, ch);
	g2->add_color_stop_rgba (0, 0, 0, 0, 0);
	g2->add_color_stop_rgba (0.74, 0, 0, 0, 0);
	g2->add_color_stop_rgba (0.75, 0, 0, 0, 0.2);
	g2->add_color_stop_rgba (1, 0, 0, 0, 0.6);
	cr->rectangle (2 * u, 0.75 * ch, cw, 0.25 * ch);
	cr->set_source (g2);
	cr->fill ();

	cr->set_source_rgb (0, 0, 0);
	cr->set_line_width (0.75);
	// The centre line is where the value is read; it lies level with the dB mark of the same
	// position.
	cr->move_to (2 * u, ch / 2);
	cr->line_to (2 * u + cw, ch / 2);
	cr->stroke ();
	cr->restore ();
}

/* ---------------------------------------------------------------- section */

PraxelVcaStrip::PraxelVcaStrip (VelmorCanvas::Item* parent, std::shared_ptr<VCA> vca)
	: PraxelStrip (parent)
	, _vca (vca)
{
	_strip_type = PraxelWidget::StripVCA;
	_strip_section = 21;
	if (vca) {
		vca->DropReferences.connect (_vca_connections, _invalidation, [this] () { drop_references (); }, gui_loop ());
	}
	set_tooltip (std::string ());

	// The strip type chooses the theme colours. A widget left at the base class's 0 would ask for
	// an invalid colour name.
	auto prepare = [this] (PraxelWidget* w) {
		w->_strip_type = PraxelWidget::StripVCA;
		w->_strip_section = 3;
		add_widget (w);
	};

	_fader = new PraxelVcaFader (this);
	// With a null VCA the control is null too, and the fader and buttons start unbound.
	_fader->set_vca_controllable (vca ? vca->gain_control () : std::shared_ptr<ZELT::Controllable> (), vca);
	prepare (_fader);

	_mute_button = new PraxelBigToggle (this, false);
	_mute_button->set_controllable (vca, vca ? vca->mute_control () : std::shared_ptr<ZELT::Controllable> ());
	prepare (_mute_button);
	_mute_button->color_name = "mute button";
	_mute_button->color_handler ();
	_mute_button->text = _("M");
	_mute_button->set_tooltip (_("Mute"));

	_solo_button = new PraxelBigToggle (this, true);
	_solo_button->set_controllable (vca, vca ? vca->solo_control () : std::shared_ptr<ZELT::Controllable> ());
	prepare (_solo_button);
	_solo_button->color_name = "solo button";
	_solo_button->color_handler ();
	_solo_button->text = _("S");
	_solo_button->set_tooltip (_("Solo"));

	_spill_button = new PraxelSpillButton (this);
	_spill_button->set_stripable (vca);
	prepare (_spill_button);
	_spill_button->text = _("Spill");
	_spill_button->set_tooltip (_("Filter the channel list to show only input strips\nthat are assigned to this bus."));
	_spill_button->color_name = "praxel spill button";
	_spill_button->color_handler ();
}

void
PraxelVcaStrip::drop_references ()
{
	// The section and the fader hold shared pointers to the VCA, the fader also to its gain
	// control. They must all be released, or they would keep these objects alive.
	_vca.reset ();
	_mute_button->set_controllable (std::shared_ptr<Stripable> (), std::shared_ptr<ZELT::Controllable> ());
	_solo_button->set_controllable (std::shared_ptr<Stripable> (), std::shared_ptr<ZELT::Controllable> ());
	_fader->set_vca_controllable (std::shared_ptr<ZELT::Controllable> (), std::shared_ptr<VCA> ());
	_spill_button->set_stripable (std::shared_ptr<Stripable> ());
	redraw ();
}

// Positions are taken from the middle of the width. At width 60, height 267 and u = 1, mute spans
// x 6 to 28, solo 34 to 56 and spill 6 to 56; the fader covers x 18 to 50 and y 65 to 255. Its 77
// units are the 65 above it plus 12 left free below.
void
PraxelVcaStrip::scale_strip_to (float width, float height, bool)
{
	set_size (VelmorCanvas::Rect (0, 0, width, height));
	float const c = 0.5f * width;
	float const u = unit ();
	_fader->set_size (VelmorCanvas::Rect (0, 0, 32 * u, height - 77 * u));
	_fader->set_position (VelmorCanvas::Duple (c - 12 * u, 65 * u));
	_fader->show ();
	_mute_button->set_size (VelmorCanvas::Rect (0, 0, 22 * u, 23 * u));
	_mute_button->set_position (VelmorCanvas::Duple (c - 24 * u, 8 * u));
	_mute_button->show ();
	_solo_button->set_size (VelmorCanvas::Rect (0, 0, 22 * u, 23 * u));
	_solo_button->set_position (VelmorCanvas::Duple (c + 4 * u, 8 * u));
	_solo_button->show ();
	_spill_button->set_size (VelmorCanvas::Rect (0, 0, 50 * u, 23 * u));
	_spill_button->set_position (VelmorCanvas::Duple (c - 24 * u, 35 * u));
	_spill_button->show ();
}

void
PraxelVcaStrip::render_bg (Cairo::RefPtr<Cairo::Context> cr, bool flag, bool selected)
{
	UIConfiguration& ui (UIConfiguration::instance ());
	VelmorCanvas::Rect const wr = item_to_window (_rect, false);
	double const W = wr.width (), H = wr.height ();
	float const u = unit ();

	// No save is made in this method, so the restore at its end counts on begin_panel having left
	// one open.
	begin_panel (cr, W, H);
	if (_fat) {
		Cairo::RefPtr<Cairo::LinearGradient> g = Cairo::LinearGradient::create (0, 0, 0, H);
		g->add_color_stop_rgba (0, 0, 0, 0, 0);
		g->add_color_stop_rgba (1, 0, 0, 0, 0.1);
		cr->rectangle (0, 0, W, H);
		cr->set_source (g);
		cr->fill ();
	}
	if (PraxelTextures::zp_strip_texture ()) {
		Gdk::Cairo::set_source_pixbuf (cr, PraxelTextures::zp_strip_texture (), 0, 0);
		cr->paint_with_alpha (0.4 * ui.modifier ("strip texture alpha").a ());
	}
	if (selected) {
		// The frame covers 1 to 5 units from the edge. The border, drawn later, covers 0.5 to 1.5
		// and so stays on top where they meet.
		set_source (cr, ui.color ("praxel slate: selected"), 0.4);
		cr->set_line_width (4 * u);
		Zedor2ezu::rounded_rectangle (cr, 3 * u, 3 * u, W - 6 * u, H - 6 * u, 5 * u);
		cr->stroke ();
	}
	set_source (cr, PraxelWidget::get_sub_color_from_strip_info (_strip_type, _strip_section, "border"), ui.modifier ("strip border alpha").a ());
	cr->set_line_width (u);
	Zedor2ezu::rounded_rectangle (cr, u, u, W - 2 * u, H - 2 * u, 5 * u);
	cr->stroke ();
	// Comes last, so that the fader's scale and slot lie over the panel, texture and border.
	render_widget_backgrounds (cr, flag, selected);
	cr->restore ();
}

PraxelVcaStripCanvas::PraxelVcaStripCanvas (std::shared_ptr<VCA> vca)
{
	// section() casts _strip to PraxelVcaStrip without a check, so no other strip type may be
	// stored here.
	_strip = new PraxelVcaStrip (root (), vca);
}
