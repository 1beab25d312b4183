// Ports of the host's compressor (and, with its own URI and name, of the
// host's expander, cavrolt/cavrolt_ports.h): the processor's port numbers
// and the table the Turtle description is written from.
#pragma once

#include "dsp/port_table.h"

#define ZINDREL_PATH "/lv2/orbelle-comp"

namespace zindrel {

using namespace line_dsp;

enum Port {
	P_ATTACK = 0, P_RELEASE = 1, P_KNEE = 2, P_RATIO = 3, P_THRESHOLD = 4, P_GAIN = 5,
	P_REDUCTION = 6, P_IN_LEVEL = 7, P_OUT_LEVEL = 8, P_SIDECHAIN = 9,
	P_IN_L = 10, P_OUT_L = 11, P_IN_R = 12, P_OUT_R = 13, P_SC = 14,
	P_COUNT = 15
};

// Both laws' ports; only the threshold's and the ratio's defaults differ.
// Attack and release in ms, knee, threshold and makeup in dB. Attack,
// release and the sidechain switch are read at the start of each block and
// hold for it; knee, ratio, threshold and makeup are taken every 64 samples
// (128 above 67 kHz, 256 above 135 kHz), whatever the block size, glide 5 %
// of the way per update and move sample by sample in between, so a control
// moved while the audio plays never steps the gain (a fresh instance starts
// at its settings). The reduction follows its target with the attack and
// release. The outputs, written at the end of every block: reduction
// (dB, 0 = none) and the last sample's input and output levels (dB, a
// sine reads at its peak). External takes effect only while the sidechain
// input is connected.
#define DYN_COMMON(threshold, ratio)                                                \
	{                                                                               \
		control("attack", "Attack", 10, 0.1f, 100, LOGARITHMIC),                     \
		control("release", "Release", 80, 1, 2000, LOGARITHMIC),                     \
		control("knee", "Knee", 2, 0, 8),                                            \
		control("ratio", "Ratio", ratio, 1, 20),                                     \
		control("threshold", "Threshold", threshold, -60, 0),                        \
		control("gain", "Makeup Gain", 0, 0, 30),                                    \
		output("reduction", "Gain Reduction", 0, 120),                               \
		output("in_level", "Input Level", -120, 40),                                 \
		output("out_level", "Output Level", -120, 40),                               \
		toggle("sidechain", "External Sidechain", 0),                                \
	}

inline constexpr PortDef COMMON[] = DYN_COMMON(-20, 4);
inline constexpr PortDef MONO[] = {audio_in("in", "Input"), audio_out("out", "Output"),
                                   audio_in("sidechain_in", "Sidechain", SIDECHAIN)};
inline constexpr PortDef STEREO[] = {audio_in("in", "Input"), audio_out("out", "Output"),
                                     audio_in("in_r", "Input Right"), audio_out("out_r", "Output Right"),
                                     audio_in("sidechain_in", "Sidechain", SIDECHAIN)};

// No latency (no lookahead), no messages, no state; the GUI draws the
// transfer curve with the processor's own law (dynamics_law.h).
inline constexpr PluginDef INFO = {
	"zindrel", ZINDREL_PATH, "QAV Compressor", "lv2:CompressorPlugin",
	ports_of(COMMON), ports_of(MONO), ports_of(STEREO), "/mono", "/stereo",
	false, false, 0, false};

static_assert(port_is(INFO, false, 12, "sidechain_in") && port_is(INFO, true, P_SC, "sidechain_in"));
static_assert(port_is(INFO, false, P_SIDECHAIN, "sidechain") && INFO.port_count(true) == P_COUNT);

} // namespace zindrel
