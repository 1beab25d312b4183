// The three-tap delay's ports: the processor's port numbers and the table
// the Turtle description is written from.
#pragma once

#include "dsp/port_table.h"

#define QUENLAR_PATH "/lv2/osk_delay"

namespace quenlar {

using namespace line_dsp;

enum Port {
	P_MIX = 0, P_TRIM = 1, P_HICUT = 2, P_LOCUT = 3,
	P_L_IN = 4, P_L_OUT = 5, P_L_PAN = 6, P_L_TIME = 7, P_L_FINE = 8,
	P_C_IN = 9, P_C_OUT = 10, P_C_PAN = 11, P_C_TIME = 12, P_C_FINE = 13,
	P_R_IN = 14, P_R_OUT = 15, P_R_PAN = 16, P_R_TIME = 17, P_R_FINE = 18,
	P_FBK = 19, P_DAMP = 20, P_LCR = 21, P_CROSS = 22, P_GLOBAL = 23, P_MOD = 24,
	P_BPM = 25, P_USE_HOST = 26, P_SNAP = 27, P_HOST_BPM = 28, P_UNUSED = 29, P_BPM_OUT = 30,
	P_MODE = 31, P_METER_L = 32, P_METER_C = 33, P_METER_R = 34, P_CONST_A = 35, P_CONST_B = 36,
	P_IN_L = 37, P_OUT_L = 38, P_IN_R = 39, P_OUT_R = 40,
	P_COUNT = 41
};

// Offsets of a tap's five ports from its first (the input send).
enum TapPort { T_IN = 0, T_OUT = 1, T_PAN = 2, T_TIME = 3, T_FINE = 4 };
inline constexpr unsigned TAP_BASE[3] = {P_L_IN, P_C_IN, P_R_IN};

// How finely the lines are written: 1, 8 or 32 times the rate up to 60 kHz
// (1, 4 or 16 above). A change clears the lines, so the echoes stop.
inline constexpr ScalePoint MODES[] = {{0, "Plain"}, {1, "Fine"}, {2, "Finest"}};

// Mix in %; levels, feedback and trim in dB (-70 on a send or output and
// -40 on a feedback are off); cuts in Hz; pans in degrees; times in
// sixteenth notes at the tempo in use (whole ones with Snap) plus the fine
// offset in ms. Every control is read at the start of each block; the
// gains, cuts and pans glide in, updated every 256 samples.
inline constexpr PortDef COMMON[] = {
	control("mix", "Wet/Dry Mix", 30, 0, 100),
	control("trim", "Wet Level Trim", 0, -24, 24),
	control("hicut", "Input High Cut", 18000, 500, 18000, LOGARITHMIC),
	control("locut", "Input Low Cut", 100, 100, 5000, LOGARITHMIC),
	control("l_in", "Left Input", 0, -70, 10),
	control("l_out", "Left Output", 0, -70, 10),
	control("l_pan", "Left Pan", -90, -90, 90),
	control("l_time", "Left Time", 3, 0, 16),
	control("l_fine", "Left Fine", 0, 0, 100),
	control("c_in", "Center Input", -70, -70, 10),
	control("c_out", "Center Output", 0, -70, 10),
	control("c_pan", "Center Pan", 0, -90, 90),
	control("c_time", "Center Time", 4, 0, 16),
	control("c_fine", "Center Fine", 0, 0, 100),
	control("r_in", "Right Input", 0, -70, 10),
	control("r_out", "Right Output", 0, -70, 10),
	control("r_pan", "Right Pan", 90, -90, 90),
	control("r_time", "Right Time", 4, 0, 16),
	control("r_fine", "Right Fine", 0, 0, 100),
	control("fbk", "Taps Fbk", -12, -40, 5),
	control("damp", "Taps Damp", 3, 0, 20),
	control("lcr", "LCR Fbk", 0, -1, 1),
	control("cross", "L<>R Fbk", -40, -40, 5),
	control("global", "Global Fbk", 1, 0, 1),
	control("modulation", "Modulation", 0.2f, 0, 1),
	control("bpm", "Plugin BPM", 120, 30, 240),
	toggle("use_host", "Use Host BPM", 1),
	toggle("snap", "Snap to 16ths", 1),
	// Filled by the host with its tempo; used while Use Host BPM is on.
	control("host_bpm", "Host BPM", 120, 0, 400, HOST_TEMPO),
	control("unused", "Reserved", 0, 0, 1),
	// Written in every block: the plug-in's or the host's tempo, as chosen.
	output("bpm_out", "Tempo In Use", 0, 400),
	choice("mode", "Resolution", 0, MODES),
	// The taps' levels on the GUI's log scale (one unit per three decades),
	// and two reserved outputs that always read 1e-8; all written per block.
	output("meter_l", "Left Meter", 0, 2),
	output("meter_c", "Center Meter", 0, 2),
	output("meter_r", "Right Meter", 0, 2),
	output("const_a", "Reserved A", 0, 1),
	output("const_b", "Reserved B", 0, 1),
};

// One stereo variant, its audio ports after the controls. The right input
// may be left unconnected (the left one is heard in its place). The record
// holds three lines of 2^23 samples, some 100 MB of zeroed memory taken at
// instantiation. No latency, no messages, no state.
inline constexpr PluginDef INFO = {
	"quenlar", QUENLAR_PATH, "OSK Three-Tap Delay", "lv2:DelayPlugin",
	ports_of(COMMON), ports_of(STEREO_AUDIO), {nullptr, 0}, "/stereo", "",
	false, false, 0, false};

static_assert(port_is(INFO, false, P_CONST_B, "const_b") && port_is(INFO, false, P_OUT_R, "out_r"));
static_assert(INFO.port_count(false) == P_COUNT);

} // namespace quenlar
