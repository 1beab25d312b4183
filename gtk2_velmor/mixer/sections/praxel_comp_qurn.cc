/*
 * Sets up the Qurn-style compressor panel: knobs, tall switches and reduction dots, their bindings
 * and the printed scales. Unlike PraxelComp it has one layout for every route, computed from the
 * scale alone, with no branch for the master. The constructor fills redux_dots through
 * add_range_dots (), and layout () then places five of them by index. draw_legends () derives its
 * text positions from the same units, so the two have to change together.
 */
#include "mixer/sections/praxel_comp_qurn.h"

#include <cmath>

#include "velmor/mixer/route.h"

#include "zedor2ezu/colors.h"

#include "text/i18n.h"
#include "strips/console/praxel_knob.h"
#include "strips/console/praxel_meters.h"
#include "strips/console/praxel_toggles.h"

using namespace VELMOR;

namespace {

// Nine ticks between two end labels make up the eleven entries of each array.
#define TICKS9 "|", "|", "|", "|", "|", "|", "|", "|", "|"
std::string const legends_ratio[11] = { "1.0", TICKS9, "\xe2\x88\x9e" };
std::string const legends_thresh[11] = { "+10", TICKS9, "-20" };
std::string const legends_release[11] = { "0.1", TICKS9, "4.0" };
std::string const legends_mix[11] = { "0%", TICKS9, "100%" };
#undef TICKS9

} // namespace

PraxelCompQurn::PraxelCompQurn (VelmorCanvas::Item* parent)
	: PraxelDynamics (parent, 11, Processor::Compressor, _("Qurn Comp"), &Route::comp_type_control, 14, AllRoutes)
{
	ratio = knob (new PraxelQurnKnob (this, false), "qurn comp knob", legends_ratio);
	// The one knob here created with true, and the one whose legend runs from the high value down
	// to the low one.
	threshold = knob (new PraxelQurnKnob (this, true), "qurn comp knob", legends_thresh);
	release = knob (new PraxelQurnKnob (this, false), "qurn comp knob", legends_release);
	mix = knob (new PraxelQurnKnob (this, false), "qurn comp knob", legends_mix, _("Mix"));
	in = toggle (new PraxelVerticalToggle (this, 17), "COMP", "qurn comp switch");
	peak = toggle (new PraxelVerticalToggle (this, 17), "PEAK", "qurn comp switch");
	// The caption is Pango markup, where letter_spacing counts 1024ths of a point: -512 draws the
	// letters half a point closer.
	fast_attack = toggle (new PraxelVerticalToggle (this, 17), "<span letter_spacing=\"-512\">FST ATTK</span>", "qurn comp switch");
	add_style_selector (_("Oskerl Comp"), _("Qurn Comp"), _("Comp Type"));
	add_range_dots (Zedor2ezu::rgba_to_color (0.86, 0.53, 0.03, 1), Zedor2ezu::rgba_to_color (0.85, 0.05, 0.05, 1));
	make_collapse_toggles ();
	start_meter_timer ();
	_plain_at_or_under = 93.6f;
}

void
PraxelCompQurn::layout (float, float, float s, bool)
{
	// Knobs are placed by their centre line, 29 or 71 units across, less half their size; at scale
	// 1 a knob on 29 starts at 18.5.
	float const K = 21 * s;
	place (mix, 29 * s - K / 2, 44 * s, K, K);
	place (ratio, 29 * s - K / 2, 91 * s, K, K);
	place (threshold, 71 * s - K / 2, 124 * s, K, K);
	place (release, 29 * s - K / 2, 156 * s, K, K);
	place (in, 8 * s, 203 * s, 42 * s, 1.7f * 17 * s);
	place (peak, 50 * s, 74 * s, 42 * s, 1.7f * 17 * s);
	place (fast_attack, 47 * s, 26 * s, 48 * s, 1.7f * 17 * s);
	int const st = (int) floorf (10 * s);
	for (int k = 0; k < 5; ++k) {
		/* the deepest range at the top */
		place (redux_dots[4 - k], floorf (64 * s), floorf (183 * s + k * st), 14 * s, floorf (0.5f * st));
	}
}

// Ids 14, 16, 18 and 20 are the ones PraxelComp binds to its own switch, threshold, ratio and
// release. No level dots are created here, hence -1 where PraxelComp passes 5.
void
PraxelCompQurn::bind_widgets ()
{
	bind (in, 14);
	bind (peak, 25);
	bind (fast_attack, 23);
	bind (ratio, 18);
	bind (threshold, 16);
	bind (release, 20);
	bind (mix, 24);
	bind_style ();
	bind_dots (-1, 6);
}

void
PraxelCompQurn::draw_legends (Cairo::RefPtr<Cairo::Context> const& cr, double, double, float s)
{
	/* a legend whose bottom sits at 8u + bottom */
	auto above = [&] (std::string const& markup, float cx, float bottom) {
		// Subtracting the measured height fixes the bottom edge whatever the font. Each caption
		// ends one unit above its knob: MIX with bottom 35 ends at 43, and the mix knob starts at
		// 44.
		int tw, th;
		legend_size (markup, tw, th, true);
		legend_markup (cr, markup, cx * s, floor (8 * s + (bottom * s - th)));
	};
	legend (cr, "COMPRESSOR", 50 * s, floor (4 * s));
	above ("MIX", 29, 35);
	above ("<span letter_spacing=\"-500\">RATIO</span>", 29, 82);
	above ("<span letter_spacing=\"-512\"> THRESH</span>", 71, 115);
	legend_markup (cr, "<span letter_spacing=\"0\">dB</span>", 71 * s, floor (145 * s));
	above ("<span letter_spacing=\"0\">REL</span>", 29, 147);
	legend (cr, "s", 29 * s, floor (177 * s));

	/* the reduction scale, each value ending beside its dot (deepest on top) */
	static std::string const scale[5] = { "20", "14", "10", "6", "3" };
	int const st = (int) floorf (10 * s);
	// At scale 1, st = 10 gives o = 8 - 1 = 7, so the top number ends at 8 + 175 + 7 = 190, two
	// units below the bottom of its dot (183 to 188). Using the same st as layout () keeps numbers
	// and dots in step at other scales.
	int const o = (int) (floorf (0.8f * st) - s);
	for (int k = 0; k < 5; ++k) {
		int tw, th;
		legend_size (scale[k], tw, th);
		legend (cr, scale[k], 87 * s, floor (8 * s + (175 * s + k * st + o - th)));
	}
}

PraxelCompQurnCanvas::PraxelCompQurnCanvas ()
	: PraxelSectionCanvas (section_height)
{
	_strip = new PraxelCompQurn (root ());
}
