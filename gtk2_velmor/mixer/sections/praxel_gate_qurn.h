#pragma once

/* The Qurn-style gate of a channel strip ("Qurn Gate"): threshold, range,
 * hold and release knobs, gate, expander and fast-attack switches, five
 * graded reduction lamps and the style selector. Bound on tracks and
 * ordinary busses only. GUI thread only. */

#include "mixer/sections/praxel_dynamics.h"

/* Made by PraxelGateQurnCanvas; the host strip shows it in place of
 * PraxelGate while the route's gate type control is above 0. */
class PraxelGateQurn : public PraxelDynamics
{
public:
	PraxelGateQurn (VelmorCanvas::Item* parent);

	PraxelKnob* hold;
	PraxelKnob* threshold;
	PraxelKnob* range;
	PraxelKnob* release;
	PraxelToggle* gate;
	PraxelToggle* expander;
	PraxelToggle* fast_attack;

protected:
	void bind_widgets () override;
	/* nothing on the master or a mix bus */
	bool binds_route () const override { return is_channel (); }
	void layout (float W, float H, float s, bool wide) override;
	void draw_legends (Cairo::RefPtr<Cairo::Context> const&, double W, double H, float s) override;
};

/* 104 by 267 at strip scale 1. */
class PraxelGateQurnCanvas : public PraxelSectionCanvas
{
public:
	PraxelGateQurnCanvas ();
	PraxelGateQurn* gate () const { return static_cast<PraxelGateQurn*> (_strip); }
};
