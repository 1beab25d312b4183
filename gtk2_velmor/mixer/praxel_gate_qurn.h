#pragma once

/* The Qurn-style gate of a channel strip ("Qurn Gate"): threshold, range,
 * hold and release knobs, gate, expander and fast-attack switches, five
 * graded reduction lamps and the style selector. Bound on tracks and
 * ordinary busses only. GUI thread only. */

#include <vector>

#include "mixer/praxel_section.h"

class PraxelReduxDot;

class PraxelGateQurn : public PraxelSection
{
public:
	PraxelGateQurn (VelmorCanvas::Item* parent);

	void scale_strip_to (float width, float height, bool) override;
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool selected) override;
	void meter () override;

	PraxelKnob* hold;
	PraxelKnob* threshold;
	PraxelKnob* range;
	PraxelKnob* release;
	PraxelToggle* gate;
	PraxelToggle* expander;
	PraxelToggle* fast_attack;
	PraxelModeSelector* type;
	std::vector<PraxelReduxDot*> dots;

protected:
	void bind_widgets () override;
	int in_switch_id () const override { return 26; }
};

class PraxelGateQurnCanvas : public PraxelSectionCanvas
{
public:
	PraxelGateQurnCanvas ();
	PraxelGateQurn* gate () const { return static_cast<PraxelGateQurn*> (_strip); }
};
