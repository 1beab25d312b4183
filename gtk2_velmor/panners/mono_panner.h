#pragma once

/* The panner widget of a panner with one position: the one-input panner and
 * the balance control. Boxes labelled L and R at the two ends, a centre line
 * and a downward arrow at the position; for the balance control the space
 * between the boxes is two triangles meeting at the centre. Mouse, wheel and
 * the left and right arrow keys move the position, a drag holds at the centre
 * for a short distance, a double click jumps to full left, centre or full
 * right. */

#include <memory>

#include <pangomm/attrlist.h>

#include "zelt/signals.h"

#include "widgets/binding_proxy.h"

#include "panners/panner_interface.h"

namespace VELMOR {
class AutomationControl;
class PannerShell;
}

class MonoPanner : public PannerInterface
{
public:
	MonoPanner (std::shared_ptr<VELMOR::PannerShell>);
	~MonoPanner () override;

	std::shared_ptr<VELMOR::AutomationControl> position_control () const { return _position_control; }

	void set_tooltip () override;
	std::weak_ptr<ZELT::Controllable> get_controllable () override;

	sigc::signal<void> StartPositionGesture;
	sigc::signal<void> StopPositionGesture;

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

	bool on_expose_event (GdkEventExpose*) override;
	bool on_button_press_event (GdkEventButton*) override;
	bool on_button_release_event (GdkEventButton*) override;
	bool on_motion_notify_event (GdkEventMotion*) override;
	bool on_scroll_event (GdkEventScroll*) override;
	bool on_key_press_event (GdkEventKey*) override;

private:
	void connect_control ();
	void pannable_handler ();

	std::shared_ptr<VELMOR::AutomationControl> _position_control;
	ZELT::ScopedConnectionList _control_connections;
	VelmorWidgets::BindingProxy _position_binding;

	static void set_colors ();
	static PannerColors colors;
	static bool have_colors;
};
