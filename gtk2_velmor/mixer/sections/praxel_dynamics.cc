/*
 * Carries the parts the dynamics sections have in common and leaves widget placement and legends
 * to two virtual hooks. A derived constructor adds the style selector and the dots; scale_strip_to
 * then places the section through layout, and render_bg draws through draw_legends. Binding ties
 * the dots to their meters, and meter passes each poll on to them. Dot thresholds are given in
 * decibels and kept as linear gain factors, while the modelled lamps keep their ranges as given.
 */
#include "mixer/sections/praxel_dynamics.h"

#include <cmath>
#include <list>

#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"

#include "zedor2ezu/colors.h"

#include "config/ui_config.h"
#include "strips/console/praxel_meters.h"
#include "strips/console/praxel_mode_selector.h"
#include "strips/console/praxel_toggles.h"

using namespace VELMOR;

float const PraxelDots::reduction_db[6] = { -0.2f, -2.f, -4.f, -6.f, -12.f, -24.f };

// Amplitude decibels, so 20 dB make a factor of ten: 0 gives 1, -6 about 0.501 and -24 about
// 0.063.
float
PraxelDots::factor (float db)
{
	return powf (10.f, 0.05f * db);
}

namespace {

/* the modelled styles' lamps: the reduction range each one grades */
float const lamp_ranges[5][2] = { { 0, -3 }, { -3, -6 }, { -6, -10 }, { -10, -14 }, { -15, -20 } };

} // namespace

// type stays null until the derived constructor calls add_style_selector, which has to come before
// scale_strip_to and bind_style use it.
PraxelDynamics::PraxelDynamics (VelmorCanvas::Item* parent, int section_number, Processor::ChannelStripType view,
                                std::string const& title, std::shared_ptr<AutomationControl> (Route::*style) () const,
                                int in_switch, Metered metered)
	: PraxelSection (parent, section_number, view, title)
	, type (nullptr)
	, _style (style)
	, _in_switch (in_switch)
	, _metered (metered)
{
}

bool
PraxelDynamics::metering () const
{
	switch (_metered) {
	case AllRoutes:
		return _route != nullptr;
	case AllButMaster:
		return _route && !is_master ();
	case ChannelsOnly:
		return is_channel ();
	}
	return false;
}

void
PraxelDynamics::add_style_selector (std::string const& console, std::string const& modelled, std::string const& tip)
{
	type = add (new PraxelModeSelector (this, &RouteGroup::is_strip_vendor));
	// Console first, modelled second, in step with the style control, where a value above 0 means
	// modelled.
	type->set_mode_strings (std::list<std::string> { console, modelled });
	type->set_tooltip (tip);
}

void
PraxelDynamics::add_level_dot (float db)
{
	PraxelMeterDot* dot = add (new PraxelMeterDot (this));
	dot->threshold = PraxelDots::factor (db);
	level_dots.push_back (dot);
}

void
PraxelDynamics::add_reduction_dots ()
{
	for (float db : PraxelDots::reduction_db) {
		PraxelReduxDot* dot = add (new PraxelReduxDot (this));
		dot->set_color (Zedor2ezu::rgba_to_color (1, 0, 0, 1));
		dot->threshold = PraxelDots::factor (db);
		redux_dots.push_back (dot);
	}
}

void
PraxelDynamics::add_range_dots (uint32_t shallow, uint32_t deep)
{
	for (int k = 0; k < 5; ++k) {
		PraxelReduxDot* dot = add (new PraxelReduxDot (this));
		// Lamps 0 to 2 grade reductions down to -10 dB; lamps 3 and 4 grade the deeper ones, down
		// to -20 dB.
		dot->set_color (k < 3 ? shallow : deep);
		dot->set_range (lamp_ranges[k][0], lamp_ranges[k][1]);
		redux_dots.push_back (dot);
	}
}

void
PraxelDynamics::bind_style ()
{
	bind_mode (type, _style);
}

void
PraxelDynamics::bind_dots (int level_meter, int reduction_meter)
{
	// With no level dots this loop makes no pass, so a level_meter of -1 never reaches bind_meter.
	for (PraxelMeterDot* d : level_dots) {
		bind_meter (d, level_meter);
	}
	for (PraxelReduxDot* d : redux_dots) {
		bind_meter (d, reduction_meter);
	}
}

void
PraxelDynamics::meter ()
{
	if (!metering ()) {
		return;
	}
	for (PraxelMeterDot* d : level_dots) {
		d->meter ();
	}
	for (PraxelReduxDot* d : redux_dots) {
		d->meter ();
	}
}

void
PraxelDynamics::scale_strip_to (float W, float H, bool wide)
{
	set_size (VelmorCanvas::Rect (0, 0, W, H));
	float const s = u ();
	layout (W, H, s, wide);
	place (type, 4 * s, H - 20 * s, W - 7 * s, 17 * s);
	place (_expand, s, s, 12 * s, 12 * s);
	place (_tiny, s, H - 13 * s, 12 * s, 12 * s);
	end_visual_change ();
}

void
PraxelDynamics::render_bg (Cairo::RefPtr<Cairo::Context> cr, bool a, bool selected)
{
	double W, H;
	if (!bg_open (cr, false, W, H)) {
		return;
	}
	// Drawn between bg_open, which also supplies W and H, and bg_end, so that the textures and
	// border come after the legends.
	draw_legends (cr, W, H, u ());
	bg_end (cr, W, H, a, selected);
}

void
PraxelDynamics::set_lineart (Cairo::RefPtr<Cairo::Context> const& cr) const
{
	double r, g, b, alpha;
	// The colour's own alpha is read but dropped; the strip border alpha takes its place.
	Zedor2ezu::color_to_rgba (section_color ("lineart"), r, g, b, alpha);
	cr->set_source_rgba (r, g, b, UIConfiguration::instance ().modifier ("strip border alpha").a ());
}
