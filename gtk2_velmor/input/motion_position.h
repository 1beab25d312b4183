#pragma once

/* Where a motion event leaves the pointer: after a hint (the window sends
 * one and waits to be asked) the pointer as the window has it now, else the
 * event's own position rounded down to whole pixels; with the modifier
 * state of either. */

#include <cmath>

#include <gdk/gdk.h>

namespace VELMOR_UI_UTILS {

inline void
motion_position (GdkEventMotion const* ev, int& x, int& y, GdkModifierType& state)
{
	if (ev->is_hint) {
		gdk_window_get_pointer (ev->window, &x, &y, &state);
	} else {
		x = (int) std::floor (ev->x);
		y = (int) std::floor (ev->y);
		state = (GdkModifierType) ev->state;
	}
}

} /* namespace VELMOR_UI_UTILS */
