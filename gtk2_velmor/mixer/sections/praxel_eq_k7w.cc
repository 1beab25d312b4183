/*
 * Builds the console EQ panel from small per-band tables, so that band number b picks the legends,
 * colours, position and control of a knob pair alike. The constructor creates the widgets,
 * scale_strip_to places them in units of u (), and bind_widgets ties them to the route's controls.
 * render_bg draws the bell signs and brackets at fixed unit positions that follow the same layout,
 * so a knob or switch moved in scale_strip_to needs its line art moved as well.
 */
#include "mixer/sections/praxel_eq_k7w.h"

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

std::string const legends_hp[11] = { "|", ".02", "|", ".05", "", ".25", "", "1.2", "|", "3.1", "|" };
std::string const legends_lp[11] = { "|", ".16", "|", ".4", "", "1.6", "", "3", "|", "20", "|" };
// The scale is symmetric about the 0 at index 5 and its numbers carry no sign: 12 stands at index
// 1 and again at index 9.
std::string const legends_gain[11] = { "|", "12", "|", "4", "|", "0", "|", "4", "|", "12", "|" };
std::string const legends_freq[4][11] = {
	{ "|", ".04", "|", ".09", "", ".28", "", ".4", "|", ".6", "|" },
	{ "|", "0.2", "|", ".45", "", "1.4", "", "2", "|", "3.1", "|" },
	{ "|", "0.4", "|", ".9", "", "2.8", "", "4", "|", "6", "|" },
	{ "|", "0.9", "|", "1.8", "|", "6", "|", "8", "|", "13", "|" },
};
char const* const gain_colours[4] = { "praxel eq low gain knob", "praxel eq lomid gain knob", "praxel eq himid gain knob", "praxel eq hi gain knob" };
char const* const freq_colours[4] = { "praxel eq low freq knob", "praxel eq lomid freq knob", "praxel eq himid freq knob", "praxel eq hi freq knob" };
/* the knob pairs from the low band up: frequency (x 17), gain (x 61) */
float const freq_y[4] = { 144, 102, 60, 18 };
// Each gain knob sits 12 units below its frequency knob, and the bands are 42 apart: the low pair
// is at 144 and 156, the high pair at 18 and 30.
float const gain_y[4] = { 156, 114, 72, 30 };

// Takes red, green and blue from c and ignores its alpha in favour of the argument, so one theme
// colour serves both the solid signs and the fainter brackets.
void
set_lineart (Cairo::RefPtr<Cairo::Context> const& cr, uint32_t c, double alpha)
{
	double r, g, b, a;
	Zedor2ezu::color_to_rgba (c, r, g, b, a);
	cr->set_source_rgba (r, g, b, alpha);
}

} // namespace

PraxelEQ::PraxelEQ (VelmorCanvas::Item* parent)
	: PraxelSection (parent, 7, Processor::Equalizer, _("K7W EQ"))
{
	hp = knob (new Praxel_Filter_Knob (this, 0), "praxel hp filter freq knob", legends_hp);
	lp = knob (new Praxel_Filter_Knob (this, 1), "praxel lp filter freq knob", legends_lp);
	for (int b = 0; b < 4; ++b) {
		freq[b] = knob (new Praxel_EQ_Knob (this), freq_colours[b], legends_freq[b]);
		gain[b] = knob (new Praxel_EQ_Knob (this), gain_colours[b], legends_gain);
	}
	eq_in = toggle (new PraxelToggle (this), "EQ");
	type = add (new PraxelModeSelector (this, &RouteGroup::is_strip_vendor));
	// The order follows the EQ type control, 0 for the first name and above 0 for the second;
	// PraxelEQQurn lists the same two names and has to keep the same order.
	type->set_mode_strings (std::list<std::string> { _("Oskerl K7W"), _("Qurn 6120V") });
	type->set_tooltip (_("EQ Type"));
	hi_bell = toggle (new PraxelToggle (this), "Hi", "praxel compressor button");
	lo_bell = toggle (new PraxelToggle (this), "Lo", "praxel compressor button");
	filter_in = toggle (new PraxelToggle (this), "FLT");
	make_collapse_toggles ();
}

void
PraxelEQ::scale_strip_to (float W, float H, bool flag)
{
	set_size (VelmorCanvas::Rect (0, 0, W, H));
	float const s = u ();
	// The switches are 48 units wide, so they end at 99 units in the wide look and at 92 in the
	// narrow one.
	float const xt = (flag ? 51 : 44) * s;
	place (hp, 17 * s, 218 * s, 22 * s, 22 * s);
	place (lp, 17 * s, 184 * s, 22 * s, 22 * s);
	for (int b = 0; b < 4; ++b) {
		place (freq[b], 17 * s, freq_y[b] * s, 22 * s, 22 * s);
		place (gain[b], 61 * s, gain_y[b] * s, 22 * s, 22 * s);
	}
	place (eq_in, xt, 204 * s, 48 * s, 17 * s);
	place (type, 3 * s, H - 20 * s, W - 6 * s, 17 * s);
	place (hi_bell, xt, 2 * s, 48 * s, 17 * s);
	place (lo_bell, xt, 180 * s, 48 * s, 17 * s);
	place (filter_in, xt, 228 * s, 48 * s, 17 * s);
	place (_tiny, s, H - 13 * s, 12 * s, 12 * s);
	place (_expand, s, s, 12 * s, 12 * s);
	end_visual_change ();
}

void
PraxelEQ::bind_widgets ()
{
	if (!is_channel ()) {
		return;
	}
	bind (eq_in, 0);
	bind_mode (type, &Route::eq_type_control);
	// The last argument is the band, numbered as in gain and freq: 3 is the high band, 0 the low.
	bind (hi_bell, 5, 3);
	bind (lo_bell, 5, 0);
	// The filter switch is control 6 here but 9 in PraxelEQQurn; the two pass knobs use 7 and 10
	// in both.
	bind (filter_in, 6);
	for (int b = 0; b < 4; ++b) {
		bind (gain[b], 2, b);
	}
	for (int b = 0; b < 4; ++b) {
		bind (freq[b], 3, b);
	}
	bind (hp, 7);
	bind (lp, 10);
}

void
PraxelEQ::render_bg (Cairo::RefPtr<Cairo::Context> cr, bool a, bool selected)
{
	double W, H;
	if (!bg_open (cr, true, W, H)) {
		return;
	}
	float const s = u ();
	/* the signs and legends belong to the panel: a route the section
	 * binds nothing on (the master, a mix bus) shows them too */
	/* bell signs on the Hi and Lo switches */
	cr->set_line_width (s);
	set_lineart (cr, section_color ("lineart"), 1.0);
	// Each sign starts 12 units below the top of its switch (2 and 180) and runs from x 82 to
	// 92.5, ending at the height it began.
	for (float y : { 14.f, 192.f }) {
		cr->move_to (82 * s, y * s);
		cr->rel_curve_to (3.5 * s, 0, 3.5 * s, -3.5 * s, 3.5 * s, -3.5 * s);
		cr->rel_curve_to (0, -3.5 * s, 3.5 * s, -3.5 * s, 3.5 * s, 0);
		cr->rel_curve_to (0, 3.5 * s, 3.5 * s, 3.5 * s, 3.5 * s, 3.5 * s);
		cr->stroke ();
	}
	/* a bracket under each band's knob pair */
	set_lineart (cr, section_color ("lineart"), UIConfiguration::instance ().modifier ("strip border alpha").a ());
	// Listed from the top down, the reverse of the band order: entry 0 lies under band 3, whose
	// frequency knob ends at 18 + 22 = 40.
	float const tops[4] = { 40, 82, 124, 164 };
	for (int i = 0; i < 4; ++i) {
		cr->move_to (8 * s, tops[i] * s);
		cr->rel_curve_to (0, 6 * s, 6 * s, 6 * s, 6 * s, 6 * s);
		cr->rel_line_to (25 * s, 0);
		// The low band's bracket stops after its slope, at (53, 183), by the Lo switch. The other
		// three go on under the gain knob and turn up at the right: the first ends at (92, 53),
		// just below the high gain knob's lower edge at 52.
		if (i == 3) {
			cr->rel_line_to (14 * s, 13 * s);
		} else {
			cr->rel_line_to (16 * s, 13 * s);
			cr->rel_line_to (31 * s, 0);
			cr->rel_curve_to (6 * s, 0, 6 * s, -6 * s, 6 * s, -6 * s);
		}
		cr->stroke ();
	}
	bg_end (cr, W, H, a, selected);
}

PraxelEQCanvas::PraxelEQCanvas ()
	: PraxelSectionCanvas (section_height)
{
	// eq () casts _strip to PraxelEQ without a check, so no other section type may be stored here.
	_strip = new PraxelEQ (root ());
}
