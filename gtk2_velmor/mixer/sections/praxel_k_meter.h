#pragma once

/* The K-meter section: a K-14 loudness needle and the stereo correlation
 * meter of the route's strip, on every kind of route. GUI thread only. */

#include "mixer/sections/praxel_section.h"

class PraxelPointerMeter;
class PraxelPhaseMeter;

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

class Praxel_K_Canvas : public PraxelSectionCanvas
{
public:
	Praxel_K_Canvas ();
	Praxel_K_Meter* k_meter () const { return static_cast<Praxel_K_Meter*> (_strip); }
};
