// Where the graphic equaliser's ten octave bands meet: the processor builds
// its shelves there and the GUI draws the same response.
#pragma once

#include "dsp/shelf_eq.h"

namespace tembrel {

enum { BANDS = 10, STAGES = 2 };

// The first border (44.2 Hz) lies between the 31 and 63 Hz bands, the rest
// an octave apart (ln 2); each border is two shelves with the dampings of
// a fourth-order Butterworth pair, which makes it 24 dB/octave.
inline constexpr line_dsp::ShelfLayout<STAGES> BAND_LAYOUT = {44.19417f, 0.6931472f, {0.76536686, 1.84775907}};

} // namespace tembrel
