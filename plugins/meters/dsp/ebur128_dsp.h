// The EBU R128 loudness meter's DSP (mono and stereo).
//
// Ports: 0 control (atom in: metercfg, meteron, meteroff, time:Position),
// 1 notify (atom out: ebulevels, control, rdr_radarpoint, rdr_histpoint,
// rdr_histogram), 2/3 audio in/out, and for stereo 4/5 audio in/out right.
#pragma once

#include "dsp/plugin.h"

namespace meters {

// The mono and stereo EBU R128 rows of the catalogue. Their run forges on
// notify only while the GUI has said meteron, and only what fits.
std::vector<PluginInfo> ebur128_plugins(const std::string& base, const std::string& gui);

} // namespace meters
