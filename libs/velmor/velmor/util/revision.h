#pragma once

namespace VELMOR {
/* The library's revision text, the program's version ("12.1.0"), and the
 * date it was built. */
extern const char* revision;
extern const char* date;
}
