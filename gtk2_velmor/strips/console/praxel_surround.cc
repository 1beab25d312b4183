/*
 * Draws and handles the surround panner of a console strip: the joystick with one or two objects,
 * the size and elevation knobs, and the enable, snap and render mode switches. The widgets reach
 * their data through the route's surround send, whose pannable 0 is the left or sole object and
 * pannable 1 the right one, used when the output is stereo. A gesture writes to the automation
 * controls, and the joystick redraws from their Changed signals, so automation and mouse moves
 * take the same path. The joystick must be bound again whenever the send's configuration changes,
 * because that decides whether a right object exists.
 */
#include "strips/console/praxel_surround.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <gtkmm/window.h>
#include <pangomm/layout.h>

#include "velmor/control/automation_control.h"
#include "velmor/control/automation_list.h"
#include "velmor/mixer/io.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/surround_pannable.h"
#include "velmor/mixer/surround_send.h"
#include "velmor/session/session.h"

#include "zelt/compose.h"

#include "canvas/canvas.h"
#include "zedor2ezu/colors.h"
#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/utils.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "windows/velmor_message_dialog.h"

using namespace VELMOR;
using Zedor2ezu::Keyboard;

namespace {

float
clamp01 (float v)
{
	return std::max (0.f, std::min (1.f, v));
}

// Gives null for a null route, a route without a surround send, or an index past the send's
// pannables, so callers need to test just the returned pointer.
std::shared_ptr<SurroundPannable>
pannable_of (std::shared_ptr<Route> r, size_t i)
{
	std::shared_ptr<SurroundSend> s = r ? r->surround_send () : std::shared_ptr<SurroundSend> ();
	if (!s || i >= s->n_pannables ()) {
		return std::shared_ptr<SurroundPannable> ();
	}
	return s->pannable (i);
}

// Needs exactly two audio ports: a mono or a three-port output gives false, as does a null route
// or one without an output.
bool
stereo_out (std::shared_ptr<Route> r)
{
	return r && r->output () && r->output ()->n_ports ().n_audio () == 2;
}

Temporal::timepos_t
now_of (std::shared_ptr<AutomationControl> const& c)
{
	return Temporal::timepos_t (c->session ().transport_sample ());
}

// Ignores a null control. NoGroup keeps the change on this one control, so moving an object
// doesn't move those of other routes in the group.
void
set (std::shared_ptr<AutomationControl> const& c, double v)
{
	if (c) {
		c->set_value (v, ZELT::Controllable::NoGroup);
	}
}

} // namespace

/* ---------------------------------------------------------------- rules */

float
praxel_srnd_z (float mode, float x, float y)
{
	double z = 0;
	if (mode > 2.5f) {
		// Height climbs over the first quarter of the depth and then stays at the top: y 0.125
		// gives sin (pi/4), about 0.71, and y 0.25 or more gives 1.
		z = sin (M_PI / 2 * (double) clamp01 (4.f * y));
	} else if (mode > 1.5f) {
		// A dome that falls off to all sides. The factor and offset keep height 0 up to 0.05 and
		// bring it back to 0 from about 0.96. Squaring a moves the peak backwards: it lies where a
		// * a is 0.5, at y of about 0.69, with x near the middle.
		float const a = clamp01 (1.1f * (y - 0.05f));
		float const b = clamp01 (1.1f * (x - 0.05f));
		z = sin (M_PI * (double) (a * a)) * sin (M_PI * (double) b);
	} else if (mode > 0.5f) {
		// An arch along the depth, whatever x is: 0 at y 0, 1 at y 0.5, and back to 0 at y 1.
		z = sin (M_PI * (double) y);
	}
	return clamp01 ((float) z);
}

// Derives the right object's position from the left one's x and y. Mode 4 mirrors both axes, 3
// mirrors the depth and 2 the sides: in mode 2 a left object at 0.3, 0.2 puts the right one at
// 0.7, 0.2. The thresholds lie halfway between modes because the mode arrives as a float. Lower
// modes leave rx and ry as the caller filled them, apart from the clamp, so they must hold values
// on entry.
void
praxel_srnd_right (float mode, float x, float y, float& rx, float& ry)
{
	if (mode > 3.5f) {
		rx = 1.f - x;
		ry = 1.f - y;
	} else if (mode > 2.5f) {
		rx = x;
		ry = 1.f - y;
	} else if (mode > 1.5f) {
		rx = 1.f - x;
		ry = y;
	}
	rx = clamp01 (rx);
	ry = clamp01 (ry);
}

// Turns a position of 0 to 1 into pixels inside a widget of w by h. fx, fy is the spot on the
// floor, ex, ey the object as seen at its height, and sx, sy its shadow, one unit below the floor
// spot.
void
praxel_srnd_xzy (float x, float y, float z, float w, float h, float m,
                 float& fx, float& fy, float& ex, float& ey, float& sx, float& sy)
{
	fx = 24 * m + x * (w - 48 * m);
	fy = 24 * m + y * (h - 48 * m);
	// The margin shrinks from 24 units on the floor to 12 at full height, so a raised object moves
	// outwards from the centre as if nearer to the viewer. With w 100 and m 1, x 0 is drawn at 24
	// when z is 0 and at 12 when z is 1, while x 0.5 stays at 50.
	float const i = 12 * m * (2 - z);
	ex = i + x * (w - 2 * i);
	ey = i + y * (h - 2 * i);
	sx = fx;
	sy = fy + m;
}

/* ---------------------------------------------------------------- joystick */

PraxelJoystick::PraxelJoystick (VelmorCanvas::Item* parent)
	: PraxelWidget (parent)
	, _last_x (0), _last_y (0)
	, _x (0), _y (0), _z (0), _rx (0), _ry (0), _rz (0), _size (0)
	, _object_count (-1)
{
	Event.connect ([this] (GdkEvent* ev) { return joystick_event (ev); });
	_colors_connection = UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &PraxelJoystick::color_handler));
	redraw ();
}

PraxelJoystick::~PraxelJoystick ()
{
	// The signal belongs to the shared configuration and not to this item, so the handler has to
	// be cut before the joystick goes.
	_colors_connection.disconnect ();
}

// Pixels per drawing unit: the strip scale option, times the fat scale while fat. A scale of 1
// with a fat scale of 1.4 gives 1.4. Drawing and the drag speed both use it.
float
PraxelJoystick::stick_unit () const
{
	return (float) ((_fat ? (double) _fat_scale : 1.0) * (double) (float) UIConfiguration::instance ().get_praxel_strip_scale ());
}

std::shared_ptr<Route>
PraxelJoystick::route () const
{
	return std::dynamic_pointer_cast<Route> (_stripable);
}

bool
PraxelJoystick::two_outputs () const
{
	return stereo_out (route ());
}

// The stereo mode that governs a drag: 0 moves the left object, 1 the right one, and 2 or more the
// left one with the right derived from it. Without exactly two outputs it is 0 whatever the stored
// mode says, so a mono route drags its sole object.
float
PraxelJoystick::drag_mode () const
{
	std::shared_ptr<SurroundPannable> p = pannable_of (route (), 0);
	return (two_outputs () && p) ? (float) p->stereo_mode->get_value () : 0.f;
}

// Drops the old connection before taking the new control, so the joystick never listens to two
// controls through one slot. A null control just clears the member, which is how the right
// object's controls are emptied when the output is not stereo.
void
PraxelJoystick::bind (std::shared_ptr<AutomationControl>& member, ZELT::ScopedConnection& conn, std::shared_ptr<AutomationControl> c)
{
	conn.disconnect ();
	member = c;
	if (c) {
		c->Changed.connect (conn, _invalidation, [this] (bool, ZELT::Controllable::GroupControlDisposition) { update_display (); }, gui_loop ());
	}
}

void
PraxelJoystick::set_stick_route (std::shared_ptr<Route> r)
{
	for (ZELT::ScopedConnection* c : { &_x_connection, &_y_connection, &_z_connection, &_right_x_connection, &_right_y_connection,
	                                   &_right_z_connection, &_auto_height_connection, &_size_connection, &_layout_connection }) {
		c->disconnect ();
	}
	_stripable = r;
	std::shared_ptr<SurroundSend> send = r ? r->surround_send () : std::shared_ptr<SurroundSend> ();
	std::shared_ptr<SurroundPannable> p0 = pannable_of (r, 0);
	if (!send || !p0) {
		return;
	}
	bind (_x_control, _x_connection, p0->pan_pos_x);
	bind (_y_control, _y_connection, p0->pan_pos_y);
	bind (_z_control, _z_connection, p0->pan_pos_z);
	// Without stereo output p1 is null and the three right-hand binds below clear their controls.
	// Other methods test _right_x_control to learn whether there is a right object to handle.
	std::shared_ptr<SurroundPannable> p1 = stereo_out (r) ? pannable_of (r, 1) : std::shared_ptr<SurroundPannable> ();
	bind (_right_x_control, _right_x_connection, p1 ? p1->pan_pos_x : std::shared_ptr<AutomationControl> ());
	bind (_right_y_control, _right_y_connection, p1 ? p1->pan_pos_y : std::shared_ptr<AutomationControl> ());
	bind (_right_z_control, _right_z_connection, p1 ? p1->pan_pos_z : std::shared_ptr<AutomationControl> ());
	bind (_auto_height_control, _auto_height_connection, p0->auto_height);
	bind (_size_control, _size_connection, p0->pan_size);

	/* one connection, dropped above: its handler binds again, through here */
	send->ConfigurationChanged.connect (_layout_connection, _invalidation, [this] (ChanCount in, ChanCount) { output_port_count_changing (in); }, gui_loop ());
	_count_connection.disconnect ();
	r->session ().SurroundObjectCountChanged.connect (_count_connection, _invalidation, [this] (int n) { update_cnt (n); }, gui_loop ());
	update_display ();
}

// The new count is not used: set_stick_route asks the output again and binds or clears the right
// object accordingly.
void
PraxelJoystick::output_port_count_changing (ChanCount)
{
	if (std::shared_ptr<Route> r = route ()) {
		set_stick_route (r);
	}
}

// The count starts at -1, so the notice in render stays hidden until the session first reports
// one.
void
PraxelJoystick::update_cnt (int n)
{
	_object_count = n;
	redraw ();
}

void
PraxelJoystick::color_handler ()
{
	redraw ();
}

void
PraxelJoystick::clear_connections ()
{
	PraxelWidget::clear_connections ();
	for (ZELT::ScopedConnection* c : { &_x_connection, &_y_connection, &_z_connection, &_right_x_connection, &_right_y_connection,
	                                   &_right_z_connection, &_auto_height_connection, &_size_connection, &_count_connection,
	                                   &_layout_connection }) {
		c->disconnect ();
	}
}

// Redraws only if a followed value differs from the last one seen, so repeated signals with the
// same value cost no drawing. The cached numbers serve this comparison alone; render reads the
// controls itself.
void
PraxelJoystick::update_display ()
{
	bool changed = false;
	// Compares on the interface scale. A null control leaves its cache and the changed flag as
	// they are.
	auto follow = [&changed] (std::shared_ptr<AutomationControl> const& c, float& cache) {
		if (!c) {
			return;
		}
		float const v = (float) c->get_interface (true);
		if (v != cache) {
			cache = v;
			changed = true;
		}
	};
	if (_x_control) {
		follow (_x_control, _x);
		follow (_y_control, _y);
		follow (_z_control, _z);
		follow (_size_control, _size);
	}
	if (_right_x_control) {
		follow (_right_x_control, _rx);
		follow (_right_y_control, _ry);
		follow (_right_z_control, _rz);
	}
	if (changed) {
		redraw ();
	}
}

// Begins an automation touch on the controls the stereo mode lets a drag move: mode 0 the left
// object's, mode 1 the right one's, other modes both. Heights join in only while auto height is
// on, since the drag then computes them from the position.
void
PraxelJoystick::start_touch ()
{
	if (!_x_control || !route ()) {
		return;
	}
	Temporal::timepos_t const now = now_of (_x_control);
	std::shared_ptr<SurroundPannable> p0 = pannable_of (route (), 0);
	float const mode = p0 ? (float) p0->stereo_mode->get_value () : 0.f;
	bool const auto_z = _auto_height_control && _auto_height_control->get_value () > 0.5;
	if (mode != 1.f) {
		_x_control->start_touch (now);
		if (_y_control) _y_control->start_touch (now);
		if (auto_z && _z_control) _z_control->start_touch (now);
	}
	if (mode != 0.f && _right_x_control) {
		_right_x_control->start_touch (now);
		if (_right_y_control) _right_y_control->start_touch (now);
		if (auto_z && _right_z_control) _right_z_control->start_touch (now);
	}
}

void
PraxelJoystick::stop_touch ()
{
	if (!_x_control) {
		return;
	}
	Temporal::timepos_t const now = now_of (_x_control);
	// Goes by which controls are being touched and not by the mode, so touches end properly even
	// if the stereo mode or auto height changed during the drag. Controls without an automation
	// list are passed over.
	for (std::shared_ptr<AutomationControl> const* c : { &_x_control, &_y_control, &_z_control, &_right_x_control, &_right_y_control, &_right_z_control }) {
		if (*c && (*c)->alist () && (*c)->alist ()->touching ()) {
			(*c)->stop_touch (now);
		}
	}
}

bool
PraxelJoystick::joystick_event (GdkEvent* ev)
{
	std::shared_ptr<Route> r = route ();
	if (!r) {
		return false;
	}
	std::shared_ptr<SurroundPannable> p0 = pannable_of (r, 0);
	float const L = drag_mode ();
	// In mode 1 the pointer moves the right object. In the linked modes it moves the left one, and
	// the right follows further down.
	std::shared_ptr<SurroundPannable> dragged = L == 1.f ? pannable_of (r, 1) : p0;
	float const m = stick_unit ();

	switch (ev->type) {
	case GDK_BUTTON_PRESS:
		start_touch ();
		grab ();
		_last_x = ev->button.x;
		_last_y = ev->button.y;
		_hovering = true;
		_dragging = true;
		update_slate ();
		return true;

	case GDK_MOTION_NOTIFY: {
		if (!_dragging) {
			return true;
		}
		GdkEventMotion* mo = &ev->motion;
		// Dividing by the unit keeps the feel the same at any strip scale. At unit 1, ten pixels
		// move the object by 0.13, or by 0.013 with the fine modifier.
		float step = 0.013f / m;
		if (mo->state & Keyboard::GainFineScaleModifier) {
			step *= 0.1f;
		}
		int const dx = (int) (mo->x - _last_x);
		int const dy = (int) (mo->y - _last_y);
		_last_x = mo->x;
		_last_y = mo->y;
		if (dx == 0 && dy == 0) {
			return true;
		}
		if (!dragged) {
			return true;
		}
		float const x = clamp01 ((float) dragged->pan_pos_x->get_value () + step * dx);
		float const y = clamp01 ((float) dragged->pan_pos_y->get_value () + step * dy);
		set (dragged->pan_pos_x, x);
		set (dragged->pan_pos_y, y);
		// Auto height is a mode number as well as a switch: above 0.5 it picks the curve in
		// praxel_srnd_z. The position is read back from the controls, so the height fits what they
		// accepted, and this must come after both have been set.
		float const ah = p0 ? (float) p0->auto_height->get_value () : 0.f;
		if (ah > 0.5f) {
			set (dragged->pan_pos_z, praxel_srnd_z (ah, (float) dragged->pan_pos_x->get_value (), (float) dragged->pan_pos_y->get_value ()));
		}
		std::shared_ptr<SurroundPannable> p1 = pannable_of (r, 1);
		// Linked modes: the right object is placed from the left one's position as just stored,
		// and takes the same height. This has to follow the height step above, or the right object
		// would get the left one's previous height.
		if (L > 1.5f && p0 && p1) {
			float rx = (float) p1->pan_pos_x->get_value ();
			float ry = (float) p1->pan_pos_y->get_value ();
			praxel_srnd_right (L, (float) p0->pan_pos_x->get_value (), (float) p0->pan_pos_y->get_value (), rx, ry);
			set (p1->pan_pos_x, rx);
			set (p1->pan_pos_y, ry);
			set (p1->pan_pos_z, p0->pan_pos_z->get_value ());
		}
		update_slate ();
		return true;
	}

	// Resets the objects the stereo mode lets move to the front: with two outputs the left goes to
	// x 0 and the right to x 1, otherwise to the middle at 0.5. GDK sends a plain press first, so
	// a drag and its touch are already under way here and end with the release.
	case GDK_2BUTTON_PRESS: {
		float const mode = p0 ? (float) p0->stereo_mode->get_value () : 0.f;
		bool const auto_z = _auto_height_control && _auto_height_control->get_value () > 0.5;
		bool const two = two_outputs ();
		if (mode != 1.f && _x_control) {
			set (_x_control, two ? 0.0 : 0.5);
			set (_y_control, 0.0);
			if (auto_z) set (_z_control, 0.0);
		}
		if (mode != 0.f && _right_x_control) {
			set (_right_x_control, two ? 1.0 : 0.5);
			set (_right_y_control, 0.0);
			if (auto_z) set (_right_z_control, 0.0);
		}
		update_slate ();
		return true;
	}

	case GDK_BUTTON_RELEASE:
		// A release without a drag has no grab or touch to end. The redraw takes away the marks
		// that render shows while dragging.
		if (_dragging) {
			ungrab ();
			stop_touch ();
			_dragging = false;
			redraw ();
		}
		return true;

	case GDK_SCROLL: {
		GdkEventScroll* sc = &ev->scroll;
		if (sc->direction != GDK_SCROLL_UP && sc->direction != GDK_SCROLL_DOWN) {
			return true;
		}
		// The wheel moves the height, not the position: 0.08 a step, 0.008 with the fine modifier,
		// and 0.0008 with both. The extra fine modifier does nothing on its own.
		float step = 0.08f;
		if (sc->state & Keyboard::GainFineScaleModifier) {
			step = (sc->state & Keyboard::GainExtraFineScaleModifier) ? 0.0008f : 0.008f;
		}
		if (dragged && dragged->pan_pos_z) {
			std::shared_ptr<AutomationControl> z = dragged->pan_pos_z;
			// A wheel step has no release to end a touch, so a control in Touch is switched to
			// Write for the change to be recorded. Nothing here switches it back.
			if (z->automation_state () == Touch) {
				z->set_automation_state (Write);
			}
			float const v = clamp01 ((float) z->get_interface (false) + (sc->direction == GDK_SCROLL_UP ? step : -step));
			z->set_interface (v, false, ZELT::Controllable::NoGroup);
		}
		return true;
	}

	case GDK_ENTER_NOTIFY:
	case GDK_LEAVE_NOTIFY:
		set_hovering (ev->type == GDK_ENTER_NOTIFY, _x_control);
		return false;

	default:
		return false;
	}
}

// Paints a sunken well: a dark frame, a bevel 12 units wide shaded darker at the top and lighter
// at the bottom, then the flat floor.
void
PraxelJoystick::render_bg (Cairo::RefPtr<Cairo::Context> cr, bool, bool) const
{
	VelmorCanvas::Rect const wr = window_rect ();
	double const w = wr.width (), h = wr.height ();
	double const m = stick_unit ();
	Zedor2ezu::Color const bg = UIConfiguration::instance ().color ("praxel strip bg");
	cr->save ();
	cr->translate (wr.x0, wr.y0 - 0.5);
	cr->set_source_rgba (0, 0, 0, 0.7);
	cr->rectangle (0, 0, w - 0.5, h - 0.5);
	cr->fill ();
	Zedor2ezu::set_source_rgb_a (cr, bg, 0.8);
	cr->rectangle (2 * m, 2 * m, w - 4 * m, h - 4 * m);
	cr->fill ();
	auto poly = [&cr] (std::initializer_list<std::pair<double, double>> pts) {
		bool first = true;
		for (auto const& p : pts) {
			if (first) {
				cr->move_to (p.first, p.second);
				first = false;
			} else {
				cr->line_to (p.first, p.second);
			}
		}
		cr->close_path ();
	};
	// The last corner reaches down to 38 units so that the shade tapers off along the left bevel.
	// What it covers inside 14 units is painted over by the floor, which therefore has to be
	// filled last.
	poly ({ { 2 * m, 2 * m }, { w - 2 * m, 2 * m }, { w - 14 * m, 14 * m }, { 14 * m, 38 * m } });
	cr->set_source_rgba (0, 0, 0, 0.12);
	cr->fill ();
	poly ({ { 2 * m, 2 * m }, { w - 2 * m, 2 * m }, { w - 14 * m, 14 * m }, { 14 * m, 14 * m } });
	cr->set_source_rgba (0, 0, 0, 0.07);
	cr->fill ();
	poly ({ { 14 * m, h - 14 * m }, { w - 14 * m, h - 14 * m }, { w - 2 * m, h - 2 * m }, { 2 * m, h - 2 * m } });
	cr->set_source_rgba (1, 1, 1, 0.1);
	cr->fill ();
	Zedor2ezu::set_source_rgba (cr, bg);
	cr->rectangle (14 * m, 14 * m, w - 28 * m, h - 28 * m);
	cr->fill ();
	cr->restore ();
}

void
PraxelJoystick::render (VelmorCanvas::Rect const&, Cairo::RefPtr<Cairo::Context> cr) const
{
	std::shared_ptr<Route> r = route ();
	std::shared_ptr<SurroundSend> send = r ? r->surround_send () : std::shared_ptr<SurroundSend> ();
	std::shared_ptr<SurroundPannable> p0 = pannable_of (r, 0);
	if (!send || !p0) {
		return;
	}
	VelmorCanvas::Rect const wr = window_rect ();
	float const w = (float) wr.width (), h = (float) wr.height ();
	float const m = stick_unit ();
	UIConfiguration& ui (UIConfiguration::instance ());
	Zedor2ezu::Color const obj = ui.color ("praxel srnd object");
	bool const active = send->active ();
	std::shared_ptr<SurroundPannable> p1 = r->output ()->n_ports ().n_audio () >= 2 ? pannable_of (r, 1) : std::shared_ptr<SurroundPannable> ();
	float const size = (float) p0->pan_size->get_value ();

	struct Obj {
		float x, y, z, fx, fy, ex, ey, sx, sy;
	};
	auto place = [&] (std::shared_ptr<SurroundPannable> const& p) {
		Obj o;
		o.x = (float) p->pan_pos_x->get_value ();
		o.y = (float) p->pan_pos_y->get_value ();
		o.z = (float) p->pan_pos_z->get_value ();
		praxel_srnd_xzy (o.x, o.y, o.z, w, h, m, o.fx, o.fy, o.ex, o.ey, o.sx, o.sy);
		return o;
	};
	Obj const L = place (p0);
	Obj const R = p1 ? place (p1) : Obj ();

	cr->save ();
	cr->translate (wr.x0, wr.y0 - 0.5);
	// This inner save holds the clip for shadows and halos alone. A halo can be far larger than
	// the widget: with w 100, unit 1 and size 0.5 its radius is 56 pixels at height 0. The objects
	// are drawn after the restore, without the clip.
	cr->save ();
	cr->rectangle (0, 0, w, h);
	cr->clip ();
	if (active) {
		auto shadows = [&] (Obj const& o) {
			// The shadow softens as the object rises: at unit 1 the fade runs from radius 6 to 7
			// on the floor and from 1 to 18 at full height.
			Cairo::RefPtr<Cairo::RadialGradient> g = Cairo::RadialGradient::create (o.sx, o.sy, m + 5 * m * (1 - o.z), o.sx, o.sy, 7 * m + 11 * o.z);
			g->add_color_stop_rgba (0, 0, 0, 0, 0.7);
			g->add_color_stop_rgba (1, 0, 0, 0, 0);
			cr->set_source (g);
			cr->arc (o.sx, o.sy, 18 * m, 0, 2 * M_PI);
			cr->fill ();
			// A second, fainter shadow that grows with height and depth. Its strength is 0.4 * y *
			// y * z, so it is gone for an object on the floor or at the very front.
			double const hx = o.ex + 2 * m * o.z, hy = o.sy + 16 * m * o.y * o.y * o.z;
			Cairo::RefPtr<Cairo::RadialGradient> g2 = Cairo::RadialGradient::create (hx, hy, m + 8 * m * o.y * o.y * o.y, hx, hy, 12 * m);
			g2->add_color_stop_rgba (0, 0, 0, 0, 0.4 * o.y * o.y * o.z);
			g2->add_color_stop_rgba (1, 0, 0, 0, 0);
			cr->set_source (g2);
			cr->arc (hx, hy, 18 * m, 0, 2 * M_PI);
			cr->fill ();
		};
		shadows (L);
		if (p1) {
			shadows (R);
		}
		auto halo = [&] (Obj const& o) {
			cr->arc (o.ex, o.ey, w * size + 6 * m + 3 * m * o.z, 0, 2 * M_PI);
			Zedor2ezu::set_source_rgb_a (cr, obj, 0.3);
			cr->fill ();
		};
		if (p1) {
			halo (R);
		}
		halo (L);
	}
	cr->restore ();

	float const mode = (float) p0->stereo_mode->get_value ();
	bool const show_marks = active && ((ui.get_widget_prelight () && _hovering) || _dragging);
	bool const stereo = r->output ()->n_ports ().n_audio () >= 2;
	// Tells which objects get the white ring, matching drag_mode: the right one in mode 1, both
	// from mode 2 up, otherwise the left one. A sole object counts as left.
	auto moved_by_drag = [&] (bool right) {
		if (!stereo) {
			return !right;
		}
		if (mode == 1.f) {
			return right;
		}
		if (mode >= 2.f) {
			return true;
		}
		return !right;
	};
	Glib::RefPtr<Pango::Layout> layout;
	// The letters L and R are needed only to tell two objects apart, so a sole object gets its
	// ring but no letter.
	if (show_marks && p1 && canvas ()) {
		layout = Pango::Layout::create (canvas ()->get_pango_context ());
		layout->set_font_description (ScreenSizer::GetFontDesc (font_factor ()));
	}
	auto draw_object = [&] (Obj const& o, bool right) {
		double const rad = 6 * m + 3 * m * o.z;
		cr->save ();
		cr->translate (o.ex, o.ey);
		cr->arc (0, 0, rad, 0, 2 * M_PI);
		Zedor2ezu::set_source_rgb_a (cr, obj, active ? 1.0 : 0.2);
		cr->fill ();
		if (active) {
			Cairo::RefPtr<Cairo::RadialGradient> g = Cairo::RadialGradient::create (-m, -2 * m, 1, -m, -2 * m, 7 * m);
			g->add_color_stop_rgba (0, 1, 1, 1, 0.5 * o.z + 0.2);
			g->add_color_stop_rgba (1, 1, 1, 1, 0);
			cr->arc (0, 0, rad, 0, 2 * M_PI);
			cr->set_source (g);
			cr->fill ();
		}
		if (show_marks) {
			if (layout) {
				layout->set_text (right ? "R" : "L");
				int tw, th;
				layout->get_pixel_size (tw, th);
				cr->move_to (-tw / 2.0, -th / 2.0);
				cr->set_source_rgba (0, 0, 0, 0.6);
				layout->show_in_cairo_context (cr);
			}
			if (moved_by_drag (right)) {
				cr->arc (0, 0, rad, 0, 2 * M_PI);
				cr->set_line_width (2 * m);
				cr->set_source_rgba (1, 1, 1, 0.3);
				cr->stroke ();
			}
		}
		cr->restore ();
	};
	// The higher object is drawn last so that it covers the lower one; at equal height the left
	// one ends up on top. R holds zeros when there is no right object, hence the test of p1 first.
	if (p1 && R.z <= L.z) {
		draw_object (R, true);
		draw_object (L, false);
	} else {
		draw_object (L, false);
		if (p1) {
			draw_object (R, true);
		}
	}

	// The notice appears from the first object beyond the 118 named in its text, so it begins with
	// "119 of 118". It lies over the objects and shows even if the send is inactive.
	if (_object_count >= 119 && canvas ()) {
		cr->save ();
		cr->translate (w / 2, h / 2);
		Zedor2ezu::rounded_rectangle (cr, -36 * m, -14 * m, 72 * m, 28 * m, 3 * m);
		Zedor2ezu::set_source_rgba (cr, ui.color ("praxel strip bg"));
		cr->fill_preserve ();
		cr->set_source_rgba (1, 0, 0, 1);
		cr->set_line_width (m);
		cr->stroke ();
		Glib::RefPtr<Pango::Layout> t = Pango::Layout::create (canvas ()->get_pango_context ());
		t->set_font_description (ScreenSizer::GetFontDesc (font_factor ()));
		cr->set_source_rgba (1, 1, 1, 0.8);
		int tw, th;
		t->set_text (ZELT::string_compose (_("%1 of 118"), _object_count));
		t->get_pixel_size (tw, th);
		cr->move_to (-tw / 2.0, -6 * m - th / 2.0);
		t->show_in_cairo_context (cr);
		t->set_text (_("objects in use"));
		t->get_pixel_size (tw, th);
		cr->move_to (-tw / 2.0, 6 * m - th / 2.0);
		t->show_in_cairo_context (cr);
		cr->restore ();
	}
	cr->restore ();
}

/* ---------------------------------------------------------------- knobs */

namespace {

/* the knobs' shared gestures: the partner control of pannable 1 follows C */
bool
srnd_knob_event (PraxelKnob& k, GdkEvent* ev, bool rotary, std::shared_ptr<ZELT::Controllable> c,
                 std::shared_ptr<ZELT::Controllable> partner, float& last_y, VelmorWidgets::BindingProxy& proxy,
                 std::function<void (std::shared_ptr<ZELT::Controllable>)> touch,
                 std::function<void (std::shared_ptr<ZELT::Controllable>)> untouch,
                 std::function<void (bool)> set_drag, std::function<bool ()> dragging, std::function<void (bool)> set_hover)
{
	// Held shift keeps drags and wheel steps on this control alone; otherwise they apply to its
	// group too. It is looked up for each event, so pressing it in mid-drag takes effect at once.
	bool const shift = Keyboard::key_is_down (0xffe2) || Keyboard::key_is_down (0xffe1);
	ZELT::Controllable::GroupControlDisposition const gcd = shift ? ZELT::Controllable::NoGroup : ZELT::Controllable::UseGroup;
	switch (ev->type) {
	case GDK_BUTTON_PRESS: {
		GdkEventButton* b = &ev->button;
		// The binding proxy gets the press first. If it takes it, no touch, grab or drag begins,
		// and the release that follows is ignored because dragging is still false.
		if (proxy.button_press_handler (b)) {
			return true;
		}
		std::shared_ptr<ZELT::Controllable> t = (k.concentric_control () && b->button == 1 && (b->state & Keyboard::TertiaryModifier)) ? k.concentric_control () : c;
		touch (t);
		if (partner) {
			touch (partner);
		}
		k.grab ();
		last_y = b->y;
		set_hover (true);
		set_drag (true);
		k.update_slate (t);
		return true;
	}
	case GDK_MOTION_NOTIFY: {
		if (!dragging ()) {
			return true;
		}
		GdkEventMotion* mo = &ev->motion;
		// Upward movement raises the value: 40 pixels make 0.1, or 0.01 with the fine modifier.
		float const step = (mo->state & Keyboard::GainFineScaleModifier) ? 0.00025f : 0.0025f;
		int const d = (int) (last_y - mo->y);
		last_y = mo->y;
		if (d == 0 || !c) {
			return true;
		}
		float const v = clamp01 ((float) c->get_interface (rotary) + step * d);
		c->set_interface (v, rotary, gcd);
		// The partner gets the same value and not the same step, so any difference between the two
		// objects is gone after the first movement.
		if (partner) {
			partner->set_interface (v, rotary, gcd);
		}
		k.update_slate (c);
		return true;
	}
	case GDK_BUTTON_RELEASE:
		if (dragging ()) {
			k.ungrab ();
			untouch (c);
			if (partner) {
				untouch (partner);
			}
			set_drag (false);
			k.redraw ();
		}
		return true;
	case GDK_2BUTTON_PRESS:
		if (!c) {
			return false;
		}
		// Both controls go to the normal value of the first, without the group, whether or not
		// shift is held.
		c->set_value (c->normal (), ZELT::Controllable::NoGroup);
		if (partner) {
			partner->set_value (c->normal (), ZELT::Controllable::NoGroup);
		}
		k.update_slate (std::shared_ptr<ZELT::Controllable> ());
		return true;
	case GDK_SCROLL: {
		GdkEventScroll* sc = &ev->scroll;
		if (sc->direction != GDK_SCROLL_UP && sc->direction != GDK_SCROLL_DOWN) {
			return true;
		}
		float step = 0.02f;
		if (sc->state & Keyboard::GainFineScaleModifier) {
			step = (sc->state & Keyboard::GainExtraFineScaleModifier) ? 0.0002f : 0.002f;
		}
		std::shared_ptr<AutomationControl> ac = std::dynamic_pointer_cast<AutomationControl> (c);
		if (!ac) {
			return true;
		}
		// As with the joystick's wheel, a control in Touch goes over to Write. This comes before
		// the touch below, which lasts for this one step only.
		if (ac->automation_state () == Touch) {
			ac->set_automation_state (Write);
		}
		touch (c);
		if (partner) {
			touch (partner);
		}
		float const v = clamp01 ((float) c->get_interface (rotary) + (sc->direction == GDK_SCROLL_UP ? step : -step));
		c->set_interface (v, rotary, gcd);
		if (partner) {
			partner->set_interface (v, rotary, gcd);
		}
		k.update_slate (c);
		untouch (c);
		if (partner) {
			untouch (partner);
		}
		return true;
	}
	case GDK_ENTER_NOTIFY:
		if (c) {
			// Announces the control under the pointer as the one with GUI focus; leaving announces
			// an empty one. False lets the event travel on.
			ZELT::Controllable::GUIFocusChanged (std::weak_ptr<ZELT::Controllable> (c));
		}
		set_hover (true);
		k.redraw ();
		return false;
	case GDK_LEAVE_NOTIFY:
		if (c) {
			ZELT::Controllable::GUIFocusChanged (std::weak_ptr<ZELT::Controllable> ());
		}
		set_hover (false);
		k.redraw ();
		return false;
	default:
		return false;
	}
}

// The same control on the right object: its size if `size` is true, else its height. Null unless
// the output is stereo, and the knob then acts on its own control alone.
std::shared_ptr<ZELT::Controllable>
partner_of (std::shared_ptr<Stripable> s, bool size)
{
	std::shared_ptr<Route> r = std::dynamic_pointer_cast<Route> (s);
	if (!stereo_out (r)) {
		return std::shared_ptr<ZELT::Controllable> ();
	}
	std::shared_ptr<SurroundPannable> p1 = pannable_of (r, 1);
	if (!p1) {
		return std::shared_ptr<ZELT::Controllable> ();
	}
	return size ? p1->pan_size : p1->pan_pos_z;
}

} // namespace

// Works only inside a member function with the event named `ev`. The lambdas and references let
// the free function change the knob's own drag and hover state. The partner is looked up for every
// event, so a change of the output layout needs no new binding.
#define SRND_KNOB_EVENT(size)                                                                                       \
	srnd_knob_event (*this, ev, _rotary, _controllable, partner_of (_stripable, size), _last_y, _binding_proxy,     \
	                 [this] (std::shared_ptr<ZELT::Controllable> c) { start_touch (c); },                           \
	                 [this] (std::shared_ptr<ZELT::Controllable> c) { stop_touch (c); },                            \
	                 [this] (bool yn) { _dragging = yn; }, [this] () { return _dragging; },                         \
	                 [this] (bool yn) { _hovering = yn; })

PraxelSrndSizeKnob::PraxelSrndSizeKnob (VelmorCanvas::Item* parent)
	: PraxelKnob (parent, false)
{
	// The flag picks the interface scale on which srnd_knob_event reads and writes the size; the
	// elevation knob clears it and uses the other scale.
	_rotary = true;
}

bool
PraxelSrndSizeKnob::knob_event (GdkEvent* ev)
{
	return SRND_KNOB_EVENT (true);
}

PraxelSrndElevationKnob::PraxelSrndElevationKnob (VelmorCanvas::Item* parent)
	: PraxelThresh (parent, true)
{
	_rotary = false;
}

bool
PraxelSrndElevationKnob::knob_event (GdkEvent* ev)
{
	return SRND_KNOB_EVENT (false);
}

#undef SRND_KNOB_EVENT

/* ---------------------------------------------------------------- toggles */

PraxelSrndEnableToggle::PraxelSrndEnableToggle (VelmorCanvas::Item* parent)
	: PraxelToggle (parent)
{
	signal_release.connect (sigc::mem_fun (*this, &PraxelSrndEnableToggle::srnd_press));
}

PraxelSrndEnableToggle::~PraxelSrndEnableToggle ()
{
	_stripable.reset ();
	surround_send.reset ();
	send_connection.disconnect ();
}

// Binds nothing. This toggle shows whether a send is active and not the value of a controllable,
// so it is bound through set_send.
void
PraxelSrndEnableToggle::set_controllable (std::shared_ptr<Stripable>, std::shared_ptr<ZELT::Controllable>)
{
	printf ("DO NOT USE\n");
}

void
PraxelSrndEnableToggle::set_send (std::shared_ptr<Route> r, std::shared_ptr<SurroundSend> send)
{
	_stripable = r;
	surround_send = send;
	send_connection.disconnect ();
	if (send) {
		// A weak pointer, because the handler is stored in the send's own signal: a shared one
		// there would keep the send alive through itself.
		std::weak_ptr<Processor> wp (send);
		send->ActiveChanged.connect (send_connection, _invalidation, [this, wp] () { send_active_changed (wp); }, gui_loop ());
	}
}

void
PraxelSrndEnableToggle::send_active_changed (std::weak_ptr<Processor>)
{
	redraw ();
}

// Gives 2 for an active send and 0 for an inactive or absent one, with no state between.
int
PraxelSrndEnableToggle::active_state () const
{
	return (surround_send && surround_send->active ()) ? 2 : 0;
}

// True when a route with bus number 0 has at least one of its eight bus sends on, so that its
// signal would reach the mix twice once the surround send is active too. A route with another bus
// number is never counted.
bool
PraxelSrndEnableToggle::double_bussed (std::shared_ptr<Route> r)
{
	if (!r || r->praxel_bus_number () != 0) {
		return false;
	}
	for (uint32_t i = 0; i < 8; ++i) {
		std::shared_ptr<AutomationControl> c = r->send_enable_control (i);
		if (c && c->get_value () > 0) {
			return true;
		}
	}
	return false;
}

// Switches the surround send on release. Example: send 3 is on and the surround send off. A plain
// click asks; Yes sets all eight sends to 0 and activates the surround send, No changes nothing.
// The primary modifier gives the same result as Yes without asking. Switching off never asks and
// leaves the bus sends alone.
bool
PraxelSrndEnableToggle::srnd_press (GdkEventButton* ev)
{
	std::shared_ptr<Route> r = std::dynamic_pointer_cast<Route> (_stripable);
	if (!r || !surround_send) {
		return true;
	}
	bool const doubled = double_bussed (r);
	bool const primary = Keyboard::modifier_state_contains (ev->state, Keyboard::PrimaryModifier);
	bool const on = surround_send->active ();
	bool confirmed = primary;
	if (!primary && doubled) {
		if (on) {
			confirmed = false;
		} else {
			VelmorCanvas::GtkCanvas* gc = dynamic_cast<VelmorCanvas::GtkCanvas*> (canvas ());
			Gtk::Window* top = gc ? dynamic_cast<Gtk::Window*> (gc->get_toplevel ()) : nullptr;
			VelmorMessageDialog q (top,
			                       _("You cannot assign a track's Immersive IN if the track\nis assigned to a praxel subgroup 1-8\n\n"
			                         "NOTE: You can use the exclusive-assign modifier\nto de-assign the subgroup(s) and skip this dialog.\n\n"
			                         "Do you want to de-assign from Praxel sends?"),
			                       false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_YES_NO, true);
			q.set_title (_("Double-bussing detected"));
			q.set_default_response (Gtk::RESPONSE_NO);
			q.present ();
			confirmed = q.run () == Gtk::RESPONSE_YES;
		}
	}
	// Exactly these two modifiers apply the opposite of this route's state to the whole session,
	// with a flag telling whether this route has a bus number above 0. Since primary is among
	// them, the question above has been skipped.
	if (Keyboard::modifier_state_equals (ev->state, Keyboard::PrimaryModifier | Keyboard::TertiaryModifier)) {
		r->session ().set_all_srnd_bussing (r->praxel_bus_number () > 0, !on);
		return true;
	}
	if (on) {
		surround_send->deactivate ();
		return true;
	}
	if (confirmed || !doubled) {
		// The bus sends are cleared before the surround send starts, so the two never run together
		// in between. Routes with a bus number keep their sends.
		if (r->praxel_bus_number () == 0) {
			for (uint32_t i = 0; i < 8; ++i) {
				if (std::shared_ptr<AutomationControl> c = r->send_enable_control (i)) {
					c->set_value (0, ZELT::Controllable::NoGroup);
				}
			}
		}
		surround_send->activate ();
	}
	return true;
}

void
PraxelSrndSnapToggle::toggle_state ()
{
	if (_controllable) {
		double const v = _controllable->get_value ();
		_controllable->set_value (v == active_value ? 0 : active_value, ZELT::Controllable::NoGroup);
	}
	std::shared_ptr<Route> r = std::dynamic_pointer_cast<Route> (_stripable);
	if (stereo_out (r)) {
		if (std::shared_ptr<SurroundPannable> p1 = pannable_of (r, 1)) {
			// Reads the state after the toggle above, so the right object takes the new snap
			// setting and not the old one. It is set outright instead of flipped, which brings two
			// differing objects back in step.
			p1->pan_snap->set_value (active_state () > 0 ? 1 : 0, ZELT::Controllable::NoGroup);
		}
	}
}

void
PraxelSrndModeSelector::set_mode (int mode)
{
	std::shared_ptr<Route> r = std::dynamic_pointer_cast<Route> (_stripable);
	std::shared_ptr<SurroundSend> send = r ? r->surround_send () : std::shared_ptr<SurroundSend> ();
	if (!send) {
		return;
	}
	// Writes the mode to every pannable the send has, whatever the output layout, so left and
	// right are rendered alike.
	for (uint32_t i = 0; i < send->n_pannables (); ++i) {
		if (std::shared_ptr<SurroundPannable> p = send->pannable (i)) {
			p->binaural_render_mode->set_value ((double) (float) mode, ZELT::Controllable::NoGroup);
		}
	}
}
