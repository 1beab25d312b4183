// The console compressor's ports: the processor's port numbers and the
// table the Turtle description is written from.
#pragma once

#include "dsp/port_table.h"

#define MORVICK_PATH "/lv2/vqComp"
// The keys of its display messages lie under their own path.
#define MORVICK_KEYS "/lv2/vq-cc"

namespace morvick {

using namespace line_dsp;

enum Port {
	P_CONTROL = 0, P_NOTIFY = 1,
	P_THRESHOLD = 2, P_RATIO = 3, P_KNEE = 4, P_DEPTH = 5, P_ATTACK = 6, P_RELEASE = 7, P_MAKEUP = 8,
	P_PROCESS = 9, P_LOOKAHEAD = 10, P_PROGRAM = 11,
	P_EQ_ON = 12, P_EQ_TYPE = 13, P_EQ_GAIN = 14, P_EQ_FREQ = 15, P_EQ_Q = 16,
	P_EXTERNAL = 17, P_LISTEN = 18,
	P_LEVEL = 19, P_REDUX = 20, P_LATENCY = 21,
	P_IN_L = 22, P_OUT_L = 23,
	P_IN_R = 24, P_OUT_R = 25,   // stereo
	P_SIDECHAIN = 26,            // the mono variant's port 24 is kept here
	P_COUNT = 27
};

inline constexpr ScalePoint EQ_TYPES[] = {
	{0, "Flat"}, {1, "LP 6dB/oct"}, {2, "HP 6dB/oct"}, {3, "LP 12dB/oct"}, {4, "HP 12dB/oct"},
	{5, "Lo Shelf"}, {6, "Hi Shelf"}, {7, "Lo Shelf (zero)"}, {8, "Hi Shelf (zero)"}, {9, "Bell"},
	{10, "Search"}, {11, "Symmetric Lo Shelf"}, {12, "Notch"}};

// Threshold, knee, depth (the most reduction) and makeup in dB, attack and
// release in ms. The detector's settings and the switches are read at the
// start of each block and hold for it (the gain they give moves in ramps
// of four samples, so a change does not click); makeup and the sidechain
// EQ glide in, updated every 64 samples (128 above 67 kHz, 256 above
// 135 kHz).
inline constexpr PortDef COMMON[] = {
	atom_in("control", "Control"),
	atom_out("notify", "Notify"),
	control("threshold", "Threshold", 0, -60, 0),
	control("ratio", "Ratio", 3, 1, 100, LOGARITHMIC),
	control("knee", "Knee", 5, 0, 30),
	control("depth", "Depth", 7.5f, 0, 15),
	control("attack", "Attack", 5, 0, 100),
	control("release", "Release", 100, 5, 500, LOGARITHMIC),
	control("makeup", "Makeup Gain", 0, 0, 12),
	toggle("process", "Processing On", 1),
	toggle("lookahead", "Lookahead", 0),
	toggle("program", "Program Dependent Release", 0),
	toggle("eq_on", "Sidechain EQ On", 0),
	choice("eq_type", "Sidechain EQ Type", 9, EQ_TYPES),
	control("eq_gain", "Sidechain EQ Gain", 0, -12, 12),
	control("eq_freq", "Sidechain EQ Frequency", 1000, 20, 20000, LOGARITHMIC),
	control("eq_q", "Sidechain EQ Q", 0.5f, 0.1f, 10, LOGARITHMIC),
	// External takes effect only while the sidechain input is connected;
	// listen sends the (filtered) detector signal to the output.
	toggle("external", "External Sidechain", 0),
	toggle("listen", "Sidechain Listen", 0),
	// Written at the end of every block: the detector's averaged amplitude,
	// the gain now applied (linear, 1 = none; its deepest point since the
	// last block, recovering at the meter's own rate) and the latency,
	// which is the lookahead (256 samples up to 67 kHz, 512 above) while
	// Lookahead is on and 0 while it is off, so it changes with the switch.
	output("level", "Detector Level", 0, 1),
	output("redux", "Gain Reduction", 0, 1),
	output("latency", "Latency", 0, 512, INTEGER | REPORTS_LATENCY),
};

// Needs urid:map. While the GUI's enable message holds, each block of up to
// 8192 frames sends the gain of every one of its samples (one message per
// block, keys under MORVICK_KEYS) for the GUI's history; a longer block
// sends nothing, so the notify buffer needs 33000 bytes at most. No state.
inline constexpr PluginDef INFO = {
	"morvick", MORVICK_PATH, "VA-ZE Zadodoz Ovizavozev", "lv2:CompressorPlugin",
	ports_of(COMMON), ports_of(MONO_SIDECHAIN_AUDIO), ports_of(STEREO_SIDECHAIN_AUDIO), "/mono", "/stereo",
	true, true, 33000, false};

static_assert(port_is(INFO, false, P_LATENCY, "latency") && port_is(INFO, false, P_OUT_L, "out"));
static_assert(port_is(INFO, false, 24, "sidechain") && port_is(INFO, true, P_SIDECHAIN, "sidechain"));
static_assert(port_is(INFO, true, P_OUT_R, "out_r") && INFO.port_count(true) == P_COUNT);

} // namespace morvick
