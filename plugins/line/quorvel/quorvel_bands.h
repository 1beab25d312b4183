// Where the mastering equaliser's 31 third-octave bands meet: the processor
// builds its shelves there and the GUI draws the same response.
#pragma once

#include "dsp/shelf_eq.h"

namespace quorvel {

enum { BANDS = 31, STAGES = 4 };

inline constexpr line_dsp::ShelfLayout<STAGES> BAND_LAYOUT = {
	22.38721f, 0.2302585f, {1.961570561, 1.662939225, 1.111140466, 0.390180644}};

} // namespace quorvel
