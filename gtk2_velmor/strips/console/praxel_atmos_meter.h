#pragma once

/* The surround master's output meter: the 7.1.4 speaker layout seen from
 * above, each ear-level and height channel a radial slot with a level bar
 * growing inwards and a solo switch at its outer end. The low-frequency
 * channel (3) keeps a level but has no slot. The strip feeds it levels on
 * its 40 ms timer; the meter itself listens to nothing. GUI thread only. */

#include <memory>
#include <vector>

#include "strips/console/praxel_widget.h"

namespace VELMOR {
class Route;
}
class PraxelSoloToggle;

/* Made by the surround master strip's section and owned by it; the solo
 * switches write the monitor processor's channel solos at once. */
class PraxelAtmosMeter : public PraxelWidget
{
public:
	PraxelAtmosMeter (VelmorCanvas::Item* parent);
	~PraxelAtmosMeter () override;

	// binds the solo switches to the route's monitor processor's channel solos;
	// a route without one leaves them as they were
	void set_atmos_route (std::shared_ptr<VELMOR::Route>);
	/* places the switches in the current rectangle */
	void scale_to (float, float, bool);
	/* deflections 0 to 1 of channels 0 to 11, kept to 1/256 */
	void meter (std::vector<float> levels);

	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool) const override;
	void render_bg_top (Cairo::RefPtr<Cairo::Context>, bool) const override {}
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;

	static int const n_switches = 11;
	/* the output channel switch i solos (channel 3 has none) */
	static int switch_channel (int i) { return i < 3 ? i : i + 1; }
	float level (int channel) const { return _levels[channel]; }
	PraxelSoloToggle* solo_switch (int i) const { return _switches[i]; }

private:
	float _levels[12];
	PraxelSoloToggle* _switches[n_switches];
};
