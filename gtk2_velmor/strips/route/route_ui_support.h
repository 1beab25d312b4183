#pragma once

/* Colour helpers of the route views and strips. */

#include <cstdint>
#include <string>

/* The colour of a route saved by older sessions as "r:g:b", with 10-bit
 * parts (or 16-bit ones, told by a part above 1023), as RGBA. */
uint32_t old_state_color (int r, int g, int b);

/* The first colour of a palette option ("#RRGGBB:#RRGGBB:..."), opaque; a
 * neutral grey when the option holds none. */
uint32_t first_palette_color (std::string const& palette);

namespace VELMOR {
class Route;
class Session;
}

/* The number of a track as the strips show it: its place among the session's
 * tracks in presentation order, from 1 (busses in between do not count); 0
 * for a route that is no track. */
int track_number_of (VELMOR::Route const&);
/* How many digits the session's track numbers need (at least 1). */
int track_number_digits (VELMOR::Session const&);
