/*
 * Turns dragging, scrolling and arrow keys into a value from 0 to 1 and draws it as a round knob.
 * Input goes through set_interface, which clamps and writes to the bound control;
 * controllable_changed then reads the control back into _val, the copy that drawing and the next
 * step start from. With no control bound, _val itself is the value. _normal is the control's
 * default on the same scale and serves reset, detent and the arc's origin.
 */
#include "widgets/velmor_ctrl_base.h"

#include <algorithm>
#include <cmath>

#include <gdk/gdkkeysyms.h>

#include "widgets/theme.h"
#include "zedor2ezu/keyboard.h"
#include "zelt/controllable.h"
#include "zelt/event_loop.h"

using namespace Zedor2ezu;

namespace VelmorWidgets {

VelmorCtrlBase::VelmorCtrlBase (Flags f)
	: _flags (f)
	, _val (0)
	, _normal (0)
	, _grabbed (false)
	, _hovering (false)
	, _grabbed_x (0)
	, _grabbed_y (0)
	, _drag_span (250)
	, _dead_zone_delta (0)
	, _tooltip (this, true)
{
	add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK | Gdk::SCROLL_MASK
	            | Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::KEY_PRESS_MASK);
	set_can_focus (true);
}

VelmorCtrlBase::~VelmorCtrlBase ()
{
	// A widget destroyed in the middle of a drag gets no release event, so the touch begun by the
	// press is ended here.
	if (_grabbed && _controllable) {
		_controllable->set_touching (false);
	}
}

void
VelmorCtrlBase::on_size_request (Gtk::Requisition* req)
{
	const int s = (int) std::ceil (24 * ui_scale ());
	req->width = s;
	req->height = s;
}

void
VelmorCtrlBase::set_controllable (std::shared_ptr<ZELT::Controllable> c)
{
	// The old connection goes first, so the previous control can no longer update this widget.
	// Passing null stops after that and leaves _val at its last value.
	_watch.disconnect ();
	_controllable = c;
	_binding_proxy.set_controllable (c);
	if (!c) {
		set_dirty ();
		return;
	}
	c->Changed.connect (_watch, ZELT::invalidator (*this),
	                    [this] (bool, ZELT::Controllable::GroupControlDisposition) { controllable_changed (false); },
	                    ZELT::EventLoop::get_event_loop_for_thread ());
	// Forced, because the new control may hold the same value as the old one while its default and
	// its text differ.
	controllable_changed (true);
}

void
VelmorCtrlBase::controllable_changed (bool force_update)
{
	if (!_controllable) {
		return;
	}
	const float v = _controllable->get_interface (true);
	// Read before the early return, so a changed default is picked up even when the value stayed
	// the same.
	_normal = (float) _controllable->internal_to_interface (_controllable->normal (), true);
	if (v == _val && !force_update) {
		return;
	}
	_val = v;
	update_tooltip ();
	set_dirty ();
}

void
VelmorCtrlBase::set_tooltip_prefix (std::string const& p)
{
	_tooltip_prefix = p;
	update_tooltip ();
}

void
VelmorCtrlBase::update_tooltip ()
{
	if (!_controllable) {
		return;
	}
	_tooltip_text = _tooltip_prefix + _controllable->get_user_string ();
	_tooltip.set_tip (_tooltip_text);
}

void
VelmorCtrlBase::set_interface (float v)
{
	// Callers may pass sums outside the range: 0.98 plus a step of 0.05 gives 1.03 and is stored
	// as 1.
	v = std::max (0.f, std::min (1.f, v));
	if (_controllable) {
		_controllable->set_interface (v, true, ZELT::Controllable::UseGroup);
		/* a control that does not announce changes still shows them */
		controllable_changed (false);
	} else {
		_val = v;
		set_dirty ();
	}
}

bool
VelmorCtrlBase::on_button_press_event (GdkEventButton* ev)
{
	focus_handler (this);
	// A press the binding proxy consumes starts no drag: _grabbed stays false, and the matching
	// release is ignored.
	if (_binding_proxy.button_press_handler (ev)) {
		return true;
	}
	if (ev->button != 1 && ev->button != 2) {
		return false;
	}
	// GTK sends a double press in addition to the ordinary second press, which has already started
	// the grab; it is swallowed so that the gesture does not start twice.
	if (ev->type != GDK_BUTTON_PRESS) {
		return true;
	}
	_grabbed = true;
	_grabbed_x = ev->x;
	_grabbed_y = ev->y;
	_dead_zone_delta = 0;
	if (_controllable) {
		_controllable->set_touching (true);
	}
	StartGesture ();
	add_modal_grab ();
	return true;
}

bool
VelmorCtrlBase::on_button_release_event (GdkEventButton* ev)
{
	if (!_grabbed) {
		return false;
	}
	_grabbed = false;
	remove_modal_grab ();
	const bool moved = std::fabs (ev->x - _grabbed_x) > 1 || std::fabs (ev->y - _grabbed_y) > 1;
	if (!moved && (ev->state & Keyboard::PrimaryModifier)) {
		/* a click with the primary modifier resets */
		set_interface (_normal);
	}
	if (_controllable) {
		// Ended after the reset above, so that a reset is written while the control still counts
		// as touched.
		_controllable->set_touching (false);
	}
	StopGesture ();
	return true;
}

bool
VelmorCtrlBase::on_motion_notify_event (GdkEventMotion* ev)
{
	if (!_grabbed) {
		return false;
	}
	// One pixel is 1/_drag_span of the range: 1/250 by default, 1/2500 with the fine modifier,
	// 1/25000 with both modifiers. The extra fine modifier has no effect alone.
	float scale = 1.f / _drag_span;
	if (ev->state & Keyboard::GainFineScaleModifier) {
		scale *= (ev->state & Keyboard::GainExtraFineScaleModifier) ? 0.01f : 0.1f;
	}
	double dx = (_flags & NoHorizontal) ? 0 : ev->x - _grabbed_x;
	// Window y grows downwards, so the subtraction is turned round to make upward travel positive.
	// With a span of 200, 40 pixels up add 0.2.
	double dy = (_flags & NoVertical) ? 0 : _grabbed_y - ev->y;
	if (_flags & Reverse) {
		dy = -dy;
	}
	// The anchor follows the pointer, so deltas are per event. After overshooting an end, turning
	// back moves the value at once.
	_grabbed_x = ev->x;
	_grabbed_y = ev->y;
	float delta = (float) (dx + dy) * scale;
	if (delta == 0) {
		return true;
	}
	float v = _val;
	if ((_flags & Detent) && _controllable) {
		/* hold at the normal value for a few pixels of travel */
		const float detent = 0.02f;
		// At the normal value, travel is collected until it reaches 0.02 and is then applied
		// whole. With a span of 100, one pixel (0.01) is held; four more make 0.05 and the value
		// leaves by that much.
		if (std::fabs (v - _normal) < 1e-6f) {
			_dead_zone_delta += delta;
			if (std::fabs (_dead_zone_delta) < detent) {
				return true;
			}
			delta = _dead_zone_delta;
			_dead_zone_delta = 0;
		} else if ((v < _normal && v + delta > _normal) || (v > _normal && v + delta < _normal)) {
			// A step that would jump across the normal value stops on it and drops the rest: 0.4
			// plus 0.2 with a normal of 0.5 gives 0.5.
			set_interface (_normal);
			return true;
		}
	}
	set_interface (v + delta);
	return true;
}

bool
VelmorCtrlBase::on_scroll_event (GdkEventScroll* ev)
{
	float step = 0.05f;
	if (ev->state & Keyboard::GainFineScaleModifier) {
		step = (ev->state & Keyboard::GainExtraFineScaleModifier) ? 0.001f : 0.01f;
	}
	switch (ev->direction) {
	case GDK_SCROLL_UP:
	case GDK_SCROLL_RIGHT:
		set_interface (_val + step);
		return true;
	case GDK_SCROLL_DOWN:
	case GDK_SCROLL_LEFT:
		set_interface (_val - step);
		return true;
	default:
		return false;
	}
}

bool
VelmorCtrlBase::on_key_press_event (GdkEventKey* ev)
{
	const float step = (ev->state & Keyboard::GainFineScaleModifier) ? 0.01f : 0.05f;
	switch (ev->keyval) {
	case GDK_Up:
	case GDK_Right:
		set_interface (_val + step);
		return true;
	case GDK_Down:
	case GDK_Left:
		set_interface (_val - step);
		return true;
	// Keys not used here are reported as unhandled, so that others, such as Tab, can still act.
	default:
		return false;
	}
}

bool
VelmorCtrlBase::on_enter_notify_event (GdkEventCrossing* ev)
{
	_hovering = true;
	set_dirty ();
	if (_controllable) {
		ZELT::Controllable::GUIFocusChanged (std::weak_ptr<ZELT::Controllable> (_controllable));
	}
	return CairoWidget::on_enter_notify_event (ev);
}

bool
VelmorCtrlBase::on_leave_notify_event (GdkEventCrossing* ev)
{
	_hovering = false;
	set_dirty ();
	if (_controllable) {
		// An empty pointer announces that no control is under the pointer any more.
		ZELT::Controllable::GUIFocusChanged (std::weak_ptr<ZELT::Controllable> ());
	}
	return CairoWidget::on_leave_notify_event (ev);
}

/* ---------------------------------------------------------------- knob */

VelmorKnob::Element VelmorKnob::default_elements = VelmorKnob::Element (VelmorKnob::Arc);

VelmorKnob::VelmorKnob (Element e, Flags flags)
	: VelmorCtrlBase (flags), _elements (e)
{
}

void
VelmorKnob::render (Cairo::RefPtr<Cairo::Context> const& cr, cairo_rectangle_t*)
{
	const double w = get_width ();
	const double h = get_height ();
	const double size = std::min (w, h);
	const double cx = w / 2.0;
	const double cy = h / 2.0;
	const double r = size * 0.5 - 1;
	// A side of 6 pixels or less gives r <= 2, and nothing is drawn.
	if (r <= 2) {
		return;
	}
	const std::string n = get_name ();
	const Color arc_color = theme_color (n + ": arc end", 0x4a7ec3ff);
	const Color knob_color = theme_color (n + ": fill", 0x505050ff);

	/* 0 at 7:30, 1 at 4:30, clockwise */
	const double start = 0.75 * M_PI;
	// Cairo's angles grow clockwise on screen. The sweep is 270 degrees from 135, so a value of
	// 0.5 points to 270 degrees, straight up.
	const double span = 1.5 * M_PI;
	const double value_angle = start + span * _val;
	const double zero_angle = (_flags & ArcToZero) ? start + span * _normal : start;

	cr->save ();
	/* track */
	cr->set_line_width (std::max (2.0, r * 0.18));
	cr->arc (cx, cy, r * 0.85, start, start + span);
	cr->set_source_rgba (0, 0, 0, 0.5);
	cr->stroke ();
	if (_elements & Arc) {
		// Cairo's arc runs towards growing angles and would go the long way round if the end came
		// first, so the ends are swapped for values below the origin.
		if (value_angle >= zero_angle) {
			cr->arc (cx, cy, r * 0.85, zero_angle, value_angle);
		} else {
			cr->arc (cx, cy, r * 0.85, value_angle, zero_angle);
		}
		set_source_rgba (cr, arc_color);
		cr->stroke ();
	}
	/* knob */
	cr->arc (cx, cy, r * 0.62, 0, 2 * M_PI);
	set_source_rgba (cr, _hovering ? HSV (knob_color).lighter (0.1).color () : knob_color);
	// The path is kept because the bevel fill and the outline stroke below reuse it.
	cr->fill_preserve ();
	if (_elements & Bevel) {
		Cairo::RefPtr<Cairo::LinearGradient> g = Cairo::LinearGradient::create (cx - r, cy - r, cx + r, cy + r);
		g->add_color_stop_rgba (0, 1, 1, 1, 0.2);
		g->add_color_stop_rgba (1, 0, 0, 0, 0.3);
		cr->set_source (g);
		cr->fill_preserve ();
	}
	cr->set_source_rgba (0, 0, 0, 0.8);
	cr->set_line_width (1);
	cr->stroke ();
	/* pointer */
	cr->set_line_width (std::max (1.5, r * 0.1));
	cr->set_line_cap (Cairo::LINE_CAP_ROUND);
	cr->move_to (cx + std::cos (value_angle) * r * 0.2, cy + std::sin (value_angle) * r * 0.2);
	cr->line_to (cx + std::cos (value_angle) * r * 0.58, cy + std::sin (value_angle) * r * 0.58);
	cr->set_source_rgba (1, 1, 1, 0.9);
	cr->stroke ();
	cr->restore ();

	if (_visual_state & Insensitive) {
		set_source_rgba (cr, change_alpha (background_color (), 0.5));
		cr->rectangle (0, 0, w, h);
		cr->fill ();
	}
}

} // namespace VelmorWidgets
