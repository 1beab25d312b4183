/*
 * Draws level bars radially around a centre, with a solo switch for each bar, all placed from one
 * table of angles. Levels arrive through meter, which asks for a redraw only when a stored value
 * changes. The table and the switches are indexed by switch, the levels by channel, and
 * switch_channel links the two. Switch positions are computed in scale_to and not in render, so it
 * has to run again when the rectangle or the scale changes.
 */
#include "strips/console/praxel_atmos_meter.h"

#include <cmath>

#include "velmor/mixer/monitor_processor.h"
#include "velmor/mixer/route.h"

#include "zedor2ezu/utils.h"

#include "config/ui_config.h"
#include "strips/console/praxel_toggles.h"

namespace {

struct Slot {
	float angle;  /* degrees clockwise from straight up */
	bool outer;
};

/* in the order of the switches; switch i shows channel switch_channel (i) */
Slot const slots[PraxelAtmosMeter::n_switches] = {
	{ -35.f, true }, { 35.f, true }, { 0.f, true }, { -95.f, true }, { 95.f, true },
	{ -155.f, true }, { 155.f, true },
	{ -65.f, false }, { 65.f, false }, { -125.f, false }, { 125.f, false },
};

float
radians (float deg)
{
	return (float) (deg * M_PI / 180.0);
}

} // namespace

PraxelAtmosMeter::PraxelAtmosMeter (VelmorCanvas::Item* parent)
	: PraxelWidget (parent)
{
	for (float& l : _levels) {
		l = 0.f;
	}
	// scale_to, set_atmos_route and render use these pointers without a null check, so all of them
	// are made here.
	for (int i = 0; i < n_switches; ++i) {
		_switches[i] = new PraxelSoloToggle (this);
	}
}

PraxelAtmosMeter::~PraxelAtmosMeter ()
{
}

void
PraxelAtmosMeter::scale_to (float, float, bool)
{
	float const c = (float) ((_fat ? (double) _fat_scale : 1.0) * UIConfiguration::instance ().get_praxel_strip_scale ());
	float const a = (float) (item_to_window (_rect, false).height () / 2.0);
	for (int i = 0; i < n_switches; ++i) {
		float const r = slots[i].outer ? 54.f : 36.f;
		float const th = radians (slots[i].angle);
		_switches[i]->set_size (VelmorCanvas::Rect (0, 0, 16 * c, 16 * c));
		// Zero degrees points up and y grows downwards, hence sine for x and minus cosine for y.
		// At 35 degrees, with c = 1 and radius 54, the switch centre lies about 31 right of and 44
		// above the middle.
		float const x = a + c * r * sinf (th);
		float const y = a - c * r * cosf (th);
		// Taking off 8 * c, half the switch's size, turns the centre point into the top left
		// corner.
		_switches[i]->set_position (VelmorCanvas::Duple (x - 8 * c, y - 8 * c));
	}
}

void
PraxelAtmosMeter::set_atmos_route (std::shared_ptr<VELMOR::Route> route)
{
	_stripable = route;
	std::shared_ptr<VELMOR::MonitorProcessor> mp = route ? route->monitor_processor () : std::shared_ptr<VELMOR::MonitorProcessor> ();
	if (!mp) {
		return;
	}
	for (int i = 0; i < n_switches; ++i) {
		_switches[i]->set_controllable (route, mp->channel_solo_control (switch_channel (i)));
		_switches[i]->show ();
		_levels[i] = 0.f;
	}
}

void
PraxelAtmosMeter::meter (std::vector<float> levels)
{
	bool changed = false;
	for (size_t i = 0; i < levels.size () && i < 12; ++i) {
		// Cutting to whole 1/256 steps keeps tiny fluctuations from causing redraws: 0.502 * 256
		// is 128.5, which is cut to 128 and stored as 0.5.
		float const x = (float) (int) (levels[i] * 256.f) / 256.f;
		if (x != _levels[i]) {
			_levels[i] = x;
			changed = true;
		}
	}
	if (changed) {
		redraw ();
	}
}

void
PraxelAtmosMeter::render_bg (Cairo::RefPtr<Cairo::Context> cr, bool, bool) const
{
	VelmorCanvas::Rect const wr = window_rect ();
	double const W = wr.width (), H = wr.height ();
	float const c = unit ();
	cr->save ();
	cr->translate (wr.x0, wr.y0 - 0.5);
	cr->arc (W / 2, H / 2, std::max (0.0, W / 2 - 18), 0, 2 * M_PI);
	cr->set_source_rgba (0, 0, 0, 0.3);
	cr->fill ();
	cr->set_source_rgba (0, 0, 0, 1);
	for (Slot const& s : slots) {
		cr->save ();
		cr->translate (W / 2, H / 2);
		cr->rotate (radians (s.angle));
		if (s.outer) {
			Zedor2ezu::rounded_rectangle (cr, -4 * c, -54 * c, 8 * c, 40 * c, 2);
		} else {
			Zedor2ezu::rounded_rectangle (cr, -4 * c, -36 * c, 8 * c, 28 * c, 2);
		}
		cr->fill ();
		cr->restore ();
	}
	cr->restore ();
}

void
PraxelAtmosMeter::render (VelmorCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> cr) const
{
	VelmorCanvas::Rect const wr = window_rect ();
	double const W = wr.width (), H = wr.height ();
	float const c = unit ();
	cr->save ();
	cr->translate (wr.x0, wr.y0 - 0.5);
	for (int i = 0; i < n_switches; ++i) {
		Slot const& s = slots[i];
		// Levels are stored unclamped, so the limit is applied here to keep the bar inside its
		// slot. Switch 3 reads channel 4, as channel 3 is skipped.
		float const l = std::max (0.f, std::min (1.f, _levels[switch_channel (i)]));
		cr->save ();
		cr->translate (W / 2, H / 2);
		cr->rotate (radians (s.angle));
		if (s.outer) {
			// The bar starts at radius 48 and its height runs towards the centre: a level of 1
			// ends at radius 15, a level of 0.5 at 31.5. The slot behind it spans radius 54 to 14.
			Zedor2ezu::rounded_rectangle (cr, -3 * c, -48 * c, 6 * c, l * 33 * c, 2);
			cr->set_source_rgb (0, 0.8, 0);
		} else {
			Zedor2ezu::rounded_rectangle (cr, -3 * c, -30 * c, 6 * c, l * 21 * c, 2);
			cr->set_source_rgb (0, 0.6, 0.5);
		}
		cr->fill ();
		cr->restore ();
	}
	cr->restore ();
	// The restore above has undone the meter's own translation, so the switches get the context in
	// the coordinates this method was given.
	for (PraxelSoloToggle* t : _switches) {
		cr->save ();
		t->render (area, cr);
		cr->restore ();
	}
}
