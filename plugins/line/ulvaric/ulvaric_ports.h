// The pitch doubler's ports: the processor's port numbers and the table the
// Turtle description is written from.
#pragma once

#include "dsp/port_table.h"

#define ULVARIC_PATH "/lv2/zpGlide"

namespace ulvaric {

using namespace line_dsp;

enum Port {
	P_DETUNE = 0, P_DELAY = 1, P_MIX = 2, P_LEVEL = 3,
	P_IN_L = 4, P_OUT_L = 5, P_IN_R = 6, P_OUT_R = 7,
	P_COUNT = 8
};

// Detune in cents each way, delay (the windows' length) in ms, mix in %.
// All three are read at the start of each block; the mix glides in every
// 4 samples, detune and delay take effect at once.
inline constexpr PortDef COMMON[] = {
	control("detune", "Detune", 2, 0.1f, 50),
	control("delay", "Delay", 40, 10, 150),
	control("mix", "Wet/Dry Mix", 25, 0, 100),
	// The input's held peak (linear), written at the end of every block.
	output("level", "Input Level", 0, 2),
};

// No latency reported (the dry path is not delayed), no messages, no state.
inline constexpr PluginDef INFO = {
	"ulvaric", ULVARIC_PATH, "ZP Glide", "lv2:PitchPlugin",
	ports_of(COMMON), ports_of(MONO_AUDIO), ports_of(STEREO_AUDIO), "/mono", "/stereo",
	false, false, 0, false};

static_assert(port_is(INFO, false, P_OUT_L, "out") && port_is(INFO, true, P_OUT_R, "out_r"));

} // namespace ulvaric
