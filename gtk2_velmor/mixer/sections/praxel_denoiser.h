#pragma once

/* The console denoiser of a channel strip: threshold, low- and high-band
 * depth, make-up gain, in switch, fifteen input dots and a reduction
 * column per band. Bound on tracks and ordinary busses only. GUI thread
 * only. */

#include <vector>

#include "mixer/sections/praxel_section.h"

class PraxelLabel;
class PraxelReduxDot;
class PraxelThresh;

/* Made by PraxelDenoiserCanvas; the mixer strip shows it while the mixer's
 * denoiser element is on. Its dots are polled every 40 ms only while the
 * canvas is mapped and the section is not collapsed. */
class PraxelDenoiser : public PraxelSection
{
public:
	PraxelDenoiser (VelmorCanvas::Item* parent);

	void scale_strip_to (float width, float height, bool) override;
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool selected) override;
	void meter () override;

	PraxelThresh* threshold;
	PraxelThresh* low_depth;
	PraxelThresh* high_depth;
	PraxelKnob* gain;
	PraxelToggle* in;
	std::vector<PraxelMeterDot*> input_dots;
	std::vector<PraxelReduxDot*> low_dots;
	std::vector<PraxelReduxDot*> high_dots;
	PraxelLabel* caption;

protected:
	void bind_widgets () override;
	/* nothing on the master or a mix bus */
	bool binds_route () const override { return is_channel (); }
	int in_switch_id () const override { return 51; }
};

/* 104 by 267 at strip scale 1. */
class PraxelDenoiserCanvas : public PraxelSectionCanvas
{
public:
	PraxelDenoiserCanvas ();
	PraxelDenoiser* denoiser () const { return static_cast<PraxelDenoiser*> (_strip); }
};
