// The multiband compressor's ports: the processor's port numbers and the
// table the Turtle description is written from.
#pragma once

#include "dsp/port_table.h"

#define DASTREL_PATH "/lv2/vq-mc"

namespace dastrel {

using namespace line_dsp;

enum Port {
	P_THRESHOLD = 0,
	P_OFFSET1 = 1,      // 1..4: band threshold offsets
	P_IN1 = 5,          // 5..8: band "In"
	P_DEPTH1 = 9,       // 9..12: band depths
	P_SOLO1 = 13,       // 13..16: band solos
	P_LOW_XOVER = 17, P_MID_XOVER = 18, P_HIGH_XOVER = 19,
	P_ATTACK = 20, P_RELEASE = 21, P_KNEE = 22, P_MAKEUP = 23, P_LF_TRIM = 24,
	P_AMOUNT1 = 25,     // 25..28: band reduction amounts
	P_LEVEL1 = 29,      // 29..32: band levels
	P_IN_LEVEL = 33,
	P_IN_L = 34, P_OUT_L = 35, P_IN_R = 36, P_OUT_R = 37,
	P_COUNT = 38
};

#define DASTREL_BAND_CONTROLS(field, name, def, min, max) \
	control(field "1", "Band 1 " name, def, min, max), control(field "2", "Band 2 " name, def, min, max), \
	control(field "3", "Band 3 " name, def, min, max), control(field "4", "Band 4 " name, def, min, max)

// Thresholds, offsets, depths, knee, makeup and trim in dB; crossovers in
// Hz; attack and release in ms. Every control is taken every 64 samples
// (128 above 60 kHz), whatever the block size; gains, crossovers and solos
// glide or cross-fade in over the following updates, and the output fades
// in from silence over the first updates after instantiation.
inline constexpr PortDef COMMON[] = {
	control("threshold", "Master Threshold", -20, -60, 0),
	DASTREL_BAND_CONTROLS("offset", "Threshold Offset", 0, -20, 20),
	toggle("in1", "Band 1 In", 1), toggle("in2", "Band 2 In", 1), toggle("in3", "Band 3 In", 1),
	toggle("in4", "Band 4 In", 1),
	DASTREL_BAND_CONTROLS("depth", "Depth", 6, 0, 12),
	toggle("solo1", "Band 1 Solo", 0), toggle("solo2", "Band 2 Solo", 0), toggle("solo3", "Band 3 Solo", 0),
	toggle("solo4", "Band 4 Solo", 0),
	control("low_xover", "Low Crossover", 100, 50, 400, LOGARITHMIC),
	control("mid_xover", "Mid Crossover", 1000, 145, 2500, LOGARITHMIC),
	control("high_xover", "High Crossover", 5000, 1000, 8000, LOGARITHMIC),
	control("attack", "Attack", 5, 0.2f, 20, LOGARITHMIC),
	control("release", "Release", 50, 2, 200, LOGARITHMIC),
	control("knee", "Knee", 12, 3, 26),
	control("makeup", "Makeup Gain", 0, 0, 12),
	control("lf_trim", "Low Band Trim", 0, -10, 10),
	// Peak-held meter readings, written every 1024 samples (2048 above
	// 60 kHz), so a short block may write none: each band's reduction and
	// level and the input level, 0..1.
	output("amount1", "Band 1 Reduction", 0, 1), output("amount2", "Band 2 Reduction", 0, 1),
	output("amount3", "Band 3 Reduction", 0, 1), output("amount4", "Band 4 Reduction", 0, 1),
	output("level1", "Band 1 Level", 0, 1), output("level2", "Band 2 Level", 0, 1),
	output("level3", "Band 3 Level", 0, 1), output("level4", "Band 4 Level", 0, 1),
	output("in_level", "Input Level", 0, 1),
};

#undef DASTREL_BAND_CONTROLS

// No latency (the bands are shelves on one chain, not a split), no
// messages, no state.
inline constexpr PluginDef INFO = {
	"dastrel", DASTREL_PATH, "VQ-MC Multiband Compressor", "lv2:CompressorPlugin",
	ports_of(COMMON), ports_of(MONO_AUDIO), ports_of(STEREO_AUDIO), "/mono", "/stereo",
	false, false, 0, false};

static_assert(port_is(INFO, false, P_IN_LEVEL, "in_level") && port_is(INFO, false, P_LF_TRIM, "lf_trim"));
static_assert(port_is(INFO, false, P_DEPTH1 + 3, "depth4") && port_is(INFO, false, P_SOLO1 + 3, "solo4"));
static_assert(port_is(INFO, true, P_OUT_R, "out_r") && INFO.port_count(true) == P_COUNT);

} // namespace dastrel
