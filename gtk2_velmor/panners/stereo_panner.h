#pragma once

/* The panner widget of a two-in, two-out panner: position (azimuth) and width
 * of the stereo image. The two channels are boxes labelled L and R at the ends
 * of a bracket whose span is the width; a downward arrow marks the position.
 * Mouse, wheel and arrow keys move position and width; a double click jumps
 * to presets; both controls can be MIDI-bound. */

#include <memory>

#include "panners/panner_interface.h"

namespace VELMOR {
class AutomationControl;
class PannerShell;
}

// Made and deleted by its PannerUI; GUI thread only.
class StereoPanner : public PannerInterface
{
public:
	StereoPanner (std::shared_ptr<VELMOR::PannerShell>);
	~StereoPanner () override;

	std::shared_ptr<VELMOR::AutomationControl> width_control () const { return _width_control; }

	sigc::signal<void> StartWidthGesture;
	sigc::signal<void> StopWidthGesture;

	/* the theme's colours of one drawing state */
	struct PannerColors {
		uint32_t outline;
		uint32_t fill;
		uint32_t text;
		uint32_t background;
		uint32_t rule;
	};

protected:
	PannerEditor* editor () override;
	void reload_colors () override;
	void take_controls () override;
	void gesture_ended (bool reset) override;
	std::string tooltip_text () const override;
	/* left widens the image, right narrows it */
	void scroll_sideways (bool left, double step) override;
	/* up and down widen and narrow the image (to the full or the inverted
	 * width with exactly the Secondary modifier), 0 makes it mono */
	bool key_pressed (GdkEventKey*, double step) override;

	bool on_expose_event (GdkEventExpose*) override;
	bool on_button_press_event (GdkEventButton*) override;
	bool on_motion_notify_event (GdkEventMotion*) override;

private:
	std::shared_ptr<VELMOR::AutomationControl> _width_control;
	bool _grab_position;
	bool _grab_left;
	bool _grab_right;
	VelmorWidgets::BindingProxy _width_binding;

	static void set_colors ();
	/* normal (width above 0), mono (width 0), inverted (width below 0) */
	static PannerColors colors[3];
	static uint32_t colors_send_bg;
	static uint32_t colors_send_pan;
};
