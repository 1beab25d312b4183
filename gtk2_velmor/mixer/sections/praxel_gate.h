#pragma once

/* The console gate/expander of a channel strip ("Oskerl Gate"): threshold,
 * depth, attack and release; hysteresis and hold in gate mode, knee and
 * ratio in expander mode; side-chain filter, listen, twelve level and six
 * reduction dots and the style selector. Bound on tracks and ordinary
 * busses only. GUI thread only. */

#include "zelt/signals.h"

#include "mixer/sections/praxel_dynamics.h"

class PraxelThresh;

/* Made by PraxelGateCanvas. The mode knobs change set with the expander
 * switch as soon as the engine reports its new value (gate_md_changed),
 * whoever moved it. */
class PraxelGate : public PraxelDynamics
{
public:
	PraxelGate (VelmorCanvas::Item* parent);

	/* shows the knobs of gate or expander mode */
	void gate_md_changed ();

	PraxelKnob* attack;
	PraxelKnob* release;
	PraxelKnob* hysteresis;
	PraxelKnob* knee;
	PraxelKnob* hold;
	PraxelKnob* ratio;
	PraxelKnob* sc_freq;
	PraxelKnob* depth;
	PraxelThresh* threshold;
	PraxelToggle* in;
	PraxelToggle* expander;
	PraxelToggle* sc_filter;
	PraxelToggle* listen;
	PraxelModeSelector* hyst_legend;
	PraxelModeSelector* hold_legend;

protected:
	void bind_widgets () override;
	/* nothing on the master or a mix bus */
	bool binds_route () const override { return is_channel (); }
	void layout (float W, float H, float s, bool wide) override;
	void draw_legends (Cairo::RefPtr<Cairo::Context> const&, double W, double H, float s) override;
	/* hysteresis and hold in gate mode, knee and ratio in expander mode */
	void show_mode_knobs ();

	std::shared_ptr<ZELT::Controllable> _exp_mode;
	ZELT::ScopedConnection _exp_mode_connection;
};

/* 104 by 267 at strip scale 1; the host strip shows it while the route's gate
 * type control is 0. */
class PraxelGateCanvas : public PraxelSectionCanvas
{
public:
	PraxelGateCanvas ();
	PraxelGate* gate () const { return static_cast<PraxelGate*> (_strip); }
};
