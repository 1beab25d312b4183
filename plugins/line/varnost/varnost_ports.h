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

inline constexpr PortDef COMMON[] = {
	control("sustain", "Sustain", 0, -1, 1),
	control("threshold", "Threshold", -20, -60, 0),
	control("trim", "Output Trim", 0, -10, 10),
	toggle("lookahead", "Lookahead", 0),
	toggle("coupling", "Envelope Coupling", 0),
	output("in_level", "Input Level", 0, 1),
	output("gain", "Gain", 0, 20),
	output("latency", "Latency", 0, 8191, INTEGER | REPORTS_LATENCY),
};

inline constexpr PluginDef INFO = {
	"varnost", VARNOST_PATH, "VQ-DM Kelvast", "lv2:DynamicsPlugin",
	ports_of(COMMON), ports_of(MONO_AUDIO), ports_of(STEREO_AUDIO), "/mono", "/stereo",
	false, false, 0, false};

static_assert(port_is(INFO, false, P_LATENCY, "latency") && port_is(INFO, false, P_OUT_L, "out"));
static_assert(port_is(INFO, true, P_OUT_R, "out_r") && INFO.port_count(true) == P_COUNT);

} // namespace varnost
