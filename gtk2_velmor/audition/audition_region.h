#pragma once

/* The region an audition plays of a sound or MIDI file that is not (yet) in
 * the session: the file's own channels, read in place, with no peak files;
 * a file at another rate than the session's is converted as it plays, at
 * the given conversion quality. Null (and a line in the log) for a file
 * that cannot be read. */

#include <memory>
#include <string>

#include "velmor/util/types.h"

namespace VELMOR {
class Region;
class Session;
}

std::shared_ptr<VELMOR::Region> audition_region_for_file (VELMOR::Session&, std::string const& path,
                                                          VELMOR::SrcQuality quality = VELMOR::SrcGood);
