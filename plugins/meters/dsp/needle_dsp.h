// The needle meters' DSP: VU, BBC, BBC M6, EBU, DIN and Nordic programme
// meters, mono and stereo, and the stereo correlation meter.
//
// Ports (mono): 0 calibration dB (in), 1 audio in, 2 audio out, 3 level (out).
// Stereo adds 4 audio in R, 5 audio out R, 6 level R; the BBC M6 meter also
// 7 "S+20" (in). The correlation meter: 0 unused, 1/2 left in/out, 3
// correlation (out), 4/5 right in/out.
//
// Levels are linear amplitudes after the ballistics, with the input raised
// by (calibration + 18) dB, so a steady sine of -18 dBFS at calibration -18
// reads 10^(-18/20): the alignment mark of every scale.
#pragma once

#include "dsp/plugin.h"

namespace meters {

enum class NeedleKind { VU, BBC, BBCM6, EBU, DIN, NOR, COR };

// One needle meter plug-in of the catalogue: its kind and its channel count
// (1 or 2; the correlation meter 2), packed into PluginInfo::variant.
struct NeedleVariant {
	NeedleKind kind;
	int channels;
};

// The needle meters' rows of the library's catalogue, under meters_uri, each
// with its GUI under gui_uri.
std::vector<PluginInfo> needle_plugins(const std::string& meters_uri, const std::string& gui_uri);

} // namespace meters
