// The expander/gate's ports: the processor's port numbers and the table
// the Turtle description is written from.
#pragma once

#include "dsp/port_table.h"

#define KEMBROL_PATH "/lv2/vq-eg"

namespace kembrol {

using namespace line_dsp;

enum Port {
	P_CONTROL = 0, P_NOTIFY = 1,
	P_MODE = 2, P_RATIO = 3, P_KNEE = 4, P_THRESHOLD = 5, P_DEPTH = 6, P_HYSTERESIS = 7, P_HOLD = 8,
	P_LOOKAHEAD = 9, P_ATTACK = 10, P_RELEASE = 11, P_PROCESS = 12, P_FILTER_ON = 13, P_LISTEN = 14,
	P_FILTER_Q = 15, P_FILTER_FREQ = 16,
	P_PEAK = 17, P_GAIN = 18, P_LATENCY = 19,
	P_EXTERNAL = 20,
	P_IN_L = 21, P_OUT_L = 22,
	P_IN_R = 23, P_OUT_R = 24,   // stereo
	P_SIDECHAIN = 25,            // the mono variant's port 23 is kept here
	P_COUNT = 26
};

// The longest lookahead the delay line holds, in samples.
enum { MAX_LOOKAHEAD = 2047 };

// Threshold, knee, depth and hysteresis in dB; hold, lookahead, attack and
// release in ms. Every control but External is taken every 64 samples
// (128 above 60 kHz), not once per block, and the switches (mode, processing, listen,
// filter) cross-fade over the following updates instead of stepping.
// Nothing is taken while the filter frequency port is unconnected.
inline constexpr PortDef COMMON[] = {
	atom_in("control", "Control"),
	atom_out("notify", "Notify"),
	toggle("mode", "Expander Mode", 0),
	control("ratio", "Expander Ratio", 2, 1, 6),
	control("knee", "Expander Knee", 3, 0, 20),
	control("threshold", "Threshold", -40, -60, 0),
	control("depth", "Depth", 12, 0, 60),
	control("hysteresis", "Gate Hysteresis", 4, 0, 12),
	control("hold", "Gate Hold", 50, 0, 1500),
	control("lookahead", "Lookahead", 0, 0, 40),
	control("attack", "Attack", 1, 0, 20),
	control("release", "Release", 100, 2, 1500, LOGARITHMIC),
	toggle("process", "Processing On", 1),
	toggle("filter_on", "Sidechain Filter On", 0),
	toggle("listen", "Sidechain Listen", 0),
	control("filter_q", "Sidechain Filter Q", 1, 0.5f, 10),
	control("filter_freq", "Sidechain Filter Frequency", 200, 20, 20000, LOGARITHMIC),
	// Detector peak and applied gain (linear, 1 = open) at each update; the
	// latency is the lookahead in samples (ms times the rate, held at
	// MAX_LOOKAHEAD), written in every block, so it follows the control.
	output("peak", "Detector Peak", 0, 1),
	output("gain", "Gain", 0, 1),
	output("latency", "Latency", 0, MAX_LOOKAHEAD, INTEGER | REPORTS_LATENCY),
	// Takes effect only while the sidechain input is connected.
	toggle("external", "External Sidechain", 0),
};

// Needs urid:map. While the GUI's enable message holds, each block of up to
// 8192 frames sends every sample's detector peak and gain (two vectors),
// which needs up to 66000 bytes of notify buffer; longer blocks send
// nothing. No state.
inline constexpr PluginDef INFO = {
	"kembrol", KEMBROL_PATH, "VI-VI Revivura / Voro", "lv2:GatePlugin",
	ports_of(COMMON), ports_of(MONO_SIDECHAIN_AUDIO), ports_of(STEREO_SIDECHAIN_AUDIO), "/mono", "/stereo",
	true, true, 66000, false};

static_assert(port_is(INFO, false, P_EXTERNAL, "external") && port_is(INFO, false, P_OUT_L, "out"));
static_assert(port_is(INFO, false, 23, "sidechain") && port_is(INFO, true, P_SIDECHAIN, "sidechain"));
static_assert(port_is(INFO, true, P_OUT_R, "out_r") && INFO.port_count(true) == P_COUNT);

} // namespace kembrol
