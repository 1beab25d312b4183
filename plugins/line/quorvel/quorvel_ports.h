// The mastering EQ's ports: the processor's port numbers and the table the
// Turtle description is written from.
#pragma once

#include "dsp/port_table.h"

#define QUORVEL_PATH "/lv2/vq-me"

namespace quorvel {

using namespace line_dsp;

enum Port {
	P_TRIM = 0, P_LP_IN = 1, P_LP_FREQ = 2, P_HP_IN = 3, P_HP_FREQ = 4, P_BAND0 = 5,
	P_IN_L = 36, P_OUT_L = 37, P_IN_R = 38, P_OUT_R = 39, P_COUNT = 40
};

// Band gains in dB, taken every 64 samples (128 above 60 kHz) and glided
// in; values outside -16..16 dB or not a number are ignored. The filters'
// switches and frequencies (Hz) are taken at the same updates; a switch
// cross-fades its 12 dB/octave filter in or out rather than stepping.
#define QUORVEL_BAND(k, label) control("band" #k, "Band " label " Hz", 0, -15, 15)

inline constexpr PortDef COMMON[] = {
	// dB; the output fades in from silence after activate as the trim glides.
	control("trim", "Output Trim", 0, -20, 20),
	toggle("lpf_in", "LPF In", 0),
	control("lpf_freq", "LPF Frequency", 20000, 315, 20000, LOGARITHMIC),
	toggle("hpf_in", "HPF In", 0),
	control("hpf_freq", "HPF Frequency", 20, 20, 1200, LOGARITHMIC),
	QUORVEL_BAND(0, "20"), QUORVEL_BAND(1, "25"), QUORVEL_BAND(2, "31.5"), QUORVEL_BAND(3, "40"),
	QUORVEL_BAND(4, "50"), QUORVEL_BAND(5, "63"), QUORVEL_BAND(6, "80"), QUORVEL_BAND(7, "100"),
	QUORVEL_BAND(8, "125"), QUORVEL_BAND(9, "160"), QUORVEL_BAND(10, "200"), QUORVEL_BAND(11, "250"),
	QUORVEL_BAND(12, "315"), QUORVEL_BAND(13, "400"), QUORVEL_BAND(14, "500"), QUORVEL_BAND(15, "630"),
	QUORVEL_BAND(16, "800"), QUORVEL_BAND(17, "1k"), QUORVEL_BAND(18, "1.25k"), QUORVEL_BAND(19, "1.6k"),
	QUORVEL_BAND(20, "2k"), QUORVEL_BAND(21, "2.5k"), QUORVEL_BAND(22, "3.15k"), QUORVEL_BAND(23, "4k"),
	QUORVEL_BAND(24, "5k"), QUORVEL_BAND(25, "6.3k"), QUORVEL_BAND(26, "8k"), QUORVEL_BAND(27, "10k"),
	QUORVEL_BAND(28, "12.5k"), QUORVEL_BAND(29, "16k"), QUORVEL_BAND(30, "20k"),
};

#undef QUORVEL_BAND

// No latency, no state, no messages; the GUI computes its response from
// the same band layout (quorvel_bands.h).
inline constexpr PluginDef INFO = {
	"quorvel", QUORVEL_PATH, "VQ-ME Mastering Equalizer", "lv2:EQPlugin",
	ports_of(COMMON), ports_of(MONO_AUDIO), ports_of(STEREO_AUDIO), "/mono", "/stereo",
	false, false, 0, false};

static_assert(port_is(INFO, false, P_BAND0 + 30, "band30"));
static_assert(port_is(INFO, true, P_OUT_R, "out_r") && INFO.port_count(true) == P_COUNT);

} // namespace quorvel
