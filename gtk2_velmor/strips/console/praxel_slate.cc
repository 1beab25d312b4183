/*
 * Paints two passive marks of a console strip: a rounded slate holding one line of text, and a bar
 * in a stored colour. Both hand their canvas events to the shared hover handler, so the pointer
 * only affects the hover look. The owning section writes the slate's text, the bar's colour and
 * the stripable, and each paint reads them afresh. The slate is built up in layers: panel,
 * texture, text, selection ring, hover glow, so later ones cover earlier ones.
 */
#include "strips/console/praxel_slate.h"

#include <cmath>

#include <gdkmm/general.h>
#include <pangomm/layout.h>

#include "velmor/mixer/core_selection.h"
#include "velmor/mixer/route.h"
#include "velmor/session/session.h"

#include "canvas/canvas.h"
#include "zedor2ezu/colors.h"
#include "zedor2ezu/utils.h"

#include "config/ui_config.h"

using namespace VELMOR;

namespace {

// A null stripable, or one that is no Route (a VCA for instance), fails the cast and counts as no
// bus, so callers need no check of their own.
bool
is_praxel_bus (std::shared_ptr<Stripable> s)
{
	std::shared_ptr<Route> r = std::dynamic_pointer_cast<Route> (s);
	return r && r->praxel_bus_number () != 0;
}

} // namespace

PraxelSlate::PraxelSlate (VelmorCanvas::Item* parent)
	: PraxelWidget (parent)
	, slate_color (0)
{
	Event.connect (sigc::mem_fun (*this, &PraxelSlate::event_handler));
}

bool
PraxelSlate::event_handler (GdkEvent* ev)
{
	return hover_events_only (ev);
}

void
PraxelSlate::render_bg (Cairo::RefPtr<Cairo::Context> cr, bool, bool) const
{
	VelmorCanvas::Rect const r = item_to_window (_rect, true);
	praxel_set_source (cr, UIConfiguration::instance ().color ("praxel strip bg"), 1.0);
	cr->rectangle (0, 0, r.width (), r.height () + 1);
	cr->fill ();
}

void
PraxelSlate::render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> cr) const
{
	VelmorCanvas::Rect const r = window_rect ();
	double const W = r.width (), H = r.height ();
	float const s = unit ();
	UIConfiguration& ui (UIConfiguration::instance ());
	bool const bus = is_praxel_bus (_stripable);

	cr->save ();
	// From here on coordinates are local to the slate, with its top left corner at the origin; the
	// matching restore at the end undoes the shift.
	cr->translate (r.x0, r.y0 - 0.5);
	Zedor2ezu::rounded_rectangle (cr, s, 2 * s, W - 2 * s, H - 4 * s + 1, 2 * s);
	if (bus) {
		praxel_set_source (cr, get_sub_color_from_strip_info (_strip_type, _strip_section, "fill"), 1.0);
	} else {
		cr->set_source_rgb (0.85, 0.85, 0.82);
	}
	cr->fill ();

	if (PraxelTextures::zp_strip_texture ()) {
		cr->save ();
		Zedor2ezu::rounded_rectangle (cr, s, 2 * s, W - s, H - 4 * s + 1, 2 * s);
		cr->clip ();
		Gdk::Cairo::set_source_pixbuf (cr, PraxelTextures::zp_strip_texture (), 0, 0);
		// For a modifier alpha between 0 and 1 the texture's strength runs from 0.2 to 0.7, so it
		// never vanishes entirely.
		cr->paint_with_alpha (0.2 + 0.5 * ui.modifier ("strip texture alpha").a ());
		cr->restore ();
	}

	// The layout needs the canvas's Pango context, so without a canvas the text is skipped and
	// only the panel is drawn.
	if (canvas () && !slate_text.empty ()) {
		Glib::RefPtr<Pango::Layout> layout = Pango::Layout::create (canvas ()->get_pango_context ());
		layout->set_font_description (ScreenSizer::GetBigBoldFontDesc (1.0f));
		layout->set_text (slate_text);
		int tw, th;
		layout->get_pixel_size (tw, th);
		cr->save ();
		// Cuts off a long name before the panel's right edge; the text is neither shortened nor
		// wrapped to fit.
		cr->rectangle (2, 1, W - 8 * s, H - 2);
		cr->clip ();
		if (bus) {
			cr->set_source_rgb (0.85, 0.85, 0.82);
		} else {
			cr->set_source_rgb (0, 0, 0);
		}
		// Centres the text vertically, one unit low. With H 21, a text height of 15 and s 1: th /
		// 2 is 7, floor (10.5 - 7) is 3, so y is 4.
		cr->move_to (floor (6 * s), floor (H / 2 - (th / 2)) + s);
		layout->show_in_cairo_context (cr);
		cr->restore ();
	}

	if (!_fat && _selected && _stripable) {
		bool const first = _stripable->session ().selection ().first_selected_stripable () == _stripable;
		praxel_set_source (cr, ui.color (first ? "praxel slate: primary" : "praxel slate: selected"), 1.0);
		cr->set_line_width (2 * s);
		Zedor2ezu::rounded_rectangle (cr, 2 * s, 2 * s, W - 4 * s, H - 4 * s + 1, 2 * s);
		cr->stroke ();
	}
	if (ui.get_widget_prelight () && (_hovering || _dragging)) {
		Zedor2ezu::rounded_rectangle (cr, 2 * s, 2 * s, W - 4 * s, H - 4 * s, 5 * s);
		cr->set_source_rgba (1, 1, 1, 0.2);
		cr->set_line_width (2 * s);
		// The path is kept so that the fill covers the same shape; the inner half of the outline
		// gets both coats of white.
		cr->stroke_preserve ();
		cr->fill ();
	}
	cr->restore ();
}

PraxelColorBar::PraxelColorBar (VelmorCanvas::Item* parent)
	: PraxelWidget (parent)
	, bar_color (0)
{
	Event.connect (sigc::mem_fun (*this, &PraxelColorBar::event_handler));
}

bool
PraxelColorBar::event_handler (GdkEvent* ev)
{
	return hover_events_only (ev);
}

void
PraxelColorBar::render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> cr) const
{
	/* the master has no colour of its own to show */
	if (!_stripable || (_stripable->presentation_info ().flags () & PresentationInfo::MasterOut)) {
		return;
	}
	VelmorCanvas::Rect const r = window_rect ();
	double const W = r.width (), H = r.height ();
	float const s = unit ();
	cr->save ();
	cr->translate (r.x0, r.y0 - 0.5);
	Zedor2ezu::rounded_bottom_half_rectangle (cr, 3 * s, 0, W - 6 * s, H, 3 * s);
	praxel_set_source (cr, bar_color, 1.0);
	cr->fill ();
	cr->restore ();
}
