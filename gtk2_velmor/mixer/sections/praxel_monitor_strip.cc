#include "mixer/sections/praxel_monitor_strip.h"

#include <cmath>

#include "velmor/control/controls.h"
#include "velmor/mixer/monitor_processor.h"
#include "velmor/mixer/route.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "strips/console/praxel_fader.h"
#include "strips/console/praxel_knob.h"
#include "strips/console/praxel_toggles.h"

using namespace VELMOR;

namespace {
std::string const legends_volume[11] = { "OFF", "|", "|", "|", "|", "-10", "|", "|", "|", "|", "+6" };
}

PraxelMonitorStrip::PraxelMonitorStrip (VelmorCanvas::Item* parent)
	: PraxelSection (parent, 5, Processor::NotChannelStrip, std::string ())
{
	mute = static_cast<PraxelButton*> (toggle (new PraxelButton (this, 1.0), "M", "mute button", _("Mute the output")));
	volume = knob (new PraxelKnob (this, false), "praxel trim knob", legends_volume, _("Output Volume"));
	gain_readout = add (new PraxelLabel (this));
	gain_readout->x_align = 0.5;
	gain_readout->y_align = 0.5;
	gain_readout->text = "--";
	/* the readout is in the console font, not a label's big bold one */
	gain_readout->font = ScreenSizer::GetFontDesc (font_factor ());
}

void
PraxelMonitorStrip::bind_widgets ()
{
	std::shared_ptr<AutomationControl> g = _route->gain_control ();
	bind_control (volume, g);
	std::shared_ptr<MonitorProcessor> mp = _route->monitor_processor ();
	bind_control (mute, mp ? mp->cut_all_control () : std::shared_ptr<ZELT::Controllable> ());
	gain_readout->show ();
	/* per binding: a later binding drops it */
	if (g) {
		g->Changed.connect (_route_connections, _invalidation, [this] (bool, ZELT::Controllable::GroupControlDisposition) { update_gain (); }, gui_loop ());
	}
	update_gain ();
}

void
PraxelMonitorStrip::update_gain ()
{
	if (!_route || !_route->gain_control ()) {
		return;
	}
	std::string const t = _route->gain_control ()->get_user_string ();
	if (t != gain_readout->text) {
		gain_readout->text = t;
		gain_readout->redraw ();
	}
}

void
PraxelMonitorStrip::place_output (float W, float H)
{
	float const s = u ();
	place (volume, floorf (W / 2 - 16 * s), H - 115 * s, 32 * s, 32 * s);
	place (gain_readout, floorf (W / 2 - 25 * s), H - 81 * s, 50 * s, 14 * s);
	place (mute, W / 2 - 20 * s, H - 60 * s, 40 * s, 40 * s);
}

void
PraxelMonitorStrip::scale_strip_to (float W, float H, bool)
{
	set_size (VelmorCanvas::Rect (0, 0, W, H));
	place_output (W, H);
	end_visual_change ();
}

void
PraxelMonitorStrip::render_bg (Cairo::RefPtr<Cairo::Context> cr, bool a, bool selected)
{
	if (!_route) {
		return;
	}
	UIConfiguration& ui (UIConfiguration::instance ());
	VelmorCanvas::Rect const wr = item_to_window (_rect, false);
	double const W = wr.width (), H = wr.height ();
	_drawn_legends.clear ();
	begin_panel (cr, W, H);
	render_widget_backgrounds (cr, a, selected);
	paint_texture (cr, PraxelTextures::zp_strip_texture (), 0, 0, 0.4 * ui.modifier ("strip texture alpha").a ());
	/* the monitor's panel is always scratched, flat buttons or not */
	int const n = bus_number ();
	paint_texture (cr, PraxelTextures::zp_scratch_texture (), -25 * n, -10 * n, 0.2 * ui.modifier ("strip scratch alpha").a ());
	cr->restore ();
	bg_border (cr, W, H);
	for (PraxelWidget* w : _widgets) {
		if (w->visible ()) {
			cr->save ();
			w->render_bg_top (cr, a);
			cr->restore ();
		}
	}
}

PraxelMonitorStripCanvas::PraxelMonitorStripCanvas ()
	: PraxelSectionCanvas (146, 0, 100)
{
	_strip = new PraxelMonitorStrip (root ());
}
