#pragma once

/* The monitor section strip: the output volume knob of the monitor (or
 * surround master) route, its value readout and the cut-all mute of the
 * route's monitor processor. The surround master strip builds on it.
 * GUI thread only. */

#include "zelt/signals.h"

#include "mixer/sections/praxel_section.h"

class PraxelButton;
class PraxelLabel;

class PraxelMonitorStrip : public PraxelSection
{
public:
	PraxelMonitorStrip (VelmorCanvas::Item* parent);

	void scale_strip_to (float width, float height, bool) override;
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool selected) override;
	void update_gain ();

	PraxelButton* mute;
	PraxelKnob* volume;
	PraxelLabel* gain_readout;

protected:
	void bind_widgets () override;
	bool meter_pauses () const override { return false; }
	/* the widgets of this strip in the layout of the given height */
	void place_output (float W, float H);
};

class PraxelMonitorStripCanvas : public PraxelSectionCanvas
{
public:
	PraxelMonitorStripCanvas ();
	PraxelMonitorStrip* monitor () const { return static_cast<PraxelMonitorStrip*> (_strip); }
};
