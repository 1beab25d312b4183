#include "mixer/sections/praxel_k_meter.h"

#include "velmor/mixer/route.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "strips/console/praxel_meters.h"

using namespace VELMOR;

Praxel_K_Meter::Praxel_K_Meter (VelmorCanvas::Item* parent)
	: PraxelSection (parent, 20, Processor::NotChannelStrip, std::string ())
{
	needle = add (new PraxelPointerMeter (this, true));
	needle->set_tooltip (_("Loudness Meter (K-14)"));
	correlation = add (new PraxelPhaseMeter (this));
	correlation->set_tooltip (_("Stereo Correlation Meter"));
	start_meter_timer ();
}

void
Praxel_K_Meter::scale_strip_to (float W, float H, bool)
{
	set_size (VelmorCanvas::Rect (0, 0, W, H));
	float const s = u ();
	place (needle, 2 * s, 3 * s, W - 4 * s, 54 * s);
	place (correlation, 2 * s, 60 * s, W - 4 * s, 16 * s);
	end_visual_change ();
}

void
Praxel_K_Meter::bind_widgets ()
{
	needle->set_controllable (_route, _route->strip_meter (3));
	needle->show ();
	correlation->set_controllable (_route, _route->strip_meter (1), _route->strip_meter (2));
	correlation->show ();
}

void
Praxel_K_Meter::meter ()
{
	if (!_route) {
		return;
	}
	needle->meter ();
	correlation->meter ();
}

void
Praxel_K_Meter::render_bg (Cairo::RefPtr<Cairo::Context> cr, bool a, bool selected)
{
	if (!_route) {
		return;
	}
	UIConfiguration& ui (UIConfiguration::instance ());
	VelmorCanvas::Rect const wr = item_to_window (_rect, false);
	double const W = wr.width (), H = wr.height ();
	cr->save ();
	_drawn_legends.clear ();
	begin_panel (cr, W, H);
	/* the textures lie under the meters' frames here, and the scratch
	 * texture marks every route (a praxel bus by its own offset) */
	paint_texture (cr, PraxelTextures::zp_strip_texture (), 0, 0, 0.4 * ui.modifier ("strip texture alpha").a ());
	if (!ui.get_flat_buttons ()) {
		int const n = bus_number ();
		paint_texture (cr, PraxelTextures::zp_scratch_texture (), -25 * n, -10 * n, 0.2 * ui.modifier ("strip scratch alpha").a ());
	}
	render_widget_backgrounds (cr, a, selected);
	cr->restore ();
	bg_border (cr, W, H);
	for (PraxelWidget* w : _widgets) {
		cr->set_identity_matrix ();
		if (w->visible ()) {
			cr->save ();
			w->render_bg_top (cr, a);
			cr->restore ();
		}
	}
	cr->restore ();
}

Praxel_K_Canvas::Praxel_K_Canvas ()
	: PraxelSectionCanvas (k_meter_height)
{
	_strip = new Praxel_K_Meter (root ());
}
