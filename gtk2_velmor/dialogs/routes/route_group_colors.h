#pragma once

/* The colour of a track/bus group: the one place that reads and assigns it,
 * for the group tabs, the group lists and the group dialog (the tabs tell the
 * members). GUI thread only. */

#include <cstdint>
#include <string>

namespace VELMOR {
class RouteGroup;
}

namespace RouteGroupColors {

/* the group's colour: one from the palette when it has none (or the one an
 * older session kept in the GUI state, moved into the group) */
uint32_t group_color (VELMOR::RouteGroup*);
/* sets it without telling each member's presentation on its own */
void set_group_color (VELMOR::RouteGroup*, uint32_t rgba);
/* the group's name in the GUI state: "route_group <id>" */
std::string group_gui_id (VELMOR::RouteGroup*);

} // namespace RouteGroupColors
