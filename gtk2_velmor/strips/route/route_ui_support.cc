/*
 * Turns saved colour parts and palette text into RGBA words, derives track numbers from the
 * session's routes, and decides which controls a gesture moves together. The helpers keep no state
 * of their own: a track number is counted afresh on each call, so a changed order shows at the
 * next call. For a gesture, gesture_touch_group first asks gain_gesture_is_the_groups, and sets up
 * the caller's group only when the answer is no.
 */
#include "strips/route/route_ui_support.h"

#include "velmor/control/control_group.h"
#include "velmor/control/controls.h"
#include "velmor/mixer/route.h"
#include "velmor/mixer/route_group.h"
#include "velmor/session/session.h"

#include <algorithm>
#include <cstdlib>

uint32_t
old_state_color (int r, int g, int b)
{
	/* older sessions wrote 10-bit parts (0..1023); a part above that means
	 * the colour was written with 16-bit parts. Each part becomes one byte
	 * and can never run into its neighbour. */
	int const shift = (r > 1023 || g > 1023 || b > 1023) ? 8 : 2;
	// Negative parts become 0 before the shift and the result is capped after it: 1023 >> 2 and
	// 65535 >> 8 both give 255.
	auto part = [shift] (int v) -> uint32_t { return (uint32_t) std::min (255, std::max (0, v) >> shift); };
	return part (r) << 24 | part (g) << 16 | part (b) << 8 | 0xff;
}

uint32_t
first_palette_color (std::string const& palette)
{
	std::string::size_type const p = palette.find ('#');
	if (p == std::string::npos || palette.size () < p + 7) {
		return 0x808080ff;
	}
	std::string const hex = palette.substr (p + 1, 6);
	char* end = 0;
	unsigned long v = strtoul (hex.c_str (), &end, 16);
	// Parsing that stops before the sixth character met something other than a hex digit, so
	// "#12xy56" gives the grey.
	if (end != hex.c_str () + 6) {
		return 0x808080ff;
	}
	return (uint32_t) (v << 8) | 0xff;
}

int
track_number_of (VELMOR::Route const& r)
{
	if (!r.is_track ()) {
		return 0;
	}
	int n = 1;
	std::shared_ptr<VELMOR::RouteList const> const routes = r.session ().get_routes ();
	for (auto const& o : *routes) {
		// Counts the tracks strictly ahead: with tracks at orders 0, 2 and 5, the last gets 1 + 2
		// = 3.
		if (o.get () != &r && o->is_track () && o->presentation_info ().order () < r.presentation_info ().order ()) {
			++n;
		}
	}
	return n;
}

int
track_number_digits (VELMOR::Session const& s)
{
	int d = 1;
	for (uint32_t n = s.ntracks (); n >= 10; n /= 10) {
		++d;
	}
	return d;
}

namespace {

/* whether a gesture on the target's own gain belongs to its route group alone */
bool
gain_gesture_is_the_groups (std::list<std::shared_ptr<VELMOR::Stripable>> const& op, std::shared_ptr<VELMOR::Stripable> const& target,
                            std::shared_ptr<ZELT::Controllable> const& control)
{
	std::shared_ptr<VELMOR::Route> r = std::dynamic_pointer_cast<VELMOR::Route> (target);
	if (!r || !control || control != std::static_pointer_cast<ZELT::Controllable> (r->gain_control ())) {
		return false;
	}
	VELMOR::RouteGroup* g = r->route_group ();
	if (!g || !g->is_active () || !g->is_gain () || g->is_relative ()) {
		return false;
	}
	for (std::shared_ptr<VELMOR::Stripable> const& s : op) {
		std::shared_ptr<VELMOR::Route> sr = std::dynamic_pointer_cast<VELMOR::Route> (s);
		// One stripable outside the group, or one that is no route, is enough to call for the
		// relative group.
		if (!sr || sr->route_group () != g) {
			return false;
		}
	}
	return true;
}

} // namespace

std::shared_ptr<VELMOR::ControlGroup>
gesture_touch_group (std::list<std::shared_ptr<VELMOR::Stripable>>& op, std::shared_ptr<VELMOR::Stripable> const& target,
                     std::shared_ptr<VELMOR::AutomationControl> const& control, std::shared_ptr<VELMOR::ControlGroup> group)
{
	if (!control || !group || gain_gesture_is_the_groups (op, target, control)) {
		return nullptr;
	}
	group->set_mode (VELMOR::ControlGroup::Relative);
	group->fill_from_stripable_list (op, control->parameter ());
	return group;
}
