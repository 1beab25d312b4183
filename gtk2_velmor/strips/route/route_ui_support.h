#pragma once

/* Helpers the route views and strips share: colours, track numbers, the
 * reach of a gain gesture. */

#include <cstdint>
#include <list>
#include <memory>
#include <string>

/* The colour of a route saved by older sessions as "r:g:b", with 10-bit
 * parts (or 16-bit ones, told by a part above 1023), as RGBA. */
uint32_t old_state_color (int r, int g, int b);

/* The first colour of a palette option ("#RRGGBB:#RRGGBB:..."), opaque; a
 * neutral grey when the option holds none. */
uint32_t first_palette_color (std::string const& palette);

namespace VELMOR {
class AutomationControl;
class ControlGroup;
class Route;
class Session;
class Stripable;
}

/* The number of a track as the strips show it: its place among the session's
 * tracks in presentation order, from 1 (busses in between do not count); 0
 * for a route that is no track. */
int track_number_of (VELMOR::Route const&);
/* How many digits the session's track numbers need (at least 1). */
int track_number_digits (VELMOR::Session const&);

/* The relative `group` (fresh, of the control's kind) a gesture on
 * `control` of `target` moves the stripables of `op` by, filled with their
 * controls; none when the gesture belongs to the target's route group alone
 * (the group is active and shares gain absolutely, and every
 * stripable of `op` is one of its members; such a gesture forms no relative
 * group of its own, so that the members take the level the group sets). */
std::shared_ptr<VELMOR::ControlGroup> gesture_touch_group (std::list<std::shared_ptr<VELMOR::Stripable>>& op,
                                                           std::shared_ptr<VELMOR::Stripable> const& target,
                                                           std::shared_ptr<VELMOR::AutomationControl> const& control,
                                                           std::shared_ptr<VELMOR::ControlGroup> group);
