/*
 * Draws and edits a stereo pan as two channel boxes: their midpoint is the position control, their
 * distance the width control. A press in the top 20 pixels grabs the position, one lower down can
 * grab an edge, and the grab flags carry that choice from `on_button_press_event` to
 * `on_motion_notify_event` and `gesture_ended`. Position runs from 0 at the left to 1 at the
 * right, and a negative width swaps the channels. Input writes to the controls, and drawing,
 * tooltip and hit tests read them back.
 */
#include "panners/stereo_panner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <gdk/gdkkeysyms.h>
#include <pangomm/layout.h>

#include "zelt/i18n.h"

#include "velmor/control/automation_control.h"
#include "velmor/mixer/pannable.h"
#include "velmor/mixer/panner.h"
#include "velmor/mixer/panner_shell.h"

#include "zedor2ezu/colors.h"
#include "zedor2ezu/keyboard.h"
#include "zedor2ezu/utils.h"

#include "event_loop/gui_loop.h"
#include "text/i18n.h"
#include "config/ui_config.h"
#include "utils/utils.h"
#include "panners/stereo_panner_editor.h"

using namespace VELMOR;
using Zedor2ezu::Keyboard;

// Indexed by the state of the image: 0 for a positive width, 1 for zero (mono), 2 for negative
// (inverted). `set_colors` fills them in this order and `on_expose_event` picks by the same index.
StereoPanner::PannerColors StereoPanner::colors[3];
uint32_t StereoPanner::colors_send_bg;
uint32_t StereoPanner::colors_send_pan;

StereoPanner::StereoPanner (std::shared_ptr<PannerShell> shell)
	: PannerInterface (shell)
	, _grab_position (false)
	, _grab_left (false)
	, _grab_right (false)
{
	/* the theme's colours once, for every widget of the kind */
	static bool const colors_loaded = (set_colors (), true);
	(void) colors_loaded;
	follow_pannable ();
}

StereoPanner::~StereoPanner ()
{
	stop_following ();
}

void
StereoPanner::take_controls ()
{
	// The position comes first through the shared helper; the width is the control this widget
	// adds, bound for button handling and watched in the same way.
	take_position_control ();
	_width_control = _panner->pannable ()->pan_width_control;
	_width_binding.set_controllable (_width_control);
	watch (_width_control);
}

void
StereoPanner::set_colors ()
{
	UIConfiguration& ui = UIConfiguration::instance ();
	char const* const states[3] = { "", " mono", " inverted" };
	for (int i = 0; i < 3; ++i) {
		std::string const s = states[i];
		colors[i].outline = ui.color ("stereo panner" + s + " outline");
		colors[i].fill = ui.color ("stereo panner" + s + " fill");
		colors[i].text = ui.color ("stereo panner" + s + " text");
		colors[i].background = ui.color ("stereo panner" + s + " bg");
		colors[i].rule = ui.color ("stereo panner rule");
	}
	colors_send_bg = ui.color ("send bg");
	colors_send_pan = ui.color ("send pan");
}

std::string
StereoPanner::tooltip_text () const
{
	double const p = _position_control->get_value ();
	double const w = _width_control->get_value ();
	char buf[64];
	// Position 0.25 with width 0.5 reads L:75 R:25 Width:50%. The width is floored, not rounded,
	// so -0.255 shows as -26%.
	snprintf (buf, sizeof (buf), _("L:%3d R:%3d Width:%d%%"), (int) rint (100.0 - 100.0 * p), (int) rint (100.0 * p), (int) floor (100.0 * w));
	return buf;
}

PannerEditor*
StereoPanner::editor ()
{
	return new StereoPannerEditor (this);
}

void
StereoPanner::reload_colors ()
{
	set_colors ();
}

bool
StereoPanner::on_expose_event (GdkEventExpose*)
{
	auto const [cr, layout, width, height, scale] = begin_drawing ();
	double const pos = _position_control->get_value ();
	double const w = _width_control->get_value ();

	// Mono needs a width of exactly 0. The detent in `on_motion_notify_event` and the 0 key store
	// that exact value.
	int const state = w == 0 ? 1 : (w < 0 ? 2 : 0);
	uint32_t outline = colors[state].outline;
	uint32_t fill = colors[state].fill;
	uint32_t text = colors[state].text;
	uint32_t rule = colors[state].rule;
	uint32_t background = _send_mode ? colors_send_bg : colors[state].background;
	if (bypassed ()) {
		fill = 0x404040ff;
		background = 0x20202040;
		rule = text = outline = 0x606060ff;
	} else if (!_sensitive) {
		fill = 0xa0a0a0ff;
	}
	uint32_t const arrow_fill = (_sensitive && _send_mode && !linked ()) ? colors_send_pan : fill;

	Zedor2ezu::set_source_rgba (cr, background);
	cr->rectangle (0, 0, width, height);
	// The background path is kept and becomes the clip, so nothing drawn later leaves the widget's
	// rectangle.
	cr->fill_preserve ();
	cr->clip ();

	// At height 35, `top` is 10 and `box` 15. A box's centre can move over the width less one box,
	// so at width 100 `usable` is 85.
	int const top = (int) rint (height * 2.0 / 7.0);
	int const box = height - 2 * top;
	int usable = width - box;
	// An odd `usable` makes `usable - 1` even, so the half span at full width is a whole number of
	// pixels: (85 - 1) / 2 = 42.
	if (usable % 2 == 0) {
		cr->translate (1, 0);
		usable -= 1;
	}

	/* the centre */
	cr->set_line_width (1);
	Zedor2ezu::set_source_rgba (cr, rule);
	cr->move_to ((usable + box) / 2.0, 0);
	cr->rel_line_to (0, height);
	cr->stroke ();

	/* the bracket whose span is the width */
	cr->set_line_width (2);
	Zedor2ezu::set_source_rgba (cr, outline);
	// Setting the lowest bit makes the arrow's size odd, so it has a middle pixel: `top` 10 gives
	// 8, then 9.
	int const arrow = (int) rint (top * 0.8) | 1;
	// With `usable` 85, `box` 15, position 0.5 and width 1, `pos_x` is 50 and `half` 42, so the
	// box centres lie at 8 and 92.
	int const pos_x = (int) rint (pos * usable + box / 2.0);
	int const half = (int) rint (fabs (w) * (usable - 1) / 2.0);
	int const left = pos_x - half;
	int const right = pos_x + half;
	double const bracket_y = (top - arrow) + arrow / 2;
	double const bracket_bottom = bracket_y + top + 1;
	cr->move_to (left, bracket_bottom);
	cr->line_to (left, bracket_y);
	cr->line_to (right, bracket_y);
	cr->line_to (right, bracket_bottom);
	cr->stroke ();

	cr->set_line_width (1);
	double const radius = 5 * scale;
	/* C++17 captures no structured binding by default: the context and the layout by name */
	auto channel = [&, &cr = cr, &layout = layout] (int centre, char const* label) {
		Zedor2ezu::rounded_rectangle (cr, centre - box / 2.0, top + box / 2.0, box, box, radius);
		Zedor2ezu::set_source_rgba (cr, fill);
		cr->fill_preserve ();
		Zedor2ezu::set_source_rgba (cr, outline);
		cr->stroke ();
		draw_label (cr, layout, label, centre, top, box, text);
	};
	// At zero width both centres coincide, so only one box is drawn, marked M. With a negative
	// width the left box carries R and the right one L.
	if (w != 0) {
		channel (left, w > 0 ? "Panner|L" : "Panner|R");
	}
	channel (right, w == 0 ? "Panner|M" : (w > 0 ? "Panner|R" : "Panner|L"));

	/* the position: an arrow pointing down */
	draw_position_arrow (cr, pos_x, top, arrow, 4, outline, arrow_fill);
	return true;
}

bool
StereoPanner::on_button_press_event (GdkEventButton* ev)
{
	if (PannerInterface::on_button_press_event (ev)) {
		return true;
	}
	if (bypassed ()) {
		return true;
	}
	_last_x = (int) ev->x;
	_grab_position = _grab_left = _grab_right = false;
	end_drag ();

	// The bindings see the press before any drag begins, and the same 20 pixel limit decides which
	// control they act on.
	if ((ev->y < 20 ? _position_binding : _width_binding).button_press_handler (ev)) {
		return true;
	}
	if (ev->button != 1) {
		return false;
	}

	double const p = _position_control->get_value ();
	double const w = _width_control->get_value ();

	if (ev->type == GDK_BUTTON_PRESS) {
		if (Keyboard::modifier_state_contains (ev->state, Keyboard::TertiaryModifier)) {
			/* the release resets the panner */
			return true;
		}
		if (ev->y < 20) {
			_grab_position = true;
			StartPositionGesture ();
		} else {
			/* which channel's edge was pressed */
			int const top = (int) rint (get_height () * 2.0 / 7.0);
			// The geometry of `on_expose_event` without its odd-width step. At 100 by 35 with
			// position 0.5 and width 1, the box centres come out at 7 and 92, and a press within 7
			// pixels of one grabs it.
			int const box = get_height () - 2 * top;
			int const usable = get_width () - box;
			double const centre = box / 2 + p * usable;
			double const half = fabs (w) * usable / 2.0;
			int const left = (int) rint (centre - half);
			int const right = (int) rint (centre + half);
			int const hb = box / 2;
			// The flags name channels, not screen sides, so they swap when the width is negative.
			// The left box is tested first and wins where the two overlap; a press between them
			// sets neither flag, and motion then changes nothing.
			if (ev->x >= left - hb && ev->x < left + hb) {
				(w < 0 ? _grab_right : _grab_left) = true;
			} else if (ev->x >= right - hb && ev->x < right + hb) {
				(w < 0 ? _grab_left : _grab_right) = true;
			}
			StartWidthGesture ();
		}
		start_drag ();
		return true;
	}

	if (ev->type == GDK_2BUTTON_PRESS) {
		if (Keyboard::modifier_state_contains (ev->state, Keyboard::TertiaryModifier)) {
			return true;
		}
		int const area = third_of (ev->x);
		if (ev->y < 20) {
			if (Keyboard::modifier_state_contains (ev->state, Keyboard::SecondaryModifier)) {
				/* both channels on one side */
				if (area != 1) {
					// The width goes to 0 before the position moves to 0 or 1, since an image with
					// any width would not fit at the very edge.
					_width_control->set_value (0, ZELT::Controllable::NoGroup);
				}
				_position_control->set_value (area * 0.5, ZELT::Controllable::NoGroup);
			} else {
				/* the nearer channel hard on its side, for the current width */
				double const v[3] = { fabs (w) / 2.0, 0.5, 1.0 - fabs (w) / 2.0 };
				// With width 0.6 the outer thirds give positions 0.3 and 0.7, where one channel
				// just reaches its side.
				_position_control->set_value (v[area], ZELT::Controllable::NoGroup);
			}
		} else {
			/* the widest image the position allows, straight or swapped */
			double const m = 2.0 * std::min (p, 1.0 - p);
			// At position 0.3 the nearer side is 0.3 away, so the width can be at most 0.6: the
			// left third sets 0.6, the middle 0, the right third -0.6.
			double const v[3] = { m, 0.0, -m };
			_width_control->set_value (v[area], ZELT::Controllable::NoGroup);
		}
		end_drag ();
		return true;
	}
	return true;
}

void
StereoPanner::gesture_ended (bool reset)
{
	// Read before the flags are cleared, because it decides which stop signal is sent. A press
	// that hit neither box counts as a width gesture.
	bool const had_position = _grab_position;
	_grab_position = _grab_left = _grab_right = false;
	if (reset) {
		return;
	}
	if (had_position) {
		StopPositionGesture ();
	} else {
		StopWidthGesture ();
	}
}

bool
StereoPanner::on_motion_notify_event (GdkEventMotion* ev)
{
	if (!drag_continues ()) {
		return false;
	}
	int const top = (int) rint (get_height () * 2.0 / 7.0);
	int const box = get_height () - 2 * top;
	int const usable = get_width () - box;
	double const raw = (ev->x - _last_x) / (double) usable;
	double const p = _position_control->get_value ();
	double const cw = _width_control->get_value ();
	// Turned so that a positive `d` widens an unswapped image whichever box is held: pulling the
	// left one to the left gives a negative `raw` but a positive `d`.
	double const d = _grab_left ? -raw : raw;

	if (_grab_left || _grab_right) {
		if (Keyboard::modifier_state_contains (ev->state, Keyboard::SecondaryModifier)) {
			/* the other edge stays where it is: the centre follows the pointer
			 * and the width grows (or shrinks) by twice the travel */
			_panner->freeze ();
			// Both changes lie between `freeze` and `thaw` because only together do they hold the
			// far edge. With position 0.5 and width 0.4 the edges are at 0.3 and 0.7; dragging the
			// left one by -0.1 gives 0.4 and 0.6, so the edges are at 0.1 and 0.7.
			_position_control->set_value (_grab_left ? p - d : p + d, ZELT::Controllable::NoGroup);
			_width_control->set_value (cw + 2 * d, ZELT::Controllable::NoGroup);
			_panner->thaw ();
		} else {
			/* the width holds at zero for a short travel */
			if (fabs (cw) < 0.02 && !_in_detent) {
				_in_detent = true;
				_width_control->set_value (0, ZELT::Controllable::NoGroup);
			}
			if (_in_detent) {
				_detent_travel += d;
				// Travel adds up with its sign, so moving back and forth cancels out. From zero
				// the width leaves at 0.025 or more, outside the 0.02 zone that would catch it
				// again.
				if (fabs (_detent_travel) >= 0.025) {
					_width_control->set_value (cw + _detent_travel, ZELT::Controllable::NoGroup);
					_in_detent = false;
					_detent_travel = 0;
				}
			} else {
				// The position stays put and both edges move, so the width changes by twice the
				// travel to keep the held edge under the pointer.
				_width_control->set_value (cw + 2 * d, ZELT::Controllable::NoGroup);
			}
		}
	} else if (_grab_position) {
		_position_control->set_value (p + raw, ZELT::Controllable::NoGroup);
	}
	_last_x = (int) ev->x;
	return true;
}

void
StereoPanner::scroll_sideways (bool left, double step)
{
	double const w = _width_control->get_value ();
	_width_control->set_value (left ? w + step : w - step, ZELT::Controllable::NoGroup);
}

bool
StereoPanner::key_pressed (GdkEventKey* ev, double step)
{
	bool const exactly_secondary = Keyboard::modifier_state_equals (ev->state, Keyboard::SecondaryModifier);
	double const w = _width_control->get_value ();
	switch (ev->keyval) {
	case GDK_KEY_Up:
		// The exact modifier jumps to full width, or to fully swapped with Down; any other
		// combination moves by one step.
		_width_control->set_value (exactly_secondary ? 1.0 : w + step, ZELT::Controllable::NoGroup);
		return true;
	case GDK_KEY_Down:
		_width_control->set_value (exactly_secondary ? -1.0 : w - step, ZELT::Controllable::NoGroup);
		return true;
	case GDK_KEY_0:
	case GDK_KEY_KP_0:
		_width_control->set_value (0, ZELT::Controllable::NoGroup);
		return true;
	default:
		return false;
	}
}
