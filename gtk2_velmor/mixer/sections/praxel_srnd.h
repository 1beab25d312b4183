#pragma once

/* The surround section of a console strip: the joystick over the route's
 * surround pannables, size, elevation and send trim, auto-height, stereo
 * and binaural modes, the send's "In" and "Snap" switches and the
 * automation mode of the position. Bound only where the route has a
 * surround send (never on the master). GUI thread only. */

#include "mixer/sections/praxel_section.h"

class PraxelAutomationModeSelector;
class PraxelJoystick;
class PraxelSrndElevationKnob;
class PraxelSrndEnableToggle;
class PraxelSrndModeSelector;
class PraxelSrndSizeKnob;
class PraxelSrndSnapToggle;

/* Made by PraxelSrndCanvas; the mixer strip shows it while the mixer's
 * surround element is on. It binds to the first pannable of the route's
 * surround send; without a send its widgets stay hidden. */
class PraxelSrnd : public PraxelSection
{
public:
	PraxelSrnd (VelmorCanvas::Item* parent);

	void scale_strip_to (float width, float height, bool) override;
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool selected) override;
	/* binds the widgets to the send's first pannable */
	void connect_to_pannables ();

	PraxelJoystick* joystick;
	PraxelSrndSizeKnob* size;
	PraxelSrndElevationKnob* elevation;
	PraxelKnob* trim;
	PraxelSrndEnableToggle* in;
	PraxelSrndSnapToggle* snap;
	PraxelModeSelector* auto_height;
	PraxelModeSelector* stereo_mode;
	PraxelAutomationModeSelector* automation;
	PraxelSrndModeSelector* binaural;

protected:
	void bind_widgets () override;
	/* only a route with a surround send that has pannables, never the master */
	bool binds_route () const override;
	bool meter_pauses () const override { return false; }
	ZELT::ScopedConnection _config_connection;
};

/* 104 by 267 at strip scale 1. */
class PraxelSrndCanvas : public PraxelSectionCanvas
{
public:
	PraxelSrndCanvas ();
	PraxelSrnd* srnd () const { return static_cast<PraxelSrnd*> (_strip); }
};
