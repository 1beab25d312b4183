#pragma once

/* The Qurn-style compressor of a channel strip ("Qurn Comp"): threshold,
 * ratio, release and mix knobs, in, peak and fast-attack switches, five
 * graded reduction lamps and the style selector. Bound on every route, the
 * master bus included. GUI thread only. */

#include "mixer/sections/praxel_dynamics.h"

class PraxelVerticalToggle;

/* Made by PraxelCompQurnCanvas; the host strip shows it in place of
 * PraxelComp while the route's compressor type control is above 0. */
class PraxelCompQurn : public PraxelDynamics
{
public:
	PraxelCompQurn (VelmorCanvas::Item* parent);

	PraxelKnob* ratio;
	PraxelKnob* threshold;
	PraxelKnob* release;
	PraxelKnob* mix;
	PraxelToggle* in;
	PraxelToggle* peak;
	PraxelToggle* fast_attack;

protected:
	void bind_widgets () override;
	void layout (float W, float H, float s, bool wide) override;
	void draw_legends (Cairo::RefPtr<Cairo::Context> const&, double W, double H, float s) override;
};

/* 104 by 267 at strip scale 1 on every route. */
class PraxelCompQurnCanvas : public PraxelSectionCanvas
{
public:
	PraxelCompQurnCanvas ();
	PraxelCompQurn* comp () const { return static_cast<PraxelCompQurn*> (_strip); }
};
