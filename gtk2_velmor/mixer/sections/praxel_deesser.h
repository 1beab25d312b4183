#pragma once

/* The console de-esser of a channel strip: threshold, attack, an Ess and a
 * High band with frequency, depth and solo each, the high band's switch,
 * fifteen input dots and a reduction column per band. Bound on tracks and
 * ordinary busses only. GUI thread only. */

#include <vector>

#include "mixer/sections/praxel_section.h"

class PraxelLabel;
class PraxelReduxDot;
class PraxelThresh;

/* Made by PraxelDeEsserCanvas. Its dots are polled every 40 ms only while the
 * canvas is mapped and the section is not collapsed. */
class PraxelDeEsser : public PraxelSection
{
public:
	PraxelDeEsser (VelmorCanvas::Item* parent);

	void scale_strip_to (float width, float height, bool) override;
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool selected) override;
	void meter () override;

	PraxelKnob* attack;
	PraxelKnob* ess_depth;
	PraxelKnob* high_depth;
	PraxelKnob* ess_freq;
	PraxelKnob* high_freq;
	PraxelThresh* threshold;
	PraxelToggle* in;
	PraxelToggle* high_in;
	PraxelToggle* ess_solo;
	PraxelToggle* high_solo;
	std::vector<PraxelMeterDot*> input_dots;
	/* rows from the top */
	std::vector<PraxelReduxDot*> high_dots;
	std::vector<PraxelReduxDot*> ess_dots;
	PraxelLabel* caption;

protected:
	void bind_widgets () override;
	/* nothing on the master or a mix bus */
	bool binds_route () const override { return is_channel (); }
	int in_switch_id () const override { return 41; }
};

/* 104 by 267 at strip scale 1. */
class PraxelDeEsserCanvas : public PraxelSectionCanvas
{
public:
	PraxelDeEsserCanvas ();
	PraxelDeEsser* deesser () const { return static_cast<PraxelDeEsser*> (_strip); }
};
