/*
 * Builds the console compressor's widgets, places them, ties them to the route's controls and
 * paints the lines and words behind them. One class serves two panels: is_master () slides most
 * widgets and their artwork up by the same 74 units and decides which threshold control gets
 * bound. The constructor has to create the dots before layout () indexes them. layout () and
 * draw_legends () each hold their own copy of the coordinates, so a knob moved in one needs its
 * legend moved in the other.
 */
#include "mixer/sections/praxel_comp.h"

#include <cmath>
#include <list>

#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"

#include "zedor2ezu/colors.h"

#include "text/i18n.h"
#include "strips/console/praxel_knob.h"
#include "strips/console/praxel_meters.h"
#include "strips/console/praxel_mode_selector.h"
#include "strips/console/praxel_toggles.h"

using namespace VELMOR;

namespace {

// Eleven entries per knob scale; the words sit at index 1 and 9, leaving plain ticks at both ends.
std::string const legends_time[11] = { "|", "Fst", "|", "|", "|", "|", "|", "|", "|", "Slo", "|" };
std::string const legends_more[11] = { "|", "-", "|", "|", "|", "|", "|", "|", "|", "+", "|" };
std::string const legends_gain[11] = { "|", "0", "|", "|", "|", "|", "|", "|", "|", "10", "|" };
std::string const legends_thresh[11] = { "|", "-20", "|", "|", "|", "|", "|", "|", "|", "0", "|" };

} // namespace

PraxelComp::PraxelComp (VelmorCanvas::Item* parent)
	: PraxelDynamics (parent, 10, Processor::Compressor, _("Oskerl Comp"), &Route::comp_type_control, 14, AllButMaster)
{
	attack = knob (new PraxelKnob (this, false), "praxel compressor attack knob", legends_time);
	release = knob (new PraxelKnob (this, false), "praxel compressor release knob", legends_time);
	ratio = knob (new PraxelKnob (this, false), "praxel compressor ratio knob", legends_more);
	emphasis = knob (new PraxelKnob (this, false), "praxel compressor emph freq knob", legends_more);
	gain = knob (new PraxelKnob (this, false), "praxel compressor gain knob", legends_gain);
	// Goes through add () rather than knob (), so it takes no legend array and its colour name is
	// set by hand; color_handler () runs after the assignment so that it works with the new name.
	threshold = add (new PraxelThresh (this, true));
	threshold->_color_name = "praxel compressor threshold knob";
	threshold->color_handler ();
	master_threshold = knob (new PraxelKnob (this, false), "praxel compressor threshold knob", legends_thresh);
	in = toggle (new PraxelToggle (this), "In");
	// Thresholds fall from -3 in steps of 2.6: the second dot gets -5.6, the fifteenth -3 - 14 *
	// 2.6 = -39.4.
	float d = -3.f;
	for (int i = 0; i < 15; ++i, d += -2.6f) {
		add_level_dot (d);
	}
	add_reduction_dots ();
	mode = add (new PraxelModeSelector (this, &RouteGroup::is_comp_mode));
	mode->set_mode_strings (std::list<std::string> { _("Leveler"), _("Comp"), _("Limiter") });
	mode->set_tooltip (_("Comp Mode"));
	add_style_selector (_("Oskerl Comp"), _("Qurn Comp"), _("Comp Type"));
	make_collapse_toggles ();
	start_meter_timer ();
}

void
PraxelComp::layout (float W, float H, float s, bool wide)
{
	float const D = floorf ((wide ? 9 : 5) * s);
	// The row pitch is cut to a whole number so that all rows keep equal gaps: at s = 1.3, 7 * s =
	// 9.1 gives n = 9 and a dot height of floor (6.75) = 6.
	int const n = (int) floorf (7 * s);
	float const dh = floorf (0.75f * n);
	// At scale 1 this takes the ratio knob from 81 to 7 and the In switch from 228 to 154 on the
	// master. The two threshold controls, the dots and the mode selector do not use it.
	float const m = is_master () ? -74 * s : 0;
	for (int i = 0; i < 15; ++i) {
		place (level_dots[i], floorf (39 * s), floorf (15 * s + i * n), D, dh);
	}
	/* from the top (-24 dB) down */
	for (int k = 0; k < 6; ++k) {
		place (redux_dots[5 - k], W / 2 + 20 * s, floorf (15 * s + k * n), D, dh);
	}
	place (threshold, 16 * s, 7 * s, 22 * s, 110 * s);
	place (master_threshold, 16 * s, 16 * s, 22 * s, 22 * s);
	place (attack, W / 2 - 34 * s, 142 * s + m, 22 * s, 22 * s);
	place (release, W / 2 + 14 * s, 130 * s + m, 22 * s, 22 * s);
	place (ratio, W / 2 + 14 * s, 81 * s + m, 22 * s, 22 * s);
	place (gain, W / 2 - 34 * s, 191 * s + m, 22 * s, 22 * s);
	place (emphasis, W / 2 + 14 * s, 180 * s + m, 22 * s, 22 * s);
	place (mode, 4 * s, H - 39 * s, 48 * s, 17 * s);
	place (in, (wide ? 51 : 44) * s, 228 * s + m, 48 * s, 17 * s);
}

// The shared controls are bound first; the master then takes its threshold knob and returns, so
// the fader, mode selector, style selector and dots stay unbound there. Both threshold widgets use
// id 16, and a route binds just one of them.
void
PraxelComp::bind_widgets ()
{
	bind (in, 14);
	bind (attack, 19);
	bind (release, 20);
	bind (emphasis, 21);
	bind (ratio, 18);
	bind (gain, 17);
	if (is_master ()) {
		bind (master_threshold, 16);
		return;
	}
	bind (threshold, 16);
	bind_mode (mode, 15);
	bind_style ();
	bind_dots (5, 6);
}

void
PraxelComp::draw_legends (Cairo::RefPtr<Cairo::Context> const& cr, double W, double H, float s)
{
	float const m = is_master () ? -74 * s : 0;
	cr->set_line_width (s);
	set_lineart (cr);
	if (!is_master ()) {
		cr->move_to (47 * s, floor (180 * s));
		cr->line_to (W / 2, 186 * s);
		cr->line_to (W / 2, 223 * s);
		cr->line_to (95 * s, 223 * s);
		cr->stroke ();
	}
	for (float y : { 130.f, 180.f }) {
		cr->move_to (6 * s, floor (y * s + m));
		cr->rel_line_to (41 * s, 0);
		cr->rel_line_to (10 * s, -8 * s);
		cr->rel_line_to (38 * s, 0);
		cr->stroke ();
	}
	if (!is_master ()) {
		char const* const marks[5] = { " 0", "10", "20", "30", "40" };
		for (int i = 0; i < 5; ++i) {
			legend (cr, marks[i], floor (9 * s), 7 * s + 24 * s * i, 0.7, false);
		}
		/* the reduction scale, right-aligned beside the reduction dots */
		int const n = (int) floorf (7 * s);
		// Labels are 2.5 rows apart, so three of them span the six dots: at scale 1 they centre on
		// 17, 34.5 and 52, level with the first row, the gap between the third and fourth, and the
		// last row.
		double const Y = floor (15 * s + 0.3 * n);
		double const X = floor (W - 7 * s);
		char const* const scale[3] = { "24", "-6", "-2" };
		for (int i = 0; i < 3; ++i) {
			int tw, th;
			legend_size (scale[i], tw, th);
			legend (cr, scale[i], X - tw, floor (Y - th / 2.0 + 2.5 * n * i), 0.7, false);
		}
	} else {
		legend (cr, "Thresh", 27 * s, floor (112 * s + m));
		legend (cr, "Master Bus Comp", W / 2, H - 17 * s);
	}
	legend (cr, "Ratio", 77 * s, floor (104 * s + m));
	legend (cr, "Attk", 28 * s, floor (165 * s + m));
	legend (cr, "Rels", 77 * s, floor (154 * s + m));
	legend (cr, "Emph", 75 * s, floor (203 * s + m));
	legend (cr, "Gain", 29 * s, floor (211 * s + m));
}

PraxelCompCanvas::PraxelCompCanvas ()
	: PraxelSectionCanvas (section_height, 187)
{
	// comp () casts _strip statically to PraxelComp, so the object made here has to be of that
	// type.
	_strip = new PraxelComp (root ());
}
