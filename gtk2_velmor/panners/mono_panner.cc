/*
 * Draws a one-position panner and turns mouse and key input into values of its position control,
 * where 0 is full left and 1 full right. Nothing here keeps a copy of the position: drawing,
 * tooltip and each input step read the control again. A press starts a drag and a position
 * gesture, motion moves the control by the distance since the last event, and gesture_ended closes
 * the gesture. Changes are written with NoGroup.
 */
#include "panners/mono_panner.h"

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
#include "panners/mono_panner_editor.h"

using namespace VELMOR;
using Zedor2ezu::Keyboard;

MonoPanner::PannerColors MonoPanner::colors;

MonoPanner::MonoPanner (std::shared_ptr<PannerShell> shell)
	: PannerInterface (shell)
{
	/* the theme's colours once, for every widget of the kind */
	static bool const colors_loaded = (set_colors (), true);
	(void) colors_loaded;
	follow_pannable ();
}

MonoPanner::~MonoPanner ()
{
	stop_following ();
}

void
MonoPanner::take_controls ()
{
	take_position_control ();
}

// Fills the one static colour set that all mono panners draw from, so a reload through any of them
// changes it for the others too.
void
MonoPanner::set_colors ()
{
	UIConfiguration& ui = UIConfiguration::instance ();
	colors.outline = ui.color ("mono panner outline");
	colors.fill = ui.color_mod ("mono panner fill", "panner fill");
	colors.text = ui.color ("mono panner text");
	colors.background = ui.color ("mono panner bg");
	colors.position_outline = ui.color ("mono panner position outline");
	colors.position_fill = ui.color_mod ("mono panner position fill", "mono panner position fill");
	colors.send_background = ui.color ("send bg");
	colors.send_position_fill = ui.color ("send pan");
}

std::string
MonoPanner::tooltip_text () const
{
	double const p = _position_control->get_value ();
	char buf[64];
	// The two shares add up to 100: a position of 0.25 reads 75 left and 25 right.
	snprintf (buf, sizeof (buf), _("L:%3d R:%3d"), (int) rint (100.0 - 100.0 * p), (int) rint (100.0 * p));
	return buf;
}

PannerEditor*
MonoPanner::editor ()
{
	return new MonoPannerEditor (this);
}

void
MonoPanner::reload_colors ()
{
	set_colors ();
}

bool
MonoPanner::on_expose_event (GdkEventExpose*)
{
	auto const [cr, layout, width, height, scale] = begin_drawing ();
	double const pos = _position_control->get_value ();

	uint32_t outline = colors.outline;
	uint32_t fill = colors.fill;
	uint32_t text = colors.text;
	uint32_t position_outline = colors.position_outline;
	uint32_t background = _send_mode ? colors.send_background : colors.background;
	uint32_t position_fill = (_send_mode && !linked ()) ? colors.send_position_fill : colors.position_fill;
	// Bypass replaces every colour, send colours included; an insensitive panner differs in its
	// position fill alone.
	if (bypassed ()) {
		position_outline = 0x606060ff;
		background = 0x20202040;
		position_fill = 0x404040ff;
		text = 0x606060ff;
		fill = 0x404040ff;
		outline = 0x606060ff;
	} else if (!_sensitive) {
		position_fill = 0xa0a0a0ff;
	}

	Zedor2ezu::set_source_rgba (cr, background);
	cr->rectangle (0, 0, width, height);
	cr->fill ();

	// All sizes follow from the height. At 35 high, top is 10, arrow 9 (the | 1 keeps it odd), box
	// 15, box_y 17 and box_bottom 32. With a width of 100, usable is 91; an even result loses one
	// pixel, so that the travel is odd as well.
	int const top = (int) rint (height * 2.0 / 7.0);
	int const arrow = (int) rint (top * 0.8) | 1;
	int usable = width - arrow;
	if (usable % 2 == 0) {
		usable -= 1;
	}
	int const box = height - 2 * top;
	int const box_y = top + box / 2;
	int const box_bottom = box_y + box;
	double const centre_x = arrow / 2 + usable / 2;

	Zedor2ezu::set_source_rgba (cr, outline);
	cr->set_line_width (1);
	cr->move_to (centre_x, 0);
	cr->line_to (centre_x, height);
	cr->stroke ();

	cr->set_line_width (1);
	double const radius = 5 * scale;
	int const cx = box / 2 + arrow / 2;
	Zedor2ezu::rounded_left_half_rectangle (cr, arrow / 2 + 0.5, box_y, box, box, radius);
	Zedor2ezu::set_source_rgba (cr, fill);
	cr->fill_preserve ();
	Zedor2ezu::set_source_rgba (cr, outline);
	cr->stroke ();
	draw_label (cr, layout, "Panner|L", cx, top, box, text);
	Zedor2ezu::rounded_right_half_rectangle (cr, width - cx - box / 2 + 0.5, box_y, box, box, radius);
	Zedor2ezu::set_source_rgba (cr, fill);
	cr->fill_preserve ();
	Zedor2ezu::set_source_rgba (cr, outline);
	cr->stroke ();
	draw_label (cr, layout, "Panner|R", width - cx, top, box, text);

	// The inner edges of the two boxes, between which the balance triangles or the two plain lines
	// are drawn.
	double const xl = cx + box / 2;
	double const xr = width - cx - box / 2;
	cr->set_line_width (1);
	if (ends_with (_panner_shell->panner_gui_uri (), "plugin/panner_balance#ui")) {
		/* full at the sides, nothing at the centre */
		cr->move_to (xl, box_bottom);
		cr->line_to (xl, box_y);
		cr->line_to (centre_x, box_bottom);
		cr->line_to (xr, box_y);
		cr->line_to (xr, box_bottom);
		cr->close_path ();
		Zedor2ezu::set_source_rgba (cr, fill);
		cr->fill_preserve ();
		Zedor2ezu::set_source_rgba (cr, outline);
		cr->stroke ();
	} else {
		Zedor2ezu::set_source_rgba (cr, outline);
		cr->move_to (xl, box_y);
		cr->line_to (xr, box_y);
		cr->move_to (xl, box_bottom);
		cr->line_to (xr, box_bottom);
		cr->stroke ();
	}

	/* the position */
	double const pos_x = pos * usable + arrow / 2;
	// The position travels over usable and not the full width, which leaves room for half the
	// arrow at either end.
	draw_position_arrow (cr, pos_x, top, arrow, 4 * scale, position_outline, position_fill);

	cr->set_line_width (1);
	cr->move_to (pos_x, top + 1 + 4 * scale);
	cr->line_to (pos_x, box_bottom - 1);
	Zedor2ezu::set_source_rgba (cr, position_outline);
	cr->stroke ();
	return true;
}

bool
MonoPanner::on_button_press_event (GdkEventButton* ev)
{
	if (PannerInterface::on_button_press_event (ev)) {
		return true;
	}
	if (bypassed ()) {
		return false;
	}
	_last_x = (int) ev->x;
	// Ends a drag still open from an earlier press, before this press can start its own.
	end_drag ();

	// Clicks in the top 20 pixels are offered to the control's binding first; one it handles
	// starts no drag.
	if (ev->y < 20 && _position_binding.button_press_handler (ev)) {
		return true;
	}
	if (ev->button != 1) {
		return false;
	}
	if (ev->type == GDK_BUTTON_PRESS) {
		if (Keyboard::modifier_state_contains (ev->state, Keyboard::TertiaryModifier)) {
			/* the release resets the panner */
			return true;
		}
		start_drag ();
		StartPositionGesture ();
		return true;
	}
	if (ev->type == GDK_2BUTTON_PRESS) {
		if (Keyboard::modifier_state_contains (ev->state, Keyboard::TertiaryModifier)) {
			return true;
		}
		// The third of the widget that was clicked, counted from 0, gives 0, 0.5 or 1.
		_position_control->set_value (0.5 * third_of (ev->x), ZELT::Controllable::NoGroup);
		end_drag ();
		return true;
	}
	return true;
}

void
MonoPanner::gesture_ended (bool reset)
{
	// A press with the tertiary modifier returned before StartPositionGesture, so the reset it
	// leads to has no gesture to stop.
	if (!reset) {
		StopPositionGesture ();
	}
}

bool
MonoPanner::on_motion_notify_event (GdkEventMotion* ev)
{
	if (!drag_continues ()) {
		return false;
	}
	// Travel as a share of the widget's width: 5 pixels on a 100 pixel widget move the position by
	// 0.05.
	double const delta = (ev->x - _last_x) / (double) get_width ();
	double const p = _position_control->get_value ();
	// Coming within 0.006 of the centre snaps to 0.5, and this same event already counts towards
	// the travel that frees it again.
	if (!_in_detent && fabs (p - 0.5) < 0.006) {
		/* the centre holds for a short travel */
		_in_detent = true;
		_position_control->set_value (0.5, ZELT::Controllable::NoGroup);
	}
	if (_in_detent) {
		// The travel is signed, so moving back and forth cancels out. On a 100 pixel widget it
		// takes 5 pixels to one side to get free; the position then steps to 0.506 or 0.494, the
		// edge of the range that snaps.
		_detent_travel += delta;
		if (fabs (_detent_travel) >= 0.048) {
			double const now = _position_control->get_value ();
			_position_control->set_value (_detent_travel > 0 ? now + 0.006 : now - 0.006, ZELT::Controllable::NoGroup);
			_in_detent = false;
			_detent_travel = 0;
		}
	} else {
		_position_control->set_value (p + delta, ZELT::Controllable::NoGroup);
	}
	// Kept up to date in the detent too, otherwise the travel would be counted again with the next
	// event.
	_last_x = (int) ev->x;
	return true;
}

void
MonoPanner::scroll_sideways (bool left, double step)
{
	double const p = _position_control->get_value ();
	_position_control->set_value (left ? p - step : p + step, ZELT::Controllable::NoGroup);
}

bool
MonoPanner::key_pressed (GdkEventKey* ev, double)
{
	switch (ev->keyval) {
	case GDK_KEY_0:
	case GDK_KEY_KP_0:
		_position_control->set_value (0, ZELT::Controllable::NoGroup);
		return true;
	default:
		return false;
	}
}
