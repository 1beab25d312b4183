// Where the mastering equaliser's 31 third-octave bands meet: the processor
// builds its shelves there and the GUI draws the same response.
#pragma once

#include "dsp/shelf_eq.h"

namespace quorvel {

enum { BANDS = 31, STAGES = 4 };

// The first border (22.4 Hz) lies between the 20 and 25 Hz bands, the rest
// a third of an octave apart (ln 10 / 10); each border is four shelves
// with the dampings of an eighth-order Butterworth, 48 dB/octave.
inline constexpr line_dsp::ShelfLayout<STAGES> BAND_LAYOUT = {
	22.38721f, 0.2302585f, {1.961570561, 1.662939225, 1.111140466, 0.390180644}};

} // namespace quorvel
