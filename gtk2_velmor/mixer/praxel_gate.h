#pragma once

/* The console gate/expander of a channel strip ("Oskerl Gate"): threshold,
 * depth, attack and release; hysteresis and hold in gate mode, knee and
 * ratio in expander mode; side-chain filter, listen, twelve level and six
 * reduction dots and the style selector. Bound on tracks and ordinary
 * busses only. GUI thread only. */

#include <vector>

#include "zelt/signals.h"

#include "mixer/praxel_section.h"

class PraxelReduxDot;
class PraxelThresh;

class PraxelGate : public PraxelSection
{
public:
	PraxelGate (VelmorCanvas::Item* parent);

	void scale_strip_to (float width, float height, bool) override;
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool selected) override;
	void meter () override;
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
	PraxelModeSelector* type;
	PraxelToggle* listen;
	PraxelModeSelector* hyst_legend;
	PraxelModeSelector* hold_legend;
	std::vector<PraxelMeterDot*> level_dots;
	std::vector<PraxelReduxDot*> redux_dots;

protected:
	void bind_widgets () override;
	int in_switch_id () const override { return 26; }

	std::shared_ptr<ZELT::Controllable> _exp_mode;
	ZELT::ScopedConnection _exp_mode_connection;
};

class PraxelGateCanvas : public PraxelSectionCanvas
{
public:
	PraxelGateCanvas ();
	PraxelGate* gate () const { return static_cast<PraxelGate*> (_strip); }
};
