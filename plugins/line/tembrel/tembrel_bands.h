// Where the graphic equaliser's ten octave bands meet: the processor builds
// its shelves there and the GUI draws the same response.
#pragma once

#include "dsp/shelf_eq.h"

namespace tembrel {

enum { BANDS = 10, STAGES = 2 };

inline constexpr line_dsp::ShelfLayout<STAGES> BAND_LAYOUT = {44.19417f, 0.6931472f, {0.76536686, 1.84775907}};

} // namespace tembrel
