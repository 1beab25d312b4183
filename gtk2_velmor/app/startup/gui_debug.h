#pragma once

/* The program's own debug categories, registered with the utility
 * library's debug registry when the program is loaded. */

#include <string>

#include "zelt/debug.h"

namespace ZELT {
namespace DEBUG {
// each switches on one kind of debug output (drags, cut and paste, key
// bindings, GUI timing, the engine dialog, start-up, track drags)
extern DebugBits Drags;
extern DebugBits CutNPaste;
extern DebugBits Accelerators;
extern DebugBits GUITiming;
extern DebugBits EngineControl;
extern DebugBits GuiStartup;
extern DebugBits TrackDrag;
} // namespace DEBUG
} // namespace ZELT

/* A check of automation curves by hand: reads pairs of time and value from
 * the file, samples the curve through them at 1024 positions and prints
 * "time value" lines on standard output. A file with no point prints
 * nothing. Returns 0. */
int curvetest (std::string const& filename);
