#pragma once

/* A line of text on a section, and the channel fader of the fader section
 * (a knob on the gain control with a dB scale in the background and a cap
 * drawn per frame). GUI thread only. */

#include <string>
#include <vector>

#include <pangomm/fontdescription.h>

#include "strips/console/praxel_knob.h"

class PraxelLabel : public PraxelWidget
{
public:
	PraxelLabel (VelmorCanvas::Item* parent);
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;

	Pango::FontDescription font;
	std::string text;
	float x_align;
	float y_align;
};

class PraxelFader : public PraxelKnob
{
public:
	PraxelFader (VelmorCanvas::Item* parent);

	void set_fader_route (std::shared_ptr<VELMOR::Route>);
	bool is_fader () const override { return true; }
	void update_display () override;
	void update_slate (std::shared_ptr<ZELT::Controllable>) override {}
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool) const override;
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;

	std::list<std::pair<float, std::string>> const& scale_marks () const { return _scale_marks; }
	uint32_t fader_color;

	/* Which labels of a fader's dB scale are drawn, for labels centred at
	 * `centres` (pixels, in the scale's mark order 6, 3, 0, -3, -6, -12,
	 * -24, -40, -inf) and `text_height` pixels high: a short fader has no
	 * room for all of them, so 0 dB comes first, then the ends, then the
	 * rest, each only where it keeps clear of those already placed. Every
	 * mark keeps its line. */
	static std::vector<bool> legible_labels (std::vector<double> const& centres, double text_height);
};
