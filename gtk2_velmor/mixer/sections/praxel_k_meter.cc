#include "mixer/sections/praxel_k_meter.h"

#include "velmor/mixer/route.h"

#include "text/i18n.h"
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
	VelmorCanvas::Rect const wr = item_to_window (_rect, false);
	bg_begin (cr, wr.width (), wr.height (), false);
	bg_end (cr, wr.width (), wr.height (), a, selected);
}

Praxel_K_Canvas::Praxel_K_Canvas ()
	: PraxelSectionCanvas (80)
{
	_strip = new Praxel_K_Meter (root ());
}
