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

#include "mixer/sections/praxel_section.h"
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

// Made by its canvas (PraxelStripFaderCanvas), which the mixer strip packs
// and owns; the strip binds it to a route through PraxelSection.
class PraxelStripFader : public PraxelSection, public RouteUI
{
public:
	// small: the narrow variant (mute, solo, a gain knob and the meter only)
	PraxelStripFader (VelmorCanvas::Item* parent, bool small = false);
	~PraxelStripFader () override;

	// Places every widget for the size, scaled by the strip's unit.
	void scale_strip_to (float width, float height, bool) override;
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool selected) override;
	// One meter update (from the mixer's meter timer): the first two audio
	// channels' peaks, the held peaks, and the reduction dots and lamps.
	void meter () override;
	void strip_property_changed (ZELT::PropertyChange const&) override {}

	// Binds the compressor and gate dots and, on a full-size channel, the
	// de-esser and denoiser lamps to the route's strip meters; run again when
	// the route's channel strip changes.
	void set_mapped_controls ();
	// The analyser switch turned: attaches the route (and the other selected
	// routes of the operation) to the real-time analyser or removes them; the
	// analyser window opens when a route is newly attached.
	void rta_control_changed ();
	/* how many meter updates the peaks stay up (counted down as the meter
	 * runs, then set again from the "meter-hold" option) */
	void set_hold_count (int);
	int hold_count () const { return _hold_count; }

	/* RouteUI */
	void set_button_names () override {}
	void route_property_changed (ZELT::PropertyChange const&) override;
	void route_color_changed () override;
	// "rta": the switch follows whether the route is attached to the analyser
	void handle_gui_changes (std::string const& what) override;
	void self_delete () override {}

	// Children of the section's canvas items, owned by the canvas.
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

	// the strip's own analyser switch (no automation); none for the monitor,
	// the auditioner and the surround master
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
	// the monitor, the auditioner or the surround master
	bool special_route () const;

	bool _small;
	/* the small variant shows none of the fader block */
	void hide_full_size_widgets ();
	int _hold_count;
	// held peaks in dB, -120 after set_hold_count
	float _left_hold;
	float _right_hold;
	std::shared_ptr<VELMOR::AutomationControl> _rta_control;
	// set while the section itself changes the analyser switch
	bool _rta_guard;
	bool _route_ui_ready;
	ZELT::ScopedConnectionList _rta_connections;
};

/* Made by RouteStrip (the full fader for the mixer, the small one for the cue
 * page) and by the route properties box. The peak hold count starts at the
 * "meter-hold" option; RouteStrip keeps it there when the option changes. */
class PraxelStripFaderCanvas : public PraxelSectionCanvas
{
public:
	PraxelStripFaderCanvas (bool small = false);
	PraxelStripFader* fader () const { return static_cast<PraxelStripFader*> (_strip); }
	void set_hold_count (int n) { fader ()->set_hold_count (n); }
};
