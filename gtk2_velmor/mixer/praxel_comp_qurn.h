#pragma once

/* The Qurn-style compressor of a channel strip ("Qurn Comp"): threshold,
 * ratio, release and mix knobs, in, peak and fast-attack switches, five
 * graded reduction lamps and the style selector. Bound on every route, the
 * master bus included. GUI thread only. */

#include <vector>

#include "mixer/praxel_section.h"

class PraxelReduxDot;
class PraxelVerticalToggle;

class PraxelCompQurn : public PraxelSection
{
public:
	PraxelCompQurn (VelmorCanvas::Item* parent);

	void scale_strip_to (float width, float height, bool) override;
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool selected) override;
	void meter () override;

	PraxelKnob* ratio;
	PraxelKnob* threshold;
	PraxelKnob* release;
	PraxelKnob* mix;
	PraxelToggle* in;
	PraxelToggle* peak;
	PraxelToggle* fast_attack;
	PraxelModeSelector* type;
	/* 0..-3 dB first, -15..-20 dB last */
	std::vector<PraxelReduxDot*> dots;

protected:
	void bind_widgets () override;
	int in_switch_id () const override { return 14; }
};

class PraxelCompQurnCanvas : public PraxelSectionCanvas
{
public:
	PraxelCompQurnCanvas ();
	PraxelCompQurn* comp () const { return static_cast<PraxelCompQurn*> (_strip); }
};
