#pragma once

/* The console strip's surround controls, all acting on the route's surround
 * send and its pannables (one per channel; a stereo route has a left and a
 * right object): the joystick that places the object(s) in a room seen from
 * above, the size and elevation knobs that keep a stereo pair together, the
 * "In" toggle that switches the send (and guards against feeding a track to
 * a mix bus and the surround master both), the snap toggle and the headphone
 * rendering mode selector. GUI thread only. */

#include <memory>
#include <vector>

#include <sigc++/trackable.h>

#include "velmor/process/chan_count.h"

#include "zelt/signals.h"

#include "strips/console/praxel_knob.h"
#include "strips/console/praxel_mode_selector.h"
#include "strips/console/praxel_toggles.h"
#include "strips/console/praxel_widget.h"

namespace VELMOR {
class AutomationControl;
class Processor;
class Route;
class SurroundPannable;
class SurroundSend;
}

/* the elevation an auto-height mode gives a floor position (0 off, 1 wedge,
 * 2 dome, 3 ceiling) */
float praxel_srnd_z (float mode, float x, float y);
/* the right object's position mirrored from the left one's by the stereo mode
 * (2 mirror x, 3 mirror y, 4 both); other modes leave rx, ry as they were */
void praxel_srnd_right (float mode, float x, float y, float& rx, float& ry);
/* floor, elevated and shadow points of a position in a w x h room at unit m */
void praxel_srnd_xzy (float x, float y, float z, float w, float h, float m,
                      float& fx, float& fy, float& ex, float& ey, float& sx, float& sy);

// The room seen from above with the route's surround objects in it; dragging
// moves them (the right one by the stereo mode) inside touch start and stop.
// Made by the surround section, owned by it.
class PraxelJoystick : public PraxelWidget, public ZELT::ScopedConnectionList
{
public:
	PraxelJoystick (VelmorCanvas::Item* parent);
	~PraxelJoystick () override;

	// binds to the route's surround send's pannables (position, elevation, auto
	// height, size); a route without a surround send leaves the stick unbound
	void set_stick_route (std::shared_ptr<VELMOR::Route>);
	// the route's outputs changed: binds again (mono and stereo differ)
	void output_port_count_changing (VELMOR::ChanCount);
	// the session's surround object count changed (shown on the stick)
	void update_cnt (int);
	void color_handler ();

	virtual void slate_conversion_func (char*, float) const {}
	virtual void update_slate () {}
	// touches the controls a drag moves (left, right or both by the stereo mode;
	// elevation too with auto height on); stop_touch releases every touched one
	virtual void start_touch ();
	virtual void stop_touch ();

	void clear_connections () override;
	void update_display () override;
	void render_bg (Cairo::RefPtr<Cairo::Context>, bool, bool) const override;
	void render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context>) const override;
	// drags move the objects by 0.013 per unit of pointer travel (a tenth with
	// the fine modifier)
	bool joystick_event (GdkEvent*);

	int object_count () const { return _object_count; }
	/* the unit all sizes are in */
	// (the strip scale, 1.4 times when fat)
	float stick_unit () const;

private:
	std::shared_ptr<VELMOR::Route> route () const;
	// the route has a stereo output (and so a right object)
	bool two_outputs () const;
	/* the stereo mode the drag rules read (0 unless the output is stereo) */
	float drag_mode () const;
	void bind (std::shared_ptr<VELMOR::AutomationControl>& member, ZELT::ScopedConnection&, std::shared_ptr<VELMOR::AutomationControl>);

	std::shared_ptr<VELMOR::AutomationControl> _x_control, _y_control, _z_control;
	std::shared_ptr<VELMOR::AutomationControl> _right_x_control, _right_y_control, _right_z_control;
	std::shared_ptr<VELMOR::AutomationControl> _auto_height_control;
	std::shared_ptr<VELMOR::AutomationControl> _size_control;
	ZELT::ScopedConnection _x_connection, _y_connection, _z_connection;
	ZELT::ScopedConnection _right_x_connection, _right_y_connection, _right_z_connection;
	ZELT::ScopedConnection _auto_height_connection, _size_connection;
	ZELT::ScopedConnection _count_connection;
	// the send's channel layout (a change binds the stick again)
	ZELT::ScopedConnection _layout_connection;
	float _last_x, _last_y;
	// the controls' interface values (0 to 1) as last drawn
	float _x, _y, _z, _rx, _ry, _rz, _size;
	int _object_count;
	sigc::connection _colors_connection;
};

/* the size and elevation of the send's first pannable, the second following
 * on a stereo route */
class PraxelSrndSizeKnob : public PraxelKnob
{
public:
	PraxelSrndSizeKnob (VelmorCanvas::Item* parent);
	bool knob_event (GdkEvent*) override;
};

/* A pointer on a straight scale (not rotary) for the elevation of the send's
 * first object, the second following on a stereo route, as the size knob does
 * for the size. Made by the surround section, owned by it. */
class PraxelSrndElevationKnob : public PraxelThresh
{
public:
	PraxelSrndElevationKnob (VelmorCanvas::Item* parent);
	bool knob_event (GdkEvent*) override;
};

/* Bound with set_send, not set_controllable (which binds nothing and only
 * complains). Made by the surround section, owned by it. */
class PraxelSrndEnableToggle : public PraxelToggle
{
public:
	// The "In" key: lit while the route's surround send is active.
	PraxelSrndEnableToggle (VelmorCanvas::Item* parent);
	~PraxelSrndEnableToggle () override;

	void set_controllable (std::shared_ptr<VELMOR::Stripable>, std::shared_ptr<ZELT::Controllable>) override;
	/* Binds the key to the route's surround send (null: none, the key
	 * stays dark) and redraws when the send is switched on or off. */
	void set_send (std::shared_ptr<VELMOR::Route>, std::shared_ptr<VELMOR::SurroundSend>);
	void send_active_changed (std::weak_ptr<VELMOR::Processor>);
	/* 2 while the send is active, else 0. */
	int active_state () const override;
	// turns the send off, or on; turning on a track still feeding mix buses 1 to 8
	// asks (modal) to take it off them first, unless Primary is held. With
	// Primary+Tertiary, every route of the kind (mix buses or not) follows.
	bool srnd_press (GdkEventButton*);

	/* whether the route feeds one of the mix busses 1 to 8 (a mix bus never) */
	static bool double_bussed (std::shared_ptr<VELMOR::Route>);

	std::shared_ptr<VELMOR::SurroundSend> surround_send;
	ZELT::ScopedConnection send_connection;
};

/* Made by the surround section, bound to the first object's snap; a click
 * writes it, and the second object's on a stereo route, at once (no group). */
class PraxelSrndSnapToggle : public PraxelToggle
{
public:
	PraxelSrndSnapToggle (VelmorCanvas::Item* parent) : PraxelToggle (parent) {}
	// the snap of the first object, and of the second on a stereo route
	void toggle_state () override;
};

/* Made by the surround section. A choice writes every pannable of the route's
 * surround send at once and never goes to other routes; without a surround
 * send it does nothing. */
class PraxelSrndModeSelector : public PraxelModeSelector
{
public:
	PraxelSrndModeSelector (VelmorCanvas::Item* parent, GroupTest t) : PraxelModeSelector (parent, t) {}
	// the headphone (binaural) rendering mode of every pannable of the send
	void set_mode (int) override;
};
