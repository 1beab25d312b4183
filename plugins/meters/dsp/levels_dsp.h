// Bar meters' DSP: digital true-peak meters and the 30-band third-octave
// spectrum ("dBTP", "spectr30"), the K-meters (K-12, K-14, K-20) and the
// DR14 and true-peak+RMS meters. All talk to their GUIs by control ports.
#pragma once

#include "dsp/plugin.h"

namespace meters {

// Their rows of the catalogue (each in its mono and stereo forms where it has
// them).
std::vector<PluginInfo> level_plugins(const std::string& base, const std::string& gui);

// Centre frequency of third-octave band i (0 = 25 Hz ... 29 = 20 kHz).
double third_octave_centre(int band);

} // namespace meters
