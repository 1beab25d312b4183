// The lookahead compressor's ports: the processor's port numbers and the
// table the Turtle description is written from.
#pragma once

#include "dsp/port_table.h"

#define WELKRAN_PATH "/lv2/vq-lc"

namespace welkran {

using namespace line_dsp;

enum Port {
	P_THRESHOLD = 0, P_RATIO = 1, P_OUTPUT = 2, P_KNEE = 3,
	P_IN_LEVEL = 4, P_REDUX = 5, P_LATENCY = 6,
	P_IN_L = 7, P_OUT_L = 8, P_IN_R = 9, P_OUT_R = 10,
	P_COUNT = 11
};

// The audio delay, the same at every rate.
enum { DELAY = 1120 };

// Threshold, output gain and knee in dB. All four are taken every 64
// samples, whatever the block size, and glide 5 % of the way per update.
inline constexpr PortDef COMMON[] = {
	control("threshold", "Threshold", -12, -64, 0),
	control("ratio", "Ratio", 2, 1.01f, 20),
	control("output", "Output Gain", 0, 0, 15),
	control("knee", "Knee", 6, 1, 20),
	// Written at the end of every block (also while the audio is
	// unconnected): the input's peak amplitude (falling back over 4800
	// samples, 100 ms at 48 kHz), the gain now applied (linear, 1 = none) and the fixed delay.
	output("in_level", "Input Level", 0, 1),
	output("redux", "Gain Reduction", 0, 1),
	output("latency", "Latency", 0, DELAY, INTEGER | REPORTS_LATENCY),
};

// No messages, no state: the GUI's lamps and meters read the outputs. The
// delay is the same number of samples at every rate, so the lookahead's
// time shrinks as the rate rises.
inline constexpr PluginDef INFO = {
	"welkran", WELKRAN_PATH, "VQ-LC Lookahead Compressor", "lv2:CompressorPlugin",
	ports_of(COMMON), ports_of(MONO_AUDIO), ports_of(STEREO_AUDIO), "/mono", "/stereo",
	false, false, 0, false};

static_assert(port_is(INFO, false, P_LATENCY, "latency") && port_is(INFO, false, P_OUT_L, "out"));
static_assert(port_is(INFO, true, P_OUT_R, "out_r") && INFO.port_count(true) == P_COUNT);

} // namespace welkran
