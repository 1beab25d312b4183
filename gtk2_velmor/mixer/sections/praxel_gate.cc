/*
 * Runs the console gate panel, in which one control switches between gate and expander and decides
 * which knobs are seen. Hysteresis and hold share their places with knee and ratio; bind_widgets
 * connects all four and show_mode_knobs shows one pair. A later change of the mode control reaches
 * gate_md_changed, which swaps the knobs and renders the cached backgrounds anew. The shared
 * dynamics code does the metering and calls layout and draw_legends, which have to agree on the
 * dot spacing.
 */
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

// The 26 handed to the base is the control the tiny toggle switches, the same one bind_widgets
// gives to the In switch.
PraxelGate::PraxelGate (VelmorCanvas::Item* parent)
	: PraxelDynamics (parent, 12, Processor::Gate, _("Oskerl Gate"), &Route::gate_type_control, 26, ChannelsOnly)
{
	attack = knob (new PraxelKnob (this, false), "praxel gate attack knob", legends_time);
	release = knob (new PraxelKnob (this, false), "praxel gate release knob", legends_time);
	hysteresis = knob (new PraxelKnob (this, false), "praxel gate hysteresis knob", legends_ticks);
	knee = knob (new PraxelKnob (this, false), "praxel gate knee knob", legends_ticks);
	hold = knob (new PraxelKnob (this, false), "praxel gate hold knob", legends_ticks);
	ratio = knob (new PraxelKnob (this, false), "praxel gate ratio knob", legends_ticks);
	sc_freq = knob (new PraxelKnob (this, false), "praxel gate emph freq knob", legends_sc);
	depth = knob (new PraxelKnob (this, false), "praxel gate depth knob", legends_depth);
	// Made with add instead of the knob helper, so its colour name and legends are set by hand,
	// the name before color_handler runs.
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
	// Twelve dots 5.2 dB apart, from -0.2 dB at the top through -5.4 to -57.4 at the bottom.
	// layout indexes exactly twelve, so the two counts have to change together.
	for (int k = 0; k < 12; ++k) {
		add_level_dot (-0.2f - 5.2f * k);
	}
	/* from the top: 0.2 dB of reduction down to 24 */
	add_reduction_dots ();
	make_collapse_toggles ();
	start_meter_timer ();
	_plain_at_or_under = 93.6f;
}

void
PraxelGate::layout (float W, float H, float s, bool wide)
{
	// Rounding the step itself, not only each position, keeps the dots evenly spaced. At a unit of
	// 1 the step is 7 and a dot 5 pixels high, with the last level dot at 15 + 11 * 7 = 92; at 0.9
	// the step is 6 and the height 4.
	int const step = (int) floorf (7 * s);
	float const D = floorf (wide ? 9 * s : 5 * s);
	float const dh = floorf (0.75f * step);
	float const xt = (wide ? 51 : 44) * s;
	for (int k = 0; k < 12; ++k) {
		place (level_dots[k], floorf (39 * s), floorf (15 * s + k * step), D, dh);
	}
	// The six reduction dots use the same rows as the first six level dots.
	for (int k = 0; k < 6; ++k) {
		place (redux_dots[k], W / 2 + 20 * s, floorf (15 * s + k * step), D, dh);
	}
	place (threshold, 16 * s, 7 * s, 22 * s, 94 * s);
	place (depth, W / 2 + 14 * s, 59 * s, 22 * s, 22 * s);
	place (attack, W / 2 - 34 * s, 112 * s, 22 * s, 22 * s);
	place (release, W / 2 + 14 * s, 104 * s, 22 * s, 22 * s);
	// The knee knob takes this very place, and ratio that of hold below; this works because
	// show_mode_knobs never shows both of a pair.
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
	// Without a mode control the section counts as a gate, so hysteresis and hold are shown.
	bool const exp = _exp_mode && _exp_mode->get_value () > 0;
	hysteresis->set_visible (!exp);
	hold->set_visible (!exp);
	knee->set_visible (exp);
	ratio->set_visible (exp);
}

void
PraxelGate::gate_md_changed ()
{
	// A route that is no channel has no mode knobs bound, and a folded fat section draws no
	// background, so there is nothing to swap or render.
	if (!is_channel () || (_fat && collapsed ())) {
		return;
	}
	show_mode_knobs ();
	/* the legends are part of the cached background */
	for (bool sel : { false, true }) {
		// Both the selected and the unselected background go, as either may be needed next; they
		// are dropped before the new ones are rendered below so that no old legends are kept.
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
	// Comes before the channel test so that a section moved to a master or mix bus also stops
	// listening to its former route's mode control. The next line reads _route, which has to be
	// set by now.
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
	// These four get their controls in both modes; which of them can be seen is settled by
	// show_mode_knobs at the end.
	hysteresis->set_controllable (_route, _route->strip_control (32, 0));
	knee->set_controllable (_route, _route->strip_control (30, 0));
	hold->set_controllable (_route, _route->strip_control (33, 0));
	ratio->set_controllable (_route, _route->strip_control (29, 0));
	hyst_legend->show ();
	// Both legends follow the mode control itself, not the knobs they stand under, since their
	// text depends on the mode.
	hyst_legend->set_controllable (_route, _exp_mode, PraxelModeSelector::ControlGetter ());
	hold_legend->show ();
	hold_legend->set_controllable (_route, _exp_mode, PraxelModeSelector::ControlGetter ());
	bind (threshold, 28);
	bind_dots (7, 8);
	if (_exp_mode) {
		// The handler touches widgets, so it is passed with gui_loop () to run on the GUI thread.
		_exp_mode->Changed.connect (_exp_mode_connection, _invalidation, [this] (bool, ZELT::Controllable::GroupControlDisposition) { gate_md_changed (); }, gui_loop ());
	}
	// The signal reports later changes only, so the present mode has to be applied once here.
	show_mode_knobs ();
}

void
PraxelGate::draw_legends (Cairo::RefPtr<Cairo::Context> const& cr, double W, double, float s)
{
	cr->set_line_width (s);
	set_lineart (cr);
	/* the line from the hysteresis knob round the side-chain filter */
	cr->move_to (47 * s, 151 * s);
	cr->line_to (W / 2, 157 * s);
	cr->line_to (W / 2, 223 * s);
	cr->line_to (95 * s, 223 * s);
	cr->stroke ();
	// Two stepped dividers, each 8 units higher on the right: the first runs at 105 as far as x
	// 47, then climbs to 97 by x 57.
	for (float y : { 105.f, 151.f }) {
		cr->move_to (6 * s, y * s);
		cr->rel_line_to (41 * s, 0);
		cr->rel_line_to (10 * s, -8 * s);
		cr->rel_line_to (38 * s, 0);
		cr->stroke ();
	}
	/* the bracket joining the mode-dependent knobs */
	double r, g, b, a;
	// Full opacity, unlike the lines above, which set_lineart draws with the strip border alpha.
	Zedor2ezu::color_to_rgba (section_color ("lineart"), r, g, b, a);
	cr->set_source_rgba (r, g, b, 1.0);
	cr->move_to (14 * s, 184 * s);
	cr->rel_line_to (-7 * s, 4 * s);
	cr->rel_line_to (0, 30 * s);
	cr->rel_line_to (7 * s, 4 * s);
	cr->stroke ();

	/* threshold scale down the fader */
	static char const* const marks[5] = { " 0", "15", "30", "45", "60" };
	static float const tops[5] = { 5, 24, 43, 63, 83 };
	for (int i = 0; i < 5; ++i) {
		legend (cr, marks[i], floor (9 * s), tops[i] * s, 0.7, false);
	}
	/* reduction scale, right-aligned beside the reduction dots */
	int const step = (int) floorf (7 * s);
	// step is worked out as in layout, so the scale keeps to the dot column at any size. At a unit
	// of 1, R is 17.
	double const R = floor (15 * s + 0.3 * step);
	static char const* const redux[3] = { "-2", "-6", "24" };
	for (int i = 0; i < 3; ++i) {
		int tw, th;
		legend_size (redux[i], tw, th);
		// Labels lie two and a half rows apart: with R 17 and step 7 the centres are 17, 34.5 and
		// 52, from the first dot to the sixth.
		double const centre = R + 2.5 * step * i;
		// Taking off the text width lines up the right edges 7 units inside the panel; half the
		// height centres each label on its row.
		legend (cr, redux[i], floor (W - 7 * s) - tw, floor (centre - th / 2.0), 0.7, false);
	}
	legend (cr, "Depth", 77 * s, floor (82 * s));
	legend (cr, "Attk", 29 * s, floor (135 * s));
	legend (cr, "Rels", 77 * s, floor (128 * s));
}

PraxelGateCanvas::PraxelGateCanvas ()
	: PraxelSectionCanvas (section_height)
{
	_strip = new PraxelGate (root ());
}
