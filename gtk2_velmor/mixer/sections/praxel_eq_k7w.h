#pragma once

/* The console EQ of a channel strip ("Oskerl K7W"): four bands with gain
 * and frequency knobs, bell shapes for the outer bands, high- and low-pass
 * knobs, EQ-in and filter-in switches and the EQ style selector. Bound on
 * tracks and ordinary busses only. GUI thread only. */

#include "mixer/sections/praxel_section.h"

class Praxel_EQ_Knob;
class Praxel_Filter_Knob;

/* Made by PraxelEQCanvas; the host strip shows it while the route's EQ type
 * control is 0 and PraxelEQQurn while it is above 0. On the master and mix
 * busses its widgets stay hidden. */
class PraxelEQ : public PraxelSection
{
public:
	PraxelEQ (VelmorCanvas::Item* parent);

	void scale_strip_to (float width, float height, bool) override;
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool selected) override;

	/* bands 0 low, 1 low-mid, 2 high-mid, 3 high */
	PraxelKnob* gain[4];
	PraxelKnob* freq[4];
	PraxelKnob* hp;
	PraxelKnob* lp;
	PraxelToggle* eq_in;
	PraxelToggle* hi_bell;
	PraxelToggle* lo_bell;
	PraxelToggle* filter_in;
	PraxelModeSelector* type;

protected:
	void bind_widgets () override;
	/* nothing on the master or a mix bus */
	bool binds_route () const override { return is_channel (); }
	int in_switch_id () const override { return 0; }
};

/* 104 by 267 at strip scale 1. */
class PraxelEQCanvas : public PraxelSectionCanvas
{
public:
	PraxelEQCanvas ();
	PraxelEQ* eq () const { return static_cast<PraxelEQ*> (_strip); }
};
