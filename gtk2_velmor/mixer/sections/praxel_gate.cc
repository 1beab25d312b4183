#include "mixer/sections/praxel_gate.h"

#include <cmath>

#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"

#include "zedor2ezu/colors.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "strips/console/praxel_knob.h"
#include "strips/console/praxel_meters.h"
#include "strips/console/praxel_mode_selector.h"
#include "strips/console/praxel_toggles.h"

using namespace VELMOR;

namespace {

std::string const legends_time[11] = { "|", "Fst", "|", "|", "|", "|", "|", "|", "|", "Slo", "|" };
std::string const legends_ticks[11] = { "|", "|", "|", "|", "|", "|", "|", "|", "|", "|", "|" };
std::string const legends_sc[11] = { "|", ".4", "|", ".9", "", "", "", "4", "|", "6", "|" };
std::string const legends_depth[11] = { "|", "-", "|", "|", "|", "", "|", "|", "|", "+", "|" };

} // namespace

PraxelGate::PraxelGate (VelmorCanvas::Item* parent)
	: PraxelDynamics (parent, 12, Processor::Gate, _("Gate"), &Route::gate_type_control, 26, ChannelsOnly)
{
	attack = knob (new PraxelKnob (this, false), "praxel gate attack knob", legends_time);
	release = knob (new PraxelKnob (this, false), "praxel gate release knob", legends_time);
	hysteresis = knob (new PraxelKnob (this, false), "praxel gate hysteresis knob", legends_ticks);
	knee = knob (new PraxelKnob (this, false), "praxel gate knee knob", legends_ticks);
	hold = knob (new PraxelKnob (this, false), "praxel gate hold knob", legends_ticks);
	ratio = knob (new PraxelKnob (this, false), "praxel gate ratio knob", legends_ticks);
	sc_freq = knob (new PraxelKnob (this, false), "praxel gate emph freq knob", legends_sc);
	depth = knob (new PraxelKnob (this, false), "praxel gate depth knob", legends_depth);
	threshold = add (new PraxelThresh (this, true));
	threshold->_color_name = "praxel gate threshold knob";
	threshold->set_legends (legends_ticks);
	threshold->color_handler ();
	in = toggle (new PraxelToggle (this), "In");
	expander = toggle (new PraxelToggle (this), "Exp");
	sc_filter = toggle (new PraxelToggle (this), "SC F");
	add_style_selector (_("Oskerl Gate"), _("Qurn Gate"), _("Gate Type"));
	listen = toggle (new PraxelToggle (this), "Lstn");
	hyst_legend = add (new PraxelHystLegend (this));
	hold_legend = add (new PraxelHoldLegend (this));
	for (int k = 0; k < 12; ++k) {
		add_level_dot (-0.2f - 5.2f * k);
	}
	/* from the top: 0.2 dB of reduction down to 24 */
	add_reduction_dots ();
	make_collapse_toggles ();
	start_meter_timer ();
}

void
PraxelGate::layout (float W, float H, float s, bool wide)
{
	int const step = (int) floorf (7 * s);
	float const D = floorf (wide ? 9 * s : 5 * s);
	float const dh = floorf (0.75f * step);
	float const xt = (wide ? 51 : 44) * s;
	for (int k = 0; k < 12; ++k) {
		place (level_dots[k], floorf (39 * s), floorf (15 * s + k * step), D, dh);
	}
	for (int k = 0; k < 6; ++k) {
		place (redux_dots[k], W / 2 + 20 * s, floorf (15 * s + k * step), D, dh);
	}
	place (threshold, 16 * s, 7 * s, 22 * s, 94 * s);
	place (depth, W / 2 + 14 * s, 59 * s, 22 * s, 22 * s);
	place (attack, W / 2 - 34 * s, 112 * s, 22 * s, 22 * s);
	place (release, W / 2 + 14 * s, 104 * s, 22 * s, 22 * s);
	place (hysteresis, W / 2 - 34 * s, 157 * s, 22 * s, 22 * s);
	place (knee, W / 2 - 34 * s, 157 * s, 22 * s, 22 * s);
	place (hold, W / 2 - 34 * s, 194 * s, 22 * s, 22 * s);
	place (ratio, W / 2 - 34 * s, 194 * s, 22 * s, 22 * s);
	place (hyst_legend, W / 2 - 44 * s, 178 * s, 42 * s, 14 * s);
	place (hold_legend, W / 2 - 43 * s, 216 * s, 42 * s, 14 * s);
	place (sc_freq, W / 2 + 14 * s, 163 * s, 22 * s, 22 * s);
	place (sc_filter, xt, 185 * s, 48 * s, 17 * s);
	place (listen, xt, 202 * s, 48 * s, 17 * s);
	place (in, xt, 228 * s, 48 * s, 17 * s);
	place (expander, 5 * s, 228 * s, 48 * s, 17 * s);
}

void
PraxelGate::show_mode_knobs ()
{
	bool const exp = _exp_mode && _exp_mode->get_value () > 0;
	hysteresis->set_visible (!exp);
	hold->set_visible (!exp);
	knee->set_visible (exp);
	ratio->set_visible (exp);
}

void
PraxelGate::gate_md_changed ()
{
	if (!is_channel () || (_fat && collapsed ())) {
		return;
	}
	show_mode_knobs ();
	/* the legends are part of the cached background */
	for (bool sel : { false, true }) {
		_patterns.erase (background_key (sel));
	}
	if (canvas ()) {
		render_bg_pattern ((int) _rect.width (), (int) _rect.height (), false);
		render_bg_pattern ((int) _rect.width (), (int) _rect.height (), true);
	}
	redraw ();
}

void
PraxelGate::bind_widgets ()
{
	_exp_mode_connection.disconnect ();
	_exp_mode = _route->strip_control (27, 0);
	if (!is_channel ()) {
		return;
	}
	bind (sc_filter, 37);
	bind (listen, 36);
	bind_style ();
	bind (in, 26);
	bind (expander, 27);
	bind (attack, 34);
	bind (release, 35);
	bind (sc_freq, 38);
	bind (depth, 31);
	hysteresis->set_controllable (_route, _route->strip_control (32, 0));
	knee->set_controllable (_route, _route->strip_control (30, 0));
	hold->set_controllable (_route, _route->strip_control (33, 0));
	ratio->set_controllable (_route, _route->strip_control (29, 0));
	hyst_legend->show ();
	hyst_legend->set_controllable (_route, _exp_mode, PraxelModeSelector::ControlGetter ());
	hold_legend->show ();
	hold_legend->set_controllable (_route, _exp_mode, PraxelModeSelector::ControlGetter ());
	bind (threshold, 28);
	bind_dots (7, 8);
	if (_exp_mode) {
		_exp_mode->Changed.connect (_exp_mode_connection, _invalidation, [this] (bool, ZELT::Controllable::GroupControlDisposition) { gate_md_changed (); }, gui_loop ());
	}
	show_mode_knobs ();
}

void
PraxelGate::draw_legends (Cairo::RefPtr<Cairo::Context> const& cr, double W, double, float s)
{
	if (is_channel ()) {
		cr->set_line_width (s);
		set_lineart (cr);
		cr->move_to (6 * s, floor (100 * s));
		cr->rel_line_to (41 * s, 0);
		cr->rel_line_to (10 * s, -8 * s);
		cr->rel_line_to (38 * s, 0);
		cr->stroke ();
		char const* const marks[4] = { " 0", "20", "40", "60" };
		for (int i = 0; i < 4; ++i) {
			legend (cr, marks[i], floor (9 * s), 7 * s + 24 * s * i, 0.7, false);
		}
		legend (cr, _("Depth"), W / 2 + 25 * s, 82 * s);
		legend (cr, _("Attk"), W / 2 - 23 * s, 135 * s);
		legend (cr, _("Rels"), W / 2 + 25 * s, 127 * s);
		legend (cr, _("Filt"), W / 2 + 25 * s, 186 * s, 1.0);
	}
}

PraxelGateCanvas::PraxelGateCanvas ()
	: PraxelSectionCanvas (267)
{
	_strip = new PraxelGate (root ());
}
