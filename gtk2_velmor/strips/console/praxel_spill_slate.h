#pragma once

/* Two one-widget sections: the spill box (the strip's spill button) and the
 * strip slate (the strip's name on a field in its colour, or a value text a
 * control posts while it is changed). GUI thread only. */

#include <memory>
#include <string>

#include "strips/console/praxel_strip.h"

class PraxelSpillButton;
class PraxelSlate;

namespace VELMOR {
class VCA;
}

/* No strip of the program packs this section at present (the fader section
 * and the VCA section carry their own spill buttons); the section tests build
 * it. */
class PraxelSpillBox : public PraxelStrip
{
public:
	PraxelSpillBox (VelmorCanvas::Item* parent);
	void scale_strip_to (float width, float height, bool) override;
	// the spill button shows for every route but the master
	void set_strip_route (std::shared_ptr<VELMOR::Route>, bool) override;
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;
	void strip_property_changed (ZELT::PropertyChange const&) override {}
	PraxelSpillButton* spill_button () const { return _spill_button; }

private:
	PraxelSpillButton* _spill_button;
};

/* 28 high at strip scale 1; it makes its section and deletes it with itself. */
class PraxelSpillCanvas : public PraxelStripCanvas
{
public:
	PraxelSpillCanvas ();
	float natural_height () const override { return 28.f; }
	PraxelSpillBox* section () const { return static_cast<PraxelSpillBox*> (_strip); }
};

/* Made by PraxelStripSlateCanvas. The slate shows the route's name until a
 * text is posted; nothing brings the name back here, SlateTextHold does that
 * for the strips that keep one. */
class PraxelStripSlate : public PraxelStrip
{
public:
	PraxelStripSlate (VelmorCanvas::Item* parent);
	void scale_strip_to (float width, float height, bool) override;
	// the slate takes the route's name and colour and follows their changes
	void set_strip_route (std::shared_ptr<VELMOR::Route>, bool) override;
	void strip_property_changed (ZELT::PropertyChange const&) override;
	bool strip_event_handler (GdkEvent*) override { return false; }
	void render_bg (Cairo::RefPtr<Cairo::Context> c, bool f, bool s) override { PraxelStrip::render_bg (c, f, s); }
	// shows a text in place of the name until the next name change or text
	// (SlateTextHold brings the name back)
	void display_slate_text (std::string const&);
	// the slate of a VCA strip: the VCA's name, VCA colours
	void set_vca_stripable (std::shared_ptr<VELMOR::VCA>);
	PraxelSlate* slate () const { return _slate; }

private:
	PraxelSlate* _slate;
};

/* Made by RouteStrip (the mixer's and the cue page's strips) and the route
 * properties box, and held by the VCA master strip; 21 high at strip scale 1.
 * Clicks on it go on to the strip: the slate takes none. */
class PraxelStripSlateCanvas : public PraxelStripCanvas
{
public:
	PraxelStripSlateCanvas ();
	float natural_height () const override { return 21.f; }
	void display_slate_text (std::string const&);
	void set_for_vca (std::shared_ptr<VELMOR::VCA>);
	PraxelStripSlate* section () const { return static_cast<PraxelStripSlate*> (_strip); }
};
