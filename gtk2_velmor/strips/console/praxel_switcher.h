#pragma once

/* The switcher section at the foot of every mixer strip: eight switches
 * that show and hide a kind of section (EQ, compressor, gate, surround,
 * de-esser, denoiser, bus sends, input controls) across all strips. A click
 * posts the switch's message through the reflector; the mixer flips the
 * element and every switch reads its lit state from the mixer's mask.
 * GUI thread only. */

#include <memory>
#include <string>

#include "zelt/signals.h"

#include "strips/console/praxel_strip.h"
#include "strips/console/praxel_widget.h"

/* Made by the switcher section, owned by it. A release (not button 3) posts
 * the switch's message for the strip's route; lit () reads the element mask
 * from Mixer_UI::instance (), which makes the mixer if it does not exist yet. */
class PraxelSwitcherWidget : public PraxelWidget
{
public:
	PraxelSwitcherWidget (VelmorCanvas::Item* parent, PraxelMessageReflector::MMRSignal, std::string const& label, int strip_elem);

	bool event_handler (GdkEvent*);
	/* Listens to the message reflector from now on; the stripable names
	 * the route a click posts for. */
	virtual void set_strip_route (std::shared_ptr<VELMOR::Stripable>, bool);
	/* Redraws on its own message or a strip visibility sync, from
	 * whichever strip they come. */
	void HandleMMRSignal (ZELT::ID, PraxelMessageReflector::MMRSignal, std::string);
	void update_display () override {}
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;

	bool lit () const;
	std::string const& label () const { return _label; }
	PraxelMessageReflector::MMRSignal message () const { return _message; }

private:
	std::string _label;
	PraxelMessageReflector::MMRSignal _message;
	int _strip_elem;
	ZELT::ScopedConnectionList _reflector_connections;
};

/* Made by PraxelSwitcherCanvas; it shows its switches once bound to a route. */
class PraxelStripSwitcher : public PraxelStrip
{
public:
	PraxelStripSwitcher (VelmorCanvas::Item* parent);

	void scale_strip_to (float width, float height, bool) override;
	void set_strip_route (std::shared_ptr<VELMOR::Route>, bool) override;
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool selected) override;
	void strip_property_changed (ZELT::PropertyChange const&) override {}

	/* in the order the sections build them: bus, comp, srnd, eq, gate, deess, denoise, ctrl */
	PraxelSwitcherWidget* switches[8];
};

/* Made and packed by the mixer strip; 74 high at strip scale 1. */
class PraxelSwitcherCanvas : public PraxelStripCanvas
{
public:
	PraxelSwitcherCanvas ();
	float natural_height () const override { return 74.f; }
	PraxelStripSwitcher* section () const { return static_cast<PraxelStripSwitcher*> (_strip); }
};
