#pragma once

/* The console compressor of a channel strip ("Oskerl Comp"): mode
 * (Leveler, Comp, Limiter), threshold fader, attack, release, ratio,
 * emphasis and make-up knobs, fifteen level and six reduction dots, the
 * style selector; on the master bus a shorter variant with a threshold
 * knob and no dots. GUI thread only. */

#include <vector>

#include "mixer/praxel_section.h"

class PraxelReduxDot;
class PraxelThresh;

class PraxelComp : public PraxelSection
{
public:
	PraxelComp (VelmorCanvas::Item* parent);

	void scale_strip_to (float width, float height, bool) override;
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool selected) override;
	void meter () override;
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
	std::vector<PraxelMeterDot*> level_dots;
	/* -0.2, -2, -4, -6, -12, -24 dB */
	std::vector<PraxelReduxDot*> redux_dots;
	PraxelModeSelector* mode;
	PraxelModeSelector* type;

protected:
	void bind_widgets () override;
	int in_switch_id () const override { return 14; }
};

class PraxelCompCanvas : public PraxelSectionCanvas
{
public:
	PraxelCompCanvas ();
	PraxelComp* comp () const { return static_cast<PraxelComp*> (_strip); }
};

/* the thresholds of the dynamics sections' dot columns */
namespace PraxelDots {
/* 10^(dB/20) */
float factor (float db);
/* reduction dots: lit while the gain factor is below -0.2, -2, -4, -6, -12, -24 dB */
extern float const reduction_db[6];
}
