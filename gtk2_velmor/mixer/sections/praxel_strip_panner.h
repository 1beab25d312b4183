#pragma once

/* The panner section of a console strip: pan, the track number (a click
 * arms the track through its mixer strip) and the master-bus assignment on
 * tracks and ordinary busses; pan, width and assignment on mix busses; the
 * master limiter switch with nine reduction lamps on the master bus.
 * GUI thread only. */

#include <vector>

#include <sigc++/connection.h>

#include "mixer/sections/praxel_section.h"

class PraxelPanKnob;
class PraxelReduxDot;
class PraxelTrackNumber;
class PraxelWidthKnob;
class Praxel_MasterToggle;

/* Made by PraxelStripPannerCanvas (the mixer strip's, the properties box's
 * and the cue page strip's panner). The limiter lamps are polled every 40 ms,
 * mapped or not. */
class PraxelStripPanner : public PraxelSection
{
public:
	PraxelStripPanner (VelmorCanvas::Item* parent);
	~PraxelStripPanner () override;

	/* every binding, an empty route's too, starts without the number's
	 * handlers and the limiter's poll */
	void set_strip_route (std::shared_ptr<VELMOR::Route>, bool in_mixer) override;
	void scale_strip_to (float width, float height, bool) override;
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool selected) override;
	void meter () override;

	PraxelPanKnob* pan;
	PraxelTrackNumber* number;
	Praxel_MasterToggle* master;
	PraxelWidthKnob* width;
	PraxelToggle* limiter;
	std::vector<PraxelReduxDot*> lamps;

protected:
	void bind_widgets () override;
	bool meter_pauses () const override { return false; }

	sigc::connection _press;
	sigc::connection _release;
};

/* 104 by 42 at strip scale 1. */
class PraxelStripPannerCanvas : public PraxelSectionCanvas
{
public:
	PraxelStripPannerCanvas ();
	PraxelStripPanner* panner () const { return static_cast<PraxelStripPanner*> (_strip); }
};
