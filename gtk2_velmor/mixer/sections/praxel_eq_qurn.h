#pragma once

/* The Qurn-style EQ of a channel strip ("Qurn 6120V"): four bands with Q
 * on the middle two, bell shapes for the outer bands, an EQ mode switch,
 * high- and low-pass filters and the EQ style selector. Bound on tracks and
 * ordinary busses only. GUI thread only. */

#include "mixer/sections/praxel_section.h"

/* Made by PraxelEQQurnCanvas; shown in place of PraxelEQ while the route's EQ
 * type control is above 0 (the style selector sets it). On the master and mix
 * busses its widgets stay hidden. */
class PraxelEQQurn : public PraxelSection
{
public:
	PraxelEQQurn (VelmorCanvas::Item* parent);

	void scale_strip_to (float width, float height, bool) override;
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool selected) override;

	/* bands 0 low, 1 low-mid, 2 high-mid, 3 high; Q for bands 1 and 2 */
	PraxelKnob* gain[4];
	PraxelKnob* freq[4];
	PraxelKnob* q[2];
	PraxelKnob* hp;
	PraxelKnob* lp;
	PraxelToggle* eq_in;
	PraxelToggle* eq_mode;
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
class PraxelEQQurnCanvas : public PraxelSectionCanvas
{
public:
	PraxelEQQurnCanvas ();
	PraxelEQQurn* eq () const { return static_cast<PraxelEQQurn*> (_strip); }
};
