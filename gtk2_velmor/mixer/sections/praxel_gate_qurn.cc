#include "mixer/sections/praxel_gate_qurn.h"

#include <cmath>

#include "velmor/mixer/route.h"

#include "zedor2ezu/colors.h"

#include "text/i18n.h"
#include "strips/console/praxel_knob.h"
#include "strips/console/praxel_meters.h"
#include "strips/console/praxel_toggles.h"

using namespace VELMOR;

namespace {

#define TICKS9 "|", "|", "|", "|", "|", "|", "|", "|", "|"
std::string const legends_hold[11] = { "0", TICKS9, "4.0" };
std::string const legends_thresh[11] = { "-30", TICKS9, "10" };
std::string const legends_range[11] = { "0", TICKS9, "40" };
std::string const legends_release[11] = { "0.1", TICKS9, "4.0" };
#undef TICKS9

} // namespace

PraxelGateQurn::PraxelGateQurn (VelmorCanvas::Item* parent)
	: PraxelDynamics (parent, 13, Processor::Gate, _("Qurn Gate"), &Route::gate_type_control, 26, ChannelsOnly)
{
	hold = knob (new PraxelQurnKnob (this, false), "qurn gate knob", legends_hold);
	threshold = knob (new PraxelQurnKnob (this, false), "qurn gate knob", legends_thresh);
	range = knob (new PraxelQurnKnob (this, false), "qurn gate knob", legends_range);
	release = knob (new PraxelQurnKnob (this, false), "qurn gate knob", legends_release);
	gate = toggle (new PraxelVerticalToggle (this, 17), "GATE", "qurn gate switch");
	expander = toggle (new PraxelVerticalToggle (this, 17), "<span letter_spacing=\"-500\">EXPAND</span>", "qurn gate switch");
	fast_attack = toggle (new PraxelVerticalToggle (this, 17), "<span letter_spacing=\"-512\">FST ATTK</span>", "qurn gate switch");
	add_style_selector (_("Oskerl Gate"), _("Qurn Gate"), _("Gate Type"));
	uint32_t const green = Zedor2ezu::rgba_to_color (0.2, 0.85, 0.2, 1);
	add_range_dots (green, green);
	make_collapse_toggles ();
	start_meter_timer ();
	_plain_at_or_under = 93.6f;
}

void
PraxelGateQurn::layout (float, float, float s, bool)
{
	float const K = 21 * s;
	place (range, 29 * s - 10.5f * s, 44 * s, K, K);
	place (threshold, 71 * s - 10.5f * s, 76 * s, K, K);
	place (release, 29 * s - 10.5f * s, 108 * s, K, K);
	place (hold, 71 * s - 10.5f * s, 140 * s, K, K);
	place (gate, 6 * s, 203 * s, 46 * s, 1.7f * 17 * s);
	place (expander, 6 * s, 143 * s, 46 * s, 1.7f * 17 * s);
	place (fast_attack, 5 * s, 173 * s, 48 * s, 1.7f * 17 * s);
	int const step = (int) floorf (10 * s);
	for (int k = 0; k < 5; ++k) {
		place (redux_dots[4 - k], floorf (64 * s), floorf (183 * s + k * step), 14 * s, floorf (step / 2.f));
	}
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
	bind_style ();
	bind_dots (-1, 8);
}

void
PraxelGateQurn::draw_legends (Cairo::RefPtr<Cairo::Context> const& cr, double, double, float s)
{
	int tw, th;
	/* a legend centred on cx whose bottom sits on `bottom` */
	auto above = [&] (std::string const& markup, float cx, float bottom) {
		legend_size (markup, tw, th, true);
		legend_markup (cr, markup, cx * s, floor (bottom * s - th));
	};
	auto below = [&] (std::string const& markup, float cx, float top) {
		legend_markup (cr, markup, cx * s, floor (top * s));
	};
	below ("GATE / EXPANDER", 50, 4);
	above ("RANGE", 29, 43);
	below ("<span letter_spacing=\"0\">dB</span>", 29, 65);
	above ("<span letter_spacing=\"-512\"> THRESH</span>", 71, 75);
	below ("<span letter_spacing=\"0\">dB</span>", 71, 97);
	above ("<span letter_spacing=\"0\">REL</span>", 29, 107);
	below ("s", 29, 129);
	above ("<span letter_spacing=\"0\">HOLD</span>", 71, 139);
	below ("s", 71, 161);

	/* the reduction scale, each value ending beside its dot (deepest on top) */
	static std::string const scale[5] = { "20", "14", "10", "6", "3" };
	int const step = (int) floorf (10 * s);
	int const o = (int) (floorf (0.8f * step) - s);
	for (int k = 0; k < 5; ++k) {
		legend_size (scale[k], tw, th);
		legend (cr, scale[k], 87 * s, floor (183 * s + k * step + o - th));
	}
}

PraxelGateQurnCanvas::PraxelGateQurnCanvas ()
	: PraxelSectionCanvas (section_height)
{
	_strip = new PraxelGateQurn (root ());
}
