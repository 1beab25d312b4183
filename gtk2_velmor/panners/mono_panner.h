#pragma once

/* The panner widget of a panner with one position: the one-input panner and
 * the balance control. Boxes labelled L and R at the two ends, a centre line
 * and a downward arrow at the position; for the balance control the space
 * between the boxes is two triangles meeting at the centre. Mouse, wheel and
 * the left and right arrow keys move the position, a drag holds at the centre
 * for a short distance, a double click jumps to full left, centre or full
 * right. */

#include <memory>

#include "panners/panner_interface.h"

namespace VELMOR {
class PannerShell;
}

// Made and deleted by its PannerUI; GUI thread only.
class MonoPanner : public PannerInterface
{
public:
	MonoPanner (std::shared_ptr<VELMOR::PannerShell>);
	~MonoPanner () override;

	// The theme's colours, read once for every mono panner and again when
	// the theme changes; send_ ones are for the send drawing mode.
	struct PannerColors {
		uint32_t outline;
		uint32_t fill;
		uint32_t text;
		uint32_t background;
		uint32_t position_outline;
		uint32_t position_fill;
		uint32_t send_background;
		uint32_t send_position_fill;
	};

protected:
	PannerEditor* editor () override;
	void reload_colors () override;
	void take_controls () override;
	void gesture_ended (bool reset) override;
	std::string tooltip_text () const override;
	/* left and right move the position as up and down do */
	void scroll_sideways (bool left, double step) override;
	/* 0 moves the position full left */
	bool key_pressed (GdkEventKey*, double step) override;

	bool on_expose_event (GdkEventExpose*) override;
	bool on_button_press_event (GdkEventButton*) override;
	bool on_motion_notify_event (GdkEventMotion*) override;

private:
	static void set_colors ();
	static PannerColors colors;
};
