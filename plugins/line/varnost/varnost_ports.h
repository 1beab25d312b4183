// The sustain shaper's ports: the processor's port numbers and the table
// the Turtle description is written from.
#pragma once

#include "dsp/port_table.h"

#define VARNOST_PATH "/lv2/sustain"

namespace varnost {

using namespace line_dsp;

enum Port {
	P_SUSTAIN = 0, P_THRESHOLD = 1, P_TRIM = 2, P_LOOKAHEAD = 3, P_COUPLING = 4,
	P_IN_LEVEL = 5, P_GAIN = 6, P_LATENCY = 7,
	P_IN_L = 8, P_OUT_L = 9, P_IN_R = 10, P_OUT_R = 11,
	P_COUNT = 12
};

// Sustain -1 (shorter) to 1 (longer); threshold and trim in dB. All are
// read at the start of each block and hold for it; the trim glides in
// (every 4 samples), the gain follows the envelopes sample by sample, so a
// change of Sustain at a block boundary is smoothed by the gain's own lag.
inline constexpr PortDef COMMON[] = {
	control("sustain", "Sustain", 0, -1, 1),
	control("threshold", "Threshold", -20, -60, 0),
	control("trim", "Output Trim", 0, -10, 10),
	toggle("lookahead", "Lookahead", 0),
	toggle("coupling", "Envelope Coupling", 0),
	// Written at the end of every block: the input's held peak (linear), the
	// gain now applied (linear, 0.01 to 20) and the latency, the 5 ms
	// lookahead in samples while Lookahead is on and 0 while it is off.
	output("in_level", "Input Level", 0, 1),
	output("gain", "Gain", 0, 20),
	output("latency", "Latency", 0, 8191, INTEGER | REPORTS_LATENCY),
};

// No messages, no state; the GUI's lamps read the gain output.
inline constexpr PluginDef INFO = {
	"varnost", VARNOST_PATH, "VQ-DM Kelvast", "lv2:DynamicsPlugin",
	ports_of(COMMON), ports_of(MONO_AUDIO), ports_of(STEREO_AUDIO), "/mono", "/stereo",
	false, false, 0, false};

static_assert(port_is(INFO, false, P_LATENCY, "latency") && port_is(INFO, false, P_OUT_L, "out"));
static_assert(port_is(INFO, true, P_OUT_R, "out_r") && INFO.port_count(true) == P_COUNT);

} // namespace varnost
