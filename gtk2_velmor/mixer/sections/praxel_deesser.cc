/*
 * Creates the de-esser's controls and dots, lays them out, binds them on channels and draws its
 * scales. The upper half holds threshold, input dots and attack; the lower half mirrors the Ess
 * band on the left and the High band on the right, both measured from an offset T. scale_strip_to
 * () and render_bg () compute T and the dot pitch separately with the same formulas, and the
 * printed scales line up with the dots only while these agree. After binding, meter () passes each
 * poll on to the dots.
 */
#include "mixer/sections/praxel_deesser.h"

#include <cmath>

#include "velmor/mixer/route.h"

#include "zedor2ezu/colors.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "strips/console/praxel_fader.h"
#include "strips/console/praxel_knob.h"
#include "strips/console/praxel_meters.h"
#include "strips/console/praxel_toggles.h"

using namespace VELMOR;

namespace {

std::string const legends_time[11] = { "|", "Fst", "|", "|", "|", "|", "|", "|", "|", "Slo", "|" };
std::string const legends_depth[11] = { "-", "|", "", "|", "", "|", "", "|", "", "|", "+" };
std::string const legends_ess[11] = { ".2", "|", "|", "|", "|", "|", "|", "|", "|", "|", "10k" };
std::string const legends_high[11] = { "2k", "|", "|", "|", "|", "|", "|", "|", "|", "|", "15k" };
std::string const legends_ticks[11] = { "|", "|", "|", "|", "|", "|", "|", "|", "|", "|", "|" };
// One threshold per reduction row, top to bottom, used by both bands; the steps are uneven, so the
// rows do not stand for equal amounts.
float const reduction_db[6] = { -0.2f, -2.f, -4.f, -6.f, -9.f, -11.f };

} // namespace

PraxelDeEsser::PraxelDeEsser (VelmorCanvas::Item* parent)
	: PraxelSection (parent, 15, Processor::DeEsser, _("De Esser"))
{
	attack = knob (new PraxelKnob (this, false), "praxel deess attack knob", legends_time);
	ess_depth = knob (new PraxelKnob (this, false), "praxel deess depth knob", legends_depth);
	high_depth = knob (new PraxelKnob (this, false), "praxel deess depth knob", legends_depth);
	ess_freq = knob (new PraxelKnob (this, false), "praxel deess freq knob", legends_ess);
	high_freq = knob (new PraxelKnob (this, false), "praxel deess freq knob", legends_high);
	threshold = static_cast<PraxelThresh*> (knob (new PraxelThresh (this, true), "praxel deess threshold knob", legends_ticks));
	in = toggle (new PraxelToggle (this), "In");
	high_in = toggle (new PraxelToggle (this), "Hi");
	ess_solo = toggle (new PraxelToggle (this), "Solo");
	high_solo = toggle (new PraxelToggle (this), "Solo");
	// Fifteen thresholds 4.2 dB apart, from -0.2 at the top to -0.2 - 14 * 4.2 = -59 at the
	// bottom.
	float t = -0.2f;
	for (int i = 0; i < 15; ++i, t -= 4.2f) {
		PraxelMeterDot* d = add (new PraxelMeterDot (this));
		d->threshold = t; /* the meter reads dB */
		input_dots.push_back (d);
	}
	for (int r = 0; r < 6; ++r) {
		// Each pass adds one dot to both columns, so index r means the same row and threshold in
		// high_dots and ess_dots; layout, binding and metering rely on that.
		for (std::vector<PraxelReduxDot*>* col : { &high_dots, &ess_dots }) {
			PraxelReduxDot* d = add (new PraxelReduxDot (this));
			d->set_color (Zedor2ezu::rgba_to_color (1, 0, 0, 1));
			d->threshold = reduction_db[r];
			col->push_back (d);
		}
	}
	caption = add (new PraxelLabel (this));
	caption->text = _("DeEsser");
	caption->x_align = 0.5;
	caption->y_align = 0.5;
	make_collapse_toggles ();
	_plain_at_or_under = 93.6f;
	/* a plain panel: no scratch texture, a mix bus's neither */
	_scratch = ScratchNever;
	start_meter_timer ();
}

void
PraxelDeEsser::scale_strip_to (float W, float H, bool)
{
	set_size (VelmorCanvas::Rect (0, 0, W, H));
	float const s = u ();
	// A whole-number pitch keeps the gaps between dots equal after rounding: at s = 1.3 the step
	// is 9, not 9.1.
	int const step = (int) floorf (7 * s);
	float const dh = floorf (0.75f * step);
	float const D = floorf (9 * s);
	// Origin of the lower half, cut to a whole number; render_bg () has to use the same value.
	float const T = truncf (115 * s);
	float const xl = floorf (W / 2 - 37 * s);
	float const xr = floorf (W / 2 + 14 * s);
	for (int i = 0; i < 15; ++i) {
		place (input_dots[i], floorf (37 * s), floorf (15 * s + i * step), D, dh);
	}
	for (int r = 0; r < 6; ++r) {
		place (ess_dots[r], 12 * s, floorf (53 * s + T + r * step), D, dh);
		place (high_dots[r], 81 * s, floorf (53 * s + T + r * step), D, dh);
	}
	place (ess_freq, xl, T + 18 * s, 22 * s, 22 * s);
	place (high_freq, xr, T + 18 * s, 22 * s, 22 * s);
	// The depth knobs move 10 units towards the middle to clear the reduction columns. With W =
	// 104 at scale 1 the Ess knob covers 25 to 47 beside dots at 12 to 21; at xl itself, 15, it
	// would overlap them.
	place (ess_depth, xl + 10 * s, T + 60 * s, 22 * s, 22 * s);
	place (high_depth, xr - 10 * s, T + 60 * s, 22 * s, 22 * s);
	place (ess_solo, 4 * s, T + 98 * s, 48 * s, 17 * s);
	place (high_solo, 51 * s, T + 98 * s, 48 * s, 17 * s);
	place (attack, xr, 42 * s, 22 * s, 22 * s);
	place (threshold, 17 * s, 7 * s, 22 * s, 110 * s);
	place (high_in, 51 * s, 95 * s, 48 * s, 17 * s);
	place (in, 51 * s, 228 * s, 48 * s, 17 * s);
	place (caption, 4 * s, H - 20 * s, W - 7 * s, 17 * s);
	place (_expand, s, s, 12 * s, 12 * s);
	place (_tiny, s, H - 13 * s, 12 * s, 12 * s);
	end_visual_change ();
}

// On the master and on mix busses nothing is bound and the caption is not shown, in line with
// binds_route (). Id 41 for the In switch is also what in_switch_id () returns, so the two change
// together.
void
PraxelDeEsser::bind_widgets ()
{
	if (!is_channel ()) {
		return;
	}
	bind (threshold, 43);
	bind (ess_freq, 46);
	bind (ess_depth, 45);
	bind (high_freq, 49);
	bind (high_depth, 48);
	bind (attack, 44);
	bind (in, 41);
	bind (high_in, 42);
	bind (ess_solo, 47);
	bind (high_solo, 50);
	for (PraxelMeterDot* d : input_dots) {
		bind_meter (d, 9);
	}
	for (int r = 0; r < 6; ++r) {
		bind_meter (high_dots[r], 11);
		bind_meter (ess_dots[r], 10);
	}
	caption->show ();
}

// Without a route there is nothing to read, so the poll ends at once.
void
PraxelDeEsser::meter ()
{
	if (!_route) {
		return;
	}
	for (PraxelMeterDot* d : input_dots) {
		d->meter ();
	}
	for (int r = 0; r < 6; ++r) {
		high_dots[r]->meter ();
		ess_dots[r]->meter ();
	}
}

void
PraxelDeEsser::render_bg (Cairo::RefPtr<Cairo::Context> cr, bool a, bool selected)
{
	double W, H;
	// When bg_open () returns false nothing is drawn and bg_end () is not reached; otherwise W and
	// H are taken as filled in by it.
	if (!bg_open (cr, true, W, H)) {
		return;
	}
	float const s = u ();
	double r, g, b, al;
	Zedor2ezu::color_to_rgba (section_color ("lineart"), r, g, b, al);
	cr->set_source_rgba (r, g, b, UIConfiguration::instance ().modifier ("strip border alpha").a ());
	cr->set_line_width (s);
	// Cairo centres a stroke on its path, so the half pixel lets a one-pixel line fill a single
	// column: W = 104 gives 52.5.
	double const mid = floor (W / 2) + 0.5;
	cr->move_to (mid, 139 * s);
	cr->rel_line_to (0, 59 * s);
	cr->stroke ();
	/* up from the frequency legend to the attack knob */
	cr->move_to (mid, 123 * s);
	cr->rel_line_to (0, -31 * s);
	cr->rel_line_to (7 * s, -4 * s);
	cr->stroke ();

	float const T = truncf (115 * s);
	int const step = (int) floorf (7 * s);
	int tw, th;
	/* reduction scale on both sides of the two reduction columns */
	float const rf = _fat ? font_factor () : 0.85f;
	double const Y = floor (53 * s + T + 0.3 * step);
	static char const* const redux[3] = { "-2", "-6", "12" };
	for (int i = 0; i < 3; ++i) {
		// Measured with the same factor rf it is drawn with; otherwise the left labels would not
		// end at the edge of the Ess dots, 12 units in. The right labels start at 90, where the
		// High dots end (81 + 9).
		legend_size (redux[i], tw, th, false, rf);
		double const y = floor (Y - th / 2.0 + 2.5 * step * i);
		legend (cr, redux[i], floor (12 * s - tw), y, 0.7, false, rf);
		legend (cr, redux[i], floor (90 * s), y, 0.7, false, rf);
	}
	/* threshold scale, right-aligned before the fader */
	static char const* const marks[7] = { " 0", "-10", "-20", "-30", "-40", "-50", "-60" };
	// The fader's 110 units split into seven bands, one per mark. At scale 1 the first centre is
	// floor (7.86 + 5) = 12 and the last about 106.3.
	float const p = 15.714287f * s;
	float c = floorf (0.5f * p + 5 * s);
	for (int k = 0; k < 7; ++k, c += p) {
		legend_size (marks[k], tw, th);
		legend (cr, marks[k], (int) floorf (20 * s) - tw, floor (c - th / 2.0), 0.7, false);
	}
	/* word legends, each ending on its line */
	auto above = [&] (char const* text, double cx, double bottom) {
		// The measured height is taken off so that words of any font size end at the given bottom;
		// tw and th are shared with the code above and overwritten.
		legend_size (text, tw, th);
		legend (cr, text, cx, floor (bottom - th));
	};
	above ("High", 77 * s, T + 15 * s);
	above ("Ess", 25 * s, T + 15 * s);
	above ("Freq", W / 2, T + 23 * s);
	above ("Depth", W / 2, T + 97 * s);
	above (_fat ? "Attack" : "Attk", 77 * s, 75 * s);
	bg_end (cr, W, H, a, selected);
}

PraxelDeEsserCanvas::PraxelDeEsserCanvas ()
	: PraxelSectionCanvas (section_height)
{
	// deesser () casts _strip statically, so this has to be a PraxelDeEsser.
	_strip = new PraxelDeEsser (root ());
}
