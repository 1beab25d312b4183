#pragma once

/* The console compressor of a channel strip ("Oskerl Comp"): mode
 * (Leveler, Comp, Limiter), threshold fader, attack, release, ratio,
 * emphasis and make-up knobs, fifteen level and six reduction dots, the
 * style selector; on the master bus a shorter variant with a threshold
 * knob and no dots. GUI thread only. */

#include "mixer/sections/praxel_dynamics.h"

class PraxelThresh;

/* Made by PraxelCompCanvas (the mixer strip's compressor in the console
 * style, the properties box's compressor and its master compressor). Shown
 * while the route's compressor type control is 0. */
class PraxelComp : public PraxelDynamics
{
public:
	PraxelComp (VelmorCanvas::Item* parent);

	/* the master's short compressor never folds */
	bool collapsed () const override { return !is_master () && PraxelSection::collapsed (); }

	PraxelKnob* attack;
	PraxelKnob* release;
	PraxelKnob* ratio;
	PraxelKnob* emphasis;
	PraxelKnob* gain;
	PraxelThresh* threshold;
	PraxelKnob* master_threshold;
	PraxelToggle* in;
	PraxelModeSelector* mode;

protected:
	void bind_widgets () override;
	void layout (float W, float H, float s, bool wide) override;
	void draw_legends (Cairo::RefPtr<Cairo::Context> const&, double W, double H, float s) override;
};

/* 104 by 267 at strip scale 1, 187 tall on the master (the short compressor). */
class PraxelCompCanvas : public PraxelSectionCanvas
{
public:
	PraxelCompCanvas ();
	PraxelComp* comp () const { return static_cast<PraxelComp*> (_strip); }
};
