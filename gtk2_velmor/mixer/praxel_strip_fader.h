#pragma once

/* The fader section at the foot of a console strip: the channel fader with
 * its level meter and held peaks, mute and solo (with the rules of every
 * route view), input trim, drive switch, the compressor's and gate's
 * reduction rows, de-esser and denoiser lamps, the real-time analyser
 * switch, a mix bus's spill button and the route's colour bar. It is also a
 * RouteUI, for the mute and solo gestures; it never deletes itself when its
 * route goes (the host strip destroys its canvas). GUI thread only. */

#include <memory>
#include <vector>

#include <sigc++/connection.h>

#include "mixer/praxel_section.h"
#include "strips/route/route_ui.h"

namespace VELMOR {
class AutomationControl;
}

class PraxelBigToggle;
class PraxelButton;
class PraxelColorBar;
class PraxelFader;
class PraxelMeterBar;
class PraxelRedux2Dot;
class PraxelReduxDot;
class PraxelSpillButton;

class PraxelStripFader : public PraxelSection, public RouteUI
{
public:
	PraxelStripFader (VelmorCanvas::Item* parent, bool small = false);
	~PraxelStripFader () override;

	void scale_strip_to (float width, float height, bool) override;
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool selected) override;
	void meter () override;
	void strip_property_changed (ZELT::PropertyChange const&) override {}

	void set_mapped_controls ();
	void rta_control_changed ();
	/* how many meter updates the peaks stay up (counted down as the meter
	 * runs, then set again from the "meter-hold" option) */
	void set_hold_count (int);
	int hold_count () const { return _hold_count; }

	/* RouteUI */
	void set_button_names () override {}
	void route_property_changed (ZELT::PropertyChange const&) override;
	void route_color_changed () override;
	void handle_gui_changes (std::string const& what) override;
	void self_delete () override {}

	PraxelBigToggle* mute;
	PraxelBigToggle* solo;
	PraxelColorBar* color_bar;
	PraxelFader* fader;
	PraxelKnob* trim;
	PraxelButton* drive;
	PraxelSpillButton* spill;
	PraxelButton* rta;
	PraxelMeterBar* meter_bar;
	std::vector<PraxelReduxDot*> comp_dots;
	std::vector<PraxelReduxDot*> gate_dots;
	PraxelRedux2Dot* deess_lamp;
	PraxelRedux2Dot* denoise_lamp;
	/* the narrow variant's gain knob */
	PraxelKnob* gain_knob;

	std::shared_ptr<VELMOR::AutomationControl> rta_control () const { return _rta_control; }

	/* the section's names where both bases have one */
	using PraxelStrip::_route;
	using PraxelStrip::route;
	using PraxelSection::is_master;
	using PraxelStrip::_selected;

protected:
	using RouteUI::init;
	void bind_widgets () override;
	bool meter_pauses () const override { return false; }
	bool special_route () const;

	bool _small;
	/* the small variant shows none of the fader block */
	void hide_full_size_widgets ();
	int _hold_count;
	float _left_hold;
	float _right_hold;
	std::shared_ptr<VELMOR::AutomationControl> _rta_control;
	bool _rta_guard;
	bool _route_ui_ready;
	ZELT::ScopedConnectionList _rta_connections;
};

class PraxelStripFaderCanvas : public PraxelSectionCanvas
{
public:
	PraxelStripFaderCanvas (bool small = false);
	PraxelStripFader* fader () const { return static_cast<PraxelStripFader*> (_strip); }
	void set_hold_count (int n) { fader ()->set_hold_count (n); }
};
