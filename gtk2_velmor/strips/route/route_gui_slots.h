#pragma once

/* The windows that exist once per route whatever the number of its views:
 * the colour chooser, the comment window, the MIDI patch selector and the
 * pin-manager window proxy. Every view of the route reaches the same ones
 * here, keyed by the route's ID; the windows register and clear themselves.
 * GUI thread only. */

#include "zelt/id.h"

namespace Gtk {
class Window;
}
namespace WM {
class ProxyBase;
}

/* One route's windows; null where it has none. The pointers do not own: each
 * window (or proxy) fills its slot when it is made and clears it when it
 * goes, and RouteUI's destructor deletes the colour and comment windows and
 * the patch selector. */
struct RouteGuiSlots {
	Gtk::Window* color_dialog = nullptr;
	Gtk::Window* comment_window = nullptr;
	Gtk::Window* patch_selector_dialog = nullptr;
	WM::ProxyBase* pinmgr_proxy = nullptr;

	bool empty () const { return !color_dialog && !comment_window && !patch_selector_dialog && !pinmgr_proxy; }
};

/* The slots of a route (made empty on first use). */
RouteGuiSlots& route_gui_slots (ZELT::ID const& route_id);
/* Forgets the slots of a route once they are all empty. */
void prune_route_gui_slots (ZELT::ID const& route_id);
