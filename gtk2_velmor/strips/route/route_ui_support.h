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
