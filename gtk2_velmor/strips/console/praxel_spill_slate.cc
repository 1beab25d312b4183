/*
 * Builds two sections that each hold one widget, a spill button or a name slate, and the canvases
 * that host them. In both, the base class's set_strip_route runs first: it stores the route, hides
 * the children and connects the property signals, after which the section fills and shows its
 * widget. Slate text arrives from the route's name, from a posted text or from a VCA, and the
 * latest writer wins.
 */
#include "strips/console/praxel_spill_slate.h"

#include <gdkmm/general.h>

#include "velmor/mixer/route.h"
#include "velmor/mixer/vca.h"

#include "zedor2ezu/colors.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "strips/console/praxel_slate.h"
#include "strips/console/praxel_toggles.h"

using namespace VELMOR;

PraxelSpillBox::PraxelSpillBox (VelmorCanvas::Item* parent)
	: PraxelStrip (parent)
{
	// Must be set before a route is bound: set_strip_route copies it to the widgets, and it is
	// part of the key of the cached background.
	_strip_section = 19;
	_spill_button = new PraxelSpillButton (this);
	add_widget (_spill_button);
	_spill_button->text = _("Spill");
	_spill_button->set_tooltip (_("Filter the channel list to show only input strips\nthat are assigned to this bus."));
	_spill_button->color_name = "praxel spill button";
	_spill_button->color_handler ();
}

void
PraxelSpillBox::scale_strip_to (float width, float height, bool)
{
	set_size (VelmorCanvas::Rect (0, 0, width, height));
	float const u = unit ();
	// The margins are uneven: in a 60 by 28 box with u 1 the button is 54 by 22 at (3, 4), leaving
	// 3 at each side, 4 above and 2 below.
	_spill_button->set_size (VelmorCanvas::Rect (0, 0, width - 6 * u, height - 6 * u));
	_spill_button->set_position (VelmorCanvas::Duple (3 * u, 4 * u));
	begin_visual_change ();
	end_visual_change ();
}

void
PraxelSpillBox::set_strip_route (std::shared_ptr<Route> r, bool flag)
{
	// The base call hides every child, so for the master or a null route the button simply stays
	// hidden.
	PraxelStrip::set_strip_route (r, flag);
	if (r && !r->is_master ()) {
		_spill_button->set_stripable (r);
		_spill_button->show ();
	}
	begin_visual_change ();
	end_visual_change ();
}

void
PraxelSpillBox::render (VelmorCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> cr) const
{
	UIConfiguration& ui (UIConfiguration::instance ());
	cr->save ();
	double r, g, b, a;
	Zedor2ezu::color_to_rgba (ui.color ("praxel strip bg"), r, g, b, a);
	cr->set_source_rgba (r, g, b, 1.0);
	cr->rectangle (0, 0, _rect.width (), _rect.height ());
	cr->fill ();
	if (PraxelTextures::zp_strip_texture ()) {
		Gdk::Cairo::set_source_pixbuf (cr, PraxelTextures::zp_strip_texture (), 0, 0);
		cr->paint_with_alpha (0.4 * ui.modifier ("strip texture alpha").a ());
	}
	render_children (area, cr);
	cr->restore ();
}

PraxelSpillCanvas::PraxelSpillCanvas ()
{
	_strip = new PraxelSpillBox (root ());
}

PraxelStripSlate::PraxelStripSlate (VelmorCanvas::Item* parent)
	: PraxelStrip (parent)
{
	_slate = new PraxelSlate (this);
	add_widget (_slate);
	_slate->set_tooltip (_("Double-click to rename"));
}

void
PraxelStripSlate::scale_strip_to (float width, float height, bool)
{
	set_size (VelmorCanvas::Rect (0, 0, width, height));
	_slate->set_size (VelmorCanvas::Rect (0, 0, width, height));
	_slate->set_position (VelmorCanvas::Duple (0, 0));
	begin_visual_change ();
	end_visual_change ();
}

void
PraxelStripSlate::set_strip_route (std::shared_ptr<Route> r, bool flag)
{
	PraxelStrip::set_strip_route (r, flag);
	// With no route the base call has already hidden the slate, so its old text can stay in place
	// unseen.
	if (!r) {
		return;
	}
	// Relies on the base call above having stored the route, since route_color reads it from
	// there.
	_slate->slate_color = Zedor2ezu::gdk_color_to_rgba (route_color ());
	_slate->redraw ();
	_slate->show ();
	_slate->slate_text = r->name ();
	_slate->begin_visual_change ();
	_slate->end_visual_change ();
	_slate->set_stripable (r);
	begin_visual_change ();
	end_visual_change ();
}

// Runs for changes of the route and of its presentation info alike. One change may carry both name
// and colour, so the two tests are independent. A new name replaces any posted text.
void
PraxelStripSlate::strip_property_changed (ZELT::PropertyChange const& what)
{
	if (what.contains (VELMOR::Properties::name) && _route) {
		_slate->slate_text = _route->name ();
		_slate->begin_visual_change ();
		_slate->end_visual_change ();
	}
	if (what.contains (VELMOR::Properties::color)) {
		_slate->slate_color = Zedor2ezu::gdk_color_to_rgba (route_color ());
		_slate->redraw ();
	}
}

void
PraxelStripSlate::display_slate_text (std::string const& text)
{
	_slate->slate_text = text;
	_slate->begin_visual_change ();
	_slate->end_visual_change ();
}

void
PraxelStripSlate::set_vca_stripable (std::shared_ptr<VCA> v)
{
	// No route is bound here, so the type that set_strip_route would derive is set by hand, on the
	// slate too. StripVCA is also what lets render_bg_pattern draw a background without a route.
	_strip_type = PraxelWidget::StripVCA;
	_strip_section = 2;
	_slate->_strip_type = _strip_type;
	_slate->_strip_section = _strip_section;
	begin_change ();
	end_change ();
	_slate->set_stripable (v);
	if (v) {
		// The name is read once, as no property signal is connected here; a null VCA leaves the
		// text as it was.
		_slate->slate_text = v->name ();
	}
}

PraxelStripSlateCanvas::PraxelStripSlateCanvas ()
{
	_strip = new PraxelStripSlate (root ());
}

void
PraxelStripSlateCanvas::display_slate_text (std::string const& text)
{
	section ()->display_slate_text (text);
}

void
PraxelStripSlateCanvas::set_for_vca (std::shared_ptr<VCA> v)
{
	section ()->set_vca_stripable (v);
}
