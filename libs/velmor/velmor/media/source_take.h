#pragma once

/* The recording pass a source's material was captured in, as its take id:
 * the same for every source of one pass (the pass's local start time,
 * "2021-01-19 02:34:03"), empty for material that was not recorded here.
 * Saved with the source ("take-id") and read back with it. Any thread. */

#include <string>

namespace VELMOR {

class Source;

std::string take_id_of (Source const&);
void set_take_id (Source&, std::string const&);

} // namespace VELMOR
