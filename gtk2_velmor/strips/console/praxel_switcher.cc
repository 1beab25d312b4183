/*
 * Draws and runs a block of eight switches laid out in two columns, whose lit state comes from a
 * bit mask held by the mixer and not by the switches. A button release posts the switch's message
 * for the bound route through the reflector. The same reflector calls back into each bound switch,
 * which redraws and reads the mask again. Because no switch keeps a state of its own, those in
 * different strips agree. Binding a route must come first: it connects the switches to the
 * reflector, and without a route the section paints no background.
 */
#include "strips/console/praxel_switcher.h"

#include <cmath>

#include <gdkmm/general.h>
#include <pangomm/layout.h>

#include "velmor/mixer/route.h"

#include "canvas/canvas.h"
#include "zedor2ezu/colors.h"
#include "zedor2ezu/utils.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "mixer/window/mixer_ui.h"

using namespace VELMOR;

PraxelSwitcherWidget::PraxelSwitcherWidget (VelmorCanvas::Item* parent, PraxelMessageReflector::MMRSignal m, std::string const& label, int elem)
	: PraxelWidget (parent)
	, _label (label)
	, _message (m)
	, _strip_elem (elem)
{
	Event.connect (sigc::mem_fun (*this, &PraxelSwitcherWidget::event_handler));
}

void
PraxelSwitcherWidget::set_strip_route (std::shared_ptr<Stripable> s, bool)
{
	_stripable = s;
	// Binding again replaces the earlier connection; without the drop, each rebind would add
	// another handler and another redraw per message.
	_reflector_connections.drop_connections ();
	PraxelMessageReflector::MMRSignalReflector.connect_same_thread (
	        _reflector_connections, [this] (ZELT::ID id, PraxelMessageReflector::MMRSignal m, std::string t) { HandleMMRSignal (id, m, t); });
}

void
PraxelSwitcherWidget::HandleMMRSignal (ZELT::ID, PraxelMessageReflector::MMRSignal m, std::string)
{
	// The id is ignored because the mask is common to all strips: a click in one strip must redraw
	// this switch in the others too.
	if (m == PraxelMessageReflector::SyncStripVisibility || m == _message) {
		redraw ();
	}
}

bool
PraxelSwitcherWidget::lit () const
{
	/* drawn in the editor's strip too: reading the mixer's settings must
	 * not make the mixer's strips before it is shown */
	return Mixer_UI::instance_without_strips ()->visible_elements () & (uint64_t (1) << _strip_elem);
}

// Acts on release and swallows presses. GDK reports a double click with two releases, so it posts
// the message twice.
bool
PraxelSwitcherWidget::event_handler (GdkEvent* ev)
{
	switch (ev->type) {
	case GDK_BUTTON_RELEASE:
		if (ev->button.button == 3) {
			return true;
		}
		// With no stripable, or one that is not a route, the cast gives null: the click is still
		// consumed but posts nothing.
		if (std::shared_ptr<Route> r = std::dynamic_pointer_cast<Route> (_stripable)) {
			PraxelMessageReflector::MMRSignalReflector (r->id (), _message, std::string ());
		}
		return true;
	case GDK_BUTTON_PRESS:
	case GDK_2BUTTON_PRESS:
		return true;
	case GDK_ENTER_NOTIFY:
	case GDK_LEAVE_NOTIFY:
		set_hovering (ev->type == GDK_ENTER_NOTIFY);
		return false;
	default:
		return false;
	}
}

void
PraxelSwitcherWidget::render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> cr) const
{
	VelmorCanvas::Rect const r = window_rect ();
	double const W = r.width (), H = r.height ();
	float const u = unit ();
	UIConfiguration& ui (UIConfiguration::instance ());
	bool const boxy = ui.get_boxy_buttons ();
	cr->save ();
	cr->translate (r.x0, r.y0 - 0.5);
	uint32_t const lineart = get_sub_color_from_strip_info (_strip_type, _strip_section, "lineart");
	uint32_t text_colour = lineart;
	// When lit, the line colour fills the plate and the label turns dark to stand out against it;
	// otherwise the label itself takes the line colour.
	if (lit ()) {
		Zedor2ezu::rounded_rectangle (cr, u, u, W - 2 * u, H - 2 * u, boxy ? 0 : 4 * u);
		praxel_set_source (cr, lineart, 1.0);
		cr->fill ();
		text_colour = ui.color ("gtk_darkest");
	}
	if (canvas ()) {
		Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (canvas ()->get_pango_context ());
		layout->set_font_description (ScreenSizer::GetFontDesc (font_factor ()));
		layout->set_text (_label);
		int tw, th;
		layout->get_pixel_size (tw, th);
		// Rounding down keeps the text on whole pixels: W 60 and tw 31 give 14.5, so x is 14.
		cr->move_to (floor ((W - tw) * 0.5), floor ((H - th) * 0.5));
		praxel_set_source (cr, text_colour, 1.0);
		layout->show_in_cairo_context (cr);
	}
	// Painted last, so the translucent white brightens plate and label alike.
	if (ui.get_widget_prelight () && _hovering) {
		Zedor2ezu::rounded_rectangle (cr, u, u, W - 2 * u, H - 2 * u, boxy ? 0 : 2 * u);
		cr->set_source_rgba (1, 1, 1, 0.2);
		cr->fill ();
	}
	cr->restore ();
}

PraxelStripSwitcher::PraxelStripSwitcher (VelmorCanvas::Item* parent)
	: PraxelStrip (parent)
{
	_strip_section = 18;
	struct Kind {
		PraxelMessageReflector::MMRSignal m;
		char const* label;
		int elem;
		char const* tip;
	} const kinds[8] = {
		{ PraxelMessageReflector::ToggleBus, "Sends", 1, _("Show Buses") },
		{ PraxelMessageReflector::ToggleComp, "Comp", 3, _("Show Compressor") },
		{ PraxelMessageReflector::ToggleSrnd, "Immrs", 5, _("Show Surround Panner") },
		{ PraxelMessageReflector::ToggleEQ, "EQ", 2, _("Show EQ") },
		{ PraxelMessageReflector::ToggleGate, "Gate", 4, _("Show Gate/Expander") },
		{ PraxelMessageReflector::ToggleDeEss, "DeEss", 6, _("Show De-Esser") },
		{ PraxelMessageReflector::ToggleDenoise, "Denoise", 7, _("Show Denoiser") },
		{ PraxelMessageReflector::ToggleCtrl, "In/Rec", 0, _("Show Input Controls") },
	};
	// The array index is not the mask bit: EQ is switches[3] but tests bit 2, so it is lit when
	// the mask contains 4. The layout and binding code below relies on these indices, so
	// reordering the table means changing both.
	for (int i = 0; i < 8; ++i) {
		switches[i] = new PraxelSwitcherWidget (this, kinds[i].m, kinds[i].label, kinds[i].elem);
		switches[i]->set_tooltip (kinds[i].tip);
		add_widget (switches[i]);
	}
}

void
PraxelStripSwitcher::scale_strip_to (float width, float height, bool)
{
	set_size (VelmorCanvas::Rect (0, 0, width, height));
	float const u = unit ();
	float const bw = floorf (0.5f * width - 8 * u);
	float const bh = floorf (15 * u);
	float const left = floorf (5 * u);
	float const right = floorf (width - (5 * u + bw));
	float const B = height - 2 * u;
	float const rows[4] = { floorf (B - 64 * u), floorf (B - 48 * u), floorf (B - 32 * u), floorf (B - 16 * u) };
	/* left: comp, gate, eq, deess; right: srnd, ctrl, bus, denoise */
	PraxelSwitcherWidget* const lcol[4] = { switches[1], switches[4], switches[3], switches[5] };
	PraxelSwitcherWidget* const rcol[4] = { switches[2], switches[7], switches[0], switches[6] };
	for (int i = 0; i < 4; ++i) {
		lcol[i]->set_size (VelmorCanvas::Rect (0, 0, bw, bh));
		lcol[i]->set_position (VelmorCanvas::Duple (left, rows[i]));
		rcol[i]->set_size (VelmorCanvas::Rect (0, 0, bw, bh));
		rcol[i]->set_position (VelmorCanvas::Duple (right, rows[i]));
	}
}

void
PraxelStripSwitcher::set_strip_route (std::shared_ptr<Route> r, bool flag)
{
	PraxelStrip::set_strip_route (r, flag);
	/* ctrl, bus, comp, srnd, eq, gate, deess, denoise */
	int const order[8] = { 7, 0, 1, 2, 3, 4, 5, 6 };
	for (int i : order) {
		switches[i]->show ();
		switches[i]->set_strip_route (r, flag);
	}
}

void
PraxelStripSwitcher::render_bg (Cairo::RefPtr<Cairo::Context> cr, bool flag, bool selected)
{
	if (!_route) {
		return;
	}
	UIConfiguration& ui (UIConfiguration::instance ());
	VelmorCanvas::Rect const wr = item_to_window (_rect, true);
	double const W = wr.width (), H = wr.height ();
	float const u = unit ();

	begin_panel (cr, W, H);
	render_widget_backgrounds (cr, flag, selected);
	if (PraxelTextures::zp_strip_texture ()) {
		Gdk::Cairo::set_source_pixbuf (cr, PraxelTextures::zp_strip_texture (), 0, 0);
		cr->paint_with_alpha (0.4 * ui.modifier ("strip texture alpha").a ());
	}
	uint32_t const n = _route->praxel_bus_number ();
	// The bus number shifts the scratch image so that strips differ: bus 3 draws it at -75, -30.
	// Number 0 gets no scratches.
	if (!ui.get_flat_buttons () && n && PraxelTextures::zp_scratch_texture ()) {
		Gdk::Cairo::set_source_pixbuf (cr, PraxelTextures::zp_scratch_texture (), -25.0 * n, -10.0 * n);
		cr->paint_with_alpha (0.2 * ui.modifier ("strip scratch alpha").a ());
	}
	cr->restore ();
	cr->set_line_width (u);
	praxel_set_source (cr, PraxelWidget::get_sub_color_from_strip_info (_strip_type, _strip_section, "border"), ui.modifier ("strip border alpha").a ());
	Zedor2ezu::rounded_rectangle (cr, u, 2 * u, W - 2 * u, H - 4 * u, 5 * u);
	cr->stroke ();
	// A second pass over the visible widgets, after textures and border, so what they draw here
	// lies on top. Save and restore keep one widget's cairo state from reaching the next.
	for (PraxelWidget* w : _widgets) {
		if (w->visible ()) {
			cr->save ();
			w->render_bg_top (cr, flag);
			cr->restore ();
		}
	}
}

PraxelSwitcherCanvas::PraxelSwitcherCanvas ()
{
	// section () casts _strip statically to this type, so nothing else may be stored there.
	_strip = new PraxelStripSwitcher (root ());
}
