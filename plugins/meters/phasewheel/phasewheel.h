// The phase wheel GUI: where in the spectrum the two channels of a stereo
// signal agree, on a polar plot of phase difference against frequency.
#pragma once

#include "toolkit/nelkit.h"

extern const nelkit_unit phasewheel_unit;

// For tests: the level legend (threshold handle) and the display threshold.
nelkit_widget* phasewheel_legend(void* ui);
float phasewheel_threshold_db(const void* ui);
// For tests: where the correlation indicator stands, 0 (+1) ... 1 (-1).
float phasewheel_correlation_position(const void* ui);
