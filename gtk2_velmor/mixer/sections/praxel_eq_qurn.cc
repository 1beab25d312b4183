/*
 * Builds the Qurn EQ panel and draws the signs and dividing lines that tie its knobs and switches
 * together. The constructor creates the widgets with their legends and colours, scale_strip_to
 * places them from position tables and fixed unit coordinates, and bind_widgets ties them to the
 * route's controls, many under the same numbers as in PraxelEQ. render_bg repeats the layout's
 * coordinates by hand, so the two have to change together. Its drawing order matters too: the line
 * source set last applies to each stroke until the next lineart call.
 */
#include "mixer/sections/praxel_eq_qurn.h"

#include <cmath>

#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"

#include "zedor2ezu/colors.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "strips/console/praxel_knob.h"
#include "strips/console/praxel_mode_selector.h"
#include "strips/console/praxel_toggles.h"

using namespace VELMOR;

namespace {

// Nine tick marks for positions 1 to 9; with one label at each end they fill the eleven entries of
// a legend array. A macro can drop nine separate initialisers into a brace list, which a constant
// could not.
#define DOTS9 "|", "|", "|", "|", "|", "|", "|", "|", "|"
std::string const legends_hp[11] = { "OUT ", DOTS9, " 500" };
std::string const legends_lp[11] = { "OUT ", DOTS9, " 3.0" };
std::string const legends_gain[11] = { "-", DOTS9, "+" };
std::string const legends_freq[4][11] = {
	{ "40", DOTS9, "600" },
	{ "0.2", DOTS9, "2.0" },
	{ "0.6", DOTS9, "7.0" },
	{ "1.5", DOTS9, "22" },
};
std::string const legends_q[11] = { "", DOTS9, "" };
#undef DOTS9
char const* const gain_colours[4] = { "qurn eq low gain knob", "qurn eq lomid gain knob", "qurn eq himid gain knob", "qurn eq hi gain knob" };
char const* const freq_colours[4] = { "qurn eq low freq knob", "qurn eq lomid freq knob", "qurn eq himid freq knob", "qurn eq hi freq knob" };
/* (x, y) at scale 1 */
float const gain_pos[4][2] = { { 21, 217 }, { 21, 154 }, { 21, 96 }, { 21, 63 } };
// The rows are unevenly spaced, hence full coordinates. In the low band the frequency knob is 16
// units above its gain knob (201 against 217); in the other three it is 12 or 13 below, as with
// 166 against 154.
float const freq_pos[4][2] = { { 63, 201 }, { 63, 166 }, { 63, 109 }, { 63, 76 } };

void
lineart (Cairo::RefPtr<Cairo::Context> const& cr, uint32_t c, double alpha)
{
	double r, g, b, a;
	Zedor2ezu::color_to_rgba (c, r, g, b, a);
	cr->set_source_rgba (r, g, b, alpha);
}

} // namespace

PraxelEQQurn::PraxelEQQurn (VelmorCanvas::Item* parent)
	: PraxelSection (parent, 8, Processor::Equalizer, _("Qurn EQ"))
{
	hp = knob (new PraxelQurnKnob (this), "qurn hp filter freq knob", legends_hp);
	lp = knob (new PraxelQurnKnob (this), "qurn lp filter freq knob", legends_lp);
	for (int b = 0; b < 4; ++b) {
		gain[b] = knob (new PraxelQurnKnob (this), gain_colours[b], legends_gain);
		freq[b] = knob (new PraxelQurnKnob (this), freq_colours[b], legends_freq[b]);
	}
	// q is indexed from the first band that has a Q knob, so q[0] belongs to band 1 and q[1] to
	// band 2.
	q[0] = knob (new PraxelQurnKnob (this), "qurn eq lomid q knob", legends_q);
	q[1] = knob (new PraxelQurnKnob (this), "qurn eq himid q knob", legends_q);
	eq_in = toggle (new PraxelToggle (this), std::string (), "qurn eq switch");
	eq_mode = toggle (new PraxelToggle (this), " E", "qurn eq switch");
	type = add (new PraxelModeSelector (this, &RouteGroup::is_strip_vendor));
	// The same names in the same order as in PraxelEQ, since both selectors switch the one EQ type
	// control.
	type->set_mode_strings (std::list<std::string> { _("Oskerl K7W"), _("Qurn 6120V") });
	type->set_tooltip (_("EQ Type"));
	hi_bell = toggle (new PraxelToggle (this), std::string (), "qurn eq switch");
	lo_bell = toggle (new PraxelToggle (this), std::string (), "qurn eq switch");
	filter_in = toggle (new PraxelToggle (this), std::string (), "qurn eq switch");
	make_collapse_toggles ();
	_plain_at_or_under = 93.6f;
	/* the Qurn panel is never scratched, a mix bus's neither */
	_scratch = ScratchNever;
}

// The wide flag is ignored: the right-hand switches run from 65 to 103 units in either look. All
// knobs share the side K, and only the style selector and the tiny toggle hang from the bottom
// edge through H.
void
PraxelEQQurn::scale_strip_to (float W, float H, bool)
{
	set_size (VelmorCanvas::Rect (0, 0, W, H));
	float const s = u ();
	float const K = 21 * s;
	place (hp, 63 * s, 24 * s, K, K);
	place (lp, 21 * s, 9 * s, K, K);
	for (int b = 0; b < 4; ++b) {
		place (gain[b], gain_pos[b][0] * s, gain_pos[b][1] * s, K, K);
		place (freq[b], freq_pos[b][0] * s, freq_pos[b][1] * s, K, K);
	}
	place (q[0], 21 * s, 180 * s, K, K);
	place (q[1], 21 * s, 121 * s, K, K);
	place (eq_in, 65 * s, 148 * s, 38 * s, 17 * s);
	place (eq_mode, 65 * s, 134 * s, 38 * s, 17 * s);
	place (type, 3 * s, H - 20 * s, W - 6 * s, 17 * s);
	place (hi_bell, 65 * s, 57 * s, 38 * s, 17 * s);
	place (lo_bell, 65 * s, 228 * s, 38 * s, 17 * s);
	place (filter_in, 65 * s, s, 38 * s, 17 * s);
	place (_tiny, s, H - 13 * s, 12 * s, 12 * s);
	place (_expand, s, s, 12 * s, 12 * s);
	end_visual_change ();
}

void
PraxelEQQurn::bind_widgets ()
{
	if (!is_channel ()) {
		return;
	}
	bind (eq_in, 0);
	bind (eq_mode, 1);
	for (int b = 0; b < 4; ++b) {
		bind (gain[b], 2, b);
		bind (freq[b], 3, b);
	}
	// The band goes in as the last argument, one more than the index into q.
	bind (q[0], 4, 1);
	bind (q[1], 4, 2);
	bind (hi_bell, 5, 3);
	bind (lo_bell, 5, 0);
	bind (hp, 7);
	// Control 9, where PraxelEQ binds its filter switch to 6, so the two styles switch their
	// filters separately.
	bind (filter_in, 9);
	bind (lp, 10);
	bind_mode (type, &Route::eq_type_control);
}

void
PraxelEQQurn::render_bg (Cairo::RefPtr<Cairo::Context> cr, bool a, bool selected)
{
	double W, H;
	if (!bg_open (cr, false, W, H)) {
		return;
	}
	float const s = u ();
	/* the signs and legends belong to the panel: a route the section
	 * binds nothing on (the master, a mix bus) shows them too */
	cr->set_line_width (s);
	lineart (cr, section_color ("lineart"), 1.0);
	// Bell signs on the Hi and Lo switches, 10 units below the switch tops at 57 and 228, each 7.5
	// units wide.
	for (float y : { 67.f, 238.f }) {
		cr->move_to (83 * s, y * s);
		cr->rel_curve_to (2.5 * s, 0, 2.5 * s, -2.5 * s, 2.5 * s, -2.5 * s);
		cr->rel_curve_to (0, -2.5 * s, 2.5 * s, -2.5 * s, 2.5 * s, 0);
		cr->rel_curve_to (0, 2.5 * s, 2.5 * s, 2.5 * s, 2.5 * s, 2.5 * s);
		cr->stroke ();
	}
	/* on/off signs on the filter-in and EQ-in switches */
	for (float y : { 10.f, 157.f }) {
		// The stem is stroked first because cairo would otherwise join its end to the start of the
		// arc with a line. Angles grow clockwise here, so an arc from -0.3 pi to 1.3 pi leaves a
		// gap of 0.4 pi centred at the top, where the stem passes through.
		cr->move_to (87 * s, y * s);
		cr->rel_line_to (0, -4.5 * s);
		cr->stroke ();
		cr->arc (87 * s, y * s, 3.5 * s, -0.3 * M_PI, 1.3 * M_PI);
		cr->stroke ();
	}
	/* Q signs beside each Q knob: a narrow peak at the left end, a wide
	 * bell at the right */
	for (float y : { 144.f, 202.f }) {
		// The signs lie just under the Q knobs, which end at 121 + 21 = 142 and 180 + 21 = 201.
		// The left one spans x 15 to 20, the right one 40 to 47.5.
		cr->move_to (15 * s, y * s);
		cr->rel_curve_to (2.5 * s, 0, 2.5 * s, -4.5 * s, 2.5 * s, -4.5 * s);
		cr->rel_curve_to (0, 4.5 * s, 2.5 * s, 4.5 * s, 2.5 * s, 4.5 * s);
		cr->stroke ();
		cr->move_to (40 * s, y * s);
		cr->rel_curve_to (1.5 * s, 0, 1.5 * s, -1.5 * s, 1.5 * s, -1.5 * s);
		cr->rel_curve_to (0, -4.5 * s, 4.5 * s, -4.5 * s, 4.5 * s, 0);
		cr->rel_curve_to (0, 1.5 * s, 1.5 * s, 1.5 * s, 1.5 * s, 1.5 * s);
		cr->stroke ();
	}
	legend (cr, "EQ", floor (54 * s), floor (146 * s), 1.0, false);
	// Pango takes letter spacing as a markup attribute, in 1024ths of a point, so -136 draws the
	// letters about 0.13 points closer together.
	legend_markup (cr, "<span letter_spacing=\"-136\">FILTERS</span>", floor (4 * s), floor (41 * s), 1.0, false);
	legend (cr, "HF", floor (4 * s), floor (60 * s), 1.0, false);
	legend (cr, "HM", floor (4 * s), floor (92 * s), 1.0, false);
	legend (cr, "LM", floor (4 * s), floor (151 * s), 1.0, false);
	legend (cr, "LF", floor (4 * s), floor (213 * s), 1.0, false);

	/* the low- and high-pass signs with their names, a little dimmer */
	lineart (cr, section_color ("lineart"), 0.8);
	// y grows downwards: this line is level and then falls to the right, the low-pass shape, and
	// the next one rises from the left and then stays level.
	cr->move_to (40 * s, 6 * s);
	cr->rel_line_to (7 * s, 0);
	cr->rel_line_to (4 * s, 5 * s);
	cr->stroke ();
	cr->move_to (57 * s, 24 * s);
	cr->rel_line_to (4 * s, -5 * s);
	cr->rel_line_to (7 * s, 0);
	cr->stroke ();
	int tw, th;
	// Subtracting the measured height rests the bottom of each name on a fixed line, 20 units for
	// LP and 28 for HP, whatever the font's height. The width is not needed.
	legend_size ("LP", tw, th);
	legend (cr, "LP", floor (9 * s), floor (20 * s - th), 0.8, false);
	legend_size ("HP", tw, th);
	legend (cr, "HP", floor (85 * s), floor (28 * s - th), 0.8, false);

	lineart (cr, section_color ("lineart"), UIConfiguration::instance ().modifier ("strip border alpha").a ());
	cr->move_to (11 * s, 57 * s);
	cr->line_to (86 * s, 57 * s);
	cr->stroke ();
	// The step lets the line pass below both HF knobs: the gain knob ends at 84 on the left, the
	// frequency knob at 97 on the right, and the line runs at 89 and then 104.
	cr->move_to (11 * s, 89 * s);
	cr->rel_line_to (33 * s, 0);
	cr->rel_line_to (10 * s, 15 * s);
	cr->rel_line_to (32 * s, 0);
	cr->stroke ();
	/* the fork to the EQ mode and EQ-in switches */
	cr->move_to (11 * s, floor (149 * s));
	cr->line_to (52 * s, floor (149 * s));
	cr->stroke ();
	// The arms reach x 66 at about 143 and 157, the middles of the mode switch (134 to 151) and
	// the EQ-in switch (148 to 165). floor rounds both offsets upwards on screen: at a unit of 0.9
	// they are -7 and 6 pixels.
	for (float dir : { -1.f, 1.f }) {
		cr->move_to (52 * s, floor (150 * s));
		cr->rel_line_to (0, floor (dir * 7 * s));
		cr->rel_line_to (14 * s, 0);
		cr->stroke ();
	}
	// Here the step goes up instead, from 210 to 195, because the low band's frequency knob starts
	// at 201, above its gain knob at 217.
	cr->move_to (11 * s, 210 * s);
	cr->rel_line_to (33 * s, 0);
	cr->rel_line_to (10 * s, -15 * s);
	cr->rel_line_to (32 * s, 0);
	cr->stroke ();
	bg_end (cr, W, H, a, selected);
}

PraxelEQQurnCanvas::PraxelEQQurnCanvas ()
	: PraxelSectionCanvas (section_height)
{
	_strip = new PraxelEQQurn (root ());
}
