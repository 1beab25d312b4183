#pragma once

/* The click that asks for new tracks, busses or VCAs on a page's empty
 * area (beside the mixer's strips, under the recorder's rows, beside the
 * cue page's strips): a context-menu release or a first-button double
 * press. */

#include <gdk/gdk.h>

#include "zedor2ezu/keyboard.h"

namespace VELMOR_UI_UTILS {

inline bool
is_add_channels_click (GdkEventButton const* ev)
{
	return (ev->type == GDK_BUTTON_RELEASE && Zedor2ezu::Keyboard::is_context_menu_event (const_cast<GdkEventButton*> (ev)))
	       || (ev->type == GDK_2BUTTON_PRESS && ev->button == 1);
}

} /* namespace VELMOR_UI_UTILS */
