// The line reverb's ports: the processor's port numbers and the table the
// Turtle description is written from. The room size reaches 250 so the
// GUI's presets (up to 243.22) are taken as they stand.
#pragma once

#include "dsp/port_table.h"

#define SORQUIN_PATH "/lv2/quellorn_plus"

namespace sorquin {

using namespace line_dsp;

enum Port {
	P_MIX = 0, P_TIME = 1, P_DAMPING = 2, P_IN_LPF = 3, P_SIZE = 4, P_REFLECTIONS = 5, P_DECAY = 6,
	P_XOVER_HIGH = 7, P_XOVER_LOW = 8, P_IN_HPF = 9, P_PREDELAY = 10, P_TRIM = 11,
	P_IN_L = 12, P_OUT_L = 13, P_IN_R = 14, P_OUT_R = 15,
	P_COUNT = 16
};

// Mix and reflections 0..1, time in seconds (to -60 dB), size in % of the
// base room, decay balance -1 (lows shorter) to 1 (lows longer), input
// low-pass 0.01 (about 200 Hz) to 1 (open), crossovers and high-pass in
// Hz, predelay in ms, trim in dB. Every control is read at the start of
// each block and glides to its new value in some 25 ms; a change of size
// or predelay fades from the old read points of the lines to the new ones
// over 20 ms.
inline constexpr PortDef COMMON[] = {
	control("mix", "Dry/Wet Mix", 0.25f, 0, 1),
	control("time", "Reverb Time", 2, 0.2f, 20, LOGARITHMIC),
	control("damping", "Damping", 0.5f, 0, 1),
	control("in_lpf", "Input LPF", 0.5f, 0.01f, 1),
	control("size", "Room Size", 100, 10, 250),
	control("reflections", "Reflections", 0.5f, 0.05f, 1),
	control("decay", "Decay", 0, -1, 1),
	control("xover_high", "Xover High", 2000, 40, 4000, LOGARITHMIC),
	control("xover_low", "Xover Low", 150, 40, 4000, LOGARITHMIC),
	control("in_hpf", "Input HPF", 40, 20, 1000, LOGARITHMIC),
	control("predelay", "Predelay", 10, 0, 150),
	control("trim", "Wet Level Trim", 0, -30, 6),
};

// One stereo variant; the right input may be left unconnected (the left
// one is heard in its place). No latency, no messages, no state.
inline constexpr PluginDef INFO = {
	"sorquin", SORQUIN_PATH, "Quellorn Plus Reverb", "lv2:ReverbPlugin",
	ports_of(COMMON), ports_of(STEREO_AUDIO), {nullptr, 0}, "/stereo", "",
	false, false, 0, false};

static_assert(port_is(INFO, false, P_OUT_R, "out_r") && INFO.port_count(false) == P_COUNT);

} // namespace sorquin
