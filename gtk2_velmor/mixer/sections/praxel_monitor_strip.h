#pragma once

/* The monitor section strip: the output volume knob of the monitor (or
 * surround master) route, its value readout and the cut-all mute of the
 * route's monitor processor. The surround master strip builds on it.
 * GUI thread only. */

#include "zelt/signals.h"

#include "mixer/sections/praxel_section.h"

class PraxelButton;
class PraxelLabel;

/* Made by PraxelMonitorStripCanvas (the monitor section's output strip) and,
 * as the base of PraxelSurroundMaster, by the surround strip. update_gain ()
 * rewrites the readout from the volume control; the section calls it when the
 * control changes. */
class PraxelMonitorStrip : public PraxelSection
{
public:
	PraxelMonitorStrip (VelmorCanvas::Item* parent);

	void scale_strip_to (float width, float height, bool) override;
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool selected) override;
	/* The readout from the volume's own text; called when the route's
	 * gain changes. */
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

/* Made and owned by the monitor section (MonitorSection::output_strip); 100
 * by 146 at strip scale 1. */
class PraxelMonitorStripCanvas : public PraxelSectionCanvas
{
public:
	PraxelMonitorStripCanvas ();
	PraxelMonitorStrip* monitor () const { return static_cast<PraxelMonitorStrip*> (_strip); }
};
