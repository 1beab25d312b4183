#pragma once

/* The panner widget of a two-in, two-out panner: position (azimuth) and width
 * of the stereo image. The two channels are boxes labelled L and R at the ends
 * of a bracket whose span is the width; a downward arrow marks the position.
 * Mouse, wheel and arrow keys move position and width; a double click jumps
 * to presets; both controls can be MIDI-bound. */

#include <memory>

#include <pangomm/attrlist.h>

#include "zelt/signals.h"

#include "widgets/binding_proxy.h"

#include "panners/panner_interface.h"

namespace VELMOR {
class AutomationControl;
class PannerShell;
}

class StereoPanner : public PannerInterface
{
public:
	StereoPanner (std::shared_ptr<VELMOR::PannerShell>);
	~StereoPanner () override;

	std::shared_ptr<VELMOR::AutomationControl> position_control () const { return _position_control; }
	std::shared_ptr<VELMOR::AutomationControl> width_control () const { return _width_control; }

	void set_tooltip () override;
	std::weak_ptr<ZELT::Controllable> get_controllable () override;

	sigc::signal<void> StartPositionGesture;
	sigc::signal<void> StopPositionGesture;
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

	bool on_expose_event (GdkEventExpose*) override;
	bool on_button_press_event (GdkEventButton*) override;
	bool on_button_release_event (GdkEventButton*) override;
	bool on_motion_notify_event (GdkEventMotion*) override;
	bool on_scroll_event (GdkEventScroll*) override;
	bool on_key_press_event (GdkEventKey*) override;

private:
	void connect_controls ();
	void pannable_handler ();

	std::shared_ptr<VELMOR::AutomationControl> _position_control;
	std::shared_ptr<VELMOR::AutomationControl> _width_control;
	ZELT::ScopedConnectionList _control_connections;
	bool _grab_position;
	bool _grab_left;
	bool _grab_right;
	VelmorWidgets::BindingProxy _position_binding;
	VelmorWidgets::BindingProxy _width_binding;

	static void set_colors ();
	/* normal (width above 0), mono (width 0), inverted (width below 0) */
	static PannerColors colors[3];
	static uint32_t colors_send_bg;
	static uint32_t colors_send_pan;
	static bool have_colors;
};
