/*
 * Builds, places and draws a compressor section on a grid of units scaled by u(). The constructor
 * makes the widgets, scale_strip_to() places them, bind_widgets() ties them to the route's
 * numbered controls, and render_bg() paints captions at fixed offsets that have to agree with the
 * placed knobs. The reduction lamps are kept in the order of the ranges table, which decides both
 * their colour and their row.
 */
#include "mixer/praxel_comp_qurn.h"

#include <cmath>

#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"

#include "zedor2ezu/colors.h"

#include "config/i18n.h"
#include "config/ui_config.h"
#include "strips/console/praxel_knob.h"
#include "strips/console/praxel_meters.h"
#include "strips/console/praxel_mode_selector.h"
#include "strips/console/praxel_toggles.h"

using namespace VELMOR;

namespace {

// A knob legend has eleven entries: two end labels with nine plain ticks between them.
#define TICKS9 "|", "|", "|", "|", "|", "|", "|", "|", "|"
std::string const legends_ratio[11] = { "1.0", TICKS9, "\xe2\x88\x9e" };
std::string const legends_thresh[11] = { "+10", TICKS9, "-20" };
std::string const legends_release[11] = { "0.1", TICKS9, "4.0" };
std::string const legends_mix[11] = { "0%", TICKS9, "100%" };
#undef TICKS9
float const ranges[5][2] = { { 0, -3 }, { -3, -6 }, { -6, -10 }, { -10, -14 }, { -15, -20 } };

} // namespace

PraxelCompQurn::PraxelCompQurn (VelmorCanvas::Item* parent)
	: PraxelSection (parent, 11, Processor::Compressor, _("Qurn Comp"))
{
	ratio = knob (new PraxelQurnKnob (this, false), "qurn comp knob", legends_ratio);
	// The only knob here built with true; its legend runs downwards, from +10 to -20.
	threshold = knob (new PraxelQurnKnob (this, true), "qurn comp knob", legends_thresh);
	release = knob (new PraxelQurnKnob (this, false), "qurn comp knob", legends_release);
	mix = knob (new PraxelQurnKnob (this, false), "qurn comp knob", legends_mix, _("Mix"));
	in = toggle (new PraxelVerticalToggle (this, 17), "COMP", "qurn comp switch");
	peak = toggle (new PraxelVerticalToggle (this, 17), "PEAK", "qurn comp switch");
	fast_attack = toggle (new PraxelVerticalToggle (this, 17), "FST ATTK", "qurn comp switch");
	type = add (new PraxelModeSelector (this, &RouteGroup::is_strip_vendor));
	type->set_mode_strings (std::list<std::string> { _("Oskerl Comp"), _("Qurn Comp") });
	type->set_tooltip (_("Comp Type"));
	for (int k = 0; k < 5; ++k) {
		PraxelReduxDot* d = add (new PraxelReduxDot (this));
		// Lamps 0 to 2, down to -10 dB, are amber; lamps 3 and 4, from -10 to -20 dB, are red.
		d->set_color (k < 3 ? Zedor2ezu::rgba_to_color (0.86, 0.53, 0.03, 1) : Zedor2ezu::rgba_to_color (0.85, 0.05, 0.05, 1));
		d->set_range (ranges[k][0], ranges[k][1]);
		dots.push_back (d);
	}
	make_collapse_toggles ();
	start_meter_timer ();
}

void
PraxelCompQurn::scale_strip_to (float W, float H, bool)
{
	set_size (VelmorCanvas::Rect (0, 0, W, H));
	float const s = u ();
	float const K = 21 * s;
	// Taking off K / 2 centres a knob on column 29 or 71. Its caption in render_bg() sits 24 units
	// below its top (mix at 44, MIX at 68), so move both together.
	place (mix, 29 * s - K / 2, 44 * s, K, K);
	place (ratio, 29 * s - K / 2, 91 * s, K, K);
	place (threshold, 71 * s - K / 2, 124 * s, K, K);
	place (release, 29 * s - K / 2, 156 * s, K, K);
	place (in, 8 * s, 203 * s, 42 * s, 1.7f * 17 * s);
	place (peak, 50 * s, 74 * s, 42 * s, 1.7f * 17 * s);
	place (fast_attack, 47 * s, 26 * s, 48 * s, 1.7f * 17 * s);
	place (type, 4 * s, H - 20 * s, W - 7 * s, 17 * s);
	place (_expand, s, s, 12 * s, 12 * s);
	place (_tiny, s, H - 13 * s, 12 * s, 12 * s);
	// Rounding the step once keeps the lamps evenly spaced: at a scale of 1.25 it is 12, not 12.5,
	// and the tops fall at 228, 240, 252, 264 and 276.
	int const st = (int) floorf (10 * s);
	for (int k = 0; k < 5; ++k) {
		/* the deepest range at the top */
		place (dots[4 - k], floorf (64 * s), floorf (183 * s + k * st), 14 * s, floorf (0.5f * st));
	}
	end_visual_change ();
}

void
PraxelCompQurn::bind_widgets ()
{
	// The same number as in_switch_id() returns; keep the two equal.
	bind (in, 14);
	bind (peak, 25);
	bind (fast_attack, 23);
	bind (ratio, 18);
	bind (threshold, 16);
	bind (release, 20);
	bind (mix, 24);
	bind_mode (type, &Route::comp_type_control);
	for (PraxelReduxDot* d : dots) {
		bind_meter (d, 6);
	}
}

void
PraxelCompQurn::meter ()
{
	if (!_route) {
		return;
	}
	for (PraxelReduxDot* d : dots) {
		d->meter ();
	}
}

void
PraxelCompQurn::render_bg (Cairo::RefPtr<Cairo::Context> cr, bool a, bool selected)
{
	if (!_route || (_fat && collapsed ())) {
		return;
	}
	VelmorCanvas::Rect const wr = item_to_window (_rect, false);
	double const W = wr.width (), H = wr.height ();
	float const s = u ();
	bg_begin (cr, W, H, false);
	legend (cr, _("MIX"), 29 * s, 68 * s);
	legend (cr, _("RATIO"), 29 * s, 115 * s);
	legend (cr, _("THRESH"), 71 * s, 148 * s);
	legend (cr, _("RELEASE"), 29 * s, 180 * s);
	// Centred over the lamp column, which spans 64 to 78 units.
	legend (cr, _("GR"), 71 * s, 172 * s, 0.7);
	bg_end (cr, W, H, a, selected);
}

PraxelCompQurnCanvas::PraxelCompQurnCanvas ()
	: PraxelSectionCanvas (267)
{
	_strip = new PraxelCompQurn (root ());
}
