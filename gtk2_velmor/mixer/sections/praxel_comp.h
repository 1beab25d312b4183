#pragma once

/* The console compressor of a channel strip ("Oskerl Comp"): mode
 * (Leveler, Comp, Limiter), threshold fader, attack, release, ratio,
 * emphasis and make-up knobs, fifteen level and six reduction dots, the
 * style selector; on the master bus a shorter variant with a threshold
 * knob and no dots. GUI thread only. */

#include "mixer/sections/praxel_dynamics.h"

class PraxelThresh;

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

class PraxelCompCanvas : public PraxelSectionCanvas
{
public:
	PraxelCompCanvas ();
	PraxelComp* comp () const { return static_cast<PraxelComp*> (_strip); }
};
