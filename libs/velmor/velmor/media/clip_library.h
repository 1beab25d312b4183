#pragma once

#include <memory>
#include <string>

#include "zelt/progress.h"
#include "zelt/signals.h"

namespace VELMOR {

class Region;

/* Writes an audio region as it plays (gain, envelope and fades applied) into the
 * clip library's folder as one WAV file named after the region (with a number
 * added when that name is taken). Returns the file's path, or "" when the region
 * is not audio, the file could not be written or the progress was cancelled (then
 * nothing is left behind). A file written is announced by LibraryClipAdded with
 * `source`, which tells the one who asked for it. */
std::string export_to_clip_library (std::shared_ptr<Region>, ZELT::Progress* = 0, void* source = 0);

/* A clip written into the clip library: its path, and who asked for it
 * (emitted in the thread that wrote it). */
extern ZELT::Signal<void (std::string, void*)> LibraryClipAdded;

} /* namespace VELMOR */
