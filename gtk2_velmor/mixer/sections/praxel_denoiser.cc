/*
 * Creates, places, binds and paints the denoiser panel. Low and high depth faders flank two
 * reduction columns and the gain knob in the upper half, with the threshold fader and input dots
 * below. Binding happens on channels only; from then on meter () passes each poll to the dots.
 * render_bg () fills an inner panel and prints the scales over it, recomputing the dot pitch from
 * the layout, so a changed pitch or fader height has to be carried into both methods.
 */
#include "mixer/sections/praxel_denoiser.h"

#include <cmath>

#include "velmor/mixer/route.h"

#include "zedor2ezu/colors.h"
#include "zedor2ezu/utils.h"

#include "text/i18n.h"
#include "config/ui_config.h"
#include "strips/console/praxel_fader.h"
#include "strips/console/praxel_knob.h"
#include "strips/console/praxel_meters.h"
#include "strips/console/praxel_toggles.h"

using namespace VELMOR;

namespace {

std::string const legends_ticks[11] = { "|", "|", "|", "|", "|", "|", "|", "|", "|", "|", "|" };
std::string const legends_gain[11] = { "|", "0", "|", "|", "|", "|", "|", "|", "|", "20", "|" };
// Reduction thresholds by row from the top, shared by the low and high columns; the spacing widens
// from about 2 to 6 towards the bottom.
float const reduction_db[6] = { -0.2f, -2.f, -4.f, -6.f, -10.f, -16.f };

} // namespace

PraxelDenoiser::PraxelDenoiser (VelmorCanvas::Item* parent)
	: PraxelSection (parent, 14, Processor::Denoiser, _("De Noiser"))
{
	threshold = static_cast<PraxelThresh*> (knob (new PraxelThresh (this, true), "praxel denoise threshold knob", legends_ticks));
	low_depth = static_cast<PraxelThresh*> (knob (new PraxelThresh (this, true), "praxel denoise threshold knob", legends_ticks));
	high_depth = static_cast<PraxelThresh*> (knob (new PraxelThresh (this, false), "praxel denoise threshold knob", legends_ticks));
	gain = knob (new PraxelKnob (this, false), "praxel denoise gain knob", legends_gain);
	in = toggle (new PraxelToggle (this), "In");
	// Thresholds run from -0.5 in steps of 4.4 down to -0.5 - 14 * 4.4 = -62.1 for the last dot.
	float t = -0.5f;
	for (int i = 0; i < 15; ++i, t -= 4.4f) {
		PraxelMeterDot* d = add (new PraxelMeterDot (this));
		d->threshold = t;
		input_dots.push_back (d);
	}
	for (int r = 0; r < 6; ++r) {
		// The low and high dot of a row are made in the same pass, so one index r addresses the
		// same threshold in both vectors.
		for (std::vector<PraxelReduxDot*>* col : { &low_dots, &high_dots }) {
			PraxelReduxDot* d = add (new PraxelReduxDot (this));
			d->set_color (Zedor2ezu::rgba_to_color (1, 0, 0, 1));
			d->threshold = reduction_db[r];
			col->push_back (d);
		}
	}
	caption = add (new PraxelLabel (this));
	caption->text = _("DeNoiser");
	caption->x_align = 0.5;
	caption->y_align = 0.5;
	make_collapse_toggles ();
	_plain_at_or_under = 93.6f;
	/* a plain panel: no scratch texture, a mix bus's neither */
	_scratch = ScratchNever;
	start_meter_timer ();
}

void
PraxelDenoiser::scale_strip_to (float W, float H, bool flag)
{
	set_size (VelmorCanvas::Rect (0, 0, W, H));
	float const s = u ();
	int const step = (int) floorf (7 * s);
	float const dh = floorf (0.75f * step);
	float const D = floorf (9 * s);
	for (int i = 0; i < 15; ++i) {
		place (input_dots[i], floorf (56 * s), floorf (123 * s + i * step), D, dh);
		input_dots[i]->show ();
	}
	for (int r = 0; r < 6; ++r) {
		place (low_dots[r], floorf (33 * s), floorf (30 * s + r * step), D, dh);
		place (high_dots[r], floorf (60 * s), floorf (30 * s + r * step), D, dh);
	}
	// The height is counted in whole dot steps, not in scaled units, so that the fader follows the
	// rounded pitch of the dots beside it: 112 at scale 1, and 16 * 9 = 144 at 1.3, where plain
	// scaling would give 145.6.
	place (threshold, floorf (53 * s) - 22 * s, 117 * s, 22 * s, 16 * step);
	place (low_depth, 13 * s, 24 * s, 22 * s, 94 * s);
	// Mirrors the low fader: with W = 104 it covers 69 to 91, leaving the same 13 units to the
	// right edge that the low one leaves on the left.
	place (high_depth, W - 35 * s, 24 * s, 22 * s, 94 * s);
	place (in, (flag ? 51 : 44) * s, 228 * s, 48 * s, 17 * s);
	place (gain, (W - 22 * s) / 2, 84 * s, 22 * s, 22 * s);
	place (caption, 4 * s, H - 20 * s, W - 7 * s, 17 * s);
	place (_expand, s, s, 12 * s, 12 * s);
	place (_tiny, s, H - 13 * s, 12 * s, 12 * s);
	end_visual_change ();
}

// A master or mix bus returns before any control or meter is bound and before the caption is
// shown. Meter 12 feeds all the input dots, 13 the low column and 14 the high one.
void
PraxelDenoiser::bind_widgets ()
{
	if (!is_channel ()) {
		return;
	}
	bind (threshold, 52);
	bind (low_depth, 53);
	bind (high_depth, 54);
	bind (gain, 55);
	bind (in, 51);
	for (PraxelMeterDot* d : input_dots) {
		bind_meter (d, 12);
	}
	for (int r = 0; r < 6; ++r) {
		bind_meter (low_dots[r], 13);
		bind_meter (high_dots[r], 14);
	}
	caption->show ();
}

// Polls the dots only while a route is set; one loop over r covers both columns, as each holds six
// dots.
void
PraxelDenoiser::meter ()
{
	if (!_route) {
		return;
	}
	for (PraxelMeterDot* d : input_dots) {
		d->meter ();
	}
	for (int r = 0; r < 6; ++r) {
		low_dots[r]->meter ();
		high_dots[r]->meter ();
	}
}

void
PraxelDenoiser::render_bg (Cairo::RefPtr<Cairo::Context> cr, bool a, bool selected)
{
	double W, H;
	if (!bg_open (cr, true, W, H)) {
		return;
	}
	float const s = u ();
	UIConfiguration& ui (UIConfiguration::instance ());
	double r, g, b, al;
	Zedor2ezu::color_to_rgba (ui.color ("praxel strip bg"), r, g, b, al);
	// The colour's own alpha is dropped and the panel painted opaque. The fill comes before the
	// legends because it would otherwise cover those inside it.
	cr->set_source_rgba (r, g, b, 1.0);
	Zedor2ezu::rounded_rectangle (cr, 4.5 * s, 18 * s, W - 9 * s, H - 37 * s, ui.get_boxy_buttons () ? 0 : 5 * s);
	cr->fill ();
	int const step = (int) floorf (7 * s);
	int tw, th;
	/* reduction scale between the two reduction columns */
	double const Y = floor (30 * s + 0.3 * step);
	static char const* const redux[3] = { "-2", "-9", "18" };
	for (int i = 0; i < 3; ++i) {
		// Three labels, 2.5 rows apart, span the six rows: at scale 1 they centre on 32, 49.5 and
		// 67, and the first and last dots on 32.5 and 67.5.
		legend_size (redux[i], tw, th);
		legend (cr, redux[i], W / 2, floor (Y - th / 2.0 + 2.5 * step * i), 0.7);
	}
	/* depth scales outside both depth faders */
	static char const* const depth[7] = { "0", "-3", "-6", "-9", "12", "15", "18" };
	// A seventh of the depth faders' 94 units. Each mark centres in its band: at scale 1 "0" lands
	// at 24 + 6.7 = 30.7 and "18" at about 111.3.
	double const p = 13.428572 * s;
	for (int k = 0; k < 7; ++k) {
		double const c = 24 * s + 0.5 * p + k * p;
		legend_size (depth[k], tw, th);
		legend (cr, depth[k], W - 10 * s, floor (c - th / 2.0), 0.7);
		legend (cr, depth[k], 10 * s, floor (c - th / 2.0), 0.7);
	}
	/* threshold scale, right-aligned before the threshold fader: seven
	 * intervals over its sixteen steps */
	static char const* const marks[7] = { "0", "-10", "-20", "-30", "-40", "-50", "-60" };
	// Sixteen steps divided by seven, taken from step rather than s to match the fader's rounded
	// height. At scale 1 tp is 16, so the marks centre on 125, 141 and so on to 221, within the
	// fader's 117 to 229.
	double const tp = step * 2.2857143;
	double c = floor (117 * s + 0.5 * tp);
	for (int k = 0; k < 7; ++k, c += tp) {
		legend_size (marks[k], tw, th);
		legend (cr, marks[k], (int) floorf (34 * s) - tw, floor (c - th / 2.0), 0.7, false);
	}
	legend_size ("High", tw, th);
	legend (cr, "High", 77 * s, floor (15 * s - th));
	legend_size ("Low", tw, th);
	legend (cr, "Low", 25 * s, floor (15 * s - th));
	legend_size ("Gain", tw, th);
	legend (cr, "Gain", W / 2, floor (111 * s - th / 2.0));
	char const* const thresh = _fat ? "Threshold" : "Thresh";
	legend_size (thresh, tw, th);
	// Centred at 228 + 8.5 = 236.5 units, the middle of the In switch (228 to 245), so word and
	// switch share a row.
	legend (cr, thresh, 31 * s, floor (8.5 * s - th / 2.0) + floor (228 * s));
	bg_end (cr, W, H, a, selected);
}

PraxelDenoiserCanvas::PraxelDenoiserCanvas ()
	: PraxelSectionCanvas (section_height)
{
	// Has to be a PraxelDenoiser laid out for the single section_height given above; no separate
	// master height is passed, unlike PraxelCompCanvas.
	_strip = new PraxelDenoiser (root ());
}
