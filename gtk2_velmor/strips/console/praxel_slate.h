#pragma once

/* Small widgets that say whose strip it is: the slate (one line of bold
 * text on a panel: the strip's name, or a value while a control is handled)
 * and the colour bar in the route's colour. GUI thread only. */

#include <string>

#include "strips/console/praxel_widget.h"

/* Made by the strip slate section (PraxelStripSlate), which writes its text
 * and colour; owned by it. */
class PraxelSlate : public PraxelWidget
{
public:
	PraxelSlate (VelmorCanvas::Item* parent);
	void set_stripable (std::shared_ptr<VELMOR::Stripable> s) { _stripable = s; }
	// only tracks the pointer for the hover look; clicks go on to the section
	bool event_handler (GdkEvent*);
	void update_display () override {}
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool) const override;
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;

	// the text drawn (the section writes the name or a value into it)
	std::string slate_text;
	/* the field colour the slate section writes (the route's colour) */
	uint32_t slate_color;
};

/* Made by the fader section, which sets its colour from the route's; owned by
 * it. */
class PraxelColorBar : public PraxelWidget
{
public:
	PraxelColorBar (VelmorCanvas::Item* parent);
	void set_stripable (std::shared_ptr<VELMOR::Stripable> s) { _stripable = s; }
	// hover look only, as the slate
	bool event_handler (GdkEvent*);
	void update_display () override {}
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;

	// RGBA
	uint32_t bar_color;
};
