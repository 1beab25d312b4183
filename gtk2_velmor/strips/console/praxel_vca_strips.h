#pragma once

/* The console part of a VCA master's strip: the VCA fader (gain of one VCA,
 * dB scale, a cap that may take the VCA's colour), mute and solo keys and
 * the spill button, on a section of its own (PraxelVcaStrip) and its canvas.
 * GUI thread only. */

#include <memory>

#include "zelt/signals.h"

#include "strips/console/praxel_strip.h"
#include "strips/console/praxel_widget.h"

namespace VELMOR {
class VCA;
}
class PraxelBigToggle;
class PraxelSpillButton;

/* Made by the VCA section (PraxelVcaStrip), owned by it. It redraws when the
 * engine reports a change of the VCA's gain. */
class PraxelVcaFader : public PraxelWidget, public ZELT::ScopedConnectionList
{
public:
	PraxelVcaFader (VelmorCanvas::Item* parent);

	// binds the fader to a VCA's gain control (null: unbound)
	void set_vca_controllable (std::shared_ptr<ZELT::Controllable>, std::shared_ptr<VELMOR::VCA>);
	void update_display () override;
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool) const override;
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;
	// touch start and stop of an automation control (others are ignored)
	virtual void start_touch (std::shared_ptr<ZELT::Controllable>);
	virtual void stop_touch (std::shared_ptr<ZELT::Controllable>);
	// drags move the control's interface value 0.0025 per pixel (a tenth with the
	// fine modifier), double click resets to 0 dB (the control's normal), scrolls
	// step 0.02 (0.002, 0.0002 finer) and turn Touch into Write; never group-wide
	bool vca_event (GdkEvent*);

	// the gain control's interface value (0 to 1) as last drawn
	float fader_position () const { return _fader_position; }

private:
	std::shared_ptr<VELMOR::VCA> _vca;
	float _fader_position;
	float _last_y;
};

// The section binds itself to the VCA at construction; there is no route.
class PraxelVcaStrip : public PraxelStrip
{
public:
	PraxelVcaStrip (VelmorCanvas::Item* parent, std::shared_ptr<VELMOR::VCA>);

	// the VCA went: every widget unbound
	void drop_references ();
	void scale_strip_to (float width, float height, bool) override;
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool selected) override;
	void strip_property_changed (ZELT::PropertyChange const&) override {}
	/* a click on the section's ground is the strip's (its menu, renaming,
	 * selection): only the fader and the buttons take their own */
	bool strip_event_handler (GdkEvent*) override { return false; }

	PraxelVcaFader* fader () const { return _fader; }
	PraxelBigToggle* mute_button () const { return _mute_button; }
	PraxelBigToggle* solo_button () const { return _solo_button; }
	PraxelSpillButton* spill_button () const { return _spill_button; }
	std::shared_ptr<VELMOR::VCA> vca () const { return _vca; }

private:
	ZELT::ScopedConnectionList _vca_connections;
	std::shared_ptr<VELMOR::VCA> _vca;
	PraxelSpillButton* _spill_button;
	PraxelVcaFader* _fader;
	PraxelBigToggle* _mute_button;
	PraxelBigToggle* _solo_button;
};

// One per VCA; the section is made for the VCA given.
class PraxelVcaStripCanvas : public PraxelStripCanvas
{
public:
	PraxelVcaStripCanvas (std::shared_ptr<VELMOR::VCA>);
	float natural_width () const override { return 60.f; }
	float natural_height () const override { return 267.f; }
	PraxelVcaStrip* section () const { return static_cast<PraxelVcaStrip*> (_strip); }
};
