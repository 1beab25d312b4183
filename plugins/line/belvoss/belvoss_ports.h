// The host delay's ports: the processor's port numbers and the table the
// Turtle description is written from. The GUI reads and writes ports 3 to
// 13; the host fills port 2 with its tempo.
#pragma once

#include "dsp/port_table.h"

#define BELVOSS_PATH "/lv2/orbelle-delay"

namespace belvoss {

using namespace line_dsp;

enum Port {
	P_IN = 0, P_OUT = 1, P_HOST_BPM = 2, P_INVERT = 3, P_SYNC = 4, P_TIME = 5, P_DIVISION = 6, P_WET = 7,
	P_FEEDBACK = 8, P_LPF = 9, P_GAIN = 10, P_EFFECTIVE = 11, P_ENABLE = 12, P_DOTTED = 13,
	P_COUNT = 14
};

// Time in ms (used while Sync is off); division d means 1/d of a whole
// note at the host's tempo (4: a quarter), times 1.5 when dotted; wet and
// feedback in %, low-pass in Hz, gain in dB. All are read at the start of
// each block; wet, feedback and gain glide per sample (k = 0.999) and the
// delay time glides over some 50 ms, so a new time bends the echoes' pitch
// rather than clicking. With Enable off the input is copied through and the
// line stands still.
inline constexpr PortDef PORTS[] = {
	audio_in("in", "Input"),
	audio_out("out", "Output"),
	control("host_bpm", "Host Tempo", 120, 1, 400, HOST_TEMPO),
	toggle("invert", "Invert", 0),
	toggle("sync", "Sync", 1),
	control("time", "Time", 500, 0, 8000),
	control("division", "Division", 4, 1, 48, INTEGER),
	control("wet", "Wet", 50, 0, 100),
	control("feedback", "Feedback", 20, 0, 100),
	control("lpf", "Feedback Low-Pass", 6000, 20, 20000, LOGARITHMIC),
	control("gain", "Gain", 0, -60, 20),
	// The time in effect (ms, at most 8000), written in every block.
	output("effective", "Delay Time", 0, 8000),
	toggle("enable", "Enable", 1),
	toggle("dotted", "Dotted", 0),
};

// One mono variant with no suffix. The line (8 s at the instance's rate)
// is allocated at instantiation and cleared at every activate. No latency,
// no messages, no state.
inline constexpr PluginDef INFO = {
	"belvoss", BELVOSS_PATH, "QAV Delay", "lv2:DelayPlugin",
	ports_of(PORTS), {nullptr, 0}, {nullptr, 0}, "", "",
	false, false, 0, false};

static_assert(port_is(INFO, false, P_DOTTED, "dotted") && INFO.port_count(false) == P_COUNT);

} // namespace belvoss
