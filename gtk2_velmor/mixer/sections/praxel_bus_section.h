#pragma once

/* The bus section of a console strip. On tracks and ordinary busses: the
 * twelve mix-bus sends (level knob with pre/post and own pan, on/off
 * toggle, bus label). On mix busses: the bus tone EQ, high-pass filter,
 * tape drive and character with its needle, and on busses 1 to 8 the sends
 * to the four effect busses 9 to 12. On the master: tone and drive.
 * GUI thread only. */

#include "mixer/sections/praxel_section.h"

class PraxelButton;
class PraxelPointerMeter;
class PraxelSendKnob;
class Praxel_BusLabel;
class Praxel_BusToggle;

// Made by its canvas (PraxelBusCanvas), packed in a mixer strip; bound to the
// strip's route through PraxelSection, which picks the layout by the route's
// kind.
class PraxelBusSection : public PraxelSection
{
public:
	PraxelBusSection (VelmorCanvas::Item* parent);

	void scale_strip_to (float width, float height, bool) override;
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool selected) override;

protected:
	void bg_border (Cairo::RefPtr<Cairo::Context> const&, double W, double H) const override;

public:
	// the tape saturation needle, on mix busses and the master
	void meter () override;

	// Tracks and ordinary busses: send i to mix bus i + 1 (level, pre/post and
	// pan on the knob, on/off on toggle and label).
	PraxelSendKnob* send[12];
	Praxel_BusLabel* label[12];
	Praxel_BusToggle* bus_toggle[12];
	// Mix busses 1 to 8: their sends to the effect busses 9 to 12.
	PraxelSendKnob* fx_send[4];
	Praxel_BusLabel* fx_label[4];
	Praxel_BusToggle* fx_toggle[4];
	PraxelToggle* eq_in;
	PraxelToggle* hpf_in;
	// low, mid, high: the bus's tone and the master's (scales read -9..9 and -6..6)
	PraxelKnob* bus_tone[3];
	PraxelKnob* master_tone[3];
	PraxelPointerMeter* tape_meter;
	PraxelKnob* hpf_freq;
	PraxelKnob* drive;
	// the two tape saturation characters, both on the same control
	PraxelButton* yellow;
	PraxelButton* orange;

protected:
	void bind_widgets () override;
	bool meter_pauses () const override { return false; }
	// Binds send `send` of the route's mix-bus sends to the widgets, labelled
	// with mix bus `bus` (0-based; the session's bus of that number).
	void bind_send (PraxelSendKnob*, Praxel_BusToggle*, Praxel_BusLabel*, uint32_t send, uint32_t bus);
};

/* Made by the mixer strip and the route properties box; 104 by 267 at strip
 * scale 1, 187 tall on the master (tone and drive only). */
class PraxelBusCanvas : public PraxelSectionCanvas
{
public:
	PraxelBusCanvas ();
	PraxelBusSection* bus () const { return static_cast<PraxelBusSection*> (_strip); }
};
