#pragma once

/* A line of text on a section, and the channel fader of the fader section
 * (a knob on the gain control with a dB scale in the background and a cap
 * drawn per frame). GUI thread only. */

#include <string>
#include <vector>

#include <pangomm/fontdescription.h>

#include "strips/console/praxel_knob.h"

/* Text in the section's line-art colour, placed by x_align and y_align within
 * its rectangle (0 left or top, 1 right or bottom); nothing is drawn while
 * the text is empty. Made by the sections, owned by them. */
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

/* Bound with set_fader_route to the route's gain control (not
 * set_controllable); dragged and scrolled as a fader (is_fader), it posts
 * nothing to the slate. Made by the fader section, owned by it. */
class PraxelFader : public PraxelKnob
{
public:
	PraxelFader (VelmorCanvas::Item* parent);

	/* Binds the fader to the route's gain control (null route: unbound)
	 * and follows its changes. */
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
