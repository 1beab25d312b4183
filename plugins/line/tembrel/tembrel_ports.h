// The graphic equaliser's ports: the processor's port numbers and the table
// the Turtle description is written from.
#pragma once

#include "dsp/port_table.h"

#define TEMBREL_PATH "/lv2/vq-eq"

namespace tembrel {

using namespace line_dsp;

enum Port { P_TRIM = 0, P_BAND0 = 1, P_IN_L = 11, P_OUT_L = 12, P_IN_R = 13, P_OUT_R = 14, P_COUNT = 15 };

// Band gains in dB. The processor takes them (and the trim) every 64
// samples, 128 above 60 kHz, whatever the block size, and glides each
// change in over the following updates; a band value the host sends
// outside -16..16 dB, or not a number, is ignored and the last one kept.
#define TEMBREL_BAND(k, label) control("band" #k, "Band " label " Hz", 0, -15, 15)

inline constexpr PortDef COMMON[] = {
	// dB of output level; after activate the output fades in from silence
	// over some 30 ms as the trim glides to it.
	control("trim", "Trim", 0, -20, 20),
	TEMBREL_BAND(0, "31"), TEMBREL_BAND(1, "63"), TEMBREL_BAND(2, "125"), TEMBREL_BAND(3, "250"),
	TEMBREL_BAND(4, "500"), TEMBREL_BAND(5, "1k"), TEMBREL_BAND(6, "2k"), TEMBREL_BAND(7, "4k"),
	TEMBREL_BAND(8, "8k"), TEMBREL_BAND(9, "16k"),
};

#undef TEMBREL_BAND

// No latency, no state, no messages: the GUI draws the response from the
// band ports alone. Any sample rate; the borders sit at fixed frequencies.
inline constexpr PluginDef INFO = {
	"tembrel", TEMBREL_PATH, "VQ-EQ Equalizer", "lv2:EQPlugin",
	ports_of(COMMON), ports_of(MONO_AUDIO), ports_of(STEREO_AUDIO), "/mono", "/stereo",
	false, false, 0, false};

static_assert(port_is(INFO, false, P_BAND0 + 9, "band9"));
static_assert(port_is(INFO, true, P_OUT_R, "out_r") && INFO.port_count(true) == P_COUNT);

} // namespace tembrel
