#pragma once

/* The K-meter section: a K-14 loudness needle and the stereo correlation
 * meter of the route's strip, on every kind of route. GUI thread only. */

#include "mixer/sections/praxel_section.h"

class PraxelPointerMeter;
class PraxelPhaseMeter;

/* Made by Praxel_K_Canvas. Its needle and correlation meter are polled every
 * 40 ms whether or not the canvas is mapped. */
class Praxel_K_Meter : public PraxelSection
{
public:
	Praxel_K_Meter (VelmorCanvas::Item* parent);

	void scale_strip_to (float width, float height, bool) override;
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool selected) override;
	void meter () override;

	PraxelPointerMeter* needle;
	PraxelPhaseMeter* correlation;

protected:
	void bind_widgets () override;
	bool meter_pauses () const override { return false; }
};

/* 104 by 80 at strip scale 1; the mixer strip shows it on the master only. */
class Praxel_K_Canvas : public PraxelSectionCanvas
{
public:
	Praxel_K_Canvas ();
	Praxel_K_Meter* k_meter () const { return static_cast<Praxel_K_Meter*> (_strip); }
};
