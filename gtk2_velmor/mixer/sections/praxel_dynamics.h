#pragma once

/* What the console strip's dynamics sections share, the console styles
 * (PraxelComp, PraxelGate) and their modelled Qurn twins (PraxelCompQurn,
 * PraxelGateQurn) alike: the style selector that switches between the two,
 * the columns of level and gain-reduction dots polled every 40 ms, the
 * layout and background steps around each section's own widgets and
 * legends. A section says which routes' dots are metered (the master's short
 * compressor and the gates off the channels have none). GUI thread only. */

#include <memory>
#include <string>
#include <vector>

#include "mixer/sections/praxel_section.h"

namespace VELMOR {
class AutomationControl;
class Route;
}

class PraxelReduxDot;

/* Each style of a dynamics section has its own canvas; the host strip packs
 * both in one box and shows the one the route's style control chooses (above
 * 0: the Qurn style), so a click on the style selector swaps the sections at
 * once. */
class PraxelDynamics : public PraxelSection
{
public:
	/* which routes' dots are metered: every bound route's, all but the
	 * master's, or only a track's and an ordinary bus's */
	enum Metered { AllRoutes, AllButMaster, ChannelsOnly };

	/* `style`: the route's control the style selector switches; `in_switch`:
	 * the channel-strip number the tiny toggle of the collapsed look switches */
	PraxelDynamics (VelmorCanvas::Item* parent, int section_number, VELMOR::Processor::ChannelStripType view,
	                std::string const& title, std::shared_ptr<VELMOR::AutomationControl> (VELMOR::Route::*style) () const,
	                int in_switch, Metered metered);

	/* sizes the section, lays out its own widgets, then the style selector
	 * and the collapse toggles along the bottom and the top corner */
	void scale_strip_to (float width, float height, bool wide) override;
	/* the panel, the section's legends, the textures and border; nothing for
	 * an unbound or a folded fat section */
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool selected) override;
	/* every level and reduction dot, while the section is metered */
	void meter () override;

	/* the style: console or modelled */
	PraxelModeSelector* type;
	/* the level dots of the console styles, from the top down */
	std::vector<PraxelMeterDot*> level_dots;
	/* the gain-reduction dots: six of the console styles, -0.2 to -24 dB;
	 * five graded lamps of the modelled ones, 0..-3 dB first */
	std::vector<PraxelReduxDot*> redux_dots;

protected:
	int in_switch_id () const override { return _in_switch; }
	/* whether the bound route's dots are metered */
	bool metering () const;
	/* places the section's own widgets; `s` is the unit in pixels */
	virtual void layout (float W, float H, float s, bool wide) = 0;
	/* the section's legends and line art on the background */
	virtual void draw_legends (Cairo::RefPtr<Cairo::Context> const&, double W, double H, float s) = 0;

	/* building, in the order the widgets stack: the style selector of the
	 * two named styles, a level dot lit from `db`, the console styles' six
	 * red reduction dots, the modelled styles' five graded lamps (the first
	 * three in `shallow`, the deep two in `deep`) */
	void add_style_selector (std::string const& console, std::string const& modelled, std::string const& tip);
	void add_level_dot (float db);
	void add_reduction_dots ();
	void add_range_dots (uint32_t shallow, uint32_t deep);
	/* binding: the style selector, and the dots to the channel strip's level
	 * and reduction meters (-1: no level dots) */
	void bind_style ();
	void bind_dots (int level_meter, int reduction_meter);
	/* the source of the line art between the knobs */
	void set_lineart (Cairo::RefPtr<Cairo::Context> const&) const;

private:
	std::shared_ptr<VELMOR::AutomationControl> (VELMOR::Route::*_style) () const;
	int _in_switch;
	Metered _metered;
};

/* the thresholds of the dynamics sections' dot columns */
namespace PraxelDots {
/* 10^(dB/20) */
float factor (float db);
/* reduction dots: lit while the gain factor is below -0.2, -2, -4, -6, -12, -24 dB */
extern float const reduction_db[6];
}
