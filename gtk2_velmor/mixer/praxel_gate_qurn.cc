/*
 * Builds a gate section whose controls are live only where is_channel() holds: bind_widgets(),
 * meter() and the captions in render_bg() all test it, so other routes get just the background and
 * border. Positions are in units of u(), and the offsets in scale_strip_to() and render_bg()
 * depend on each other.
 */
#include "mixer/praxel_gate_qurn.h"

#include <cmath>

#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"

#include "zedor2ezu/colors.h"

#include "config/i18n.h"
#include "strips/console/praxel_knob.h"
#include "strips/console/praxel_meters.h"
#include "strips/console/praxel_mode_selector.h"
#include "strips/console/praxel_toggles.h"

using namespace VELMOR;

namespace {

#define TICKS9 "|", "|", "|", "|", "|", "|", "|", "|", "|"
std::string const legends_hold[11] = { "0", TICKS9, "4.0" };
std::string const legends_thresh[11] = { "-30", TICKS9, "10" };
std::string const legends_range[11] = { "0", TICKS9, "40" };
std::string const legends_release[11] = { "0.1", TICKS9, "4.0" };
#undef TICKS9
// Upper and lower dB bound of each lamp, shallowest first; row k is the range of dots[k].
float const ranges[5][2] = { { 0, -3 }, { -3, -6 }, { -6, -10 }, { -10, -14 }, { -15, -20 } };

} // namespace

PraxelGateQurn::PraxelGateQurn (VelmorCanvas::Item* parent)
	: PraxelSection (parent, 13, Processor::Gate, _("Qurn Gate"))
{
	hold = knob (new PraxelQurnKnob (this, false), "qurn gate knob", legends_hold);
	threshold = knob (new PraxelQurnKnob (this, false), "qurn gate knob", legends_thresh);
	range = knob (new PraxelQurnKnob (this, false), "qurn gate knob", legends_range);
	release = knob (new PraxelQurnKnob (this, false), "qurn gate knob", legends_release);
	gate = toggle (new PraxelVerticalToggle (this, 17), "GATE", "qurn gate switch");
	expander = toggle (new PraxelVerticalToggle (this, 17), "EXPAND", "qurn gate switch");
	fast_attack = toggle (new PraxelVerticalToggle (this, 17), "FST ATTK", "qurn gate switch");
	type = add (new PraxelModeSelector (this, &RouteGroup::is_strip_vendor));
	type->set_mode_strings (std::list<std::string> { _("Oskerl Gate"), _("Qurn Gate") });
	type->set_tooltip (_("Gate Type"));
	for (int k = 0; k < 5; ++k) {
		PraxelReduxDot* d = add (new PraxelReduxDot (this));
		d->set_color (Zedor2ezu::rgba_to_color (0.2, 0.85, 0.2, 1));
		d->set_range (ranges[k][0], ranges[k][1]);
		dots.push_back (d);
	}
	make_collapse_toggles ();
	start_meter_timer ();
}

void
PraxelGateQurn::scale_strip_to (float W, float H, bool)
{
	set_size (VelmorCanvas::Rect (0, 0, W, H));
	float const s = u ();
	float const K = 21 * s;
	// The knobs zigzag between columns 29 and 71, each 32 units below the last (44, 76, 108, 140).
	// A caption lies 24 units below its knob's top, so HOLD is at 140 + 24 = 164.
	place (range, 29 * s - 10.5f * s, 44 * s, K, K);
	place (threshold, 71 * s - 10.5f * s, 76 * s, K, K);
	place (release, 29 * s - 10.5f * s, 108 * s, K, K);
	place (hold, 71 * s - 10.5f * s, 140 * s, K, K);
	// 17 is the figure given to the toggle's constructor; 1.7 times that makes a switch 28.9 units
	// high, so EXPAND, starting at 143, ends just before FST ATTK at 173.
	place (gate, 6 * s, 203 * s, 46 * s, 1.7f * 17 * s);
	place (expander, 6 * s, 143 * s, 46 * s, 1.7f * 17 * s);
	place (fast_attack, 5 * s, 173 * s, 48 * s, 1.7f * 17 * s);
	place (type, 4 * s, H - 20 * s, W - 7 * s, 17 * s);
	int const step = (int) floorf (10 * s);
	for (int k = 0; k < 5; ++k) {
		// Index 4 - k turns the list upside down: at a scale of 1, dots[4] (-15 to -20 dB) gets
		// the top row at 183 and dots[0] the bottom one at 223.
		place (dots[4 - k], floorf (64 * s), floorf (183 * s + k * step), 14 * s, floorf (step / 2.f));
	}
	place (_expand, s, s, 12 * s, 12 * s);
	place (_tiny, s, H - 13 * s, 12 * s, 12 * s);
	end_visual_change ();
}

void
PraxelGateQurn::bind_widgets ()
{
	if (!is_channel ()) {
		return;
	}
	bind (gate, 26);
	bind (expander, 27);
	bind (fast_attack, 40);
	bind (hold, 33);
	bind (threshold, 28);
	bind (range, 31);
	bind (release, 35);
	bind_mode (type, &Route::gate_type_control);
	for (PraxelReduxDot* d : dots) {
		bind_meter (d, 8);
	}
}

void
PraxelGateQurn::meter ()
{
	// bind_widgets() gives the lamps no meter off a channel, so there is nothing to update.
	if (!is_channel ()) {
		return;
	}
	for (PraxelReduxDot* d : dots) {
		d->meter ();
	}
}

void
PraxelGateQurn::render_bg (Cairo::RefPtr<Cairo::Context> cr, bool a, bool selected)
{
	if (!_route || (_fat && collapsed ())) {
		return;
	}
	VelmorCanvas::Rect const wr = item_to_window (_rect, false);
	double const W = wr.width (), H = wr.height ();
	float const s = u ();
	bg_begin (cr, W, H, false);
	if (is_channel ()) {
		legend (cr, _("RANGE"), 29 * s, 68 * s);
		legend (cr, _("THRESH"), 71 * s, 100 * s);
		legend (cr, _("RELEASE"), 29 * s, 132 * s);
		legend (cr, _("HOLD"), 71 * s, 164 * s);
	}
	bg_end (cr, W, H, a, selected);
}

PraxelGateQurnCanvas::PraxelGateQurnCanvas ()
	: PraxelSectionCanvas (267)
{
	// gate() casts _strip to PraxelGateQurn without a check, so it has to hold that type.
	_strip = new PraxelGateQurn (root ());
}
