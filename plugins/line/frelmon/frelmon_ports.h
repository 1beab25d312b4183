// The drum character processor's ports: the processor's port numbers and
// the table the Turtle description is written from.
#pragma once

#include "dsp/port_table.h"

#define FRELMON_PATH "/lv2/zpDrum"

namespace frelmon {

using namespace line_dsp;

enum Port {
	P_CONTROL = 0, P_NOTIFY = 1,
	P_THRESHOLD = 2, P_ATTACK = 3, P_TAIL = 4, P_TRIM = 5,
	P_BAND0 = 6,   // 6 + 4k: gain, frequency, Q, bell (attack 1, attack 2, tail 1, tail 2)
	P_ENABLE = 22,
	P_IN_LEVEL = 23, P_OUT_LEVEL = 24, P_WINDOW = 25, P_LATENCY = 26,
	P_IN_L = 27, P_OUT_L = 28, P_IN_R = 29, P_OUT_R = 30,
	P_COUNT = 31
};

// Points of the envelope capture sent to the GUI after each hit.
enum { CAPTURE = 512 };

#define FRELMON_BAND(sym, name, freq)                                                      \
	control(sym "_gain", name " Gain", 0, -12, 12),                                        \
	control(sym "_freq", name " Frequency", freq, 20, 10000, LOGARITHMIC),                 \
	control(sym "_q", name " Q", 0.7f, 0.1f, 10, LOGARITHMIC),                             \
	toggle(sym "_bell", name " Bell Shape", 0)

// Threshold and gains in dB, windows in ms, frequencies in Hz. Threshold,
// windows and trim are read at the start of each block; the bands are
// taken every 64 samples (128 above 67 kHz, 256 above 135 kHz) and glide
// in. Enable off passes the delayed input, so the latency stays the same.
inline constexpr PortDef COMMON[] = {
	atom_in("control", "Control"),
	atom_out("notify", "Notify"),
	control("threshold", "Master Threshold", -30, -60, 0),
	control("attack", "Attack Window", 40, 5, 200),
	control("tail", "Tail Window", 120, 20, 500),
	control("trim", "Output Trim", 0, -18, 6),
	FRELMON_BAND("attack1", "Attack Band 1", 160),
	FRELMON_BAND("attack2", "Attack Band 2", 2000),
	FRELMON_BAND("tail1", "Tail Band 1", 200),
	FRELMON_BAND("tail2", "Tail Band 2", 1200),
	toggle("enable", "Enable", 1),
	// Written at the end of every block: input and output peaks (linear),
	// how many of the attack and tail windows are open, and the lookahead
	// (256 samples up to 67 kHz, 512 above).
	output("in_level", "Input Level", 0, 1),
	output("out_level", "Output Level", 0, 1),
	output("window", "Window State", 0, 2),
	output("latency", "Latency", 0, 512, INTEGER | REPORTS_LATENCY),
};

#undef FRELMON_BAND

// Needs urid:map. While the GUI's enable message holds, each complete
// capture (the delayed input's envelope over CAPTURE steps after a hit) is
// sent once, and a GUI that opens gets the last one in its first block;
// one capture fits the 4096-byte notify buffer. No state.
inline constexpr PluginDef INFO = {
	"frelmon", FRELMON_PATH, "VQ-DC Drum Character", "lv2:DynamicsPlugin",
	ports_of(COMMON), ports_of(MONO_AUDIO), ports_of(STEREO_AUDIO), "/mono", "/stereo",
	true, true, 4096, false};

static_assert(port_is(INFO, false, P_BAND0 + 15, "tail2_bell") && port_is(INFO, false, P_ENABLE, "enable"));
static_assert(port_is(INFO, false, P_LATENCY, "latency") && port_is(INFO, false, P_OUT_L, "out"));
static_assert(port_is(INFO, true, P_OUT_R, "out_r") && INFO.port_count(true) == P_COUNT);

} // namespace frelmon
